#include "designer/ShowRecovery.h"

#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "showfile/ShowFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// More recovered copies of one show than anyone keeps: past this the folder needs tidying.
constexpr int kMostCopies = 999;

QString baseNameOf(const TSlideShow& show) {
    const QString name = QFileInfo(show.FileName).completeBaseName();
    return IsSafeName(name) ? name : QStringLiteral("SlideShow");
}

// Claims a free name in folder by creating it empty, so that two designers ended together (a
// session ending ends them all) never write over each other. The path, or empty with the reason.
QString claimName(const QString& folder, const QString& base, QString& error) {
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString name = copy == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(copy);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".sho"));
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            error = QStringLiteral("Cannot create file %1. %2").arg(path, SysErrorText(errno));
            return {};
        }
    }
    error = QStringLiteral("The folder %1 holds %2 recovered copies of %3 already.")
                .arg(folder)
                .arg(kMostCopies)
                .arg(base);
    return {};
}

} // namespace

QString DefaultRecoveryFolder() {
    return GetAppDataFolder() + QStringLiteral("/Recovered");
}

QString WriteRecoveryFile(const TSlideShow& show, const QString& folder, QString& error) {
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("Cannot create the folder %1.").arg(folder);
            return {};
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString path = claimName(folder, baseNameOf(show), error);
    if (path.isEmpty())
        return {};
    const TShowFileResult result = WriteShowFile(show, path, false, TShowScreen::Current());
    if (!result.Ok()) {
        QFile::remove(path);
        error = result.Text;
        return {};
    }
    return path;
}

QStringList RecoveredShowFiles(const QString& folder) {
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.sho")}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo& entry : entries)
        if (entry.size() > 0)
            files.append(entry.filePath());
    return files;
}
