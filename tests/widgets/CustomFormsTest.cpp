#include "widgets/CustomForms.h"

#include "base/ColorToRGB.h"
#include "model/FontDesc.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Lets GoogleTest print rectangles in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

// QRgb values with a full alpha byte, so they compare equal to grabbed pixels once the alpha is
// forced to 0xFF as pixelOf and the pixel checks do.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kFrameGrey = 0xFF808080u;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Repacks a QRgb as a TColor with red in the low byte, then green, then blue, the reverse of
// QRgb's order: kGreen stays 0x00FF00, while kRed becomes 0x0000FF.
TColor tcolor(QRgb rgb) {
    return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// Colour comparisons go through this so a failure prints base-16 text rather than a large decimal
// number.
std::string hex(QRgb v) {
    return QString::number(v, 16).toStdString();
}

// Renders the widget and reads one pixel, forcing alpha to opaque so the result matches the
// constants above whatever alpha the grab carries.
QRgb pixelOf(QWidget* widget, QPoint at) {
    return widget->grab().toImage().pixel(at) | 0xFF000000u;
}

// The arrange editor as the panels see it: it counts the changes and keeps the colour it is
// given. It covers a 640 x 480 screen.
class FakeEditor final : public QWidget, public TPreviewEditor {
public:
    // Sized to the screen so the off-editor clamping and caption placement tests have fixed bounds
    // to work against.
    FakeEditor() { resize(kScreenWidth, kScreenHeight); }
    // Counts calls so a test can reset it to zero and check whether an action reported an
    // arrangement change.
    void arrangementChanged() override { ++changes; }
    // Keeps the last colour and counts calls; the eyedropper test expects exactly one call per
    // pick.
    void setEditorColor(TColor color) override {
        editorColor = color;
        ++colorChanges;
    }
    int changes = 0;
    int colorChanges = 0;
    TColor editorColor = clBlack;
};

// A left-button drag with the mouse, step by step; points are in the parent's coordinates, so
// that they stay put while the panel moves under the mouse.
class MouseDrag {
public:
    // The press point is stored in parent coordinates at once, so later steps are added to a point
    // that does not move with the panel.
    MouseDrag(QWidget* panel, QPoint pressAt, Qt::MouseButton button = Qt::LeftButton)
        : panel_(panel), button_(button), at_(panel->mapToParent(pressAt)) {
        // A null point would be read by QTest as the widget centre, so the press would land
        // somewhere other than where the case says.
        EXPECT_FALSE(pressAt.isNull()) << "pick another point for the test";
        QTest::mousePress(panel_, button_, {}, pressAt);
    }
    // Steps add up in parent coordinates and are mapped back through the panel's current position.
    // For example, a press at (100, 75) on a panel at (100, 100) gives (200, 175); after
    // moveBy({15, 0}) that is (215, 175), which maps to (115, 75) if the panel stayed put, or back
    // to (100, 75) if it followed the mouse.
    void moveBy(QPoint step) {
        at_ += step;
        const QPoint local = panel_->mapFromParent(at_);
        // QTest reads a null point as the widget's centre.
        ASSERT_FALSE(local.isNull()) << "pick another point for the test";
        QTest::mouseMove(panel_, local);
    }
    // Released at the last point reached, mapped through wherever the panel now sits, for the same
    // reason as in moveBy.
    void release() {
        const QPoint local = panel_->mapFromParent(at_);
        ASSERT_FALSE(local.isNull()) << "pick another point for the test";
        QTest::mouseRelease(panel_, button_, {}, local);
    }

private:
    QWidget* panel_;
    Qt::MouseButton button_;
    QPoint at_;
};

// A move of the mouse without a button held.
void hover(QWidget* widget, QPoint at) {
    // Built by hand with no buttons held, and sent synchronously, so the panel's hover handling
    // has finished when the call returns and the cursor can be checked at once.
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The editor shown and active, with panels as its children (it owns them).
class PanelTest : public ::testing::Test {
protected:
    // The window must be exposed and active before the tests run, or focus changes and key clicks
    // do not reach the panels.
    void SetUp() override {
        editor_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor_));
        editor_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor_));
    }
    // The screen cursor is shared state that several tests set, the eyedropper among them, so it
    // is put back here after each test.
    void TearDown() override { SetScreenCursor(crDefault); }

    // The panel is parented to the editor, which owns it; loops still delete each panel so every
    // case starts from a fresh panel. processEvents lets the show and resize settle before the
    // test reads geometry.
    template <typename Panel> Panel* addPanel(QRect bounds) {
        auto* panel = new Panel(&editor_);
        panel->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    FakeEditor editor_;
};

// ---------------------------------------------------------------------------------------------
// Sizing bands

