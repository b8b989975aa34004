#include "designer/DesignerCommandLine.h"

#include <gtest/gtest.h>

namespace {

std::string describe(const TDesignerCommandLine& line) {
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
    const QString f = QLatin1String(flags);
    line.NoSplash = f.contains(QLatin1Char('s'));
    line.RunAndClose = f.contains(QLatin1Char('r'));
    line.RunAfterLoad = f.contains(QLatin1Char('c'));
    line.Embedding = f.contains(QLatin1Char('e'));
    line.AutomationSwitches = std::move(automation);
    line.StartShowFile = QString::fromUtf8(file);
    return line;
}

TEST(DesignerCommandLine, SwitchesAndPaths) {
    const struct {
        const char* name;
        QStringList parameters;
        TDesignerCommandLine expected;
    } cases[] = {
        {"nothing", {}, expect("")},
        {"a show", {"show.sho"}, expect("", "show.sho")},
        {"an absolute path is a path, not a switch",
         {"/r", "/home/Ann/My Shows/Trip.SHO"},
         expect("r", "/home/Ann/My Shows/Trip.SHO")},
        {"a path is kept as typed", {"Holiday.Sho"}, expect("", "Holiday.Sho")},
        {"switch words in other letter case", {"/S", "/R", "/C"}, expect("src")},
        {"two file names: the first wins", {"first.sho", "/c", "second.sho"}, expect("c", "first.sho")},
        {"-embedding names no file", {"-embedding"}, expect("se")},
        {"-EMBEDDING in capitals", {"-EMBEDDING", "show.sho"}, expect("se", "show.sho")},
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
        const TDesignerCommandLine actual = ParseDesignerCommandLine(c.parameters);
        EXPECT_EQ(actual, c.expected)
            << c.name << ": got " << describe(actual) << ", expected " << describe(c.expected);
    }
}

} // namespace
