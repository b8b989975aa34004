// The zoom dialog on a show built in code, the preceding slide's picture written at test time:
// the rectangle it opens with (a new spacer, a stored rectangle, one that no longer fits), the
// slider that shrinks and grows it about its centre, dragging it (also with the picture
// scrolled), the trial run of the zoom effect, what OK, Reset and Cancel leave in the spacer, and
// a preceding picture that vanished or is damaged.

#include "designer/ZoomForm.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "support/MouseDrag.h"
#include "support/TestSupport.h"
#include "transitions/teZoom.h"
#include "widgets/PictureView.h"
#include "widgets/ScreenCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Formats a rectangle as "(x, y, w x h)" for failure messages, since QRect has no printer that
// gtest uses.
std::string rectText(const QRect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) +
           " x " + std::to_string(r.height()) + ")";
}

// A picture whose pixels say where they lie: red grows to the right, green downwards.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // For a 400-wide picture, x 200 gives red 200 * 255 / 400 = 127, so comparing a pixel with the
    // source tells which spot of the picture it came from.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 77));
    return image;
}

// A show of two slides: a picture slide placed at the given size and a spacer after it.
class ZoomFormTest : public testing::Test {
protected:
    // Clearing the recorded messages gives each test an empty list of shown boxes and queued
    // answers.
    ZoomFormTest() {
        lvtest::messages().Reset();
        show.CurrentSize = QSize(1024, 768);
    }
    // Restores the cursor so a hand cursor left by a drag does not carry into the next test, and
    // checks that no queued message answer went unused.
    ~ZoomFormTest() override {
        SetScreenCursor(crDefault);
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    // The preceding slide shows a file of fileSize stretched to placed.
    void build(QSize placed, QSize fileSize = {}) {
        // With no file size given, the file is written at the size the slide shows it, so file
        // pixels and shown pixels match.
        if (fileSize.isEmpty())
            fileSize = placed;
        picture = gradient(fileSize.width(), fileSize.height());
        const QString file = dir.filePath(QStringLiteral("picture.png"));
        ASSERT_TRUE(picture.save(file, "PNG"));
        show.Slides().Clear();
        auto first = std::make_unique<TSlide>(&show);
        first->Style_Sheet_Options = SStyleSheetOptions();
        first->FileName = file;
        // Placement takes the height before the width, both narrowed to 16 bits; the last two
        // fields stay zero.
        first->Placement = {static_cast<std::int16_t>(placed.height()),
                            static_cast<std::int16_t>(placed.width()), 0, 0};
        auto second = std::make_unique<TSlide>(&show);
        second->Style_Sheet_Options = SStyleSheetOptions();
        second->Spacer = true;
        // 2500 ms is the time the dialog's seMilliseconds opens with in tests that set no other.
        second->Transition.Milliseconds = 2500;
        // Clearing first and adding at positions 0 and 1 leaves exactly the picture slide followed
        // by the spacer; the show owns both and the fixture keeps only raw pointers.
        preceding = TSlide::AddToShow(std::move(first), show, 0);
        spacer = TSlide::AddToShow(std::move(second), show, 1);
    }

    TZoomForm& open() {
        // Replacing form destroys any earlier dialog, so a loop can reopen it; each new form reads
        // the spacer's fields as they are at that moment.
        form = std::make_unique<TZoomForm>(nullptr, preceding, spacer, settings);
        // A short trial pause keeps the trial tests well inside their 5000 ms waits.
        form->SetTryPause(100);
        form->show();
        return *form;
    }

    // The four spacer values the dialog can write. The defaulted == lets one comparison show that
    // Cancel, Reset or a trial changed none of them.
    struct Zoom {
        int target;
        TPoint origin;
        int number;
        int milliseconds;
        bool operator==(const Zoom&) const = default;
    };
    Zoom zoomOf(const TSlide& slide) const {
        return {slide.ZoomTarget, slide.ZoomOrigin, slide.Transition.TransitionNumber,
                slide.Transition.Milliseconds};
    }

    // dir comes first because settings names files inside it. form is declared last so it is
    // destroyed before the show its slide pointers point into.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    TSlideShow show;
    TSlide* preceding = nullptr;
    TSlide* spacer = nullptr;
    QImage picture;
    std::unique_ptr<TZoomForm> form;
};

// ---- Opening ----

TEST_F(ZoomFormTest, ANewSpacerOpensOnTheWholePictureAtItsPlacedSize) {
    // The file is half the size the slide shows it at: the dialog works in shown pixels.
    build(QSize(400, 250), QSize(200, 125));
    // Targets -1 and 0 both mean no stored rectangle, and both open on the whole picture.
    for (int target : {-1, 0}) {
        spacer->ZoomTarget = static_cast<std::int16_t>(target);
        open();
        ASSERT_TRUE(form->HasPicture());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Zoom"));
        EXPECT_EQ(form->size(), QSize(696, 525));
        EXPECT_EQ(form->property("HelpContext").toInt(), 2014);
        EXPECT_EQ(form->Picture().size(), QSize(400, 250));
        EXPECT_EQ(form->Image1->size(), QSize(400, 250));
        EXPECT_EQ(form->Rectangle(), QRect(0, 0, 400, 250)) << rectText(form->Rectangle()) << ", " << target;
        EXPECT_EQ(form->Origin(), QPoint(0, 0));
        EXPECT_EQ(form->TrackBar1->value(), 0);
        // The slider value is 400 minus the rectangle's width, so its maximum 320 leaves a width
        // of 80.
        EXPECT_EQ(form->TrackBar1->maximum(), 320) << "a fifth of the width is the tightest";
        EXPECT_EQ(form->TrackBar1->tickPosition(), QSlider::NoTicks);
        EXPECT_EQ(form->seMilliseconds->value(), 2500);
        EXPECT_EQ(form->seMilliseconds->maximum(), 15000);
        EXPECT_EQ(form->seMilliseconds->singleStep(), 100);
        EXPECT_EQ(form->Shape1->toolTip(),
                  QStringLiteral("Move the rectangle around to change the area that zooms"));
        EXPECT_EQ(form->TrackBar1->toolTip(), QStringLiteral("Move the slider to zoom wider or tighter"));
        EXPECT_EQ(form->btnOk->toolTip(), QStringLiteral("Accept current settings"));
        EXPECT_EQ(form->btnCancel->toolTip(), QStringLiteral("Exit without changes"));
        EXPECT_EQ(form->btnReset->toolTip(), QStringLiteral("Reset to defaults"));
        EXPECT_EQ(form->btnTry->text(), QStringLiteral("&Try"));
    }
    form->seMilliseconds->setValue(1200);
    form->btnOk->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // OK on the whole picture stores width 400 at (0, 0) with the flicker-free row instead of a
    // zoom row, together with the edited 1200 ms.
    EXPECT_EQ(zoomOf(*spacer), (Zoom{400, {0, 0}, FirstFlickerFreeRow(), 1200}))
        << "the whole picture zooms nothing: \"(no effect)\"";
}

TEST_F(ZoomFormTest, TheBorderedPictureIsThePlayers) {
    build(QSize(400, 250));
    preceding->BorderWidth = 6;
    preceding->BorderColor = 0x00FF00; // green
    open();
    EXPECT_EQ(form->Picture().pixel(0, 0), qRgb(0, 255, 0)) << "the border is part of the picture";
    // The centre pixel still equals the gradient's, so only the edge takes the border colour.
    EXPECT_EQ(form->Picture().pixel(200, 125), picture.pixel(200, 125));
    EXPECT_EQ(preceding->BorderWidth, 6) << "the preceding slide is not changed";
}

// A stored rectangle opens where it was only if it lies wholly inside and is at least 80 wide; its
// height is width * 0.625. For example 200 at (200, 125) ends exactly at 400 x 250 and is kept,
// while x 201, y 126 or width 79 fall back to the whole picture.
TEST_F(ZoomFormTest, AStoredRectangleOpensWhereItWasOrIsResetWhenItNoLongerFits) {
    build(QSize(400, 250));
    const struct {
        const char* name;
        int target;
        TPoint origin;
        QRect expected;
    } cases[] = {
        {"inside", 200, {100, 50}, {100, 50, 200, 125}},
        {"at the bottom right corner", 200, {200, 125}, {200, 125, 200, 125}},
        {"the tightest the slider shows", 80, {10, 10}, {10, 10, 80, 50}},
        {"wider than the picture", 500, {0, 0}, {0, 0, 400, 250}},
        {"left of the picture", 200, {-1, 0}, {0, 0, 400, 250}},
        {"reaching out on the right", 200, {201, 0}, {0, 0, 400, 250}},
        {"reaching out at the bottom", 200, {0, 126}, {0, 0, 400, 250}},
        {"tighter than the slider goes", 79, {10, 10}, {0, 0, 400, 250}},
    };
    for (const auto& c : cases) {
        spacer->ZoomTarget = static_cast<std::int16_t>(c.target);
        spacer->ZoomOrigin = c.origin;
        // A zoom row makes the snapshot a real zoom, so a Cancel that wrote anything would show.
        spacer->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstZoomRow());
        const Zoom before = zoomOf(*spacer);
        open();
        EXPECT_EQ(form->Rectangle(), c.expected) << rectText(form->Rectangle()) << ", " << c.name;
        EXPECT_EQ(form->Origin(), c.expected.topLeft()) << c.name;
        // The slider opens at 400 minus the width: 200 for the inside case, 320 for the tightest.
        EXPECT_EQ(form->TrackBar1->value(), 400 - c.expected.width()) << c.name;
        form->btnCancel->click();
        EXPECT_EQ(zoomOf(*spacer), before) << c.name << ": Cancel leaves the spacer";
    }
}

