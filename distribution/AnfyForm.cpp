// The web page export's dialog and its run.

#include "distribution/AnfyForm.h"

#include "base/ColorToRGB.h"
#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/AnfyPage.h"
#include "distribution/SlideJpegRenderer.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/JpegCodec.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"
#include "widgets/DialogService.h"
#include "widgets/ProgressPanel.h"
#include "widgets/ScreenCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const TAnfyForm::HomePage = "https://www.anfyteam.com/";

namespace {

constexpr int kHelpContext = 3002;
// How long the run waits for the next picture before it serves the window again.
constexpr std::chrono::milliseconds kPictureWait{20};

const char* const kFlipStyles[] = {"0-Close page from LL", "1-Close page from UL", "2-Close page from UR",
                                   "3-Close page from LR", "4-Open page from UR",  "5-Open page from LR",
                                   "6-Open page from LL",  "7-Open page from UL"};

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + extension);
}

TColor toTColor(const QColor& color) {
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// The files a slide shows, as the style sheet shows it: its picture and its texture.
QStringList shownFiles(const TSlide& slide, const TStyleSheet& sheet) {
    TSlide shown;
    shown.ApplyStyleSheet(slide, sheet, false);
    QStringList files;
    if (shown.GetDisplayable() && !shown.FileName.isEmpty())
        files << shown.FileName;
    if (shown.Background.Use_Texture && !shown.Background.Texture.isEmpty())
        files << shown.Background.Texture;
    return files;
}

} // namespace

TAnfyForm::TAnfyForm(QWidget* parent, TSlideShow& show, const QString& programFolder)
    : QDialog(parent), show_(show), programFolder_(programFolder.isEmpty() ? AppFolder() : programFolder) {
    setObjectName(QStringLiteral("AnfyForm"));
    setWindowTitle(QStringLiteral("Convert to an Anfy Applet"));
    setProperty("HelpContext", kHelpContext);
    buildControls();
    FormCreate();
    FormShow();
}

TAnfyForm::~TAnfyForm() = default;

void TAnfyForm::buildControls() {
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Shape1 = new QWidget(Panel1);
    Shape1->installEventFilter(this);
    left->addWidget(Panel1, 0, Qt::AlignHCenter);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    left->addWidget(TrackBar1);
    lblSlider = new QLabel(QStringLiteral("Use the slider to increase or decrease the applet size"), this);
    lblSlider->setAlignment(Qt::AlignCenter);
    left->addWidget(lblSlider);
    left->addStretch();
    layout->addLayout(left);

    Panel2 = buildOptions();
    layout->addWidget(Panel2);

    pnlProgress = new TProgressPanel(this, QStringLiteral("Stop"));
    lblProgress = pnlProgress->Label();
    pbProgress = pnlProgress->Bar();
    pbProgress->setTextVisible(false);
    btnStop = pnlProgress->StopButton();

    connect(TrackBar1, &QSlider::valueChanged, this, &TAnfyForm::TrackBar1Change);
    connect(btnBackground, &QPushButton::clicked, this, &TAnfyForm::btnBackgroundClick);
    connect(cbxUseBackground, &QCheckBox::clicked, this, &TAnfyForm::cbxUseBackgroundClick);
    connect(cbSoundFile, &QComboBox::currentIndexChanged, this, &TAnfyForm::cbSoundFileClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TAnfyForm::BitBtn1Click);
    connect(btnTry, &QPushButton::clicked, this, &TAnfyForm::btnTryClick);
    connect(Button1, &QPushButton::clicked, this, &TAnfyForm::Button1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStop, &QPushButton::clicked, this, &TAnfyForm::btnStopClick);
}

