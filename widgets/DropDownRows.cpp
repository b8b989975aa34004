#include "widgets/DropDownRows.h"

#include <QComboBox>

void LimitDropDownRows(QComboBox& box, int rows) {
    box.setMaxVisibleItems(rows);
    // The list drops down below the box instead of popping up around the chosen entry; only
    // that list honours the visible-item count in every style.
    box.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}
