// The preview: one slide a second, the slides in order and round again, each drawn as its
// thumbnail on its background colour; inside another program's window (a real X server) it
// takes that window's size and ends when that window is gone.

#include "ScreenSaverFixtures.h"

#include "base/ColorToRGB.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/ForeignWindow.h"
#include "players/ScreenSaverPreview.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace savertest;

namespace {

const std::vector<QColor> kFourColours{Qt::red, Qt::green, Qt::blue, Qt::yellow};

QString colourName(QRgb pixel) {
    return QColor(pixel).name();
}

} // namespace

TEST(ScreenSaverPreview, FourSlidesCycleOneASecond) {
    auto show = colourShow(kFourColours);
    TScreenSaverPreviewForm form(*show, nullptr);
    EXPECT_EQ(form.size(),
              QSize(TScreenSaverPreviewForm::kClientWidth, TScreenSaverPreviewForm::kClientHeight));
    EXPECT_EQ(form.Timer1()->interval(), 1000);
    EXPECT_FALSE(form.Timer1()->isActive());
    std::vector<int> drawn;
    form.OnSlideDrawn = [&drawn](int index) { drawn.push_back(index); };

    // Shown: the first slide at once, then one a tick.
    form.show();
    EXPECT_TRUE(form.Timer1()->isActive());
    EXPECT_EQ(colourName(form.Picture().pixel(80, 60)), QColor(Qt::red).name());
    const std::vector<QColor> expected{Qt::green, Qt::blue, Qt::yellow, Qt::red, Qt::green};
    for (const QColor& colour : expected) {
        form.Timer1Timer();
        EXPECT_EQ(colourName(form.Picture().pixel(0, 0)), colour.name());
        EXPECT_EQ(colourName(form.Picture().pixel(163, 131)), colour.name());
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(form.NextIndex(), 2);
    // What the form paints is that picture.
    const QImage painted = form.grab().toImage();
    EXPECT_EQ(colourName(painted.pixel(10, 10)), QColor(Qt::green).name());
}

TEST(ScreenSaverPreview, TheTimerDrawsTheNextSlideEachSecond) {
    auto show = colourShow(kFourColours);
    TScreenSaverPreviewForm form(*show, nullptr);
    std::vector<int> drawn;
    form.OnSlideDrawn = [&drawn](int index) { drawn.push_back(index); };
    form.show();
    // The real timer, for a little over two ticks.
    QTest::qWait(2300);
    form.close();
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(form.Timer1()->isActive());
}

// A slide with a thumbnail: the thumbnail in the middle, the surround in the slide's colour.
TEST(ScreenSaverPreview, AThumbnailIsCentredOnTheSlidesColour) {
    TImageList thumbnails;
    auto show = colourShow({Qt::blue, Qt::red});
    show->Thumbnails = &thumbnails;
    thumbnails.SetSize(60, 60);
    QImage thumbnail(60, 60, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkGreen);
    show->Slides().Slide(0)->ThumbnailIndex = static_cast<std::int16_t>(thumbnails.Add(thumbnail));
    ASSERT_EQ(show->Slides().Slide(0)->ThumbnailIndex, 0);

    TScreenSaverPreviewForm form(*show, nullptr);
    form.show();
    const QImage& picture = form.Picture();
    // (164 - 60) / 2 = 52, (132 - 60) / 2 = 36.
    EXPECT_EQ(colourName(picture.pixel(51, 66)), QColor(Qt::blue).name());
    EXPECT_EQ(colourName(picture.pixel(52, 66)), QColor(Qt::darkGreen).name());
    EXPECT_EQ(colourName(picture.pixel(111, 95)), QColor(Qt::darkGreen).name());
    EXPECT_EQ(colourName(picture.pixel(112, 95)), QColor(Qt::blue).name());
    EXPECT_EQ(colourName(picture.pixel(80, 35)), QColor(Qt::blue).name());
    // The next slide has none: all its colour.
    form.Timer1Timer();
    EXPECT_EQ(colourName(picture.pixel(80, 66)), QColor(Qt::red).name());
}

// The white surround takes the slide's colour, and so does white of the thumbnail that touches
// it; white enclosed by the thumbnail stays white. A thumbnail larger than the preview starts at
// its corner.
TEST(ScreenSaverPreview, OnlyWhiteConnectedToTheCornerTakesTheColour) {
    // A 20 x 20 thumbnail: a black frame with a white middle, and a white notch in the frame's
    // top edge at x 9..10 that opens the middle's top row... planted separately below.
    QImage framed(20, 20, QImage::Format_RGB32);
    framed.fill(Qt::black);
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 16; ++x)
            framed.setPixel(x, y, qRgb(255, 255, 255));
    const QRgb background = qRgb(10, 20, 30);
    const QImage closed = PreviewPicture(framed, background, QSize(40, 30));
    EXPECT_EQ(closed.pixel(0, 0), closed.pixel(39, 29));
    EXPECT_EQ(colourName(closed.pixel(0, 0)), QColor(background).name());
    EXPECT_EQ(colourName(closed.pixel(10, 5)), QColor(Qt::black).name());  // the frame's corner
    EXPECT_EQ(colourName(closed.pixel(20, 15)), QColor(Qt::white).name()); // enclosed white

    // A gap in the frame lets the surround's colour into the middle.
    QImage open = framed;
    for (int y = 0; y < 4; ++y)
        open.setPixel(10, y, qRgb(255, 255, 255));
    const QImage opened = PreviewPicture(open, background, QSize(40, 30));
    EXPECT_EQ(colourName(opened.pixel(20, 15)), QColor(background).name());

    // Nearly white is not white.
    QImage offWhite = framed;
    for (int y = 0; y < 4; ++y)
        offWhite.setPixel(10, y, qRgb(255, 255, 254));
    EXPECT_EQ(colourName(PreviewPicture(offWhite, background, QSize(40, 30)).pixel(20, 15)),
              QColor(Qt::white).name());

    // Larger than the preview: from the corner, clipped.
    QImage large(50, 50, QImage::Format_RGB32);
    large.fill(Qt::magenta);
    const QImage small = PreviewPicture(large, background, QSize(40, 30));
    EXPECT_EQ(small.size(), QSize(40, 30));
    EXPECT_EQ(colourName(small.pixel(0, 0)), QColor(Qt::magenta).name());
    EXPECT_EQ(colourName(small.pixel(39, 29)), QColor(Qt::magenta).name());

    // A white background colour leaves the picture as drawn.
    EXPECT_EQ(colourName(PreviewPicture(framed, qRgb(255, 255, 255), QSize(40, 30)).pixel(0, 0)),
              QColor(Qt::white).name());
}

