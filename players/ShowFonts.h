#pragma once

// The TrueType fonts a show carries in its folder (a portable show's folder, the work folder of
// a generated program), installed for the program's own use while the show plays and removed
// afterwards. Nothing is installed for the desktop: the fonts are the process's application fonts.
//
// One list serves a whole queue of shows: a font file carried by several shows (the same file
// name, letter case ignored) is installed once and removed once.
//
// GUI thread only (the font database is the application's).

#include <QMap>
#include <QString>
#include <QStringList>

class TShowFonts {
public:
    TShowFonts() = default;
    ~TShowFonts(); // removes what is still installed
    TShowFonts(const TShowFonts&) = delete;
    TShowFonts& operator=(const TShowFonts&) = delete;

    // The paths installed so far, in the order they were installed.
    QStringList Paths() const { return paths_; }

private:
    friend void InstallShowFonts(const QString& folder, TShowFonts& fonts);
    friend void RemoveShowFonts(TShowFonts& fonts);

    QStringList paths_;
    QMap<QString, int> ids_; // lower-cased file name -> the font database's id (-1: refused)
};

// Installs every "*.ttf" file directly in folder (letter case of the extension ignored) whose
// file name is not in fonts yet, and adds it to fonts. A file the font database refuses is
// remembered all the same (it is not tried again).
void InstallShowFonts(const QString& folder, TShowFonts& fonts);

// Removes every font of fonts and empties it.
void RemoveShowFonts(TShowFonts& fonts);
