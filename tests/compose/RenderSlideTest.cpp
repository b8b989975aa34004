/*
 * Checks, through Google Test, how a slide is composed onto a screen bitmap: where and how large
 * its picture lands, how it is turned, cropped and bordered, how the background colour, hatching
 * or texture is painted, and what the slide reports back in Placement, ChangedArea, the output
 * region and the show's last picture. The RenderSlideTest fixture builds a one-slide show whose
 * size matches the bitmap, so geometry is not rescaled, and writes pictures into a temporary
 * directory. The render helper prefills the bitmap with kPrevious so that untouched pixels can be
 * told apart from painted ones. TextureTest adds texture files on top of the same fixture. Free
 * tests cover the rotation helpers and the placement size limit directly.
 */
#include "compose/RenderSlide.h"

#include "PictureFixtures.h"
#include "compose/CaptionDraw.h"
#include "compose/RotateBitmapUnit.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "platform/PictureDecoding.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Every test colour is fully opaque, because pixel() on a Format_RGB32 image always reads back
// with alpha 0xFF, and comparisons are exact.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kGrey = 0xFF808080u;
// No other constant has this value, so a pixel that still reads kPrevious was left untouched by
// composition.
constexpr QRgb kPrevious = 0xFF123456u; // what the bitmap held before composition

// TColor is 0x00BBGGRR.
TColor tcolor(QRgb rgb) {
    // Red goes into the low byte and blue into the third byte, so tcolor(kBlue) puts 255 at bit 16
    // and leaves red and green at zero.
    return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// Format_RGB32 is used so that pixel() returns exactly the fill colour with full alpha.
QImage solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Four quadrants: red top-left, green top-right, blue bottom-left, yellow bottom-right.
QImage cornerCoded(int w, int h) {
    // The halves are split with w / 2 and h / 2, so on an odd size the middle column or row
    // belongs to the right or bottom quadrant.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            image.setPixel(x, y, bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed));
        }
    return image;
}

// Pixels are compared as hexadecimal strings so that a failure message shows readable colour
// values instead of decimal integers.
std::string hex(QRgb v) {
    return QString::number(v, 16).toStdString();
}

// The macro evaluates its arguments twice, once for the comparison and once for the coordinate
// message, so pass only plain expressions to it.
#define EXPECT_PIXEL(image, x, y, colour)                                                                    \
    EXPECT_EQ(hex((image).pixel((x), (y))), hex(colour)) << "at (" << (x) << ", " << (y) << ")"

// A show with one slide, composed on a screen of the show's size.
class RenderSlideTest : public ::testing::Test {
protected:
    // The grey background with bsClear means that every pixel not covered by a picture or caption
    // reads kGrey. AddToShow returns a non-owning pointer; the show keeps the slide alive for the
    // whole test.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        show = std::make_unique<TSlideShow>();
        show->CurrentSize = QSize(kWidth, kHeight);
        slide = TSlide::AddToShow(std::make_unique<TSlide>(show.get()), *show, 0);
        slide->Background.Color = tcolor(kGrey);
        slide->Background.Brush_Style = bsClear;
    }

    // A failed save is recorded as a non-fatal failure, but the path is returned anyway, so a
    // later load failure follows.
    QString writePicture(const QImage& image, const QString& name = QStringLiteral("picture.png")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // The slide shows picture at (left, top), not centred, in the picture's own size.
    void place(const QImage& picture, int left, int top) {
        // Placement is filled in the order height, width, top, left, each narrowed to 16 bits, so
        // the picture is drawn at its own size with no stretching.
        slide->FileName = writePicture(picture);
        slide->Center = false;
        slide->Placement = {static_cast<std::int16_t>(picture.height()),
                            static_cast<std::int16_t>(picture.width()), static_cast<std::int16_t>(top),
                            static_cast<std::int16_t>(left)};
    }

    // CurrentSize is set to the bitmap's size before every render so that no rescaling takes
    // place. No preloaded stream is passed, so the picture is read from FileName.
    QImage render(int flags = rsDrawAll, QRegion* region = nullptr, int width = kWidth,
                  int height = kHeight) {
        // The slide's geometry is expressed in the bitmap's size: composing does not rescale it.
        show->CurrentSize = QSize(width, height);
        QImage bitmap = solid(width, height, kPrevious);
        slide->RenderSlide(bitmap, nullptr, flags, region);
        return bitmap;
    }

    // The default screen is 160 x 120 pixels.
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    // Pictures and textures are written here; the directory is deleted together with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<TSlideShow> show;
    // Points into the slide list held by show and must not be deleted.
    TSlide* slide = nullptr;
};

// Center is left at its default, and the expected pixels show the picture centred. The bitmap is
// sized 801 x 601 so that both margins come out odd.
TEST_F(RenderSlideTest, CentringTruncatesAnOddMargin) {
    slide->FileName = writePicture(solid(400, 300, kRed));
    slide->Placement = {300, 400, 0, 0};
    show->CurrentSize = QSize(801, 601);
    QImage bitmap = solid(801, 601, kPrevious);
    slide->RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);
    // (801 - 400) x 0.5 = 200.5 and (601 - 300) x 0.5 = 150.5, both cut to whole pixels.
    EXPECT_PIXEL(bitmap, 200, 150, kRed);
    // The last red pixel is at 200 + 400 - 1 and 150 + 300 - 1.
    EXPECT_PIXEL(bitmap, 599, 449, kRed);
    EXPECT_PIXEL(bitmap, 199, 149, kGrey);
    EXPECT_PIXEL(bitmap, 600, 450, kGrey);
    EXPECT_EQ(bitmap.size(), QSize(801, 601));
}

// A 10 x 10 picture is stretched to 40 wide and 20 high at left 50 and top 30, so it fills x
// 50..89 and y 30..49. The four grey checks sit just outside each edge.
TEST_F(RenderSlideTest, PicturePlacedAtItsPlacementAndStretchedToIt) {
    slide->FileName = writePicture(solid(10, 10, kRed));
    slide->Center = false;
    slide->Placement = {20, 40, 30, 50}; // height, width, top, left
    const QImage bitmap = render();
    EXPECT_PIXEL(bitmap, 50, 30, kRed);
    EXPECT_PIXEL(bitmap, 89, 49, kRed);
    EXPECT_PIXEL(bitmap, 49, 30, kGrey);
    EXPECT_PIXEL(bitmap, 90, 49, kGrey);
    EXPECT_PIXEL(bitmap, 89, 50, kGrey);
}

