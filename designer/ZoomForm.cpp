#include "designer/ZoomForm.h"

#include "base/AsmTrunc.h"
#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "compose/ImageControl.h"
#include "compose/RenderSlide.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "pictures/LoadPictureUnit.h"
#include "transitions/RasterKit.h"
#include "transitions/teZoom.h"
#include "widgets/CustomForms.h"
#include "widgets/FormMemory.h"
#include "widgets/FormPieces.h"
#include "widgets/PictureView.h"
#include "widgets/ScreenCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// Why the picture of slide does not load, for the user; empty when it does load (the slide's
// placement was refused instead).
QString loadFailureReason(const TSlide& slide) {
    if (slide.FileName.isEmpty())
        return {};
    QImage picture;
    try {
        if (slide.LoadPicture(slide.FileName, picture) == PictureLoadStatus::Loaded)
            return {};
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    const QString error = lastPictureLoadError();
    if (!error.isEmpty())
        return error.contains(slide.FileName) ? error : slide.FileName + QLatin1Char('\r') + error;
    return kProgramTitle + QStringLiteral(" does not recognize the format of ") + slide.FileName;
}

// The preceding slide's picture as the player shows it before the zoom: the slide with the
// style sheet applied, rendered on a copy (the rendering may change the slide it is given).
QImage renderedPicture(const TSlide& preceding, QString& reason) {
    TSlideShow* show = preceding.OwnerShow();
    TSlide copy(show);
    if (show)
        copy.ApplyStyleSheet(preceding, show->StyleSheet, false);
    else
        copy.CopySlide(preceding, false, false, false);
    TRenderedImage rendered(copy, true, nullptr);
    if (rendered.Bitmap.isNull()) {
        reason = loadFailureReason(copy);
        return {};
    }
    return rendered.Bitmap.format() == QImage::Format_RGB32
               ? rendered.Bitmap
               : rendered.Bitmap.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// ---- The rectangle ----

TZoomShape::TZoomShape(const TPictureView& view) : TPictureOutline(view) {
    setObjectName(QStringLiteral("Shape1"));
    setToolTip(QStringLiteral("Move the rectangle around to change the area that zooms"));
}

void TZoomShape::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The press grabs the mouse until the release, so the rectangle follows it everywhere.
    following_ = true;
    dragPoint_ = inPicture(event);
    SetScreenCursor(crHandPoint);
}

void TZoomShape::mouseMoveEvent(QMouseEvent* event) {
    if (!following_)
        return;
    const QPoint point = inPicture(event);
    const QPoint step = point - dragPoint_;
    dragPoint_ = point;
    if (!step.isNull() && OnMove)
        OnMove(step.x(), step.y());
}

void TZoomShape::mouseReleaseEvent(QMouseEvent* /*event*/) {
    if (!following_)
        return;
    following_ = false;
    SetScreenCursor(crDefault);
}

// ---- The dialog ----

TZoomForm::TZoomForm(QWidget* parent, const TSlide* preceding, TSlide* spacer, TSettings settings)
    : QDialog(parent), preceding_(preceding), spacer_(spacer), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("ZoomForm"));
    setWindowTitle(QStringLiteral("Zoom"));
    setProperty("HelpContext", kHelpContext);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ScrollBox1 = new TPictureView(Panel1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image1 = ScrollBox1->Surface();
    Image1->setObjectName(QStringLiteral("Image1"));
    Shape1 = new TZoomShape(*ScrollBox1);

    lblWider = MakeLabel(this, "lblWider", QStringLiteral("Wider"));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setToolTip(QStringLiteral("Move the slider to zoom wider or tighter"));
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setRange(0, 0);
    lblTighter = MakeLabel(this, "lblTighter", QStringLiteral("Tighter"));
    lblMilliseconds = MakeLabel(this, "lblMilliseconds", QStringLiteral("Ms:"));
    seMilliseconds = new QSpinBox(this);
    seMilliseconds->setObjectName(QStringLiteral("seMilliseconds"));
    seMilliseconds->setToolTip(QStringLiteral("Milliseconds of zoom time"));
    seMilliseconds->setRange(0, kMaxMilliseconds);
    seMilliseconds->setSingleStep(kMillisecondsStep);
    lblMilliseconds->setBuddy(seMilliseconds);
    btnReset = MakeButton(this, "btnReset", QStringLiteral("&Reset"), QStringLiteral("Reset to defaults"));
    btnTry = MakeButton(this, "btnTry", QStringLiteral("&Try"));
    btnOk = MakeButton(this, "btnOk", QStringLiteral("OK"), QStringLiteral("Accept current settings"));
    btnOk->setDefault(true);
    btnCancel =
        MakeButton(this, "btnCancel", QStringLiteral("Cancel"), QStringLiteral("Exit without changes"));
    cbxActualSize = new QCheckBox(QStringLiteral("Actual si&ze"), this);
    cbxActualSize->setObjectName(QStringLiteral("cbxActualSize"));
    cbxActualSize->setToolTip(QStringLiteral("Show the picture at its own size, to be scrolled"));
    layoutControls();
    tryPause_ = new QTimer(this);
    tryPause_->setSingleShot(true);

    connect(TrackBar1, &QSlider::valueChanged, this, &TZoomForm::TrackBar1Change);
    connect(btnReset, &QPushButton::clicked, this, &TZoomForm::btnResetClick);
    connect(btnTry, &QPushButton::clicked, this, &TZoomForm::btnTryClick);
    connect(btnOk, &QPushButton::clicked, this, &TZoomForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tryPause_, &QTimer::timeout, this, &TZoomForm::tryDone);
    connect(cbxActualSize, &QCheckBox::toggled, ScrollBox1, &TPictureView::SetActualSize);
    // The rectangle follows the picture's scale.
    connect(ScrollBox1, &TPictureView::Rescaled, this, [this] {
        if (!picture_.isNull())
            placeShape(rect_);
    });
    Shape1->OnMove = [this](int dx, int dy) { shapeMove(dx, dy); };

    resize(kWidth, kHeight);

    QString reason;
    if (preceding_)
        picture_ = renderedPicture(*preceding_, reason);
    if (picture_.isNull() || !spacer_) {
        picture_ = QImage();
        QString text = QStringLiteral("There is no image on the preceding slide.");
        if (!reason.isEmpty())
            text += QLatin1Char('\r') + reason;
        MessageDlg(QStringLiteral("Cannot Zoom"), text, mtWarning, {mbOK});
        return;
    }

    // Only a dialog that is shown remembers its place.
    (new TFormMemory(this, settings_))->Loaded();
    const int w = picture_.width();
    const int h = picture_.height();
    ratio_ = static_cast<float>(static_cast<double>(h) / w);
    {
        // The rectangle is placed once it is known, below.
        const QSignalBlocker quiet(ScrollBox1);
        ScrollBox1->SetPicture(picture_);
    }
    {
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setRange(0, roundHalfEven32(static_cast<long double>(w) * 0.8));
    }

    // A stored rectangle is taken only while it lies inside the picture and the slider can show
    // its width: the picture may have changed since, or the show file may be damaged.
    const int target = spacer_->ZoomTarget;
    const QRect stored(QPoint(spacer_->ZoomOrigin.X, spacer_->ZoomOrigin.Y),
                       QSize(target, heightFor(target)));
    const int position = w - target;
    if (target < 1 || !picture_.rect().contains(stored) || position > TrackBar1->maximum()) {
        btnResetClick();
    } else {
        placeShape(stored);
        origin_ = stored.topLeft();
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setValue(position);
    }
    seMilliseconds->setValue(spacer_->Transition.Milliseconds);
}

