#pragma once

// The "Video Center" dialog: turns shows into video files in one output mode (frame size and
// television standard) and file format (AVI, MPEG or WMV), lists the videos made for that mode
// and format from the catalogue, and burns ticked videos as a Video CD, Super Video CD or
// DVD-Video with a menu page.
//
// GUI thread only. The dialog builds the options of its jobs from its controls and lists, runs
// them and shows what they tell (VideoJob.h: making videos; VideoDiscJob.h: the disc burn). The
// jobs run on the calling thread and turn the event loop while they work, which is how Stop and
// the close query take effect meanwhile. A termination signal to the program stops the job under
// way as Stop does, without the question; what it made is removed on the way out.

#include "distribution/VideoDiscJob.h"
#include "platform/Settings.h"
#include "platform/WriteGate.h"

#include <QDBusConnection>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
class TCDWrite;
class TTransitionForm;
class TVideoList;
struct TVideoRecord;

// What the dialog takes from its surroundings; empty members mean the real thing.
struct TVideoCtrServices {
    TSettings Settings;      // where the dialog's choices are remembered
    QString DocumentsFolder; // empty: the user's documents folder
    QSize ScreenSize;        // empty: the primary screen's size
    // The disc writer for one burn click. Empty: the writer the settings name.
    std::function<std::unique_ptr<TCDWrite>()> MakeWriter;
    // Writes one disc through the writer. Empty: the writer's Video CD or DVD-Video burn.
    std::function<bool(TCDWrite& writer, const TVideoDiscBurn& burn)> BurnDisc;
    // The bus on which the file manager shows a file (Locate File). Empty: the session bus.
    std::optional<QDBusConnection> Bus;
    // Opens a folder in the desktop's program for folders when no file manager answers on the
    // bus; false when none could be started. Empty: the desktop's default.
    std::function<bool(const QString& folder)> OpenFolder;
    // Called with each generator before it starts (tests seed it).
    std::function<void(TTransitionForm& generator)> PrepareGenerator;
};

class TVideoCtrForm : public QDialog {
    Q_OBJECT

public:
    explicit TVideoCtrForm(QWidget* parent, TVideoCtrServices services = {});
    ~TVideoCtrForm() override;

    // ---- Published operations ----
    // Makes the video of the show of item `index` of "Shows to Convert"; record describes it
    // (not selected, not out of date).
    void GenerateAVideo(int index, TVideoRecord& record);
    // Asks for a blank disc until one is accepted (true) or the user cancels (false).
    bool AskForCD(bool test);
    // Lists a catalogue record (not owned) under "Videos Ready to Burn" and takes its show off
    // "Shows to Convert"; returns the item's row.
    int AddToLbAvailable(TVideoRecord* record);
    // Lists every show of "My Slide Shows" and its sub-folders that has no video listed.
    void RefreshLbShowsToConvert();

    // ---- State, for the opener and tests ----
    // The selected output mode 0..8, -1 when none.
    int CurrentMode() const;
    QSize FrameSize() const { return frameSize_; }
    QString ModeFolder() const { return modeFolder_; }
    bool MpegFormat() const { return mpeg_; }
    // How many ticked items one disc takes in the current mode and format.
    int MaxDiscItems() const;
    bool Generating() const {
        return (videoJob_ && videoJob_->Generating()) || (discJob_ && discJob_->Generating());
    }
    bool BuildingDvd() const { return discJob_ && discJob_->BuildingDvd(); }
    // The folder of shows and videos: the documents folder + "/My Slide Shows".
    QString ShowsFolder() const;
    // The show path an item of either list stands for.
    static QString ItemShowPath(const QListWidgetItem* item);
    TVideoRecord* ItemRecord(const QListWidgetItem* item) const;
    TVideoList& Catalogue() { return *catalogue_; }
    // The DVD menu buttons of the first `count` ticked videos in the current mode.
    QList<TMenuButtonEdges> MenuButtons(int count) const;
    // The codec list's entries: name and codec value.
    static QList<QPair<QString, int>> AviCodecs();
    // Why Locate File could not show path: the file manager's error on the bus (empty: no bus)
    // and that no program opened the folder.
    static QString LocateFileFailureText(const QString& path, const QString& fileManagerError);
    // Why the dialog could not be made.
    static QString OpeningFailureText(const std::exception& failure);

