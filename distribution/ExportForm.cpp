// The export dialog and the folder and archive exports.

#include "distribution/ExportForm.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "distribution/AnfyForm.h"
#include "distribution/GatherThread.h"
#include "distribution/ZipLayout.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"
#include "player/Sound.h"
#include "widgets/DialogService.h"
#include "widgets/FormMemory.h"
#include "widgets/ProgressPanel.h"
#include "widgets/ScreenCursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSet>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include <unistd.h>

namespace {

// The files beside the program that the dialog uses, by the names the program knows them by.
const QString kPlayerFile = QStringLiteral("lmvlpp");
const QString kSfxStubFile = QStringLiteral("zipsfx.bin");
const QString kAppletFile = QStringLiteral("anfy.class");

struct TOption {
    int Code;
    const char* Text;
};

constexpr std::array<TOption, 5> kOptions{{
    {TExportForm::ecGatherToFolder, "Gather all the files into a single directory"},
    {TExportForm::ecZipArchive, "Create a Zip archive"},
    {TExportForm::ecExecutable, "Create a Free-Standing Executable"},
    {TExportForm::ecScreenSaver, "Create a Screen Saver"},
    {TExportForm::ecJavaApplet, "Convert to a Java Applet"},
}};

// Enabled states per option: 1 enabled, 0 disabled; the span box follows the self-extracting
// box (enabled when it is off) and the autoplay box the driver box (enabled when it is on).
// The window's title: the program's, then what the window does.
const QString kExportTitle = kProgramTitle + QStringLiteral(" - Export a Slide Show");

// When a control is enabled: never, always, or by the state of another box.
enum TEnable : int { Off = 0, On = 1, NotSelfExtracting = 2, DriverOn = 3, Spanning = 4 };

struct TOptionStates {
    TEnable SelfExtracting, Span, Driver, AutoPlay, LeaveFree, Fonts, Render;
    bool AutoplayAllowed;
};

constexpr std::array<TOptionStates, 5> kStates{{
    {Off, Off, On, DriverOn, Off, On, Off, true},
    {On, NotSelfExtracting, On, Off, Spanning, On, On, false},
    {Off, Off, Off, On, Off, On, On, true},
    {Off, Off, Off, Off, Off, On, On, false},
    {Off, Off, Off, Off, Off, Off, Off, false},
}};

// The help text of each option, its paragraphs in order.
const std::array<QStringList, 5>& helpParagraphs() {
    static const std::array<QStringList, 5> texts{{
        {QStringLiteral("GATHER ALL THE FILES INTO A SINGLE DIRECTORY"),
         QStringLiteral(
             "Selecting this option causes a portable show control file (a .bld file) to be produced "
             "with the name you choose. As part of the process, all image and sound files used by "
             "your show are copied to the same directory as the .bld file."),
         QStringLiteral(
             "You can package the results as you choose, and even open the .bld file and change the "
             "show's design. It's up to you!"),
         QStringLiteral(
             "You can elect to include the Slide Show Driver. This gives you the equivalent of "
             "creating a Zip archive with the Slide Show Driver, only already unzipped. You might use "
             "this option to put your show on a CD to be played on another computer, without "
             "worrying about available hard drive space."),
         QStringLiteral(
             "To make a CD play the show as soon as the user loads it into the drive, check the "
             "\"Prepare for an Autoplay CD\" box, and the export process will write an appropriate "
             "autorun.inf file which you can copy to the CD's root directory with the other exported "
             "files. But the easiest way is to create a CD compilation from the slideshow design "
             "window.")},
        {QStringLiteral("CREATE A ZIP ARCHIVE"),
         QStringLiteral(
             "This option lets you create an archive of all the files used by your slide show, "
             "including portable show control file (a .bld file) which will let you play the show at "
             "another site."),
         QStringLiteral(
             "You can make the archive self-extracting, or leave it as a ZIP file which will require "
             "an unzipping program such as unzip or the file manager. If you don't make the file "
             "self-extracting, you can opt to have the archive span several diskettes if necessary."),
         QStringLiteral("You may choose to include the Lumenvale Portable Player (lmvlpp) in the archive, "
                        "which let you play the show on a machine where Lumenvale is not installed. "),
         QStringLiteral(
             "If you put the archive on diskettes, you may elect to leave some free space on the "
             "first diskette for whatever purpose you see fit. Just specify the amount in the edit "
             "box.")},
        {QStringLiteral("CREATE A FREESTANDING EXECUTABLE"),
         QStringLiteral("This option lets you create an executable program that will run your show. "),
         QStringLiteral(
             "The image and sounds in your show are packed into the  executable, and unpacked into a "
             "temporary directory on the hard drive as needed. They're cleaned up after the show "
             "ends."),
         QStringLiteral(
             "This is a good choice as long as the target machine has enough available disk space."),
         QStringLiteral(
             "If you want to put the show on a CD, and want to make a CD play the show as soon as the "
             "user loads it into the drive, check the \"Prepare for an Autoplay CD\" box. Lumenvale "
             "will write an appropriate autorun.inf file which you can copy to the CD's root "
             "directory with the executable file.")},
        {QStringLiteral("CREATE A SCREEN SAVER"),
         QStringLiteral(
             "This option turns your show into a screen saver which you can configure and install. ")},
        {QStringLiteral("CONVERT TO A JAVA APPLET"),
         QString::fromUtf8(
             "This option prepares your slides for use with the Anfy\u00AE slide show applets by "
             "converting the slides to JPEG format, and writing them to a single directory. The "
             "Java files needed to run the selected applet are also copied, and an HTML page is "
             "created there to run it."),
         QString::fromUtf8(
             "Although the transitions are random, and don't reflect the transitions in Lumenvale, "
             "they are truly spectacular, and will let you share your show over the Internet with "
             "anyone using a Java\u00AE enabled browser."),
         QStringLiteral(
             "You can also select one sound file from your show to add as a background sound for the "
             "generated HTML page.")},
    }};
    return texts;
}

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The files a slide brings into an archive, as the style sheet shows the slide: its picture and
// texture to pictures, the sounds it plays to sounds (the two may be one list).
void addSlideFiles(const TSlide& slide, const TStyleSheet& sheet, QStringList& pictures,
                   QStringList& sounds) {
    TSlide shown;
    shown.ApplyStyleSheet(slide, sheet, false);
    if (!ExtractFileName(shown.FileName).isEmpty())
        pictures << shown.FileName;
    for (const TSlideSound* track : {&shown.TrackA, &shown.TrackB})
        if (track->Play_Sound && !track->FileName.isEmpty())
            sounds << track->FileName;
    if (shown.Background.Use_Texture && !shown.Background.Texture.isEmpty())
        pictures << shown.Background.Texture;
}

// Every file of the show: the style sheet's texture, then each slide's pictures and sounds.
void showFiles(const TSlideShow& show, QStringList& pictures, QStringList& sounds) {
    if (show.StyleSheet.Background.Use_Texture && !show.StyleSheet.Background.Texture.isEmpty())
        pictures << show.StyleSheet.Background.Texture;
    for (int i = 0; i < show.Slides().Count(); ++i)
        addSlideFiles(*show.Slides().Slide(i), show.StyleSheet, pictures, sounds);
}

// Why a file of the show cannot go into an export; empty when it can. The file is opened as the
// export will open it (a named pipe or a folder is refused without blocking); a picture must
// hold something, as an empty file is no picture and its slide would lose it.
QString unusableReason(const QString& file, bool picture) {
    std::int64_t size = 0;
    QString reason;
    const int fd = openRegularDescriptor(file, size, reason);
    if (fd < 0)
        return reason;
    ::close(fd);
    return picture && size == 0 ? QStringLiteral("it is empty") : QString();
}

// The picture file of each slide, by index.
QStringList pictureFiles(const TSlideShow& show) {
    QStringList files;
    for (int i = 0; i < show.Slides().Count(); ++i)
        files << show.Slides().Slide(i)->FileName;
    return files;
}

bool anySlidePlaysSound(const TSlideShow& show) {
    for (int i = 0; i < show.Slides().Count(); ++i) {
        TSlide shown;
        shown.ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
        if (shown.TrackA.Play_Sound || shown.TrackB.Play_Sound)
            return true;
    }
    return false;
}

// Adds path unless the list holds it already (by path, or the same file under the same name).
void addOnce(QStringList& list, const QString& path) {
    const QString name = TZipMaster::EntryName(path);
    for (const QString& known : list)
        if (known == path || (TZipMaster::EntryName(known) == name && SameFile(known, path)))
            return;
    list << path;
}

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + extension);
}

} // namespace

