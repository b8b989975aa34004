/*
 * Drives a TListDrawGrid through real Qt mouse, key and paint events and checks how it lays items
 * out in cells, selects them, drags them to new positions, scrolls while dragging, tracks its item
 * list and calls the owner's drawing handler. The fixture puts a fresh grid in a larger host
 * window, fills it with slides whose texts are their starting indexes, and clicks or drags at cell
 * centres in viewport coordinates. After each action the tests read the order of those texts and
 * the selection flags back. Auto-scroll tests pump the event loop, and the FakePlayerClock
 * supplies the tick counts that pace each scroll step.
 */
#include "widgets/ListDrawGrid.h"

#include "FakePlayerClock.h"
#include "base/ColorToRGB.h"
#include "compose/DrawSlideListItem.h"
#include "model/Slide.h"
#include "model/SlideShow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The cell sizes every expected column count, row count and rectangle below is worked out from.
constexpr int kCellWidth = 50;
constexpr int kCellHeight = 40;

using Indexes = std::vector<int>;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // The filter is installed in the constructor, so counting starts as soon as the counter
    // exists. Tests reset `count` themselves once pending paints have been handled.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets every event, paint included, still reach the widget, so counting never
    // changes what is drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A grid of 50 x 40 cells inside a larger window, so that points above and below the grid are
// still in the window. Items are slides whose texts are their first positions ("0", "1", ...),
// so the order after a drag reads back as numbers.
class ListDrawGridTest : public ::testing::Test {
protected:
    // The host is larger than any grid made here, so points above, below and beside the grid still
    // land in a window that receives the events.
    void SetUp() override {
        host_.resize(900, 700);
        host_.show();
        // An ASSERT in SetUp stops the test. Without an exposed window the synthetic events and
        // grabs below would not reflect real painting.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
        // The default grid for most tests: row-major, 3 cells across and 3 rows on screen.
        makeGrid(oRowMajor, 3, 3);
    }

    // A grid `across` cells wide in its flow and `shown` cells deep on screen.
    void makeGrid(TOrientation orientation, int across, int shown) {
        // The old grid is destroyed before the new one is built, so the host never holds two grids
        // at once and no earlier handler stays attached.
        grid_.reset();
        grid_ = std::make_unique<TListDrawGrid>(&host_, orientation, &clock_);
        grid_->SetDefaultColWidth(kCellWidth);
        grid_->SetDefaultRowHeight(kCellHeight);
        grid_->move(20, 200);
        // The cross direction gets room for `shown` cells plus 10 pixels of slack. With 3 rows of
        // 40 this leaves the top of a fourth row visible, which the drawing test relies on.
        if (orientation == oRowMajor)
            grid_->resize(flowExtent(across, kCellWidth), shown * kCellHeight + 2 * border() + 10);
        else
            grid_->resize(shown * kCellWidth + 2 * border() + 10, flowExtent(across, kCellHeight));
        grid_->show();
        // Lets the grid handle its pending show and resize events before any test reads its column
        // or row count.
        QCoreApplication::processEvents();
    }

    // At least 1, even when the frame width is zero, so the size sums below always leave room for
    // a border.
    int border() const { return std::max(grid_->frameWidth(), 1); }
    int scrollBar() const {
        return grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_.get());
    }
    // The control size that holds exactly n cells of the given size in the flow direction (plus
    // slack short of one more cell).
    int flowExtent(int n, int cell) const {
        return n * (cell + 1) + scrollBar() + 1 + 2 * border() + cell / 2;
    }

    // Appends `count` slides, each taking as its text its index at insertion. On an empty grid,
    // fill(3) gives texts "0", "1" and "2".
    void fill(int count) {
        TDrawGridStringList& items = grid_->Items();
        for (int i = 0; i < count; ++i)
            items.Insert(items.Count(), QString::number(items.Count()), std::make_unique<TSlide>());
    }

    // The texts read back as numbers. After a move this is the permutation of the original
    // positions.
    Indexes order() const {
        Indexes result;
        for (int i = 0; i < grid_->Items().Count(); ++i)
            result.push_back(grid_->Items().Text(i).toInt());
        return result;
    }

    // Indexes of the selected items in ascending order, found by asking IsSelected about each one.
    Indexes selection() const {
        Indexes result;
        for (int i = 0; i < grid_->Items().Count(); ++i)
            if (grid_->IsSelected(i))
                result.push_back(i);
        return result;
    }

    QWidget* view() const { return grid_->viewport(); }

    // The centre of the item's cell in viewport coordinates, where the mouse helpers send their
    // events.
    QPoint at(int index) const {
        const TGridCoord cell = grid_->CellOfItem(index);
        return grid_->CellRect(cell.X, cell.Y).center();
    }

    void click(int index, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view(), Qt::LeftButton, modifiers, at(index));
    }

    // Presses on the item, moves past the drag distance, then over each point in turn.
    void dragFrom(int index, std::initializer_list<QPoint> path) {
        QTest::mousePress(view(), Qt::LeftButton, {}, at(index));
        // One pixel past the platform drag distance, so the grid leaves the pending state and
        // starts dragging before the path is followed.
        QTest::mouseMove(view(), at(index) + QPoint(QApplication::startDragDistance() + 1, 0));
        for (const QPoint& p : path)
            QTest::mouseMove(view(), p);
    }

    // Ends a drag begun with dragFrom. With Ctrl held it cancels the drag instead of dropping.
    void release(QPoint pos, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseRelease(view(), Qt::LeftButton, modifiers, pos);
    }

    // The untouched order 0 .. count-1, used to assert that nothing moved.
    Indexes sequence(int count) const {
        Indexes result;
        for (int i = 0; i < count; ++i)
            result.push_back(i);
        return result;
    }

    // Declared before the grid, so the grid is destroyed first and never outlives the parent or
    // clock it was given.
    QWidget host_;
    FakePlayerClock clock_;
    std::unique_ptr<TListDrawGrid> grid_;
};

