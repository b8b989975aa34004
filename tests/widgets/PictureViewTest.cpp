// The picture view: the size a picture is shown at to fit, the mapping between the picture's
// pixels and the shown ones, and the switch to the actual size with scroll bars.

#include "widgets/PictureView.h"

#include "compose/ImageControl.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(PictureView, APictureLargerThanTheRoomIsShownWholeAndNeverEnlarged) {
    const struct {
        QSize picture;
        QSize room;
        QSize shown;
    } cases[] = {
        {{200, 100}, {400, 300}, {200, 100}},   // fits: its own size
        {{400, 300}, {400, 300}, {400, 300}},   // exactly
        {{3000, 2000}, {600, 400}, {600, 400}}, // the same shape
        {{3000, 2000}, {600, 600}, {600, 400}}, // the width limits
        {{2000, 3000}, {600, 600}, {400, 600}}, // the height limits
        {{1001, 997}, {500, 500}, {500, 498}},  // rounded down
        {{10000, 10}, {100, 100}, {100, 1}},    // at least a pixel
        {{10, 10000}, {100, 100}, {1, 100}},    // the other way
        {{640, 480}, {0, 0}, {1, 1}},           // no room at all
        {{0, 0}, {100, 100}, {0, 0}},           // no picture
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPictureView::FitSize(c.picture, c.room), c.shown)
            << c.picture.width() << " x " << c.picture.height() << " in " << c.room.width() << " x "
            << c.room.height();
}

TEST(PictureView, PicturePixelsMapToTheShownOnesAndBack) {
    TPictureView view;
    view.resize(300, 200);
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    view.SetPicture(picture);
    ASSERT_EQ(view.ShownSize(), QSize(300, 200)) << "a quarter of the size";
    EXPECT_EQ(view.Surface()->size(), QSize(300, 200));
    EXPECT_EQ(view.ToView(QRect(0, 0, 1200, 800)), QRect(0, 0, 300, 200));
    EXPECT_EQ(view.ToView(QRect(400, 100, 401, 4)), QRect(100, 25, 100, 1)) << "at least a pixel each way";
    EXPECT_EQ(view.ToPicture(QPoint(100, 25)), QPoint(400, 100));
    EXPECT_EQ(view.ToPicture(QPoint(-1, -1)), QPoint(-4, -4)) << "points off the picture stay off it";
    for (int x = 0; x < 1200; x += 37)
        EXPECT_EQ(view.ToPicture(QPoint(view.ToViewX(x), 0)).x(), x / 4 * 4) << x;

    view.SetActualSize(true);
    EXPECT_EQ(view.ShownSize(), QSize(1200, 800));
    EXPECT_EQ(view.ToView(QRect(400, 100, 401, 4)), QRect(400, 100, 401, 4)) << "one to one";
    EXPECT_EQ(view.ToPicture(QPoint(123, 45)), QPoint(123, 45));
}

TEST(PictureView, TheScaleFollowsTheRoomUntilTheActualSizeIsAsked) {
    TPictureView view;
    view.resize(300, 200);
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    view.SetPicture(picture);
    view.show();
    QApplication::processEvents();
    QSignalSpy rescaled(&view, &TPictureView::Rescaled);
    view.resize(600, 600);
    EXPECT_EQ(view.ShownSize(), QSize(600, 400));
    EXPECT_EQ(rescaled.size(), 1);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

    view.SetActualSize(true);
    QApplication::processEvents();
    EXPECT_EQ(rescaled.size(), 2);
    EXPECT_TRUE(view.Shown() == picture) << "the picture itself";
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    view.resize(500, 500);
    EXPECT_EQ(view.ShownSize(), QSize(1200, 800)) << "the actual size stays";
    EXPECT_EQ(rescaled.size(), 2);

    view.SetActualSize(false);
    EXPECT_EQ(view.ShownSize(), QSize(500, 333));
    EXPECT_EQ(rescaled.size(), 3);
}

} // namespace