TExportForm::TExportForm(QWidget* parent, TSlideShow& show, const QString& programFolder)
    : QDialog(parent), show_(show), programFolder_(programFolder.isEmpty() ? AppFolder() : programFolder) {
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(kExportTitle);
    setProperty("HelpContext", 3001);
    buildControls();
    FormCreate();
    ExportExecutable = [](TExportForm& form, int kind) { return form.ExportExecutableFile(kind); };
}

TExportForm::~TExportForm() = default;

void TExportForm::buildControls() {
    auto* layout = new QVBoxLayout(this);
    Label2 = new QLabel(QStringLiteral("How would you like to export your slide show?"), this);
    layout->addWidget(Label2);

    auto* middle = new QHBoxLayout;
    rgHow = new QGroupBox(this);
    rgHowItems = new QButtonGroup(this);
    auto* items = new QVBoxLayout(rgHow);
    for (const TOption& option : kOptions) {
        auto* item = new QRadioButton(QString::fromLatin1(option.Text), rgHow);
        rgHowItems->addButton(item, option.Code);
        items->addWidget(item);
    }
    rgHowItems->button(ecGatherToFolder)->setChecked(true);
    middle->addWidget(rgHow);

    auto* boxes = new QVBoxLayout;
    cbxSelfExtracting = new QCheckBox(QStringLiteral("Self-e&xtracting"), this);
    cbxSpanned = new QCheckBox(QStringLiteral("&Span diskettes"), this);
    cbxDriver = new QCheckBox(QStringLiteral("Add a Slide Show &driver"), this);
    cbxAutoRun = new QCheckBox(QStringLiteral("Prepare for an &Autoplay CD"), this);
    cbxTrueTypeFonts = new QCheckBox(QStringLiteral("&Include TrueType fonts"), this);
    cbxTrueTypeFonts->setChecked(true);
    cbxRender = new QCheckBox(QStringLiteral("&Crop, Rotate, and Resample"), this);
    cbxRender->setChecked(true);
    for (QCheckBox* box : {cbxSelfExtracting, cbxSpanned, cbxDriver, cbxAutoRun, cbxTrueTypeFonts, cbxRender})
        boxes->addWidget(box);
    auto* leaveFree = new QHBoxLayout;
    Label3 = new QLabel(QStringLiteral("Leave"), this);
    meLeaveFree = new QLineEdit(QStringLiteral("0"), this);
    meLeaveFree->setMaxLength(7);
    meLeaveFree->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,7}")), meLeaveFree));
    Label4 = new QLabel(QStringLiteral("bytes available on the first diskette"), this);
    leaveFree->addWidget(Label3);
    leaveFree->addWidget(meLeaveFree);
    leaveFree->addWidget(Label4);
    boxes->addLayout(leaveFree);
    boxes->addStretch();
    middle->addLayout(boxes);
    layout->addLayout(middle);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    pnlProgress = new TProgressPanel(this);
    lblProgress = pnlProgress->Label();
    pbProgress = pnlProgress->Bar();

    connect(rgHowItems, &QButtonGroup::idClicked, this, &TExportForm::rgHowClick);
    connect(cbxSelfExtracting, &QCheckBox::clicked, this, &TExportForm::cbxSelfExtractingClick);
    connect(cbxSpanned, &QCheckBox::clicked, this, &TExportForm::cbxSpannedClick);
    connect(cbxDriver, &QCheckBox::clicked, this, &TExportForm::cbxDriverClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TExportForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    FormMemory1 = new TFormMemory(this);
}