// ---------------------------------------------------------------------------------------------
// Flow of the cells

TEST_F(ListDrawGridTest, CellsFlowFromTheSizeAndTheItemCount) {
    // In the flow direction the count is how many cells fit, whatever the item count. The other
    // direction holds ceil(count / across) cells and never fewer than shown on screen. Row-major 3
    // across with 10 items gives 3 columns and 4 rows, and with 0 items still 1 row.
    struct Case {
        TOrientation orientation;
        int across; // cells that fit in the flow direction
        int count;
        int cols;
        int rows;
    };
    // The column-major cases mirror the row-major ones. With 3 rows high and 10 items there are 4
    // columns. With 2 rows high and no items there is 1 column and the 2 rows stay.
    const Case cases[] = {
        {oRowMajor, 3, 10, 3, 4},   {oRowMajor, 3, 9, 3, 3},    {oRowMajor, 3, 0, 3, 1},
        {oRowMajor, 5, 1, 5, 1},    {oRowMajor, 1, 7, 1, 7},    {oColumnMajor, 3, 10, 4, 3},
        {oColumnMajor, 4, 4, 1, 4}, {oColumnMajor, 2, 0, 1, 2},
    };
    for (const Case& c : cases) {
        makeGrid(c.orientation, c.across, 2);
        fill(c.count);
        SCOPED_TRACE(testing::Message() << "orientation " << int(c.orientation) << ", " << c.across
                                        << " across, " << c.count << " items");
        EXPECT_EQ(grid_->ColCount(), c.cols);
        EXPECT_EQ(grid_->RowCount(), c.rows);
    }
}

// Row-major indexes run row * 3 + col, so cell (2, 1) holds item 5 and cells past item 9 give -1.
TEST_F(ListDrawGridTest, ItemsMapToCellsAndBackInBothOrders) {
    fill(10); // 3 wide, 4 rows: the last row holds item 9 only
    EXPECT_EQ(grid_->ItemAtCell(2, 1), 5);
    EXPECT_EQ(grid_->ItemAtCell(0, 3), 9);
    EXPECT_EQ(grid_->ItemAtCell(1, 3), -1);
    EXPECT_EQ(grid_->ItemAtCell(2, 3), -1);
    EXPECT_EQ(grid_->ItemAtCell(3, 0), -1);
    EXPECT_EQ(grid_->ItemAtCell(-1, 0), -1);
    EXPECT_EQ(grid_->CellOfItem(5), (TGridCoord{2, 1}));
    // Out-of-range items map to a default TGridCoord instead of a cell.
    EXPECT_EQ(grid_->CellOfItem(10), TGridCoord{});
    EXPECT_EQ(grid_->CellOfItem(-1), TGridCoord{});

    // Column-major indexes run col * 3 + row, so cell (1, 2) holds item 5. The loop then checks
    // that the two mappings invert each other for every item.
    makeGrid(oColumnMajor, 3, 3);
    fill(10); // 3 high, 4 columns
    EXPECT_EQ(grid_->ItemAtCell(1, 2), 5);
    EXPECT_EQ(grid_->ItemAtCell(3, 1), -1);
    for (int i = 0; i < 10; ++i) {
        const TGridCoord cell = grid_->CellOfItem(i);
        EXPECT_EQ(grid_->ItemAtCell(cell.X, cell.Y), i);
    }
}

TEST_F(ListDrawGridTest, ResizingAndCellSizesRelayTheGrid) {
    fill(12);
    ASSERT_EQ(grid_->ColCount(), 3);
    // Widening to the 4-cell extent reflows the 12 items as 4 columns and 3 rows.
    grid_->resize(flowExtent(4, kCellWidth), grid_->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid_->ColCount(), 4);
    EXPECT_EQ(grid_->RowCount(), 3);
    // With 100-pixel cells in the same width (4 * 51 + 25 pixels of cell room), only 2 cells of
    // 101 fit. That gives 2 columns and 12 / 2 = 6 rows, without any further event pumping.
    grid_->SetDefaultColWidth(kCellWidth * 2);
    EXPECT_EQ(grid_->ColCount(), 2);
    EXPECT_EQ(grid_->RowCount(), 6);
    // Narrower than one cell: the grid still has one column.
    grid_->resize(20, grid_->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid_->ColCount(), 1);
    EXPECT_EQ(grid_->RowCount(), 12);
}

TEST_F(ListDrawGridTest, OrientationCannotBeSetAfterCreation) {
    // The orientation is fixed at construction. The setter throws and leaves the orientation as it
    // was.
    try {
        grid_->SetOrientation(oColumnMajor);
        FAIL() << "no error raised";
    } catch (const EListDrawGridError& e) {
        EXPECT_STREQ(e.what(), "TListDrawGrid Orientation cannot be set except when designing.");
    }
    EXPECT_EQ(grid_->Orientation(), oRowMajor);
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST_F(ListDrawGridTest, ShiftSelectsARangeAndCtrlTogglesAndDropsTheAnchor) {
    fill(9);
    std::vector<TGridCoord> selectCells;
    // Records every cell the grid reports as selected, so the focus after the last Shift-click can
    // be checked.
    grid_->OnSelectCell = [&](TListDrawGrid&, int col, int row) { selectCells.push_back({col, row}); };

    click(2);
    // Shift-click selects the whole range from the anchor set by the plain click on 2, and the
    // anchor stays 2.
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Indexes{2, 3, 4, 5}));
    EXPECT_EQ(grid_->Items().Anchor(), 2);

    // Ctrl-click on a selected item deselects it and forgets the anchor, so a later Shift-click
    // has no range start.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(selection(), (Indexes{2, 4, 5}));
    EXPECT_EQ(grid_->Items().Anchor(), -1);
    EXPECT_EQ(grid_->FirstSelected(), 2);
    EXPECT_EQ(grid_->SelectedCount(), 3);

    // Without an anchor Shift acts as a plain click.
    click(7, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Indexes{7}));
    EXPECT_EQ(grid_->Items().Anchor(), 7);

    // Ctrl-click on an unselected item adds it and makes it the anchor. The Shift-click on 4 then
    // replaces the selection with the range 4..8 and moves focus to item 4's cell (1, 1).
    click(8, Qt::ControlModifier);
    EXPECT_EQ(selection(), (Indexes{7, 8}));
    EXPECT_EQ(grid_->Items().Anchor(), 8);
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Indexes{4, 5, 6, 7, 8}));
    EXPECT_EQ(grid_->FocusCell(), (TGridCoord{1, 1}));
    EXPECT_FALSE(selectCells.empty());
    EXPECT_EQ(selectCells.back(), (TGridCoord{1, 1}));
}