QWidget* TAnfyForm::buildOptions() {
    auto* options = new QWidget(this);
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);

    auto* colour = new QHBoxLayout;
    btnBackground = new QPushButton(QStringLiteral("&Background"), options);
    PaintBox1 = new QWidget(options);
    PaintBox1->setFixedSize(40, 20);
    PaintBox1->installEventFilter(this);
    colour->addWidget(btnBackground);
    colour->addWidget(PaintBox1);
    colour->addStretch();
    column->addLayout(colour);
    cbxUseBackground = new QCheckBox(QStringLiteral("Replace backgrounds with this color"), options);
    cbxUseBackground->setChecked(true);
    column->addWidget(cbxUseBackground);

    lblSoundFile = new QLabel(QStringLiteral("Play sound in the background:"), options);
    cbSoundFile = new QComboBox(options);
    lblSoundFile->setBuddy(cbSoundFile);
    cbxLoopSound = new QCheckBox(QStringLiteral("Play continuously"), options);
    column->addWidget(lblSoundFile);
    column->addWidget(cbSoundFile);
    column->addWidget(cbxLoopSound);

    column->addWidget(buildAppletPages());

    auto* pause = new QHBoxLayout;
    auto* pauseLabel = new QLabel(QStringLiteral("Pause (secs): "), options);
    sePause = new QSpinBox(options);
    sePause->setRange(1, 15);
    sePause->setValue(4);
    pauseLabel->setBuddy(sePause);
    pause->addWidget(pauseLabel);
    pause->addWidget(sePause);
    pause->addStretch();
    column->addLayout(pause);
    column->addStretch();

    auto* buttons = new QGridLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), options);
    BitBtn1->setDefault(true);
    btnTry = new QPushButton(QStringLiteral("Try Your Page"), options);
    btnTry->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("Visit the Anfy Home Page"), options);
    BitBtn2 = new QPushButton(QStringLiteral("&Close"), options);
    buttons->addWidget(BitBtn1, 0, 0);
    buttons->addWidget(btnTry, 0, 1);
    buttons->addWidget(Button1, 1, 0);
    buttons->addWidget(BitBtn2, 1, 1);
    column->addLayout(buttons);
    return options;
}

QWidget* TAnfyForm::buildAppletPages() {
    PageControl1 = new QTabWidget(this);
    const auto spin = [](QWidget* page, int low, int high, int value) {
        auto* edit = new QSpinBox(page);
        edit->setRange(low, high);
        edit->setValue(value);
        return edit;
    };
    const auto row = [](QGridLayout* grid, int r, const QString& text, QWidget* edit) {
        auto* label = new QLabel(text, edit->parentWidget());
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
    };

    auto* fade = new QWidget(PageControl1);
    auto* fadeGrid = new QGridLayout(fade);
    seCFSpeed = spin(fade, 1, 255, 50);
    row(fadeGrid, 0, QStringLiteral("Speed:"), seCFSpeed);
    cbxProgressiveFade = new QCheckBox(QStringLiteral("Progressive Fade"), fade);
    fadeGrid->addWidget(cbxProgressiveFade, 1, 0, 1, 2);
    PageControl1->addTab(fade, QStringLiteral("&Cross-Fade"));

    auto* flip = new QWidget(PageControl1);
    auto* flipGrid = new QGridLayout(flip);
    sePFSpeed = spin(flip, 1, 255, 50);
    sePFCurve = spin(flip, 1, 10, 4);
    row(flipGrid, 0, QStringLiteral("Speed:"), sePFSpeed);
    row(flipGrid, 1, QStringLiteral("Curve:"), sePFCurve);
    cbFlip = new QComboBox(flip);
    for (const char* style : kFlipStyles)
        cbFlip->addItem(QString::fromLatin1(style));
    flipGrid->addWidget(cbFlip, 2, 0, 1, 2);
    PageControl1->addTab(flip, QStringLiteral("&Book Flip"));

    auto* mosaic = new QWidget(PageControl1);
    auto* mosaicGrid = new QGridLayout(mosaic);
    seMTilesWidth = spin(mosaic, 8, 16, 8);
    seMTilesHeight = spin(mosaic, 8, 16, 8);
    row(mosaicGrid, 0, QStringLiteral("No. Horizontal Tiles:"), seMTilesWidth);
    row(mosaicGrid, 1, QStringLiteral("No. Vertical Tiles:"), seMTilesHeight);
    PageControl1->addTab(mosaic, QStringLiteral("&Mosaic"));
    return PageControl1;
}

void TAnfyForm::FormCreate() {
    backgroundColor_ = clWhite;
    mustRender_ = true;
    recycleConfirmed_ = false;
}

// Runs once, as the dialog is made rather than each time it shows: the show does not change
// while the dialog is open, and a run without the window needs the same slider and sound list.
void TAnfyForm::FormShow() {
    designSize_ = show_.DesignSize;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    const int maximum = dpi * 7 / 2; // Trunc(dpi x 3.5)
    // The preview panel holds the largest applet; the shape inside it shows the chosen one.
    TrackBar1->blockSignals(true);
    TrackBar1->setRange(dpi, maximum);
    TrackBar1->setValue(maximum);
    TrackBar1->blockSignals(false);
    Panel1->setFixedSize(AppletSize());
    TrackBar1->setValue((maximum - dpi) / 2);
    TrackBar1Change();

    fillSoundList();
    cbFlip->setCurrentIndex(0);
    pageFile_.clear();
}

