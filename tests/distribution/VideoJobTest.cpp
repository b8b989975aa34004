// The Video Center's jobs run with no window: making videos of shows and burning them on a disc
// (a Video CD over a fake drive whose disc is an image file; a DVD refused before it is built).
// No widget exists before, while or after a job runs; everything the job does is seen through its
// report: the activity, the status lines, the bar, the elapsed time, the preview's frames, each
// video made, the messages and the questions (answered by the test). Shows are one blank slide of
// 200 ms at a Video CD's picture size, so each video is a few seconds of Video CD.

#include "distribution/VideoDiscJob.h"

#include "FakeDiscBurner.h"
#include "distribution/CDWrite.h"
#include "distribution/VideoIni.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using TState = TFakeDiscBurner::TState;

// Everything a job told, in order, and whether a widget existed when it told it.
struct TTold {
    QStringList Activities;
    QStringList Statuses;
    std::vector<std::pair<std::int64_t, std::int64_t>> Bar;
    QStringList Elapsed;
    QList<bool> Stoppable;
    QList<bool> Making;
    QList<QSize> PreviewFrames; // a null picture as an empty size
    QList<QSize> PreviewShowSizes;
    QStringList Done;     // "0 made /path/alpha.mpg"
    QStringList Messages; // "Error: text"
    QList<TVideoJobQuestion> Questions;
    QStringList QuestionCaptions;
    int WidgetsSeen = 0;
};

