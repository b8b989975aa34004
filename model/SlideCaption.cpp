/*
 * Copies a caption, lays the style sheet's default caption over chosen parts of it, and turns its
 * stored lines into the text that is drawn and measured. ApplyStyleSheet starts from a full
 * Assign, so each part whose OwnStyleFlags bit is clear keeps the source's value. TextWidth
 * measures DisplayText when it is given no text.
 */
#include "model/SlideCaption.h"

#include "model/LMVL_Common.h"
#include "model/StyleSheet.h"

#include <QFontMetrics>

// With a screen 1920 pixels wide, the default wrapping width is 480; the result is narrowed to 16
// bits.
TSlideCaption::TSlideCaption() : CaptionWidth(static_cast<std::int16_t>(ScreenSize().width() / 4)) {}

void TSlideCaption::Assign(const TSlideCaption& source) {
    if (&source == this)
        return;
    Lines = source.Lines;
    Font = source.Font;
    BackColor = source.BackColor;
    Transparent = source.Transparent;
    CaptionTop = source.CaptionTop;
    CaptionLeft = source.CaptionLeft;
    CaptionWidth = source.CaptionWidth;
    CaptionBorderWidth = source.CaptionBorderWidth;
    CaptionBorderColor = source.CaptionBorderColor;
    Justification = source.Justification;
    HorzPosition = source.HorzPosition;
    VertPosition = source.VertPosition;
    FontExtra = source.FontExtra;
    OwnStyleFlags = source.OwnStyleFlags;
    Visible = source.Visible;
    SingleLine = source.SingleLine;
    CropToCaption = source.CropToCaption;
}

// The flags tested are the ones just copied from source, so the source caption decides which
// groups the sheet replaces.
void TSlideCaption::ApplyStyleSheet(const TSlideCaption& source, const TStyleSheet& styleSheet) {
    Assign(source);
    const TSlideCaption& sheet = styleSheet.DefaultCaption;
    if (OwnStyleFlags.Contains(ssCaptionFont)) {
        Font = sheet.Font;
        FontExtra = sheet.FontExtra;
    }
    if (OwnStyleFlags.Contains(ssCaptionJustification)) {
        Justification = sheet.Justification;
        HorzPosition = sheet.HorzPosition;
        VertPosition = sheet.VertPosition;
    }
    if (OwnStyleFlags.Contains(ssCaptionBorder)) {
        CaptionBorderWidth = sheet.CaptionBorderWidth;
        CaptionBorderColor = sheet.CaptionBorderColor;
    }
    if (OwnStyleFlags.Contains(ssCaptionBackground)) {
        BackColor = sheet.BackColor;
        Transparent = sheet.Transparent;
    }
}

QString TSlideCaption::DisplayText() const {
    // Worked example: the lines "Hello ", "world¶" and "next" join to "Hello \r\nworld¶\r\nnext",
    // then become "Hello world¶ next", then "Hello world\r\n next", and finally "Hello
    // world\r\nnext".
    QString text = Lines.join(QLatin1String("\r\n"));
    // The order matters: editor breaks (with or without a blank before them) become one blank
    // first, then the pilcrow becomes the only real line break, and blanks around it go.
    text.replace(QLatin1String(" \r\n"), QLatin1String(" "));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QChar(0x00B6), QLatin1String("\r\n"));
    text.replace(QLatin1String("\n "), QLatin1String("\n"));
    text.replace(QLatin1String(" \r"), QLatin1String("\r"));
    // Trailing control characters and blanks go too, so a final pilcrow leaves no empty line.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    text.truncate(end);
    return text;
}

int TSlideCaption::TextWidth(const QString& text) const {
    const QFontMetrics metrics(ToQFont(Font));
    const int width = metrics.horizontalAdvance(text.isEmpty() ? DisplayText() : text);
    const int excess = width - CaptionWidth;
    // With CaptionWidth 200 and a "W" 12 pixels wide, a text 230 wide gives 200. One 205 wide
    // overshoots by less than a W and gives 205. A SingleLine caption always gives its full
    // measured width.
    if (width >= CaptionWidth && !SingleLine && excess >= metrics.horizontalAdvance(QLatin1Char('W')))
        return CaptionWidth;
    return width;
}

// One shared empty table serves every caption.
const TPropertyTable& TSlideCaption::PublishedProperties() const {
    static const TPropertyTable none;
    return none;
}
