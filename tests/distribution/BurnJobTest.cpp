// The data burn runs with no window: a folder burned into a disc image file by the real library,
// a refused image file, and over a fake drive the questions of the burn dialog's loop (a test
// burn then the real one, burn another, try again, a disc with data on it) and a stop during the
// write. No widget exists before, while or after a job runs; everything the job does is seen
// through its report: the status lines, the bar, the messages and the questions (answered by the
// test), also the boxes of the disc writer it drives.

#include "distribution/BurnJob.h"

#include "FakeDiscBurner.h"
#include "distribution/CDWrite.h"
#include "distribution/CompilationBurnJob.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using TState = TFakeDiscBurner::TState;

// Everything a job told, in order, and whether a widget existed when it told it.
struct TTold {
    QStringList Activities;
    QList<bool> Gathering;
    QStringList Statuses;
    std::vector<std::pair<std::int64_t, std::int64_t>> Bar;
    QStringList Messages; // "Caption: text"
    QList<TBurnJobQuestion> Questions;
    int WidgetsSeen = 0;
};

class BurnJob : public testing::Test {
protected:
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QApplication::allWidgets().isEmpty()) << "a widget exists before the job";
        folder = dir.filePath(QStringLiteral("disc"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/trip")));
        QFile file(folder + QStringLiteral("/trip/trip.bld"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(70000, 'x'));
        file.close();
        state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, false)};
        state->Disc.Status = TDiscStatus::Blank;
    }
    void TearDown() override {
        EXPECT_EQ(told.WidgetsSeen, 0) << "a widget existed while the job told something";
        EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << "the job left a widget";
        EXPECT_TRUE(answers.empty()) << "questions expected but not asked";
        EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "a box went past the job's report";
    }

    // A report that records everything and answers the questions from answers, in order.
    TBurnJobReport report() {
        const auto seen = [this] { told.WidgetsSeen += QApplication::allWidgets().size(); };
        TBurnJobReport r;
        r.Activity = [this, seen](const QString& text) {
            seen();
            told.Activities << text;
        };
        r.Gathering = [this, seen](bool on) {
            seen();
            told.Gathering << on;
        };
        r.Status = [this, seen](const QString& text) {
            seen();
            told.Statuses << text;
        };
        r.Progress = [this, seen](std::int64_t position, std::int64_t maximum) {
            seen();
            told.Bar.emplace_back(position, maximum);
        };
        r.Message = [this, seen](const TMessageRequest& notice) {
            seen();
            told.Messages << notice.Caption + QStringLiteral(": ") + notice.Text;
        };
        r.Ask = [this, seen](TBurnJobQuestion question, const TMessageRequest& box) {
            seen();
            told.Questions << question;
            EXPECT_TRUE(box.IsQuestion());
            if (answers.empty()) {
                ADD_FAILURE() << "an unexpected question: " << box.Caption.toStdString();
                return mrCancel;
            }
            const TModalResult answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        return r;
    }

    TDataBurnOptions options(const QString& drive = QString()) const {
        TDataBurnOptions o;
        o.Folder = folder;
        o.Drive = drive;
        o.Label = QStringLiteral("HOLIDAY");
        return o;
    }
    QStringList writes() const { return state->Calls.filter(QStringLiteral("StartWrite")); }

    QTemporaryDir dir;
    QString folder;
    TTold told;
    std::vector<TModalResult> answers;
    std::shared_ptr<TState> state = std::make_shared<TState>();
    TCDWrite writer{std::make_unique<TFakeDiscBurner>(state)};
};

// lvtool's run over the real library: the folder becomes an ISO image, and the scan, the write
// and its end are told as status lines and a bar of 100.
TEST_F(BurnJob, AFolderIsBurnedIntoADiscImageAndTheWholeBurnIsTold) {
    const QString image = dir.filePath(QStringLiteral("holiday.iso"));
    TDataBurnJob job(options(QStringLiteral("stdio:") + image), report());
    EXPECT_TRUE(job.TargetRefusal().isEmpty());
    ASSERT_TRUE(job.Burn()) << told.Messages.join('\n').toStdString();
    EXPECT_TRUE(told.Messages.isEmpty()) << told.Messages.join('\n').toStdString();
    EXPECT_TRUE(told.Questions.isEmpty());
    EXPECT_TRUE(told.Statuses.contains(QStringLiteral("Device Found")));
    EXPECT_TRUE(told.Statuses.contains(QStringLiteral("Building ISO image... ")));
    EXPECT_TRUE(told.Statuses.contains(QStringLiteral("Writing to the CD/DVD disc... ")))
        << told.Statuses.join('\n').toStdString();
    ASSERT_FALSE(told.Bar.empty());
    for (const auto& [position, maximum] : told.Bar) {
        EXPECT_EQ(maximum, 100);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 100);
    }
    EXPECT_EQ(told.Statuses.constLast(), QString()); // the line is cleared at the end
    EXPECT_GT(QFileInfo(image).size(), 70000);
}

