#include "base/WildMatch.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* text;
    const char* pattern;
    bool matchCase;
    bool expected;
};

TEST(WildMatch, MatchesTheProgramsMasks) {
    const MatchCase cases[] = {
        {"Picture.JPG", "*.jpg", false, true},
        {"Picture.JPG", "*.jpg", true, false},
        {"abc", "a?c", false, true},
        {"ab", "ab**", false, false}, // two stars left over once the text is used up
        {"ab", "ab*", false, true},
        {"abc", "ab*c", false, true}, // a star may match nothing in the middle
        {"abxyc", "ab*c", false, true},
        {"abxyd", "ab*c", false, false},
        {"", "", false, true},
        {"", "*", false, true},
        {"a", "", false, false},
        {"IMG00001.jpg", "IMG?????.*", false, true},
        {"IMG0001.jpg", "IMG?????.*", false, false},
    };
    for (const auto& c : cases) {
        TWildMatch m;
        m.MatchCase = c.matchCase;
        EXPECT_EQ(m.Matches(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << c.text << " against " << c.pattern;
    }
}

TEST(WildMatch, ManyStarsDoNotBacktrackExponentially) {
    TWildMatch m;
    const QString text(200, QLatin1Char('a'));
    const QString pattern = QString(QLatin1String("*a")).repeated(30) + QLatin1String("b");
    EXPECT_FALSE(m.Matches(text, pattern)); // finishes at once; a backtracking matcher would not
}

} // namespace
