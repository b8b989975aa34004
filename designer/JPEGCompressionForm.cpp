#include "designer/JPEGCompressionForm.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "designer/JpegRecompress.h"
#include "model/Slide.h"
#include "platform/JpegCodec.h"
#include "platform/PictureDecoding.h"
#include "platform/RegularFile.h"
#include "widgets/FormMemory.h"
#include "widgets/FormPieces.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <vector>

namespace {

const QString kLoadErrorCaption = QStringLiteral("Error Loading JPEG File");
const QString kWriteErrorCaption = QStringLiteral("Error Writing JPEG File");
const QString kTitle = QStringLiteral("Lumenvale - Set JPEG Quality");
const QString kCancelCaption = QStringLiteral("&Cancel");
const QString kStopCaption = QStringLiteral("&Stop");

// The panel's designed layout.
constexpr int kPanelWidth = 220;
constexpr int kPanelHeight = 262;
constexpr int kInner = 8;
constexpr int kRowHeight = 20;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

} // namespace

TJPEGCompressionForm::TJPEGCompressionForm(QWidget* parent, TSettings settings)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("TJPEGCompressionForm"));
    setWindowTitle(kTitle);
    setProperty("HelpContext", kHelpContext);
    resize(kWidth, kHeight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->resize(kPanelWidth, kPanelHeight);
    const int inner = kPanelWidth - 2 * kInner;
    lbSelect = MakeLabel(Panel1, "lbSelect", QStringLiteral("Use Slider to Select Quality"));
    lbSelect->setGeometry(kInner, kInner, inner, kRowHeight);
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, 100);
    TrackBar1->setPageStep(10);
    TrackBar1->setTickInterval(5);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setGeometry(kInner, kInner + kRowHeight, inner, 30);
    lbCompression = MakeLabel(Panel1, "lbCompression");
    lbCompression->setGeometry(kInner, kInner + kRowHeight + 34, 60, kRowHeight);
    btnTry = MakeButton(Panel1, "btnTry", QStringLiteral("&Try"));
    btnTry->setGeometry(kPanelWidth - kInner - kButtonWidth, kInner + kRowHeight + 32, kButtonWidth,
                        kButtonHeight);
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(kInner, 92, inner, 96);
    lbPanel2 = MakeLabel(Panel2, "lbPanel2");
    lbPanel2->setGeometry(0, 0, inner, 70);
    lbPanel2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPanel2->setWordWrap(true);
    pbProgress = new QProgressBar(Panel2);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setGeometry(0, 74, inner, 18);
    pbProgress->hide();
    btnAccept = MakeButton(Panel1, "btnAccept", QStringLiteral("&Accept"));
    btnAccept->setGeometry(kInner, kPanelHeight - kInner - kButtonHeight, kButtonWidth, kButtonHeight);
    btnAccept->setDefault(true);
    btnCancel = MakeButton(Panel1, "btnCancel", kCancelCaption);
    btnCancel->setGeometry(kPanelWidth - kInner - kButtonWidth, kPanelHeight - kInner - kButtonHeight,
                           kButtonWidth, kButtonHeight);
    btnAccept->setEnabled(false);
    btnTry->setEnabled(false);

    connect(TrackBar1, &QSlider::valueChanged, this, &TJPEGCompressionForm::TrackBar1Change);
    connect(btnTry, &QPushButton::clicked, this, &TJPEGCompressionForm::btnTryClick);
    connect(btnAccept, &QPushButton::clicked, this, &TJPEGCompressionForm::btnAcceptClick);
    connect(btnCancel, &QPushButton::clicked, this, &TJPEGCompressionForm::reject);

    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
        move(screen->availableGeometry().center() - rect().center());
    (new TFormMemory(this, settings_))->Loaded();
}

// A run still writing is stopped, and its workers are gone before the dialog they report to.
TJPEGCompressionForm::~TJPEGCompressionForm() {
    run_.reset();
}

// ---- Names ----

