// The video generator as its window sees it: its construction from the Video Center's choices,
// its results, the progress it shows on the window's bar, label and status bar (or hands to
// OnProgress), the preview of the frames as they are written, and its errors. The making of the
// video is in TransFormPasses.cpp and TransFormEncoding.cpp.

#include "distribution/TransFormUnit.h"

#include "base/MessageService.h"
#include "distribution/TransFormState.h"
#include "model/SlideShow.h"
#include "platform/WriteGate.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace {

// Takes `widget` out of `layout` or any layout nested in it; false when none holds it.
bool takeOutOfLayout(QLayout* layout, QWidget* widget) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            layout->removeWidget(widget);
            return true;
        }
        if (takeOutOfLayout(item->layout(), widget))
            return true;
    }
    return false;
}

} // namespace

TTransitionForm::TTransitionForm(QObject* owner, TSlideShow& show)
    : QObject(owner), show_(show), geometry_(std::make_unique<Geometry>()) {}

TTransitionForm::~TTransitionForm() = default;

std::unique_ptr<TTransitionForm>
TTransitionForm::CreateForVideo(QObject* Owner, bool CloseGOP, int CodecValue, QStatusBar* StatusBar,
                                QProgressBar* ProgressBar, QLabel* ProgressLabel, int OutputMode,
                                QLabel* Preview, const QString& OutputPath, TSlideShow& Show) {
    auto form = std::unique_ptr<TTransitionForm>(new TTransitionForm(Owner, Show));
    form->closeGop_ = CloseGOP;
    form->codecValue_ = CodecValue;
    form->statusBar_ = StatusBar;
    form->progressBar_ = ProgressBar;
    form->progressLabel_ = ProgressLabel;
    form->mode_ = OutputMode;
    form->preview_ = Preview;
    form->outputPath_ = OutputPath;
    const QString extension = QFileInfo(OutputPath).suffix().toLower();
    form->mpeg_ = extension == QLatin1String("mpg");
    form->avi_ = extension == QLatin1String("avi");
    form->wmv_ = extension == QLatin1String("wmv");
    form->thumbnailWanted_ = form->mpeg_ && (OutputMode == 5 || OutputMode == 6);
    return form;
}

QString TTransitionForm::ThumbnailPath() const {
    const QFileInfo info(outputPath_);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bmp");
}

QSize TTransitionForm::FrameSize() const {
    return geometry_->frame;
}
QSize TTransitionForm::PictureBox() const {
    return geometry_->box;
}
QSize TTransitionForm::ClientSize() const {
    return geometry_->client;
}

void TTransitionForm::Abort() {
    abort_.store(true);
}

void TTransitionForm::report(const QString& label, std::int64_t position, std::int64_t maximum) {
    progressText_ = label;
    TVideoProgress p;
    p.Label = label;
    p.Position = position;
    p.Maximum = maximum;
    p.ElapsedSeconds =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, lvtransform::nowMs() - startTick_)) / 1000;
    if (progressLabel_)
        progressLabel_->setText(label);
    if (progressBar_) {
        progressBar_->setMaximum(static_cast<int>(std::min<std::int64_t>(maximum, INT32_MAX)));
        progressBar_->setValue(static_cast<int>(std::min<std::int64_t>(position, INT32_MAX)));
    }
    if (statusBar_)
        statusBar_->showMessage(VideoElapsedText(p.ElapsedSeconds));
    if (OnProgress)
        OnProgress(p);
}

QString VideoElapsedText(std::uint64_t seconds) {
    return QStringLiteral("Elapsed Time: %1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QSize PlaceVideoPreview(QLabel& preview, QSize showSize) {
    QWidget* parent = preview.parentWidget();
    if (parent)
        takeOutOfLayout(parent->layout(), &preview);
    const QSize room = (parent ? parent->size() : preview.size()) - QSize(4, 4);
    if (showSize.isEmpty())
        showSize = QSize(1024, 768);
    const double a = double(showSize.height()) / showSize.width();
    int w = room.width(), h = lvtransform::nearest(w * a);
    if (h > room.height()) {
        h = room.height();
        w = lvtransform::nearest(h / a);
    }
    if (w < 1 || h < 1)
        return {};
    const QSize outer = parent ? parent->size() : preview.size() + QSize(4, 4);
    const QPoint origin = parent ? QPoint((outer.width() - w) / 2, (outer.height() - h) / 2) : preview.pos();
    preview.setGeometry(QRect(origin, QSize(w, h)));
    preview.setScaledContents(true);
    QPixmap black(w, h);
    black.fill(Qt::black);
    preview.setPixmap(black);
    if (parent)
        preview.lower();
    preview.show();
    return {w, h};
}

// The preview's size (empty without a preview), the preview widget placed and shown black, or
// the size OnPreviewStart asks for.
QSize TTransitionForm::showPreview() {
    if (preview_)
        return PlaceVideoPreview(*preview_, show_.CurrentSize);
    return OnPreviewStart ? OnPreviewStart(show_.CurrentSize) : QSize();
}

// Shows a delivered frame, already at the preview's size, in the preview.
void TTransitionForm::previewFrame(const QImage& picture) {
    if (picture.isNull())
        return;
    if (preview_)
        preview_->setPixmap(QPixmap::fromImage(picture));
    else if (OnPreviewFrame)
        OnPreviewFrame(picture);
}

// Hides the preview once the frames end, or tells OnPreviewFrame so with a null picture.
void TTransitionForm::endPreview() {
    if (preview_)
        preview_->hide();
    else if (OnPreviewFrame)
        OnPreviewFrame(QImage());
}

void TTransitionForm::fail(const QString& message) {
    if (error_.isEmpty())
        error_ = message;
    if (ShowErrors)
        ErrorBox(QStringLiteral("Error"), message);
}
