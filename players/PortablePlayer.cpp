/*
 * Runs the portable player's window and the free functions it shares with the program's start-up.
 * The constructor builds the controls and then scans the program folder. Each found show becomes a
 * list item that carries its path and its play-list mark in item data roles, and recordOf reads
 * these back. Because the list widget reports the program's own check-mark edits as item changes,
 * the settingChecks_ flag is raised around those edits. Start leads to PlayCheckedShows, which
 * loads every checked show, installs its fonts, copies its removable-media sounds and opens one
 * modal player for the whole queue; a scoped cleanup object then deletes the copies and removes
 * the fonts on every way out.
 */
#include "players/PortablePlayer.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "model/Compilation.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "platform/Volumes.h"
#include "player/Sound.h"
#include "players/ShowFonts.h"
#include "widgets/DialogService.h"
#include "widgets/FormPieces.h"
#include "widgets/HelpAbout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace {

// Item data roles that hold the two TShowRecord fields. The checked role stores the play list's
// mark, which is kept apart from the item's visible check state.
constexpr int kPathRole = Qt::UserRole;
constexpr int kCheckedRole = Qt::UserRole + 1;
// The player's sound buffer, in milliseconds.
constexpr int kSoundBufferMs = 800;
// Copy folders of one show name are numbered up to this; beyond it the show's sounds stay where
// they are.
constexpr int kMaxCopyFolders = 1000;

// Shown in Memo1 each time the window is shown, joined with newlines; the single-space lines make
// the blank lines between paragraphs.
const QStringList kHelpLines{
    QStringLiteral("Lumenvale Portable Mini-Player"),
    QStringLiteral(" "),
    QStringLiteral(
        "This program is designed to play the slide show that accompanies it in a Zip archive or on a CD."),
    QStringLiteral(" "),
    QStringLiteral(
        "Check the box next to the name of each show you want to run and click Start. If the show you "
        "want is not listed, click on the Browse button."),
    QStringLiteral(" "),
    QStringLiteral("Use the arrow buttons to move a show up or down in the list."),
    QStringLiteral(" "),
    QStringLiteral("Check Loop if you want to repeat the play list until stopped."),
    QStringLiteral(" "),
    QStringLiteral(
        "This program will play back any Lumenvale presentation with images in any of many formats, "
        "and all the accompanying image files should be one of these."),
    QStringLiteral(" "),
    QStringLiteral(
        "If you like what you see, consider getting your own copy of Lumenvale! and start designing your "
        "own slide shows. Click on About this Program above to find out where to write for "
        "information."),
};

// The entry text of a show file: its name without the extension's four characters.
QString entryText(const QString& fileName) {
    // For example, "Trip.sho" has eight characters and gives "Trip". The max stops a name shorter
    // than four characters from producing a negative count, so "ab" gives an empty text.
    return fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
}

// Restores quitting on the last window's close when a run ends: while the list's window is hidden
// the player's window is the only one, and its close must not end the program.
class TQuitOnCloseHold {
public:
    // Remembers the application's current setting and then switches it off for the lifetime of
    // this object.
    TQuitOnCloseHold() : previous_(QGuiApplication::quitOnLastWindowClosed()) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    // Puts back the remembered setting, whatever way the scope is left.
    ~TQuitOnCloseHold() { QGuiApplication::setQuitOnLastWindowClosed(previous_); }
    // Not copyable, so the restore in the destructor happens exactly once.
    TQuitOnCloseHold(const TQuitOnCloseHold&) = delete;
    TQuitOnCloseHold& operator=(const TQuitOnCloseHold&) = delete;

private:
    const bool previous_;
};

} // namespace

// The suffix is the text after the last dot, so "a.b.SHO" matches and a name with no dot does not.
bool IsShowFileName(const QString& name) {
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("sho") || extension == QLatin1String("bld");
}

QString CommandLineFile(const QString& programFolder, const QString& parameter) {
    // The disc's autorun command names its files from the disc's root: "\playlist.lst".
    if (parameter.startsWith(QLatin1Char('\\'))) {
        const QString resolved = ResolvePlayListFile(programFolder, parameter);
        // When the resolution finds nothing, the raw parameter is returned unchanged.
        return resolved.isEmpty() ? parameter : resolved;
    }
    return parameter;
}

