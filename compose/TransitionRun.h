#pragma once

#include "base/Random.h"
#include "compose/TransitionEffectMap.h"
#include "model/TransitionUnit.h"
#include "transitions/TransEff.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TImage;
class TSlide;

// Running a slide's transition: the effect a descriptor makes, laid over the image control and
// run on screen, or rendered frame by frame for the video generator and the web page.
//
// Each run works in a context its caller owns: the random generator it draws from, the picture it
// ends on and the picture a zoom spacer zooms into. Off-screen runs with contexts of their own
// share nothing, so they run on any thread, several at once, as long as the slide, descriptor and
// random set they are given stay unchanged meanwhile. On-screen runs belong to the GUI thread,
// one at a time (one overlay).

class TTransitionRunContext {
public:
    // Draws from the program's generator, as the player's and the designer's random choices do:
    // GUI thread only.
    TTransitionRunContext() = default;
    // Draws from a generator of its own, started from Seed before the random pick and direction
    // and again when the frames start: two runs with one seed make the same choices and frames,
    // whatever else draws meanwhile.
    explicit TTransitionRunContext(std::uint32_t Seed);

    const std::optional<std::uint32_t>& Seed() const { return seed_; }

    // The picture a zoom spacer zooms into: the predecessor's picture as it was last composed
    // (the show's LastPicture while it plays). The caller sets it before the run.
    QImage LastPicture;

    // The run's last look: the new picture as drawn before the run starts, on screen then
    // replaced by the effect's final frame (a zoom ends zoomed in, not on the new picture).
    QImage FinalFrame;

private:
    friend class TTransitionRunScope;
    std::optional<std::uint32_t> seed_;
    lvrandom::Generator generator_;
};

// The row a random transition (255) runs: RandomSet[Random(size)], drawn again while the row is
// kept out of the lists (Zoom). Entries that are no catalogue row are never used. A set with no
// usable row (empty, or only Zoom) gives row 0 without drawing.
int PickRandomTransition(const std::vector<std::uint8_t>& RandomSet);

// The working copy a run makes of Own: the same settings, with the block sizes and the band width
// raised to at least 8, and a random transition (255) replaced by its pick from RandomSet.
void MakeWorkingCopy(const TTransition& Own, const std::vector<std::uint8_t>& RandomSet, TTransition& Work);

// The Zoom effect's settings for the spacer `Slide`, which zooms into its predecessor's picture
// (LastPicture; null: the show's): ZoomWidth, ZoomOrigin, ExcludedRegion (the predecessor's
// caption areas, also stored as Own's ZoomExclusionRegion), Picture and ZoomRectangle (where the
// predecessor's picture lies, inside its border). Empty when the slide has no predecessor.
std::vector<TEffectSetting> ZoomSettings(TTransition& Own, const QImage& NewPicture, const TSlide& Slide,
                                         const QImage* LastPicture = nullptr);

// A new effect for Descriptor (a working copy of Own): its recipe, Pan's picture, and for a Zoom
// with a slide the zoom settings (zooming into LastPicture; null: the show's). Own keeps the zoom
// exclusion region made for it.
std::unique_ptr<TTransitionEffect> CreateTransitionEffect(TTransition& Own, const TTransition& Descriptor,
                                                          const QImage& NewPicture, TSlide* Slide,
                                                          const QImage* LastPicture = nullptr);

// On screen: runs Transition's effect from what Image shows to NewPicture (the composed next
// slide at Image's size; for Pan the larger picture it travels across) and leaves the new picture
// in Image (a zoom's last frame for a zoom). Slide may be null (demonstrations); RandomSet is the
// style sheet's. Returns 0. An effect that cannot be prepared leaves the new picture drawn without
// animation; errors inside the run are swallowed. Clock paces the run (null: the steady clock).
// GUI thread only.
int RunTransition(TTransitionRunContext& Context, TTransition& Transition, const QImage& NewPicture,
                  TImage& Image, TSlide* Slide, const TTEAbortQueryEvent& OnAbortQuery,
                  const std::vector<std::uint8_t>& RandomSet, lvfx::EngineClock* Clock = nullptr);

// Off screen (the video generator, the web page, lvtool): renders the change from Target (the
// frame now shown, which fixes the frame size) to NewPicture and hands every frame to OnFrame
// (may be empty, to count), on the calling thread. Returns the number of frames; 0 when nothing
// ran.
int RunTransition(TTransitionRunContext& Context, TTransition& Transition, const QImage& NewPicture,
                  const QImage& Target, TSlide* Slide, const TTEAbortQueryEvent& OnAbortQuery,
                  const std::vector<std::uint8_t>& RandomSet, int FramesPerSecond,
                  const TTEFrameEvent& OnFrame);

// Whether the number of frames a run of Transition makes depends on the pictures and their
// composition (what a zoom zooms into, how far a pan travels over its larger picture, the shape a
// float moves): the zoom, the pan and the float, and a random transition (255) that may pick one
// of them from RandomSet. Every other effect's count follows from its settings, the area's size,
// the time, the frame rate and its random choices alone (the test over the catalogue proves it
// for every row).
bool FrameCountDependsOnPictures(const TTransition& Transition, const std::vector<std::uint8_t>& RandomSet);

// Counts the frames the off-screen run above would make, without pictures and without drawing:
// Blank (any picture of the frame's size, unchanged) stands in for both, and Slide gives the
// area as composition set it (its ChangedArea). For a transition whose count does not depend on
// the pictures the count, the pick and every random choice are the run's. Any thread, as the
// off-screen run.
int CountTransitionFrames(TTransitionRunContext& Context, TTransition& Transition, const QImage& Blank,
                          TSlide* Slide, const TTEAbortQueryEvent& OnAbortQuery,
                          const std::vector<std::uint8_t>& RandomSet, int FramesPerSecond);

// The same two runs in a context made for the one run: seeded with Seed when given, else drawing
// from the program's generator (GUI thread); a zoom spacer zooms into its show's LastPicture.
int RunTransition(TTransition& Transition, const QImage& NewPicture, TImage& Image, TSlide* Slide,
                  const TTEAbortQueryEvent& OnAbortQuery, const std::vector<std::uint8_t>& RandomSet,
                  lvfx::EngineClock* Clock = nullptr, std::optional<std::uint32_t> Seed = std::nullopt);
int RunTransition(TTransition& Transition, const QImage& NewPicture, const QImage& Target, TSlide* Slide,
                  const TTEAbortQueryEvent& OnAbortQuery, const std::vector<std::uint8_t>& RandomSet,
                  int FramesPerSecond, const TTEFrameEvent& OnFrame, std::optional<std::uint32_t> Seed);

// The picture a zoom spacer zooms into when its show plays: the LastPicture of the show of
// Slide's predecessor (null when there is none).
QImage ShowLastPicture(const TSlide* Slide);

// The OnFinalizeTransition handler of on-screen runs: copies the area (0, 0, Width, Height) of
// the run's target canvas into FinalFrame at (0, 0).
void CopyFinalTransitionFrame(TTETransitionData& Data, QImage& FinalFrame);
