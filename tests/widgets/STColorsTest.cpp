/*
 * Checks the colour combo and ContrastColor. The combo lists 16 standard colours followed by 25
 * system colours, and each item has a constant name as its text, a TColor value and a shown name.
 * Selecting a colour works only for listed colours and emits OnChange when the selection changes.
 * Dropping the system colours keeps or resets the selection. The items' drawing is checked pixel
 * by pixel in images. Finally it checks the item height against the font and the swatch of the
 * closed control.
 */
#include "widgets/STColors.h"

#include "base/ColorToRGB.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Red goes in the lowest byte, green in the next and blue in the third. For example, rgb(0, 0,
// 128) is 0x800000 and rgb(255, 0, 0) is 0xFF.
constexpr TColor rgb(int r, int g, int b) {
    return static_cast<TColor>(r | g << 8 | b << 16);
}

TEST(STColors, StandardThenSystemColoursInTheirOrder) {
    TSTColorsCombo combo;
    // There are 16 standard and 25 system items.
    ASSERT_EQ(combo.count(), 41);
    const struct {
        int index;
        const char* text;
        TColor value;
        const char* shown;
    } items[] = {
        {0, "clBlack", rgb(0, 0, 0), "Black"},
        {1, "clMaroon", rgb(128, 0, 0), "Maroon"},
        {4, "clNavy", rgb(0, 0, 128), "Navy"},
        {7, "clGray", rgb(128, 128, 128), "Gray"},
        {8, "clSilver", rgb(192, 192, 192), "Silver"},
        {11, "clYellow", rgb(255, 255, 0), "Yellow"},
        {13, "clFuchsia", rgb(255, 0, 255), "Fuchsia"},
        {15, "clWhite", rgb(255, 255, 255), "White"},
        {16, "clScrollBar", clSystemColor | 0, "ScrollBar"},
        {31, "clBtnFace", clBtnFace, "BtnFace"},
        {37, "cl3DDkShadow", clSystemColor | 21, "3DDkShadow"},
        {38, "cl3DLight", cl3DLight, "3DLight"},
        {40, "clInfoBk", clSystemColor | 24, "InfoBk"},
    };
    // System item i holds clSystemColor | (i - 16). So item 37 is | 21 and the last item, 40, is |
    // 24.
    for (const auto& item : items) {
        EXPECT_EQ(combo.itemText(item.index), QLatin1String(item.text)) << item.index;
        EXPECT_EQ(combo.ItemColor(item.index), item.value) << item.text;
        EXPECT_EQ(combo.ItemName(item.index), QLatin1String(item.shown)) << item.text;
    }
    // A new combo starts on its first item, black.
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.ColorSelected(), clBlack);

    // Without system colours only the 16 standard items remain, the last of them white.
    combo.SetSystemColors(false);
    EXPECT_EQ(combo.count(), 16);
    EXPECT_EQ(combo.itemText(15), QLatin1String("clWhite"));
}

TEST(STColors, OnlyListedColoursCanBeSelected) {
    TSTColorsCombo combo;
    QSignalSpy changes(&combo, &TSTColorsCombo::OnChange);
    combo.SetColorSelected(rgb(0, 0, 128));
    EXPECT_EQ(combo.currentText(), QLatin1String("clNavy"));
    EXPECT_EQ(combo.ColorSelected(), rgb(0, 0, 128));
    EXPECT_EQ(changes.count(), 1);

    // None of these is listed. The first differs from navy by colour, the second by one in blue,
    // and clSystemColor | 25 lies past the last system index, 24. The last has navy's low bytes
    // under a different top byte. Each one leaves navy selected and emits nothing.
    for (const TColor unlisted :
         {rgb(240, 251, 255), rgb(0, 0, 127), clSystemColor | 25, TColor(0x12000080)}) {
        combo.SetColorSelected(unlisted);
        EXPECT_EQ(combo.currentText(), QLatin1String("clNavy")) << unlisted;
        EXPECT_EQ(combo.ColorSelected(), rgb(0, 0, 128));
    }
    EXPECT_EQ(changes.count(), 1);

    // clBtnFace is a listed system item, so it can be selected directly.
    combo.SetColorSelected(clBtnFace);
    EXPECT_EQ(combo.currentText(), QLatin1String("clBtnFace"));
}

