// The run protocol of an effect, driven off screen (no widget) unless a case needs the overlay:
// events, preparing, passes, the middle look, frames handed out, seeds and errors.

#include "PictureFixtures.h"
#include "StepProbeTransition.h"

#include "base/Random.h"
#include "transitions/TransEff.h"
#include "transitions/TransEffFlickerFree.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All three colours keep the top byte at 0xFF. QImage::pixel on a Format_RGB32 picture reads that
// byte back as 0xFF, so these values compare equal to pixels read from rendered frames.
constexpr QRgb kOld = 0xFF0000FFu;    // blue
constexpr QRgb kNew = 0xFFFF0000u;    // red
constexpr QRgb kMiddle = 0xFF00FF00u; // green

QImage filled(QSize size, QRgb c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A whole frame whose pixels tell where they are: red = x, green = y, blue = the flag.
QImage positionCoded(QSize size, int flag) {
    return fixtures::positionCoded(size, 1, 1, flag);
}

std::vector<std::string>* g_log = nullptr;

// Replaces all five event handlers so that each one appends its name to log. The handlers capture
// log by reference, so log must outlive every run of the effect.
void logEvents(TTransitionEffect& e, std::vector<std::string>& log) {
    g_log = &log;
    e.OnBeforeTransition = [&log](TTransitionEffect&) { log.push_back("before"); };
    e.OnStartTransition = [&log](TTransitionEffect&) { log.push_back("start"); };
    e.OnEndTransition = [&log](TTransitionEffect&) { log.push_back("end"); };
    e.OnFinalizeTransition = [&log](TTETransitionData&) { log.push_back("finalize"); };
    e.OnAfterTransition = [&log](TTransitionEffect&) { log.push_back("after"); };
}

// One entry in info and one in pictures for each frame handed out, in order. result holds what
// ExecuteWithBitmaps returned.
struct Frames {
    int result = 0;
    std::vector<lvfx::FrameInfo> info;
    std::vector<QImage> pictures;
};

// Each frame is deep-copied with copy(), so a stored picture stays as it was handed out even if
// the effect keeps drawing into the same image. By default the frame rate is 25 and no seed is
// given.
Frames render(TTransitionEffect& effect, const QImage& oldFrame, const QImage& newFrame, QRect area,
              int fps = 25, std::optional<std::uint32_t> seed = std::nullopt) {
    Frames f;
    // EXPECT rather than ASSERT: a failed Prepare still lets the run go ahead, so the test goes on
    // to check whatever the run delivers.
    EXPECT_TRUE(effect.PrepareOffScreen(area));
    f.result = effect.ExecuteWithBitmaps(
        oldFrame, newFrame,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            f.info.push_back(info);
            f.pictures.push_back(frame.copy());
        },
        fps, seed);
    return f;
}

// ---- Events ----------------------------------------------------------------------------------------

TEST(RunProtocol, EventOrderOffScreen) {
    struct Case {
        const char* name;
        TTEPassSettingType passes;
        bool supportsTwoPasses;
        std::vector<std::string> events;
        std::vector<int> passesDrawn;
    };
    // All four cases fire the same outer events. They differ only in the passes that get drawn.
    // When two passes are requested but not supported, only pass 2 is drawn. A palette-dependent
    // setting draws one pass here.
    const Case cases[] = {
        {"one pass", teOnePass, true, {"before", "start", "end", "after"}, {1}},
        {"two passes", teTwoPasses, true, {"before", "start", "end", "after"}, {1, 2}},
        {"two passes requested, one supported", teTwoPasses, false, {"before", "start", "end", "after"}, {2}},
        {"palette dependent on a 32-bit screen",
         tePaletteDependent,
         true,
         {"before", "start", "end", "after"},
         {1}},
    };
    for (const Case& c : cases) {
        TStepProbeTransition effect;
        effect.totalSteps = 4;
        effect.setMilliseconds(200);
        effect.setPassSetting(c.passes);
        effect.twoPasses = c.supportsTwoPasses;
        std::vector<std::string> log;
        logEvents(effect, log);
        // This handler replaces the logging one from logEvents, so it has to push "start" itself.
        // It also checks that the start event comes before any DrawFrame call.
        effect.OnStartTransition = [&](TTransitionEffect&) {
            log.push_back("start");
            EXPECT_TRUE(effect.calls.empty()) << c.name; // before any frame
        };
        render(effect, filled({8, 4}, kOld), filled({8, 4}, kNew), QRect(0, 0, 8, 4));
        EXPECT_EQ(log, c.events) << c.name; // off screen nothing is finalized
        // Collapses runs of equal pass numbers in the calls. For example, the passes 1,1,1,2,2
        // become {1,2}.
        std::vector<int> passes;
        for (const auto& call : effect.calls)
            if (passes.empty() || passes.back() != call.pass)
                passes.push_back(call.pass);
        EXPECT_EQ(passes, c.passesDrawn) << c.name;
    }
}

