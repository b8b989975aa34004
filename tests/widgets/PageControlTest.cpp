// The page control whose tabs wrap into rows: where the tabs lie at a width, how tall the bar
// is, and how the mouse and keys choose a page.

#include "widgets/PageControl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The main window's eight property pages.
const char* const kTitles[] = {"Transition",    "Transition Pass 2", "Background", "Position and Caption",
                               "Sound Track A", "Sound Track B",     "Duration",   "Schedule"};

// The fixture adds the eight titled pages as labels. At 247 pixels wide the titles need more than
// one row of tabs.
class PageControl : public testing::Test {
protected:
    PageControl() {
        for (const char* title : kTitles)
            tabs.addTab(new QLabel(QString::fromLatin1(title)), QString::fromLatin1(title));
        tabs.resize(247, 300);
    }

    // The rects as "x,y wxh" lines, for failure messages.
    static std::string describe(const QList<QRect>& rects) {
        // Each rect adds one "x,y wxh" line, so a failed check prints the whole layout.
        std::string text;
        for (const QRect& r : rects)
            text += QStringLiteral("%1,%2 %3x%4\n")
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height())
                        .toStdString();
        return text;
    }

    TPageControl tabs;
};

TEST_F(PageControl, TabsWrapIntoRowsThatFillTheWidth) {
    const TMultiLineTabBar* bar = tabs.TabBar();
    // Every one of these widths is too narrow for all eight tabs, so each must wrap into more than
    // one row.
    for (const int width : {247, 320, 500}) {
        // TabRects and RowCount take the width as an argument, so the layout is checked without
        // resizing the widget.
        const QList<QRect> rects = bar->TabRects(width);
        ASSERT_EQ(rects.size(), 8);
        const int rows = bar->RowCount(width);
        EXPECT_GT(rows, 1) << width;
        // Row by row in tab order, no gaps and no overlaps, every row from edge to edge.
        for (int i = 0; i < rects.size(); ++i) {
            const QRect& r = rects[i];
            EXPECT_GE(r.left(), 0) << describe(rects);
            EXPECT_LE(r.right(), width - 1) << describe(rects);
            // A rect starts a new row when its top differs from the previous tab's top. This
            // relies on the rects coming row by row in tab order.
            const bool rowStart = i == 0 || rects[i - 1].top() != r.top();
            if (rowStart) {
                EXPECT_EQ(r.left(), 0) << describe(rects);
                if (i > 0) {
                    // A new row begins directly below the previous tab's bottom, with no gap.
                    EXPECT_EQ(r.top(), rects[i - 1].bottom() + 1) << describe(rects);
                }
            } else {
                // QRect's right() is left + width - 1, so touching tabs have left = previous right
                // + 1.
                EXPECT_EQ(r.left(), rects[i - 1].right() + 1) << describe(rects);
            }
            const bool rowEnd = i + 1 == rects.size() || rects[i + 1].top() != r.top();
            if (rowEnd) {
                // The last tab of each row ends at width - 1, which means the tabs of a wrapped
                // row are stretched to fill it.
                EXPECT_EQ(r.right(), width - 1) << width << "\n" << describe(rects);
            }
        }
        // The bar's height is the row count times the first tab's height, which presumes that all
        // rows are equally tall. For example, three rows of 24-pixel tabs give 72.
        EXPECT_EQ(bar->heightForWidth(width), rows * rects[0].height());
    }
    // Wide enough for all: one row of tabs at their own widths.
    EXPECT_EQ(bar->RowCount(3000), 1);
    // A single row is not stretched, so at 3000 pixels the last tab ends short of the edge.
    EXPECT_LT(bar->TabRects(3000).last().right(), 3000 - 1);
    EXPECT_EQ(bar->heightForWidth(3000), bar->TabRects(3000)[0].height());
}

// Once shown, the bar spans the control's width and takes the height of its rows. Each tab lies
// wholly inside it.
TEST_F(PageControl, TheBarTakesTheHeightOfItsRows) {
    tabs.show();
    QApplication::processEvents();
    const TMultiLineTabBar* bar = tabs.TabBar();
    EXPECT_EQ(bar->width(), 247);
    EXPECT_EQ(bar->height(), bar->heightForWidth(247));
    for (int i = 0; i < tabs.count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << kTitles[i];
    // Events are processed so that the resize reaches the bar before its height is read again.
    tabs.resize(3000, 300);
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), bar->heightForWidth(3000)) << "one row after widening";
}

