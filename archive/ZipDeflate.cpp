/*
 * Deflates a list of files on worker threads ahead of the one thread that writes them. Workers
 * claim jobs in list order under mutex_, read each file in 1 MiB pieces, compute its CRC-32 and
 * raw-deflate it into pooled blocks, then mark the slot done. Take blocks the writer until a given
 * slot is done, and Release returns that slot's blocks and listed bytes, which may let mayTake
 * admit further jobs. After a job fails, mayTake admits no new jobs. The destructor asks the
 * workers to stop and joins them.
 */
#include "archive/ZipDeflate.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// How much of a file a worker reads and deflates at a time; also how often it looks for a stop.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;

QString changedText(const QString& path, std::int64_t listed, std::int64_t now) {
    return QStringLiteral("The file \"%1\" changed while the archive was built: it had %2 bytes, then %3.")
        .arg(path)
        .arg(listed)
        .arg(now);
}

QString unreadableText(const QString& path, const QString& reason) {
    return QStringLiteral("The file \"%1\" could not be read: %2.").arg(path, reason);
}

// Reads up to size bytes, fewer only at the end of the file. -1 when a read fails.
std::int64_t readFully(int fd, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        // An interrupted read is retried instead of being reported as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Zero means end of file, so the count returned may be short.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// One worker's zlib stream, reset for each entry: a reset stream deflates exactly as a new one,
// and its memory is not made anew.
class TRawDeflate {
public:
    explicit TRawDeflate(int level) {
        // libzip's own parameters: raw DEFLATE (no zlib header or trailer), the largest window
        // and the largest memory level. Another memory level would give other bytes.
        ok_ =
            deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~TRawDeflate() {
        // Only a stream that deflateInit2 accepted is ended; when ok_ is false the worker fails
        // each entry instead of using the stream.
        if (ok_)
            deflateEnd(&stream_);
    }
    TRawDeflate(const TRawDeflate&) = delete;
    TRawDeflate& operator=(const TRawDeflate&) = delete;

    bool Ok() const { return ok_; }
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// Owns one descriptor and closes it when destroyed; a negative value, as from a failed open, is
// left alone.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

TZipDeflater::TZipDeflater(std::vector<TDeflateJob> jobs, int level, int threads, std::int64_t windowBytes)
    : level_(level), window_(windowBytes) {
    slots_.reserve(jobs.size());
    for (TDeflateJob& job : jobs)
        slots_.push_back({std::move(job), {}, false});
    // The worker count is capped by the job count: 8 threads for 3 jobs gives 3 workers, 0 threads
    // for 5 jobs gives 1, and no jobs gives none.
    const int count = std::min(std::max(1, threads), static_cast<int>(slots_.size()));
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

TZipDeflater::~TZipDeflater() {
    // The stop request wakes workers waiting on changed_, since their wait takes the stop token.
    for (std::jthread& worker : workers_)
        worker.request_stop();
    workers_.clear(); // joins
}

// Called with mutex_ held. With a window of 100, 80 bytes in flight and a 30-byte next job, it
// refuses unless that job is at or before writerAt_.
bool TZipDeflater::mayTake() const {
    // A failed job was already taken, so next_ is past failedAt_ and nothing more is started.
    if (next_ >= slots_.size() || next_ > failedAt_)
        return false;
    return next_ <= writerAt_ || inFlight_ + slots_[next_].Job.Size <= window_;
}

// Called by workers without the lock; the block is uninitialised and blocks_ owns it until the
// deflater is destroyed.
unsigned char* TZipDeflater::newBlock() {
    const std::lock_guard lock(mutex_);
    if (!freeBlocks_.empty()) {
        unsigned char* block = freeBlocks_.back();
        freeBlocks_.pop_back();
        return block;
    }
    blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kDeflateBlockBytes));
    return blocks_.back().get();
}

const TDeflatedEntry* TZipDeflater::Take(int index, const std::function<bool()>& stop) {
    const auto at = static_cast<std::size_t>(index);
    std::unique_lock lock(mutex_);
    // Naming the needed job lets mayTake admit it even when the window is full.
    writerAt_ = at;
    changed_.notify_all();
    while (!slots_[at].Done) {
        changed_.wait_for(lock, std::chrono::milliseconds(50));
        // With no stop callback the writer simply keeps waiting.
        if (slots_[at].Done || !stop)
            continue;
        // Asked without the lock: the question may run the caller's event loop.
        lock.unlock();
        const bool stopped = stop();
        lock.lock();
        // The slot stays pending; its worker keeps going and Release is not owed for it.
        if (stopped)
            return nullptr;
    }
    return &slots_[at].Entry;
}

void TZipDeflater::Release(int index) {
    {
        const std::lock_guard lock(mutex_);
        TSlot& slot = slots_[static_cast<std::size_t>(index)];
        freeBlocks_.insert(freeBlocks_.end(), slot.Entry.Blocks.begin(), slot.Entry.Blocks.end());
        slot.Entry.Blocks.clear();
        // This frees the pointer list itself, not only its contents.
        slot.Entry.Blocks.shrink_to_fit();
        inFlight_ -= slot.Job.Size;
        // max keeps writerAt_ from moving back when an earlier index is released late.
        writerAt_ = std::max(writerAt_, static_cast<std::size_t>(index) + 1);
    }
    changed_.notify_all();
}

void TZipDeflater::work(std::stop_token stop) {
    TRawDeflate deflater(level_);
    const auto input = std::make_unique_for_overwrite<unsigned char[]>(kReadBytes);
    for (;;) {
        std::size_t at = 0;
        {
            std::unique_lock lock(mutex_);
            // The wait returns false on a stop request; the predicate also lets a worker leave
            // once every job is taken.
            if (!changed_.wait(lock, stop, [this] { return next_ >= slots_.size() || mayTake(); }))
                return;
            if (next_ >= slots_.size())
                return;
            at = next_++;
            // The job's listed size counts against the window from now until Release.
            inFlight_ += slots_[at].Job.Size;
        }
        // The slot's job and entry are this worker's alone until it is marked done.
        const TDeflateJob& job = slots_[at].Job;
        TDeflatedEntry& entry = slots_[at].Entry;
        // Returning false lets each check end deflateIt with one statement.
        const auto failWith = [&entry](const QString& error) {
            entry.Error = error;
            return false;
        };
        const auto deflateIt = [&]() -> bool {
            if (!deflater.Ok())
                return failWith(unreadableText(job.Path, QStringLiteral("there is not enough memory")));
            std::int64_t size = 0;
            QString reason;
            const TDescriptor file(openRegularDescriptor(job.Path, size, reason));
            if (file.Fd() < 0)
                return failWith(unreadableText(job.Path, reason));
            if (size != job.Size)
                return failWith(changedText(job.Path, job.Size, size));
            ::posix_fadvise(file.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
            z_stream& z = deflater.Stream();
            // Resetting per entry keeps the output independent of earlier entries; avail_out of 0
            // makes the first pass fetch a block.
            deflateReset(&z);
            z.avail_out = 0;
            uLong crc = crc32_z(0, nullptr, 0);
            std::int64_t done = 0;
            for (bool last = false; !last;) {
                if (stop.stop_requested())
                    return failWith(QStringLiteral("Archiving \"%1\" was stopped.").arg(job.Path));
                // A 2.5 MiB file is read as 1, 1 and 0.5 MiB; an empty file reads 0 bytes, is last
                // at once and gets only Z_FINISH's output.
                const auto want = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(kReadBytes), job.Size - done));
                const std::int64_t got = readFully(file.Fd(), input.get(), want);
                if (got < 0)
                    return failWith(unreadableText(job.Path, QString::fromLocal8Bit(std::strerror(errno))));
                // A short read before the listed size means the file shrank while it was read.
                if (got < static_cast<std::int64_t>(want))
                    return failWith(changedText(job.Path, job.Size, done + got));
                done += got;
                last = done == job.Size;
                if (last) {
                    // A file that grew since it was listed would be archived cut short.
                    struct stat st {};
                    if (::fstat(file.Fd(), &st) != 0 || st.st_size != job.Size)
                        return failWith(changedText(job.Path, job.Size, st.st_size));
                }
                crc = crc32_z(crc, input.get(), static_cast<z_size_t>(got));
                z.next_in = input.get();
                z.avail_in = static_cast<uInt>(got);
                const int flush = last ? Z_FINISH : Z_NO_FLUSH;
                // Loops until deflate has consumed this piece, fetching a new block whenever the
                // current one is full.
                for (;;) {
                    if (z.avail_out == 0) {
                        entry.Blocks.push_back(newBlock());
                        z.next_out = entry.Blocks.back();
                        z.avail_out = static_cast<uInt>(kDeflateBlockBytes);
                    }
                    const int result = deflate(&z, flush);
                    if (result == Z_STREAM_ERROR)
                        return failWith(
                            unreadableText(job.Path, QStringLiteral("it could not be compressed")));
                    // Room left with all input consumed shows deflate has nothing pending for this
                    // piece; the last piece must reach Z_STREAM_END.
                    if (last ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
                        break;
                }
            }
            // total_out counts from the reset, so the last block holds total_out minus the full
            // blocks before it.
            entry.Size = static_cast<std::size_t>(z.total_out);
            entry.Crc = static_cast<std::uint32_t>(crc);
            return true;
        };
        bool ok = false;
        try {
            ok = deflateIt();
        } catch (const std::exception& e) {
            // A worker must not end the program (std::bad_alloc): the entry fails, and the writer
            // tells it.
            ok = failWith(unreadableText(job.Path, QString::fromLocal8Bit(e.what())));
        }
        {
            const std::lock_guard lock(mutex_);
            // A failed entry is marked done as well, so Take returns it and the writer reads its
            // Error.
            slots_[at].Done = true;
            if (!ok)
                failedAt_ = std::min(failedAt_, at);
        }
        // Notifying after the unlock wakes both the waiting writer and idle workers.
        changed_.notify_all();
    }
}
