/*
 * A dialog where the user picks a crop rectangle of a slide's picture, using four spin boxes or by
 * dragging the edges of a frame laid over the picture; everything outside the rectangle is shaded
 * black. LoadSlidePicture loads the slide's file, sets the spin boxes' ranges and places the
 * starting rectangle. From then on the spin boxes hold the rectangle, and seChange is the one
 * place that clamps it, narrows the ranges, moves the TCropFrame and redraws the shade. The frame
 * reports drag steps through OnDrag, which frameDrag turns into new spin values, and shading is
 * put off until the drag ends. done stores the rectangle as Result, empty when it covers the whole
 * picture, and CropSlidePicture runs the dialog modally.
 */
#include "designer/CropImageForm.h"

#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "pictures/LoadPictureUnit.h"
#include "widgets/FormPieces.h"
#include "widgets/PictureView.h"
#include "widgets/ScreenCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr QRgb kBlack = 0xFF000000u;

QSpinBox* makeSpin(QWidget* parent, const char* name) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setSingleStep(TCropImageForm::kSpinStep);
    return spin;
}

// The rectangle held to a picture of size picture, at least one pixel each way:
// 0 <= Left < Right <= width and 0 <= Top < Bottom <= height.
TRect holdToPicture(TRect r, QSize picture) {
    // Using at least 1 keeps each clamp's lower bound from passing its upper bound, even for an
    // empty picture.
    const int w = std::max(picture.width(), 1);
    const int h = std::max(picture.height(), 1);
    r.Left = std::clamp(r.Left, 0, w - 1);
    // Right is clamped after Left, so its lower bound uses the final Left. Example on 100x50: {-5,
    // 10, 5, 80} becomes Left 0, Right 5, Top 10, Bottom 50.
    r.Right = std::clamp(r.Right, r.Left + 1, w);
    r.Top = std::clamp(r.Top, 0, h - 1);
    r.Bottom = std::clamp(r.Bottom, r.Top + 1, h);
    return r;
}

// The user's text for a picture that did not load: the file and the loader's reason.
QString loadFailureText(const QString& fileName, const QString& reason) {
    // When the loader gives no reason, the text blames the file's format.
    if (reason.isEmpty())
        return kProgramTitle + QStringLiteral(" does not recognize the format of ") + fileName;
    // A reason that already names the file is shown as it is, so the name does not appear twice.
    if (reason.contains(fileName))
        return reason;
    return fileName + QLatin1Char('\r') + reason;
}

} // namespace

TRect StartingCrop(const TRect& stored, QSize picture) {
    // Right and Bottom are exclusive here, so the whole picture is {0, 0, width, height}.
    const TRect whole{0, 0, picture.width(), picture.height()};
    // As the loader cuts it: no crop, an inverted one or one that misses the picture leave the
    // picture whole; one that reaches out is clipped.
    if (stored.Right <= 0 || stored.Right <= stored.Left || stored.Bottom <= stored.Top)
        return whole;
    // A QRect built from two points includes both corners, so 1 is taken off the exclusive edges
    // here and added back on return. Example: {10, 10, 200, 80} on a 100x50 picture gives
    // (10,10)-(99,49), then {10, 10, 100, 50}.
    const QRect wanted(QPoint(stored.Left, stored.Top), QPoint(stored.Right - 1, stored.Bottom - 1));
    const QRect part = wanted.intersected(QRect(QPoint(0, 0), picture));
    if (part.isEmpty())
        return whole;
    return {part.left(), part.top(), part.right() + 1, part.bottom() + 1};
}

// ---- The frame ----

TCropFrame::TCropFrame(const TPictureView& view) : TPictureOutline(view) {
    setObjectName(QStringLiteral("CropRect"));
    // Hovering shows the sizing cursors, so moves arrive without a button held too.
    setMouseTracking(true);
}

void TCropFrame::mousePressEvent(QMouseEvent* event) {
    // The state is reset on every press, so a press that starts no drag leaves nothing from an
    // earlier one.
    dragging_ = false;
    sides_ = 0;
    lastPoint_ = inPicture(event);
    const QPoint at = event->position().toPoint();
    // Only a left press on the frame's edge band starts a drag.
    if (event->button() != Qt::LeftButton || !SizingHitTest(width(), height(), at.x(), at.y(), true).OnEdge)
        return;
    // The press grabs the mouse until the release, so the drag goes on beyond the frame.
    sides_ = SizingSides(width(), height(), at.x(), at.y());
    // A drag is on only when the press found at least one side to move.
    dragging_ = sides_ != 0;
}

