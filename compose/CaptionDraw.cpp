/*
 * Lays out and paints a slide caption. TSlideCaption::Draw either paints through DrawCaption or
 * only measures through measureCaption. Measuring expands the text's fields, picks a layout width
 * with captionWidth and lays the text out in a TextBlock. DrawCaption then places the block with
 * captionPosition, fills the background, draws the text with a box border or a letter outline, and
 * adds the covered pixels to the caller's region. Positions are worked out in 64 bits and clamped
 * back to int at the end.
 */
#include "compose/CaptionDraw.h"

#include "base/ColorToRGB.h"
#include "model/FontDesc.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/StoredPath.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Coordinates are computed in 64 bits and brought back into a range where every sum of a
// coordinate and a size still fits an int (captions from a file may claim any size).
constexpr qint64 kCoordinateLimit = qint64{1} << 28;

// The limit is 2^28 = 268,435,456, so even two clamped values added together (2^29) stay well
// below the int maximum of 2,147,483,647.
int clampCoordinate(qint64 v) {
    return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// The name is matched case-insensitively: s gives the slide number. f, p and e need a slide and
// give empty text without one. f and e take the name of the file as found on disk, and are empty
// when it is missing (IMG_1.tar.jpg gives IMG_1.tar and jpg). Any other name is handed unchanged
// to FormatDateTime.
QString fieldValue(const QString& name, int slideNumber, const TSlide* slide, const QDateTime& now,
                   const TFormatSettings& settings) {
    const QString key = name.toLower();
    if (key == QLatin1String("s"))
        return QString::number(slideNumber);
    if (key == QLatin1String("f") || key == QLatin1String("p") || key == QLatin1String("e")) {
        if (!slide)
            return {};
        if (key == QLatin1String("p"))
            return slide->FilePathPart();
        const QFileInfo onDisk(FileNameAsOnDisk(slide->FileName));
        if (onDisk.fileName().isEmpty())
            return {};
        return key == QLatin1String("f") ? onDisk.completeBaseName() : onDisk.suffix();
    }
    return FormatDateTime(name, now, settings);
}

// The text laid out in lines: one layout per paragraph (hard line break), wrapped at word
// boundaries within the width unless single-line, with the font's leading between lines.
class TextBlock {
public:
    TextBlock(const QString& text, const QFont& font, int width, bool singleLine, int justification) {
        // A justification of 1 centres and 2 right-aligns; any other value aligns left.
        Qt::Alignment align = Qt::AlignLeft;
        if (justification == 1)
            align = Qt::AlignHCenter;
        else if (justification == 2)
            align = Qt::AlignRight;
        QTextOption option(align);
        option.setWrapMode(singleLine ? QTextOption::NoWrap : QTextOption::WordWrap);
        // Widths are measured in whole pixels, rounded; half a pixel keeps a measured line whole.
        const qreal lineWidth = width + 0.5;
        QStringList paragraphs;
        // In single-line mode every kind of line break becomes one space. \r\n is replaced first
        // so it yields one space rather than two.
        if (singleLine) {
            QString line = text;
            line.replace(QLatin1String("\r\n"), QLatin1String(" "));
            line.replace(QLatin1Char('\r'), QLatin1Char(' '));
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            paragraphs << line;
        } else {
            // Every break style becomes \n before splitting, so \r\n, \r and \n each start exactly
            // one new paragraph.
            QString normalised = text;
            normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            paragraphs = normalised.split(QLatin1Char('\n'));
        }
        // y runs on across paragraphs, so each paragraph's lines sit below the previous one's, and
        // leading is counted in each line's height.
        qreal y = 0;
        for (const QString& paragraph : paragraphs) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(lineWidth);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout->endLayout();
            layouts_.push_back(std::move(layout));
        }
        // The total height is rounded up to whole pixels and capped at the coordinate limit.
        height_ = static_cast<int>(std::min<qreal>(std::ceil(y), kCoordinateLimit));
    }

    int Height() const { return height_; }

    void Draw(QPainter& canvas, QPoint origin) const {
        for (const auto& layout : layouts_)
            layout->draw(&canvas, origin);
    }

    // The letters' outlines.
    QPainterPath Outline(QPoint origin) const {
        // Each glyph's outline is moved by its position in the run plus the origin. Winding fill
        // makes overlapping glyph contours add up instead of punching holes.
        QPainterPath path;
        for (const auto& layout : layouts_) {
            for (const QGlyphRun& run : layout->glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    path.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i] + origin));
            }
        }
        path.setFillRule(Qt::WindingFill);
        return path;
    }

