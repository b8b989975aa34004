#include "platform/WriteGate.h"

#include "base/FilePaths.h"
#include "platform/App_Common.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace lvwritegate {

using TFileId = std::pair<dev_t, ino_t>;

// Files known by their resolved paths and by device and inode.
struct TIdentities {
    std::set<TFileId> Ids;
    QSet<QString> Paths;
    void add(const QString& path) {
        const TWritePath resolved = ResolveWritePath(path);
        if (resolved.Error)
            return;
        Paths.insert(resolved.Resolved);
        if (resolved.Exists)
            Ids.insert({resolved.Device, resolved.Inode});
    }
    bool holds(const TWritePath& path) const {
        return Paths.contains(path.Resolved) || (path.Exists && Ids.count({path.Device, path.Inode}));
    }
};

} // namespace lvwritegate

using lvwritegate::TFileId;
using lvwritegate::TIdentities;

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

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

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder resolved through every link, as far as it exists; what does not exist yet is added
// as it is spelled ("." and ".." there taken as written, as mkdir would take them).
QString resolvedFolder(const QString& folder, int& error) {
    char buffer[PATH_MAX];
    if (::realpath(encoded(folder).constData(), buffer))
        return QFile::decodeName(buffer);
    const int failure = errno;
    if (failure != ENOENT) {
        error = failure;
        return QString();
    }
    const QString parent = parentOf(folder);
    if (parent == folder)
        return folder;
    const QString resolvedParent = resolvedFolder(parent, error);
    if (error)
        return QString();
    return QDir::cleanPath(joined(resolvedParent, nameOf(folder)));
}

// A temporary file's base: the target's name cut so that the whole name fits a folder entry.
QString temporaryBase(const QString& name) {
    constexpr qsizetype kMostBytes = 200;
    QString base = name;
    while (QFile::encodeName(base).size() > kMostBytes)
        base.chop(1);
    return base;
}

const QString kScheme = QStringLiteral(".lv-");         // a file being written, or the old one kept beside it
const QString kAsideScheme = QStringLiteral(".lvold-"); // the old file moved aside during a commit

QString randomLetters(int count) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return text;
}

QString schemeName(const QString& folder, const QString& targetName, const QString& scheme) {
    return joined(folder, QLatin1Char('.') + temporaryBase(targetName) + scheme +
                              QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                              randomLetters(6));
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

// The files among candidates that some process this user may look at has open.
std::set<TFileId> openAmong(const std::set<TFileId>& candidates) {
    std::set<TFileId> open;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return candidates; // nothing can be told: every file counts as in use
    while (const dirent* process = ::readdir(processes)) {
        if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])))
            continue;
        const std::string fds = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(fds.c_str());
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

bool syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // a file system that cannot sync folders
    ::close(fd);
    return ok;
}

// ---- The process's files in progress ----

enum class TProgressKind {
    Temporary, // a file being written: removed
    Folder,    // a folder made: removed when empty
    Placed,    // a target given its new file during a commit, with the old one beside it (Backup)
};

struct TInProgress {
    unsigned Gate;
    TProgressKind Kind;
    std::string Path;
    std::string Backup; // Placed: the old file, empty when there was none
    bool Aside = false; // Placed: the old file was moved aside (the target had no name meanwhile)
};

std::mutex progressMutex;
std::vector<TInProgress>& inProgress() {
    static std::vector<TInProgress> list;
    return list;
}
std::atomic<unsigned> nextGate{1};

void listInProgress(unsigned gate, TProgressKind kind, const QString& path, const QString& backup = {},
                    bool aside = false) {
    const std::lock_guard lock(progressMutex);
    inProgress().push_back({gate, kind, encoded(path).toStdString(), encoded(backup).toStdString(), aside});
}

void unlistInProgress(unsigned gate, const QString& path) {
    const std::string key = encoded(path).toStdString();
    const std::lock_guard lock(progressMutex);
    std::erase_if(inProgress(), [&](const TInProgress& e) { return e.Gate == gate && e.Path == key; });
}

// Undoes one entry (the list's lock held).
void undo(const TInProgress& entry) {
    switch (entry.Kind) {
    case TProgressKind::Temporary:
        ::unlink(entry.Path.c_str());
        break;
    case TProgressKind::Folder:
        ::rmdir(entry.Path.c_str());
        break;
    case TProgressKind::Placed:
        if (entry.Backup.empty())
            ::unlink(entry.Path.c_str());
        else
            ::rename(entry.Backup.c_str(), entry.Path.c_str());
        break;
    }
}

// ---- The program's own files ----

