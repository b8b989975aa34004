#include "base/DateTimeFormat.h"

#include <gtest/gtest.h>

namespace {

// Friday, 11 December 2026, 2:35:10.007 PM.
const QDateTime kAfternoon(QDate(2026, 12, 11), QTime(14, 35, 10, 7));
// Sunday, 3 May 2026, 12:05:09 AM (leading zeros, midnight hour on the 12-hour clock).
const QDateTime kNight(QDate(2026, 5, 3), QTime(0, 5, 9, 40));

struct Case {
    const char* format;
    QDateTime moment;
    const char* expected;
};

TEST(DateTimeFormat, FormatLettersOfTheClassLibrary) {
    const TFormatSettings us = EnglishUSFormatSettings();
    const Case cases[] = {
        // The caption field menu's codes, as the menu shows them.
        {"ddddd", kAfternoon, "12/11/2026"},
        {"mmm d, yyyy", kAfternoon, "Dec 11, 2026"},
        {"mmmm d, yyyy", kAfternoon, "December 11, 2026"},
        {"t", kAfternoon, "2:35 PM"},
        {"tt", kAfternoon, "2:35:10 PM"},
        {"ddd", kAfternoon, "Fri"},
        {"dddd", kAfternoon, "Friday"},
        // Days, months, years.
        {"d dd", kNight, "3 03"},
        {"m mm", kNight, "5 05"},
        {"dddddd", kAfternoon, "Friday, December 11, 2026"},
        {"dddd, mmmm d, yyyy", kAfternoon, "Friday, December 11, 2026"},
        {"y yy yyy yyyy", kAfternoon, "26 26 2026 2026"},
        {"aaa aaaa", kNight, "Sun Sunday"},
        // Hours and minutes: "n" is the minute; "m" right after an hour is the minute too.
        {"hh:nn", kAfternoon, "14:35"},
        {"hh:mm", kAfternoon, "14:35"},
        {"h:m", kNight, "0:5"},
        {"hh:mm:ss.zzz", kNight, "00:05:09.040"},
        {"n s z", kNight, "5 9 40"},
        {"d/m hh", kNight, "3/5 00"},
        {"hh d mm", kAfternoon, "14 11 12"}, // a day in between: the month again
        // The 12-hour clock.
        {"h:nn am/pm", kAfternoon, "2:35 pm"},
        {"h:nn AM/PM", kNight, "12:05 AM"},
        {"h a/p", kAfternoon, "2 p"},
        {"hh ampm", kNight, "12 AM"},
        {"h:nn 'am/pm' hh", kAfternoon, "14:35 am/pm 14"}, // quoted: no 12-hour clock
        // Whole formats, separators, quotes and other characters.
        {"c", kAfternoon, "12/11/2026 2:35:10 PM"},
        {"c", QDateTime(QDate(2026, 12, 11), QTime(0, 0)), "12/11/2026"},
        {"", kAfternoon, "12/11/2026 2:35:10 PM"},
        {"yyyy/mm/dd", kAfternoon, "2026/12/11"},
        {"'d' \"dd\" d", kAfternoon, "d dd 11"},
        {"'unclosed d", kAfternoon, "unclosed d"},
        {"x q = 1", kAfternoon, "x q = 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.moment, us), QString::fromUtf8(c.expected))
            << "format \"" << c.format << "\"";
}

TEST(DateTimeFormat, SeparatorsComeFromTheSettings) {
    TFormatSettings settings = EnglishUSFormatSettings();
    settings.DateSeparator = QLatin1Char('.');
    settings.TimeSeparator = QLatin1Char('h');
    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m/yyyy hh:nn"), kAfternoon, settings),
              QStringLiteral("11.12.2026 14h35"));
}

TEST(DateTimeFormat, SettingsThatNameThemselvesDoNotRecurseForever) {
    TFormatSettings settings = EnglishUSFormatSettings();
    settings.ShortTimeFormat = QStringLiteral("t<t>");
    settings.ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(FormatDateTime(QStringLiteral("t"), kAfternoon, settings), QStringLiteral("<>"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("[ddddd]"), kAfternoon, settings), QStringLiteral("[]"));
}

TEST(DateTimeFormat, LocaleSettingsAreTranslatedIntoTheseLetters) {
    const TFormatSettings german = LocaleFormatSettings(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.LongDayNames[5], QStringLiteral("Freitag"));
    EXPECT_EQ(german.LongMonthNames[11], QStringLiteral("Dezember"));
    // Qt writes the minute as "mm"; here it must come out as a minute, never as the month.
    EXPECT_EQ(FormatDateTime(QStringLiteral("t"), kAfternoon, german), QStringLiteral("14:35"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), kAfternoon, german), QStringLiteral("11.12.2026"));

    const TFormatSettings us = LocaleFormatSettings(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString shortTime = FormatDateTime(QStringLiteral("t"), kAfternoon, us);
    EXPECT_TRUE(shortTime.startsWith(QStringLiteral("2:35"))) << shortTime.toStdString();
    EXPECT_TRUE(shortTime.endsWith(QStringLiteral("PM"))) << shortTime.toStdString();
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd"), kAfternoon, us), QStringLiteral("Friday"));
}

TEST(DateTimeFormat, TheShortDateShowsTheWholeYear) {
    // The locales' own short dates end in a two-digit year here ("M/d/yy", "dd.MM.yy").
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/11/2026"},
        {QLocale(QLocale::German, QLocale::Germany), "11.12.2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "11/12/2026"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026/12/11"},
    };
    for (const auto& c : cases) {
        const TFormatSettings settings = LocaleFormatSettings(c.locale);
        EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), kAfternoon, settings), QLatin1String(c.expected))
            << c.locale.name().toStdString() << " " << settings.ShortDateFormat.toStdString();
    }
}