// Each quadrant of the 40 x 20 picture has its own colour, so the corner colours show which way it
// was turned.
TEST_F(RenderSlideTest, EachRotationTurnsTheCornersAsStated) {
    const QImage picture = cornerCoded(40, 20);
    const struct {
        TRotation rotation;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {r0, kRed, kGreen, kBlue, kYellow},
        {r90, kBlue, kRed, kYellow, kGreen}, // clockwise
        {r180, kYellow, kBlue, kGreen, kRed},
        {r270, kGreen, kYellow, kRed, kBlue}, // counter-clockwise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.rotation));
        // place resets Placement to 40 wide and 20 high on every pass, undoing the quarter-turn
        // override from the previous case.
        place(picture, 10, 10);
        slide->Rotation = c.rotation;
        // After a quarter turn the picture is 20 wide and 40 high, so Placement is given that size
        // instead; the corners are then read from Placement's own width and height.
        if (c.rotation == r90 || c.rotation == r270)
            slide->Placement = {40, 20, 10, 10}; // the turned picture's size
        const QImage bitmap = render();
        const int w = slide->Placement.Width;
        const int h = slide->Placement.Height;
        EXPECT_PIXEL(bitmap, 10, 10, c.topLeft);
        EXPECT_PIXEL(bitmap, 10 + w - 1, 10, c.topRight);
        EXPECT_PIXEL(bitmap, 10, 10 + h - 1, c.bottomLeft);
        EXPECT_PIXEL(bitmap, 10 + w - 1, 10 + h - 1, c.bottomRight);
        // The pixel one step past the bottom-right corner checks that the picture does not spill
        // beyond its placement.
        EXPECT_PIXEL(bitmap, 10 + w, 10 + h, kGrey);
    }
}

// A two-pixel strip A B: a clockwise turn puts A above B, a counter-clockwise turn puts B above A,
// and a half turn reverses the pair.
TEST(RotateBitmap, QuarterTurnsOfTwoPixels) {
    QImage ab(2, 1, QImage::Format_RGB32);
    ab.setPixel(0, 0, kRed);   // A
    ab.setPixel(1, 0, kGreen); // B
    const QImage cw = RotateBitmap90(ab);
    ASSERT_EQ(cw.size(), QSize(1, 2));
    EXPECT_EQ(hex(cw.pixel(0, 0)), hex(kRed)); // A on top
    EXPECT_EQ(hex(cw.pixel(0, 1)), hex(kGreen));
    const QImage ccw = RotateBitmap270(ab);
    ASSERT_EQ(ccw.size(), QSize(1, 2));
    EXPECT_EQ(hex(ccw.pixel(0, 0)), hex(kGreen));
    const QImage half = RotateBitmap180(ab);
    EXPECT_EQ(hex(half.pixel(0, 0)), hex(kGreen));
    EXPECT_EQ(hex(half.pixel(1, 0)), hex(kRed));
}

// The expected mappings below, for a 7 x 5 source: clockwise out(x, y) = in(y, 4 - x), so out(0,
// 0) is the source's bottom-left pixel; counter-clockwise out(x, y) = in(6 - y, x); a half turn
// sends in(x, y) to out(6 - x, 4 - y).
TEST(RotateBitmap, EveryPixelLandsWhereTheFormulaSays) {
    // Position-coded; an opaque source gives opaque Format_RGB32, a transparent one keeps its
    // transparency (premultiplied).
    QImage transparent = fixtures::positionCoded(7, 5).convertToFormat(QImage::Format_ARGB32);
    // One fully transparent pixel and one half-transparent pixel test that alpha travels with the
    // pixel through every turn.
    transparent.setPixel(3, 2, qRgba(30, 30, 77, 0));
    transparent.setPixel(5, 1, qRgba(200, 100, 50, 128));
    const struct {
        const char* what;
        QImage source;
        QImage::Format format;
    } cases[] = {
        {"opaque", fixtures::positionCoded(7, 5), QImage::Format_RGB32},
        {"transparent", transparent, QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The source is converted to the expected output format before comparing, so that
        // premultiplied values on both sides match.
        const QImage source = c.source.convertToFormat(c.format);
        const QImage cw = RotateBitmap90(c.source);
        const QImage half = RotateBitmap180(c.source);
        const QImage ccw = RotateBitmap270(c.source);
        ASSERT_EQ(cw.size(), QSize(5, 7));
        ASSERT_EQ(ccw.size(), QSize(5, 7));
        for (const QImage* turned : {&cw, &half, &ccw})
            EXPECT_EQ(turned->format(), c.format);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(hex(cw.pixel(x, y)), hex(source.pixel(y, 4 - x)));
                EXPECT_EQ(hex(ccw.pixel(x, y)), hex(source.pixel(6 - y, x)));
            }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(hex(half.pixel(6 - x, 4 - y)), hex(source.pixel(x, y)));
    }
    // The transparent source pixel (3, 2) should land at clockwise (2, 3), since out(2, 3) = in(3,
    // 4 - 2).
    EXPECT_EQ(qAlpha(RotateBitmap90(transparent).pixel(2, 3)), 0);
    // A null image in gives a null image out.
    EXPECT_TRUE(RotateBitmap90(QImage()).isNull());
}

// For r0 the test expects a null image; for r90 a 3 x 2 picture should come back 2 x 3.
TEST_F(RenderSlideTest, RotatePictureIsNullWithoutRotation) {
    slide->Rotation = r0;
    EXPECT_TRUE(slide->RotatePicture(solid(3, 2, kRed)).isNull());
    slide->Rotation = r90;
    EXPECT_EQ(slide->RotatePicture(solid(3, 2, kRed)).size(), QSize(2, 3));
}

// The expected pixels read PictureCrop as left, top, right, bottom. The placement is exactly the
// crop's 10 x 8 size, so every pixel can be compared with no stretching.
TEST_F(RenderSlideTest, CropKeepsThePartOfThePicture) {
    const QImage picture = fixtures::positionCoded(24, 16);
    place(picture, 5, 5);
    slide->PictureCrop = {10, 4, 20, 12}; // 10 x 8 pixels from (10, 4)
    slide->Placement = {8, 10, 5, 5};
    const QImage bitmap = render();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_PIXEL(bitmap, 5 + x, 5 + y, picture.pixel(10 + x, 4 + y));
    // x 15 is one pixel to the right of the placed crop, which runs from 5 to 14.
    EXPECT_PIXEL(bitmap, 15, 5, kGrey);
}