TEST_F(ListDrawGridTest, PressInsideASelectionKeepsItAndTheReleaseSelectsOneItem) {
    fill(6);
    click(1);
    click(4, Qt::ShiftModifier);
    int clicks = 0;
    grid_->OnClick = [&](TListDrawGrid&) { ++clicks; };

    // A press inside the selection leaves it untouched and arms a possible drag. The click is only
    // reported on release.
    QTest::mousePress(view(), Qt::LeftButton, {}, at(3));
    EXPECT_EQ(selection(), (Indexes{1, 2, 3, 4}));
    EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::Pending);
    EXPECT_EQ(clicks, 0);
    // A release without a drag collapses the selection to the pressed item and fires OnClick
    // exactly once.
    QTest::mouseRelease(view(), Qt::LeftButton, {}, at(3));
    EXPECT_EQ(selection(), (Indexes{3}));
    EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::None);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListDrawGridTest, CtrlClickTogglesOnceAndFiresNoClick) {
    fill(4);
    click(0);
    int clicks = 0;
    int ups = 0;
    grid_->OnClick = [&](TListDrawGrid&) { ++clicks; };
    // Ctrl-clicks are expected to reach neither OnClick nor OnMouseUp. They only toggle the item.
    grid_->OnMouseUp = [&](TListDrawGrid&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selection(), (Indexes{0, 2}));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selection(), (Indexes{0}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ups, 0);
}

TEST_F(ListDrawGridTest, EmptyCellsAndAnEmptyListSelectNothing) {
    // With 4 items in 3 columns, cell (2, 1) exists but holds no item, and row 2 does not exist.
    fill(4); // row 1 holds item 3 only
    click(1);
    QTest::mouseClick(view(), Qt::LeftButton, {}, grid_->CellRect(2, 1).center());
    EXPECT_EQ(selection(), (Indexes{1}));
    // Below the last row: no cell at all.
    QTest::mouseClick(view(), Qt::LeftButton, {}, grid_->CellRect(0, 2).center());
    EXPECT_EQ(selection(), (Indexes{1}));

    // Clear keeps one empty row and drops the anchor. The click and the arrow key afterwards must
    // still select nothing.
    grid_->Clear();
    EXPECT_EQ(grid_->RowCount(), 1);
    EXPECT_EQ(grid_->Items().Anchor(), -1);
    QTest::mouseClick(view(), Qt::LeftButton, {}, grid_->CellRect(0, 0).center());
    QTest::keyClick(grid_.get(), Qt::Key_Right);
    EXPECT_EQ(grid_->FirstSelected(), -1);
    EXPECT_EQ(grid_->SelectedCount(), 0);
}

TEST_F(ListDrawGridTest, WithoutMultiSelectShiftAndCtrlClickSelectOneItem) {
    fill(6);
    // With multi-select off, Shift and Ctrl are ignored and each click selects just the clicked
    // item.
    grid_->SetMultiSelect(false);
    click(1);
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (Indexes{4}));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selection(), (Indexes{2}));
}

TEST_F(ListDrawGridTest, KeysMoveTheSelectionByTheSameRules) {
    // Each step's key acts on the state left by the previous ones, so the order of the table
    // matters.
    fill(10); // 3 wide, rows 0..3; 3 rows on screen
    grid_->setFocus();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Indexes selected;
    };
    // Plain arrows move a single selection. Shift extends from the anchor, Home and End go to the
    // row's ends, Ctrl+Home and Ctrl+End go to the list's ends, and PageUp moves by the 3 visible
    // rows. Moves past an edge stop at it, or, for Down into an empty cell, at the last item.
    const Step steps[] = {
        {Qt::Key_Right, {}, {1}},
        {Qt::Key_Down, {}, {4}},
        {Qt::Key_Right, Qt::ShiftModifier, {4, 5}},
        {Qt::Key_Right, Qt::ShiftModifier, {4, 5}}, // the row ends at column 2
        {Qt::Key_Down, Qt::ShiftModifier, {4, 5, 6, 7, 8}},
        {Qt::Key_Down, {}, {9}}, // no item below 8: the last item
        {Qt::Key_Home, Qt::ControlModifier, {0}},
        {Qt::Key_End, {}, {2}},
        {Qt::Key_End, Qt::ControlModifier, {9}},
        {Qt::Key_PageUp, {}, {0}},
        {Qt::Key_Left, Qt::ControlModifier, {0}},
        {Qt::Key_Right, Qt::ControlModifier, {0, 1}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(grid_.get(), s.key, s.modifiers);
        EXPECT_EQ(selection(), s.selected) << "after key " << QTest::toString(s.key);
    }
}

TEST_F(ListDrawGridTest, KeyMovesScrollTheItemIntoView) {
    // Item 29 is in row 9, and the lowest top row that still fills the view is 10 - 3 = 7.
    fill(30); // 10 rows, 3 on screen
    grid_->setFocus();
    QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(selection(), (Indexes{29}));
    EXPECT_EQ(grid_->TopRow(), 7);
    QTest::keyClick(grid_.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid_->TopRow(), 0);
}

