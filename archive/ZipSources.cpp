// The adapters that feed libzip for the exports' archive component.

#include "archive/ZipSources.h"

#include "archive/ZipDeflate.h"
#include "archive/ZipMaster.h"
#include "platform/AttachedShow.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lvzip {
namespace {

// What both kinds of entry source share: the component they tell when their file starts, the
// reason a file failed (for the component's message), the file, and libzip's error.
struct TEntrySource {
    TEntrySource(TZipMaster& owner, QString& failure, const TEntryFile& file)
        : Owner(&owner), Failure(&failure), Path(file.Path), Size(file.Size), MTime(file.MTime) {
        zip_error_init(&Error);
    }
    ~TEntrySource() { zip_error_fini(&Error); }
    TEntrySource(const TEntrySource&) = delete;
    TEntrySource& operator=(const TEntrySource&) = delete;

    TZipMaster* Owner;
    QString* Failure;
    QString Path;
    std::int64_t Size;
    time_t MTime;
    zip_error_t Error;
};

// Reads one file for libzip, telling the component when the file starts to be read. The file is
// checked as it is opened (a file swapped for a named pipe since it was listed would block the
// open, a device would never end) and read with plain system calls in large blocks, as a
// sequential read. It must have the size it had when it was listed, from its opening to its
// last byte: a file emptied, cut short or grown meanwhile fails the archive instead of being
// archived as it happens to be.
struct TFileSource : TEntrySource {
    using TEntrySource::TEntrySource;
    zip_int64_t open();
    zip_int64_t read(char* out, zip_uint64_t len);
    void close() {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
    void stat(zip_stat_t&) const {}

    int Fd = -1;
    std::int64_t Done = 0;
};

QString changedFileText(const QString& path, std::int64_t listed, std::int64_t now) {
    return QStringLiteral("The file \"%1\" changed while the archive was built: it had %2 bytes, then %3.")
        .arg(path)
        .arg(listed)
        .arg(now);
}

zip_int64_t failSource(TEntrySource& s, int code, const QString& failure) {
    *s.Failure = failure;
    zip_error_set(&s.Error, code, 0);
    return -1;
}

zip_int64_t TFileSource::open() {
    std::int64_t size = 0;
    QString reason;
    Fd = openRegularDescriptor(Path, size, reason);
    if (Fd < 0)
        return failSource(*this, ZIP_ER_OPEN,
                          QStringLiteral("The file \"%1\" could not be read: %2.").arg(Path, reason));
    if (size != Size)
        return failSource(*this, ZIP_ER_READ, changedFileText(Path, Size, size));
    Done = 0;
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (Owner->OnProgress)
        Owner->OnProgress(TZipProgress::NewFile, Size, Path);
    return 0;
}

zip_int64_t TFileSource::read(char* out, zip_uint64_t len) {
    if (Done == Size) {
        // Past the last byte: a file that grew since it was listed would be archived cut short.
        struct stat st {};
        if (::fstat(Fd, &st) != 0 || st.st_size != Size)
            return failSource(*this, ZIP_ER_READ, changedFileText(Path, Size, st.st_size));
        return 0;
    }
    len = std::min<zip_uint64_t>(len, static_cast<zip_uint64_t>(Size - Done));
    zip_uint64_t done = 0;
    while (done < len) {
        const ssize_t n = ::read(Fd, out + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failSource(*this, ZIP_ER_READ,
                              QStringLiteral("The file \"%1\" could not be read: %2.")
                                  .arg(Path, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0) // the file shrank after it was listed
            return failSource(*this, ZIP_ER_READ,
                              changedFileText(Path, Size, Done + static_cast<std::int64_t>(done)));
        done += static_cast<zip_uint64_t>(n);
    }
    Done += static_cast<std::int64_t>(done);
    return static_cast<zip_int64_t>(done);
}

// An entry deflated ahead by a worker (ZipDeflate.h), for libzip: its stat gives the method, so
// libzip writes the DEFLATE stream as it is, with the CRC-32 the worker took. Its file
// attributes are those libzip's own deflating gives an entry (version 2.0 to extract, the
// general-purpose bits of the level), so that the entry's headers are the same bytes.
struct TDeflatedSource : TEntrySource {
    TDeflatedSource(TZipMaster& owner, QString& failure, const TEntryFile& file,
                    std::unique_ptr<TZipDeflater>& deflater, int job, int level)
        : TEntrySource(owner, failure, file), Deflater(&deflater), Job(job), Level(level) {}
    zip_int64_t open();
    zip_int64_t read(char* out, zip_uint64_t len);
    void close();
    void stat(zip_stat_t& st) const;
    void attributes(zip_file_attributes_t& attributes) const;

    std::unique_ptr<TZipDeflater>* Deflater; // made when the archive starts to be written
    int Job;
    int Level;
    const TDeflatedEntry* Entry = nullptr; // between open and close
    bool Released = false;                 // its memory went back to the deflater
    std::size_t Done = 0;
    bool Written = false; // the stream went out: its CRC and length are known
    std::uint32_t Crc = 0;
    std::uint64_t CompressedSize = 0;
};

// The general-purpose bits libzip sets for a DEFLATE entry of a level (bits 1 and 2: maximum,
// normal or fast compression), and the bits it lets a source set.
zip_uint16_t deflateLevelBits(int level) {
    if (level < 3)
        return 2 << 1;
    if (level > 7)
        return 1 << 1;
    return 0;
}
constexpr zip_uint16_t kSourceBitsMask = 0x0836;

zip_int64_t TDeflatedSource::open() {
    if (Released) { // libzip reads an entry's data once
        zip_error_set(&Error, ZIP_ER_INTERNAL, 0);
        return -1;
    }
    if (Owner->OnProgress)
        Owner->OnProgress(TZipProgress::NewFile, Size, Path);
    Entry = (*Deflater)->Take(Job, Owner->Cancelled);
    if (!Entry) {
        zip_error_set(&Error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    if (!Entry->Error.isEmpty()) {
        *Failure = Entry->Error;
        zip_error_set(&Error, ZIP_ER_READ, 0);
        return -1;
    }
    Done = 0;
    return 0;
}

zip_int64_t TDeflatedSource::read(char* out, zip_uint64_t len) {
    const TDeflatedEntry& e = *Entry;
    const std::size_t n = std::min<std::size_t>(len, e.Size - Done);
    for (std::size_t copied = 0; copied < n;) {
        const std::size_t at = Done + copied;
        const std::size_t offset = at % kDeflateBlockBytes;
        const std::size_t part = std::min(n - copied, kDeflateBlockBytes - offset);
        std::memcpy(out + copied, e.Blocks[at / kDeflateBlockBytes] + offset, part);
        copied += part;
    }
    Done += n;
    if (Done == e.Size) {
        Written = true;
        Crc = e.Crc;
        CompressedSize = e.Size;
    }
    return static_cast<zip_int64_t>(n);
}

void TDeflatedSource::close() {
    if (Entry && Entry->Error.isEmpty()) {
        (*Deflater)->Release(Job);
        Released = true;
    }
    Entry = nullptr;
}

void TDeflatedSource::stat(zip_stat_t& st) const {
    st.comp_method = ZIP_CM_DEFLATE;
    st.valid |= ZIP_STAT_COMP_METHOD;
    if (Written) {
        st.crc = Crc;
        st.comp_size = CompressedSize;
        st.valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    }
}

void TDeflatedSource::attributes(zip_file_attributes_t& attributes) const {
    attributes.valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
    attributes.version_needed = 20;
    attributes.general_purpose_bit_mask = kSourceBitsMask;
    attributes.general_purpose_bit_flags = deflateLevelBits(Level);
}

// libzip's calls to an entry source, the same for both kinds: every entry states its size and
// time (a source's stat adds what it knows besides); a source with `attributes` sets its entry's
// file attributes itself. Freeing the source closes it first.
template <class Source>
zip_int64_t entrySourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<Source*>(state);
    constexpr bool setsAttributes = requires(const Source& source, zip_file_attributes_t& a) {
        source.attributes(a);
    };
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return s->open();
    case ZIP_SOURCE_READ:
        return s->read(static_cast<char*>(data), len);
    case ZIP_SOURCE_CLOSE:
        s->close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->Size);
        st->mtime = s->MTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        s->stat(*st);
        return sizeof(*st);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
        if constexpr (setsAttributes) {
            auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &s->Error);
            if (!attributes)
                return -1;
            s->attributes(*attributes);
            return sizeof(*attributes);
        }
        break;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
        s->close();
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        if constexpr (setsAttributes)
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        else
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        break;
    }
    zip_error_set(&s->Error, ZIP_ER_INVAL, 0);
    return -1;
}

// libzip's source over state, which libzip then owns; null, and state freed, when it refuses.
template <class Source> zip_source_t* newEntrySource(zip_t* archive, std::unique_ptr<Source> state) {
    zip_source_t* source = zip_source_function(archive, entrySourceCallback<Source>, state.get());
    if (source)
        static_cast<void>(state.release());
    return source;
}

// The archive being written, for libzip: a file of the write gate, under a temporary name beside
// its target until it is complete, so that an older file of the name stays as it was until the
// archive replaces it, and what a killed export leaves is removed by the next export of that
// archive. A final archive is on the disc before it takes the name. An intermediate one, read once
// by the next step of the export and removed, is renamed without waiting for the disc.
// libzip writes in small pieces: they are gathered into blocks of kOutputBlockBytes. libzip only
// writes through it: it never reads an archive that is already there. For a generated program,
// the player and the body's first bytes go first, and libzip's positions count from the
// archive's start (see AttachedShow.h); the archive's size and the trailer are written last.
// For a self-extractor, the stub goes first and libzip's positions count from the file's start,
// so that every offset libzip records already lies where unzip programs look for it.
constexpr qint64 kOutputBlockBytes = qint64{1} << 20;

// A final archive must be on the disc before it takes its name, and the wait for that at the end
// lasts as long as the disc needs for whatever is still only in memory. So the disc is given the
// archive's bytes while it is written: every kWriteBackBytes, the bytes written up to
// kWriteBackLag before the end are handed to the disc without waiting. The lag leaves alone
// the recent bytes libzip still goes back to (an entry's header, rewritten once its data is
// written). The final wait, and the guarantee, stay as they were.
constexpr qint64 kWriteBackBytes = qint64{16} << 20;
constexpr qint64 kWriteBackLag = qint64{8} << 20;

struct TArchiveOutput {
    TArchiveOutput(const QString& path, bool intermediate, TWriteGate& gate)
        : Path(path), Intermediate(intermediate), Gate(gate) {
        zip_error_init(&Error);
    }
    ~TArchiveOutput() { zip_error_fini(&Error); }
    QString Path;
    bool Intermediate;
    TWriteGate& Gate;       // the job's, which declared Path
    QString Player;         // a generated program's player, or empty
    QString Stub;           // a self-extractor's stub, or empty
    qint64 PlayerSize = 0;  // P
    qint64 Base = 0;        // where the archive starts in the file
    qint64 ArchiveSize = 0; // once it is complete
    std::function<QString(const QString&, std::int64_t, std::int64_t)> Check;
    bool Refused = false; // Check refused the archive; the reason is its own sentence
    std::unique_ptr<TGateFile> Final;
    QByteArray Pending;         // written by libzip, not yet handed to the file
    qint64 HandedToDisc = 0;    // the bytes before this are being written back (final files only)
    QString* Failure = nullptr; // the reason the archive could not be written
    zip_error_t Error;

