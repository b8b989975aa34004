/*
 * Checks that ParseDesignerCommandLine turns the program's parameters into its switch flags, a
 * list of automation words and one start file. A table of cases is parsed against a fixed folder,
 * and one more case falls back to the process's own current folder. The helper expect builds each
 * expected result from flag letters, and describe renders both results field by field when a case
 * fails.
 */
#include "designer/DesignerCommandLine.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

std::string describe(const TDesignerCommandLine& line) {
    // Spells out every field so a failing case shows what the parser produced, not only that it
    // differs.
    return "NoSplash " + std::to_string(line.NoSplash) + ", RunAndClose " + std::to_string(line.RunAndClose) +
           ", RunAfterLoad " + std::to_string(line.RunAfterLoad) + ", Embedding " +
           std::to_string(line.Embedding) + ", automation [" +
           line.AutomationSwitches.join(QLatin1Char(',')).toStdString() + "], file \"" +
           line.StartShowFile.toStdString() + "\"";
}

// Builds the expected line from flag letters: s NoSplash, r RunAndClose, c RunAfterLoad,
// e Embedding.
TDesignerCommandLine expect(const char* flags, const char* file = "", QStringList automation = {}) {
    TDesignerCommandLine line;
    // Letters may come in any order and others are ignored: "se" sets NoSplash and Embedding and
    // leaves the rest false.
    const QString f = QLatin1String(flags);
    line.NoSplash = f.contains(QLatin1Char('s'));
    line.RunAndClose = f.contains(QLatin1Char('r'));
    line.RunAfterLoad = f.contains(QLatin1Char('c'));
    line.Embedding = f.contains(QLatin1Char('e'));
    line.AutomationSwitches = std::move(automation);
    // An empty file means no show to open.
    line.StartShowFile = QString::fromUtf8(file);
    return line;
}

TEST(DesignerCommandLine, SwitchesAndPaths) {
    // The folder the program was started in.
    const QString current = QStringLiteral("/home/ann");
    // Per the table, -embedding in any letter case also sets NoSplash, while /RegServer and the
    // like go lowercased into the automation list instead of becoming a path.
    const struct {
        const char* name;
        QStringList parameters;
        TDesignerCommandLine expected;
    } cases[] = {
        {"nothing", {}, expect("")},
        {"a show in the current folder", {"show.sho"}, expect("", "/home/ann/show.sho")},
        {"an absolute path is a path, not a switch",
         {"/r", "/home/Ann/My Shows/Trip.SHO"},
         expect("r", "/home/Ann/My Shows/Trip.SHO")},
        {"a path keeps its letter case", {"Holiday.Sho"}, expect("", "/home/ann/Holiday.Sho")},
        {"a path into a folder below", {"Shows/Holiday.sho"}, expect("", "/home/ann/Shows/Holiday.sho")},
        {"a path that starts with ./", {"./Shows/Holiday.sho"}, expect("", "/home/ann/Shows/Holiday.sho")},
        {"a path into the parent folder", {"../bob/Trip.sho"}, expect("", "/home/bob/Trip.sho")},
        {"an absolute path is kept as typed", {"/home/ann//Trip.sho"}, expect("", "/home/ann//Trip.sho")},
        {"switch words in other letter case", {"/S", "/R", "/C"}, expect("src")},
        {"two file names: the first wins",
         {"first.sho", "/c", "second.sho"},
         expect("c", "/home/ann/first.sho")},
        {"-embedding names no file", {"-embedding"}, expect("se")},
        {"-EMBEDDING in capitals", {"-EMBEDDING", "show.sho"}, expect("se", "/home/ann/show.sho")},
        {"a switch given twice", {"/r", "/r"}, expect("r")},
        {"automation switches are not paths",
         {"/RegServer", "-unregserver", "/automation", "/embedding"},
         expect("", "", {"regserver", "unregserver", "automation", "embedding"})},
        {"an unknown switch-like word is a path", {"/x"}, expect("", "/x")},
        {"a file named like a switch with more letters", {"/rs"}, expect("", "/rs")},
        {"a missing file is still named",
         {"/s", "/tmp/no-such-show.sho"},
         expect("s", "/tmp/no-such-show.sho")},
    };
    for (const auto& c : cases) {
        // Relative names resolve against current: "../bob/Trip.sho" from /home/ann gives
        // /home/bob/Trip.sho, while absolute names are kept as typed.
        const TDesignerCommandLine actual = ParseDesignerCommandLine(c.parameters, current);
        EXPECT_EQ(actual, c.expected)
            << c.name << ": got " << describe(actual) << ", expected " << describe(c.expected);
    }
}

TEST(DesignerCommandLine, ARelativePathIsTakenFromTheProcesssCurrentFolder) {
    // With no folder argument the parser uses the process's current folder, so the expected path
    // is built from QDir::current().
    EXPECT_EQ(ParseDesignerCommandLine({QStringLiteral("Shows/Holiday.sho")}).StartShowFile,
              QDir::current().filePath(QStringLiteral("Shows/Holiday.sho")));
}

} // namespace
