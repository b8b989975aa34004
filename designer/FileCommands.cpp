// The main window's file commands: Open and the Reopen list, Save and Save As (a design show
// ".sho" or a portable show ".bld" gathered with its media), Close, Exit, and the save question
// they all ask first.
//
// Opening reads and checks the whole file before the open show is let go, so a file that does
// not load leaves the open show, its name and its changes as they were. Saving writes through a
// temporary file beside the target (the show writer), so a failed save leaves the file on disc as
// it was and the show still marked as changed.

#include "designer/SlideshowDesign.h"

#include "base/FilePaths.h"
#include "base/ProgramTitle.h"
#include "designer/MRUFileList.h"
#include "designer/ShowRecovery.h"
#include "distribution/GatherThread.h"
#include "model/LMVL_Common.h"
#include "platform/App_Common.h"
#include "showfile/ShowFile.h"
#include "widgets/DialogService.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include <cstdio>
#include <utility>

namespace {

const QString kOpenFilter = QStringLiteral("All Slideshow Files (*.sho *.bld);;Local Slideshow Files "
                                           "(*.sho);;Portable Slideshow Files (*.bld)");
const QString kSaveFilter = QStringLiteral("Local Slide Shows (*.sho);;Portable Slide Shows (*.bld)");

// Holds back the grid's change notices and repaints while it lives.
class TGridChangesHeld {
public:
    explicit TGridChangesHeld(TListDrawGrid& grid)
        : grid_(grid), onChange_(std::exchange(grid.OnChange, {})) {
        grid_.Items().LockRepaint();
    }
    ~TGridChangesHeld() {
        grid_.OnChange = std::move(onChange_);
        grid_.Items().UnlockRepaint();
    }
    TGridChangesHeld(const TGridChangesHeld&) = delete;
    TGridChangesHeld& operator=(const TGridChangesHeld&) = delete;

private:
    TListDrawGrid& grid_;
    TListDrawGrid::TNotifyEvent onChange_;
};

bool isPortableName(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("bld");
}

QString withoutSuffix(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
}

// Reads and checks a whole show file into parsed, touching no document. Failures are told as the
// show loader tells them.
bool readShow(const QString& fileName, TParsedShow& parsed) {
    const TShowFileResult result = ReadParsedShow(fileName, TShowScreen::Current(), parsed);
    if (result.Ok())
        return true;
    TMsgDlgType type = mtError;
    if (result.Status == TShowFileStatus::NotAShowFile) {
        QApplication::beep();
        type = mtWarning;
    }
    MessageDlg(result.Caption(), result.Text, type, {mbOK});
    return false;
}

// The folder a save dialog starts in: folder itself, unless it is one of the system's own
// folders (a save refused in /proc would reopen the dialog there, and listing such a folder can
// block on its device files); then fallback, unless that is one too; else the user's pictures.
QString saveDialogFolder(const QString& folder, const QString& fallback) {
    if (!IsSystemFolder(folder))
        return folder;
    if (!fallback.isEmpty() && !IsSystemFolder(fallback))
        return fallback;
    return GetMyPicturesFolder();
}

} // namespace

void TSlideshowDesignForm::connectFileCommands() {
    const struct {
        const char* name;
        void (TSlideshowDesignForm::*handler)();
    } items[] = {
        {"Open1", &TSlideshowDesignForm::Open1Click},
        {"Save1", &TSlideshowDesignForm::Save1Click},
        {"SaveAs1", &TSlideshowDesignForm::SaveAs1Click},
        {"Close1", &TSlideshowDesignForm::Close1Click},
    };
    for (const auto& item : items)
        connect(findChild<QAction*>(QLatin1String(item.name)), &QAction::triggered, this, item.handler);
    connect(findChild<QToolButton*>(QStringLiteral("btnOpen")), &QToolButton::clicked, this,
            &TSlideshowDesignForm::Open1Click);
    connect(findChild<QToolButton*>(QStringLiteral("btnSave")), &QToolButton::clicked, this,
            &TSlideshowDesignForm::Save1Click);

    dfsMRUFileList1 = new TMRUFileList(services_.Settings, this);
    dfsMRUFileList1->AttachToMenu(findChild<QMenu*>(QStringLiteral("File1")),
                                  findChild<QAction*>(QStringLiteral("StyleSheet1")));
    dfsMRUFileList1->OnMRUItemClick = [this](const QString& fileName) {
        dfsMRUFileList1MRUItemClick(fileName);
    };
}

// ---- The save question ----