TEST(SizingBands, EdgesCornersAndCursorsOfA100By100Box) {
    // The rows pin the band sizes of a 100 x 100 box. x from 0 to 3 and from 97 to 99 are the side
    // edges, and y 3 and 97 are the top and bottom edges. Along a side, y up to 19 and from 81 on
    // are corners, so (3, 20) and (3, 80) are plain left edge.
    const struct {
        QPoint at;
        bool bands; // top and bottom edges active
        bool onEdge;
        TCursor cursor;
        TPanelSides sides; // what a left press there drags
    } cases[] = {
        {{0, 0}, true, true, crSizeNWSE, psLeft | psTop},
        {{3, 19}, true, true, crSizeNWSE, psLeft | psTop},
        {{3, 20}, true, true, crSizeWE, psLeft},
        {{3, 80}, true, true, crSizeWE, psLeft},
        {{3, 81}, true, true, crSizeNESW, psLeft | psBottom},
        {{4, 50}, true, false, crDefault, 0},
        {{96, 50}, true, false, crDefault, 0},
        {{97, 50}, true, true, crSizeWE, psRight},
        {{99, 5}, true, true, crSizeNESW, psRight | psTop},
        {{99, 95}, true, true, crSizeNWSE, psRight | psBottom},
        {{50, 3}, true, true, crSizeNS, psTop},
        {{50, 4}, true, false, crDefault, 0},
        {{50, 96}, true, false, crDefault, 0},
        {{50, 97}, true, true, crSizeNS, psBottom},
        // Without the top and bottom bands (a caption panel) only the side edges count.
        {{50, 2}, false, false, crDefault, 0},
        {{50, 98}, false, false, crDefault, 0},
        {{1, 2}, false, true, crSizeNWSE, psLeft | psTop},
        {{98, 50}, false, true, crSizeWE, psRight},
    };
    // SizingSides takes no band flag, so the band-less rows still expect a corner's two sides,
    // such as psLeft | psTop at (1, 2). It is checked only where a press would start a resize.
    for (const auto& c : cases) {
        const TSizingHit hit = SizingHitTest(100, 100, c.at.x(), c.at.y(), c.bands);
        EXPECT_EQ(hit.OnEdge, c.onEdge) << "at " << c.at.x() << ", " << c.at.y() << " bands " << c.bands;
        EXPECT_EQ(hit.Cursor, c.cursor) << "at " << c.at.x() << ", " << c.at.y() << " bands " << c.bands;
        if (c.onEdge) {
            EXPECT_EQ(SizingSides(100, 100, c.at.x(), c.at.y()), c.sides)
                << "at " << c.at.x() << ", " << c.at.y();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(PanelTest, DraggingTheMiddleMovesAndEachEdgeOrCornerResizes) {
    // A panel at (100, 100), 200 x 150; each drag goes in two steps of half the distance.
    const struct {
        // Worked example, the left edge case: a press at (2, 75) dragged by (-10, 6) moves x from
        // 100 to 90 and widens the panel from 200 to 210. The vertical part of the drag is ignored
        // because only the left side is held.
        const char* what;
        QPoint pressAt;
        QPoint by;
        TPanelSides sides;
        QRect expected;
    } cases[] = {
        {"middle", {100, 75}, {30, -20}, 0, {130, 80, 200, 150}},
        {"left edge", {2, 75}, {-10, 6}, psLeft, {90, 100, 210, 150}},
        {"right edge", {198, 75}, {16, 8}, psRight, {100, 100, 216, 150}},
        {"top edge", {100, 2}, {8, -10}, psTop, {100, 90, 200, 160}},
        {"bottom edge", {100, 148}, {-8, 12}, psBottom, {100, 100, 200, 162}},
        {"top left", {2, 10}, {-6, -8}, psLeft | psTop, {94, 92, 206, 158}},
        {"bottom left", {2, 140}, {-6, 8}, psLeft | psBottom, {94, 100, 206, 158}},
        {"top right", {198, 10}, {6, -8}, psRight | psTop, {100, 92, 206, 158}},
        {"bottom right", {198, 140}, {6, 8}, psRight | psBottom, {100, 100, 206, 158}},
        {"bottom right inwards", {198, 140}, {-20, -30}, psRight | psBottom, {100, 100, 180, 120}},
    };
    // The press state is checked right after the press, before any move, to show that the press
    // alone picks move or resize and which sides.
    for (const auto& c : cases) {
        auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
        MouseDrag drag(panel, c.pressAt);
        EXPECT_EQ(panel->Moving(), c.sides == 0) << c.what;
        EXPECT_EQ(panel->Sizing(), c.sides != 0) << c.what;
        EXPECT_EQ(panel->Sides(), c.sides) << c.what;
        // The first step is the truncated half and the second is the remainder, so the two add up
        // to exactly `by` even for odd components.
        drag.moveBy(QPoint(c.by.x() / 2, c.by.y() / 2));
        drag.moveBy(c.by - QPoint(c.by.x() / 2, c.by.y() / 2));
        drag.release();
        EXPECT_EQ(panel->geometry(), c.expected) << c.what;
        // After the release, neither state may linger, or the next hover would still drag the
        // panel.
        EXPECT_FALSE(panel->Moving() || panel->Sizing()) << c.what;
        delete panel;
    }
}

// A move shows crHandPoint while the button is down. The release must restore crDefault and leave
// no application override cursor behind.
TEST_F(PanelTest, ScreenCursorDuringAndAfterADrag) {
    auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
    MouseDrag move(panel, {100, 75});
    EXPECT_EQ(ScreenCursor(), crHandPoint);
    move.moveBy({5, 5});
    move.release();
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A resize keeps the cursor the hover showed and also ends with crDefault.
    hover(panel, {2, 75});
    // The hover alone already set the left edge cursor, and the press and move that follow keep
    // it.
    EXPECT_EQ(ScreenCursor(), crSizeWE);
    MouseDrag resize(panel, {2, 75});
    resize.moveBy({-5, 0});
    EXPECT_EQ(ScreenCursor(), crSizeWE);
    resize.release();
    EXPECT_EQ(ScreenCursor(), crDefault);
}

// The press points sit inside the bands found in the SizingBands test: x 2 and 198 on the sides, y
// 1 and 148 on top and bottom, y 5 and 145 in the corners.
TEST_F(PanelTest, HoverSetsTheScreenCursorButNeverReplacesTheEyedropper) {
    auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
    const struct {
        QPoint at;
        TCursor cursor;
    } cases[] = {
        {{2, 5}, crSizeNWSE}, {{2, 145}, crSizeNESW}, {{198, 5}, crSizeNESW}, {{198, 145}, crSizeNWSE},
        {{2, 75}, crSizeWE},  {{100, 1}, crSizeNS},   {{100, 148}, crSizeNS}, {{100, 75}, crDefault},
    };
    for (const auto& c : cases) {
        hover(panel, c.at);
        EXPECT_EQ(ScreenCursor(), c.cursor) << "at " << c.at.x() << ", " << c.at.y();
    }
    // The editor shows the eyedropper while another panel picks a colour.
    SetScreenCursor(TSizeablePanel::crEyedropper);
    hover(panel, {2, 75});
    hover(panel, {100, 75});
    EXPECT_EQ(ScreenCursor(), TSizeablePanel::crEyedropper);
}

// Worked example: the right edge is at 100 + 200 = 300, so the left edge, pushed to 400, stops at
// 300 and leaves a width of 0.
TEST_F(PanelTest, ADraggedSideStopsAtTheMinimumSize) {
    auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
    // The left edge dragged 300 pixels right, past the right edge: the panel closes up at its
    // right edge instead of turning inside out.
    MouseDrag left(panel, {2, 75});
    left.moveBy({300, 0});
    left.release();
    EXPECT_EQ(panel->geometry(), QRect(300, 100, 0, 150));

    auto* other = addPanel<TSizeablePanel>({100, 100, 200, 150});
    MouseDrag bottom(other, {100, 148});
    // The bottom edge pushed 400 up stops at the top, y 100, with height 0, and the panel keeps
    // its place.
    bottom.moveBy({0, -400});
    bottom.release();
    EXPECT_EQ(other->geometry(), QRect(100, 100, 200, 0));
}

// Each handler records its button and position as text, so the order of calls and their arguments
// can be compared in one check.
TEST_F(PanelTest, MouseEventsReachTheHandlersOnlyOutsideMovesAndResizes) {
    auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
    QStringList seen;
    panel->OnMouseDown = [&](TSizeablePanel&, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        seen << QStringLiteral("down %1 %2,%3").arg(int(button)).arg(x).arg(y);
    };
    panel->OnMouseUp = [&](TSizeablePanel&, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        seen << QStringLiteral("up %1 %2,%3").arg(int(button)).arg(x).arg(y);
    };
    panel->OnMouseMove = [&](TSizeablePanel&, Qt::KeyboardModifiers, int x, int y) {
        seen << QStringLiteral("move %1,%2").arg(x).arg(y);
    };

    // A left move by +10 takes x to 110, and the left edge resize by -10 takes it back to 100 with
    // width 210. This is the geometry checked at the end, and neither drag reaches the handlers.
    MouseDrag move(panel, {50, 50});
    move.moveBy({10, 0});
    move.release();
    MouseDrag resize(panel, {2, 50});
    resize.moveBy({-10, 0});
    resize.release();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(QStringLiteral("; ")).toStdString();

    // A right click is no drag: it goes to the handlers (and opens the popup menu).
    QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(40, 30));
    hover(panel, {41, 31});
    // Qt::RightButton has the value 2; the positions are in panel coordinates.
    EXPECT_EQ(seen, QStringList({"down 2 40,30", "up 2 40,30", "move 41,31"}));
    EXPECT_EQ(panel->geometry(), QRect(100, 100, 210, 150));
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(PanelTest, ArrowKeysMoveWithCtrlAndResizeWithShift) {
    // Ctrl moves by 1 pixel, Ctrl+Shift moves by 5, and Shift alone resizes by moving the right or
    // bottom edge by 1.
    const QRect start(100, 100, 200, 150);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QRect expected;
    } cases[] = {
        {Qt::Key_Left, Qt::ControlModifier, {99, 100, 200, 150}},
        {Qt::Key_Right, Qt::ControlModifier, {101, 100, 200, 150}},
        {Qt::Key_Up, Qt::ControlModifier, {100, 99, 200, 150}},
        {Qt::Key_Down, Qt::ControlModifier, {100, 101, 200, 150}},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {95, 100, 200, 150}},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {105, 100, 200, 150}},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {100, 95, 200, 150}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {100, 105, 200, 150}},
        // Shift moves the right or bottom edge by one pixel.
        {Qt::Key_Left, Qt::ShiftModifier, {100, 100, 199, 150}},
        {Qt::Key_Right, Qt::ShiftModifier, {100, 100, 201, 150}},
        {Qt::Key_Up, Qt::ShiftModifier, {100, 100, 200, 149}},
        {Qt::Key_Down, Qt::ShiftModifier, {100, 100, 200, 151}},
        // Without Ctrl or Shift, and for other keys, nothing happens.
        {Qt::Key_Left, Qt::NoModifier, start},
        {Qt::Key_Down, Qt::AltModifier, start},
        {Qt::Key_Home, Qt::ControlModifier, start},
    };
    for (const auto& c : cases) {
        auto* panel = addPanel<TSizeablePanel>(start);
        QTest::keyClick(panel, c.key, c.modifiers);
        EXPECT_EQ(panel->geometry(), c.expected) << QTest::toString(c.key) << " " << int(c.modifiers);
        // A key resize must not leave the panel in a sizing state, which a later mouse move would
        // then continue.
        EXPECT_EQ(panel->Sides(), 0);
        delete panel;
    }
}

