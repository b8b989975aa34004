// The write gate itself: what a job declares, the check before anything is written, and the
// files it opens, stages and commits together (or abandons).

#include "platform/WriteGate.h"
#include "platform/WriteGateDetail.h"

#include "base/FilePaths.h"
#include "platform/App_Common.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace lvwritegate {

// Makes the entries of folder, such as a rename just done in it, reach the disk. EINVAL from fsync
// counts as success. The result is false when the folder cannot be opened or fsync fails in any
// other way.
bool syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // a file system that cannot sync folders
    ::close(fd);
    return ok;
}

} // namespace lvwritegate

// ---- The gate ----

struct TWriteGate::TKept {
    // Described names the group in a refusal. Identities is mutable so that the const loadKept can
    // fill it on first use.
    QString Described;
    QStringList Files;
    mutable lvwritegate::TIdentities Identities; // found when first asked (loadKept)
};

// Given is the path as declared and CopyOf goes to the refusal check. Resolved is filled by Check
// and used for its sweep and log.
struct TWriteGate::TTarget {
    QString Given;
    QString CopyOf;
    QString Resolved;
};

// Temporary is renamed onto Destination at commit, and Target is the name used in error texts.
// Durable decides whether CommitAll flushes the file and syncs its folder.
struct TWriteGate::TStaged {
    QString Temporary;
    QString Destination;
    QString Target;
    bool Durable;
};

struct TWriteGate::TRemoval {
    QString Target;
    QString Destination;
};

// id_ tags every entry this gate lists as in progress. The program's own folder is always among
// the protected program folders.
TWriteGate::TWriteGate() : id_(lvwritegate::newGateId()) {
    programFolders_ << AppFolder();
}

TWriteGate::~TWriteGate() {
    Abandon();
}

// Empty names are dropped, and keptLoaded_ is cleared so the identities are read again on the next
// check.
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

// Clearing coverage_ makes covers rebuild its cache, and clearing checked_ makes the next create
// run Check again.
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

// Work folders only widen coverage: they are neither checked nor swept, so checked_ stays as it
// is.
void TWriteGate::Work(const QString& folder) {
    coverage_ = {};
    work_ << folder;
    Log(QStringLiteral("work ") + ResolveWritePath(folder).Resolved);
}

// Rebuilds every group's identities from its file names, then does nothing until Keep marks them
// stale.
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

// Tests in this order: a failed resolution, then the folder being or lying in a burned folder,
// then an existing regular file, then any other existing kind. A missing folder passes.
QString TWriteGate::checkFolder(const TWritePath& folder) const {
    if (folder.Error)
        return lvwritegate::resolutionFailure(folder);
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
            .arg(folder.Given, lvwritegate::kindOf(folder.Mode));
    return QString();
}

// The kept files in the order a refusal names them: the job's own, then the program's.
std::vector<std::pair<QString, const lvwritegate::TIdentities*>> TWriteGate::keptInOrder() const {
    std::vector<std::pair<QString, const lvwritegate::TIdentities*>> list;
    loadKept();
    for (const TKept& kept : kept_)
        list.emplace_back(kept.Described, &kept.Identities);
    for (const QString& folder : programFolders_)
        list.emplace_back(lvwritegate::kProgramFiles,
                          &lvwritegate::programFilesIn(ResolveWritePath(folder).Resolved));
    return list;
}

QString TWriteGate::checkTarget(const TWritePath& path, const QString& copyOf) const {
    return lvwritegate::targetRefusal(path, copyOf, burned_, keptInOrder()).Sentence;
}

QString TWriteGate::Refusal(const QString& target) {
    return checkTarget(ResolveWritePath(target), QString());
}

// Returns the first refusal found. The sweep of leftovers runs only on the first successful check
// after the declarations change.
QString TWriteGate::Check() {
    using namespace lvwritegate;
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
    // Entries that already exist and match a family are each checked as targets; a family whose
    // folder is missing is skipped.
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
    const QString folder = lvwritegate::parentOf(resolved);
    for (const auto& [family, names] : coverage_.Families)
        if (family == folder && names.match(lvwritegate::nameOf(resolved)).hasMatch())
            return true;
    for (const QString& into : coverage_.Folders)
        if (IsPathWithin(resolved, into))
            return true;
    return false;
}

