// lvtool's writing commands stopped on their way, as a logout, Ctrl+C or a closed terminal stops
// them: a termination signal ends each with 128 + the signal's number and nothing of what it
// was making stays (no target, no temporary file beside it, no work folder, no outside tool still
// running). Killed outright instead, a command leaves its work behind, but not its tools, and
// the next run clears that work away.
//
// Each command is stopped once a sign shows it is under way: the video's temporary file beside
// the target, the sound's work files, a gathered show, the image file, or a stand-in for an
// outside tool (a script on PATH) that writes its process id and then waits.

#include "discvideo/VideoEncoder.h"
#include "model/Compilation.h"
#include "platform/App_Common.h"
#include "support/Leftovers.h"
#include "support/ScopedToolPath.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include "LvToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

using lvtest::entriesBelow;
using lvtest::pidIn;
using lvtest::processGone;
using lvtest::ToolRun;

class LvToolStopped : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(path("out"));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        ASSERT_TRUE(picture.save(path("pic.jpg")));
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    // A show of `slides` slides of the one picture, each shown for ms.
    QString makeShow(const QString& name, int slides, int ms, const QStringList& settings = {}) {
        QStringList add{"show", "add", path(name)};
        QStringList set{"show", "set", path(name)};
        for (int i = 0; i < slides; ++i) {
            add << path("pic.jpg");
            set << QStringLiteral("slides.%1.Additional_Time=%2").arg(i).arg(ms);
        }
        const std::vector<ToolRun> runs = lvtest::runLvToolEach({add, set + settings});
        for (const ToolRun& run : runs)
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return path(name);
    }

    // A few frames of video in a disc's format (0 Video CD, 2 DVD), PAL.
    QString makeVideo(const QString& name, int format) {
        const TVideoFormat f = DiscVideoFormat(format, TVideoStandard::Pal);
        QString error;
        auto encoder = TVideoEncoder::Open(f, path(name), QString(), 1, error);
        QImage frame(f.FrameSize, QImage::Format_RGB32);
        frame.fill(Qt::darkBlue);
        EXPECT_TRUE(encoder && encoder->WriteFrame(frame, 10, error) && encoder->Finish(error))
            << error.toStdString();
        return path(name);
    }

    // A stand-in for tool on PATH that writes its process id into pidFile, leaves a file where
    // it works (as the real tool starts its output) and waits for a minute.
    void slowTool(lvtest::ScopedToolPath& tools, const char* tool, const QString& pidFile) {
        tools.script(tool, "echo $$ > '" + QFile::encodeName(pidFile) +
                               "'\n"
                               "echo partial > partial-output\n"
                               "exec sleep 60");
    }

    // Starts lvtool with args and returns once underWay says the command is at work (the test
    // fails when lvtool ended first or took two minutes).
    void start(QProcess& tool, const QStringList& args, const std::function<bool()>& underWay) {
        ASSERT_TRUE(lvtest::startLvToolUnderWay(tool, args, underWay))
            << "lvtool ended before it could be stopped, or did not get under way: "
            << tool.readAllStandardError().toStdString();
    }

    QStringList work() const { return entriesBelow(GetTempFolder()); }

    QTemporaryDir root;
};

