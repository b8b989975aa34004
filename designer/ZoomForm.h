#pragma once

#include "designer/PictureOutline.h"
#include "platform/Settings.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QWidget;
class TImage;
class TPictureView;
class TSlide;

// The red rectangle of the zoom dialog: it lies over the picture as shown and follows the mouse
// while the left button holds it; its size does not change. The dialog decides where a move
// leaves it. GUI thread only.
class TZoomShape : public TPictureOutline {
    Q_OBJECT

public:
    explicit TZoomShape(const TPictureView& view);

    // A move by (dx, dy) picture pixels.
    std::function<void(int dx, int dy)> OnMove;

    bool Following() const { return following_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool following_ = false;
    QPoint dragPoint_;
};

// "Zoom": sets up a spacer slide that zooms into the picture of the slide before it. The user
// places a red rectangle over that picture (as the player shows it: loaded, cropped, stretched to
// its placed size, turned and bordered), makes it smaller or larger with a slider, chooses the
// zoom time and can try the zoom. The picture is shown whole, scaled down to the window when it is
// larger, or at its own size with scroll bars ("Actual size"); the rectangle is in the picture's
// pixels either way.
//
// The opener creates the dialog with both slides; the constructor renders the preceding slide's
// picture, and when there is none it says so ("Cannot Zoom") and the opener does not show the
// dialog (HasPicture). Nothing reaches the spacer before OK: OK writes its ZoomTarget,
// ZoomOrigin and its transition's Milliseconds and number. GUI thread only.
class TZoomForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 696;
    static constexpr int kHeight = 525;
    static constexpr int kHelpContext = 2014;
    static constexpr int kMaxMilliseconds = 15000;
    static constexpr int kMillisecondsStep = 100;
    // How long the zoomed picture of a trial stays before the rectangle comes back.
    static constexpr int kTryPauseMs = 2000;

    // preceding: the slide whose picture is zoomed into; spacer: the slide edited. Neither is
    // owned; both must outlive the dialog. settings: where the window's place is remembered.
    TZoomForm(QWidget* parent, const TSlide* preceding, TSlide* spacer, TSettings settings = TSettings());
    ~TZoomForm() override;

    // False when the preceding slide's picture could not be rendered (the user has been told).
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }

    // The rectangle in picture pixels, and its top-left corner.
    QRect Rectangle() const;
    QPoint Origin() const { return origin_; }
    // True while a trial runs or its zoomed picture is shown.
    bool Trying() const { return trying_; }
    // The pause after a trial (kTryPauseMs unless changed).
    void SetTryPause(int ms) { tryPauseMs_ = ms; }

    QWidget* Panel1;
    TPictureView* ScrollBox1;
    TImage* Image1; // the picture as shown: ScrollBox1's surface
    TZoomShape* Shape1;
    QLabel* lblWider;
    QSlider* TrackBar1;
    QLabel* lblTighter;
    QLabel* lblMilliseconds;
    QSpinBox* seMilliseconds;
    QPushButton* btnReset;
    QPushButton* btnTry;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QCheckBox* cbxActualSize;

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutControls();
    // The rectangle's height for a width: the picture's aspect ratio kept.
    int heightFor(int width) const;
    void placeShape(const QRect& r);
    void TrackBar1Change();
    void shapeMove(int dx, int dy);
    void btnResetClick();
    void btnTryClick();
    // The end of a trial's pause: the picture and the rectangle are back, the controls enabled.
    void tryDone();
    void setControlsEnabled(bool enabled);
    void btnOkClick();

    const TSlide* preceding_;
    TSlide* spacer_;
    TSettings settings_;
    QImage picture_;
    float ratio_ = 1.0f; // picture height / width, as a 32-bit float
    QRect rect_;         // the rectangle, in picture pixels
    QPoint origin_;
    bool trying_ = false;
    int tryPauseMs_ = kTryPauseMs;
    QTimer* tryPause_;
};

// The zoom dialog for spacer, which zooms into preceding's picture, over parent: true on OK
// (the spacer then holds the new zoom). False on Cancel and when there is no picture to zoom
// into (the user has been told).
bool EditSpacerZoom(QWidget* parent, const TSlide& preceding, TSlide& spacer,
                    TSettings settings = TSettings());
