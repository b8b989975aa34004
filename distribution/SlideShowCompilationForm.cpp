// The disc-compilation dialog.

#include "distribution/SlideShowCompilationForm.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/BurnCDForm.h"
#include "distribution/CDWrite.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"
#include "widgets/DialogService.h"
#include "widgets/FormMemory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The settings section and key under which the last browse folder is kept between runs: FormCreate
// reads it, done writes it back.
const QString kProcess = QStringLiteral("PROCESS");
const QString kBrowseDir = QStringLiteral("CDC_BROWSE_DIR");
// Joined to programFolder_ by playerFile(). That path goes to the writer's kept files and to
// StageCompilationFiles when the player box is checked.
const QString kPlayerFile = QStringLiteral("lmvlpp");
// Each list item keeps its full path in this role. The shown text is shortened, so paths are
// always read back from here and never rebuilt from the text.
constexpr int kPathRole = Qt::UserRole;

// The name an item shows: the file name without its last four characters (".sho", ".ssc").
QString itemText(const QString& path) {
    const QString name = StoredFileName(path);
    // For example "Holiday.sho" gives "Holiday". A name shorter than four characters, such as
    // "ab", gives left(0), an empty string, because std::max keeps the count from going negative.
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

bool isShowFile(const QString& path) {
    // suffix() is the part after the last dot, lower-cased here. So "Trip.SHO" is accepted, and
    // "a.tar.sho" counts as "sho".
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("sho") || extension == QLatin1String("bld");
}

// The files of mask's folder and its sub-folders that match mask.
QStringList filesBelow(const QString& folder, const QString& pattern) {
    QStringList found;
    FindAndDeleteFiles(JoinFolderAndName(folder, pattern), &found, true, false, false);
    return found;
}

// The busy cursor while the disc is made.
class TCompilationBusy {
public:
    // The constructor disables the form and pushes a wait cursor. The destructor pops it and
    // re-enables the form, so every return from btnBurnClick, the early error returns included,
    // undoes both.
    explicit TCompilationBusy(QWidget* form) : form_(form) {
        form_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TCompilationBusy() {
        QApplication::restoreOverrideCursor();
        form_->setEnabled(true);
    }
    // Not copyable, so the cursor is restored and the form re-enabled exactly once per object.
    TCompilationBusy(const TCompilationBusy&) = delete;
    TCompilationBusy& operator=(const TCompilationBusy&) = delete;

private:
    // Not owned; the form outlives the object, which lives only inside one method call.
    QWidget* form_;
};

} // namespace

// ---- The dialog ----

TSlideShowCompilationForm::TSlideShowCompilationForm(QWidget* parent, const QString& programFolder)
    : QDialog(parent), programFolder_(programFolder.isEmpty() ? AppFolder() : programFolder) {
    // programFolder_ is AppFolder() when the caller passes an empty folder, as
    // RunCompilationDialog does.
    setObjectName(QStringLiteral("SlideShowCompilationForm"));
    setWindowTitle(QStringLiteral("Slide Show CD Compilation"));
    // The default asks with an input box and returns false on Cancel. btnNewClick also drops an
    // empty name.
    AskCompilationName = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("New Compilation"),
                                     QStringLiteral("Please enter a name for your compilation"),
                                     QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    // Called once for each burn, inside RunBurnForm, so each burn dialog gets a writer of its own.
    MakeWriter = [] { return TCDWrite::FromSettings(); };
    // The writer and settings are locals declared before the burn form, so both live until its
    // exec() returns. Kept gets an empty player path when the player box is unchecked.
    RunBurnForm = [this](const QString& staging, const QString& label, const QStringList& shows) {
        const std::unique_ptr<TCDWrite> writer = MakeWriter();
        // A disc image never replaces a file the disc is made from.
        writer->Kept = CompilationDiscFiles(CompilationFileName(), CurrentCompilation(),
                                            cbxIncludePlayer->isChecked() ? playerFile() : QString());
        TSettings settings;
        TBurnCDForm form(this, *writer, settings);
        form.StagingFolder = staging;
        form.ShowList = shows;
        form.SetDiscLabel(label);
        form.exec();
    };
    // buildControls must run first: FormCreate fills the widgets and calls FormMemory1, which both
    // exist only after it.
    buildControls();
    FormCreate();
}

TSlideShowCompilationForm::~TSlideShowCompilationForm() = default;

QString TSlideShowCompilationForm::ShowsFolder() {
    return GetMyDocumentsFolder() + QStringLiteral("/My Slide Shows");
}

// Grid rows: 0 holds the combo and New across three columns; 1 the list labels; 2 the included
// list, the move buttons (column 1) and the available list; 3 the check boxes; 4 the bottom
// buttons.
void TSlideShowCompilationForm::buildControls() {
    auto* layout = new QGridLayout(this);
    auto* compilationLabel = new QLabel(QStringLiteral("&Compilation"), this);
    cbCompilations = new QComboBox(this);
    cbCompilations->setObjectName(QStringLiteral("cbCompilations"));
    compilationLabel->setBuddy(cbCompilations);
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    auto* top = new QHBoxLayout;
    top->addWidget(compilationLabel);
    top->addWidget(cbCompilations, 1);
    top->addWidget(btnNew);
    layout->addLayout(top, 0, 0, 1, 3);

    auto* includedLabel = new QLabel(QStringLiteral("&Included Shows"), this);
    lbIncluded = new QListWidget(this);
    lbIncluded->setObjectName(QStringLiteral("lbIncluded"));
    lbIncluded->setSelectionMode(QAbstractItemView::ExtendedSelection);
    includedLabel->setBuddy(lbIncluded);
    auto* availableLabel = new QLabel(QStringLiteral("&Available Shows"), this);
    lbAvailable = new QListWidget(this);
    lbAvailable->setObjectName(QStringLiteral("lbAvailable"));
    lbAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    availableLabel->setBuddy(lbAvailable);
    // Both lists only start drags, so Qt's own drop handling never runs. Drops reach eventFilter
    // instead, which is installed on the viewports because an item view delivers drag events to
    // its viewport.
    for (QListWidget* list : {lbIncluded, lbAvailable}) {
        list->setDragEnabled(true);
        list->setDragDropMode(QAbstractItemView::DragOnly);
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }
    layout->addWidget(includedLabel, 1, 0);
    layout->addWidget(availableLabel, 1, 2);
    layout->addWidget(lbIncluded, 2, 0);
    layout->addWidget(lbAvailable, 2, 2);

    auto* middle = new QVBoxLayout;
    btnAddOne = new QPushButton(QStringLiteral("<"), this);
    btnAddAll = new QPushButton(QStringLiteral("<<"), this);
    btnDelete = new QPushButton(QStringLiteral(">"), this);
    btnUp = new QPushButton(this);
    btnDown = new QPushButton(this);
    btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnAddOne->setObjectName(QStringLiteral("btnAddOne"));
    btnAddAll->setObjectName(QStringLiteral("btnAddAll"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown->setObjectName(QStringLiteral("btnDown"));
    // The move buttons start disabled and the selection handlers enable them. autoDefault is off
    // so that Enter reaches btnSave, the default button.
    for (QPushButton* button : {btnAddOne, btnAddAll, btnDelete, btnUp, btnDown}) {
        button->setEnabled(false);
        button->setAutoDefault(false);
        middle->addWidget(button);
    }
    middle->addStretch();
    layout->addLayout(middle, 2, 1);

    cbxIncludePlayer = new QCheckBox(QStringLiteral("&Include Portable Player"), this);
    cbxIncludePlayer->setObjectName(QStringLiteral("cbxIncludePlayer"));
    cbxIncludePlayer->setChecked(true);
    cbxLoop = new QCheckBox(QStringLiteral("&Loop"), this);
    cbxLoop->setObjectName(QStringLiteral("cbxLoop"));
    layout->addWidget(cbxIncludePlayer, 3, 0);
    layout->addWidget(cbxLoop, 3, 2);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Browse..."), this);
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnBurn = new QPushButton(QStringLiteral("&Burn CD"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnBurn->setObjectName(QStringLiteral("btnBurn"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    btnSave->setDefault(true);
    // Save and Burn stay disabled until the included list holds at least one show
    // (setSaveBurnFromIncluded).
    btnSave->setEnabled(false);
    btnBurn->setEnabled(false);
    for (QPushButton* button : {Button1, btnSave, btnBurn, BitBtn2})
        buttons->addWidget(button);
    layout->addLayout(buttons, 4, 0, 1, 3);

    // activated fires only on a user's choice, never on setCurrentIndex. That is why FormCreate
    // and btnNewClick load the lists themselves.
    connect(cbCompilations, &QComboBox::activated, this, &TSlideShowCompilationForm::cbCompilationsChange);
    connect(btnNew, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnNewClick);
    connect(lbAvailable, &QListWidget::itemSelectionChanged, this,
            &TSlideShowCompilationForm::lbAvailableClick);
    connect(lbIncluded, &QListWidget::itemSelectionChanged, this,
            &TSlideShowCompilationForm::lbIncludedClick);
    connect(btnAddOne, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnAddOneClick);
    connect(btnAddAll, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnAddAllClick);
    connect(btnDelete, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnDeleteClick);
    connect(btnUp, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnDownClick);
    connect(Button1, &QPushButton::clicked, this, &TSlideShowCompilationForm::Button1Click);
    connect(btnSave, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnSaveClick);
    connect(btnBurn, &QPushButton::clicked, this, &TSlideShowCompilationForm::btnBurnClick);
    // Cancel goes through reject to done, which stores the browse folder.
    connect(BitBtn2, &QPushButton::clicked, this, &TSlideShowCompilationForm::reject);

    FormMemory1 = new TFormMemory(this);
}

void TSlideShowCompilationForm::FormCreate() {
    // The combo stays sorted, and a second compilation file with the same shown name, whatever its
    // case, is dropped.
    for (const QString& file : filesBelow(ShowsFolder(), QStringLiteral("*.ssc")))
        AddShowItem(cbCompilations, file);
    if (cbCompilations->count() > 0) {
        cbCompilations->setCurrentIndex(0);
        cbCompilationsChange();
        // cbCompilationsChange leaves Save and Burn alone, so they are set here from what was
        // loaded.
        setSaveBurnFromIncluded();
    } else {
        // With no compilation, the available list still shows every show, but the add buttons stay
        // off (lbAvailableClick).
        fillAvailable();
    }
    // Falls back to ShowsFolder() when nothing has been stored yet.
    browseFolder_ = TSettings().RegReadString(kProcess, kBrowseDir, ShowsFolder());
    FormMemory1->Loaded();
}

void TSlideShowCompilationForm::done(int result) {
    // Every close that passes through done, Cancel included, stores the folder last browsed from.
    TSettings().RegWriteString(kProcess, kBrowseDir, browseFolder_);
    QDialog::done(result);
}

QString TSlideShowCompilationForm::playerFile() const {
    return JoinFolderAndName(programFolder_, kPlayerFile);
}

// Returns the row of the new item, or -1 when the name is taken. Example: items "Alpha" and
// "Gamma", adding "beta": "Alpha" sorts before it, "Gamma" after, so it goes in at row 1.
int TSlideShowCompilationForm::AddShowItem(QComboBox* list, const QString& path) {
    const QString text = itemText(path);
    if (list->findText(text, Qt::MatchFixedString) >= 0) // MatchFixedString ignores letter case
        return -1;
    // A sorted list: the new item goes before the first that sorts after it.
    int index = 0;
    while (index < list->count() && QString::compare(list->itemText(index), text, Qt::CaseInsensitive) <= 0)
        ++index;
    // The path becomes the item's data, which CompilationFileName reads back.
    list->insertItem(index, text, path);
    return index;
}

// Always appends at the end, with no duplicate check, and returns the new row. Only items of the
// included list get a check box.
int TSlideShowCompilationForm::AddShowItem(QListWidget* list, const QString& path, bool marked) {
    auto* item = new QListWidgetItem(itemText(path));
    item->setData(kPathRole, path);
    // The list's hint over an item is its full path.
    item->setToolTip(path);
    if (list == lbIncluded) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
    }
    list->addItem(item);
    return list->count() - 1;
}

QString TSlideShowCompilationForm::CompilationFileName() const {
    const int index = cbCompilations->currentIndex();
    // currentIndex is -1 when the combo is empty, which gives the empty name.
    return index < 0 ? QString() : cbCompilations->itemData(index).toString();
}

TCompilation TSlideShowCompilationForm::CurrentCompilation() const {
    TCompilation compilation;
    compilation.Loop = cbxLoop->isChecked();
    for (int i = 0; i < lbIncluded->count(); ++i) {
        const QListWidgetItem* item = lbIncluded->item(i);
        // Items keep the included list's order; Marked comes from each check box.
        compilation.Items.append({item->data(kPathRole).toString(), item->checkState() == Qt::Checked});
    }
    return compilation;
}

QStringList TSlideShowCompilationForm::IncludedPaths() const {
    QStringList paths;
    for (int i = 0; i < lbIncluded->count(); ++i)
        paths.append(lbIncluded->item(i)->data(kPathRole).toString());
    return paths;
}

QStringList TSlideShowCompilationForm::AvailablePaths() const {
    QStringList paths;
    for (int i = 0; i < lbAvailable->count(); ++i)
        paths.append(lbAvailable->item(i)->data(kPathRole).toString());
    return paths;
}

// The shows of "My Slide Shows" that the compilation does not hold already: a show is in one of
// the two lists, never in both.
void TSlideShowCompilationForm::fillAvailable() {
    // Paths are compared in absolute form, so two spellings of the same file count as one show.
    lbAvailable->clear();
    QSet<QString> included;
    for (const QString& path : IncludedPaths())
        included.insert(QFileInfo(path).absoluteFilePath());
    // The ".sho" files come first, then the ".bld" files, each in the order filesBelow returns
    // them; nothing is sorted here.
    for (const char* pattern : {"*.sho", "*.bld"}) {
        for (const QString& file : filesBelow(ShowsFolder(), QLatin1String(pattern)))
            if (!included.contains(QFileInfo(file).absoluteFilePath()))
                AddShowItem(lbAvailable, file, false);
    }
}

void TSlideShowCompilationForm::setSaveBurnFromIncluded() {
    const bool any = lbIncluded->count() > 0;
    btnSave->setEnabled(any);
    btnBurn->setEnabled(any);
}

void TSlideShowCompilationForm::cbCompilationsChange() {
    // Loop is cleared and the list emptied first, so a failed read leaves an empty, unlooped
    // compilation.
    cbxLoop->setChecked(false);
    lbIncluded->clear();
    TCompilation compilation;
    // An unreadable file leaves the list empty, without a message.
    if (ReadCompilationFile(CompilationFileName(), compilation)) {
        cbxLoop->setChecked(compilation.Loop);
        for (const TCompilationItem& item : compilation.Items)
            AddShowItem(lbIncluded, item.Path, item.Marked);
    }
    // Filled after the included list so that it leaves out the shows just loaded.
    fillAvailable();
}

void TSlideShowCompilationForm::btnNewClick() {
    QString name;
    if (!AskCompilationName(name) || name.isEmpty())
        return;
    // Names are compared with the shown items without regard to case, so "Trip" clashes with
    // "trip".
    if (cbCompilations->findText(name, Qt::MatchFixedString) >= 0) {
        MessageDlg(QStringLiteral("Duplicate name"), QStringLiteral("That name is in use."), mtError, {mbOK});
        return;
    }
    // The name becomes a file name in the shows folder: it must be one name, nothing more.
    if (!IsBareFileName(name)) {
        MessageDlg(QStringLiteral("Error"),
                   QStringLiteral(
                       "\"%1\" cannot be the name of a compilation: it may not hold \"/\" or \"\\\" or be "
                       "\".\" or \"..\".")
                       .arg(name),
                   mtError, {mbOK});
        return;
    }
    // The path is ShowsFolder()/name.ssc, whose shown text is name itself. The duplicate check
    // above has passed, so the returned index is a real row.
    const int index =
        AddShowItem(cbCompilations, ShowsFolder() + QLatin1Char('/') + name + QStringLiteral(".ssc"));
    cbCompilations->setCurrentIndex(index);
    // A new compilation starts empty and is written only by Save, so Save and Burn stay off until
    // a show is added.
    lbIncluded->clear();
    fillAvailable();
    btnSave->setEnabled(false);
    btnBurn->setEnabled(false);
}

// Without a compilation there is nothing to add shows to, so both add buttons stay off.
void TSlideShowCompilationForm::lbAvailableClick() {
    if (cbCompilations->count() == 0) {
        btnAddOne->setEnabled(false);
        btnAddAll->setEnabled(false);
        return;
    }
    btnAddOne->setEnabled(!lbAvailable->selectedItems().isEmpty());
    btnAddAll->setEnabled(lbAvailable->count() > 0);
}

void TSlideShowCompilationForm::lbIncludedClick() {
    const int count = lbIncluded->count();
    const int index = lbIncluded->currentRow();
    btnDelete->setEnabled(count > 0);
    // Up needs a current row after the first; Down needs one before the last. Example: three items
    // with row 2 current give Up on and Down off; currentRow is -1 when none is current.
    btnUp->setEnabled(count >= 2 && index > 0);
    btnDown->setEnabled(count >= 2 && index >= 0 && index < count - 1);
}

void TSlideShowCompilationForm::moveAvailable(bool selectedOnly) {
    // Walking from the end keeps takeItem from shifting rows not yet visited. The moved shows
    // therefore arrive reversed: available A, B, C all moved become included C, B, A.
    for (int i = lbAvailable->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = lbAvailable->item(i);
        if (selectedOnly && !item->isSelected())
            continue;
        // A show that joins the compilation starts marked.
        AddShowItem(lbIncluded, item->data(kPathRole).toString(), true);
        // takeItem only detaches the item, so it is deleted here.
        delete lbAvailable->takeItem(i);
    }
    // Add One stays on while any show remains, even with none selected.
    btnAddOne->setEnabled(lbAvailable->count() > 0);
    btnAddAll->setEnabled(lbAvailable->count() > 0);
    setSaveBurnFromIncluded();
    lbIncludedClick();
}

void TSlideShowCompilationForm::btnAddOneClick() {
    moveAvailable(true);
}

void TSlideShowCompilationForm::btnAddAllClick() {
    moveAvailable(false);
}

void TSlideShowCompilationForm::btnDeleteClick() {
    // Walks from the end for the same reason as moveAvailable; each removed show goes back to the
    // end of the available list, unmarked.
    for (int i = lbIncluded->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = lbIncluded->item(i);
        if (!item->isSelected())
            continue;
        AddShowItem(lbAvailable, item->data(kPathRole).toString(), false);
        delete lbIncluded->takeItem(i);
        // When a single show is left, it is checked, so a one-show compilation always has its show
        // marked.
        if (lbIncluded->count() == 1)
            lbIncluded->item(0)->setCheckState(Qt::Checked);
    }
    btnDelete->setEnabled(lbIncluded->count() > 0);
    setSaveBurnFromIncluded();
    lbIncludedClick();
}

void TSlideShowCompilationForm::exchangeIncluded(int offset) {
    const int index = lbIncluded->currentRow();
    const int other = index + offset;
    if (index < 0 || other < 0 || other >= lbIncluded->count())
        return;
    // Taking and re-inserting moves the item itself, with its path and check state. setCurrentRow
    // keeps it current, so repeated clicks keep moving the same show.
    QListWidgetItem* item = lbIncluded->takeItem(index);
    lbIncluded->insertItem(other, item);
    lbIncluded->setCurrentRow(other);
    lbIncludedClick();
}

void TSlideShowCompilationForm::btnUpClick() {
    exchangeIncluded(-1);
}

void TSlideShowCompilationForm::btnDownClick() {
    exchangeIncluded(1);
}

bool TSlideShowCompilationForm::addDroppedShow(const QString& path) {
    if (!isShowFile(path))
        return false;
    AddShowItem(lbIncluded, path, true);
    // A show of "My Slide Shows" leaves the available list as it joins the compilation.
    const QString added = QFileInfo(path).absoluteFilePath();
    for (int i = lbAvailable->count() - 1; i >= 0; --i)
        if (QFileInfo(lbAvailable->item(i)->data(kPathRole).toString()).absoluteFilePath() == added)
            delete lbAvailable->takeItem(i);
    return true;
}

void TSlideShowCompilationForm::DragDropFiles1ProcessDropped(const QStringList& files) {
    // Dropped files are ignored while no compilation is selected.
    if (cbCompilations->count() == 0 || cbCompilations->currentIndex() < 0)
        return;
    for (const QString& file : files)
        addDroppedShow(file);
    setSaveBurnFromIncluded();
}

void TSlideShowCompilationForm::Button1Click() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open");
    request.Folder = browseFolder_;
    request.Filter = QStringLiteral("Slide Shows (*.sho *.bld)");
    QStringList files;
    // Returns when the file dialog is cancelled.
    if (!DialogService().OpenFileNames(this, request, files))
        return;
    for (const QString& file : files) {
        // The browse folder follows the last accepted show file; files of other types leave it as
        // it was.
        if (addDroppedShow(file))
            browseFolder_ = QFileInfo(file).absolutePath();
    }
    setSaveBurnFromIncluded();
}

void TSlideShowCompilationForm::btnSaveClick() {
    const QString fileName = CompilationFileName();
    // Shows browsed for before any compilation was made have no file to go to yet.
    if (fileName.isEmpty()) {
        MessageDlg(QStringLiteral("Save"),
                   QStringLiteral("Please name the compilation with New before saving it."), mtInformation,
                   {mbOK});
        return;
    }
    // Makes the shows folder when it does not yet exist, as for the first compilation made with
    // New.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QString error;
    if (!WriteCompilationFile(fileName, CurrentCompilation(), &error))
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The compilation could not be saved: ") + error);
}

void TSlideShowCompilationForm::btnBurnClick() {
    // Declared first so that the form stays disabled, with the wait cursor, until this method
    // returns on any path.
    const TCompilationBusy busy(this);
    // The work folder stays in scope until RunBurnForm has returned, so the staging path taken
    // from it remains in use through the burn.
    TWorkFolder folder;
    const QString staging = TakeCompilationStaging(folder);
    if (staging.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The private temporary folder could not be made."));
        return;
    }
    const TCompilation compilation = CurrentCompilation();
    // A disc without the player or the play list it names is not burned; the boxes told why.
    if (!StageCompilationFiles(staging, compilation, cbxIncludePlayer->isChecked(), playerFile()))
        return;
    // The disc label is the compilation's shown name, i.e. its file name without ".ssc".
    RunBurnForm(staging, cbCompilations->currentText(), IncludedPaths());
}

bool TSlideShowCompilationForm::eventFilter(QObject* watched, QEvent* event) {
    const bool included = watched == lbIncluded->viewport();
    const bool available = watched == lbAvailable->viewport();
    // Only drag events on the two list viewports are handled here; anything else goes to QDialog.
    if (!included && !available)
        return QDialog::eventFilter(watched, event);
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
        event->type() != QEvent::Drop)
        return QDialog::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QObject* source = drop->source();
    // Accepted: a drag from the available list onto the included one (only with a compilation
    // selected), a drag from the included list onto the available one, and URLs dropped on the
    // included list from outside the program, where source() is null. A drag within one list is
    // refused, so items are not reordered by dragging.
    const bool fromOther =
        included ? source == lbAvailable && cbCompilations->currentIndex() >= 0 : source == lbIncluded;
    const bool fromShell = included && !source && drop->mimeData()->hasUrls();
    if (!fromOther && !fromShell) {
        // Returning true consumes the event, so the list's own drag handling never runs.
        drop->ignore();
        return true;
    }
    // Enter and Move are accepted too, so the cursor shows that a drop is allowed; only Drop acts.
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        if (fromShell) {
            QStringList files;
            // URLs that are not local files are skipped.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    files.append(url.toLocalFile());
            DragDropFiles1ProcessDropped(files);
        } else if (included) {
            // A drag moves the selected items, so dropping them acts like the matching button: the
            // selected available shows join the compilation, or the selected included shows leave
            // it.
            btnAddOneClick();
        } else {
            btnDeleteClick();
        }
    }
    return true;
}

int RunCompilationDialog(QWidget* parent) {
    // The form lives on the stack for the modal run, with the player taken from the program's own
    // folder; exec's result is returned.
    TSlideShowCompilationForm form(parent);
    return form.exec();
}
