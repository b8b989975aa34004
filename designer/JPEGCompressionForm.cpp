/*
 * A dialog for picking a JPEG quality for a set of slides. On first show it reads the first
 * slide's source picture, takes the quality that picture was written with as the slider's ceiling,
 * and shows it. Try recompresses that source at the slider's quality and shows the bytes saved.
 * Accept is enabled only when the tried result is smaller than the starting file. Accept then
 * hands every slide's source and numbered target to a background run, takes its progress on the
 * dialog's thread, and on the run's end gives the written slides their new file names before the
 * dialog accepts or reports the failure.
 */
#include "designer/JPEGCompressionForm.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/JpegRecompress.h"
#include "model/Slide.h"
#include "platform/JpegCodec.h"
#include "platform/PictureDecoding.h"
#include "platform/RegularFile.h"
#include "widgets/FormMemory.h"
#include "widgets/FormPieces.h"
#include "widgets/PictureView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const QString kLoadErrorCaption = QStringLiteral("Error Loading JPEG File");
const QString kWriteErrorCaption = QStringLiteral("Error Writing JPEG File");
const QString kTitle = QStringLiteral("Lumenvale - Set JPEG Quality");
const QString kCancelCaption = QStringLiteral("&Cancel");
const QString kStopCaption = QStringLiteral("&Stop");

// The panel's designed size; it grows when its controls need more.
constexpr int kPanelWidth = 220;
constexpr int kPanelHeight = 262;

} // namespace

TJPEGCompressionForm::TJPEGCompressionForm(QWidget* parent, TSettings settings)
    : QDialog(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("TJPEGCompressionForm"));
    setWindowTitle(kTitle);
    setProperty("HelpContext", kHelpContext);
    resize(kWidth, kHeight);

    PictureView1 = new TPictureView(this);
    PictureView1->setObjectName(QStringLiteral("PictureView1"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    lbSelect = MakeLabel(Panel1, "lbSelect", QStringLiteral("Use Slider to Select Quality"));
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The slider can also be limited below 100 (see TrackBar1Change), so its usable range is 1 up
    // to the picture's own quality.
    TrackBar1->setRange(1, 100);
    TrackBar1->setPageStep(10);
    TrackBar1->setTickInterval(5);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    lbCompression = MakeLabel(Panel1, "lbCompression");
    btnTry = MakeButton(Panel1, "btnTry", QStringLiteral("&Try"));
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    lbPanel2 = MakeLabel(Panel2, "lbPanel2");
    lbPanel2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPanel2->setWordWrap(true);
    // Room for the three lines of the information, so that the panel keeps its size.
    lbPanel2->setMinimumHeight(3 * lbPanel2->fontMetrics().lineSpacing());
    pbProgress = new QProgressBar(Panel2);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->hide();
    cbxActualSize = new QCheckBox(QStringLiteral("Actual si&ze"), Panel1);
    cbxActualSize->setObjectName(QStringLiteral("cbxActualSize"));
    cbxActualSize->setToolTip(QStringLiteral("Show the picture at its own size, to be scrolled"));
    btnAccept = MakeButton(Panel1, "btnAccept", QStringLiteral("&Accept"));
    btnAccept->setDefault(true);
    btnCancel = MakeButton(Panel1, "btnCancel", kCancelCaption);
    btnAccept->setEnabled(false);
    btnTry->setEnabled(false);

    auto* column = new QVBoxLayout(Panel1);
    column->addWidget(lbSelect);
    column->addWidget(TrackBar1);
    auto* quality = new QHBoxLayout;
    quality->addWidget(lbCompression);
    quality->addStretch(1);
    quality->addWidget(btnTry);
    column->addLayout(quality);
    auto* information = new QVBoxLayout(Panel2);
    information->setContentsMargins(0, 0, 0, 0);
    information->addWidget(lbPanel2);
    information->addWidget(pbProgress);
    column->addWidget(Panel2);
    column->addStretch(1);
    column->addWidget(cbxActualSize);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAccept);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    // The panel is laid out here first so that its size hint is known; it is then sized to the
    // larger of the designed size and that hint.
    const QSize needed = Panel1->sizeHint();
    Panel1->resize(std::max(kPanelWidth, needed.width()), std::max(kPanelHeight, needed.height()));

    connect(TrackBar1, &QSlider::valueChanged, this, &TJPEGCompressionForm::TrackBar1Change);
    connect(btnTry, &QPushButton::clicked, this, &TJPEGCompressionForm::btnTryClick);
    connect(btnAccept, &QPushButton::clicked, this, &TJPEGCompressionForm::btnAcceptClick);
    connect(btnCancel, &QPushButton::clicked, this, &TJPEGCompressionForm::reject);
    // The check box drives the view directly, with no state kept in the dialog.
    connect(cbxActualSize, &QCheckBox::toggled, PictureView1, &TPictureView::SetActualSize);

    // The dialog is centred on the parent's screen, or on its own screen without a parent, before
    // the remembered-form helper is attached.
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
    // Only a name shaped like a numbered copy is taken apart; any other name is its own source.
    if (!WildMatch1.Matches(name, QStringLiteral("*(*).jp*")))
        return name;
    const qsizetype close = name.indexOf(QStringLiteral(").jp"), 0, Qt::CaseInsensitive);
    // The '(' is searched backwards from just before ").jp", so the last bracket before it counts.
    // For "/p/beach(75).jpg" this gives "/p/beach" plus ".jpg", which is "/p/beach.jpg".
    const qsizetype open = close > 0 ? name.lastIndexOf(QLatin1Char('('), close - 1) : -1;
    if (open < 0)
        return name;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is taken only from a dot after the last slash, so a dot in a folder name is
    // not mistaken for it.
    const QString extension = dot > slash ? name.mid(dot) : QString();
    const QString source = name.left(open) + extension;
    const QFileInfo info(source);
    // The shorter name is used only when that file exists and is not a folder; otherwise the name
    // is kept as given.
    return info.exists() && !info.isDir() ? source : name;
}

