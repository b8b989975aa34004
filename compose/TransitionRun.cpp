/*
 * Runs a slide's transition effect, either on the image control or off screen frame by frame, and
 * counts its frames. Every run follows the same path. A TTransitionRunScope points the thread's
 * random draws at the context's generator and seeds it. planRun then makes a working copy of the
 * descriptor, resolving a random pick, builds the effect and works out the animated area, the
 * prepare rectangle and the part of the new picture to show. After that the run prepares, executes
 * and unprepares the effect. The context carries LastPicture in and FinalFrame out, and the seed
 * is applied again just before the frames, so one seed gives the same pick and the same frames.
 */
#include "compose/TransitionRun.h"

#include "base/Random.h"
#include "compose/ImageControl.h"
#include "compose/RenderSlide.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "transitions/RasterKit.h"
#include "transitions/TransEffFlickerFree.h"

#include <QRegion>

#include <algorithm>
#include <limits>

namespace {

// A row counts for a random pick only if it lies inside the catalogue and is not flagged as kept
// out of the lists. For example, 255 or a number past the last row fails the first test.
bool usableRandomRow(std::uint8_t row) {
    return row < TransitionRowCount && !(TransitionCatalogue[row].Flags & NotListedFlag);
}

// Returns the picture itself when it is already 32-bit RGB and a converted copy otherwise, because
// the raster copy works on that format.
QImage asRgb32(const QImage& picture) {
    return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

// Copies `from` of src to `to` of dst, clipped to both; a missing picture copies nothing.
void paste(QImage& dst, QPoint to, const QImage& src, const QRect& from) {
    // A null picture on either side leaves dst untouched, so callers may paste an unset FinalFrame
    // or picture without checking first.
    if (dst.isNull() || src.isNull())
        return;
    // dst is converted in place, so the caller's image stays in RGB32 after the first paste into
    // it.
    if (dst.format() != QImage::Format_RGB32)
        dst = dst.convertToFormat(QImage::Format_RGB32);
    lvraster::copyRect(dst, to, asRgb32(src), from);
}

QRect rectOf(const TRect& r) {
    return lvraster::ltrb(r.Left, r.Top, r.Right, r.Bottom);
}

// Draws the copy's captions onto scratch, ORs their areas into region and sets the copy's
// Placement to where its picture lies (composition with captions only: nothing is loaded).
void renderCaptionsOnly(TSlide& copy, QImage& scratch, QRegion& region) {
    copy.RenderSlide(scratch, nullptr, rsDrawCaptions, &region);
}

// Everything a run needs once the effect is made (steps before the drawing).
struct RunPlan {
    std::unique_ptr<TTransitionEffect> effect;
    // Taken from the working copy's catalogue row, so a random transition reports the type it
    // actually picked rather than 255's.
    TTransitionType type = ttBlend;
    QRect area;        // the animated rectangle, in the image
    QRect prepareRect; // what the effect is prepared on
    QRect source;      // the part of the new picture drawn into `area`
};

// The part of the new picture shown in the area: for Pan the far end of the larger picture, in
// the direction the slide's composition enlarged it (the descriptor's direction).
QRect panSource(const QRect& area, TTEEffectDirection direction, QSize picture, QSize image) {
    // Example with area (0,0,800,600), a 1200x600 picture and an 800x600 image: tedLeft falls to
    // the default case and shifts the area by 400, showing columns 400..1199, the right end.
    // tedRight and tedDown keep the top-left part, and tedUp shifts down by the height difference.
    switch (direction) {
    case tedRight:
    case tedDown:
        return area;
    case tedUp:
        return area.translated(0, picture.height() - image.height());
    default:
        return area.translated(picture.width() - image.width(), 0);
    }
}

// Gives no plan only for a zoom that has no predecessor to zoom into. Every other case yields an
// effect, area, prepare rectangle and source part.
std::optional<RunPlan> planRun(TTransition& own, const QImage& newPicture, QSize imageSize, TSlide* slide,
                               const TTEAbortQueryEvent& onAbortQuery,
                               const std::vector<std::uint8_t>& randomSet, const QImage& lastPicture) {
    // A zoom needs the slide before it: a first spacer, or a demonstration without a slide, shows
    // nothing.
    if (own.TransitionType() == ttZoom && (!slide || !slide->GetPredecessor()))
        return std::nullopt;

    TTransition work;
    // The effect is built from a copy, so Own keeps its random number 255 and its small block
    // sizes. Own changes only through the zoom exclusion region that CreateTransitionEffect stores
    // in it.
    MakeWorkingCopy(own, randomSet, work);

    RunPlan plan;
    plan.type = CatalogueRowOf(work.TransitionNumber).Type;
    // Own is passed along so ZoomSettings can write its ZoomExclusionRegion. LastPicture is the
    // context's picture, which the caller set before the run.
    plan.effect = CreateTransitionEffect(own, work, newPicture, slide, &lastPicture);
    plan.effect->OnAbortQuery = onAbortQuery;
    // Two passes are kept only when the effect supports them and is not the flicker-free cut that
    // the map makes for classes not built yet.
    if (!plan.effect->SupportsTwoPasses() || dynamic_cast<TFlickerFreeTransition*>(plan.effect.get()))
        plan.effect->setPassSetting(teOnePass);

    const QRect whole(QPoint(0, 0), imageSize);
    plan.area = whole;
    // A ChangedArea whose Right is 0 is read as "no area set by composition", which leaves the
    // whole image. A float always animates the whole image. For example, ChangedArea
    // (100,50,700,550) gives an area of 600x500 at (100,50).
    if (slide && slide->ChangedArea.Right != 0 && plan.type != ttFloat)
        plan.area = rectOf(slide->ChangedArea);
    plan.prepareRect = plan.area;
    plan.source = plan.area;
    // A pan is told its target rectangle, is prepared on the whole image and shows the far end of
    // its larger picture, chosen by the working copy's direction.
    if (plan.type == ttPan) {
        SetEffectProperty(*plan.effect, QStringLiteral("TargetRect"), plan.area);
        plan.prepareRect = whole;
        plan.source = panSource(plan.area, work.Direction, newPicture.size(), imageSize);
    }
    return plan;
}

// Unprepares the effect whichever way the run ends.
struct Unpreparer {
    TTransitionEffect& effect;
    // Running Unprepare from the destructor covers early returns and exceptions, so an effect
    // prepared here is never left prepared.
    ~Unpreparer() { effect.Unprepare(); }
};

} // namespace

// For the length of one run, this thread draws from the context's generator when it has one of
// its own (else from the program's), and start() begins the draws from the context's seed.
class TTransitionRunScope {
public:
    // Only a seeded context swaps the generator. use_ holds the UseGenerator for the scope's
    // lifetime, so every lvrandom draw on this thread goes to the context's generator until the
    // scope ends. An unseeded context leaves the program's generator in use.
    explicit TTransitionRunScope(TTransitionRunContext& context) : context_(context) {
        if (context.seed_)
            use_.emplace(context.generator_);
    }
    // Reseeds the context's generator from the start. Without a seed this does nothing and draws
    // continue from the program's generator.
    void start() {
        if (context_.seed_)
            lvrandom::setSeed(*context_.seed_);
    }

private:
    TTransitionRunContext& context_;
    std::optional<lvrandom::UseGenerator> use_;
};

TTransitionRunContext::TTransitionRunContext(std::uint32_t Seed) : seed_(Seed) {
    generator_.Seed = Seed;
}

// A set with no usable row returns 0 before any draw. This guarantees that the loop below has an
// entry it can stop on. For example, with {3, 255, 7}, a draw landing on 255 is discarded and
// drawn again.
int PickRandomTransition(const std::vector<std::uint8_t>& RandomSet) {
    if (std::none_of(RandomSet.begin(), RandomSet.end(), usableRandomRow))
        return 0;
    // The count is clamped to the int32 range that the draw takes, so a very large set still gives
    // a valid bound.
    const auto size = static_cast<std::int32_t>(
        std::min<std::size_t>(RandomSet.size(), std::numeric_limits<std::int32_t>::max()));
    // The generator has full period, so some draw reaches a usable entry.
    for (;;) {
        const std::uint8_t row = RandomSet[static_cast<std::size_t>(lvrandom::Random(size))];
        if (usableRandomRow(row))
            return row;
    }
}

void MakeWorkingCopy(const TTransition& Own, const std::vector<std::uint8_t>& RandomSet, TTransition& Work) {
    // Block sizes and band width below 8 are raised to 8, so a descriptor with 0 runs with 8. Only
    // 255 is replaced by a pick, and any other number stays as stored.
    Work.Assign(Own);
    Work.BlockHeight = std::max<std::uint16_t>(Work.BlockHeight, 8);
    Work.BlockWidth = std::max<std::uint16_t>(Work.BlockWidth, 8);
    Work.BandWidth = std::max(Work.BandWidth, 8);
    if (Work.TransitionNumber == RandomTransitionNumber)
        Work.TransitionNumber = static_cast<std::uint8_t>(PickRandomTransition(RandomSet));
}

// Builds a fresh slide from the predecessor's show with the style sheet applied, then draws only
// its captions to learn where its picture and captions lie. Returns nothing when there is no
// predecessor or it belongs to no show.
std::vector<TEffectSetting> ZoomSettings(TTransition& Own, const QImage& NewPicture, const TSlide& Slide,
                                         const QImage* LastPicture) {
    const TSlide* predecessor = Slide.GetPredecessor();
    TSlideShow* show = predecessor ? predecessor->OwnerShow() : nullptr;
    if (!show)
        return {};
    TSlide copy(show);
    copy.ApplyStyleSheet(*predecessor, show->StyleSheet, false);

    // The region is cleared before the captions OR their areas into it, so a region from an
    // earlier run does not carry over.
    Own.ZoomExclusionRegion = QRegion();
    // Captions are drawn onto a copy, so NewPicture itself is never drawn on.
    QImage scratch = NewPicture.copy();
    renderCaptionsOnly(copy, scratch, Own.ZoomExclusionRegion);

    const int b = copy.BorderWidth;
    const TPlacement& p = copy.Placement;
    const QRect zoomRectangle =
        lvraster::ltrb(p.Left + b, p.Top + b, p.Left + p.Width - b, p.Top + p.Height - b);
    return {
        {QStringLiteral("ZoomWidth"), int(Slide.ZoomTarget)},
        {QStringLiteral("ZoomOrigin"), QPoint(Slide.ZoomOrigin.X, Slide.ZoomOrigin.Y)},
        {QStringLiteral("ExcludedRegion"), Own.ZoomExclusionRegion},
        {QStringLiteral("Picture"), LastPicture ? *LastPicture : show->LastPicture()},
        {QStringLiteral("ZoomRectangle"), zoomRectangle},
    };
}

std::unique_ptr<TTransitionEffect> CreateTransitionEffect(TTransition& Own, const TTransition& Descriptor,
                                                          const QImage& NewPicture, TSlide* Slide,
                                                          const QImage* LastPicture) {
    // The zoom's settings are appended after the descriptor's own, so they are set last. A zoom
    // without a slide gets only the descriptor's settings.
    TTransitionRecipe recipe = TransitionRecipe(Descriptor);
    if (recipe.Type == ttZoom && Slide) {
        for (TEffectSetting& s : ZoomSettings(Own, NewPicture, *Slide, LastPicture))
            recipe.Settings.push_back(std::move(s));
    }
    return MakeTransitionEffect(recipe, NewPicture);
}

int RunTransition(TTransitionRunContext& Context, TTransition& Transition, const QImage& NewPicture,
                  TImage& Image, TSlide* Slide, const TTEAbortQueryEvent& OnAbortQuery,
                  const std::vector<std::uint8_t>& RandomSet, lvfx::EngineClock* Clock) {
    // The first start() seeds the draws for the random pick and direction made while planning. The
    // second, before Execute, restarts the draws so the frames do not depend on what Prepare drew.
    TTransitionRunScope scope(Context);
    scope.start();
    QImage& canvas = Image.Canvas();
    std::optional<RunPlan> plan =
        planRun(Transition, NewPicture, Image.size(), Slide, OnAbortQuery, RandomSet, Context.LastPicture);
    if (!plan)
        return 0;
    TTransitionEffect& effect = *plan->effect;
    Unpreparer unprepare{effect};
    if (Clock)
        effect.setClock(Clock);

    bool prepared = false;
    try {
        // A Prepare that throws counts as not prepared, and the new picture is then shown without
        // animation.
        prepared = effect.Prepare(&Image, plan->prepareRect);
    } catch (...) {
        prepared = false;
    }
    // The new picture goes into the canvas before the effect runs. Whatever the effect does or
    // throws, the image ends on the new picture.
    paste(canvas, plan->area.topLeft(), NewPicture, plan->source);
    Image.update();
    // This copy is what FinalFrame holds unless the effect's finalize handler overwrites it with
    // its own last frame.
    Context.FinalFrame = canvas.copy();

    if (prepared) {
        // The handler captures Context by reference. This holds only because the effect is
        // destroyed before this function returns.
        effect.OnFinalizeTransition = [&Context](TTETransitionData& Data) {
            CopyFinalTransitionFrame(Data, Context.FinalFrame);
        };
        scope.start();
        try {
            effect.Execute();
        } catch (...) {
            // The new picture is already in the image; the run just ends.
        }
    }
    // Unprepares before the canvas is touched again for the zoom.
    effect.Unprepare();

    // The zoom's last frame is not the new picture: keep it on screen.
    if (plan->type == ttZoom) {
        // A zoom ends zoomed into the predecessor, not on the new picture, so its captured last
        // frame is pasted back over the whole canvas.
        paste(canvas, QPoint(0, 0), Context.FinalFrame, Context.FinalFrame.rect());
        Image.update();
    }
    return 0;
}

int RunTransition(TTransitionRunContext& Context, TTransition& Transition, const QImage& NewPicture,
                  const QImage& Target, TSlide* Slide, const TTEAbortQueryEvent& OnAbortQuery,
                  const std::vector<std::uint8_t>& RandomSet, int FramesPerSecond,
                  const TTEFrameEvent& OnFrame) {
    TTransitionRunScope scope(Context);
    scope.start();
    std::optional<RunPlan> plan =
        planRun(Transition, NewPicture, Target.size(), Slide, OnAbortQuery, RandomSet, Context.LastPicture);
    if (!plan)
        return 0;
    TTransitionEffect& effect = *plan->effect;
    Unpreparer unprepare{effect};

    // An off-screen effect is prepared without an image control. The frame size comes only from
    // Target.
    const bool prepared = effect.PrepareOffScreen(plan->prepareRect);
    // The whole new frame: the frame now shown with the new picture's part in the area. For Pan
    // this is the end of the travel, at the frame's size.
    const QImage background = asRgb32(Target);
    // The new frame is the current frame with the new picture's part pasted into the area. For a
    // pan it is therefore the end of its travel.
    QImage newFrame = background.copy();
    paste(newFrame, plan->area.topLeft(), NewPicture, plan->source);
    Context.FinalFrame = newFrame;

    int frames = 0;
    if (prepared) {
        try {
            frames =
                effect.ExecuteWithBitmaps(background, newFrame, OnFrame, FramesPerSecond, Context.Seed());
        } catch (...) {
            frames = 0;
        }
    }
    return frames;
}

bool FrameCountDependsOnPictures(const TTransition& Transition, const std::vector<std::uint8_t>& RandomSet) {
    // Zoom, pan and float are the types whose frame counts depend on the pictures. CatalogueRowOf
    // maps numbers past the catalogue to its last row first.
    const auto depends = [](std::uint8_t row) {
        const TTransitionType type = CatalogueRowOf(row).Type;
        return type == ttZoom || type == ttPan || type == ttFloat;
    };
    if (Transition.TransitionNumber != RandomTransitionNumber)
        return depends(Transition.TransitionNumber);
    // With no usable row the pick is always row 0, so only row 0's type decides.
    if (std::none_of(RandomSet.begin(), RandomSet.end(), usableRandomRow))
        return depends(0);
    // Rows that the pick never returns, such as the unlisted zoom, are ignored. For example, a set
    // of a pan row and the zoom row depends on the pictures only through the pan.
    return std::any_of(RandomSet.begin(), RandomSet.end(),
                       [&](std::uint8_t row) { return usableRandomRow(row) && depends(row); });
}

int CountTransitionFrames(TTransitionRunContext& Context, TTransition& Transition, const QImage& Blank,
                          TSlide* Slide, const TTEAbortQueryEvent& OnAbortQuery,
                          const std::vector<std::uint8_t>& RandomSet, int FramesPerSecond) {
    TTransitionRunScope scope(Context);
    scope.start();
    // One blank picture stands for the old and new frames alike, so the plan's area and the
    // effect's count come from its size and the slide's ChangedArea.
    const QImage blank = asRgb32(Blank);
    std::optional<RunPlan> plan =
        planRun(Transition, blank, blank.size(), Slide, OnAbortQuery, RandomSet, Context.LastPicture);
    if (!plan)
        return 0;
    TTransitionEffect& effect = *plan->effect;
    Unpreparer unprepare{effect};
    // Count-only mode is set before preparing, and no frame handler is given, so the effect only
    // counts its frames.
    effect.setCountOnly(true);
    int frames = 0;
    if (effect.PrepareOffScreen(plan->prepareRect)) {
        try {
            frames = effect.ExecuteWithBitmaps(blank, blank, {}, FramesPerSecond, Context.Seed());
        } catch (...) {
            frames = 0;
        }
    }
    return frames;
}

int RunTransition(TTransition& Transition, const QImage& NewPicture, TImage& Image, TSlide* Slide,
                  const TTEAbortQueryEvent& OnAbortQuery, const std::vector<std::uint8_t>& RandomSet,
                  lvfx::EngineClock* Clock, std::optional<std::uint32_t> Seed) {
    // The context lives for this call only, so its FinalFrame is dropped after the run.
    TTransitionRunContext context = Seed ? TTransitionRunContext(*Seed) : TTransitionRunContext();
    // The zoom picture is the show's LastPicture, reached through the slide's predecessor.
    context.LastPicture = ShowLastPicture(Slide);
    return RunTransition(context, Transition, NewPicture, Image, Slide, OnAbortQuery, RandomSet, Clock);
}

int RunTransition(TTransition& Transition, const QImage& NewPicture, const QImage& Target, TSlide* Slide,
                  const TTEAbortQueryEvent& OnAbortQuery, const std::vector<std::uint8_t>& RandomSet,
                  int FramesPerSecond, const TTEFrameEvent& OnFrame, std::optional<std::uint32_t> Seed) {
    TTransitionRunContext context = Seed ? TTransitionRunContext(*Seed) : TTransitionRunContext();
    // The same context set-up as the on-screen form, for the off-screen run.
    context.LastPicture = ShowLastPicture(Slide);
    return RunTransition(context, Transition, NewPicture, Target, Slide, OnAbortQuery, RandomSet,
                         FramesPerSecond, OnFrame);
}

QImage ShowLastPicture(const TSlide* Slide) {
    // A null slide, a slide without a predecessor, or a predecessor without a show gives a null
    // QImage.
    const TSlide* predecessor = Slide ? Slide->GetPredecessor() : nullptr;
    const TSlideShow* show = predecessor ? predecessor->OwnerShow() : nullptr;
    return show ? show->LastPicture() : QImage();
}

void CopyFinalTransitionFrame(TTETransitionData& Data, QImage& FinalFrame) {
    // The copy is clipped to both pictures, and nothing is copied while FinalFrame or the target
    // canvas is null.
    paste(FinalFrame, QPoint(0, 0), Data.TargetCanvas(), QRect(0, 0, Data.Width, Data.Height));
}
