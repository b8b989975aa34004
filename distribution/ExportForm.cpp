// The export dialog: its options, help texts and enabled states, the save dialogs that choose
// each export's target, and the controls that show the export job's progress.

#include "distribution/ExportForm.h"

#include "archive/ZipLayout.h"
#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "distribution/AnfyForm.h"
#include "model/LMVL_Common.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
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
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

#include <array>

namespace {

// The files beside the program that the dialog looks for, by the names the program knows them by.
const QString kSfxStubFile = QStringLiteral("zipsfx.bin");
// When ProgramFile finds no file of this name, FormCreate deletes the Java applet option. A
// missing zipsfx.bin hides the self-extracting and span boxes and deletes the Zip archive option.
const QString kAppletFile = QStringLiteral("anfy.class");

// One option of the "How" group: Code is the id the button group gives its radio button, and Text
// is its label, read as Latin-1.
struct TOption {
    int Code;
    const char* Text;
};

// The radio buttons go in this order from top to bottom. rgHowClick indexes kStates and
// helpParagraphs by a button's code, so each code must equal the row of its entry in both arrays.
// A code outside 0..4 leaves the boxes and the help text as they were.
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

// For one option, when each box of the dialog is enabled, resolved by rgHowClick. AutoplayAllowed
// is copied into autoplayAllowed_ so that cbxDriverClick can re-enable the autoplay box later.
struct TOptionStates {
    TEnable SelfExtracting, Span, Driver, AutoPlay, LeaveFree, Fonts, Render;
    bool AutoplayAllowed;
};

// Rows follow the option codes. For example, for the Zip row with the self-extracting box ticked,
// the span box (NotSelfExtracting) and the leave-free edit (Spanning) come out disabled. In the
// gather row, the autoplay box is enabled only while the driver box is ticked. The applet row
// disables every box.
constexpr std::array<TOptionStates, 5> kStates{{
    {Off, Off, On, DriverOn, Off, On, Off, true},
    {On, NotSelfExtracting, On, Off, Spanning, On, On, false},
    {Off, Off, Off, On, Off, On, On, true},
    {Off, Off, Off, Off, Off, On, On, false},
    {Off, Off, Off, Off, Off, Off, Off, false},
}};

// The help text of each option, its paragraphs in order.
const std::array<QStringList, 5>& helpParagraphs() {
    // Built once, on the first call, so the reference returned stays valid for the program's life.
    // Each list begins with the option's heading in capitals.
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

// Appends a '/' only when the folder lacks one: "/home/a" gives "/home/a/". IsProhibitedFolder and
// RefuseCDTarget are handed folders in this form.
QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Replaces the last extension, or appends one when there is none. "show.a.lsh" with ".bld" gives
// "show.a.bld", "show" gives "show.bld", and an empty extension strips it, so "show.lsh" gives
// "show".
QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + extension);
}

// The path with its extension (the last one) replaced.
QString withSuffix(const QString& path, const QString& suffix) {
    // This gives the same result as withExtension. A name without a dot gets the suffix appended:
    // "My show" with ".scr" gives "My show.scr".
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(info.path()).filePath(base + suffix);
}