// ---- The slider ----

TEST_F(ZoomFormTest, TheSliderShrinksAndGrowsTheRectangleAboutItsCentre) {
    // 400 x 250: the ratio 0.625 makes heights with halves, rounded to even.
    build(QSize(400, 250));
    open();
    const struct {
        int position;
        QRect expected;
    } steps[] = {
        {100, {50, 31, 300, 188}}, // 187.5 -> 188
        {60, {30, 19, 340, 212}},  // 212.5 -> 212
        {320, {160, 100, 80, 50}},
        {0, {0, 0, 400, 250}},
    };
    // Each step keeps the centre at (200, 125). Position 100 gives width 300, height 187.5 rounded
    // to 188, x = (400 - 300) / 2 = 50 and y = (250 - 188) / 2 = 31.
    for (const auto& s : steps) {
        form->TrackBar1->setValue(s.position);
        EXPECT_EQ(form->Rectangle(), s.expected) << rectText(form->Rectangle()) << ", " << s.position;
        EXPECT_EQ(form->Origin(), s.expected.topLeft()) << s.position;
    }
}

TEST_F(ZoomFormTest, AStepThatWouldLeaveThePictureIsRefusedAndTheSliderGoesBack) {
    build(QSize(400, 250));
    open();
    // Position 200 gives 200 x 125; y = (250 - 125) / 2 = 62.5 lands on 63.
    form->TrackBar1->setValue(200);
    ASSERT_EQ(form->Rectangle(), QRect(100, 63, 200, 125)) << rectText(form->Rectangle());
    {
        lvtest::MouseDrag drag(form->Shape1, QPoint(50, 50));
        // Dragging far past the corner pins the rectangle at (0, 0), so any widening about the
        // centre would need a negative origin.
        drag.moveBy(QPoint(-300, -300));
        drag.release();
    }
    ASSERT_EQ(form->Rectangle(), QRect(0, 0, 200, 125))
        << rectText(form->Rectangle()) << ", in the top left corner";
    // Widening by 10 from the corner would put x at -5, so the step is refused and the slider
    // returns to 200; the Left and Page Down keys widen too and are refused the same way.
    // Tightening by 10 gives width 190 and height 118.75 rounded to 119, centred at x 5 and y (125
    // - 119) / 2 = 3.
    const struct {
        const char* name;
        std::function<void(QSlider*)> input;
        int position;
        QRect expected;
    } cases[] = {
        {"wider by 10", [](QSlider* s) { s->setValue(190); }, 200, {0, 0, 200, 125}},
        {"the Left key", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Left); }, 200, {0, 0, 200, 125}},
        {"the Page Down key",
         [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageDown); },
         200,
         {0, 0, 200, 125}},
        {"tighter by 10", [](QSlider* s) { s->setValue(210); }, 210, {5, 3, 190, 119}},
    };
    for (const auto& c : cases) {
        // Focus lets the key clicks reach the slider.
        form->TrackBar1->setFocus();
        c.input(form->TrackBar1);
        EXPECT_EQ(form->TrackBar1->value(), c.position) << c.name;
        EXPECT_EQ(form->Rectangle(), c.expected) << rectText(form->Rectangle()) << ", " << c.name;
        EXPECT_EQ(form->Origin(), c.expected.topLeft()) << c.name;
    }
}

