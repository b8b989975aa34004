// The video generator: frame counts and hold times per slide, the frame records handed to the
// encoder, every output mode as ffprobe reads the file back, repeatable frames, the DVD
// thumbnail, and what missing pictures, unwritable targets and Stop do. Shows are built in code
// from solid-colour pictures written by the tests; videos stay a few seconds long.

#include "distribution/TransFormUnit.h"
#include "distribution/VideoCtrForm.h"

#include "compose/ImageControl.h"
#include "compose/TransitionRun.h"
#include "transitions/teRender.h"

#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "support/VideoProbe.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr QSize kShowSize(640, 480);

int blendRow() {
    return FirstRowOfType(ttBlend);
}

// One frame record as the encoder received it: a digest of the picture, a sample of its middle
// pixel and its repeat count.
struct Record {
    QByteArray digest;
    QRgb middle = 0;
    int repeats = 0;
    bool operator==(const Record&) const = default;
};

class VideoGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        show.CurrentSize = kShowSize;
    }

    // A picture file filling the show's screen in one colour.
    QString picture(const QString& name, QRgb colour) {
        QImage image(kShowSize, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // A timed slide showing file (empty: a blank slide) over the whole screen, brought in by
    // `row` over transitionMs.
    TSlide& addSlide(const QString& file, int holdMs, int transitionMs = 1000, int row = blendRow()) {
        TSlideList& slides = show.Slides();
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement =
            TPlacement{std::int16_t(kShowSize.height()), std::int16_t(kShowSize.width()), 0, 0};
        slide->BorderWidth = 0;
        slide->Style_Sheet_Options = SStyleSheetOptions{};
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = holdMs;
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(row);
        slide->Transition.Milliseconds = transitionMs;
        return *slides.Insert(slides.Count(), QStringLiteral("slide"), std::move(slide));
    }

    std::unique_ptr<TTransitionForm> generator(int mode, const QString& name, int codec = 0,
                                               QLabel* preview = nullptr) {
        auto form = TTransitionForm::CreateForVideo(nullptr, false, codec, nullptr, nullptr, nullptr, mode,
                                                    preview, dir.filePath(name), show);
        form->Seed = 7;
        form->ShowErrors = false;
        form->ScreenSize = QSize(1280, 1024);
        form->OnFrameRecord = [this](const QImage& picture, int repeats) {
            records.push_back(
                {QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(picture.constBits()),
                                                         picture.sizeInBytes()),
                                          QCryptographicHash::Sha1),
                 picture.pixel(picture.width() / 2, picture.height() / 2), repeats});
        };
        return form;
    }

    QTemporaryDir dir;
    TSlideShow show;
    std::vector<Record> records;
};

// ---- Frame counts ------------------------------------------------------------------------------

// A PAL show of one slide timed at 3000 ms: 50 frames of black, the transition's f frames, then
// the picture for 94 - f frames (75 - f for the rest of its time, 19 more as the last slide);
// a transition of 75 frames or more leaves only those 19.
TEST_F(VideoGenerator, PalFramesOfOneThreeSecondSlide) {
    struct Case {
        int transitionMs;
        bool longTransition;
    };
    for (const Case c : {Case{1000, false}, Case{3600, true}}) {
        SCOPED_TRACE(c.transitionMs);
        show.Slides().Clear();
        records.clear();
        addSlide(picture("red", 0xFFFF0000u), 3000, c.transitionMs);
        auto form = generator(1, QStringLiteral("pal.mpg"));
        ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
        const int f = form->TransitionFrames().at(0);
        EXPECT_EQ(f >= 75, c.longTransition) << "f = " << f;
        const int hold = c.longTransition ? 19 : 94 - f;
        EXPECT_EQ(form->HoldFrames().at(0), hold);
        EXPECT_EQ(form->TotalFrames(), 50 + f + hold);
        EXPECT_EQ(form->FramesEncoded(), form->TotalFrames());

        // The records: black lead-in, one record a transition frame, the picture held.
        ASSERT_EQ(records.size(), std::size_t(1 + f + 1));
        EXPECT_EQ(records.front().repeats, 50);
        EXPECT_EQ(records.front().middle, 0xFF000000u);
        for (int i = 1; i <= f; ++i)
            EXPECT_EQ(records[std::size_t(i)].repeats, 1) << "transition frame " << i;
        EXPECT_EQ(records.back().repeats, hold);
        EXPECT_EQ(records.back().middle, 0xFFFF0000u);

        const lvtest::ProbedVideo probe = lvtest::probeVideo(dir.filePath("pal.mpg"));
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        ASSERT_TRUE(probe.first("video"));
        EXPECT_EQ(probe.first("video")->packets, 50 + f + hold);
    }
}

