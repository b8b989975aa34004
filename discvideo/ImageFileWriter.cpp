// Writing a disc image into a plain file, around libburn.

#include "discvideo/ImageFileWriter.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lvburn {

namespace {

constexpr int kImageReadBlock = 1 << 20;
constexpr int kImageWritePiece = 64 << 10;
// How long the writing thread waits for libisofs to fill the buffer further.
constexpr auto kImageFillWait = std::chrono::microseconds(500);

} // namespace

std::unique_ptr<TImageFileWriter> TImageFileWriter::Start(const QString& path, ::burn_source* source,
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

TImageFileWriter::~TImageFileWriter() {
    Cancel();
    if (thread_.joinable())
        thread_.join();
}

void TImageFileWriter::Buffer(unsigned& size, unsigned& free) const {
    std::size_t capacity = 0;
    std::size_t available = 0;
    if (iso_ring_buffer_get_status(source_, &capacity, &available) >= 0) {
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

TImageFileWriter::TImageFileWriter(int descriptor, ::burn_source* source, std::int64_t total)
    : descriptor_(descriptor), source_(source), total_(total) {}

burn::burn_source* TImageFileWriter::stream() const {
    return reinterpret_cast<burn::burn_source*>(source_);
}

void TImageFileWriter::run() {
    good_ = reserve() && copy() && finishFile();
    if (!good_ && stream()->version > 0 && stream()->cancel)
        stream()->cancel(stream()); // lets libisofs's own thread stop
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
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
        5, error,
        QStringLiteral("Cannot reserve %1 bytes for the image. fallocate(2) returned -1.").arg(total_)};
    return false;
}

bool TImageFileWriter::copy() {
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

bool TImageFileWriter::waitForImage(int wanted) {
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

bool TImageFileWriter::finishFile() {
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

} // namespace lvburn