// ---- Dragging ----

TEST_F(ZoomFormTest, TheRectangleIsDraggedButNeverOutOfThePicture) {
    build(QSize(400, 250));
    spacer->ZoomTarget = 200;
    spacer->ZoomOrigin = {100, 50};
    // Each case reopens the dialog from the spacer, which a drag without OK leaves unchanged, so
    // every drag starts at (100, 50). Dragging far right and down clamps to 400 - 200 = 200 and
    // 250 - 125 = 125; "right only" clamps x to 200 but keeps y at 50 - 10 = 40.
    const struct {
        const char* name;
        QPoint by;
        QRect expected;
    } cases[] = {
        {"a little", {-30, 20}, {70, 70, 200, 125}},
        {"far to the right and down", {500, 500}, {200, 125, 200, 125}},
        {"far to the left and up", {-500, -500}, {0, 0, 200, 125}},
        {"right only", {150, -10}, {200, 40, 200, 125}},
    };
    for (const auto& c : cases) {
        open();
        lvtest::MouseDrag drag(form->Shape1, QPoint(100, 60));
        // The hand cursor shows only while the button is held; release brings back the default.
        EXPECT_EQ(ScreenCursor(), crHandPoint) << c.name;
        // The two moves add up to exactly by even for odd values, so the test checks that moves in
        // between add up. For example, -30 splits into -15 and -15.
        drag.moveBy(QPoint(c.by.x() / 2, c.by.y() / 2));
        drag.moveBy(c.by - QPoint(c.by.x() / 2, c.by.y() / 2));
        drag.release();
        EXPECT_EQ(ScreenCursor(), crDefault) << c.name;
        EXPECT_EQ(form->Rectangle(), c.expected) << rectText(form->Rectangle()) << ", " << c.name;
        EXPECT_EQ(form->Origin(), c.expected.topLeft()) << c.name;
        EXPECT_EQ(form->TrackBar1->value(), 200) << c.name << ": the size stays";
    }
}

