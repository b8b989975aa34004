// The screen saver's command line: which switch selects which mode, the window id that "/a"
// and "/p" take, our own options, and what a wrong command line gives. Then the same lines
// given to lmvlss itself: each mode that ends by itself ends with its status, and a wrong line
// ends with its reason and status 2 instead of a crash or a run.

#include "PlayerFixtures.h"
#include "ScreenSaverFixtures.h"

#include "platform/Settings.h"

#include "players/ScreenSaverMain.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace savertest;

namespace {

struct ModeCase {
    QStringList line;
    TScreenSaverMode mode;
    std::uint64_t window = 0;
};

struct ErrorCase {
    QStringList line;
    const char* reason;
};

} // namespace

TEST(ScreenSaverCommandLine, TheFirstParameterSelectsTheMode) {
    using M = TScreenSaverMode;
    const ModeCase cases[] = {
        {{"/a", "5"}, M::ChangePassword, 5},
        {{"-A"}, M::ChangePassword},
        {{"a"}, M::ChangePassword},
        {{"/A", "77"}, M::ChangePassword, 77},
        {{"/p", "1234"}, M::Preview, 1234},
        {{"-P", "4194311"}, M::Preview, 4194311},
        {{"p"}, M::Preview},
        {{"/c"}, M::Settings},
        {{"/c:1234"}, M::Settings},
        {{"C"}, M::Settings},
        {{"CP"}, M::Settings}, // matched by its first character only
        {{}, M::Settings},
        {{""}, M::Settings},
        {{"/s"}, M::Run},
        {{"/S"}, M::Run},
        {{"x"}, M::Run},
        {{"/x", "abc"}, M::Run}, // the second parameter is only read for "/a" and "/p"
        {{"/s", "--frames", "3"}, M::Run},
        {{"--show", "a.bld", "/p", "9"}, M::Preview, 9}, // our options stand anywhere
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.line.join(QLatin1Char(' ')).toStdString());
        const TScreenSaverCommandLine command = ParseScreenSaverCommandLine(c.line);
        EXPECT_EQ(command.Error, QString());
        EXPECT_STREQ(ScreenSaverModeName(command.Mode), ScreenSaverModeName(c.mode));
        EXPECT_EQ(command.Window, c.window);
    }
}

TEST(ScreenSaverCommandLine, OwnOptionsAreRead) {
    const TScreenSaverCommandLine command =
        ParseScreenSaverCommandLine({"/s", "--frames", "12", "--show", "/tmp/My Show.bld"});
    EXPECT_EQ(command.Error, QString());
    EXPECT_EQ(command.Frames, 12);
    EXPECT_EQ(command.ShowFile, QStringLiteral("/tmp/My Show.bld"));
    EXPECT_EQ(ParseScreenSaverCommandLine({"/s"}).Frames, 0);
}

TEST(ScreenSaverCommandLine, AWrongLineSaysWhy) {
    const ErrorCase cases[] = {
        {{"/p", "abc"}, "\"abc\" is not a window id"},
        {{"/p", "-5"}, "\"-5\" is not a window id"},
        {{"/p", "12x"}, "\"12x\" is not a window id"},
        {{"/p", "99999999999999999999999"}, "\"99999999999999999999999\" is not a window id"},
        {{"/a", "0x10"}, "\"0x10\" is not a window id"},
        {{"/s", "--frames"}, "--frames needs a value"},
        {{"/s", "--frames", "0"}, "--frames takes a number of slides from 1 to 1000000, not \"0\""},
        {{"/s", "--frames", "many"}, "not \"many\""},
        {{"/s", "--show"}, "--show needs a value"},
        {{"--saver", "/s"}, "unknown option \"--saver\""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.line.join(QLatin1Char(' ')).toStdString());
        const TScreenSaverCommandLine command = ParseScreenSaverCommandLine(c.line);
        EXPECT_TRUE(command.Error.contains(QLatin1String(c.reason))) << command.Error.toStdString();
    }
}