void TExportForm::FormCreate() {
    if (ProgramFile(kSfxStubFile).isEmpty()) {
        cbxSelfExtracting->hide();
        cbxSpanned->hide();
        delete rgHowItems->button(ecZipArchive);
    }
    if (ProgramFile(kAppletFile).isEmpty())
        delete rgHowItems->button(ecJavaApplet);
    FormMemory1->Loaded();
}

void TExportForm::showEvent(QShowEvent* event) {
    rgHowClick();
    QDialog::showEvent(event);
}

QString TExportForm::ProgramFile(const QString& name) const {
    const QDir folder(programFolder_);
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

QList<int> TExportForm::ItemCodes() const {
    QList<int> codes;
    for (QAbstractButton* item : rgHow->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        codes << rgHowItems->id(item);
    return codes;
}

int TExportForm::SelectedCode() const {
    return rgHowItems->checkedId();
}

void TExportForm::SelectCode(int code) {
    if (QAbstractButton* item = rgHowItems->button(code)) {
        item->setChecked(true);
        rgHowClick();
    }
}

QStringList TExportForm::HelpLines() const {
    return Memo1->toPlainText().split(QLatin1Char('\n'));
}

std::int32_t TExportForm::LeaveFreeBytes() const {
    bool ok = false;
    const int value = meLeaveFree->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TExportForm::rgHowClick() {
    const int code = SelectedCode();
    if (code < 0 || code >= static_cast<int>(kStates.size()))
        return;
    const TOptionStates& s = kStates[static_cast<size_t>(code)];
    autoplayAllowed_ = s.AutoplayAllowed;
    const auto enabled = [this](TEnable e) {
        switch (e) {
        case NotSelfExtracting:
            return !cbxSelfExtracting->isChecked();
        case DriverOn:
            return cbxDriver->isChecked();
        case Spanning:
            return cbxSpanned->isChecked() && !cbxSelfExtracting->isChecked();
        default:
            return e == On;
        }
    };
    cbxSelfExtracting->setEnabled(enabled(s.SelfExtracting));
    cbxSpanned->setEnabled(enabled(s.Span));
    cbxDriver->setEnabled(enabled(s.Driver));
    cbxAutoRun->setEnabled(enabled(s.AutoPlay));
    enableLeaveFree(enabled(s.LeaveFree));
    cbxTrueTypeFonts->setEnabled(enabled(s.Fonts));
    cbxRender->setEnabled(enabled(s.Render));

    QStringList lines{QStringLiteral(" ")};
    for (const QString& paragraph : helpParagraphs()[static_cast<size_t>(code)])
        lines << paragraph << QStringLiteral(" ");
    lines.removeLast();
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

// The bytes left free on the first diskette matter only to an archive spanned over diskettes.
void TExportForm::enableLeaveFree(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, meLeaveFree, Label4})
        w->setEnabled(enabled);
}

void TExportForm::cbxSelfExtractingClick() {
    cbxSpanned->setEnabled(!cbxSelfExtracting->isChecked());
    enableLeaveFree(cbxSpanned->isChecked() && !cbxSelfExtracting->isChecked());
}

void TExportForm::cbxSpannedClick() {
    cbxSelfExtracting->setEnabled(!cbxSpanned->isChecked());
    enableLeaveFree(cbxSpanned->isChecked() && !cbxSelfExtracting->isChecked());
}

void TExportForm::cbxDriverClick() {
    cbxAutoRun->setEnabled(cbxDriver->isChecked() && autoplayAllowed_);
}

void TExportForm::BitBtn1Click() {
    zipErrorShown_ = false;
    switch (SelectedCode()) {
    case ecGatherToFolder:
        ExportGatherToFolder();
        break;
    case ecZipArchive:
        ExportZipArchive();
        break;
    case ecExecutable:
    case ecScreenSaver:
        if (ExportExecutable)
            ExportExecutable(*this, SelectedCode() == ecExecutable ? akExecutable : akScreenSaver);
        else
            ErrorBox(QStringLiteral("Error"), QStringLiteral("This program cannot make free-standing "
                                                             "programs or screen savers."));
        break;
    case ecJavaApplet:
        if (ExportJavaApplet)
            ExportJavaApplet(*this);
        else
            RunAnfyForm(this, show_, programFolder_);
        break;
    default:
        break;
    }
    accept();
}

void TExportForm::ShowProgressPanel() {
    pnlProgress->ShowCentred();
}

void TExportForm::ClearWorkFolder(const QString& folder) {
    FindAndDeleteFiles(withSeparator(folder) + QStringLiteral("*.*"), nullptr, true, false, true);
    // Names beginning with "." are left by the search; the work folder goes all the same.
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
}

void TExportForm::PrepareZipFile(TZipMaster& zip, const QString& fileName, bool deleteFirst) {
    if (deleteFirst && QFileInfo(fileName).isFile()) {
        QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
        QFile::remove(fileName);
    }
    zip.ZipFileName = fileName;
}

void TExportForm::ZipMaster1Message(int errCode, const QString& message) {
    // An export stopped on request ends without a box: the program is on its way out.
    if (errCode != 0 && !zipErrorShown_ && !cancelled_) {
        MessageDlg(
            QStringLiteral("Error"),
            QStringLiteral("Your slide show could not be created because of this file creation error: ") +
                QStringLiteral("\r") + message,
            mtError, {mbOK});
        zipErrorShown_ = true;
    }
}

void TExportForm::ZipMaster1Progress(TZipProgress kind, std::int64_t size, const QString& fileName) {
    switch (kind) {
    case TZipProgress::NewFile:
        lblProgress->setText(QStringLiteral("Archiving ") + ExtractFileName(fileName));
        lblProgress->repaint();
        break;
    case TZipProgress::ProgressUpdate:
        if (zipTotal_ > 0)
            pbProgress->setValue(static_cast<int>(std::min<std::int64_t>(100, size * 100 / zipTotal_)));
        pbProgress->repaint();
        break;
    case TZipProgress::TotalSizeToProcess:
        zipTotal_ = size;
        pbProgress->setValue(1);
        break;
    default:
        break;
    }
}

void TExportForm::ZipMaster1DirUpdate() {
    pbProgress->setValue(0);
}

bool TExportForm::targetFolderUsable(const QString& folder, bool folderExport) {
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("%1 is a file, not a folder.").arg(folder));
        return false;
    }
    if (!info.isDir()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The folder %1 does not exist.").arg(folder));
        return false;
    }
    if (folderExport && (IsProhibitedFolder(withSeparator(folder)) || RefuseCDTarget(withSeparator(folder))))
        return false;
    if (!info.isWritable()) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The folder %1 is read-only: nothing can be written there.").arg(folder));
        return false;
    }
    return true;
}