TEST_F(LvToolStopped, ATerminationSignalEndsEachWriterAndLeavesNothing) {
    struct Case {
        const char* name;
        int signalNumber;
        std::function<QStringList()> args; // made when the case runs
        std::function<bool()> underWay;
        const char* toolPidFile; // a stand-in tool's, which must be gone too; null for none
    };
    const QString out = path("out");
    const QString pidFile = path("tool.pid");
    lvtest::ScopedToolPath tools;
    for (const char* real : {"spumux", "genisoimage", "cdrdao"})
        tools.link(real);
    slowTool(tools, "vcdimager", pidFile);
    slowTool(tools, "dvdauthor", pidFile);

    const auto hiddenFileIn = [](const QString& folder) {
        return !QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    };
    const auto toolStarted = [pidFile] { return pidIn(pidFile) > 0; };
    QProcess* running = nullptr; // the case's lvtool, once started
    const std::vector<Case> cases{
        {"video", SIGTERM,
         [&] {
             return QStringList{
                 "video", makeShow("long.sho", 1, 60000), out + "/long.mpg", "--mode", "1", "--format",
                 "mpeg"};
         },
         [&] { return hiddenFileIn(out); }, nullptr},
        {"video-sound", SIGINT,
         [&] {
             // Three minutes of a looping sound: its track and the mix (tens of megabytes) are
             // still being written when the signal comes.
             const QString sound = lvtest::writeWav(path("tone.wav"), std::vector<std::int16_t>(88200, 1000));
             return QStringList{"video-sound",
                                makeShow("sound.sho", 1, 180000,
                                         {"slides.0.soundB.FileName=" + sound,
                                          "slides.0.soundB.Play_Sound=true", "slides.0.soundB.Loop=true"}),
                                out + "/sound.wav"};
         },
         [&] {
             const QStringList found = work().filter(QStringLiteral("_backtemp_.tmp"));
             return !found.isEmpty() && QFileInfo(GetTempFolder() + found.first()).size() > 0;
         },
         nullptr},
        {"videodisc vcd", SIGTERM,
         [&] {
             return QStringList{"videodisc", makeVideo("vcd.mpg", 0), "--kind", "vcd",
                                "--out",     out + "/vcd.iso"};
         },
         toolStarted, "vcdimager"},
        {"videodisc dvd", SIGHUP,
         [&] {
             return QStringList{"videodisc", makeVideo("dvd.mpg", 2), "--kind", "dvd",
                                "--out",     out + "/dvd.iso"};
         },
         toolStarted, "dvdauthor"},
        {"burn", SIGTERM,
         [&] {
             // An image of 1.5 GB, from a file that takes no room.
             QFile big(path("disc/big.bin"));
             QDir().mkpath(path("disc"));
             EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(1536LL << 20));
             return QStringList{"burn", path("disc"), "--drive", "stdio:" + out + "/disc.iso"};
         },
         // The image has no name until it is complete: it is under way once lvtool writes there.
         [&] { return running && lvtest::writesInto(running->processId(), out); }, nullptr},
        {"compilation burn", SIGTERM,
         [&] {
             TCompilation compilation;
             compilation.Items.append(TCompilationItem{makeShow("many.sho", 300, 1000), true});
             EXPECT_TRUE(WriteCompilationFile(path("many.ssc"), compilation));
             return QStringList{"compilation", "burn", path("many.ssc"), "--drive",
                                "stdio:" + out + "/many.iso"};
         },
         [&] { return work().filter(QStringLiteral("LMVL_C/")).size() > 5; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + strsignal(c.signalNumber));
        QFile::remove(pidFile);
        const QStringList args = c.args();
        const QStringList workBefore = work();
        QProcess tool;
        running = &tool;
        start(tool, args, c.underWay);
        if (HasFatalFailure())
            return;
        const pid_t toolPid = c.toolPidFile ? pidIn(pidFile) : 0;
        ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), c.signalNumber), 0);
        ASSERT_TRUE(tool.waitForFinished(60000)) << "lvtool still runs";
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 128 + c.signalNumber);
        const QByteArray err = tool.readAllStandardError();
        EXPECT_TRUE(err.contains("stopped by signal")) << err.toStdString();
        EXPECT_EQ(entriesBelow(out).join(' ').toStdString(), "");
        EXPECT_EQ(work().join(' ').toStdString(), workBefore.join(' ').toStdString());
        if (toolPid > 0) {
            EXPECT_TRUE(processGone(toolPid)) << c.toolPidFile << " still runs";
        }
    }
}

// Killed outright, a command cannot tidy up: its tools end with it all the same, and the next run
// removes the work it left (the video's temporary file beside its target, the work folders).
TEST_F(LvToolStopped, WhatAKilledRunLeftIsRemovedByTheNextRun) {
    const QString out = path("out");
    const QString pidFile = path("tool.pid");
    struct Case {
        const char* name;
        QStringList killed;                                 // the run killed on its way
        std::function<bool()> underWay;                     // when it is killed
        std::function<void(lvtest::ScopedToolPath&)> tools; // stand-ins for its run
        QStringList next;                                   // the next run, which ends by itself
        QStringList leftAfterNext;                          // what out holds after the next run
    };
    const QString shortShow = makeShow("short.sho", 1, 200);
    const QString video = makeVideo("vcd.mpg", 0);
    const std::vector<Case> cases{
        {"video",
         {"video", makeShow("long.sho", 1, 60000), out + "/trip.mpg", "--mode", "1", "--format", "mpeg"},
         [&] { return !QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty(); },
         [](lvtest::ScopedToolPath&) {},
         {"video", shortShow, out + "/trip.mpg", "--mode", "1", "--format", "mpeg"},
         {"trip.mpg"}},
        {"videodisc dvd",
         {"videodisc", makeVideo("dvd.mpg", 2), "--kind", "dvd", "--out", out + "/dvd.iso"},
         [&] { return pidIn(pidFile) > 0; },
         [&](lvtest::ScopedToolPath& tools) {
             tools.link("spumux");
             slowTool(tools, "dvdauthor", pidFile);
         },
         {"videodisc", video, "--kind", "vcd", "--out", out + "/vcd.iso"},
         {"vcd.bin", "vcd.cue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pidFile);
        const QStringList workBefore = work();
        {
            lvtest::ScopedToolPath tools;
            c.tools(tools);
            QProcess tool;
            start(tool, c.killed, c.underWay);
            if (HasFatalFailure())
                return;
            const pid_t toolPid = pidIn(pidFile);
            ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), SIGKILL), 0);
            ASSERT_TRUE(tool.waitForFinished(60000));
            if (toolPid > 0) {
                EXPECT_TRUE(processGone(toolPid)) << "the tool outlived lvtool";
            }
        }
        EXPECT_NE(work().join(' ').toStdString(), workBefore.join(' ').toStdString())
            << "the killed run left no work to clear away";

        const ToolRun next = lvtest::runLvTool(c.next);
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(entriesBelow(out).join(' ').toStdString(), c.leftAfterNext.join(' ').toStdString());
        EXPECT_EQ(work().join(' ').toStdString(), workBefore.join(' ').toStdString());
        for (const QString& file : c.leftAfterNext)
            QFile::remove(out + QLatin1Char('/') + file);
    }
}

} // namespace
