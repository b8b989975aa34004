#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class TSlideSound;
class TSound;

// The dialog that chooses the part of a slide's sound file that plays: the user listens to the
// file and sets a start and a stop point (ms) with buttons, or drags the green start pointer and
// the red stop pointer under the position slider.
//
// The opener gives the track before showing the dialog; the sound is opened when the dialog is
// shown (a file that cannot be opened is told and the dialog closes with Cancel) and freed when
// it closes. OK writes StartPoint and StopPoint into the track (a stop at the sound's end is
// stored as 0, "play to the end"); Cancel leaves the track alone. GUI thread only.
class TSoundStartForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 696;
    static constexpr int kHeight = 411;
    static constexpr int kHelpContext = 4003;
    // The sound output's buffer while the dialog listens, in ms: short, so the slider follows
    // the sound closely.
    static constexpr int kSoundBufferMs = 50;
    static constexpr int kTimerMs = 50;

    explicit TSoundStartForm(QWidget* parent = nullptr);
    ~TSoundStartForm() override;

    // The track edited (not owned); it must outlive the dialog.
    void SetTrack(TSlideSound* track) { track_ = track; }

    // The points chosen so far, in ms, and the sound's length (0 until the sound is open).
    int StartPoint() const { return start_; }
    int StopPoint() const { return stop_; }
    int Length() const { return length_; }
    // The pointers' travel: a pointer's left edge lies between these, in the dialog's
    // coordinates.
    int LeftEnd() const { return leftEnd_; }
    int RightEnd() const { return rightEnd_; }
    // The sound listened to; null before the dialog is shown, after it closed, or when the file
    // could not be opened.
    TSound* Sound() const { return sound_.get(); }

    // The warning beep of a refused Set Start or Set Stop (the desktop's beep unless replaced).
    std::function<void()> WarningBeep;

    QLabel* lblFileName;
    QLabel* lblStartPoint;
    QSlider* tbPlayback;
    QLabel* imgStartMark; // Tag 0
    QLabel* imgStopMark;  // Tag 1
    QPushButton* btnPlay;
    QPushButton* btnSetStart;
    QPushButton* btnSetStop;
    QPushButton* btnReset;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* lblInstruction;
    QTimer* Timer1;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // Tells that the sound could not be opened and closes with Cancel.
    void soundOpenError(const QString& reason);
    // The travel of the pointers from the slider's place; both pointers placed again.
    void updateEnds();
    void placeMark(QLabel* mark, int position);
    void showPoints();
    void layoutControls();

    void btnPlayClick();
    void Timer1Timer();
    // The slider's change handler: a move that does not come from the timer.
    void tbPlaybackChange();
    // The sound's end: it waits paused at 0 again.
    void Rewind();
    // Rewinds at the sound's end.
    void watchEnd();
    void btnSetStartClick();
    void btnSetStopClick();
    void btnResetClick();
    void btnOkClick();
    void markMouseDown(QLabel* mark, int x);
    void markMouseMove(QLabel* mark, int x);
    void markMouseUp();
    // The sound's position, within the sound.
    int soundPosition() const;
    // False when the pointers cannot move: a sound without length, or no travel.
    bool canPlaceByPosition() const;

    TSlideSound* track_ = nullptr;
    std::unique_ptr<TSound> sound_;
    int length_ = 0;
    int start_ = 0;
    int stop_ = 0;
    bool dragging_ = false;
    int grabOffset_ = 0;
    int leftOffset_ = 0;
    int rightOffset_ = 0;
    int leftEnd_ = 0;
    int rightEnd_ = 0;
    bool shown_ = false;
};

// Shows the dialog modally over parent on track; true on OK, and the track then holds the new
// points.
bool SelectSoundStart(QWidget* parent, TSlideSound& track);
