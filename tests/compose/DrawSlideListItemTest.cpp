/*
 * Tests the slide list cell painter by drawing into a canvas pre-filled with an outside colour and
 * reading pixels back: thumbnail and frame geometry, the spacer hatch, a blank slide's background,
 * sound marks beside the number, a null slide, and the label shortener. Every drawing test goes
 * through drawCell, which also checks that the painter's brush survives the call.
 */
#include "compose/DrawSlideListItem.h"

#include "base/ColorToRGB.h"
#include "model/Slide.h"
#include "model/StyleSheet.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kOutside = 0xFF336699u; // what lies under the cell

// Comparing as hex strings makes a failure print the colour itself, such as ffff0000 for kRed.
std::string hex(QRgb v) {
    return QString::number(v, 16).toStdString();
}

// Packs red into the low byte and blue into the third, the reverse of QRgb. For example, kBlue
// 0xFF0000FF becomes 0xFF << 16 = 0xFF0000.
TColor tcolor(QRgb rgb) {
    return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// A cell of 100 x 110 at the origin, drawn with a white brush. The slides belong to no show,
// so the thumbnail edge is 60.
QImage drawCell(const TSlide* slide, bool selected = false, const TStyleSheet* sheet = nullptr) {
    // The canvas is larger than the 100 x 110 cell, so pixels at x 97 or y 107 must keep kOutside.
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(kOutside);
    QPainter painter(&canvas);
    painter.setBrush(Qt::white);
    const TStyleSheet defaults;
    DrawSlideListItem(painter, slide, 0, sheet ? *sheet : defaults, selected, TRect{0, 0, 100, 110});
    EXPECT_EQ(painter.brush().color(), QColor(Qt::white)); // the canvas is left as it was
    painter.end();
    return canvas;
}

// Reports the failing coordinates, since one test checks many pixels.
#define EXPECT_PIXEL(image, x, y, colour)                                                                    \
    EXPECT_EQ(hex((image).pixel((x), (y))), hex(colour)) << "at (" << (x) << ", " << (y) << ")"

TEST(DrawSlideListItem, PictureCellGeometry) {
    TClipBoardSlide slide;
    slide.FileName = QStringLiteral("/pictures/Some Picture.JPG");
    slide.Thumbnail = QImage(40, 30, QImage::Format_RGB32);
    slide.Thumbnail.fill(kRed);
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        const QImage cell = drawCell(&slide, selected);
        // Selection changes only the light edge colour, which is why both passes share the
        // remaining checks.
        const QRgb light = ColorToRGB(selected ? clBtnHighlight : cl3DLight);
        const QRgb shadow = ColorToRGB(clBtnShadow);
        // Thumbnail at ((100 - 40) div 2, (60 + 10 - 30) div 2) in a sunken frame.
        EXPECT_PIXEL(cell, 30, 20, kRed);
        EXPECT_PIXEL(cell, 69, 49, kRed);
        // The sunken frame is dark on the left and top edges, one pixel outside the thumbnail, and
        // light on the right and bottom at x 70 and y 50.
        EXPECT_PIXEL(cell, 29, 30, kBlack);
        EXPECT_PIXEL(cell, 50, 19, kBlack);
        EXPECT_PIXEL(cell, 70, 30, light);
        EXPECT_PIXEL(cell, 50, 50, light);
        // The filled frame (2, 2, 96, 106) with a raised frame just outside it.
        EXPECT_PIXEL(cell, 2, 60, kWhite);
        EXPECT_PIXEL(cell, 95, 105, kWhite);
        EXPECT_PIXEL(cell, 1, 60, light);
        EXPECT_PIXEL(cell, 50, 1, light);
        EXPECT_PIXEL(cell, 96, 60, shadow);
        EXPECT_PIXEL(cell, 50, 106, shadow);
        // Column 0, column 97 and row 107 lie outside the raised frame, so they must be untouched.
        EXPECT_PIXEL(cell, 0, 60, kOutside);
        EXPECT_PIXEL(cell, 97, 60, kOutside);
        EXPECT_PIXEL(cell, 50, 107, kOutside);
    }
}

