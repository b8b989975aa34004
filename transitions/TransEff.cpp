#include "transitions/TransEff.h"

#include "base/Random.h"
#include "transitions/RasterKit.h"
#include "transitions/TransEffInput.h"
#include "transitions/teRender.h"

#include <QWidget>

#include <cmath>

namespace {

bool g_transitionBusy = false;

// Calls f for the parts of `rect` outside `excluded`.
template <class F> void forEachPartOutside(const QRect& rect, const QRect& excluded, F&& f) {
    const QRect ex = excluded.intersected(rect);
    if (ex.isEmpty()) {
        if (!rect.isEmpty())
            f(rect);
        return;
    }
    const int left = rect.x(), right = rect.x() + rect.width();
    const int top = rect.y(), bottom = rect.y() + rect.height();
    const int exRight = ex.x() + ex.width(), exBottom = ex.y() + ex.height();
    const QRect parts[] = {
        lvraster::ltrb(left, top, right, ex.y()), lvraster::ltrb(left, exBottom, right, bottom),
        lvraster::ltrb(left, ex.y(), ex.x(), exBottom), lvraster::ltrb(exRight, ex.y(), right, exBottom)};
    for (const QRect& p : parts)
        if (!p.isEmpty())
            f(p);
}

// The part `area` of a whole frame as a picture of `size` (black where the frame ends).
QImage areaOf(const QImage& frame, const QRect& area) {
    // Black only where the frame does not reach; every other pixel is copied once.
    const bool covered = !frame.isNull() && frame.rect().contains(area);
    QImage part = newFramePicture(area.width(), area.height(), !covered);
    if (!frame.isNull())
        lvraster::copyRect(part, QPoint(0, 0), frame, area);
    return part;
}

// An off-screen run's look of `area` of the caller's picture: the picture itself, shared, when the
// area is all of it (a run never writes into its looks, so the frame is not copied; should one
// write, QImage gives it a copy of its own first), else a copy as areaOf makes it.
QImage lookOf(const QImage& frame, const QRect& area) {
    if (!frame.isNull() && frame.format() == QImage::Format_RGB32 && frame.rect() == area)
        return frame;
    return areaOf(frame, area);
}

QImage asRgb32(const QImage& image) {
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

bool TransitionBusy() {
    return g_transitionBusy;
}

// ---- TFCDirtyRects -------------------------------------------------------------------------------

void TFCDirtyRects::Add(const QRect& Rect) {
    if (!Clip) {
        rects_.push_back(Rect);
        return;
    }
    const QRect r = Rect.intersected(Bounds);
    if (!r.isEmpty())
        rects_.push_back(r);
}

QRect TFCDirtyRects::boundingRect() const {
    QRect all;
    for (const QRect& r : rects_)
        all |= r;
    return all;
}

// ---- The off-screen run --------------------------------------------------------------------------

struct TTransitionEffect::OffScreenRun {
    QImage background; // the whole old frame (null without one)
    QImage newImage;   // the whole new frame
    TTEFrameEvent onFrame;
    int framesPerSecond = 0;
    QImage canvas;      // what a viewer would see of the area
    QImage frameOutput; // the whole frame handed out: the background with the area pasted in
    double lastFrameTimeMs = 0.0;
    int frames = 0; // frames counted in the run
    int lastPass = 1;
};

// ---- Construction and properties -------------------------------------------------------------------

TTransitionEffect::TTransitionEffect()
    : pass2Options_(std::make_unique<TTEPass2OptionsType>()), clock_(&lvfx::EngineClock::steady()) {
    abortChrono_.setClock(clock_);
}

TTransitionEffect::~TTransitionEffect() {
    Unprepare();
}

void TTransitionEffect::setEnabled(bool value) {
    const bool was = enabled_;
    enabled_ = value;
    if (was && !value)
        Unprepare();
}

void TTransitionEffect::setPass2Options(std::unique_ptr<TTEPass2OptionsType> options) {
    if (options)
        pass2Options_ = std::move(options);
}

QString TTransitionEffect::Version() const {
    return TransEffVersion();
}

void TTransitionEffect::setDirection(TTEEffectDirection value) {
    if (allowedDirections_.contains(value))
        direction_ = value;
}

void TTransitionEffect::setClock(lvfx::EngineClock* clock) {
    clock_ = clock ? clock : &lvfx::EngineClock::steady();
    abortChrono_.setClock(clock_);
}

std::vector<lvfx::WaitingInput> TTransitionEffect::WaitingInput() const {
    return input_ ? input_->waitingInput() : std::vector<lvfx::WaitingInput>{};
}

TTEEffectDirection TTransitionEffect::OppositeDirection(TTEEffectDirection direction) const {
    switch (direction) {
    case tedRight:
        return tedLeft;
    case tedLeft:
        return tedRight;
    case tedDown:
        return tedUp;
    case tedUp:
        return tedDown;
    case tedDownRight:
        return tedUpLeft;
    case tedUpLeft:
        return tedDownRight;
    case tedDownLeft:
        return tedUpRight;
    case tedUpRight:
        return tedDownLeft;
    case tedIn:
        return tedOut;
    case tedOut:
        return tedIn;
    case tedNone:
    case tedRandom:
        break;
    }
    return direction;
}

void TTransitionEffect::Assign(const TTransitionEffect& Source) {
    milliseconds_ = Source.milliseconds_;
    pass2Options_->Assign(*Source.pass2Options_);
    passSetting_ = Source.passSetting_;
    forceRendering_ = Source.forceRendering_;
    assumeObscured_ = Source.assumeObscured_;
    forceCapture_ = Source.forceCapture_;
    clientCoordinates_ = Source.clientCoordinates_;
    setEnabled(Source.enabled_);
    flickerFreeWhenDisabled_ = Source.flickerFreeWhenDisabled_;
    setDirection(Source.direction_);
    reversed_ = Source.reversed_;
    abortOnClick_ = Source.abortOnClick_;
    abortOnEscape_ = Source.abortOnEscape_;
}

// ---- Derived rules -------------------------------------------------------------------------------

int TTransitionEffect::PassCount() const {
    // Every screen is 32 bits deep: a palette-dependent setting runs one pass.
    return passSetting_ == teTwoPasses ? 2 : 1;
}

bool TTransitionEffect::IsReversed() const {
    const bool firstOfTwo = firstPassOfTwo_ && pass2Options_->Reversed && SupportsTwoPasses();
    return reversed_ != firstOfTwo;
}

TTEEffectDirection TTransitionEffect::EffectiveDirection() const {
    return IsReversed() ? OppositeDirection(direction_) : direction_;
}

bool TTransitionEffect::IsAreaObscured() const {
    if (!control_)
        return false;
    if (assumeObscured_)
        return true;
    return IsWindowAreaObscured(control_, overlay_, screenRect_);
}

// ---- Preparing -----------------------------------------------------------------------------------

bool TTransitionEffect::Prepare(QWidget* Control, const QRect& Rect) {
    if (prepared_)
        Unprepare();
    if (!showRenderWindow(Control, Rect))
        return false;
    prepared_ = true;
    g_transitionBusy = true;
    driver_ = Driver::OnScreen;
    try {
        takeOldImage();
    } catch (...) {
        Unprepare();
        throw;
    }
    return prepared_;
}

bool TTransitionEffect::showRenderWindow(QWidget* control, const QRect& rect) {
    if (overlay_)
        removeRenderWindow();
    if (!CanRun() || g_transitionBusy || !control || rect.isEmpty())
        return false;
    // A hidden control gives way to its parent, which shows what lies there.
    QRect r = rect;
    QWidget* c = control;
    while (!c->isVisible() && !c->isWindow() && c->parentWidget()) {
        r.translate(c->pos());
        c = c->parentWidget();
    }
    if (!c->isVisible())
        return false;
    requestedRect_ = rect;
    controlRect_ = r;
    screenRect_ = QRect(c->mapToGlobal(r.topLeft()), r.size());
    control_ = c;
    areaSize_ = r.size();

    // The old look, taken before the overlay covers it; the overlay then shows exactly that.
    QImage oldLook =
        RenderControl(c, QRect(r.topLeft(), QSize(AlignedWidth(r.width()), r.height())), nullptr);
    overlaySurface_ = newFramePicture(r.width(), r.height());
    lvraster::copyRect(overlaySurface_, QPoint(0, 0), oldLook, QRect(0, 0, r.width(), r.height()));
    capturedOldLook_ = std::move(oldLook);

    auto* overlay = new TTERenderWindow(c); // owned by the control, deleted by removeRenderWindow
    overlay_ = overlay;
    overlay->setCursor(c->cursor());
    overlay->setSurface(&overlaySurface_);
    overlay->setGeometry(r);
    overlay->raise();
    overlay->show();
    return true;
}

void TTransitionEffect::takeOldImage() {
    if (enabled_ && NeedsSourceImage() && capturedOldLook_)
        sourceImage_ = std::move(*capturedOldLook_);
    capturedOldLook_.reset();
}

bool TTransitionEffect::PrepareOffScreen(const QRect& Rect) {
    if (prepared_)
        Unprepare();
    if (overlay_)
        removeRenderWindow();
    if (!CanRun() || Rect.isEmpty())
        return false;
    requestedRect_ = Rect;
    controlRect_ = QRect(QPoint(0, 0), Rect.size());
    screenRect_ = QRect();
    areaSize_ = Rect.size();
    prepared_ = true;
    driver_ = Driver::OffScreen;
    return true;
}

void TTransitionEffect::Unprepare() {
    if (prepared_) {
        sourceImage_.reset();
        pass2Image_.reset();
        destinationImage_.reset();
        prepared_ = false;
        if (driver_ == Driver::OnScreen)
            g_transitionBusy = false;
    }
    capturedOldLook_.reset();
    removeRenderWindow();
    driver_ = Driver::None;
}

void TTransitionEffect::removeRenderWindow() {
    windowRegion_.reset();
    if (TTERenderWindow* overlay = overlay_.data()) {
        // Clicks that landed on the overlay belong to the control under it.
        if (input_ && control_)
            input_->retarget(overlay, control_, overlay->pos());
        overlay->setSurface(nullptr);
        delete overlay;
    }
    overlay_ = nullptr;
    control_ = nullptr;
    overlaySurface_ = QImage();
}

void TTransitionEffect::CreatePass2Image() {
    if (!enabled_ || !prepared_ || PassCount() != 2)
        return;
    const QSize size(AlignedWidth(areaSize_.width()), areaSize_.height());
    if (pass2Options_->UseSolidColor) {
        pass2Image_ = CreateSolidBitmap(control_, size.width(), size.height(), pass2Options_->SolidColor);
        return;
    }
    // The control as it looks now (off screen: what the area shows when the run starts).
    if (driver_ == Driver::OnScreen && control_)
        pass2Image_ = RenderControl(control_, QRect(controlRect_.topLeft(), size), overlay_);
    else if (offScreen_)
        pass2Image_ = lookOf(offScreen_->newImage, QRect(requestedRect_.topLeft(), size));
}

QImage TTransitionEffect::renderNewLook() const {
    const QSize size(AlignedWidth(areaSize_.width()), areaSize_.height());
    if (offScreen_)
        return lookOf(offScreen_->newImage, QRect(requestedRect_.topLeft(), size));
    return RenderControl(control_, QRect(controlRect_.topLeft(), size), overlay_);
}

QImage TTransitionEffect::renderOldLookNow() const {
    const QSize size(AlignedWidth(areaSize_.width()), areaSize_.height());
    if (offScreen_)
        return lookOf(offScreen_->background, QRect(requestedRect_.topLeft(), size));
    // The overlay still shows the old look.
    return areaOf(overlaySurface_, QRect(QPoint(0, 0), size));
}

// ---- Abort checks and frames ---------------------------------------------------------------------

void TTransitionEffect::CheckAbort(bool Throttled) {
    if (aborted_ || (!abortOnClick_ && !abortOnEscape_ && !OnAbortQuery))
        return;
    if (Throttled && abortChrono_.Milliseconds() <= abortCheckInterval_)
        return;
    if (input_)
        input_->pump();
    if (abortOnClick_)
        aborted_ = input_ && overlay_ && input_->takeLeftPressOn(overlay_);
    // Other keys stay queued for after the run: nothing the user typed is lost.
    if (!aborted_ && abortOnEscape_)
        aborted_ = input_ && input_->takeKeyPress(Qt::Key_Escape);
    if (!aborted_ && OnAbortQuery)
        OnAbortQuery(*this, aborted_);
    abortChrono_.Reset();
    abortChrono_.Start();
}

void TTransitionEffect::FlushDirtyRects(bool WholeFrame) {
    const QRect whole(QPoint(0, 0), runSize_);
    // Off screen nobody looks at the canvas while a pass runs: the frames are handed out from the
    // frame picture, and the pass ends by putting its last picture on the canvas. Copying every
    // frame there would cost most of a frame's memory traffic for nothing.
    const bool canvasUnseen = offScreen_ && FrameBitmap && FrameBitmap != runCanvas_;
    if (runCanvas_ && !canvasUnseen) {
        QRect shown;
        if (flushFrames_ && FrameBitmap) {
            const QRect excluded = WholeFrame ? QRect() : ExcludedRect;
            auto copyPart = [&](const QRect& rect) {
                const QRect r = rect.intersected(whole);
                forEachPartOutside(r, excluded, [&](const QRect& part) {
                    lvraster::copyRect(*runCanvas_, part.topLeft(), *FrameBitmap, part);
                });
                shown |= r;
            };
            if (!WholeFrame && DirtyRects && DirtyRects->Count() > 1) {
                for (int i = 0; i < DirtyRects->Count(); ++i)
                    copyPart(DirtyRects->Get(i));
            } else {
                copyPart(WholeFrame || UpdateRect.isEmpty() ? whole : UpdateRect);
            }
        } else if (DirtyRects && DirtyRects->Count() > 1) {
            // The effect drew straight onto the canvas.
            shown = DirtyRects->boundingRect();
        } else {
            shown = UpdateRect.isEmpty() ? whole : UpdateRect;
        }
        presentCanvas(shown.intersected(whole));
    }
    PreviousUpdateRect = UpdateRect;
    PreviousExcludedRect = ExcludedRect;
    UpdateRect = QRect();
    ExcludedRect = QRect();
    if (DirtyRects && DirtyRects->AutoClear)
        DirtyRects->Clear();
}

void TTransitionEffect::presentCanvas(const QRect& area) {
    if (offScreen_ || area.isEmpty() || !overlay_ || !overlay_->isVisible())
        return;
    // Paints the overlay and hands the backing store to the display server at once; the pump lets
    // the server's side of the connection run and input reach the run's queue.
    overlay_->repaint(area);
    if (input_)
        input_->pump();
}

void TTransitionEffect::handOutFrame(TTETransitionData& Data, const QImage& frame,
                                     const lvfx::FrameInfo& info) {
    if (!offScreen_ || !Data.OnFrame)
        return;
    OffScreenRun& run = *offScreen_;
    lvfx::FrameInfo out = info;
    out.index = framesHandedOut_;
    // An area that is the whole frame needs no background: the picture is handed out as it is.
    if (requestedRect_ == QRect(QPoint(0, 0), run.newImage.size()) && frame.size() == areaSize_) {
        ++framesHandedOut_;
        run.lastFrameTimeMs = out.timeMs;
        Data.OnFrame(frame, out);
        return;
    }
    if (run.frameOutput.isNull()) {
        run.frameOutput = run.background.isNull()
                              ? newFramePicture(run.newImage.width(), run.newImage.height())
                              : run.background.copy();
    }
    lvraster::copyRect(run.frameOutput, requestedRect_.topLeft(), frame, QRect(QPoint(0, 0), areaSize_));
    ++framesHandedOut_;
    run.lastFrameTimeMs = out.timeMs;
    Data.OnFrame(run.frameOutput, out);
}

void TTransitionEffect::addVirtualTime(double ms) {
    passStartMs_ += ms;
}

// ---- Runs ----------------------------------------------------------------------------------------

void TTransitionEffect::fire(const TNotifyEvent& event) {
    if (event)
        event(*this);
}

std::unique_ptr<QImage> TTransitionEffect::makeWorkBitmap(QImage*& work, QImage* source,
                                                          const QImage& startLook) {
    work = nullptr;
    if (!NeedsWorkBitmap())
        return nullptr;
    if (NeedsSourceImage() && WorkBitmapMayBeSource() && source) {
        work = source;
        return nullptr;
    }
    // A work picture of the run's own starts as the look the pass starts from.
    auto own = std::make_unique<QImage>(newFramePicture(AlignedWidth(areaSize_.width()), areaSize_.height()));
    lvraster::copyRect(*own, QPoint(0, 0), startLook, QRect(QPoint(0, 0), areaSize_));
    work = own.get();
    return own;
}

void TTransitionEffect::startPassOnCanvas(QImage& canvas, const QImage& look) {
    lvraster::copyRect(canvas, QPoint(0, 0), look, QRect(QPoint(0, 0), areaSize_));
    presentCanvas(QRect(QPoint(0, 0), areaSize_));
}

void TTransitionEffect::runPass(TTETransitionData& data, bool fireStart) {
    if (fireStart)
        fire(OnStartTransition);
    runSize_ = QSize(data.Width, data.Height);
    runCanvas_ = data.Canvas;
    abortChrono_.Start();
    struct Reset {
        TTEChrono& chrono;
        ~Reset() { chrono.Reset(); }
    } reset{abortChrono_};
    DoExecute(data);
}

int TTransitionEffect::runPasses() {
    QImage& canvas = offScreen_ ? offScreen_->canvas : overlaySurface_;
    const QSize aligned(AlignedWidth(areaSize_.width()), areaSize_.height());
    auto baseData = [&](int pass) {
        TTETransitionData d;
        d.Canvas = &canvas;
        d.Width = areaSize_.width();
        d.Height = areaSize_.height();
        d.RealTime = offScreen_ == nullptr;
        d.pass = pass;
        if (offScreen_) {
            d.FramesPerSecond = offScreen_->framesPerSecond;
            d.OnFrame = offScreen_->onFrame;
            d.Background = offScreen_->background.isNull() ? nullptr : &offScreen_->background;
            offScreen_->lastPass = pass;
        }
        return d;
    };
    auto ensureOldImage = [&] {
        if (!sourceImage_ && NeedsSourceImage())
            sourceImage_ = renderOldLookNow();
    };
    auto takeNewImage = [&] {
        if (NeedsDestinationImage())
            destinationImage_ = renderNewLook();
    };
    // Off screen the canvas starts showing the old look, whether or not the effect copies it.
    if (offScreen_) {
        if (sourceImage_)
            *sourceImage_ = renderOldLookNow(); // Prepare took it from a control: the background wins
        else
            ensureOldImage();
        startPassOnCanvas(canvas, sourceImage_ ? *sourceImage_ : renderOldLookNow());
    }

    if (!pass2Image_ && PassCount() == 2)
        CreatePass2Image();

    int frames = 0;
    if (!pass2Image_) {
        takeNewImage();
        ensureOldImage();
        TTETransitionData data = baseData(1);
        data.Source = sourceImage_ ? &*sourceImage_ : nullptr;
        data.Destination = destinationImage_ ? &*destinationImage_ : nullptr;
        std::unique_ptr<QImage> ownWork = makeWorkBitmap(data.Work, data.Source, canvas);
        runPass(data, true);
        frames = data.FrameCount;
        fire(OnEndTransition);
        if (!offScreen_ && OnFinalizeTransition)
            OnFinalizeTransition(data);
        return frames;
    }

    // Two passes: old look -> middle look -> new look.
    const int savedMilliseconds = milliseconds_;
    struct Restore {
        int& value;
        int saved;
        ~Restore() { value = saved; }
    } restore{milliseconds_, savedMilliseconds};
    if (pass2Options_->DistributedTime)
        milliseconds_ = milliseconds_ / 2;

    ensureOldImage();
    TTETransitionData first = baseData(1);
    first.Source = sourceImage_ ? &*sourceImage_ : nullptr;
    first.Destination = &*pass2Image_;
    std::unique_ptr<QImage> ownWork = makeWorkBitmap(first.Work, first.Source, canvas);
    if (SupportsTwoPasses()) {
        firstPassOfTwo_ = true;
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{firstPassOfTwo_};
        runPass(first, true);
    }
    lvraster::copyRect(first.TargetCanvas(), QPoint(0, 0), *first.Destination, QRect(QPoint(0, 0), aligned));
    frames += first.FrameCount;

    sourceImage_.reset();
    secondPass_ = true;
    takeNewImage();
    TTETransitionData second = baseData(2);
    second.Source = &*pass2Image_;
    second.Destination = destinationImage_ ? &*destinationImage_ : nullptr;
    if (ownWork)
        second.Work = ownWork.get();
    else if (NeedsWorkBitmap())
        second.Work = &*pass2Image_;
    // The second pass starts from the middle look on the canvas (off screen it would otherwise
    // still show the old look).
    startPassOnCanvas(canvas, *pass2Image_);
    runPass(second, !SupportsTwoPasses());
    frames += second.FrameCount;
    fire(OnEndTransition);
    if (!offScreen_ && OnFinalizeTransition)
        OnFinalizeTransition(second);
    return frames;
}

void TTransitionEffect::Execute() {
    if (windowRegion_ && overlay_)
        overlay_->setMask(*windowRegion_);
    windowRegion_.reset();
    fire(OnBeforeTransition);
    try {
        if (CanRun() && prepared_ && driver_ == Driver::OnScreen)
            runOnScreen();
        else
            Unprepare(); // nothing to show; removes an overlay that is still there
    } catch (...) {
        Unprepare();
        try {
            fire(OnAfterTransition);
        } catch (...) {
        }
        throw;
    }
    fire(OnAfterTransition);
}

void TTransitionEffect::runOnScreen() {
    aborted_ = false;
    secondPass_ = false;
    UpdateRect = ExcludedRect = QRect();
    // Input and player messages wait for the end of the run (replayed when `input` goes).
    lvfx::RunInput input;
    input_ = &input;
    struct Detach {
        TTransitionEffect& effect;
        ~Detach() {
            effect.Unprepare(); // retargets clicks on the overlay while the input is still held
            effect.input_ = nullptr;
            effect.runCanvas_ = nullptr;
        }
    } detach{*this};
    if (!overlay_ || !overlay_->isVisible())
        return;
    if (!enabled_) {
        // Disabled but flicker free: the new look replaces the old in one piece.
        const QImage newLook = renderNewLook();
        startPassOnCanvas(overlaySurface_, newLook);
    } else {
        runPasses();
    }
    overlay_->hide();
    RefreshWindowTree(control_);
}

int TTransitionEffect::ExecuteWithBitmaps(const QImage& Background, const QImage& NewImage,
                                          TTEFrameEvent OnFrame, int FramesPerSecond,
                                          std::optional<std::uint32_t> Seed) {
    fire(OnBeforeTransition);
    if (!CanRun() || !prepared_) {
        Unprepare();
        fire(OnAfterTransition);
        return 0;
    }
    OffScreenRun run;
    auto finish = [this] {
        offScreen_ = nullptr;
        runCanvas_ = nullptr;
        Unprepare();
    };
    int frames = 0;
    try {
        frames = runOffScreen(run, Background, NewImage, std::move(OnFrame), FramesPerSecond, Seed);
    } catch (...) {
        finish();
        try {
            fire(OnAfterTransition);
        } catch (...) {
        }
        throw;
    }
    finish();
    fire(OnAfterTransition);
    return frames;
}

int TTransitionEffect::runOffScreen(OffScreenRun& run, const QImage& background, const QImage& newImage,
                                    TTEFrameEvent onFrame, int framesPerSecond,
                                    std::optional<std::uint32_t> seed) {
    // Check the pictures before anything is drawn.
    if (newImage.isNull())
        throw ETransitionEffectError(QStringLiteral("No new picture for the transition"));
    if (!background.isNull() && background.size() != newImage.size())
        throw ETransitionEffectError(QStringLiteral("Picture sizes %1 x %2 and %3 x %4 differ")
                                         .arg(background.width())
                                         .arg(background.height())
                                         .arg(newImage.width())
                                         .arg(newImage.height()));
    run.background = asRgb32(background);
    run.newImage = asRgb32(newImage);
    run.onFrame = std::move(onFrame);
    run.framesPerSecond = framesPerSecond;
    run.canvas = newFramePicture(areaSize_.width(), areaSize_.height());
    offScreen_ = &run;
    framesHandedOut_ = 0;
    passStartMs_ = 0.0;
    // A seeded run draws from a generator of its own, on whatever thread it runs; effects that
    // reseed from the clock read the run's virtual clock instead.
    std::optional<lvrandom::Generator> generator;
    std::optional<lvrandom::UseGenerator> useGenerator;
    if (seed) {
        const std::uint32_t value = *seed;
        generator.emplace(lvrandom::Generator{value, [&run, value] {
                                                  return value + static_cast<std::uint32_t>(std::llround(
                                                                     run.lastFrameTimeMs * 1000.0));
                                              }});
        useGenerator.emplace(*generator);
    }
    aborted_ = false;
    secondPass_ = false;
    UpdateRect = ExcludedRect = QRect();

    int frames = 0;
    bool endedEarly = false;
    try {
        if (enabled_)
            frames = runPasses();
        else
            startPassOnCanvas(run.canvas, renderNewLook()); // flicker free: the final frame below
    } catch (const lvfx::SilentAbort&) {
        endedEarly = true;
    }
    // A video must end on the run's last picture, even when the effect drew nothing or gave up.
    // A run that went through its steps without handing them out (no time to show them) left
    // that picture, its Destination, on the canvas (a zoom ends zoomed in, not on the new look);
    // one that gave up or was stopped ends on the new look.
    if (endedEarly || frames == 0) {
        TTETransitionData data;
        data.OnFrame = run.onFrame;
        lvfx::FrameInfo info;
        info.pass = run.lastPass;
        info.timeMs = passStartMs_;
        info.isFinal = true;
        if (!endedEarly && !aborted_)
            handOutFrame(data, run.canvas, info);
        else
            handOutFrame(data, lookOf(run.newImage, QRect(requestedRect_.topLeft(), areaSize_)), info);
        frames += 1;
    }
    return frames;
}