bool IsOnRemovableMedium(const QString& path) {
    // Facts that are not valid count as fixed media, so sounds on an unknown volume are not
    // copied.
    const TVolumeFacts facts = SystemVolumes().VolumeOf(path);
    if (!facts.Valid)
        return false;
    const QString type = facts.FileSystemType.toLower();
    // The file-system type also catches optical discs whose device is not flagged as removable or
    // optical.
    return facts.Removable || facts.OpticalDisc || type == QLatin1String("iso9660") ||
           type == QLatin1String("udf");
}

bool PlayShowFile(const QString& fileName, const TPlayerServices* services) {
    try {
        // Declared before the show, which keeps a pointer to it, so the list is destroyed after
        // the show.
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        if (!show.LoadFromFile(fileName))
            return false;
        TShowFonts fonts;
        // Fonts are taken from the folder of the loaded show's file and removed once Play has
        // returned.
        InstallShowFonts(QFileInfo(show.FileName).absolutePath(), fonts);
        show.Play(0, false, false, false, 0, nullptr, services);
        RemoveShowFonts(fonts);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- The window ----

TPortablePlayerForm::TPortablePlayerForm(const QString& programFolder, const QString& parameter,
                                         QWidget* parent)
    : QMainWindow(parent), programFolder_(programFolder), parameter_(parameter) {
    setObjectName(QStringLiteral("PortablePlayerForm"));
    // The default test for removable media; it can be replaced after construction and before a
    // run.
    IsRemovable = IsOnRemovableMedium;
    // The controls must exist before FormCreate fills the list.
    buildControls();
    FormCreate();
}

TPortablePlayerForm::~TPortablePlayerForm() {
    // Removes any copies that a run left behind.
    DeleteCopiedSounds();
}

void TPortablePlayerForm::buildControls() {
    // Only the tail of the title; FormCreate puts "Lumenvale" in front of it, giving "Lumenvale -
    // Portable Mini-Player".
    setWindowTitle(QStringLiteral(" - Portable Mini-Player"));
    // No maximize button is requested, which matches the fixed-size client area below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&File"));
    ReadPlayList1 = menu->addAction(QStringLiteral("Read Play List"));
    AboutthisProgram1 = menuBar()->addAction(QStringLiteral("About this Program"));

    auto* client = new QWidget(this);
    client->setFixedSize(414, 496);
    setCentralWidget(client);
    auto* layout = new QVBoxLayout(client);

    Memo1 = new QPlainTextEdit(client);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFixedHeight(150);
    layout->addWidget(Memo1);

    Label2 = new QLabel(QStringLiteral("&Check the Shows You Want to Play"), client);
    layout->addWidget(Label2);
    auto* listRow = new QHBoxLayout;
    ListBox1 = new QListWidget(client);
    Label2->setBuddy(ListBox1);
    listRow->addWidget(ListBox1);
    auto* arrows = new QVBoxLayout;
    BtnMoveUp = new QPushButton(QStringLiteral("\u25b2"), client);
    btnMoveDown = new QPushButton(QStringLiteral("\u25bc"), client);
    // The arrows stay disabled until ListBox1Click sees a current row that can move.
    BtnMoveUp->setEnabled(false);
    btnMoveDown->setEnabled(false);
    arrows->addWidget(BtnMoveUp);
    arrows->addWidget(btnMoveDown);
    arrows->addStretch();
    listRow->addLayout(arrows);
    layout->addLayout(listRow);

    pnlCopying = new QWidget(client);
    pnlCopying->setAutoFillBackground(true);
    QPalette aqua = pnlCopying->palette();
    aqua.setColor(QPalette::Window, QColor(0, 255, 255));
    pnlCopying->setPalette(aqua);
    auto* copying = new QVBoxLayout(pnlCopying);
    Label1 = new QLabel(
        QStringLiteral("Please wait while files are copied from the removeable disk to the hard drive"),
        pnlCopying);
    Label1->setWordWrap(true);
    pbCopyProgress = new QProgressBar(pnlCopying);
    copying->addWidget(Label1);
    copying->addWidget(pbCopyProgress);
    // CopyRemovableSounds shows this panel, and PlayCheckedShows hides it once every show is
    // loaded.
    pnlCopying->hide();
    layout->addWidget(pnlCopying);

    auto* buttons = new QHBoxLayout;
    cbxLoopQueue = new QCheckBox(QStringLiteral("&Loop"), client);
    bbBrowse = new QPushButton(QStringLiteral("&Browse"), client);
    btnStart = new QPushButton(QStringLiteral("&Start"), client);
    btnStart->setDefault(true);
    // Start is enabled only once some show is checked.
    btnStart->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("&Exit"), client);
    buttons->addWidget(cbxLoopQueue);
    buttons->addStretch();
    buttons->addWidget(bbBrowse);
    buttons->addWidget(btnStart);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // itemChanged also fires when the program edits items; settingChecks_ filters those out so
    // that only user clicks re-evaluate Start.
    connect(ListBox1, &QListWidget::itemChanged, this, [this] {
        if (!settingChecks_)
            ListBox1ClickCheck();
    });
    connect(BtnMoveUp, &QPushButton::clicked, this, &TPortablePlayerForm::BtnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TPortablePlayerForm::btnMoveDownClick);
    connect(bbBrowse, &QPushButton::clicked, this, &TPortablePlayerForm::bbBrowseClick);
    connect(btnStart, &QPushButton::clicked, this, &TPortablePlayerForm::btnStartClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TPortablePlayerForm::BitBtn2Click);
    connect(ReadPlayList1, &QAction::triggered, this, &TPortablePlayerForm::ReadPlayList1Click);
    connect(AboutthisProgram1, &QAction::triggered, this, &TPortablePlayerForm::AboutthisProgram1Click);
}

void TPortablePlayerForm::FormCreate() {
    setWindowTitle(QStringLiteral("Lumenvale") + windowTitle());
    // With an empty program folder nothing is scanned, and AddFoundShows then adds nothing.
    if (!programFolder_.isEmpty())
        FindShows(programFolder_);
    AddFoundShows(0);
}

void TPortablePlayerForm::showEvent(QShowEvent* event) {
    // The window opens in the middle of its screen; after a run it comes back where it was.
    if (firstShow_ && !event->spontaneous())
        CentreOnScreen(*this);
    QMainWindow::showEvent(event);
    FormShow();
}

void TPortablePlayerForm::FormShow() {
    // Rewritten on every show, before the first-show check below.
    Memo1->setPlainText(kHelpLines.join(QLatin1Char('\n')));
    if (!firstShow_)
        return;
    firstShow_ = false;
    // Only a ".lst" parameter is acted on. When it marks a show, the Start click is posted through
    // the event loop, so the player opens after this show event finishes. The click does nothing
    // if the button has been disabled in the meantime.
    if (QFileInfo(parameter_).suffix().toLower() != QLatin1String("lst"))
        return;
    // A click of its own, as the user's: it does nothing when Start is disabled meanwhile.
    if (LoadPlayList(parameter_))
        QTimer::singleShot(0, btnStart, [button = btnStart] { button->click(); });
}

void TPortablePlayerForm::closeEvent(QCloseEvent* event) {
    // Drops any pending scan results and every list entry.
    FoundFiles_.clear();
    EmptyListBox1();
    QMainWindow::closeEvent(event);
}

void TPortablePlayerForm::EmptyListBox1() {
    ListBox1->clear();
}

// ---- The list ----

void TPortablePlayerForm::FindShows(const QString& folder) {
    // Hidden and system entries are listed so that folders are walked, and names starting with "."
    // are then skipped by hand; the entries come in name order.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir()) {
            // A linked folder may lead back up the tree: it is not entered.
            if (!entry.isSymLink())
                FindShows(entry.filePath());
        } else if (entry.isFile() && IsShowFileName(entry.fileName())) {
            FoundFiles_.append(entry.filePath());
        }
    }
}