void TAnfyForm::fillSoundList() {
    QStringList names;
    for (int i = 0; i < show_.Slides().Count(); ++i) {
        const TSlide& slide = *show_.Slides().Slide(i);
        for (const TSlideSound* track : {&slide.TrackA, &slide.TrackB}) {
            const QString name = ExtractFileName(track->FileName);
            if (track->Play_Sound && !name.isEmpty() && !names.contains(name)) {
                names << name;
                soundFiles_ << track->FileName;
            }
        }
    }
    // Sorted without regard to case; "(none)" stays first whatever the names begin with.
    std::vector<int> order(static_cast<std::size_t>(names.size()));
    for (int i = 0; i < names.size(); ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::compare(names[a], names[b], Qt::CaseInsensitive) < 0;
    });
    QStringList sortedFiles;
    cbSoundFile->blockSignals(true);
    cbSoundFile->clear();
    cbSoundFile->addItem(QStringLiteral("(none)"));
    for (const int i : order) {
        cbSoundFile->addItem(names[i]);
        sortedFiles << soundFiles_[i];
    }
    soundFiles_ = sortedFiles;
    cbSoundFile->setCurrentIndex(0);
    cbSoundFile->blockSignals(false);
    const bool any = cbSoundFile->count() > 1;
    cbSoundFile->setEnabled(any);
    cbxLoopSound->setEnabled(any);
    cbSoundFileClick();
}

void TAnfyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QSize TAnfyForm::AppletSize() const {
    const qint64 height = TrackBar1->value();
    // Trunc(height x design width / design height), exactly.
    const qint64 width =
        designSize_.height() > 0 ? height * designSize_.width() / designSize_.height() : height;
    return {static_cast<int>(width), static_cast<int>(height)};
}

int TAnfyForm::AppletIndex() const {
    return PageControl1->currentIndex();
}

void TAnfyForm::TrackBar1Change() {
    const QSize size = AppletSize();
    Shape1->setGeometry((Panel1->width() - size.width()) / 2, (Panel1->height() - size.height()) / 2,
                        size.width(), size.height());
    mustRender_ = true;
}