private:
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    int height_ = 0;
};

// The width the caption is laid out in: its text width (its own width when the text wraps),
// but never narrower than its widest word, so no word is broken.
int captionWidth(const TSlideCaption& caption, const QString& text, const QFont& font) {
    // The result starts from TextWidth and grows at each break character and at the end. When
    // wrapping, each word between breaks is measured, and empty words are skipped: for ab cd, ab
    // is measured at i=2 and cd at i=5. In single-line mode, the whole prefix up to each space is
    // measured instead.
    const QFontMetrics metrics(font);
    int w = caption.TextWidth(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar ch = end ? QChar() : text.at(i);
        const bool breakChar = ch == QLatin1Char(' ') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
        if (!end && !breakChar)
            continue;
        if (caption.SingleLine) {
            if (!end)
                w = std::max(w, metrics.horizontalAdvance(text.left(i)));
        } else if (i > start) {
            w = std::max(w, metrics.horizontalAdvance(text.mid(start, i - start)));
        }
        start = i + 1;
    }
    return w;
}

QPoint captionPosition(const TSlideCaption& caption, const QRect& bounds, QPoint offset, int w, int h,
                       int c) {
    const qint64 width = bounds.width();
    const qint64 height = bounds.height();
    qint64 x = qint64{caption.CaptionLeft} + offset.x() + c;
    // The border inset c is added to both coordinates, so the box drawn c pixels outside the text
    // starts at the caption's stored position.
    qint64 y = qint64{caption.CaptionTop} + offset.y() + c;
    // Kept on the screen at the bottom and right; the position modes then override.
    if (y + h > height)
        y = height + c - h;
    if (!caption.SingleLine && x + w > width)
        x = width + c - w;
    // Modes 1, 2 and 3 centre, sit 2 pixels from the near edge, or sit 2 pixels from the far edge.
    // They replace the stored position, the offset and the inset entirely.
    switch (caption.HorzPosition) {
    case 1:
        x = (width - w) / 2;
        break;
    case 2:
        x = 2;
        break;
    case 3:
        x = width - w - 2;
        break;
    default:
        break;
    }
    switch (caption.VertPosition) {
    case 1:
        y = (height - h) / 2;
        break;
    case 2:
        y = 2;
        break;
    case 3:
        y = height - h - 2;
        break;
    default:
        break;
    }
    return {clampCoordinate(x), clampCoordinate(y)};
}

// The pixels a filled path covers, as a region, within clip.
QRegion regionOfPath(const QPainterPath& path, const QRect& clip) {
    // The path is rasterised only inside its bounding box cut to clip, so a path outside the
    // device costs nothing and gives an empty region.
    const QRect box = path.boundingRect().toAlignedRect() & clip;
    if (box.isEmpty())
        return {};
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.translate(-box.topLeft());
        painter.fillPath(path, Qt::white);
    }
    // One rectangle per run of covered pixels, in rows from the top: the banded order a region
    // is built from directly.
    QList<QRect> runs;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < mask.width();) {
            // Antialiased edge pixels count as covered only at half coverage or more (128 of 255).
            if (row[x] < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width() && row[x] >= 128)
                ++x;
            runs.append(QRect(box.left() + start, box.top() + y, x - start, 1));
        }
    }
    QRegion region;
    region.setRects(runs.constData(), static_cast<int>(runs.size()));
    return region;
}