void TPortablePlayerForm::AddFoundShows(int checked) {
    // Compares whole paths while ignoring case, so "A/z.sho" sorts before "b/a.sho"; the stable
    // sort keeps equal paths in the order they were found.
    std::stable_sort(FoundFiles_.begin(), FoundFiles_.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& path : std::as_const(FoundFiles_))
        insertEntry(-1, entryText(QFileInfo(path).fileName()), {path, false}, checked > 0);
    // Cleared so that a later call does not add the same files again.
    FoundFiles_.clear();
}

void TPortablePlayerForm::insertEntry(int row, const QString& text, const TShowRecord& record, bool checked) {
    // The guard covers setCheckState, which could otherwise trigger ListBox1ClickCheck for an item
    // the user never touched.
    settingChecks_ = true;
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(kPathRole, record.Path);
    item->setData(kCheckedRole, record.Checked);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    if (row < 0)
        ListBox1->addItem(item);
    else
        ListBox1->insertItem(row, item);
    settingChecks_ = false;
}

TShowRecord TPortablePlayerForm::recordOf(int row) const {
    const QListWidgetItem* item = ListBox1->item(row);
    // A row out of range gives an empty record, with no path and no mark.
    if (!item)
        return {};
    return {item->data(kPathRole).toString(), item->data(kCheckedRole).toBool()};
}