// The editor covers 640 x 480. Moves and resizes that would take a panel off it stop with a
// 20-pixel strip of the panel inside (the whole panel when it is smaller); a panel that already
// lies further out goes no further but is not pulled in either.
TEST_F(PanelTest, MovesAndResizesThatWouldTakeAPanelOffTheEditorStopAtAStripInside) {
    // Worked examples against 640 x 480 with a 20-pixel strip. Dragging left stops at x -180,
    // since -180 + 200 = 20. Dragging right stops at 620 = 640 - 20, and dragging up stops at y
    // -130, since -130 + 150 = 20. In the left edge case, the right edge is at 700, so the left
    // edge stops at 620 with width 80. In the half-out case, the right edge is at 50 and would
    // reach -50, but stops at 20, giving width 170.
    const struct {
        const char* what;
        QRect start;
        // A null press point cannot be a drag start anyway, since MouseDrag rejects it, so null
        // here marks the key cases.
        QPoint pressAt; // a mouse drag by `by`; null: the keys below
        QPoint by;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
        QRect expected;
    } cases[] = {
        {"drag left", {100, 100, 200, 150}, {100, 75}, {-400, 0}, {}, {}, 0, {-180, 100, 200, 150}},
        {"drag right", {100, 100, 200, 150}, {100, 75}, {700, 0}, {}, {}, 0, {620, 100, 200, 150}},
        {"drag up", {100, 100, 200, 150}, {100, 75}, {0, -400}, {}, {}, 0, {100, -130, 200, 150}},
        {"drag down and right", {100, 100, 200, 150}, {100, 75}, {900, 600}, {}, {}, 0, {620, 460, 200, 150}},
        {"left edge past the right side",
         {500, 100, 200, 150},
         {2, 75},
         {300, 0},
         {},
         {},
         0,
         {620, 100, 80, 150}},
        {"right edge of a panel half out",
         {-150, 100, 200, 150},
         {198, 75},
         {-100, 0},
         {},
         {},
         0,
         {-150, 100, 170, 150}},
        {"small panel", {100, 100, 12, 12}, {6, 6}, {-300, -300}, {}, {}, 0, {0, 0, 12, 12}},
        {"further out, Ctrl+Left",
         {-195, 100, 200, 150},
         {},
         {},
         Qt::Key_Left,
         Qt::ControlModifier,
         3,
         {-195, 100, 200, 150}},
        {"further out, Ctrl+Right",
         {-195, 100, 200, 150},
         {},
         {},
         Qt::Key_Right,
         Qt::ControlModifier,
         3,
         {-192, 100, 200, 150}},
        {"further out, right edge inwards",
         {-195, 100, 200, 150},
         {197, 75},
         {-20, 0},
         {},
         {},
         0,
         {-195, 100, 200, 150}},
        {"Ctrl+Shift+Left",
         {10, 100, 200, 150},
         {},
         {},
         Qt::Key_Left,
         Qt::ControlModifier | Qt::ShiftModifier,
         60,
         {-180, 100, 200, 150}},
        {"Ctrl+Down",
         {100, 455, 200, 150},
         {},
         {},
         Qt::Key_Down,
         Qt::ControlModifier,
         10,
         {100, 460, 200, 150}},
        {"Shift+Up of a panel above the top",
         {100, -140, 200, 150},
         {},
         {},
         Qt::Key_Up,
         Qt::ShiftModifier,
         5,
         {100, -140, 200, 150}},
    };
    // For the lying-further-out cases: x -195 leaves only 5 pixels inside. Three Ctrl+Left presses
    // leave it there, while three Ctrl+Right presses reach -192. Sixty Ctrl+Shift+Left presses
    // would take x from 10 to -290, but stop at -180.
    for (const auto& c : cases) {
        auto* panel = addPanel<TSizeablePanel>(c.start);
        if (!c.pressAt.isNull()) {
            MouseDrag drag(panel, c.pressAt);
            drag.moveBy(QPoint(c.by.x() / 2, c.by.y() / 2));
            drag.moveBy(c.by - QPoint(c.by.x() / 2, c.by.y() / 2));
            drag.release();
        }
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(panel, c.key, c.modifiers);
        EXPECT_EQ(panel->geometry(), c.expected) << c.what;
        delete panel;
    }
}

