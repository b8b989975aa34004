#pragma once

#include <QChar>
#include <QString>

// Wildcard matching of file names against the program's own masks ("*.jpg", "IMG?????.*").
class TWildMatch {
public:
    QChar WildString = QLatin1Char('*');
    QChar WildChar = QLatin1Char('?');
    bool MatchCase = false;

    // True when Text matches Pattern. WildString matches any run of characters, also an empty
    // one; WildChar matches exactly one character. A pattern that still holds more than one
    // character once the text is used up does not match ("ab" against "ab**" is false).
    bool Matches(const QString& text, const QString& pattern) const;
};
