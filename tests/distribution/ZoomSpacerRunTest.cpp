// A zoom spacer zooms, wherever the show goes: the player's screen, the video and the web page
// each show what `lvtool fx --row 170` draws for the same zoom, and not the picture before it.
// Every side runs as a separate lvtool process on the pinned 1024 x 768 screen.

#include "support/PictureFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using lvtest::ToolRun;

constexpr QSize kScreen(1024, 768);
// The zoom rectangle in the picture as the player shows it (screen pixels): its middle quarter.
constexpr int kZoomX = 256, kZoomY = 192, kZoomWidth = 512;
constexpr int kZoomMs = 1000;

// A picture for the whole screen: red runs with x, green with y, and a blue checkerboard of
// 128 x 96 squares, so that a zoomed part looks nothing like the whole.
QImage screenPicture() {
    QImage picture(kScreen, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 1023, y * 255 / 767, (x / 128 + y / 96) % 2 ? 200 : 40));
    return picture;
}

// The mean difference of red, green and blue over two pictures of one size (255 when they differ
// in size).
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// The show: the picture over the whole screen (520 ms, brought in by the cut), a spacer that
// zooms into it for 1000 ms and stays 1500 ms, then a grey picture.
class ZoomSpacerRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        picture = screenPicture();
        ASSERT_TRUE(picture.save(path("picture.png")));
        QImage grey(kScreen, QImage::Format_RGB32);
        grey.fill(0xFF808080u);
        ASSERT_TRUE(grey.save(path("grey.png")));
        const ToolRun add = lvtest::runLvTool(
            {"show", "add", show, path("picture.png"), path("picture.png"), path("grey.png")});
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
        const ToolRun set = lvtest::runLvTool(
            {"show", "set", show, "slides.0.Placement.Left=0", "slides.0.Placement.Top=0",
             "slides.0.Placement.Width=1024", "slides.0.Placement.Height=768", "slides.0.Additional_Time=520",
             "slides.1.Spacer=True", "slides.1.FileName=", "slides.1.transition.TransitionNumber=170",
             QStringLiteral("slides.1.transition.Milliseconds=%1").arg(kZoomMs),
             "slides.1.Additional_Time=1500", QStringLiteral("slides.1.ZoomTarget=%1").arg(kZoomWidth),
             QStringLiteral("slides.1.ZoomOrigin.X=%1").arg(kZoomX),
             QStringLiteral("slides.1.ZoomOrigin.Y=%1").arg(kZoomY), "slides.2.Additional_Time=300"});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }

    // lvtool fx's frames of the zoom into `from` (saved in folder), at 25 frames a second.
    std::vector<QImage> fxFrames(const QImage& from, QPoint origin, int width, const QString& folder) {
        const QString file = path(folder + "-from.png");
        EXPECT_TRUE(from.save(file));
        const ToolRun fx =
            lvtest::runLvTool({"fx", "--row", "170", "--from", file, "--to", file, "--out", path(folder),
                               "--ms", QString::number(kZoomMs), "--fps", "25", "--zoom",
                               QStringLiteral("%1,%2,%3").arg(origin.x()).arg(origin.y()).arg(width)});
        EXPECT_EQ(fx.exitCode, 0) << fx.err.toStdString();
        std::vector<QImage> frames;
        for (const QString& name : QDir(path(folder)).entryList({"frame-*.png"}, QDir::Files, QDir::Name))
            frames.push_back(QImage(path(folder + "/" + name)).convertToFormat(QImage::Format_RGB32));
        return frames;
    }

    QTemporaryDir dir;
    QString show = path("zoom.sho");
    QImage picture;
};

// The player: while the spacer is on screen, after its zoom, the screen shows the zoom's last
// step, exactly as lvtool fx draws it (it showed black).
TEST_F(ZoomSpacerRun, ThePlayerShowsTheZoomedPicture) {
    const ToolRun play = lvtest::runLvTool({"play", show, "--picture", "1", path("spacer.png")});
    ASSERT_EQ(play.exitCode, 0) << play.err.toStdString();
    const QImage shown = QImage(path("spacer.png")).convertToFormat(QImage::Format_RGB32);
    const std::vector<QImage> fx = fxFrames(picture, {kZoomX, kZoomY}, kZoomWidth, "fx-player");
    ASSERT_GT(fx.size(), 10u);
    EXPECT_GT(meanDifference(shown, picture), 20) << "the spacer shows the picture before it unchanged";
    EXPECT_EQ(fixtures::firstDifference(shown, fx.back()), "");
}