// From the table: for width 4, left and top keep 4 - 2 = 2 pixels and right and bottom keep 4 / 2
// + 1 = 3; for width 5 both sides keep 3.
TEST_F(RenderSlideTest, BorderIsTheInnerPartOfAPenOnThePictureEdge) {
    // The pen runs along the outermost pixels: left and top keep width - width / 2 pixels of it,
    // right and bottom width / 2 + 1.
    const struct {
        int width;
        int leftTop;
        int rightBottom;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 3}, {5, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        place(solid(40, 30, kWhite), 20, 20);
        slide->BorderWidth = static_cast<std::uint8_t>(c.width);
        slide->BorderColor = tcolor(kBlue);
        const QImage bitmap = render();
        // Row 35 and column 40 run through the middle of the picture placed at (20, 20) with size
        // 40 x 30, so they cross every edge of the border.
        for (int i = 0; i < 40; ++i) {
            const QRgb expected = (i < c.leftTop || i >= 40 - c.rightBottom) ? kBlue : kWhite;
            EXPECT_PIXEL(bitmap, 20 + i, 35, expected);
        }
        for (int i = 0; i < 30; ++i) {
            const QRgb expected = (i < c.leftTop || i >= 30 - c.rightBottom) ? kBlue : kWhite;
            EXPECT_PIXEL(bitmap, 40, 20 + i, expected);
        }
        // The pixels just left and right of the picture are still the background, so the outer
        // half of the pen is not drawn.
        EXPECT_PIXEL(bitmap, 19, 35, kGrey); // nothing outside the picture
        EXPECT_PIXEL(bitmap, 60, 35, kGrey);
    }
}

// Which pixels a hatch brush paints black, from the bitmap's top-left corner.
struct HatchCase {
    TBrushStyle style;
    std::function<bool(int, int)> line;
};

