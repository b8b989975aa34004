/*
 * Answers where the program and the user's folders are, and small questions about the running
 * system, using Qt's paths, the environment and POSIX calls. The functions share no state and need
 * no order of calls; only GetTempFolder changes the disc, by creating or narrowing its folder.
 */
#include "platform/App_Common.h"

#include "base/FilePaths.h"
#include "platform/FileOps.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Without an application object Qt cannot give the program's path, so the link /proc/self/exe is
// resolved to the program file and that file's folder is taken.
QString AppFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool IsInAppFolder(const QString& path) {
    return SameFolder(ExtractFilePath(path), AppFolder());
}

QString SystemTempFolder() {
    // QDir::tempPath() is empty for a TMPDIR that names nothing, which would put our folder in
    // "/": the C library's rule instead, and never the root folder itself.
    const QString variable = qEnvironmentVariable("TMPDIR");
    // Example: TMPDIR=/var/tmp/ gives "/var/tmp"; a TMPDIR naming a file, a missing path or a path
    // that resolves to "/" falls through to "/tmp".
    if (!variable.isEmpty()) {
        const QFileInfo info(variable);
        const QString folder = info.isDir() ? info.canonicalFilePath() : QString();
        if (!folder.isEmpty() && folder != QLatin1String("/"))
            return folder;
    }
    return QStringLiteral("/tmp");
}

QString GetTempFolder() {
    const QByteArray folder =
        QFile::encodeName(SystemTempFolder() + QStringLiteral("/lumenvale-") + QString::number(::getuid()));
    // A folder that already exists (EEXIST) is accepted here and then checked like a new one; any
    // other mkdir failure gives the empty result.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // lstat: a symbolic link planted under our name is refused, never followed.
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // A folder that is ours but open to the group or others is narrowed to 0700 rather than
    // refused; a failed chmod gives the empty result.
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.constData(), 0700) != 0)
        return {};
    return QFile::decodeName(folder) + QLatin1Char('/');
}

bool IsSafeName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString GetMyDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Trailing separators are stripped but "/" itself is kept; a result under four characters,
    // such as "" or "/", falls back to the program's folder.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.size() < 4 ? AppFolder() : folder;
}

QString GetMyPicturesFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString GetAppDataFolder() {
    // The organisation and application names of the settings files, so that the program's
    // data and its settings go by the same names.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Greyfennel/Lumenvale");
}

void GetVolInfo(const QString& path, TVol_Info& info, const TVolumeInfoSource& volumes) {
    const TVolumeFacts facts = volumes.VolumeOf(path);
    info.Valid = facts.Valid;
    // An unreadable volume gets serial 0xFFFFFFFF, which the next step keeps only when the volume
    // counts as removable; a fixed volume always ends with serial 0.
    info.VolumeLabel = facts.Valid ? facts.Label : QStringLiteral("(none)");
    info.Removable = facts.Removable || facts.OpticalDisc;
    info.Serial = facts.Valid ? facts.Serial : 0xFFFFFFFFu;
    if (!info.Removable)
        info.Serial = 0;
}

QString SysErrorText(int code) {
    return QString::fromLocal8Bit(std::strerror(code)).left(255);
}

QString ExeFileDateText() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    if (!program.exists())
        return {};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = program.lastModified().date();
    // Month names are fixed English abbreviations, not the locale's; date.month() runs from 1 to
    // 12, hence the -1.
    return QStringLiteral("%1 %2, %3")
        .arg(date.day())
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year());
}

QString ExeVersionText() {
    return QStringLiteral(LUMENVALE_VERSION_TEXT);
}

bool ShellOpen(const QString& target) {
    // An absolute path becomes a file URL; anything else is parsed as an address, and one that
    // does not parse returns false without asking the desktop.
    const QUrl url = QFileInfo(target).isAbsolute() ? QUrl::fromLocalFile(target) : QUrl(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool IsWindowsNT() {
    return true;
}

QString FileInFolderAnyCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // When several names differ only by case, the first in the listing's order wins.
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}
