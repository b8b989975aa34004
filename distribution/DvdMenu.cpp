// The DVD menu page: its layout, its drawing and the show the menu video is made of.

#include "distribution/DvdMenu.h"

#include "discvideo/DvdAuthor.h"
#include "discvideo/VideoEncoder.h"
#include "distribution/TransFormUnit.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/FfmpegHandles.h"
#include "platform/JobStop.h"
#include "platform/WriteGate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace DvdMenu {

namespace {

// Each button row is 98 pixels tall, and the frame keeps 82 pixels of margin in all, split over
// both sides. Both values feed the column width, the count of places and the first row's offset.
constexpr int kRowHeight = 98;
constexpr int kMargins = 82;
constexpr QSize kThumbnail(119, 89);
constexpr int kTitleGap = 122;   // from the button's left edge to the title's
constexpr int kTitleHeight = 90; // as tall as the button
constexpr int kTitlePixels = 30;

// Two columns share the width left after the margins: a 720-wide frame gives (720 - 82) / 2 = 319
// pixels a column.
int columnWidth(QSize frame) {
    return (frame.width() - kMargins) / 2;
}

// The video's thumbnail, as the generator writes it beside a DVD video.
QString thumbnailOf(const QString& videoPath) {
    // The thumbnail sits in the video's folder and shares its base name: "/d/trip.mpg" gives
    // "/d/trip.bmp".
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
    // At least one line is drawn even when the box is shorter than one line spacing.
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
    // The layout is used only to find where each wrapped line starts and how long it is. The text
    // itself is drawn later from those offsets, so each line can be trimmed and elided on its own.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    canvas.save();
    canvas.setClipRect(box);
    // Only as many lines as the box holds are drawn. The last of them takes the whole rest of the
    // title, so any text past it is cut by the elision.
    const int shown = std::min<int>(maxLines, int(lines.size()));
    for (int i = 0; i < shown; ++i) {
        const bool last = i == shown - 1;
        QString text = last ? title.mid(lines[i].start) : title.mid(lines[i].start, lines[i].length);
        text = text.trimmed();
        // When lines were left out, " …" is added before eliding, so the cut shows even if the
        // rest of the text would fit the width.
        if (last && int(lines.size()) > shown)
            text = metrics.elidedText(text + QStringLiteral(" \u2026"), Qt::ElideRight, box.width());
        else
            text = metrics.elidedText(text, Qt::ElideRight, box.width());
        // Each line is placed by its baseline, one line spacing below the last, starting at the
        // box's top plus the font's ascent.
        canvas.drawText(box.left(), box.top() + i * metrics.lineSpacing() + metrics.ascent(), text);
    }
    canvas.restore();
}

// A frame rate as the standards name it: "25", "29.97".
QString rateText(AVRational rate) {
    // A missing or negative rate gives words that fit the sentence videoText builds, in place of a
    // number.
    if (rate.num <= 0 || rate.den <= 0)
        return QStringLiteral("an unknown number of");
    // Two decimals with trailing zeros and a bare point removed: 30000/1001 gives "29.97", and
    // 25/1 gives "25.00", then "25".
    return QString::number(av_q2d(rate), 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// What a video file holds: its first video stream's frame size and rate; false with the reason
// when it cannot be read as a video. FFmpeg reads the file only (no other protocol), so a name
// can never make it open anything else.
bool probeVideo(const QString& path, QSize& frame, AVRational& rate, QString& reason) {
    if (!QFileInfo(path).isFile()) {
        reason = QFileInfo::exists(path) ? QStringLiteral("it is not a regular file")
                                         : QStringLiteral("it does not exist");
        return false;
    }
    // The absolute path gets a "file:" prefix, and the whitelist allows only that protocol.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* opened = nullptr;
    const int status = avformat_open_input(&opened, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof text);
        reason = QString::fromLocal8Bit(text);
        return false;
    }
    const std::unique_ptr<AVFormatContext, lvav::FormatCloser> format(opened);
    // When the stream info cannot be read, the index is -1, and this is reported the same way as a
    // file with no video stream.
    const int index = avformat_find_stream_info(format.get(), nullptr) < 0
                          ? -1
                          : av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        reason = QStringLiteral("it holds no video that can be read");
        return false;
    }
    const AVStream* stream = format->streams[index];
    frame = QSize(stream->codecpar->width, stream->codecpar->height);
    // The stream's own frame rate is used, and the average rate only when that one is unset.
    rate = stream->r_frame_rate.num > 0 ? stream->r_frame_rate : stream->avg_frame_rate;
    return true;
}

// The DVD mode whose standard a frame size and rate are, or -1.
int modeOf(QSize frame, AVRational rate) {
    // Widths 720, 704 and 352 are allowed with 480 lines (NTSC) or 576 lines (PAL). 352 x 240 and
    // 352 x 288 are accepted as well.
    const bool width = frame.width() == 720 || frame.width() == 704 || frame.width() == 352;
    const bool ntsc = (width && frame.height() == 480) || frame == QSize(352, 240);
    const bool pal = (width && frame.height() == 576) || frame == QSize(352, 288);
    // The rate must be exactly 30000/1001 for mode 5 and 25/1 for mode 6. Any other fraction, even
    // one that rounds to 29.97, gives -1.
    if (ntsc && av_cmp_q(rate, AVRational{30000, 1001}) == 0)
        return 5;
    if (pal && av_cmp_q(rate, AVRational{25, 1}) == 0)
        return 6;
    return -1;
}

QString videoText(QSize frame, AVRational rate) {
    return QStringLiteral("%1 x %2 at %3 frames a second")
        .arg(frame.width())
        .arg(frame.height())
        .arg(rateText(rate));
}

} // namespace