// An event left unaccepted goes on to the parent, the editor, while an arrow key the panel used is
// accepted and stops there.
TEST_F(PanelTest, KeysThePanelDoesNotUseGoOnToTheEditor) {
    auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(panel, &plain);
    EXPECT_FALSE(plain.isAccepted());
    QKeyEvent used(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
    QApplication::sendEvent(panel, &used);
    EXPECT_TRUE(used.isAccepted());
}

// The line edit gives Tab somewhere to go, so focus staying on the panel after Tab and Shift+Tab
// shows the panel keeps those keys.
TEST_F(PanelTest, TabStaysWithTheFocusedPanel) {
    auto* edit = new QLineEdit(&editor_);
    edit->setGeometry(400, 400, 100, 20);
    edit->show();
    auto* panel = addPanel<TSizeablePanel>({100, 100, 200, 150});
    panel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), panel);
    QTest::keyClick(panel, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel);
    QTest::keyClick(panel, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), panel);
}

// ---------------------------------------------------------------------------------------------
// Frame and selection

TEST_F(PanelTest, TheFrameShowsTwoPixelsOfTheFourPixelPenOnEverySide) {
    // A 60 x 40 panel. Pixels 0 and 1 in from each edge must be red and pixel 2 must not, which
    // pins the visible frame to two pixels on every side.
    auto* panel = addPanel<TSizeablePanel>({100, 100, 60, 40});
    panel->Select();
    const QImage image = panel->grab().toImage();
    const QPoint frame[] = {{0, 0},   {1, 1},   {30, 0},  {30, 1},  {0, 20}, {1, 20},
                            {58, 20}, {59, 20}, {30, 38}, {30, 39}, {59, 39}};
    for (QPoint p : frame)
        EXPECT_EQ(image.pixel(p) | 0xFF000000u, kRed) << p.x() << ", " << p.y();
    const QPoint inside[] = {{2, 2}, {30, 2}, {57, 20}, {30, 37}, {30, 20}};
    for (QPoint p : inside)
        EXPECT_NE(image.pixel(p) | 0xFF000000u, kRed) << p.x() << ", " << p.y();

    // Deselect repaints at once: the next grab already shows the grey frame.
    panel->Deselect();
    EXPECT_EQ(pixelOf(panel, {0, 0}), kFrameGrey);
    EXPECT_EQ(pixelOf(panel, {59, 39}), kFrameGrey);
}