// A painter with no device gives an empty rectangle, which clips every band and region to nothing.
QRect deviceRect(const QPainter& canvas) {
    const QPaintDevice* device = canvas.device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

struct MeasuredCaption {
    // Stays true only when the caption's own text is empty. Text whose fields expand to nothing
    // still counts as a caption, with w and h of 0.
    bool empty = true;
    QFont font;
    int w = 0;
    int h = 0;
    int c = 0; // the border's inset
    std::unique_ptr<TextBlock> block;
};

// The caption's text with its fields expanded, laid out: the size of the text rectangle.
MeasuredCaption measureCaption(const TSlideCaption& caption, const QRect& bounds, int slideNumber,
                               const TSlide* slide, bool editorMode, const TCaptionFields& fields) {
    MeasuredCaption m;
    QString text = caption.DisplayText();
    if (text.isEmpty())
        return m;
    m.empty = false;
    // A clock in fields takes precedence, which gives a fixed now when testing. Otherwise the
    // current time is used.
    const QDateTime now = fields.Now ? fields.Now() : QDateTime::currentDateTime();
    text = ExpandCaptionFields(text, slideNumber, slide, now, fields.Settings);
    m.font = ToQFont(caption.Font);
    // In editor mode the text always gets the full width of the bounds.
    m.w = editorMode ? bounds.width() : (text.isEmpty() ? 0 : captionWidth(caption, text, m.font));
    const int border = caption.CaptionBorderWidth;
    // The inset leaves room for half the border plus 2 pixels: a border of 5 gives c = 4, and no
    // border gives 0.
    m.c = border <= 0 ? 0 : border / 2 + 2;
    m.block = std::make_unique<TextBlock>(text, m.font, m.w, caption.SingleLine, caption.Justification);
    m.h = text.isEmpty() ? 0 : m.block->Height();
    return m;
}

} // namespace

TCaptionFields::TCaptionFields() : Now(SystemClock()), Settings(SystemFormatSettings()) {}

TCaptionFields::TCaptionFields(TClock now, TFormatSettings settings)
    : Now(std::move(now)), Settings(std::move(settings)) {}

QString ExpandCaptionFields(const QString& text, int slideNumber, const TSlide* slide, const QDateTime& now,
                            const TFormatSettings& settings) {
    // Each field runs from an open marker to the first close marker after it, and the whole span,
    // markers included, is replaced by the field's value. Scanning resumes just past the inserted
    // value, so markers inside a value are never expanded. An open marker with no close ends the
    // expansion and leaves the rest as it is.
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = result.indexOf(kFieldOpen, from);
        if (open < 0)
            break;
        const qsizetype close = result.indexOf(kFieldClose, open + 1);
        if (close < 0)
            break;
        const QString value =
            fieldValue(result.mid(open + 1, close - open - 1), slideNumber, slide, now, settings);
        result.replace(open, close - open + 1, value);
        from = open + value.size();
    }
    return result;
}

QString FileNameAsOnDisk(const QString& fileName) {
    if (fileName.isEmpty())
        return {};
    // A stored path may differ from the disk in letter case or separators.
    const QFileInfo info(ResolveStoredPath(fileName));
    // Empty when the resolved file does not exist, which fieldValue turns into an empty f or e
    // field.
    return info.exists() ? info.fileName() : QString();
}

// Draws a frame width pixels thick, centred on the given edges like a pen of that width. With left
// 10, right 110 and width 5: half is 2, the frame covers columns 8 to 112, the left band is 8 to
// 12 and the right band is 108 to 112. Top and bottom bands span the full width; the side bands
// fill only the rows between them, so no pixel is painted twice.
void DrawPenOutline(QPainter& canvas, int left, int top, int right, int bottom, int width,
                    const QColor& color) {
    if (width <= 0)
        return;
    const qint64 half = width / 2;
    const qint64 outerLeft = qint64{left} - half;
    const qint64 outerTop = qint64{top} - half;
    const qint64 outerRight = qint64{right} - half + width; // exclusive
    const qint64 outerBottom = qint64{bottom} - half + width;
    const QRect clip = deviceRect(canvas);
    auto band = [&](qint64 l, qint64 t, qint64 r, qint64 b) {
        // A band with no width or height is skipped before clamping, so reversed edges from a tiny
        // rectangle draw nothing.
        if (r <= l || b <= t)
            return;
        // Bands are cut to the device first, so an absurd width costs nothing.
        const QRect rect = QRect(QPoint(clampCoordinate(l), clampCoordinate(t)),
                                 QPoint(clampCoordinate(r - 1), clampCoordinate(b - 1))) &
                           clip;
        if (!rect.isEmpty())
            canvas.fillRect(rect, color);
    };
    band(outerLeft, outerTop, outerRight, outerTop + width);                         // top
    band(outerLeft, qint64{bottom} - half, outerRight, outerBottom);                 // bottom
    band(outerLeft, outerTop + width, outerLeft + width, qint64{bottom} - half);     // left
    band(qint64{right} - half, outerTop + width, outerRight, qint64{bottom} - half); // right
}

