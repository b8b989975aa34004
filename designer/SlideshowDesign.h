#pragma once

// The designer's main window: the slide grid with its thumbnails, the property tabs, the tool
// bar, the menus and the grid's popup menu, the rules that enable and disable commands and
// controls, start-up from the command line and the close sequence.
//
// Ownership: the window owns the open show, the thumbnail list and the designer's slide
// clipboard; the show keeps its slides in the grid's own item list, so the show is freed before
// the grid. GUI thread only.

#include "base/MessageService.h"
#include "designer/DesignerCommandLine.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/Settings.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class TFormMemory;
class TPropertyTabs;
class TImageList;
class TListDrawGrid;
class TMRUFileList;
class TUseHTMLHelp;
class TVolumeInfoSource;
struct TParsedShow;
struct TPlayerServices;
// Running, "Show Me", the launchers and the automation server's window.
class TAutomationTarget;
class TAuditDisplayForm;
class TSlideCaption;
class TStyleSheet;

// What the window takes from its surroundings; empty members mean the real thing.
struct TDesignerServices {
    TSettings Settings;                      // the shared settings files unless tests give their own
    QSize ScreenSize;                        // empty: the primary screen's size
    const TPlayerServices* Player = nullptr; // the player's clock, settings and desktop
    QString ProgramFolder;                   // empty: the program's own folder (help pages, sound library)
    // Shows the splash window modally. Empty: the splash window.
    std::function<void(QWidget* parent)> ShowSplash;
    // Shows the tip of the day; showAtStart is the box's state before and after. Empty: the tip
    // dialog.
    std::function<void(QWidget* parent, bool& showAtStart)> RunTip;
    const TVolumeInfoSource* Volumes = nullptr; // null: the system's volumes
    // Demonstrates slide's transition as the show plays it, under name. Empty: the
    // demonstration window.
    std::function<void(const TSlide& slide, const TStyleSheet& styleSheet, const QString& name)>
        DemonstrateSlide;
    // Shows a help page; true when it was shown. Empty: the desktop's browser.
    std::function<bool(const QString& page)> OpenHelpPage;
    // Where unsaved work goes when the program is ended from outside. Empty: the program's data
    // folder's "Recovered".
    QString RecoveryFolder;
    // Shows the Video Center modally. Empty: the Video Center dialog.
    std::function<void()> RunVideoCenter;
};

