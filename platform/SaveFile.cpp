/*
 * Saves files by way of QSaveFile: the target is first checked, so only a regular file or nothing
 * at all is ever replaced, and the bytes are then written in full and committed by a rename.
 * openSaveFile, writeAll and commitSaveFile must be called in that order, and saveFileReplacing
 * chains them, stopping at the first failure. Every failure gives a reason through an optional
 * errorText pointer. removeAbandonedTemporaries looks through the /proc descriptors of running
 * processes by device and inode, and deletes leftover temporaries beside a target only when no
 * process holds them open.
 */
#include "platform/SaveFile.h"

#include "platform/FileOps.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

void setError(QString* errorText, const QString& text) {
    if (errorText)
        *errorText = text;
}

// Gives the noun phrase that is put into "It is %1, not a regular file.".
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("something else");
}

// The file device's reason when it has one; QIODevice says "Unknown error" when it has none.
QString reasonOf(const QSaveFile& file, const QString& fallback) {
    return file.error() != QFileDevice::NoError ? file.errorString() : fallback;
}

} // namespace

// stat follows symbolic links, so a link to a pipe is refused, while a link to a regular file is
// allowed.
QString replaceRefusal(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // nothing there (or a dangling link): the save makes a new file
    if (S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("It is %1, not a regular file.").arg(kindOf(st.st_mode));
}

QString writeTargetRefusal(const QString& target, const QStringList& keep, const QString& kept) {
    // The keep files are checked first, and empty entries are skipped; a kept file is refused even
    // when it is a regular file.
    for (const QString& file : keep)
        if (!file.isEmpty() && SameFile(target, file))
            return QStringLiteral("%1 is %2 and cannot be written over.").arg(target, kept);
    if (const QString refusal = replaceRefusal(target); !refusal.isEmpty())
        return QStringLiteral("%1 cannot be written. %2").arg(target, refusal);
    return QString();
}

namespace {

using TFileId = std::pair<dev_t, ino_t>;

// The files among candidates that some process this user may look at has open.
std::set<TFileId> openAmong(const std::set<TFileId>& candidates) {
    // The search compares files by device and inode, so a candidate is found under any name a
    // process opened it by.
    std::set<TFileId> open;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return candidates; // nothing can be told: every file counts as in use
    while (const dirent* process = ::readdir(processes)) {
        // Only entries whose names begin with a digit are process folders; entries such as "self"
        // or "meminfo" are passed over.
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])))
            continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(fds.c_str());
        if (!descriptors)
            continue; // gone, or another user's
        while (const dirent* fd = ::readdir(descriptors)) {
            struct stat st {};
            // stat on a /proc/<pid>/fd entry follows its link to the file the descriptor has open;
            // the "." and ".." entries are skipped.
            if (fd->d_name[0] != '.' && ::stat((fds + '/' + fd->d_name).c_str(), &st) == 0 &&
                candidates.count({st.st_dev, st.st_ino}))
                open.insert({st.st_dev, st.st_ino});
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return open;
}

} // namespace

void removeAbandonedTemporaries(const QString& target) {
    const QFileInfo info(target);
    static const QString kRandom = QStringLiteral("[A-Za-z0-9]{6}");
    // For a target "/videos/show.mp4", the pattern matches ".show.mp4.a1B2c3" and nothing longer
    // or shorter; escape keeps the dots in the name literal.
    const QRegularExpression pattern(
        QLatin1Char('^') + QRegularExpression::escape(QLatin1Char('.') + info.fileName() + QLatin1Char('.')) +
        kRandom + QLatin1Char('$'));
    std::map<QString, TFileId> found;
    for (const QString& name : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = info.dir().filePath(name);
        struct stat st {};
        // lstat means a symbolic link of that name is never followed, and never removed either.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            found.emplace(path, TFileId{st.st_dev, st.st_ino});
    }
    if (found.empty())
        return;
    std::set<TFileId> ids;
    for (const auto& [path, id] : found)
        ids.insert(id);
    // A single scan of /proc serves all the candidates at once.
    const std::set<TFileId> open = openAmong(ids);
    for (const auto& [path, id] : found)
        if (!open.count(id))
            QFile::remove(path);
}

bool openSaveFile(QSaveFile& file, QString* errorText) {
    const QString refusal = replaceRefusal(file.fileName());
    if (!refusal.isEmpty()) {
        setError(errorText, refusal);
        return false;
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    setError(errorText, file.errorString());
    return false;
}

bool writeAll(QSaveFile& file, const char* data, qint64 size, QString* errorText) {
    // A write that does not fit writes what fits and reports no error; the next one, with
    // nothing fitting, fails with the system's reason.
    while (size > 0) {
        // A 10-byte write that puts down 6 moves data on by 6 and tries the remaining 4 again; a
        // write of 0 or less stops the loop with a reason.
        const qint64 written = file.write(data, size);
        if (written <= 0) {
            setError(errorText, reasonOf(file, QStringLiteral("Nothing more could be written.")));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool commitSaveFile(QSaveFile& file, QString* errorText) {
    if (file.commit())
        return true;
    setError(errorText, reasonOf(file, QStringLiteral("The file could not be completed.")));
    return false;
}

bool saveFileReplacing(const QString& path, const QByteArray& bytes, QString* errorText) {
    // The && chain stops at the first failure, and the QSaveFile then goes out of scope without a
    // commit, so the target is never renamed over.
    QSaveFile file(path);
    return openSaveFile(file, errorText) && writeAll(file, bytes.constData(), bytes.size(), errorText) &&
           commitSaveFile(file, errorText);
}

bool saveImageReplacing(const QString& path, const QImage& image, const char* format, QString* errorText) {
    QByteArray bytes;
    // The image is encoded into memory first, so a failed encoding never touches the target.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        setError(errorText, writer.errorString());
        return false;
    }
    return saveFileReplacing(path, bytes, errorText);
}