bool TAnfyForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && (watched == Shape1 || watched == PaintBox1)) {
        auto* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        if (watched == PaintBox1) {
            painter.fillRect(widget->rect(), toQColor(backgroundColor_));
            painter.setPen(Qt::black); // the box shows against the window whatever the colour
            painter.drawRect(widget->rect().adjusted(0, 0, -1, -1));
        } else {
            painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
            painter.setPen(QPen(Qt::black, 4));
            painter.drawRect(widget->rect().adjusted(2, 2, -2, -2));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAnfyForm::btnBackgroundClick() {
    TColorDialogRequest request;
    request.Color = toQColor(backgroundColor_);
    request.FullOpen = false; // solid colours
    QColor chosen = request.Color;
    if (!DialogService().ChooseColor(this, request, chosen))
        return;
    backgroundColor_ = toTColor(chosen);
    mustRender_ = true;
    PaintBox1->update();
}

void TAnfyForm::cbxUseBackgroundClick() {
    mustRender_ = true;
}

void TAnfyForm::cbSoundFileClick() {
    cbxLoopSound->setEnabled(cbSoundFile->currentIndex() != 0);
}

void TAnfyForm::btnStopClick() {
    stop_ = true;
}

void TAnfyForm::btnTryClick() {
    if (!ShellOpen(pageFile_))
        MessageDlg(QStringLiteral("Error"),
                   QStringLiteral("Unable to start your browser to display your HTML page."), mtError,
                   {mbOK});
}

void TAnfyForm::Button1Click() {
    if (!ShellOpen(QString::fromLatin1(HomePage)))
        MessageDlg(QStringLiteral("Error"),
                   QStringLiteral("Unable to start your browser to visit the Anfy home page at %1.")
                       .arg(QString::fromLatin1(HomePage)),
                   mtError, {mbOK});
}

void TAnfyForm::closeEvent(QCloseEvent* event) {
    if (running_) {
        stop_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TAnfyForm::reject() {
    if (running_) {
        stop_ = true;
        return;
    }
    QDialog::reject();
}

void TAnfyForm::EnableAll(bool enabled) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
    if (enabled) {
        btnTry->setEnabled(pageWritten_);
        cbSoundFileClick();
    }
}

void TAnfyForm::showProgressPanel(int slides) {
    pbProgress->setRange(0, std::max(1, slides));
    pnlProgress->setEnabled(true);
    btnStop->setEnabled(true);
    pnlProgress->ShowCentred();
    repaint();
}

QString TAnfyForm::ProgramFile(const QString& name) const {
    const QDir folder(programFolder_);
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

QString TAnfyForm::soundFile() const {
    const int index = cbSoundFile->currentIndex();
    return index > 0 ? soundFiles_.value(index - 1) : QString();
}

TAnfyPageSettings TAnfyForm::PageSettings(int slideCount) const {
    TAnfyPageSettings s;
    s.Applet = static_cast<TAnfyApplet>(std::clamp(AppletIndex(), 0, kAnfyAppletCount - 1));
    s.AppletSize = AppletSize();
    s.SlideCount = slideCount;
    s.Background = backgroundColor_;
    s.Title = ExtractFileName(show_.FileName);
    s.SoundName = ExtractFileName(soundFile());
    s.LoopSound = cbxLoopSound->isChecked();
    s.PauseSeconds = sePause->value();
    s.FadeSpeed = seCFSpeed->value();
    s.ProgressiveFade = cbxProgressiveFade->isChecked();
    s.FlipSpeed = sePFSpeed->value();
    s.FlipCurve = sePFCurve->value();
    s.FlipStyle = cbFlip->currentIndex();
    s.TilesWidth = seMTilesWidth->value();
    s.TilesHeight = seMTilesHeight->value();
    return s;
}

void TAnfyForm::BitBtn1Click() {
    stop_ = false;
    pageWritten_ = false;
    btnTry->setEnabled(false);
    TFileDialogRequest request;
    request.Title = QStringLiteral("Create a Web Page");
    request.Filter = QStringLiteral("HTML Files (*.htm)");
    request.DefaultSuffix = QStringLiteral("htm");
    request.FileName =
        pageFile_.isEmpty() ? withExtension(show_.FileName, QStringLiteral(".htm")) : pageFile_;
    for (;;) {
        request.Folder = QFileInfo(request.FileName).absolutePath();
        QString fileName = request.FileName;
        if (!DialogService().SaveFileName(this, request, fileName)) {
            // The next run renders again.
            lastFolder_.clear();
            return;
        }
        if (CreatePage(fileName) != TPageResult::AskAgain)
            return;
        request.FileName = fileName;
    }
}

TAnfyForm::TPageResult TAnfyForm::CreatePage(const QString& chosen, bool makeFolder) {
    const QString fileName = QFileInfo(chosen).absoluteFilePath();
    const QString folder = withSeparator(QFileInfo(fileName).absolutePath());
    const int count = show_.Slides().Count();
    QStringList pictureNames;
    for (int i = 0; i < count; ++i)
        pictureNames << AnfyPictureName(i);
    if (!mustRender_ && folder != lastFolder_)
        mustRender_ = true;
    // Pictures of an earlier run that are gone since are made again.
    if (!mustRender_ && std::any_of(pictureNames.begin(), pictureNames.end(),
                                    [&](const QString& name) { return !QFileInfo(folder + name).isFile(); }))
        mustRender_ = true;

    // Everything the run writes is staged in the folder and takes its name once all of it is
    // there: a run that fails or is stopped leaves the folder's pictures and page as they were.
    TWriteGate gate;
    declare(gate, fileName, mustRender_ ? pictureNames : QStringList());
    // A missing folder is made first (nothing in it can be a file of the show); the gate takes it
    // away again when the job fails.
    const bool missing = makeFolder && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
    QString reason;
    if (missing && !gate.MakeFolder(folder, reason)) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The folder %1 cannot be made: %2").arg(folder, reason));
        return TPageResult::Failed;
    }
    if (!targetUsable(fileName, gate) || (mustRender_ && !picturesPresent()))
        return TPageResult::Failed;
    if (mustRender_ && !show_.EmptyTargetFolder(fileName))
        return TPageResult::AskAgain;

    const QScopedValueRollback<bool> running(running_, true);
    stop_ = false;
    pageWritten_ = false;
    const TBusyCursor busy;
    EnableAll(false);
    const auto finish = [&](TPageResult result) {
        pnlProgress->hide();
        if (result == TPageResult::Built) {
            lastFolder_ = folder;
            mustRender_ = false;
        }
        EnableAll(true);
        return result;
    };

    if (mustRender_)
        recycleConfirmed_ = false;
    else
        RecycleOldFiles(folder);

    if (mustRender_) {
        const TPageResult rendered = renderPictures(folder, gate);
        if (rendered != TPageResult::Built)
            return finish(rendered);
    }

    if (!copyAppletFiles(folder, gate) || !copySound(folder, gate))
        return finish(TPageResult::Failed);

    QString error;
    if (!gate.StageBytes(fileName, AnfyPageText(PageSettings(count)), error) || !gate.CommitAll(error)) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The page %1 cannot be written: %2").arg(fileName, error));
        return finish(TPageResult::Failed);
    }
    pageFile_ = fileName;
    pageWritten_ = true;
    MessageDlg(QStringLiteral("HTML Generated"),
               QStringLiteral("File ") + fileName.trimmed() + QStringLiteral(" has been built.") +
                   QStringLiteral("\r") + QStringLiteral("Click the \"Try Your Page\" button to ") +
                   QStringLiteral("view it with your default browser."),
               mtInformation, {mbOK});
    return finish(TPageResult::Built);
}

// pictureNames: the pictures the run writes. The run's inputs are the show's files and the
// program's; it writes into the page's folder the page, the pictures, the applet's files and
// the sound (a sound that lies there already is its own copy and stays as it is).
void TAnfyForm::declare(TWriteGate& gate, const QString& fileName, const QStringList& pictureNames) const {
    const QString folder = QFileInfo(fileName).absolutePath();
    gate.Keep(FilesOfShow(show_), QStringLiteral("a file of the show"));
    gate.KeepProgramFiles(programFolder_);
    gate.WriteInto(folder);
    gate.Write(fileName);
    for (const QString& name : pictureNames)
        gate.Write(QDir(folder).filePath(name));
    for (const QString& name : AnfyAppletFiles(static_cast<TAnfyApplet>(AppletIndex())))
        gate.Write(QDir(folder).filePath(name), ProgramFile(name));
    if (const QString sound = soundFile(); !sound.isEmpty())
        gate.Write(QDir(folder).filePath(ExtractFileName(sound)), sound);
}

// The folder must be one that can be written; everything the run writes must pass the write
// gate.
bool TAnfyForm::targetUsable(const QString& fileName, TWriteGate& gate) {
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("%1 is a file, not a folder.").arg(folder));
        return false;
    }
    if (!info.isDir()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The folder %1 does not exist.").arg(folder));
        return false;
    }
    if (!info.isWritable()) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The folder %1 is read-only: nothing can be written there.").arg(folder));
        return false;
    }
    return true;
}