// The names the program's files have in its folder (compared without regard to case), and the
// kinds of file the applets bring.
bool isProgramFileName(const QString& name) {
    static const QStringList names{QStringLiteral("lvmaker"), QStringLiteral("lvtool"),
                                   QStringLiteral("lmvlpp"),  QStringLiteral("lmvlsa"),
                                   QStringLiteral("lmvlss"),  QStringLiteral("zipsfx.bin")};
    const QString lower = name.toLower();
    if (names.contains(lower))
        return true;
    for (const char* suffix : {".debug", ".class", ".jar"})
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// The program's own files in folder, found once for the process.
const TIdentities& programFilesIn(const QString& folder) {
    static std::mutex mutex;
    static std::map<QString, TIdentities> cache;
    const std::lock_guard lock(mutex);
    const auto found = cache.find(folder);
    if (found != cache.end())
        return found->second;
    TIdentities& files = cache[folder];
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isProgramFileName(name))
            files.add(dir.filePath(name));
    QDirIterator help(dir.filePath(QStringLiteral("help")), QDir::Files | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (help.hasNext())
        files.add(help.next());
    if (QCoreApplication::instance())
        files.add(QCoreApplication::applicationFilePath());
    return files;
}

const QString kProgramFiles = QStringLiteral("one of the program's own files");

} // namespace

TWritePath ResolveWritePath(const QString& given) {
    TWritePath path;
    path.Given = given;
    QString current = QFileInfo(given).absoluteFilePath();
    for (int links = 0; links < 40; ++links) {
        const QString name = nameOf(current);
        int error = 0;
        const QString folder = resolvedFolder(parentOf(current), error);
        if (error) {
            path.Error = error;
            return path;
        }
        QString candidate = joined(folder, name);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            candidate = resolvedFolder(candidate, error);
            if (error) {
                path.Error = error;
                return path;
            }
        }
        struct stat st {};
        if (::lstat(encoded(candidate).constData(), &st) != 0) {
            if (errno != ENOENT) {
                path.Error = errno;
                return path;
            }
            path.Resolved = QDir::cleanPath(candidate);
            return path;
        }
        if (S_ISLNK(st.st_mode)) {
            char buffer[PATH_MAX];
            const ssize_t length = ::readlink(encoded(candidate).constData(), buffer, sizeof buffer - 1);
            if (length < 0) {
                path.Error = errno;
                return path;
            }
            const QString target = QFile::decodeName(QByteArray(buffer, length));
            current = target.startsWith(QLatin1Char('/')) ? target : joined(folder, target);
            continue;
        }
        path.Resolved = candidate;
        path.Exists = true;
        path.Mode = st.st_mode;
        path.Device = st.st_dev;
        path.Inode = st.st_ino;
        return path;
    }
    path.Error = ELOOP;
    return path;
}

// ---- The gate ----

struct TWriteGate::TKept {
    QString Described;
    QStringList Files;
    mutable TIdentities Identities; // found when first asked (loadKept)
};

struct TWriteGate::TTarget {
    QString Given;
    QString CopyOf;
    QString Resolved;
};

struct TWriteGate::TStaged {
    QString Temporary;
    QString Destination;
    QString Target;
    bool Durable;
};

struct TWriteGate::TTemporary {
    QString Temporary;
    QString Destination;
    QString Target;
};

struct TWriteGate::TRemoval {
    QString Target;
    QString Destination;
};

namespace {

// The sentence a refusal gives (the target named) and the reason alone (after a caller's own
// words that name it).
struct TRefusal {
    QString Sentence, Reason;
    bool refused() const { return !Sentence.isEmpty(); }
};

TRefusal keptRefusal(const QString& target, const QString& described) {
    return {QStringLiteral("%1 is %2 and cannot be written over.").arg(target, described),
            QStringLiteral("It is %1.").arg(described)};
}

} // namespace

TWriteGate::TWriteGate() : id_(nextGate++) {
    programFolders_ << AppFolder();
}

TWriteGate::~TWriteGate() {
    Abandon();
}

void TWriteGate::Keep(const QStringList& files, const QString& described) {
    TKept kept;
    kept.Described = described;
    for (const QString& file : files)
        if (!file.isEmpty())
            kept.Files << file;
    kept_.push_back(std::move(kept));
    keptLoaded_ = false;
}

void TWriteGate::Keep(const QList<TKeptFiles>& kept) {
    for (const TKeptFiles& files : kept)
        Keep(files);
}

void TWriteGate::KeepProgramFiles(const QString& folder) {
    if (!folder.isEmpty() && !programFolders_.contains(folder))
        programFolders_ << folder;
}

void TWriteGate::Burn(const QString& folder) {
    if (!folder.isEmpty())
        burned_ << folder;
}