// The two panels overlap over 150–300 by 150–250, so (200, 200) lies in both, and childAt tells
// which one is on top.
TEST_F(PanelTest, SelectTurnsTheOtherPanelsGreyAndBringsThisOneToTheFront) {
    auto* a = addPanel<TSizeablePanel>({100, 100, 200, 150});
    auto* b = addPanel<TSizeablePanel>({150, 150, 200, 150}); // on top of a where they overlap
    a->Select();
    EXPECT_EQ(a->FrameColor(), clRed);
    EXPECT_EQ(editor_.childAt(200, 200), a);
    b->Select();
    EXPECT_EQ(b->FrameColor(), clRed);
    EXPECT_EQ(a->FrameColor(), clGray);
    EXPECT_EQ(pixelOf(a, {0, 0}), kFrameGrey);
    EXPECT_EQ(editor_.childAt(200, 200), b);
}

// After the click, the key goes to whichever widget has the focus, so only the clicked panel may
// move.
TEST_F(PanelTest, APressSelectsThePanelAndGivesItTheArrowKeys) {
    auto* a = addPanel<TSizeablePanel>({100, 100, 200, 150});
    auto* b = addPanel<TSizeablePanel>({350, 100, 200, 150});
    a->setFocus();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_EQ(b->FrameColor(), clRed);
    EXPECT_EQ(a->FrameColor(), clGray);
    EXPECT_EQ(QApplication::focusWidget(), b);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(b->geometry(), QRect(350, 101, 200, 150));
    EXPECT_EQ(a->geometry(), QRect(100, 100, 200, 150));
}

// For preview panels the red frame follows keyboard focus, with no Select call; pixel (1, 1) shows
// the repaint happened.
TEST_F(PanelTest, APreviewPanelIsRedWhileItHasTheFocus) {
    auto* a = addPanel<TPreviewForm>({100, 100, 200, 150});
    auto* b = addPanel<TPreviewForm>({350, 100, 200, 150});
    EXPECT_EQ(a->FrameColor(), clGray);
    a->setFocus();
    EXPECT_EQ(a->FrameColor(), clRed);
    EXPECT_EQ(pixelOf(a, {1, 1}), kRed);
    b->setFocus();
    EXPECT_EQ(a->FrameColor(), clGray);
    EXPECT_EQ(b->FrameColor(), clRed);
    // The editor itself taking the focus (F6 to the background) leaves no panel red.
    editor_.setFocusPolicy(Qt::StrongFocus);
    editor_.setFocus();
    EXPECT_EQ(b->FrameColor(), clGray);
}

// The context menu request is sent by hand at the press point, between press and release. The test
// expects the panel to accept it and pop the menu up at that global position.
TEST_F(PanelTest, ARightClickOpensThePanelsMenuAndThePanelStaysSelected) {
    auto* panel = addPanel<TPreviewForm>({100, 100, 200, 150});
    QMenu menu;
    menu.addAction(QStringLiteral("Edit the Caption"));
    panel->SetPopupMenu(&menu);
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(60, 40));
    EXPECT_EQ(panel->FrameColor(), clRed);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(60, 40), panel->mapToGlobal(QPoint(60, 40)));
    QApplication::sendEvent(panel, &request);
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(60, 40));
    EXPECT_TRUE(request.isAccepted());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), panel->mapToGlobal(QPoint(60, 40)));
    EXPECT_EQ(panel->FrameColor(), clRed) << "the open menu does not deselect the panel";
    menu.close();
    EXPECT_EQ(panel->FrameColor(), clRed);
}

// ---------------------------------------------------------------------------------------------
// Preview panels and the editor

TEST_F(PanelTest, EveryMoveAndResizeOfAPreviewPanelTellsTheEditor) {
    // Built without addPanel so the editor link is set before the first SetBounds; that first
    // placement is expected to count as a change.
    auto* panel = new TPreviewForm(&editor_);
    panel->SetEditor(&editor_);
    panel->SetBounds(100, 100, 200, 150);
    panel->show();
    QCoreApplication::processEvents();
    EXPECT_GT(editor_.changes, 0) << "placing the panel when the editor opens is a change";

    const struct {
        const char* what;
        std::function<void()> act;
        bool changes;
    } cases[] = {
        {"select", [&] { panel->Select(); }, false},
        {"click", [&] { QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(50, 50)); }, false},
        {"same bounds", [&] { panel->SetBounds(100, 100, 200, 150); }, false},
        {"mouse move",
         [&] {
             MouseDrag d(panel, {50, 50});
             d.moveBy({3, 0});
             d.release();
         },
         true},
        {"mouse resize",
         [&] {
             MouseDrag d(panel, {2, 50});
             d.moveBy({3, 0});
             d.release();
         },
         true},
        {"Ctrl+Up", [&] { QTest::keyClick(panel, Qt::Key_Up, Qt::ControlModifier); }, true},
        {"Shift+Up", [&] { QTest::keyClick(panel, Qt::Key_Up, Qt::ShiftModifier); }, true},
    };
    // The counter is reset for each case, so each row sees only its own action's reports.
    for (const auto& c : cases) {
        editor_.changes = 0;
        c.act();
        EXPECT_EQ(editor_.changes > 0, c.changes) << c.what;
    }
}