// Without a Prepare call, both ExecuteWithBitmaps and Execute still fire "before" and "after".
// They never set up frames, and ExecuteWithBitmaps hands out no frame and returns 0. For that
// reason the empty callback is never called.
TEST(RunProtocol, WithoutPrepareOnlyTheOuterEventsFire) {
    TStepProbeTransition effect;
    std::vector<std::string> log;
    logEvents(effect, log);
    EXPECT_EQ(effect.ExecuteWithBitmaps(filled({4, 4}, kOld), filled({4, 4}, kNew), {}, 25), 0);
    effect.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after", "before", "after"}));
    EXPECT_EQ(effect.setups, 0);
}

// ---- Preparing ------------------------------------------------------------------------------------

// One overlay at a time on screen; off-screen runs share nothing, so they neither wait for each
// other nor for the one on screen (the video generator renders while the GUI thread may run one).
TEST(RunProtocol, OnlyOneEffectIsPreparedOnScreenAndOffScreenRunsAreFree) {
    QWidget control;
    control.resize(8, 8);
    control.show();
    TStepProbeTransition onScreen, another, offA, offB;
    // An off-screen Prepare does not take the on-screen slot, so TransitionBusy() stays false.
    ASSERT_TRUE(offA.PrepareOffScreen(QRect(0, 0, 4, 4)));
    EXPECT_FALSE(TransitionBusy());
    ASSERT_TRUE(offB.PrepareOffScreen(QRect(0, 0, 4, 4)));
    ASSERT_TRUE(onScreen.Prepare(&control, QRect(0, 0, 8, 8)));
    EXPECT_TRUE(TransitionBusy());
    // While one effect holds the on-screen slot, a second on-screen Prepare is refused.
    EXPECT_FALSE(another.Prepare(&control, QRect(0, 0, 8, 8)));
    offA.Unprepare();
    EXPECT_TRUE(TransitionBusy()) << "an off-screen run ending leaves the on-screen one busy";
    // Off-screen Prepare works while the screen is busy, even for the effect whose on-screen
    // Prepare just failed. It also leaves the other off-screen run prepared.
    EXPECT_TRUE(another.PrepareOffScreen(QRect(0, 0, 4, 4)));
    EXPECT_TRUE(offB.Prepared());
    onScreen.Unprepare();
    EXPECT_FALSE(TransitionBusy());
    EXPECT_TRUE(another.Prepare(&control, QRect(0, 0, 8, 8)));
    // Disabling a prepared effect unprepares it and frees the on-screen slot.
    another.setEnabled(false); // disabling unprepares
    EXPECT_FALSE(another.Prepared());
    EXPECT_FALSE(TransitionBusy());
}

// The refused second Prepare gets no render window, and the first effect's window stays visible.
TEST(RunProtocol, PreparingOnScreenWhileAnotherRunsLeavesTheOtherAlone) {
    QWidget control;
    control.resize(40, 30);
    control.show();
    TStepProbeTransition first, second;
    ASSERT_TRUE(first.Prepare(&control, QRect(0, 0, 40, 30)));
    EXPECT_FALSE(second.Prepare(&control, QRect(0, 0, 20, 20)));
    EXPECT_TRUE(first.Prepared());
    ASSERT_NE(first.RenderWindow(), nullptr);
    EXPECT_TRUE(first.RenderWindow()->isVisible());
    EXPECT_EQ(second.RenderWindow(), nullptr);
    first.Unprepare();
    EXPECT_FALSE(TransitionBusy());
}

TEST(RunProtocol, RefusesWhatCannotRun) {
    TStepProbeTransition effect;
    // A zero-width area is refused. A disabled effect is refused even when its area is valid. The
    // Execute after these refusals fires only the outer events.
    EXPECT_FALSE(effect.PrepareOffScreen(QRect(0, 0, 0, 10))); // an empty area
    effect.setEnabled(false);
    EXPECT_FALSE(effect.PrepareOffScreen(QRect(0, 0, 4, 4)));
    std::vector<std::string> log;
    logEvents(effect, log);
    effect.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    EXPECT_FALSE(TransitionBusy());
}

