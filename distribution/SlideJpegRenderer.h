#pragma once

// Composes slides into JPEG pictures of one size on every core, and hands them back in slide
// order. The web page export uses it for its one picture per slide.
//
// A slide that draws no background of its own (an overlay slide, one whose transition floats in,
// a spacer that shows nothing of its own or zooms into the picture before it) lies over the
// picture of the slide before it, exactly as one reused bitmap would give when the slides are
// composed one after the other. Such a slide and the slides it lies over form one run; runs are
// composed in parallel, each on one worker, in order. Workers keep at most a few runs ahead of the caller, so
// that a slow taker does not pile up pictures in memory.
//
// Pictures are decoded no larger than the page needs (a JPEG photograph of 6000 pixels at an
// eighth of its size, in the DCT domain), straight from the file as it is read, and the working
// memory of progressive JPEG files (their whole coefficient arrays, decoded small or not) comes
// from one budget shared by the workers: what the job holds is bounded by that budget, not by
// the number of cores or the size of the photographs.
//
// Ownership and threads: the renderer owns the slides it is given (copies made for the job, with
// the style sheet applied); each is touched by one worker only. The show they belong to (their
// OwnerShow, read for its screen size and preset captions) must outlive the renderer and stay
// unchanged meanwhile. The renderer itself is used from one thread (the GUI thread); the
// destructor stops the workers, waits for the slide each is composing, and gives the memory the
// job leaves behind back to the system (lvraster::JobMemory).

#include "platform/JpegCodec.h"
#include "transitions/FrameMemory.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QImage;
class TSlide;

struct TSlideJpeg {
    QByteArray Jpeg; // the JPEG file's bytes; empty when Error is set
    QString Error;   // a sentence naming the slide and what went wrong
};

class TSlideJpegRenderer {
public:
    // threads: how many workers; 0 for one per core.
    TSlideJpegRenderer(std::vector<std::unique_ptr<TSlide>> slides, QSize size, int quality, int threads = 0);
    ~TSlideJpegRenderer();
    TSlideJpegRenderer(const TSlideJpegRenderer&) = delete;
    TSlideJpegRenderer& operator=(const TSlideJpegRenderer&) = delete;

    int Count() const { return static_cast<int>(slides_.size()); }
    int Threads() const { return static_cast<int>(workers_.size()); }
    // The budget the workers' JPEG decoders share.
    const TJpegMemoryBudget& DecoderMemory() const { return decoderMemory_; }

    // The picture of slide index, once it is ready; waits at most wait for it. Take the slides in
    // order from 0, each once: the workers keep only so far ahead of the last one taken.
    std::optional<TSlideJpeg> Take(int index, std::chrono::milliseconds wait);

    // Workers finish the slide they are on and take no more.
    void Stop();

private:
    struct TRun {
        int First, Last; // slide indexes, inclusive
    };
    void work(std::stop_token stop);
    TSlideJpeg compose(int index, int first, QImage& canvas);
    void zoom(int index, int first, QImage& canvas);
    QImage zoomPicture(const TSlide& before, TSlide& spacer);
    bool drawsOwnBackground(int index) const;

    // First: the job's memory goes back to the system once the workers (last) have ended.
    lvraster::JobMemory jobMemory_;
    std::vector<std::unique_ptr<TSlide>> slides_;
    std::vector<TRun> runs_;
    QSize size_;
    int quality_;
    int lookahead_ = 0; // slides past the last one taken that workers may start on
    TJpegMemoryBudget decoderMemory_;

    std::mutex mutex_;
    std::condition_variable_any changed_; // a result came, a slide was taken, or stop
    // Guarded by mutex_:
    std::vector<std::optional<TSlideJpeg>> results_;
    std::size_t nextRun_ = 0;
    int taken_ = 0; // slides taken so far
    bool stopped_ = false;

    std::vector<std::jthread> workers_; // last: started once everything above is set
};
