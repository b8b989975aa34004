/*
 * Builds the designer's start-up window: a raised frame round a white sunken panel that holds a
 * picture painted in code and two centred labels, sized to fit and centred on screen. The first
 * show event posts FormShow, which sets the busy cursor, brings the content in through the
 * waterfall and then starts the timer. Timer1Timer stops the timer and records expired_, but
 * restores the cursor and posts close only once shown_ is set. A click during the entrance is
 * therefore only remembered, and FormShow acts on it at its end. ShowSplashForm runs the dialog
 * modally on the stack.
 */
#include "designer/Splash.h"

#include "platform/App_Common.h"
#include "transitions/TransEff.h"
#include "transitions/teWFall.h"
#include "widgets/FormPieces.h"
#include "widgets/HelpAbout.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QTimer>

namespace {

// The size of the painted picture, and also the width of both labels under it.
constexpr QSize kPictureSize(420, 260);
constexpr int kOuterMargin = 6; // the raised panel round the white one
constexpr int kInnerMargin = 8; // inside the white panel
constexpr int kLabelGap = 4;

} // namespace

TSplashForm::TSplashForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SplashForm"));
    // A popup with a thin border: no caption, no border icons.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Panel1_ = new QFrame(this);
    Panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1_->setLineWidth(2);
    Panel2_ = new QFrame(Panel1_);
    Panel2_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2_->setAutoFillBackground(true);
    Panel2_->setPalette(white);
    Image1_ = new QLabel(Panel2_);
    Image1_->setPixmap(QPixmap::fromImage(SplashPicture()));
    lblCurrent_Release_ = new QLabel(Panel2_);
    lblCurrent_Release_->setAlignment(Qt::AlignCenter);
    lblWorking_ = new QLabel(Panel2_);
    lblWorking_->setAlignment(Qt::AlignCenter);

    // Worked layout, with line as the label font's height: the picture spans (8,8) to (427,267),
    // so the labels start at 267+1+4 = 272. The second label starts at 272+line+4. The white panel
    // is 436 wide and 284+2·line high, and the window is 12 larger in each direction.
    const int line = lblWorking_->fontMetrics().height();
    Image1_->setGeometry(QRect(QPoint(kInnerMargin, kInnerMargin), kPictureSize));
    const int labelsTop = Image1_->geometry().bottom() + 1 + kLabelGap;
    lblCurrent_Release_->setGeometry(kInnerMargin, labelsTop, kPictureSize.width(), line);
    lblWorking_->setGeometry(kInnerMargin, labelsTop + line + kLabelGap, kPictureSize.width(), line);
    const QSize inner(kPictureSize.width() + 2 * kInnerMargin,
                      lblWorking_->geometry().bottom() + 1 + kInnerMargin);
    Panel2_->setGeometry(QRect(QPoint(kOuterMargin, kOuterMargin), inner));
    const QSize outer = inner + QSize(2 * kOuterMargin, 2 * kOuterMargin);
    Panel1_->setGeometry(QRect(QPoint(0, 0), outer));
    setFixedSize(outer);
    CentreOnScreen(*this);

    Timer1_ = new QTimer(this);
    connect(Timer1_, &QTimer::timeout, this, &TSplashForm::Timer1Timer);
    FormCreate();
}

// Hands back the override cursor if it is still set. setBusyCursor ignores the call when it is
// already restored.
TSplashForm::~TSplashForm() {
    setBusyCursor(false);
}

