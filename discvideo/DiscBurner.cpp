// The data-disc layer over libburn and libisofs.

#include "discvideo/DiscBurner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// libisofs needs the fixed-width types first. libburn declares itself inside namespace burn in
// C++, so its burn_source is burn::burn_source; libisofs defines the same record globally. The two
// are one layout by design (libisofs makes sources for libburn), so one is cast to the other.
#include <libisofs/libisofs.h>

#include <libburn/libburn.h>

using namespace burn;

namespace {

// Both libraries keep process-wide state. They are started by the first burner and stay started
// until the process ends: libburn's write thread goes on tidying up for a moment after the drive
// reports idle, and a library shut down and started again under it crashes that thread.
class TLibraries {
public:
    static TLibraries& instance() {
        static TLibraries libraries;
        return libraries;
    }

    bool start(QString& error) {
        const std::lock_guard lock(mutex_);
        if (started_)
            return true;
        if (!burn_initialize()) {
            error = QStringLiteral("The burning library did not start");
            return false;
        }
        const int isoResult = iso_init();
        if (isoResult < 0) {
            error = QString::fromLocal8Bit(iso_error_to_msg(isoResult));
            burn_finish();
            return false;
        }
        // Names and ids reach the library as UTF-8 (what Qt gives for file names), whatever
        // the locale says.
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        // Problems are queued for us to read, never printed on stderr.
        burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("libburn: "));
        iso_set_msgs_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                const_cast<char*>("libisofs: "));
        // Signals stay the program's: libburn installs no handlers unless asked to.
        started_ = true;
        return true;
    }

private:
    TLibraries() = default;
    ~TLibraries() {
        if (!started_)
            return;
        iso_finish();
        burn_finish();
    }

    std::mutex mutex_;
    bool started_ = false; // guarded by mutex_
};

// libburn's write and erase threads free their own hold on the write's objects just after the
// drive reports idle; the objects are freed by us only once that has happened.
constexpr auto kWorkerSettle = std::chrono::milliseconds(100);

// The most recent queued problem of libburn, as a failure; fallback when none is queued.
TBurnFailure burnFailure(const QString& fallback, int code = 17) {
    TBurnFailure failure;
    failure.Code = code;
    failure.Text = fallback;
    int errorCode = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &errorCode, text, &osErrno, severity) > 0) {
        failure.Text = QString::fromLocal8Bit(text);
        failure.SystemError = osErrno;
    }
    if (failure.SystemError != 0 && failure.Code == 17)
        failure.Code = 5;
    return failure;
}

// A libisofs result as a failure, with the queued message when there is one.
TBurnFailure isoFailure(int result, const QString& path = QString()) {
    TBurnFailure failure;
    failure.Text = QString::fromLocal8Bit(iso_error_to_msg(result));
    if (!path.isEmpty())
        failure.Text += QStringLiteral(": ") + path;
    // libisofs's error numbers are unsigned constants with the top bit set; results are ints.
    const auto is = [result](unsigned code) { return result == static_cast<int>(code); };
    if (is(ISO_OUT_OF_MEM))
        failure.Code = 4;
    else if (is(ISO_RR_NAME_TOO_LONG) || is(ISO_RR_PATH_TOO_LONG))
        failure.Code = 15;
    else if (is(ISO_FILE_DOESNT_EXIST) || is(ISO_FILE_ACCESS_DENIED) || is(ISO_FILE_ERROR))
        failure.Code = 5;
    else
        failure.Code = 17;
    int errorCode = 0;
    int imageId = 0;
    char text[4096] = {};
    char severity[80] = {};
    while (iso_obtain_msgs(const_cast<char*>("SORRY"), &errorCode, &imageId, text, severity) > 0)
        failure.Text = QString::fromLocal8Bit(text);
    return failure;
}

void drainMessages() {
    int errorCode = 0;
    int osErrno = 0;
    int imageId = 0;
    char text[4096] = {};
    char severity[80] = {};
    while (burn_msgs_obtain(const_cast<char*>("ALL"), &errorCode, text, &osErrno, severity) > 0) {
    }
    while (iso_obtain_msgs(const_cast<char*>("ALL"), &errorCode, &imageId, text, severity) > 0) {
    }
}

bool isFileAddress(const QString& address) {
    return address.startsWith(QLatin1String("stdio:"));
}

QString filePathOf(const QString& address) {
    return address.mid(6);
}

// The entries of folder as the image takes them: sorted by name, byte for byte, so that the
// same folder always makes the same image.
QFileInfoList sortedEntries(const QString& folder, bool skipHidden) {
    QDir dir(folder);
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (!skipHidden)
        filters |= QDir::Hidden;
    QFileInfoList entries = dir.entryInfoList(filters, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().toUtf8() < b.fileName().toUtf8();
    });
    return entries;
}

// ---- Reading the files into the image ----
//
// libisofs reads a file's content 2 KB at a time, one read(2) each: a 600 MB disc costs 300 000
// system calls, most of the time a burn into a file takes. Each regular file therefore gets a
// stream of ours that reads ahead in large pieces. It stands in for the library's own file stream
// with the same size and the same identity (file system, device, inode), which decide where the
// library places the file's content and which files share one copy (hard links): the image stays
// the same byte for byte.

// The layout of libisofs's IsoStream record. The header leaves the record out of C++ (one of its
// members is called "class") and asks C++ callers for a copy of the same layout.
struct TIsoStreamRecord {
    IsoStreamIface* Class;
    int RefCount;
    void* Data;
};