bool TExportForm::playerPresent() {
    if (!ProgramFile(kPlayerFile).isEmpty())
        return true;
    ErrorBox(
        QStringLiteral("Error"),
        QStringLiteral("The portable slide show player (%1) is not installed in %2, so it cannot be added "
                       "to the export. Export without the player, or install it there.")
            .arg(kPlayerFile, programFolder_));
    return false;
}

bool TExportForm::mediaPresent(const TSlideShow& show) {
    QStringList pictures, sounds;
    showFiles(show, pictures, sounds);
    QStringList missing, unusable, seen;
    const auto check = [&](const QString& file, bool picture) {
        if (seen.contains(file))
            return;
        seen << file;
        if (!QFileInfo::exists(file))
            missing << file;
        else if (const QString reason = unusableReason(file, picture); !reason.isEmpty())
            unusable << file + QStringLiteral(": ") + reason;
    };
    for (const QString& file : pictures)
        check(file, true);
    for (const QString& file : sounds)
        check(file, false);
    if (missing.isEmpty() && unusable.isEmpty())
        return true;
    QStringList paragraphs;
    if (!missing.isEmpty())
        paragraphs << QStringLiteral(
                          "The show cannot be exported because these files of it cannot be found:\r") +
                          missing.join(QLatin1Char('\r'));
    if (!unusable.isEmpty())
        paragraphs << QStringLiteral(
                          "The show cannot be exported because these files of it cannot be read:\r") +
                          unusable.join(QLatin1Char('\r'));
    ErrorBox(QStringLiteral("Error"), paragraphs.join(QStringLiteral("\r\r")));
    return false;
}