void TCropFrame::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = inPicture(event);
    if (!dragging_) {
        const QPoint at = event->position().toPoint();
        // Without a drag, hovering only sets the sizing cursor for the spot under the mouse.
        SetScreenCursor(SizingHitTest(width(), height(), at.x(), at.y(), true).Cursor);
        return;
    }
    // Moves that land on the same point give no step and are dropped.
    if (point == lastPoint_)
        return;
    // The step is relative, so frameDrag adds it to the current rectangle; its clamping can stop
    // the edge while the mouse goes on.
    const QPoint step = point - lastPoint_;
    lastPoint_ = point;
    if (OnDrag)
        OnDrag(sides_, step.x(), step.y());
}

void TCropFrame::mouseReleaseEvent(QMouseEvent* /*event*/) {
    // The flag is saved before the reset, so OnDragEnd runs only after a real drag, once the
    // frame's state is already cleared.
    const bool dragged = dragging_;
    dragging_ = false;
    sides_ = 0;
    SetScreenCursor(crDefault);
    if (dragged && OnDragEnd)
        OnDragEnd();
}

void TCropFrame::CancelDrag() {
    // Unlike a release, this calls no OnDragEnd; the caller redraws the shade itself, as
    // eventFilter does.
    dragging_ = false;
    sides_ = 0;
}

// ---- The dialog ----

