#include "distribution/SlideJpegRenderer.h"

#include "compose/RenderSlide.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "platform/RegularFile.h"
#include "transitions/teZoom.h"

#include <QImage>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// How many slides per worker may be composed ahead of the caller.
constexpr int kLookaheadPerWorker = 3;
// A zoom spacer's picture is its zoom's last step, which every frame rate ends on: the fewest
// frames cost least.
constexpr int kZoomFramesPerSecond = 1;
// The picture a zoom spacer zooms into is made at most this many times the page's size, and of
// at most this many pixels (16 MB): a zoom of five, the deepest the designer makes, into the
// largest page at 96 dots per inch.
constexpr double kMaxZoomPictureScale = 8;
constexpr double kMaxZoomPicturePixels = 4 << 20;
// The JPEG decoders' working memory for progressive files, shared by the workers: two
// 24-megapixel photographs at once, or four of 12.
constexpr std::size_t kDecoderMemoryBytes = std::size_t{144} << 20;

} // namespace

TSlideJpegRenderer::TSlideJpegRenderer(std::vector<std::unique_ptr<TSlide>> slides, QSize size, int quality,
                                       int threads)
    : slides_(std::move(slides)), size_(size), quality_(quality), decoderMemory_(kDecoderMemoryBytes),
      results_(slides_.size()) {
    for (int i = 0; i < Count(); ++i) {
        if (runs_.empty() || drawsOwnBackground(i))
            runs_.push_back({i, i});
        else
            runs_.back().Last = i;
    }
    const int cores = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    const int count = std::min(cores, static_cast<int>(runs_.size()));
    lookahead_ = std::max(1, count) * kLookaheadPerWorker;
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

TSlideJpegRenderer::~TSlideJpegRenderer() {
    Stop();
    workers_.clear(); // joins
}

void TSlideJpegRenderer::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

// Whether the slide covers the whole picture with its background, so that what lay there before
// does not show: not for an overlay slide, one floating in, or a spacer (one that draws nothing,
// or one that zooms into the picture before it).
bool TSlideJpegRenderer::drawsOwnBackground(int index) const {
    const TSlide& slide = *slides_[static_cast<std::size_t>(index)];
    return slide.GetDisplayable() && !slide.Overlay && !slide.Spacer &&
           slide.Transition.TransitionType() != ttFloat;
}

std::optional<TSlideJpeg> TSlideJpegRenderer::Take(int index, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    auto& result = results_.at(static_cast<std::size_t>(index));
    if (!changed_.wait_for(lock, wait, [&] { return result.has_value(); }))
        return std::nullopt;
    std::optional<TSlideJpeg> taken = std::move(result);
    result.reset();
    taken_ = std::max(taken_, index + 1);
    lock.unlock();
    changed_.notify_all();
    return taken;
}

void TSlideJpegRenderer::work(std::stop_token stop) {
    for (;;) {
        TRun run{};
        {
            std::unique_lock lock(mutex_);
            const bool go = changed_.wait(lock, stop, [&] {
                return stopped_ || nextRun_ >= runs_.size() || runs_[nextRun_].First < taken_ + lookahead_;
            });
            if (!go || stopped_ || nextRun_ >= runs_.size())
                return;
            run = runs_[nextRun_++];
        }
        QImage canvas;
        for (int i = run.First; i <= run.Last; ++i) {
            TSlideJpeg result;
            try {
                result = compose(i, run.First, canvas);
            } catch (const std::exception& e) {
                // A worker must not end the program (std::bad_alloc for a huge picture): the
                // slide fails, and the caller tells it.
                result = {{},
                          QStringLiteral("Slide %1 cannot be composed: %2")
                              .arg(i + 1)
                              .arg(QString::fromLocal8Bit(e.what()))};
                canvas = QImage();
            }
            {
                const std::lock_guard lock(mutex_);
                results_[static_cast<std::size_t>(i)] = std::move(result);
                if (stopped_)
                    return;
            }
            changed_.notify_all();
        }
    }
}

// The picture a zoom spacer zooms into: the picture of the slide before it (composed at the page's
// size) made again from its file, larger by as much as the zoom enlarges it, so that the part the
// zoom ends on has about as many pixels as the rectangle it fills on the page. Stretched up from
// the page-sized picture instead, that part would be as blocky as the zoom is deep, where the
// player and the video, zooming at the screen's size, show it smooth. The spacer's zoom
// rectangle grows with the picture; border widths grow with it too, so the picture is the page's
// own, only finer.
QImage TSlideJpegRenderer::zoomPicture(const TSlide& before, TSlide& spacer) {
    const TPlacement& placed = before.Placement;
    const QSize page(placed.Width, placed.Height);
    const QRect zoomed =
        ZoomSourceRect(page, spacer.ZoomTarget, QPoint(spacer.ZoomOrigin.X, spacer.ZoomOrigin.Y));
    // The zoom ends with that part filling the picture's place inside its border.
    const int filled = page.width() - 2 * before.BorderWidth;
    double scale = zoomed.isEmpty() || filled <= zoomed.width() ? 1.0 : double(filled) / zoomed.width();
    scale = std::min(scale, kMaxZoomPictureScale);
    if (!page.isEmpty())
        scale = std::min(scale, std::sqrt(kMaxZoomPicturePixels / (double(page.width()) * page.height())));
    TSlide large;
    large.CopySlide(before, false, false, false);
    if (scale > 1) {
        const auto times = [scale](double value) { return std::lround(value * scale); };
        const auto int16 = [](long value) {
            return static_cast<std::int16_t>(
                std::clamp<long>(value, 1, std::numeric_limits<std::int16_t>::max()));
        };
        large.Placement.Width = int16(times(placed.Width));
        large.Placement.Height = int16(times(placed.Height));
        large.BorderWidth = static_cast<std::uint8_t>(std::min<long>(times(before.BorderWidth), 255));
        spacer.ZoomTarget = int16(times(zoomed.width()));
        spacer.ZoomOrigin.X = static_cast<int>(times(zoomed.x()));
        spacer.ZoomOrigin.Y = static_cast<int>(times(zoomed.y()));
    }
    return TRenderedImage(large, true, nullptr, TPictureDecode::AtPlacedSize, &decoderMemory_).Bitmap;
}

// A zoom spacer (slide index, in the run that starts at first) shows the picture before it as its
// zoom leaves it: zoomed into the last picture composed in the run, as the player shows it for the
// spacer's time.
void TSlideJpegRenderer::zoom(int index, int first, QImage& canvas) {
    TSlide& spacer = *slides_[static_cast<std::size_t>(index)];
    spacer.ScaleToScreen(size_.width(), size_.height());
    TTransitionRunContext context(static_cast<std::uint32_t>(index));
    // zoomPicture scales the spacer's rectangle with the picture it makes.
    const std::int16_t zoomTarget = spacer.ZoomTarget;
    const TPoint zoomOrigin = spacer.ZoomOrigin;
    for (int i = index - 1; i >= first && context.LastPicture.isNull(); --i) {
        const TSlide& before = *slides_[static_cast<std::size_t>(i)];
        if (!before.GetDisplayable() || before.FileName.isEmpty())
            continue;
        spacer.ZoomTarget = zoomTarget;
        spacer.ZoomOrigin = zoomOrigin;
        context.LastPicture = zoomPicture(before, spacer);
    }
    QImage last;
    RunTransition(context, spacer.Transition, canvas, canvas, &spacer, {}, {}, kZoomFramesPerSecond,
                  [&last](const QImage& frame, lvfx::FrameInfo) { last = frame.copy(); });
    if (!last.isNull())
        canvas = last;
}

// Composes slide index (of the run that starts at first) into canvas (a new black picture for
// the first slide of a run, the previous slide's picture for the others) and encodes it.
TSlideJpeg TSlideJpegRenderer::compose(int index, int first, QImage& canvas) {
    TSlide& slide = *slides_[static_cast<std::size_t>(index)];
    const QString name = QStringLiteral("slide %1").arg(index + 1);
    if (canvas.isNull()) {
        canvas = QImage(size_, QImage::Format_RGB32);
        if (canvas.isNull())
            return {{}, QStringLiteral("There is not enough memory to compose %1.").arg(name)};
        canvas.fill(Qt::black);
    }
    // Composition leaves out a picture it cannot load, as the player does; a picture that went
    // away since the export checked it is an error here instead, as the page would show less
    // than the show.
    if (slide.GetDisplayable() && !slide.FileName.isEmpty()) {
        QString reason;
        if (!isReadableRegularFile(slide.FileName, reason))
            return {
                {},
                QStringLiteral("The picture %1 of %2 cannot be read: %3.").arg(slide.FileName, name, reason)};
    }
    if (slide.Spacer && slide.GetDisplayable()) {
        zoom(index, first, canvas);
    } else if (slide.GetDisplayable() && !slide.FileName.isEmpty()) {
        // The picture is decoded at the size it is placed at on the page, from a copy of the
        // slide rescaled as composition rescales the slide itself.
        TSlide placed;
        placed.CopySlide(slide, false, false, false);
        placed.ScaleToScreen(canvas.width(), canvas.height());
        TRenderedImage picture(placed, true, nullptr, TPictureDecode::AtPlacedSize, &decoderMemory_);
        slide.RenderPreparedSlide(canvas, picture, rsDrawAll, nullptr);
    } else {
        slide.RenderSlide(canvas, nullptr, rsDrawAll, nullptr);
    }
    // A Pan slide's canvas grows; the picture keeps the size asked for.
    if (canvas.size() != size_)
        canvas = canvas.copy(QRect(QPoint(), size_));
    QString error;
    QByteArray jpeg = encodeJpeg(canvas, quality_, &error);
    if (jpeg.isEmpty())
        return {{}, QStringLiteral("The picture of %1 cannot be encoded: %2").arg(name, error)};
    return {std::move(jpeg), {}};
}