TEST_F(ZoomFormTest, DraggingWhileScrolledStaysInsideAndKeepsThePicturesPixels) {
    build(QSize(1000, 625));
    spacer->ZoomTarget = 400;
    spacer->ZoomOrigin = {300, 200};
    open();
    // At actual size the 1000 x 625 picture is larger than the view, so both scroll bars get a
    // range.
    form->cbxActualSize->setChecked(true);
    QScrollBar* horizontal = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* vertical = form->ScrollBox1->verticalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0) << "the picture is larger than the view";
    ASSERT_GT(vertical->maximum(), 0);
    horizontal->setValue(horizontal->maximum());
    vertical->setValue(vertical->maximum());
    EXPECT_EQ(form->Rectangle(), QRect(300, 200, 400, 250))
        << rectText(form->Rectangle()) << ", scrolling moves no picture pixel";
    {
        // The drag pushes past both far edges, so the rectangle clamps to 1000 - 400 = 600 and 625
        // - 250 = 375 in picture pixels, whatever the scroll position.
        lvtest::MouseDrag drag(form->Shape1, QPoint(350, 200));
        drag.moveBy(QPoint(200, 100));
        drag.moveBy(QPoint(400, 100));
        drag.release();
    }
    EXPECT_EQ(form->Rectangle(), QRect(600, 375, 400, 250)) << rectText(form->Rectangle());
    EXPECT_EQ(form->Origin(), QPoint(600, 375));
    form->btnOk->click();
    // A rectangle smaller than the picture makes OK store a zoom row; the time stays at 2500.
    EXPECT_EQ(zoomOf(*spacer), (Zoom{400, {600, 375}, FirstZoomRow(), 2500}));
}