TEST(DateTimeFormat, TheShortTimeHasNoSecondsInAnyLocale) {
    // The C locale's own short time is "HH:mm:ss", the long one of every locale has seconds.
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale::c(), "14:35"},
        {QLocale(QLocale::German, QLocale::Germany), "14:35"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "14:35"},
        {QLocale(QLocale::French, QLocale::France), "14:35"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "14.35"},
    };
    for (const auto& c : cases) {
        const TFormatSettings settings = LocaleFormatSettings(c.locale);
        EXPECT_EQ(FormatDateTime(QStringLiteral("t"), kAfternoon, settings), QLatin1String(c.expected))
            << c.locale.name().toStdString() << " " << settings.ShortTimeFormat.toStdString();
        // The long time has its seconds, and no blank where the time zone (not shown) stood.
        const QString longTime = FormatDateTime(QStringLiteral("tt"), kAfternoon, settings);
        EXPECT_TRUE(longTime.contains(QStringLiteral("10")))
            << c.locale.name().toStdString() << " " << longTime.toStdString() << ": the seconds";
        EXPECT_EQ(longTime, longTime.trimmed()) << c.locale.name().toStdString();
    }
    // The 12-hour clock keeps its AM and PM.
    const TFormatSettings us = LocaleFormatSettings(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString shortTime = FormatDateTime(QStringLiteral("t"), kAfternoon, us);
    EXPECT_TRUE(shortTime.startsWith(QStringLiteral("2:35")) && shortTime.endsWith(QStringLiteral("PM")) &&
                !shortTime.contains(QStringLiteral("10")))
        << shortTime.toStdString();
}

TEST(DateTimeFormat, LiteralLettersOfALocaleFormatStayText) {
    // A locale format may hold literal text in quotes; our letters in it must not become fields.
    const QLocale bulgarian(QLocale::Bulgarian, QLocale::Bulgaria);
    const TFormatSettings settings = LocaleFormatSettings(bulgarian);
    const QString qtFormat =
        bulgarian.dateFormat(QLocale::ShortFormat).replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    const QString expected = bulgarian.toString(kAfternoon.date(), qtFormat);
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), kAfternoon, settings), expected)
        << settings.ShortDateFormat.toStdString();
}

TEST(DateTimeFormat, SystemClockReadsNow) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = SystemClock()();
    EXPECT_GE(now, before);
    EXPECT_LE(now.secsTo(QDateTime::currentDateTime()), 5);
}

} // namespace