QString DvdStandardText(int mode) {
    // Any mode other than 5 is described as PAL.
    const bool ntsc = mode == 5;
    return QStringLiteral("%1 (%2)").arg(
        ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"),
        videoText(DvdFrameSize(ntsc ? 5 : 6), ntsc ? AVRational{30000, 1001} : AVRational{25, 1}));
}

namespace {

// The mode of a video and what it is ("PAL (352 x 288 at 25 frames a second)"), or -1 with the
// message naming the video.
int probeMode(const QString& videoPath, QString& what, QString* error) {
    // The rate starts at 0/1 so a failed probe never leaves it undefined.
    QSize frame;
    AVRational rate{0, 1};
    QString reason;
    // The error is written only when the caller passed somewhere to put it. The returned -1 is the
    // only signal the call always gives.
    if (!probeVideo(videoPath, frame, rate, reason)) {
        if (error)
            *error = QStringLiteral("The video %1 cannot be read: %2.").arg(videoPath, reason);
        return -1;
    }
    const int mode = modeOf(frame, rate);
    if (mode < 0) {
        if (error)
            *error = QStringLiteral("The video %1 is %2, which is neither %3 nor %4.")
                         .arg(videoPath, videoText(frame, rate), DvdStandardText(5), DvdStandardText(6));
        return -1;
    }
    what = QStringLiteral("%1 (%2)").arg(mode == 5 ? QStringLiteral("NTSC") : QStringLiteral("PAL"),
                                         videoText(frame, rate));
    return mode;
}

} // namespace

// Only the mode is returned here: the description probeMode builds is not needed.
int DvdVideoMode(const QString& videoPath, QString* error) {
    QString what;
    return probeMode(videoPath, what, error);
}

// A given mode of 5 or 6 fixes the standard. Any other value takes the first video's mode, and
// every later video must match it. With videos PAL, PAL, NTSC and mode 0, the third video fails,
// and the message names the first one.
int DvdDiscMode(const QStringList& videoPaths, int mode, QString* error) {
    if (videoPaths.isEmpty()) {
        if (error)
            *error = QStringLiteral("A DVD needs at least one video.");
        return -1;
    }
    const bool given = mode == 5 || mode == 6;
    for (qsizetype i = 0; i < videoPaths.size(); ++i) {
        QString what;
        // The first video that cannot be read or has no DVD standard stops the check, and its
        // message stays in error.
        const int videoMode = probeMode(videoPaths[i], what, error);
        if (videoMode < 0)
            return -1;
        if (i == 0 && !given)
            mode = videoMode;
        if (videoMode == mode)
            continue;
        if (error)
            *error = QStringLiteral("The video %1 is %2, but the disc is %3")
                         .arg(videoPaths[i], what, DvdStandardText(mode)) +
                     (given ? QStringLiteral(".")
                            : QStringLiteral(", the standard of its first video, %1.").arg(videoPaths[0]));
        return -1;
    }
    return mode;
}

// Only modes 5 and 6 have a frame size: any other gives an empty QSize.
QSize DvdFrameSize(int mode) {
    if (mode == 5)
        return DiscVideoFormat(2, TVideoStandard::Ntsc).FrameSize;
    if (mode == 6)
        return DiscVideoFormat(2, TVideoStandard::Pal).FrameSize;
    return QSize();
}

// Without MPEG output no item fits. Modes 0, 1, 3 and 4 hold a single item.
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
        // Rows of 98 pixels fit in the height left after the margins, two places a row. A 576-line
        // frame gives (576 - 82) / 98 = 5 rows, so 10 places.
        return (DvdFrameSize(mode).height() - kMargins) / kRowHeight * 2;
    default:
        return 0;
    }
}

