// lvtool render, run as the outside checks run it: a separate process on the offscreen platform
// with the screen pinned by tests/data/screen-1024x768.json.

#include "model/Slide.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "showfile/ShowFile.h"

#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

namespace {

const TShowScreen kPinned{QSize(1024, 768), 96, 96};
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kGreen = 0xFF00FF00u;

std::string hex(QRgb v) {
    return QString::number(v, 16).toStdString();
}

using lvtest::ToolRun;

ToolRun render(const QStringList& args) {
    return lvtest::runLvTool(QStringList{QStringLiteral("render")} + args);
}

class LvToolRender : public ::testing::Test {
protected:
    // A show for the pinned screen: a blue background from the style sheet; slide 0 a centred
    // 100 x 50 red picture, slide 1 a blank slide with its own green background.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString picture = dir.filePath(QStringLiteral("red.png"));
        QImage red(100, 50, QImage::Format_RGB32);
        red.fill(kRed);
        ASSERT_TRUE(red.save(picture, "PNG"));
        TSlideShow show;
        show.CurrentSize = kPinned.Size;
        show.StyleSheet.Background.Color = 0xFF0000; // blue as 0x00BBGGRR
        auto first = std::make_unique<TSlide>(&show);
        first->FileName = picture;
        first->Placement = {50, 100, 0, 0};
        first->Style_Sheet_Options.Include(ssBackground);
        TSlide::AddToShow(std::move(first), show, 0);
        auto second = std::make_unique<TSlide>(&show);
        second->Background.Color = 0x00FF00;
        TSlide::AddToShow(std::move(second), show, 1);
        showFile = dir.filePath(QStringLiteral("show.sho"));
        ASSERT_TRUE(WriteShowFile(show, showFile, false, kPinned).Ok());
    }
    QTemporaryDir dir;
    QString showFile;
};

TEST_F(LvToolRender, WritesTheComposedSlideAtTheScreenSize) {
    const QString out = dir.filePath(QStringLiteral("slide0.png"));
    const ToolRun run = render({showFile, QStringLiteral("0"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    // Centred: ((1024 - 100) x 0.5, (768 - 50) x 0.5) = (462, 359).
    EXPECT_EQ(hex(image.pixel(462, 359)), hex(kRed));
    EXPECT_EQ(hex(image.pixel(561, 408)), hex(kRed));
    EXPECT_EQ(hex(image.pixel(461, 359)), hex(kBlue));
    EXPECT_EQ(hex(image.pixel(0, 0)), hex(kBlue));

    const QString blank = dir.filePath(QStringLiteral("slide1.png"));
    ASSERT_EQ(render({showFile, QStringLiteral("1"), blank}).exitCode, 0);
    EXPECT_EQ(hex(QImage(blank).pixel(512, 384)), hex(kGreen));
}

// A missing picture is drawn as nothing over the slide's background, and named on stderr.
TEST_F(LvToolRender, AMissingPictureIsNamedInAWarning) {
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(QFile::remove(picture));
    const QString out = dir.filePath(QStringLiteral("slide0.png"));
    const ToolRun run = render({showFile, QStringLiteral("0"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("warning")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(picture.toUtf8())) << run.err.toStdString();
    EXPECT_EQ(hex(QImage(out).pixel(0, 0)), hex(kBlue));
    // Slide 1 has no picture: no warning.
    const ToolRun blank = render({showFile, QStringLiteral("1"), out});
    ASSERT_EQ(blank.exitCode, 0);
    EXPECT_TRUE(blank.err.isEmpty()) << blank.err.toStdString();
}

TEST_F(LvToolRender, BadArgumentsAndFiles) {
    const QString out = dir.filePath(QStringLiteral("out.png"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.sho"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{showFile, QStringLiteral("0")}, 2},
        {{showFile, QStringLiteral("0"), out, QStringLiteral("extra")}, 2},
        {{showFile, QStringLiteral("first"), out}, 2},
        {{showFile, QStringLiteral("2"), out}, 1},
        {{showFile, QStringLiteral("-1"), out}, 1},
        {{dir.filePath(QStringLiteral("missing.sho")), QStringLiteral("0"), out}, 1},
        {{garbage, QStringLiteral("0"), out}, 1},
        {{showFile, QStringLiteral("0"), dir.filePath(QStringLiteral("no/such/folder/out.png"))}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = render(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
}

// A panorama twice the screen's width: a 400 x 150 picture of four bands (red, green, yellow,
// cyan) placed at 2048 x 768 on the 1024 x 768 screen, over a blue background. Slide 0 centres
// it; slide 1 puts it at (0, 0) with a Pan transition travelling left.
TEST(LvToolRenderPanorama, APictureLargerThanTheScreenIsStretchedToItsPlacement) {
    constexpr QRgb kYellow = 0xFFFFFF00u;
    constexpr QRgb kCyan = 0xFF00FFFFu;
    const QRgb bands[] = {kRed, kGreen, kYellow, kCyan};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(400, 150, QImage::Format_RGB32);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 150; ++y)
            picture.setPixel(x, y, bands[x / 100]);
    const QString pictureFile = dir.filePath(QStringLiteral("panorama.png"));
    ASSERT_TRUE(picture.save(pictureFile, "PNG"));

    TSlideShow show;
    show.CurrentSize = kPinned.Size;
    show.StyleSheet.Background.Color = 0xFF0000; // blue as 0x00BBGGRR
    for (int index = 0; index < 2; ++index) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = pictureFile;
        slide->Placement = {768, 2048, 0, 0};
        slide->Center = index == 0;
        slide->Style_Sheet_Options.Include(ssBackground);
        if (index == 1) {
            slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(ttPan));
            slide->Transition.Direction = tedLeft;
        }
        TSlide::AddToShow(std::move(slide), show, index);
    }
    const QString showFile = dir.filePath(QStringLiteral("panorama.sho"));
    ASSERT_TRUE(WriteShowFile(show, showFile, false, kPinned).Ok());

    // Centred: it starts at ((1024 - 2048) x 0.5, 0) = (-512, 0), so the screen shows the second
    // and third bands, each 512 pixels wide and from the top edge to the bottom edge (samples
    // keep clear of the band edges, which smooth stretching blends).
    const QString centred = dir.filePath(QStringLiteral("centred.png"));
    ToolRun run = render({showFile, QStringLiteral("0"), centred});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QImage image(centred);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    for (int y : {0, 384, 767}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(hex(image.pixel(12, y)), hex(kGreen));
        EXPECT_EQ(hex(image.pixel(256, y)), hex(kGreen));
        EXPECT_EQ(hex(image.pixel(500, y)), hex(kGreen));
        EXPECT_EQ(hex(image.pixel(524, y)), hex(kYellow));
        EXPECT_EQ(hex(image.pixel(768, y)), hex(kYellow));
        EXPECT_EQ(hex(image.pixel(1011, y)), hex(kYellow));
    }

    // The Pan canvas holds the whole picture: 2048 pixels wide, each band 512 of them.
    const QString panned = dir.filePath(QStringLiteral("pan.png"));
    run = render({showFile, QStringLiteral("1"), panned});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    image = QImage(panned);
    ASSERT_EQ(image.size(), QSize(2048, 768));
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        for (int y : {0, 767}) {
            EXPECT_EQ(hex(image.pixel(band * 512 + 12, y)), hex(bands[band]));
            EXPECT_EQ(hex(image.pixel(band * 512 + 499, y)), hex(bands[band]));
        }
    }
}

} // namespace
