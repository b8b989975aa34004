#pragma once

// The slides of a show as the video generator renders them, several transitions at once.
//
// Each slide is composed over the frame shown before it (an overlay slide keeps what is shown)
// and brought in by its transition, which starts from that frame. Composition follows the show's
// order on one thread (it keeps the show's LastPicture, which a zoom spacer zooms into), but the
// transitions run on worker threads, several slides at once. A slide's transition need not end
// before the next slide is composed: nearly every transition ends on the frame it was given to
// end on (the new picture laid into the frame shown), which the run knows from its first frame,
// so the next slide is composed over that frame at once. When a run ends on another frame (a zoom
// ends zoomed in, a pan where its travel stops, a shape that passes through), the slides composed
// after it over the wrong frame are dropped and composed again over the frame it really ended on;
// a later pass given those slides (waitedForEnd) waits for their ends instead. So the frames, the
// random choices and the counts are exactly those of composing and running one slide after
// the other.
//
// Private to the video generator. Threads: the chain composes on a thread of its own and runs the
// transitions on its workers; one consumer thread takes the slides in order (next, nextFrame or
// finish, release). The show must not change while a chain exists; the chain writes its
// LastPicture. Stop (or the destructor) ends and joins every thread.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TSlide;
class TSlideShow;

namespace lvvideo {

// Pictures handed back once nothing needs them any more, so that a new frame is copied into
// memory already in use rather than into fresh pages: a show makes hundreds of frames, and fresh
// pages for each cost more than the copy. Any thread.
class PicturePool {
public:
    explicit PicturePool(std::size_t keep) : keep_(keep) {}

    // A copy of the frame, made in a picture of its size and format when one is free.
    QImage copy(const QImage& frame);
    // The frame laid at `at` into a black picture of `size` (made in a free picture of that size,
    // whose border is still black: frames of one size are laid at one place).
    QImage boxed(const QImage& frame, QSize size, QPoint at);
    // Takes a picture back when nothing else holds it any more.
    void recycle(QImage picture);

private:
    std::mutex mutex_;
    std::vector<QImage> free_; // guarded by mutex_
    std::size_t keep_;
};

// How a chain renders.
struct SlideFramesSettings {
    QRect Fit;                  // where the show's screen lies in the client area
    QSize Client;               // slides are rendered at this size
    int FramesPerSecond = 25;   // of the transitions
    std::uint32_t BaseSeed = 0; // slide i's transition runs from SlideSeed(BaseSeed, i)
    int Threads = 1;            // transitions run at once
    // Hand every frame to the consumer (nextFrame); else the runs only count them.
    bool KeepFrames = false;
    // With KeepFrames: the frames are handed out laid in the middle of a black picture of this
    // size (none: as they are).
    QSize Box;
    // Frames a run may have rendered ahead of the consumer.
    std::size_t FramesAhead = 2;
    // Slides whose ends a chain found to differ from what their runs were to end on: the next
    // slide waits for the end.
    std::vector<bool> WaitForEnd;
    // For tests: called on each thread as it starts on a slide ("load", "compose", "run"), where
    // a test throws what a real failure there would (std::bad_alloc).
    std::function<void(const char* stage, int index)> Probe;
};

// What a thread of the chain reports when it fails on slide `index` (no memory for a picture,
// say): the slide, then what failed.
QString SlideFailure(int index, const std::exception& e);

// What composition warns of for slide `index` (style sheet applied, displayable, with a picture
// file): its file read as composition reads it, the warning when it cannot be (empty when read).
// For a count that composes nothing. Any thread.
QString SlidePictureWarning(TSlideShow& show, int index);

// One slide as the consumer receives it.
struct SlideFrames {
    int Index = 0;
    std::unique_ptr<TSlide> Work; // the style-sheet-applied slide as composed
    QString Warning;              // its picture could not be read
    // Once the run ended (nextFrame gave false, or finish returned):
    int Frames = 0; // of its transition
    QString Error;  // what ended the run or failed the slide, when something did (the video fails)
    QImage End;     // the frame shown after the slide
    QImage Held;    // the same as the frames are handed out (in the box)
};

class SlideFrameChain {
public:
    SlideFrameChain(TSlideShow& show, SlideFramesSettings settings, const std::atomic<bool>& abort,
                    PicturePool& pool);
    ~SlideFrameChain();
    SlideFrameChain(const SlideFrameChain&) = delete;
    SlideFrameChain& operator=(const SlideFrameChain&) = delete;