constexpr std::size_t kFileReadAhead = 1 << 20;

// The buffer the files of one tree are read into. libisofs reads them one after the other, so
// one buffer serves them all (a fresh megabyte for each file costs more than reading it); a file
// opened while another holds it gets one of its own.
struct TReadAheadBuffer {
    std::vector<char> Bytes = std::vector<char>(kFileReadAhead);
    std::atomic<bool> Taken{false};
};

struct TReadAheadFile {
    std::string Path;
    off_t Size = 0; // as the tree was made; the library lays the image out with it
    unsigned FileSystemId = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::shared_ptr<TReadAheadBuffer> Shared;
    // While open:
    int Descriptor = -1;
    bool HoldsShared = false;
    std::vector<char> Own; // when the shared buffer was taken
    char* Buffer = nullptr;
    std::size_t Capacity = 0;
    std::size_t Begin = 0, End = 0; // the part of Buffer not handed out yet
    bool AtEnd = false;
};

TReadAheadFile& readAheadFile(IsoStream* stream) {
    return *static_cast<TReadAheadFile*>(reinterpret_cast<TIsoStreamRecord*>(stream)->Data);
}

// The library's own error numbers for a failed open or read, as its file stream gives them.
int isoFileError(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return static_cast<int>(ISO_FILE_ACCESS_DENIED);
    case ENOENT:
        return static_cast<int>(ISO_FILE_DOESNT_EXIST);
    case ENOMEM:
    case EFAULT:
        return static_cast<int>(ISO_OUT_OF_MEM);
    case EIO:
        return static_cast<int>(ISO_FILE_READ_ERROR);
    default:
        return static_cast<int>(ISO_FILE_ERROR);
    }
}

// 1 when open, 2 or 3 when the file grew or shrank since the tree was made (the library then
// cuts the content or fills it up with zeros, and warns), else an error number.
int readAheadOpen(IsoStream* stream) {
    TReadAheadFile& file = readAheadFile(stream);
    if (file.Descriptor >= 0)
        return static_cast<int>(ISO_FILE_ALREADY_OPENED);
    file.Descriptor = ::open(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.Descriptor < 0)
        return isoFileError(errno);
    struct stat info {};
    if (::fstat(file.Descriptor, &info) != 0) {
        const int error = errno;
        ::close(file.Descriptor);
        file.Descriptor = -1;
        return isoFileError(error);
    }
    file.HoldsShared = !file.Shared->Taken.exchange(true);
    if (file.HoldsShared) {
        file.Buffer = file.Shared->Bytes.data();
        file.Capacity = file.Shared->Bytes.size();
    } else {
        file.Own.resize(std::min(static_cast<std::size_t>(std::max<off_t>(file.Size, 4096)), kFileReadAhead));
        file.Buffer = file.Own.data();
        file.Capacity = file.Own.size();
    }
    file.Begin = file.End = 0;
    file.AtEnd = false;
    if (info.st_size == file.Size)
        return 1;
    return info.st_size > file.Size ? 2 : 3;
}

int readAheadClose(IsoStream* stream) {
    TReadAheadFile& file = readAheadFile(stream);
    if (file.Descriptor < 0)
        return static_cast<int>(ISO_FILE_NOT_OPENED);
    ::close(file.Descriptor);
    file.Descriptor = -1;
    if (file.HoldsShared)
        file.Shared->Taken.store(false);
    file.HoldsShared = false;
    std::vector<char>().swap(file.Own);
    file.Buffer = nullptr;
    return 1;
}

off_t readAheadSize(IsoStream* stream) {
    return readAheadFile(stream).Size;
}

// Fills buffer with count bytes; fewer only at the end of the file.
int readAheadRead(IsoStream* stream, void* buffer, std::size_t count) {
    TReadAheadFile& file = readAheadFile(stream);
    if (file.Descriptor < 0)
        return static_cast<int>(ISO_FILE_NOT_OPENED);
    auto* out = static_cast<char*>(buffer);
    std::size_t given = 0;
    while (given < count) {
        if (file.Begin == file.End) {
            if (file.AtEnd)
                break;
            const ssize_t got = ::read(file.Descriptor, file.Buffer, file.Capacity);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return isoFileError(errno);
            file.AtEnd = got == 0;
            file.Begin = 0;
            file.End = static_cast<std::size_t>(got);
            continue;
        }
        const std::size_t piece = std::min(count - given, file.End - file.Begin);
        std::memcpy(out + given, file.Buffer + file.Begin, piece);
        file.Begin += piece;
        given += piece;
    }
    return static_cast<int>(given);
}

int readAheadIsRepeatable(IsoStream*) {
    return 1;
}

void readAheadId(IsoStream* stream, unsigned int* fileSystemId, dev_t* device, ino_t* inode) {
    const TReadAheadFile& file = readAheadFile(stream);
    *fileSystemId = file.FileSystemId;
    *device = file.Device;
    *inode = file.Inode;
}

// The library frees the record itself afterwards.
void readAheadFree(IsoStream* stream) {
    if (readAheadFile(stream).Descriptor >= 0)
        readAheadClose(stream);
    delete &readAheadFile(stream);
}

int readAheadUpdateSize(IsoStream* stream) {
    TReadAheadFile& file = readAheadFile(stream);
    struct stat info {};
    if (::stat(file.Path.c_str(), &info) != 0)
        return isoFileError(errno);
    file.Size = info.st_size;
    return 1;
}

IsoStream* readAheadInput(IsoStream*, int) {
    return nullptr; // reads the file itself, filters nothing
}

