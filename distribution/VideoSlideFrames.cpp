#include "distribution/VideoSlideFrames.h"

#include "compose/RenderSlide.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/Resample.h"
#include "player/ImageLoadThread.h"

#include <QBuffer>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace lvvideo {

QImage PicturePool::copy(const QImage& frame) {
    QImage picture;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            picture = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (picture.size() != frame.size() || picture.format() != frame.format() ||
        picture.bytesPerLine() != frame.bytesPerLine())
        return frame.copy();
    std::memcpy(picture.bits(), frame.constBits(), static_cast<std::size_t>(frame.sizeInBytes()));
    return picture;
}

QImage PicturePool::boxed(const QImage& frame, QSize size, QPoint at) {
    QImage picture;
    {
        std::lock_guard lock(mutex_);
        const auto free =
            std::find_if(free_.begin(), free_.end(), [size](const QImage& p) { return p.size() == size; });
        if (free != free_.end()) {
            picture = std::move(*free);
            free_.erase(free);
        }
    }
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        if (picture.isNull())
            return frame.copy();
        picture.fill(Qt::black);
    }
    const QRect area = QRect(at, frame.size()).intersected(picture.rect());
    const auto rowBytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(picture.scanLine(y) + std::size_t(area.left()) * 4,
                    frame.constScanLine(y - at.y()) + std::size_t(area.left() - at.x()) * 4, rowBytes);
    return picture;
}

void PicturePool::recycle(QImage picture) {
    if (picture.isNull() || !picture.isDetached())
        return;
    std::lock_guard lock(mutex_);
    if (free_.size() < keep_)
        free_.push_back(std::move(picture));
}

QString SlideFailure(int index, const std::exception& e) {
    return QStringLiteral("Slide %1 could not be made: %2")
        .arg(index + 1)
        .arg(QString::fromLocal8Bit(e.what()));
}

namespace {

// The bytes of slide's picture file as the picture thread reads them for the slide with the
// style sheet applied; returnValue is the thread's (0 when read).
QByteArray readPictureFile(TSlideShow& show, const TSlide& slide, int& returnValue) {
    auto request = std::make_unique<TSlide>(&show);
    request->ApplyStyleSheet(slide, show.StyleSheet, false);
    TImageLoadThread load(std::move(request), nullptr);
    returnValue = load.WaitFor();
    return std::move(load.Bytes());
}

QString unreadablePicture(int index, const QString& fileName) {
    return QStringLiteral("Slide %1: the picture %2 could not be read.").arg(index + 1).arg(fileName);
}

// A loader's failure, handed on to its slide.
struct LoadFailure : std::exception {
    explicit LoadFailure(QString t) : text(std::move(t)) {}
    const char* what() const noexcept override { return "the picture could not be loaded"; }
    QString text;
};

} // namespace

QString SlidePictureWarning(TSlideShow& show, int index) {
    const TSlide* slide = show.Slides().Slide(index);
    TSlide work(&show);
    work.ApplyStyleSheet(*slide, show.StyleSheet, false);
    if (!work.GetDisplayable() || work.FileName.isEmpty())
        return {};
    int returnValue = 0;
    readPictureFile(show, *slide, returnValue);
    return returnValue == 0 ? QString() : unreadablePicture(index, work.FileName);
}

// A slide on its way through the chain: composed, its run waiting, running or ended.
struct SlideFrameChain::Job {
    SlideFrames slide;
    QImage start;       // the frame it was composed over, which its run starts from
    QImage picture;     // composed
    QRegion region;     // what composition changed
    QImage lastPicture; // the show's LastPicture once it was composed
    std::unique_ptr<TTransition> styleSheetTransition; // a copy, when the slide takes the style sheet's
    std::vector<std::uint8_t> randomSet;
    bool waitForEnd = false; // the next slide waits for the frame the run really ends on
    std::atomic<bool> cancelled{false};
    // Guarded by the chain's mutex:
    QImage predicted;       // the frame the run is to end on, known from its first frame
    bool published = false; // predicted is set
    bool ended = false;     // Frames, Error and End are set
    std::deque<QImage> frames;

    TTransition& transition() {
        return styleSheetTransition ? *styleSheetTransition : slide.Work->Transition;
    }
};