    // ---- Controls ----
    QLabel* Label1 = nullptr;
    QComboBox* cbOutputFormat = nullptr;
    QGroupBox* rgVideoFormat = nullptr;
    QButtonGroup* rgVideoFormatItems = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* lbAvailable = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* lbShowsToConvert = nullptr;
    QPushButton* btnCreateVideos = nullptr;
    QPushButton* btnBurn = nullptr;
    QPushButton* btnTestBurn = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnAddSlideShow = nullptr;
    QPushButton* btnRegenerate = nullptr;
    QPushButton* btnDeleteVideo = nullptr;
    QLabel* lblCodecs = nullptr;
    QComboBox* cbCodecs = nullptr;
    QLabel* lblBurnMode = nullptr;
    QComboBox* cbBurnMode = nullptr;
    QCheckBox* cbxCloseGOP = nullptr;
    QLabel* lblDiscLabel = nullptr;
    QLineEdit* edDiscLabel = nullptr;
    // The writer a burn uses, named before it burns: the disc writer, the disc image in use with
    // the files a burn of the current mode writes there (a Video CD's track and cue sheet, a
    // DVD's image), or "Disc image file..." to choose one (WriterChoice.h).
    QLabel* lblWriter = nullptr;
    QComboBox* cbWriter = nullptr;
    QFrame* Panel2 = nullptr; // holds SlideCanvas; shown only while a video is made
    QLabel* SlideCanvas = nullptr;
    QLabel* lblActivity = nullptr;
    QLabel* lblProgress = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QMenu* pmAvailable = nullptr;
    QMenu* pmShowsToConvert = nullptr;

    // The standard hints of the two lists.
    static const QString kAvailableHint;
    static const QString kShowsToConvertHint;

public slots:
    void cbOutputFormatChange();
    void rgVideoFormatClick();
    void btnCreateVideosClick();
    void btnBurnClick();
    void btnStopClick();
    void btnAddSlideShowClick();
    void btnRegenerateClick();
    void btnDeleteVideoClick();
    void lbAvailableClickCheck();
    void lbShowsToConvertClickCheck();
    void lbAvailableClick();
    void lbShowsToConvertClick();
    void LocateFileAvailableClick();
    void LocateFileShowsToConvertClick();
    void DragDropFiles1ProcessDropped(const QStringList& files);
    void cbWriterChange(int index);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildListsAndButtons(QGridLayout* layout);
    void buildOptions(QGridLayout* layout);
    void buildProgress(QVBoxLayout* layout);
    void connectControls();
    void FormCreate();
    void FormShow();
    void FormClose();
    bool FormCloseQuery() const;

    int IsShowListed(const QString& path);
    void CreateCheckedVideos(bool tick);
    // The jobs' options as the controls give them, for the shows given.
    TVideoJobOptions videoOptions(const QStringList& shows) const;
    // The ticked shows of "Shows to Convert", from the last to the first.
    QStringList checkedShows() const;
    // Shows what a job tells in the dialog's controls and boxes; a video made is listed under
    // "Videos Ready to Burn", ticked as tick.
    TVideoJobReport jobReport(bool tick);
    // Stop without its question: the video or DVD build under way stops, and the steps after it
    // are not taken.
    void stopWork();
    void LockControls();
    void UnlockControls();
    void resetProgressBar();
    void deleteVideo(QObject* sender);
    void addShowFiles(const QStringList& files);
    void locateFile(const QString& path);
    void showListMenu(QListWidget* list, QMenu* menu, const QPoint& position);

    // The burn.
    void fillWriterChoice();
    // The files a disc of the ticked videos is made from: the videos and their thumbnails.
    QList<TKeptFiles> discInputs() const;
    void burn(bool test);
    QStringList tickedVideoPaths() const;

    TVideoCtrServices services_;
    QString documentsFolder_;
    QSize screen_;
    QSize frameSize_;
    std::unique_ptr<TVideoList> catalogue_;
    QString modeFolder_;
    bool mpeg_ = false;
    bool shown_ = false;
    bool closed_ = false;
    QString addFolder_;
    TVideoJob* videoJob_ = nullptr;    // the videos being made, owned by CreateCheckedVideos
    TVideoDiscJob* discJob_ = nullptr; // the disc being burned, owned by burn
};

// Opens the Video Center modal over parent. A dialog that cannot be made says why ("Form Load
// Error") and passes the exception on.
int RunVideoCenterDialog(QWidget* parent);