// Version 3: no filter, and no comparison of its own (the library compares the identities).
IsoStreamIface gReadAheadClass = {3,
                                  {'u', 's', 'e', 'r'},
                                  readAheadOpen,
                                  readAheadClose,
                                  readAheadSize,
                                  readAheadRead,
                                  readAheadIsRepeatable,
                                  readAheadId,
                                  readAheadFree,
                                  readAheadUpdateSize,
                                  readAheadInput,
                                  nullptr,
                                  nullptr};

// Puts node, a regular file just added from path, back into dir with a read-ahead stream in place
// of the library's, keeping its name, modes, owner and times; node becomes the new one.
int useReadAheadStream(IsoImage* image, IsoDir* dir, IsoNode*& node, const QByteArray& name,
                       const QByteArray& path, const std::shared_ptr<TReadAheadBuffer>& buffer) {
    IsoStream* original = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
    auto file = std::make_unique<TReadAheadFile>();
    file->Path = path.toStdString();
    file->Shared = buffer;
    file->Size = iso_stream_get_size(original);
    iso_stream_get_id(original, &file->FileSystemId, &file->Device, &file->Inode);
    const mode_t permissions = iso_node_get_permissions(node);
    const uid_t owner = iso_node_get_uid(node);
    const gid_t group = iso_node_get_gid(node);
    const time_t accessed = iso_node_get_atime(node);
    const time_t modified = iso_node_get_mtime(node);
    const time_t changed = iso_node_get_ctime(node);
    const int hidden = iso_node_get_hidden(node);

    auto* record = static_cast<TIsoStreamRecord*>(std::calloc(1, sizeof(TIsoStreamRecord)));
    if (!record)
        return static_cast<int>(ISO_OUT_OF_MEM);
    record->Class = &gReadAheadClass;
    record->RefCount = 1;
    record->Data = file.release();
    iso_node_remove(node);
    node = nullptr;
    IsoFile* added = nullptr;
    // The new file takes over the stream's one reference; when it cannot be made, the stream
    // is still ours to drop.
    auto* stream = reinterpret_cast<IsoStream*>(record);
    const int result = iso_image_add_new_file(image, dir, name.constData(), stream, &added);
    if (result < 0) {
        iso_stream_unref(stream);
        return result;
    }
    node = reinterpret_cast<IsoNode*>(added);
    iso_node_set_permissions(node, permissions);
    iso_node_set_uid(node, owner);
    iso_node_set_gid(node, group);
    iso_node_set_atime(node, accessed);
    iso_node_set_mtime(node, modified);
    iso_node_set_ctime(node, changed);
    iso_node_set_hidden(node, hidden);
    return result;
}

// Adds every entry below folder to dir, depth first. The top level leaves out names beginning
// with "." (the folder's own bookkeeping); below it everything goes on the disc.
int addFolder(IsoImage* image, IsoDir* dir, const QString& folder, bool topLevel, int level, int& depth,
              const std::shared_ptr<TReadAheadBuffer>& buffer, TBurnFailure& failure) {
    depth = std::max(depth, level);
    for (const QFileInfo& entry : sortedEntries(folder, topLevel)) {
        const QByteArray name = QFile::encodeName(entry.fileName());
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        IsoNode* node = nullptr;
        int result = iso_tree_add_new_node(image, dir, name.constData(), path.constData(), &node);
        if (result >= 0 && iso_node_get_type(node) == LIBISO_FILE)
            result = useReadAheadStream(image, dir, node, name, path, buffer);
        if (result < 0) {
            failure = isoFailure(result, entry.absoluteFilePath());
            return result;
        }
        if (entry.isDir() && !entry.isSymLink()) {
            const int inner = addFolder(image, reinterpret_cast<IsoDir*>(node), entry.absoluteFilePath(),
                                        false, level + 1, depth, buffer, failure);
            if (inner < 0)
                return inner;
        }
    }
    return 0;
}

// ---- Writing an image file directly ----
//
// libburn hands a file drive's data over in 32 KB pieces taken from libisofs's buffer, which
// wakes the writing thread for every 2 KB the image grows, and it waits for the disk every
// 16 MB. A file drive naming a plain file is written here instead: one thread takes the image
// from libisofs's buffer 1 MB at a time, once that much is ready, and writes it in 64 KB calls.
// (The system keeps a written piece in memory of the piece's size; 1 MB pieces made a burn take
// three times as long whenever memory first had to be gathered for them, 64 KB pieces never.)
// The bytes are the same; only the way to the file differs.
//
// A disk too full for the image must fail the burn. The image's room is reserved before the
// first byte is written, so that it fails at once and no later write can run out of room; where
// the file system cannot reserve room, a sync at the end tells instead (waiting for the disk
// costs as long as making the image).

constexpr int kImageReadBlock = 1 << 20;
constexpr int kImageWritePiece = 64 << 10;
// How long the writing thread waits for libisofs to fill the buffer further.
constexpr auto kImageFillWait = std::chrono::microseconds(500);