class TSlideshowDesignForm : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window and starts as the parameters say (FormCreate): a show named there is
    // loaded, "/r" and "/c" play it at once. The window is not shown; ShowAtStart says whether
    // the program shows it.
    explicit TSlideshowDesignForm(const QStringList& parameters, TDesignerServices services = {});
    ~TSlideshowDesignForm() override;

    // ---- Start-up ----
    const TDesignerCommandLine& CommandLine() const { return commandLine_; }
    // False for "/r" and "-embedding" starts.
    bool ShowAtStart() const;
    // The program's exit status: 1 when a "/r" start could not play its show, else 0.
    int ExitCode() const { return exitCode_; }
    // The window's largest size on a screen: the screen less 10 pixels each way.
    static QSize LimitToScreen(QSize window, QSize screen);

    // The tool bar's buttons, left to right: name, hint, the standard name of the icon that shows
    // the command, the style's icon where no theme has that name, and whether it starts enabled.
    struct TToolButtonInfo {
        const char* Name;
        const char* Hint;
        const char* Icon;
        QStyle::StandardPixmap LastResort;
        bool StartsEnabled;
    };
    static std::span<const TToolButtonInfo> ToolButtons();

    // ---- The document ----
    std::unique_ptr<TImageList> ThumbnailList;
    std::unique_ptr<TSlideShow> Show;
    std::vector<std::unique_ptr<TClipBoardSlide>> SlideClipboard;
    bool SaveSucceeded = false;
    int ColumnWidth = 76;
    QString StartFolder;

    // ---- Controls ----
    TListDrawGrid* ImageListBox = nullptr;
    TPropertyTabs* PageControl1 = nullptr;
    QMenu* EditPopup = nullptr;
    QString StatusText() const;
    void SetStatusText(const QString& text);

    // ---- The enabling rules ----
    void UpdateControlStates();
    void ImageListBoxChange();
    void File1Click();
    void Edit1Click();
    void Run1Click();
    void UpdateCaption();
    // Shows the selection on the property tabs and the status bar, then UpdateControlStates.
    void ImageListBoxClick();

    // The transition options the labels were last greyed for.
    unsigned OptionMask() const { return optionMask_; }
    // Group members that no control or menu item of the window carries.
    const QStringList& UnresolvedGroupMembers() const { return unresolved_; }

    // Whether a Distribute command applies to the selection for track 0 (A) or 1 (B): the first
    // selected slide plays a sound on the track, the selected slides directly after it neither
    // play one there nor show a video clip, and no slide after that block is selected.
    bool DistributeAllowed(int track) const;

    // ---- Commands ----
    void RunFromStart1Click();
    void RunFromSelectedSlide1Click();
    void Loop1Click();
    void btnLoopClick();
    void ShowCursor1Click();
    void FullScreen1Click();
    void Window1Click();
    void btnWindowClick();
    void Export1Click();
    void btnCDCompilationClick();
    void btnVideoCenterClick();
    void HelpContents1Click();
    void ShowNextTip1Click();
    void LayoutThumbnailGrid();

    // Files dropped on the window: shortcuts resolved, then added as the open dialog's files.
    void FilesDropped(const QStringList& files);

    // ---- File commands (FileCommands.cpp) ----
    // Asks whether to save a modified show with slides. Yes saves it; a save that did not
    // succeed answers Cancel. mrNo when nothing needs saving.
    TModalResult QuerySaveChanges(bool withCancel);
    void Open1Click();
    // Opens a show file in place of the open show, after the save question. A file that does
    // not load is told in a box and the open show stays as it was.
    void OpenShowFile(const QString& fileName);
    void dfsMRUFileList1MRUItemClick(const QString& fileName);
    // Saves under the show's name; a show never saved asks for one (Save As).
    void Save1Click();
    // Asks for a name until the show is saved or the user cancels.
    void SaveAs1Click();
    // Prepares a portable save into fileName's folder (".bld"); true at once for other names.
    // False when the folder is refused or the show's media could not be gathered there.
    bool CheckBuild(const QString& fileName);
    // Leaves a new, empty show in place of the open one, after the save question.
    void Close1Click();
    void Exit1Click();
    // The recently used show files ("Reopen").
    TMRUFileList* dfsMRUFileList1 = nullptr;

    // ---- Work kept when the program is ended from outside (FileCommands.cpp) ----
    // Writes the open show, when it has unsaved changes, as a recovered show into the recovery
    // folder and says on stderr where it went (no box: the program is ending). True when there
    // was nothing to keep or it is kept.
    bool KeepUnsavedWork();
    // Opens a recovered show in place of the open show, after the save question: its changes are
    // still unsaved (Save asks for a name, closing asks first), and the recovered file goes once
    // the show is saved or the user declines to save it.
    void OpenRecoveredShow(const QString& fileName);

    // ---- Slide grid editing (SlideGridEditing.cpp) ----
    // Adding pictures: the open dialog, a list of files (sorted without regard to case, asked
    // where to go), one file (the automation client's AddSlide) and the check every file passes.
    void Addslides1Click();
    void AddMultiFiles(const QStringList& files);
    void AddSlideFromFile(const QString& fileName);
    bool CheckImageFile(const QString& fileName);
    // Inserts a blank slide, or a spacer, after the first selected slide.
    void btnInsertBlankClick(bool spacer);
    void btnDuplicateClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnDeleteClick();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    // This window's clipboard holds slides, or another window's slides are on the desktop's.
    bool CanPaste() const;
    bool ShuffleAllowed() const;
    void Shuffle1Click();
    void SlideFullScreen1Click();
    void ReplaceImage1Click();
    void DeleteImage1Click();
    void RefreshThumbnails1Click();
    void ThumbnailSize1Click();
    // 60, 90 or 120 pixels.
    void SetThumbnailSize(int size);
    // The picture fitting rules: the screen less the sizing frame on each side, the picture's
    // aspect kept, sides truncated; IfLarger fits only a picture larger than that and shows a
    // picture with a side under 4 pixels four times larger.
    static constexpr int kSizingFrame = 4;
    static void FitToScreen(QSize screen, std::int16_t& width, std::int16_t& height, int w, int h);
    static void FitToScreenIfLarger(QSize screen, std::int16_t& width, std::int16_t& height, int w, int h);
    // The removable-media answer of this program run: 0 ask, 1 the last answer was Yes,
    // 2 "Always".
    static int RemovableMediaAnswer();
    static void SetRemovableMediaAnswer(int answer);

    // ---- Running, the audit offer, "Show Me" and the launchers (RunCommands.cpp) ----
    // Offers the audit of the run once for a user.
    void OfferAudit();
    // Opens the audit window on the open show, in place of one that is open.
    void DisplayAuditResults1Click();
    // The one audit window while it is open; null otherwise. Running, loading or freeing the show
    // and closing the main window free it; closing it lets go of it.
    TAuditDisplayForm* AuditDisplayForm() const { return auditForm_; }
    // Demonstrates the first selected slide's transition on the two demonstration pictures.
    void btnShowTransitionClick();
    void StyleSheet1Click();
    // The caption editor on caption (the caption list's Add and Edit, the arrange editor). OK
    // assigns the edited caption back and marks the show modified; true on OK.
    bool EditCaption(TSlideCaption& Caption);
    // "Arrange the Slide": the full-screen arrange editor on the first selected slide (nothing
    // for a spacer); the double click and Enter of the grid open it too.
    void btnPreviewClick();
    void ImageListBoxDblClick();
    void ImageListBoxKeyDown(int& Key);
    // The sound synchronisation dialog for track 0 (A) or 1 (B) of the first selected slide: on
    // OK the open show becomes the dialog's edited copy, and the selection stays as it was.
    void SynchronizeSound(int Track);
    void SyncForeSound1Click() { SynchronizeSound(0); }
    void SyncBackSound1Click() { SynchronizeSound(1); }
    // The JPEG quality dialog on the selected slides whose picture is a JPEG file; nothing when
    // there are none.
    void JPEGCompression2Click();

    // ---- Sound timing (SoundTimingCommands.cpp) ----
    // The sound pages' "Start/Stop": the start and stop points of the first selected slide's
    // track A or B, by the Sender's Tag (0 or 1). OK marks the show modified.
    void btnSetForegroundStartClick(const QObject* Sender);
    // Spreads the playing time of track Track (0 A, 1 B) of the first selected slide over it and
    // the selected slides right after it.
    void DistributeSound(int Track);
    void DistributeForeSound1Click() { DistributeSound(0); }
    void DistributeBackSound1Click() { DistributeSound(1); }

    // ---- Cropping and zooming (CropZoomCommands.cpp) ----
    // The crop dialog on the first selected slide's picture; OK stores the crop and marks the
    // show modified.
    void CropImage1Click();
    // The zoom dialog on the selected spacer and the picture of the slide before it.
    void Zoom1Click();
    // Whether the zoom applies: one slide selected, a spacer, after a slide with a picture file.
    bool ZoomAllowed() const;

    // ---- The automation server's window (RunCommands.cpp) ----
    // What the automation server acts on; it lives as long as the window.
    TAutomationTarget& AutomationTarget();
    // Plays the show file in a show of its own, full screen from its first slide, once; false
    // when the file did not load.
    bool RunShowFile(const QString& FileName);
    // The window becomes visible, normal and enabled.
    void ShowDesignForm();
    // The save question with Yes and No only.
    void QuerySaveChangesWithoutCancel();
    // The automation controller's handle; 0 while no controller has identified itself.
    qint32 ControllerWindow() const { return controllerWindow_; }
    void SetControllerWindow(qint32 Handle) { controllerWindow_ = Handle; }

