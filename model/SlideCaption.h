#pragma once

#include "model/FontDesc.h"
#include "model/ModelTypes.h"
#include "model/Published.h"

#include <QStringList>

#include <cstdint>

class QPainter;
class QRect;
class QRegion;
class TSlide;
class TStyleSheet;
struct TCaptionFields;

// One text block of a slide (or of the style sheet). The text may hold a pilcrow (U+00B6) for
// a hard line break and guillemet-delimited fields that are expanded when it is drawn.
class TSlideCaption : public TPersistent {
public:
    TSlideCaption();
    TSlideCaption(const TSlideCaption&) = delete;
    TSlideCaption& operator=(const TSlideCaption&) = delete;

    // Copies text, font, colours, geometry, border and the flag bytes; not the twips copies.
    void Assign(const TSlideCaption& source);

    // Assign(source), then the parts the caption's OwnStyleFlags take from the style sheet's
    // default caption.
    void ApplyStyleSheet(const TSlideCaption& source, const TStyleSheet& styleSheet);

    // The text as it is drawn: editor line breaks become blanks, a pilcrow a hard line break
    // (CR LF); trailing blanks and line breaks are dropped.
    QString DisplayText() const;

    // Width in pixels of text (DisplayText when empty) in the caption's font; CaptionWidth when
    // the text will wrap (it reaches CaptionWidth by at least the width of "W" and the caption
    // is not SingleLine).
    int TextWidth(const QString& text = QString()) const;

    // Draws the caption on canvas within bounds (the show screen) and gives the rectangle it
    // covers: its fields expanded (slideNumber, slide's picture file, the clock of fields or
    // the system's), wrapped at its width, placed by its position modes, with its background
    // box and border, or as an outline when Transparent. The areas drawn are ORed into region
    // when it is given. Without doDraw nothing is drawn and drawnRect is (0, 0, w, h). In
    // editorMode the caption fills bounds' width at bounds' top-left, always with a background.
    // Defined with the rest of caption drawing (CaptionDraw).
    void Draw(QPainter& canvas, const QRect& bounds, QRect& drawnRect, QRegion* region, int slideNumber,
              const TSlide* slide, bool doDraw, bool editorMode,
              const TCaptionFields* fields = nullptr) const;

    // Reading and writing belong to the show file format.

    QStringList Lines;
    TFontDesc Font;
    TColor BackColor = clWhite;
    bool Transparent = false; // no fill: text and border are drawn as outlines
    std::int16_t CaptionTop = 0;
    std::int16_t CaptionLeft = 0;
    std::int16_t CaptionWidth = 0; // wrapping width; a quarter of the screen width by default
    // The same in twips, used only around saving and loading.
    std::int32_t CaptionTopTwips = 0;
    std::int32_t CaptionLeftTwips = 0;
    std::int32_t CaptionWidthTwips = 0;
    std::int16_t CaptionBorderWidth = 0;
    TColor CaptionBorderColor = clBlack;
    std::uint8_t Justification = 0;   // 0 "Left", 1 "Center", 2 "Right"
    std::uint8_t HorzPosition = 0;    // 0 "Designed", 1 "Centered", 2 "Flush Left", 3 "Flush Right"
    std::uint8_t VertPosition = 0;    // 0 "Designed", 1 "Centered", 2 "Flush Top", 3 "Flush Bottom"
    std::uint8_t FontExtra = 0;       // travels with the font; nothing reads it
    SStyleSheetOptions OwnStyleFlags; // the caption bits ssCaptionFont .. ssCaptionBackground
    bool Visible = true;
    bool SingleLine = false;
    bool CropToCaption = false; // the slide's change is confined to this caption

    // A caption publishes no properties.
    const TPropertyTable& PublishedProperties() const override;
};