TZoomForm::~TZoomForm() = default;

int TZoomForm::heightFor(int width) const {
    return roundHalfEven32(static_cast<long double>(width) * static_cast<double>(ratio_));
}

QRect TZoomForm::Rectangle() const {
    return rect_;
}

void TZoomForm::placeShape(const QRect& r) {
    rect_ = r;
    Shape1->setGeometry(ScrollBox1->ToView(r));
    Shape1->show();
}

// The picture's panel takes what the two rows of controls below it leave: the slider with the
// zoom time, then the buttons.
void TZoomForm::layoutControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1, 1);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(ScrollBox1);
    auto* rows = new QGridLayout;
    rows->setContentsMargins(8, 0, 8, 8);
    layout->addLayout(rows);
    auto* zoom = new QHBoxLayout;
    zoom->addWidget(lblWider);
    zoom->addWidget(TrackBar1, 1);
    zoom->addWidget(lblTighter);
    zoom->addSpacing(8);
    zoom->addWidget(lblMilliseconds);
    zoom->addWidget(seMilliseconds);
    rows->addLayout(zoom, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addWidget(btnTry);
    buttons->addSpacing(8);
    buttons->addWidget(cbxActualSize);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    rows->addLayout(buttons, 1, 0);
}

// The rectangle keeps its centre while its width follows the slider; a step that would take it
// out of the picture is refused and the slider goes back.
void TZoomForm::TrackBar1Change() {
    if (picture_.isNull())
        return;
    const QRect current = rect_;
    const int width = picture_.width() - TrackBar1->value();
    const int height = heightFor(width);
    const int left = origin_.x() + current.width() / 2 - width / 2;
    const int top = origin_.y() + current.height() / 2 - height / 2;
    if (width >= 1 && left >= 0 && top >= 0 && left + width <= picture_.width() &&
        top + height <= picture_.height())
        placeShape(QRect(left, top, width, height));
    else
        TrackBar1->setValue(picture_.width() - current.width());
    origin_ = rect_.topLeft();
}

