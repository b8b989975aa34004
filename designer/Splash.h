#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace lvfx {
class EngineClock;
}

// The designer's start-up picture: it comes on screen through a waterfall of 2000 ms and closes
// 5000 ms after that, or at a click. A click that comes while the window is still being brought up
// closes it as soon as that is done. Shown modally by ShowSplashForm. GUI thread only.
class TSplashForm : public QDialog {
public:
    // How long the window stays once it is on screen, and how long the waterfall takes.
    static constexpr int kShowMilliseconds = 5000;
    static constexpr int kEntranceMilliseconds = 2000;

    explicit TSplashForm(QWidget* parent = nullptr);
    ~TSplashForm() override;

    QFrame* Panel1() const { return Panel1_; } // raised, round everything
    QFrame* Panel2() const { return Panel2_; } // lowered, white, holds the picture and labels
    QLabel* Image1() const { return Image1_; }
    QLabel* lblCurrent_Release() const { return lblCurrent_Release_; }
    QLabel* lblWorking() const { return lblWorking_; }
    QTimer* Timer1() const { return Timer1_; }

    // The picture the window shows.
    static QImage SplashPicture();

    // Set once the time is up or the user clicked.
    bool Expired() const { return expired_; }
    // Set once the window is fully on screen and its timer runs.
    bool Shown() const { return shown_; }

    // The clock the waterfall paces itself by (not owned; null: the steady clock).
    void setEntranceClock(lvfx::EngineClock* clock) { entranceClock_ = clock; }

    // The timer's end, and the click on the panels and labels: stops the timer and marks the
    // window expired; once the window is shown, it closes it (posted, so a handler still
    // running finishes first).
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormMouseDown();
    // Brings the window's content on screen through the waterfall, from the white client area.
    void runEntrance();
    void setBusyCursor(bool busy);

    QFrame* Panel1_ = nullptr;
    QFrame* Panel2_ = nullptr;
    QLabel* Image1_ = nullptr;
    QLabel* lblCurrent_Release_ = nullptr;
    QLabel* lblWorking_ = nullptr;
    QTimer* Timer1_ = nullptr;
    lvfx::EngineClock* entranceClock_ = nullptr;
    bool expired_ = false;
    bool shown_ = false;
    bool showStarted_ = false;
    bool busyCursor_ = false;
};

// Shows the splash window modally over parent (which the caller disables meanwhile) and frees it.
void ShowSplashForm(QWidget* parent = nullptr);