// Every picture and texture the slides show must be there and readable: a page whose pictures
// lack what the show shows is refused before anything is written.
bool TAnfyForm::picturesPresent() {
    QStringList files;
    if (show_.StyleSheet.Background.Use_Texture && !show_.StyleSheet.Background.Texture.isEmpty())
        files << show_.StyleSheet.Background.Texture;
    for (int i = 0; i < show_.Slides().Count(); ++i)
        files << shownFiles(*show_.Slides().Slide(i), show_.StyleSheet);
    files.removeDuplicates();
    QStringList unusable;
    for (const QString& file : files) {
        std::int64_t size = 0;
        QString reason;
        const int fd = openRegularDescriptor(file, size, reason);
        if (fd >= 0) {
            ::close(fd);
            if (size == 0)
                reason = QStringLiteral("it is empty");
        }
        if (!reason.isEmpty())
            unusable << file + QStringLiteral(": ") + reason;
    }
    if (unusable.isEmpty())
        return true;
    ErrorBox(
        QStringLiteral("Error"),
        QStringLiteral("The web page cannot be made because these pictures of the show cannot be read:\r") +
            unusable.join(QLatin1Char('\r')));
    return false;
}

// The pictures of the earlier run stay; the files it copied and the old page go to the trash,
// after the user agreed once. The show's own files stay wherever they lie: the run still reads
// them (the sound is copied from there).
void TAnfyForm::RecycleOldFiles(const QString& folder) {
    if (!recycleConfirmed_) {
        const TModalResult answer =
            MessageDlg(QStringLiteral("Delete Files?"),
                       QStringLiteral("May I move files from the destination directory to the Trash?"),
                       mtConfirmation, {mbYes, mbNo});
        recycleConfirmed_ = answer == mrYes;
        if (!recycleConfirmed_)
            return;
    }
    TProtectedPaths keep;
    for (const QString& own : FilesOfShow(show_))
        keep.Add(own);
    QStringList old;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName().startsWith(QLatin1Char('.')) ||
            entry.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
            keep.Protects(entry.filePath()))
            continue;
        old << entry.filePath();
    }
    const QStringList kept = RecycleFiles(old);
    if (!kept.isEmpty())
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("These files could not be moved to the trash and stay where they are:\r") +
                     kept.join(QLatin1Char('\r')));
}