TEST_F(VideoGenerator, AnEnterSlideShowsForItsTransitionAndFiveSeconds) {
    TSlide& slide = addSlide(picture("green", 0xFF00FF00u), 0, 1000);
    slide.Duration = sdEnterPressed;
    auto form = generator(1, QStringLiteral("enter.mpg"));
    ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
    EXPECT_EQ(slide.Duration, sdTimeElapsed);
    EXPECT_EQ(slide.Additional_Time, 6000);
    const int f = form->TransitionFrames().at(0);
    // 6000 ms in all: the hold is what the transition leaves of it, and 19 frames as the last.
    EXPECT_EQ(form->HoldFrames().at(0), int(std::nearbyint((6000 - f * 40) / 40.0)) + 19);
}

// A slide (not the last) timed shorter than its transition holds for 0 frames, yet its picture
// is still shown once: the video has one frame more than counted.
TEST_F(VideoGenerator, AZeroHoldStillShowsThePictureOnce) {
    addSlide(picture("red", 0xFFFF0000u), 500, 1000);
    addSlide(picture("blue", 0xFF0000FFu), 1000, 400);
    auto form = generator(1, QStringLiteral("zero.mpg"));
    ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
    EXPECT_EQ(form->HoldFrames().at(0), 0);
    EXPECT_EQ(form->FramesEncoded(), form->TotalFrames() + 1);
    const std::size_t held = 1 + std::size_t(form->TransitionFrames().at(0));
    ASSERT_GT(records.size(), held);
    EXPECT_EQ(records[held].repeats, 0);
    EXPECT_EQ(records[held].middle, 0xFFFF0000u);
    const lvtest::ProbedVideo probe = lvtest::probeVideo(dir.filePath("zero.mpg"));
    ASSERT_TRUE(probe.ok && probe.first("video"));
    EXPECT_EQ(probe.first("video")->packets, form->FramesEncoded());
}

// ---- Output modes -------------------------------------------------------------------------------

TEST_F(VideoGenerator, EveryModeAsFfprobeReadsIt) {
    addSlide(picture("red", 0xFFFF0000u), 500, 200);
    addSlide(picture("white", 0xFFFFFFFFu), 400, 200);
    struct Case {
        int mode;
        const char* file;
        const char* videoCodec;
        QSize size;
        const char* rate;
        const char* audioCodec;
    };
    const Case cases[] = {
        {0, "m0.mpg", "mpeg1video", {352, 240}, "30000/1001", "mp2"},
        {1, "m1.mpg", "mpeg1video", {352, 288}, "25/1", "mp2"},
        {2, "m2.mpg", "mpeg1video", {352, 282}, "25/1", "mp2"}, // the 1280 x 1024 screen's shape
        {3, "m3.mpg", "mpeg2video", {480, 480}, "30000/1001", "mp2"},
        {4, "m4.mpg", "mpeg2video", {480, 576}, "25/1", "mp2"},
        {5, "m5.mpg", "mpeg2video", {720, 480}, "30000/1001", "ac3"},
        {6, "m6.mpg", "mpeg2video", {720, 576}, "25/1", "ac3"},
        {7, "m7.mpg", "mpeg1video", {640, 480}, "25/1", "mp2"}, // the show's size
        {8, "m8.mpg", "mpeg2video", {640, 480}, "25/1", "mp2"},
        {6, "m6.avi", "mpeg4", {720, 576}, "25/1", "mp2"},
        {1, "m1.wmv", "wmv2", {352, 288}, "25/1", "wmav2"}, // Windows Media's own preset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto form = generator(c.mode, QString::fromLatin1(c.file));
        ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        const lvtest::ProbedVideo probe = lvtest::probeVideo(path);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        const lvtest::ProbedStream* video = probe.first("video");
        const lvtest::ProbedStream* audio = probe.first("audio");
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->codec, c.videoCodec);
        EXPECT_EQ(QSize(video->width, video->height), c.size);
        EXPECT_EQ(video->frameRate, c.rate);
        EXPECT_EQ(audio->codec, c.audioCodec);
        EXPECT_EQ(video->packets, form->FramesEncoded());
        const double frame = form->FramePeriodMs() / 1000.0;
        EXPECT_NEAR(audio->spanSeconds, video->spanSeconds, frame)
            << "audio " << audio->spanSeconds << " s, video " << video->spanSeconds << " s";
        // Two seconds of black, then the first slide comes in.
        const double black = lvtest::leadingBlackSeconds(path);
        EXPECT_GE(black, 2.0 - frame);
        EXPECT_LE(black, 2.0 + 0.2 + frame);
    }
}

