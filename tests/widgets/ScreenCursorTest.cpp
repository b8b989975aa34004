/*
 * Checks that SetScreenCursor shows a cursor over every window through the application's override
 * cursor, mapping each TCursor value to a Qt shape. The program's own cursor numbers get their
 * shapes from SetScreenCursorShape. Going back to crDefault takes away only the cursor set here,
 * leaving any override of other code in place.
 */
#include "widgets/ScreenCursor.h"

#include <QGuiApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// CustomCursor stands for "no override" because none of the expected shapes uses it.
Qt::CursorShape shownShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::CustomCursor; // CustomCursor: no program-wide cursor
}

TEST(ScreenCursor, ShowsOverEveryWindowUntilItIsTheDefaultAgain) {
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(shownShape(), Qt::CustomCursor);
    const struct {
        TCursor cursor;
        Qt::CursorShape shape;
    } cases[] = {
        {crHandPoint, Qt::PointingHandCursor}, {crSizeNESW, Qt::SizeBDiagCursor},
        {crSizeNS, Qt::SizeVerCursor},         {crSizeNWSE, Qt::SizeFDiagCursor},
        {crSizeWE, Qt::SizeHorCursor},
    };
    for (const auto& c : cases) {
        SetScreenCursor(c.cursor);
        EXPECT_EQ(ScreenCursor(), c.cursor);
        EXPECT_EQ(shownShape(), c.shape) << c.cursor;
    }
    SetScreenCursor(crDefault);
    // A single crDefault, after five changes, leaves no override.
    EXPECT_EQ(shownShape(), Qt::CustomCursor) << "one default undoes any number of changes";
}

TEST(ScreenCursor, TheProgramsOwnCursorsShowTheirShapes) {
    // Cursor 1 has no shape yet, so it shows the arrow. Giving it a shape while it is shown
    // changes the cursor at once, and the shape is kept after switching away and back.
    SetScreenCursor(1);
    EXPECT_EQ(shownShape(), Qt::ArrowCursor) << "a cursor without a shape shows the arrow";
    QPixmap picture(16, 16);
    picture.fill(Qt::black);
    SetScreenCursorShape(1, QCursor(picture, 0, 15));
    EXPECT_EQ(shownShape(), Qt::BitmapCursor) << "the shape changes at once";
    SetScreenCursor(crSizeWE);
    SetScreenCursor(1);
    EXPECT_EQ(shownShape(), Qt::BitmapCursor);
    // Cursor 2 never got a shape, so CursorShape gives the arrow for it.
    EXPECT_EQ(CursorShape(2).shape(), Qt::ArrowCursor);
    SetScreenCursor(crDefault);
}

TEST(ScreenCursor, AnOverrideCursorOfOtherCodeSurvives) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetScreenCursor(crHandPoint);
    SetScreenCursor(crSizeNS);
    EXPECT_EQ(shownShape(), Qt::SizeVerCursor);
    SetScreenCursor(crDefault);
    // Going back to the default uncovers the wait cursor set outside. A second default leaves that
    // cursor in place, and the test restores it itself at the end.
    EXPECT_EQ(shownShape(), Qt::WaitCursor);
    SetScreenCursor(crDefault);
    EXPECT_EQ(shownShape(), Qt::WaitCursor) << "setting the default twice takes nothing more away";
    QGuiApplication::restoreOverrideCursor();
}

} // namespace