void TWriteGate::Write(const QString& file, const QString& copyOf) {
    coverage_ = {};
    targets_.push_back({file, copyOf, QString()});
    checked_ = false;
}

void TWriteGate::WriteMatching(const QString& folder, const QRegularExpression& names) {
    coverage_ = {};
    families_.emplace_back(folder, names);
    checked_ = false;
}

void TWriteGate::WriteInto(const QString& folder) {
    coverage_ = {};
    folders_ << folder;
    checked_ = false;
}

void TWriteGate::Work(const QString& folder) {
    coverage_ = {};
    work_ << folder;
    Log(QStringLiteral("work ") + ResolveWritePath(folder).Resolved);
}

void TWriteGate::loadKept() const {
    if (keptLoaded_)
        return;
    for (const TKept& kept : kept_) {
        kept.Identities = {};
        for (const QString& file : kept.Files)
            kept.Identities.add(file);
    }
    keptLoaded_ = true;
}

namespace {

QString resolutionFailure(const TWritePath& path) {
    return QStringLiteral("%1 cannot be written. %2.").arg(path.Given, systemText(path.Error));
}

} // namespace

QString TWriteGate::checkFolder(const TWritePath& folder) const {
    if (folder.Error)
        return resolutionFailure(folder);
    for (const QString& burned : burned_) {
        const TWritePath burnedPath = ResolveWritePath(burned);
        if (!burnedPath.Error &&
            (folder.Resolved == burnedPath.Resolved || IsPathWithin(folder.Resolved, burnedPath.Resolved)))
            return QStringLiteral("%1 lies in the folder being burned, %2, and cannot be written there.")
                .arg(folder.Given, burned);
    }
    if (folder.Exists && S_ISREG(folder.Mode))
        return QStringLiteral("%1 is a file, not a folder.").arg(folder.Given);
    if (folder.Exists && !S_ISDIR(folder.Mode))
        return QStringLiteral("%1 cannot be written into. It is %2, not a folder.")
            .arg(folder.Given, kindOf(folder.Mode));
    return QString();
}

namespace {

// Whether a file below folder is the file at path under another name (a hard link to it).
bool holdsFile(const QString& folder, const TWritePath& path) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        if (::lstat(encoded(it.next()).constData(), &st) == 0 && st.st_dev == path.Device &&
            st.st_ino == path.Inode)
            return true;
    }
    return false;
}

TRefusal targetRefusal(const TWritePath& path, const QString& copyOf, const QStringList& burned,
                       const std::vector<std::pair<QString, const TIdentities*>>& kept) {
    if (path.Error)
        return {resolutionFailure(path), systemText(path.Error) + QLatin1Char('.')};
    for (const QString& folder : burned) {
        const TWritePath burnedPath = ResolveWritePath(folder);
        if (!burnedPath.Error &&
            (IsPathWithin(path.Resolved, burnedPath.Resolved) ||
             (path.Exists && S_ISREG(path.Mode) && holdsFile(burnedPath.Resolved, path))))
            return {QStringLiteral("%1 lies in the folder being burned, %2, and cannot be written there.")
                        .arg(path.Given, folder),
                    QStringLiteral("It lies in the folder being burned, %1.").arg(folder)};
    }
    bool ownSource = false;
    if (!copyOf.isEmpty() && path.Exists) {
        const TWritePath source = ResolveWritePath(copyOf);
        ownSource = source.Exists && source.Device == path.Device && source.Inode == path.Inode;
    }
    if (!ownSource)
        for (const auto& [described, identities] : kept)
            if (identities->holds(path))
                return keptRefusal(path.Given, described);
    if (path.Exists && !S_ISREG(path.Mode)) {
        const QString reason = QStringLiteral("It is %1, not a regular file.").arg(kindOf(path.Mode));
        return {QStringLiteral("%1 cannot be written. %2").arg(path.Given, reason), reason};
    }
    return {};
}

} // namespace

// The kept files in the order a refusal names them: the job's own, then the program's.
std::vector<std::pair<QString, const TIdentities*>> TWriteGate::keptInOrder() const {
    std::vector<std::pair<QString, const TIdentities*>> list;
    loadKept();
    for (const TKept& kept : kept_)
        list.emplace_back(kept.Described, &kept.Identities);
    for (const QString& folder : programFolders_)
        list.emplace_back(kProgramFiles, &programFilesIn(ResolveWritePath(folder).Resolved));
    return list;
}

QString TWriteGate::checkTarget(const TWritePath& path, const QString& copyOf) const {
    return targetRefusal(path, copyOf, burned_, keptInOrder()).Sentence;
}

