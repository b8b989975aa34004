#pragma once

// Re-encoding JPEG pictures at another quality, each written as a new file beside its source
// picture: the work of the JPEG quality dialog, without its window.
//
// A run spreads the pictures over worker threads (every core by default). Each worker reads and
// decodes a source picture and encodes it again; the encoded files are written in the order of
// the items, one after the other, each through the write gate (platform/WriteGate.h): a temporary
// file in the target's folder that is renamed over the target once all of it is on the disc, and
// never over a source picture of the run, a file of the program or anything but a regular file. So when a run
// ends early (Stop, or a picture that cannot be read or written) the items before that point are all written,
// none after it is, and no temporary file stays behind. Workers run at most a few pictures ahead of the
// writing, which bounds the memory a run holds.
//
// Threads: Start, Stop and the destructor on the owner's thread; Stop also from any other. The
// callbacks run on a worker thread, never two at once; they must not call back into the run.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One picture of a run: where its pixels come from and the file the result becomes.
struct TJpegRecompressItem {
    QString Source;
    QString Target;
};

// A source picture re-encoded: the new file's bytes, or why there are none.
struct TRecompressedJpeg {
    QByteArray Bytes;
    QString Error; // empty when Bytes holds the file
    bool Ok() const { return Error.isEmpty(); }
};

// Reads source (a regular file only), decodes it as a JPEG (turned upright by its Exif
// orientation) and encodes it at quality. Any thread.
TRecompressedJpeg RecompressJpeg(const QString& source, int quality);

// How a run ended.
enum class TJpegRunEnd {
    Running,
    Done,        // every item is written
    Stopped,     // Stop came first; the items before Written() are written
    LoadFailed,  // the item at Written() could not be read, decoded or encoded
    WriteFailed, // the item at Written() could not be written
};

class TJpegRecompressRun {
public:
    // threads 0: one for each core.
    TJpegRecompressRun(std::vector<TJpegRecompressItem> items, int quality, int threads = 0);
    // Stops the run and waits for its workers.
    ~TJpegRecompressRun();
    TJpegRecompressRun(const TJpegRecompressRun&) = delete;
    TJpegRecompressRun& operator=(const TJpegRecompressRun&) = delete;

    // Told after each item is written, with the number written so far.
    std::function<void(int written)> OnWritten;
    // Told once, when the run has ended (End() is then no longer Running).
    std::function<void()> OnFinished;

    void Start();
    // No new picture is started; pictures being encoded are dropped, a file being written is
    // finished. The run then ends as Stopped (unless it had already ended).
    void Stop();
    // Waits until the run has ended.
    void Wait();

    int Count() const { return static_cast<int>(items_.size()); }
    const TJpegRecompressItem& Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    int Quality() const { return quality_; }
    // Items 0 .. Written() - 1 are on the disc.
    int Written() const;
    TJpegRunEnd End() const;
    // For LoadFailed and WriteFailed: the reason, in the system's or the decoder's words.
    QString Error() const;

private:
    void work();
    // Writes the encoded items that are next in order; the caller holds lock and gives it up
    // while a file is written.
    void writeInOrder(std::unique_lock<std::mutex>& lock);
    // Ends the run (under the lock) unless it has ended; false when it had.
    bool finish(TJpegRunEnd end, const QString& error);

    const std::vector<TJpegRecompressItem> items_;
    const int quality_;
    const int threadCount_;
    QStringList sourceFiles_; // the sources, which the write gate never lets a target replace
    std::atomic<bool> stopRequested_{false};
    std::vector<std::jthread> workers_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<TRecompressedJpeg>> encoded_; // guarded by mutex_
    int nextItem_ = 0;                                      // the next to encode; guarded by mutex_
    int written_ = 0;                                       // guarded by mutex_
    bool writing_ = false;                                  // a worker writes; guarded by mutex_
    int activeWorkers_ = 0;                                 // guarded by mutex_
    TJpegRunEnd end_ = TJpegRunEnd::Running;                // guarded by mutex_
    QString error_;                                         // guarded by mutex_
};
