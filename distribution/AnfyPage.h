#pragma once

// The web page that runs one of the three Anfy slide-show applets over a show's pictures, and the
// names of the files that go beside it. The applets are an outside product: the page drives them
// through their parameters only, so every line below is fixed text the applets read.
//
// Pure functions: any thread.

#include "base/SharedTypes.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

// The applets, by the index of their page in the dialog.
enum class TAnfyApplet : int { CrossFade = 0, BookFlip = 1, Mosaic = 2 };
inline constexpr int kAnfyAppletCount = 3;

// "AnFade", "bookflip" or "mosaic": the applet's class and archive names without extension.
QString AnfyAppletName(TAnfyApplet applet);
// The applet files copied beside the page, in the order they are copied: the two shared classes,
// then the applet's own class and archive.
QStringList AnfyAppletFiles(TAnfyApplet applet);
// The picture of slide index (from 0): "SLD0000.jpg", "SLD0001.jpg", ...
QString AnfyPictureName(int index);

// Text made safe inside an HTML element or a double-quoted attribute: &, <, > and " become
// entities, and every character outside printable ASCII a numeric reference, so the page reads
// the same in any browser whatever encoding it guesses. Plain names come out unchanged.
QString HtmlEscaped(const QString& text);

struct TAnfyPageSettings {
    TAnfyApplet Applet = TAnfyApplet::CrossFade;
    QSize AppletSize;            // width x height in pixels
    int SlideCount = 0;          // one picture per slide
    TColor Background = clWhite; // 0x00BBGGRR
    QString Title;               // the show file's name with its extension
    QString SoundName;           // the sound's file name beside the page; empty for none
    bool LoopSound = false;
    int PauseSeconds = 4;
    // Cross-Fade
    int FadeSpeed = 50;
    bool ProgressiveFade = false;
    // Book Flip
    int FlipSpeed = 50;
    int FlipCurve = 4;
    int FlipStyle = 0;
    // Mosaic
    int TilesWidth = 8;
    int TilesHeight = 8;
};

// The page's bytes: one line per entry, each ended by a carriage return and a line feed, in
// ASCII (names escaped as HtmlEscaped says).
QByteArray AnfyPageText(const TAnfyPageSettings& settings);
