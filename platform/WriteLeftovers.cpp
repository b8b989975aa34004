// The gate's temporary names and what killed writers left: the next job that declares a target
// removes the temporary files of its scheme whose process is gone, and the older writers' hidden
// files no process has open (found by scanning /proc).

#include "platform/WriteGate.h"
#include "platform/WriteGateDetail.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace lvwritegate {

namespace {

// A temporary file's base: the target's name cut so that the whole name fits a folder entry.
QString temporaryBase(const QString& name) {
    constexpr qsizetype kMostBytes = 200;
    QString base = name;
    while (QFile::encodeName(base).size() > kMostBytes)
        base.chop(1);
    return base;
}

QString randomLetters(int count) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return text;
}

// The pid a name of the scheme carries after prefix, or -1 when name is not of it.
qint64 schemePid(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix))
        return -1;
    const QString rest = name.mid(prefix.size());
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0 || rest.size() - dash - 1 != 6)
        return -1;
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    if (!ok || pid <= 0)
        return -1;
    for (const QChar c : rest.mid(dash + 1))
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return -1;
    return pid;
}

bool processGone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool allLettersOrDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 128 && std::isalnum(static_cast<int>(c.unicode()));
    });
}

// The descriptor is opened here, not inside opendir, so that the thread checker sees it made:
// a number Qt closed (where the checker does not look) and opendir then took again would
// otherwise look like this thread racing the last one to have it.
DIR* openFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return dir;
}

// The files among candidates that some process this user may look at has open.
std::set<TFileId> openAmong(const std::set<TFileId>& candidates) {
    std::set<TFileId> open;
    DIR* processes = openFolder("/proc");
    if (!processes)
        return candidates; // nothing can be told: every file counts as in use
    while (const dirent* process = ::readdir(processes)) {
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])))
            continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = openFolder(fds.c_str());
        if (!descriptors)
            continue; // gone, or another user's
        while (const dirent* fd = ::readdir(descriptors)) {
            struct stat st {};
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

QString schemeName(const QString& folder, const QString& targetName, const QString& scheme) {
    return joined(folder, QLatin1Char('.') + temporaryBase(targetName) + scheme +
                              QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                              randomLetters(6));
}

} // namespace lvwritegate

bool TWriteGate::IsTemporaryOf(const QString& targetName, const QString& name) {
    using namespace lvwritegate;
    const QString prefix = QLatin1Char('.') + temporaryBase(targetName);
    return schemePid(name, prefix + kScheme) > 0 || schemePid(name, prefix + kAsideScheme) > 0;
}

QString TWriteGate::TemporaryName(const QString& folder, const QString& targetName) {
    return lvwritegate::schemeName(folder, targetName, lvwritegate::kScheme);
}

void TWriteGate::RemoveLeftovers(const QString& target) {
    using namespace lvwritegate;
    const QString folder = parentOf(target);
    const QString name = nameOf(target); // empty: every file of the scheme in the folder
    DIR* dir = openFolder(encoded(folder).constData());
    if (!dir)
        return;
    const QString prefix = QLatin1Char('.') + temporaryBase(name);
    std::map<QString, TFileId> unowned; // the older writers' files, removed when no process has them open
    const qint64 self = QCoreApplication::applicationPid();
    while (const dirent* entry = ::readdir(dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (!entryName.startsWith(QLatin1Char('.')))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const QString path = joined(folder, entryName);
        // The gate's own scheme: ".<name>.lv-<pid>-XXXXXX", or ".lvold-" for an old file moved
        // aside during a commit, which goes back where its target is missing.
        for (const QString& scheme : {kScheme, kAsideScheme}) {
            qint64 pid = -1;
            QString base = name;
            if (!name.isEmpty()) {
                pid = schemePid(entryName, prefix + scheme);
            } else {
                const qsizetype at = entryName.lastIndexOf(scheme);
                if (at > 1) {
                    pid = schemePid(entryName, entryName.left(at + scheme.size()));
                    base = entryName.mid(1, at - 1);
                }
            }
            if (pid <= 0 || pid == self || !processGone(pid))
                continue;
            const QString original = joined(folder, base);
            struct stat there {};
            if (scheme == kAsideScheme && ::lstat(encoded(original).constData(), &there) != 0 &&
                errno == ENOENT)
                ::rename(encoded(path).constData(), encoded(original).constData());
            else
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
        // The older writers' names: a video's ".<name>.XXXXXX" (by target only: the name alone
        // is too plain to tell), an image's ".<name>.lvburn-XXXXXX", a web page's
        // ".<name>.<pid>-<n>.part".
        const QString video = prefix + QLatin1Char('.');
        if (!name.isEmpty() && entryName.startsWith(video) && entryName.size() == video.size() + 6 &&
            allLettersOrDigits(QStringView(entryName).mid(video.size())))
            unowned.emplace(path, TFileId{st.st_dev, st.st_ino});
        const QString burnInfix = QStringLiteral(".lvburn-");
        const qsizetype burnAt = name.isEmpty() ? entryName.lastIndexOf(burnInfix) : prefix.size();
        if (burnAt > 1 && entryName.mid(burnAt, burnInfix.size()) == burnInfix &&
            entryName.startsWith(name.isEmpty() ? QStringLiteral(".") : prefix) &&
            entryName.size() == burnAt + burnInfix.size() + 6 &&
            allLettersOrDigits(QStringView(entryName).mid(burnAt + burnInfix.size()))) {
            const int fd =
                ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                    ::unlinkat(::dirfd(dir), entry->d_name, 0);
                ::close(fd);
            }
        }
        if (entryName.endsWith(QLatin1String(".part")) &&
            (name.isEmpty() || entryName.startsWith(prefix + QLatin1Char('.')))) {
            const QString stem = entryName.chopped(5);
            const QString middle = stem.mid(stem.lastIndexOf(QLatin1Char('.')) + 1);
            const qsizetype dash = middle.indexOf(QLatin1Char('-'));
            bool pidOk = false, countOk = false;
            const qint64 pid = middle.left(dash).toLongLong(&pidOk);
            middle.mid(dash + 1).toInt(&countOk);
            if (dash > 0 && pidOk && countOk && pid > 0 && pid != self && processGone(pid))
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
    if (unowned.empty())
        return;
    std::set<TFileId> ids;
    for (const auto& [path, id] : unowned)
        ids.insert(id);
    const std::set<TFileId> open = openAmong(ids);
    for (const auto& [path, id] : unowned)
        if (!open.count(id))
            QFile::remove(path);
}
