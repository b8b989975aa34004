#pragma once

#include "transitions/TransEffTypes.h"
#include "transitions/teChrono.h"
#include "transitions/teRender.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class TTransitionEffect;
class TTETransitionData;

namespace lvfx {
class RunInput;
struct WaitingInput;

// What the off-screen driver tells about each frame it hands out.
struct FrameInfo {
    int index = 0;        // 0-based number of the frame in the run
    int pass = 1;         // 1, or 2 in the second pass of a two-pass run
    int step = 0;         // the step drawn; the pass's TotalSteps for its final picture
    int previousStep = 0; // the step drawn before it in this pass (0 at first)
    int totalSteps = 0;   // the pass's TotalSteps (0 when the run drew nothing)
    double timeMs = 0.0;  // the virtual clock of the run when the frame starts showing
    bool isFinal = false; // the picture the pass ends on
};

// The quiet abort of a run that has nothing to draw: no message, the new look shows at once.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "transition has nothing to draw"; }
};

} // namespace lvfx

// The framework's error (the bitmap-mask effect raises it, and the engine for pictures it cannot
// allocate or sizes that do not fit).
class ETransitionEffectError : public std::runtime_error {
public:
    explicit ETransitionEffectError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

using TNotifyEvent = std::function<void(TTransitionEffect& Sender)>;
using TTEFinalizeEvent = std::function<void(TTETransitionData& Data)>;
// Sender and Transition are the same effect; set Abort to end the frame loop.
using TTEAbortQueryEvent = std::function<void(TTransitionEffect& Transition, bool& Abort)>;
// The frame is owned by the engine and reused: the callee copies what it keeps.
using TTEFrameEvent = std::function<void(const QImage& Frame, lvfx::FrameInfo Info)>;

// The options of the second pass of a two-pass run.
class TTEPass2OptionsType {
public:
    bool DistributedTime = false; // each pass gets half of Milliseconds
    bool Reversed = false;        // the first pass runs in the opposite direction
    bool UseSolidColor = true;    // the middle look is a solid fill
    QColor SolidColor;            // invalid (clNone): the control's own background colour

    void Assign(const TTEPass2OptionsType& Source) { *this = Source; }
};

// The rectangles a frame changed, for effects that change several separate places.
class TFCDirtyRects {
public:
    QRect Bounds;          // Add clips to it when Clip is set
    bool Clip = false;     // intersect added rectangles with Bounds, drop empty ones
    bool AutoClear = true; // FlushDirtyRects clears the list

    void Add(const QRect& Rect);
    int Count() const { return static_cast<int>(rects_.size()); }
    QRect Get(int Index) const { return rects_.at(static_cast<std::size_t>(Index)); }
    void Put(int Index, const QRect& Rect) { rects_.at(static_cast<std::size_t>(Index)) = Rect; }
    void Clear() { rects_.clear(); }
    // The union of all rectangles (empty without any).
    QRect boundingRect() const;

private:
    std::vector<QRect> rects_; // keeps its capacity across frames
};

// The record of one pass, handed to DoExecute.
class TTETransitionData {
public:
    QImage* Work = nullptr;        // the work picture, when the effect asked for one
    QImage* Source = nullptr;      // the old look of this pass (null when the effect needs none)
    QImage* Destination = nullptr; // the new look of this pass
    QImage* Canvas = nullptr;      // what the viewer sees: the overlay's surface, or the off-screen frame
    int Width = 0;                 // the area's size (Work, Source and Destination may be wider:
    int Height = 0;                // AlignedWidth of Width)
    bool RealTime = true;          // false off screen
    int FramesPerSecond = 0;       // 0 on screen
    TTEFrameEvent OnFrame;         // set off screen when the caller wants frames
    int FrameCount = 0;            // frames handed out (or counted) by this pass
    const QImage* Background = nullptr; // off screen: the whole old frame
    int pass = 1;                       // 1, or 2 in the second pass

