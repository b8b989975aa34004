#pragma once

// The values read from a show file held to what the designer's controls make.
//
// A damaged or hand-edited file can hold values the designer never writes: a fade of minus 24
// days, a transition of a week, a volume of 65535. Everything downstream (the players, the video
// generator's sound pass, the designer's own spin boxes) counts on the values the designer's
// controls allow, so each ranged field is held, as it is read, to the nearest value of its row
// in the table of ranges that the designer's controls and lvtool's property writer use.
//
// Private to showfile/: the reader (ShowFileLoad.cpp) holds what it parsed, as stored, before the
// rescale to the screen.

#include <QSize>

class TSlide;
class TStyleSheet;

namespace showfile {

// Each ranged field, enumeration and set of the style sheet (its captions included) held.
void HoldStyleSheetToRanges(TStyleSheet& sheet);
// Each ranged field, enumeration and set of the slide (its sounds and captions included) held.
void HoldSlideToRanges(TSlide& slide);
// A design size read as a screen the designer could have run on: each side held to its range,
// then the longer side shortened to the shape a screen can have.
QSize HeldDesignSize(QSize size);

} // namespace showfile
