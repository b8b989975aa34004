// The DVD menu: how many videos each output mode's disc takes, where the buttons sit on NTSC and
// PAL pages, what the page shows (thumbnails where they exist, titles kept inside their boxes,
// white elsewhere) and the one-slide show the menu video is made of.

#include "distribution/DvdMenu.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr QSize kNtsc(720, 480);
constexpr QSize kPal(720, 576);

bool dark(QRgb pixel) {
    return qGray(pixel) < 128;
}

TEST(DvdMenu, EachModeTakesItsNumberOfVideos) {
    // Mode by mode, 0..8: Video CD and Super Video CD take one video, DVD 8 (NTSC) or 10 (PAL).
    const int expected[9] = {1, 1, 0, 1, 1, 8, 10, 0, 0};
    for (int mode = 0; mode < 9; ++mode) {
        EXPECT_EQ(DvdMenu::MaxDiscItems(mode, true), expected[mode]) << "mode " << mode;
        EXPECT_EQ(DvdMenu::MaxDiscItems(mode, false), 0) << "mode " << mode << " not MPEG";
    }
    EXPECT_EQ(DvdMenu::MaxDiscItems(-1, true), 0);
    EXPECT_EQ(DvdMenu::MaxDiscItems(9, true), 0);
    EXPECT_EQ(DvdMenu::DvdFrameSize(5), kNtsc);
    EXPECT_EQ(DvdMenu::DvdFrameSize(6), kPal);
    EXPECT_TRUE(DvdMenu::DvdFrameSize(1).isEmpty());
}

TEST(DvdMenu, ButtonsSitInTwoCentredColumnsOfRows98Apart) {
    struct Case {
        QSize frame;
        int k;
        QPoint topLeft;
    };
    const std::vector<Case> cases{
        {kNtsc, 0, {41, 44}}, {kNtsc, 1, {360, 44}}, {kNtsc, 2, {41, 142}}, {kNtsc, 7, {360, 338}},
        {kPal, 0, {41, 43}},  {kPal, 1, {360, 43}},  {kPal, 9, {360, 435}},
    };
    for (const Case& c : cases) {
        const int maxItems = DvdMenu::MaxDiscItems(c.frame == kNtsc ? 5 : 6, true);
        const QRect button = DvdMenu::ButtonRect(c.k, c.frame, maxItems);
        SCOPED_TRACE(testing::Message() << c.frame.height() << " lines, button " << c.k);
        EXPECT_EQ(button.topLeft(), c.topLeft);
        // Right and bottom edges x + c - 4 and y + 90, with c = 319.
        EXPECT_EQ(button.left() + button.width(), c.topLeft.x() + 315);
        EXPECT_EQ(button.top() + button.height(), c.topLeft.y() + 90);
    }
}

class MenuPage : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A video path whose thumbnail (the path with ".bmp") shows colour, when colour is valid.
    QString video(const QString& name, QColor colour = QColor()) {
        const QString path = dir.filePath(name + QStringLiteral(".mpg"));
        lvtest::writeFile(path, "mpeg");
        if (colour.isValid()) {
            QImage thumbnail(120, 90, QImage::Format_RGB32);
            thumbnail.fill(colour);
            EXPECT_TRUE(thumbnail.save(dir.filePath(name + QStringLiteral(".bmp")), "BMP"));
        }
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(MenuPage, ThumbnailsFillTheirCornerOfEachButtonAndTheRestIsWhite) {
    const QStringList videos{video(QStringLiteral("a"), Qt::red), video(QStringLiteral("b")),
                             video(QStringLiteral("c"), Qt::blue)};
    const QImage page = DvdMenu::MenuPage(kNtsc, videos);
    ASSERT_EQ(page.size(), kNtsc);
    EXPECT_EQ(page.format(), QImage::Format_RGB32);
    // Video a at (41, 44): red over (41, 44) - (159, 132), white just outside.
    EXPECT_EQ(page.pixel(41, 44), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(159, 132), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(40, 44), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(41, 133), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(160, 132), qRgb(255, 255, 255));
    // Video b has no thumbnail: its corner stays white.
    EXPECT_EQ(page.pixel(400, 80), qRgb(255, 255, 255));
    // Video c at (41, 142).
    EXPECT_EQ(page.pixel(100, 190), qRgb(0, 0, 255));
    // Nothing below the last row.
    for (int y = 240; y < kNtsc.height(); y += 7)
        for (int x = 0; x < kNtsc.width(); x += 7)
            ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
}

TEST_F(MenuPage, TitlesAreDrawnBesideTheThumbnailAndNeverLeaveTheirBox) {
    const QString longTitle =
        QStringLiteral("A summer by the sea with the whole family and every cousin we have");
    const QStringList videos{video(QStringLiteral("Trip")), video(longTitle)};
    const QImage page = DvdMenu::MenuPage(kNtsc, videos);
    // Title boxes: (x + 122, y) - (x + c - 6, y + 90) with c = 319.
    const QRect boxes[2] = {QRect(QPoint(163, 44), QPoint(353, 133)),
                            QRect(QPoint(482, 44), QPoint(672, 133))};
    int inked[2] = {0, 0};
    int inkedLines[2] = {0, 0};
    for (int y = 0; y < page.height(); ++y) {
        bool lineInked[2] = {false, false};
        for (int x = 0; x < page.width(); ++x) {
            if (!dark(page.pixel(x, y)))
                continue;
            const int box = boxes[0].contains(x, y) ? 0 : boxes[1].contains(x, y) ? 1 : -1;
            ASSERT_GE(box, 0) << "ink outside the title boxes at " << x << ", " << y;
            ++inked[box];
            lineInked[box] = true;
        }
        for (int box = 0; box < 2; ++box)
            inkedLines[box] += lineInked[box];
    }
    EXPECT_GT(inked[0], 50);
    // The short title takes one line of 30 px letters; the long one is wrapped over the two lines
    // the box holds, the last cut with an ellipsis.
    EXPECT_LT(inkedLines[0], 35);
    EXPECT_GT(inkedLines[1], 45);
}

TEST_F(MenuPage, ThePageSavesAsA24BitBitmap) {
    const QString path = dir.filePath(QStringLiteral("dvdmenu.bmp"));
    ASSERT_TRUE(DvdMenu::MenuPage(kPal, {video(QStringLiteral("a"))}).save(path, "BMP"));
    const QByteArray bytes = lvtest::readFile(path);
    ASSERT_GT(bytes.size(), 30);
    EXPECT_EQ(uchar(bytes[28]), 24) << "bits per pixel";
    EXPECT_EQ(bytes.size(), 54 + 720 * 576 * 3);
}

TEST(DvdMenuShow, IsOneTimedSlideOfThePageOnWhite) {
    const std::unique_ptr<TSlideShow> show = DvdMenu::MenuShow(QStringLiteral("/work/dvdmenu.bmp"), kPal);
    EXPECT_EQ(show->CurrentSize, kPal);
    ASSERT_EQ(show->Slides().Count(), 1);
    const TSlide& slide = *show->Slides().Slide(0);
    EXPECT_EQ(slide.FileName, QStringLiteral("/work/dvdmenu.bmp"));
    EXPECT_EQ(slide.Background.Color, clWhite);
    EXPECT_EQ(slide.Placement, (TPlacement{576, 720, 0, 0}));
    EXPECT_EQ(slide.Duration, sdTimeElapsed);
    EXPECT_EQ(slide.Additional_Time, 100);
}

} // namespace