    QImage& TargetCanvas() const { return Work ? *Work : *Canvas; }
};

// True while an effect is prepared on screen: one overlay at a time in the process (GUI thread).
// Off-screen runs share nothing and never count.
bool TransitionBusy();

// The base of every transition effect: animates one rectangle of a control from its old look to
// its new look on an overlay (Prepare, change the control, Execute), or renders the frames of that
// change off screen from two pictures (PrepareOffScreen, ExecuteWithBitmaps).
//
// Effects draw only with the raster kit (transitions/RasterKit.h) into the run's pictures; they
// know nothing of widgets, time or settings. An effect is used by one thread at a time: on-screen
// runs on the GUI thread, off-screen runs on any thread, several at once.
class TTransitionEffect {
public:
    TTransitionEffect();
    virtual ~TTransitionEffect();
    TTransitionEffect(const TTransitionEffect&) = delete;
    TTransitionEffect& operator=(const TTransitionEffect&) = delete;

    // ---- Published properties ----
    bool AbortOnClick() const { return abortOnClick_; }
    void setAbortOnClick(bool value) { abortOnClick_ = value; }
    bool AbortOnEscape() const { return abortOnEscape_; }
    void setAbortOnEscape(bool value) { abortOnEscape_ = value; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool value); // false unprepares
    bool FlickerFreeWhenDisabled() const { return flickerFreeWhenDisabled_; }
    void setFlickerFreeWhenDisabled(bool value) { flickerFreeWhenDisabled_ = value; }
    TTEPass2OptionsType& Pass2Options() { return *pass2Options_; }
    const TTEPass2OptionsType& Pass2Options() const { return *pass2Options_; }
    void setPass2Options(std::unique_ptr<TTEPass2OptionsType> options); // the effect takes it over
    TTEPassSettingType PassSetting() const { return passSetting_; }
    void setPassSetting(TTEPassSettingType value) { passSetting_ = value; }
    QString Version() const;

    TTEAbortQueryEvent OnAbortQuery;
    TNotifyEvent OnBeforeTransition;
    TNotifyEvent OnStartTransition;
    TNotifyEvent OnEndTransition;
    TNotifyEvent OnAfterTransition;
    TTEFinalizeEvent OnFinalizeTransition; // on screen only, with the pass's data

    // ---- Public state ----
    TTEEffectDirection Direction() const { return direction_; }
    // Keeps the old value unless `value` is one of the effect's allowed directions.
    void setDirection(TTEEffectDirection value);
    TTEEffectDirections AllowedDirections() const { return allowedDirections_; }
    bool Reversed() const { return reversed_; }
    void setReversed(bool value) { reversed_ = value; }
    int Milliseconds() const { return milliseconds_; }
    void setMilliseconds(int value) { milliseconds_ = value; }

    bool Prepared() const { return prepared_; }
    bool Aborted() const { return aborted_; }
    // Whether Prepare's rectangle is in the control's client or window coordinates. A widget has no
    // frame of its own, so both read the same here; the switch is kept for Assign and callers.
    bool ClientCoordinates() const { return clientCoordinates_; }
    void setClientCoordinates(bool value) { clientCoordinates_ = value; }
    int AbortCheckInterval() const { return abortCheckInterval_; }
    void setAbortCheckInterval(int ms) { abortCheckInterval_ = ms; }
    bool SecondPass() const { return secondPass_; }

    bool ForceRendering() const { return forceRendering_; }
    void setForceRendering(bool value) { forceRendering_ = value; }
    bool AssumeObscured() const { return assumeObscured_; }
    void setAssumeObscured(bool value) { assumeObscured_ = value; }
    bool ForceCapture() const { return forceCapture_; }
    void setForceCapture(bool value) { forceCapture_ = value; }
    bool FlushFrames() const { return flushFrames_; }
    void setFlushFrames(bool value) { flushFrames_ = value; }

    // Off screen: ExecuteWithBitmaps counts the frames without drawing them. Each pass is set
    // up as a run sets it up (its random choices drawn as a run draws them) and its steps are
    // taken as a run takes them, so the count is the run's for effects whose count does not
    // depend on what the pictures show (the pictures then only fix the sizes).
    bool CountOnly() const { return countOnly_; }
    void setCountOnly(bool value) { countOnly_ = value; }