    QFileDevice& file() { return *Final; }

    zip_int64_t fail(int code, const QString& reason) {
        *Failure = QStringLiteral("%1 cannot be written: %2").arg(Path, reason);
        zip_error_set(&Error, code, 0);
        return -1;
    }

    bool open(QString& reason) {
        Pending.reserve(kOutputBlockBytes);
        Final = Gate.Open(Path, reason);
        if (!Final)
            return false;
        if (!Player.isEmpty())
            return writePlayer(reason);
        if (!Stub.isEmpty())
            return copyIn(Stub, reason);
        Final->SetDurable(!Intermediate);
        return true;
    }

    // Hands bytes to the file; a full disc says so here.
    bool put(const char* data, qint64 size, QString& reason) {
        while (size > 0) {
            const qint64 written = file().write(data, size);
            if (written <= 0) {
                reason = file().error() != QFileDevice::NoError
                             ? file().errorString()
                             : QStringLiteral("Nothing more could be written.");
                return false;
            }
            data += written;
            size -= written;
        }
        startWriteBack();
        return true;
    }

    bool flush(QString& reason) {
        if (!put(Pending.constData(), Pending.size(), reason))
            return false;
        Pending.resize(0); // keeps its memory for the next block
        return true;
    }

    // Starts writing back what lies well behind the end (see kWriteBackBytes); a file system
    // that cannot do so just keeps it for the final wait.
    void startWriteBack() {
        if (!Final || Intermediate)
            return;
        const qint64 upTo = Final->pos() - kWriteBackLag;
        if (upTo - HandedToDisc < kWriteBackBytes)
            return;
        ::sync_file_range(Final->handle(), HandedToDisc, upTo - HandedToDisc, SYNC_FILE_RANGE_WRITE);
        HandedToDisc = upTo;
    }

