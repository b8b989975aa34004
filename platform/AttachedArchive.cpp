/*
 * Opens a zip archive, either a byte range of a file or a copy of bytes in memory, through libzip,
 * and unpacks chosen entries into a folder. openSource opens the archive with consistency checks,
 * then readDirectory vets every entry and keeps a TEntry for each; one bad entry refuses the whole
 * archive. Extract picks entries by pattern under a mutex and hands each to extractEntry, which
 * streams it through a TPartFile and renames the file into place only when it arrives whole.
 * Extraction stops at the first failing entry; entries already renamed into place stay.
 */
#include "platform/AttachedArchive.h"

#include "base/WildMatch.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>

namespace {

// A block holds at most 1 MiB but never more than the entry: a 300-byte entry reads through a
// 300-byte buffer.
constexpr std::int64_t kReadBlock = std::int64_t{1} << 20;
// The smallest zip archive: its end-of-directory record.
constexpr std::int64_t kMinArchiveBytes = 22;
// DEFLATE cannot make a stream smaller than 1/1032 of its data; an entry that claims more than
// that (with some room for headers) lies about its size.
constexpr std::int64_t kMaxDeflateRatio = 1032;
// Example: an entry packed into 1,000 bytes may claim at most 1,000 x 1032 + 4096 = 1,036,096
// bytes unpacked.
constexpr std::int64_t kDeflateSlack = 4096;

// Error codes of the extraction, beside libzip's own (which are below 100).
constexpr int kErrWrite = 101;
// Both are returned in TUnzipResult.Code, apart from libzip's codes, which also reach callers
// unchanged.
constexpr int kErrStopped = 102;
constexpr int kErrFolder = 103;

QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

QString libzipText(zip_t* zip) {
    return QString::fromUtf8(zip_strerror(zip));
}

// An entry being unpacked: written under a hidden name of its own (made new, never through a
// link), renamed over the entry's name once complete, removed when it is not. The unpacking
// folder is temporary work, so nothing is forced to the disc.
class TPartFile {
public:
    explicit TPartFile(const QString& folder) : folder_(folder) {}
    // Any return from extractEntry before Commit succeeds therefore leaves no part file behind:
    // the descriptor is closed and the hidden file unlinked.
    ~TPartFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_ && !path_.isEmpty())
            ::unlink(path_.constData());
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // A name no file in the folder has: an entry of that name, unpacked earlier, is never touched.
    bool Open(QString& reason) {
        // Tries ".unpacking-0" up to ".unpacking-999"; O_EXCL fails on any existing name, a link
        // included, and the loop stops at the first error other than EEXIST.
        for (int n = 0; n < 1000; ++n) {
            path_ = QFile::encodeName(QDir(folder_).filePath(QStringLiteral(".unpacking-%1").arg(n)));
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd_ >= 0 || errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            path_.clear();
        }
        return fd_ >= 0;
    }
    // Loops over short writes and retries EINTR; a write that returns 0 is reported as ENOSPC,
    // since errno says nothing then.
    bool Write(const char* data, std::int64_t size, QString& reason) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, static_cast<std::size_t>(size));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                reason = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC));
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }
    // Renames the file over target (a link of that name is replaced, never written through).
    bool Commit(const QString& target, QString& reason) {
        // fd_ is cleared first, so the destructor never closes the descriptor again; when close or
        // rename fails, committed_ stays false and the destructor removes the part file.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 || ::rename(path_.constData(), QFile::encodeName(target).constData()) != 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    const QString folder_;
    QByteArray path_;
    // -1 until Open succeeds and again after Commit.
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace

// zip_discard closes the archive without writing to it and frees the source libzip took over.
struct TAttachedArchive::TZipHandle {
    zip_t* Zip = nullptr;
    ~TZipHandle() {
        if (Zip)
            zip_discard(Zip);
    }
};

// Stricter than IsSafeName: besides separators, "." and "..", it refuses every control character
// and DEL.
bool IsSafeEntryName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// Makes an entry name fit for an error text: "\n", "\r" and "\t" become their escapes, and other
// control characters become "\x" and two hex digits, so 0x01 reads as "\x01".
QString PrintableEntryName(const QString& name) {
    QString printable;
    printable.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '\n':
            printable += QLatin1String("\\n");
            break;
        case '\r':
            printable += QLatin1String("\\r");
            break;
        case '\t':
            printable += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                printable += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                printable += c;
        }
    }
    return printable;
}

TAttachedArchive::TAttachedArchive() = default;

TAttachedArchive::~TAttachedArchive() = default;

