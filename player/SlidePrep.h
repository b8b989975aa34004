#pragma once

// The player window: plays a queue of shows full screen, in a sizeable window or as a screen
// saver. For each slide it reads the picture file on a worker thread, composes the slide,
// brings it on screen through the slide's transition, starts and fades the sound tracks, counts
// down the slide's time and records timing statistics in the slide.
//
// The window drives itself with two messages it posts to itself (start a show, bring the
// prepared slide on screen) and with one timer. Its work is a short checklist of small steps per
// message; the phase it is in is TPlayerState, changed only by setState.
//
// Ownership: the window owns the composed pictures, the prepared slide, the picture thread and
// its bytes; the shows of the queue belong to the caller, and so does the archive.
// Threads: GUI thread only, except the picture thread (core/ImageLoadThread.h).

#include "compose/TransitionRun.h"
#include "model/SlideShow.h"
#include "player/PlayerClock.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QEventLoop;
class QMenu;
class QPushButton;
class TClipPlayer;
class TImage;
class TImageLoadThread;
class TScreenSaverInhibitor;
class TSettings;
class TShowArchive;
class TSlide;
class TSlideSound;
class TSound;
class TTransitionEffect;

// ---- Player settings (the screen saver's settings dialog writes them) ----

// Play without sound (screen-saver mode only; other plays clear it).
extern bool Silent;
// Hide the mouse cursor while a show plays.
extern bool HideMouseCursor;

// The screen-saver password has been accepted in this run.
extern bool PasswordVerified;

// Reads Silent and HideMouseCursor from the section "Settings" of the user's settings, both
// True when not set.
void ReadScreenSaverSettings(const TSettings& settings);

// ---- The window's phases, for the loop and its logs ----
enum class TPlayerState {
    Created,     // constructed, not shown yet
    Starting,    // the start message is on its way (a show of the queue begins)
    Changing,    // a slide change runs (transition, sounds, timing)
    Showing,     // a slide is on screen, the next one prepared; waiting for time, sound or user
    PlayingClip, // a video clip plays; its end moves the show on
    Paused,      // the pause banner is up; nothing runs
    Closing,     // the close is on its way
    Closed,      // the window has closed: the queue is done or abandoned
};
const char* PlayerStateName(TPlayerState state);

// What the window takes from its surroundings. Empty members mean the real thing; tests give
// their own clock, settings, screen-saver connection and help opener.
struct TPlayerServices {
    TPlayerClock* Clock = nullptr;              // null: the system clock
    const TSettings* Settings = nullptr;        // null: the shared settings files
    TScreenSaverInhibitor* Inhibitor = nullptr; // null: the desktop's screen saver on the session bus
    std::function<bool(const QString& page)> OpenHelpPage; // empty: the desktop's browser
    QString ProgramFolder;                                 // empty: the program's own folder
    // Called first by TSlideShow::Play: the designer closes its audit window, which reads the
    // statistics Play is about to reset.
    std::function<void()> CloseAuditWindow;
    // Told about every change of phase, with the slide on screen and the tick count.
    std::function<void(TPlayerState state, int shownIndex, std::int64_t tick)> OnStateChanged;
};

// How the window plays its queue, fixed when it is made. Callers name the fields they set:
// TSlidePrepForm form({.StartIndex = 3, .Windowed = true}, shows).
struct TPlayerOptions {
    int StartIndex = 0;              // every show of the queue starts at this slide
    bool RepeatQueue = false;        // a finished show goes back to the end of the queue
    TShowArchive* Archive = nullptr; // the player program's show archive, or null; not owned
    bool ScreenSaver = false;        // screen-saver play: any key or mouse move ends the queue
    bool Windowed = false;           // a sizeable window instead of full screen
    QSize PlaySize = {};             // kept, but not used for drawing
};

class TSlidePrepForm : public QWidget {
public:
    // The window for the shows of Shows (played in order, the first one first), as Options say.
    TSlidePrepForm(const TPlayerOptions& Options, const QList<TSlideShow*>& Shows,
                   const TPlayerServices& Services = {});
    ~TSlidePrepForm() override;

    // Shows the window and plays until it closes; the result is CloseResult (1, or 2 after the
    // user stopped with Esc).
    int ShowModal();

    // Set by the caller before ShowModal.
    bool LoopShow = false;   // after the last slide continue at slide 0
    bool HideCursor = false; // hide the mouse cursor during the show

    // The slide on screen when the show was stopped, else the start slide.
    int ReturnIndex = 0;

