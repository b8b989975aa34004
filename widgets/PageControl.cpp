/*
 * Shows a set of pages under a tab bar that wraps its tabs into as many rows as its width needs.
 * TMultiLineTabBar keeps only the tab texts and the current index. It recomputes the row breaks
 * and tab rectangles from a width on every call, and painting, hit testing and the height it asks
 * for all derive from those rectangles. TPageControl puts the bar above a QStackedWidget and adds
 * pages and tabs in pairs so their indexes match. The bar holds the current index, and its
 * currentChanged signal moves the stack to the same page.
 */
#include "widgets/PageControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The space between a tab's text and its edges, in pixels.
constexpr int kTabMarginX = 7;
constexpr int kTabMarginY = 4;

} // namespace

TMultiLineTabBar::TMultiLineTabBar(QWidget* parent) : QWidget(parent) {
    // The bar takes the focus by Tab only, so clicking a tab chooses it without moving the focus.
    setFocusPolicy(Qt::TabFocus);
    // A fixed vertical policy with height-for-width lets the layout ask heightForWidth for the
    // bar's height instead of using the size hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TMultiLineTabBar::addTab(const QString& text) {
    texts_.append(text);
    // The first tab added becomes current, so current_ is -1 only while the bar is empty; the
    // signal fires after the text is appended, so the new index is in range.
    if (current_ < 0)
        setCurrentIndex(0);
    updateGeometry();
    update();
    return count() - 1;
}

void TMultiLineTabBar::setCurrentIndex(int index) {
    // Out-of-range indexes and the index already current are ignored, so currentChanged fires only
    // on a real change.
    if (index < 0 || index >= count() || index == current_)
        return;
    current_ = index;
    update();
    emit currentChanged(index);
}

// A tab's size: its text with a small margin. Narrower than a plain tab bar's tabs, so that more
// of them share a row; a row is stretched to the full width anyway.
QSize TMultiLineTabBar::tabSize(int index) const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, texts_.at(index));
    return {text.width() + 2 * kTabMarginX, text.height() + 2 * kTabMarginY};
}

QList<int> TMultiLineTabBar::rowStarts(int width) const {
    // A greedy fill: with tab widths 50, 60 and 40 at width 120, tab 0 opens a row, tab 1 fits
    // (110), and tab 2 would make 150, so it opens a row; the starts are {0, 2}.
    QList<int> starts;
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = tabSize(i).width();
        // A tab wider than the whole bar still gets a row of its own.
        if (starts.isEmpty() || used + w > width) {
            starts.append(i);
            used = 0;
        }
        used += w;
    }
    return starts;
}

int TMultiLineTabBar::RowCount(int width) const {
    return static_cast<int>(rowStarts(width).size());
}

QList<QRect> TMultiLineTabBar::TabRects(int width) const {
    QList<QRect> rects;
    const QList<int> starts = rowStarts(width);
    // Every row gets the height of the tallest tab, so row r starts at r * rowHeight.
    int rowHeight = 0;
    for (int i = 0; i < count(); ++i)
        rowHeight = std::max(rowHeight, tabSize(i).height());
    for (qsizetype row = 0; row < starts.size(); ++row) {
        const int first = starts[row];
        const int end = row + 1 < starts.size() ? starts[row + 1] : count();
        int natural = 0;
        for (int i = first; i < end; ++i)
            natural += tabSize(i).width();
        // With several rows each row fills the width, its spare pixels shared out over its tabs.
        const int spare = starts.size() > 1 ? std::max(0, width - natural) : 0;
        const int tabs = end - first;
        int x = 0;
        for (int i = first; i < end; ++i) {
            const int k = i - first;
            // Telescoping shares, so the extras add up to spare exactly: for spare 10 over 3 tabs
            // they are 3, 3 and 4.
            const int extra = spare * (k + 1) / tabs - spare * k / tabs;
            const int w = tabSize(i).width() + extra;
            rects.append(QRect(x, static_cast<int>(row) * rowHeight, w, rowHeight));
            x += w;
        }
    }
    return rects;
}

int TMultiLineTabBar::heightForWidth(int width) const {
    const QList<QRect> rects = TabRects(width);
    // The last rectangle lies in the bottom row, so this is rows * rowHeight; an empty bar asks
    // for 0.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize TMultiLineTabBar::sizeHint() const {
    // The preferred width puts every tab in one row.
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w += tabSize(i).width();
    return {w, heightForWidth(w)};
}

QSize TMultiLineTabBar::minimumSizeHint() const {
    // The narrowest width at which no tab is cut, with the height its rows then need.
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w = std::max(w, tabSize(i).width());
    return {w, heightForWidth(w)};
}