    bool write(const char* data, qint64 size, QString& reason) {
        if (Pending.size() + size > kOutputBlockBytes && !flush(reason))
            return false;
        if (size >= kOutputBlockBytes)
            return put(data, size, reason);
        Pending.append(data, size);
        return true;
    }

    // The file at path, byte for byte, at the start of the file written.
    bool copyIn(const QString& path, QString& reason) {
        QFile in;
        std::int64_t size = 0;
        if (!openRegularFile(path, in, size, reason)) {
            reason = QStringLiteral("%1 cannot be read: %2").arg(path, reason);
            return false;
        }
        QByteArray block;
        for (std::int64_t done = 0; done < size; done += block.size()) {
            block = in.read(std::min<qint64>(kOutputBlockBytes, size - done));
            if (block.isEmpty()) {
                reason = QStringLiteral("%1 cannot be read: %2").arg(path, in.errorString());
                return false;
            }
            if (!put(block.constData(), block.size(), reason))
                return false;
        }
        return true;
    }

    // The player, byte for byte, then the body: 8 reserved bytes, no library (N1 = 0) and the
    // archive's size N2, filled in when it is known.
    bool writePlayer(QString& reason) {
        if (!copyIn(Player, reason))
            return false;
        PlayerSize = Final->pos();
        Base = PlayerSize + kAttachedBodyBytes;
        return put(QByteArray(kAttachedBodyBytes, '\0').constData(), kAttachedBodyBytes, reason);
    }

