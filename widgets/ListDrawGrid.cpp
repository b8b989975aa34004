/*
 * Shows the items of a slide list as a grid of equal cells, filled row by row or column by column
 * according to the orientation, and lets the user select them, move through them by keys and drag
 * them. TDrawGridStringList keeps one selection flag per item and an anchor. It follows the list's
 * insert, remove, exchange, move and reset signals and calls back into the grid to recount cells,
 * fire OnChange and repaint. The grid derives its column and row counts from its size and cell
 * size, scrolls by whole rows or columns, and leaves the drawing of each cell to OnDrawCell. A
 * press selects; moving past the drag distance starts a drag, which auto-scrolls by timer outside
 * the view and drops the selected items before the target item.
 */
#include "widgets/ListDrawGrid.h"

#include "base/ColorToRGB.h"
#include "model/Slide.h"
#include "player/PlayerClock.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace {

// System colours of the cells (indexes into the system colour table).
constexpr TColor kWindow = clSystemColor | 5;
constexpr TColor kHighlight = clSystemColor | 13;
constexpr TColor kHighlightText = clSystemColor | 14;
constexpr TColor kButtonText = clSystemColor | 18;

// Several pages under an arrow: the cursor of a drag that carries more than one item.
QCursor multiDragCursor() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // Drawn back to front: the page at i = 0, nearest the arrow, is painted last over the other
    // two.
    for (int i = 2; i >= 0; --i) {
        const QRect page(10 + 4 * i, 12 + 4 * i, 11, 13);
        painter.fillRect(page, Qt::white);
        painter.drawRect(page);
    }
    const QPoint arrow[] = {{0, 0}, {0, 14}, {4, 10}, {7, 16}, {9, 15}, {6, 9}, {11, 9}};
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow, std::size(arrow));
    painter.end();
    // The hot spot is the arrow's tip in the top-left corner.
    return QCursor(pixmap, 0, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDrawGridStringList

TDrawGridStringList::TDrawGridStringList(TListDrawGrid& grid) : grid_(grid) {
    // Connected before anyone else can connect, so the flags follow the list before any other
    // listener (the show, the designer) looks at the selection.
    connect(this, &TSlideList::inserted, this, [this](int index) { itemInserted(index); });
    connect(this, &TSlideList::removed, this, [this](int index) { itemRemoved(index); });
    connect(this, &TSlideList::exchanged, this, [this](int a, int b) { itemsExchanged(a, b); });
    connect(this, &TSlideList::moved, this, [this](int from, int to) { itemMoved(from, to); });
    connect(this, &TSlideList::reset, this, [this] { listReset(); });
}

bool TDrawGridStringList::Selected(int index) const {
    // Any index outside the flags reads as unselected; SetSelected ignores such an index.
    return index >= 0 && index < static_cast<int>(flags_.size()) && flags_[index] != 0;
}

void TDrawGridStringList::SetSelected(int index, bool value) {
    if (index >= 0 && index < static_cast<int>(flags_.size()))
        flags_[index] = value ? 1 : 0;
}

void TDrawGridStringList::UnlockRepaint() {
    repaintLocked_ = false;
    grid_.repaintGrid();
}

void TDrawGridStringList::itemInserted(int index) {
    // A new item starts unselected. The index may equal the size, which appends.
    flags_.insert(flags_.begin() + index, 0);
    // The cell counts are brought up to date before OnChange, so its handler sees the new grid.
    grid_.itemCountChanged();
    grid_.fireChange();
    grid_.repaintGrid();
}

void TDrawGridStringList::itemRemoved(int index) {
    flags_.erase(flags_.begin() + index);
    // Every item from the removed position to the end loses its flag, not only the removed one.
    std::fill(flags_.begin() + index, flags_.end(), 0);
    // The anchor is dropped when its own item goes or when it now lies past the last item.
    if (anchor_ == index || anchor_ >= Count())
        anchor_ = -1;
    grid_.itemCountChanged();
    grid_.fireChange();
    grid_.repaintGrid();
}

void TDrawGridStringList::itemsExchanged(int a, int b) {
    std::swap(flags_[a], flags_[b]);
    grid_.RedrawItem(a);
    grid_.RedrawItem(b);
    // The flags swap with the items. The anchor moves to whichever of the two is selected, a
    // first, and anchorExchanged scrolls to it.
    if (flags_[a])
        anchor_ = a;
    else if (flags_[b])
        anchor_ = b;
    grid_.anchorExchanged();
}

void TDrawGridStringList::itemMoved(int from, int to) {
    // A moved item keeps its flag, as an exchanged one does.
    const std::uint8_t flag = flags_[from];
    flags_.erase(flags_.begin() + from);
    flags_.insert(flags_.begin() + to, flag);
    // Example: with the anchor at 5, a move from 2 to 7 slides items 3 to 7 down one, so the
    // anchor becomes 4. A move from 7 to 2 with the anchor at 3 makes it 4.
    if (anchor_ == from)
        anchor_ = to;
    else if (from < anchor_ && anchor_ <= to)
        --anchor_;
    else if (to <= anchor_ && anchor_ < from)
        ++anchor_;
    grid_.fireChange();
    grid_.repaintGrid();
}

void TDrawGridStringList::listReset() {
    flags_.clear();
    grid_.itemCountChanged();
    grid_.fireChange();
    grid_.repaintGrid();
    anchor_ = -1;
}

// ---------------------------------------------------------------------------------------------
// TListDrawGrid: construction and layout

TListDrawGrid::TListDrawGrid(QWidget* parent, TOrientation orientation, TPlayerClock* clock)
    : QAbstractScrollArea(parent), orientation_(orientation), color_(kWindow),
      dragWidth_(QApplication::startDragDistance()), dragHeight_(QApplication::startDragDistance()) {
    // A clock can be passed in; without one, the system clock makes the auto-scroll timer, which
    // calls autoScrollTick every kAutoScrollInterval.
    TPlayerClock& timerClock = clock ? *clock : TPlayerClock::System();
    autoScrollTimer_ = timerClock.CreateTimer();
    autoScrollTimer_->SetInterval(kAutoScrollInterval);
    autoScrollTimer_->OnTimer = [this] { autoScrollTick(); };
    items_ = std::make_unique<TDrawGridStringList>(*this);

    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets mouseMoveEvent see moves with no button held, and such a move ends a drag
    // whose release happened elsewhere.
    viewport()->setMouseTracking(true);
    // The flow direction scrolls; the other direction always fits.
    setVerticalScrollBarPolicy(rowMajor() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(rowMajor() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Relayout();
}

TListDrawGrid::~TListDrawGrid() {
    // The timer is stopped first, so no tick reaches a grid that is being torn down.
    stopAutoScroll();
    // The list goes first, while the grid its handlers reach is still whole; a list that is
    // destroyed announces nothing.
    items_.reset();
}

void TListDrawGrid::SetOrientation(TOrientation) {
    throw EListDrawGridError("TListDrawGrid Orientation cannot be set except when designing.");
}

void TListDrawGrid::SetDefaultColWidth(int width) {
    // A negative size counts as 0, and each change recounts the cells.
    defaultColWidth_ = std::max(width, 0);
    Relayout();
}

void TListDrawGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = std::max(height, 0);
    Relayout();
}

void TListDrawGrid::SetGridLineWidth(int width) {
    gridLineWidth_ = std::max(width, 0);
    Relayout();
}

void TListDrawGrid::SetColor(TColor color) {
    color_ = color;
    repaintGrid();
}

void TListDrawGrid::Relayout() {
    const int line = std::max(gridLineWidth_, 1);
    const int border = std::max(frameWidth(), 1);
    const int count = items_ ? items_->Count() : 0;
    if (rowMajor() && defaultColWidth_ > 0) {
        // The scroll bar's width is always left free, so the columns stay when it comes and goes.
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Example: a width of 500, a scroll bar of 16, a line of 1, a frame of 1 and columns 100
        // wide give (500 - 16 - 1 - 2) / 101 = 4 columns. Ten items then need (10 + 3) / 4 = 3
        // rows.
        colCount_ = std::max(1, (width() - scrollBar - line - 2 * border) / (line + defaultColWidth_));
        rowCount_ = std::max(1, (count + colCount_ - 1) / colCount_);
    } else if (defaultRowHeight_ > 0) {
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        rowCount_ = std::max(1, (height() - scrollBar - line - 2 * border) / (line + defaultRowHeight_));
        // In column order the same count runs down the height, and the columns follow from the
        // item count. With both cell sizes 0, the counts keep their values.
        colCount_ = std::max(1, (count + rowCount_ - 1) / rowCount_);
    }
    updateScrollBars();
    repaintGrid();
}

void TListDrawGrid::itemCountChanged() {
    const int count = items_->Count();
    // Only the count along the flow changes; the cross count, set by the size, stays. An empty
    // list still has one row or column.
    if (rowMajor())
        rowCount_ = std::max(1, (count + colCount_ - 1) / colCount_);
    else
        colCount_ = std::max(1, (count + rowCount_ - 1) / rowCount_);
    updateScrollBars();
}

int TListDrawGrid::VisibleRowCount() const {
    const int pitch = std::max(defaultRowHeight_ + gridLineWidth_, 1);
    return std::max(1, (viewport()->height() + gridLineWidth_) / pitch);
}

int TListDrawGrid::VisibleColCount() const {
    const int pitch = std::max(defaultColWidth_ + gridLineWidth_, 1);
    return std::max(1, (viewport()->width() + gridLineWidth_) / pitch);
}

void TListDrawGrid::updateScrollBars() {
    const int maxTop = std::max(0, rowCount_ - VisibleRowCount());
    const int maxLeft = std::max(0, colCount_ - VisibleColCount());
    // The first visible row and column are pulled into the new range before the scroll bars are
    // set.
    topRow_ = std::clamp(topRow_, 0, maxTop);
    leftCol_ = std::clamp(leftCol_, 0, maxLeft);
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Scroll bar values count rows and columns, not pixels. The blocked signals keep these
    // settings from calling scrollContentsBy.
    const QSignalBlocker blockVertical(vertical);
    const QSignalBlocker blockHorizontal(horizontal);
    vertical->setRange(0, maxTop);
    vertical->setPageStep(VisibleRowCount());
    vertical->setValue(topRow_);
    horizontal->setRange(0, maxLeft);
    horizontal->setPageStep(VisibleColCount());
    horizontal->setValue(leftCol_);
}

void TListDrawGrid::SetTopRow(int row) {
    // The row is clamped to the scroll bar's range, which updateScrollBars sets. An unchanged row
    // repaints nothing.
    const int top = std::clamp(row, 0, verticalScrollBar()->maximum());
    if (top == topRow_)
        return;
    topRow_ = top;
    const QSignalBlocker block(verticalScrollBar());
    verticalScrollBar()->setValue(topRow_);
    repaintGrid();
}

void TListDrawGrid::SetLeftCol(int col) {
    const int left = std::clamp(col, 0, horizontalScrollBar()->maximum());
    if (left == leftCol_)
        return;
    leftCol_ = left;
    const QSignalBlocker block(horizontalScrollBar());
    horizontalScrollBar()->setValue(leftCol_);
    repaintGrid();
}

void TListDrawGrid::scrollContentsBy(int, int) {
    // The pixel deltas are ignored: the grid takes its first row and column from the bars and
    // redraws the whole view.
    topRow_ = verticalScrollBar()->value();
    leftCol_ = horizontalScrollBar()->value();
    viewport()->update();
}

void TListDrawGrid::resizeEvent(QResizeEvent*) {
    Relayout();
}

QRect TListDrawGrid::CellRect(int col, int row) const {
    return QRect((col - leftCol_) * (defaultColWidth_ + gridLineWidth_),
                 (row - topRow_) * (defaultRowHeight_ + gridLineWidth_), defaultColWidth_, defaultRowHeight_);
}

TGridCoord TListDrawGrid::MouseCoord(QPoint pos) const {
    // A point outside the view or past the last row or column gives a default coordinate.
    if (!viewport()->rect().contains(pos))
        return {};
    const int col = leftCol_ + pos.x() / std::max(defaultColWidth_ + gridLineWidth_, 1);
    const int row = topRow_ + pos.y() / std::max(defaultRowHeight_ + gridLineWidth_, 1);
    if (col >= colCount_ || row >= rowCount_)
        return {};
    return {col, row};
}

// ---------------------------------------------------------------------------------------------
// Items and selection

int TListDrawGrid::ItemAtCell(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return -1;
    // The product is 64-bit so that large counts cannot overflow. With 4 columns, column 2 of row
    // 1 is item 6; in column order with 3 rows, it is item 7. A cell past the last item gives -1.
    const long long index = rowMajor() ? col + static_cast<long long>(row) * colCount_
                                       : row + static_cast<long long>(col) * rowCount_;
    return index < items_->Count() ? static_cast<int>(index) : -1;
}

TGridCoord TListDrawGrid::CellOfItem(int index) const {
    if (index < 0 || index >= items_->Count())
        return {};
    // This inverts ItemAtCell: item 6 with 4 columns lies at column 2, row 1.
    if (rowMajor())
        return {index % colCount_, index / colCount_};
    return {index / rowCount_, index % rowCount_};
}

int TListDrawGrid::FirstSelected() const {
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->Selected(i))
            return i;
    return -1;
}

int TListDrawGrid::SelectedCount() const {
    int n = 0;
    for (int i = 0; i < items_->Count(); ++i)
        n += items_->Selected(i) ? 1 : 0;
    return n;
}

void TListDrawGrid::Clear() {
    items_->Clear();
}

bool TListDrawGrid::IsSelected(int index) const {
    return items_->Selected(index);
}

void TListDrawGrid::SetSelected(int index, bool value) {
    items_->SetSelected(index, value);
    RedrawItem(index);
}

void TListDrawGrid::SelectItem(int index) {
    // A flag changes only when it differs, which spares redraws of unchanged cells.
    if (!IsSelected(index))
        SetSelected(index, true);
}

void TListDrawGrid::DeselectItem(int index) {
    if (IsSelected(index))
        SetSelected(index, false);
}

void TListDrawGrid::RedrawItem(int index) {
    // While repaint is locked nothing is drawn here; UnlockRepaint redraws everything at the end.
    if (items_->RepaintLocked())
        return;
    const TGridCoord cell = CellOfItem(index);
    if (cell.X < 0)
        return;
    const QRect rect = CellRect(cell.X, cell.Y);
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void TListDrawGrid::repaintGrid() {
    // items_ is null while the list is being destroyed, because unique_ptr::reset clears the
    // pointer before deleting the list.
    if (!items_ || !items_->RepaintLocked())
        viewport()->update();
}

void TListDrawGrid::fireChange() {
    if (OnChange)
        OnChange(*this);
}

void TListDrawGrid::MakeItemVisible(int index) {
    const TGridCoord cell = CellOfItem(index);
    if (cell.X < 0)
        return;
    // Scrolls one row (column) at a time until the cell is whole on screen. A view smaller than
    // one cell stops with the cell at the top (left) or when it can move no further.
    for (;;) {
        const QRect rect = CellRect(cell.X, cell.Y);
        if (rowMajor()) {
            // This counts the cell's pixels inside the view. With rows 20 high, the cell's top at
            // 40 and a view 50 high, 10 show, so the view scrolls down a row.
            const int shown = std::min(rect.bottom() + 1, viewport()->height()) - std::max(rect.top(), 0);
            const int before = topRow_;
            // With the row at the top, scrolling on would only hide it.
            if (shown >= defaultRowHeight_ || cell.Y == topRow_)
                break;
            SetTopRow(cell.Y < topRow_ ? topRow_ - 1 : topRow_ + 1);
            if (topRow_ == before)
                break;
        } else {
            const int shown = std::min(rect.right() + 1, viewport()->width()) - std::max(rect.left(), 0);
            const int before = leftCol_;
            if (shown >= defaultColWidth_ || cell.X == leftCol_)
                break;
            SetLeftCol(cell.X < leftCol_ ? leftCol_ - 1 : leftCol_ + 1);
            if (leftCol_ == before)
                break;
        }
    }
    RedrawItem(index);
}

void TListDrawGrid::anchorExchanged() {
    const int anchor = items_->Anchor();
    if (anchor < 0 || anchor >= items_->Count())
        return;
    // Only an anchor outside the visible rows (columns) scrolls, and it then becomes the first one
    // shown.
    if (rowMajor()) {
        const int row = anchor / colCount_;
        if (row < topRow_ || row >= topRow_ + VisibleRowCount())
            SetTopRow(row);
    } else {
        const int col = anchor / rowCount_;
        if (col < leftCol_ || col >= leftCol_ + VisibleColCount())
            SetLeftCol(col);
    }
}

Qt::KeyboardModifiers TListDrawGrid::shiftState(Qt::KeyboardModifiers modifiers) const {
    // Alt and other modifiers are dropped, so they count as no modifier.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

bool TListDrawGrid::selectCell(TGridCoord cell, Qt::KeyboardModifiers shift, bool leftButtonDown) {
    const int item = ItemAtCell(cell.X, cell.Y);
    // A cell with no item changes neither the selection nor the focus.
    if (item < 0)
        return false;
    // Without multiSelect_, Shift and Ctrl are ignored and every click selects a single item.
    const bool shiftDown = multiSelect_ && shift.testFlag(Qt::ShiftModifier);
    const bool ctrlDown = multiSelect_ && shift.testFlag(Qt::ControlModifier);
    // current_ moves even when a plain press on a selected item returns early; the focus and
    // selection then wait for the release.
    current_ = cell;
    // A plain press on a selected item leaves a multiple selection alone, so that it can be
    // dragged; the release completes the click.
    if (IsSelected(item) && !shiftDown && !ctrlDown && leftButtonDown)
        return true;

    const int oldFocus = ItemAtCell(focusCell_.X, focusCell_.Y);
    focusCell_ = cell;
    // Both the old and the new focus cell are redrawn; an old focus with no item redraws nothing.
    RedrawItem(oldFocus);
    RedrawItem(item);
    const int anchor = items_->Anchor();
    // Example: with the anchor at 2, a Shift click on item 5 selects 2 to 5 and deselects the
    // rest. The anchor stays at 2.
    if (shiftDown && anchor >= 0) {
        const int low = std::min(item, anchor);
        const int high = std::max(item, anchor);
        for (int i = 0; i < items_->Count(); ++i) {
            if (i >= low && i <= high)
                SelectItem(i);
            else
                DeselectItem(i);
        }
    } else if (ctrlDown) {
        SetSelected(item, !IsSelected(item));
        // An item toggled off leaves no anchor, so a following Shift click acts as a plain one.
        items_->SetAnchor(IsSelected(item) ? item : -1);
    } else {
        for (int i = 0; i < items_->Count(); ++i)
            if (i != item)
                DeselectItem(i);
        SelectItem(item);
        items_->SetAnchor(item);
    }
    if (OnSelectCell)
        OnSelectCell(*this, cell.X, cell.Y);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TListDrawGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // The whole damaged area gets the background first, which also covers space outside any cell.
    painter.fillRect(dirty, toQColor(color_));
    const int rowPitch = std::max(defaultRowHeight_ + gridLineWidth_, 1);
    const int colPitch = std::max(defaultColWidth_ + gridLineWidth_, 1);
    // Drawing starts at the first row and column that the damaged area touches: a damaged top of
    // 45 with a row pitch of 21 starts two rows below topRow_.
    const int firstRow = topRow_ + std::max(dirty.top(), 0) / rowPitch;
    const int firstCol = leftCol_ + std::max(dirty.left(), 0) / colPitch;
    for (int row = firstRow; row < rowCount_; ++row) {
        if (CellRect(0, row).top() > dirty.bottom())
            break;
        for (int col = firstCol; col < colCount_; ++col) {
            const QRect rect = CellRect(col, row);
            if (rect.left() > dirty.right())
                break;
            if (rect.intersects(dirty))
                drawCell(painter, col, row);
        }
    }
    // The marker is drawn last, so no cell covers it.
    if (dragState_ == TDragState::Dragging && dropMarker_ >= 0)
        drawDropMarker(painter);
}

void TListDrawGrid::drawCell(QPainter& painter, int col, int row) {
    const QRect rect = CellRect(col, row);
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, toQColor(color_));
    painter.setBrush(QBrush(toQColor(color_), Qt::SolidPattern));
    const int index = ItemAtCell(col, row);
    TGridDrawState state;
    if (index >= 0) {
        const bool selected = IsSelected(index);
        if (selected)
            state.Include(gdSelected);
        // The brush and pen are set up for OnDrawCell: highlight colours for a selected item,
        // button colours for others. A cell past the last item keeps the background brush and
        // passes index -1.
        painter.setBrush(QBrush(toQColor(selected ? kHighlight : clBtnFace), Qt::SolidPattern));
        painter.setPen(toQColor(selected ? kHighlightText : kButtonText));
    }
    if (focusCell_ == TGridCoord{col, row})
        state.Include(gdFocused);
    if (OnDrawCell) {
        // Right and bottom are inclusive: a cell 100 wide at x 0 ends at 99.
        const TRect cellRect{rect.left(), rect.top(), rect.left() + defaultColWidth_ - 1,
                             rect.top() + defaultRowHeight_ - 1};
        OnDrawCell(*this, painter, col, row, cellRect, state, index);
    }
    painter.restore();
}

void TListDrawGrid::drawDropMarker(QPainter& painter) {
    const TGridCoord cell = CellOfItem(dropMarker_);
    if (cell.X < 0)
        return;
    // A hatched frame inside the cell, in the grid colour's inverse so it shows on any fill.
    const QRect cellRect = CellRect(cell.X, cell.Y);
    // The frame is inset one pixel at the top and left and two at the right and bottom. The ring
    // cut from it is 3 pixels wide.
    const QRect outer(QPoint(cellRect.left() + 1, cellRect.top() + 1),
                      QPoint(cellRect.right() - 2, cellRect.bottom() - 2));
    const QRgb ground = ColorToRGB(color_);
    // Inverting the RGB bits turns a white background into black hatching.
    const QColor hatch = QColor::fromRgb(~ground & 0xFFFFFFu);
    QRegion ring(outer);
    ring -= QRegion(outer.adjusted(3, 3, -3, -3));
    painter.save();
    painter.setClipRegion(ring);
    // The ground is repainted under the hatching, so the lines stand on a plain fill whatever the
    // cell drew.
    painter.fillRect(outer, QColor::fromRgb(ground));
    painter.fillRect(outer, QBrush(hatch, Qt::BDiagPattern));
    painter.restore();
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

void TListDrawGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers shift = shiftState(event->modifiers());
    lastMousePos_ = pos;
    if (event->button() == Qt::LeftButton) {
        buttonDownSeen_ = true;
        const bool hasItem = selectCell(MouseCoord(pos), shift, true);
        // A drag becomes pending only for a plain left press on an item, with no other button held
        // and dragCells_ set.
        if (hasItem && shift == Qt::NoModifier && event->buttons() == Qt::LeftButton && dragCells_) {
            dragState_ = TDragState::Pending;
            pressPoint_ = pos;
        }
    }
    if (OnMouseDown)
        OnMouseDown(*this, event->button(), shift, pos.x(), pos.y());
}

void TListDrawGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Every move stops the auto-scroll; dragOver starts it again while the pointer stays outside.
    stopAutoScroll();
    lastMousePos_ = pos;
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        // The button went up where the grid could not see it: the drag is over.
        endDrag();
    } else if (dragState_ == TDragState::Pending) {
        // The drag starts once either axis reaches the system drag distance.
        if (std::abs(pos.x() - pressPoint_.x()) >= dragWidth_ ||
            std::abs(pos.y() - pressPoint_.y()) >= dragHeight_)
            startDrag();
    } else if (dragState_ == TDragState::Dragging) {
        dragOver(pos);
    }
    if (OnMouseMove)
        OnMouseMove(*this, shiftState(event->modifiers()), pos.x(), pos.y());
}

void TListDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers shift = shiftState(event->modifiers());
    if (event->button() != Qt::LeftButton) {
        if (OnMouseUp)
            OnMouseUp(*this, event->button(), shift, pos.x(), pos.y());
        return;
    }
    // A release whose press the grid did not see is ignored.
    if (!buttonDownSeen_)
        return;
    buttonDownSeen_ = false;
    const bool dropping = dragState_ == TDragState::Dragging;
    // Every release ends the drag, its cursor and its timer, also with Ctrl held.
    endDrag();
    // A Ctrl release does nothing more and fires none of the handlers below.
    if (shift.testFlag(Qt::ControlModifier))
        return;
    if (dropping)
        dropItems(pos);
    else
        selectCell(MouseCoord(pos), shift, false);
    // The handlers run in the order OnMouseUp, OnMouseMove, OnClick.
    if (OnMouseUp)
        OnMouseUp(*this, event->button(), shift, pos.x(), pos.y());
    if (OnMouseMove)
        OnMouseMove(*this, shift, pos.x(), pos.y());
    if (OnClick)
        OnClick(*this);
}

void TListDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // A double click reports a second press to OnMouseDown before OnDblClick runs.
    if (OnMouseDown)
        OnMouseDown(*this, event->button(), shiftState(event->modifiers()), pos.x(), pos.y());
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(*this);
}

void TListDrawGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(*this, key, shiftState(event->modifiers()));
        // A key of 0 after OnKeyDown ends the handling.
        if (key == 0)
            return;
    }
    // Keys that moveByKey does not take are ignored, so they pass on to the parent.
    if (!moveByKey(key, shiftState(event->modifiers())))
        event->ignore();
}

bool TListDrawGrid::moveByKey(int key, Qt::KeyboardModifiers shift) {
    const TGridCoord from{std::clamp(current_.X, 0, colCount_ - 1), std::clamp(current_.Y, 0, rowCount_ - 1)};
    TGridCoord to = from;
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Left:
        --to.X;
        break;
    case Qt::Key_Right:
        ++to.X;
        break;
    case Qt::Key_Up:
        --to.Y;
        break;
    case Qt::Key_Down:
        ++to.Y;
        break;
    case Qt::Key_PageUp:
        to.Y -= VisibleRowCount();
        break;
    case Qt::Key_PageDown:
        to.Y += VisibleRowCount();
        break;
    case Qt::Key_Home:
        to = ctrl ? CellOfItem(0) : TGridCoord{0, from.Y};
        break;
    case Qt::Key_End:
        to = ctrl ? CellOfItem(items_->Count() - 1) : TGridCoord{colCount_ - 1, from.Y};
        break;
    default:
        return false;
    }
    // Ctrl with Home and End names the first and last item; it selects nothing by itself.
    if (key == Qt::Key_Home || key == Qt::Key_End)
        shift &= ~Qt::ControlModifier;
    if (items_->Count() == 0)
        return true;
    // Arrows do not wrap: Left at column 0 stays in column 0.
    to.X = std::clamp(to.X, 0, colCount_ - 1);
    // Example: with 10 items in 4 columns, Down from item 6 at column 2, row 1 reaches column 2,
    // row 2, which holds no item, so the move goes to item 9.
    to.Y = std::clamp(to.Y, 0, rowCount_ - 1);
    // Past the end of the list the move stops at the last item.
    if (ItemAtCell(to.X, to.Y) < 0)
        to = CellOfItem(items_->Count() - 1);
    // A move that stays on the focused cell does nothing.
    if (to == from && focusCell_ == to)
        return true;
    // The left button's state is passed on, so a key move while it is held is treated like a
    // press.
    const bool leftDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    if (selectCell(to, shift, leftDown))
        MakeItemVisible(ItemAtCell(to.X, to.Y));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dragging