QString TWriteGate::Refusal(const QString& target) {
    return checkTarget(ResolveWritePath(target), QString());
}

QString TWriteGate::Check() {
    // The folders first: a target in a folder that is none is refused as its folder.
    for (const QString& folder : folders_)
        if (const QString refusal = checkFolder(ResolveWritePath(folder)); !refusal.isEmpty())
            return refusal;
    for (const auto& [folder, names] : families_)
        if (const QString refusal = checkFolder(ResolveWritePath(folder)); !refusal.isEmpty())
            return refusal;
    for (TTarget& target : targets_) {
        const TWritePath path = ResolveWritePath(target.Given);
        if (const QString refusal = checkTarget(path, target.CopyOf); !refusal.isEmpty())
            return refusal;
        target.Resolved = path.Resolved;
    }
    for (const auto& [folder, names] : families_) {
        const TWritePath folderPath = ResolveWritePath(folder);
        if (!folderPath.Exists)
            continue;
        const QDir dir(folderPath.Resolved);
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (names.match(name).hasMatch())
                if (const QString refusal = checkTarget(ResolveWritePath(joined(folder, name)), QString());
                    !refusal.isEmpty())
                    return refusal;
    }
    if (!checked_) {
        // What killed writers left: each folder written into or of a family once, then the
        // targets that lie elsewhere, each by its name.
        QSet<QString> swept;
        for (const auto& [folder, names] : families_) {
            const QString resolved = ResolveWritePath(folder).Resolved;
            Log(QStringLiteral("matching ") + resolved + QLatin1Char('\t') + names.pattern());
            if (!swept.contains(resolved))
                RemoveLeftovers(joined(resolved, QString()));
            swept.insert(resolved);
        }
        for (const QString& folder : folders_) {
            const QString resolved = ResolveWritePath(folder).Resolved;
            Log(QStringLiteral("into ") + resolved);
            if (!swept.contains(resolved))
                RemoveLeftovers(joined(resolved, QString()));
            swept.insert(resolved);
        }
        for (const TTarget& target : targets_) {
            Log(QStringLiteral("write ") + target.Resolved);
            if (!swept.contains(parentOf(target.Resolved)))
                RemoveLeftovers(target.Resolved);
        }
    }
    checked_ = true;
    return QString();
}

bool TWriteGate::covers(const QString& resolved) const {
    // The declarations resolved once (a job opens many files: a web page's pictures).
    if (coverage_.Files.isEmpty() && coverage_.Folders.isEmpty() && coverage_.Families.empty()) {
        for (const TTarget& target : targets_)
            coverage_.Files.insert(ResolveWritePath(target.Given).Resolved);
        for (const QString& folder : folders_ + work_)
            coverage_.Folders << ResolveWritePath(folder).Resolved;
        for (const auto& [family, names] : families_)
            coverage_.Families.emplace_back(ResolveWritePath(family).Resolved, names);
    }
    if (coverage_.Files.contains(resolved))
        return true;
    const QString folder = parentOf(resolved);
    for (const auto& [family, names] : coverage_.Families)
        if (family == folder && names.match(nameOf(resolved)).hasMatch())
            return true;
    for (const QString& into : coverage_.Folders)
        if (IsPathWithin(resolved, into))
            return true;
    return false;
}

