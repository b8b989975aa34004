#pragma once

#include "widgets/CustomForms.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

// The arrange editor's crop shape (TSlidePreviewBackgroundForm, SlidePreviewBackgroundForm.h):
// the rectangle of the screen to which a slide's change is confined, a red outline the user
// resizes by its edges (the bands and cursors of the panels' edges), never beyond the editor.
// A press inside does nothing, and a right click goes on to the editor's menu. GUI thread only.
class TCropShape : public QWidget {
    Q_OBJECT

public:
    explicit TCropShape(QWidget* editor);

    // The outline's bounds in the editor; set directly, they are taken as given.
    QRect Bounds() const { return geometry(); }
    void SetBounds(const QRect& bounds) { setGeometry(bounds); }

    bool Dragging() const { return dragging_; }

    // Called after every resize by the mouse.
    std::function<void()> OnResized;

    // The smallest width and height a drag leaves, so that the edges can still be taken.
    static constexpr int kMinSize = 2 * kSizingEdge;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The dragged sides moved by (dx, dy), then held inside the editor.
    void dragBy(int dx, int dy);

    bool dragging_ = false;
    TPanelSides sides_ = 0;
    QPoint lastPoint_; // screen coordinates
};