// A null canvas makes this a measuring call: the rectangle, grown by the inset when boxed, comes
// back without painting anything.
QRect DrawCaption(const TSlideCaption& caption, QPainter* canvas, const QRect& bounds, QPoint offset,
                  QRegion* region, int slideNumber, const TSlide* slide, bool editorMode,
                  const TCaptionFields& fields) {
    const MeasuredCaption m = measureCaption(caption, bounds, slideNumber, slide, editorMode, fields);
    if (m.empty)
        return {};
    const int w = m.w;
    const int h = m.h;
    const int c = m.c;
    const int border = caption.CaptionBorderWidth;
    const TextBlock& block = *m.block;
    const QPoint at = editorMode ? bounds.topLeft() : captionPosition(caption, bounds, offset, w, h, c);
    const QRect textRect(at, QSize(w, h));
    QRect drawn = textRect;
    const bool boxed = !caption.Transparent && !editorMode && border > 0;
    if (boxed)
        drawn = textRect.adjusted(-c, -c, c, c);
    if (!canvas)
        return drawn;

    // The font is set before save, so it stays set on the canvas after restore.
    canvas->setFont(m.font);
    canvas->save();
    // An opaque caption fills its own back colour. In editor mode a transparent one is filled with
    // the button face colour so it can still be seen.
    if (!caption.Transparent || editorMode) {
        const QColor back = caption.Transparent ? toQColor(clBtnFace) : toQColor(caption.BackColor);
        canvas->fillRect(textRect.adjusted(-c, -c, c, c), back);
    }
    if (caption.Transparent && !editorMode) {
        // The letters as a path: their area goes into the region, and a border becomes a black
        // outline around each letter, drawn under the text.
        const QPainterPath outline = block.Outline(at);
        if (region)
            *region |= regionOfPath(outline, deviceRect(*canvas));
        if (border > 0) {
            QPainterPathStroker stroker;
            stroker.setWidth(border);
            stroker.setJoinStyle(Qt::RoundJoin);
            stroker.setCapStyle(Qt::RoundCap);
            canvas->fillPath(stroker.createStroke(outline), Qt::black);
        }
    }
    canvas->setPen(toQColor(caption.Font.Color));
    block.Draw(*canvas, at);
    if (boxed) {
        // The border runs along the edges of the inset box, the right and bottom lines on the
        // first pixel past it.
        DrawPenOutline(*canvas, drawn.left(), drawn.top(), drawn.left() + drawn.width(),
                       drawn.top() + drawn.height(), border, toQColor(caption.CaptionBorderColor));
    }
    canvas->restore();
    // An opaque caption adds its whole drawn rectangle to the region; a transparent one has
    // already added only its letters' pixels.
    if (region && !caption.Transparent)
        *region |= drawn;
    return drawn;
}

void TSlideCaption::Draw(QPainter& canvas, const QRect& bounds, QRect& drawnRect, QRegion* region,
                         int slideNumber, const TSlide* slide, bool doDraw, bool editorMode,
                         const TCaptionFields* fields) const {
    // Without fields, the system clock and format settings are used.
    const TCaptionFields system;
    const TCaptionFields& use = fields ? *fields : system;
    if (doDraw) {
        drawnRect =
            DrawCaption(*this, &canvas, bounds, QPoint(), region, slideNumber, slide, editorMode, use);
        return;
    }
    // When only measuring, the size comes back at the origin: no position is worked out and no
    // border inset is added.
    const MeasuredCaption m = measureCaption(*this, bounds, slideNumber, slide, editorMode, use);
    drawnRect = QRect(0, 0, m.w, m.h);
}
