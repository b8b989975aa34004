// The drop-down list that leaves out the middle of a text too long for its box.

#include "widgets/ElidingComboBox.h"

#include <QApplication>
#include <QHelpEvent>

#include <gtest/gtest.h>

namespace {

const QChar kEllipsis(0x2026);

class ElidingComboBox : public testing::Test {
protected:
    ElidingComboBox() {
        box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box.setMinimumContentsLength(20);
        box.show();
    }
    // The box's tool tip as the user sees it: asked for as the desktop asks.
    QString toolTipShown() {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&box, &event);
        return box.toolTip();
    }

    TElidingComboBox box;
};

TEST_F(ElidingComboBox, AShortTextIsShownWholeWithoutATip) {
    box.addItem(QStringLiteral("CD/DVD writer"));
    EXPECT_EQ(box.DisplayedText(), QStringLiteral("CD/DVD writer"));
    EXPECT_EQ(toolTipShown(), QString());
}

TEST_F(ElidingComboBox, ALongTextKeepsItsEndsAndIsWholeInTheTip) {
    const QString text = QStringLiteral("Disc image /home/ann/Documents/Slide shows/2026/Summer/Holiday.iso");
    box.addItem(text);
    const QString shown = box.DisplayedText();
    EXPECT_TRUE(shown.contains(kEllipsis)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Disc image"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Holiday.iso"))) << shown.toStdString();
    EXPECT_LE(box.fontMetrics().horizontalAdvance(shown), box.width());
    EXPECT_EQ(toolTipShown(), text);

    // Wide enough, the box shows it whole again.
    box.setMinimumContentsLength(int(text.size()) + 10);
    box.adjustSize();
    EXPECT_EQ(box.DisplayedText(), text);
    EXPECT_EQ(toolTipShown(), QString());
}

// An item with a tip of its own (an image file's whole path) gives the box that tip, also when
// the items were changed with the box's signals blocked.
TEST_F(ElidingComboBox, AnItemsOwnTipIsTheBoxsTip) {
    const QString path = QStringLiteral("/home/ann/Documents/Slide shows/2026/Summer/Holiday.iso");
    {
        const QSignalBlocker quiet(&box);
        box.addItem(QStringLiteral("CD/DVD writer"));
        box.addItem(QStringLiteral("Disc image /home/ann/Documents/Slide shows/2026/Summer/Holiday.iso"));
        box.setItemData(1, path, Qt::ToolTipRole);
        box.setCurrentIndex(1);
    }
    EXPECT_EQ(box.ToolTipText(), path);
    EXPECT_EQ(toolTipShown(), path);
    box.setCurrentIndex(0);
    EXPECT_EQ(toolTipShown(), QString());
}

} // namespace
