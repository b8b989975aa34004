#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

// Pictures of controls for the transition engine, and the overlay a run paints on.
//
// The engine never reads the screen: the old and new looks of an area come from the control's own
// picture (TransitionPictureSource) or from QWidget::render, which paints the widget tree into an
// image even where other windows cover it. GUI thread only.

// A control that holds its look as a picture (the player's slide canvas) implements this, so the
// engine copies pixels instead of asking the control to paint itself.
class TransitionPictureSource {
public:
    virtual ~TransitionPictureSource() = default;
    // The control's look as drawn on screen: (0, 0) is the widget's top-left pixel, one picture
    // pixel per widget pixel. Parts of the widget the picture does not cover count as black.
    virtual const QImage& transitionPicture() const = 0;
};

// The borderless overlay laid exactly over the area being changed: a child widget of the control,
// never a window of its own. It shows its surface (the run's canvas) and nothing else; the engine
// repaints it after each frame.
class TTERenderWindow : public QWidget {
    Q_OBJECT
public:
    explicit TTERenderWindow(QWidget* parent);

    // The picture to show, not owned; null shows the overlay's own colour (purple).
    void setSurface(const QImage* surface);
    const QImage* surface() const { return surface_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* surface_ = nullptr;
};

// The look of `rect` (in the control's coordinates) of the control and its child widgets, without
// `skip` and its children. The result is rect's size, RGB32; what the control does not cover is
// black.
QImage RenderControl(QWidget* control, const QRect& rect, const QWidget* skip = nullptr);

// A picture of the given size filled with `color`; an invalid colour (clNone) takes the control's
// own background colour, or black without a control. Throws ETransitionEffectError when the
// picture cannot be allocated.
QImage CreateSolidBitmap(const QWidget* control, int width, int height, const QColor& color);

// An RGB32 picture of the given size, black (or left as allocated, for a caller that writes every
// pixel); throws ETransitionEffectError when it cannot be allocated.
QImage newFramePicture(int width, int height, bool black = true);

// Bytes per scan line: width × bits rounded up to `alignment` bits, in bytes.
int RowBytes(int width, int bitsPerPixel, int alignment = 32);

// True when a visible sibling stacked above `window` (other than `skip`) meets `screenRect`, or
// when `screenRect` is not wholly inside the parent (the screen, for a top-level window); then the
// same one level up, up to the top-level window.
bool IsWindowAreaObscured(const QWidget* window, const QWidget* skip, const QRect& screenRect);

// Repaints a widget tree after a transition so that it shows its real look again.
void RefreshWindowTree(QWidget* window);

// The processor features the pixel routines may rely on. The portable kernels stand in for every
// one of them, so both answer true unless a test says otherwise.
bool HasMMX();
bool HasExtendedMMX();
void setProcessorFeaturesForTesting(bool hasMMX, bool hasExtendedMMX);

// The framework's version text.
QString TransEffVersion();
