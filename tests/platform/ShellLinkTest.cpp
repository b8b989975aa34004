/*
 * Tests how desktop-entry command lines are split into words, and that reading an application
 * entry yields its target and arguments without running the command.
 */
#include "platform/ShellLink.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Double quotes keep spaces, backslashes escape inside quotes, "%%" becomes "%", field codes such
// as %U, %f and %i are dropped, and an empty quoted word is kept. A line with nothing but field
// codes gives no words.
TEST(ShellLink, DesktopCommandLinesSplitIntoWords) {
    const struct {
        const char* exec;
        QStringList words;
    } cases[] = {
        {"gimp %U", {"gimp"}},
        {"/usr/bin/viewer --full %f", {"/usr/bin/viewer", "--full"}},
        {R"("/opt/My App/run" "a b" c)", {"/opt/My App/run", "a b", "c"}},
        {R"(prog "say \"hi\"" "back\\slash")", {"prog", R"(say "hi")", R"(back\slash)"}},
        {"prog 100%% %i %c %k", {"prog", "100%"}},
        {R"(prog "" x)", {"prog", "", "x"}},
        {"  spaced\tout  ", {"spaced", "out"}},
        {"", {}},
        {"%f", {}},
    };
    for (const auto& c : cases) {
        const auto words = splitDesktopExec(QString::fromUtf8(c.exec));
        ASSERT_TRUE(words) << c.exec;
        EXPECT_EQ(*words, c.words) << c.exec;
    }
    // An unclosed quote makes the split fail (an empty result), not a best guess.
    EXPECT_FALSE(splitDesktopExec(QStringLiteral(R"(prog "unclosed)")));
}

TEST(ShellLink, DesktopEntriesNeverRunAnything) {
    // The command line of an application entry is read, not run.
    QTemporaryDir dir;
    // This file appears only if the shell command in Exec is actually run.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString entry =
        lvtest::writeFile(dir.filePath(QStringLiteral("run.desktop")),
                          QStringLiteral("[Desktop Entry]\nType=Application\nExec=/bin/sh -c \"touch %1\"\n")
                              .arg(marker)
                              .toUtf8());
    TShellLinkData data;
    EXPECT_EQ(readShellLink(entry, data), TShellLinkResult::Resolved);
    EXPECT_EQ(data.Target, QLatin1String("/bin/sh"));
    // The arguments are the remaining words of Exec rejoined, with their quotes as written.
    EXPECT_EQ(data.Arguments, QStringLiteral("-c \"touch %1\"").arg(marker));
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