namespace {

// The target itself when it is a link to be replaced: its folder resolved, the link not followed.
TWritePath unfollowedPath(const QString& target) {
    TWritePath path;
    path.Given = target;
    const QString absolute = QFileInfo(target).absoluteFilePath();
    int error = 0;
    const QString folder = resolvedFolder(parentOf(absolute), error);
    if (error) {
        path.Error = error;
        return path;
    }
    const QString candidate = joined(folder, nameOf(absolute));
    struct stat st {};
    if (::lstat(encoded(candidate).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return ResolveWritePath(target);
    path.Resolved = candidate; // a link: replaced, and what it leads to is never touched
    return path;
}

} // namespace

std::unique_ptr<TGateFile> TWriteGate::create(const QString& target, QString& error, bool checkCovered,
                                              TLastLink links, bool named) {
    const TWritePath path = links == TLastLink::Replace ? unfollowedPath(target) : ResolveWritePath(target);
    if (const TRefusal refusal = targetRefusal(path, QString(), burned_, keptInOrder()); refusal.refused()) {
        error = refusal.Reason;
        return nullptr;
    }
    if (!checked_) {
        if (const QString refusal = Check(); !refusal.isEmpty()) {
            error = refusal;
            return nullptr;
        }
    }
    if (checkCovered && !covers(path.Resolved)) {
        error = QStringLiteral("It is not among the files this job writes.");
        return nullptr;
    }
    const QString folder = parentOf(path.Resolved);
    int descriptor = -1;
    QString temporary;
    int failure = EEXIST;
    // A file of no name in the folder, which the system takes away however the process ends (even
    // killed outright); it is given a temporary name once it is written (TGateFile::finish).
    // Where the file system has none, or a writer opens the file by name, a named one.
    const bool unnamed =
        !named && ::access("/proc/self/fd", X_OK) == 0 &&
        (descriptor = ::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)) >= 0;
    for (int attempt = 0; descriptor < 0 && failure == EEXIST && attempt < 100; ++attempt) {
        temporary = TemporaryName(folder, nameOf(path.Resolved));
        // Registered before it exists: a signal between the two still finds it.
        listInProgress(id_, TProgressKind::Temporary, temporary);
        descriptor =
            ::open(encoded(temporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        failure = descriptor < 0 ? errno : 0;
        if (descriptor < 0)
            unlistInProgress(id_, temporary);
    }
    if (descriptor < 0) {
        error = systemText(failure);
        return nullptr;
    }
    // A file written over keeps the permissions of the one it replaces.
    if (path.Exists)
        ::fchmod(descriptor, path.Mode & 07777);
    if (!unnamed)
        temporaries_.push_back({temporary, path.Resolved, target});
    std::unique_ptr<TGateFile> file(new TGateFile(*this, target, path.Resolved, temporary));
    file->unnamed_ = unnamed;
    if (!file->open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        error = file->errorString();
        return nullptr;
    }
    return file;
}

std::unique_ptr<TGateFile> TWriteGate::Open(const QString& target, QString& error, TLastLink links) {
    return create(target, error, true, links, false);
}

QString TWriteGate::TemporaryFor(const QString& target, QString& error) {
    std::unique_ptr<TGateFile> file = create(target, error, true, TLastLink::Follow, true);
    if (!file)
        return QString();
    const QString temporary = file->temporary_;
    file->done_ = true; // the name stays for the writer that opens it
    file->close();
    return temporary;
}

void TWriteGate::forget(const QString& temporary) {
    std::erase_if(temporaries_, [&](const TTemporary& t) { return t.Temporary == temporary; });
    unlistInProgress(id_, temporary);
}

bool TWriteGate::Stage(std::unique_ptr<TGateFile> file, QString& error) {
    if (!file || !file->finish(error, false))
        return false;
    staged_.push_back({file->temporary_, file->destination_, file->target_, file->durable_});
    file->done_ = true;
    return true;
}

bool TWriteGate::Stage(std::unique_ptr<TGateFile> file, const QString& target, QString& error) {
    if (!file)
        return false;
    const TWritePath path = ResolveWritePath(target);
    if (const TRefusal refusal = targetRefusal(path, QString(), burned_, keptInOrder()); refusal.refused()) {
        error = refusal.Reason;
        return false;
    }
    if (!covers(path.Resolved) || parentOf(path.Resolved) != parentOf(file->destination_)) {
        error = QStringLiteral("It is not among the files this job writes.");
        return false;
    }
    file->target_ = target;
    file->destination_ = path.Resolved;
    if (path.Exists)
        ::fchmod(file->handle(), path.Mode & 07777);
    return Stage(std::move(file), error);
}

bool TWriteGate::StageBytes(const QString& target, const QByteArray& bytes, QString& error, TLastLink links) {
    std::unique_ptr<TGateFile> file = Open(target, error, links);
    return file && file->WriteAll(bytes.constData(), bytes.size(), error) && Stage(std::move(file), error);
}

bool TWriteGate::StageTemporary(const QString& temporary, QString& error) {
    const auto known = std::find_if(temporaries_.begin(), temporaries_.end(),
                                    [&](const TTemporary& t) { return t.Temporary == temporary; });
    if (known == temporaries_.end()) {
        error = QStringLiteral("It is not among the files this job writes.");
        return false;
    }
    staged_.push_back({temporary, known->Destination, known->Target, true});
    return true;
}

bool TWriteGate::StageCopy(const QString& source, const QString& target, QString& error,
                           TCopyFailure* failure, TLastLink links) {
    const auto fail = [&](TCopyFailure side, const QString& text) {
        error = text;
        if (failure)
            *failure = side;
        return false;
    };
    if (failure)
        *failure = TCopyFailure::None;
    const TWritePath from = ResolveWritePath(source);
    const TWritePath to = links == TLastLink::Replace ? unfollowedPath(target) : ResolveWritePath(target);
    if (from.Exists && to.Exists && from.Device == to.Device && from.Inode == to.Inode)
        return true; // a copy onto itself
    QFile in;
    std::int64_t size = 0;
    QString reason;
    if (!openRegularFile(source, in, size, reason)) {
        QString sentence = reason.isEmpty() ? reason : reason.at(0).toUpper() + reason.mid(1);
        if (!sentence.endsWith(QLatin1Char('.')))
            sentence += QLatin1Char('.');
        return fail(TCopyFailure::Source, source + QStringLiteral(": ") + sentence);
    }
    std::unique_ptr<TGateFile> out = Open(target, error, links);
    if (!out)
        return fail(TCopyFailure::Target, error);
    // A new file: readable as the umask lets it be, executable where the source is.
    struct stat made {};
    if (!to.Exists && from.Exists && (from.Mode & 0111) && ::fstat(out->handle(), &made) == 0) {
        const mode_t read = made.st_mode & 0444;
        ::fchmod(out->handle(), (made.st_mode & 07777) | ((read >> 2) & from.Mode & 0111));
    }
    std::int64_t copied = 0;
    while (!in.atEnd()) {
        const QByteArray buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFile::NoError)
            return fail(TCopyFailure::Source, source + QStringLiteral(": ") + in.errorString());
        if (buffer.isEmpty())
            break; // cut short since it was opened: the size check below tells
        copied += buffer.size();
        if (!out->WriteAll(buffer.constData(), buffer.size(), error))
            return fail(TCopyFailure::Target, error);
    }
    // A file cut short or written to while it is copied would give a copy that is neither the
    // old file nor the new one.
    if (copied != size)
        return fail(TCopyFailure::Source, source + QStringLiteral(": The file changed while it was copied."));
    if (!Stage(std::move(out), error))
        return fail(TCopyFailure::Target, error);
    return true;
}

void TWriteGate::RemoveAtCommit(const QString& target) {
    removals_.push_back({target, ResolveWritePath(target).Resolved});
}

bool TWriteGate::MakeFolder(const QString& folder, QString& error) {
    QStringList missing;
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());; path = parentOf(path)) {
        struct stat st {};
        if (::lstat(encoded(path).constData(), &st) == 0)
            break;
        missing.prepend(path);
        if (path == parentOf(path))
            break;
    }
    for (const QString& path : missing) {
        listInProgress(id_, TProgressKind::Folder, path);
        if (::mkdir(encoded(path).constData(), 0777) != 0) {
            error = systemText(errno);
            unlistInProgress(id_, path);
            return false;
        }
        madeFolders_ << path;
        Log(QStringLiteral("made ") + ResolveWritePath(path).Resolved);
    }
    return true;
}