int TMultiLineTabBar::tabAt(const QPoint& position) const {
    // Rectangles come in tab order, so a rectangle's position in the list is its tab's index.
    const QList<QRect> rects = TabRects(width());
    for (qsizetype i = 0; i < rects.size(); ++i)
        if (rects[i].contains(position))
            return static_cast<int>(i);
    return -1;
}

void TMultiLineTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QList<QRect> rects = TabRects(width());
    // Row starts are needed again to tell each tab's place within its row.
    const QList<int> starts = rowStarts(width());
    for (qsizetype row = 0; row < starts.size(); ++row) {
        const int first = starts[row];
        const int last = (row + 1 < starts.size() ? starts[row + 1] : count()) - 1;
        for (int i = first; i <= last; ++i) {
            QStyleOptionTab option;
            option.initFrom(this);
            option.shape = QTabBar::RoundedNorth;
            option.rect = rects[i];
            option.text = texts_[i];
            option.row = static_cast<int>(row);
            option.position = first == last ? QStyleOptionTab::OnlyOneTab
                              : i == first  ? QStyleOptionTab::Beginning
                              : i == last   ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
            option.selectedPosition = i + 1 == current_   ? QStyleOptionTab::NextIsSelected
                                      : i - 1 == current_ ? QStyleOptionTab::PreviousIsSelected
                                                          : QStyleOptionTab::NotAdjacent;
            // initFrom copies the widget's focus onto every tab; only the current tab may show it.
            option.state &= ~QStyle::State_HasFocus;
            if (i == current_) {
                option.state |= QStyle::State_Selected;
                if (hasFocus())
                    option.state |= QStyle::State_HasFocus;
            }
            // The style draws the tab; the text goes in its middle, since the style's own label
            // margins are wider than these tabs'.
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            painter.setPen(
                palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            painter.drawText(option.rect, Qt::AlignCenter | Qt::TextShowMnemonic, option.text);
            if (i == current_ && hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                // The focus frame sits 3 pixels inside the current tab.
                focus.rect = option.rect.adjusted(3, 3, -3, -3);
                painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
            }
        }
    }
}

void TMultiLineTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons are passed on to the parent.
        event->ignore();
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0)
        setCurrentIndex(index);
}

void TMultiLineTabBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The keys stop at the ends and do not wrap; on an empty bar both give an index that
        // setCurrentIndex ignores.
        setCurrentIndex(std::max(current_ - 1, 0));
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setCurrentIndex(std::min(current_ + 1, count() - 1));
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(count() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// A width that makes or takes a row changes the height the bar needs.
void TMultiLineTabBar::resizeEvent(QResizeEvent*) {
    const int rows = RowCount(width());
    // Comparing with rows_ calls updateGeometry only when the row count changes, not on every
    // resize.
    if (rows != rows_) {
        rows_ = rows;
        updateGeometry();
    }
}

void TMultiLineTabBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new font or style changes every tab's size, and with it the rows and the height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
}

TPageControl::TPageControl(QWidget* parent)
    : QWidget(parent), tabBar_(new TMultiLineTabBar(this)), pages_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabBar_);
    layout->addWidget(pages_, 1);
    pages_->setFrameShape(QFrame::StyledPanel);
    // Giving this widget the focus gives it to the bar, so the arrow keys work at once.
    setFocusProxy(tabBar_);
    // The stack follows the bar, so every path that changes the tab, whether mouse, keys or
    // setCurrentIndex, also shows its page.
    connect(tabBar_, &TMultiLineTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        emit currentChanged(index);
    });
}

int TPageControl::addTab(QWidget* page, const QString& text) {
    // The page goes in first: adding the first tab makes it current at once, and the stack must
    // already hold page 0 when the signal arrives.
    pages_->addWidget(page);
    return tabBar_->addTab(text);
}

int TPageControl::count() const {
    return pages_->count();
}

QWidget* TPageControl::widget(int index) const {
    return pages_->widget(index);
}

int TPageControl::indexOf(const QWidget* page) const {
    return pages_->indexOf(page);
}

QString TPageControl::tabText(int index) const {
    return tabBar_->tabText(index);
}

int TPageControl::currentIndex() const {
    return tabBar_->currentIndex();
}

QWidget* TPageControl::currentWidget() const {
    return pages_->currentWidget();
}

void TPageControl::setCurrentIndex(int index) {
    tabBar_->setCurrentIndex(index);
}

void TPageControl::keyPressEvent(QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Anything other than Ctrl+Tab or Ctrl+Shift+Tab, or a control with fewer than two pages, goes
    // to the base handler.
    if (!tab || !(event->modifiers() & Qt::ControlModifier) || count() < 2) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    // Adding count - 1 steps back by one without going negative: at page 0 of 4 this gives (0 + 3)
    // % 4 = 3.
    setCurrentIndex((currentIndex() + (back ? count() - 1 : 1)) % count());
}