    // A shape for the overlay, applied when Execute starts.
    void setWindowRegion(const QRegion& region) { windowRegion_ = region; }

    const QImage* SourceImage() const { return sourceImage_ ? &*sourceImage_ : nullptr; }
    const QImage* Pass2Image() const { return pass2Image_ ? &*pass2Image_ : nullptr; }
    const QImage* DestinationImage() const { return destinationImage_ ? &*destinationImage_ : nullptr; }
    QWidget* Control() const { return control_.data(); }
    TTERenderWindow* RenderWindow() const { return overlay_.data(); }
    QRect ScreenRect() const { return screenRect_; }
    QRect ControlRect() const { return controlRect_; }
    QRect RequestedRect() const { return requestedRect_; }

    // The clock of pacing and abort checks (not owned; null means the steady clock).
    void setClock(lvfx::EngineClock* clock);
    lvfx::EngineClock& clock() const { return *clock_; }

    // Key and mouse presses waiting during an on-screen run, oldest first, for abort queries that
    // decide by what the user pressed; empty outside a run and off screen.
    std::vector<lvfx::WaitingInput> WaitingInput() const;

    // ---- Capabilities (effects override what differs) ----
    virtual QString ClassName() const { return QStringLiteral("TTransitionEffect"); }
    virtual TTEEffectDirection OppositeDirection(TTEEffectDirection direction) const;
    virtual int AlignedWidth(int Width) const { return Width; }
    virtual bool AllowsControlRendering() const { return true; }
    virtual QString Description() const { return ClassName(); }
    virtual QString EditorClassName() const { return QStringLiteral("TTransitionEffectEditor"); }
    virtual bool SupportsTwoPasses() const { return true; }
    virtual bool NeedsDestinationImage() const { return true; }
    virtual bool NeedsSourceImage() const { return true; }
    virtual bool NeedsWorkBitmap() const { return false; }
    virtual bool WorkBitmapMayBeSource() const { return false; }

    // Copies the settings of another effect (Direction only when this effect allows it).
    virtual void Assign(const TTransitionEffect& Source);

    // ---- Running ----
    // Lays the overlay over `Rect` of `Control` (its coordinates) and takes the old look. False
    // when the effect cannot run, another effect is prepared on screen, the rectangle is empty or
    // no visible widget holds it: the caller then shows the new look without animation.
    bool Prepare(QWidget* Control, const QRect& Rect);
    // Prepares an off-screen run of the area `Rect` of whole frames, for ExecuteWithBitmaps: no
    // widget is involved, and runs on other effects do not stand in the way.
    bool PrepareOffScreen(const QRect& Rect);
    // Takes the new look from the control and plays the frames on the overlay, then removes it.
    void Execute();
    // Renders the change from Background to NewImage (whole frames of one size; the area lies at
    // RequestedRect) and hands every frame to OnFrame; returns the number of frames. With a Seed,
    // the run draws from a random generator of its own that starts from it and reseeds from a
    // virtual clock, so two renders give the same frames; without, from this thread's generator.
    int ExecuteWithBitmaps(const QImage& Background, const QImage& NewImage, TTEFrameEvent OnFrame,
                           int FramesPerSecond, std::optional<std::uint32_t> Seed = std::nullopt);
    void Unprepare();
    // Makes the middle look now (after the caller brought the control to it).
    void CreatePass2Image();
    void CheckAbort(bool Throttled);
    // Copies what the frame changed from the frame picture to the canvas and shows it.
    void FlushDirtyRects(bool WholeFrame);

    bool IsAreaObscured() const;
    int PassCount() const;
    bool IsReversed() const;
    TTEEffectDirection EffectiveDirection() const;
    bool CanRun() const { return enabled_ || flickerFreeWhenDisabled_; }

protected:
    // Draws the whole animation of one pass from Data.
    virtual void DoExecute(TTETransitionData& Data) = 0;
    // The picture handed out as a frame off screen (the block effect's direct frames live on the
    // canvas).
    virtual const QImage& FrameOutputCanvas(TTETransitionData& Data) { return Data.TargetCanvas(); }
    // False for an effect whose Destination is not its last frame (pan): no final frame is handed
    // out or counted.
    virtual bool DeliversFinalFrame() const { return true; }

