#pragma once

#include "base/DateTimeFormat.h"

#include <QChar>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QPainterPath;
class QRegion;
class TSlide;
class TSlideCaption;

// Caption drawing: the text fields, the text's wrapping and placing, its background box,
// border and outline. TSlideCaption::Draw is defined here.

// A field is a name between guillemets: «s» the slide number, «f» the picture's file name
// without extension, «p» its folder (lower case, with a trailing separator), «e» its
// extension; any other name is a date and time format («dddd, mmmm d, yyyy», «hh:nn»). Names
// compare without regard to case.
inline constexpr QChar kFieldOpen = QChar(0x00AB);
inline constexpr QChar kFieldClose = QChar(0x00BB);

// What the fields read besides the slide: the clock and the locale's date and time settings.
struct TCaptionFields {
    TCaptionFields(); // the system clock and the user's locale
    TCaptionFields(TClock now, TFormatSettings settings);
    TClock Now;
    TFormatSettings Settings;
};

// text with every field replaced by its value. Each value is inserted as it stands: the search
// for the next field goes on after it, so a file or folder name that itself holds a field is
// shown, not expanded again. A field that is not closed ends the expansion. Without a slide,
// «f», «p» and «e» are empty.
QString ExpandCaptionFields(const QString& text, int slideNumber, const TSlide* slide, const QDateTime& now,
                            const TFormatSettings& settings);

// The name of fileName in the letter case the disk has it: fileName's own name when it exists
// as written, else the name of the path it resolves to as a stored path (other separators or
// letter case), else empty.
QString FileNameAsOnDisk(const QString& fileName);

// The caption drawn (canvas given) or only placed (canvas null) within bounds, its designed
// position shifted by offset (the extra room of a Pan slide's canvas). Returns the drawn
// rectangle; an empty caption gives an empty rectangle and draws nothing. region, when given
// and the caption is drawn, receives the areas drawn.
QRect DrawCaption(const TSlideCaption& caption, QPainter* canvas, const QRect& bounds, QPoint offset,
                  QRegion* region, int slideNumber, const TSlide* slide, bool editorMode,
                  const TCaptionFields& fields);

// The pixels a pen of the given width covers when it runs along the outline through the
// corners (left, top), (right, top), (right, bottom), (left, bottom): around each corner line
// the pen covers width pixels, from line - width / 2 on. Used for caption borders and picture
// borders alike.
void DrawPenOutline(QPainter& canvas, int left, int top, int right, int bottom, int width,
                    const QColor& color);