TAnfyForm::TPageResult TAnfyForm::renderPictures(const QString& folder, TWriteGate& gate) {
    // The slides are composed from a copy of the show: the workers read it while the window
    // serves its events, and nothing else may change it meanwhile.
    TSlideShow copy;
    TSlideShow::GiveBackShowNumber();
    copy.AssignShow(show_, false);
    copy.NumberSlides();
    const bool replaceBackground = cbxUseBackground->isChecked();
    std::vector<std::unique_ptr<TSlide>> slides;
    for (int i = 0; i < copy.Slides().Count(); ++i) {
        auto shown = std::make_unique<TSlide>();
        shown->ApplyStyleSheet(*copy.Slides().Slide(i), copy.StyleSheet, false);
        if (replaceBackground)
            shown->Background.Color = backgroundColor_;
        slides.push_back(std::move(shown));
    }
    const int count = static_cast<int>(slides.size());
    showProgressPanel(count);
    TSlideJpegRenderer renderer(std::move(slides), AppletSize(), kDefaultJpegQuality);
    for (int i = 0; i < count; ++i) {
        lblProgress->setText(QStringLiteral("Processing Slide #") + QString::number(i + 1));
        std::optional<TSlideJpeg> picture;
        while (!stop_ && !(picture = renderer.Take(i, kPictureWait)))
            QCoreApplication::processEvents();
        if (stop_)
            return TPageResult::Stopped;
        QString error;
        if (!picture->Error.isEmpty()) {
            ErrorBox(QStringLiteral("Error"), picture->Error);
            return TPageResult::Failed;
        }
        const QString target = folder + AnfyPictureName(i);
        if (!gate.StageBytes(target, picture->Jpeg, error)) {
            ErrorBox(QStringLiteral("Error"), QStringLiteral("%1 cannot be written: %2").arg(target, error));
            return TPageResult::Failed;
        }
        pbProgress->setValue(i + 1);
        QCoreApplication::processEvents();
    }
    return stop_ ? TPageResult::Stopped : TPageResult::Built;
}

// Stages a copy of source in folder as name, over what is there. A source that cannot be read is
// told and passed over; a copy the folder will not take ends the run, as the page would fail too.
bool TAnfyForm::copyFileInto(const QString& source, const QString& folder, const QString& name,
                             TWriteGate& gate) {
    const QString target = folder + name;
    QString error;
    TCopyFailure failure = TCopyFailure::None;
    if (gate.StageCopy(source, target, error, &failure))
        return true;
    ErrorBox(QStringLiteral("Error"), QStringLiteral("Failed to copy file: ") + source +
                                          QStringLiteral(" to ") + target + QLatin1Char('\r') + error);
    return failure != TCopyFailure::Target;
}

// The applet's files that are installed are copied; those that are not are named together in
// one box, and the page is written all the same (it plays once they lie beside it).
bool TAnfyForm::copyAppletFiles(const QString& folder, TWriteGate& gate) {
    QStringList missing;
    for (const QString& name : AnfyAppletFiles(static_cast<TAnfyApplet>(AppletIndex()))) {
        const QString source = ProgramFile(name);
        if (source.isEmpty())
            missing << QDir(programFolder_).filePath(name);
        else if (!copyFileInto(source, folder, name, gate))
            return false;
    }
    if (!missing.isEmpty())
        MessageDlg(QStringLiteral("Warning"),
                   QStringLiteral("These files of the applet are not installed, so they were not copied:\r") +
                       missing.join(QLatin1Char('\r')) +
                       QStringLiteral("\r\rThe page plays once they lie beside it."),
                   mtWarning, {mbOK});
    return true;
}

bool TAnfyForm::copySound(const QString& folder, TWriteGate& gate) {
    const QString sound = soundFile();
    return sound.isEmpty() || copyFileInto(sound, folder, ExtractFileName(sound), gate);
}

void RunAnfyForm(QWidget* parent, TSlideShow& show, const QString& programFolder) {
    TAnfyForm form(parent, show, programFolder);
    form.exec();
}
