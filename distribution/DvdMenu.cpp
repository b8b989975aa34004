// The DVD menu page: its layout, its drawing and the show the menu video is made of.

#include "distribution/DvdMenu.h"

#include "discvideo/VideoEncoder.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace DvdMenu {

namespace {

constexpr int kRowHeight = 98;
constexpr int kMargins = 82;
constexpr QSize kThumbnail(119, 89);
constexpr int kTitleGap = 122;   // from the button's left edge to the title's
constexpr int kTitleHeight = 90; // as tall as the button
constexpr int kTitlePixels = 30;

int columnWidth(QSize frame) {
    return (frame.width() - kMargins) / 2;
}

// The video's thumbnail, as the generator writes it beside a DVD video.
QString thumbnailOf(const QString& videoPath) {
    const QFileInfo info(videoPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bmp");
}

// The title, wrapped at word boundaries over as many lines as the box holds; the last line that
// fits (or a word too long for its line) ends in an ellipsis where the text is cut.
void drawTitle(QPainter& canvas, const QRect& box, const QString& title) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(kTitlePixels);
    const QFontMetrics metrics(font);
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    const int maxLines = std::max(1, box.height() / metrics.lineSpacing());

    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Line {
        int start;
        int length;
    };
    std::vector<Line> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    canvas.save();
    canvas.setClipRect(box);
    const int shown = std::min<int>(maxLines, int(lines.size()));
    for (int i = 0; i < shown; ++i) {
        const bool last = i == shown - 1;
        QString text = last ? title.mid(lines[i].start) : title.mid(lines[i].start, lines[i].length);
        text = text.trimmed();
        if (last && int(lines.size()) > shown)
            text = metrics.elidedText(text + QStringLiteral(" \u2026"), Qt::ElideRight, box.width());
        else
            text = metrics.elidedText(text, Qt::ElideRight, box.width());
        canvas.drawText(box.left(), box.top() + i * metrics.lineSpacing() + metrics.ascent(), text);
    }
    canvas.restore();
}

} // namespace

QSize DvdFrameSize(int mode) {
    if (mode == 5)
        return DiscVideoFormat(2, TVideoStandard::Ntsc).FrameSize;
    if (mode == 6)
        return DiscVideoFormat(2, TVideoStandard::Pal).FrameSize;
    return QSize();
}

int MaxDiscItems(int mode, bool mpegFormat) {
    if (!mpegFormat)
        return 0;
    switch (mode) {
    case 0:
    case 1:
    case 3:
    case 4:
        return 1;
    case 5:
    case 6:
        return (DvdFrameSize(mode).height() - kMargins) / kRowHeight * 2;
    default:
        return 0;
    }
}

QRect ButtonRect(int k, QSize frame, int maxItems) {
    const int c = columnWidth(frame);
    const int rows = maxItems / 2;
    const int x0 = (frame.width() - 2 * c) / 2;
    const int y0 = (frame.height() - rows * kRowHeight) / 2;
    const int x = (k % 2) * c + x0;
    const int y = (k / 2) * kRowHeight + y0;
    return QRect(x, y, c - 4, 90);
}

QImage MenuPage(QSize frame, const QStringList& videoPaths) {
    QImage page(frame, QImage::Format_RGB32);
    page.fill(Qt::white);
    const int c = columnWidth(frame);
    // The places of a full disc of the frame's standard.
    const int maxItems = (frame.height() - kMargins) / kRowHeight * 2;
    QPainter canvas(&page);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.setRenderHint(QPainter::TextAntialiasing);
    for (int k = 0; k < videoPaths.size(); ++k) {
        const QRect button = ButtonRect(k, frame, maxItems);
        const QImage thumbnail(thumbnailOf(videoPaths[k]));
        if (!thumbnail.isNull())
            canvas.drawImage(QRect(button.topLeft(), kThumbnail), thumbnail);
        const QRect titleBox(button.left() + kTitleGap, button.top(), c - 6 - kTitleGap, kTitleHeight);
        drawTitle(canvas, titleBox, QFileInfo(videoPaths[k]).completeBaseName());
    }
    return page;
}

std::unique_ptr<TSlideShow> MenuShow(const QString& pagePath, QSize frame) {
    auto show = std::make_unique<TSlideShow>();
    show->CurrentSize = frame;
    auto slide = std::make_unique<TSlide>(show.get());
    slide->FileName = pagePath;
    slide->Style_Sheet_Options = SStyleSheetOptions{};
    slide->Background.Color = clWhite;
    slide->Placement = TPlacement{std::int16_t(frame.height()), std::int16_t(frame.width()), 0, 0};
    slide->BorderWidth = 0;
    slide->Duration = sdTimeElapsed;
    slide->Additional_Time = 100;
    show->Slides().Insert(0, QFileInfo(pagePath).fileName(), std::move(slide));
    return show;
}

} // namespace DvdMenu