// A slide's picture, read and placed ahead of composition: decoding and stretching a photograph
// costs more than composing it, and does not depend on what was shown before.
struct SlideFrameChain::Picture {
    bool loaded = false; // guarded by the chain's mutex
    QString failure;     // what failed the loader (the slide fails with it)
    bool read = false;   // the file was read (else composition reads it)
    int returnValue = 0; // the picture thread's
    QByteArray bytes;
    std::optional<TRenderedImage> image; // placed at the screen's size in the client area
};

std::uint32_t SlideFrameChain::SlideSeed(std::uint32_t Base, int Index) {
    return Base + static_cast<std::uint32_t>(Index) * 0x9E3779B9u;
}

SlideFrameChain::SlideFrameChain(TSlideShow& show, SlideFramesSettings settings,
                                 const std::atomic<bool>& abort, PicturePool& pool)
    : show_(show), settings_(std::move(settings)), abort_(abort), pool_(pool) {
    settings_.Threads = std::max(1, settings_.Threads);
    settings_.FramesAhead = std::max<std::size_t>(1, settings_.FramesAhead);
    if (settings_.Box.width() < settings_.Client.width() ||
        settings_.Box.height() < settings_.Client.height())
        settings_.Box = QSize(); // frames that do not fit are handed out as they are
    black_ = QImage(settings_.Client, QImage::Format_RGB32);
    black_.fill(Qt::black);
    previous_ = black_;
    waited_.assign(static_cast<std::size_t>(std::max(0, show_.Slides().Count())), false);
    for (int i = 0; i < settings_.Threads; ++i)
        workers_.emplace_back([this] { guarded([this] { work(); }); });
    for (int i = 0; i < loaderCount(); ++i)
        loaders_.emplace_back([this] { guarded([this] { prepare(); }); });
    chain_ = std::thread([this] { guarded([this] { chain(); }); });
}

SlideFrameChain::~SlideFrameChain() {
    stop();
}

// A thread's body: whatever it fails on outside a slide (no memory for its own records) ends the
// chain with the reason, which the consumer finds in failure() once next gives null.
template <class Body> void SlideFrameChain::guarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(mutex_);
            if (failure_.isEmpty())
                failure_ =
                    QStringLiteral("The video could not be made: %1").arg(QString::fromLocal8Bit(e.what()));
            stopped_ = true;
            ended_ = true;
        }
        changed_.notify_all();
        ready_.notify_all();
        room_.notify_all();
        work_.notify_all();
        load_.notify_all();
    }
}

QString SlideFrameChain::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool SlideFrameChain::stopping() const {
    return stopped_ || abort_.load();
}

void SlideFrameChain::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    ready_.notify_all();
    room_.notify_all();
    work_.notify_all();
    load_.notify_all();
    if (chain_.joinable())
        chain_.join();
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
    for (std::thread& t : loaders_)
        if (t.joinable())
            t.join();
}

// ---- Pictures loaded ahead ------------------------------------------------------------------

void SlideFrameChain::prepare() {
    const int count = show_.Slides().Count();
    // Slides loaded ahead of the one composed: one for each loader and the one the chain takes
    // next, which keeps the chain busy while the loaders work; more would only wait in memory.
    const int ahead = loaderCount() + 1;
    for (;;) {
        PicturePtr picture;
        int index = 0;
        {
            std::unique_lock lock(mutex_);
            load_.wait(lock,
                       [&] { return stopped_ || (loadNext_ < count && loadNext_ < composing_ + ahead); });
            if (stopped_)
                return;
            index = loadNext_++;
            picture = std::make_shared<Picture>();
            pictures_[index] = picture;
        }
        try {
            if (settings_.Probe)
                settings_.Probe("load", index);
            loadPicture(index, *picture);
        } catch (const std::exception& e) {
            picture->failure = SlideFailure(index, e);
        }
        {
            std::lock_guard lock(mutex_);
            picture->loaded = true;
        }
        changed_.notify_all();
    }
}

// What composition does before it draws: the picture file read by the picture thread, then
// loaded and placed for the slide rescaled to the screen's size in the client area.
void SlideFrameChain::loadPicture(int index, Picture& picture) {
    const TSlide* slide = show_.Slides().Slide(index);
    TSlide copy(&show_);
    copy.ApplyStyleSheet(*slide, show_.StyleSheet, false);
    if (!copy.GetDisplayable() || copy.FileName.isEmpty())
        return;
    picture.bytes = readPictureFile(show_, *slide, picture.returnValue);
    picture.read = true;
    const bool haveBytes = picture.returnValue == 0 && !picture.bytes.isEmpty();
    QBuffer stream(&picture.bytes);
    const bool open = haveBytes && stream.open(QIODevice::ReadOnly);
    copy.ScaleToScreen(settings_.Fit.width(), settings_.Fit.height());
    picture.image.emplace(copy, true, open ? &stream : nullptr);
}