// A disabled effect that is set to cut without flicker never calls DrawFrame and delivers one
// frame. In the 8 x 4 frame, (2,1) lies inside the area (2,1,4,2) and shows the new look, while
// (0,0) lies outside it and keeps the old look.
TEST(RunProtocol, DisabledButFlickerFreeShowsTheNewLookInOneFrame) {
    TStepProbeTransition effect;
    effect.setEnabled(false);
    effect.setFlickerFreeWhenDisabled(true);
    effect.setMilliseconds(500);
    const Frames f = render(effect, filled({8, 4}, kOld), filled({8, 4}, kNew), QRect(2, 1, 4, 2));
    EXPECT_TRUE(effect.calls.empty());
    EXPECT_EQ(f.result, 1);
    ASSERT_EQ(f.pictures.size(), 1u);
    EXPECT_EQ(f.pictures[0].pixel(2, 1), kNew);
    EXPECT_EQ(f.pictures[0].pixel(0, 0), kOld);
}

// ---- Properties -----------------------------------------------------------------------------------

class TurningProbe : public TStepProbeTransition {
public:
    // Allows only the four straight directions and starts facing left.
    TurningProbe() {
        setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
        setDirection(tedLeft);
    }
};

// A direction outside the allowed set leaves the current direction unchanged. Assign copies the
// time, the escape setting and the pass 2 options, but not base's tedNone, which TurningProbe does
// not allow.
TEST(RunProtocol, DirectionsOutsideTheAllowedSetAreRefused) {
    TurningProbe effect;
    effect.setDirection(tedDownRight);
    EXPECT_EQ(effect.Direction(), tedLeft);
    effect.setDirection(tedUp);
    EXPECT_EQ(effect.Direction(), tedUp);
    TStepProbeTransition base; // allows tedNone only
    base.setDirection(tedUp);
    EXPECT_EQ(base.Direction(), tedNone);
    TurningProbe copy;
    base.setMilliseconds(1234);
    base.setAbortOnEscape(true);
    base.Pass2Options().DistributedTime = true;
    copy.Assign(base); // tedNone is not allowed here: the direction stays
    EXPECT_EQ(copy.Direction(), tedLeft);
    EXPECT_EQ(copy.Milliseconds(), 1234);
    EXPECT_TRUE(copy.AbortOnEscape());
    EXPECT_TRUE(copy.Pass2Options().DistributedTime);
    EXPECT_EQ(copy.Version(), "Version 3.4");
}

// Each pair is checked both ways. tedNone and tedRandom are their own opposites.
TEST(RunProtocol, OppositeDirections) {
    const TStepProbeTransition e;
    const std::pair<TTEEffectDirection, TTEEffectDirection> pairs[] = {
        {tedRight, tedLeft}, {tedDown, tedUp},   {tedDownRight, tedUpLeft}, {tedDownLeft, tedUpRight},
        {tedIn, tedOut},     {tedNone, tedNone}, {tedRandom, tedRandom},
    };
    for (auto [a, b] : pairs) {
        EXPECT_EQ(e.OppositeDirection(a), b) << int(a);
        EXPECT_EQ(e.OppositeDirection(b), a) << int(b);
    }
}

// onSetup runs once for each pass, so seen lists pass 1 and then pass 2. With Reversed set, pass 1
// runs opposite to the set direction, and pass 2 runs in the set direction. After the run,
// IsReversed() is false again.
TEST(RunProtocol, FirstPassRunsReversedWhenTheOptionsSaySo) {
    TurningProbe effect;
    effect.setDirection(tedRight);
    effect.setPassSetting(teTwoPasses);
    effect.Pass2Options().Reversed = true;
    effect.setMilliseconds(100);
    std::vector<TTEEffectDirection> seen;
    effect.onSetup = [&](const TTETransitionData&) { seen.push_back(effect.EffectiveDirection()); };
    render(effect, filled({8, 4}, kOld), filled({8, 4}, kNew), QRect(0, 0, 8, 4));
    EXPECT_EQ(seen, (std::vector<TTEEffectDirection>{tedLeft, tedRight}));
    EXPECT_FALSE(effect.IsReversed());
}