int TWriteGate::StagedCount() const {
    return static_cast<int>(staged_.size());
}

bool TWriteGate::CommitAll(QString& error) {
    struct TPlaced {
        QString Destination, Backup;
        bool Aside;
    };
    std::vector<TPlaced> placed;
    // A commit that fails puts every file back and drops the set.
    const auto putBack = [&] {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            if (it->Backup.isEmpty())
                ::unlink(encoded(it->Destination).constData());
            else
                ::rename(encoded(it->Backup).constData(), encoded(it->Destination).constData());
            unlistInProgress(id_, it->Destination);
        }
        placed.clear();
        Abandon();
    };
    // Keeps the file at destination beside it until the commit is done. False with the reason.
    const auto keepOld = [&](const QString& destination, QString& backup, bool& aside, QString& reason) {
        backup.clear();
        aside = false;
        struct stat st {};
        if (::lstat(encoded(destination).constData(), &st) != 0) {
            reason = systemText(errno);
            return errno == ENOENT;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            reason = QStringLiteral("It is %1, not a regular file.").arg(kindOf(st.st_mode));
            return false;
        }
        const QString folder = parentOf(destination);
        for (int attempt = 0; attempt < 100; ++attempt) {
            backup = schemeName(folder, nameOf(destination), kScheme);
            if (::link(encoded(destination).constData(), encoded(backup).constData()) == 0)
                return true;
            if (errno == EEXIST)
                continue;
            // A file system without hard links: the old file is moved aside instead.
            backup = schemeName(folder, nameOf(destination), kAsideScheme);
            if (::rename(encoded(destination).constData(), encoded(backup).constData()) == 0) {
                aside = true;
                return true;
            }
            reason = systemText(errno);
            return false;
        }
        reason = systemText(EEXIST);
        return false;
    };
    // Every file on the disc before any takes its name.
    for (const TStaged& staged : staged_) {
        if (!staged.Durable)
            continue;
        const int descriptor =
            ::open(encoded(staged.Temporary).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool synced = descriptor >= 0 && ::fdatasync(descriptor) == 0;
        const int failure = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        if (!synced) {
            error = QStringLiteral("%1 cannot be written: %2").arg(staged.Target, systemText(failure));
            putBack();
            return false;
        }
    }
    QSet<QString> folders;
    bool durable = false;
    for (const TStaged& staged : staged_) {
        QString backup, reason;
        bool aside = false;
        if (!keepOld(staged.Destination, backup, aside, reason)) {
            error = QStringLiteral("%1 cannot be written: %2").arg(staged.Target, reason);
            putBack();
            return false;
        }
        listInProgress(id_, TProgressKind::Placed, staged.Destination, backup, aside);
        if (::rename(encoded(staged.Temporary).constData(), encoded(staged.Destination).constData()) != 0) {
            error = QStringLiteral("%1 cannot be written: %2").arg(staged.Target, systemText(errno));
            if (!backup.isEmpty() && aside)
                ::rename(encoded(backup).constData(), encoded(staged.Destination).constData());
            else if (!backup.isEmpty())
                ::unlink(encoded(backup).constData());
            unlistInProgress(id_, staged.Destination);
            putBack();
            return false;
        }
        unlistInProgress(id_, staged.Temporary);
        placed.push_back({staged.Destination, backup, aside});
        folders.insert(parentOf(staged.Destination));
        durable = durable || staged.Durable;
    }
    for (const TRemoval& removal : removals_) {
        struct stat st {};
        if (::lstat(encoded(removal.Destination).constData(), &st) != 0)
            continue;
        // Moved aside, so that a later failure can put it back.
        const QString backup =
            schemeName(parentOf(removal.Destination), nameOf(removal.Destination), kAsideScheme);
        if (::rename(encoded(removal.Destination).constData(), encoded(backup).constData()) != 0) {
            error = QStringLiteral("%1 cannot be removed: %2").arg(removal.Target, systemText(errno));
            putBack();
            return false;
        }
        listInProgress(id_, TProgressKind::Placed, removal.Destination, backup, true);
        placed.push_back({removal.Destination, backup, true});
        folders.insert(parentOf(removal.Destination));
    }
    if (durable)
        for (const QString& folder : folders)
            syncFolder(folder);
    // Everything is in place: the old files go.
    for (const TPlaced& done : placed) {
        if (!done.Backup.isEmpty())
            ::unlink(encoded(done.Backup).constData());
        unlistInProgress(id_, done.Destination);
    }
    for (const TStaged& staged : staged_)
        std::erase_if(temporaries_, [&](const TTemporary& t) { return t.Temporary == staged.Temporary; });
    staged_.clear();
    removals_.clear();
    for (const QString& folder : madeFolders_)
        unlistInProgress(id_, folder);
    madeFolders_.clear();
    return true;
}