QString TJPEGCompressionForm::SourceName(const QString& name) const {
    if (!WildMatch1.Matches(name, QStringLiteral("*(*).jp*")))
        return name;
    const qsizetype close = name.indexOf(QStringLiteral(").jp"), 0, Qt::CaseInsensitive);
    const qsizetype open = close > 0 ? name.lastIndexOf(QLatin1Char('('), close - 1) : -1;
    if (open < 0)
        return name;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > slash ? name.mid(dot) : QString();
    const QString source = name.left(open) + extension;
    const QFileInfo info(source);
    return info.exists() && !info.isDir() ? source : name;
}

QString TJPEGCompressionForm::TargetName(const QString& name, int quality) const {
    return NumberedFileName(SourceName(name), quality);
}

// ---- Showing ----

void TJPEGCompressionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TJPEGCompressionForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        setWindowTitle(kTitle);
}

void TJPEGCompressionForm::placePanel() {
    Panel1->move(width() - kPanelMargin - Panel1->width(), height() - kPanelMargin - Panel1->height());
}

void TJPEGCompressionForm::FormShow() {
    placePanel();
    if (slides_.isEmpty()) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    currentSlide_ = slides_.constFirst();
    QString reason;
    QByteArray bytes;
    if (!readRegularFile(SourceName(currentSlide_->FileName), kMaxPictureFileBytes, bytes, reason)) {
        failAndClose(kLoadErrorCaption,
                     QStringLiteral("Unable to load image:") + QStringLiteral("\r") + reason);
        return;
    }
    stream_ = std::move(bytes);
    startingSize_ = stream_.size();
    // The file states no quality; its quantisation tables tell the one it was written with.
    highestQuality_ = jpegQuality(stream_);
    if (highestQuality_ == 0)
        highestQuality_ = kDefaultJpegQuality;
    imageQuality_ = highestQuality_;
    ShowResult();
    btnAccept->setEnabled(false);
}

void TJPEGCompressionForm::ShowResult() {
    const DecodedPicture decoded = decodeJpeg(stream_);
    if (!decoded.isLoaded()) {
        failAndClose(kLoadErrorCaption,
                     QStringLiteral("Unable to load image:") + QStringLiteral("\r") + decoded.error);
        return;
    }
    image_ = decoded.image;
    lbCompression->setText(QString::number(imageQuality_) + QLatin1Char('%'));
    TrackBar1->setValue(imageQuality_);

    const qint64 size = stream_.size();
    information_ = ExtractFileName(SourceName(currentSlide_->FileName)) + QLatin1Char('\n') +
                   QString::number(size) + QStringLiteral(" Bytes");
    if (size < startingSize_) {
        // Whole per cent, cut off: the exact quotient, not a rounded floating-point one.
        const qint64 percent = (startingSize_ - size) * 100 / startingSize_;
        information_ += QLatin1Char('\n') + QString::number(startingSize_ - size) +
                        QStringLiteral(" bytes (") + QString::number(percent) + QStringLiteral("%) Saved");
    } else if (size > startingSize_) {
        information_ += QLatin1Char('\n') + QStringLiteral("Nothing saved");
    }
    lbPanel2->setText(information_);
    btnTry->setEnabled(false);
    btnCancel->setEnabled(true);
    update();
}

void TJPEGCompressionForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void TJPEGCompressionForm::failAndClose(const QString& caption, const QString& text) {
    // Told once the dialog is up, then it closes: a dialog cannot end while it is being shown.
    QTimer::singleShot(0, this, [this, caption, text] {
        MessageDlg(caption, text, mtError, {mbOK});
        QDialog::reject();
    });
}

// ---- The slider and Try ----

void TJPEGCompressionForm::TrackBar1Change() {
    const int position = TrackBar1->value();
    if (position > highestQuality_) {
        TrackBar1->setValue(highestQuality_);
        return;
    }
    lbCompression->setText(QString::number(position) + QLatin1Char('%'));
    if (position != imageQuality_) {
        btnTry->setEnabled(true);
        btnAccept->setEnabled(false);
    }
}

