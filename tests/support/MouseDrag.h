#pragma once

// A left-button drag step by step; points are in the parent's coordinates, so that they stay put
// while the widget moves or grows under the mouse.

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace lvtest {

class MouseDrag {
public:
    MouseDrag(QWidget* widget, QPoint pressAt) : widget_(widget), at_(widget->mapToParent(pressAt)) {
        QTest::mousePress(widget_, Qt::LeftButton, {}, pressAt);
    }
    void moveBy(QPoint step) {
        at_ += step;
        QTest::mouseMove(widget_, nonNull(widget_->mapFromParent(at_)));
    }
    void release() { QTest::mouseRelease(widget_, Qt::LeftButton, {}, nonNull(widget_->mapFromParent(at_))); }

private:
    // QTest reads a null point as the widget's centre.
    static QPoint nonNull(QPoint p) { return p.isNull() ? QPoint(0, 1) : p; }
    QWidget* widget_;
    QPoint at_;
};

} // namespace lvtest
