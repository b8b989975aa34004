// Writing a disc image into a plain file, around libburn.

#include "discvideo/ImageFileWriter.h"

#include "platform/WriteGate.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lvburn {

namespace {

constexpr int kImageReadBlock = 1 << 20;
constexpr int kImageWritePiece = 32 << 10;
// How long the writing thread waits for libisofs to fill the buffer further.
constexpr auto kImageFillWait = std::chrono::microseconds(500);

// The image is handed to the disc while it is written: every kWriteBackBytes, the bytes written
// up to then are given to the disc without waiting, so that the sync at the end, which puts the
// image on the disc before it takes its name, waits only for the last of them.
constexpr std::int64_t kWriteBackBytes = std::int64_t{32} << 20;

} // namespace

// The lock of one target image, as the header says: an address of the abstract socket namespace
// (a name starting with a zero byte), bound while the lock is held.
class TImageFileWriter::TTargetLock {
public:
    ~TTargetLock() {
        if (socket_ >= 0)
            ::close(socket_);
    }

    bool Take(const QString& folder, const QString& target, TBurnFailure& failure) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
            const int error = errno;
            failure = TBurnFailure{TBurnCode::SystemCallFailed, error,
                                   QStringLiteral("The folder %1 cannot take the image: %2")
                                       .arg(folder, qt_error_string(error))};
            return false;
        }
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0)
            return true; // unlocked, as the header says
        // Names of any length and bytes fit: the file name goes in as its digest.
        const QByteArray name =
            QByteArrayLiteral("lumenvale-image-burn:") + QByteArray::number(quint64(info.st_dev), 16) + ':' +
            QByteArray::number(quint64(info.st_ino), 16) + ':' +
            QCryptographicHash::hash(QFile::encodeName(target), QCryptographicHash::Sha1).toHex();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return true;
        const int error = errno;
        ::close(socket_);
        socket_ = -1;
        if (error != EADDRINUSE)
            return true; // unlocked
        failure = TBurnFailure{TBurnCode::InvalidState, error,
                               QStringLiteral("The image %1 is being written by another burn")
                                   .arg(folder + QLatin1Char('/') + target)};
        return false;
    }

private:
    int socket_ = -1;
};

bool TImageFileWriter::IsTemporaryName(const QString& target, const QString& name) {
    return TWriteGate::IsTemporaryOf(target, name);
}

std::unique_ptr<TImageFileWriter> TImageFileWriter::Start(const QString& path, ::burn_source* source,
                                                          TSource kind, std::int64_t total, bool test,
                                                          TBurnFailure& failure) {
    std::unique_ptr<TImageFileWriter> writer(new TImageFileWriter(source, kind, total));
    writer->test_ = test;
    if (!test) {
        // Links are followed, every link of the path and a chain of them: the image goes where
        // they lead, and the links stay.
        const TWritePath resolved = ResolveWritePath(path);
        if (resolved.Error) {
            failure = TBurnFailure{TBurnCode::SystemCallFailed, resolved.Error,
                                   QStringLiteral("Failed to open device (a pseudo-drive)")};
            return nullptr;
        }
        writer->target_ = resolved.Resolved;
        const QFileInfo target(writer->target_);
        const QString folder = target.absolutePath();
        const QString name = target.fileName();
        writer->folder_ = folder;
        writer->lock_ = std::make_unique<TTargetLock>();
        if (!writer->lock_->Take(folder, name, failure))
            return nullptr;
        TWriteGate::RemoveLeftovers(writer->target_);
        struct stat existing {};
        if (::stat(QFile::encodeName(writer->target_).constData(), &existing) == 0)
            writer->mode_ = static_cast<int>(existing.st_mode & 07777);
        if (!writer->openTemporary(folder, name, failure))
            return nullptr;
    }
    writer->thread_ = std::thread([raw = writer.get()] { raw->run(); });
    return writer;
}

TImageFileWriter::~TImageFileWriter() {
    Cancel();
    if (thread_.joinable())
        thread_.join();
}

void TImageFileWriter::Buffer(unsigned& size, unsigned& free) const {
    size = 0;
    free = 0;
    std::size_t capacity = 0;
    std::size_t available = 0;
    if (kind_ == TSource::IsoImage && iso_ring_buffer_get_status(source_, &capacity, &available) >= 0) {
        size = static_cast<unsigned>(capacity);
        free = static_cast<unsigned>(available);
    }
}

bool TImageFileWriter::Finish(TBurnFailure& failure) {
    if (thread_.joinable())
        thread_.join();
    if (!good_)
        failure = failure_;
    return good_;
}

TImageFileWriter::TImageFileWriter(::burn_source* source, TSource kind, std::int64_t total)
    : source_(source), kind_(kind), total_(total) {}

burn::burn_source* TImageFileWriter::stream() const {
    return reinterpret_cast<burn::burn_source*>(source_);
}

void TImageFileWriter::run() {
    good_ = test_ ? copy() : reserve() && copy() && finishFile();
    if (!good_) {
        if (kind_ == TSource::IsoImage && stream()->version > 0 && stream()->cancel)
            stream()->cancel(stream()); // lets libisofs's own thread stop
        discardFile();
    }
    // Only now may another burn of the target start.
    lock_.reset();
    phase_.store(TPhase::Ended);
}

