#pragma once

#include "base/SharedTypes.h"

#include <QColor>
#include <QRgb>

// A stored colour as pixels. Plain colours are 0x00BBGGRR; a system colour (top bit set, the
// colour's index in the low byte: 15 the button face, 16 the button shadow, 20 the button
// highlight, 22 the 3D light, ...) is resolved against the application's palette when it is
// drawn. Any other high byte is ignored, as the drawing system ignores it.
QRgb ColorToRGB(TColor color);
QColor toQColor(TColor color);

// System colours the drawing code names.
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DLight = clSystemColor | 22;
