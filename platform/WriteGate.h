#pragma once

// The write gate: the one way every writer of the system (a command of lvtool, a dialog of the
// designer, the Video Center) makes or replaces files. A job declares first what it reads and
// what it will make; the gate checks all of it before anything is written, and then makes the
// files itself, so that every writer keeps the same rules:
//
// - Every path is resolved as the system resolves a write: through every symbolic link of its
//   folders and through a chain of links in its last part, to the file the chain ends at. A
//   target is then compared with the job's inputs by that path and by device and inode (a hard
//   link is the file itself), so no spelling ("../", a linked folder, a link to a link) reaches
//   an input. A file is written where its links lead; the links stay.
// - Refused before anything is written, each with one sentence naming the target as it was
//   given: an input ("… is a file of the show and cannot be written over."), one of the
//   program's own files (the players, the self-extractor stub, the help pages beside the
//   program, the program itself), a target inside a folder being burned (or a hard link to a
//   file there), and anything but a regular file or nothing ("… cannot be written. It is a named
//   pipe, not a regular file.").
// - A file is written beside its target as a file of no name (which the system takes away however
//   the process ends), given a temporary name (".<name>.lv-<pid>-XXXXXX") once written, and is
//   on the disc before it takes the target's name (synced, renamed, and the folder synced), so a
//   failure or a power cut leaves the earlier file or the new one, never a mix or zeros.
// - What the gate makes is listed for the program's end from the first file to the last rename:
//   a job stopped by a termination signal removes it on its way out, and a program that ends at
//   once (TTerminationSignals::EndAtOnce) removes it before it goes (RemoveAllInProgress). What a
//   killed job left (its temporary files, whatever their pid) is removed by the next job that
//   declares the same target.
// - A job of several files stages them and gives them their names together (CommitAll), the
//   files they replace kept aside until all are in place: a job that fails part-way, or is
//   stopped, leaves the folder as it was.
//
// The declarations a job makes can be written to a log for tests (LUMENVALE_WRITE_LOG names the
// file; each line "write PATH", "matching FOLDER<tab>PATTERN", "into FOLDER", "work FOLDER" or
// "made FOLDER" for a folder the gate made, each path resolved), so a test can tell every file a
// job made from one it did not declare.
//
// Threads: a gate and its files are used by one thread at a time (a job may hand them to its
// worker while it waits). The list of files in progress is process-wide and any thread may use
// it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include <sys/types.h>

class QImage;
class TGateFile;
namespace lvwritegate {
struct TIdentities;
}

// A path as a write resolves it.
struct TWritePath {
    QString Given;    // as the caller named it
    QString Resolved; // absolute, every link on the way followed; the file a write goes to
    bool Exists = false;
    mode_t Mode = 0; // of what Resolved names (links followed), when it exists
    dev_t Device = 0;
    ino_t Inode = 0;
    int Error = 0; // errno of a path that cannot be resolved (ELOOP, ENOTDIR, EACCES); 0 when resolved
};

TWritePath ResolveWritePath(const QString& path);

// Files a job reads, with the words its refusal names them by ("a file of the show").
struct TKeptFiles {
    QStringList Files;
    QString Described;
};

// What a write does with a target that is a symbolic link: writes the file the link leads to
// (the link stays), or puts the new file in the link's place (a file gathered into a folder
// belongs in the folder, never where a link there points).
enum class TLastLink { Follow, Replace };

// The side of a failed copy: the file read from (missing, unreadable, not a regular file), or
// the file written (refused, or the disc would not take the bytes).
enum class TCopyFailure { None, Source, Target };

class TWriteGate {
public:
    TWriteGate();
    // What was not committed goes: temporary files, the folders the gate made (when empty).
    ~TWriteGate();
    TWriteGate(const TWriteGate&) = delete;
    TWriteGate& operator=(const TWriteGate&) = delete;

    // ---- What the job reads and must leave whole ----
    // Declared before the targets are checked; a target that is several of them is refused as
    // the first declared.
    void Keep(const QStringList& files, const QString& described);
    void Keep(const TKeptFiles& kept) { Keep(kept.Files, kept.Described); }
    void Keep(const QList<TKeptFiles>& kept);
    // The program's own files in folder (the running program's folder is always kept): the
    // players, the self-extractor stub, the applets' files, the help pages, the programs.
    void KeepProgramFiles(const QString& folder);
    // A folder whose contents the job burns onto a disc: nothing may be written inside it.
    void Burn(const QString& folder);