TEST_F(ListDrawGridTest, OwnerKeyHandlerCanTakeAKey) {
    fill(4);
    click(0);
    std::vector<int> keys;
    // The handler gets the key by reference. Setting it to 0 swallows the key, so Right leaves the
    // selection at item 0 while Down still moves it to item 3.
    grid_->OnKeyDown = [&](TListDrawGrid&, int& key, Qt::KeyboardModifiers) {
        keys.push_back(key);
        if (key == Qt::Key_Right)
            key = 0;
    };
    QTest::keyClick(grid_.get(), Qt::Key_Right);
    EXPECT_EQ(selection(), (Indexes{0}));
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    EXPECT_EQ(selection(), (Indexes{3}));
    QTest::keyClick(grid_.get(), Qt::Key_Return);
    // Every key reaches the owner's handler first, Return included, whether or not the grid acts
    // on it.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}));
}

TEST_F(ListDrawGridTest, DoubleClickReachesTheOwnerWithoutChangingTheSelection) {
    fill(4);
    int doubleClicks = 0;
    grid_->OnDblClick = [&](TListDrawGrid&) { ++doubleClicks; };
    click(1);
    // The double click fires OnDblClick once and keeps the single selection set by the click
    // before it.
    QTest::mouseDClick(view(), Qt::LeftButton, {}, at(1));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(selection(), (Indexes{1}));
}

// ---------------------------------------------------------------------------------------------
// Dragging

TEST_F(ListDrawGridTest, DraggingMovesTheSelectedItemsBeforeTheTarget) {
    struct Case {
        Indexes selected;
        int target;
        Indexes order;
    };
    // The selected items leave their places and are reinserted, in their old relative order, just
    // before the target. In the first case 1 and 3 move before 6. Dropping 7 onto its own
    // successor 8 changes nothing.
    const Case cases[] = {
        {{1, 3}, 6, {0, 2, 4, 5, 1, 3, 6, 7, 8}},
        {{5, 6}, 1, {0, 5, 6, 1, 2, 3, 4, 7, 8}},
        {{0, 4, 8}, 2, {1, 0, 4, 8, 2, 3, 5, 6, 7}},
        {{7}, 8, sequence(9)}, // dropped before its own successor: no change
    };
    // Each case rebuilds the grid, so no selection, anchor or handler carries over from the one
    // before.
    for (const Case& c : cases) {
        makeGrid(oRowMajor, 3, 3);
        fill(9);
        int changes = 0;
        grid_->OnChange = [&](TListDrawGrid&) { ++changes; };
        // A plain click on the first item, then Ctrl-clicks on the rest, builds a selection that
        // may have gaps.
        click(c.selected.front());
        for (size_t i = 1; i < c.selected.size(); ++i)
            click(c.selected[i], Qt::ControlModifier);
        SCOPED_TRACE(testing::Message() << "target " << c.target);

        dragFrom(c.selected.front(), {at(c.target)});
        EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::Dragging);
        EXPECT_EQ(grid_->DropMarker(), c.target);
        release(at(c.target));

        EXPECT_EQ(order(), c.order);
        // After a drop nothing is selected, the marker is gone and the cursor is back to normal.
        EXPECT_EQ(selection(), Indexes{}); // the moved items are deselected
        EXPECT_GT(changes, 0);
        EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::None);
        EXPECT_EQ(grid_->DropMarker(), -1);
        EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(ListDrawGridTest, DropsOnASelectedItemOrOutsideTheItemsChangeNothing) {
    // The three drop points are a selected item, an empty cell and a point left of the viewport.
    // None of them is a valid target.
    fill(8); // row 2 holds items 6 and 7; cell (2, 2) is empty
    const QPoint emptyCell = grid_->CellRect(2, 2).center();
    const QPoint outside(-15, 10);
    const QPoint points[] = {at(3), emptyCell, outside};
    for (const QPoint& p : points) {
        click(1);
        click(3, Qt::ControlModifier);
        int changes = 0;
        grid_->OnChange = [&](TListDrawGrid&) { ++changes; };
        dragFrom(1, {p});
        EXPECT_EQ(grid_->DropMarker(), -1);
        release(p);
        EXPECT_EQ(order(), sequence(8));
        EXPECT_EQ(selection(), (Indexes{1, 3}));
        EXPECT_EQ(changes, 0);
        // The handler captures `changes`, which ends with this iteration, so it is detached before
        // the variable goes away.
        grid_->OnChange = nullptr;
    }
}

TEST_F(ListDrawGridTest, SmallMovesDoNotStartADrag) {
    fill(6);
    click(1);
    click(2, Qt::ShiftModifier);
    QTest::mousePress(view(), Qt::LeftButton, {}, at(1));
    // One pixel short of the drag distance, so the press stays pending. The release then acts as a
    // click that selects item 1 alone.
    QTest::mouseMove(view(), at(1) + QPoint(QApplication::startDragDistance() - 1, 0));
    EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::Pending);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, at(1) + QPoint(QApplication::startDragDistance() - 1, 0));
    EXPECT_EQ(order(), sequence(6));
    EXPECT_EQ(selection(), (Indexes{1}));
}

TEST_F(ListDrawGridTest, DragCursorShowsOneOrSeveralItems) {
    fill(6);
    click(1);
    // Dragging a single item shows the move cursor. Dragging several items, below, shows a bitmap
    // cursor.
    dragFrom(1, {at(4)});
    EXPECT_EQ(view()->cursor().shape(), Qt::DragMoveCursor);
    // Released on the selected item itself, so there is no drop and the next drag starts from a
    // clean state.
    release(at(1)); // on a selected item: no drop
    click(1);
    click(2, Qt::ShiftModifier);
    dragFrom(1, {at(4)});
    EXPECT_EQ(view()->cursor().shape(), Qt::BitmapCursor);
    // Outside the grid the cursor is the normal one while the grid scrolls.
    QTest::mouseMove(view(), QPoint(10, -10));
    EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
    release(QPoint(10, -10));
}

