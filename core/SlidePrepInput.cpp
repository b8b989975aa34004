// The user's side of the player window: keys, mouse, pause, the mouse cursor, help and the
// desktop's screen saver.

#include "core/SlidePrep.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

void TSlidePrepForm::keyPressEvent(QKeyEvent* e) {
    QWidget::keyPressEvent(e);
}

void TSlidePrepForm::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
}

void TSlidePrepForm::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
}

bool TSlidePrepForm::eventFilter(QObject* watched, QEvent* e) {
    return QWidget::eventFilter(watched, e);
}

// What Esc does: the show ends with the slide on screen, and so does the whole queue.
void TSlidePrepForm::userStop() {
    finished_ = true;
    ReturnIndex = shownIndex_;
    closeResult_ = 2;
    AdvanceNow();
}

void TSlidePrepForm::FormKeyDown(int) {}
void TSlidePrepForm::SlideCanvasMouseDown(Qt::MouseButton) {}
void TSlidePrepForm::SlideCanvasMouseMove(QPoint) {}
void TSlidePrepForm::Back1Click() {}
void TSlidePrepForm::Forward1Click() {}
void TSlidePrepForm::Stop1Click() {}
void TSlidePrepForm::Pause1Click() {}
void TSlidePrepForm::GoToSlide1Click() {}
void TSlidePrepForm::btnResumeClick() {}
void TSlidePrepForm::btnAbortClick() {}
void TSlidePrepForm::FormActivate() {}
void TSlidePrepForm::AbortQuery(bool&) {}
bool TSlidePrepForm::ScreenSaverPasswordOK() {
    return true;
}
void TSlidePrepForm::enterPauseState() {
    setState(TPlayerState::Paused);
}
void TSlidePrepForm::showHelp() {}
void TSlidePrepForm::buildPopupMenu() {}
void TSlidePrepForm::inhibitScreenSaver() {}
void TSlidePrepForm::releaseScreenSaver() {}

// Hides the mouse cursor while the show plays (when it is to be hidden), shows it otherwise.
void TSlidePrepForm::ShowMouseCursor(bool Show) {
    const bool hide = !Show && HideCursor;
    if (hide == cursorHidden_)
        return;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    cursorHidden_ = hide;
}