TEST(STColors, RefillingKeepsTheSelectionOrFallsBackToBlack) {
    TSTColorsCombo combo;
    combo.SetColorSelected(rgb(0, 128, 128));
    // Teal is a standard colour, so it survives the refill and stays selected.
    combo.SetSystemColors(false);
    EXPECT_EQ(combo.currentText(), QLatin1String("clTeal"));
    EXPECT_EQ(combo.ColorSelected(), rgb(0, 128, 128));

    combo.SetSystemColors(true);
    combo.SetColorSelected(clBtnFace);
    QSignalSpy changes(&combo, &TSTColorsCombo::OnChange);
    // BtnFace is gone after the refill, so the selection falls back to item 0, black, and emits
    // OnChange once.
    combo.SetSystemColors(false);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.ColorSelected(), clBlack);
    EXPECT_EQ(changes.count(), 1);
}

TEST(STColors, TheUsersChoiceBecomesTheSelectedColour) {
    TSTColorsCombo combo;
    combo.show();
    combo.SetColorSelected(rgb(0, 0, 128));
    QSignalSpy changes(&combo, &TSTColorsCombo::OnChange);
    // Down moves from navy at index 4 to purple at index 5. End jumps to the last item,
    // clSystemColor | 24. Each move emits OnChange.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), QLatin1String("clPurple"));
    EXPECT_EQ(combo.ColorSelected(), rgb(128, 0, 128));
    EXPECT_EQ(changes.count(), 1);
    QTest::keyClick(&combo, Qt::Key_End);
    EXPECT_EQ(combo.ColorSelected(), clSystemColor | 24);
    EXPECT_EQ(changes.count(), 2);
}

// Each component of 128 or more becomes 0, and each below 128 becomes 255. So rgb(192, 0, 127)
// gives rgb(0, 255, 255), and 128 against 127 shows where the flip happens.
TEST(STColors, ContrastFlipsEachComponentAtHalf) {
    const struct {
        TColor colour;
        TColor contrast;
    } cases[] = {
        {rgb(0, 0, 128), rgb(255, 255, 0)},   {rgb(255, 255, 0), rgb(0, 0, 255)},
        {rgb(0, 0, 0), rgb(255, 255, 255)},   {rgb(255, 255, 255), rgb(0, 0, 0)},
        {rgb(128, 128, 128), rgb(0, 0, 0)},   {rgb(127, 127, 127), rgb(255, 255, 255)},
        {rgb(192, 0, 127), rgb(0, 255, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContrastColor(c.colour), c.contrast) << std::hex << c.colour;

    // A system colour is resolved first.
    const QRgb window = ColorToRGB(clSystemColor | 5);
    // The expectation is built from the resolved colour by the same rule, so the check holds
    // whatever colour the platform gives for that system index.
    const TColor expected =
        rgb(qRed(window) >= 128 ? 0 : 255, qGreen(window) >= 128 ? 0 : 255, qBlue(window) >= 128 ? 0 : 255);
    EXPECT_EQ(ContrastColor(clSystemColor | 5), expected);
}

// Items are drawn 160x20 into images first filled with magenta, so any pixel left unpainted shows
// as magenta. An 11-pixel font without antialiasing draws text in exactly the text colour, which
// keeps the pixel counts exact.
class ColourItems : public testing::Test {
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 20;

    ColourItems() {
        QFont font = combo.font();
        font.setPixelSize(11);
        font.setStyleStrategy(QFont::NoAntialias);
        combo.setFont(font);
    }

    QImage draw(int index) {
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        combo.DrawItem(painter, index, QRect(0, 0, Width, Height), false);
        return image;
    }

    // Only the low 24 bits (RGB) are compared, so alpha is ignored. The area's bottom and right
    // edges are inclusive.
    static int countColour(const QImage& image, const QRect& area, QRgb colour) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return found;
    }

    TSTColorsCombo combo;
};

TEST_F(ColourItems, SwatchBesideTheName) {
    const QImage image = draw(4); // navy
    const QRgb base = combo.palette().color(QPalette::Base).rgb();
    const QRgb navy = qRgb(0, 0, 128);
    // Outline at 2 pixels in, 22 wide, the item's colour inside.
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    // The black outline runs from (2,2) to (23,17), 22 by 16, and navy fills 3..22 by 3..16.
    // Pixels outside the outline are the palette's base colour.
    EXPECT_EQ(image.pixel(23, 17), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 3), navy);
    EXPECT_EQ(image.pixel(22, 16), navy);
    EXPECT_EQ(image.pixel(24, 10), base);
    EXPECT_EQ(image.pixel(1, 1), base);
    EXPECT_EQ(countColour(image, QRect(0, 0, Width, Height), qRgb(255, 0, 255)), 0) << "the item is filled";
    // The name is drawn in the text colour right of the swatch.
    const QRgb text = combo.palette().color(QPalette::Text).rgb();
    // Text starts right of x = 26, past the swatch. More than 10 text-coloured pixels there show
    // that the name was drawn.
    EXPECT_GT(countColour(image, QRect(26, 0, Width - 26, Height), text), 10);
    EXPECT_EQ(countColour(image, QRect(3, 3, 20, 14), text), 0) << "no text in the swatch without ColorText";
}

