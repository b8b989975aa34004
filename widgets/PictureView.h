#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>

class TImage;

// A picture in a scroll area, shown as a picture viewer shows it: whole, scaled down to fit the
// area (never enlarged), or at its actual size with scroll bars where it is larger than the area.
//
// Surface() is the control the picture is drawn in, at the top-left of the area and sized to the
// picture as shown. What lies over the picture (a crop frame, a zoom rectangle) is a child of the
// surface and places itself in the surface's pixels: ToView maps the picture's pixels there and
// ToPicture maps them back, so that values stay in the picture's own pixels whatever the scale
// and the scrolling. Rescaled tells when the shown size changed (a resize of the area in the fit
// mode, the mode switched, another picture): overlays then place themselves again. GUI thread
// only.
class TPictureView : public QScrollArea {
    Q_OBJECT

public:
    explicit TPictureView(QWidget* parent = nullptr);
    ~TPictureView() override;

    // Shows picture (kept at its full size).
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // The picture as shown: scaled to the shown size (the picture itself when that is its size).
    const QImage& Shown() const { return shown_; }
    TImage* Surface() const { return surface_; }

    // False (the default): the whole picture, scaled down when it is larger than the area.
    bool ActualSize() const { return actualSize_; }
    void SetActualSize(bool actual);

    QSize ShownSize() const { return shown_.size(); }
    // A picture pixel's place on the surface; a rectangle (its right and bottom edges exclusive)
    // keeps at least one pixel each way.
    int ToViewX(int x) const;
    int ToViewY(int y) const;
    QRect ToView(const QRect& r) const;
    // The picture pixel under a point of the surface (not held to the picture).
    QPoint ToPicture(const QPoint& p) const;

    // The size a picture of size picture is shown at to fit room: its own size when it fits,
    // else the largest size of its shape that does, at least one pixel each way.
    static QSize FitSize(QSize picture, QSize room);

signals:
    void Rescaled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes the shown picture for the current mode and room; true when its size changed.
    bool rescale();

    TImage* surface_;
    QImage picture_;
    QImage shown_;
    bool actualSize_ = false;
};
