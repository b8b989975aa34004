// The main window's life: start-up in its fixed order, the first showing, the close sequence
// with its save question, saving, running the show, help and dropped files.

#include "designer/SlideshowDesign.h"

#include "base/ProgramTitle.h"

#include "compose/DrawSlideListItem.h"
#include "designer/KRVTipDialog.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideShowOLE.h"
#include "designer/Splash.h"
#include "designer/UseHTMLHelp.h"
#include "distribution/ExportForm.h"
#include "distribution/SlideShowCompilationForm.h"
#include "distribution/VideoCtrForm.h"
#include "model/ImageList.h"
#include "model/SlideList.h"
#include "platform/App_Common.h"
#include "player/SlidePrep.h"
#include "player/Sound.h"
#include "widgets/FormMemory.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>

TSlideshowDesignForm* SlideshowDesignForm = nullptr;

namespace {

const QString kProcess = QStringLiteral("PROCESS");
const QString kPlayInWindow = QStringLiteral("PLAY_IN_WINDOW");
const QString kShowTip = QStringLiteral("SHOW_TIP");

// The grid's cells before the first layout: two text lines under a 60-pixel thumbnail.
constexpr int kFirstRowExtra = 74;
constexpr int kLayoutRowExtra = 14;
constexpr int kColumnExtra = 16;
// How far the window stays inside the screen.
constexpr int kScreenMargin = 10;

} // namespace

TSlideshowDesignForm::TSlideshowDesignForm(const QStringList& parameters, TDesignerServices services)
    : services_(std::move(services)) {
    SlideshowDesignForm = this;
    FormCreate(parameters);
}

TSlideshowDesignForm::~TSlideshowDesignForm() {
    FormDestroy();
    if (SlideshowDesignForm == this)
        SlideshowDesignForm = nullptr;
}

bool TSlideshowDesignForm::ShowAtStart() const {
    return !commandLine_.RunAndClose && !commandLine_.Embedding;
}

QSize TSlideshowDesignForm::LimitToScreen(QSize window, QSize screen) {
    if (screen.width() < window.width() + kScreenMargin)
        window.setWidth(screen.width() - kScreenMargin);
    if (screen.height() < window.height() + kScreenMargin)
        window.setHeight(screen.height() - kScreenMargin);
    return window;
}

QSize TSlideshowDesignForm::screenSize() const {
    if (services_.ScreenSize.isValid())
        return services_.ScreenSize;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

void TSlideshowDesignForm::limitToScreen() {
    const QSize limited = LimitToScreen(size(), screenSize());
    if (limited != size())
        resize(limited);
}

QRect TSlideshowDesignForm::screenArea() const {
    if (services_.ScreenSize.isValid())
        return {QPoint(0, 0), services_.ScreenSize};
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A window centred or remembered partly off the screen moves back onto it, its top-left corner
// (with the menus) first, with its frame once the desktop has given it one.
void TSlideshowDesignForm::keepOnScreen() {
    const QRect area = screenArea();
    const QRect frame = frameGeometry();
    QPoint place = frame.topLeft();
    place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - frame.width())));
    place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - frame.height())));
    if (place != frame.topLeft())
        move(place);
}

