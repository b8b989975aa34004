#pragma once

#include "model/ModelTypes.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TImage;
class TImageList;
class TNoScrolllistbox;
class TPlayerClock;
class TPlayerTimer;
class TSlide;
class TSlideShow;
class TSlideSound;
class TSound;
class TTransition;

// "Sound Synchronization": the user plays a slide's sound track and presses Advance at each
// moment the next slide should appear. Each press stores the track's position as the slide on
// show's synchronised duration; Done marks the slide that stays until the sound ends. The dialog
// works on a copy of the whole show (the work show, with thumbnails), shows the slides with their
// transitions as they change, and keeps a second copy (the backup show) that Back Up restores
// durations from.
//
// The opener fills the work show (AssignShow of the open show, with thumbnails), sets the start
// index and the track, shows the dialog modally and, on OK, replaces the open show by the work
// show (AssignShow with thumbnails). The sound library is started when the dialog is
// shown and left running. GUI thread only.
class TSoundSyncForm : public QDialog {
    Q_OBJECT
public:
    // The window's frame is the window system's; this is the client area of the 592 x 491
    // window the dialog is designed as, before it grows with the thumbnail size.
    static constexpr int kClientWidth = 584;
    static constexpr int kClientHeight = 460;
    static constexpr int kHelpContext = 2013;
    static constexpr int kTimerInterval = 50;  // ms between progress bar updates while playing
    static constexpr int kSoundBufferMs = 800; // the output buffer of the sound library's start
    // The thumbnail size the window is designed for: a larger one makes the window taller.
    static constexpr int kDesignThumbnailSize = 60;

    // Ready (Play, Cancel) -> playing (Advance, Pause, Done) <-> paused (Resume, Done, Back Up);
    // Advance onto the range's end slide, Done or the sound's end -> done (Back Up, OK, Cancel).
    enum class TSyncState { Ready, Playing, Paused, Done };

    // Timer1 runs on clock (the player's clock, so tests can drive it); null: the system's.
    explicit TSoundSyncForm(QWidget* parent = nullptr, TPlayerClock* clock = nullptr);
    ~TSoundSyncForm() override;

    // The copy of the show the dialog edits; the opener fills it before showing the dialog.
    TSlideShow& WorkShow() { return *workShow_; }
    // The copy of the work show made when the dialog is shown; null before.
    const TSlideShow* BackupShow() const { return backupShow_.get(); }

    // The first selected slide of the open show: where synchronisation starts.
    void SetStartIndex(int index) { startIndex_ = index; }
    // The track to play (track A or B of the start slide of the open show): its file, start and
    // stop points and track number are taken.
    void SetTrack(const TSlideSound& track);

    int StartIndex() const { return startIndex_; }
    // The last slide the track can cover: the one before the next slide that starts its own sound
    // on the same track, else the show's last slide. Set when the dialog is shown.
    int EndIndex() const { return endIndex_; }
    // The slide on show (the strip's current item).
    int CurrentIndex() const;
    // The strip's first visible column and the number of columns it shows.
    int TopIndex() const { return topIndex_; }
    int Columns() const { return columns_; }
    TSyncState State() const { return state_; }
    // The track being played; null before the dialog is shown and after it closed.
    TSound* Sound() const { return sound_.get(); }

    // Called with the descriptor each time a slide's transition is about to run on the canvas
    // (after a Pan was swapped for a Slide); empty by default.
    std::function<void(const TTransition& shown)> OnShowTransition;

    QLabel* lblFileName = nullptr;
    TNoScrolllistbox* ThumbnailStrip = nullptr;
    QProgressBar* pbSoundPassed = nullptr;
    QFrame* Panel1 = nullptr;
    TImage* SlideCanvas = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnAdvance = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnDone = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblInstruction = nullptr;
    std::unique_ptr<TPlayerTimer> Timer1;

    // The instructions the dialog gives.
    static const QString kReadyInstruction;
    static const QString kAdvanceInstruction;
    static const QString kWaitInstruction;
    static const QString kResumeInstruction;
    static const QString kDoneInstruction;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class StripDelegate;

    void FormCreate();
    void FormShow();
    void connectHandlers();
    // The sound file could not be opened: the box, then the dialog closes with Cancel.
    void soundOpenFailed();
    // Places the controls in the client area: the strip, the progress bar and the slide panel
    // across it, the buttons and the instructions at the right of the panel.
    void layoutControls();

    void Prepare(int index);
    void ShowSlide(bool WithTransition);
    void AbortQuery(bool& Abort);
    void Timer1Timer();

    void btnPlayClick();
    void btnPauseClick();
    void Pause();
    void Resume();
    void btnAdvanceClick();
    void btnBackupClick();
    // Also the sound's end callback; a second call changes nothing.
    void Done();

    // The strip's current item; the strip scrolls back to show it when it lies before the
    // first visible column.
    void setCurrent(int index);
    void setTopIndex(int index);
    void setInstruction(const QString& text);
    // Advance may move on only while the slide on show is before the range's end slide.
    bool advanceAllowed() const;
    TSlide* workSlide(int index) const;
    TSlideSound& workTrack(TSlide& slide) const;

    std::unique_ptr<TImageList> thumbnails_;
    std::unique_ptr<TSlideShow> workShow_;
    std::unique_ptr<TSlideShow> backupShow_;
    std::unique_ptr<TSound> sound_;
    QImage prepared_;
    TRect preparedArea_; // the area the prepared slide's composition changed

    QString trackFileName_;
    std::int32_t trackStartPoint_ = 0;
    std::int32_t trackStopPoint_ = 0;
    std::uint8_t trackNumber_ = 0;

    int startIndex_ = 0;
    int endIndex_ = 0;
    int topIndex_ = 0;
    int columns_ = 1;
    int columnWidth_ = 76;
    int itemHeight_ = 0;
    TSyncState state_ = TSyncState::Ready;
    bool shown_ = false;
};
