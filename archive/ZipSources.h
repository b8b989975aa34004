#pragma once

// The adapters that feed libzip for the archive component (ZipMaster.h): the sources an entry's
// bytes are read from (the file itself, read as libzip writes the entry, or the entry deflated
// ahead by a worker of ZipDeflate.h), the output the archive is written through (a file of the
// write gate, behind a player or a self-extractor stub when the archive is a program), and
// libzip's progress and cancel callbacks, which tell the component.
//
// Private to archive/. Threads: libzip calls all of them on the thread that writes the archive.
// A source or output made here belongs to libzip from then on, which frees it.

#include <QString>

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

class TWriteGate;
class TZipDeflater;
class TZipMaster;

namespace lvzip {

// The file an entry is read from, with the size and time it had when the archive's list was made.
struct TEntryFile {
    QString Path;
    std::int64_t Size = 0;
    time_t MTime = 0;
};

// An entry read from its file as libzip writes it, telling owner when the file starts to be read.
// The file is checked as it is opened and must keep the size it was listed with to its last byte;
// when it does not, failure gets a sentence naming it. Null when libzip refuses the source.
zip_source_t* NewFileSource(zip_t* archive, TZipMaster& owner, QString& failure, const TEntryFile& file);

// An entry deflated ahead as job `job` of deflater (made once the archive starts to be written,
// and outliving the archive's sources), which libzip writes as it is, with the CRC-32 the worker
// took; the entry's headers are those libzip's own deflating at level gives. Null when libzip
// refuses the source.
zip_source_t* NewDeflatedSource(zip_t* archive, TZipMaster& owner, QString& failure, const TEntryFile& file,
                                std::unique_ptr<TZipDeflater>& deflater, int job, int level);

// Where the archive is written, and what goes around it.
struct TArchiveTarget {
    QString Path;              // declared in the job's write gate
    bool Intermediate = false; // read once by the export's next step and removed
    QString Player;            // a generated program's player, or empty
    QString Stub;              // a self-extractor's stub, or empty
    // Asked once the archive is complete, before the file takes its name (TZipMaster::CheckArchive).
    std::function<QString(const QString&, std::int64_t, std::int64_t)> Check;
};

// The output libzip writes target's archive through, in gate; failure gets the reason the archive
// could not be written. Null with error set when libzip refuses the source.
zip_source_t* NewArchiveOutput(const TArchiveTarget& target, TWriteGate& gate, QString& failure,
                               zip_error_t* error);

// Tells owner's OnProgress how far libzip has written an archive of total bytes, and asks owner's
// Cancelled (when it has one) whether to stop. It must outlive the archive's zip_close or
// zip_discard.
class TArchiveWatch {
public:
    TArchiveWatch(zip_t* archive, TZipMaster& owner, std::int64_t total);
    TArchiveWatch(const TArchiveWatch&) = delete;
    TArchiveWatch& operator=(const TArchiveWatch&) = delete;

private:
    static void progress(zip_t*, double fraction, void* state);
    static int cancel(zip_t*, void* state);

    TZipMaster& owner_;
    std::int64_t total_;
};

} // namespace lvzip