TCropImageForm::TCropImageForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CropImageForm"));
    setWindowTitle(QStringLiteral("Image Cropping"));
    setProperty("HelpContext", kHelpContext);
    // A replaceable callback that LoadSlidePicture calls before its error message.
    ErrorBeep = [] { QApplication::beep(); };

    ScrollBox1 = new TPictureView(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Image1 is the view's drawing surface; ShadeOutside paints into its canvas.
    Image1 = ScrollBox1->Surface();
    Image1->setObjectName(QStringLiteral("Image1"));
    CropRect = new TCropFrame(*ScrollBox1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    seLeft = makeSpin(Panel1, "seLeft");
    seRight = makeSpin(Panel1, "seRight");
    seTop = makeSpin(Panel1, "seTop");
    seBottom = makeSpin(Panel1, "seBottom");
    lblLeft = MakeLabel(Panel1, "lblLeft", QStringLiteral("&Left"), seLeft);
    lblRight = MakeLabel(Panel1, "lblRight", QStringLiteral("&Right"), seRight);
    lblTop = MakeLabel(Panel1, "lblTop", QStringLiteral("&Top"), seTop);
    lblBottom = MakeLabel(Panel1, "lblBottom", QStringLiteral("&Bottom"), seBottom);
    btnReset = MakeButton(Panel1, "btnReset", QStringLiteral("R&eset"), QStringLiteral("Undo cropping"));
    BitBtn1 = MakeButton(Panel1, "BitBtn1", QStringLiteral("OK"));
    // As the default button, OK is the one Enter presses.
    BitBtn1->setDefault(true);
    BitBtn2 = MakeButton(Panel1, "BitBtn2", QStringLiteral("Cancel"));
    cbxActualSize = new QCheckBox(QStringLiteral("Actual si&ze"), Panel1);
    cbxActualSize->setObjectName(QStringLiteral("cbxActualSize"));
    cbxActualSize->setToolTip(QStringLiteral("Show the picture at its own size, to be scrolled"));

    // The picture takes what the bottom panel leaves: the four edges on one row, the buttons on
    // the next.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(Panel1);
    auto* rows = new QGridLayout(Panel1);
    auto* edges = new QHBoxLayout;
    const std::pair<QLabel*, QSpinBox*> pairs[] = {
        {lblLeft, seLeft}, {lblRight, seRight}, {lblTop, seTop}, {lblBottom, seBottom}};
    for (const auto& [label, spin] : pairs) {
        edges->addWidget(label);
        edges->addWidget(spin);
        edges->addSpacing(6);
    }
    edges->addStretch(1);
    rows->addLayout(edges, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbxActualSize);
    buttons->addStretch(1);
    for (QPushButton* button : {btnReset, BitBtn1, BitBtn2})
        buttons->addWidget(button);
    rows->addLayout(buttons, 1, 0);

    resize(kWidth, kHeight);

    for (QSpinBox* spin : {seLeft, seRight, seTop, seBottom})
        connect(spin, &QSpinBox::valueChanged, this, &TCropImageForm::seChange);
    connect(btnReset, &QPushButton::clicked, this, &TCropImageForm::btnResetClick);
    // Toggling the actual size rescales the view, and its Rescaled signal, connected next,
    // re-places the frame.
    connect(cbxActualSize, &QCheckBox::toggled, ScrollBox1, &TPictureView::SetActualSize);
    // The frame and the black follow the picture's scale.
    connect(ScrollBox1, &TPictureView::Rescaled, this, &TCropImageForm::seChange);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Drag steps and the drag's end reach the form through these callbacks.
    CropRect->OnDrag = [this](TPanelSides sides, int dx, int dy) { frameDrag(sides, dx, dy); };
    CropRect->OnDragEnd = [this] { frameDragEnd(); };
    // Away from the frame the cursor is the arrow again.
    for (QWidget* widget : {ScrollBox1->viewport(), static_cast<QWidget*>(Image1), Panel1}) {
        widget->setMouseTracking(true);
        // Mouse moves over these widgets reach eventFilter, but moves over the frame do not.
        widget->installEventFilter(this);
    }
}

TCropImageForm::~TCropImageForm() = default;

bool TCropImageForm::LoadSlidePicture() {
    // Without a slide set through SetSlide there is nothing to load.
    if (!slide_)
        return false;
    const QString fileName = slide_->FileName;
    QImage picture;
    QString error;
    PictureLoadStatus status = PictureLoadStatus::Failed;
    // A thrown exception's text becomes the reason, so it is reported the same way as a failed
    // status.
    try {
        status = LoadPictureFile(fileName, picture, error);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // A status other than Loaded and a null image both count as a failure.
    if (status != PictureLoadStatus::Loaded || picture.isNull()) {
        ErrorBeep();
        MessageDlg(kProgramTitle, loadFailureText(fileName, error), mtError, {mbOK});
        return false;
    }
    picture_ =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    {
        // The frame is placed once the rectangle is known, below.
        const QSignalBlocker quiet(ScrollBox1);
        ScrollBox1->SetPicture(picture_);
    }
    // Blocked so that the clamping done by setRange raises no seChange; Left may reach width - 1
    // and Right width, so at least one pixel stays.
    const QSignalBlocker left(seLeft), right(seRight), top(seTop), bottom(seBottom);
    seLeft->setRange(0, picture_.width() - 1);
    seRight->setRange(0, picture_.width());
    seTop->setRange(0, picture_.height() - 1);
    seBottom->setRange(0, picture_.height());
    // SetRectangle runs seChange itself, which places the frame and the shade.
    SetRectangle(StartingCrop(slide_->PictureCrop, picture_.size()));
    return true;
}

TRect TCropImageForm::whole() const {
    return {0, 0, picture_.width(), picture_.height()};
}

TRect TCropImageForm::Rectangle() const {
    // The spin boxes are the only store of the rectangle.
    return {seLeft->value(), seTop->value(), seRight->value(), seBottom->value()};
}

const QImage& TCropImageForm::Shown() const {
    return Image1->Picture();
}

void TCropImageForm::SetRectangle(const TRect& r) {
    {
        const QSignalBlocker left(seLeft), right(seRight), top(seTop), bottom(seBottom);
        seLeft->setValue(r.Left);
        seRight->setValue(r.Right);
        seTop->setValue(r.Top);
        seBottom->setValue(r.Bottom);
    }
    // Called directly, because the blockers above silence the valueChanged that would otherwise
    // call it.
    seChange();
}

void TCropImageForm::seChange() {
    // Before a picture is loaded there is nothing to hold the values to, so Rescaled and spin
    // changes are ignored.
    if (picture_.isNull())
        return;
    const TRect r = holdToPicture(Rectangle(), picture_.size());
    {
        // The limits follow the rectangle, so that Left stays below Right and Top below Bottom.
        // The values are put back after the limits were opened, so none is clipped on the way.
        const QSignalBlocker left(seLeft), right(seRight), top(seTop), bottom(seBottom);
        // The ranges are opened to the whole picture first; otherwise last time's narrowed limits
        // could clip the new values.
        seLeft->setRange(0, picture_.width() - 1);
        seRight->setRange(0, picture_.width());
        seTop->setRange(0, picture_.height() - 1);
        seBottom->setRange(0, picture_.height());
        seLeft->setValue(r.Left);
        seRight->setValue(r.Right);
        seTop->setValue(r.Top);
        seBottom->setValue(r.Bottom);
        // Example: Left 10 and Right 60 narrow seLeft to 0..59 and seRight to 11..width.
        seLeft->setMaximum(r.Right - 1);
        seTop->setMaximum(r.Bottom - 1);
        seRight->setMinimum(r.Left + 1);
        seBottom->setMinimum(r.Top + 1);
    }
    // The frame is a child of the picture as shown: scrolling moves both together.
    CropRect->setGeometry(ScrollBox1->ToView(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top)));
    // During a drag the shade is not redrawn on every step; frameDragEnd or eventFilter draws it
    // once.
    if (!CropRect->Dragging())
        ShadeOutside();
}

// Drawn in place over the shown picture, row by row: a large picture is not copied again for
// every change.
void TCropImageForm::ShadeOutside() {
    const QImage& source = ScrollBox1->Shown();
    if (source.isNull())
        return;
    QImage& shown = Image1->Canvas();
    // The canvas is reset from the source when its size or format no longer match, as after a
    // rescale; if it still differs, nothing is drawn.
    if (shown.size() != source.size() || shown.format() != QImage::Format_RGB32) {
        Image1->SetPicture(source);
        if (Image1->Canvas().size() != source.size())
            return;
    }
    QImage& canvas = Image1->Canvas();
    // The intersection keeps the copied rows and columns inside the image.
    const QRect frame = CropRect->geometry().intersected(source.rect());
    const int w = source.width();
    for (int y = 0; y < source.height(); ++y) {
        auto* to = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        // Rows outside the frame, or every row when the frame is empty, are all black.
        if (y < frame.top() || y > frame.bottom() || frame.isEmpty()) {
            std::fill_n(to, w, kBlack);
            continue;
        }
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        // Example: width 100 with the frame at left 20 and width 50 gives 20 black pixels, 50
        // copied and 30 black.
        std::fill_n(to, frame.left(), kBlack);
        std::copy_n(from + frame.left(), frame.width(), to + frame.left());
        std::fill_n(to + frame.left() + frame.width(), w - frame.left() - frame.width(), kBlack);
    }
    // The canvas was changed in place, so a repaint is requested.
    Image1->update();
}

void TCropImageForm::frameDrag(TPanelSides sides, int dx, int dy) {
    TRect r = Rectangle();
    // Only the grabbed sides move, and a corner moves two. Example: the right side with dx 5 moves
    // Right from 60 to 65.
    if (sides & psLeft)
        r.Left += dx;
    if (sides & psTop)
        r.Top += dy;
    if (sides & psRight)
        r.Right += dx;
    if (sides & psBottom)
        r.Bottom += dy;
    // Here the values are only kept inside the picture; the order of opposite edges is left to the
    // spin limits and seChange.
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, picture_.width());
    r.Bottom = std::min(r.Bottom, picture_.height());
    // The spin boxes' limits keep the dragged edge short of the one across from it.
    SetRectangle(r);
}