TEST_F(RenderSlideTest, EachBrushStyleDrawsBlackLinesOnTheColourInsideAFrame) {
    // All hatch lines repeat every 8 pixels, counted from the bitmap's top-left corner; horizontal
    // lines fall where y % 8 == 3, for example rows 3, 11 and 19.
    const auto horizontal = [](int, int y) { return y % 8 == 3; };
    const auto vertical = [](int x, int) { return x % 8 == 4; };
    const auto falling = [](int x, int y) { return x % 8 == y % 8; };  // top-left to bottom-right
    const auto rising = [](int x, int y) { return (x + y) % 8 == 7; }; // bottom-left to top-right
    const HatchCase cases[] = {
        {bsClear, [](int, int) { return false; }},
        {bsSolid, [](int, int) { return true; }},
        {bsHorizontal, horizontal},
        {bsVertical, vertical},
        {bsFDiagonal, falling},
        {bsBDiagonal, rising},
        {bsCross, [=](int x, int y) { return horizontal(x, y) || vertical(x, y); }},
        {bsDiagCross, [=](int x, int y) { return falling(x, y) || rising(x, y); }},
    };
    for (const HatchCase& c : cases) {
        SCOPED_TRACE(int(c.style));
        slide->Background.Color = tcolor(kGreen);
        slide->Background.Brush_Style = c.style;
        // A small 40 x 24 bitmap keeps the per-pixel loop short while still covering several hatch
        // periods.
        const QImage bitmap = render(rsDrawAll, nullptr, 40, 24);
        int mismatches = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                // The expectation is that the one-pixel outer frame always shows the plain colour,
                // whatever the hatch.
                const bool frame = x == 0 || y == 0 || x == 39 || y == 23;
                const QRgb expected = !frame && c.line(x, y) ? kBlack : kGreen;
                // Every mismatch is counted, but only the first three are reported, which keeps a
                // broken pattern from flooding the output.
                if (bitmap.pixel(x, y) != expected && ++mismatches <= 3)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << hex(bitmap.pixel(x, y)) << ", not "
                                  << hex(expected);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// Extends the slide fixture with helpers for a background texture file.
class TextureTest : public RenderSlideTest {
protected:
    // A Windows bitmap file holding picture.
    QString writeTexture(const QImage& picture) {
        // Every case writes to the same file name, so each call overwrites the previous texture.
        const QString path = dir.filePath(QStringLiteral("texture.bmp"));
        EXPECT_TRUE(picture.save(path, "BMP"));
        return path;
    }
    // Sets the texture file and switches the texture on, tiled or untiled.
    void useTexture(const QString& path, bool tiled) {
        slide->Background.Texture = path;
        slide->Background.Use_Texture = true;
        slide->Background.Texture_Tiled = tiled;
    }
};

// The tiles start at the bitmap's origin: pixel (16, 10) should equal texture pixel (16 % 3, 10 %
// 2) = (1, 0). A 17 x 11 bitmap ends partway through a tile in both directions.
TEST_F(TextureTest, TiledTextureRepeatsFromTheTopLeft) {
    const QImage texture = fixtures::positionCoded(3, 2);
    useTexture(writeTexture(texture), true);
    const QImage bitmap = render(rsDrawAll, nullptr, 17, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x)
            EXPECT_PIXEL(bitmap, x, y, texture.pixel(x % 3, y % 2));
}

// Centring uses integer halves: a 4 x 3 texture on 10 x 10 starts at ((10 - 4) / 2, (10 - 3) / 2)
// = (3, 3), and a 20 x 14 one at (-5, -2), so the screen cuts it.
TEST_F(TextureTest, UntiledTextureIsDrawnOnceCentred) {
    const struct {
        QSize texture;
        QPoint at; // where its top-left lands on a 10 x 10 bitmap
    } cases[] = {{{4, 3}, {3, 3}}, {{5, 5}, {2, 2}}, {{20, 14}, {-5, -2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture.width());
        const QImage texture = fixtures::positionCoded(c.texture.width(), c.texture.height());
        useTexture(writeTexture(texture), false);
        const QImage bitmap = render(rsDrawAll, nullptr, 10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // t is the texture pixel expected under screen pixel (x, y); outside the texture
                // the grey colour should show.
                const QPoint t = QPoint(x, y) - c.at;
                const bool inside = QRect(QPoint(), c.texture).contains(t);
                EXPECT_PIXEL(bitmap, x, y, inside ? texture.pixel(t) : kGrey);
            }
    }
}

// In each case the grey background colour is expected where the texture would have been drawn.
TEST_F(TextureTest, TextureIsSkippedWhenMissingNotABitmapOrOnAnOverlay) {
    const struct {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"missing", [&] { useTexture(dir.filePath(QStringLiteral("none.bmp")), true); }},
        {"empty name", [&] { useTexture(QString(), true); }},
        {"PNG file",
         [&] {
             const QString png = dir.filePath(QStringLiteral("texture.png"));
             solid(4, 4, kRed).save(png, "PNG");
             useTexture(png, true);
         }},
        {"damaged bitmap",
         [&] {
             const QString path = writeTexture(solid(8, 8, kRed));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Cutting the file down to 40 bytes leaves the bitmap file unreadable while the name
             // and extension stay valid.
             file.resize(40);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        const QImage bitmap = render(rsDrawAll, nullptr, 12, 12);
        EXPECT_PIXEL(bitmap, 5, 5, kGrey);
    }
    // An overlay slide draws no background at all; its background object alone skips the texture.
    useTexture(writeTexture(solid(4, 4, kRed)), true);
    slide->Overlay = true;
    QImage canvas = solid(12, 12, kPrevious);
    QPainter painter(&canvas);
    slide->Background.Draw(painter, 12, 12);
    painter.end();
    EXPECT_PIXEL(canvas, 5, 5, kGrey);
}

// A picture with transparency: the left half fully transparent, the right half opaque, red above
// and green below.
QImage halfTransparent() {
    // Format_ARGB32 keeps the alpha channel, so the left half is transparent white and the right
    // half opaque.
    QImage picture(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, x < 20 ? qRgba(255, 255, 255, 0) : (y < 10 ? kRed : kGreen));
    return picture;
}

// What shows where the picture lies: its colour where it is opaque, what lies beneath it (the
// background's colour or texture, or the previous screen under an overlay) where it is
// transparent, whichever way it is turned and stretched.
TEST_F(TextureTest, TransparentPicturesShowWhatLiesBeneath) {
    const QImage picture = halfTransparent();
    const QImage texture = fixtures::positionCoded(3, 2);
    const QString textureFile = writeTexture(texture);
    const struct {
        const char* what;
        // Only PNG is written by Qt's own writer here; the other formats go through fixture
        // helpers or image plugins.
        std::function<QString()> write; // empty result: this machine cannot write the format
    } formats[] = {
        {"PNG with alpha", [&] { return writePicture(picture, QStringLiteral("alpha.png")); }},
        {"GIF with a transparent colour",
         [&] {
             return fixtures::convertPicture(picture, dir.path(), QStringLiteral("alpha.gif"),
                                             QStringLiteral("gif"));
         }},
        {"ICO with alpha",
         [&] {
             const QString path = dir.filePath(QStringLiteral("alpha.ico"));
             // QImage::save returns false when no writer for the format is available, which leaves
             // the path empty.
             return picture.save(path, "ICO") ? path : QString();
         }},
        {"TIFF with alpha",
         [&] {
             const QString path = dir.filePath(QStringLiteral("alpha.tif"));
             return picture.save(path, "TIFF") ? path : QString();
         }},
        {"Targa with alpha",
         [&] {
             const QString path = dir.filePath(QStringLiteral("alpha.tga"));
             return fixtures::writeFile(path, fixtures::targa(picture, true, false, true)) ? path : QString();
         }},
    };
    // What the picture's transparent pixels are expected to reveal.
    enum class Beneath { Colour, Texture, PreviousScreen };
    // Points of the picture (fractions of its width and height) and what shows there.
    const struct {
        double u, v;
        std::optional<QRgb> colour; // nothing: transparent
    } samples[] = {{0.2, 0.2, {}}, {0.3, 0.8, {}}, {0.7, 0.2, kRed}, {0.8, 0.75, kGreen}};
    // 80 x 40 is the 40 x 20 picture stretched twice.
    const QRect placed(10, 12, 80, 40); // stretched twice; turned a quarter it is 40 x 80

    for (const auto& format : formats) {
        SCOPED_TRACE(format.what);
        const QString file = format.write();
        // Each format must be writable on the machine; an empty path stops this format's case.
        ASSERT_FALSE(file.isEmpty());
        for (Beneath beneath : {Beneath::Colour, Beneath::Texture, Beneath::PreviousScreen})
            for (TRotation rotation : {r0, r90, r180, r270}) {
                SCOPED_TRACE(testing::Message()
                             << "beneath " << int(beneath) << ", rotation " << int(rotation));
                const bool quarter = rotation == r90 || rotation == r270;
                // For a quarter turn the placed rectangle keeps its top-left and swaps width and
                // height, giving 40 x 80.
                const QRect p = quarter ? QRect(placed.topLeft(), placed.size().transposed()) : placed;
                slide->FileName = file;
                slide->Center = false;
                slide->Rotation = rotation;
                slide->Placement = {static_cast<std::int16_t>(p.height()),
                                    static_cast<std::int16_t>(p.width()), static_cast<std::int16_t>(p.top()),
                                    static_cast<std::int16_t>(p.left())};
                slide->Background.Color = tcolor(kBlue);
                slide->Background.Use_Texture = beneath == Beneath::Texture;
                slide->Background.Texture = textureFile;
                slide->Background.Texture_Tiled = true;
                // Only an overlay slide keeps the previous screen, so kPrevious should show
                // through the transparent parts.
                slide->Overlay = beneath == Beneath::PreviousScreen;
                // The show is set to playing so that rendering keeps a last picture for the checks
                // below.
                show->SetPlaying(true);
                const QImage bitmap = render();
                ASSERT_EQ(bitmap.format(), QImage::Format_RGB32);
                // The last picture has the placed size and is expected to match the screen pixel
                // for pixel, with what lies beneath included.
                const QImage last = show->LastPicture();
                ASSERT_EQ(last.size(), p.size());
                EXPECT_EQ(last.format(), QImage::Format_RGB32);
                for (const auto& s : samples) {
                    // Where (u, v) of the picture lands once turned.
                    double x = s.u, y = s.v;
                    if (rotation == r90)
                        x = 1 - s.v, y = s.u;
                    else if (rotation == r180)
                        x = 1 - s.u, y = 1 - s.v;
                    else if (rotation == r270)
                        x = s.v, y = 1 - s.u;
                    // The fractions are truncated to whole pixels; the samples stay away from
                    // quadrant edges, so rounding cannot change the colour.
                    const QPoint at(static_cast<int>(x * p.width()), static_cast<int>(y * p.height()));
                    const QPoint screen = p.topLeft() + at;
                    QRgb expected = s.colour.value_or(kBlue);
                    // The texture is tiled from the screen's origin, so its expected pixel comes
                    // from screen coordinates modulo the 3 x 2 texture size.
                    if (!s.colour && beneath == Beneath::Texture)
                        expected = texture.pixel(screen.x() % 3, screen.y() % 2);
                    else if (!s.colour && beneath == Beneath::PreviousScreen)
                        expected = kPrevious;
                    EXPECT_PIXEL(bitmap, screen.x(), screen.y(), expected);
                    EXPECT_PIXEL(last, at.x(), at.y(), expected); // as it shows on the screen
                }
            }
    }
}

// A picture kept as an opaque picture (a gathered show's JPEG) is exactly what the slide shows
// where the picture lies: its transparent parts over the background, whatever the background
// (colour, hatching, texture), the picture's place (centred or not, turned) and a half-transparent
// edge. A slide that draws nothing beneath its picture gives nothing; an opaque picture comes
// back as it is.
TEST_F(TextureTest, PictureOverBackgroundIsWhatTheSlideShowsWhereThePictureLies) {
    // The half-transparent blue column at x 20 checks that partial alpha blends with the
    // background in the same way in both paths.
    QImage picture = halfTransparent();
    for (int y = 0; y < 20; ++y)
        picture.setPixel(20, y, qRgba(0, 0, 255, 100)); // a half-transparent column
    const QString file = writePicture(picture, QStringLiteral("logo.png"));
    const QString textureFile = writeTexture(fixtures::positionCoded(3, 2));
    const struct {
        const char* what;
        TBrushStyle brush;
        bool texture;
        bool centre;
        TRotation rotation;
    } cases[] = {
        {"colour", bsClear, false, false, r0},
        {"hatching", bsDiagCross, false, false, r0},
        {"texture", bsClear, true, false, r90},
        {"centred on hatching", bsFDiagonal, false, true, r0},
        {"centred on a texture", bsClear, true, true, r270},
    };
    const QSize screen(kWidth, kHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool quarter = c.rotation == r90 || c.rotation == r270;
        const QSize size = quarter ? QSize(40, 80) : QSize(80, 40);
        slide->FileName = file;
        slide->Center = c.centre;
        slide->Rotation = c.rotation;
        slide->Placement = {static_cast<std::int16_t>(size.height()), static_cast<std::int16_t>(size.width()),
                            13, 7};
        slide->Background.Color = tcolor(kYellow);
        slide->Background.Brush_Style = c.brush;
        slide->Background.Use_Texture = c.texture;
        slide->Background.Texture = textureFile;
        slide->Background.Texture_Tiled = true;
        // Only the background and the picture are drawn, so the crop of the shown bitmap holds
        // exactly what lies under and in the picture.
        const QImage shown = render(rsDrawBackground | rsDrawPicture);
        // With loading switched on, the rendered image is expected to keep the picture's alpha
        // channel.
        const TRenderedImage image(*slide, true, nullptr);
        ASSERT_TRUE(image.Bitmap.hasAlphaChannel());
        const QImage over = PictureOverBackground(*slide, image.Bitmap, screen);
        ASSERT_FALSE(over.isNull());
        EXPECT_EQ(over.format(), QImage::Format_RGB32);
        // Centred positions are integer halves of the margins: (160 - 80) / 2 = 40 and (120 - 40)
        // / 2 = 40 unturned, or (60, 20) for the 40 x 80 turned size.
        const QPoint at =
            c.centre ? QPoint((kWidth - size.width()) / 2, (kHeight - size.height()) / 2) : QPoint(7, 13);
        // firstDifference returns an empty string when the two images are identical.
        EXPECT_EQ(fixtures::firstDifference(over, shown.copy(QRect(at, size))), "");
    }

    // Overlay slides and float transitions draw nothing beneath the picture, so there is nothing
    // to flatten it onto and a null image is expected.
    for (const bool overlay : {true, false}) {
        slide->Overlay = overlay;
        slide->Transition.TransitionNumber =
            static_cast<std::uint8_t>(overlay ? FirstFlickerFreeRow() : FirstRowOfType(ttFloat));
        const TRenderedImage image(*slide, true, nullptr);
        EXPECT_TRUE(PictureOverBackground(*slide, image.Bitmap, screen).isNull()) << overlay;
    }
    // A picture without an alpha channel is expected back unchanged.
    const QImage opaque = solid(10, 10, kRed);
    EXPECT_EQ(PictureOverBackground(*slide, opaque, screen), opaque);
}

// The first render stands in for the previous slide: blue everywhere except for a red square at x
// 100..129 and y 60..89.
TEST_F(RenderSlideTest, OverlayAndFloatSlidesKeepThePreviousScreenAroundThePicture) {
    // The predecessor: a blue background with a red picture.
    place(solid(30, 30, kRed), 100, 60);
    slide->Background.Color = tcolor(kBlue);
    QImage bitmap = solid(kWidth, kHeight, kPrevious);
    slide->RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);
    const QImage predecessor = bitmap;

    const struct {
        const char* what;
        bool overlay;
        int transition;
        bool keepsPrevious;
    } cases[] = {
        {"overlay", true, FirstFlickerFreeRow(), true},
        {"float", false, FirstRowOfType(ttFloat), true},
        {"plain", false, FirstFlickerFreeRow(), false},
    };
    // (110, 70) lies under the old red square and (5, 5) under the old blue background, and the
    // new green picture covers neither point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bitmap is restored to the predecessor on every pass, so each case starts from the
        // same screen.
        bitmap = predecessor;
        place(solid(20, 20, kGreen), 10, 10);
        slide->Background.Color = tcolor(kYellow);
        slide->Overlay = c.overlay;
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(c.transition);
        slide->RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);
        EXPECT_PIXEL(bitmap, 15, 15, kGreen);
        EXPECT_PIXEL(bitmap, 110, 70, c.keepsPrevious ? kRed : kYellow);
        EXPECT_PIXEL(bitmap, 5, 5, c.keepsPrevious ? kBlue : kYellow);
    }
}

// A spacer with a flicker-free transition is expected to leave both the bitmap and ChangedArea
// exactly as they were.
TEST_F(RenderSlideTest, SpacerThatDoesNotZoomLeavesTheBitmapUntouched) {
    slide->Spacer = true;
    slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstFlickerFreeRow());
    slide->ChangedArea = {1, 2, 3, 4};
    const QImage bitmap = render();
    EXPECT_EQ(bitmap, solid(kWidth, kHeight, kPrevious));
    EXPECT_EQ(slide->ChangedArea, (TRect{1, 2, 3, 4}));

    // A Zoom spacer is displayable: it gets its background.
    slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstZoomRow());
    EXPECT_PIXEL(render(), 5, 5, kGrey);
}

