#pragma once

#include <QPoint>
#include <QWidget>

class QMouseEvent;

// A red outline lying over a picture in the picture's own pixels (a crop frame, a zoom
// rectangle): it draws only its outermost pixels and tells where the mouse is in the picture.
// GUI thread only.
class TPictureOutline : public QWidget {
    Q_OBJECT

public:
    explicit TPictureOutline(QWidget* picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The mouse in the picture's coordinates.
    QPoint inPicture(const QMouseEvent* event) const;
};