void TCropImageForm::frameDragEnd() {
    // Draws the shade that was put off during the drag.
    ShadeOutside();
}

bool TCropImageForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // These moves come from outside the frame, so the arrow cursor comes back.
        SetScreenCursor(crDefault);
        // A drag still marked on when the mouse moves here ends without OnDragEnd, so the shade is
        // redrawn here instead.
        if (CropRect->Dragging()) {
            CropRect->CancelDrag();
            ShadeOutside();
        }
    }
    // The event is passed on and never consumed.
    return QDialog::eventFilter(watched, event);
}

void TCropImageForm::btnResetClick() {
    // FormClose turns this whole-picture rectangle into an empty result.
    SetRectangle(whole());
}

void TCropImageForm::FormClose() {
    result_ = Rectangle();
    // A rectangle covering the whole picture means no crop and is stored as an empty TRect, which
    // StartingCrop reads back as the whole picture.
    if (result_ == whole())
        result_ = TRect{};
}

void TCropImageForm::done(int result) {
    // OK, Cancel and closing the window all pass through done, but CropSlidePicture reads the
    // result only when the dialog was accepted.
    FormClose();
    // Restores the cursor in case a sizing cursor is still showing.
    SetScreenCursor(crDefault);
    QDialog::done(result);
}

bool CropSlidePicture(QWidget* parent, const TSlide& slide, TRect& crop) {
    // The dialog lives on the stack and runs modally, so the slide pointer only needs to be valid
    // during this call.
    TCropImageForm dialog(parent);
    dialog.SetSlide(&slide);
    if (!dialog.LoadSlidePicture())
        return false;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    crop = dialog.Result();
    return true;
}