// The video: the spacer's frames zoom step by step, each what lvtool fx draws for that step, in
// the slides' 90 % area of the frame (it held the picture before instead).
TEST_F(ZoomSpacerRun, TheVideoZoomsFrameByFrame) {
    const QString out = path("zoom.mpg");
    const ToolRun video = lvtest::runLvTool({"video", show, out, "--mode", "7", "--format", "mpeg"});
    ASSERT_EQ(video.exitCode, 0) << video.err.toStdString();
    // Slides are composed at 90 % of the 1024 x 768 frame, centred; the spacer's zoom rectangle
    // scales with them (truncated).
    const QSize client(922, 691);
    const QRect area(QPoint((1024 - 922) / 2, (768 - 691) / 2), client);
    const QImage composed = picture.scaled(client, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const std::vector<QImage> fx =
        fxFrames(composed, {kZoomX * 922 / 1024, kZoomY * 691 / 768}, kZoomWidth * 922 / 1024, "fx-video");
    ASSERT_GT(fx.size(), 10u);
    // 50 frames of black, the picture's cut and 12 frames of hold, then the spacer's zoom.
    const int held = 50 + 1 + 12 - 1;
    const auto frame = [&](int index) {
        const QString file = path(QStringLiteral("video-%1.png").arg(index));
        EXPECT_TRUE(fixtures::run("ffmpeg", {"-v", "error", "-i", out, "-vf",
                                             QStringLiteral("select=eq(n\\,%1)").arg(index), "-vframes", "1",
                                             "-y", file}));
        return QImage(file).convertToFormat(QImage::Format_RGB32).copy(area);
    };
    const QImage before = frame(held);
    EXPECT_LT(meanDifference(before, composed), 4) << "the picture before the spacer";
    const int middle = static_cast<int>(fx.size()) / 2;
    const QImage zooming = frame(held + 1 + middle);
    EXPECT_GT(meanDifference(zooming, before), 20) << "the video holds the picture before the spacer";
    EXPECT_LT(meanDifference(zooming, fx[static_cast<std::size_t>(middle)]), 4)
        << "the spacer's frame " << middle << " is not what lvtool fx draws";
    EXPECT_GT(meanDifference(zooming, fx.back()), 4) << "the zoom is still on its way";
    EXPECT_LT(meanDifference(frame(held + static_cast<int>(fx.size())), fx.back()), 4) << "its last step";
}

// The web page: the spacer's picture is the zoom's last step as the player's screen shows it,
// scaled to the applet's size (it was white, and then the page-sized picture stretched up).
TEST_F(ZoomSpacerRun, TheWebPageShowsTheZoomedPicture) {
    const ToolRun web =
        lvtest::runLvTool({"export", show, path("web"), "--kind", "web", "--applet", "0", "--size", "120"});
    ASSERT_EQ(web.exitCode, 0) << web.err.toStdString();
    const QImage first = QImage(path("web/SLD0000.jpg")).convertToFormat(QImage::Format_RGB32);
    const QImage spacer = QImage(path("web/SLD0001.jpg")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(spacer.size(), QSize(160, 120));
    const auto toPage = [](const QImage& screen) {
        return screen.scaled(QSize(160, 120), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    };
    const std::vector<QImage> fx = fxFrames(picture, {kZoomX, kZoomY}, kZoomWidth, "fx-web");
    ASSERT_FALSE(fx.empty());
    // The JPEG files' own loss, larger on the small picture's sharp checkerboard edges.
    EXPECT_LT(meanDifference(first, toPage(picture)), 8) << "the picture before the spacer";
    EXPECT_GT(meanDifference(spacer, first), 20) << "the spacer's picture is the one before it";
    EXPECT_LT(meanDifference(spacer, toPage(fx.back())), 4);
}

} // namespace
