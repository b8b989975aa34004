#pragma once

#include <QPoint>
#include <QWidget>

class QMouseEvent;
class TPictureView;

// A red outline lying over a picture shown in a picture view (a crop frame, a zoom rectangle):
// a child of the view's surface, placed in the surface's pixels, it draws only its outermost
// pixels and tells where the mouse is in the picture's own pixels, whatever the picture's scale.
// GUI thread only.
class TPictureOutline : public QWidget {
    Q_OBJECT

public:
    explicit TPictureOutline(const TPictureView& view);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The mouse in the picture's coordinates.
    QPoint inPicture(const QMouseEvent* event) const;

private:
    const TPictureView& view_;
};