TEST_F(PageControl, AClickOrAKeyChoosesAPage) {
    tabs.show();
    QApplication::processEvents();
    QSignalSpy changes(&tabs, &TPageControl::currentChanged);
    TMultiLineTabBar* bar = tabs.TabBar();
    EXPECT_EQ(tabs.currentIndex(), 0);
    // A left click at the centre of tab 6 makes page 6 current. It shows that page, hides page 0
    // and emits currentChanged once with 6.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(6).center());
    EXPECT_EQ(tabs.currentIndex(), 6);
    EXPECT_EQ(tabs.currentWidget(), tabs.widget(6));
    EXPECT_TRUE(tabs.widget(6)->isVisible());
    EXPECT_FALSE(tabs.widget(0)->isVisible());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toInt(), 6);

    // The right click on tab 2 leaves page 6 current.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 6) << "only the left button chooses";

    const struct {
        Qt::Key key;
        int expected;
    } keys[] = {{Qt::Key_Right, 7}, {Qt::Key_Right, 7}, {Qt::Key_Left, 6},
                {Qt::Key_Home, 0},  {Qt::Key_Left, 0},  {Qt::Key_End, 7}};
    // Right on the last page and Left on the first page change nothing, so the keys do not wrap.
    // Home and End jump to the ends.
    for (const auto& k : keys) {
        QTest::keyClick(bar, k.key);
        EXPECT_EQ(tabs.currentIndex(), k.expected) << k.key;
    }
    tabs.setCurrentIndex(3);
    EXPECT_EQ(tabs.currentIndex(), 3);
    EXPECT_EQ(tabs.tabText(3), QStringLiteral("Position and Caption"));
    EXPECT_EQ(tabs.indexOf(tabs.widget(5)), 5);
    // An index of 42 has no page, so page 3 stays current.
    tabs.setCurrentIndex(42);
    EXPECT_EQ(tabs.currentIndex(), 3) << "an index without a page changes nothing";
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the focus is inside the control, as in a tab
// widget, round again at both ends; a plain Tab still moves the focus.
TEST_F(PageControl, CtrlTabTurnsThePagesFromAnyControlInside) {
    // Each page holds two line edits, so the edit at 2 * i is the first one on page i.
    TPageControl pages;
    QList<QLineEdit*> edits;
    for (const char* title : kTitles) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        edits.append(new QLineEdit(page));
        edits.append(new QLineEdit(page));
        layout->addWidget(edits[edits.size() - 2]);
        layout->addWidget(edits.back());
        pages.addTab(page, QString::fromLatin1(title));
    }
    pages.resize(247, 300);
    pages.show();
    // The window is made active so that setFocus places keyboard focus in the edits.
    QApplication::setActiveWindow(&pages);
    QApplication::processEvents();
    // Before every key, the focus moves to the first edit of the page now current, so each key
    // comes from inside the visible page.
    const auto focusOnPage = [&] {
        QLineEdit* edit = edits[2 * pages.currentIndex()];
        edit->setFocus();
        return edit;
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 7},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
    };
    // Starting at page 0, the table steps 1, 2, 1, 0. Ctrl+Shift+Tab goes back whether it arrives
    // as Tab or Backtab. From 0 it goes back round to 7, and Ctrl+Tab on 7 comes round to 0.
    for (const auto& k : keys) {
        QTest::keyClick(focusOnPage(), k.key, k.modifiers);
        EXPECT_EQ(pages.currentIndex(), k.expected) << k.key << " " << k.modifiers;
    }
    QLineEdit* first = focusOnPage();
    // A plain Tab from the first edit of page 0 moves the focus to edits[1], the second edit on
    // the same page.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(pages.currentIndex(), 0) << "a plain Tab turns no page";
    EXPECT_EQ(QApplication::focusWidget(), edits[1]) << "it moves the focus";
    // The key is sent straight to the tab bar rather than to an edit inside a page.
    QTest::keyClick(pages.TabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.currentIndex(), 1) << "also from the tab bar itself";
}

} // namespace
