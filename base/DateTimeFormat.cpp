#include "base/DateTimeFormat.h"

#include <algorithm>

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

QChar upper(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

bool startsWithNoCase(const QString& text, qsizetype at, QLatin1String what) {
    return text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// One formatting run. The 12-hour flag outlives nested formats ("tt" inside "c"), as the hour
// of the nested format must follow an "am/pm" written after it in the outer one.
class Formatter {
public:
    Formatter(const QDateTime& moment, const TFormatSettings& settings)
        : date_(moment.date()), time_(moment.time()), settings_(settings) {}

    // Settings whose formats name "t" or "c" themselves stop at the second level instead of
    // recursing without end.
    void append(const QString& format, int level) {
        if (level >= 2)
            return;
        QChar lastToken = QLatin1Char(' ');
        qsizetype i = 0;
        const qsizetype n = format.size();
        while (i < n) {
            const QChar starter = format.at(i++);
            QChar token = upper(starter);
            if (isAsciiLetter(token)) {
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N'); // "h:mm": minutes, not the month
                lastToken = token;
            }
            // The run of the same character that starts the token ("dddd" counts 4).
            auto count = [&] {
                int c = 1;
                while (i < n && format.at(i) == starter) {
                    ++i;
                    ++c;
                }
                return c;
            };
            switch (token.unicode()) {
            case 'Y': {
                const int c = count();
                if (c <= 2)
                    number(date_.year() % 100, 2);
                else
                    number(date_.year(), 4);
                break;
            }
            case 'M': {
                const int c = count();
                if (c <= 2)
                    number(date_.month(), c);
                else if (c == 3)
                    result += settings_.ShortMonthNames[date_.month() - 1];
                else
                    result += settings_.LongMonthNames[date_.month() - 1];
                break;
            }
            case 'D': {
                const int c = count();
                const int weekday = date_.dayOfWeek() % 7; // Sunday first
                if (c <= 2)
                    number(date_.day(), c);
                else if (c == 3)
                    result += settings_.ShortDayNames[weekday];
                else if (c == 4)
                    result += settings_.LongDayNames[weekday];
                else if (c == 5)
                    append(settings_.ShortDateFormat, level + 1);
                else
                    append(settings_.LongDateFormat, level + 1);
                break;
            }
            case 'H': {
                const int c = count();
                if (!use12Hour_)
                    use12Hour_ = amPmFollows(format, i);
                int hour = time_.hour();
                if (use12Hour_) {
                    if (hour == 0)
                        hour = 12;
                    else if (hour > 12)
                        hour -= 12;
                }
                number(hour, std::min(c, 2));
                break;
            }
            case 'N':
                number(time_.minute(), std::min(count(), 2));
                break;
            case 'S':
                number(time_.second(), std::min(count(), 2));
                break;
            case 'Z':
                number(time_.msec(), std::min(count(), 3));
                break;
            case 'T':
                append(count() == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, level + 1);
                break;
            case 'C':
                count();
                append(settings_.ShortDateFormat, level + 1);
                if (time_.hour() != 0 || time_.minute() != 0 || time_.second() != 0) {
                    result += QLatin1Char(' ');
                    append(settings_.LongTimeFormat, level + 1);
                }
                break;
            case 'A':
                i = amPm(format, i - 1);
                break;
            case '/':
                if (!settings_.DateSeparator.isNull())
                    result += settings_.DateSeparator;
                break;
            case ':':
                if (!settings_.TimeSeparator.isNull())
                    result += settings_.TimeSeparator;
                break;
            case '\'':
            case '"': {
                const qsizetype close = format.indexOf(starter, i);
                const qsizetype end = close < 0 ? n : close;
                result += format.mid(i, end - i);
                i = close < 0 ? n : close + 1;
                break;
            }
            default:
                result += starter;
                break;
            }
        }
    }

    QString result;

private:
    void number(int value, int digits) {
        result += QString::number(value).rightJustified(digits, QLatin1Char('0'));
    }

    // True when the first "a" after the hour (outside quotes, before the next hour) starts an
    // "am/pm", "a/p" or "ampm".
    static bool amPmFollows(const QString& format, qsizetype from) {
        bool quoted = false;
        for (qsizetype p = from; p < format.size(); ++p) {
            const QChar c = upper(format.at(p));
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quoted = !quoted;
            } else if (!quoted && c == QLatin1Char('A')) {
                return startsWithNoCase(format, p, QLatin1String("am/pm")) ||
                       startsWithNoCase(format, p, QLatin1String("a/p")) ||
                       startsWithNoCase(format, p, QLatin1String("ampm"));
            } else if (!quoted && c == QLatin1Char('H')) {
                return false;
            }
        }
        return false;
    }

    // The token starting with "a" at p; returns where the format goes on.
    qsizetype amPm(const QString& format, qsizetype p) {
        const bool pm = time_.hour() >= 12;
        if (startsWithNoCase(format, p, QLatin1String("am/pm"))) {
            result += format.mid(pm ? p + 3 : p, 2); // "am" or "pm" in the format's own case
            use12Hour_ = true;
            return p + 5;
        }
        if (startsWithNoCase(format, p, QLatin1String("a/p"))) {
            result += format.at(pm ? p + 2 : p);
            use12Hour_ = true;
            return p + 3;
        }
        if (startsWithNoCase(format, p, QLatin1String("ampm"))) {
            result += pm ? settings_.TimePMString : settings_.TimeAMString;
            use12Hour_ = true;
            return p + 4;
        }
        const int weekday = date_.dayOfWeek() % 7;
        if (startsWithNoCase(format, p, QLatin1String("aaaa"))) {
            result += settings_.LongDayNames[weekday];
            return p + 4;
        }
        if (startsWithNoCase(format, p, QLatin1String("aaa"))) {
            result += settings_.ShortDayNames[weekday];
            return p + 3;
        }
        result += format.at(p);
        return p + 1;
    }

    QDate date_;
    QTime time_;
    const TFormatSettings& settings_;
    bool use12Hour_ = false;
};

// A Qt date or time format written with our letters.
QString fromQtFormat(const QString& qt) {
    QString out;
    qsizetype i = 0;
    const qsizetype n = qt.size();
    while (i < n) {
        const QChar c = qt.at(i);
        qsizetype run = 1;
        while (i + run < n && qt.at(i + run) == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            out += QString(std::min<qsizetype>(run, 4), QLatin1Char('d'));
            break;
        case 'M':
            out += QString(std::min<qsizetype>(run, 4), QLatin1Char('m'));
            break;
        case 'y':
            out += run <= 2 ? QLatin1String("yy") : QLatin1String("yyyy");
            break;
        case 'h':
        case 'H':
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('h'));
            break;
        case 'm':
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('n'));
            break;
        case 's':
            out += QString(std::min<qsizetype>(run, 2), QLatin1Char('s'));
            break;
        case 'z':
            out += run >= 3 ? QLatin1String("zzz") : QLatin1String("z");
            break;
        case 'A':
        case 'a':
            out += QLatin1String("ampm");
            if (i + 1 < n && upper(qt.at(i + 1)) == QLatin1Char('P'))
                run = 2;
            else
                run = 1;
            break;
        case 't': // the time zone: not shown, nor the blank that led up to it
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            break;
        case '\'': {
            if (run >= 2) { // '' is a quote of its own
                out += QLatin1String("\"'\"");
                run = 2;
                break;
            }
            const qsizetype close = qt.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += QLatin1Char('"') + qt.mid(i + 1, end - i - 1) + QLatin1Char('"');
            run = (close < 0 ? n : close + 1) - i;
            break;
        }
        default:
            // Our own letters must not turn Qt's literal text into fields.
            if (isAsciiLetter(c))
                out += QLatin1Char('"') + QString(run, c) + QLatin1Char('"');
            else
                out += QString(run, c);
            break;
        }
        i += run;
    }
    return out;
}