void TWriteGate::Abandon() {
    for (const TTemporary& temporary : temporaries_) {
        ::unlink(encoded(temporary.Temporary).constData());
        unlistInProgress(id_, temporary.Temporary);
    }
    temporaries_.clear();
    staged_.clear();
    removals_.clear();
    for (auto it = madeFolders_.crbegin(); it != madeFolders_.crend(); ++it) {
        ::rmdir(encoded(*it).constData());
        unlistInProgress(id_, *it);
    }
    madeFolders_.clear();
}

void TWriteGate::RemoveAllInProgress() {
    // Only the lock is taken: a program that ends at once may interrupt a gate at any step.
    const std::lock_guard lock(progressMutex);
    // Commits half done first (their targets back), then the files, then the folders they lay in.
    for (TProgressKind kind : {TProgressKind::Placed, TProgressKind::Temporary, TProgressKind::Folder})
        for (auto it = inProgress().rbegin(); it != inProgress().rend(); ++it)
            if (it->Kind == kind)
                undo(*it);
    inProgress().clear();
}

bool TWriteGate::IsTemporaryOf(const QString& targetName, const QString& name) {
    const QString prefix = QLatin1Char('.') + temporaryBase(targetName);
    return schemePid(name, prefix + kScheme) > 0 || schemePid(name, prefix + kAsideScheme) > 0;
}

QString TWriteGate::TemporaryName(const QString& folder, const QString& targetName) {
    return schemeName(folder, targetName, kScheme);
}

void TWriteGate::RemoveLeftovers(const QString& target) {
    const QString folder = parentOf(target);
    const QString name = nameOf(target); // empty: every file of the scheme in the folder
    DIR* dir = ::opendir(encoded(folder).constData());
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

bool TWriteGate::SyncAndRename(int descriptor, const QString& temporary, const QString& target,
                               QString& error) {
    if (descriptor >= 0 && ::fsync(descriptor) != 0) {
        error = systemText(errno);
        return false;
    }
    if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0) {
        error = systemText(errno);
        return false;
    }
    syncFolder(parentOf(target));
    return true;
}