class VideoJob : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QApplication::allWidgets().isEmpty()) << "a widget exists before the job";
    }
    void TearDown() override {
        EXPECT_EQ(told.WidgetsSeen, 0) << "a widget existed while the job told something";
        EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << "the job left a widget";
    }

    // A show of one blank slide of 200 ms.
    QString saveShow(const QString& name) {
        const QString path = dir.filePath(name + QStringLiteral(".sho"));
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        show.CurrentSize = QSize(352, 288);
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = 200;
        slide->Transition.Milliseconds = 100;
        TSlide::AddToShow(std::move(slide), show, 0);
        show.FileName = path;
        EXPECT_TRUE(show.SaveToFile(false, false));
        return path;
    }

    // PAL Video CD videos into the folder "videos" (made by the job), seeded.
    TVideoJobOptions options(const QStringList& shows) const {
        TVideoJobOptions o;
        o.Mode = 1;
        o.Format = vffMpeg;
        o.Folder = dir.filePath(QStringLiteral("videos"));
        o.Shows = shows;
        o.Seed = 3;
        o.Threads = 2;
        return o;
    }

    // A report that records what it is told into `told`; questions are answered from `answers`
    // in turn (Cancel once they are used up).
    TVideoJobReport report() {
        const auto look = [this] { told.WidgetsSeen += int(QApplication::allWidgets().size()); };
        TVideoJobReport r;
        r.Activity = [this, look](const QString& text) {
            look();
            told.Activities << text;
        };
        r.Status = [this, look](const QString& text) {
            look();
            told.Statuses << text;
        };
        r.Progress = [this, look](std::int64_t position, std::int64_t maximum) {
            look();
            told.Bar.emplace_back(position, maximum);
        };
        r.Elapsed = [this, look](const QString& text) {
            look();
            told.Elapsed << text;
        };
        r.Working = [this, look] {
            look();
            if (onWorking)
                onWorking();
        };
        r.Stoppable = [this, look](bool on) {
            look();
            told.Stoppable << on;
        };
        r.Making = [this, look](bool making) {
            look();
            told.Making << making;
        };
        r.PreviewStart = [this, look](QSize showSize) {
            look();
            told.PreviewShowSizes << showSize;
            return QSize(88, 72);
        };
        r.Preview = [this, look](const QImage& frame) {
            look();
            told.PreviewFrames << (frame.isNull() ? QSize() : frame.size());
        };
        r.VideoDone = [this, look](int show, const TVideoRecord& record, bool made) {
            look();
            told.Done << QStringLiteral("%1 %2 %3")
                             .arg(show)
                             .arg(made ? QStringLiteral("made") : QStringLiteral("not made"),
                                  record.VideoPath);
            EXPECT_FALSE(record.Selected);
            EXPECT_FALSE(record.OutOfDate);
        };
        r.Message = [this, look](const TMessageRequest& notice) {
            look();
            told.Messages << notice.Caption + QStringLiteral(": ") + notice.Text;
            EXPECT_FALSE(notice.IsQuestion());
        };
        r.Ask = [this, look](TVideoJobQuestion question, const TMessageRequest& box) {
            look();
            told.Questions << question;
            told.QuestionCaptions << box.Caption;
            EXPECT_TRUE(box.IsQuestion());
            return answers.isEmpty() ? mrCancel : answers.takeFirst();
        };
        return r;
    }

    QString video(const QString& name) const {
        return dir.filePath(QStringLiteral("videos/") + name + QStringLiteral(".mpg"));
    }
    QStringList videosLeft() const {
        return QDir(dir.filePath(QStringLiteral("videos"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    TTold told;
    QList<TModalResult> answers;
    std::function<void()> onWorking;
};

// ---- Making videos ----

TEST_F(VideoJob, MakesEachShowsVideoAndTellsItsProgressThroughTheReport) {
    const QString alpha = saveShow(QStringLiteral("alpha"));
    const QString beta = saveShow(QStringLiteral("beta"));
    TVideoJob job(options({beta, alpha}), report());
    ASSERT_TRUE(job.CreateCheckedVideos()) << told.Messages.join('\n').toStdString();

    // Made in the order given, into the folder made for them.
    EXPECT_EQ(told.Done, (QStringList{QStringLiteral("0 made ") + video(QStringLiteral("beta")),
                                      QStringLiteral("1 made ") + video(QStringLiteral("alpha"))}));
    EXPECT_EQ(videosLeft(), (QStringList{"alpha.mpg", "beta.mpg"}));
    EXPECT_GT(QFileInfo(video(QStringLiteral("alpha"))).size(), 0);
    EXPECT_EQ(told.Activities,
              (QStringList{"Generating video from beta", "", "Generating video from alpha", ""}));
    EXPECT_EQ(told.Making, (QList<bool>{true, false, true, false}));
    EXPECT_TRUE(told.Messages.isEmpty()) << told.Messages.join('\n').toStdString();
    EXPECT_TRUE(told.Questions.isEmpty());
    EXPECT_FALSE(told.Stoppable.contains(false)) << "nothing failed or was stopped";

    // The generator's steps: frames counted and written, the sound made on a bar with no known
    // end; each video starts on an empty bar and leaves it full.
    EXPECT_TRUE(std::any_of(told.Statuses.begin(), told.Statuses.end(), [](const QString& s) {
        return s.startsWith(QStringLiteral("Writing Frame"));
    })) << told.Statuses.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(told.Bar.begin(), told.Bar.end(), [](const auto& p) { return p.second == 0; }))
        << "no busy bar while the sound was made";
    ASSERT_FALSE(told.Bar.empty());
    EXPECT_EQ(told.Bar.front(), std::make_pair(std::int64_t{0}, std::int64_t{100}));
    EXPECT_EQ(told.Bar.back(), std::make_pair(std::int64_t{100}, std::int64_t{100}));
    ASSERT_FALSE(told.Elapsed.isEmpty());
    EXPECT_TRUE(told.Elapsed.first().startsWith(QStringLiteral("Elapsed Time: 00:00:")))
        << told.Elapsed.first().toStdString();
    // The preview: asked once per video with the show's size (as loaded for this screen), then
    // frames at the size given, a null picture when each video's frames end.
    ASSERT_EQ(told.PreviewShowSizes.size(), 2);
    EXPECT_FALSE(told.PreviewShowSizes[0].isEmpty());
    EXPECT_EQ(told.PreviewShowSizes[1], told.PreviewShowSizes[0]);
    ASSERT_GE(told.PreviewFrames.size(), 2);
    EXPECT_EQ(told.PreviewFrames.count(QSize()), 2);
    EXPECT_EQ(told.PreviewFrames.last(), QSize());
    EXPECT_EQ(told.PreviewFrames.count(QSize(88, 72)), told.PreviewFrames.size() - 2);
    EXPECT_EQ(job.FrameSize(), QSize(352, 288));
}

// The first video that is not made ends the run; a failure is told through the report, a stop is
// not, and neither leaves anything of its video.
TEST_F(VideoJob, AFailedOrStoppedVideoEndsTheRunAndOnlyAFailureIsTold) {
    struct Case {
        const char* name;
        bool stop;    // Stop while the first video's frames are written
        bool blocked; // the videos' folder cannot be made: a file is in its way
    };
    const Case cases[] = {{"stopped", true, false}, {"failed", false, true}};
    const QString alpha = saveShow(QStringLiteral("alpha"));
    const QString beta = saveShow(QStringLiteral("beta"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told = TTold();
        QDir(dir.filePath(QStringLiteral("videos"))).removeRecursively();
        QFile::remove(dir.filePath(QStringLiteral("videos")));
        if (c.blocked)
            lvtest::writeFile(dir.filePath(QStringLiteral("videos")), "in the way");
        TVideoJob job(options({alpha, beta}), report());
        onWorking = [&] {
            if (c.stop &&
                told.Statuses.value(told.Statuses.size() - 1).startsWith(QStringLiteral("Writing Frame")))
                job.Stop();
        };
        EXPECT_FALSE(job.CreateCheckedVideos());
        EXPECT_EQ(told.Done, QStringList{QStringLiteral("0 not made ") + video(QStringLiteral("alpha"))});
        EXPECT_EQ(told.Stoppable, QList<bool>{false});
        EXPECT_EQ(told.Making, (QList<bool>{true, false}));
        EXPECT_EQ(told.Bar.back(), std::make_pair(std::int64_t{0}, std::int64_t{100})) << "an empty bar";
        EXPECT_EQ(job.Stopped(), c.stop);
        if (c.stop) {
            EXPECT_TRUE(told.Messages.isEmpty()) << told.Messages.join('\n').toStdString();
            EXPECT_TRUE(videosLeft().isEmpty()) << videosLeft().join(' ').toStdString();
        } else {
            ASSERT_EQ(told.Messages.size(), 1);
            EXPECT_TRUE(told.Messages[0].startsWith(QStringLiteral("Error: ")))
                << told.Messages[0].toStdString();
            EXPECT_EQ(told.Messages[0], QStringLiteral("Error: ") + job.ErrorText());
            EXPECT_TRUE(told.Messages[0].contains(dir.filePath(QStringLiteral("videos"))))
                << told.Messages[0].toStdString();
            EXPECT_EQ(lvtest::readFile(dir.filePath(QStringLiteral("videos"))), QByteArray("in the way"));
            QFile::remove(dir.filePath(QStringLiteral("videos")));
        }
    }
    onWorking = nullptr;
}

// ---- Burning ----

TEST(VideoListOrder, NamesGoWithoutRegardToCaseAndThenWithIt) {
    const struct {
        const char* a;
        const char* b;
        bool before;
    } cases[] = {
        {"alpha", "Beta", true},     {"Beta", "alpha", false}, {"Beta", "beta", true},
        {"beta", "Beta", false},     {"trip", "trip", false},  {"trip 2", "Trip 10", false},
        {"Trip 10", "trip 2", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoListedBefore(QLatin1String(c.a), QLatin1String(c.b)), c.before) << c.a << " / " << c.b;
}

class VideoDiscJob : public VideoJob {
protected:
    void SetUp() override {
        VideoJob::SetUp();
        state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("stdio:") + image(), true, true)};
        state->Disc.Status = TDiscStatus::Blank;
    }

    std::unique_ptr<TVideoDiscJob> job(const TVideoDiscOptions& disc) {
        auto j = std::make_unique<TVideoDiscJob>(disc, report());
        j->MakeWriter = [this] {
            return std::make_unique<TCDWrite>(std::make_unique<TFakeDiscBurner>(state));
        };
        return j;
    }
    QString image() const { return dir.filePath(QStringLiteral("disc.bin")); }

    std::shared_ptr<TState> state = std::make_shared<TState>();
};

// Two shows become videos first and join the two ticked ones in the list's order; the first of
// them becomes a Video CD, test burned, then burned for real on a second disc. The writer's
// steps come as status lines and bar positions.
TEST_F(VideoDiscJob, ATestBurnThenARealOneOfTheFirstVideoWithTheVideosMadeForIt) {
    const QString charlie = saveShow(QStringLiteral("Charlie"));
    const QString alpha = saveShow(QStringLiteral("alpha"));
    // The ticked videos: one made before (whose thumbnail the burn does not need), one in name only.
    TVideoJob before(options({saveShow(QStringLiteral("Beta"))}), {});
    ASSERT_TRUE(before.CreateCheckedVideos());
    TVideoDiscOptions disc;
    disc.Making = options({charlie, alpha});
    disc.Videos = {video(QStringLiteral("Beta")), video(QStringLiteral("delta"))};
    disc.Test = true;
    disc.Label = QStringLiteral("TRIP");
    answers = {mrOk, mrYes, mrOk, mrNo};
    const auto burn = job(disc);
    ASSERT_TRUE(burn->Burn()) << told.Messages.join('\n').toStdString();

    EXPECT_EQ(burn->Videos(),
              (QStringList{video(QStringLiteral("alpha")), video(QStringLiteral("Beta")),
                           video(QStringLiteral("Charlie")), video(QStringLiteral("delta"))}));
    EXPECT_EQ(told.Done.size(), 2);
    EXPECT_EQ(told.Questions,
              (QList<TVideoJobQuestion>{TVideoJobQuestion::InsertDisc, TVideoJobQuestion::BurnForReal,
                                        TVideoJobQuestion::InsertDisc, TVideoJobQuestion::BurnAnother}));
    EXPECT_EQ(told.QuestionCaptions,
              (QStringList{"Insert a CD", "Burn the disc?", "Insert a CD", "Burn another?"}));
    EXPECT_TRUE(told.Messages.isEmpty()) << told.Messages.join('\n').toStdString();
    EXPECT_TRUE(told.Activities.contains(QStringLiteral("Test Burning Video Disc")));
    EXPECT_TRUE(told.Activities.contains(QStringLiteral("Burning Video Disc")));
    for (const char* status : {"Scanning for a burn device....", "Searching for CD device...",
                               "Writing disc in test mode...", "Writing disc..."})
        EXPECT_TRUE(told.Statuses.contains(QLatin1String(status))) << status;
    EXPECT_EQ(told.Stoppable.last(), false);
    EXPECT_EQ(told.Bar.back(), std::make_pair(std::int64_t{100}, std::int64_t{100})) << "the disc is written";
    // The first video in the list's order is on the disc: the track and cue sheet of the image.
    const TCDWrite::TVideoCdImage files = TCDWrite::VideoCdImageFiles(image());
    EXPECT_GT(QFileInfo(files.Track).size(), 0);
    const QByteArray sheet = lvtest::readFile(files.Cue);
    EXPECT_TRUE(sheet.startsWith("FILE \"disc.bin\" BINARY")) << sheet.toStdString();
    EXPECT_TRUE(state->Calls.contains(QStringLiteral("Shutdown")));
}

// Each way a burn ends before its disc is written is told (or is the answer), and the writer is
// shut down all the same.
TEST_F(VideoDiscJob, ABurnThatCannotGoOnIsToldAndBurnsNothing) {
    struct Case {
        const char* name;
        int mode;
        bool drive;
        QList<TModalResult> answers;
        const char* message; // the start of the one message told; empty: none
    };
    const Case cases[] = {
        {"no drive", 1, false, {}, "Error: No suitable CD drive is available on this computer\r"},
        {"no disc", 1, true, {mrCancel}, ""},
        {"a DVD of a file that is no video", 6, true, {mrOk}, "Error: "},
    };
    const QString fake = lvtest::writeFile(video(QStringLiteral("fake")), "no video at all");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told = TTold();
        state->Calls.clear();
        state->Drives.clear();
        if (c.drive)
            state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("stdio:") + image(), true, true)};
        answers = c.answers;
        TVideoDiscOptions disc;
        disc.Making = options({});
        disc.Making.Mode = c.mode;
        disc.Videos = {fake};
        disc.Label = QStringLiteral("TRIP");
        const auto burn = job(disc);
        EXPECT_FALSE(burn->Burn());
        EXPECT_TRUE(answers.isEmpty()) << "a question was not asked";
        if (*c.message) {
            ASSERT_EQ(told.Messages.size(), 1);
            EXPECT_TRUE(told.Messages[0].startsWith(QLatin1String(c.message)))
                << told.Messages[0].toStdString();
        } else {
            EXPECT_TRUE(told.Messages.isEmpty()) << told.Messages.join('\n').toStdString();
        }
        if (c.mode == 6) {
            EXPECT_TRUE(told.Messages.value(0).contains(fake)) << "the video is named";
        }
        EXPECT_FALSE(told.Activities.contains(QStringLiteral("Building DVD files...")));
        EXPECT_TRUE(state->Calls.contains(QStringLiteral("Shutdown")));
        EXPECT_EQ(told.Stoppable.last(), false);
        EXPECT_FALSE(QFileInfo::exists(image()));
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("DVDAuth")));
    }
}

} // namespace