    // ---- State, for the callers and for tests ----
    TPlayerState State() const { return state_; }
    int ShownIndex() const { return shownIndex_; }
    int NextIndex() const { return nextIndex_; }
    bool Paused() const { return paused_; }
    bool Finished() const { return finished(); }
    int CloseResult() const { return closeResult_; }
    TSlideShow* CurrentShow() const { return currentShow_; }
    bool ScreenSaverMode() const { return screenSaverMode_; }
    bool Windowed() const { return windowed_; }
    TImage* SlideCanvas() const { return SlideCanvas_; }
    TClipPlayer* Animate1() const { return Animate1_.get(); }
    QPushButton* ResumeButton() const { return btnResume_; }
    QPushButton* AbortButton() const { return btnAbort_; }
    const TSlide* PreparedSlide() const { return preparedSlide_.get(); }
    TPlayerClock& Clock() const { return clock_; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ---- Messages and the show loop (SlidePrepLoop.cpp) ----
    // Whether and why the show on screen is ending; Finished() is anything but None.
    enum class TShowEnd {
        None,      // the show goes on
        LastSlide, // the last slide is on screen: the show ends when its time is up, and the
                   // keys keep their own meaning
        Stop,      // stopped by the user, or nothing is left to show: the next tick ends it
    };
    bool finished() const { return showEnd_ != TShowEnd::None; }
    // Nothing more of this show is to be shown; a show already at its last slide stays so.
    void finishShow();

    // The window's close request, posted to itself like the other two messages.
    static constexpr int kCloseMessage = 0x0010;
    void postMessage(int message);
    void setState(TPlayerState state);
    std::int64_t tick() const { return clock_.TickCount(); }
    int slideCount() const;
    TSlide* slideAt(int index) const;

    void ResetPlayState();
    void FormShow();
    void WMStartShow();
    void startFirstSlide();
    void WMShowNextSlide();
    bool RunSlideTransition(TSlide& S);
    void planSlideTime(TSlide& S, std::int64_t T0, std::int64_t& planned);
    void startClip(TSlide& S);
    void recordStatistics(TSlide& P, std::int64_t planned);
    void NextPlayableIndex();
    void SlideTimerTimer();
    void AdvanceNow();
    void Animate1Stop();
    void postClose();
    void closeRequested();
    void FormClose();

    // ---- Pictures (SlidePrepSlides.cpp) ----
    void StartImageLoad();
    void PrepareNextSlide();
    void ComposeSlide(TSlide& S, QImage& Bitmap);
    QImage pictureForCanvas(const QImage& composed, bool pan) const;
    QSize showScreenSize() const;
    void fitCanvas();
    void fillCanvasBlack();

    // ---- Sound tracks (SlidePrepSound.cpp) ----
    enum TrackSet { TrackA = 1, TrackB = 2, BothTracks = 3 };
    bool ManageSound(TSlide& Slide, bool Paused, int Tracks);
    bool StartTrack(QPointer<TSound>& Var, TSlide& Slide, TSlideSound& Setting, bool Paused);
    void StartSounds(int Index);
    void SoundEnded(TSound* Sound);
    void SoundSyncReached(TSound* Sender);
    void StopSounds();
    void FreeTrack(QPointer<TSound>& Var);
    void cancelSyncWatches();

    // ---- Input, pause and screen saver (SlidePrepInput.cpp) ----
    void FormKeyDown(int Key);
    void stepBack();
    void SlideCanvasMouseDown(Qt::MouseButton button);
    void SlideCanvasMouseMove(QPoint position);
    void Back1Click();
    void Forward1Click();
    void Stop1Click();
    void Pause1Click();
    void GoToSlide1Click();
    void btnResumeClick();
    void btnAbortClick();
    void FormActivate();
    void AbortQuery(TTransitionEffect& effect, bool& Abort);
    bool ScreenSaverPasswordOK();
    void ShowMouseCursor(bool Show);
    void enterPauseState();
    void showHelp();
    void buildPopupMenu();
    void inhibitScreenSaver();
    void releaseScreenSaver();

    // ---- Components ----
    TImage* SlideCanvas_ = nullptr;
    QPushButton* btnResume_ = nullptr;
    QPushButton* btnAbort_ = nullptr;
    std::unique_ptr<TClipPlayer> Animate1_;
    std::unique_ptr<TPlayerTimer> SlideTimer_;
    std::unique_ptr<TPlayerTimer> StartDelay_; // the pause before a show's first slide
    QMenu* PopupMenu1_ = nullptr;
    QAction* Back1_ = nullptr;
    QAction* Forward1_ = nullptr;
    QAction* GoToSlide1_ = nullptr;
    QAction* Pause1_ = nullptr;
    QAction* Stop1_ = nullptr;

    // ---- Fields ----
    TPlayerServices services_;
    TPlayerClock& clock_;
    TPlayerState state_ = TPlayerState::Created;
    int nextIndex_ = 0;
    QImage WorkBitmap_; // the composed next slide, at the show's screen size
    QRegion ChangedRegion_;
    // The slide changes' runs: the program's random generator, the zoom's picture.
    TTransitionRunContext transitionRun_;
    std::unique_ptr<TSlide> preparedSlide_;
    TShowEnd showEnd_ = TShowEnd::None;
    std::int64_t RemainingMs_ = 0;
    bool paused_ = false;
    int LastMouseX_ = -1;
    int LastMouseY_ = -1;
    int TransitionMs_ = 0;
    int shownIndex_ = 0;
    int closeResult_ = 1;
    std::unique_ptr<TImageLoadThread> ImageThread_;
    QByteArray ImageStream_;
    bool imageStreamValid_ = false; // the thread read the picture's bytes
    std::int64_t ExpectedEnd_ = 0;
    QList<TSlideShow*> ShowQueue_;
    const bool RepeatQueue_;
    const int StartIndex_;
    TSlideShow* currentShow_ = nullptr;
    const QSize PlaySize_;
    const bool windowed_;
    const bool screenSaverMode_;
    TShowArchive* const Archive_;

    // The shown slide's clip rule was turned into 3000 ms by its transition step: the clip's
    // end then keeps it 3000 ms, not its stored time (which for a sound rule is a position).
    bool clipTimedByPlayer_ = false;
    bool closePending_ = false;
    // Numbers the shows played in this window; a message posted for an earlier one is dropped.
    std::uint64_t generation_ = 0;
    QEventLoop* modalLoop_ = nullptr;
    QSize requestedClientSize_;
    bool cursorHidden_ = false;
    QString helpPage_; // the player's help page; empty when the program has none
    std::optional<int> modalResult_;
    std::unique_ptr<TScreenSaverInhibitor> ownInhibitor_;
    TScreenSaverInhibitor* inhibitor_ = nullptr;
    bool inhibited_ = false;
};