    // ---- What the job makes ----
    // A file the job makes or replaces. copyOf: the file it will be a copy of; a target that is
    // that very file is left as it is (a copy onto itself) and not refused as an input.
    void Write(const QString& file, const QString& copyOf = QString());
    // Files in folder whose names match names, their number known only as the job writes
    // (frames, the parts of a split archive); every such file already there is checked as a
    // target.
    void WriteMatching(const QString& folder, const QRegularExpression& names);
    // A folder the job writes files into under names it finds as it goes (a gathered show): it
    // must be a folder or nothing. Each file written there is checked as it is opened.
    void WriteInto(const QString& folder);
    // A work folder of the job's own (see TWorkFolder), for the declarations' log.
    void Work(const QString& folder);

    // Resolves and checks every declaration. Empty when the job may write: what killed jobs
    // left beside the targets is then removed. Otherwise the first refusal, one sentence.
    QString Check();
    // The first refusal of one more target, as Check would give it (also for targets declared
    // later, once the job knows them).
    QString Refusal(const QString& target);

    // ---- Writing ----
    // A new file for target (declared, or lying in a folder or family declared): a temporary
    // file beside it, open for writing (unbuffered: a full disc is told at the write). Null with
    // the reason in error when target is refused or the file cannot be made.
    std::unique_ptr<TGateFile> Open(const QString& target, QString& error,
                                    TLastLink links = TLastLink::Follow);
    // The name of a new empty temporary file for target, for a writer that opens files by name
    // (FFmpeg); it becomes target through StageTemporary. Empty with error set on failure.
    QString TemporaryFor(const QString& target, QString& error);
    // file, written, waits for CommitAll (synced first unless it was opened as a work file).
    bool Stage(std::unique_ptr<TGateFile> file, QString& error);
    // The same, to take the name of another target in the same folder (declared, or of a
    // declared family): a file whose name is known only once it is written (the last part of a
    // split archive). The new target is checked as Open checks one.
    bool Stage(std::unique_ptr<TGateFile> file, const QString& target, QString& error);
    bool StageBytes(const QString& target, const QByteArray& bytes, QString& error,
                    TLastLink links = TLastLink::Follow);
    bool StageTemporary(const QString& temporary, QString& error);
    // Stages a copy of source as target: true with nothing staged when target is source itself.
    // failure tells which side failed.
    // A new copy has the source's execute bits where it may be read (a player stays a program).
    bool StageCopy(const QString& source, const QString& target, QString& error,
                   TCopyFailure* failure = nullptr, TLastLink links = TLastLink::Follow);
    // target, a file of a declared family or folder, is removed by CommitAll once everything
    // staged has its name (put back when the commit fails).
    void RemoveAtCommit(const QString& target);
    // Makes folder and its missing parents; those made go again when the job is abandoned.
    bool MakeFolder(const QString& folder, QString& error);
    // Gives every staged file its name, in the order staged, and removes what RemoveAtCommit
    // named; the folders are synced. On failure everything is put back as it was and the set is
    // dropped (as Abandon drops it).
    bool CommitAll(QString& error);
    // Drops everything staged and the folders made. The destructor does the same.
    void Abandon();
    // How many files are staged and not yet committed.
    int StagedCount() const;

    // Removes the files every gate of the process has in progress (temporary files, a staged
    // set half committed is put back), for a program that ends at once. Any thread.
    static void RemoveAllInProgress();

    // Whether name is one of the gate's temporary names for a target named targetName.
    static bool IsTemporaryOf(const QString& targetName, const QString& name);
    // A new temporary name for target in folder (not made), in the gate's scheme.
    static QString TemporaryName(const QString& folder, const QString& targetName);
    // Removes what killed writers of target left beside it: temporary files of the gate's
    // scheme whose process is gone, and the older writers' hidden files (".<name>.XXXXXX" that no
    // process has open, ".<name>.lvburn-XXXXXX" without a lock, ".<name>.<pid>-<n>.part" of a
    // process that is gone). Only regular files of this user are removed.
    static void RemoveLeftovers(const QString& target);
    // Syncs the file open at descriptor, renames temporary over target and syncs the folder.
    // False with the system's reason in error; temporary is then still there.
    static bool SyncAndRename(int descriptor, const QString& temporary, const QString& target,
                              QString& error);
    // Appends line to the declarations' log, when there is one.
    static void Log(const QString& line);

private:
    friend class TGateFile;
    struct TKept;
    struct TTarget;
    struct TStaged;
    struct TRemoval;

