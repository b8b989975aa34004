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
#include "designer/MRUFileList.h"
#include "distribution/GatherThread.h"
#include "model/LMVL_Common.h"
#include "platform/RegularFile.h"
#include "showfile/ShowFile.h"
#include "widgets/DialogService.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

namespace {

const QString kProgramTitle = QStringLiteral("Lumenvale");
const QString kOpenFilter = QStringLiteral("All Slideshow Files (*.sho *.bld);;Local Slideshow Files "
                                           "(*.sho);;Portable Slideshow Files (*.bld)");
const QString kSaveFilter = QStringLiteral("Local Slide Shows (*.sho);;Portable Slide Shows (*.bld)");

// Files above this size are refused before they are read, as the show loader refuses them.
constexpr std::int64_t kMaxShowFileSize = std::int64_t(1) << 30;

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
    TShowFileResult result;
    QByteArray bytes;
    QString reason;
    if (!QFileInfo::exists(fileName)) {
        result = {TShowFileStatus::Missing,
                  QStringLiteral("Slide Show file ") + fileName + QStringLiteral(" cannot be found.")};
    } else if (!readRegularFile(fileName, kMaxShowFileSize, bytes, reason)) {
        result = {TShowFileStatus::CannotOpen,
                  QStringLiteral("Slide Show file %1 cannot be opened: %2.").arg(fileName, reason)};
    } else {
        result = ParseShowFile(bytes, fileName, TShowScreen::Current(), parsed);
    }
    if (result.Ok()) {
        ResolveMediaPaths(parsed);
        return true;
    }
    TMsgDlgType type = mtError;
    if (result.Status == TShowFileStatus::NotAShowFile) {
        QApplication::beep();
        type = mtWarning;
    }
    MessageDlg(result.Caption(), result.Text, type, {mbOK});
    return false;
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

    freeShow();
    SetStatusText(QString());
    newShow();
    // The number this new show drew belongs to new, unnamed shows only.
    TSlideShow::GiveBackShowNumber();
    InstallParsedShow(parsed, *Show, fileName);
    dfsMRUFileList1->AddItem(Show->FileName);
    setWindowTitle(QFileInfo(Show->FileName).fileName() + QStringLiteral("[*] - ") + kProgramTitle);
    LayoutThumbnailGrid();
    Show->Modified = false;
    UpdateControlStates();
}

// The grid goes back to its start and does not repaint while the show's slides leave its list.
void TSlideshowDesignForm::freeShow() {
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
    const QString folder = QFileInfo(proposed).absolutePath();
    QDir().mkdir(folder);

    TFileDialogRequest request;
    request.Title = QStringLiteral("Save the Slide Show Control File");
    request.Filter = kSaveFilter;
    request.DefaultSuffix = QStringLiteral("sho");
    request.Folder = folder;
    request.FileName = QFileInfo(withoutSuffix(proposed.trimmed())).fileName();
    for (;;) {
        QString name;
        if (!DialogService().SaveFileName(this, request, name) || name.isEmpty()) {
            Show->FileName = previousName;
            return;
        }
        request.Folder = QFileInfo(name).absolutePath();
        request.FileName = QFileInfo(name).fileName();
        if (RefuseCDTarget(name) || !CheckBuild(name))
            continue;
        Show->FileName = name;
        if (!Show->SaveToFile(isPortableName(name), false))
            continue;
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
