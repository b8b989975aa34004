#include "widgets/ScreenCursor.h"

#include <QGuiApplication>

#include <map>

namespace {

// The one screen cursor of the program, as the application's override cursor shows it.
struct ScreenCursorState {
    TCursor current = crDefault;
    std::map<TCursor, QCursor> shapes; // the program's own cursors
};

ScreenCursorState& state() {
    static ScreenCursorState s;
    return s;
}

} // namespace

TCursor ScreenCursor() {
    return state().current;
}

void SetScreenCursor(TCursor cursor) {
    ScreenCursorState& s = state();
    if (cursor == s.current)
        return;
    const TCursor before = s.current;
    s.current = cursor;
    // Only the one override cursor pushed here is ever changed or taken away, so that an override
    // cursor of other code below it survives.
    if (cursor == crDefault)
        QGuiApplication::restoreOverrideCursor();
    else if (before == crDefault)
        QGuiApplication::setOverrideCursor(CursorShape(cursor));
    else
        QGuiApplication::changeOverrideCursor(CursorShape(cursor));
}

void SetScreenCursorShape(TCursor cursor, const QCursor& shape) {
    ScreenCursorState& s = state();
    s.shapes[cursor] = shape;
    if (cursor == s.current && cursor != crDefault)
        QGuiApplication::changeOverrideCursor(shape);
}

QCursor CursorShape(TCursor cursor) {
    switch (cursor) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    default:
        break;
    }
    const auto& shapes = state().shapes;
    const auto found = shapes.find(cursor);
    return found != shapes.end() ? found->second : QCursor(Qt::ArrowCursor);
}

TBusyCursor::TBusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}
