// A long list drops down with the rows asked for in sight, not at the screen's height.

#include "widgets/DropDownRows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

TEST(DropDownRows, ALongListOpensWithTheRowsAskedFor) {
    for (const int rows : {5, 16}) {
        QComboBox box;
        for (int i = 0; i < 171; ++i)
            box.addItem(QStringLiteral("Effect %1").arg(i));
        LimitDropDownRows(box, rows);
        box.show();
        box.showPopup();
        QApplication::processEvents();
        const QWidget* popup = box.view()->window();
        ASSERT_TRUE(popup->isVisible());
        const int row = box.view()->sizeHintForRow(0);
        EXPECT_GE(box.view()->height(), (rows - 1) * row) << rows << " rows";
        EXPECT_LE(popup->height(), (rows + 1) * row + 16) << rows << " rows of " << row << " pixels";
        box.hidePopup();
    }
}

} // namespace