// The last frame of path's video as RGB, decoded by ffmpeg; null when it cannot be read.
QImage lastFrame(const QString& path, QSize size) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-sseof", "-0.3", "-i", path, "-frames:v", "1", "-f",
                  "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    if (pixels.size() != size.width() * size.height() * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), size.width(), size.height(),
                  size.width() * 3, QImage::Format_RGB888)
        .copy();
}

bool near(QRgb a, QRgb b) {
    constexpr int kTolerance = 12;
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// The AVI codec chosen in the Video Center writes the video: each encoder this FFmpeg has, with
// its colours the right way round and up; 0 or an id that is not offered gives MPEG-4 part 2.
TEST_F(VideoGenerator, AnAviIsWrittenWithTheChosenCodec) {
    QImage halves(kShowSize, QImage::Format_RGB32);
    halves.fill(0xFFFF0000u);
    QPainter(&halves).fillRect(0, kShowSize.height() / 2, kShowSize.width(), kShowSize.height() / 2,
                               QColor(0, 0, 255));
    const QString file = dir.filePath(QStringLiteral("halves.png"));
    ASSERT_TRUE(halves.save(file));
    addSlide(file, 600, 200);

    const std::map<QString, const char*> probedName = {
        {QStringLiteral("MPEG-4 Part 2"), "mpeg4"},       {QStringLiteral("H.264 (x264)"), "h264"},
        {QStringLiteral("Motion JPEG"), "mjpeg"},         {QStringLiteral("FFV1 (lossless)"), "ffv1"},
        {QStringLiteral("Uncompressed RGB"), "rawvideo"},
    };
    std::vector<std::pair<int, const char*>> cases = {{0, "mpeg4"}, {999999, "mpeg4"}};
    const QList<QPair<QString, int>> offered = TVideoCtrForm::AviCodecs();
    ASSERT_FALSE(offered.isEmpty());
    for (const auto& [name, id] : offered) {
        ASSERT_TRUE(probedName.count(name)) << name.toStdString();
        cases.emplace_back(id, probedName.at(name));
    }
    for (const auto& [codec, expected] : cases) {
        SCOPED_TRACE(std::to_string(codec) + " " + expected);
        const QString name = QStringLiteral("codec%1.avi").arg(codec);
        auto form = generator(1, name, codec);
        ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
        const QString path = dir.filePath(name);
        const lvtest::ProbedVideo probe = lvtest::probeVideo(path);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        EXPECT_EQ(probe.formatName, "avi");
        const lvtest::ProbedStream* video = probe.first("video");
        ASSERT_TRUE(video && probe.first("audio"));
        EXPECT_EQ(video->codec, expected);
        EXPECT_EQ(QSize(video->width, video->height), QSize(352, 288));
        EXPECT_EQ(video->packets, form->FramesEncoded());
        const QImage last = lastFrame(path, QSize(352, 288));
        ASSERT_FALSE(last.isNull());
        EXPECT_TRUE(near(last.pixel(176, 72), 0xFFFF0000u)) << std::hex << last.pixel(176, 72);
        EXPECT_TRUE(near(last.pixel(176, 216), 0xFF0000FFu)) << std::hex << last.pixel(176, 216);
    }
}

// ---- The preview -------------------------------------------------------------------------------

// While the video is encoded the preview stands in the middle of its parent, as large as fits in
// it less 4 pixels with the show's 4:3 shape, showing the frames stretched; a layout that held
// it neither moves it nor grows the window; afterwards it is hidden again.
TEST_F(VideoGenerator, ThePreviewShowsTheFramesCentredInItsParent) {
    addSlide(picture("red", 0xFFFF0000u), 1500, 400);
    for (const bool inLayout : {false, true}) {
        SCOPED_TRACE(inLayout ? "in a layout" : "placed freely");
        QWidget parent;
        parent.resize(400, 300);
        auto* preview = new QLabel(&parent);
        preview->hide();
        QPushButton* button = nullptr;
        if (inLayout) {
            auto* layout = new QVBoxLayout(&parent);
            button = new QPushButton(QStringLiteral("Stop"), &parent);
            layout->addWidget(preview, 0, Qt::AlignCenter);
            layout->addWidget(button);
        }
        parent.show();
        QCoreApplication::processEvents();
        const QRect buttonPlace = button ? button->geometry() : QRect();

        auto form = generator(1, QStringLiteral("preview%1.mpg").arg(inLayout), 0, preview);
        int seen = 0;
        bool placed = true, shown = true, stretched = true;
        form->OnProgress = [&](const TVideoProgress& p) {
            QCoreApplication::processEvents();
            if (!p.Label.startsWith(QStringLiteral("Writing Frame")))
                return;
            ++seen;
            shown = shown && preview->isVisible();
            placed = placed && preview->geometry() == QRect(2, 2, 395, 296);
            stretched = stretched && preview->hasScaledContents() && !preview->pixmap().isNull() &&
                        preview->pixmap().size() == QSize(395, 296);
        };
        ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
        EXPECT_GT(seen, 0);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(placed) << preview->geometry().x() << "," << preview->geometry().y() << " "
                            << preview->width() << " x " << preview->height();
        EXPECT_TRUE(stretched);
        EXPECT_FALSE(preview->isVisible());
        EXPECT_EQ(parent.size(), QSize(400, 300));
        if (button) {
            EXPECT_EQ(button->geometry(), buttonPlace);
        }
    }
}

// A show in which no transition's count depends on the pictures is counted without composing a
// slide; its counts, holds and warnings are those of the same slides composed and run, as they
// are in a show that also holds a pan (counted by composing every slide). The 4:3 show lies
// inside a 16:9 picture, so the changed areas move with it; effects of every kind, two passes, a
// random pick, a cropped change, a missing picture, a blank spacer, an overlay and a change of no
// time.
TEST_F(VideoGenerator, ACountWithoutComposingIsTheCountOfTheSlidesComposed) {
    show.StyleSheet.RandomSet = {static_cast<std::uint8_t>(FirstRowOfType(ttWipe)),
                                 static_cast<std::uint8_t>(FirstRowOfType(ttFuse)),
                                 static_cast<std::uint8_t>(FirstRowOfType(ttRadial) + 5)};
    // Rows of every kind (the effects with many rows at a row past their first).
    const std::pair<TTransitionType, int> rows[] = {
        {ttBlend, 0},    {ttWipe, 0}, {ttCircle, 4}, {ttBlock, 7},      {ttRadial, 33},
        {ttDiagonal, 2}, {ttFuse, 5}, {ttRoll, 0},   {ttInterlaced, 3}, {ttWaterfall, 0},
        {ttSlide, 0},    {ttPush, 0}, {ttDrip, 0},
    };
    int k = 0;
    for (const auto& [type, offset] : rows) {
        const int row = FirstRowOfType(type) + offset;
        ASSERT_EQ(TransitionCatalogue[static_cast<std::size_t>(row)].Type, type);
        TSlide& slide = addSlide(picture(QStringLiteral("p%1").arg(k), qRgb(k * 19, 200 - k * 11, 90)), 200,
                                 300 + 70 * k, row);
        if (k % 4 == 1)
            slide.Transition.PassSetting = teTwoPasses;
        if (k % 5 == 2)
            slide.ScreenCrop = TRect{37, 21, 410, 333};
        ++k;
    }
    addSlide(picture(QStringLiteral("random"), 0xFF808000u), 300, 700, RandomTransitionNumber);
    addSlide(dir.filePath(QStringLiteral("missing.png")), 300, 500, FirstRowOfType(ttCircle));
    addSlide(QString(), 300, 500, blendRow()).Spacer = true;
    addSlide(picture(QStringLiteral("over"), 0xFF0000C0u), 300, 900, FirstRowOfType(ttWipe)).Overlay = true;
    addSlide(picture(QStringLiteral("cut"), 0xFF00C0C0u), 300, 0, FirstRowOfType(ttBlock));
    const int composedLater = show.Slides().Count();

    struct Counts {
        std::vector<int> transitions, holds;
        QStringList warnings;
    };
    const auto count = [&](const QString& name) {
        auto form = generator(2, name);
        form->ScreenSize = QSize(1280, 720);
        form->OnFrameRecord = nullptr;
        EXPECT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
        // The frames made are the frames counted (a slide held for no time still shows once).
        const auto zeroHolds = std::count(form->HoldFrames().begin(), form->HoldFrames().end(), 0);
        EXPECT_EQ(form->FramesEncoded(), form->TotalFrames() + zeroHolds);
        return Counts{form->TransitionFrames(), form->HoldFrames(), form->Warnings()};
    };
    const Counts alone = count(QStringLiteral("alone.mpg"));
    addSlide(picture(QStringLiteral("pan"), 0xFF40A040u), 300, 600, FirstRowOfType(ttPan));
    const Counts composed = count(QStringLiteral("composed.mpg"));
    ASSERT_EQ(alone.transitions.size(), static_cast<std::size_t>(composedLater));
    ASSERT_EQ(composed.transitions.size(), static_cast<std::size_t>(composedLater + 1));
    for (int i = 0; i < composedLater; ++i) {
        SCOPED_TRACE("slide " + std::to_string(i + 1));
        EXPECT_EQ(alone.transitions[static_cast<std::size_t>(i)],
                  composed.transitions[static_cast<std::size_t>(i)]);
        if (i + 1 < composedLater) {
            EXPECT_EQ(alone.holds[static_cast<std::size_t>(i)], composed.holds[static_cast<std::size_t>(i)]);
        }
    }
    EXPECT_EQ(alone.warnings, composed.warnings);
    EXPECT_EQ(alone.warnings.size(), 1);
    EXPECT_EQ(alone.transitions.back(), 1) << "a change of no time shows its end once";
}

// ---- Repeatable frames ---------------------------------------------------------------------------

TEST_F(VideoGenerator, TheSameShowRenderedTwiceGivesTheSameFrames) {
    // Random transitions: the seed decides which rows run, and the counting pass and the
    // encoding pass must agree on them.
    addSlide(picture("red", 0xFFFF0000u), 800, 600, RandomTransitionNumber);
    addSlide(picture("green", 0xFF00FF00u), 800, 600, RandomTransitionNumber);
    addSlide(picture("blue", 0xFF0000FFu), 800, 600, RandomTransitionNumber);
    std::vector<Record> first;
    std::int64_t firstTotal = 0;
    for (int run = 0; run < 2; ++run) {
        records.clear();
        auto form = generator(1, QStringLiteral("again.mpg"));
        ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
        // What the encoding pass delivered is what the counting pass counted.
        EXPECT_EQ(form->FramesEncoded(), form->TotalFrames());
        if (run == 0) {
            first = records;
            firstTotal = form->TotalFrames();
        }
    }
    EXPECT_EQ(records.size(), first.size());
    EXPECT_TRUE(records == first);
    EXPECT_GT(firstTotal, 50);
}

// ---- The player's frames ------------------------------------------------------------------------

// A clock that moves one PAL frame each time the overlay paints: the player's run then takes the
// steps a video's run takes, one frame period apart.
class FramePaintClock final : public lvfx::EngineClock {
public:
    Nanoseconds now() override { return now_; }
    void waitUntil(Nanoseconds deadline) override { now_ = std::max(now_, deadline); }
    void advanceOneFrame() { now_ += std::chrono::milliseconds(40); }

private:
    Nanoseconds now_{0};
};

// Records every picture the overlay of a run on `image` paints, and moves the clock with it.
class OverlayRecorder : public QObject {
public:
    OverlayRecorder(TImage& image, FramePaintClock& clock) : clock_(clock) { image.installEventFilter(this); }
    std::vector<QImage> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The overlay is announced while it is still being made: its class is known at its
            // first paint.
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        } else if (event->type() == QEvent::Paint) {
            if (auto* overlay = qobject_cast<TTERenderWindow*>(watched); overlay && overlay->surface()) {
                painted.push_back(overlay->surface()->copy(QRect(QPoint(0, 0), overlay->size())));
                clock_.advanceOneFrame();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FramePaintClock& clock_;
};

// Drops a frame that repeats the one before it: painting the same picture again shows nothing.
std::vector<QImage> distinct(const std::vector<QImage>& frames) {
    std::vector<QImage> out;
    for (const QImage& f : frames)
        if (out.empty() || out.back() != f)
            out.push_back(f);
    return out;
}

// The generator's frames for a slide change are those the player shows for it: same effect, same
// seed, same steps (the player's run paced so that each frame takes one video frame period).
TEST_F(VideoGenerator, TheFramesOfASlideChangeAreThoseThePlayerShows) {
    struct Case {
        const char* what;
        TTransitionType type;
        TTEPassSettingType passes;
    };
    const Case cases[] = {
        {"blend", ttBlend, teOnePass},
        {"masked (circle)", ttCircle, teOnePass},
        {"two passes (blend)", ttBlend, teTwoPasses},
    };
    // The new slide's picture has a different colour in every place, so a misplaced pixel shows.
    QImage coded(kShowSize, QImage::Format_RGB32);
    for (int y = 0; y < coded.height(); ++y)
        for (int x = 0; x < coded.width(); ++x)
            coded.setPixel(x, y, qRgb(x * 255 / kShowSize.width(), y * 255 / kShowSize.height(), 160));
    const QString codedPath = dir.filePath("coded.png");
    ASSERT_TRUE(coded.save(codedPath));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show.Slides().Clear();
        std::vector<QImage> generated; // every record's picture, letterboxed as the encoder gets it
        addSlide(picture("red", 0xFFFF0000u), 400, 200);
        TSlide& next = addSlide(codedPath, 400, 1000, FirstRowOfType(c.type));
        next.Transition.PassSetting = c.passes;
        auto form = generator(1, QStringLiteral("player.mpg"));
        form->OnFrameRecord = [&](const QImage& picture, int) { generated.push_back(picture); };
        ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();

        // The client area in the letterboxed records, and the records of the second change.
        const QSize client = form->ClientSize();
        const QRect area(QPoint((form->PictureBox().width() - client.width()) / 2,
                                (form->PictureBox().height() - client.height()) / 2),
                         client);
        const std::size_t first = 1 + std::size_t(form->TransitionFrames()[0]) + 1;
        const std::size_t count = std::size_t(form->TransitionFrames()[1]);
        ASSERT_GE(generated.size(), first + count);
        ASSERT_GT(count, 2u);
        std::vector<QImage> video;
        for (std::size_t i = first; i < first + count; ++i)
            video.push_back(generated[i].copy(area));
        const QImage before = generated[first - 1].copy(area);

        // The player: the slide canvas shows the picture before, the run brings in the new one.
        TImage image;
        image.resize(client);
        image.SetPicture(before);
        image.show();
        FramePaintClock clock;
        OverlayRecorder recorder(image, clock);
        TTransition transition;
        transition.Assign(next.Transition);
        RunTransition(transition, video.back(), image, nullptr, {}, show.StyleSheet.RandomSet, &clock,
                      TTransitionForm::SlideSeed(7, 1));
        std::vector<QImage> shown = distinct(recorder.painted);
        // The overlay shows the old look before the first step.
        if (!shown.empty() && shown.front() == before)
            shown.erase(shown.begin());
        const std::vector<QImage> frames = distinct(video);
        ASSERT_EQ(shown.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (shown[i] == frames[i])
                continue;
            QPoint at;
            for (int y = 0; y < frames[i].height() && at.isNull(); ++y)
                for (int x = 0; x < frames[i].width(); ++x)
                    if (frames[i].pixel(x, y) != shown[i].pixel(x, y)) {
                        at = QPoint(x, y);
                        break;
                    }
            ADD_FAILURE() << "frame " << i << " differs first at " << at.x() << "," << at.y() << ": video "
                          << std::hex << frames[i].pixel(at) << ", player " << shown[i].pixel(at);
            break;
        }
    }
}

// ---- The DVD thumbnail ---------------------------------------------------------------------------

TEST_F(VideoGenerator, TheDvdThumbnailComesFromTheFirstSlideWithAPictureOrCaption) {
    addSlide(QString(), 400, 200); // blank: neither picture nor caption
    addSlide(picture("green", 0xFF00FF00u), 400, 200);
    addSlide(picture("blue", 0xFF0000FFu), 400, 200);
    const QString thumbnail = dir.filePath("dvd.bmp");
    lvtest::writeFile(thumbnail, "an old thumbnail");
    auto form = generator(6, QStringLiteral("dvd.mpg"));
    EXPECT_TRUE(QFile::exists(thumbnail)) << "an old one is replaced with the video, not before";
    ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
    QImageReader reader(thumbnail);
    EXPECT_EQ(reader.format(), "bmp");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(120, 90));
    EXPECT_EQ(image.pixel(60, 45) & 0xFFFFFFu, 0x00FF00u);

    // Only DVD modes make one.
    auto vcd = generator(1, QStringLiteral("vcd.mpg"));
    ASSERT_TRUE(vcd->MakeVideo());
    EXPECT_FALSE(QFile::exists(dir.filePath("vcd.bmp")));
}