// Painting order matters: sky first, then the sun, then the far ridge and the nearer, darker ridge
// over it, and the text last so it stays on top.
QImage TSplashForm::SplashPicture() {
    QImage picture(kPictureSize, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Dusk over a valley: a sky fading from deep blue to amber, a low sun, two ridges.
    QLinearGradient sky(0, 0, 0, kPictureSize.height());
    sky.setColorAt(0.0, QColor(18, 24, 72));
    sky.setColorAt(0.55, QColor(120, 70, 140));
    sky.setColorAt(1.0, QColor(250, 170, 80));
    p.fillRect(picture.rect(), sky);
    // The outer stop is fully transparent, so filling the whole picture tints only the disc of
    // radius 70 round (300,190) and leaves the sky elsewhere.
    QRadialGradient sun(QPointF(300, 190), 70);
    sun.setColorAt(0.0, QColor(255, 244, 200));
    sun.setColorAt(0.35, QColor(255, 210, 120));
    sun.setColorAt(1.0, QColor(255, 210, 120, 0));
    p.fillRect(picture.rect(), sun);
    const int w = kPictureSize.width(), h = kPictureSize.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 80));
    // Each ridge polygon is closed through the bottom corners (0,h) and (w,h), so it fills down to
    // the picture's lower edge.
    p.drawPolygon(QPolygon({{0, h}, {0, 190}, {90, 160}, {170, 200}, {260, 170}, {w, 210}, {w, h}}));
    p.setBrush(QColor(28, 22, 44));
    p.drawPolygon(QPolygon({{0, h}, {0, 225}, {120, 205}, {230, 235}, {330, 215}, {w, 232}, {w, h}}));

    QFont title(QStringLiteral("Times New Roman"));
    title.setPixelSize(58);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(QColor(255, 236, 190));
    p.drawText(QRect(0, 30, w, 80), Qt::AlignCenter, QStringLiteral("Lumenvale"));
    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(16);
    p.setFont(subtitle);
    p.setPen(QColor(230, 220, 255));
    p.drawText(QRect(0, 108, w, 24), Qt::AlignCenter, QStringLiteral("Slide Show Designer"));
    return picture;
}

void TSplashForm::FormCreate() {
    lblCurrent_Release_->setText(ReleaseText(ExeVersionText(), ExeFileDateText(), 2));
}

void TSplashForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window must be on screen before its content can run onto it.
    if (!showStarted_) {
        showStarted_ = true;
        // Queued so that FormShow runs after this event returns and the window is on screen.
        // showStarted_ keeps any later show event from running the entrance again.
        QMetaObject::invokeMethod(this, &TSplashForm::FormShow, Qt::QueuedConnection);
    }
}

void TSplashForm::FormShow() {
    setBusyCursor(true);
    lblWorking_->setText(QStringLiteral("Initializing..."));
    // Both flags are cleared before the entrance. While shown_ is false, a left-button release
    // only sets expired_ through Timer1Timer.
    expired_ = false;
    shown_ = false;
    runEntrance();
    repaint();
    Timer1_->setInterval(kShowMilliseconds);
    // A click that arrived meanwhile (or waited for the waterfall's end) marks the window expired.
    QCoreApplication::processEvents();
    Timer1_->start();
    // shown_ is set only after the timer starts. A click recorded earlier then takes Timer1Timer's
    // full path: it stops the timer that was just started and posts close.
    shown_ = true;
    if (expired_)
        Timer1Timer();
}

void TSplashForm::runEntrance() {
    TWaterfallTransition waterfall;
    waterfall.setMilliseconds(kEntranceMilliseconds);
    waterfall.setClock(entranceClock_);
    // The old look is the bare white client area; the new one the window with its panels.
    Panel1_->hide();
    bool prepared = false;
    try {
        prepared = waterfall.Prepare(this, rect());
    } catch (const std::exception&) {
        prepared = false;
    }
    Panel1_->show();
    // When Prepare failed or threw, the window just appears with its content, without running
    // Unprepare. A throw from Execute still reaches Unprepare.
    if (!prepared)
        return;
    try {
        waterfall.Execute();
    } catch (const std::exception&) {
        // The window simply shows its content.
    }
    waterfall.Unprepare();
}

void TSplashForm::Timer1Timer() {
    // The timer is stopped first, so it cannot fire again after a click has already ended the
    // wait.
    Timer1_->stop();
    expired_ = true;
    if (!shown_)
        return;
    setBusyCursor(false);
    // The cursor is restored before closing. The close is queued, so the timer or mouse handler
    // returns before exec ends.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TSplashForm::FormMouseDown() {
    // Presses close the window only after it is fully shown. Releases are also counted during the
    // entrance.
    if (shown_)
        Timer1Timer();
}

// Presses and clicks anywhere in the window reach here: the panels and labels pass them on.
void TSplashForm::mousePressEvent(QMouseEvent* event) {
    FormMouseDown();
    event->accept();
}

void TSplashForm::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release inside the window counts. The position is in the window's own
    // coordinates.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Timer1Timer();
    event->accept();
}

// Esc does not close the splash window: only the time and clicks do.
void TSplashForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSplashForm::setBusyCursor(bool busy) {
    // Qt stacks override cursors, so each set needs exactly one restore. The flag keeps repeated
    // calls from unbalancing the stack.
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ShowSplashForm(QWidget* parent) {
    // The form lives on the stack: exec blocks until close, and leaving the function destroys the
    // form and runs its cursor restore.
    TSplashForm form(parent);
    form.exec();
}