// With no picture file, the bitmap is expected to be all background and ChangedArea to be copied
// from ScreenCrop.
TEST_F(RenderSlideTest, BlankSlideShowsItsBackgroundAndTheScreenCrop) {
    slide->ScreenCrop = {10, 20, 30, 40};
    const QImage bitmap = render();
    EXPECT_EQ(bitmap, solid(kWidth, kHeight, kGrey));
    EXPECT_EQ(slide->ChangedArea, (TRect{10, 20, 30, 40}));
}

// With CropToImage set, ChangedArea is read as left, top, right, bottom: 40 + 30 = 70 and 50 + 20
// = 70. The region is the picture's rectangle.
TEST_F(RenderSlideTest, ChangedAreaFollowsCropToImage) {
    place(solid(30, 20, kRed), 40, 50);
    slide->CropToImage = true;
    QRegion region;
    render(rsDrawAll, &region);
    EXPECT_EQ(slide->ChangedArea, (TRect{40, 50, 70, 70}));
    EXPECT_EQ(region, QRegion(40, 50, 30, 20));
}

// Without rsDrawPicture the picture is still placed: centring 30 x 20 on 160 x 120 gives left (160
// - 30) / 2 = 65 and top (120 - 20) / 2 = 50.
TEST_F(RenderSlideTest, WithoutPictureFlagThePlacementIsReportedAndNothingIsLoaded) {
    place(solid(30, 20, kRed), 40, 50);
    slide->Center = true;
    QRegion region;
    const QImage bitmap = render(rsDrawCaptions, &region);
    EXPECT_EQ(bitmap, solid(kWidth, kHeight, kPrevious)); // no background, no picture
    EXPECT_EQ(slide->Placement, (TPlacement{20, 30, 50, 65}));
    EXPECT_TRUE(region.isEmpty());

    // The file need not even exist.
    slide->FileName = dir.filePath(QStringLiteral("gone.png"));
    slide->CropToImage = true;
    render(rsDrawCaptions);
    EXPECT_EQ(slide->Placement, (TPlacement{20, 30, 50, 65}));
    EXPECT_EQ(slide->ChangedArea, (TRect{65, 50, 95, 70}));
}

