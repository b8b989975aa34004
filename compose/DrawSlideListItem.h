#pragma once

#include "model/ModelTypes.h"

#include <QString>

class QFontMetrics;
class QPainter;
class TSlide;
class TStyleSheet;

// One cell of the designer's slide grid and of the player's slide picker (cellRect's Right and
// Bottom are exclusive): a raised frame filled with the canvas's brush, the slide's thumbnail in
// a sunken frame (a spacer's hatch, a blank slide's background), the picture's file name below
// it, the slide's number (index + 1) and, when a track plays a sound, a note sign with "A" or
// "B". The canvas's state is left as it was. Nothing is drawn for a null slide.
void DrawSlideListItem(QPainter& canvas, const TSlide* slide, int index, const TStyleSheet& styleSheet,
                       bool selected, const TRect& cellRect);

// label as it fits width: unchanged when it fits, else cut before an appended "..." until it
// fits; "..." alone when nothing of the label fits.
QString ShortenLabel(const QString& label, const QFontMetrics& metrics, int width);

// The sign drawn for a slide that plays a sound (a beamed pair of notes).
inline constexpr char16_t kNoteSign = u'\u266B';
