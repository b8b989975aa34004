// The crop dialog on pictures written at test time: the rectangle it opens with (the slide's
// crop, held to the picture), the black outside the frame, the spin boxes' limits under keys and
// typed values, dragging the frame's edges (also with the picture scrolled), what OK, Reset and
// Cancel give back, and pictures that vanished or are damaged.

#include "designer/CropImageForm.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "support/MouseDrag.h"
#include "support/TestSupport.h"
#include "widgets/PictureView.h"
#include "widgets/ScreenCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Renders a TRect as "(Left, Top, Right, Bottom)" for failure messages, since TRect has no printer
// of its own here.
std::string text(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) +
           ", " + std::to_string(r.Bottom) + ")";
}

// A picture whose every pixel says where it lies: red = x, green = y (both modulo 256), blue 77.
QImage positionCoded(int width, int height) {
    // RGB32 has no alpha channel, so pixel() and comparisons see only the colours. Coordinates
    // above 255 wrap around: the pixel at x = 300 has red 300 % 256 = 44.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    return image;
}

// The picture as the dialog should show it: black outside r.
QImage shadedOutside(const QImage& picture, const TRect& r) {
    // The rectangle is half-open: {10, 20, 110, 120} keeps columns 10 to 109 and rows 20 to 119,
    // and everything else stays black.
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            shown.setPixel(x, y, picture.pixel(x, y));
    return shown;
}

