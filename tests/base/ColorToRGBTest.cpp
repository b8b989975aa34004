/*
 * Checks that ColorToRGB and toQColor turn TColor values into opaque RGB, reading stored colours
 * in 0x00BBGGRR order and taking system colour constants from the matching role of the
 * application's active palette.
 */
#include "base/ColorToRGB.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

namespace {

// Comparing hex strings makes a failure print readable colour values.
std::string hex(QRgb v) {
    return QString::number(v, 16).toStdString();
}

TEST(ColorToRGB, StoredColoursAndSystemColours) {
    const QPalette palette = QGuiApplication::palette();
    const struct {
        TColor color;
        QRgb expected;
    } cases[] = {
        {0x00336699, qRgb(0x99, 0x66, 0x33)}, // 0x00BBGGRR
        {clBlack, qRgb(0, 0, 0)},
        {clWhite, qRgb(255, 255, 255)},
        {0x1FFFFFFF, qRgb(255, 255, 255)}, // "no colour": other high bytes are ignored
        {clBtnFace, palette.color(QPalette::Active, QPalette::Button).rgb()},
        {clBtnShadow, palette.color(QPalette::Active, QPalette::Dark).rgb()},
        {clBtnHighlight, palette.color(QPalette::Active, QPalette::Light).rgb()},
        {cl3DLight, palette.color(QPalette::Active, QPalette::Midlight).rgb()},
        {clWindowText, palette.color(QPalette::Active, QPalette::Text).rgb()},
        {static_cast<TColor>(0x800000FFu), qRgb(0, 0, 0)}, // no such system colour
    };
    for (const auto& c : cases) {
        // Both conversions are expected to set the alpha byte to 0xFF, hence the OR with each
        // expected value.
        EXPECT_EQ(hex(ColorToRGB(c.color)), hex(c.expected | 0xFF000000u)) << std::hex << c.color;
        EXPECT_EQ(toQColor(c.color).rgb(), c.expected | 0xFF000000u);
    }
}

} // namespace