// lmvlss started with each line: how it ends. The run and the preview play a show file given
// with --show and end after a number of slides with --frames.
TEST(ScreenSaverCommandLine, TheProgramEndsAsEachLineSays) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show =
        writeColourShow(folder.filePath(QStringLiteral("colours.sho")), {Qt::red, Qt::green}, 300);
    ASSERT_FALSE(show.isEmpty());
    const QString missing = folder.filePath(QStringLiteral("missing.sho"));
    const QString damaged = folder.filePath(QStringLiteral("damaged.sho"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a show file at all");
    }

    struct ProcessCase {
        QStringList line;
        int exitCode;
        const char* stderrHas; // empty: stderr stays empty
    };
    const ProcessCase cases[] = {
        // The password change ends at once, whatever window it names.
        {{"/a", "5"}, 0, ""},
        {{"-A"}, 0, ""},
        {{"a"}, 0, ""},
        // The run plays until its slides are done; a preview of its own until its slides are drawn.
        {{"/s", "--frames", "3", "--show", show}, 0, ""},
        {{"x", "--frames", "1", "--show", show}, 0, ""},
        {{"/p", "0", "--frames", "2", "--show", show}, 0, ""},
        {{"/p", "--frames", "2", "--show", show}, 0, ""},
        // No show to play, or none that loads.
        {{"/s"}, 1, "There's no slide show attached to this program!"},
        {{"/s", "--show", missing}, 1, "missing.sho"},
        {{"/s", "--show", damaged}, 1, "damaged.sho"},
        {{"/p", "0", "--show", damaged}, 1, "damaged.sho"},
        // This platform has no windows of other programs to draw a preview into.
        {{"/p", "1234", "--show", show}, 1, "no preview in window 1234"},
        // Wrong lines.
        {{"/p", "abc", "--show", show}, 2, "\"abc\" is not a window id"},
        {{"/a", "-1"}, 2, "\"-1\" is not a window id"},
        {{"/s", "--frames", "0"}, 2, "--frames takes a number"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
    };
    for (const ProcessCase& c : cases) {
        SCOPED_TRACE(c.line.join(QLatin1Char(' ')).toStdString());
        const SaverRun run = runSaver(c.line);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (*c.stderrHas) {
            EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.err.contains("usage: lmvlss")) << run.err.toStdString();
        }
    }
}

// The settings dialog and a preview of its own stay until they are closed; the desktop's
// SIGTERM closes them, and the saver exits 0.
TEST(ScreenSaverCommandLine, SettingsAndPreviewStayUntilClosed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show =
        writeColourShow(folder.filePath(QStringLiteral("colours.sho")), {Qt::red, Qt::green});
    ASSERT_FALSE(show.isEmpty());
    for (const QStringList& line :
         {QStringList{"/c"}, QStringList{}, QStringList{"/p", "0", "--show", show}}) {
        SCOPED_TRACE(line.join(QLatin1Char(' ')).toStdString());
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedChannels);
        saver.start(saverProgram(), line);
        ASSERT_TRUE(saver.waitForStarted(10000));
        ASSERT_TRUE(waitUntilCatches(saver, SIGTERM));
        EXPECT_FALSE(saver.waitForFinished(1500)) << "ended by itself";
        ASSERT_EQ(::kill(static_cast<pid_t>(saver.processId()), SIGTERM), 0);
        ASSERT_TRUE(saver.waitForFinished(30000)) << "still open after SIGTERM";
        EXPECT_EQ(saver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(saver.exitCode(), 0);
    }
}

// A generated screen saver is a copy of the program with its show behind it: the program keeps
// its symbol table (never stripped), so a crash report names its functions.
TEST(ScreenSaverCommandLine, TheProgramIsNotStripped) {
    QFile program(saverProgram());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray bytes = program.readAll();
    ASSERT_TRUE(bytes.startsWith("\x7f"
                                 "ELF"));
    EXPECT_TRUE(bytes.contains(QByteArrayLiteral("\0.symtab\0"))) << "lmvlss has no symbol table";
}

// --frames N: the saver's show ends once N slides have been on screen for their time, also
// when the looping show has gone round.
TEST(ScreenSaverCommandLine, FramesEndTheRunAfterThatManySlides) {
    for (int frames : {1, 3, 5}) {
        SCOPED_TRACE(frames);
        auto show =
            playertest::makeShow(playertest::testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 2000}});
        playertest::PlayerRecorder recorder;
        const auto record = recorder.services.OnStateChanged;
        const auto limit = ScreenSaverFrameLimit(frames);
        recorder.services.OnStateChanged = [&](TPlayerState state, int shownIndex, std::int64_t tick) {
            record(state, shownIndex, tick);
            limit(state, shownIndex, tick);
        };
        const QString settings = playertest::testFolder() + QStringLiteral("/frames.ini");
        const TSettings quiet(settings, settings + QStringLiteral(".system"));
        recorder.services.Settings = &quiet;
        show->Play(0, false, false, true, 0, nullptr, &recorder.services);

        std::vector<int> shown;
        for (const auto& [index, ms] : recorder.shown())
            shown.push_back(index);
        const std::vector<int> expected{0, 1, 0, 1, 0};
        EXPECT_EQ(shown, std::vector<int>(expected.begin(), expected.begin() + frames));
        EXPECT_EQ(recorder.events.back().state, TPlayerState::Closed);
    }
}