TEST_F(ColourItems, ColorTextIsDrawnInTheContrastColour) {
    combo.SetColorText(QStringLiteral("%1"));
    // ColorText "%1" with a swatch 60 wide draws text inside the swatch. It appears in the
    // contrast colour: yellow on navy and blue on yellow.
    combo.SetColorWidth(60);
    const QRect inside(3, 3, 59, 14);
    const QImage navy = draw(4);
    EXPECT_GT(countColour(navy, inside, qRgb(255, 255, 0)), 10);
    const QImage yellow = draw(11);
    EXPECT_GT(countColour(yellow, inside, qRgb(0, 0, 255)), 10);

    // With ColorText emptied, no contrast-coloured text appears in the swatch any more.
    combo.SetColorText(QString());
    EXPECT_EQ(countColour(draw(4), inside, qRgb(255, 255, 0)), 0);
}

TEST_F(ColourItems, WithoutNamesTheSwatchFillsTheItem) {
    combo.SetDisplayNames(false);
    const QImage image = draw(9); // red
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 0, 0));
    // Without names, the swatch keeps a margin of 2 on every side. The fill reaches Width - 4, the
    // outline lies at Width - 3 and the base colour at Width - 2.
    EXPECT_EQ(image.pixel(Width - 4, Height - 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(Width - 3, Height - 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(Width - 2, Height - 2), combo.palette().color(QPalette::Base).rgb());
}

TEST_F(ColourItems, DisplayNamesReplaceTheConstantNames) {
    // The given names replace the shown names from item 0 in order. Later items keep their own
    // names.
    combo.SetColorNames({QStringLiteral("Noir"), QStringLiteral("Bordeaux")});
    EXPECT_EQ(combo.ItemName(0), QLatin1String("Noir"));
    EXPECT_EQ(combo.ItemName(1), QLatin1String("Bordeaux"));
    EXPECT_EQ(combo.ItemName(2), QLatin1String("Green"));
    EXPECT_EQ(combo.itemText(1), QLatin1String("clMaroon")) << "items keep their constant names";

    // The name drawn is the display name: longer names cover more pixels.
    combo.SetColorNames({QStringLiteral("A much longer black")});
    const QRgb text = combo.palette().color(QPalette::Text).rgb();
    const int longName = countColour(draw(0), QRect(26, 0, Width - 26, Height), text);
    combo.SetColorNames({});
    const int shortName = countColour(draw(0), QRect(26, 0, Width - 26, Height), text);
    EXPECT_GT(longName, shortName);
}

TEST(STColors, ItemHeightFitsTheFont) {
    TSTColorsCombo combo;
    // The item height is at least the default and at least one pixel more than the font's line
    // height.
    EXPECT_GE(combo.ColorHeight(), TSTColorsCombo::DefaultItemHeight);
    EXPECT_GE(combo.ColorHeight(), combo.fontMetrics().height() + 1);

    QFont big = combo.font();
    big.setPixelSize(40);
    combo.setFont(big);
    EXPECT_EQ(combo.ColorHeight(), QFontMetrics(big).height() + 1);
    EXPECT_EQ(combo.view()->sizeHintForRow(0), combo.ColorHeight());

    // A set height of 80 is taken as it is. A height of 2 is below the font's need, so the font's
    // height + 1 is used instead. The view's row size follows in both cases.
    combo.SetColorHeight(80);
    EXPECT_EQ(combo.ColorHeight(), 80);
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 80);
    combo.SetColorHeight(2);
    EXPECT_EQ(combo.ColorHeight(), QFontMetrics(big).height() + 1);
    EXPECT_GE(combo.minimumHeight(), combo.ColorHeight());
}

TEST(STColors, TheClosedControlShowsTheSelectedSwatch) {
    TSTColorsCombo combo;
    combo.resize(200, 30);
    combo.SetColorSelected(rgb(255, 0, 0));
    combo.show();
    const QImage shot = combo.grab().toImage();
    // More than 50 pure red pixels in a grab of the closed combo show that the selected swatch is
    // drawn.
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += (shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    EXPECT_GT(red, 50);
}

} // namespace
