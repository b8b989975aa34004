#pragma once

#include "transitions/teRender.h"

#include <QImage>
#include <QWidget>

// The image control slides are shown in (the player's slide canvas, the previews): a widget that
// shows its picture at its top-left, black where the picture does not reach. Transitions take its
// old and new looks from the picture, so they never depend on what the window system painted.
// GUI thread only.
class TImage : public QWidget, public TransitionPictureSource {
public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture to draw on: made black at the control's size when there is none yet. Call
    // update() after drawing.
    QImage& Canvas();
    const QImage& Picture() const { return picture_; }
    // Shows a copy of picture (RGB32).
    void SetPicture(const QImage& picture);

    const QImage& transitionPicture() const override { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
