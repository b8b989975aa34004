// The exports' archive component over libzip.

#include "distribution/ZipMaster.h"

#include "distribution/ZipDeflate.h"
#include "distribution/ZipLayout.h"
#include "platform/AttachedShow.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Error codes of the component; libzip's own codes are passed on as they are.
constexpr int kErrEntries = 1001;   // a name refused or repeated, a file missing
constexpr int kErrConvert = 1002;   // the self-extractor could not be written
constexpr int kErrSpan = 1003;      // the split archive could not be written
constexpr int kErrCancelled = 1004; // Cancelled asked to stop

// Deflating ahead of the writer: how many bytes of files the workers may hold deflated at once,
// and the largest file they take (a larger one would hold that much memory by itself).
constexpr std::int64_t kAheadWindowBytes = std::int64_t{192} << 20;
constexpr std::int64_t kAheadFileBytes = std::int64_t{64} << 20;

// Reads one file for libzip, telling the component when the file starts to be read. The file is
// checked as it is opened (a file swapped for a named pipe since it was listed would block the
// open, a device would never end) and read with plain system calls in large blocks, as a
// sequential read. It must have the size it had when it was listed, from its opening to its
// last byte: a file emptied, cut short or grown meanwhile fails the archive instead of being
// archived as it happens to be.
struct TFileSource {
    TZipMaster* Owner = nullptr;
    QString* Failure = nullptr; // the reason a file could not be read, for the component's message
    QString Path;
    std::int64_t Size = 0;
    time_t MTime = 0;
    int Fd = -1;
    std::int64_t Done = 0;
    zip_error_t Error;
};

QString changedFileText(const QString& path, std::int64_t listed, std::int64_t now) {
    return QStringLiteral("The file \"%1\" changed while the archive was built: it had %2 bytes, then %3.")
        .arg(path)
        .arg(listed)
        .arg(now);
}

zip_int64_t failSource(TFileSource& s, int code, const QString& failure) {
    *s.Failure = failure;
    zip_error_set(&s.Error, code, 0);
    return -1;
}

zip_int64_t openSource(TFileSource& s) {
    std::int64_t size = 0;
    QString reason;
    s.Fd = openRegularDescriptor(s.Path, size, reason);
    if (s.Fd < 0)
        return failSource(s, ZIP_ER_OPEN,
                          QStringLiteral("The file \"%1\" could not be read: %2.").arg(s.Path, reason));
    if (size != s.Size)
        return failSource(s, ZIP_ER_READ, changedFileText(s.Path, s.Size, size));
    s.Done = 0;
    ::posix_fadvise(s.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (s.Owner->OnProgress)
        s.Owner->OnProgress(TZipProgress::NewFile, s.Size, s.Path);
    return 0;
}

zip_int64_t readSource(TFileSource& s, char* out, zip_uint64_t len) {
    if (s.Done == s.Size) {
        // Past the last byte: a file that grew since it was listed would be archived cut short.
        struct stat st {};
        if (::fstat(s.Fd, &st) != 0 || st.st_size != s.Size)
            return failSource(s, ZIP_ER_READ, changedFileText(s.Path, s.Size, st.st_size));
        return 0;
    }
    len = std::min<zip_uint64_t>(len, static_cast<zip_uint64_t>(s.Size - s.Done));
    zip_uint64_t done = 0;
    while (done < len) {
        const ssize_t n = ::read(s.Fd, out + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failSource(s, ZIP_ER_READ,
                              QStringLiteral("The file \"%1\" could not be read: %2.")
                                  .arg(s.Path, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0) // the file shrank after it was listed
            return failSource(s, ZIP_ER_READ,
                              changedFileText(s.Path, s.Size, s.Done + static_cast<std::int64_t>(done)));
        done += static_cast<zip_uint64_t>(n);
    }
    s.Done += static_cast<std::int64_t>(done);
    return static_cast<zip_int64_t>(done);
}

zip_int64_t fileSourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<TFileSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return openSource(*s);
    case ZIP_SOURCE_READ:
        return readSource(*s, static_cast<char*>(data), len);
    case ZIP_SOURCE_CLOSE:
        if (s->Fd >= 0)
            ::close(s->Fd);
        s->Fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->Size);
        st->mtime = s->MTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
        if (s->Fd >= 0)
            ::close(s->Fd);
        zip_error_fini(&s->Error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->Error, ZIP_ER_INVAL, 0);
        return -1;
    }
}