// A picture larger than the window is shown whole, scaled down: the rectangle lies over the same
// picture pixels, a drag counts in picture pixels, the slider's steps are the picture's, and the
// trial zooms the picture as shown.
TEST_F(ZoomFormTest, ALargePictureIsShownWholeAndTheRectangleKeepsItsPixels) {
    build(QSize(1000, 625));
    spacer->ZoomTarget = 400;
    spacer->ZoomOrigin = {300, 200};
    open();
    TPictureView& view = *form->ScrollBox1;
    // FitSize gives the size at which the picture fits the view, so neither scroll bar shows and
    // the view maps between picture and view pixels.
    const QSize shown = TPictureView::FitSize(QSize(1000, 625), view.maximumViewportSize());
    ASSERT_LT(shown.width(), 1000) << "the picture is larger than the window";
    EXPECT_EQ(form->Image1->size(), shown);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(form->Rectangle(), QRect(300, 200, 400, 250));
    EXPECT_EQ(form->Shape1->geometry(), view.ToView(QRect(300, 200, 400, 250)));

    // Both ends of the drag are mapped to picture pixels before it moves, so the expected shift is
    // their difference, about 80 / scale. At scale 0.5, for example, that is 160, within 3 for
    // rounding.
    const QPoint from = view.ToPicture(form->Shape1->pos() + QPoint(50, 50));
    const QPoint to = view.ToPicture(form->Shape1->pos() + QPoint(50 + 80, 50 + 40));
    {
        lvtest::MouseDrag drag(form->Shape1, QPoint(50, 50));
        drag.moveBy(QPoint(40, 20));
        drag.moveBy(QPoint(40, 20));
        drag.release();
    }
    const QRect moved = QRect(300, 200, 400, 250).translated(to - from);
    EXPECT_EQ(form->Rectangle(), moved) << rectText(form->Rectangle());
    const double scale = static_cast<double>(shown.width()) / 1000;
    EXPECT_NEAR(moved.x() - 300, 80 / scale, 3);
    EXPECT_EQ(form->Shape1->geometry(), view.ToView(moved));

    // The slider works in picture pixels: 100 tighter narrows the rectangle by 100.
    form->TrackBar1->setValue(form->TrackBar1->value() + 100);
    EXPECT_EQ(form->Rectangle().width(), 300);
    EXPECT_EQ(form->Shape1->geometry(), view.ToView(form->Rectangle()));

    // At the actual size the same rectangle stands in the picture's own pixels.
    const QRect kept = form->Rectangle();
    form->cbxActualSize->setChecked(true);
    EXPECT_EQ(form->Image1->size(), QSize(1000, 625));
    EXPECT_EQ(form->Rectangle(), kept);
    // Unscrolled at actual size, view and picture pixels coincide, so the shape's geometry is the
    // rectangle itself.
    EXPECT_EQ(form->Shape1->geometry(), kept);
    form->cbxActualSize->setChecked(false);

    // The trial zooms the picture as shown, then brings it back.
    form->seMilliseconds->setValue(150);
    form->btnTry->click();
    ASSERT_TRUE(form->Trying());
    EXPECT_EQ(form->Image1->size(), shown);
    // During the trial the image keeps the shown size but holds zoomed content, so it differs from
    // the view's picture until the trial ends.
    EXPECT_FALSE(form->Image1->Picture() == view.Shown());
    ASSERT_TRUE(lvtest::waitFor([&] { return !form->Trying(); }, 5000));
    EXPECT_TRUE(form->Image1->Picture() == view.Shown());
    EXPECT_EQ(form->Rectangle(), kept);

    form->btnOk->click();
    // OK writes the narrowed rectangle, a zoom row and the trial's 150 ms.
    EXPECT_EQ(zoomOf(*spacer), (Zoom{kept.width(), {kept.x(), kept.y()}, FirstZoomRow(), 150}));
}

// ---- Trying ----

TEST_F(ZoomFormTest, TryRunsTheZoomThenBringsEverythingBack) {
    build(QSize(400, 250));
    spacer->ZoomTarget = 200;
    spacer->ZoomOrigin = {100, 50};
    const Zoom before = zoomOf(*spacer);
    open();
    form->seMilliseconds->setValue(150);
    form->btnTry->click();

    ASSERT_TRUE(form->Trying());
    // While the trial runs, every control that could change or end the dialog is disabled, and the
    // rectangle is hidden so it does not cover the zoomed picture.
    for (QWidget* control :
         std::initializer_list<QWidget*>{form->btnOk, form->btnReset, form->btnCancel, form->btnTry,
                                         form->TrackBar1, form->seMilliseconds})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(form->Shape1->isVisible());
    // The zoomed picture stays while the trial pauses: its corner is the rectangle's corner.
    const QRect z = ZoomSourceRect(QSize(400, 250), 200, QPoint(100, 50));
    EXPECT_EQ(form->Image1->Picture().pixel(0, 0), picture.pixel(z.topLeft()));
    EXPECT_FALSE(form->Image1->Picture() == picture);

    // Nothing closes the dialog meanwhile.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->reject();
    form->close();
    EXPECT_TRUE(form->isVisible());

    ASSERT_TRUE(lvtest::waitFor([&] { return !form->Trying(); }, 5000));
    for (QWidget* control :
         std::initializer_list<QWidget*>{form->btnOk, form->btnReset, form->btnCancel, form->btnTry,
                                         form->TrackBar1, form->seMilliseconds})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form->Shape1->isVisible());
    // The trial puts back the original picture, rectangle and controls, and writes nothing to the
    // spacer.
    EXPECT_TRUE(form->Image1->Picture() == picture) << "the picture is back";
    EXPECT_EQ(form->Rectangle(), QRect(100, 50, 200, 125)) << rectText(form->Rectangle());
    EXPECT_EQ(zoomOf(*spacer), before) << "a trial writes nothing";
    form->btnCancel->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(zoomOf(*spacer), before);
}

