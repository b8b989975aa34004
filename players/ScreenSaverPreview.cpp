/*
 * Draws the screen saver's preview. PreviewPicture builds one slide's picture; the form keeps it
 * in picture_ and paints it. A one-second timer, started on the form's first show, calls
 * Timer1Timer to draw each slide in turn. PlayPreview opens the desktop's window when given an id,
 * builds the form over it, and runs a local event loop until the form's Closed signal ends it;
 * inside another window, each tick checks that window so the loop ends once it is gone.
 */
#include "players/ScreenSaverPreview.h"

#include "base/ColorToRGB.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/ForeignWindow.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <deque>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;

// Every pixel of exactly from's colour that is 4-connected to (x, y) becomes to.
void floodFill(QImage& image, int x, int y, QRgb from, QRgb to) {
    // Colours are compared without their alpha byte. Filling with the same colour would never end,
    // as every filled pixel would still match from and be queued again.
    if ((from & 0xFFFFFFu) == (to & 0xFFFFFFu) || !image.rect().contains(x, y))
        return;
    auto same = [&image, from](int px, int py) {
        return (image.pixel(px, py) & 0xFFFFFFu) == (from & 0xFFFFFFu);
    };
    if (!same(x, y))
        return;
    // Breadth-first: each pixel is set to `to` before it is queued, so it no longer matches and is
    // never queued twice.
    std::deque<QPoint> pending{QPoint(x, y)};
    image.setPixel(x, y, to);
    while (!pending.empty()) {
        const QPoint p = pending.front();
        pending.pop_front();
        for (const QPoint next : {QPoint(p.x() + 1, p.y()), QPoint(p.x() - 1, p.y()),
                                  QPoint(p.x(), p.y() + 1), QPoint(p.x(), p.y() - 1)}) {
            if (image.rect().contains(next) && same(next.x(), next.y())) {
                image.setPixel(next, to);
                pending.push_back(next);
            }
        }
    }
}

} // namespace

QImage PreviewPicture(const QImage& thumbnail, QRgb background, QSize size) {
    // expandedTo keeps the picture at least 1 x 1, so an empty size still gives an image with a
    // top-left pixel for floodFill to start from.
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // Forced opaque so the fill colour matches the RGB32 pixels of the picture.
    background |= 0xFF000000u;
    if (thumbnail.isNull()) {
        picture.fill(background);
        return picture;
    }
    picture.fill(kWhite);
    {
        QPainter painter(&picture);
        // Centred, but never at a negative offset: a 100-wide thumbnail in 164 starts at x 32,
        // while one wider than the picture starts at 0 and is cut off on the right.
        const int left = std::max(0, (picture.width() - thumbnail.width()) / 2);
        const int top = std::max(0, (picture.height() - thumbnail.height()) / 2);
        painter.drawImage(left, top, thumbnail);
    }
    // Only white connected to the corner changes; white inside the thumbnail that does not touch
    // the surround stays white. When the thumbnail covers the corner with a colour other than
    // white, nothing changes.
    floodFill(picture, 0, 0, kWhite, background);
    return picture;
}

TScreenSaverPreviewForm::TScreenSaverPreviewForm(TSlideShow& show, std::unique_ptr<TForeignWindow> parent)
    : QWidget(nullptr), show_(show), parent_(std::move(parent)), timer1_(new QTimer(this)) {
    timer1_->setInterval(kTimerIntervalMs);
    connect(timer1_, &QTimer::timeout, this, &TScreenSaverPreviewForm::Timer1Timer);
    CreateParams();
}

TScreenSaverPreviewForm::~TScreenSaverPreviewForm() {
    // Our window goes before Qt's stand-in for its parent.
    destroy();
}

// Inside another program's window the form becomes its child, at 0,0 and of its size; on its
// own it is a small window.
void TScreenSaverPreviewForm::CreateParams() {
    previewSize_ = QSize(kClientWidth, kClientHeight);
    QSize parentSize;
    if (parent_ && parent_->Exists(&parentSize) && !parentSize.isEmpty()) {
        previewSize_ = parentSize;
        // The flags first: changing them later would make the native window anew, without
        // its parent.
        setWindowFlags(Qt::FramelessWindowHint);
        // winId makes the native window now, so windowHandle() is not null when it is given the
        // foreign parent.
        winId();
        windowHandle()->setParent(parent_->Window());
    } else {
        setWindowTitle(QStringLiteral("Screen Saver Preview"));
    }
    setGeometry(0, 0, previewSize_.width(), previewSize_.height());
    setFixedSize(previewSize_);
    picture_ = QImage(previewSize_, QImage::Format_RGB32);
    picture_.fill(Qt::black);
}

void TScreenSaverPreviewForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TScreenSaverPreviewForm::FormShow() {
    Timer1Timer();
    timer1_->start();
}

void TScreenSaverPreviewForm::Timer1Timer() {
    // Only a preview inside another window closes itself; one in a window of its own runs until it
    // is closed.
    if (parent_ && !parent_->Exists()) {
        timer1_->stop();
        close();
        return;
    }
    const int count = show_.Slides().Count();
    if (count == 0)
        return;
    // The show may have fewer slides than at the last tick, so an index past the end starts again
    // at 0.
    if (nextIndex_ >= count)
        nextIndex_ = 0;
    const int drawn = nextIndex_;
    const TSlide* slide = show_.Slides().Slide(drawn);
    // A slide with a negative ThumbnailIndex gets a null image, which PreviewPicture draws as the
    // plain background colour.
    const QImage thumbnail = slide->ThumbnailIndex >= 0 ? slide->GetThumbnail() : QImage();
    picture_ = PreviewPicture(thumbnail, ColorToRGB(slide->Background.Color), previewSize_);
    update();
    nextIndex_ = drawn + 1 >= count ? 0 : drawn + 1;
    if (OnSlideDrawn)
        OnSlideDrawn(drawn);
}

void TScreenSaverPreviewForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void TScreenSaverPreviewForm::closeEvent(QCloseEvent* e) {
    timer1_->stop();
    QWidget::closeEvent(e);
    emit Closed();
}

bool PlayPreview(TSlideShow& show, std::uint64_t parentId, QString* errorText,
                 const std::function<void(TScreenSaverPreviewForm&, int drawnIndex)>& onSlideDrawn) {
    std::unique_ptr<TForeignWindow> parent;
    if (parentId != 0) {
        parent = TForeignWindow::Open(parentId, errorText);
        if (!parent)
            return false;
    }
    TScreenSaverPreviewForm form(show, std::move(parent));
    if (onSlideDrawn)
        form.OnSlideDrawn = [&form, &onSlideDrawn](int drawn) { onSlideDrawn(form, drawn); };
    QEventLoop loop;
    // Queued, so the loop quits only after closeEvent has returned, and a Closed emitted before
    // exec starts still ends the loop once it runs.
    QObject::connect(&form, &TScreenSaverPreviewForm::Closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    form.show();
    // A form that closed during show() is not visible, as when the parent window was gone at the
    // first tick, so the loop is not entered.
    if (form.isVisible())
        loop.exec();
    return true;
}