QString TJPEGCompressionForm::TargetName(const QString& name, int quality) const {
    // The target starts from the source name, so a picture that is already a numbered copy is
    // named from the file it came from.
    return NumberedFileName(SourceName(name), quality);
}

// ---- Showing ----

void TJPEGCompressionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on the first show only, not again when the dialog is hidden and shown once
    // more.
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

// The panel keeps its place at the bottom right; the picture takes the room on its left.
void TJPEGCompressionForm::placePanel() {
    Panel1->move(width() - kPanelMargin - Panel1->width(), height() - kPanelMargin - Panel1->height());
    // The width is kept at zero or more when the dialog is narrower than the panel and its margin.
    PictureView1->setGeometry(0, 0, std::max(Panel1->x() - kPanelMargin, 0), height());
}

void TJPEGCompressionForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placePanel();
}

void TJPEGCompressionForm::FormShow() {
    placePanel();
    if (slides_.isEmpty()) {
        // Queued, so the reject arrives once the dialog's own event loop is running.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    currentSlide_ = slides_.constFirst();
    QString reason;
    QByteArray bytes;
    // The numbered copy is never opened here: the picture is read from its source, up to the size
    // limit.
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
    // Nothing has been tried yet, so there is nothing to accept.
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
    PictureView1->SetPicture(image_);
    lbCompression->setText(QString::number(imageQuality_) + QLatin1Char('%'));
    // imageQuality_ never exceeds highestQuality_, so this does not trigger the slider's cap.
    // Because the position then equals imageQuality_, TrackBar1Change leaves Try and Accept as
    // they are.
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
    // Setting the capped value emits the change again, and that second pass sets the label. For a
    // picture written at 75, the slider stops at 75.
    if (position > highestQuality_) {
        TrackBar1->setValue(highestQuality_);
        return;
    }
    lbCompression->setText(QString::number(position) + QLatin1Char('%'));
    // A new position makes the shown result stale, so Try is offered and Accept is held back until
    // Try is pressed.
    if (position != imageQuality_) {
        btnTry->setEnabled(true);
        btnAccept->setEnabled(false);
    }
}

bool TJPEGCompressionForm::Recompress() {
    // Each try starts again from the source file rather than from the bytes shown, so repeated
    // tries do not pile up loss.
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
        // A picture that cannot be recompressed ends the dialog after the message.
        QDialog::reject();
        return;
    }
    // Accept is enabled only when the tried result is smaller than the file the dialog started
    // with.
    btnAccept->setEnabled(stream_.size() < startingSize_);
}

// ---- Accept ----

void TJPEGCompressionForm::btnAcceptClick() {
    // This guard keeps a second click from starting another run while one is writing.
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
    // Cancel now stops the run; reject handles that case.
    btnCancel->setText(kStopCaption);
    lbPanel2->setText(QStringLiteral("Writing %1 pictures at %2%").arg(run_->Count()).arg(quality));
    run_->Start();
}

void TJPEGCompressionForm::runWritten(int written) {
    // A report queued before runFinished took the run is dropped here.
    if (!run_)
        return;
    pbProgress->setValue(written);
    lbPanel2->setText(QStringLiteral("%1 of %2 pictures written").arg(written).arg(run_->Count()));
}

void TJPEGCompressionForm::runFinished() {
    if (!run_)
        return;
    run_->Wait();
    // run_ is emptied before any message or close, so reject and closeEvent no longer treat the
    // run as active.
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
    // A stopped run closes the dialog without a message. Slides already written keep their new
    // names.
    case TJpegRunEnd::Running:
        break;
    }
    QDialog::reject();
}

// Cancel, Esc and the close box: while the pictures are written they stop the run, and the
// dialog closes once the run has ended.
void TJPEGCompressionForm::reject() {
    if (run_) {
        // The first Cancel only asks the run to stop and disables the button. runFinished then
        // closes the dialog.
        run_->Stop();
        btnCancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void TJPEGCompressionForm::closeEvent(QCloseEvent* event) {
    if (run_) {
        // The close box is refused while writing and stops the run instead.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

bool SetJpegQuality(QWidget* parent, const QList<TSlide*>& slides, const TSettings& settings) {
    // With no slides the dialog is never shown and the result is false.
    if (slides.isEmpty())
        return false;
    TJPEGCompressionForm form(parent, settings);
    form.SetSlides(slides);
    return form.exec() == QDialog::Accepted;
}
