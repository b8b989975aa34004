#pragma once

#include "base/SharedTypes.h"
#include "model/ModelTypes.h"
#include "model/SlideList.h"

#include <QAbstractScrollArea>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class TListDrawGrid;
class TPlayerClock;
class TPlayerTimer;

// Items flow along rows (item i at column i mod ColCount) or down columns.
enum TOrientation : std::uint8_t { oColumnMajor, oRowMajor };

// How a cell is drawn. The grid has no fixed rows or columns, so only these two occur.
enum TGridDrawStates : std::uint8_t { gdSelected, gdFocused };
using TGridDrawState = TByteSet<TGridDrawStates>;

// A cell of the grid; (-1, -1) is no cell.
struct TGridCoord {
    int X = -1; // column
    int Y = -1; // row
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// Raised when the grid is asked for something it cannot do (changing the flow after creation).
class EListDrawGridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The grid's item list: the very list in which a show keeps its slides (the designer hands it to
// its TSlideShow), with one selection flag per item. Every change to the list is a change to the
// grid: an insertion shifts the flags after it and adds an unselected cell, a removal clears the
// flags from the removed index to the end, an exchange swaps two items with their flags, a reset
// clears everything. Insertions, removals and resets fire the grid's OnChange; an exchange does
// not. While repainting is locked none of this repaints; unlocking repaints the whole grid once.
class TDrawGridStringList final : public TSlideList {
public:
    explicit TDrawGridStringList(TListDrawGrid& grid);

    // Read and write a flag without repainting; indexes outside the list read false and are
    // ignored.
    bool Selected(int index) const;
    void SetSelected(int index, bool value);

    void LockRepaint() { repaintLocked_ = true; }
    void UnlockRepaint();
    bool RepaintLocked() const { return repaintLocked_; }

    // The item where the last plain or Ctrl selection started; -1 when none.
    int Anchor() const { return anchor_; }
    void SetAnchor(int index) { anchor_ = index; }

private:
    void itemInserted(int index);
    void itemRemoved(int index);
    void itemsExchanged(int a, int b);
    void itemMoved(int from, int to);
    void listReset();

    TListDrawGrid& grid_;
    std::vector<std::uint8_t> flags_; // 1 = selected, one per item
    bool repaintLocked_ = false;
    int anchor_ = -1;
};

// A grid that shows a flat list of items flowed into cells, like a list box that wraps its items
// into rows (or columns). It selects with Shift and Ctrl, drags the selected items to a new place
// and scrolls by itself while a drag is held beyond its top or bottom edge. The owner draws each
// cell through OnDrawCell.
//
// Mouse rules: a press runs the selection rules for the cell under the mouse, except that a plain
// press on an item that is already selected changes nothing, so that a multiple selection can be
// dragged; the plain click is completed at release. A plain left press on an item with DragCells
// on makes a drag pending; moving the start-drag distance starts it. Releasing drops the
// selected items just before the item under the mouse (an unselected one), unless OnDragDrop
// takes the drop. Releasing with Ctrl held ends the drag without a drop.
//
// Events carry viewport coordinates and a shift state of Shift and Ctrl only. GUI thread only.
class TListDrawGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class TDragState { None, Pending, Dragging };