TEST_F(ListDrawGridTest, ReleaseWithCtrlEndsTheDragWithoutADrop) {
    fill(6);
    click(1);
    // The drag leaves the grid upward so that auto-scrolling is running when Ctrl cancels it.
    dragFrom(1, {at(4), QPoint(10, -10)});
    ASSERT_TRUE(grid_->AutoScrolling());
    QTest::mouseMove(view(), at(4));
    // Ctrl on release cancels the drag. The order stays, the marker and drag cursor go and
    // auto-scrolling stops.
    release(at(4), Qt::ControlModifier);
    EXPECT_EQ(order(), sequence(6));
    EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::None);
    EXPECT_EQ(grid_->DropMarker(), -1);
    EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(grid_->AutoScrolling());
    // The next plain click is an ordinary click again.
    click(5);
    EXPECT_EQ(selection(), (Indexes{5}));
}

TEST_F(ListDrawGridTest, OwnerDropHandlerTakesTheDrop) {
    fill(6);
    struct Drop {
        TListDrawGrid* sender;
        QObject* source;
        QPoint pos;
    };
    std::vector<Drop> drops;
    // With OnDragDrop set, the grid hands the drop to the owner, naming itself as both sender and
    // source, with the release point, and moves nothing itself.
    grid_->OnDragDrop = [&](TListDrawGrid& sender, QObject* source, int x, int y) {
        drops.push_back({&sender, source, {x, y}});
    };
    click(0);
    dragFrom(0, {at(4)});
    release(at(4));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].sender, grid_.get());
    EXPECT_EQ(drops[0].source, grid_.get());
    EXPECT_EQ(drops[0].pos, at(4));
    EXPECT_EQ(order(), sequence(6));
}

TEST_F(ListDrawGridTest, WithoutDragCellsAMoveSelectsTheItemUnderTheRelease) {
    fill(6);
    // With cell dragging off, a press never arms a drag. Moving and releasing just selects the
    // item under the release.
    grid_->SetDragCells(false);
    QTest::mousePress(view(), Qt::LeftButton, {}, at(1));
    EXPECT_EQ(grid_->DragState(), TListDrawGrid::TDragState::None);
    QTest::mouseMove(view(), at(4));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, at(4));
    EXPECT_EQ(order(), sequence(6));
    EXPECT_EQ(selection(), (Indexes{4}));
}

TEST_F(ListDrawGridTest, MouseEventsCarryTheButtonShiftStateAndPosition) {
    fill(4);
    std::vector<std::tuple<char, Qt::MouseButton, Qt::KeyboardModifiers, QPoint>> events;
    grid_->OnMouseDown = [&](TListDrawGrid&, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        events.emplace_back('d', b, s, QPoint(x, y));
    };
    grid_->OnMouseUp = [&](TListDrawGrid&, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        events.emplace_back('u', b, s, QPoint(x, y));
    };
    // Shift and Alt are both held, but the expected events carry Shift alone. Only that bit of
    // this combination is expected to reach the handlers.
    QTest::mouseClick(view(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, at(2));
    QTest::mouseClick(view(), Qt::RightButton, {}, at(3));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0],
              std::make_tuple('d', Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier), at(2)));
    EXPECT_EQ(events[1],
              std::make_tuple('u', Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier), at(2)));
    EXPECT_EQ(events[2], std::make_tuple('d', Qt::RightButton, Qt::KeyboardModifiers(), at(3)));
    EXPECT_EQ(events[3], std::make_tuple('u', Qt::RightButton, Qt::KeyboardModifiers(), at(3)));
    // The right button selects nothing.
    EXPECT_EQ(selection(), (Indexes{2}));
}

// ---------------------------------------------------------------------------------------------
// Scrolling while dragging

class AutoScrollTest : public ListDrawGridTest {
protected:
    // Pumps events (the fake clock moves when the grid is idle) and notes every new top row with
    // the time it appeared.
    std::vector<std::pair<std::int64_t, int>> pumpWhileScrolling(int limit = 400) {
        // Each entry is (tick count, new top row), recorded only when the top row changes. The
        // loop ends when auto-scrolling stops or after `limit` passes, so a grid that never stops
        // cannot hang the test.
        std::vector<std::pair<std::int64_t, int>> rows;
        int last = grid_->TopRow();
        for (int i = 0; i < limit && grid_->AutoScrolling(); ++i) {
            QCoreApplication::processEvents();
            if (grid_->TopRow() != last) {
                last = grid_->TopRow();
                rows.emplace_back(clock_.TickCount(), last);
            }
        }
        return rows;
    }
};

TEST_F(AutoScrollTest, HoldingAboveTheGridScrollsUpARowEvery100MsUntilRowZero) {
    // The view starts at row 4 (rows 4..6 visible), and item 13 sits in row 4.
    fill(30); // 10 rows, 3 on screen
    grid_->SetTopRow(4);
    click(13);
    dragFrom(13, {at(14), QPoint(30, -12)});
    ASSERT_TRUE(grid_->AutoScrolling());
    const std::int64_t start = clock_.TickCount();
    const auto rows = pumpWhileScrolling();
    // Four steps, to rows 3, 2, 1 and 0 at 100, 200, 300 and 400 ms after the start. Scrolling
    // then stops on its own although the mouse is still above.
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].first - start, 100 * (i + 1));
        EXPECT_EQ(rows[i].second, 3 - i);
    }
    EXPECT_FALSE(grid_->AutoScrolling());
    release(QPoint(30, -12));
    // The release above the grid is outside every cell, so the order stays unchanged.
    EXPECT_EQ(order(), sequence(30));
}