    void setAllowedDirections(TTEEffectDirections directions) { allowedDirections_ = directions; }
    void setAborted(bool value) { aborted_ = value; }

    // Shows `area` of the canvas on screen (on screen only).
    void presentCanvas(const QRect& area);
    // Off screen: composes `frame` (Width × Height from its top-left) over the background at
    // RequestedRect and hands it out. Counts nothing.
    void handOutFrame(TTETransitionData& Data, const QImage& frame, const lvfx::FrameInfo& info);
    // Off screen: the virtual time of the passes before this one, and the pass's end adding to it.
    double passStartTimeMs() const { return passStartMs_; }
    void addVirtualTime(double ms);

    // Per-frame state for FlushDirtyRects, set by the effects while they draw.
    QRect UpdateRect;
    QRect ExcludedRect;
    QRect PreviousUpdateRect;
    QRect PreviousExcludedRect;
    std::unique_ptr<TFCDirtyRects> DirtyRects;
    QImage* FrameBitmap = nullptr; // what FlushDirtyRects copies from (the timed loop sets Work)

private:
    enum class Driver { None, OnScreen, OffScreen };
    struct OffScreenRun;

    bool showRenderWindow(QWidget* control, const QRect& rect);
    void removeRenderWindow();
    void takeOldImage();
    QImage renderNewLook() const;
    QImage renderOldLookNow() const;
    void runOnScreen();
    int runOffScreen(OffScreenRun& run, const QImage& background, const QImage& newImage,
                     TTEFrameEvent onFrame, int framesPerSecond, std::optional<std::uint32_t> seed);
    int runPasses();
    void runPass(TTETransitionData& data, bool fireStart);
    std::unique_ptr<QImage> makeWorkBitmap(QImage*& work, QImage* source, const QImage& startLook);
    void startPassOnCanvas(QImage& canvas, const QImage& look);
    void fire(const TNotifyEvent& event);

    bool abortOnClick_ = false;
    bool abortOnEscape_ = false;
    bool enabled_ = true;
    bool flickerFreeWhenDisabled_ = false;
    std::unique_ptr<TTEPass2OptionsType> pass2Options_;
    TTEPassSettingType passSetting_ = teOnePass;
    TTEEffectDirection direction_ = tedNone;
    TTEEffectDirections allowedDirections_{tedNone};
    bool reversed_ = false;
    int milliseconds_ = 0;

    bool prepared_ = false;
    bool aborted_ = false;
    bool clientCoordinates_ = true;
    int abortCheckInterval_ = 300;
    bool secondPass_ = false;
    bool forceRendering_ = false;
    bool assumeObscured_ = false;
    bool forceCapture_ = false;
    bool flushFrames_ = true;
    bool countOnly_ = false;
    std::optional<QRegion> windowRegion_;

    Driver driver_ = Driver::None;
    QPointer<QWidget> control_;
    QPointer<TTERenderWindow> overlay_;
    QImage overlaySurface_; // the on-screen canvas: what the overlay shows
    QRect screenRect_, controlRect_, requestedRect_;
    std::optional<QImage> sourceImage_, pass2Image_, destinationImage_;

    std::optional<QImage> capturedOldLook_; // taken by Prepare before the overlay covers the area
    QSize areaSize_;                        // Width and Height of the runs
    bool firstPassOfTwo_ = false;

    lvfx::EngineClock* clock_;
    TTEChrono abortChrono_;             // throttles the abort checks
    lvfx::RunInput* input_ = nullptr;   // during an on-screen run
    OffScreenRun* offScreen_ = nullptr; // during an off-screen run
    QSize runSize_;                     // the area of the running pass (for FlushDirtyRects)
    QImage* runCanvas_ = nullptr;       // the canvas of the running pass
    double passStartMs_ = 0.0;
    int framesHandedOut_ = 0;
};