// Where two pictures first differ, or "" when they are equal.
std::string difference(const QImage& actual, const QImage& expected) {
    // The sizes are compared first, so the loop below never reads a pixel that lies outside the
    // expected image.
    if (actual.size() != expected.size())
        return "sizes differ";
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

class CropImageFormTest : public testing::Test {
protected:
    // The message recorder is shared, so it is cleared before each test so that only boxes shown
    // by this test are counted.
    CropImageFormTest() { lvtest::messages().Reset(); }
    ~CropImageFormTest() override {
        // The screen cursor is global and drags change it, so it is reset before the next test;
        // every queued message answer must have been used by then.
        SetScreenCursor(crDefault);
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    QString writePicture(const QImage& image, const QString& name = QStringLiteral("picture.png")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Opens the dialog on a w x h picture with the slide's crop; the dialog is shown.
    TCropImageForm& open(int w, int h, TRect crop = {}) {
        // Each call builds a fresh picture, file and dialog; reassigning form destroys the dialog
        // from the previous call, so the table-driven tests start clean for each case.
        picture = positionCoded(w, h);
        slide.FileName = writePicture(picture);
        slide.PictureCrop = crop;
        form = std::make_unique<TCropImageForm>();
        form->SetSlide(&slide);
        // Beeps are counted instead of sounded, so the load-failure test can check that exactly
        // one was made.
        form->ErrorBeep = [this] { ++beeps; };
        // The picture must load before the dialog is shown, because the spin box limits and the
        // frame come from its size.
        EXPECT_TRUE(form->LoadSlidePicture());
        form->show();
        return *form;
    }

    void expectShaded(const TRect& r, const std::string& when) {
        // Shown() is the picture as the dialog displays it; an empty difference means the black
        // lies exactly outside r.
        EXPECT_EQ(difference(form->Shown(), shadedOutside(picture, r)), "") << when;
    }

    QTemporaryDir dir;
    // The dialog keeps a pointer to this slide. Members are destroyed in reverse order of
    // declaration, so form, declared later, goes before slide and dir.
    TSlide slide;
    QImage picture;
    std::unique_ptr<TCropImageForm> form;
    int beeps = 0;
};

// ---- Opening ----

TEST_F(CropImageFormTest, OpensOnTheWholePictureWithItsLimits) {
    open(200, 150);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Image Cropping"));
    // The fixed size 696 by 480 leaves enough room for a 200 by 150 picture to be shown at its own
    // size without scaling.
    EXPECT_EQ(form->size(), QSize(696, 480));
    EXPECT_EQ(form->property("HelpContext").toInt(), 4002);
    EXPECT_EQ(form->btnReset->text(), QStringLiteral("R&eset"));
    EXPECT_EQ(form->btnReset->toolTip(), QStringLiteral("Undo cropping"));
    EXPECT_EQ(form->lblLeft->text(), QStringLiteral("&Left"));
    EXPECT_EQ(form->lblLeft->buddy(), form->seLeft);
    EXPECT_EQ(form->lblBottom->buddy(), form->seBottom);
    EXPECT_EQ(form->Image1->size(), QSize(200, 150)) << "the picture at its own size";
    EXPECT_EQ(form->CropRect->geometry(), QRect(0, 0, 200, 150));
    // Every spin box steps by 10; only Left and Top may reach 0, while Right and Bottom have a
    // minimum of the opposite edge plus one.
    for (QSpinBox* spin : {form->seLeft, form->seRight, form->seTop, form->seBottom}) {
        EXPECT_EQ(spin->singleStep(), 10);
        EXPECT_EQ(spin->minimum() == 0, spin == form->seLeft || spin == form->seTop);
    }
    // With the whole picture selected, Right is 200, so Left can go up to 200 - 1 = 199; Top's
    // limit is likewise 150 - 1 = 149.
    EXPECT_EQ(form->seLeft->maximum(), 199) << "Left stays below Right";
    EXPECT_EQ(form->seRight->minimum(), 1);
    EXPECT_EQ(form->seRight->maximum(), 200);
    EXPECT_EQ(form->seTop->maximum(), 149);
    EXPECT_EQ(form->seBottom->maximum(), 150);
    expectShaded({0, 0, 200, 150}, "nothing is black");
}

// A stored crop is clipped to the picture, and when nothing usable is left the whole picture is
// used. For example {150, 100, 260, 170} becomes {150, 100, 200, 150}, while {250, 10, 300, 50}
// lies entirely outside and gives {0, 0, 200, 150}.
TEST_F(CropImageFormTest, TheSlidesCropIsHeldToThePicture) {
    const struct {
        const char* name;
        TRect stored;
        TRect shown;
    } cases[] = {
        {"no crop", {0, 0, 0, 0}, {0, 0, 200, 150}},
        {"a crop inside", {10, 20, 110, 120}, {10, 20, 110, 120}},
        {"a crop reaching out", {-10, -5, 300, 400}, {0, 0, 200, 150}},
        {"a crop reaching out on the right", {150, 100, 260, 170}, {150, 100, 200, 150}},
        {"a crop missing the picture", {250, 10, 300, 50}, {0, 0, 200, 150}},
        {"an inverted crop", {50, 50, 40, 40}, {0, 0, 200, 150}},
        {"a negative Right", {10, 10, -5, 20}, {0, 0, 200, 150}},
        {"one pixel", {199, 149, 200, 150}, {199, 149, 200, 150}},
    };
    // Each case opens a new dialog, so the cases do not affect one another.
    for (const auto& c : cases) {
        open(200, 150, c.stored);
        EXPECT_EQ(form->Rectangle(), c.shown) << c.name << ": " << text(form->Rectangle());
        EXPECT_EQ(form->CropRect->geometry(), QRect(c.shown.Left, c.shown.Top, c.shown.Right - c.shown.Left,
                                                    c.shown.Bottom - c.shown.Top))
            << c.name;
        expectShaded(c.shown, c.name);
        // StartingCrop is the calculation without the dialog, and must give the same rectangle the
        // dialog opened with.
        EXPECT_EQ(StartingCrop(c.stored, QSize(200, 150)), c.shown) << c.name;
    }
}

// ---- Spin boxes ----

TEST_F(CropImageFormTest, SpinChangesMoveTheFrameAndTheBlackAndKeepTheEdgesApart) {
    open(200, 150, {20, 30, 120, 100});
    const struct {
        const char* name;
        // A pointer to member lets one table drive all four spin boxes.
        QSpinBox* TCropImageForm::*spin;
        int value;
        TRect expected;
    } cases[] = {
        {"Left to 40", &TCropImageForm::seLeft, 40, {40, 30, 120, 100}},
        {"Left beyond Right", &TCropImageForm::seLeft, 150, {119, 30, 120, 100}},
        {"Left back", &TCropImageForm::seLeft, 0, {0, 30, 120, 100}},
        {"Right below Left", &TCropImageForm::seRight, -3, {0, 30, 1, 100}},
        {"Right beyond the picture", &TCropImageForm::seRight, 500, {0, 30, 200, 100}},
        {"Top beyond Bottom", &TCropImageForm::seTop, 120, {0, 99, 200, 100}},
        {"Bottom beyond the picture", &TCropImageForm::seBottom, 151, {0, 99, 200, 150}},
        {"Bottom above Top", &TCropImageForm::seBottom, 0, {0, 99, 200, 100}},
    };
    // The cases run on one dialog in order, each starting from the rectangle the previous case
    // left. Left 150 is held at Right - 1 = 119; Right -3 at Left + 1 = 1, since Left is 0 by
    // then; Top 120 at Bottom - 1 = 99; Bottom 0 at Top + 1 = 100.
    for (const auto& c : cases) {
        (form.get()->*c.spin)->setValue(c.value);
        EXPECT_EQ(form->Rectangle(), c.expected) << c.name << ": " << text(form->Rectangle());
        const TRect& r = c.expected;
        EXPECT_EQ(form->CropRect->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top))
            << c.name;
        // After every change the other edge's limit follows, so the spin boxes themselves keep
        // Left below Right and Top above Bottom.
        EXPECT_EQ(form->seLeft->maximum(), r.Right - 1) << c.name;
        EXPECT_EQ(form->seRight->minimum(), r.Left + 1) << c.name;
        EXPECT_EQ(form->seTop->maximum(), r.Bottom - 1) << c.name;
        EXPECT_EQ(form->seBottom->minimum(), r.Top + 1) << c.name;
        expectShaded(r, c.name);
    }
}

// These cases also share one dialog. Left goes from 20 up to 30, then twenty Up presses stop at
// 119; Page Down steps back to 0. Before the Right case Left is 0 again, and Top is still 30 and
// Bottom 100 from the open.
TEST_F(CropImageFormTest, KeysAndTypedValuesStayInsideTheLimits) {
    open(200, 150, {20, 30, 120, 100});
    const struct {
        const char* name;
        QSpinBox* TCropImageForm::*spin;
        std::function<void(QSpinBox*)> input;
        int expected;
    } cases[] = {
        {"Up steps Left by 10", &TCropImageForm::seLeft, [](QSpinBox* s) { QTest::keyClick(s, Qt::Key_Up); },
         30},
        {"Up stops below Right", &TCropImageForm::seLeft,
         [](QSpinBox* s) {
             for (int i = 0; i < 20; ++i)
                 QTest::keyClick(s, Qt::Key_Up);
         },
         119},
        {"Page Down stops at 0", &TCropImageForm::seLeft,
         [](QSpinBox* s) {
             for (int i = 0; i < 20; ++i)
                 QTest::keyClick(s, Qt::Key_PageDown);
         },
         0},
        {"typing 9999 into Right keeps the digits that fit", &TCropImageForm::seRight,
         [](QSpinBox* s) {
             // Right's maximum is 200, so of "9999" only "9" and "99" are accepted; "999" would
             // exceed it. Enter then commits 99.
             s->selectAll();
             QTest::keyClicks(s, QStringLiteral("9999"));
             QTest::keyClick(s, Qt::Key_Enter);
         },
         99},
        {"typing a minus into Top", &TCropImageForm::seTop,
         [](QSpinBox* s) {
             // Top's minimum is 0, so the minus sign is refused and only "50" is entered.
             s->selectAll();
             QTest::keyClicks(s, QStringLiteral("-50"));
             QTest::keyClick(s, Qt::Key_Enter);
         },
         50},
        {"Down below Top on Bottom", &TCropImageForm::seBottom,
         [](QSpinBox* s) {
             // Top is now 50, so stepping Bottom down from 100 stops at Top + 1 = 51.
             for (int i = 0; i < 20; ++i)
                 QTest::keyClick(s, Qt::Key_Down);
         },
         51},
    };
    for (const auto& c : cases) {
        QSpinBox* spin = form.get()->*c.spin;
        spin->setFocus();
        c.input(spin);
        EXPECT_EQ(spin->value(), c.expected) << c.name;
        const TRect r = form->Rectangle();
        EXPECT_LT(r.Left, r.Right) << c.name;
        EXPECT_LT(r.Top, r.Bottom) << c.name;
        EXPECT_LE(r.Right, 200) << c.name;
        EXPECT_LE(r.Bottom, 150) << c.name;
        expectShaded(r, c.name);
    }
}

// ---- The frame ----

TEST_F(CropImageFormTest, DraggingAnEdgeMovesItsSidesAndHoldsThemToThePicture) {
    // The frame starts at 120 by 90 pixels, so press points with x = 1 or 118 and y = 1 or 88 land
    // on its left, right, top and bottom edges in frame coordinates.
    const TRect start{40, 30, 160, 120};
    const struct {
        const char* name;
        QPoint pressAt; // in the frame
        QPoint by;
        TRect expected;
    } cases[] = {
        {"the left edge", {1, 50}, {25, 7}, {65, 30, 160, 120}},
        {"the right edge", {118, 50}, {-30, 0}, {40, 30, 130, 120}},
        {"the top edge", {60, 1}, {5, 20}, {40, 50, 160, 120}},
        {"the bottom edge", {60, 88}, {0, -40}, {40, 30, 160, 80}},
        {"the top left corner", {1, 10}, {-10, -10}, {30, 20, 160, 120}},
        {"the bottom right corner", {118, 85}, {20, 15}, {40, 30, 180, 135}},
        {"the left edge past the right one", {1, 50}, {200, 0}, {159, 30, 160, 120}},
        {"the bottom edge past the top one", {60, 88}, {0, -200}, {40, 30, 160, 31}},
        {"the left edge beyond the picture", {1, 50}, {-100, 0}, {0, 30, 160, 120}},
        {"the right and bottom beyond the picture", {118, 85}, {300, 300}, {40, 30, 200, 150}},
        {"the top beyond the picture", {60, 1}, {0, -300}, {40, 0, 160, 120}},
        {"a press inside moves nothing", {60, 50}, {30, 30}, {40, 30, 160, 120}},
    };
    for (const auto& c : cases) {
        open(200, 150, start);
        lvtest::MouseDrag drag(form->CropRect, c.pressAt);
        // The move is split into four steps whose sum is exactly by: for 25 the steps are 6, 6, 6
        // and 7, since 25 * 3 / 4 = 18 and 25 - 18 = 7.
        for (int i = 1; i <= 4; ++i)
            drag.moveBy(
                QPoint(c.by.x() * i / 4 - c.by.x() * (i - 1) / 4, c.by.y() * i / 4 - c.by.y() * (i - 1) / 4));
        // A press inside the frame does not start a drag, so the checks that apply during a drag
        // are skipped for it.
        if (c.expected != start) {
            EXPECT_TRUE(form->Dragging()) << c.name;
            // While the drag is in progress only the frame moves; the black is redrawn only on
            // release, so until then it still matches the starting rectangle.
            expectShaded(start, std::string(c.name) + ": the black waits for the release");
        }
        drag.release();
        EXPECT_FALSE(form->Dragging()) << c.name;
        EXPECT_EQ(form->Rectangle(), c.expected) << c.name << ": " << text(form->Rectangle());
        expectShaded(c.expected, std::string(c.name) + ", after the release");
        EXPECT_EQ(ScreenCursor(), crDefault) << c.name;
    }
}

TEST_F(CropImageFormTest, TheCursorShowsTheEdgeUnderTheMouse) {
    open(200, 150, {40, 30, 160, 120});
    const struct {
        QPoint at;
        TCursor cursor;
    } cases[] = {
        {{1, 50}, crSizeWE},   {{118, 50}, crSizeWE},  {{60, 1}, crSizeNS},
        {{60, 88}, crSizeNS},  {{1, 5}, crSizeNWSE},   {{118, 85}, crSizeNWSE},
        {{1, 85}, crSizeNESW}, {{118, 5}, crSizeNESW}, {{60, 50}, crDefault},
    };
    // Points near two edges get a diagonal cursor: top left and bottom right share crSizeNWSE, the
    // other two corners crSizeNESW. The middle of the frame gets the default cursor.
    for (const auto& c : cases) {
        QTest::mouseMove(form->CropRect, c.at);
        EXPECT_EQ(ScreenCursor(), c.cursor) << c.at.x() << ", " << c.at.y();
    }
    // The mouse first goes onto an edge so that the cursor is a resize one, which makes its return
    // to the default observable when the mouse moves onto the picture or the bottom panel.
    QTest::mouseMove(form->CropRect, QPoint(1, 50));
    QTest::mouseMove(form->Image1, QPoint(10, 10));
    EXPECT_EQ(ScreenCursor(), crDefault) << "the picture outside the frame";
    QTest::mouseMove(form->CropRect, QPoint(1, 50));
    QTest::mouseMove(form->Panel1, QPoint(2, 2));
    EXPECT_EQ(ScreenCursor(), crDefault) << "the bottom panel";
}

TEST_F(CropImageFormTest, ACropMadeWhileScrolledLandsOnTheSamePixels) {
    // 1200 by 900 at actual size is larger than the dialog's view, so the scroll bars have room to
    // move.
    open(1200, 900);
    form->cbxActualSize->setChecked(true);
    QScrollBar* horizontal = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* vertical = form->ScrollBox1->verticalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0) << "the picture is larger than the view";
    ASSERT_GT(vertical->maximum(), 0);
    horizontal->setValue(horizontal->maximum());
    vertical->setValue(vertical->maximum());
    // The right and bottom edges are in view now; drag the corner up and to the left.
    {
        // Press points are in frame coordinates, and the frame covers the whole picture, so (1198,
        // 898) is its bottom right corner whatever the scrolling. Moving it by (-100, -60) must
        // give Right 1100 and Bottom 840 in picture pixels.
        lvtest::MouseDrag drag(form->CropRect, QPoint(1198, 898));
        drag.moveBy(QPoint(-100, -60));
        drag.release();
    }
    const TRect scrolled = form->Rectangle();
    EXPECT_EQ(scrolled, (TRect{0, 0, 1100, 840})) << text(scrolled);
    expectShaded(scrolled, "scrolled");

    // The same crop without scrolling, typed in: the same frame, the same black.
    const QImage shownScrolled = form->Shown();
    horizontal->setValue(0);
    vertical->setValue(0);
    form->btnReset->click();
    form->seRight->setValue(1100);
    form->seBottom->setValue(840);
    EXPECT_EQ(form->Rectangle(), scrolled);
    EXPECT_EQ(form->CropRect->geometry(), QRect(0, 0, 1100, 840));
    EXPECT_EQ(difference(form->Shown(), shownScrolled), "");
}

// A picture larger than the window is shown whole, scaled down: the frame lies over the same
// picture pixels, a drag counts in picture pixels, and the black follows the frame. At its actual
// size the same rectangle is shown in the picture's own pixels.
TEST_F(CropImageFormTest, ALargePictureIsShownWholeAndDragsCountInItsPixels) {
    const TRect start{100, 90, 1100, 810};
    open(1200, 900, start);
    TPictureView& view = *form->ScrollBox1;
    // FitSize gives the expected scaled size, so the test follows the view's own fitting instead
    // of a fixed number.
    const QSize shown = TPictureView::FitSize(QSize(1200, 900), view.maximumViewportSize());
    ASSERT_LT(shown.width(), 1200) << "the picture is larger than the window";
    EXPECT_EQ(form->Image1->size(), shown);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    // The frame is the picture rectangle {100, 90, 1100, 810}, that is width 1000 and height 720,
    // mapped through ToView.
    EXPECT_EQ(form->CropRect->geometry(), view.ToView(QRect(100, 90, 1000, 720)));

    // The left edge 60 screen pixels to the right, the bottom edge 40 up.
    const QPoint frame = form->CropRect->pos();
    // The expected movement is worked out with ToPicture, so it includes the view's rounding of
    // screen pixels to picture pixels.
    const int leftFrom = view.ToPicture(frame + QPoint(1, 100)).x();
    const int leftTo = view.ToPicture(frame + QPoint(61, 100)).x();
    {
        lvtest::MouseDrag drag(form->CropRect, QPoint(1, 100));
        drag.moveBy(QPoint(30, 0));
        drag.moveBy(QPoint(30, 0));
        drag.release();
    }
    // Two pixels above the frame's bottom is within the bottom edge's grab band; the 40-pixel drag
    // is measured from there.
    const int bottomAt = form->CropRect->height() - 2;
    const int bottomFrom = view.ToPicture(form->CropRect->pos() + QPoint(100, bottomAt)).y();
    const int bottomTo = view.ToPicture(form->CropRect->pos() + QPoint(100, bottomAt - 40)).y();
    {
        lvtest::MouseDrag drag(form->CropRect, QPoint(100, bottomAt));
        drag.moveBy(QPoint(0, -40));
        drag.release();
    }
    const TRect dragged{100 + leftTo - leftFrom, 90, 1100, 810 + bottomTo - bottomFrom};
    EXPECT_EQ(form->Rectangle(), dragged) << text(form->Rectangle());
    const double scale = static_cast<double>(shown.width()) / 1200;
    // A tolerance of 3 allows for rounding: at a scale below 1, 60 screen pixels are about 60 /
    // scale picture pixels.
    EXPECT_NEAR(leftTo - leftFrom, 60 / scale, 3) << "a screen pixel is 1 / scale picture pixels";
    EXPECT_NEAR(bottomFrom - bottomTo, 40 / scale, 3);
    const QRect inPicture(dragged.Left, dragged.Top, dragged.Right - dragged.Left,
                          dragged.Bottom - dragged.Top);
    EXPECT_EQ(form->CropRect->geometry(), view.ToView(inPicture));
    const QRect g = form->CropRect->geometry();
    // QRect's right() and bottom() are inclusive, so one is added to each to build the half-open
    // rectangle that shadedOutside expects, on the scaled picture as shown.
    EXPECT_EQ(difference(form->Shown(),
                         shadedOutside(view.Shown(), {g.left(), g.top(), g.right() + 1, g.bottom() + 1})),
              "")
        << "black outside the frame as shown";

    // Typed values land on the frame the same way.
    form->seTop->setValue(300);
    EXPECT_EQ(form->CropRect->geometry(),
              view.ToView(QRect(dragged.Left, 300, 1100 - dragged.Left, dragged.Bottom - 300)));

    // Switching to the actual size keeps the rectangle in picture pixels and places the frame in
    // those pixels; switching back restores the fitted size without changing the rectangle.
    form->cbxActualSize->setChecked(true);
    const TRect typed{dragged.Left, 300, 1100, dragged.Bottom};
    EXPECT_EQ(form->Image1->size(), QSize(1200, 900));
    EXPECT_EQ(form->Rectangle(), typed) << "the rectangle stays";
    EXPECT_EQ(form->CropRect->geometry(), QRect(typed.Left, 300, 1100 - typed.Left, typed.Bottom - 300));
    expectShaded(typed, "at the actual size");
    form->cbxActualSize->setChecked(false);
    EXPECT_EQ(form->Image1->size(), shown);
    EXPECT_EQ(form->Rectangle(), typed);
    // BitBtn1 is the OK button, and Result() must be in picture pixels, not in the scaled pixels
    // of the view.
    form->BitBtn1->click();
    EXPECT_EQ(form->Result(), typed) << "OK gives picture pixels";
}

// ---- Closing ----

TEST_F(CropImageFormTest, OkGivesTheRectangleAndTheWholePictureAsZeros) {
    // OK reports the whole picture as an all-zero rectangle, whether the slide had no crop, Reset
    // was pressed, or the edges were typed out to 0, 0, 200 and 150.
    const struct {
        const char* name;
        TRect stored;
        std::function<void(TCropImageForm&)> edit;
        bool ok;
        TRect expected;
    } cases[] = {
        {"a slide without crop, OK at once", {}, [](TCropImageForm&) {}, true, {}},
        {"a crop, OK at once", {10, 20, 110, 120}, [](TCropImageForm&) {}, true, {10, 20, 110, 120}},
        {"Reset, then OK", {10, 20, 110, 120}, [](TCropImageForm& f) { f.btnReset->click(); }, true, {}},
        {"the edges moved to the whole picture",
         {10, 20, 110, 120},
         [](TCropImageForm& f) {
             f.seLeft->setValue(0);
             f.seTop->setValue(0);
             f.seRight->setValue(200);
             f.seBottom->setValue(150);
         },
         true,
         {}},
        {"Left moved", {}, [](TCropImageForm& f) { f.seLeft->setValue(70); }, true, {70, 0, 200, 150}},
        {"Cancel", {10, 20, 110, 120}, [](TCropImageForm& f) { f.seLeft->setValue(70); }, false, {}},
    };
    for (const auto& c : cases) {
        picture = positionCoded(200, 150);
        slide.FileName = writePicture(picture);
        slide.PictureCrop = c.stored;
        int opened = 0;
        const auto edit = c.edit;
        const bool ok = c.ok;
        // CropSlidePicture runs the dialog modally, so the zero-delay timer fires inside its event
        // loop. There it finds the dialog, applies the case's edit and clicks OK (BitBtn1) or
        // Cancel (BitBtn2). The edit and the flag are copied so that the lambda does not refer to
        // the loop variable.
        QTimer::singleShot(0, [&opened, edit, ok] {
            auto* dialog = qobject_cast<TCropImageForm*>(QApplication::activeModalWidget());
            // If no modal crop dialog is active, opened stays 0 and the check below fails instead
            // of crashing.
            if (!dialog)
                return;
            ++opened;
            edit(*dialog);
            (ok ? dialog->BitBtn1 : dialog->BitBtn2)->click();
        });
        // The -1 values show whether CropSlidePicture wrote the crop: after Cancel they must be
        // unchanged.
        TRect crop{-1, -1, -1, -1};
        EXPECT_EQ(CropSlidePicture(nullptr, slide, crop), c.ok) << c.name;
        EXPECT_EQ(opened, 1) << c.name;
        if (c.ok)
            EXPECT_EQ(crop, c.expected) << c.name << ": " << text(crop);
        else
            EXPECT_EQ(crop, (TRect{-1, -1, -1, -1})) << c.name;
        // Only the returned crop carries the result; the caller's slide keeps its stored crop in
        // every case.
        EXPECT_EQ(slide.PictureCrop, c.stored) << c.name << ": the dialog never writes the slide";
    }
}

// ---- Pictures that do not load ----

TEST_F(CropImageFormTest, APictureThatDoesNotLoadIsToldAndNoDialogOpens) {
    const QString missing = dir.filePath(QStringLiteral("gone.png"));
    const QString damaged = dir.filePath(QStringLiteral("damaged.jpg"));
    // A file with a picture header but no picture after it.
    lvtest::writeFile(damaged, QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG", 22));
    const QString truncated = dir.filePath(QStringLiteral("truncated.png"));
    {
        const QString whole = writePicture(positionCoded(64, 48), QStringLiteral("whole.png"));
        // Only the first 40 bytes of a valid PNG are kept, so the file starts like a picture but
        // is cut off.
        lvtest::writeFile(truncated, lvtest::readFile(whole).left(40));
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    // A named pipe with a picture's name; reading it must fail instead of blocking, or the test
    // would hang here.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString unknown = dir.filePath(QStringLiteral("text.png"));
    lvtest::writeFile(unknown, QByteArray("just some words, no picture at all"));

    // Each file must fail the same way: one beep, and one error box with only an OK button that
    // names the file and gives a reason.
    for (const QString& file : {missing, damaged, truncated, fifo, folder, unknown}) {
        lvtest::messages().Reset();
        beeps = 0;
        slide.FileName = file;
        slide.PictureCrop = {1, 2, 3, 4};
        bool opened = false;
        // If a dialog were to open despite the failure, the timer would note it and reject it so
        // that the test does not hang.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TCropImageForm*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        // The dialog is loaded directly without being shown, to check the error handling on its
        // own before going through CropSlidePicture.
        TCropImageForm dialog;
        dialog.SetSlide(&slide);
        dialog.ErrorBeep = [this] { ++beeps; };
        EXPECT_FALSE(dialog.LoadSlidePicture()) << file.toStdString();
        EXPECT_EQ(beeps, 1) << file.toStdString();
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << file.toStdString();
        const TMessageRequest& box = lvtest::messages().Shown().front();
        EXPECT_EQ(box.Type, mtError);
        EXPECT_EQ(box.Buttons, QList<TMsgDlgBtn>{mbOK});
        EXPECT_TRUE(box.Text.contains(file)) << "the message names the file: " << box.Text.toStdString();
        // The text must be more than five characters longer than the path, so a bare file name
        // does not count as saying why.
        EXPECT_GT(box.Text.size(), file.size() + 5) << "and says why: " << box.Text.toStdString();

        // The recorder is cleared again, so the messages from CropSlidePicture's own load attempt
        // do not mix with the ones checked above.
        lvtest::messages().Reset();
        TRect crop{-1, -1, -1, -1};
        EXPECT_FALSE(CropSlidePicture(nullptr, slide, crop)) << file.toStdString();
        // No modal loop ran, so the zero-delay timer is run here while opened still exists; opened
        // must stay false.
        QApplication::processEvents();
        EXPECT_FALSE(opened) << file.toStdString();
        EXPECT_EQ(crop, (TRect{-1, -1, -1, -1}));
        EXPECT_EQ(slide.PictureCrop, (TRect{1, 2, 3, 4})) << "the slide is unchanged";
    }
}

} // namespace