    // The frame shown before the first slide: black, at the client size.
    const QImage& first() const { return black_; }

    // The next slide in the show's order, once the frame it starts from is certain; null after
    // the last slide, and when the generation is aborted or the chain stopped.
    SlideFrames* next();
    // KeepFrames: the slide's next frame; false once its run has ended.
    bool nextFrame(SlideFrames* slide, QImage& frame);
    // Waits until the slide's run has ended.
    void finish(SlideFrames* slide);
    // The consumer is done with the slide.
    void release(SlideFrames* slide);
    // Ends every run and thread; next gives null from then on.
    void stop();

    // Once next gave null: what failed the chain outside its slides, which then ended early
    // (empty when nothing did).
    QString failure() const;

    // Once next gave null after the last slide: the slides whose runs ended on another frame
    // than the one they were to end on (for the next pass's WaitForEnd).
    std::vector<bool> waitedForEnd() const;

    // The seed slide Index's transition runs from, for the video's seed Base.
    static std::uint32_t SlideSeed(std::uint32_t Base, int Index);

private:
    struct Job;
    using JobPtr = std::shared_ptr<Job>;
    struct Picture;
    using PicturePtr = std::shared_ptr<Picture>;

    void chain();
    void prepare();
    void loadPicture(int index, Picture& picture);
    PicturePtr takePicture(int index);
    void work();
    void run(Job& job);
    JobPtr compose(int index);
    void confirm(std::deque<JobPtr>& pending, JobPtr& confirmed, int& next,
                 std::unique_lock<std::mutex>& lock);
    Job* taken(const SlideFrames* slide); // under mutex_
    bool stopping() const;
    template <class Body> void guarded(Body&& body);
    int loaderCount() const { return std::max(1, settings_.Threads / 2); }

    TSlideShow& show_;
    SlideFramesSettings settings_;
    const std::atomic<bool>& abort_;
    PicturePool& pool_;
    QImage black_;
    QImage previous_; // the chain thread's: the frame the next slide is composed over

    mutable std::mutex mutex_;
    std::condition_variable
        changed_; // the chain waits: a run published its end, ended, or a slide was released
    std::condition_variable ready_; // the consumer waits: a slide handed over, a frame, a run ended
    std::condition_variable room_;  // a run waits for room among its frames ahead
    std::condition_variable work_;  // the workers wait for a run
    std::condition_variable load_;  // the picture loaders wait for a slide to load
    // All guarded by mutex_:
    std::deque<JobPtr> runs_;            // composed, waiting for a worker
    std::deque<JobPtr> handed_;          // certain, not yet taken by the consumer
    std::vector<JobPtr> taken_;          // with the consumer
    std::size_t alive_ = 0;              // composed and not yet released
    std::vector<bool> waited_;           // per slide
    std::map<int, PicturePtr> pictures_; // loading or loaded ahead of composition, by slide
    int loadNext_ = 0;                   // the next slide to load
    int composing_ = 0;                  // the slide the chain composes next
    std::atomic<bool> stopped_{false};   // written under mutex_, read by the runs' abort checks too
    bool ended_ = false;                 // the chain has handed over its last slide or given up
    QString failure_;                    // what failed a thread outside a slide

    std::vector<std::thread> workers_;
    std::vector<std::thread> loaders_;
    std::thread chain_;
};

} // namespace lvvideo
