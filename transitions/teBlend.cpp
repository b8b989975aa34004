/*
 * Runs the cross-fade as a timed effect. Setup checks the three pictures, fixes the run at 255
 * steps and starts the work picture from the old one. Each frame mixes old and new into the work
 * picture at the step's level and marks the whole area for update.
 */
#include "transitions/teBlend.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teBlndWk.h"

namespace {

constexpr int kBlendSteps = 255;

QString sizeText(const QImage* image) {
    return image ? QStringLiteral("%1 x %2").arg(image->width()).arg(image->height())
                 : QStringLiteral("none");
}

// The mix runs over whole pictures, so the three must be RGB32 pictures of one size that holds
// the area.
void checkPictures(const TTETransitionData& Data) {
    // Work comes first, so a null Work stops the && chain before Data.Work->size() is read.
    const QImage* pictures[] = {Data.Work, Data.Source, Data.Destination};
    bool fit = true;
    for (const QImage* p : pictures)
        fit = fit && p && p->format() == QImage::Format_RGB32 && p->size() == Data.Work->size() &&
              p->width() >= Data.Width && p->height() >= Data.Height;
    if (!fit)
        throw ETransitionEffectError(
            QStringLiteral("The cross-fade needs three pictures of one size; got work %1, old %2, new %3")
                .arg(sizeText(Data.Work), sizeText(Data.Source), sizeText(Data.Destination)));
}

} // namespace

void TBlendTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
    checkPictures(Data);
    TotalSteps = kBlendSteps;
    lvraster::copyRect(*Data.Work, QPoint(0, 0), *Data.Source, Data.Source->rect());
}

void TBlendTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    // Step is the mix level: at step 128, an old channel of 0 and a new one of 200 give 0 +
    // floor(200 * 128 / 256) = 100.
    BlendBitmaps(*Data.Work, *Data.Destination, *Data.Source, Step);
    UpdateRect = QRect(0, 0, Data.Width, Data.Height);
}

void RegisterTeBlendClasses() {
    RegisterTransition<TBlendTransition>();
}