std::unique_ptr<TAttachedArchive> TAttachedArchive::Open(const QString& path, std::int64_t offset,
                                                         std::int64_t size, QString& error) {
    std::int64_t fileSize = 0;
    QString reason;
    const int fd = openRegularDescriptor(path, fileSize, reason);
    if (fd < 0) {
        error = QStringLiteral("%1 cannot be read: %2").arg(path, reason);
        return nullptr;
    }
    // size > fileSize - offset tests that the range ends inside the file without adding, so no sum
    // can overflow. Example: a 1,000-byte file with offset 900 and size 200 is refused.
    if (offset < 0 || size < kMinArchiveBytes || offset > fileSize || size > fileSize - offset) {
        ::close(fd);
        error = QStringLiteral("The archive is cut short.");
        return nullptr;
    }
    // fdopen takes the descriptor over only when it succeeds; on failure the descriptor is still
    // ours to close.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        error = QStringLiteral("%1 cannot be read.").arg(path);
        return nullptr;
    }
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The source owns the FILE from here and closes it with itself.
    zip_source_t* source = zip_source_filep_create(file, static_cast<zip_uint64_t>(offset), size, &zipError);
    // When creating the source fails, the FILE was not taken over, so it is closed here.
    if (!source) {
        std::fclose(file);
        error = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);
    return openSource(std::unique_ptr<TAttachedArchive>(new TAttachedArchive), source, error);
}

std::unique_ptr<TAttachedArchive> TAttachedArchive::OpenBytes(const QByteArray& bytes, QString& error) {
    std::unique_ptr<TAttachedArchive> archive(new TAttachedArchive);
    archive->bytes_ = bytes;
    // detach gives the archive its own copy of the bytes, so libzip reads a buffer that nothing
    // else shares and that lives as long as the archive.
    archive->bytes_.detach();
    if (archive->bytes_.size() < kMinArchiveBytes) {
        error = QStringLiteral("The archive is cut short.");
        return nullptr;
    }
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 flag tells libzip not to free the buffer; bytes_ owns it.
    zip_source_t* source = zip_source_buffer_create(
        archive->bytes_.constData(), static_cast<zip_uint64_t>(archive->bytes_.size()), 0, &zipError);
    if (!source) {
        error = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);
    return openSource(std::move(archive), source, error);
}

// The source is still the caller's until zip_open_from_source succeeds, which is why it is freed
// on failure; after success the archive owns it through TZipHandle.
std::unique_ptr<TAttachedArchive> TAttachedArchive::openSource(std::unique_ptr<TAttachedArchive> archive,
                                                               void* sourcePointer, QString& error) {
    auto* source = static_cast<zip_source_t*>(sourcePointer);
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The local headers are checked against the directory, so a damaged archive is refused here.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
    if (!zip) {
        zip_source_free(source);
        error = QStringLiteral("The archive is damaged: %1").arg(zipErrorText(&zipError));
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);
    archive->zip_ = std::make_unique<TZipHandle>();
    archive->zip_->Zip = zip;
    // On failure the archive, with its zip handle, is destroyed as the function returns.
    if (!archive->readDirectory(error))
        return nullptr;
    return archive;
}

// Checks every entry of the directory and keeps the ones to unpack.
bool TAttachedArchive::readDirectory(QString& error) {
    zip_t* zip = zip_->Zip;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // A negative count is libzip's error; both cases give the same text.
    if (count < 0 || count > kMaxAttachedEntries) {
        error = QStringLiteral("The archive holds too many entries (%1).").arg(count);
        return false;
    }
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry must report its name, size and packed size, or the sizes below could not be
        // checked.
        if (zip_stat_index(zip, index, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
            error = QStringLiteral("The archive is damaged: %1").arg(libzipText(zip));
            return false;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!IsSafeEntryName(name)) {
            error =
                QStringLiteral("The archive's entry \"%1\" is refused: only plain file names are unpacked.")
                    .arg(PrintableEntryName(name));
            return false;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the top 16 bits of the external attributes hold the file mode;
        // a type of 0 means none was recorded and is accepted. Entries from other systems are not
        // checked this way.
        if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG) {
                error =
                    QStringLiteral("The archive's entry \"%1\" is refused: it is a link or a special file.")
                        .arg(name);
                return false;
            }
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            error = QStringLiteral("The archive's entry \"%1\" is encrypted.").arg(name);
            return false;
        }
        const bool stored = st.comp_method == ZIP_CM_STORE;
        if (!(st.valid & ZIP_STAT_COMP_METHOD) || (!stored && st.comp_method != ZIP_CM_DEFLATE)) {
            error = QStringLiteral("The archive's entry \"%1\" is compressed in a way that is not supported.")
                        .arg(name);
            return false;
        }
        // The size is clamped to the limit plus one, so an oversized claim still fails the first
        // test; the packed size is clamped to the limit, which bounds packed x 1032. A stored
        // entry must claim exactly its packed size; a deflated one packed into 10 bytes may claim
        // up to 14,416.
        const auto size =
            static_cast<std::int64_t>(std::min<zip_uint64_t>(st.size, kMaxAttachedEntryBytes + 1));
        const auto packed =
            static_cast<std::int64_t>(std::min<zip_uint64_t>(st.comp_size, kMaxAttachedEntryBytes));
        const bool fits = stored ? size == packed : size <= packed * kMaxDeflateRatio + kDeflateSlack;
        if (size > kMaxAttachedEntryBytes || !fits) {
            error = QStringLiteral("The archive's entry \"%1\" claims %2 bytes, more than it may hold.")
                        .arg(name)
                        .arg(st.size);
            return false;
        }
        // Names are compared in lower case, so "A.jpg" next to "a.jpg" refuses the archive.
        if (seen.contains(name.toLower())) {
            error = QStringLiteral("The archive holds \"%1\" twice.").arg(name);
            return false;
        }
        seen.insert(name.toLower());
        // The CRC is 0 when the archive does not give one.
        entries_.push_back({index, name, size, (st.valid & ZIP_STAT_CRC) ? st.crc : 0});
    }
    return true;
}