// The block of all rows is centred on the frame. For 720 x 576 with 10 places, x0 = 41 and y0 =
// 43, so place 3 (right column, second row) is at (360, 141), 315 wide and 90 tall.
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
        // A video with no thumbnail beside it only gets its title.
        const QImage thumbnail(thumbnailOf(videoPaths[k]));
        if (!thumbnail.isNull())
            canvas.drawImage(QRect(button.topLeft(), kThumbnail), thumbnail);
        // The title starts 122 pixels into the button and ends 6 pixels short of the column's
        // edge: 319 - 6 - 122 = 191 pixels wide for a 720 frame.
        const QRect titleBox(button.left() + kTitleGap, button.top(), c - 6 - kTitleGap, kTitleHeight);
        drawTitle(canvas, titleBox, QFileInfo(videoPaths[k]).completeBaseName());
    }
    return page;
}

// The menu video is made from a show of one slide: the page picture covering the whole frame on
// white, with no border.
std::unique_ptr<TSlideShow> MenuShow(const QString& pagePath, QSize frame) {
    auto show = std::make_unique<TSlideShow>();
    show->CurrentSize = frame;
    auto slide = std::make_unique<TSlide>(show.get());
    slide->FileName = pagePath;
    slide->Style_Sheet_Options = SStyleSheetOptions{};
    slide->Background.Color = clWhite;
    // The placement is given as height, width and then a zero offset.
    slide->Placement = TPlacement{std::int16_t(frame.height()), std::int16_t(frame.width()), 0, 0};
    slide->BorderWidth = 0;
    slide->Duration = sdTimeElapsed;
    slide->Additional_Time = 100;
    show->Slides().Insert(0, QFileInfo(pagePath).fileName(), std::move(slide));
    return show;
}

QString AuthorDvd(const QStringList& videos, int mode, const QString& folder, TJobStop& stop,
                  QString& error) {
    // Every file is written under this absolute base, and the write gate checks it before anything
    // is made.
    const QString base = QDir(folder).absolutePath() + QLatin1Char('/');
    TWriteGate gate;
    gate.WriteInto(base);
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        error = refusal;
        return QString();
    }
    const QSize frame = DvdFrameSize(mode);
    const QString authoring = base + QStringLiteral("DVDAuth/");
    if (!QDir().mkpath(authoring)) {
        error = QStringLiteral("%1 cannot be made").arg(authoring);
        return QString();
    }
    const QString pagePath = authoring + QStringLiteral("dvdmenu.bmp");
    const QString menuPath = authoring + QStringLiteral("menu.mpg");
    QByteArray page;
    QBuffer buffer(&page);
    // The page is encoded as BMP into memory first. The gate stages and commits it, so it reaches
    // the disc only through the gate's check.
    buffer.open(QIODevice::WriteOnly);
    QString reason;
    if (!MenuPage(frame, videos).save(&buffer, "BMP") || !gate.StageBytes(pagePath, page, reason) ||
        !gate.CommitAll(reason)) {
        error = QStringLiteral("the menu page %1 cannot be written: %2").arg(pagePath, reason);
        return QString();
    }
    const std::unique_ptr<TSlideShow> show = MenuShow(pagePath, frame);
    auto generator = TTransitionForm::CreateForVideo(nullptr, false, 0, nullptr, nullptr, nullptr, mode,
                                                     nullptr, menuPath, *show);
    // A fixed seed makes the menu video the same on every run. With ShowErrors off, the failure is
    // taken from ErrorText in place of a box.
    generator->Seed = 1;
    generator->ShowErrors = false;
    // Each progress report gives the stop object a chance to act while the video is being made.
    generator->OnProgress = [&stop](const TVideoProgress&) { stop.Poll(); };
    const bool made = !stop.Requested() && generator->MakeVideo(true);
    if (!made) {
        // A stopped run returns an empty path and leaves error untouched.
        if (!stop.Requested())
            error = QStringLiteral("the menu video: ") + generator->ErrorText();
        return QString();
    }
    TDvdAuthor author;
    author.OutputDir = base;
    author.MenuMPEGFile = menuPath;
    author.FrameSize = frame;
    // The buttons use the mode's full count of places, the same layout MenuPage drew from the
    // frame height.
    const int most = MaxDiscItems(mode, true);
    for (int k = 0; k < videos.size(); ++k) {
        const QRect r = ButtonRect(k, frame, most);
        // The rectangle is passed as top, left, right and bottom edges.
        if (!author.AddMenuButton(r.top(), r.left(), r.left() + r.width(), r.top() + r.height(), 1,
                                  videos[k])) {
            error = QStringLiteral("AddMenuButton failed for ") + videos[k];
            return QString();
        }
    }
    // While the authoring runs, a stop aborts it. The hook is cleared after Build because it
    // points at the local author.
    stop.Stop = [&author] { author.Abort(); };
    const bool built = !stop.Requested() && author.Build();
    stop.Stop = nullptr;
    if (!built) {
        if (!stop.Requested())
            error = author.ErrorText();
        return QString();
    }
    // On success the result is the VIDEO_TS folder the authoring wrote under the base folder.
    return base + QStringLiteral("DVD/VIDEO_TS");
}

} // namespace DvdMenu