void TExportForm::declareInputs(TWriteGate& gate) const {
    gate.Keep(FilesOfShow(show_), QStringLiteral("a file of the show"));
    gate.KeepProgramFiles(programFolder_);
}

// The write gate's check of everything the export declared it writes: none may be the show's own
// file or one of its media, a file of the program, nor anything but a regular file.
bool TExportForm::gateAllows(TWriteGate& gate, bool throughZipMessage) {
    const QString refusal = gate.Check();
    if (refusal.isEmpty())
        return true;
    if (throughZipMessage)
        ZipMaster1Message(1, refusal);
    else
        ErrorBox(QStringLiteral("Error"), refusal);
    return false;
}

void TExportForm::closeEvent(QCloseEvent* event) {
    if (exporting_)
        Cancel();
    QDialog::closeEvent(event);
}

void TExportForm::Cancel() {
    cancelled_ = true;
    if (gathering_)
        gathering_->Terminate();
}

// The archive is built on this thread: now and then the events other than the user's own are
// served, so that a request to stop (a termination signal's notifier) reaches Cancel.
bool TExportForm::archiveCancelled() {
    constexpr std::chrono::milliseconds kPollInterval{50};
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ >= kPollInterval) {
        lastPoll_ = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return cancelled_;
}

bool TExportForm::ExportGatherToFolder() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Save the Portable Show Control File");
    request.FileName = withExtension(show_.FileName, QStringLiteral(".bld"));
    request.Folder = QFileInfo(request.FileName).absolutePath();
    request.Filter = QStringLiteral("Portable Slide Shows (*.bld)");
    request.DefaultSuffix = QStringLiteral("bld");
    for (;;) {
        QString fileName = request.FileName;
        if (!DialogService().SaveFileName(this, request, fileName))
            return false;
        const QString folder = withSeparator(QFileInfo(fileName).absolutePath());
        if (!IsProhibitedFolder(folder) && !RefuseCDTarget(folder))
            return GatherToFolder(fileName);
        request.FileName = fileName;
    }
}