// A slide whose picture is four coloured quarters, in an image panel of 200 x 100.
class ImagePanelTest : public PanelTest {
protected:
    // The 40 x 40 picture has four 20 x 20 quarters. Stretched over the 200 x 100 panel, each
    // quarter fills 100 x 50. Center starts true so the tests can see it cleared, and the change
    // counter is reset so setup does not count.
    void SetUp() override {
        PanelTest::SetUp();
        slide_.Center = true;
        slide_.Background.Color = clBlack;
        QImage picture(40, 40, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 20, 20, QColor(kRed));
        painter.fillRect(20, 0, 20, 20, QColor(kGreen));
        painter.fillRect(0, 20, 20, 20, QColor(kBlue));
        painter.fillRect(20, 20, 20, 20, QColor(kWhite));
        painter.end();
        panel_ = new TImagePreviewForm(&editor_);
        panel_->SetEditor(&editor_);
        panel_->SetSlide(&slide_);
        panel_->SetBitmap(picture);
        panel_->SetBounds(100, 100, 200, 100);
        panel_->show();
        QCoreApplication::processEvents();
        editor_.changes = 0;
    }

    TSlide slide_;
    TImagePreviewForm* panel_ = nullptr;
};

// (50, 25) lies in the top-left 100 x 50 quarter, (150, 75) in the bottom-right, and so on; the
// corner pixels fall on the grey frame.
TEST_F(ImagePanelTest, ThePictureIsStretchedOverThePanelUnderTheFrame) {
    EXPECT_EQ(panel_->BitmapWidth(), 40);
    EXPECT_EQ(panel_->BitmapHeight(), 40);
    const QImage shown = panel_->grab().toImage();
    const struct {
        QPoint at;
        QRgb colour;
    } cases[] = {{{50, 25}, kRed},    {{150, 25}, kGreen},  {{50, 75}, kBlue},
                 {{150, 75}, kWhite}, {{0, 0}, kFrameGrey}, {{199, 99}, kFrameGrey}};
    for (const auto& c : cases)
        EXPECT_EQ(hex(shown.pixel(c.at) | 0xFF000000u), hex(c.colour)) << c.at.x() << ", " << c.at.y();
}

// Center is reset before each case, so each row checks only whether its own action cleared it.
TEST_F(ImagePanelTest, MovingThePictureTakesItOffTheCentreResizingDoesNot) {
    const struct {
        const char* what;
        std::function<void()> act;
        bool stillCentred;
    } cases[] = {
        {"mouse resize",
         [&] {
             MouseDrag d(panel_, {198, 50});
             d.moveBy({10, 0});
             d.release();
         },
         true},
        {"Shift+Right", [&] { QTest::keyClick(panel_, Qt::Key_Right, Qt::ShiftModifier); }, true},
        {"mouse move",
         [&] {
             MouseDrag d(panel_, {50, 50});
             d.moveBy({10, 0});
             d.release();
         },
         false},
        {"Ctrl+Right", [&] { QTest::keyClick(panel_, Qt::Key_Right, Qt::ControlModifier); }, false},
        {"Ctrl+Shift+Up",
         [&] { QTest::keyClick(panel_, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier); }, false},
    };
    for (const auto& c : cases) {
        slide_.Center = true;
        c.act();
        EXPECT_EQ(slide_.Center, c.stillCentred) << c.what;
    }
}

// The press at (150, 30) is in the green top-right quarter, and the drag ends at (156, 35), still
// green. The colour is taken at the release, not the press, and the panel must not move, select
// itself or take focus meanwhile.
TEST_F(ImagePanelTest, InEyedropperModeAPressDoesNothingAndTheReleasePicksTheColour) {
    // The editor's "Match Background to Pixel" shows the eyedropper and switches the panel over.
    SetScreenCursor(TSizeablePanel::crEyedropper);
    panel_->SetMode(TSizeablePanel::TPanelMode::Eyedropper);
    int ups = 0;
    panel_->OnMouseUp = [&](TSizeablePanel&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };

    MouseDrag pick(panel_, {150, 30});
    EXPECT_FALSE(panel_->Moving() || panel_->Sizing());
    EXPECT_EQ(panel_->FrameColor(), clGray) << "the press must not select the panel";
    EXPECT_NE(QApplication::focusWidget(), panel_);
    pick.moveBy({6, 5});
    EXPECT_EQ(panel_->geometry(), QRect(100, 100, 200, 100));
    EXPECT_EQ(ScreenCursor(), TSizeablePanel::crEyedropper);
    EXPECT_EQ(editor_.colorChanges, 0);
    pick.release();

    // The pick sets the slide's background, tells the editor the colour once, reports a change,
    // then returns to normal mode with the default cursor. It does not clear Center, as a move
    // would.
    EXPECT_EQ(slide_.Background.Color, tcolor(kGreen));
    EXPECT_EQ(editor_.editorColor, tcolor(kGreen));
    EXPECT_EQ(editor_.colorChanges, 1);
    EXPECT_GT(editor_.changes, 0);
    EXPECT_EQ(panel_->Mode(), TSizeablePanel::TPanelMode::Normal);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(ups, 1) << "the ordinary release handling runs after the pick";
    EXPECT_TRUE(slide_.Center);

    // Back in normal mode a drag moves the panel again.
    MouseDrag move(panel_, {150, 30});
    move.moveBy({6, 5});
    move.release();
    EXPECT_EQ(panel_->geometry(), QRect(106, 105, 200, 100));
}

// The release points fall outside the panel. (250, 80) is right of it in the lower half, so it is
// white. (-50, 130) is left and below, so it is blue. (-50, -220) is left and above, so it is red,
// and (450, -220) is right and above, so it is green. Each takes the quarter of the nearest edge
// pixel.
TEST_F(ImagePanelTest, TheEyedropperTakesTheNearestPixelForAReleaseOutsideThePanel) {
    const struct {
        QPoint by; // from the press at (150, 80)
        QRgb colour;
    } cases[] = {{{100, 0}, kWhite}, {{-200, 50}, kBlue}, {{-200, -300}, kRed}, {{300, -300}, kGreen}};
    for (const auto& c : cases) {
        panel_->SetMode(TSizeablePanel::TPanelMode::Eyedropper);
        MouseDrag pick(panel_, {150, 80});
        pick.moveBy(c.by);
        pick.release();
        // ColorToRGB turns the slide's TColor back into the QRgb order of the constants, so both
        // sides print in the same byte order.
        EXPECT_EQ(hex(ColorToRGB(slide_.Background.Color)), hex(c.colour)) << c.by.x() << ", " << c.by.y();
    }
}