// Refuses in order: the target itself, the job's declarations through Check, then coverage; only
// then is a file made in the target's folder. With TLastLink::Replace a link at the target is
// taken as the target, so the link itself gets replaced rather than the file it points to.
std::unique_ptr<TGateFile> TWriteGate::create(const QString& target, QString& error, bool checkCovered,
                                              TLastLink links, bool named) {
    using namespace lvwritegate;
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
    // Retries with a new name only on EEXIST, up to 100 times. Any other error stops at once and
    // is reported through systemText.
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
    // Only named temporaries are recorded, so that Abandon can unlink them; an unnamed one has no
    // name to remove.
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

// Makes a named temporary, closes it and returns its name for another writer to fill. done_ keeps
// the file from being removed on close. The name stays in temporaries_, so Abandon still removes
// it, and StageTemporary stages it.
QString TWriteGate::TemporaryFor(const QString& target, QString& error) {
    std::unique_ptr<TGateFile> file = create(target, error, true, TLastLink::Follow, true);
    if (!file)
        return QString();
    const QString temporary = file->temporary_;
    file->done_ = true; // the name stays for the writer that opens it
    file->close();
    return temporary;
}

// Drops the temporary from both the gate's list and the in-progress list, without touching the
// file.
void TWriteGate::forget(const QString& temporary) {
    std::erase_if(temporaries_, [&](const TTemporary& t) { return t.Temporary == temporary; });
    lvwritegate::unlistInProgress(id_, temporary);
}

// The file must finish without error before it is staged. done_ then stops the destroyed TGateFile
// from undoing anything, and the staged record alone carries the temporary.
bool TWriteGate::Stage(std::unique_ptr<TGateFile> file, QString& error) {
    if (!file || !file->finish(error, false))
        return false;
    staged_.push_back({file->temporary_, file->destination_, file->target_, file->durable_});
    file->done_ = true;
    return true;
}

// Stages the file under another target. The new target must pass the refusal check, be covered and
// lie in the same folder the file was opened for. A target that exists lends its mode to the file.
bool TWriteGate::Stage(std::unique_ptr<TGateFile> file, const QString& target, QString& error) {
    using namespace lvwritegate;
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

// Accepts only names that this gate created and still lists. The file is staged as durable, so the
// commit flushes it.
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

// failure tells whether the source or the target side failed. When source and target are the same
// inode, nothing is staged and the call succeeds.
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
    const TWritePath to =
        links == TLastLink::Replace ? lvwritegate::unfollowedPath(target) : ResolveWritePath(target);
    if (from.Exists && to.Exists && from.Device == to.Device && from.Inode == to.Inode)
        return true; // a copy onto itself
    QFile in;
    std::int64_t size = 0;
    QString reason;
    if (!openRegularFile(source, in, size, reason)) {
        // Makes the reason a sentence: "no such file" becomes "No such file.".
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
    // The read bits shifted right by two become execute bits, masked by the source's. A new 0644
    // file copied from 0755 becomes 0755; copied from 0700 it becomes 0744.
    if (!to.Exists && from.Exists && (from.Mode & 0111) && ::fstat(out->handle(), &made) == 0) {
        const mode_t read = made.st_mode & 0444;
        ::fchmod(out->handle(), (made.st_mode & 07777) | ((read >> 2) & from.Mode & 0111));
    }
    std::int64_t copied = 0;
    while (!in.atEnd()) {
        // Copies in pieces of 1 MiB.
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

// The path is resolved when declared. At commit a destination that no longer exists is skipped.
void TWriteGate::RemoveAtCommit(const QString& target) {
    removals_.push_back({target, ResolveWritePath(target).Resolved});
}

bool TWriteGate::MakeFolder(const QString& folder, QString& error) {
    using namespace lvwritegate;
    QStringList missing;
    // Climbs until lstat finds something, prepending each missing path so the outermost is made
    // first. For /a/b/c with only /a existing, missing becomes /a/b, /a/b/c.
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());; path = parentOf(path)) {
        struct stat st {};
        if (::lstat(encoded(path).constData(), &st) == 0)
            break;
        missing.prepend(path);
        if (path == parentOf(path))
            break;
    }
    for (const QString& path : missing) {
        // Listed before mkdir so that an interrupted job still leaves a record. Folders made
        // before a failure stay in madeFolders_ for Abandon.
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

// Commits in phases: flush the durable temporaries, then for each staged file keep the old one and
// rename the new one into place. Removals are then moved aside and, if any file was durable, the
// touched folders synced. Only then are the kept old files deleted. Any failure puts everything
// placed back and abandons the rest.
bool TWriteGate::CommitAll(QString& error) {
    using namespace lvwritegate;
    struct TPlaced {
        QString Destination, Backup;
        bool Aside;
    };
    std::vector<TPlaced> placed;
    // A commit that fails puts every file back and drops the set.
    const auto putBack = [&] {
        // Runs in reverse order. A destination without a backup is unlinked. A backup, whether a
        // hard link or moved aside, is renamed over the destination, which brings the old file
        // back.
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
        // A destination that does not exist succeeds with no backup; any other lstat failure
        // refuses.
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
            // A hard link leaves the old file in place while the new one is renamed over it. A
            // taken backup name is retried up to 100 times; any other link failure falls back to
            // moving the file aside.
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
        // Only durable files are flushed.
        if (!staged.Durable)
            continue;
        const int descriptor =
            ::open(encoded(staged.Temporary).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool synced = descriptor >= 0 && ::fdatasync(descriptor) == 0;
        // errno is saved before close, which could change it.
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
        // Recorded before the rename, so a job killed in between leaves the destination and its
        // backup on the list.
        listInProgress(id_, TProgressKind::Placed, staged.Destination, backup, aside);
        if (::rename(encoded(staged.Temporary).constData(), encoded(staged.Destination).constData()) != 0) {
            error = QStringLiteral("%1 cannot be written: %2").arg(staged.Target, systemText(errno));
            // A moved-aside file is renamed back, since the destination is now empty. A linked
            // backup is just an extra name and is unlinked.
            if (!backup.isEmpty() && aside)
                ::rename(encoded(backup).constData(), encoded(staged.Destination).constData());
            else if (!backup.isEmpty())
                ::unlink(encoded(backup).constData());
            unlistInProgress(id_, staged.Destination);
            putBack();
            return false;
        }
        // The temporary no longer exists under its own name once renamed.
        unlistInProgress(id_, staged.Temporary);
        placed.push_back({staged.Destination, backup, aside});
        folders.insert(parentOf(staged.Destination));
        durable = durable || staged.Durable;
    }
    for (const TRemoval& removal : removals_) {
        struct stat st {};
        // A removal target already gone needs nothing.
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
        // Recorded as placed with a backup, so putBack renames it back and the final loop deletes
        // it.
        listInProgress(id_, TProgressKind::Placed, removal.Destination, backup, true);
        placed.push_back({removal.Destination, backup, true});
        folders.insert(parentOf(removal.Destination));
    }
    // The sync results are not checked.
    if (durable)
        for (const QString& folder : folders)
            syncFolder(folder);
    // Everything is in place: the old files go.
    for (const TPlaced& done : placed) {
        if (!done.Backup.isEmpty())
            ::unlink(encoded(done.Backup).constData());
        unlistInProgress(id_, done.Destination);
    }
    // Committed temporaries no longer exist, so their records are dropped before Abandon or the
    // destructor could unlink those names.
    for (const TStaged& staged : staged_)
        std::erase_if(temporaries_, [&](const TTemporary& t) { return t.Temporary == staged.Temporary; });
    staged_.clear();
    removals_.clear();
    // Folders made for the job stay; they only leave the in-progress list.
    for (const QString& folder : madeFolders_)
        unlistInProgress(id_, folder);
    madeFolders_.clear();
    return true;
}

// Unlinks every recorded temporary and drops whatever is staged or marked for removal. Made
// folders are removed deepest first, and rmdir leaves any that are not empty. The destructor and a
// failed commit both end here.
void TWriteGate::Abandon() {
    using namespace lvwritegate;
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

// Flushes the descriptor, if one is given, before the rename, so the name never points at
// unwritten data. The result of the folder sync is not checked.
bool TWriteGate::SyncAndRename(int descriptor, const QString& temporary, const QString& target,
                               QString& error) {
    using namespace lvwritegate;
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

// Writes only when the log variable names a file. The file is opened for appending each time,
// created with mode 0600, and closed again; a failed open or write is ignored.
void TWriteGate::Log(const QString& line) {
    const QByteArray log = qgetenv("LUMENVALE_WRITE_LOG");
    if (log.isEmpty())
        return;
    const int fd = ::open(log.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray bytes = lvwritegate::encoded(line) + '\n';
    [[maybe_unused]] const ssize_t written =
        ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ::close(fd);
}