// A video made again under the same name is replaced together with its thumbnail, or neither is:
// a run that is stopped or fails leaves the earlier video and its thumbnail as they were, and a
// video whose show has nothing to take a thumbnail from takes the earlier thumbnail away with it.
TEST_F(VideoGenerator, AVideoMadeAgainReplacesItsThumbnailWithItOrNeither) {
    TSlide& slide = addSlide(picture("green", 0xFF00FF00u), 400, 200);
    const QString video = dir.filePath("trip.mpg");
    const QString thumbnail = dir.filePath("trip.bmp");
    ASSERT_TRUE(generator(6, QStringLiteral("trip.mpg"))->MakeVideo());
    const QByteArray earlierVideo = lvtest::readFile(video);
    const QByteArray earlierThumbnail = lvtest::readFile(thumbnail);
    ASSERT_FALSE(earlierThumbnail.isEmpty());

    slide.FileName = picture("blue", 0xFF0000FFu);
    {
        SCOPED_TRACE("stopped");
        auto form = generator(6, QStringLiteral("trip.mpg"));
        form->OnProgress = [&form](const TVideoProgress& p) {
            if (p.Label.startsWith(QStringLiteral("Writing Frame")) && p.Position >= 40)
                form->Abort();
        };
        EXPECT_FALSE(form->MakeVideo());
        EXPECT_EQ(lvtest::readFile(video), earlierVideo);
        EXPECT_EQ(lvtest::readFile(thumbnail), earlierThumbnail);
    }
    {
        SCOPED_TRACE("failed on a full disc");
        auto form = generator(6, QStringLiteral("trip.mpg"));
        bool made = true;
        {
            const lvtest::TFileSizeLimit fullDisc(64 * 1024);
            made = form->MakeVideo();
        }
        EXPECT_FALSE(made);
        EXPECT_FALSE(form->ErrorText().isEmpty());
        EXPECT_EQ(lvtest::readFile(video), earlierVideo);
        EXPECT_EQ(lvtest::readFile(thumbnail), earlierThumbnail);
    }
    {
        SCOPED_TRACE("made again");
        ASSERT_TRUE(generator(6, QStringLiteral("trip.mpg"))->MakeVideo());
        EXPECT_NE(lvtest::readFile(video), earlierVideo);
        const QImage image(thumbnail);
        ASSERT_EQ(image.size(), QSize(120, 90));
        EXPECT_EQ(image.pixel(60, 45) & 0xFFFFFFu, 0x0000FFu);
    }
    {
        SCOPED_TRACE("made again of a blank slide");
        slide.FileName.clear();
        ASSERT_TRUE(generator(6, QStringLiteral("trip.mpg"))->MakeVideo());
        EXPECT_FALSE(QFile::exists(thumbnail)) << "the earlier video's thumbnail went with it";
    }
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(VideoGenerator, AMissingPictureRendersThePlayersNoticeWithAWarning) {
    const QString gone = dir.filePath("gone.png");
    addSlide(gone, 600, 200);
    auto form = generator(1, QStringLiteral("missing.mpg"));
    ASSERT_TRUE(form->MakeVideo()) << form->ErrorText().toStdString();
    ASSERT_EQ(form->Warnings().size(), 1);
    EXPECT_TRUE(form->Warnings()[0].contains(gone)) << form->Warnings()[0].toStdString();
    // The notice's yellow box stands in the middle of the held picture.
    EXPECT_EQ(records.back().middle & 0xFFFFFFu, 0xFFFF00u);
    EXPECT_TRUE(QFile::exists(dir.filePath("missing.mpg")));
}

TEST_F(VideoGenerator, AnUnwritableTargetIsAClearErrorAndLeavesNothing) {
    addSlide(picture("red", 0xFFFF0000u), 400, 200);
    const QString target = dir.filePath("no/such/folder/out.mpg");
    auto form = generator(1, QStringLiteral("no/such/folder/out.mpg"));
    EXPECT_FALSE(form->MakeVideo());
    EXPECT_TRUE(form->ErrorText().contains(target)) << form->ErrorText().toStdString();
    EXPECT_FALSE(QFile::exists(target));

    // A wrong extension is refused before anything is done.
    auto text = generator(1, QStringLiteral("out.txt"));
    EXPECT_FALSE(text->MakeVideo());
    EXPECT_TRUE(text->ErrorText().contains(".mpg")) << text->ErrorText().toStdString();
}

TEST_F(VideoGenerator, StopHalfwayDeletesThePartialFile) {
    addSlide(picture("red", 0xFFFF0000u), 3000, 600);
    addSlide(picture("blue", 0xFF0000FFu), 3000, 600);
    auto form = generator(6, QStringLiteral("stopped.mpg"));
    QString lastLabel;
    form->OnProgress = [&](const TVideoProgress& p) {
        lastLabel = p.Label;
        if (p.Label.startsWith(QStringLiteral("Writing Frame")) && p.Position >= 80)
            form->Abort();
    };
    EXPECT_FALSE(form->MakeVideo());
    EXPECT_TRUE(form->Aborted());
    EXPECT_EQ(lastLabel, "Generation aborted");
    EXPECT_FALSE(QFile::exists(dir.filePath("stopped.mpg")));
    EXPECT_FALSE(QFile::exists(dir.filePath("stopped.bmp")));
    EXPECT_LT(form->FramesEncoded(), form->TotalFrames());
}

// A slide held for an hour (a show file may hold days): Stop is heard while its frames are
// written, not only once the hour of video is encoded.
TEST_F(VideoGenerator, StopIsHeardDuringALongHold) {
    addSlide(picture("red", 0xFFFF0000u), 3600 * 1000, 200);
    auto form = generator(1, QStringLiteral("long.mpg"));
    form->OnProgress = [&form](const TVideoProgress& p) {
        if (p.Label.startsWith(QStringLiteral("Writing Frame")) && p.Position >= 100)
            form->Abort();
    };
    EXPECT_FALSE(form->MakeVideo());
    EXPECT_GT(form->TotalFrames(), 90000);
    EXPECT_LT(form->FramesEncoded(), 1000) << "stopped inside the hold";
    EXPECT_FALSE(QFile::exists(dir.filePath("long.mpg")));
}

} // namespace