    // Programs may be run by everyone who may read them.
    void makeExecutable() {
        Final->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
    }

    // The archive's size into the body, then the trailer, once the archive is complete.
    bool finishProgram(QString& reason) {
        const qint64 archive = ArchiveSize;
        if (archive > kMaxAttachedArchiveBytes) {
            reason = QStringLiteral(
                         "The slide show's archive (%1 bytes) is larger than a program can carry (%2 bytes).")
                         .arg(archive)
                         .arg(kMaxAttachedArchiveBytes);
            return false;
        }
        QByteArray size(4, '\0');
        for (int i = 0; i < 4; ++i)
            size[i] = static_cast<char>((archive >> (8 * i)) & 0xFF);
        const QByteArray trailer =
            AttachedShowTrailer(static_cast<std::uint64_t>(PlayerSize),
                                static_cast<std::uint64_t>(Base + archive + kAttachedTrailerBytes));
        if (!file().seek(PlayerSize + 12) || !put(size.constData(), size.size(), reason) ||
            !file().seek(Base + archive) || !put(trailer.constData(), trailer.size(), reason)) {
            if (reason.isEmpty())
                reason = file().errorString();
            return false;
        }
        makeExecutable();
        return true;
    }

    // Check reads the file through its descriptor: it has no name yet.
    bool vet(QString& reason) {
        if (!Check)
            return true;
        if (!file().flush()) {
            reason = file().errorString();
            return false;
        }
        reason = Check(QStringLiteral("/proc/self/fd/%1").arg(file().handle()), Base, ArchiveSize);
        Refused = !reason.isEmpty();
        return !Refused;
    }

    bool commit(QString& reason) {
        if (!flush(reason))
            return false;
        ArchiveSize = file().size() - Base;
        if (!Player.isEmpty() && !finishProgram(reason))
            return false;
        if (!Stub.isEmpty())
            makeExecutable();
        if (!vet(reason))
            return false;
        if (Intermediate)
            Final->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
        return Final->Commit(reason);
    }