void TZoomForm::shapeMove(int dx, int dy) {
    QRect r = rect_.translated(dx, dy);
    r.moveLeft(std::clamp(r.left(), 0, std::max(picture_.width() - r.width(), 0)));
    r.moveTop(std::clamp(r.top(), 0, std::max(picture_.height() - r.height(), 0)));
    placeShape(r);
    origin_ = r.topLeft();
}

void TZoomForm::btnResetClick() {
    if (picture_.isNull())
        return;
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    placeShape(picture_.rect());
    origin_ = QPoint(0, 0);
    {
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setValue(0);
    }
    if (spacer_)
        seMilliseconds->setValue(spacer_->Transition.Milliseconds);
}

void TZoomForm::setControlsEnabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{btnOk, btnReset, btnCancel, btnTry, TrackBar1, seMilliseconds})
        control->setEnabled(enabled);
}

// The zoom runs on the picture control, on the picture as it is shown there (scaled down to the
// window, or at its own size); its last frame stays for the pause, then the picture and the
// rectangle come back. The dialog cannot be closed meanwhile.
void TZoomForm::btnTryClick() {
    if (picture_.isNull() || trying_)
        return;
    trying_ = true;
    setControlsEnabled(false);
    Shape1->hide();
    const QImage& shown = ScrollBox1->Shown();
    const QRect area = shown.rect();
    {
        TZoomTransition zoom;
        zoom.ZoomWidth = Shape1->width();
        zoom.ZoomOrigin = Shape1->pos();
        zoom.Picture = shown;
        zoom.ZoomRectangle = area;
        zoom.setMilliseconds(seMilliseconds->value());
        zoom.OnFinalizeTransition = [this](TTETransitionData& data) {
            lvraster::copyRect(Image1->Canvas(), QPoint(0, 0), data.TargetCanvas(),
                               QRect(0, 0, data.Width, data.Height));
        };
        try {
            if (zoom.Prepare(Image1, area))
                zoom.Execute();
        } catch (const std::exception&) {
            // The trial shows what it could; the picture comes back after the pause.
        }
        zoom.Unprepare();
    }
    Image1->update();
    tryPause_->start(tryPauseMs_);
}

void TZoomForm::tryDone() {
    Image1->SetPicture(ScrollBox1->Shown());
    Shape1->show();
    setControlsEnabled(true);
    trying_ = false;
}

void TZoomForm::btnOkClick() {
    if (picture_.isNull() || !spacer_ || trying_)
        return;
    spacer_->ZoomTarget =
        static_cast<std::int16_t>(std::min<int>(rect_.width(), std::numeric_limits<std::int16_t>::max()));
    spacer_->ZoomOrigin = TPoint{origin_.x(), origin_.y()};
    spacer_->Transition.Milliseconds = seMilliseconds->value();
    // A rectangle that is the whole picture zooms nothing.
    spacer_->Transition.TransitionNumber =
        static_cast<std::uint8_t>(TrackBar1->value() == 0 ? FirstFlickerFreeRow() : FirstZoomRow());
    accept();
}

void TZoomForm::closeEvent(QCloseEvent* event) {
    if (trying_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TZoomForm::done(int result) {
    if (trying_)
        return;
    SetScreenCursor(crDefault);
    QDialog::done(result);
}

bool EditSpacerZoom(QWidget* parent, const TSlide& preceding, TSlide& spacer, TSettings settings) {
    TZoomForm dialog(parent, &preceding, &spacer, std::move(settings));
    if (!dialog.HasPicture())
        return false;
    return dialog.exec() == QDialog::Accepted;
}
