#include "designer/PictureOutline.h"

#include "base/ColorToRGB.h"
#include "compose/ImageControl.h"
#include "widgets/CustomForms.h"
#include "widgets/PictureView.h"

#include <QMouseEvent>
#include <QPainter>

TPictureOutline::TPictureOutline(const TPictureView& view) : QWidget(view.Surface()), view_(view) {}

void TPictureOutline::paintEvent(QPaintEvent* /*event*/) {
    // A red pen and a clear brush: only the outline, on the rectangle's outermost pixels.
    QPainter painter(this);
    painter.setPen(QPen(toQColor(clRed), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

QPoint TPictureOutline::inPicture(const QMouseEvent* event) const {
    return view_.ToPicture(event->position().toPoint() + pos());
}