bool TJPEGCompressionForm::Recompress() {
    const QString source = SourceName(currentSlide_->FileName);
    const int quality = TrackBar1->value();
    TRecompressedJpeg result = RecompressJpeg(source, quality);
    if (!result.Ok()) {
        MessageDlg(kLoadErrorCaption,
                   QStringLiteral("Unable to either load file ") + source + QStringLiteral(":") +
                       QStringLiteral("\r") + result.Error,
                   mtError, {mbOK});
        return false;
    }
    stream_ = std::move(result.Bytes);
    imageQuality_ = quality;
    ShowResult();
    return true;
}

void TJPEGCompressionForm::btnTryClick() {
    if (!currentSlide_)
        return;
    if (!Recompress()) {
        QDialog::reject();
        return;
    }
    btnAccept->setEnabled(stream_.size() < startingSize_);
}

// ---- Accept ----

void TJPEGCompressionForm::btnAcceptClick() {
    if (run_ || slides_.isEmpty())
        return;
    btnAccept->setEnabled(false);
    btnTry->setEnabled(false);
    TrackBar1->setEnabled(false);
    const int quality = TrackBar1->value();
    std::vector<TJpegRecompressItem> items;
    items.reserve(static_cast<std::size_t>(slides_.size()));
    for (const TSlide* slide : std::as_const(slides_))
        items.push_back({SourceName(slide->FileName), TargetName(slide->FileName, quality)});
    run_ = std::make_unique<TJpegRecompressRun>(std::move(items), quality, threads_);
    // The run reports from its workers; the dialog takes the news on its own thread. The run
    // goes before the dialog (see the destructor), so no report outlives it.
    run_->OnWritten = [this](int written) {
        QMetaObject::invokeMethod(
            this, [this, written] { runWritten(written); }, Qt::QueuedConnection);
    };
    run_->OnFinished = [this] {
        QMetaObject::invokeMethod(this, &TJPEGCompressionForm::runFinished, Qt::QueuedConnection);
    };
    pbProgress->setRange(0, run_->Count());
    pbProgress->setValue(0);
    pbProgress->show();
    btnCancel->setText(kStopCaption);
    lbPanel2->setText(QStringLiteral("Writing %1 pictures at %2%").arg(run_->Count()).arg(quality));
    run_->Start();
}

void TJPEGCompressionForm::runWritten(int written) {
    if (!run_)
        return;
    pbProgress->setValue(written);
    lbPanel2->setText(QStringLiteral("%1 of %2 pictures written").arg(written).arg(run_->Count()));
}

void TJPEGCompressionForm::runFinished() {
    if (!run_)
        return;
    run_->Wait();
    const std::unique_ptr<TJpegRecompressRun> run = std::move(run_);
    const int written = run->Written();
    // The slides take their new files in slide order, up to where the run ended.
    for (int i = 0; i < written; ++i)
        slides_[i]->FileName = run->Item(i).Target;
    pbProgress->setValue(written);
    btnCancel->setText(kCancelCaption);
    switch (run->End()) {
    case TJpegRunEnd::Done:
        accept();
        return;
    case TJpegRunEnd::LoadFailed:
        MessageDlg(kLoadErrorCaption,
                   QStringLiteral("Unable to either load file ") + run->Item(written).Source +
                       QStringLiteral(":") + QStringLiteral("\r") + run->Error(),
                   mtError, {mbOK});
        break;
    case TJpegRunEnd::WriteFailed:
        MessageDlg(kWriteErrorCaption,
                   QStringLiteral("Unable to write file ") + run->Item(written).Target + QStringLiteral(":") +
                       QStringLiteral("\r") + run->Error(),
                   mtError, {mbOK});
        break;
    case TJpegRunEnd::Stopped:
    case TJpegRunEnd::Running:
        break;
    }
    QDialog::reject();
}

// Cancel, Esc and the close box: while the pictures are written they stop the run, and the
// dialog closes once the run has ended.
void TJPEGCompressionForm::reject() {
    if (run_) {
        run_->Stop();
        btnCancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void TJPEGCompressionForm::closeEvent(QCloseEvent* event) {
    if (run_) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

bool SetJpegQuality(QWidget* parent, const QList<TSlide*>& slides, const TSettings& settings) {
    if (slides.isEmpty())
        return false;
    TJPEGCompressionForm form(parent, settings);
    form.SetSlides(slides);
    return form.exec() == QDialog::Accepted;
}