QList<TShowRecord> TPortablePlayerForm::Records() const {
    QList<TShowRecord> records;
    for (int row = 0; row < ListBox1->count(); ++row)
        records << recordOf(row);
    return records;
}

QStringList TPortablePlayerForm::EntryTexts() const {
    QStringList texts;
    for (int row = 0; row < ListBox1->count(); ++row)
        texts << ListBox1->item(row)->text();
    return texts;
}

QList<bool> TPortablePlayerForm::CheckMarks() const {
    QList<bool> marks;
    for (int row = 0; row < ListBox1->count(); ++row)
        marks << (ListBox1->item(row)->checkState() == Qt::Checked);
    return marks;
}

// Reads the visible check state, not the play-list mark.
bool TPortablePlayerForm::anyChecked() const {
    for (int row = 0; row < ListBox1->count(); ++row)
        if (ListBox1->item(row)->checkState() == Qt::Checked)
            return true;
    return false;
}

bool TPortablePlayerForm::LoadPlayList(const QString& file) {
    TPlayList list;
    // A list that cannot be read counts as empty: nothing is added, Start ends disabled and the
    // result is false.
    if (!ReadPlayListFile(file, list))
        list = TPlayList();
    // The Loop box changes only when the list has a loop line.
    if (list.HasLoopLine)
        cbxLoopQueue->setChecked(list.Loop);
    // Start is disabled first and enabled again only by a marked entry; the check reset below
    // keeps it consistent with the visible marks.
    btnStart->setEnabled(false);

    struct TCollected {
        QString Text;
        TShowRecord Record;
    };
    QList<TCollected> collected;
    bool anyMarked = false;
    const QString root = QFileInfo(file).absolutePath();
    for (const TPlayListEntry& entry : std::as_const(list.Entries)) {
        // Rooted at the list's folder (the disc's root), separators and letter case as they come;
        // nothing for a line that names no show file there or leads off the disc.
        const QString path = ResolvePlayListFile(root, entry.Path);
        if (path.isEmpty())
            continue;
        const QString name = QFileInfo(path).fileName();
        // The listed entry of that show (found by the folder scan, perhaps elsewhere or in another
        // letter case) gives way to the play list's.
        for (int row = 0; row < ListBox1->count(); ++row) {
            // Only file names are compared, ignoring case, and only the first matching row is
            // removed for each line. For example, if the scan found "TRIP.SHO" and the list names
            // "trip.sho", the scanned row is dropped.
            if (StoredFileName(recordOf(row).Path).compare(name, Qt::CaseInsensitive) == 0) {
                delete ListBox1->takeItem(row);
                break;
            }
        }
        collected.append({entryText(name), {path, entry.Marked}});
        if (entry.Marked) {
            btnStart->setEnabled(true);
            anyMarked = true;
        }
    }
    // Inserting at rows 0, 1, 2 and so on puts the play list's shows first, in its own order,
    // ahead of whatever remains.
    for (int i = 0; i < collected.size(); ++i)
        insertEntry(i, collected[i].Text, collected[i].Record, false);
    // Every row's visible check is reset from its record, so scanned or browsed shows that were
    // checked before become unchecked and only the play list's marks remain.
    settingChecks_ = true;
    for (int row = 0; row < ListBox1->count(); ++row)
        ListBox1->item(row)->setCheckState(recordOf(row).Checked ? Qt::Checked : Qt::Unchecked);
    settingChecks_ = false;
    return anyMarked;
}