class TImageFileWriter {
public:
    // Opens path (made when missing, with the mode the umask leaves) and starts writing the
    // bytes of source, an image of total bytes, into it. Null with failure set (in libburn's
    // words) when the file cannot be opened; nothing is written then.
    static std::unique_ptr<TImageFileWriter> Start(const QString& path, ::burn_source* source,
                                                   std::int64_t total, TBurnFailure& failure) {
        const QByteArray encoded = QFile::encodeName(path);
        const int descriptor = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            failure = TBurnFailure{5, errno, QStringLiteral("Failed to open device (a pseudo-drive)")};
            return nullptr;
        }
        std::unique_ptr<TImageFileWriter> writer(new TImageFileWriter(descriptor, source, total));
        writer->thread_ = std::thread([raw = writer.get()] { raw->run(); });
        return writer;
    }

    ~TImageFileWriter() {
        Cancel();
        if (thread_.joinable())
            thread_.join();
    }

    TImageFileWriter(const TImageFileWriter&) = delete;
    TImageFileWriter& operator=(const TImageFileWriter&) = delete;

    enum class TPhase { Writing, Syncing, Ended };

    TPhase Phase() const { return phase_.load(); }
    std::int64_t DoneBytes() const { return done_.load(); }

    // The buffer between libisofs and the file.
    void Buffer(unsigned& size, unsigned& free) const {
        std::size_t capacity = 0;
        std::size_t available = 0;
        if (iso_ring_buffer_get_status(source_, &capacity, &available) >= 0) {
            size = static_cast<unsigned>(capacity);
            free = static_cast<unsigned>(available);
        }
    }

    void Cancel() { cancelled_.store(true); }

    // Waits for the end; whether the whole image reached the file.
    bool Finish(TBurnFailure& failure) {
        if (thread_.joinable())
            thread_.join();
        if (!good_)
            failure = failure_;
        return good_;
    }

private:
    TImageFileWriter(int descriptor, ::burn_source* source, std::int64_t total)
        : descriptor_(descriptor), source_(source), total_(total) {}

    burn::burn_source* stream() const { return reinterpret_cast<burn::burn_source*>(source_); }

    void run() {
        good_ = reserve() && copy() && finishFile();
        if (!good_ && stream()->version > 0 && stream()->cancel)
            stream()->cancel(stream()); // lets libisofs's own thread stop
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
        phase_.store(TPhase::Ended);
    }

    // The image's room on the disk, taken before anything is written, so that a disk too full
    // for the image fails at once. False with failure_ set when it is too full; a file system
    // that cannot reserve room leaves it to the final sync to tell (reserved_ stays false).
    bool reserve() {
        if (::fallocate(descriptor_, 0, 0, total_) == 0) {
            reserved_ = true;
            return true;
        }
        const int error = errno;
        if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
            return true;
        failure_ = TBurnFailure{
            5, error,
            QStringLiteral("Cannot reserve %1 bytes for the image. fallocate(2) returned -1.").arg(total_)};
        return false;
    }

    // The image into the file; false with failure_ set.
    bool copy() {
        std::vector<unsigned char> block(kImageReadBlock);
        std::int64_t done = 0;
        while (done < total_) {
            if (cancelled_.load()) {
                failure_ = TBurnFailure{17, 0, QStringLiteral("The write was cancelled")};
                return false;
            }
            // libisofs ends the image short when asked for more than is left.
            const int wanted = static_cast<int>(std::min<std::int64_t>(kImageReadBlock, total_ - done));
            if (!waitForImage(wanted))
                continue;
            const int got = stream()->read_xt ? stream()->read_xt(stream(), block.data(), wanted)
                                              : stream()->read(stream(), block.data(), wanted);
            if (got != wanted) {
                failure_ = isoFailure(static_cast<int>(ISO_WRITE_ERROR));
                return false;
            }
            if (!writeAll(block.data(), got))
                return false;
            done += got;
            done_.store(done);
        }
        return true;
    }

    // Waits until libisofs has wanted bytes ready, or has ended; false when cancelled meanwhile.
    bool waitForImage(int wanted) {
        for (;;) {
            if (cancelled_.load())
                return false;
            std::size_t capacity = 0;
            std::size_t available = 0;
            const int state = iso_ring_buffer_get_status(source_, &capacity, &available);
            if (state != 1 || capacity - available >= std::min<std::size_t>(wanted, capacity))
                return true;
            std::this_thread::sleep_for(kImageFillWait);
        }
    }

    bool writeAll(const unsigned char* data, int count) {
        int written = 0;
        while (written < count) {
            const auto piece = static_cast<std::size_t>(std::min(kImageWritePiece, count - written));
            const ssize_t result = ::write(descriptor_, data + written, piece);
            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0) {
                const int error = result < 0 ? errno : ENOSPC;
                failure_ = TBurnFailure{5, error,
                                        QStringLiteral("Cannot write desired amount of %1 bytes. write(2) "
                                                       "returned %2.")
                                            .arg(piece)
                                            .arg(result)};
                return false;
            }
            written += static_cast<int>(result);
        }
        return true;
    }

    // A longer file written over ends where the image ends. Without reserved room, everything
    // goes to the disk first, so that a disk that fills up only now is still told.
    bool finishFile() {
        struct stat info {};
        if (::fstat(descriptor_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > total_ &&
            ::ftruncate(descriptor_, total_) != 0) {
            failure_ = TBurnFailure{5, errno, QStringLiteral("Cannot cut the image file to its size")};
            return false;
        }
        int error = 0;
        if (!reserved_) {
            phase_.store(TPhase::Syncing);
            if (::fdatasync(descriptor_) != 0)
                error = errno;
        }
        if (::close(descriptor_) != 0 && error == 0)
            error = errno;
        descriptor_ = -1;
        if (error == 0)
            return true;
        failure_ = TBurnFailure{5, error, QStringLiteral("Cannot write the image to the disc")};
        return false;
    }

    int descriptor_;
    ::burn_source* source_;
    const std::int64_t total_;
    std::atomic<std::int64_t> done_{0};
    std::atomic<TPhase> phase_{TPhase::Writing};
    std::atomic<bool> cancelled_{false};
    bool reserved_ = false; // the thread's own
    bool good_ = false;     // written by the thread, read after it ended
    TBurnFailure failure_;  // likewise
    std::thread thread_;
};