    using TNotifyEvent = std::function<void(TListDrawGrid& Sender)>;
    // Rect: left and top of the cell, right = left + column width - 1, bottom = top + row
    // height - 1. Index is -1 for a cell without an item. Canvas paints the grid; its brush is
    // the cell's fill colour (highlight when selected, button face otherwise) and its pen the
    // matching text colour.
    using TNewDrawCellEvent = std::function<void(TListDrawGrid& Sender, QPainter& Canvas, int ACol, int ARow,
                                                 const TRect& IRect, TGridDrawState State, int Index)>;
    using TSelectCellEvent = std::function<void(TListDrawGrid& Sender, int ACol, int ARow)>;
    using TMouseEvent = std::function<void(TListDrawGrid& Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent =
        std::function<void(TListDrawGrid& Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TDragDropEvent = std::function<void(TListDrawGrid& Sender, QObject* Source, int X, int Y)>;
    // Setting Key to 0 keeps the grid from handling the key itself.
    using TKeyEvent = std::function<void(TListDrawGrid& Sender, int& Key, Qt::KeyboardModifiers Shift)>;

    // orientation is fixed for the grid's life. clock runs the auto-scroll timer (the system
    // clock when null; it must outlive the grid).
    explicit TListDrawGrid(QWidget* parent = nullptr, TOrientation orientation = oRowMajor,
                           TPlayerClock* clock = nullptr);
    ~TListDrawGrid() override;

    TOrientation Orientation() const { return orientation_; }
    // Always raises EListDrawGridError: the flow is chosen when the grid is created.
    void SetOrientation(TOrientation value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value) { multiSelect_ = value; }
    bool DragCells() const { return dragCells_; }
    void SetDragCells(bool value) { dragCells_ = value; }

    TDrawGridStringList& Items() { return *items_; }
    const TDrawGridStringList& Items() const { return *items_; }

    // The grid's layout. Changing a default size relays the grid out at once.
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    // The gap between cells; 0 (no grid lines) at creation.
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    // The fill behind the cells (a stored colour; system colours follow the palette).
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The first row (column) on screen; kept between 0 and the last position that still fills
    // the view.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);
    // Rows (columns) fully inside the view, at least 1.
    int VisibleRowCount() const;
    int VisibleColCount() const;
    // The cell's rectangle in viewport coordinates (right and bottom exclusive).
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point; (-1, -1) outside the cells.
    TGridCoord MouseCoord(QPoint pos) const;

    int FirstSelected() const;
    int SelectedCount() const;
    void Clear();
    bool IsSelected(int index) const;
    void SetSelected(int index, bool value);
    void SelectItem(int index);
    void DeselectItem(int index);

    int ItemAtCell(int col, int row) const;
    TGridCoord CellOfItem(int index) const;
    void RedrawItem(int index);
    // Scrolls until the item's cell is wholly on screen (or the view can move no further).
    void MakeItemVisible(int index);
    // Flows the cells anew from the grid's size and the default cell size.
    void Relayout();

    TGridCoord FocusCell() const { return focusCell_; }
    TDragState DragState() const { return dragState_; }
    // The item that shows the drop marker during a drag; -1 when none.
    int DropMarker() const { return dropMarker_; }
    bool AutoScrolling() const;

    TSelectCellEvent OnSelectCell;
    TNewDrawCellEvent OnDrawCell;
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TDragDropEvent OnDragDrop;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown;

    static constexpr int kAutoScrollInterval = 100; // ms

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TDrawGridStringList;

    bool rowMajor() const { return orientation_ == oRowMajor; }
    // The selection rules for a cell; false when the cell has no item (nothing happens then).
    bool selectCell(TGridCoord cell, Qt::KeyboardModifiers shift, bool leftButtonDown);
    void drawCell(QPainter& painter, int col, int row);
    void drawDropMarker(QPainter& painter);
    void itemCountChanged();
    void fireChange();
    void repaintGrid();
    void updateScrollBars();
    void anchorExchanged();
    bool moveByKey(int key, Qt::KeyboardModifiers shift);
    void startDrag();
    void dragOver(QPoint pos);
    void setDropMarker(int index);
    void dropItems(QPoint pos);
    void endDrag();
    void stopAutoScroll();
    void autoScrollTick();
    Qt::KeyboardModifiers shiftState(Qt::KeyboardModifiers modifiers) const;

    TOrientation orientation_;
    bool multiSelect_ = true;
    bool dragCells_ = true;
    int colCount_ = 1;
    int rowCount_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 0;
    TColor color_;
    int topRow_ = 0;
    int leftCol_ = 0;
    TGridCoord focusCell_;
    TGridCoord current_{0, 0}; // where keyboard moves start
    bool buttonDownSeen_ = false;
    TDragState dragState_ = TDragState::None;
    QPoint pressPoint_;
    QPoint lastMousePos_;
    int dragWidth_;
    int dragHeight_;
    int dropMarker_ = -1;
    std::unique_ptr<TPlayerTimer> autoScrollTimer_;
    std::unique_ptr<TDrawGridStringList> items_;
};