void TWriteGate::Log(const QString& line) {
    const QByteArray log = qgetenv("LUMENVALE_WRITE_LOG");
    if (log.isEmpty())
        return;
    const int fd = ::open(log.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray bytes = encoded(line) + '\n';
    [[maybe_unused]] const ssize_t written =
        ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ::close(fd);
}

// ---- A file being written ----

TGateFile::TGateFile(TWriteGate& gate, const QString& target, const QString& destination,
                     const QString& temporary)
    : QFile(temporary), gate_(&gate), target_(target), destination_(destination), temporary_(temporary) {}

TGateFile::~TGateFile() {
    if (!done_)
        Discard();
}

bool TGateFile::WriteAll(const char* data, qint64 size, QString& error) {
    // A write that does not fit writes what fits and reports no error; the next one, with
    // nothing fitting, fails with the system's reason.
    while (size > 0) {
        const qint64 written = write(data, size);
        if (written <= 0) {
            error = QFileDevice::error() != QFileDevice::NoError
                        ? errorString()
                        : QStringLiteral("Nothing more could be written.");
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TGateFile::finish(QString& error, bool syncNow) {
    if (!isOpen()) {
        error = QStringLiteral("The file could not be completed.");
        return false;
    }
    const bool flushed = flush();
    // A staged file is handed to the disc now and waited for when the set is committed, so that
    // the files of a set reach the disc side by side.
    const bool synced =
        !durable_ || (syncNow ? ::fdatasync(handle()) == 0
                              : ::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ||
                                    errno == ESPIPE || errno == EINVAL);
    if (!flushed || !synced) {
        error = !flushed ? errorString() : systemText(errno);
        close();
        return false;
    }
    if (unnamed_ && !nameUnnamed(error)) {
        close();
        return false;
    }
    close();
    if (QFileDevice::error() != QFileDevice::NoError) {
        error = errorString();
        return false;
    }
    return true;
}

bool TGateFile::nameUnnamed(QString& error) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle());
    const QString folder = parentOf(destination_);
    int failure = EEXIST;
    for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        const QString temporary = TWriteGate::TemporaryName(folder, nameOf(destination_));
        listInProgress(gate_->id_, TProgressKind::Temporary, temporary);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(temporary).constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = temporary;
            unnamed_ = false;
            gate_->temporaries_.push_back({temporary, destination_, target_});
            return true;
        }
        failure = errno;
        unlistInProgress(gate_->id_, temporary);
    }
    error = systemText(failure);
    return false;
}

bool TGateFile::Commit(QString& error) {
    if (done_ || !finish(error, true)) {
        Discard();
        return false;
    }
    if (::rename(encoded(temporary_).constData(), encoded(destination_).constData()) != 0) {
        error = systemText(errno);
        Discard();
        return false;
    }
    done_ = true;
    gate_->forget(temporary_);
    if (durable_)
        syncFolder(parentOf(destination_));
    return true;
}

void TGateFile::Discard() {
    if (isOpen())
        close();
    if (!unnamed_) // a file of no name is gone once closed
        ::unlink(encoded(temporary_).constData());
    done_ = true;
    gate_->forget(temporary_);
}

// ---- Single files ----

QString replaceRefusal(const QString& path) {
    const TWritePath resolved = ResolveWritePath(path);
    if (resolved.Error)
        return systemText(resolved.Error) + QLatin1Char('.');
    if (resolved.Exists && !S_ISREG(resolved.Mode))
        return QStringLiteral("It is %1, not a regular file.").arg(kindOf(resolved.Mode));
    return QString();
}

QString writeTargetRefusal(const QString& target, const QStringList& keep, const QString& kept) {
    TWriteGate gate;
    gate.Keep(keep, kept);
    return gate.Refusal(target);
}

bool saveFileReplacing(const QString& path, const QByteArray& bytes, QString* errorText,
                       const QStringList& keep, const QString& kept) {
    TWriteGate gate;
    gate.Keep(keep, kept);
    gate.Write(path);
    QString error;
    std::unique_ptr<TGateFile> file = gate.Open(path, error);
    if (file && file->WriteAll(bytes.constData(), bytes.size(), error) && file->Commit(error))
        return true;
    if (errorText)
        *errorText = error;
    return false;
}

bool saveImageReplacing(const QString& path, const QImage& image, const char* format, QString* errorText,
                        const QStringList& keep, const QString& kept) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        if (errorText)
            *errorText = writer.errorString();
        return false;
    }
    return saveFileReplacing(path, bytes, errorText, keep, kept);
}
