#pragma once

// The archive component of the exports: builds a zip archive from a list of files with libzip,
// turns a finished archive into a self-extracting program or writes it as a split archive over
// diskette-sized parts.
//
// Entries: every file becomes one entry at the archive's top level, named after its file-name
// part (no folder names are stored). A name that could reach outside the folder it is unpacked
// into (a separator of either kind, "." or "..") or two files whose names differ only in letter
// case are refused before anything is written, because one would overwrite the other when the
// archive is unpacked. Entries are compressed with DEFLATE at AddCompLevel, except the kinds in
// StoredSuffixes, which are already compressed and are stored. Nothing is encrypted.
//
// Failures: each operation returns false, sets ErrCode (0 means no error) and Message, and calls
// OnMessage once. Every file is written through the write gate (platform/WriteGate.h): under a
// temporary name beside its target until it is complete, so a failure leaves no half-written
// file and an older file of that name as it was, and what a killed export left is removed by the
// next export of that file. A finished archive is on the disc before it takes its name, unless
// it is Intermediate.
//
// The files added are checked as they are opened, and read from the descriptor that check
// opened: a file replaced by a named pipe or a device meanwhile fails the archive with a
// message naming it, instead of blocking it. A file must keep the size it had when Add listed
// it until its last byte is read: one emptied, cut short or grown meanwhile fails the archive
// naming it, instead of being archived as it happens to be.
//
// Cores: the files to deflate are deflated ahead of the writer by Threads workers, each into
// memory of its own (at most a window of some hundred megabytes at once), and written in the
// archive's order; the archive's bytes are those one thread gives (see ZipDeflate.h).
//
// Events run on the calling thread while an operation works. GUI thread or any one thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TWriteGate;

enum class TZipProgress {
    NewFile,            // a file's entry starts being written; size = its size, fileName = its path
    ProgressUpdate,     // size = bytes of the whole batch done so far
    TotalSizeToProcess, // size = bytes of the whole batch
    EndOfBatch,
};

// The capacity of a 3.5-inch high-density diskette, the part size of a split archive.
inline constexpr std::int64_t kDisketteBytes = 1457664;

class TZipMaster {
public:
    TZipMaster();

    int AddCompLevel = 9;
    // Workers that deflate entries ahead of the writer: 0 for one per core; 1 for none (libzip
    // deflates each entry as it writes it).
    int Threads = 0;
    QStringList StoredSuffixes; // without the dot, compared without regard to case
    QString ZipFileName;
    // ZipFileName is a step towards another file (a self-extractor, a split archive), read once
    // and removed: it is renamed without waiting for the disc to have it.
    bool Intermediate = false;
    // When set, Add writes ZipFileName as a generated program: this player, byte for byte, then
    // the archive in the attached-show layout (platform/AttachedShow.h), mode 0755. The archive's
    // offsets count from its own start, where the players read it.
    QString AttachToPlayer;
    // When set (and AttachToPlayer is not), Add writes ZipFileName as a self-extracting program
    // in one pass: this stub, byte for byte, then the archive, its offsets counting from the
    // file's start so that unzip programs find no extra bytes; mode 0755. The bytes are those
    // ConvertSFX makes of the plain archive.
    QString SelfExtractorStub;
    // When set, asked once the archive is complete and before the file takes its name: file is a
    // path the written file can be read from, the archive lies at offset for size bytes. A
    // non-empty answer refuses it: Add fails with that answer as its message and writes nothing.
    std::function<QString(const QString& file, std::int64_t offset, std::int64_t size)> CheckArchive;
    // The job's write gate, which declared the files the operations write (ZipFileName, the
    // self-extractor, the parts of a split archive) and the files the job reads; the parts of a
    // split archive are staged there and take their names when the job commits. Null: each
    // operation is a job of its own, which keeps the files it is made from.
    TWriteGate* Gate = nullptr;
    QStringList FSpecArgs; // the files to add, in the archive's order
    // Entries whose bytes lie in another file than the one FSpecArgs names (path there -> the
    // file read): the entry is named after the first, and read, checked and dated from the
    // second. An export archives the show's own files so under the names its gathered show gives
    // them, without copying them first.
    QHash<QString, QString> ReadFrom;

    int ErrCode = 0;
    QString Message;

    std::function<void(int errCode, const QString& message)> OnMessage;
    std::function<void(TZipProgress kind, std::int64_t size, const QString& fileName)> OnProgress;
    // The archive's directory changed (the bar starts again).
    std::function<void()> OnDirUpdate;
    // Asked between blocks of work (may be empty): true stops the operation, which then fails
    // and leaves nothing of what it was writing.
    std::function<bool()> Cancelled;

    // Writes ZipFileName holding FSpecArgs (replacing any file of that name).
    bool Add();

    // Writes target as the self-extractor stub followed by the archive ZipFileName, with the
    // archive's offsets moved by the stub's size so that unzip programs find no extra bytes.
    // The program gets mode 0755.
    bool ConvertSFX(const QString& stub, const QString& target);

    // Writes the archive ZipFileName as a split archive: target (".zip") holds the last part,
    // "<name>.z01", "<name>.z02", ... the parts before it, each partSize bytes, the first one
    // keepFree bytes shorter. An archive that fits into the first part is written as one plain
    // archive at target.
    bool WriteSpan(const QString& target, std::int64_t partSize, std::int64_t keepFree);

    // The entry name a file gets, and whether it is one that cannot leave the unpacking folder.
    static QString EntryName(const QString& path);
    static bool IsSafeEntryName(const QString& name);
    // Whether the file's kind is stored without compression.
    bool IsStored(const QString& path) const;

private:
    bool fail(int code, const QString& message);
    bool checkEntries();
};