signals:
    // The window has closed and freed its show; the automation client is told through this.
    void DesignerClosing();
    // The close sequence ended with the window closed.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // ---- Building (SlideshowDesignMenus.cpp) ----
    void buildWindow();
    void buildMainMenu();
    void buildFileMenu(QMenu* menu);
    void buildEditMenu(QMenu* menu);
    void buildRunMenu(QMenu* menu);
    void buildHelpMenu(QMenu* menu);
    void buildEditPopup();
    void buildToolBar(QWidget* panel);
    TPropertyTabs* makePropertyTabs();
    QAction* addItem(QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut = {});
    QMenu* addSubmenu(QMenu* menu, const char* name, const QString& text);
    QToolButton* addToolButton(QWidget* panel, const char* name, const QString& hint, const QIcon& icon);

    // ---- Start-up and closing (SlideshowDesign.cpp) ----
    void FormCreate(const QStringList& parameters);
    void FormShow();
    bool FormClose();
    void FormDestroy();
    void newShow();
    void loadStartShow();
    QSize screenSize() const;
    // The screen's area windows may use.
    QRect screenArea() const;
    void limitToScreen();
    void keepOnScreen();

    // ---- The enabling rules ----
    void makeGroups();
    void applyGroup(const std::vector<QObject*>& group, bool enabled);
    void setEnabledByName(const char* name, bool enabled);
    bool enabledByName(const char* name) const;
    // The window's control or menu item of that name; null when there is none. Found once, then
    // remembered: the rules run for every slide a show adds.
    QObject* member(const char* name) const;
    QObject* member(const QString& name) const;
    template <typename T> T* memberAs(const char* name) const { return qobject_cast<T*>(member(name)); }
    int selectedCount() const;
    // The display of the selection on the property tabs.
    void displaySelection();
    // The transition option labels greyed by mask.
    void greyOptionLabels(unsigned mask);
    // Shows the next tip; showAtStart is the dialog's "show at start" choice, in and out.
    bool runTipDialog(bool& showAtStart);

    // ---- The grid ----
    void ImageListBoxDrawItem(QPainter& canvas, int index, const TRect& rect, bool selected);
    void popupEditMenu(const QPoint& pos);

    // ---- Running ----
    void RunShowFrom(int start);
    // The player's services for a run of the designer: the given ones, and the audit window
    // freed before the statistics it shows are reset.
    TPlayerServices playerServices();

    // ---- File commands (FileCommands.cpp) ----
    void connectFileCommands();
    void freeShow();
    // Puts a read show in place of the open one (after the save question).
    void installShow(TParsedShow& parsed, const QString& fileName);
    QString recoveryFolder() const;
    // The first time the window is shown: a recovered show is offered for opening.
    void offerRecoveredWork();
    // The recovered file the open show came from is removed (its changes are saved or declined).
    void dropRecoveredFile();
    QString recoveredFile_; // the recovered file the open show came from; empty for others
    bool recoveryOffered_ = false;

    // ---- Slide grid editing (SlideGridEditing.cpp) ----
    void connectGridEditing();
    bool addSlideFromFile(const QString& fileName, class TSlidePictureLoader& loader, int index);
    std::unique_ptr<TSlide> newSlideAfter(int p, bool withThumbnailSetting);
    void deselectAll();
    QList<int> selectedIndexes() const;
    void placePicture(TSlide& slide, QSize picture, bool onlyIfLarger) const;
    bool pasteFromSystemClipboard();
    void publishClipboard();
    void enablePaste();
    QByteArray clipboardToken_;

    TDesignerServices services_;
    TDesignerCommandLine commandLine_;
    int exitCode_ = 0;
    bool playInWindow_ = false;
    unsigned optionMask_ = 0;
    bool videoCenterAvailable_ = true;
    bool cdCompilationAvailable_ = true;
    std::vector<QObject*> showControls_;
    std::vector<QObject*> singleSlideControls_;
    std::vector<QObject*> selectedSlideControls_;
    std::vector<QObject*> editControls_;
    QStringList unresolved_;
    mutable QHash<QString, QPointer<QObject>> members_; // found by name, see member()
    QLabel* statusLabel_ = nullptr;
    TFormMemory* formMemory_ = nullptr;
    std::unique_ptr<TUseHTMLHelp> help_;
    bool closed_ = false;
    bool closeAfterPlay_ = false;
    bool runModeRead_ = false;

    // ---- Sound timing (SoundTimingCommands.cpp) ----
    void connectSoundTimingCommands();

    // ---- Cropping and zooming (CropZoomCommands.cpp) ----
    void connectCropZoomCommands();

    // ---- Running and automation (RunCommands.cpp) ----
    friend class TDesignerAutomation;
    void connectRunCommands();
    // The interactive add of one picture file, for the automation server.
    void automationAddSlide(const QString& FileName);
    std::unique_ptr<TAutomationTarget> automation_; // made with the window
    // The audit window: frees it, or selects a clicked line's slide in the grid.
    void closeAuditWindow();
    void selectSlideFromAudit(int index);
    TAuditDisplayForm* auditForm_ = nullptr; // owned: deleted here or by itself once released

    qint32 controllerWindow_ = 0;
};

// The one main window of the designer while it exists (the automation server and the arrange
// editor reach the window through it); null otherwise.
extern TSlideshowDesignForm* SlideshowDesignForm;
