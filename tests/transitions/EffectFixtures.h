#pragma once

// Fixtures for effect tests: position-coded pictures, frames compared pixel by pixel with the
// difference told as positions, off-screen runs that keep every frame, and a recording wrapper
// that keeps the canvas after every DrawFrame (also on screen).

#include "transitions/TransEff.h"
#include "transitions/teRender.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fxtest {

// A picture whose pixels say where they lie and which picture they belong to: red = x mod 256,
// green = y mod 256, blue = x / 256 (bits 0-2), y / 256 (bits 3-5) and 0x80 for the new picture.
// Distinct up to 2048 x 2048.
QImage coded(int width, int height, bool isNew);
inline QImage oldPicture(int width, int height) {
    return coded(width, height, false);
}
inline QImage newPicture(int width, int height) {
    return coded(width, height, true);
}
// The coded pixel of (x, y).
QRgb codeOf(int x, int y, bool isNew);

// "new (12, 40)", "old (3, 7)", or the colour in hex for a pixel of no coded picture.
std::string describe(QRgb pixel);

// "" when the pictures are equal; else the first differing pixel, what it shows and what was
// expected ("at (3, 17): shows new (3, 16), expected old (3, 17)"), and how many pixels differ.
std::string firstDifference(const QImage& actual, const QImage& expected);

// A frame handed out by an off-screen run.
struct Frame {
    QImage image;
    lvfx::FrameInfo info;
};

// Milliseconds that make an off-screen run at 1000 frames a second draw and hand out every step.
inline constexpr int kEveryStep = 100000000;

// Runs `effect` off screen from `from` to `to` (whole frames) over `area` (the whole frame when
// empty) and keeps every frame handed out. The effect's Milliseconds stay as set.
std::vector<Frame> renderFrames(TTransitionEffect& effect, const QImage& from, const QImage& to, int fps,
                                std::optional<std::uint32_t> seed = 1u, QRect area = {});

// Every step, 1000 frames a second.
std::vector<Frame> renderEveryStep(TTransitionEffect& effect, const QImage& from, const QImage& to,
                                   std::optional<std::uint32_t> seed = 1u, QRect area = {});

// What an every-step run showed at chosen steps, for large areas where keeping every frame would
// cost too much memory.
struct Kept {
    std::map<int, QImage> atStep; // by FrameInfo::step, frames of the last pass only
    QImage last;                  // the last frame handed out
    int totalSteps = 0;           // of the last pass
    int frames = 0;               // handed out
};
Kept renderKeeping(TTransitionEffect& effect, const QImage& from, const QImage& to,
                   const std::set<int>& steps, std::optional<std::uint32_t> seed = 1u);

// An effect that keeps a copy of its target canvas after every DrawFrame, with the step drawn.
template <class Effect> class Recording : public Effect {
public:
    using Effect::Effect;

    struct Drawn {
        int step;
        int previousStep;
        QImage canvas;
    };
    std::vector<Drawn> drawn;
    std::function<void()> afterDraw; // e.g. advances a fake clock

protected:
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override {
        Effect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
        drawn.push_back({Step, PreviousStep, Data.TargetCanvas().copy(0, 0, Data.Width, Data.Height)});
        if (afterDraw)
            afterDraw();
    }
};

// A control that shows a picture at its top-left and hands it to the engine as its look.
class PictureControl : public QWidget, public TransitionPictureSource {
public:
    explicit PictureControl(const QImage& picture) : picture_(picture) { resize(picture.size()); }
    void setPicture(const QImage& picture) {
        picture_ = picture;
        update();
    }
    const QImage& transitionPicture() const override { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

} // namespace fxtest