class TLibDiscBurner final : public TDiscBurner {
public:
    explicit TLibDiscBurner(QString address) : address_(std::move(address)) {}
    ~TLibDiscBurner() override { Shutdown(); }

    bool Start(TBurnFailure& failure) override {
        if (started_)
            return true;
        QString error;
        if (!TLibraries::instance().start(error)) {
            failure = TBurnFailure{17, 0, error};
            return false;
        }
        started_ = true;
        return true;
    }

    void Shutdown() override {
        if (!started_)
            return;
        waitIdle();
        freeJob();
        Release(false);
        started_ = false;
    }

    std::vector<TDiscDriveInfo> ScanDrives(TBurnFailure& failure) override {
        std::vector<TDiscDriveInfo> drives;
        if (!started_ && !Start(failure))
            return drives;
        Release(false);
        drainMessages();
        if (!address_.isEmpty()) {
            if (grabAddress(address_, failure))
                drives.push_back(infoOf(infos_[0], address_));
            return drives;
        }
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        int scanned = 0;
        while ((scanned = burn_drive_scan(&infos, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (scanned < 0) {
            failure = burnFailure(QStringLiteral("The drive scan failed"));
            return drives;
        }
        for (unsigned int i = 0; i < count; ++i) {
            char address[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_d_get_adr(infos[i].drive, address) > 0)
                drives.push_back(infoOf(infos[i], QString::fromLocal8Bit(address)));
        }
        // Drives are grabbed one at a time later; the scan must not keep the others locked.
        for (unsigned int i = 0; i < count; ++i)
            burn_drive_info_forget(&infos[i], 0);
        burn_drive_info_free(infos);
        return drives;
    }

    bool Grab(const QString& address, TBurnFailure& failure) override {
        if (!started_ && !Start(failure))
            return false;
        Release(false);
        drainMessages();
        return grabAddress(address, failure);
    }

    void Release(bool eject) override {
        if (!infos_)
            return;
        waitIdle();
        freeWrite();
        burn_drive_release(infos_[0].drive, eject && !isFileAddress(grabbed_) ? 1 : 0);
        burn_drive_info_free(infos_);
        infos_ = nullptr;
    }

    bool Grabbed() const override { return infos_ != nullptr; }

    bool TestUnitReady(TBurnFailure& failure) override {
        if (!ensureGrabbed(failure))
            return false;
        const burn_disc_status status = burn_disc_get_status(drive());
        if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) {
            failure = burnFailure(QStringLiteral("No disc is loaded in the drive"), 3);
            return false;
        }
        return true;
    }

    bool ReadDisc(TDiscInformation& info, TBurnFailure& failure) override {
        info = TDiscInformation();
        if (!ensureGrabbed(failure))
            return false;
        switch (burn_disc_get_status(drive())) {
        case BURN_DISC_BLANK:
            info.Status = TDiscStatus::Blank;
            break;
        case BURN_DISC_APPENDABLE:
            info.Status = TDiscStatus::Appendable;
            break;
        case BURN_DISC_FULL:
            info.Status = TDiscStatus::Full;
            break;
        case BURN_DISC_UNSUITABLE:
            info.Status = TDiscStatus::Unsuitable;
            break;
        default:
            info.Status = TDiscStatus::Missing;
            failure = burnFailure(QStringLiteral("No disc is loaded in the drive"), 3);
            return false;
        }
        info.Erasable = burn_disc_erasable(drive()) != 0;
        int profile = 0;
        char name[80] = {};
        if (burn_disc_get_profile(drive(), &profile, name) > 0) {
            info.ProfileNumber = profile;
            info.ProfileName = QString::fromLatin1(name);
        }
        int sessions = 0;
        if (burn_disc* disc = burn_drive_get_disc(drive())) {
            burn_disc_get_sessions(disc, &sessions);
            burn_disc_free(disc);
        }
        info.Sessions = sessions;
        if (info.Status == TDiscStatus::Blank || info.Status == TDiscStatus::Appendable) {
            burn_write_opts* options = burn_write_opts_new(drive());
            int lba = 0;
            int nwa = 0;
            if (options && burn_disc_track_lba_nwa(drive(), options, 0, &lba, &nwa) > 0)
                info.NextWritable = nwa;
            if (options)
                info.FreeBytes = burn_disc_available_space(drive(), options);
            burn_write_opts_free(options);
        }
        return true;
    }

    unsigned WriteModes() override {
        if (!infos_)
            return 0;
        unsigned modes = 0;
        if (infos_[0].tao_block_types & BURN_BLOCK_MODE1)
            modes |= wmTrackAtOnce;
        // libburn writes a session or a whole disc in one go the same way.
        if (infos_[0].sao_block_types & BURN_BLOCK_SAO)
            modes |= wmSessionAtOnce | wmDiscAtOnce;
        return modes;
    }

    bool UnderrunProtection() override { return infos_ && burn_drive_get_drive_role(drive()) == 1; }

    void Speeds(int& currentWrite, int& maximumWrite) override {
        currentWrite = 0;
        maximumWrite = 0;
        if (!infos_)
            return;
        maximumWrite = burn_drive_get_write_speed(drive());
        currentWrite = maximumWrite;
    }

    void SetMaximumSpeeds() override {
        if (infos_)
            burn_drive_set_speed(drive(), 0, 0);
    }

    void Eject() override { Release(true); }

    bool CreateTree(const QString& folder, TBurnFailure& failure) override {
        DestroyTree();
        drainMessages();
        const QFileInfo info(folder);
        if (!info.isDir()) {
            failure = TBurnFailure{2, ENOENT, QStringLiteral("The folder %1 does not exist").arg(folder)};
            return false;
        }
        const int result = iso_image_new("", &job_.Image);
        if (result < 0) {
            failure = isoFailure(result);
            return false;
        }
        IsoDir* root = iso_image_get_root(job_.Image);
        struct stat rootStat {};
        if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &rootStat) == 0) {
            iso_node_set_permissions(reinterpret_cast<IsoNode*>(root), rootStat.st_mode & 07777);
            iso_node_set_mtime(reinterpret_cast<IsoNode*>(root), rootStat.st_mtime);
        }
        depth_ = 0;
        const auto buffer = std::make_shared<TReadAheadBuffer>();
        if (addFolder(job_.Image, root, info.absoluteFilePath(), true, 1, depth_, buffer, failure) < 0) {
            DestroyTree();
            return false;
        }
        return true;
    }