bool TExportForm::GatherToFolder(const QString& fileName, bool makeFolder) {
    const QScopedValueRollback<bool> exporting(exporting_, true);
    const QString folder = QFileInfo(fileName).absolutePath();
    const bool driver = cbxDriver->isChecked();
    const bool autorun = driver && cbxAutoRun->isChecked();
    const QString player = QDir(folder).filePath(kPlayerFile);
    // Everything the export writes, staged in the folder and given its name together at the
    // end: a failure or a stop leaves the folder as it was.
    TWriteGate gate;
    declareInputs(gate);
    gate.WriteInto(folder);
    // The save gives the portable show's extension whatever name was chosen.
    gate.Write(fileName);
    gate.Write(withExtension(fileName, QStringLiteral(".bld")));
    if (driver)
        gate.Write(player, ProgramFile(kPlayerFile));
    if (autorun)
        gate.Write(QDir(folder).filePath(QStringLiteral("autorun.inf")));
    // A missing folder is made first (nothing in it can be a file of the show); the gate takes it
    // away again when the job fails.
    const bool missing = makeFolder && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
    QString reason;
    if (missing && !gate.MakeFolder(folder, reason)) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The folder %1 cannot be made: %2").arg(folder, reason));
        return false;
    }
    if (!gateAllows(gate, false) || !targetFolderUsable(folder, true) || (driver && !playerPresent()) ||
        !mediaPresent(show_))
        return false;

    const TBusyCursor busy;
    TImageList thumbnails;
    TSlideShow copy(nullptr, &thumbnails);
    copy.AssignShow(show_, true);
    StatusBar1->showMessage(QStringLiteral("Copying files..."));
    ShowProgressPanel();
    const auto finish = [this](bool built) {
        StatusBar1->clearMessage();
        pnlProgress->hide();
        return built;
    };

    if (cancelled_ || !copy.EmptyTargetFolder(withSeparator(folder)))
        return finish(false);
    // Copies, not re-renderings; the folder's other files stay.
    gathering_ = GatherShowFiles(copy, folder, false, false, cbxTrueTypeFonts->isChecked(), pbProgress,
                                 lblProgress, false, false, {}, true, true, false, &gate);
    gathering_->WaitFor();
    const TGatherResult result = gathering_->Result();
    gathering_.reset();
    if (result.Status != TGatherStatus::Done) {
        if (!result.Error.isEmpty())
            ErrorBox(QStringLiteral("Error"), result.Error);
        return finish(false);
    }
    copy.FileName = fileName;
    StatusBar1->clearMessage();
    lblProgress->setText(QStringLiteral("Writing slide show control file..."));
    if (cancelled_ || !copy.SaveToFile(true, false, &gate))
        return finish(false);
    const QString saved = copy.FileName;

    if (driver) {
        lblProgress->setText(QStringLiteral("Adding Portable Player..."));
        if (cancelled_)
            return finish(false);
        if (!copyFileReplacing(ProgramFile(kPlayerFile), player, &reason, nullptr, &gate)) {
            ErrorBox(QStringLiteral("Error"),
                     QStringLiteral("Failed to copy the portable slide show player (%1) because ")
                             .arg(kPlayerFile) +
                         reason);
            return finish(false);
        }
        if (autorun) {
            StatusBar1->showMessage(QStringLiteral("Creating autorun.inf ..."));
            const QString open =
                kPlayerFile + QStringLiteral(" \"\\") + QFileInfo(saved).fileName() + QLatin1Char('"');
            if (!WriteAutorunInf(folder, open, kPlayerFile, &gate)) {
                ErrorBox(QStringLiteral("Error"),
                         QStringLiteral("The file autorun.inf could not be written in %1.").arg(folder));
                return finish(false);
            }
            StatusBar1->clearMessage();
        }
        // The sound library is part of the player, so no run-time files of it are copied.
    }
    if (cancelled_)
        return finish(false);
    if (!gate.CommitAll(reason)) {
        ErrorBox(QStringLiteral("Error"), reason);
        return finish(false);
    }
    QApplication::beep();
    MessageDlg(QStringLiteral("Lumenvale"),
               QStringLiteral("File ") + saved + QStringLiteral(" has been built."), mtCustom, {mbOK});
    return finish(true);
}

bool TExportForm::ExportZipArchive() {
    const bool selfExtracting = cbxSelfExtracting->isChecked() && !cbxSelfExtracting->isHidden();
    TFileDialogRequest request;
    request.Title = QStringLiteral("Create a ZIP Archive");
    if (selfExtracting) {
        // A self-extracting archive is a program, named here without an extension.
        request.FileName = withExtension(show_.FileName, QString());
        request.Filter = QStringLiteral("Programs (*)");
    } else {
        request.FileName = withExtension(show_.FileName, QStringLiteral(".zip"));
        request.Filter = QStringLiteral("Zip Files (*.zip)");
        request.DefaultSuffix = QStringLiteral("zip");
    }
    request.Folder = QFileInfo(request.FileName).absolutePath();
    QString fileName = request.FileName;
    if (!DialogService().SaveFileName(this, request, fileName))
        return false;
    return BuildZipArchive(fileName, selfExtracting,
                           !selfExtracting && !cbxSpanned->isHidden() && cbxSpanned->isChecked());
}