void TPortablePlayerForm::ListBox1ClickCheck() {
    btnStart->setEnabled(anyChecked());
}

void TPortablePlayerForm::ListBox1Click() {
    const int count = ListBox1->count();
    const int row = ListBox1->currentRow();
    // The up arrow is enabled only below the first row and the down arrow only above the last; for
    // example, three rows with row 2 current enable up but not down. With no current row (-1),
    // both are off.
    BtnMoveUp->setEnabled(count > 1 && row > 0);
    btnMoveDown->setEnabled(count > 1 && row >= 0 && row < count - 1);
}

void TPortablePlayerForm::exchangeEntries(int a, int b) {
    // Out-of-range or equal indices leave the list unchanged.
    if (a < 0 || b < 0 || a >= ListBox1->count() || b >= ListBox1->count() || a == b)
        return;
    // The take and insert calls could report item changes, so the guard is raised around them.
    settingChecks_ = true;
    // Taking the higher row first keeps the lower index valid. For example, with a=1 and b=2, the
    // item at 2 goes back in at 1 and the item at 1 goes back in at 2.
    QListWidgetItem* first = ListBox1->takeItem(std::max(a, b));
    QListWidgetItem* second = ListBox1->takeItem(std::min(a, b));
    ListBox1->insertItem(std::min(a, b), first);
    ListBox1->insertItem(std::max(a, b), second);
    settingChecks_ = false;
    // The selection follows the moved entry to its new row, and the arrows are then updated for
    // that row.
    ListBox1->setCurrentRow(b);
    ListBox1Click();
}

void TPortablePlayerForm::BtnMoveUpClick() {
    const int row = ListBox1->currentRow();
    exchangeEntries(row, row - 1);
}

void TPortablePlayerForm::btnMoveDownClick() {
    const int row = ListBox1->currentRow();
    exchangeEntries(row, row + 1);
}

void TPortablePlayerForm::bbBrowseClick() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Select a Slide Show");
    request.Folder = programFolder_;
    request.Filter =
        QStringLiteral("Slide Shows (*.bld *.sho);;Portable Slide Shows (*.bld);;Lumenvale Designs "
                       "(*.sho);;All Files (*)");
    QStringList files;
    // Only the first chosen file is used. A name that is not a show file is ignored without any
    // message.
    if (!DialogService().OpenFileNames(this, request, files) || files.isEmpty())
        return;
    if (!IsShowFileName(files.first()))
        return;
    // FoundFiles_ is empty at this point because AddFoundShows clears it; the browsed show is
    // added checked and Start is enabled.
    FoundFiles_.append(files.first());
    AddFoundShows(1);
    btnStart->setEnabled(true);
}

void TPortablePlayerForm::ReadPlayList1Click() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Read Play List");
    request.Folder = programFolder_;
    request.Filter = QStringLiteral("Lumenvale Play List (*.lst)");
    request.DefaultSuffix = QStringLiteral("lst");
    QStringList files;
    if (!DialogService().OpenFileNames(this, request, files) || files.isEmpty())
        return;
    // The extension test ignores case, so "LIST.LST" is accepted.
    if (QFileInfo(files.first()).suffix().compare(QLatin1String("lst"), Qt::CaseInsensitive) != 0) {
        MessageDlg(QStringLiteral("Error"), QStringLiteral("Selected file is not a Lumenvale play list."),
                   mtError, {mbOK});
        return;
    }
    // The result is not needed here, because LoadPlayList has already set Start from the marks.
    LoadPlayList(files.first());
}

void TPortablePlayerForm::AboutthisProgram1Click() {
    TAboutForm about(this);
    about.lblCurrent_Release()->setText(QStringLiteral("Portable Mini-Player"));
    about.lblCurrent_Release()->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    about.exec();
}

void TPortablePlayerForm::BitBtn2Click() {
    close();
}

// ---- The run ----

void TPortablePlayerForm::btnStartClick() {
    // Nothing is played unless some entry is actually checked.
    if (!anyChecked())
        return;
    PlayCheckedShows();
    // PlayCheckedShows hides the window for a run, so it is shown again here.
    show();
}