    int TreeDepth() const override { return depth_; }

    bool BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                    const QString& applicationId, TBurnFailure& failure) override {
        if (!job_.Image) {
            failure = TBurnFailure{3, 0, QStringLiteral("There is no file tree to build an image of")};
            return false;
        }
        if (job_.Source) {
            burn_source_free(librarySource());
            job_.Source = nullptr;
        }
        // ISO 9660 holds 32 characters of volume id, Joliet 16; the library cuts longer labels.
        iso_image_set_volume_id(job_.Image, volumeId.left(32).toUtf8().constData());
        iso_image_set_publisher_id(job_.Image, publisherId.toUtf8().constData());
        iso_image_set_application_id(job_.Image, applicationId.toUtf8().constData());
        IsoWriteOpts* options = nullptr;
        int result = iso_write_opts_new(&options, 0);
        if (result < 0) {
            failure = isoFailure(result);
            return false;
        }
        // Level 3 lets files over 4 GB through in several extents; Joliet carries the names
        // readers on other systems show, Rock Ridge the letter case and the execute bits.
        iso_write_opts_set_iso_level(options, 3);
        iso_write_opts_set_rockridge(options, 1);
        iso_write_opts_set_joliet(options, 1);
        iso_write_opts_set_ms_block(options, static_cast<uint32_t>(std::max(0, startBlock)));
        iso_write_opts_set_fifo_size(options, 4096); // 8 MB between the files and the drive
        result = iso_image_create_burn_source(job_.Image, options, &job_.Source);
        iso_write_opts_free(options);
        if (result < 0) {
            job_.Source = nullptr;
            failure = isoFailure(result);
            return false;
        }
        imageBytes_ = librarySource()->get_size(librarySource());
        return true;
    }

    std::int64_t ImageBytes() const override { return imageBytes_; }

    bool StartWrite(TWriteMode mode, bool simulate, TBurnFailure& failure) override {
        if (!ensureGrabbed(failure))
            return false;
        if (!job_.Source) {
            failure = TBurnFailure{3, 0, QStringLiteral("There is no image to write")};
            return false;
        }
        waitIdle();
        drainMessages();
        job_.Simulate = simulate;
        fileExisted_ = isFileAddress(grabbed_) && QFileInfo::exists(filePathOf(grabbed_));

        burn_write_opts* options = burn_write_opts_new(drive());
        if (!options) {
            failure = burnFailure(QStringLiteral("The write options could not be made"), 4);
            return false;
        }
        job_.Options = options;
        burn_write_opts_set_write_type(
            options, mode == TWriteMode::TrackAtOnce ? BURN_WRITE_TAO : BURN_WRITE_SAO, BURN_BLOCK_MODE1);
        burn_write_opts_set_simulate(options, simulate ? 1 : 0);
        burn_write_opts_set_underrun_proof(options, 1);
        burn_write_opts_set_perform_opc(options, 1);
        burn_write_opts_set_multi(options, 0);
        // A random-access file drive would otherwise pad the image to 300 kB.
        burn_write_opts_set_fillup(options, 0);

        job_.Disc = burn_disc_create();
        job_.Session = burn_session_create();
        job_.Track = burn_track_create();
        burn_disc_add_session(job_.Disc, job_.Session, BURN_POS_END);
        burn_track_define_data(job_.Track, 0, 0, 1, BURN_MODE1);
        if (burn_track_set_source(job_.Track, librarySource()) != BURN_SOURCE_OK) {
            failure = burnFailure(QStringLiteral("The image could not be handed to the drive"));
            freeWrite();
            return false;
        }
        burn_session_add_track(job_.Session, job_.Track, BURN_POS_END);

        char reasons[BURN_REASONS_LEN] = {};
        if (burn_precheck_write(options, job_.Disc, reasons, 0) <= 0) {
            failure = burnFailure(QString::fromLocal8Bit(reasons).trimmed(), 3);
            freeWrite();
            return false;
        }
        // Only an image laid out from a tree comes from libisofs's buffer, which the writer
        // around libburn reads; a prepared image file goes through libburn.
        if (!simulate && job_.Image && writesPlainFile()) {
            fileWriter_ = TImageFileWriter::Start(filePathOf(grabbed_), job_.Source, imageBytes_, failure);
            if (!fileWriter_) {
                freeWrite();
                return false;
            }
        } else {
            burn_disc_write(options, job_.Disc);
        }
        running_ = true;
        settled_ = false;
        erasing_ = false;
        return true;
    }

    bool StartErase(TBurnFailure& failure) override {
        if (!ensureGrabbed(failure))
            return false;
        waitIdle();
        drainMessages();
        if (!burn_disc_erasable(drive())) {
            failure = burnFailure(QStringLiteral("The disc cannot be erased"), 3);
            return false;
        }
        burn_disc_erase(drive(), 1);
        running_ = true;
        settled_ = false;
        erasing_ = true;
        return true;
    }

    TBurnProgress Poll() override {
        TBurnProgress progress;
        if (!infos_ || !running_)
            return progress;
        if (fileWriter_)
            return fileProgress();
        burn_progress p{};
        const burn_drive_status status = burn_drive_get_status(drive(), &p);
        progress.Busy = status != BURN_DRIVE_IDLE;
        progress.Erasing = erasing_;
        progress.Writing = status == BURN_DRIVE_WRITING || status == BURN_DRIVE_WRITING_SYNC;
        progress.Track = p.track + 1;
        progress.Tracks = p.tracks;
        progress.BufferSize = p.buffer_capacity;
        progress.BufferFree = p.buffer_available;
        if (erasing_) {
            progress.TotalBytes = 0x10000;
            progress.DoneBytes = p.sector;
        } else {
            progress.TotalBytes = imageBytes_;
            const std::int64_t done =
                p.sectors > 0 ? std::int64_t(p.sector) * 2048 : std::int64_t(p.buffered_bytes);
            progress.DoneBytes = std::clamp<std::int64_t>(done, 0, imageBytes_);
        }
        return progress;
    }

    bool EndOperation(TBurnFailure& failure) override {
        if (!infos_ || !running_) {
            failure = TBurnFailure{3, 0, QStringLiteral("No write or erase was started")};
            return false;
        }
        waitIdle();
        bool good = false;
        if (fileWriter_) {
            good = fileWriter_->Finish(failure);
            fileWriter_.reset();
        } else {
            good = burn_drive_wrote_well(drive()) != 0;
            if (!good)
                failure = burnFailure(erasing_ ? QStringLiteral("The disc could not be erased")
                                               : QStringLiteral("The write did not end well"));
        }
        if (!erasing_)
            tidyImageFile(good);
        running_ = false;
        freeWrite();
        return good;
    }

    bool CloseSession(TBurnFailure& failure) override { return ensureGrabbed(failure); }

    // ---- Prepared images ----
    // The file becomes the track's source in place of a laid-out tree; the write itself is the
    // data disc's, track at once.
    bool StartWriteImage(const QString& imageFile, bool simulate, TBurnFailure& failure) override {
        DestroyTree();
        drainMessages();
        const QFileInfo info(imageFile);
        if (!info.isFile() || info.size() <= 0) {
            failure =
                TBurnFailure{2, ENOENT, QStringLiteral("The image file %1 does not exist").arg(imageFile)};
            return false;
        }
        QByteArray path = QFile::encodeName(info.absoluteFilePath());
        burn::burn_source* source = burn_file_source_new(path.constData(), nullptr);
        if (!source) {
            failure = burnFailure(QStringLiteral("The image file %1 could not be opened").arg(imageFile), 5);
            return false;
        }
        job_.Source = reinterpret_cast<::burn_source*>(source);
        imageBytes_ = info.size();
        if (!StartWrite(TWriteMode::TrackAtOnce, simulate, failure)) {
            DestroyTree();
            return false;
        }
        return true;
    }

    void Cancel() override {
        if (fileWriter_)
            fileWriter_->Cancel();
        else if (infos_ && running_ && !erasing_)
            burn_drive_cancel(drive());
    }