QStringList TAttachedArchive::Names() const {
    QStringList names;
    for (const TEntry& entry : entries_)
        names << entry.Name;
    return names;
}

// The name must match exactly, letter case included; an unknown name gives 0.
std::int64_t TAttachedArchive::EntrySize(const QString& name) const {
    for (const TEntry& entry : entries_)
        if (entry.Name == name)
            return entry.Size;
    return 0;
}

TUnzipResult TAttachedArchive::Extract(const QStringList& patterns, const QString& folder) {
    // One extraction at a time: all of them read through the single zip handle.
    const std::lock_guard lock(mutex_);
    TWildMatch match;
    // A name is taken when it equals a pattern in any letter case or matches it as a wildcard.
    const auto wanted = [&](const QString& name) {
        // An empty pattern picks nothing.
        return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
            return !pattern.isEmpty() &&
                   (name.compare(pattern, Qt::CaseInsensitive) == 0 || match.Matches(name, pattern));
        });
    };
    std::vector<const TEntry*> chosen;
    std::int64_t total = 0;
    for (const TEntry& entry : entries_)
        if (wanted(entry.Name)) {
            chosen.push_back(&entry);
            total += entry.Size;
        }
    // When nothing matches, the folder is not even checked and the result is success.
    if (chosen.empty())
        return {};
    // A symbolic link to a folder is refused as well as a missing folder.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return {kErrFolder, QStringLiteral("The folder %1 to unpack into is not there.").arg(folder)};
    if (OnProgress)
        OnProgress(TUnzipProgress::TotalSizeToProcess, total, QString());
    // Entries are unpacked in directory order; after a failure the rest are skipped, and entries
    // already unpacked stay.
    for (const TEntry* entry : chosen) {
        TUnzipResult result = extractEntry(*entry, folder);
        if (result.Code != 0)
            return result;
    }
    return {};
}

TUnzipResult TAttachedArchive::extractEntry(const TEntry& entry, const QString& folder) {
    if (OnProgress)
        OnProgress(TUnzipProgress::NewFile, entry.Size, entry.Name);
    const QString target = QDir(folder).filePath(entry.Name);
    TPartFile out(folder);
    QString reason;
    // The part file is opened before the entry, so an unwritable folder fails before any
    // decompression.
    if (!out.Open(reason))
        return {kErrWrite, QStringLiteral("%1 cannot be written: %2").arg(target, reason)};
    zip_file_t* file = zip_fopen_index(zip_->Zip, entry.Index, 0);
    if (!file)
        return {zip_error_code_zip(zip_get_error(zip_->Zip)),
                QStringLiteral("%1: %2").arg(entry.Name, libzipText(zip_->Zip))};
    QByteArray block(static_cast<qsizetype>(std::min(kReadBlock, std::max<std::int64_t>(entry.Size, 1))),
                     Qt::Uninitialized);
    std::int64_t done = 0;
    TUnzipResult result;
    for (;;) {
        // Cancellation is checked before each block, so a stop takes effect within one block.
        if (Cancelled && Cancelled()) {
            result = {kErrStopped, QStringLiteral("Stopped.")};
            break;
        }
        const zip_int64_t got = zip_fread(file, block.data(), static_cast<zip_uint64_t>(block.size()));
        if (got < 0) {
            result = {zip_error_code_zip(zip_file_get_error(file)),
                      QStringLiteral("%1: %2").arg(entry.Name, QString::fromUtf8(zip_file_strerror(file)))};
            break;
        }
        if (got == 0)
            break;
        done += got;
        // The count is checked before writing, so no more bytes than the entry claims ever reach
        // the disc.
        if (done > entry.Size) {
            result = {ZIP_ER_INCONS, QStringLiteral("%1 holds more bytes than it claims.").arg(entry.Name)};
            break;
        }
        if (!out.Write(block.constData(), got, reason)) {
            result = {kErrWrite, QStringLiteral("%1 cannot be written: %2").arg(target, reason)};
            break;
        }
        if (OnProgress)
            OnProgress(TUnzipProgress::ProgressUpdate, got, entry.Name);
    }
    zip_fclose(file);
    // An entry that ends short of its claimed size counts as damaged too.
    if (result.Code == 0 && done != entry.Size)
        result = {ZIP_ER_INCONS, QStringLiteral("%1 is cut short.").arg(entry.Name)};
    // Only a complete entry is renamed over its name; otherwise TPartFile's destructor removes the
    // part and any older file of that name is left untouched.
    if (result.Code == 0 && !out.Commit(target, reason))
        result = {kErrWrite, QStringLiteral("%1 cannot be written: %2").arg(target, reason)};
    return result;
}
