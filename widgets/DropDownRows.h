#pragma once

class QComboBox;

// Opens a combo box's list at most rows rows high, the rest reached by scrolling. Some styles
// (Fusion among them) otherwise open a closed list as a pop-up as tall as all its entries, up to
// the screen's height, whatever its visible-item count says.
void LimitDropDownRows(QComboBox& box, int rows);