TEST(DrawSlideListItem, SpacerShowsAWhiteHatchOnBlack) {
    TSlide slide;
    slide.Spacer = true;
    const QImage cell = drawCell(&slide);
    // No thumbnail: a 60 x 60 square at ((100 - 60) div 2, (70 - 60) div 2).
    int wrong = 0;
    // Scans every pixel of the square, x 20 to 79 and y 5 to 64.
    for (int y = 5; y < 65; ++y)
        for (int x = 20; x < 80; ++x) {
            // For example, (20, 11) gives 31 % 8 = 7, which is white, while (20, 5) gives 1, which
            // is black.
            const QRgb expected = (x + y) % 8 == 7 ? kWhite : kBlack; // lines rising to the right
            wrong += cell.pixel(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_PIXEL(cell, 19, 30, kBlack); // the sunken frame's left edge
}

TEST(DrawSlideListItem, BlankShowsTheBackgroundItWouldPlayWith) {
    TStyleSheet sheet;
    sheet.Background.Color = tcolor(kBlue);
    TSlide slide;
    slide.Background.Color = tcolor(kGreen);
    // Without ssBackground the slide's own green shows. Including it makes the style sheet's blue
    // win.
    EXPECT_PIXEL(drawCell(&slide, false, &sheet), 50, 35, kGreen);
    slide.Style_Sheet_Options.Include(ssBackground);
    const QImage cell = drawCell(&slide, false, &sheet);
    EXPECT_PIXEL(cell, 20, 5, kBlue);
    EXPECT_PIXEL(cell, 79, 64, kBlue);
    // x 80 is just right of the square, where the sunken frame's light edge lies.
    EXPECT_PIXEL(cell, 80, 30, ColorToRGB(cl3DLight));
}

TEST(DrawSlideListItem, SoundMarksFollowTheNumber) {
    TSlide slide;
    slide.Background.Color = tcolor(kGreen);
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 8));
    // The top is the 60-pixel thumbnail plus one label line plus 8.
    const int numberTop = 60 + metrics.height() + 8;
    // Below the label line, right of the number.
    const QRect marks(6 + metrics.horizontalAdvance(QStringLiteral("1  ")), numberTop, 80, 20);
    auto inked = [&](const QImage& cell) {
        int n = 0;
        for (int y = marks.top(); y <= marks.bottom(); ++y)
            for (int x = marks.left(); x <= std::min(marks.right(), 94); ++x)
                n += cell.pixel(x, y) != kWhite;
        return n;
    };
    // With neither track playing, the area stays white.
    EXPECT_EQ(inked(drawCell(&slide)), 0);
    slide.TrackB.Play_Sound = true;
    const int b = inked(drawCell(&slide));
    EXPECT_GT(b, 10);
    slide.TrackA.Play_Sound = true;
    // Adding track A must add ink beyond what track B alone drew.
    EXPECT_GT(inked(drawCell(&slide)), b); // "AB" after the note
}

TEST(DrawSlideListItem, NullSlideDrawsNothing) {
    const QImage cell = drawCell(nullptr);
    // Both the frame corner and the centre keep kOutside.
    EXPECT_PIXEL(cell, 1, 1, kOutside);
    EXPECT_PIXEL(cell, 50, 50, kOutside);
}

TEST(ShortenLabel, CutsBeforeTheDotsUntilItFits) {
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 8));
    const QString name = QStringLiteral("a very long picture file name that cannot fit.jpg");
    // A label that fits comes back unchanged, and an empty one stays empty even at width 0.
    EXPECT_EQ(ShortenLabel(QStringLiteral("short.jpg"), metrics, 88), QStringLiteral("short.jpg"));
    EXPECT_EQ(ShortenLabel(QString(), metrics, 0), QString());
    for (int width : {88, 40, 20}) {
        SCOPED_TRACE(width);
        const QString label = ShortenLabel(name, metrics, width);
        EXPECT_TRUE(label.endsWith(QStringLiteral("...")));
        EXPECT_LE(metrics.horizontalAdvance(label), width);
        EXPECT_TRUE(name.startsWith(label.chopped(3)));
        // The longest such label: one more character would not fit.
        const QString longer = name.left(label.size() - 3 + 1) + QStringLiteral("...");
        EXPECT_GT(metrics.horizontalAdvance(longer), width);
    }
    // Nothing fits, not even the dots: the dots alone, and the loop ends.
    EXPECT_EQ(ShortenLabel(name, metrics, 1), QStringLiteral("..."));
    // A negative width gives the same result as width 1.
    EXPECT_EQ(ShortenLabel(name, metrics, -10), QStringLiteral("..."));
}

} // namespace