// A Qt date format with its two-digit year ("yy", outside quoted text) widened to four digits.
QString withFourDigitYear(const QString& qt) {
    QString out;
    out.reserve(qt.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < qt.size() && qt.at(i + run) == c)
            ++run;
        out += !quoted && c == QLatin1Char('y') && run == 2 ? QStringLiteral("yyyy") : qt.mid(i, run);
        i += run;
    }
    return out;
}

// A Qt time format without its seconds ("s" or "ss", outside quoted text), and without the
// separator that led up to them: "HH:mm:ss" becomes "HH:mm", "h:mm:ss AP" "h:mm AP".
QString withoutSeconds(const QString& qt) {
    QString out;
    out.reserve(qt.size());
    bool quoted = false;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < qt.size() && qt.at(i + run) == c)
            ++run;
        if (!quoted && c == QLatin1Char('s')) {
            while (!out.isEmpty() && !out.back().isLetterOrNumber() && out.back() != QLatin1Char('\''))
                out.chop(1);
        } else {
            out += qt.mid(i, run);
        }
        i += run;
    }
    return out;
}

} // namespace

TFormatSettings EnglishUSFormatSettings() {
    TFormatSettings s;
    s.ShortDateFormat = QStringLiteral("M/d/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    s.ShortTimeFormat = QStringLiteral("h:mm AMPM");
    s.LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

TFormatSettings LocaleFormatSettings(const QLocale& locale) {
    TFormatSettings s;
    // Many locales' short dates carry a two-digit year ("M/d/yy"), which cannot tell 1926 from
    // 2026 in a caption; the short date always shows the whole year ("M/d/yyyy").
    s.ShortDateFormat = fromQtFormat(withFourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
    s.LongDateFormat = fromQtFormat(locale.dateFormat(QLocale::LongFormat));
    // The short time is the one without seconds ("t" beside "tt"), also where a locale's own
    // short format has them (the C locale's is "HH:mm:ss").
    s.ShortTimeFormat = fromQtFormat(withoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
    s.LongTimeFormat = fromQtFormat(locale.timeFormat(QLocale::LongFormat));
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    // Qt's formats carry their separators as literal text, which the translation keeps.
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts from Monday
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

TFormatSettings SystemFormatSettings() {
    return LocaleFormatSettings(QLocale::system());
}

QString FormatDateTime(const QString& format, const QDateTime& moment, const TFormatSettings& settings) {
    Formatter formatter(moment, settings);
    formatter.append(format.isEmpty() ? QStringLiteral("c") : format, 0);
    return formatter.result;
}

TClock SystemClock() {
    return [] { return QDateTime::currentDateTime(); };
}