// With distributed time, each pass gets half the time, rounded down: 1001 / 2 = 500 ms for each
// pass. Milliseconds() is back to 1001 once the run ends.
TEST(RunProtocol, DistributedTimeHalvesEachPassAndIsRestored) {
    TStepProbeTransition effect;
    effect.setPassSetting(teTwoPasses);
    effect.Pass2Options().DistributedTime = true;
    effect.setMilliseconds(1001);
    render(effect, filled({8, 4}, kOld), filled({8, 4}, kNew), QRect(0, 0, 8, 4));
    EXPECT_EQ(effect.setupMilliseconds, (std::vector<int>{500, 500}));
    EXPECT_EQ(effect.Milliseconds(), 1001);
}

// While Clip is false, Add stores rectangles as given. With Clip set, (8,8,5,5) is cut to the 10 x
// 10 Bounds as (8,8,2,2), and (20,20,2,2), which lies wholly outside, is dropped, leaving two
// entries. After Put, the bounding rectangle spans (1,1) through (9,9), which is (1,1,9,9).
TEST(DirtyRects, ClipDropsWhatLiesOutsideTheBounds) {
    TFCDirtyRects list;
    list.Bounds = QRect(0, 0, 10, 10);
    list.Add(QRect(8, 8, 5, 5));
    EXPECT_EQ(list.Get(0), QRect(8, 8, 5, 5)); // unclipped by default
    list.Clip = true;
    list.Add(QRect(8, 8, 5, 5));
    list.Add(QRect(20, 20, 2, 2));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), QRect(8, 8, 2, 2));
    list.Put(0, QRect(1, 1, 1, 1));
    EXPECT_EQ(list.boundingRect(), QRect(1, 1, 9, 9));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// ---- Frames off screen -----------------------------------------------------------------------------

// The probe's frame at `step`: the first step·W/T columns of the area from the new frame, the rest
// from `rest`; outside the area the old frame.
QImage expectedFrame(const QImage& oldFrame, const QImage& newFrame, const QImage& rest, QRect area, int step,
                     int total) {
    // The frame starts as a copy of oldFrame, so everything outside the area stays old. For
    // example, with an area 9 wide, step 4 of 9 gives 4·9/9 = 4 new columns.
    QImage f = oldFrame.copy();
    const int c = TStepProbeTransition::columnsAt(step, total, area.width());
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            f.setPixel(area.x() + x, area.y() + y,
                       x < c ? newFrame.pixel(area.x() + x, area.y() + y)
                             : rest.pixel(area.x() + x, area.y() + y));
    return f;
}

// Old and new are position-coded with different flags, so every pixel shows both where it came
// from and which frame it came from. The area is offset to (5,3), which checks that each frame
// puts the area back in its place within the whole picture, in both drawing modes.
TEST(OffScreenFrames, EachFrameIsTheBackgroundWithTheAreaAtItsPlace) {
    const QSize size(20, 12);
    const QImage oldFrame = positionCoded(size, 0);
    const QImage newFrame = positionCoded(size, 200);
    const QRect area(5, 3, 9, 6);
    for (bool drawOnCanvas : {false, true}) {
        TStepProbeTransition effect;
        effect.totalSteps = 9;
        effect.drawOnCanvas = drawOnCanvas;
        effect.setMilliseconds(360);
        const Frames f = render(effect, oldFrame, newFrame, area);
        ASSERT_EQ(f.pictures.size(), f.info.size());
        ASSERT_GE(f.pictures.size(), 2u);
        for (std::size_t i = 0; i < f.pictures.size(); ++i) {
            const int step = f.info[i].step;
            const QImage expected = expectedFrame(oldFrame, newFrame, oldFrame, area, step, 9);
            ASSERT_EQ(f.pictures[i], expected)
                << "frame " << i << " step " << step << " canvas " << drawOnCanvas;
        }
        EXPECT_EQ(f.pictures.back(), expectedFrame(oldFrame, newFrame, oldFrame, area, 9, 9));
    }
}