    void rollback() {
        Pending.clear();
        Final.reset(); // the temporary file goes with it
    }
};

zip_int64_t seekOutput(TArchiveOutput& out, void* data, zip_uint64_t len) {
    const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &out.Error);
    if (!args)
        return -1;
    QString reason;
    if (!out.flush(reason))
        return out.fail(ZIP_ER_WRITE, reason);
    qint64 base = out.Base;
    if (args->whence == SEEK_CUR)
        base = out.file().pos();
    else if (args->whence == SEEK_END)
        base = out.file().size();
    const qint64 to = base + args->offset;
    if (to < out.Base || !out.file().seek(to))
        return out.fail(ZIP_ER_SEEK, out.file().errorString());
    return 0;
}

zip_int64_t archiveOutputCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* out = static_cast<TArchiveOutput*>(state);
    QString reason;
    switch (cmd) {
    case ZIP_SOURCE_STAT:
        // There is no archive to read: libzip starts a new one.
        zip_error_set(&out->Error, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_BEGIN_WRITE:
        if (!out->open(reason))
            return out->fail(ZIP_ER_TMPOPEN, reason);
        return 0;
    case ZIP_SOURCE_WRITE:
        if (!out->write(static_cast<const char*>(data), static_cast<qint64>(len), reason))
            return out->fail(ZIP_ER_WRITE, reason);
        return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_SEEK_WRITE:
        return seekOutput(*out, data, len);
    case ZIP_SOURCE_TELL_WRITE:
        return out->file().pos() + out->Pending.size() - out->Base;
    case ZIP_SOURCE_COMMIT_WRITE:
        if (out->commit(reason))
            return 0;
        if (!out->Refused)
            return out->fail(ZIP_ER_WRITE, reason);
        *out->Failure = reason;
        zip_error_set(&out->Error, ZIP_ER_WRITE, 0);
        return -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        out->rollback();
        return 0;
    case ZIP_SOURCE_REMOVE:
        return 0; // nothing was written: there is nothing to remove
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&out->Error, data, len);
    case ZIP_SOURCE_FREE:
        delete out;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
        zip_error_set(&out->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source_t* NewFileSource(zip_t* archive, TZipMaster& owner, QString& failure, const TEntryFile& file) {
    return newEntrySource(archive, std::make_unique<TFileSource>(owner, failure, file));
}

zip_source_t* NewDeflatedSource(zip_t* archive, TZipMaster& owner, QString& failure, const TEntryFile& file,
                                std::unique_ptr<TZipDeflater>& deflater, int job, int level) {
    return newEntrySource(archive,
                          std::make_unique<TDeflatedSource>(owner, failure, file, deflater, job, level));
}

zip_source_t* NewArchiveOutput(const TArchiveTarget& target, TWriteGate& gate, QString& failure,
                               zip_error_t* error) {
    auto output = std::make_unique<TArchiveOutput>(target.Path, target.Intermediate, gate);
    output->Player = target.Player;
    output->Stub = target.Stub;
    output->Check = target.Check;
    output->Failure = &failure;
    zip_source_t* source = zip_source_function_create(archiveOutputCallback, output.get(), error);
    if (source)
        static_cast<void>(output.release());
    return source;
}

TArchiveWatch::TArchiveWatch(zip_t* archive, TZipMaster& owner, std::int64_t total)
    : owner_(owner), total_(total) {
    zip_register_progress_callback_with_state(archive, 0.01, progress, nullptr, this);
    if (owner.Cancelled)
        zip_register_cancel_callback_with_state(archive, cancel, nullptr, this);
}

void TArchiveWatch::progress(zip_t*, double fraction, void* state) {
    const auto* watch = static_cast<const TArchiveWatch*>(state);
    if (watch->owner_.OnProgress)
        watch->owner_.OnProgress(TZipProgress::ProgressUpdate,
                                 static_cast<std::int64_t>(fraction * watch->total_), {});
}

int TArchiveWatch::cancel(zip_t*, void* state) {
    const TZipMaster& owner = static_cast<const TArchiveWatch*>(state)->owner_;
    return owner.Cancelled && owner.Cancelled() ? 1 : 0;
}

} // namespace lvzip