TEST_F(AutoScrollTest, HoldingBelowScrollsDownAndMovingBackInsideStops) {
    fill(30);
    click(1);
    // Five pixels below the viewport starts scrolling downward.
    dragFrom(1, {QPoint(30, view()->height() + 5)});
    ASSERT_TRUE(grid_->AutoScrolling());
    for (int i = 0; i < 400 && grid_->TopRow() < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid_->TopRow(), 3);
    // Moving back inside stops the scrolling at once, and further event pumping leaves the top row
    // where it is.
    QTest::mouseMove(view(), QPoint(30, 30));
    EXPECT_FALSE(grid_->AutoScrolling());
    const int top = grid_->TopRow();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid_->TopRow(), top);
    // Dropping after the scroll lands where the mouse is now.
    const int target = grid_->ItemAtCell(0, top);
    release(QPoint(5, 5));
    // Item 1 is removed from before the target and reinserted just before it, so it ends one index
    // below the target's old index: 8 when the target is 9.
    EXPECT_EQ(grid_->Items().Text(target - 1), QStringLiteral("1"));
}

TEST_F(AutoScrollTest, BesideTheGridAndAfterTheReleaseNothingScrolls) {
    fill(30);
    grid_->SetTopRow(4);
    click(13);
    // A point to the right of the viewport, beside the rows, scrolls nothing. The pumping below
    // still sees auto-scrolling end.
    dragFrom(13, {QPoint(view()->width() + 10, 20)});
    ASSERT_TRUE(grid_->AutoScrolling());
    pumpWhileScrolling();
    EXPECT_EQ(grid_->TopRow(), 4);
    EXPECT_FALSE(grid_->AutoScrolling());

    // Moving above restarts auto-scrolling. The release must stop it before any step is taken.
    QTest::mouseMove(view(), QPoint(30, -12));
    ASSERT_TRUE(grid_->AutoScrolling());
    release(QPoint(30, -12));
    EXPECT_FALSE(grid_->AutoScrolling());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid_->TopRow(), 4);
}

TEST_F(AutoScrollTest, ColumnMajorGridsScrollSideways) {
    // The same 3-cell flow turned sideways: 30 items fill 10 columns, and holding left of the grid
    // scrolls the left column down to 0.
    makeGrid(oColumnMajor, 3, 3); // 3 rows high, 3 columns on screen
    fill(30);                     // 10 columns
    grid_->SetLeftCol(2);
    click(7);
    dragFrom(7, {QPoint(-10, 20)});
    ASSERT_TRUE(grid_->AutoScrolling());
    pumpWhileScrolling();
    EXPECT_EQ(grid_->LeftCol(), 0);
    EXPECT_FALSE(grid_->AutoScrolling());
    release(QPoint(-10, 20));
}

// ---------------------------------------------------------------------------------------------
// The item list