TModalResult TSlideshowDesignForm::QuerySaveChanges(bool withCancel) {
    if (!Show || Show->Slides().Count() == 0 || !Show->Modified)
        return mrNo;
    QList<TMsgDlgBtn> buttons{mbYes, mbNo};
    if (withCancel)
        buttons.append(mbCancel);
    const TModalResult answer =
        MessageDlg(QStringLiteral("Confirm"), QStringLiteral("Do you want to save your slideshow changes?"),
                   mtConfirmation, buttons, mbYes);
    if (answer == mrNo)
        dropRecoveredFile();
    if (answer != mrYes)
        return answer;
    Save1Click();
    return SaveSucceeded ? mrYes : mrCancel;
}

// ---- Opening and closing ----

void TSlideshowDesignForm::Open1Click() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open a Slide Show Control File");
    request.Filter = kOpenFilter;
    if (Show)
        request.Folder = QFileInfo(Show->FileName).absolutePath();
    QStringList files;
    if (!DialogService().OpenFileNames(this, request, files) || files.isEmpty())
        return;
    OpenShowFile(files.constFirst());
    LayoutThumbnailGrid();
}

void TSlideshowDesignForm::dfsMRUFileList1MRUItemClick(const QString& fileName) {
    OpenShowFile(fileName);
}

void TSlideshowDesignForm::OpenShowFile(const QString& fileName) {
    if (QuerySaveChanges(true) == mrCancel)
        return;
    TParsedShow parsed;
    if (!readShow(fileName, parsed))
        return;
    installShow(parsed, fileName);
    dfsMRUFileList1->AddItem(Show->FileName);
    UpdateControlStates();
}

void TSlideshowDesignForm::installShow(TParsedShow& parsed, const QString& fileName) {
    freeShow();
    SetStatusText(QString());
    newShow();
    // The number this new show drew belongs to new, unnamed shows only.
    TSlideShow::GiveBackShowNumber();
    {
        // The grid tells of every slide it takes, and the window's rules would look at the
        // selection for each of thousands: they run once, for the whole show.
        const TGridChangesHeld held(*ImageListBox);
        InstallParsedShow(parsed, *Show, fileName);
    }
    ImageListBoxChange();
    setWindowTitle(QFileInfo(Show->FileName).fileName() + QStringLiteral("[*] - ") + kProgramTitle);
    LayoutThumbnailGrid();
    Show->Modified = false;
}

// The grid goes back to its start and does not repaint while the show's slides leave its list.
void TSlideshowDesignForm::freeShow() {
    recoveredFile_.clear();
    ImageListBox->SetTopRow(0);
    ImageListBox->SetLeftCol(0);
    ImageListBox->Items().LockRepaint();
    Show.reset();
    ImageListBox->Items().UnlockRepaint();
}

void TSlideshowDesignForm::Close1Click() {
    if (QuerySaveChanges(true) == mrCancel)
        return;
    freeShow();
    SetStatusText(QString());
    setWindowTitle(QStringLiteral("[*]") + kProgramTitle);
    newShow();
    UpdateCaption();
    UpdateControlStates();
    ImageListBoxChange();
}

void TSlideshowDesignForm::Exit1Click() {
    close();
}

// ---- Saving ----

// A failed portable preparation does not stop the save of a show that has a name already.
void TSlideshowDesignForm::Save1Click() {
    if (!Show)
        return;
    if (!Show->Saved) {
        SaveAs1Click();
        return;
    }
    CheckBuild(Show->FileName);
    SaveSucceeded = false;
    if (!Show->SaveToFile(isPortableName(Show->FileName), false))
        return;
    dropRecoveredFile();
    UpdateCaption();
    SaveSucceeded = true;
    dfsMRUFileList1->AddItem(Show->FileName);
}

