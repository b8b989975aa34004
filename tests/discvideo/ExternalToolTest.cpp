// Outside programs as jobs: how each way of ending is told (missing, a failure in the program's
// own words, a crash), output split into lines however they end, standard input and output
// taken from and given to files, and arguments passed as they are, never through a shell. The
// programs are small scripts on a PATH of the test's own.

#include "discvideo/ExternalTool.h"

#include "platform/TerminationSignals.h"
#include "support/ScopedToolPath.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ExternalTool, EachWayOfEndingIsToldWithTheProgramsName) {
    struct Case {
        const char* name;
        QByteArray script; // empty: no such program
        bool ok;
        const char* error; // the start of ErrorText
    };
    const std::vector<Case> cases{
        {"ends well", "echo working >&2\nexit 0", true, ""},
        {"missing", "", false, "The program tool was not found."},
        {"fails with an error line",
         "echo 'reading input' >&2\necho 'ERR: the stream has no video' >&2\necho 'cleaning up' >&2\nexit 3",
         false, "tool failed (exit status 3): ERR: the stream has no video"},
        {"fails without a word", "exit 1", false, "tool failed (exit status 1)"},
        {"crashes", "kill -9 $$", false, "tool ended abnormally."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::ScopedToolPath path;
        if (!c.script.isEmpty())
            path.script("tool", c.script);
        TExternalTool tool(QStringLiteral("tool"));
        EXPECT_EQ(tool.Run(), c.ok);
        if (c.ok)
            EXPECT_TRUE(tool.ErrorText().isEmpty()) << tool.ErrorText().toStdString();
        else
            EXPECT_TRUE(tool.ErrorText().startsWith(QLatin1String(c.error)))
                << tool.ErrorText().toStdString();
    }
}

TEST(ExternalTool, OutputComesInLinesAndFilesStandInForInputAndOutput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = lvtest::writeFile(dir.filePath(QStringLiteral("in.txt")), "from the file\n");
    const QString output = dir.filePath(QStringLiteral("out.txt"));
    lvtest::ScopedToolPath path;
    // Progress drawn in place (carriage returns), a last line without its end, standard input
    // copied to standard output, and each argument on a line of its own.
    path.script("tool", "printf 'step 1\\rstep 2\\r\\nline\\n\\nlast' >&2\n"
                        "cat\n"
                        "for a in \"$@\"; do echo \"arg:$a\" >&2; done");
    TExternalTool tool(QStringLiteral("tool"));
    tool.InputFile = input;
    tool.OutputFile = output;
    tool.Arguments = {QStringLiteral("a b"), QStringLiteral("$(touch x); `id` | cat ; *")};
    tool.WorkingDirectory = dir.path();
    QStringList seen;
    tool.OnLine = [&seen](const QString& line) { seen.append(line); };
    ASSERT_TRUE(tool.Run()) << tool.ErrorText().toStdString();
    EXPECT_EQ(seen,
              (QStringList{"step 1", "step 2", "line", "lastarg:a b", "arg:$(touch x); `id` | cat ; *"}));
    EXPECT_EQ(tool.OutputLines(), seen);
    EXPECT_EQ(lvtest::readFile(output), QByteArray("from the file\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x")))) << "an argument reached a shell";
}

// A termination signal to a program that ends at once (the designer) leaves every event loop,
// the one waiting for the tool among them, while the tool still runs. The tool is stopped (asked
// first, then killed) and the run fails: an unfinished tool's output is no success.
TEST(ExternalTool, AWaitCutShortByATerminationSignalStopsTheProgramAndFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray marker = QFile::encodeName(dir.filePath(QStringLiteral("asked")));
    struct Case {
        const char* name;
        QByteArray onTerm; // the script's trap for SIGTERM
        bool asked;        // whether the trap runs
    };
    const std::vector<Case> cases{
        {"ends when asked, with status 0", "echo asked > '" + marker + "'; exit 0", true},
        {"ignores the request", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QFile::decodeName(marker));
        lvtest::ScopedToolPath path;
        path.script("tool", "trap \"" + c.onTerm +
                                "\" TERM\necho started >&2\n"
                                "while :; do sleep 0.1; done");
        TExternalTool tool(QStringLiteral("tool"));
        bool ran = true;
        QElapsedTimer clock;
        {
            TTerminationSignals termination;
            termination.EndAtOnce(std::chrono::seconds(30));
            tool.OnLine = [](const QString&) { ::raise(SIGTERM); };
            clock.start();
            ran = tool.Run();
        }
        // Every loop has been left: the next ones run again once the application's loop has been
        // entered and left.
        QTimer::singleShot(0, [] { QThread::currentThread()->exit(0); });
        QCoreApplication::exec();

        EXPECT_FALSE(ran) << "a tool still running was taken for one that succeeded";
        EXPECT_EQ(tool.ErrorText(), QStringLiteral("tool was stopped."));
        EXPECT_LT(clock.elapsed(), 20000) << "the tool was not stopped";
        EXPECT_EQ(QFileInfo::exists(QFile::decodeName(marker)), c.asked);
    }
}

// In a program that closes by itself (lvtool), a termination signal leaves the loops running and
// is passed on to the program being run: asked to end, and killed when it does not. One that
// ended before the signal is not touched.
TEST(ExternalTool, ATerminationSignalStopsTheProgramBeingRun) {
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"ends when asked", "echo started >&2\nexec sleep 60"},
        {"ignores the request", "trap '' TERM\necho started >&2\nfor i in $(seq 600); do sleep 0.1; done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::ScopedToolPath path;
        path.script("tool", c.script);
        path.script("quick", "exit 0");
        TExternalTool quick(QStringLiteral("quick"));
        ASSERT_TRUE(quick.Run());
        TExternalTool tool(QStringLiteral("tool"));
        TTerminationSignals termination(false);
        tool.OnLine = [](const QString&) { ::raise(SIGTERM); };
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(tool.Run());
        EXPECT_LT(clock.elapsed(), 30000) << "the program was not stopped";
        EXPECT_EQ(termination.Received(), SIGTERM);
        EXPECT_TRUE(tool.Aborted());
        EXPECT_EQ(tool.ErrorText(), QStringLiteral("tool was stopped."));
        EXPECT_FALSE(quick.Aborted());
        EXPECT_EQ(quick.ErrorText(), QString());
    }
}

TEST(ExternalTool, AbortKillsTheProgram) {
    lvtest::ScopedToolPath path;
    path.script("tool", "echo started >&2\nexec sleep 60");
    TExternalTool tool(QStringLiteral("tool"));
    tool.OnLine = [&tool](const QString&) { tool.Abort(); };
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(tool.Run());
    EXPECT_LT(clock.elapsed(), 30000) << "the program was not stopped";
    EXPECT_TRUE(tool.Aborted());
    EXPECT_EQ(tool.ErrorText(), QStringLiteral("tool was stopped."));
}

} // namespace