// The picture loaded ahead for slide index, once loaded; null when none was (the chain then
// loads it itself).
SlideFrameChain::PicturePtr SlideFrameChain::takePicture(int index) {
    std::unique_lock lock(mutex_);
    composing_ = index;
    load_.notify_all();
    const auto at = pictures_.find(index);
    if (at == pictures_.end())
        return nullptr;
    PicturePtr picture = at->second;
    changed_.wait(lock, [&] { return stopped_ || picture->loaded; });
    pictures_.erase(pictures_.begin(), std::next(at));
    return picture->loaded ? picture : nullptr;
}

// ---- The chain ------------------------------------------------------------------------------

SlideFrameChain::JobPtr SlideFrameChain::compose(int index) {
    auto job = std::make_shared<Job>();
    job->slide.Index = index;
    job->start = previous_;
    const PicturePtr loaded = takePicture(index);
    if (loaded && !loaded->failure.isEmpty())
        throw LoadFailure(loaded->failure);
    if (settings_.Probe)
        settings_.Probe("compose", index);
    const TSlide* slide = show_.Slides().Slide(index);
    job->slide.Work = std::make_unique<TSlide>(&show_);
    TSlide& work = *job->slide.Work;
    work.ApplyStyleSheet(*slide, show_.StyleSheet, false);
    if (!work.GetDisplayable()) {
        // The frame shown stays; no transition.
        job->ended = true;
        job->slide.End = job->slide.Held = previous_;
        return job;
    }
    QByteArray bytes;
    bool haveBytes = false;
    if (!work.FileName.isEmpty()) {
        int returnValue = 0;
        if (loaded && loaded->read) {
            returnValue = loaded->returnValue;
            bytes = std::move(loaded->bytes);
        } else {
            if (settings_.Probe)
                settings_.Probe("load", index);
            bytes = readPictureFile(show_, *slide, returnValue);
        }
        haveBytes = returnValue == 0 && !bytes.isEmpty();
        if (returnValue != 0) {
            work.Captions.push_back(MissingPictureCaption(work.FileName, settings_.Fit.width()));
            job->slide.Warning = unreadablePicture(index, work.FileName);
        }
    }
    // Composed over what is shown now, as the player composes: an overlay slide keeps it.
    const QRect& fit = settings_.Fit;
    QImage canvas = previous_.copy(fit);
    QBuffer stream(&bytes);
    const bool open = haveBytes && stream.open(QIODevice::ReadOnly);
    if (loaded && loaded->image)
        work.RenderPreparedSlide(canvas, *loaded->image, rsDrawAll, &job->region);
    else
        work.RenderSlide(canvas, open ? &stream : nullptr, rsDrawAll, &job->region);
    if (work.Style_Sheet_Options.Contains(ssTransition)) {
        job->styleSheetTransition = std::make_unique<TTransition>();
        job->styleSheetTransition->Assign(show_.StyleSheet.Transition);
    }
    const TTransitionType type = job->transition().TransitionType();
    if (type == ttPan || fit == QRect(QPoint(0, 0), settings_.Client)) {
        job->picture = canvas;
    } else {
        // The show's screen lies inside the client area: the area and region move with it.
        job->picture = previous_.copy();
        QPainter(&job->picture).drawImage(fit.topLeft(), canvas);
        TRect& a = work.ChangedArea;
        if (a.Right != 0) {
            a.Left += fit.x();
            a.Right += fit.x();
            a.Top += fit.y();
            a.Bottom += fit.y();
        }
        job->region.translate(fit.topLeft());
    }
    job->lastPicture = show_.LastPicture();
    job->randomSet = show_.StyleSheet.RandomSet;
    // A zoom ends zoomed in and a pan where its travel stops: the next slide waits for them.
    const auto i = static_cast<std::size_t>(index);
    job->waitForEnd =
        type == ttZoom || type == ttPan || (i < settings_.WaitForEnd.size() && settings_.WaitForEnd[i]);
    return job;
}

