/*
 * Draws one cell of the slide grid and picker, and shortens labels to fit a width.
 * DrawSlideListItem lays out the cell from the show's thumbnail size, fills and frames it, and
 * draws the thumbnail area according to the kind of slide. It then draws the shortened label, the
 * number and any sound tracks, all between the painter's save and restore. The unnamed helpers
 * turn TRect's exclusive Right and Bottom into QRect sizes and draw two-coloured one-pixel frames.
 */
#include "compose/DrawSlideListItem.h"

#include "base/ColorToRGB.h"
#include "model/Background.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kDefaultThumbnailSize = 60;
constexpr int kUnbounded = 1 << 20; // room for text that is placed by its top-left only

QFont cellFont(const QString& family, int points) {
    QFont font(family);
    font.setPointSize(points);
    return font;
}

// A one-pixel frame on the ring (left, top)-(right, bottom), inclusive: the left column and
// top row in one colour, the right column and bottom row in the other; the top-right corner
// belongs to the right edge, the bottom-left corner to the left edge.
void drawFrame(QPainter& canvas, int left, int top, int right, int bottom, const QColor& topLeft,
               const QColor& bottomRight) {
    canvas.fillRect(QRect(QPoint(left, top), QPoint(right - 1, top)), topLeft);
    canvas.fillRect(QRect(QPoint(left, top), QPoint(left, bottom)), topLeft);
    canvas.fillRect(QRect(QPoint(right, top), QPoint(right, bottom)), bottomRight);
    canvas.fillRect(QRect(QPoint(left + 1, bottom), QPoint(right, bottom)), bottomRight);
}

// Right and Bottom are exclusive, so their differences are the width and height: (6, 66, 54, 94)
// gives a rectangle 48 wide and 28 high.
QRect fromTRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

} // namespace

QString ShortenLabel(const QString& label, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(label) <= width)
        return label;
    QString text = label + QLatin1String("...");
    qsizetype dots = label.size(); // where "..." starts
    // Each pass drops the character just before the dots. For "Holiday" where only "Holi..." fits,
    // 'y', 'a' and 'd' go in turn; at zero only "..." is left, even when it is wider than width.
    while (dots > 0 && metrics.horizontalAdvance(text) > width) {
        text.remove(dots - 1, 1);
        --dots;
    }
    return text;
}

void DrawSlideListItem(QPainter& canvas, const TSlide* slide, int index, const TStyleSheet& styleSheet,
                       bool selected, const TRect& cellRect) {
    if (!slide)
        return;
    TSlideShow* show = slide->OwnerShow();
    // A slide without a thumbnail takes a square of the show's thumbnail size, or 60 pixels when
    // there is no show.
    const int size = show ? show->ThumbnailSize : kDefaultThumbnailSize;
    const QImage thumbnail = slide->GetThumbnail();
    const int w = thumbnail.isNull() ? size : thumbnail.width();
    const int h = thumbnail.isNull() ? size : thumbnail.height();
    const int cellWidth = cellRect.Right - cellRect.Left;
    // The thumbnail is centred across the cell and within a band size + 10 high: with size 60 and
    // a thumbnail 45 high, its top is 12 pixels below the cell's.
    const QRect thumb(cellRect.Left + (cellWidth - w) / 2, cellRect.Top + (size + 10 - h) / 2, w, h);
    const TRect nameRect{cellRect.Left + 6, cellRect.Top + size + 6, cellRect.Right - 6, cellRect.Bottom - 6};
    const TRect frame{cellRect.Left + 2, cellRect.Top + 2, cellRect.Right - 4, cellRect.Bottom - 4};

    canvas.save();
    canvas.fillRect(fromTRect(frame), canvas.brush());
    const QFont labelFont = cellFont(QStringLiteral("Arial"), 8);
    canvas.setFont(labelFont);
    const QColor light = toQColor(selected ? clBtnHighlight : cl3DLight);
    // The raised ring lies one pixel outside the filled frame, which covers Left to Right - 1. The
    // thumbnail's ring is black at the top and left, so it looks sunken.
    drawFrame(canvas, frame.Left - 1, frame.Top - 1, frame.Right, frame.Bottom, light, toQColor(clBtnShadow));
    drawFrame(canvas, thumb.left() - 1, thumb.top() - 1, thumb.right() + 1, thumb.bottom() + 1, Qt::black,
              light);

    QString label;
    if (!slide->FileName.isEmpty()) {
        if (!thumbnail.isNull())
            canvas.drawImage(thumb.topLeft(), thumbnail);
        label = slide->FileNamePart();
    } else if (slide->Spacer) {
        label = QStringLiteral("(spacer)");
        canvas.fillRect(thumb, Qt::black);
        canvas.fillRect(thumb, QBrush(Qt::white, Qt::BDiagPattern));
    } else {
        label = QStringLiteral("(blank)");
        // The background comes from a temporary slide with the style sheet applied, so the const
        // listed slide stays unchanged. An image that cannot be made at the thumbnail's size is
        // skipped.
        TSlide applied(show);
        applied.ApplyStyleSheet(*slide, styleSheet, false);
        QImage background(thumb.size(), QImage::Format_RGB32);
        if (!background.isNull()) {
            QPainter painter(&background);
            applied.Background.Draw(painter, background.width(), background.height());
            painter.end();
            canvas.drawImage(thumb.topLeft(), background);
        }
    }

    const QFontMetrics metrics(labelFont);
    const QColor textColour = toQColor(clWindowText);
    canvas.setPen(textColour);
    label = ShortenLabel(label, metrics, nameRect.Right - nameRect.Left);
    canvas.drawText(fromTRect(nameRect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);

    const QString number = QString::number(index + 1);
    // The number's line lies below the label line: the thumbnail size, then the font's line
    // height, then 8 pixels.
    const int numberTop = cellRect.Top + size + metrics.height() + 8;
    const QRect numberRect(QPoint(cellRect.Left + 6, numberTop),
                           QPoint(cellRect.Right - 7, cellRect.Bottom - 5));
    canvas.drawText(numberRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, number);

    const bool playsA = slide->TrackA.Play_Sound;
    const bool playsB = slide->TrackB.Play_Sound;
    if (playsA || playsB) {
        // The note starts after the number plus the width of two spaces. The note is set 4 pixels
        // higher than the number and the letters 2 pixels higher. The kUnbounded rectangles place
        // text by its top-left corner alone.
        int x = numberRect.left() + metrics.horizontalAdvance(number + QLatin1String("  "));
        // The note sign comes from a font that has it (the system's fallback finds one).
        const QFont noteFont = cellFont(QStringLiteral("DejaVu Sans"), 12);
        canvas.setFont(noteFont);
        const QString note{QChar(kNoteSign)};
        canvas.drawText(QRect(x, numberTop - 4, kUnbounded, kUnbounded), Qt::AlignLeft | Qt::AlignTop, note);
        x += QFontMetrics(noteFont).horizontalAdvance(note);
        canvas.setFont(labelFont);
        QString tracks;
        if (playsA)
            tracks += QLatin1Char('A');
        if (playsB)
            tracks += QLatin1Char('B');
        canvas.drawText(QRect(x, numberTop - 2, kUnbounded, kUnbounded), Qt::AlignLeft | Qt::AlignTop,
                        tracks);
    }
    canvas.restore();
}
