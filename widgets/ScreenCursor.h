#pragma once

#include <QCursor>

// The program-wide cursor: while it is anything but crDefault it shows over every window of the
// program, in place of each widget's own cursor; crDefault lets the widgets' cursors show again.
// Positive numbers are the program's own cursors (the arrange editor's eyedropper is cursor 1),
// which get their shape from SetScreenCursorShape. It rests on the application's override cursor
// and is used from the GUI thread only.
using TCursor = int;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -1;
inline constexpr TCursor crSizeNESW = -2; // the diagonal from bottom left to top right
inline constexpr TCursor crSizeNS = -3;
inline constexpr TCursor crSizeNWSE = -4; // the diagonal from top left to bottom right
inline constexpr TCursor crSizeWE = -5;

TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

// Gives a program cursor its shape; one that has none shows the arrow. Changing the shape of the
// cursor on show changes it at once.
void SetScreenCursorShape(TCursor cursor, const QCursor& shape);
// The shape a cursor number shows.
QCursor CursorShape(TCursor cursor);

// The hourglass over every window of the program for as long as the object lives (a long task
// on the GUI thread); the cursor shown before comes back when it goes, also on an exception.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