// The probe wipes from the left. In the first frame, the left column already shows the middle
// colour while the right column is still old. The last frame of pass 1 is final and wholly middle
// colour. With drawOnCanvas set, needsWork has no effect, because NeedsWorkBitmap then returns
// false.
TEST(OffScreenFrames, TwoPassesGoThroughTheSolidColour) {
    // Both the effects that keep their own pictures and those that read the canvas start pass 1 from
    // the old look and pass 2 from the middle look.
    const QSize size(12, 4);
    const QImage oldFrame = filled(size, kOld), newFrame = filled(size, kNew);
    for (bool drawOnCanvas : {false, true}) {
        for (bool work : {true, false}) {
            TStepProbeTransition effect;
            effect.totalSteps = 4;
            effect.needsWork = work;
            effect.drawOnCanvas = drawOnCanvas;
            effect.setMilliseconds(160);
            effect.setPassSetting(teTwoPasses);
            effect.Pass2Options().SolidColor = QColor(kMiddle);
            const Frames f = render(effect, oldFrame, newFrame, QRect(QPoint(0, 0), size));
            const std::string name =
                std::string(drawOnCanvas ? "canvas" : "pictures") + (work ? " work" : "");
            // endOfFirst counts the leading pass-1 frames. The two asserts require that both
            // passes delivered frames.
            std::size_t endOfFirst = 0;
            while (endOfFirst < f.info.size() && f.info[endOfFirst].pass == 1)
                ++endOfFirst;
            ASSERT_GT(endOfFirst, 1u) << name;
            ASSERT_LT(endOfFirst, f.info.size()) << name;
            EXPECT_EQ(f.pictures[0].pixel(11, 0), kOld) << name;
            EXPECT_EQ(f.pictures[0].pixel(0, 0), kMiddle) << name;
            EXPECT_TRUE(f.info[endOfFirst - 1].isFinal) << name;
            EXPECT_EQ(f.pictures[endOfFirst - 1], filled(size, kMiddle)) << name;
            // Pass 2 starts from the middle look, never from the old one.
            EXPECT_EQ(f.pictures[endOfFirst].pixel(0, 0), kNew) << name;
            EXPECT_EQ(f.pictures[endOfFirst].pixel(11, 3), kMiddle) << name;
            EXPECT_EQ(f.pictures.back(), newFrame) << name;
            // The value returned is the number of frames handed out, across both passes.
            EXPECT_EQ(f.result, static_cast<int>(f.info.size())) << name;
        }
    }
}

// Without two-pass support, every frame belongs to pass 2. The first frame's right edge already
// shows the middle colour, so the middle look replaces the old look before pass 2 draws.
TEST(OffScreenFrames, WithoutTwoPassSupportTheMiddleLookShowsAtOnce) {
    const QSize size(8, 2);
    for (bool drawOnCanvas : {false, true}) {
        TStepProbeTransition effect;
        effect.totalSteps = 4;
        effect.twoPasses = false;
        effect.drawOnCanvas = drawOnCanvas;
        effect.setMilliseconds(160);
        effect.setPassSetting(teTwoPasses);
        effect.Pass2Options().SolidColor = QColor(kMiddle);
        const Frames f = render(effect, filled(size, kOld), filled(size, kNew), QRect(QPoint(0, 0), size));
        ASSERT_FALSE(f.info.empty());
        for (const auto& i : f.info)
            EXPECT_EQ(i.pass, 2);
        EXPECT_EQ(f.pictures[0].pixel(7, 1), kMiddle) << drawOnCanvas;
    }
}

// With UseSolidColor off, no solid middle colour is used, and the run still ends on the new look.
TEST(OffScreenFrames, MiddleLookWithoutSolidColourIsTheNewLook) {
    const QSize size(8, 2);
    TStepProbeTransition effect;
    effect.totalSteps = 2;
    effect.setMilliseconds(80);
    effect.setPassSetting(teTwoPasses);
    effect.Pass2Options().UseSolidColor = false;
    const Frames f = render(effect, filled(size, kOld), filled(size, kNew), QRect(QPoint(0, 0), size));
    EXPECT_EQ(f.pictures.back(), filled(size, kNew));
}

// A probe that reseeds from the clock and draws noise, as the random effects do.
class NoiseProbe : public TStepProbeTransition {
protected:
    // Reseeds from the clock and then overwrites the new look with random red values, so the
    // frames depend on the random stream.
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override {
        TStepProbeTransition::SetupFrames(Data, TotalSteps);
        lvrandom::Randomize();
        for (int y = 0; y < Data.Height; ++y)
            for (int x = 0; x < Data.Width; ++x)
                Data.Destination->setPixel(x, y, qRgb(lvrandom::Random(256), 0, 0));
    }
};