// Hands over, in order, the slides whose start is certain: the first, and each whose predecessor
// ended on the frame it was composed over. When a run ended elsewhere, the slides composed after
// it are dropped, and the chain goes on from the frame it ended on, with the show's LastPicture
// as it was then.
void SlideFrameChain::confirm(std::deque<JobPtr>& pending, JobPtr& confirmed, int& next,
                              std::unique_lock<std::mutex>& lock) {
    while (!pending.empty()) {
        const JobPtr front = pending.front();
        if (confirmed) {
            if (!confirmed->ended)
                return;
            if (!(confirmed->slide.End == front->start)) {
                waited_[static_cast<std::size_t>(confirmed->slide.Index)] = true;
                for (const JobPtr& j : pending) {
                    j->cancelled = true;
                    const auto queued = std::find(runs_.begin(), runs_.end(), j);
                    if (queued != runs_.end()) {
                        runs_.erase(queued);
                        j->ended = true;
                    }
                }
                room_.notify_all();
                changed_.wait(lock, [&] {
                    return stopped_ || std::all_of(pending.begin(), pending.end(),
                                                   [](const JobPtr& j) { return j->ended; });
                });
                alive_ -= pending.size();
                pending.clear();
                previous_ = confirmed->slide.End;
                show_.SetLastPicture(confirmed->lastPicture);
                next = confirmed->slide.Index + 1;
                return;
            }
        }
        handed_.push_back(front);
        ready_.notify_all();
        confirmed = front;
        pending.pop_front();
    }
}

void SlideFrameChain::chain() {
    const int count = show_.Slides().Count();
    std::deque<JobPtr> pending; // composed, start not yet certain, in order
    JobPtr confirmed;           // the last slide handed over
    JobPtr awaiting;            // the last slide composed, until the frame it ends on is known
    int next = 0;
    // Composed slides not yet released: the runs at once and one more composed ahead, which a
    // worker takes as soon as a run ends.
    const std::size_t limit = static_cast<std::size_t>(settings_.Threads) + 1;
    std::unique_lock lock(mutex_);
    while (!stopping()) {
        confirm(pending, confirmed, next, lock);
        if (awaiting && awaiting->cancelled) {
            awaiting.reset(); // dropped: the chain goes on from an earlier slide
        } else if (awaiting) {
            if (!awaiting->ended && !(awaiting->published && !awaiting->waitForEnd)) {
                changed_.wait(lock);
                continue;
            }
            previous_ = awaiting->ended ? awaiting->slide.End : awaiting->predicted;
            awaiting.reset();
            ++next;
        }
        if (stopping() || (next >= count && pending.empty()))
            break;
        if (next < count && alive_ < limit) {
            lock.unlock();
            try {
                awaiting = compose(next);
            } catch (const std::exception& e) {
                // No memory for a picture, say: the slide fails and the consumer says so.
                const auto* load = dynamic_cast<const LoadFailure*>(&e);
                awaiting = std::make_shared<Job>();
                awaiting->slide.Index = next;
                awaiting->slide.Error = load ? load->text : SlideFailure(next, e);
                awaiting->slide.End = awaiting->slide.Held = awaiting->start = previous_;
                awaiting->ended = true;
            }
            lock.lock();
            ++alive_;
            pending.push_back(awaiting);
            if (!awaiting->ended) {
                runs_.push_back(awaiting);
                work_.notify_one();
            }
            continue;
        }
        changed_.wait(lock);
    }
    for (const JobPtr& j : pending)
        j->cancelled = true;
    ended_ = true;
    ready_.notify_all();
    room_.notify_all();
}

// ---- The runs -------------------------------------------------------------------------------

void SlideFrameChain::work() {
    for (;;) {
        JobPtr job;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return stopped_ || !runs_.empty(); });
            if (stopped_)
                return;
            job = runs_.front();
            runs_.pop_front();
        }
        try {
            if (settings_.Probe)
                settings_.Probe("run", job->slide.Index);
            run(*job);
        } catch (const std::exception& e) {
            // What the run failed on fails the slide; the consumer says so.
            {
                std::lock_guard lock(mutex_);
                if (!job->ended) {
                    job->slide.Error = SlideFailure(job->slide.Index, e);
                    job->slide.End = job->slide.Held = job->start;
                    job->ended = true;
                }
            }
            changed_.notify_all();
            ready_.notify_all();
        }
    }
}