bool TExportForm::BuildZipArchive(const QString& fileName, bool selfExtracting, bool spanned) {
    const QScopedValueRollback<bool> exporting(exporting_, true);
    const std::int32_t leaveFree = LeaveFreeBytes();
    const bool driver = cbxDriver->isChecked();
    TWriteGate gate;
    declareInputs(gate);
    gate.Write(fileName);
    if (spanned)
        gate.WriteMatching(QFileInfo(fileName).absolutePath(), SplitPartNames(fileName));
    if (!targetFolderUsable(QFileInfo(fileName).absolutePath(), false) || !gateAllows(gate, true) ||
        (driver && !playerPresent()) || !mediaPresent(show_))
        return false;
    if (selfExtracting && ProgramFile(kSfxStubFile).isEmpty()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The self-extractor (%1) is not installed in %2.")
                                              .arg(kSfxStubFile, programFolder_));
        return false;
    }
    const QString showName = QFileInfo(show_.FileName).fileName();
    const QString temp = GetTempFolder();
    if (temp.isEmpty() || !IsSafeName(showName)) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("No private folder for the export's work can be made."));
        return false;
    }

    TImageList thumbnails;
    TSlideShow copy(nullptr, &thumbnails);
    copy.AssignShow(show_, true);
    // An earlier export of this show that was killed may have left its work behind: it goes now.
    const QString work = temp + showName + QLatin1Char('/');
    ClearWorkFolder(work);
    if (!QDir().mkpath(work)) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The work folder %1 cannot be made.").arg(work));
        return false;
    }
    gate.Work(work);
    const auto finish = [&](bool built) {
        ClearWorkFolder(work);
        pnlProgress->hide();
        return built;
    };
    copy.FileName = work + QFileInfo(showName).completeBaseName() + QStringLiteral(".bld");

    QHash<QString, QString> readFrom;
    if (cbxRender->isChecked() && !cancelled_) {
        ShowProgressPanel();
        const QStringList pictures = pictureFiles(copy);
        // Pictures are rendered into the work folder; the other files are archived where they lie.
        gathering_ = GatherShowFiles(copy, work, true, true, cbxTrueTypeFonts->isChecked(), pbProgress,
                                     lblProgress, false, false, {}, false, false);
        gathering_->WaitFor();
        const TGatherResult result = gathering_->Result();
        readFrom = gathering_->Uncopied();
        gathering_.reset();
        pnlProgress->hide();
        if (result.Status != TGatherStatus::Done) {
            if (!result.Error.isEmpty())
                ErrorBox(QStringLiteral("Error"), result.Error);
            return finish(false);
        }
        if (!allPicturesRendered(pictures, copy))
            return finish(false);
    }
    if (cancelled_ || !copy.SaveToFile(true, false))
        return finish(false);
    const int kind = selfExtracting ? akSelfExtracting : akZip;
    if (!AssembleZip(copy, fileName, kind, spanned, driver, leaveFree, cbxTrueTypeFonts->isChecked(), {}, {},
                     readFrom, &gate))
        return finish(false);
    MessageDlg(QStringLiteral("Archive Created"),
               QStringLiteral("Your archived slide show has been built in ") + fileName + QStringLiteral("."),
               mtInformation, {mbOK});
    return finish(true);
}

// pictures: each slide's picture before the gathering re-rendered them. A picture that could
// not be rendered leaves its slides without a picture: the export is refused instead, naming it.
bool TExportForm::allPicturesRendered(const QStringList& pictures, const TSlideShow& copy) {
    QStringList lost;
    for (int i = 0; i < copy.Slides().Count() && i < pictures.size(); ++i)
        if (!pictures[i].isEmpty() && copy.Slides().Slide(i)->FileName.isEmpty() &&
            !lost.contains(pictures[i]))
            lost << pictures[i];
    if (lost.isEmpty())
        return true;
    ErrorBox(QStringLiteral("Error"),
             QStringLiteral("The show cannot be exported because these pictures of it cannot be loaded:\r") +
                 lost.join(QLatin1Char('\r')));
    return false;
}