// ---- Reset and Cancel ----

TEST_F(ZoomFormTest, ResetThenCancelOrTheCloseBoxLeaveTheSpacerAsItWas) {
    build(QSize(400, 250));
    const struct {
        const char* name;
        int milliseconds;
        int shown;
        bool closeBox;
    } cases[] = {
        {"Cancel", 4000, 4000, false},
        {"the close box", 4000, 4000, true},
        {"a time beyond the box's range", 30000, 15000, false},
        {"a negative time", -5, 0, true},
    };
    // Reset returns the rectangle to the whole picture and the slider to 0, and brings the time
    // back to what the dialog opened with, not to 700. A stored 30000 opens clipped to the box's
    // 15000 and -5 opens as 0. Since before still holds the out-of-range value, Cancel or the
    // close box must leave it unwritten.
    for (const auto& c : cases) {
        spacer->ZoomTarget = 200;
        spacer->ZoomOrigin = {100, 50};
        spacer->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstZoomRow());
        spacer->Transition.Milliseconds = c.milliseconds;
        const Zoom before = zoomOf(*spacer);
        open();
        EXPECT_EQ(form->seMilliseconds->value(), c.shown) << c.name;
        // Position 250 means width 150, so Reset has something to undo.
        form->TrackBar1->setValue(250);
        form->seMilliseconds->setValue(700);
        form->btnReset->click();
        EXPECT_EQ(form->Rectangle(), QRect(0, 0, 400, 250)) << rectText(form->Rectangle()) << ", " << c.name;
        EXPECT_EQ(form->TrackBar1->value(), 0) << c.name;
        EXPECT_EQ(form->seMilliseconds->value(), c.shown) << c.name;
        if (c.closeBox)
            form->close();
        else
            form->btnCancel->click();
        EXPECT_EQ(form->result(), QDialog::Rejected) << c.name;
        EXPECT_EQ(zoomOf(*spacer), before) << c.name;
    }
}

// ---- No picture ----

TEST_F(ZoomFormTest, WithoutAPrecedingPictureItSaysSoAndNothingChanges) {
    build(QSize(400, 250));
    spacer->ZoomTarget = 200;
    spacer->ZoomOrigin = {100, 50};
    const Zoom before = zoomOf(*spacer);
    const QString damaged = dir.filePath(QStringLiteral("damaged.jpg"));
    // A .jpg file whose content cannot be read as a picture.
    lvtest::writeFile(damaged, QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG", 22));
    // A folder whose name looks like a picture file but cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    const struct {
        const char* name;
        QString file;
        bool namesTheFile;
    } cases[] = {
        {"a file that vanished", dir.filePath(QStringLiteral("gone.png")), true},
        {"a damaged file", damaged, true},
        {"a folder", dir.filePath(QStringLiteral("folder.png")), true},
    };
    for (const auto& c : cases) {
        preceding->FileName = c.file;
        // Resetting per case makes Shown() hold only this case's box.
        lvtest::messages().Reset();
        bool opened = false;
        // The timer fires only once events are processed. If EditSpacerZoom opened the dialog
        // modally, the timer would find it, record opened and reject it so the test cannot hang.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TZoomForm*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        EXPECT_FALSE(EditSpacerZoom(nullptr, *preceding, *spacer, settings)) << c.name;
        // When no dialog ran an event loop, this runs the pending timer, so opened is checked only
        // after it has had its chance.
        QApplication::processEvents();
        EXPECT_FALSE(opened) << c.name;
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.name;
        const TMessageRequest& box = lvtest::messages().Shown().front();
        EXPECT_EQ(box.Caption, QStringLiteral("Cannot Zoom"));
        EXPECT_TRUE(box.Text.startsWith(QStringLiteral("There is no image on the preceding slide.")))
            << box.Text.toStdString();
        EXPECT_EQ(box.Text.contains(c.file), c.namesTheFile) << box.Text.toStdString();
        EXPECT_EQ(box.Buttons, QList<TMsgDlgBtn>{mbOK});
        EXPECT_EQ(zoomOf(*spacer), before) << c.name;
        // The failed attempt leaves the preceding slide's file name as it was.
        EXPECT_EQ(preceding->FileName, c.file);
    }
}

} // namespace
