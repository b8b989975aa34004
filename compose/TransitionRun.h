#pragma once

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
// run on screen, or rendered frame by frame for the video generator. GUI thread only; one run at
// a time (FinalFrameBitmap is shared).

// The row a random transition (255) runs: RandomSet[Random(size)], drawn again while the row is
// kept out of the lists (Zoom). Entries that are no catalogue row are never used. A set with no
// usable row (empty, or only Zoom) gives row 0 without drawing.
int PickRandomTransition(const std::vector<std::uint8_t>& RandomSet);

// The working copy a run makes of Own: the same settings, with the block sizes and the band width
// raised to at least 8, and a random transition (255) replaced by its pick from RandomSet.
void MakeWorkingCopy(const TTransition& Own, const std::vector<std::uint8_t>& RandomSet, TTransition& Work);

// The Zoom effect's settings for the spacer `Slide`, which zooms into its predecessor's picture
// (the show's LastPicture): ZoomWidth, ZoomOrigin, ExcludedRegion (the predecessor's caption
// areas, also stored as Own's ZoomExclusionRegion), Picture and ZoomRectangle (where the
// predecessor's picture lies, inside its border). Empty when the slide has no predecessor.
std::vector<TEffectSetting> ZoomSettings(TTransition& Own, const QImage& NewPicture, const TSlide& Slide);

// A new effect for Descriptor (a working copy of Own): its recipe, Pan's picture, and for a Zoom
// with a slide the zoom settings. Own keeps the zoom exclusion region made for it.
std::unique_ptr<TTransitionEffect> CreateTransitionEffect(TTransition& Own, const TTransition& Descriptor,
                                                          const QImage& NewPicture, TSlide* Slide);

// On screen: runs Transition's effect from what Image shows to NewPicture (the composed next
// slide at Image's size; for Pan the larger picture it travels across) and leaves the new picture
// in Image. Slide may be null (demonstrations); RandomSet is the style sheet's. Returns 0. An
// effect that cannot be prepared leaves the new picture drawn without animation; errors inside
// the run are swallowed. Clock paces the run (null: the steady clock); with a Seed the random
// generator starts from it before the random pick and again when the frames start, as the
// off-screen run below does, so that both drivers make the same choices.
int RunTransition(TTransition& Transition, const QImage& NewPicture, TImage& Image, TSlide* Slide,
                  const TTEAbortQueryEvent& OnAbortQuery, const std::vector<std::uint8_t>& RandomSet,
                  lvfx::EngineClock* Clock = nullptr, std::optional<std::uint32_t> Seed = std::nullopt);

// Off screen (the video generator, lvtool): renders the change from Target (the frame now shown,
// which fixes the frame size) to NewPicture and hands every frame to OnFrame (may be empty, to
// count). With a Seed the random generator starts from it before the random pick and direction
// and again for the run, so the counting and capturing runs of one slide make the same choices
// and frames. Returns the number of frames; 0 when nothing ran.
int RunTransition(TTransition& Transition, const QImage& NewPicture, const QImage& Target, TSlide* Slide,
                  const TTEAbortQueryEvent& OnAbortQuery, const std::vector<std::uint8_t>& RandomSet,
                  int FramesPerSecond, const TTEFrameEvent& OnFrame, std::optional<std::uint32_t> Seed);

// The last look of the latest run: set to the new picture as drawn before a run starts, and on
// screen replaced by the effect's final frame.
QImage& FinalFrameBitmap();

// The OnFinalizeTransition handler of on-screen runs: copies the area (0, 0, Width, Height) of
// the run's target canvas into FinalFrameBitmap at (0, 0).
void CopyFinalTransitionFrame(TTETransitionData& Data);