    struct TTemporary;
    std::vector<std::pair<QString, const lvwritegate::TIdentities*>> keptInOrder() const;
    QString checkTarget(const TWritePath& path, const QString& copyOf) const;
    QString checkFolder(const TWritePath& folder) const;
    bool covers(const QString& resolved) const;
    void loadKept() const;
    std::unique_ptr<TGateFile> create(const QString& target, QString& error, bool checkCovered,
                                      TLastLink links, bool named);
    void forget(const QString& temporary);

    std::vector<TKept> kept_;
    QStringList programFolders_;
    QStringList burned_;
    std::vector<TTarget> targets_;
    std::vector<std::pair<QString, QRegularExpression>> families_;
    QStringList folders_;
    QStringList work_;
    mutable bool keptLoaded_ = false;
    bool checked_ = false;
    std::vector<TStaged> staged_;
    std::vector<TRemoval> removals_;
    QStringList madeFolders_;             // the shallowest first
    std::vector<TTemporary> temporaries_; // made and not yet named or removed
    // What the declarations cover, resolved when first asked; emptied by a new declaration.
    struct TCoverage {
        QSet<QString> Files;
        QStringList Folders;
        std::vector<std::pair<QString, QRegularExpression>> Families;
    };
    mutable TCoverage coverage_;
    unsigned id_; // in the process's list of files in progress
};

// A file being written for its target under a temporary name beside it (a QFile open for
// writing and reading). Commit gives it the target's name; a file dropped without Commit or
// Stage is removed.
class TGateFile : public QFile {
public:
    ~TGateFile() override;

    // The target as declared, and the file the write replaces (links followed).
    const QString& Target() const { return target_; }
    const QString& Destination() const { return destination_; }
    // A work file (a step towards another file, read once and removed) is not waited for: it is
    // renamed without syncing. Files are durable by default.
    void SetDurable(bool durable) { durable_ = durable; }
    // Writes all size bytes, going on after a short write until the disc refuses with a reason.
    bool WriteAll(const char* data, qint64 size, QString& error);
    // Syncs the file, renames it over its target and syncs the folder. False with the reason in
    // error; the target is then as it was and the file is removed.
    bool Commit(QString& error);
    // Removes the file without a trace.
    void Discard();

private:
    friend class TWriteGate;
    TGateFile(TWriteGate& gate, const QString& target, const QString& destination, const QString& temporary);
    // Flushes and closes, keeping the temporary name; a durable file is synced now (syncNow) or
    // handed to the disc to be waited for at the commit.
    bool finish(QString& error, bool syncNow);
    // Gives a file of no name its temporary name.
    bool nameUnnamed(QString& error);

    TWriteGate* gate_;
    QString target_, destination_, temporary_;
    bool durable_ = true;
    bool done_ = false;
    bool unnamed_ = false; // no name in the folder yet (temporary_ is empty)
};

// ---- Single files, each a job of its own ----

// The check a writer of one file makes before it writes: empty when target may be written, else
// why not. A target that is one of keep (by path or as the same file under another name) is
// "<target> is <kept> and cannot be written over."; anything but a regular file or nothing is
// "<target> cannot be written. It is a named pipe, not a regular file."
QString writeTargetRefusal(const QString& target, const QStringList& keep = {},
                           const QString& kept = QStringLiteral("one of the files it is made from"));

// Empty when path may be replaced: nothing is there, or a regular file (links followed). Else
// the reason as a sentence ("It is a named pipe, not a regular file.").
QString replaceRefusal(const QString& path);

// bytes become the file at path through the gate, or the reason it did not is in errorText.
// keep: files the write must leave whole, described as kept.
bool saveFileReplacing(const QString& path, const QByteArray& bytes, QString* errorText = nullptr,
                       const QStringList& keep = {},
                       const QString& kept = QStringLiteral("one of the files it is made from"));
// image encoded in format ("PNG") and saved as saveFileReplacing saves bytes.
bool saveImageReplacing(const QString& path, const QImage& image, const char* format,
                        QString* errorText = nullptr, const QStringList& keep = {},
                        const QString& kept = QStringLiteral("one of the files it is made from"));
