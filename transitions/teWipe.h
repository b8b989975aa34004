#pragma once

#include "transitions/RasterKit.h"
#include "transitions/teTimed.h"

#include <QRect>
#include <QRegion>

// The dither of a wipe's soft edge: for right and left runs BandWidth columns of (area height + 75)
// rows, for down and up (area width + 75) columns of BandWidth rows. A set bit is a new pixel. Line
// k of the band (0 next to the part already wiped for right and down, 0 on the leading side for
// left and up) holds new pixels with a chance that falls off towards the leading side. The process-
// wide generator is seeded with 1642000 and drawn once per position, plus once more per line.
lvraster::BitMask WipeDitherPattern(int bandWidth, QSize area, TTEEffectDirection direction);

// "Wipe": the new picture is wiped in from an edge, a corner, the border (In) or the centre (Out).
// A straight wipe has a soft edge: a band of BandWidth pixels ahead of it shows a dither of old and
// new pixels that thins out towards the leading side and jitters from frame to frame (a fresh
// offset into the pattern's 75 spare lines each frame).
class TWipeTransition : public TTimedTransitionEffect {
public:
    TWipeTransition();

    QString ClassName() const override { return QStringLiteral("TWipeTransition"); }
    QString Description() const override { return QStringLiteral("Wipe"); }
    QString EditorClassName() const override { return QStringLiteral("TWipeTransitionEditor"); }
    bool AllowsControlRendering() const override { return false; }
    // The band mixes the two pictures in a picture of the effect's own.
    bool NeedsSourceImage() const override { return BandWidth() > 0; }
    bool NeedsWorkBitmap() const override { return BandWidth() > 0; }

    // Stored as set; reads 0 unless the run goes Right, Left, Down or Up. 0 .. 32767 (the largest
    // picture side); other values are refused.
    int BandWidth() const;
    void setBandWidth(int value);

    // Copies the settings of another effect, and the band width another wipe reads.
    void Assign(const TTransitionEffect& Source) override;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override;
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override;

private:
    // The part of the area showing the new picture in full at a step, and the band ahead of it.
    QRegion wipedAt(int step) const;
    QRect bandAt(int step) const;
    void drawBand(TTETransitionData& Data, const QRect& band, int offset) const;

    int bandWidth_ = 50;

    // Kept from run to run while the band's size and direction stay the same.
    lvraster::BitMask pattern_;
    int patternBand_ = -1;
    QSize patternArea_;
    TTEEffectDirection patternDirection_ = tedNone;

    // The run's state.
    TTEEffectDirection runDirection_ = tedRight;
    int band_ = 0;
    int width_ = 0;
    int height_ = 0;
    int totalSteps_ = 0;
};

// Registers the unit's effect classes (called by the registry).
void RegisterTeWipeClasses();
