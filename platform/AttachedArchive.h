#pragma once

// The zip archive a generated program carries its show in, read with libzip where it lies
// inside the program file (or from bytes in memory), and unpacked entry by entry into one folder.
//
// The archive comes from outside, so it is checked whole when it is opened, before anything is
// written: every entry must be a plain file at the archive's top level (a name with a separator
// of either kind, ".", "..", an empty name, a link, a folder or a device entry is refused),
// stored or DEFLATE-compressed and not encrypted, of at most kMaxAttachedEntryBytes and no
// larger than its compressed bytes can hold, and no two names may differ in letter case only (one
// would overwrite the other). Unpacking then writes each entry through a temporary file in the
// folder, renamed over any file of its name once all its bytes were read and their CRC matched,
// so a damaged entry leaves nothing behind and nothing is ever written outside the folder.
//
// Threads: Extract may be called from any thread; calls are serialised by the archive's own
// lock (the player's picture thread and the GUI thread share one archive). OnProgress runs on
// the thread that extracts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The largest entry a player unpacks (pictures, sounds, clips and fonts of one slide show).
inline constexpr std::int64_t kMaxAttachedEntryBytes = std::int64_t{2} << 30;
// The most entries an archive may hold.
inline constexpr std::int64_t kMaxAttachedEntries = 100000;

// The unpacking's progress, numbered as the player's progress handler takes them.
enum class TUnzipProgress : int {
    NewFile = 0,            // size: the entry's size, name: the entry's name
    ProgressUpdate = 1,     // size: bytes unpacked since the last update
    TotalSizeToProcess = 4, // size: the bytes this extraction will unpack
};

// The outcome of one extraction: Code 0 when every matching entry was unpacked (also when none
// matched), otherwise the error's code and its text.
struct TUnzipResult {
    int Code = 0;
    QString Message;
};

class TAttachedArchive {
public:
    ~TAttachedArchive();
    TAttachedArchive(const TAttachedArchive&) = delete;
    TAttachedArchive& operator=(const TAttachedArchive&) = delete;

    // The archive of size bytes at offset in the file path. Null with the reason in error when
    // it cannot be read or is refused (see above).
    static std::unique_ptr<TAttachedArchive> Open(const QString& path, std::int64_t offset, std::int64_t size,
                                                  QString& error);
    // The archive held in bytes (copied).
    static std::unique_ptr<TAttachedArchive> OpenBytes(const QByteArray& bytes, QString& error);

    // The entries' names, in the archive's order.
    QStringList Names() const;
    // The size of the entry name (0 when there is none).
    std::int64_t EntrySize(const QString& name) const;

    // Unpacks every entry whose name matches one of patterns (a file name or a wildcard pattern
    // such as "*.mp3", letter case ignored) into folder, over the files of its name there.
    TUnzipResult Extract(const QStringList& patterns, const QString& folder);

    // Called while Extract works (may be empty).
    std::function<void(TUnzipProgress kind, std::int64_t size, const QString& name)> OnProgress;
    // Asked between blocks (may be empty): true stops the extraction with an error.
    std::function<bool()> Cancelled;

private:
    struct TEntry {
        std::uint64_t Index = 0;
        QString Name;
        std::int64_t Size = 0;
        std::uint32_t Crc = 0;
    };
    struct TZipHandle;

    TAttachedArchive();
    static std::unique_ptr<TAttachedArchive> openSource(std::unique_ptr<TAttachedArchive> archive,
                                                        void* source, QString& error);
    bool readDirectory(QString& error);
    TUnzipResult extractEntry(const TEntry& entry, const QString& folder);

    std::unique_ptr<TZipHandle> zip_;
    QByteArray bytes_; // the archive's bytes when opened from memory; libzip reads them in place
    std::vector<TEntry> entries_;
    std::mutex mutex_; // one extraction at a time
};

// Whether name may be unpacked as a file directly inside a folder: not empty, no separator of
// either kind, not "." or "..", no control character.
bool IsSafeEntryName(const QString& name);

// name with its control characters written out ("\n", "\t", "\x1b"), for messages: a name
// that holds a line break or an escape sequence shows as one line of plain text.
QString PrintableEntryName(const QString& name);