// Asks again after a name on an optical disc, a refused portable folder or a failed write; a
// show saved nowhere keeps the name it had.
void TSlideshowDesignForm::SaveAs1Click() {
    if (!Show)
        return;
    SaveSucceeded = false;
    const QString previousName = Show->FileName;
    const QString proposed = withoutSuffix(Show->FileName) + QStringLiteral(".sho");
    const QString showFolder = saveDialogFolder(QFileInfo(proposed).absolutePath(), QString());
    if (showFolder == QFileInfo(proposed).absolutePath())
        QDir().mkdir(showFolder);

    TFileDialogRequest request;
    request.Title = QStringLiteral("Save the Slide Show Control File");
    request.Filter = kSaveFilter;
    request.DefaultSuffix = QStringLiteral("sho");
    request.Folder = showFolder;
    request.FileName = QFileInfo(withoutSuffix(proposed.trimmed())).fileName();
    for (;;) {
        QString name;
        if (!DialogService().SaveFileName(this, request, name) || name.isEmpty()) {
            Show->FileName = previousName;
            return;
        }
        request.Folder = saveDialogFolder(QFileInfo(name).absolutePath(), showFolder);
        request.FileName = QFileInfo(name).fileName();
        if (RefuseCDTarget(name) || !CheckBuild(name))
            continue;
        Show->FileName = name;
        if (!Show->SaveToFile(isPortableName(name), false))
            continue;
        dropRecoveredFile();
        dfsMRUFileList1->AddItem(Show->FileName);
        UpdateCaption();
        SaveSucceeded = true;
        return;
    }
}

// A portable show is written into a folder of its own together with its media: the folder is
// emptied when the user wants that (the show's own media there are kept), then the show's
// pictures, textures and sounds are copied in and the show is pointed at the copies.
bool TSlideshowDesignForm::CheckBuild(const QString& fileName) {
    if (!isPortableName(fileName))
        return true;
    if (!Show->EmptyTargetFolder(fileName))
        return false;
    Show->FileName = fileName;
    const auto gathering = GatherShowFiles(*Show, QFileInfo(fileName).absolutePath(), false, false, false,
                                           nullptr, nullptr, false, true, {}, true);
    const TGatherResult result = gathering->Result();
    if (result.Status != TGatherStatus::Failed)
        return true;
    if (!result.Error.isEmpty())
        ErrorBox(QStringLiteral("Error"), result.Error);
    return false;
}

// ---- Work kept when the program is ended from outside ----

QString TSlideshowDesignForm::recoveryFolder() const {
    return services_.RecoveryFolder.isEmpty() ? DefaultRecoveryFolder() : services_.RecoveryFolder;
}

bool TSlideshowDesignForm::KeepUnsavedWork() {
    if (!Show || Show->Slides().Count() == 0 || !Show->Modified)
        return true;
    QString error;
    const QString kept = WriteRecoveryFile(*Show, recoveryFolder(), error);
    if (kept.isEmpty()) {
        std::fprintf(stderr, "lvmaker: the unsaved changes to %s could not be kept: %s\n",
                     qPrintable(Show->FileName), qPrintable(error));
        return false;
    }
    std::fprintf(stderr, "lvmaker: the unsaved changes to %s were kept in %s\n", qPrintable(Show->FileName),
                 qPrintable(kept));
    // A show opened from a recovered file has its newest state in the new file.
    if (!recoveredFile_.isEmpty() && recoveredFile_ != kept)
        QFile::remove(recoveredFile_);
    recoveredFile_ = kept;
    return true;
}

void TSlideshowDesignForm::offerRecoveredWork() {
    const QStringList files = RecoveredShowFiles(recoveryFolder());
    if (files.isEmpty())
        return;
    QString text = QStringLiteral("Lumenvale was ended before your slideshow changes were saved. They were "
                                  "kept in\r") +
                   QDir::toNativeSeparators(files.constFirst()) +
                   QStringLiteral("\r\rDo you want to open them now? (No leaves the file where it is.)");
    if (files.size() > 1)
        text += QStringLiteral("\r\r%1 more recovered slideshows are in %2.")
                    .arg(files.size() - 1)
                    .arg(QDir::toNativeSeparators(recoveryFolder()));
    if (MessageDlg(QStringLiteral("Recovered Slideshow"), text, mtConfirmation, {mbYes, mbNo}, mbYes) ==
        mrYes)
        OpenRecoveredShow(files.constFirst());
}

void TSlideshowDesignForm::OpenRecoveredShow(const QString& fileName) {
    if (QuerySaveChanges(true) == mrCancel)
        return;
    TParsedShow parsed;
    if (!readShow(fileName, parsed))
        return;
    installShow(parsed, fileName);
    // A new name beside the new shows, so that Save asks where the show goes.
    Show->FileName =
        GetMyDocumentsFolder() + QStringLiteral("/My Slide Shows/") + QFileInfo(fileName).fileName();
    Show->Saved = false;
    Show->Modified = true;
    recoveredFile_ = fileName;
    UpdateCaption();
    UpdateControlStates();
}

void TSlideshowDesignForm::dropRecoveredFile() {
    if (recoveredFile_.isEmpty())
        return;
    QFile::remove(recoveredFile_);
    recoveredFile_.clear();
}