void TPortablePlayerForm::PlayCheckedShows() {
    struct TQueued {
        // Thumbnails is declared before Show, so the show is destroyed first. The unique_ptr keeps
        // the list's address fixed while the vector grows and moves its elements.
        std::unique_ptr<TImageList> Thumbnails;
        std::unique_ptr<TSlideShow> Show;
    };
    std::vector<TQueued> shows;
    TShowFonts fonts;
    // Copies left over from an earlier run are removed before new ones are made.
    DeleteCopiedSounds();
    // Whatever happens in the run, the copies go and the fonts are removed (in this order: the
    // shows go first, then the copies they played, then the fonts).
    struct TRunCleanup {
        // Declared after shows and fonts, so it is destroyed before them. It runs on the early
        // return and on exceptions as well as at the normal end.
        TPortablePlayerForm& form;
        std::vector<TQueued>& shows;
        TShowFonts& fonts;
        ~TRunCleanup() {
            // The shows go before their copied sounds are deleted, so no show still refers to a
            // deleted file.
            shows.clear();
            form.DeleteCopiedSounds();
            RemoveShowFonts(fonts);
        }
    } cleanup{*this, shows, fonts};

    // Rows are taken in list order, which becomes the play order.
    for (int row = 0; row < ListBox1->count(); ++row) {
        if (ListBox1->item(row)->checkState() != Qt::Checked)
            continue;
        TQueued queued{std::make_unique<TImageList>(), nullptr};
        queued.Show = std::make_unique<TSlideShow>(nullptr, queued.Thumbnails.get());
        // A show that does not load has told the user why in its own box.
        if (!queued.Show->LoadFromFile(recordOf(row).Path))
            continue;
        // Fonts from every queued show collect in one set, which is removed once by the cleanup.
        InstallShowFonts(QFileInfo(queued.Show->FileName).absolutePath(), fonts);
        // Called only for shows that loaded, so a show that fails to load gets no copy folder.
        CopyRemovableSounds(*queued.Show);
        // The Loop box repeats the queue; a show's own loop would hold the queue at that show.
        queued.Show->Loop = false;
        queued.Show->NumberSlides();
        shows.push_back(std::move(queued));
    }
    pnlCopying->hide();
    // With nothing loaded the run ends here, and the cleanup still removes the fonts.
    if (shows.empty())
        return;

    // Declared after cleanup, so the quit setting is restored before the copies and fonts are
    // removed.
    const TQuitOnCloseHold hold;
    hide();
    // The sound library is part of the program; nothing is ever loaded from a show's folder.
    Silent = false;
    // The sound system starts only when the library loads, but CloseSoundSystem below is called in
    // either case.
    if (LoadSoundLibrary(true))
        InitSoundSystem(kSoundBufferMs);
    QList<TSlideShow*> queue;
    for (const TQueued& queued : shows)
        queue << queued.Show.get();
    {
        // The player lives in its own block, so it is destroyed before the sound system is closed.
        TSlidePrepForm player({.StartIndex = 0,
                               .RepeatQueue = cbxLoopQueue->isChecked(),
                               .Archive = nullptr,
                               .ScreenSaver = false,
                               .Windowed = false,
                               .PlaySize = ScreenSize()},
                              queue, Services);
        player.HideCursor = HideMouseCursor;
        if (BeforePlay)
            BeforePlay(queue);
        // Returns when the player window closes, after the queue has ended or been stopped.
        player.ShowModal();
    }
    CloseSoundSystem();
}

QString TPortablePlayerForm::makeCopyFolder(const TSlideShow& show) {
    // With no temporary folder there is no copy folder, and the show's sounds are left where they
    // are.
    const QString temp = GetTempFolder();
    if (temp.isEmpty())
        return QString();
    QString base = QFileInfo(show.FileName).completeBaseName();
    // A base name that fails the check is replaced by "show".
    if (!IsSafeName(base))
        base = QStringLiteral("show");
    // Two queued shows of one name (each in its own folder of the disc) get folders of their own.
    for (int n = 1; n <= kMaxCopyFolders; ++n) {
        // The first try has no suffix; for base "Trip" the tries are "Trip", "Trip_2", "Trip_3"
        // and so on.
        const QString candidate = temp + (n == 1 ? base : base + QStringLiteral("_%1").arg(n));
        const QFileInfo info(candidate);
        // Names taken earlier in this run, existing entries and links are skipped; isSymLink also
        // catches a link whose target is missing, for which exists is false.
        if (CopyFolders_.contains(candidate) || info.exists() || info.isSymLink())
            continue;
        // A failed mkdir gives up at once instead of trying the next number.
        if (!QDir().mkdir(candidate))
            return QString();
        // Recorded so that DeleteCopiedSounds removes the folder later.
        CopyFolders_ << candidate;
        return candidate;
    }
    // All numbered names were taken.
    return QString();
}