void TSlideshowDesignForm::FormCreate(const QStringList& parameters) {
    const QString programFolder = services_.ProgramFolder.isEmpty() ? AppFolder() : services_.ProgramFolder;
    help_ = std::make_unique<TUseHTMLHelp>(programFolder, services_.OpenHelpPage);

    buildWindow();
    connectGridEditing();
    limitToScreen();
    move(screenArea().center() - rect().center());
    formMemory_ = new TFormMemory(this, services_.Settings);
    formMemory_->Loaded();
    limitToScreen();
    keepOnScreen();

    ThumbnailList = std::make_unique<TImageList>(60, 60);
    SlideClipboard.clear();
    controllerWindow_ = 0;
    commandLine_ = ParseDesignerCommandLine(parameters);
    if (!commandLine_.NoSplash) {
        setEnabled(false);
        if (services_.ShowSplash)
            services_.ShowSplash(this);
        else
            ShowSplashForm(this);
        setEnabled(true);
    }

    ImageListBox->Clear();
    newShow();
    ImageListBoxChange();
    ColumnWidth = 76;

    loadStartShow();
    if (commandLine_.RunAndClose)
        setWindowState(Qt::WindowMinimized);
    StartFolder = QDir::currentPath();
    setAcceptDrops(true);
    if (commandLine_.RunAndClose)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);

    ImageListBox->setFont(QFont(QStringLiteral("Arial"), 8));
    const int textHeight = QFontMetrics(ImageListBox->font()).height();
    ImageListBox->SetDefaultRowHeight(2 * textHeight + kFirstRowExtra);
    ImageListBox->SetDefaultColWidth(ColumnWidth);
    ImageListBoxClick();
    // The sound library is part of the program: loading it cannot fail.
    LoadSoundLibrary(false);
    connectFileCommands();
    makeGroups();
    connectRunCommands();
    connectSoundTimingCommands();
    connectCropZoomCommands();
    CycleSharedMnemonicsIn(*this);
    UpdateControlStates();
    LayoutThumbnailGrid();
}

// The show's slides live in the grid's own item list, so the grid shows them as they change.
void TSlideshowDesignForm::newShow() {
    Show = std::make_unique<TSlideShow>(&ImageListBox->Items(), ThumbnailList.get());
    // The audit window reads the show's statistics: it goes with the show.
    Show->OnDestroying = [this] { closeAuditWindow(); };
    PageControl1->SetShow(Show.get());
}

// A show named on the command line: its loader tells what went wrong. "/r" and "/c" play it at
// once; an unattended "/r" run whose show did not load ends with status 1.
void TSlideshowDesignForm::loadStartShow() {
    if (commandLine_.StartShowFile.isEmpty()) {
        if (commandLine_.RunAndClose)
            exitCode_ = 1;
        return;
    }
    if (!Show->LoadFromFile(commandLine_.StartShowFile)) {
        commandLine_.RunAfterLoad = false;
        if (commandLine_.RunAndClose)
            exitCode_ = 1;
        return;
    }
    Show->Modified = false;
    if (commandLine_.RunAndClose || commandLine_.RunAfterLoad)
        RunFromStart1Click();
}

void TSlideshowDesignForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The desktop restoring a minimised window shows it again without a new start.
    if (!event->spontaneous()) {
        keepOnScreen();
        FormShow();
    }
}

void TSlideshowDesignForm::FormShow() {
    UpdateCaption();
    if (!recoveryOffered_) {
        recoveryOffered_ = true;
        offerRecoveredWork();
    }
    if (services_.Settings.RegReadBool(kProcess, kShowTip, true))
        ShowNextTip1Click();
    PageControl1->setCurrentIndex(0);
    findChild<QToolButton*>(QStringLiteral("btnWindow"))
        ->setChecked(services_.Settings.RegReadBool(kProcess, kPlayInWindow, false));
    btnWindowClick();
    runModeRead_ = true;
}

void TSlideshowDesignForm::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
        emit Closed();
    } else {
        event->ignore();
    }
}

// True when the window may close. Cancel in the save question keeps it open; the run mode is
// remembered either way.
bool TSlideshowDesignForm::FormClose() {
    if (closed_)
        return true;
    // The show on screen is still in use; the window closes once the player has ended.
    if (Show && Show->Playing()) {
        closeAfterPlay_ = true;
        return false;
    }
    const bool stays = QuerySaveChanges(true) == mrCancel;
    if (!stays) {
        setAcceptDrops(false);
        bool callHelp = false;
        help_->ApplicationHelp(HELP_QUIT, 0, callHelp);
        ImageListBox->Items().LockRepaint();
        PageControl1->SetShow(nullptr);
        Show.reset();
        ImageListBox->Items().UnlockRepaint();
        if (controllerWindow_ != 0)
            emit DesignerClosing();
        closed_ = true;
    }
    // A window that was never shown has not read the run mode: the stored one stays.
    if (runModeRead_) {
        services_.Settings.RegWriteBool(kProcess, kPlayInWindow,
                                        findChild<QToolButton*>(QStringLiteral("btnWindow"))->isChecked());
    }
    closeAuditWindow();
    return !stays;
}