void TListDrawGrid::startDrag() {
    dragState_ = TDragState::Dragging;
    if (SelectedCount() > 1)
        viewport()->setCursor(multiDragCursor());
    else
        viewport()->setCursor(Qt::DragMoveCursor);
    setDropMarker(-1);
}

void TListDrawGrid::dragOver(QPoint pos) {
    const TGridCoord cell = MouseCoord(pos);
    const int item = ItemAtCell(cell.X, cell.Y);
    if (item != dropMarker_)
        setDropMarker(item >= 0 && !IsSelected(item) ? item : -1);
    if (!viewport()->rect().contains(pos)) {
        // Outside the view, the timer scrolls toward the pointer and the normal cursor shows.
        autoScrollTimer_->SetEnabled(true);
        viewport()->unsetCursor();
    } else if (SelectedCount() > 1) {
        viewport()->setCursor(multiDragCursor());
    } else {
        viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void TListDrawGrid::setDropMarker(int index) {
    const int old = dropMarker_;
    dropMarker_ = index;
    RedrawItem(old);
    RedrawItem(index);
}

void TListDrawGrid::endDrag() {
    stopAutoScroll();
    // Callable in any state; the marker is cleared only when a drag could have set it.
    if (dragState_ == TDragState::Dragging)
        setDropMarker(-1);
    dragState_ = TDragState::None;
    viewport()->unsetCursor();
}

void TListDrawGrid::dropItems(QPoint pos) {
    if (OnDragDrop) {
        // A handler replaces the built-in move entirely.
        OnDragDrop(*this, this, pos.x(), pos.y());
        return;
    }
    const TGridCoord cell = MouseCoord(pos);
    int target = ItemAtCell(cell.X, cell.Y);
    // A drop off the items or onto a selected one moves nothing.
    if (target < 0 || IsSelected(target))
        return;

    struct Taken {
        QString text;
        std::unique_ptr<TSlide> slide;
    };
    // Example: items 0 to 5 with 1 and 4 selected and item 3 as target. Items 4 and then 1 are
    // taken and the target index becomes 2; inserting 1 and then 4 gives 0, 2, 1, 4, 3, 5.
    std::vector<Taken> taken;
    items_->LockRepaint();
    // Walking down matters: each removal clears the flags from its index on, which touches only
    // items already visited. The target drops by one for every item taken before it.
    for (int i = items_->Count() - 1; i >= 0; --i) {
        if (!IsSelected(i))
            continue;
        QString text = items_->Text(i);
        taken.push_back({std::move(text), items_->Take(i)});
        if (i < target)
            --target;
    }
    // Taken last to first: inserting them in show order puts them together before the target.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        items_->Insert(target++, it->text, std::move(it->slide));
    items_->UnlockRepaint();
    // One more OnChange follows the ones that each insertion fired.
    fireChange();
}

bool TListDrawGrid::AutoScrolling() const {
    return autoScrollTimer_ && autoScrollTimer_->Enabled();
}

void TListDrawGrid::stopAutoScroll() {
    if (autoScrollTimer_)
        autoScrollTimer_->SetEnabled(false);
}

void TListDrawGrid::autoScrollTick() {
    if (dragState_ != TDragState::Dragging) {
        stopAutoScroll();
        return;
    }
    const QPoint pos = lastMousePos_;
    const QSize view = viewport()->size();
    if (rowMajor()) {
        // The view scrolls one row (column) per tick toward the pointer. It stops at either end or
        // once the pointer is back beside the view.
        if (pos.y() < 0 && topRow_ > 0)
            SetTopRow(topRow_ - 1);
        else if (pos.y() >= view.height() && topRow_ < rowCount_ - 1)
            SetTopRow(topRow_ + 1);
        else
            stopAutoScroll();
    } else {
        if (pos.x() < 0 && leftCol_ > 0)
            SetLeftCol(leftCol_ - 1);
        else if (pos.x() >= view.width() && leftCol_ < colCount_ - 1)
            SetLeftCol(leftCol_ + 1);
        else
            stopAutoScroll();
    }
}