// An entry deflated ahead by a worker (ZipDeflate.h), for libzip: its stat gives the method, so
// libzip writes the DEFLATE stream as it is, with the CRC-32 the worker took. Its file
// attributes are those libzip's own deflating gives an entry (version 2.0 to extract, the
// general-purpose bits of the level), so that the entry's headers are the same bytes.
struct TDeflatedSource {
    TZipMaster* Owner = nullptr;
    QString* Failure = nullptr;
    std::unique_ptr<TZipDeflater>* Deflater = nullptr; // made when the archive starts to be written
    int Job = 0;
    QString Path;
    std::int64_t Size = 0;
    time_t MTime = 0;
    int Level = 9;
    const TDeflatedEntry* Entry = nullptr; // between open and close
    bool Released = false;                 // its memory went back to the deflater
    std::size_t Done = 0;
    bool Written = false; // the stream went out: its CRC and length are known
    std::uint32_t Crc = 0;
    std::uint64_t CompressedSize = 0;
    zip_error_t Error;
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

zip_int64_t openDeflated(TDeflatedSource& s) {
    if (s.Released) { // libzip reads an entry's data once
        zip_error_set(&s.Error, ZIP_ER_INTERNAL, 0);
        return -1;
    }
    if (s.Owner->OnProgress)
        s.Owner->OnProgress(TZipProgress::NewFile, s.Size, s.Path);
    s.Entry = (*s.Deflater)->Take(s.Job, s.Owner->Cancelled);
    if (!s.Entry) {
        zip_error_set(&s.Error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    if (!s.Entry->Error.isEmpty()) {
        *s.Failure = s.Entry->Error;
        zip_error_set(&s.Error, ZIP_ER_READ, 0);
        return -1;
    }
    s.Done = 0;
    return 0;
}

zip_int64_t readDeflated(TDeflatedSource& s, char* out, zip_uint64_t len) {
    const TDeflatedEntry& e = *s.Entry;
    const std::size_t n = std::min<std::size_t>(len, e.Size - s.Done);
    for (std::size_t copied = 0; copied < n;) {
        const std::size_t at = s.Done + copied;
        const std::size_t offset = at % kDeflateBlockBytes;
        const std::size_t part = std::min(n - copied, kDeflateBlockBytes - offset);
        std::memcpy(out + copied, e.Blocks[at / kDeflateBlockBytes] + offset, part);
        copied += part;
    }
    s.Done += n;
    if (s.Done == e.Size) {
        s.Written = true;
        s.Crc = e.Crc;
        s.CompressedSize = e.Size;
    }
    return static_cast<zip_int64_t>(n);
}

void closeDeflated(TDeflatedSource& s) {
    if (s.Entry && s.Entry->Error.isEmpty()) {
        (*s.Deflater)->Release(s.Job);
        s.Released = true;
    }
    s.Entry = nullptr;
}

zip_int64_t deflatedSourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<TDeflatedSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return openDeflated(*s);
    case ZIP_SOURCE_READ:
        return readDeflated(*s, static_cast<char*>(data), len);
    case ZIP_SOURCE_CLOSE:
        closeDeflated(*s);
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->Size);
        st->mtime = s->MTime;
        st->comp_method = ZIP_CM_DEFLATE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
        if (s->Written) {
            st->crc = s->Crc;
            st->comp_size = s->CompressedSize;
            st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
        }
        return sizeof(*st);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &s->Error);
        if (!attributes)
            return -1;
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->version_needed = 20;
        attributes->general_purpose_bit_mask = kSourceBitsMask;
        attributes->general_purpose_bit_flags = deflateLevelBits(s->Level);
        return sizeof(*attributes);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
        closeDeflated(*s);
        zip_error_fini(&s->Error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->Error, ZIP_ER_INVAL, 0);
        return -1;
    }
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

struct TProgressState {
    TZipMaster* Owner;
    std::int64_t Total;
};

void progressCallback(zip_t*, double fraction, void* state) {
    auto* p = static_cast<TProgressState*>(state);
    if (p->Owner->OnProgress)
        p->Owner->OnProgress(TZipProgress::ProgressUpdate, static_cast<std::int64_t>(fraction * p->Total),
                             {});
}

int cancelCallback(zip_t*, void* state) {
    const auto* owner = static_cast<const TZipMaster*>(state);
    return owner->Cancelled && owner->Cancelled() ? 1 : 0;
}

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