private:
    struct TJob {
        IsoImage* Image = nullptr;
        ::burn_source* Source = nullptr; // libisofs's image stream
        burn_disc* Disc = nullptr;
        burn_session* Session = nullptr;
        burn_track* Track = nullptr;
        burn_write_opts* Options = nullptr;
        bool Simulate = false;
    };

    burn_drive* drive() const { return infos_[0].drive; }
    burn::burn_source* librarySource() const { return reinterpret_cast<burn::burn_source*>(job_.Source); }

    static TDiscDriveInfo infoOf(const burn_drive_info& info, const QString& address) {
        TDiscDriveInfo drive;
        drive.Address = address;
        drive.Vendor = QString::fromLatin1(info.vendor).trimmed();
        drive.Product = QString::fromLatin1(info.product).trimmed();
        drive.Revision = QString::fromLatin1(info.revision).trimmed();
        drive.BufferBytes = info.buffer_size;
        drive.IsFile = isFileAddress(address);
        if (drive.IsFile) {
            // An image file takes whatever a disc would, and can pretend to write.
            drive.ReadsCdR = drive.ReadsCdRw = drive.ReadsDvdRom = drive.ReadsDvdR = drive.ReadsDvdRam = true;
            drive.WritesTestMode = drive.WritesCdR = drive.WritesCdRw = drive.WritesDvdR =
                drive.WritesDvdRam = true;
            return drive;
        }
        drive.ReadsCdR = info.read_cdr;
        drive.ReadsCdRw = info.read_cdrw;
        drive.ReadsDvdRom = info.read_dvdrom;
        drive.ReadsDvdR = info.read_dvdr;
        drive.ReadsDvdRam = info.read_dvdram;
        drive.WritesTestMode = info.write_simulate;
        drive.WritesCdR = info.write_cdr;
        drive.WritesCdRw = info.write_cdrw;
        drive.WritesDvdR = info.write_dvdr;
        drive.WritesDvdRam = info.write_dvdram;
        return drive;
    }

    bool grabAddress(const QString& address, TBurnFailure& failure) {
        QByteArray raw = address.toLocal8Bit();
        if (!isFileAddress(address)) {
            // A link such as /dev/cdrom leads to the device the library knows.
            char converted[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_convert_fs_adr(raw.data(), converted) > 0)
                raw = QByteArray(converted);
        }
        burn_drive_info* infos = nullptr;
        if (burn_drive_scan_and_grab(&infos, raw.data(), 1) <= 0) {
            failure = burnFailure(QStringLiteral("The drive %1 could not be opened").arg(address));
            if (infos)
                burn_drive_info_free(infos);
            return false;
        }
        infos_ = infos;
        grabbed_ = address;
        return true;
    }

    bool ensureGrabbed(TBurnFailure& failure) {
        if (infos_)
            return true;
        if (grabbed_.isEmpty()) {
            failure = TBurnFailure{3, 0, QStringLiteral("No drive has been chosen")};
            return false;
        }
        return grabAddress(grabbed_, failure);
    }

    // A file drive: a test run leaves no new file behind, a failed write no partial image where
    // there was none, and a new image written over a longer one ends where the new one ends.
    void tidyImageFile(bool good) {
        if (!isFileAddress(grabbed_))
            return;
        const QString path = filePathOf(grabbed_);
        const QFileInfo info(path);
        if (!info.isFile())
            return;
        if (fileExisted_) {
            if (good && !job_.Simulate && info.size() > imageBytes_)
                QFile::resize(path, imageBytes_);
            return;
        }
        if ((job_.Simulate && info.size() == 0) || !good)
            QFile::remove(path);
    }

    // A real write into a file drive naming a plain file (or none yet) goes around libburn. Other
    // file drives (a device, a pipe) and test burns, which write nothing, stay with libburn.
    bool writesPlainFile() const {
        if (!isFileAddress(grabbed_))
            return false;
        struct stat info {};
        if (::stat(QFile::encodeName(filePathOf(grabbed_)).constData(), &info) != 0)
            return errno == ENOENT;
        return S_ISREG(info.st_mode);
    }

    TBurnProgress fileProgress() const {
        TBurnProgress progress;
        const TImageFileWriter::TPhase phase = fileWriter_->Phase();
        progress.Busy = phase != TImageFileWriter::TPhase::Ended;
        progress.Writing = phase == TImageFileWriter::TPhase::Writing;
        progress.Track = 1;
        progress.Tracks = 1;
        progress.TotalBytes = imageBytes_;
        progress.DoneBytes = fileWriter_->DoneBytes();
        fileWriter_->Buffer(progress.BufferSize, progress.BufferFree);
        return progress;
    }

    // Waits for the running write or erase to end, and for the library's thread to let go of it.
    void waitIdle() {
        if (!infos_ || !running_ || settled_)
            return;
        if (fileWriter_) {
            TBurnFailure ignored;
            fileWriter_->Finish(ignored);
            settled_ = true;
            return;
        }
        while (burn_drive_get_status(drive(), nullptr) != BURN_DRIVE_IDLE)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(kWorkerSettle);
        settled_ = true;
    }

    // The write's own objects; the image stays for another write.
    void freeWrite() {
        if (job_.Options)
            burn_write_opts_free(job_.Options);
        if (job_.Disc)
            burn_disc_free(job_.Disc);
        if (job_.Session)
            burn_session_free(job_.Session);
        if (job_.Track)
            burn_track_free(job_.Track);
        job_.Options = nullptr;
        job_.Disc = nullptr;
        job_.Session = nullptr;
        job_.Track = nullptr;
    }

    void freeJob() {
        fileWriter_.reset(); // it reads the image source freed below
        freeWrite();
        if (job_.Source)
            burn_source_free(librarySource());
        if (job_.Image)
            iso_image_unref(job_.Image);
        job_ = TJob();
    }