// The show goes before the grid whose item list holds its slides.
void TSlideshowDesignForm::FormDestroy() {
    SlideClipboard.clear();
    if (PageControl1)
        PageControl1->SetShow(nullptr);
    Show.reset();
    showControls_.clear();
    singleSlideControls_.clear();
    selectedSlideControls_.clear();
    editControls_.clear();
}

void TSlideshowDesignForm::UpdateCaption() {
    if (!Show)
        return;
    // "[*]" shows as a star while the show has unsaved changes (see UpdateControlStates).
    setWindowTitle(QFileInfo(Show->FileName).fileName() + QStringLiteral("[*] - ") + kProgramTitle);
    setWindowModified(Show->Modified);
    ImageListBoxClick();
}

QString TSlideshowDesignForm::StatusText() const {
    return statusLabel_->text();
}

void TSlideshowDesignForm::SetStatusText(const QString& text) {
    statusLabel_->setText(text);
}

// ---- Running ----

void TSlideshowDesignForm::RunShowFrom(int start) {
    if (!Show || Show->Slides().Count() == 0)
        return;
    const int remembered = ImageListBox->FirstSelected();
    const bool windowed = findChild<QAction*>(QStringLiteral("Window1"))->isChecked();
    const TPlayerServices player = playerServices();
    const int result = Show->Play(start, commandLine_.RunAndClose, windowed, false, 0, nullptr, &player);
    // The audit is offered only to a user who stays with the designer: not after an unattended
    // "/r" run (the designer ends unseen), nor when the window was closed while the show played.
    bool staysOpen = !commandLine_.RunAndClose;
    if (closeAfterPlay_) {
        closeAfterPlay_ = false;
        staysOpen = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    if (result != remembered) {
        TDrawGridStringList& items = ImageListBox->Items();
        items.LockRepaint();
        for (int i = 0; i < items.Count(); ++i)
            items.SetSelected(i, false);
        items.SetSelected(result, true);
        items.UnlockRepaint();
    }
    if (staysOpen)
        OfferAudit();
    ImageListBoxClick();
}

TPlayerServices TSlideshowDesignForm::playerServices() {
    TPlayerServices player = services_.Player ? *services_.Player : TPlayerServices{};
    player.CloseAuditWindow = [this, given = player.CloseAuditWindow] {
        closeAuditWindow();
        if (given)
            given();
    };
    return player;
}

void TSlideshowDesignForm::RunFromStart1Click() {
    RunShowFrom(0);
}

void TSlideshowDesignForm::RunFromSelectedSlide1Click() {
    const int first = ImageListBox->FirstSelected();
    if (first >= 0)
        RunShowFrom(first);
}

void TSlideshowDesignForm::Loop1Click() {
    const bool loop = findChild<QAction*>(QStringLiteral("Loop1"))->isChecked();
    Show->Loop = loop;
    findChild<QToolButton*>(QStringLiteral("btnLoop"))->setChecked(loop);
    Show->Modified = true;
    UpdateControlStates();
}

void TSlideshowDesignForm::btnLoopClick() {
    const bool loop = findChild<QToolButton*>(QStringLiteral("btnLoop"))->isChecked();
    Show->Loop = loop;
    findChild<QAction*>(QStringLiteral("Loop1"))->setChecked(loop);
    Show->Modified = true;
    UpdateControlStates();
}

void TSlideshowDesignForm::ShowCursor1Click() {
    Show->KeepCursorVisible = !Show->KeepCursorVisible;
    Show->Modified = true;
    setWindowModified(true);
}

void TSlideshowDesignForm::FullScreen1Click() {
    findChild<QAction*>(QStringLiteral("FullScreen1"))->setChecked(true);
    findChild<QToolButton*>(QStringLiteral("btnWindow"))->setChecked(false);
}

void TSlideshowDesignForm::Window1Click() {
    findChild<QAction*>(QStringLiteral("Window1"))->setChecked(true);
    findChild<QToolButton*>(QStringLiteral("btnWindow"))->setChecked(true);
}

void TSlideshowDesignForm::btnWindowClick() {
    const bool down = findChild<QToolButton*>(QStringLiteral("btnWindow"))->isChecked();
    findChild<QAction*>(QStringLiteral("Window1"))->setChecked(down);
    findChild<QAction*>(QStringLiteral("FullScreen1"))->setChecked(!down);
}

// ---- Dialogs ----

void TSlideshowDesignForm::Export1Click() {
    if (Show)
        RunExportDialog(this, *Show);
}

// The compilation works on show files: the open show is offered for saving first.
void TSlideshowDesignForm::btnCDCompilationClick() {
    if (QuerySaveChanges(true) == mrCancel)
        return;
    RunCompilationDialog(this);
}

// The main window stays minimised while the Video Center is open and comes back in the state it
// had (maximised or not) afterwards, whatever happened there, active and with the keyboard focus
// where it was (a desktop does not hand the focus to a window coming back from its minimised
// state by itself). The dialog is a window of its own (no parent), so that it stays on screen
// while the main window is minimised.
void TSlideshowDesignForm::btnVideoCenterClick() {
    const Qt::WindowStates before = windowState() & ~Qt::WindowMinimized;
    const QPointer<QWidget> focused = focusWidget();
    showMinimized();
    try {
        if (services_.RunVideoCenter)
            services_.RunVideoCenter();
        else
            RunVideoCenterDialog(nullptr);
    } catch (const std::exception&) {
        // The dialog has said why it could not open.
    }
    setWindowState(before);
    show();
    raise();
    activateWindow();
    if (focused)
        focused->setFocus(Qt::ActiveWindowFocusReason);
    else
        ImageListBox->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- Help ----

void TSlideshowDesignForm::HelpContents1Click() {
    bool callHelp = false;
    help_->ApplicationHelp(HELP_FINDER, 0, callHelp);
}

// The tip dialog's "show tips at start" box keeps the setting.
void TSlideshowDesignForm::ShowNextTip1Click() {
    bool showAtStart = services_.Settings.RegReadBool(kProcess, kShowTip, true);
    if (runTipDialog(showAtStart))
        services_.Settings.RegWriteBool(kProcess, kShowTip, showAtStart);
}

bool TSlideshowDesignForm::runTipDialog(bool& showAtStart) {
    if (services_.RunTip)
        services_.RunTip(this, showAtStart);
    else
        showAtStart = RunTipDialog(this, showAtStart);
    return true;
}

// ---- The grid ----

void TSlideshowDesignForm::LayoutThumbnailGrid() {
    if (!Show)
        return;
    const int textHeight = QFontMetrics(ImageListBox->font()).height();
    ImageListBox->SetDefaultRowHeight(Show->ThumbnailSize + 2 * textHeight + kLayoutRowExtra);
    ColumnWidth = Show->ThumbnailSize + kColumnExtra;
    ImageListBox->SetDefaultColWidth(ColumnWidth);
}

void TSlideshowDesignForm::ImageListBoxDrawItem(QPainter& canvas, int index, const TRect& rect,
                                                bool selected) {
    if (!Show)
        return;
    if (const TSlide* slide = Show->Slides().Slide(index))
        DrawSlideListItem(canvas, slide, index, Show->StyleSheet, selected, rect);
}

void TSlideshowDesignForm::popupEditMenu(const QPoint& pos) {
    EditPopup->popup(ImageListBox->mapToGlobal(pos));
}

// ---- Dropped files ----

void TSlideshowDesignForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TSlideshowDesignForm::dropEvent(QDropEvent* event) {
    // A file manager names absolute paths; a name that is not would depend on the current
    // folder, so it is made absolute as it comes in.
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
    event->acceptProposedAction();
    FilesDropped(files);
}
