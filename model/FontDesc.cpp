/*
 * Turns the model's plain font description into a QFont; a size of zero or less becomes one point.
 */
#include "model/FontDesc.h"

QFont ToQFont(const TFontDesc& desc) {
    QFont font(desc.Name);
    font.setPointSize(desc.Size > 0 ? desc.Size : 1);
    font.setBold(desc.Style.Contains(fsBold));
    font.setItalic(desc.Style.Contains(fsItalic));
    font.setUnderline(desc.Style.Contains(fsUnderline));
    font.setStrikeOut(desc.Style.Contains(fsStrikeOut));
    return font;
}