QStringList TExportForm::zipEntries(const TSlideShow& copy, bool player, int kind, bool fonts,
                                    QString& fontFolder) {
    QStringList files;
    for (int i = 0; i < copy.Slides().Count(); ++i)
        addSlideFiles(*copy.Slides().Slide(i), copy.StyleSheet, files, files);
    QStringList entries;
    for (const QString& file : files)
        addOnce(entries, file);
    if (fonts) {
        fontFolder = GetTempFolder() + QStringLiteral("TrueType");
        ClearWorkFolder(fontFolder);
        QDir().mkpath(fontFolder);
        for (const QString& font : ExportCaptionFonts(copy, fontFolder))
            addOnce(entries, font);
    }
    if (player)
        addOnce(entries, ProgramFile(kPlayerFile));
    if ((player || kind == akExecutable || kind == akScreenSaver) && anySlidePlaysSound(copy)) {
        QStringList runtime;
        ListSoundRuntimeFiles(runtime);
        for (const QString& file : runtime)
            addOnce(entries, file);
    }
    // The show file first, then by the names the entries get, without regard to case.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return QString::compare(TZipMaster::EntryName(a), TZipMaster::EntryName(b), Qt::CaseInsensitive) < 0;
    });
    entries.prepend(copy.FileName);
    return entries;
}

bool TExportForm::AssembleZip(TSlideShow& copy, const QString& fileName, int kind, bool span, bool player,
                              std::int32_t leaveFree, bool fonts, const QString& attachTo,
                              const std::function<QString(const QString&, std::int64_t, std::int64_t)>& check,
                              const QHash<QString, QString>& readFrom, TWriteGate* jobGate) {
    QString fontFolder;
    const QStringList entries = zipEntries(copy, player, kind, fonts, fontFolder);
    const auto finish = [&](bool built) {
        if (!fontFolder.isEmpty())
            ClearWorkFolder(fontFolder);
        return built;
    };

    ShowProgressPanel();
    TZipMaster zip;
    zip.OnMessage = [this](int code, const QString& text) { ZipMaster1Message(code, text); };
    zip.OnProgress = [this](TZipProgress kind, std::int64_t size, const QString& file) {
        ZipMaster1Progress(kind, size, file);
    };
    zip.OnDirUpdate = [this] { ZipMaster1DirUpdate(); };
    zip.Cancelled = [this] { return archiveCancelled(); };

    // The self-extractor is written in one pass, the stub then the archive. The split archive is
    // made from an archive built in the work folder beside the show copy, never beside the
    // target: a file of that name there is the user's.
    QString archive = fileName;
    if (kind == akZip && span)
        archive = QFileInfo(copy.FileName)
                      .dir()
                      .filePath(QStringLiteral("archive-") + QFileInfo(fileName).completeBaseName() +
                                QStringLiteral(".zip"));
    // The archive's entries are files of the show (or copies standing for them): neither the
    // target nor the work archive may be one of them.
    TWriteGate own;
    TWriteGate& gate = jobGate ? *jobGate : own;
    QStringList read = entries;
    for (const QString& entry : entries)
        read << readFrom.value(entry, entry);
    gate.Keep(read, QStringLiteral("a file of the show"));
    if (!jobGate) {
        gate.KeepProgramFiles(programFolder_);
        gate.Write(fileName);
        if (kind == akZip && span)
            gate.WriteMatching(QFileInfo(fileName).absolutePath(), SplitPartNames(fileName));
    }
    gate.Work(QFileInfo(copy.FileName).absolutePath());
    for (const QString& written : {fileName, archive})
        if (const QString refusal = gate.Refusal(written); !refusal.isEmpty()) {
            ZipMaster1Message(1, refusal);
            return finish(false);
        }
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        ZipMaster1Message(1, refusal);
        return finish(false);
    }

    PrepareZipFile(zip, archive, archive != fileName);
    zip.Gate = &gate;
    zip.Intermediate = archive != fileName;
    zip.AttachToPlayer = attachTo;
    zip.SelfExtractorStub = kind == akSelfExtracting ? ProgramFile(kSfxStubFile) : QString();
    zip.CheckArchive = check;
    zip.FSpecArgs = entries;
    zip.ReadFrom = readFrom;
    bool built = !cancelled_ && zip.Add();
    if (built && kind == akZip && span)
        built = zip.WriteSpan(fileName, kDisketteBytes, leaveFree);
    // The parts of a split archive take their names together.
    QString reason;
    if (built && gate.StagedCount() > 0 && !gate.CommitAll(reason)) {
        ZipMaster1Message(1, reason);
        built = false;
    }
    if (archive != fileName)
        QFile::remove(archive);
    return finish(built);
}

int RunExportDialog(QWidget* parent, TSlideShow& show) {
    TExportForm form(parent, show);
    return form.exec();
}