void SlideFrameChain::run(Job& job) {
    TTransition& transition = job.transition();
    const TTransitionType type = transition.TransitionType();
    const QSize client = settings_.Client;
    // A zoom starts from the frame shown and zooms into the picture composed before it.
    QImage newPicture;
    QString error;
    try {
        newPicture = type == ttPan    ? job.picture
                     : type == ttZoom ? job.start
                                      : resamplePicture(job.picture, client.width(), client.height(),
                                                        ResampleFilter::Hermite);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    TTransitionRunContext context(SlideSeed(settings_.BaseSeed, job.slide.Index));
    context.LastPicture = job.lastPicture;
    transition.Region = job.region;
    QImage last;
    bool published = false;
    // The frame the run is to end on is fixed before it starts drawing, when it first asks
    // whether to stop: the chain may compose the next slide over it from then on.
    const auto publish = [&] {
        if (context.FinalFrame.isNull())
            return;
        std::lock_guard lock(mutex_);
        job.predicted = context.FinalFrame;
        job.published = published = true;
        changed_.notify_all();
    };
    const auto abortQuery = [&](TTransitionEffect&, bool& abort) {
        if (!published)
            publish();
        if (abort_.load() || job.cancelled.load() || stopped_.load())
            abort = true;
    };
    const QSize box = settings_.Box;
    const QPoint at((box.width() - client.width()) / 2, (box.height() - client.height()) / 2);
    const bool boxing = settings_.KeepFrames && !box.isEmpty();
    const auto frameWriter = [&](const QImage& frame, lvfx::FrameInfo) {
        if (!published)
            publish();
        QImage copy = boxing ? pool_.boxed(frame, box, at) : pool_.copy(frame);
        if (settings_.KeepFrames) {
            std::unique_lock lock(mutex_);
            room_.wait(
                lock, [&] { return stopped_ || job.cancelled || job.frames.size() < settings_.FramesAhead; });
            if (!stopped_ && !job.cancelled) {
                job.frames.push_back(copy);
                ready_.notify_all();
            }
        } else {
            pool_.recycle(std::move(last));
        }
        last = std::move(copy);
    };
    int frames = 0;
    try {
        if (error.isEmpty())
            frames = RunTransition(context, transition, newPicture, job.start, job.slide.Work.get(),
                                   abortQuery, job.randomSet, settings_.FramesPerSecond, frameWriter);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The frame shown after the slide, for the chain at the client size.
    const QImage end = last.isNull() ? job.start : boxing ? last.copy(QRect(at, client)) : last;
    if (end.isNull())
        throw std::bad_alloc();
    std::lock_guard lock(mutex_);
    job.slide.Frames = frames;
    job.slide.Error = error;
    job.slide.End = end;
    job.slide.Held = last.isNull() ? end : last;
    job.ended = true;
    changed_.notify_all();
    ready_.notify_all();
}

// ---- The consumer ---------------------------------------------------------------------------

SlideFrames* SlideFrameChain::next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return stopping() || !handed_.empty() || ended_; });
    if (stopping() || handed_.empty())
        return nullptr;
    JobPtr job = handed_.front();
    handed_.pop_front();
    taken_.push_back(job);
    return &job->slide;
}

SlideFrameChain::Job* SlideFrameChain::taken(const SlideFrames* slide) {
    for (const JobPtr& j : taken_)
        if (&j->slide == slide)
            return j.get();
    return nullptr;
}

bool SlideFrameChain::nextFrame(SlideFrames* slide, QImage& frame) {
    std::unique_lock lock(mutex_);
    Job* job = taken(slide);
    if (!job)
        return false;
    ready_.wait(lock, [&] { return stopped_ || !job->frames.empty() || job->ended; });
    if (stopped_ || job->frames.empty())
        return false;
    frame = std::move(job->frames.front());
    job->frames.pop_front();
    room_.notify_all();
    return true;
}

void SlideFrameChain::finish(SlideFrames* slide) {
    std::unique_lock lock(mutex_);
    Job* job = taken(slide);
    if (job)
        ready_.wait(lock, [&] { return stopped_ || job->ended; });
}

void SlideFrameChain::release(SlideFrames* slide) {
    {
        std::lock_guard lock(mutex_);
        const auto at = std::find_if(taken_.begin(), taken_.end(),
                                     [slide](const JobPtr& j) { return &j->slide == slide; });
        if (at == taken_.end())
            return;
        taken_.erase(at);
        --alive_;
    }
    changed_.notify_all();
}

std::vector<bool> SlideFrameChain::waitedForEnd() const {
    std::lock_guard lock(mutex_);
    return waited_;
}

} // namespace lvvideo