TZipMaster::TZipMaster()
    : StoredSuffixes{QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),
                     QStringLiteral("zip"), QStringLiteral("zoo"), QStringLiteral("arc"),
                     QStringLiteral("lzh"), QStringLiteral("arj"), QStringLiteral("taz"),
                     QStringLiteral("tgz"), QStringLiteral("lha")} {}

QString TZipMaster::EntryName(const QString& path) {
    return QFileInfo(path).fileName();
}

bool TZipMaster::IsSafeEntryName(const QString& name) {
    // A backslash is a separator where the archive may be unpacked; a colon names a drive there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

bool TZipMaster::IsStored(const QString& path) const {
    return StoredSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

bool TZipMaster::fail(int code, const QString& message) {
    ErrCode = code;
    Message = message;
    if (OnMessage)
        OnMessage(code, message);
    return false;
}

bool TZipMaster::checkEntries() {
    QHash<QString, QString> byName; // case-folded entry name -> the file that has it
    for (const QString& path : FSpecArgs) {
        const QString name = EntryName(path);
        if (!IsSafeEntryName(name))
            return fail(kErrEntries,
                        QStringLiteral("The file name \"%1\" cannot be stored in an archive: it would "
                                       "be unpacked outside the archive's folder.")
                            .arg(name));
        const QString key = name.toCaseFolded();
        if (const auto it = byName.constFind(key); it != byName.constEnd())
            return fail(kErrEntries,
                        QStringLiteral("The files \"%1\" and \"%2\" have the same name. An archive holds its "
                                       "files without folders, so one would replace the other when it is "
                                       "unpacked. Rename one of them and export again.")
                            .arg(*it, path));
        byName.insert(key, path);
        const QString source = ReadFrom.value(path, path);
        if (!QFileInfo(source).isFile())
            return fail(kErrEntries, QStringLiteral("The file \"%1\" could not be found.").arg(source));
    }
    return true;
}

bool TZipMaster::Add() {
    ErrCode = 0;
    Message.clear();
    if (!checkEntries())
        return false;
    // The job's gate when it has one; else the archive is a job of its own, which keeps the
    // files it is made from.
    TWriteGate own;
    TWriteGate& gate = Gate ? *Gate : own;
    if (!Gate) {
        QStringList inputs = FSpecArgs;
        for (const QString& read : ReadFrom)
            inputs << read;
        inputs << AttachToPlayer << SelfExtractorStub;
        own.Keep(inputs, QStringLiteral("one of the files it is made from"));
        own.Write(ZipFileName);
    }
    if (const QString refusal = Gate ? gate.Refusal(ZipFileName) : gate.Check(); !refusal.isEmpty())
        return fail(kErrEntries, refusal);

    // The reason a file or the archive failed, in words that name the file; libzip's own text
    // is the fallback.
    QString failure;
    // Deflates entries ahead of libzip; it outlives the archive's sources, which use it.
    std::unique_ptr<TZipDeflater> deflater;
    zip_error_t openError;
    zip_error_init(&openError);
    auto* output = new TArchiveOutput(
        ZipFileName, Intermediate && AttachToPlayer.isEmpty() && SelfExtractorStub.isEmpty(), gate);
    output->Player = AttachToPlayer;
    output->Stub = AttachToPlayer.isEmpty() ? SelfExtractorStub : QString();
    output->Check = CheckArchive;
    output->Failure = &failure;
    zip_source_t* target = zip_source_function_create(archiveOutputCallback, output, &openError);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &openError) : nullptr;
    if (!archive) {
        if (target)
            zip_source_free(target);
        else
            delete output;
        const QString text = failure.isEmpty() ? zipErrorText(&openError) : failure;
        const int code = zip_error_code_zip(&openError);
        zip_error_fini(&openError);
        return fail(code ? code : kErrEntries,
                    QStringLiteral("%1 cannot be written: %2").arg(ZipFileName, text));
    }
    zip_error_fini(&openError);
    const auto abandon = [&](const QString& what) {
        const int errorCode = zip_error_code_zip(zip_get_error(archive));
        const QString text = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        if (errorCode == ZIP_ER_CANCELLED)
            return fail(kErrCancelled, QStringLiteral("Building %1 was stopped.").arg(ZipFileName));
        if (!failure.isEmpty())
            return fail(errorCode ? errorCode : kErrEntries, failure);
        return fail(errorCode ? errorCode : kErrEntries, QStringLiteral("%1: %2").arg(what, text));
    };

    // Files to deflate go to the workers, unless one alone would hold too much memory: libzip
    // deflates those itself as it writes them, as it reads the stored ones.
    const int threads = Threads > 0 ? Threads : std::max(1, QThread::idealThreadCount());
    const int level = AddCompLevel >= 1 && AddCompLevel <= 9 ? AddCompLevel : 9;
    std::vector<TDeflateJob> jobs;
    std::int64_t total = 0;
    for (const QString& entryPath : FSpecArgs) {
        const QString path = ReadFrom.value(entryPath, entryPath); // the file read
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            zip_discard(archive);
            return fail(kErrEntries, QStringLiteral("The file \"%1\" could not be read: %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool stored = IsStored(entryPath);
        zip_source_t* source = nullptr;
        if (threads > 1 && !stored && st.st_size <= kAheadFileBytes) {
            auto* state = new TDeflatedSource{.Owner = this,
                                              .Failure = &failure,
                                              .Deflater = &deflater,
                                              .Job = static_cast<int>(jobs.size()),
                                              .Path = path,
                                              .Size = st.st_size,
                                              .MTime = st.st_mtime,
                                              .Level = level,
                                              .Error = {}};
            zip_error_init(&state->Error);
            source = zip_source_function(archive, deflatedSourceCallback, state);
            if (!source) {
                zip_error_fini(&state->Error);
                delete state;
                return abandon(path);
            }
            jobs.push_back({path, st.st_size});
        } else {
            auto* state = new TFileSource{this, &failure, path, st.st_size, st.st_mtime, -1, 0, {}};
            zip_error_init(&state->Error);
            source = zip_source_function(archive, fileSourceCallback, state);
            if (!source) {
                zip_error_fini(&state->Error);
                delete state;
                return abandon(path);
            }
        }
        const QByteArray name = EntryName(entryPath).toUtf8();
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return abandon(path);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        // Programs (the player) keep their execute bits when unpacked on Linux.
        const zip_uint32_t mode = (st.st_mode & 0111) ? 0100755 : 0100644;
        if (zip_set_file_compression(archive, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : static_cast<zip_uint32_t>(AddCompLevel)) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
            return abandon(path);
        total += st.st_size;
    }

    if (OnDirUpdate)
        OnDirUpdate();
    if (OnProgress)
        OnProgress(TZipProgress::TotalSizeToProcess, total, {});
    auto progress = std::make_unique<TProgressState>(TProgressState{this, total});
    zip_register_progress_callback_with_state(archive, 0.01, progressCallback, nullptr, progress.get());
    if (Cancelled)
        zip_register_cancel_callback_with_state(archive, cancelCallback, nullptr, this);
    // The workers start as the archive does; libzip takes their entries in its order.
    if (!jobs.empty())
        deflater = std::make_unique<TZipDeflater>(std::move(jobs), level, threads, kAheadWindowBytes);
    if (zip_close(archive) != 0)
        return abandon(QStringLiteral("%1 cannot be written").arg(ZipFileName));
    if (OnProgress)
        OnProgress(TZipProgress::EndOfBatch, total, {});
    return true;
}

bool TZipMaster::ConvertSFX(const QString& stub, const QString& target) {
    ErrCode = 0;
    Message.clear();
    QString error;
    if (!WriteSelfExtractor(stub, ZipFileName, target, error, Cancelled, Gate))
        return fail(Cancelled && Cancelled() ? kErrCancelled : kErrConvert, error);
    return true;
}

bool TZipMaster::WriteSpan(const QString& target, std::int64_t partSize, std::int64_t keepFree) {
    ErrCode = 0;
    Message.clear();
    // A part must still hold the largest header an entry can have.
    constexpr std::int64_t kSmallestPart = 65536;
    if (partSize - keepFree < kSmallestPart)
        return fail(kErrSpan,
                    QStringLiteral("Leaving %1 bytes free leaves too little room for the archive on "
                                   "the first diskette.")
                        .arg(keepFree));
    QString error;
    if (!WriteSplitArchive(ZipFileName, target, partSize, partSize - keepFree, error, Cancelled, Gate))
        return fail(Cancelled && Cancelled() ? kErrCancelled : kErrSpan, error);
    return true;
}