// path as a shell reads it back: as it is when it holds nothing the shell would take apart, else
// in single quotes.
QString shellQuoted(const QString& path) {
    // Characters a shell takes literally. A path made only of these, such as "/tmp/show.scr",
    // needs no quoting.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@%=-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    // Inside single quotes only the quote itself is special, so each one is closed, escaped and
    // reopened. For example, "/tmp/it's" becomes '/tmp/it'\''s'.
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// An empty programFolder falls back to AppFolder. FormCreate must run after job_ is made, because
// ProgramFile asks the job. The widgets must exist before controlsReport hands the job lambdas
// that use them.
TExportForm::TExportForm(QWidget* parent, TSlideShow& show, const QString& programFolder)
    : QDialog(parent), show_(show), programFolder_(programFolder.isEmpty() ? AppFolder() : programFolder) {
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(kExportTitle);
    setProperty("HelpContext", 3001);
    buildControls();
    // One job for the dialog's life: a Cancel holds for any export started later.
    TExportOptions options;
    options.ProgramFolder = programFolder_;
    job_ = std::make_unique<TExportJob>(show_, std::move(options), controlsReport());
    FormCreate();
    // A replaceable hook that BitBtn1Click calls for the executable and screen-saver options. By
    // default it leads to ExportExecutableFile.
    ExportExecutable = [](TExportForm& form, int kind) { return form.ExportExecutableFile(kind); };
}

TExportForm::~TExportForm() = default;

// Lays out the dialog. Every widget is parented to the dialog or its group box, so Qt deletes them
// with it.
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
    // Checked from the start, so SelectedCode is never -1 when showEvent first calls rgHowClick.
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
    // LeaveFreeBytes trims the text and parses it. A text the validator allows but toInt refuses,
    // such as "1 000" with an inner space, counts as 0. Seven digits at most keep the value within
    // int.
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

    // The report lambdas reach the progress label and bar through these pointers.
    pnlProgress = new TProgressPanel(this);
    lblProgress = pnlProgress->Label();
    pbProgress = pnlProgress->Bar();

    // The clicked id is dropped, because rgHowClick rereads the checked button itself.
    connect(rgHowItems, &QButtonGroup::idClicked, this, &TExportForm::rgHowClick);
    connect(cbxSelfExtracting, &QCheckBox::clicked, this, &TExportForm::cbxSelfExtractingClick);
    connect(cbxSpanned, &QCheckBox::clicked, this, &TExportForm::cbxSpannedClick);
    connect(cbxDriver, &QCheckBox::clicked, this, &TExportForm::cbxDriverClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TExportForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    FormMemory1 = new TFormMemory(this);
}

// Deleting a radio button also takes it out of rgHowItems. After that, SelectCode ignores its code
// and ItemCodes no longer lists it. ExportZipArchive checks isHidden, so the hidden boxes are
// ignored even if they are ticked.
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

// Runs before the dialog appears, so the enabled boxes and the help text match the option checked
// at that moment.
void TExportForm::showEvent(QShowEvent* event) {
    rgHowClick();
    QDialog::showEvent(event);
}

QString TExportForm::ProgramFile(const QString& name) const {
    return job_->ProgramFile(name);
}

// The codes of the options still in the group, in the order their buttons were created.
QList<int> TExportForm::ItemCodes() const {
    QList<int> codes;
    for (QAbstractButton* item : rgHow->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        codes << rgHowItems->id(item);
    return codes;
}

int TExportForm::SelectedCode() const {
    return rgHowItems->checkedId();
}

// A code with no button, whether deleted or unknown, is ignored. Otherwise the boxes and the help
// are refreshed for it.
void TExportForm::SelectCode(int code) {
    if (QAbstractButton* item = rgHowItems->button(code)) {
        item->setChecked(true);
        rgHowClick();
    }
}

// The split includes the single-space lines that rgHowClick puts between paragraphs.
QStringList TExportForm::HelpLines() const {
    return Memo1->toPlainText().split(QLatin1Char('\n'));
}

std::int32_t TExportForm::LeaveFreeBytes() const {
    bool ok = false;
    const int value = meLeaveFree->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Does nothing when no option is checked. Otherwise each TEnable is resolved against the current
// box states. For example, for Zip with the span box ticked and self-extracting unticked, the span
// box and the leave-free edit both come out enabled.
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

    // The text starts with a blank line, and a one-space line follows each paragraph. The last of
    // these is removed, so the text ends on the final paragraph.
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

// Self-extracting and spanning exclude each other. The leave-free edit is enabled only while
// spanning without self-extraction.
void TExportForm::cbxSelfExtractingClick() {
    cbxSpanned->setEnabled(!cbxSelfExtracting->isChecked());
    enableLeaveFree(cbxSpanned->isChecked() && !cbxSelfExtracting->isChecked());
}

void TExportForm::cbxSpannedClick() {
    cbxSelfExtracting->setEnabled(!cbxSpanned->isChecked());
    enableLeaveFree(cbxSpanned->isChecked() && !cbxSelfExtracting->isChecked());
}

// The autoplay box needs the driver box ticked and an option whose row allows autoplay. Only the
// gather and executable rows allow it.
void TExportForm::cbxDriverClick() {
    cbxAutoRun->setEnabled(cbxDriver->isChecked() && autoplayAllowed_);
}

// The job is told a new export begins before the dispatch. The dialog is accepted whatever the
// export returned, even when its save dialog was cancelled.
void TExportForm::BitBtn1Click() {
    job_->NewExport();
    switch (SelectedCode()) {
    case ecGatherToFolder:
        ExportGatherToFolder();
        break;
    case ecZipArchive:
        ExportZipArchive();
        break;
    case ecExecutable:
    case ecScreenSaver:
        // When a hook is unset, the executable options show an error box instead. The applet
        // option falls back to the Anfy form.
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

// The job calls these lambdas while it runs. repaint, rather than update, draws at once without
// waiting for the event loop.
TExportJobReport TExportForm::controlsReport() {
    TExportJobReport report;
    report.Status = [this](const QString& text) {
        if (text.isEmpty())
            StatusBar1->clearMessage();
        else
            StatusBar1->showMessage(text);
    };
    report.Activity = [this](const QString& text) {
        lblProgress->setText(text);
        lblProgress->repaint();
    };
    // The range is reset only when the maximum changes, so successive steps of one task keep the
    // bar as it is.
    report.Progress = [this](std::int64_t position, std::int64_t maximum) {
        if (pbProgress->minimum() != 0 || pbProgress->maximum() != maximum)
            pbProgress->setRange(0, int(maximum));
        pbProgress->setValue(int(position));
        pbProgress->repaint();
    };
    report.ProgressShown = [this](bool shown) {
        if (shown)
            ShowProgressPanel();
        else
            pnlProgress->hide();
    };
    // The busy cursor lives in busy_. runJob resets it after every job, so a job that returns
    // early still restores the cursor.
    report.Busy = [this](bool busy) {
        if (busy)
            busy_ = std::make_unique<TBusyCursor>();
        else
            busy_.reset();
    };
    report.Built = [] { QApplication::beep(); };
    // The boxes go through the message service, as every box of the designer does.
    return report;
}

// Reads each box's checked state whether or not the box is enabled. A ticked but disabled driver
// box still sets Player.
TExportOptions TExportForm::OptionsFor(TExportKind kind, const QString& target) const {
    TExportOptions options;
    options.Kind = kind;
    options.Target = target;
    options.Player = cbxDriver->isChecked();
    options.AutoRun = cbxAutoRun->isChecked();
    options.Render = cbxRender->isChecked();
    options.Fonts = cbxTrueTypeFonts->isChecked();
    options.LeaveFree = LeaveFreeBytes();
    options.ProgramFolder = programFolder_;
    return options;
}

// The job's options are replaced as a whole before the chosen member function runs on the job.
bool TExportForm::runJob(const TExportOptions& options, bool (TExportJob::*what)()) {
    job_->Options() = options;
    const bool built = ((*job_).*what)();
    busy_.reset();
    return built;
}

// Closing the window while a job runs cancels it before the dialog closes.
void TExportForm::closeEvent(QCloseEvent* event) {
    if (job_->Running())
        Cancel();
    QDialog::closeEvent(event);
}

void TExportForm::Cancel() {
    job_->Cancel();
}

bool TExportForm::Cancelled() const {
    return job_->Cancelled();
}

// The suggested name is the show's file with ".bld". When the chosen folder is refused, the dialog
// opens again on the name just chosen. Only a cancelled dialog ends the loop without an export.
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
    TExportOptions options = OptionsFor(TExportKind::Folder, fileName);
    options.MakeFolder = makeFolder;
    return runJob(options, &TExportJob::GatherToFolder);
}

// Self-extraction counts only when its box is visible and ticked. Spanning counts only when
// self-extraction does not, and its own box is visible and ticked.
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

// Self-extracting takes precedence over spanning, which takes precedence over a plain zip.
bool TExportForm::BuildZipArchive(const QString& fileName, bool selfExtracting, bool spanned) {
    const TExportKind kind =
        selfExtracting ? TExportKind::SelfExtracting : (spanned ? TExportKind::Span : TExportKind::Zip);
    return runJob(OptionsFor(kind, fileName), &TExportJob::BuildZipArchive);
}

bool TExportForm::AssembleZip(TSlideShow& copy, const QString& fileName, int kind, bool span, bool player,
                              std::int32_t leaveFree, bool fonts, const QString& attachTo,
                              const std::function<QString(const QString&, std::int64_t, std::int64_t)>& check,
                              const QHash<QString, QString>& readFrom, TWriteGate* gate) {
    return job_->AssembleZip(copy, fileName, kind, span, player, leaveFree, fonts, attachTo, check, readFrom,
                             gate);
}

// The job's CreateExecutable reads options_.Fonts, so the box's state is copied into it first.
bool TExportForm::CreateExecutable(TSlideShow& copy, const QString& fileName, int kind,
                                   const QHash<QString, QString>& readFrom, TWriteGate* gate) {
    job_->Options().Fonts = cbxTrueTypeFonts->isChecked();
    return job_->CreateExecutable(copy, fileName, kind, readFrom, gate);
}

// The fonts argument overrides the box's state that OptionsFor copies in.
bool TExportForm::BuildExecutableShow(const QString& fileName, int kind, bool fonts) {
    TExportOptions options =
        OptionsFor(kind == akScreenSaver ? TExportKind::ScreenSaver : TExportKind::Program, fileName);
    options.Fonts = fonts;
    return runJob(options, &TExportJob::BuildExecutableShow);
}

// A program's name goes through MakeExeFileName, which replaces spaces in the file name with
// underscores. So "My show.lsh" suggests "My_show", and a typed "new show" is written as
// "new_show". A screen saver's name keeps its spaces.
bool TExportForm::ExportExecutableFile(int kind) {
    const bool saver = kind == akScreenSaver;
    TFileDialogRequest request;
    if (saver) {
        request.FileName = withSuffix(show_.FileName, QStringLiteral(".scr"));
        request.Filter = QStringLiteral("Screen Savers (*.scr)");
        request.DefaultSuffix = QStringLiteral("scr");
        request.Title = QStringLiteral("Create a Screen Saver");
    } else {
        // A program here is named without an extension, as the programs beside it are.
        request.FileName = MakeExeFileName(withSuffix(show_.FileName, QString()));
        request.Filter = QStringLiteral("Programs (*)");
        request.Title = QStringLiteral("Create a Free-Standing Slide Show");
    }
    request.Folder = QFileInfo(request.FileName).absolutePath();
    QString name;
    for (;;) {
        QString chosen = request.FileName;
        if (!DialogService().SaveFileName(this, request, chosen))
            return false;
        // Redraws the dialog under the closed file dialog before the long build begins.
        repaint();
        name = saver ? chosen : MakeExeFileName(chosen);
        request.FileName = chosen;
        if (RefuseCDTarget(QFileInfo(name).absolutePath() + QLatin1Char('/')))
            continue;
        // The dialog asked about the name it was given; the program is written under another one.
        if (name != chosen && QFileInfo::exists(name) &&
            MessageDlg(QStringLiteral("Confirm"),
                       QStringLiteral("%1 already exists.\rDo you want to replace it?").arg(name),
                       mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes)
            continue;
        break;
    }
    if (!BuildExecutableShow(name, kind, cbxTrueTypeFonts->isChecked()))
        return false;
    // A failed autorun.inf is reported by WriteProgramAutorun itself and does not change the
    // result, since the program is already built.
    if (!saver && cbxAutoRun->isChecked())
        job_->WriteProgramAutorun();
    // A screen saver is started with a switch, as a desktop starts one.
    const QString command = shellQuoted(name);
    const QString text =
        saver ? QStringLiteral("Your screen saver has been built in ") + name + QStringLiteral(".") +
                    QStringLiteral("\r") +
                    QStringLiteral("Start it as a screen saver with:\r%1 /s").arg(command) +
                    QStringLiteral("\r") + QStringLiteral("Set it up with:\r%1 /c").arg(command)
              : QStringLiteral("Your free-standing executable slide show has been built in ") + name +
                    QStringLiteral(".");
    MessageDlg(QStringLiteral("Done"), text, mtInformation, {mbOK});
    return true;
}

// The dialog runs modally and returns exec's result. The form and its job are destroyed when this
// returns.
int RunExportDialog(QWidget* parent, TSlideShow& show) {
    TExportForm form(parent, show);
    return form.exec();
}