bool TImageFileWriter::reserve() {
    if (::fallocate(descriptor_, 0, 0, total_) == 0) {
        reserved_ = true;
        return true;
    }
    const int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        return true;
    failure_ = TBurnFailure{
        TBurnCode::SystemCallFailed, error,
        QStringLiteral("Cannot reserve %1 bytes for the image. fallocate(2) returned -1.").arg(total_)};
    return false;
}

bool TImageFileWriter::copy() {
    std::vector<unsigned char> block(kImageReadBlock);
    std::int64_t done = 0;
    while (done < total_) {
        if (cancelled_.load()) {
            failure_ = TBurnFailure{TBurnCode::NotPerformed, 0, QStringLiteral("The write was cancelled")};
            return false;
        }
        // libisofs ends the image short when asked for more than is left.
        const int wanted = static_cast<int>(std::min<std::int64_t>(kImageReadBlock, total_ - done));
        if (!waitForImage(wanted))
            continue;
        const int got = stream()->read_xt ? stream()->read_xt(stream(), block.data(), wanted)
                                          : stream()->read(stream(), block.data(), wanted);
        if (got != wanted) {
            failure_ = kind_ == TSource::IsoImage
                           ? isoFailure(static_cast<int>(ISO_WRITE_ERROR))
                           : TBurnFailure{TBurnCode::SystemCallFailed, got < 0 ? EIO : 0,
                                          QStringLiteral("The image file ended after %1 of %2 bytes")
                                              .arg(done + std::max(got, 0))
                                              .arg(total_)};
            return false;
        }
        if (descriptor_ >= 0 && !writeAll(block.data(), got))
            return false;
        done += got;
        done_.store(done);
        if (descriptor_ >= 0 && done - handedToDisc_ >= kWriteBackBytes) {
            ::sync_file_range(descriptor_, handedToDisc_, done - handedToDisc_, SYNC_FILE_RANGE_WRITE);
            handedToDisc_ = done;
        }
    }
    return true;
}

bool TImageFileWriter::waitForImage(int wanted) {
    if (kind_ != TSource::IsoImage)
        return !cancelled_.load();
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

bool TImageFileWriter::writeAll(const unsigned char* data, int count) {
    int written = 0;
    while (written < count) {
        const auto piece = static_cast<std::size_t>(std::min(kImageWritePiece, count - written));
        const ssize_t result = ::write(descriptor_, data + written, piece);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            const int error = result < 0 ? errno : ENOSPC;
            failure_ = TBurnFailure{TBurnCode::SystemCallFailed, error,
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

bool TImageFileWriter::openTemporary(const QString& folder, const QString& name, TBurnFailure& failure) {
    // 0666 as any new file: the umask decides, as it would for the image itself. A file of no
    // name is given one at the end through its /proc link, which must be there.
    if (::access("/proc/self/fd", X_OK) == 0) {
        descriptor_ = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        unnamed_ = descriptor_ >= 0;
    }
    int error = EEXIST;
    for (int attempt = 0; descriptor_ < 0 && attempt < 100 && error == EEXIST; ++attempt) {
        const QString temporary = TWriteGate::TemporaryName(folder, name);
        descriptor_ = ::open(QFile::encodeName(temporary).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = descriptor_ < 0 ? errno : 0;
        if (descriptor_ >= 0)
            temporary_ = temporary;
    }
    if (descriptor_ < 0) {
        failure = TBurnFailure{
            TBurnCode::SystemCallFailed, error,
            QStringLiteral("The folder %1 cannot take the image: %2").arg(folder, qt_error_string(error))};
        return false;
    }
    // Held while it is written: the next burn of the target leaves it alone.
    ::flock(descriptor_, LOCK_EX | LOCK_NB);
    return true;
}

bool TImageFileWriter::nameTemporary() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor_);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString temporary = TWriteGate::TemporaryName(folder_, QFileInfo(target_).fileName());
        error = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(temporary).constData(),
                         AT_SYMLINK_FOLLOW) == 0
                    ? 0
                    : errno;
        if (error == 0) {
            temporary_ = temporary;
            unnamed_ = false;
            return true;
        }
    }
    failure_ = TBurnFailure{TBurnCode::SystemCallFailed, error,
                            QStringLiteral("Cannot put the image in place of %1").arg(target_)};
    return false;
}

bool TImageFileWriter::finishFile() {
    // On the disc before it takes the target's name, as every writer's file is (see
    // platform/WriteGate.h): a power cut then leaves the earlier image or the new one, never
    // the new name over bytes that never reached the disc.
    phase_.store(TPhase::Syncing);
    int error = ::fdatasync(descriptor_) == 0 ? 0 : errno;
    // An image written over keeps its permissions; a new one has what the umask leaves.
    if (error == 0 && mode_ >= 0 && ::fchmod(descriptor_, static_cast<mode_t>(mode_)) != 0)
        error = errno;
    if (error == 0 && unnamed_ && !nameTemporary())
        return false;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        failure_ = TBurnFailure{TBurnCode::SystemCallFailed, error,
                                QStringLiteral("Cannot write the image to the disc")};
        return false;
    }
    QString reason;
    if (!TWriteGate::SyncAndRename(-1, temporary_, target_, reason)) {
        failure_ = TBurnFailure{TBurnCode::SystemCallFailed, errno,
                                QStringLiteral("Cannot put the image in place of %1").arg(target_)};
        return false;
    }
    temporary_.clear();
    return true;
}

void TImageFileWriter::discardFile() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.isEmpty())
        ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

} // namespace lvburn