TEST_F(ListDrawGridTest, ListChangesMoveTheFlags) {
    fill(8);
    int changes = 0;
    grid_->OnChange = [&](TListDrawGrid&) { ++changes; };
    TDrawGridStringList& items = grid_->Items();
    // Selection is set directly, without clicks, so no anchor is involved in this test.
    for (int i : {1, 3, 5, 6})
        grid_->SetSelected(i, true);

    // An insert at 2 shifts the flags at 2 and above up by one: {1, 3, 5, 6} becomes {1, 4, 6, 7}.
    // It counts as one change.
    items.Insert(2, QStringLiteral("new"), std::make_unique<TSlide>());
    EXPECT_EQ(selection(), (Indexes{1, 4, 6, 7}));
    EXPECT_EQ(changes, 1);

    // Deleting clears the selection of the deleted item and of every later one.
    items.Take(4);
    EXPECT_EQ(selection(), (Indexes{1}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(grid_->RowCount(), 3);

    grid_->SetSelected(5, true);
    // The two items swap flags, so {1, 5} becomes {2, 5}.
    items.Exchange(1, 2);
    EXPECT_EQ(selection(), (Indexes{2, 5}));
    EXPECT_EQ(changes, 2); // an exchange is no change of the list's size

    // Item 5 moves to the front. Its flag goes to 0, and items 0..4 shift to 1..5, carrying the
    // flag at 2 to 3.
    items.Move(5, 0);
    EXPECT_EQ(selection(), (Indexes{0, 3}));
    EXPECT_EQ(changes, 3);

    grid_->Clear();
    EXPECT_EQ(selection(), Indexes{});
    EXPECT_EQ(grid_->RowCount(), 1);
    EXPECT_EQ(changes, 4);
}

TEST_F(ListDrawGridTest, DeletingTheAnchorOrPastItForgetsIt) {
    fill(6);
    // The anchor is 4. Deleting a later item leaves it, and deleting the anchor itself forgets it.
    click(4);
    grid_->Items().Take(5);
    EXPECT_EQ(grid_->Items().Anchor(), 4);
    grid_->Items().Take(4);
    EXPECT_EQ(grid_->Items().Anchor(), -1);
    click(2);
    // The anchor is kept as a bare index, so after deleting an earlier item it names whatever item
    // now sits there. It is dropped once it is not below the count: here 2 items remain.
    grid_->Items().Take(0); // the anchor stays an index, now of the next item
    EXPECT_EQ(grid_->Items().Anchor(), 2);
    grid_->Items().Take(0); // 2 is no longer below the count
    EXPECT_EQ(grid_->Items().Anchor(), -1);
}

TEST_F(ListDrawGridTest, ExchangeCarriesTheAnchorAndScrollsItIntoView) {
    fill(30); // 10 rows, 3 on screen
    click(1);
    // The selected anchor item swaps to 28, in row 9. The view scrolls just enough to show it, and
    // a top row of 7 is the lowest that keeps the view full.
    grid_->Items().Exchange(1, 28);
    EXPECT_EQ(selection(), (Indexes{28}));
    EXPECT_EQ(grid_->Items().Anchor(), 28);
    EXPECT_EQ(grid_->TopRow(), 7); // row 9 wanted; the last rows fill the view
    // Item 10 is in row 3, above the view, so the top row moves up to that row exactly.
    grid_->Items().Exchange(28, 10);
    EXPECT_EQ(grid_->Items().Anchor(), 10);
    EXPECT_EQ(grid_->TopRow(), 3);
}

TEST_F(ListDrawGridTest, TheGridIsTheShowsSlideList) {
    int changes = 0;
    // The show is built on the grid's own item list, so adding and removing slides goes through
    // the grid and fires its OnChange.
    TSlideShow show(&grid_->Items(), nullptr);
    grid_->OnChange = [&](TListDrawGrid&) { ++changes; };
    for (int i = 0; i < 4; ++i)
        TSlide::AddToShow(std::make_unique<TSlide>(&show), show, i);
    EXPECT_EQ(grid_->Items().Count(), 4);
    EXPECT_EQ(grid_->RowCount(), 2);
    EXPECT_EQ(changes, 4);
    click(2);
    TSlide* second = show.Slides().Slide(2);
    // Removing hands the same slide object back to the caller. Its selection goes with it, and 3
    // items fit in 1 row.
    auto removed = second->RemoveFromShow(show);
    EXPECT_EQ(removed.get(), second);
    EXPECT_EQ(grid_->SelectedCount(), 0);
    EXPECT_EQ(grid_->RowCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Drawing

struct DrawnCell {
    // One call of the owner's draw handler: the cell, its rectangle, its state, the item index (-1
    // for none) and the brush and pen colours on the canvas at the time of the call.
    int col;
    int row;
    TRect rect;
    TGridDrawState state;
    int index;
    QColor brush;
    QColor pen;
};

TEST_F(ListDrawGridTest, OwnerDrawsEachVisibleCellWithItsStateAndColours) {
    fill(10); // 4 rows, 3 on screen
    click(4);
    click(5, Qt::ControlModifier);
    std::vector<DrawnCell> cells;
    grid_->OnDrawCell = [&](TListDrawGrid&, QPainter& canvas, int col, int row, const TRect& rect,
                            TGridDrawState state, int index) {
        cells.push_back({col, row, rect, state, index, canvas.brush().color(), canvas.pen().color()});
    };
    // Grabbing paints the viewport at once and calls the draw handler for each visible cell.
    view()->grab();
    // Rows 0..2 are whole; the slack below shows the top of row 3.
    ASSERT_EQ(cells.size(), 12u);
    for (const DrawnCell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.col << "," << c.row);
        const QRect r = grid_->CellRect(c.col, c.row);
        // The passed rectangle has inclusive right and bottom edges, 49 and 39 pixels past its
        // left and top.
        EXPECT_EQ(c.rect, (TRect{r.left(), r.top(), r.left() + kCellWidth - 1, r.top() + kCellHeight - 1}));
        EXPECT_EQ(c.index, grid_->ItemAtCell(c.col, c.row));
        const bool selected = c.index == 4 || c.index == 5;
        EXPECT_EQ(c.state.Contains(gdSelected), selected);
        // Only the last clicked item, 5, has focus. Both 4 and 5 are drawn as selected.
        EXPECT_EQ(c.state.Contains(gdFocused), c.index == 5);
        // Empty cells get no colour checks, only their state and index.
        if (c.index < 0)
            continue;
        EXPECT_EQ(c.brush, toQColor(selected ? clSystemColor | 13 : clBtnFace));
        EXPECT_EQ(c.pen, toQColor(selected ? clSystemColor | 14 : clSystemColor | 18));
    }
    EXPECT_EQ(cells.back().index, -1); // (2, 3) lies past the last item

    // After scrolling one row, the first cell drawn is from row 1 and sits at the top of the
    // viewport.
    grid_->SetTopRow(1);
    cells.clear();
    view()->grab();
    EXPECT_EQ(cells.front().row, 1);
    EXPECT_EQ(cells.front().rect.Top, 0);
}

TEST_F(ListDrawGridTest, SlideCellsShowTheSelectionThroughTheOwnersDrawing) {
    TSlideShow show(&grid_->Items(), nullptr);
    for (int i = 0; i < 3; ++i)
        TSlide::AddToShow(std::make_unique<TSlide>(&show), show, i);
    grid_->SetColor(clBtnFace);
    // DrawSlideListItem draws each slide with the selection flag the grid passes in. Empty cells
    // are left to the grid.
    grid_->OnDrawCell = [&](TListDrawGrid& sender, QPainter& canvas, int, int, const TRect& rect,
                            TGridDrawState state, int index) {
        if (index >= 0)
            DrawSlideListItem(canvas, sender.Items().Slide(index), index, show.StyleSheet,
                              state.Contains(gdSelected), rect);
    };
    click(1);
    const QImage image = view()->grab().toImage();
    // Inside each cell's raised frame, above the thumbnail: the fill the grid chose.
    const auto fillAt = [&](int index) {
        const QRect r = grid_->CellRect(index, 0);
        return image.pixelColor(r.left() + 3, r.top() + 3);
    };
    EXPECT_EQ(fillAt(1), toQColor(clSystemColor | 13));
    EXPECT_EQ(fillAt(0), toQColor(clBtnFace));
    EXPECT_EQ(fillAt(2), toQColor(clBtnFace));
}

TEST_F(ListDrawGridTest, DropMarkerIsAHatchedFrameInsideTheTarget) {
    fill(6);
    grid_->SetColor(clWhite);
    click(0);
    // Dragging item 0 over item 4, which is in cell (1, 1), shows the drop marker there. The image
    // is grabbed while the drag is still live.
    dragFrom(0, {at(4)});
    ASSERT_EQ(grid_->DropMarker(), 4);
    const QImage image = view()->grab().toImage();
    const QRect cell = grid_->CellRect(1, 1);
    int black = 0;
    for (int x = cell.left() + 1; x < cell.right() - 1; ++x)
        black += image.pixelColor(x, cell.top() + 2) == QColor(Qt::black) ? 1 : 0;
    EXPECT_GT(black, 0);
    EXPECT_LT(black, cell.width() - 3); // hatched, not solid
    // The centre of the cell is not part of the marker.
    EXPECT_EQ(image.pixelColor(cell.center()), QColor(Qt::white));
    // The release over the dragged item itself ends the drag without moving anything.
    release(at(0));
}

TEST_F(ListDrawGridTest, LockedRepaintingRepaintsOnceWhenUnlocked) {
    // The 12 items already need 4 rows and a scroll bar, so the 13th item inserted below does not
    // resize the view and cause a repaint of its own.
    fill(12); // the scroll bar is already there: no change of the view's size below
    PaintCounter paints(view());
    QCoreApplication::processEvents();
    // Paints queued by filling are flushed first, so only repaints caused by the changes below are
    // counted.
    paints.count = 0;
    grid_->Items().LockRepaint();
    for (int i = 0; i < 9; ++i)
        grid_->SetSelected(i, true);
    grid_->Items().Exchange(0, 11);
    grid_->Items().Insert(0, QStringLiteral("x"), std::make_unique<TSlide>());
    QCoreApplication::processEvents();
    // While repainting is locked, selection changes, an exchange and an insert trigger no paint at
    // all.
    EXPECT_EQ(paints.count, 0);
    grid_->Items().UnlockRepaint();
    QCoreApplication::processEvents();
    // Unlocking repaints exactly once for everything done while the lock was held.
    EXPECT_EQ(paints.count, 1);
}

// ---------------------------------------------------------------------------------------------
// Scrolling into view and large lists

TEST_F(ListDrawGridTest, MakeItemVisibleScrollsOnlyAsFarAsNeeded) {
    fill(30);
    // Row 6 is below rows 0..2, so the view scrolls until row 6 is the last visible row: top row 6
    // - 3 + 1 = 4.
    grid_->MakeItemVisible(20); // row 6
    EXPECT_EQ(grid_->TopRow(), 4);
    grid_->MakeItemVisible(13); // row 4, already whole on screen
    EXPECT_EQ(grid_->TopRow(), 4);
    grid_->MakeItemVisible(4); // row 1
    EXPECT_EQ(grid_->TopRow(), 1);
    // Indexes outside the list are ignored, and the view stays where it was.
    grid_->MakeItemVisible(30); // no such item
    grid_->MakeItemVisible(-1);
    EXPECT_EQ(grid_->TopRow(), 1);
}

TEST_F(ListDrawGridTest, TheScrollBarMovesWholeRowsUpToTheLastFullView) {
    fill(30); // 10 rows, 3 on screen
    QScrollBar* bar = grid_->verticalScrollBar();
    // The bar counts whole rows. Its maximum is 10 - 3 = 7, the top row of the last full view, and
    // its page step is the 3 visible rows.
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->pageStep(), 3);
    bar->setValue(5);
    EXPECT_EQ(grid_->TopRow(), 5);
    // With top row 5, a point 60 pixels across and 45 down is past the first cell both ways. It
    // lies in column 1 and visible row 1, so in cell (1, 6).
    EXPECT_EQ(grid_->MouseCoord(QPoint(60, 45)), (TGridCoord{1, 6}));
    // Requests past the last full view are clamped to 7, and the bar follows.
    grid_->SetTopRow(50);
    EXPECT_EQ(grid_->TopRow(), 7);
    EXPECT_EQ(bar->value(), 7);
    // Fewer items: the view keeps to the rows that are left.
    for (int i = 0; i < 24; ++i)
        grid_->Items().Take(0);
    // Six items leave 2 rows, fewer than fit on screen, so the view returns to row 0 and the bar
    // has nothing to scroll.
    EXPECT_EQ(grid_->RowCount(), 2);
    EXPECT_EQ(grid_->TopRow(), 0);
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(ListDrawGridTest, MakeItemVisibleEndsInAViewShorterThanOneRow) {
    fill(30);
    // Half a cell tall, so no row fits whole. Showing item 29 then puts its row 9 at the top
    // instead of holding back a full view.
    grid_->resize(grid_->width(), kCellHeight / 2 + 2 * border());
    QCoreApplication::processEvents();
    grid_->MakeItemVisible(29);
    EXPECT_EQ(grid_->TopRow(), 9);
    grid_->MakeItemVisible(0);
    EXPECT_EQ(grid_->TopRow(), 0);
}

TEST_F(ListDrawGridTest, HugeListsFlowSelectAndDrawOnlyWhatIsOnScreen) {
    constexpr int kCount = 60000;
    fill(kCount);
    // 60000 items at 3 per row give 20000 rows.
    EXPECT_EQ(grid_->RowCount(), kCount / 3);
    int drawn = 0;
    grid_->OnDrawCell = [&](TListDrawGrid&, QPainter&, int, int, const TRect&, TGridDrawState, int) {
        ++drawn;
    };

    click(1);
    grid_->MakeItemVisible(kCount - 2);
    // The last row is 19999, and 19997 is the top row of the last full view.
    EXPECT_EQ(grid_->TopRow(), kCount / 3 - 3);
    click(kCount - 2, Qt::ShiftModifier);
    // The Shift-click runs from anchor 1 to 59998 and selects 59998 items.
    EXPECT_EQ(grid_->SelectedCount(), kCount - 2);
    EXPECT_EQ(grid_->FirstSelected(), 1);
    view()->grab();
    // A repaint calls the handler only for the visible cells (at most 4 rows of 3), however long
    // the list.
    EXPECT_LE(drawn, 12);

    // Items from both ends dropped before item 0.
    click(kCount - 1);
    grid_->MakeItemVisible(0);
    EXPECT_EQ(grid_->TopRow(), 0);
    click(1, Qt::ControlModifier);
    dragFrom(1, {at(0)});
    release(at(0));
    const Indexes result = order();
    // Both selected items land before item 0 in their old order. Item 59998 is left last.
    EXPECT_EQ((Indexes(result.begin(), result.begin() + 4)), (Indexes{1, kCount - 1, 0, 2}));
    EXPECT_EQ(result.back(), kCount - 2);
    EXPECT_EQ(grid_->SelectedCount(), 0);
}

} // namespace