// The seed given to the run makes a clock-seeded effect repeatable. An unrelated setSeed call
// between runs changes nothing, while a different seed gives different frames.
TEST(OffScreenFrames, ASeedReproducesTheFrames) {
    const QSize size(16, 8);
    auto run = [&](std::uint32_t seed) {
        NoiseProbe effect;
        effect.totalSteps = 5;
        effect.setMilliseconds(200);
        return render(effect, filled(size, kOld), filled(size, kNew), QRect(QPoint(0, 0), size), 25, seed)
            .pictures;
    };
    const auto first = run(42);
    lvrandom::setSeed(999); // whatever happened in between
    EXPECT_EQ(run(42), first);
    EXPECT_NE(run(43), first);
}

// Pictures of different sizes throw ETransitionEffectError before SetupFrames or any frame. Only
// the outer events fire, and the screen is left free.
TEST(OffScreenFrames, BadPicturesAreRefusedBeforeAnyFrame) {
    TStepProbeTransition effect;
    std::vector<std::string> log;
    logEvents(effect, log);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(0, 0, 4, 4)));
    int frames = 0;
    try {
        effect.ExecuteWithBitmaps(
            filled({800, 600}, kOld), filled({640, 480}, kNew),
            [&](const QImage&, lvfx::FrameInfo) { ++frames; }, 25);
        ADD_FAILURE() << "no error";
    } catch (const ETransitionEffectError& e) {
        EXPECT_EQ(e.message(), "Picture sizes 800 x 600 and 640 x 480 differ");
    }
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(effect.setups, 0);
    EXPECT_FALSE(TransitionBusy());
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
}

// An exception from the callback passes out of ExecuteWithBitmaps. Every SetupFrames still gets
// its CleanupFrames, the effect ends unprepared, and "after" is the last event.
TEST(OffScreenFrames, ACallbackErrorEndsTheRunCleanly) {
    TStepProbeTransition effect;
    effect.totalSteps = 10;
    effect.setMilliseconds(400);
    std::vector<std::string> log;
    logEvents(effect, log);
    ASSERT_TRUE(effect.PrepareOffScreen(QRect(0, 0, 4, 4)));
    EXPECT_THROW(effect.ExecuteWithBitmaps(
                     filled({4, 4}, kOld), filled({4, 4}, kNew),
                     [](const QImage&, lvfx::FrameInfo) { throw std::runtime_error("disk full"); }, 25),
                 std::runtime_error);
    EXPECT_EQ(effect.cleanups, effect.setups);
    EXPECT_FALSE(TransitionBusy());
    EXPECT_FALSE(effect.Prepared());
    EXPECT_EQ(log.back(), "after");
}

// When the abort query answers yes at once, neither pass reaches SetupFrames. The run still
// delivers exactly one frame, showing the new look, and returns 1.
TEST(OffScreenFrames, AnAbortBeforeTheFirstFrameStillEndsOnTheNewLook) {
    TStepProbeTransition effect;
    effect.totalSteps = 10;
    effect.setMilliseconds(400);
    effect.setPassSetting(teTwoPasses);
    effect.OnAbortQuery = [](TTransitionEffect&, bool& abort) { abort = true; };
    const Frames f = render(effect, filled({4, 4}, kOld), filled({4, 4}, kNew), QRect(0, 0, 4, 4));
    EXPECT_TRUE(effect.calls.empty());
    EXPECT_EQ(effect.setups, 0); // both passes gave up before SetupFrames
    EXPECT_EQ(f.result, 1);
    ASSERT_EQ(f.pictures.size(), 1u);
    EXPECT_EQ(f.pictures[0], filled({4, 4}, kNew));
}

// The cut delivers a single final frame that matches step 1 of 1: the whole area shows the new
// look and the rest keeps the old. It needs no source image.
TEST(OffScreenFrames, FlickerFreeCutDeliversOneFrame) {
    const QSize size(10, 6);
    const QImage oldFrame = positionCoded(size, 0), newFrame = positionCoded(size, 99);
    TFlickerFreeTransition cut;
    const QRect area(2, 1, 5, 3);
    const Frames f = render(cut, oldFrame, newFrame, area);
    EXPECT_EQ(f.result, 1);
    ASSERT_EQ(f.pictures.size(), 1u);
    EXPECT_EQ(f.pictures[0], expectedFrame(oldFrame, newFrame, oldFrame, area, 1, 1));
    EXPECT_TRUE(f.info[0].isFinal);
    EXPECT_FALSE(cut.NeedsSourceImage());
    EXPECT_EQ(cut.Description(), "Flicker free cut");
}

} // namespace