// Nothing drawn: no slide reported, and the form stays as black as it starts, on every tick.
TEST(ScreenSaverPreview, AShowWithoutSlidesDrawsNothingAndDoesNotFail) {
    TSlideShow show;
    TScreenSaverPreviewForm form(show, nullptr);
    int drawn = 0;
    form.OnSlideDrawn = [&drawn](int) { ++drawn; };
    form.show();
    form.Timer1Timer();
    form.Timer1Timer();
    EXPECT_EQ(form.NextIndex(), 0);
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(form.Timer1()->isActive());
    const QImage painted = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), form.size());
    for (const QImage& picture : {form.Picture(), painted})
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(colourName(picture.pixel(x, y)), QColor(Qt::black).name())
                    << "at " << x << "," << y;
}

// lmvlss /p WINDOW on a real X server (Xvfb): the preview becomes a child of WINDOW with its
// size, and the saver ends by itself once WINDOW is gone; started for a window that is gone,
// it ends at once with status 1.
TEST(ScreenSaverPreview, InsideAnotherProgramsWindowUntilItIsGone) {
    for (const char* tool : {"xvfb-run", "xeyes", "xdotool", "xwininfo", "import"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show = writeColourShow(folder.filePath(QStringLiteral("preview.sho")), kFourColours);
    ASSERT_FALSE(show.isEmpty());
    // The host window is xeyes at 200 x 150 (unshaped, so that all of the preview shows); the script prints
    // the preview's child window and the saver's exit status once the host has been killed.
    const QString script = QStringLiteral(R"sh(
xeyes +shape -geometry 200x150+10+10 & host=$!
id=$(xdotool search --sync --onlyvisible --class xeyes | head -n 1)
QT_QPA_PLATFORM=xcb LUMENVALE_MESSAGES=stderr "$SAVER" /p "$id" --show "$SHOW" & saver=$!
for i in $(seq 100); do
  children=$(xwininfo -id "$id" -children | grep -c '^ *0x.*[0-9]x[0-9]')
  [ "$children" -ge 1 ] && break
  sleep 0.1
done
xwininfo -id "$id" -children | grep '^ *0x' | sed 's/^ */child: /'
for i in $(seq 50); do
  centre=$(import -window "$id" -crop 1x1+100+75 txt:- | grep -o '#[0-9A-F]\{6\}')
  [ "$centre" != "#000000" ] && break
  sleep 0.1
done
echo "centre: $centre"
sleep 1
kill "$host"
for i in $(seq 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$saver" 2>/dev/null; then echo "saver: still running"; kill "$saver"; fi
wait "$saver"; echo "saver: $?"
QT_QPA_PLATFORM=xcb LUMENVALE_MESSAGES=stderr "$SAVER" /p "$id" --show "$SHOW" 2>&1; echo "gone: $?"
)sh");
    QProcess xvfb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SAVER"), saverProgram());
    environment.insert(QStringLiteral("SHOW"), show);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    xvfb.setProcessEnvironment(environment);
    xvfb.start(QStringLiteral("xvfb-run"),
               {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 640x480x24"),
                QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    ASSERT_TRUE(xvfb.waitForFinished(60000)) << "the X session did not end";
    const QString out = QString::fromLocal8Bit(xvfb.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(xvfb.readAllStandardError());
    SCOPED_TRACE(out.toStdString() + err.toStdString());
    EXPECT_TRUE(out.contains(QLatin1String("200x150+0+0"))) << "no child of the host's size at its corner";
    // The host shows one of the slides' colours.
    const QRegularExpression centre(QStringLiteral("centre: #(FF0000|00FF00|0000FF|FFFF00)"));
    EXPECT_TRUE(centre.match(out).hasMatch()) << "the host does not show a slide";
    EXPECT_TRUE(out.contains(QLatin1String("saver: 0")));
    // A window id that names no window (any more).
    EXPECT_TRUE(out.contains(QLatin1String("there is no window"))) << "no reason given";
    EXPECT_TRUE(out.contains(QLatin1String("gone: 1")));
}
