#pragma once

#include "designer/PictureOutline.h"
#include "model/ModelTypes.h"
#include "widgets/CustomForms.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class TImage;
class TPictureView;
class TSlide;

// The red frame of the crop dialog: it lies over the picture as shown, and is resized by dragging
// its edges with the bands and cursors of the arrange editor's panels. A press inside it does
// nothing: the frame never moves whole. The dialog decides where a drag leaves it. GUI thread
// only.
class TCropFrame : public TPictureOutline {
    Q_OBJECT

public:
    explicit TCropFrame(const TPictureView& view);

    // A drag of the edges in sides by (dx, dy) picture pixels.
    std::function<void(TPanelSides sides, int dx, int dy)> OnDrag;
    // The end of a drag.
    std::function<void()> OnDragEnd;

    bool Dragging() const { return dragging_; }
    // Ends a drag without telling (the mouse went elsewhere).
    void CancelDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragging_ = false;
    TPanelSides sides_ = 0;
    QPoint lastPoint_;
};

// "Image Cropping": chooses the part of a slide's picture that the slide shows, a rectangle in
// the picture's pixels set with four spin boxes or by dragging the edges of a red frame over the
// picture; everything outside it is shown black. The picture is shown whole, scaled down to the
// window when it is larger, or at its actual size with scroll bars ("Actual size"); the
// rectangle is in the picture's pixels either way.
//
// The opener gives the slide and loads its picture (LoadSlidePicture) before showing the dialog
// modally; after OK it copies Result() into the slide's PictureCrop. The dialog never changes
// the slide. The picture is the file as loaded, full size, without crop or rotation. GUI thread
// only.
class TCropImageForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 696;
    static constexpr int kHeight = 480;
    static constexpr int kHelpContext = 4002;
    static constexpr int kSpinStep = 10;

    explicit TCropImageForm(QWidget* parent = nullptr);
    ~TCropImageForm() override;

    // The slide whose picture is cropped (not owned; it must outlive the dialog).
    void SetSlide(const TSlide* slide) { slide_ = slide; }

    // Loads the slide's picture and shows it with the slide's crop. False, after a beep and a box
    // with the loader's message, when the picture does not load: the dialog is then not shown.
    bool LoadSlidePicture();

    // The rectangle the spin boxes hold (Right and Bottom exclusive).
    TRect Rectangle() const;
    // Puts r into the spin boxes without their handler, each value held by the box's limits of
    // the moment, then runs the handler once.
    void SetRectangle(const TRect& r);
    // The chosen crop once the dialog has closed: all zeros for the whole picture.
    TRect Result() const { return result_; }

    const QImage& Picture() const { return picture_; }
    // What the picture control shows: the picture as shown, black outside the frame.
    const QImage& Shown() const;
    bool Dragging() const { return CropRect->Dragging(); }

    TPictureView* ScrollBox1;
    TImage* Image1; // the picture as shown: ScrollBox1's surface
    TCropFrame* CropRect;
    QWidget* Panel1; // the bottom panel
    QLabel* lblLeft;
    QLabel* lblRight;
    QLabel* lblTop;
    QLabel* lblBottom;
    QSpinBox* seLeft;
    QSpinBox* seRight;
    QSpinBox* seTop;
    QSpinBox* seBottom;
    QCheckBox* cbxActualSize;
    QPushButton* btnReset;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel

    // The error beep of a picture that does not load (the desktop's beep unless replaced).
    std::function<void()> ErrorBeep;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The handler of all four spin boxes.
    void seChange();
    void ShadeOutside();
    void btnResetClick();
    void FormClose();
    // The frame's drag: the dragged sides move, held to the picture.
    void frameDrag(TPanelSides sides, int dx, int dy);
    void frameDragEnd();
    // The picture's whole rectangle.
    TRect whole() const;

    const TSlide* slide_ = nullptr;
    QImage picture_;
    TRect result_;
};

// The slide's starting crop in picture pixels, for a picture of size picture: the stored crop
// when its Right is above 0, held to the picture; the whole picture when there is no crop or it
// misses the picture entirely (the slide then shows the whole picture).
TRect StartingCrop(const TRect& stored, QSize picture);

// Crops slide's picture in the dialog over parent: true on OK with crop set to the chosen
// rectangle (all zeros for the whole picture). False on Cancel, and when the picture does not
// load (after telling the user).
bool CropSlidePicture(QWidget* parent, const TSlide& slide, TRect& crop);