void TPortablePlayerForm::repaintCopying() {
    // repaint paints at once rather than scheduling a paint, so the bar moves while the copy loop
    // runs without returning to the event loop.
    if (isVisible())
        pnlCopying->repaint();
}

void TPortablePlayerForm::CopyRemovableSounds(TSlideShow& show) {
    // The folder is made before any sounds are collected, so a show with no removable sounds still
    // gets an empty folder, which DeleteCopiedSounds later removes.
    const QString folder = makeCopyFolder(show);
    QStringList collected;
    // Tracks that do not play, empty names and repeated files are skipped; when IsRemovable is
    // unset, nothing is collected.
    const auto collect = [&](const TSlideSound& track) {
        if (track.Play_Sound && !track.FileName.isEmpty() && !collected.contains(track.FileName) &&
            IsRemovable && IsRemovable(track.FileName))
            collected << track.FileName;
    };
    for (int i = 0; i < show.Slides().Count(); ++i) {
        const TSlide* slide = show.Slides().Slide(i);
        collect(slide->TrackA);
        collect(slide->TrackB);
    }
    // The range is one more than the number of sounds and the bar starts at 1, so it is never
    // empty. With three sounds the range is 0 to 4, and it ends full at 4.
    pbCopyProgress->setRange(0, static_cast<int>(collected.size()) + 1);
    pbCopyProgress->setValue(1);
    pnlCopying->show();
    repaintCopying();
    // Without a folder the panel is shown but nothing is copied, and the tracks keep their paths.
    if (folder.isEmpty())
        return;

    // Each sound gets a copy of its own: two files of one name from different folders must not
    // end up as one copy.
    QHash<QString, QString> copies;
    QStringList names;
    for (const QString& source : std::as_const(collected)) {
        // The name comes from the show: anything but a plain file name stays inside the folder.
        QString name = StoredFileName(source);
        // A stored name that is not a bare file name becomes "sound", so a copy can never be
        // written outside the folder.
        if (!IsBareFileName(name))
            name = QStringLiteral("sound");
        const QString wanted = JoinFolderAndName(folder, name);
        QString target = wanted;
        // Clashes are found ignoring case. For example, a second "a.wav" becomes
        // NumberedFileName(wanted, 2) and a third uses 3.
        for (int n = 2; names.contains(target, Qt::CaseInsensitive); ++n)
            target = NumberedFileName(wanted, n);
        names << target;
        // Recorded before the copy is made, so a partly written file is deleted along with the
        // rest.
        CopiedFiles_ << target;
        SafeCopyFile(source, target, true);
        // A disc's files are read-only, and so would be their copies.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Keyed by the original path, which the track rewrite below matches exactly.
        copies.insert(source, target);
        pbCopyProgress->setValue(pbCopyProgress->value() + 1);
        repaintCopying();
    }
    for (int i = 0; i < show.Slides().Count(); ++i) {
        TSlide* slide = show.Slides().Slide(i);
        // Only tracks that play and whose file was copied are pointed at the copies.
        for (TSlideSound* track : {&slide->TrackA, &slide->TrackB})
            if (track->Play_Sound && copies.contains(track->FileName))
                track->FileName = copies.value(track->FileName);
    }
}

void TPortablePlayerForm::DeleteCopiedSounds() {
    // Files are removed first, because rmdir removes only empty folders. A folder that still holds
    // a file stays, but both lists are cleared either way.
    for (const QString& file : std::as_const(CopiedFiles_))
        QFile::remove(file);
    for (const QString& folder : std::as_const(CopyFolders_))
        QDir().rmdir(folder);
    CopiedFiles_.clear();
    CopyFolders_.clear();
}
