/*
 * A widget that shows an RGB32 picture at its top-left over black, made lazily at the widget's
 * size.
 */
#include "compose/ImageControl.h"

#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every pixel of its rectangle, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& TImage::Canvas() {
    if (picture_.isNull() && !size().isEmpty()) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        picture_.fill(Qt::black);
    }
    return picture_;
}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    painter.drawImage(event->rect().topLeft(), picture_, event->rect());
}
