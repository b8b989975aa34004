#include "designer/PictureOutline.h"

#include "base/ColorToRGB.h"
#include "widgets/CustomForms.h"

#include <QMouseEvent>
#include <QPainter>

TPictureOutline::TPictureOutline(QWidget* picture) : QWidget(picture) {}

void TPictureOutline::paintEvent(QPaintEvent* /*event*/) {
    // A red pen and a clear brush: only the outline, on the rectangle's outermost pixels.
    QPainter painter(this);
    painter.setPen(QPen(toQColor(clRed), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

QPoint TPictureOutline::inPicture(const QMouseEvent* event) const {
    return event->position().toPoint() + pos();
}