// Refused image files are told through the report, and nothing is written.
TEST_F(BurnJob, AnImageFileTheGateRefusesIsToldAndNothingIsWritten) {
    const QString kept = dir.filePath(QStringLiteral("kept.iso"));
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::WriteOnly));
    keptFile.write("mine");
    keptFile.close();
    struct Case {
        const char* name;
        QString image;
    };
    const std::vector<Case> cases{
        {"inside the folder burned", folder + QStringLiteral("/disc.iso")},
        {"a file the disc is made from", kept},
        {"a folder", dir.filePath(QStringLiteral("disc"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told = {};
        TDataBurnOptions o = options(QStringLiteral("stdio:") + c.image);
        o.Kept = {{{kept}, QStringLiteral("one of the files the disc is made from")}};
        TDataBurnJob job(o, report());
        const QString refusal = job.TargetRefusal();
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_FALSE(job.Burn());
        ASSERT_EQ(told.Messages.size(), 1) << told.Messages.join('\n').toStdString();
        EXPECT_EQ(told.Messages[0], QStringLiteral("Error: ") + refusal);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/disc.iso")));
    QFile check(kept);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("mine"));
}

// The burn dialog's loop, over its writer: every question comes through Ask, the writer's own
// among them, in the order the dialog asks them.
TEST_F(BurnJob, TheBurnLoopAsksItsQuestionsThroughTheReport) {
    struct Case {
        const char* name;
        bool test;
        bool writeFails;
        std::vector<TModalResult> answers;
        QList<TBurnJobQuestion> asked;
        int burned; // real writes that ended well
        int writes;
        bool result;
    };
    using Q = TBurnJobQuestion;
    const std::vector<Case> cases{
        {"a burn, then no other", false, false, {mrNo}, {Q::BurnAnother}, 1, 1, true},
        {"a burn, then another on a new disc",
         false,
         false,
         {mrYes, mrOk, mrNo},
         {Q::BurnAnother, Q::InsertDisc, Q::BurnAnother},
         2,
         2,
         true},
        {"a test burn, then the real one",
         true,
         false,
         {mrYes, mrOk, mrNo},
         {Q::BurnForReal, Q::InsertDisc, Q::BurnAnother},
         1,
         2,
         true},
        {"a failed burn, not tried again", false, true, {mrNo}, {Q::TryAgain}, 0, 1, false},
        {"a new disc cancelled",
         false,
         false,
         {mrYes, mrCancel},
         {Q::BurnAnother, Q::InsertDisc},
         1,
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told = {};
        state->Calls.clear();
        state->BurnCount = 0;
        state->WriteFails = c.writeFails;
        answers = c.answers;
        TDataBurnOptions o = options();
        o.Test = c.test;
        TDataBurnJob job(writer, o, report());
        ASSERT_TRUE(job.StartWriter());
        ASSERT_TRUE(job.FindWriter());
        EXPECT_EQ(job.BurnCopies(), c.result);
        EXPECT_EQ(told.Questions, c.asked);
        EXPECT_EQ(state->BurnCount, c.burned);
        EXPECT_EQ(writes().size(), c.writes);
        EXPECT_EQ(told.Messages.isEmpty(), !c.writeFails) << told.Messages.join('\n').toStdString();
        if (c.test) {
            EXPECT_FALSE(job.TestBurn());
        }
        writer.ShutdownBurner();
    }
    // The writer's report goes with the job.
    EXPECT_FALSE(writer.Report.Status);
}

// A disc with data on it: the writer's question whether to erase it, and its notice for a disc
// that cannot be erased, come through the report.
TEST_F(BurnJob, TheWritersOwnBoxesComeThroughTheReport) {
    for (const bool erasable : {true, false}) {
        SCOPED_TRACE(erasable);
        told = {};
        state->Disc.Status = TDiscStatus::Full;
        state->Calls.clear();
        state->Disc.Erasable = erasable;
        answers =
            erasable ? std::vector<TModalResult>{mrOk, mrYes} : std::vector<TModalResult>{mrOk, mrCancel};
        TDataBurnJob job(writer, options(), report());
        ASSERT_TRUE(job.StartWriter() && job.FindWriter());
        EXPECT_EQ(job.AskForBlankDisc(), erasable);
        if (erasable) {
            EXPECT_EQ(told.Questions,
                      (QList<TBurnJobQuestion>{TBurnJobQuestion::InsertDisc, TBurnJobQuestion::EraseDisc}));
            EXPECT_EQ(state->Calls.count(QStringLiteral("Erase")), 1);
            EXPECT_TRUE(told.Messages.isEmpty());
        } else {
            EXPECT_EQ(told.Questions,
                      (QList<TBurnJobQuestion>{TBurnJobQuestion::InsertDisc, TBurnJobQuestion::InsertDisc}));
            ASSERT_EQ(told.Messages.size(), 1);
            EXPECT_TRUE(told.Messages[0].startsWith(QStringLiteral("Disc Not Empty: ")));
        }
        writer.ShutdownBurner();
    }
}

// Stop while the disc is written: the write is cancelled, and no question follows.
TEST_F(BurnJob, AStopDuringTheWriteCancelsItAndEndsTheLoop) {
    TDataBurnJob* running = nullptr;
    TBurnJobReport r = report();
    const auto status = r.Status;
    r.Status = [&](const QString& text) {
        status(text);
        if (running && !running->Stopped() && text.startsWith(QStringLiteral("Writing track")))
            running->Stop();
    };
    TDataBurnJob job(writer, options(), r);
    running = &job;
    ASSERT_TRUE(job.StartWriter() && job.FindWriter());
    job.BurnCopies();
    EXPECT_TRUE(job.Stopped());
    EXPECT_TRUE(told.Questions.isEmpty());
    const qsizetype write = state->Calls.indexOf(writes().constFirst());
    EXPECT_GE(state->Calls.mid(write).count(QStringLiteral("Cancel")), 1)
        << state->Calls.join(", ").toStdString();
    EXPECT_FALSE(job.BurnOnce()); // nothing more after a stop
    EXPECT_EQ(writes().size(), 1);
}

// A compilation of one show of one picture, burned with no window into a disc image: the show is
// gathered (its name and progress told), the disc's files staged and burned; without the player
// to copy no disc is made, and the copy's box and the job's reason say why.
TEST_F(BurnJob, ACompilationIsStagedGatheredAndBurnedWithNoWindow) {
    const QString picture = dir.filePath(QStringLiteral("shows/beach.png"));
    QDir().mkpath(QFileInfo(picture).absolutePath());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(20, 120, 200));
    ASSERT_TRUE(image.save(picture));
    const QString showFile = dir.filePath(QStringLiteral("shows/trip.sho"));
    {
        TSlideShow show;
        show.CurrentSize = QSize(1024, 768);
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = picture;
        TSlide::AddToShow(std::move(slide), show, 0);
        ASSERT_TRUE(WriteShowFile(show, showFile, false, TShowScreen{QSize(1024, 768), 96, 96}).Ok());
    }
    const QString player = dir.filePath(QStringLiteral("lmvlpp"));
    lvtest::writeFile(player, "a player");
    for (const bool playerThere : {true, false}) {
        SCOPED_TRACE(playerThere);
        told = {};
        if (!playerThere) {
            ASSERT_TRUE(QFile::remove(player));
        }
        const QString image = dir.filePath(playerThere ? QStringLiteral("c1.iso") : QStringLiteral("c2.iso"));
        const QString staging =
            dir.filePath(playerThere ? QStringLiteral("staged1") : QStringLiteral("staged2"));
        TCompilationBurnOptions o;
        o.CompilationFile = dir.filePath(QStringLiteral("shows/holiday.ssc"));
        o.Compilation.Items = {{showFile, true}};
        o.PlayerFile = player;
        o.Staging = staging;
        o.Burn.Drive = QStringLiteral("stdio:") + image;
        o.Burn.Label = QStringLiteral("HOLIDAY");
        TCompilationBurnJob job(o, report());
        EXPECT_EQ(job.Burn(), playerThere) << job.Error().toStdString();
        EXPECT_EQ(QFileInfo::exists(image), playerThere);
        if (playerThere) {
            EXPECT_EQ(told.Activities.value(0), QStringLiteral("Collecting show: trip.sho"));
            EXPECT_EQ(told.Gathering, (QList<bool>{true, false}));
            EXPECT_TRUE(job.Error().isEmpty());
            EXPECT_TRUE(told.Messages.isEmpty()) << told.Messages.join('\n').toStdString();
            EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/playlist.lst")));
            EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/trip/trip.bld")));
            EXPECT_TRUE(told.Statuses.contains(QStringLiteral("Device Found")));
        } else {
            EXPECT_TRUE(job.Error().endsWith(QStringLiteral("; nothing was burned")))
                << job.Error().toStdString();
            EXPECT_TRUE(told.Gathering.isEmpty()); // nothing is gathered for a disc that cannot be made
            ASSERT_FALSE(told.Messages.isEmpty());
            EXPECT_TRUE(told.Messages[0].startsWith(QStringLiteral("Error: ")))
                << told.Messages.join('\n').toStdString();
        }
    }
}

} // namespace