// For every failure the test expects the same result: grey where the picture would be, the caption
// still drawn, CropToImage cleared, ChangedArea taken from ScreenCrop, and the show's last picture
// cleared.
TEST_F(RenderSlideTest, PicturesThatDoNotLoadAreLeftOut) {
    const struct {
        const char* what;
        std::function<QString()> file;
    } cases[] = {
        {"missing file", [&] { return dir.filePath(QStringLiteral("missing.png")); }},
        {"not a picture",
         [&] {
             const QString path = dir.filePath(QStringLiteral("garbage.png"));
             // 500 bytes of 'x' carry a .png name but no valid picture data.
             fixtures::writeFile(path, QByteArray(500, 'x'));
             return path;
         }},
        {"truncated PNG",
         [&] {
             const QString path = writePicture(fixtures::positionCoded(20, 10), QStringLiteral("cut.png"));
             QFile f(path);
             f.open(QIODevice::ReadWrite);
             // Halving the file keeps a valid PNG header while cutting the image data short.
             f.resize(f.size() / 2);
             return path;
         }},
        {"unknown extension", [&] { return writePicture(solid(5, 5, kRed), QStringLiteral("picture.xyz")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(solid(30, 20, kRed), 40, 50);
        slide->FileName = c.file();
        slide->CropToImage = true;
        slide->ScreenCrop = {1, 1, 5, 5};
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = {QStringLiteral("still here")};
        // White text on a white box makes the box's pixels read white whatever glyphs land there.
        caption->BackColor = tcolor(kWhite);
        caption->Font.Color = tcolor(kWhite);
        slide->Captions.clear();
        slide->Captions.push_back(std::move(caption));
        show->SetPlaying(true);
        // A non-null last picture is set beforehand, so the check below shows that a failed load
        // clears it.
        show->SetLastPicture(solid(2, 2, kRed));
        const QImage bitmap = render();
        EXPECT_PIXEL(bitmap, 50, 60, kGrey);
        EXPECT_PIXEL(bitmap, 2, 2, kWhite); // the caption is drawn
        EXPECT_FALSE(slide->CropToImage);
        EXPECT_EQ(slide->ChangedArea, (TRect{1, 1, 5, 5}));
        EXPECT_TRUE(show->LastPicture().isNull());
    }
}

// Each case gives the expected on-screen rectangle of the red picture; the count of red pixels
// must equal its area.
TEST_F(RenderSlideTest, PlacementsFromAnywhereInTheFileRange) {
    const struct {
        TPlacement placement; // height, width, top, left
        QRect expected;       // the part of the picture on the screen; empty for none
    } cases[] = {
        {{20, 0, 10, 10}, {}},
        {{0, 20, 10, 10}, {}},
        {{-20, 30, 10, 10}, {}},
        {{20, -30, 10, 10}, {}},
        // Larger than the screen: stretched to the placement, cut by the screen's edges.
        {{kMaxPictureSide, 80, 0, 20}, {20, 0, 80, kHeight}},
        {{400, 600, -100, -200}, {0, 0, kWidth, kHeight}},
        // Beyond what a picture may hold: left out.
        {{kMaxPictureSide + 1, 80, 0, 20}, {}},
        {{32767, 32767, 0, 0}, {}},
        // Anywhere on the 16-bit range of positions.
        {{20, 30, 32767, 32767}, {}},
        {{20, 30, -32768, -32768}, {}},
    };
    for (const auto& c : cases) {
        // Printed as width x height, the reverse of TPlacement's field order.
        SCOPED_TRACE(testing::Message() << c.placement.Width << " x " << c.placement.Height);
        place(solid(50, 40, kRed), 0, 0);
        slide->Placement = c.placement;
        slide->CropToImage = true;
        const QImage bitmap = render();
        EXPECT_EQ(bitmap.size(), QSize(kWidth, kHeight));
        int red = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                red += bitmap.pixel(x, y) == kRed;
        EXPECT_EQ(red, c.expected.width() * c.expected.height());
        if (!c.expected.isEmpty()) {
            EXPECT_PIXEL(bitmap, c.expected.left(), c.expected.top(), kRed);
            EXPECT_PIXEL(bitmap, c.expected.right(), c.expected.bottom(), kRed);
        }
    }
}

// boundHeight is the tallest placement that kMaxPictureSide columns can have while staying within
// kMaxPicturePixels, using integer division.
TEST(PlacedPictureSize, IsThePlacementUnlessItIsBeyondThePictureLimits) {
    // The most pixels a placement kMaxPictureSide wide may have.
    const int boundHeight = static_cast<int>(kMaxPicturePixels / kMaxPictureSide);
    // Makes sure the largest size a show file can store really does exceed the pixel limit, so
    // that case is expected to be rejected.
    static_assert(std::int64_t{32767} * 32767 > kMaxPicturePixels);
    const struct {
        const char* what;
        int width, height;
        bool placed;
    } cases[] = {
        {"smaller than a 1024 x 768 screen", 100, 50, true},
        {"the screen's size", 1024, 768, true},
        {"twice the screen", 2048, 1536, true},
        {"a 4:1 panorama", 3072, 768, true},
        {"one pixel", 1, 1, true},
        {"the longest side", kMaxPictureSide, 1, true},
        {"one past the longest side", kMaxPictureSide + 1, 1, false},
        {"the most pixels", kMaxPictureSide, boundHeight, true},
        {"one row past the most pixels", kMaxPictureSide, boundHeight + 1, false},
        {"the largest a show file holds", 32767, 32767, false},
        {"no width", 0, 10, false},
        {"negative height", 10, -1, false},
        {"negative both", -32768, -32768, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A rejected size is expected as an empty QSize rather than a clamped one.
        EXPECT_EQ(placedPictureSize(c.width, c.height), c.placed ? QSize(c.width, c.height) : QSize());
    }
}

// The picture is stretched to its placement whatever its size; the screen only cuts it.
TEST_F(RenderSlideTest, PictureIsStretchedToItsPlacementWhateverItsSize) {
    // One row more than kMaxPictureSide columns may have within the pixel limit.
    const int pastTheBound = static_cast<int>(kMaxPicturePixels / kMaxPictureSide) + 1;
    const struct {
        const char* what;
        TPlacement placement; // height, width, top, left
        bool center;
        QRect expected; // where the picture lies; empty for none
    } cases[] = {
        {"smaller", {60, 80, 20, 10}, false, {10, 20, 80, 60}},
        {"the screen's size", {kHeight, kWidth, 0, 0}, false, {0, 0, kWidth, kHeight}},
        {"twice the screen", {2 * kHeight, 2 * kWidth, 0, 0}, false, {0, 0, 2 * kWidth, 2 * kHeight}},
        {"twice the screen, centred", {2 * kHeight, 2 * kWidth, 0, 0}, true, {-80, -60, 320, 240}},
        {"a 4:1 panorama, centred", {kHeight, 4 * kHeight, 0, 0}, true, {-160, 0, 480, kHeight}},
        {"a 4:1 panorama, tall", {4 * kWidth, kWidth, -10, 0}, false, {0, -10, kWidth, 4 * kWidth}},
        {"one past the bound", {static_cast<std::int16_t>(pastTheBound), kMaxPictureSide, 0, 0}, false, {}},
        {"no area", {0, kWidth, 0, 0}, false, {}},
    };
    const QImage picture = cornerCoded(40, 30);
    // The colour the stretched picture has at (x, y) of the screen, or nothing where smooth
    // stretching blends two quadrants or the edge.
    const auto stretched = [&](const QRect& p, int x, int y) -> std::optional<QRgb> {
        const double u = (x - p.left() + 0.5) / p.width();
        const double v = (y - p.top() + 0.5) / p.height();
        const auto near = [](double t) { return std::abs(t - 0.5) < 0.05 || t < 0.05 || t > 0.95; };
        if (near(u) || near(v))
            return std::nullopt;
        return picture.pixel(static_cast<int>(u * picture.width()), static_cast<int>(v * picture.height()));
    };
    // Playing keeps the last picture, whose size is checked for every placement.
    show->SetPlaying(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        place(picture, 0, 0);
        slide->Placement = c.placement;
        slide->Center = c.center;
        slide->CropToImage = true;
        slide->ScreenCrop = {1, 2, 3, 4};
        const QImage bitmap = render();
        ASSERT_EQ(bitmap.size(), QSize(kWidth, kHeight));
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(show->LastPicture().isNull());
            EXPECT_FALSE(slide->CropToImage);
            EXPECT_EQ(slide->ChangedArea, (TRect{1, 2, 3, 4}));
        } else {
            // The last picture has the full placed size even where the screen cuts it, for example
            // 320 x 240.
            EXPECT_EQ(show->LastPicture().size(), c.expected.size());
            // ChangedArea's right and bottom are exclusive: left plus width and top plus height.
            EXPECT_EQ(slide->ChangedArea,
                      (TRect{c.expected.left(), c.expected.top(), c.expected.left() + c.expected.width(),
                             c.expected.top() + c.expected.height()}));
        }
        int mismatches = 0;
        // Only every third pixel is sampled, which is enough to catch a misplaced or missing
        // quadrant.
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3) {
                std::optional<QRgb> expected = kGrey;
                if (c.expected.contains(x, y))
                    expected = stretched(c.expected, x, y);
                if (expected && bitmap.pixel(x, y) != *expected && ++mismatches <= 3)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << hex(bitmap.pixel(x, y)) << ", not "
                                  << hex(*expected);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// The expected figures fit this rule: pan left or none widens the canvas to the content's right
// edge plus its left margin, 1000 + 100 = 1100. Pan right moves the content so that its left
// margin equals its right margin; for content at -50..150 that margin is 1024 - 150 = 874, so the
// canvas is 874 + 200 + 874 = 1948. The canvas is never narrower than the screen, so in the first
// right case 24 + 900 + 24 = 948 stays 1024. Up and down apply the same rule to heights.
TEST_F(RenderSlideTest, PanCanvasGrowsToTheContentInTheDirectionOfTravel) {
    const struct {
        TTEEffectDirection direction;
        QRect picture;    // placed on a 1024 x 200 screen
        QSize canvas;     // the bitmap afterwards
        QPoint pictureAt; // where the picture is drawn on it
    } cases[] = {
        // Content from 100 to 1000 of 1024: Pan left needs 1000 + 100 pixels.
        {tedLeft, {100, 10, 900, 50}, {1100, 200}, {100, 10}},
        {tedNone, {100, 10, 900, 50}, {1100, 200}, {100, 10}},
        // Pan right: equal margins on both sides of the content (24 each), moved to the left.
        {tedRight, {100, 10, 900, 50}, {1024, 200}, {24, 10}},
        {tedRight, {-50, 10, 200, 50}, {1948, 200}, {874, 10}},
        // Pan down and up work on the heights.
        {tedDown, {10, 120, 50, 70}, {1024, 200}, {10, 10}},
        {tedUp, {10, 120, 50, 70}, {1024, 310}, {10, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        place(solid(c.picture.width(), c.picture.height(), kRed), c.picture.left(), c.picture.top());
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(ttPan));
        slide->Transition.Direction = c.direction;
        const QImage bitmap = render(rsDrawAll, nullptr, 1024, 200);
        EXPECT_EQ(bitmap.size(), c.canvas);
        EXPECT_PIXEL(bitmap, c.pictureAt.x(), c.pictureAt.y(), kRed);
        EXPECT_PIXEL(bitmap, c.pictureAt.x() + c.picture.width() - 1,
                     c.pictureAt.y() + c.picture.height() - 1, kRed);
        // The pixel left of the picture is checked only when there is one on the canvas.
        if (c.pictureAt.x() > 0) {
            EXPECT_PIXEL(bitmap, c.pictureAt.x() - 1, c.pictureAt.y(), kGrey);
        }
        // The bottom-right pixel lies on any part the canvas grew by, so it should carry the
        // background.
        EXPECT_PIXEL(bitmap, bitmap.width() - 1, bitmap.height() - 1, kGrey); // background on the new part
    }
}

// A picture and a caption at the most negative 16-bit position would ask for an enormous canvas.
// In every direction the test expects it to stay between the screen size and kMaxPanCanvasFactor
// times it.
TEST_F(RenderSlideTest, PanCanvasIsBoundedWhateverThePlacements) {
    place(solid(20, 20, kRed), 0, 0);
    slide->Placement = {20, 20, 0, -32768};
    auto caption = std::make_unique<TSlideCaption>();
    caption->Lines = {QStringLiteral("far away")};
    caption->CaptionLeft = -32768;
    caption->CaptionTop = -32768;
    slide->Captions.push_back(std::move(caption));
    slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(ttPan));
    for (TTEEffectDirection d : {tedRight, tedDown, tedLeft, tedUp}) {
        SCOPED_TRACE(int(d));
        slide->Transition.Direction = d;
        const QImage bitmap = render();
        EXPECT_LE(bitmap.width(), kWidth * kMaxPanCanvasFactor);
        EXPECT_LE(bitmap.height(), kHeight * kMaxPanCanvasFactor);
        EXPECT_GE(bitmap.width(), kWidth);
        EXPECT_GE(bitmap.height(), kHeight);
    }
}

// The show is not playing on the first render, and the picture is not drawn on the second, so
// neither should keep a last picture; only the third does.
TEST_F(RenderSlideTest, LastPictureIsKeptOnlyWhilePlayingAndDrawingThePicture) {
    place(solid(30, 20, kRed), 10, 10);
    slide->BorderWidth = 1;
    slide->BorderColor = tcolor(kBlue);

    render();
    EXPECT_TRUE(show->LastPicture().isNull());

    show->SetPlaying(true);
    render(rsDrawCaptions);
    EXPECT_TRUE(show->LastPicture().isNull());

    render();
    const QImage last = show->LastPicture();
    ASSERT_EQ(last.size(), QSize(30, 20));
    // The corner pixel is the one-pixel blue border, so the last picture is kept after the border
    // is drawn.
    EXPECT_EQ(hex(last.pixel(0, 0)), hex(kBlue)); // the placed picture, bordered
    EXPECT_EQ(hex(last.pixel(5, 5)), hex(kRed));
}

// The file holds a red picture while the stream holds a green one, so green on screen shows that
// the stream was read.
TEST_F(RenderSlideTest, PreloadedStreamIsUsedInsteadOfTheFile) {
    place(solid(30, 20, kRed), 10, 10);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(30, 20, kGreen).save(&buffer, "PNG");
    buffer.close();
    // The buffer is reopened read-only so that reading starts from the first byte.
    buffer.open(QIODevice::ReadOnly);
    QImage bitmap = solid(kWidth, kHeight, kPrevious);
    slide->RenderSlide(bitmap, &buffer, rsDrawAll, nullptr);
    EXPECT_PIXEL(bitmap, 15, 15, kGreen);
}

// A transparent ARGB32 bitmap should come back converted to Format_RGB32 and filled with the grey
// background.
TEST_F(RenderSlideTest, BitmapOfAnotherFormatIsComposedAsRgb32) {
    show->CurrentSize = QSize(20, 10);
    QImage bitmap(20, 10, QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    slide->RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    EXPECT_PIXEL(bitmap, 3, 3, kGrey);
}

// Without loading, the file is never opened, and the bitmap is expected to be Placement's width x
// height with no swap for the r90 turn.
TEST_F(RenderSlideTest, RenderedImageWithoutLoadingIsABlankOfThePlacedSize) {
    slide->FileName = dir.filePath(QStringLiteral("never-read.png"));
    slide->Placement = {30, 40, 0, 0};
    slide->Rotation = r90;
    const TRenderedImage image(*slide, false, nullptr);
    EXPECT_EQ(image.Bitmap.size(), QSize(40, 30));
    EXPECT_EQ(image.FileName, slide->FileName);
}

} // namespace

namespace {

// Placement is 20 wide and 40 high, a turned 20 x 40; the expected frame is drawn 40 x 20 from the
// top-left, so (10, 30) is outside it and reads grey.
TEST_F(RenderSlideTest, VideoClipFrameIsStretchedButNotTurned) {
    // A clip's first frame stands for it: it is stretched to the turned size but not turned.
    const QString clip = dir.filePath(QStringLiteral("clip.avi"));
    // ffmpeg must be on the path: it writes one second of a solid 40 x 20 colour at 5 frames a
    // second as uncompressed video.
    ASSERT_TRUE(fixtures::run(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-f", "lavfi", "-i", "color=c=0xFF0000:size=40x20:rate=5", "-t",
                               "1", "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-y", clip}));
    slide->FileName = clip;
    slide->Center = false;
    slide->Rotation = r90;
    slide->Placement = {40, 20, 0, 0}; // height, width, top, left: a turned 20 x 40
    show->SetPlaying(true);
    const QImage bitmap = render();
    EXPECT_EQ(show->LastPicture().size(), QSize(40, 20));
    // A colour tolerance is used instead of an exact value, because the decoder converts the
    // frame's colours.
    const QRgb corner = bitmap.pixel(39, 19); // red, give or take the decoder's colour conversion
    EXPECT_GT(qRed(corner), 240);
    EXPECT_LT(qGreen(corner) + qBlue(corner), 20);
    EXPECT_PIXEL(bitmap, 10, 30, kGrey);
}

} // namespace

namespace {

// The show is designed at 80 x 60 and drawn on 160 x 120, so every coordinate doubles. The picture
// at (10, 5) sized 20 x 10 becomes {20, 40, 10, 20}, ScreenCrop {4, 6, 24, 16} becomes {8, 12, 48,
// 32}, the font size 12 becomes 24, and the caption moves to (80, 60).
TEST_F(RenderSlideTest, GeometryIsRescaledFromTheShowsSizeToTheBitmaps) {
    place(solid(20, 10, kRed), 10, 5);
    slide->ScreenCrop = {4, 6, 24, 16};
    auto caption = std::make_unique<TSlideCaption>();
    caption->Lines = {QStringLiteral("scaled")};
    caption->Font.Size = 12;
    caption->Font.Color = caption->BackColor = tcolor(kWhite);
    caption->CaptionLeft = 40;
    caption->CaptionTop = 30;
    slide->Captions.push_back(std::move(caption));
    show->CurrentSize = QSize(kWidth / 2, kHeight / 2); // designed at half the bitmap's size
    QImage bitmap = solid(kWidth, kHeight, kPrevious);
    slide->RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);
    // The expectations show that composing writes the rescaled values back into the slide itself,
    // not only onto the bitmap.
    EXPECT_EQ(slide->Placement, (TPlacement{20, 40, 10, 20}));
    EXPECT_EQ(slide->ChangedArea, (TRect{8, 12, 48, 32}));
    EXPECT_EQ(slide->Captions[0]->Font.Size, 24);
    EXPECT_PIXEL(bitmap, 20, 10, kRed);
    EXPECT_PIXEL(bitmap, 59, 29, kRed);
    // x 60 is one pixel past the doubled picture, which spans x 20..59.
    EXPECT_PIXEL(bitmap, 60, 29, kGrey);
    EXPECT_PIXEL(bitmap, 80, 60, kWhite); // the caption box from (40, 30) x 2
    EXPECT_PIXEL(bitmap, 79, 59, kGrey);
}

} // namespace
