#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>

// Dates and times formatted with the format letters that caption fields and the caption field
// menu use. These are not Qt's letters: "m" after an hour is the minute, otherwise the month;
// "n" is always the minute; "t" and "tt" are the short and long time, "ddddd" and "dddddd" the
// short and long date, "c" the short date and long time; "am/pm", "a/p" and "ampm" switch the
// hour to the 12-hour clock; "/" and ":" are the locale's separators; text between quotes is
// kept as it stands. Any other character is copied.

// The locale's names, separators and the formats that "t", "tt", "ddddd", "dddddd" and "c"
// stand for (written with the same letters).
struct TFormatSettings {
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QChar DateSeparator;
    QChar TimeSeparator;
    std::array<QString, 12> ShortMonthNames; // January first
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;
};

// English (United States): "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm AMPM", "h:mm:ss AMPM".
TFormatSettings EnglishUSFormatSettings();

// The settings of a locale, its Qt date and time formats translated into our letters.
TFormatSettings LocaleFormatSettings(const QLocale& locale);

// The settings of the user's locale.
TFormatSettings SystemFormatSettings();

// moment formatted by format. An empty format means "c".
QString FormatDateTime(const QString& format, const QDateTime& moment, const TFormatSettings& settings);

// Where "now" comes from, so that tests can fix it.
using TClock = std::function<QDateTime()>;
TClock SystemClock();