public:
    void DestroyTree() override {
        waitIdle();
        running_ = false;
        freeJob();
    }

private:
    const QString address_;
    bool started_ = false;
    burn_drive_info* infos_ = nullptr; // the grabbed drive (one element), or null
    QString grabbed_;                  // its address, kept for grabbing again after an eject
    TJob job_;
    bool running_ = false;
    bool settled_ = true; // the library's thread of the last write or erase has let go
    bool erasing_ = false;
    bool fileExisted_ = false;
    std::unique_ptr<TImageFileWriter> fileWriter_; // the write into a plain file, while it runs
    std::int64_t imageBytes_ = 0;
    int depth_ = 0;
};

} // namespace

std::unique_ptr<TDiscBurner> MakeLibDiscBurner(const QString& driveAddress) {
    return std::make_unique<TLibDiscBurner>(driveAddress);
}

bool WriteImageFile(const QString& folder, const QString& file, const QString& volumeId,
                    TBurnFailure& failure) {
    TLibDiscBurner burner(QStringLiteral("stdio:") + QFileInfo(file).absoluteFilePath());
    if (!burner.Start(failure) || burner.ScanDrives(failure).empty())
        return false;
    if (!burner.CreateTree(folder, failure) ||
        !burner.BuildImage(0, volumeId, QString(), QString(), failure) ||
        !burner.StartWrite(TWriteMode::SessionAtOnce, false, failure))
        return false;
    while (burner.Poll().Busy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return burner.EndOperation(failure);
}