// A right click leaves both the background and the mode as they were, so the panel still waits for
// a left-button pick.
TEST_F(ImagePanelTest, OnlyTheLeftButtonPicksAColour) {
    panel_->SetMode(TSizeablePanel::TPanelMode::Eyedropper);
    QTest::mouseClick(panel_, Qt::RightButton, {}, QPoint(150, 30));
    EXPECT_EQ(slide_.Background.Color, clBlack);
    EXPECT_EQ(panel_->Mode(), TSizeablePanel::TPanelMode::Eyedropper);
    hover(panel_, {2, 50});
    EXPECT_EQ(ScreenCursor(), TSizeablePanel::crEyedropper) << "in eyedropper mode the edges do not size";
    EXPECT_FALSE(panel_->HitTest(2, 50, false));
}

// ---------------------------------------------------------------------------------------------
// Caption panels

// A slide with one caption in 20-point Liberation Sans, drawn yellow on yellow so that its box
// is one colour, in a caption panel.
class CaptionPanelTest : public PanelTest {
protected:
    // Text and background share one colour so every pixel of the caption box is yellow, whatever
    // the glyphs cover. The width of 400 keeps the one line unwrapped.
    void SetUp() override {
        PanelTest::SetUp();
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = {QStringLiteral("Evening light over the harbour")};
        caption->Font.Name = QStringLiteral("Liberation Sans");
        caption->Font.Size = 20;
        caption->Font.Color = tcolor(kYellow);
        caption->BackColor = tcolor(kYellow);
        caption->CaptionWidth = 400;
        caption_ = caption.get();
        slide_.Captions.push_back(std::move(caption));
    }

    // The panel as the editor makes it: linked, then given the caption's width and place.
    TSlideCaptionPreviewForm* makePanel() {
        auto* panel = new TSlideCaptionPreviewForm(&editor_);
        panel->SetEditor(&editor_);
        panel->SetSlide(&slide_);
        panel->SetSlideNumber(3);
        panel->SetCaption(caption_);
        panel->SetWidth(caption_->CaptionWidth);
        panel->SetTop(caption_->CaptionTop);
        panel->SetLeft(caption_->CaptionLeft);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    // The height of the caption's text wrapped at width, as the editor draws it.
    int textHeight(int width) const {
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter painter(&scratch);
        QRect drawn;
        caption_->Draw(painter, QRect(0, 0, width, 100), drawn, nullptr, 3, &slide_, false, true);
        return drawn.height();
    }

    // The advance of one 'W' in the caption's font, the lower bound the caption panel keeps on its
    // width.
    int widthOfW() const { return QFontMetrics(ToQFont(caption_->Font)).horizontalAdvance(QLatin1Char('W')); }

    TSlide slide_;
    TSlideCaption* caption_ = nullptr;
};

// Worked numbers for width 200: centred x is (640 - 200) / 2 = 220, start is 2, and end is 640 -
// 200 - 2 = 438. The y values use the text height h the same way; rule 0 keeps the stored 50 and
// 60.
TEST_F(CaptionPanelTest, ACaptionPlacedByRuleSitsWhereTheRulePutsIt) {
    caption_->CaptionLeft = 50;
    caption_->CaptionTop = 60;
    caption_->CaptionWidth = 200;
    const int h = textHeight(200);
    ASSERT_GT(h, 0);
    // By rule: 0 as designed, 1 centred, 2 flush with the start, 3 flush with the end.
    const int xs[] = {50, (kScreenWidth - 200) / 2, 2, kScreenWidth - 200 - 2};
    const int ys[] = {60, (kScreenHeight - h) / 2, 2, kScreenHeight - h - 2};
    for (int horz = 0; horz < 4; ++horz) {
        for (int vert = 0; vert < 4; ++vert) {
            caption_->HorzPosition = static_cast<std::uint8_t>(horz);
            caption_->VertPosition = static_cast<std::uint8_t>(vert);
            auto* panel = makePanel();
            EXPECT_EQ(panel->geometry(), QRect(xs[horz], ys[vert], 200, h))
                << "rules " << horz << ", " << vert;
            delete panel;
        }
    }
}

// SetHeight(300) is overruled: the height follows the text at the current width, so wrapping at
// 150 gives at least two lines' height.
TEST_F(CaptionPanelTest, TheHeightIsAlwaysTheTextsAndTheWidthNeverBelowAW) {
    auto* panel = makePanel();
    const int oneLine = textHeight(400);
    EXPECT_EQ(panel->height(), oneLine);
    panel->SetHeight(300);
    EXPECT_EQ(panel->height(), oneLine);

    // Narrower, the text wraps and the panel grows to the wrapped height.
    panel->SetWidth(150);
    EXPECT_EQ(panel->width(), 150);
    EXPECT_EQ(panel->height(), textHeight(150));
    EXPECT_GE(panel->height(), 2 * oneLine);

    // A width of 1 is raised to one 'W', and MinWidth reports the same floor.
    panel->SetWidth(1);
    EXPECT_EQ(panel->width(), widthOfW());
    EXPECT_EQ(panel->MinWidth(), widthOfW());

    // Dragging the right edge far to the left stops at the same width, the left edge in place.
    panel->SetWidth(300);
    const int left = panel->x();
    MouseDrag drag(panel, {298, 5});
    drag.moveBy({-500, 0});
    drag.release();
    EXPECT_EQ(panel->width(), widthOfW());
    EXPECT_EQ(panel->x(), left);

    // A bigger font, placed anew, makes a taller panel.
    caption_->Font.Size = 40;
    // After the font grows, UpdatePlacement must recompute both the text height and the 'W' floor
    // for the new size.
    panel->UpdatePlacement();
    EXPECT_EQ(panel->height(), textHeight(panel->width()));
    EXPECT_EQ(panel->MinWidth(), widthOfW());
}

// Two steps of (15, 20) make (30, 40). Any axis placed by rule, any value other than 0, must keep
// its coordinate.
TEST_F(CaptionPanelTest, ACaptionPlacedByRuleMovesOnlyAlongTheFreeAxis) {
    caption_->CaptionLeft = 50;
    caption_->CaptionTop = 60;
    const struct {
        std::uint8_t horz;
        std::uint8_t vert;
        QPoint moved;
    } cases[] = {
        {0, 0, {30, 40}},
        {1, 0, {0, 40}}, // "Centered" across: only up and down
        {0, 3, {30, 0}},
        {2, 1, {0, 0}}, // both by rule: does not move
    };
    for (const auto& c : cases) {
        caption_->HorzPosition = c.horz;
        caption_->VertPosition = c.vert;
        auto* panel = makePanel();
        const QPoint before = panel->pos();
        MouseDrag drag(panel, {100, panel->height() / 2});
        drag.moveBy({15, 20});
        drag.moveBy({15, 20});
        drag.release();
        EXPECT_EQ(panel->pos() - before, c.moved) << "rules " << int(c.horz) << ", " << int(c.vert);
        // Ctrl+Shift+Left moves 5 pixels left only when the horizontal axis is free, hence the
        // x.moved test in the expected offset.
        QTest::keyClick(panel, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(panel->pos() - before, c.moved - QPoint(c.moved.x() ? 5 : 0, 0))
            << "Ctrl+Shift+Left, rules " << int(c.horz) << ", " << int(c.vert);
        delete panel;
    }
}

// (1, 2) is a corner in the SizingBands table, but a caption panel has no top band, so only the
// left side is held. A drag by (-20, -15) widens the panel by 20 and moves x by -20, with y
// unchanged.
TEST_F(CaptionPanelTest, ACornerDragsOnlyTheSideEdgeAndTheWidthBecomesTheCaptionWidth) {
    caption_->CaptionLeft = 100;
    caption_->CaptionTop = 100;
    auto* panel = makePanel();
    const QRect before = panel->geometry();
    MouseDrag drag(panel, {1, 2});
    EXPECT_TRUE(panel->Sizing());
    EXPECT_EQ(panel->Sides(), psLeft);
    drag.moveBy({-20, -15});
    drag.release();
    EXPECT_EQ(panel->geometry(), QRect(before.x() - 20, before.y(), before.width() + 20, before.height()));
    EXPECT_EQ(caption_->CaptionWidth, before.width() + 20);

    // The top band of a caption panel is no edge: a press there moves it.
    MouseDrag top(panel, {100, 1});
    EXPECT_TRUE(panel->Moving());
    top.release();

    // Shift+Left moves the right edge in by one, so the width and the caption width both drop to
    // before.width() + 19.
    QTest::keyClick(panel, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(panel->width(), before.width() + 19);
    EXPECT_EQ(caption_->CaptionWidth, before.width() + 19);
    QTest::keyClick(panel, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(panel->height(), before.height()) << "the height stays the text's";
}

// (width - 3, 3) lies just inside the two-pixel frame, near the top-right corner, so it must show
// the caption's yellow; the corners show the grey frame.
TEST_F(CaptionPanelTest, ThePanelShowsTheCaptionAsTheEditorDrawsIt) {
    caption_->CaptionLeft = 100;
    caption_->CaptionTop = 100;
    auto* panel = makePanel();
    const QImage shown = panel->grab().toImage();
    EXPECT_EQ(hex(shown.pixel(panel->width() / 2, panel->height() / 2) | 0xFF000000u), hex(kYellow));
    EXPECT_EQ(hex(shown.pixel(panel->width() - 3, 3) | 0xFF000000u), hex(kYellow));
    EXPECT_EQ(hex(shown.pixel(0, 0) | 0xFF000000u), hex(kFrameGrey));
    EXPECT_EQ(hex(shown.pixel(panel->width() - 1, panel->height() - 1) | 0xFF000000u), hex(kFrameGrey));
}

// With no slide, neither the centred rule nor the text height applies. SetBounds is taken as
// given, height 5 included, and the caption's width stays at 400.
TEST_F(CaptionPanelTest, WithoutASlideThePanelNeitherPlacesItselfNorTouchesTheCaption) {
    caption_->HorzPosition = 1;
    auto* panel = makePanel();
    // The editor clears the slide links when it closes.
    panel->SetSlide(nullptr);
    panel->SetBounds(10, 20, 30, 5);
    EXPECT_EQ(panel->geometry(), QRect(10, 20, 30, 5));
    EXPECT_EQ(caption_->CaptionWidth, 400);
}

// ---------------------------------------------------------------------------------------------

TEST(NoScrollListBox, NeverShowsScrollBars) {
    // Two hundred long lines in a 100 x 60 box need both scroll bars. The plain list shows its
    // vertical one, proving the setup would call for it, so the hidden bars on the other list are
    // the class's doing. The exposed wait makes isVisible reflect real showing.
    QWidget host;
    auto fill = [](QListWidget& list) {
        for (int i = 0; i < 200; ++i)
            list.addItem(QStringLiteral("A rather long line of text, number %1").arg(i));
        list.setGeometry(10, 10, 100, 60);
    };
    TNoScrolllistbox list(&host);
    fill(list);
    QListWidget plain(&host); // the same list with scroll bars, to show that the check can fail
    fill(plain);
    host.resize(300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(plain.verticalScrollBar()->isVisible());
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
}

} // namespace
