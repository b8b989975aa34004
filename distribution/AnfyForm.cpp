// The web page export's dialog.

#include "distribution/AnfyForm.h"

#include "base/ColorToRGB.h"
#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "distribution/AnfyPage.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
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
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// Button1Click opens this in the browser and names it in its error box.
const char* const TAnfyForm::HomePage = "https://www.anfyteam.com/";

namespace {

// Stored as the dialog's HelpContext property by the constructor.
constexpr int kHelpContext = 3002;

// A style's position in this list is the FlipStyle that PageSettings passes on, so the order
// matters; each text begins with its own index.
const char* const kFlipStyles[] = {"0-Close page from LL", "1-Close page from UL", "2-Close page from UR",
                                   "3-Close page from LR", "4-Open page from UR",  "5-Open page from LR",
                                   "6-Open page from LL",  "7-Open page from UL"};

// Swaps the last suffix for `extension` and keeps the folder; "show.lmv" gives "show.htm", "a.b.c"
// gives "a.b.htm", and a name without a suffix gets the extension added.
QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + extension);
}

// Packs red into the low byte, green into the next and blue into the third, leaving the top byte
// 0; (255, 128, 0) gives 0x0080FF.
TColor toTColor(const QColor& color) {
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

} // namespace

// An empty programFolder falls back to AppFolder(). The order matters: FormShow reads the slider,
// panels and combo boxes that buildControls makes, and it needs the state that FormCreate has just
// reset.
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

// The preview and slider form the left column and the options the right. The progress panel is
// made here but appears only through showProgressPanel.
void TAnfyForm::buildControls() {
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Shape1 = new QWidget(Panel1);
    // Shape1 and PaintBox1 are painted by eventFilter, not by themselves.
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

    // The connections come after buildOptions, because the buttons and boxes they name do not
    // exist before it.
    connect(TrackBar1, &QSlider::valueChanged, this, &TAnfyForm::TrackBar1Change);
    connect(btnBackground, &QPushButton::clicked, this, &TAnfyForm::btnBackgroundClick);
    connect(cbxUseBackground, &QCheckBox::clicked, this, &TAnfyForm::cbxUseBackgroundClick);
    connect(cbSoundFile, &QComboBox::currentIndexChanged, this, &TAnfyForm::cbSoundFileClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TAnfyForm::BitBtn1Click);
    connect(btnTry, &QPushButton::clicked, this, &TAnfyForm::btnTryClick);
    connect(Button1, &QPushButton::clicked, this, &TAnfyForm::Button1Click);
    // Close goes through the overridden reject, which stops a running job rather than closing.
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
    // Try stays off until a run has written a page (pageWritten_).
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
    // The range is set before the value because setValue clamps to the current range.
    const auto spin = [](QWidget* page, int low, int high, int value) {
        auto* edit = new QSpinBox(page);
        edit->setRange(low, high);
        edit->setValue(value);
        return edit;
    };
    // The label lives on the edit's page; as buddy, its mnemonic moves focus to the edit.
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

// The background starts white, the slides must be rendered, and the recycle question is still
// unasked.
void TAnfyForm::FormCreate() {
    backgroundColor_ = clWhite;
    mustRender_ = true;
    recycleConfirmed_ = false;
}

// Runs once, as the dialog is made rather than each time it shows: the show does not change
// while the dialog is open, and a run without the window needs the same slider and sound list.
void TAnfyForm::FormShow() {
    designSize_ = show_.DesignSize;
    const TAppletHeights heights = AppletHeights();
    // The preview panel holds the largest applet; the shape inside it shows the chosen one.
    TrackBar1->blockSignals(true);
    // Signals are blocked while the slider sits at its maximum, so that TrackBar1Change does not
    // place Shape1 in a panel that has no size yet. Panel1 then takes the largest applet's size.
    TrackBar1->setRange(heights.Minimum, heights.Maximum);
    TrackBar1->setValue(heights.Maximum);
    TrackBar1->blockSignals(false);
    Panel1->setFixedSize(AppletSize());
    // The start height becomes the shown one.
    TrackBar1->setValue(heights.Start);
    // The explicit call is needed because setValue emits nothing when the value is unchanged,
    // which happens when Start equals Maximum.
    TrackBar1Change();

    fillSoundList();
    cbFlip->setCurrentIndex(0);
    // With no page file, the first OK proposes the show's own name with ".htm".
    pageFile_.clear();
}

// Gathers tracks A and B of every slide that plays sound, without repeating a file name (the
// folder is ignored, and the first path found is kept). It sorts an index list so that the names
// and soundFiles_ stay in step.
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
    // The stable sort keeps names that differ only in case in the order they were found; "b.wav"
    // and "A.wav" become "A.wav", "b.wav".
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::compare(names[a], names[b], Qt::CaseInsensitive) < 0;
    });
    QStringList sortedFiles;
    // Signals stay blocked while the list is rebuilt, and cbSoundFileClick runs once at the end
    // instead.
    cbSoundFile->blockSignals(true);
    cbSoundFile->clear();
    // Index 0 is "(none)", so combo index i > 0 maps to soundFiles_[i - 1] (see soundFile).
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

// Only the first showing sizes the dialog to its contents and centres it on the primary screen's
// free area; later showings keep where the user moved it.
void TAnfyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The slider's value is an applet height within the range AppletHeights gives; AppletSizeFor
// combines it with the show's design size.
QSize TAnfyForm::AppletSize() const {
    return AppletSizeFor(TrackBar1->value(), designSize_);
}

int TAnfyForm::AppletIndex() const {
    return PageControl1->currentIndex();
}

// Centres Shape1 in Panel1; a 400x300 panel with a 200x150 applet puts it at (100, 75). A new size
// means the slides must be rendered again.
void TAnfyForm::TrackBar1Change() {
    const QSize size = AppletSize();
    Shape1->setGeometry((Panel1->width() - size.width()) / 2, (Panel1->height() - size.height()) / 2,
                        size.width(), size.height());
    mustRender_ = true;
}

bool TAnfyForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps Qt's own painting from drawing over these two widgets.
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
            // The 2-pixel inset keeps the outer half of the 4-pixel pen inside the widget.
            painter.drawRect(widget->rect().adjusted(2, 2, -2, -2));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A cancelled dialog changes neither the colour nor the render flag.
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

// Switching background replacement on or off changes the rendered slides.
void TAnfyForm::cbxUseBackgroundClick() {
    mustRender_ = true;
}

// Looping only has meaning when a sound is chosen (index 0 is "(none)").
void TAnfyForm::cbSoundFileClick() {
    cbxLoopSound->setEnabled(cbSoundFile->currentIndex() != 0);
}

// job_ is set only while CreatePage runs a job.
void TAnfyForm::btnStopClick() {
    if (job_)
        job_->Stop();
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
    // While a job runs, closing the window only asks it to stop; the ignored event keeps the
    // dialog open.
    if (running_) {
        btnStopClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TAnfyForm::reject() {
    // Escape and Close behave like the close box while a job runs.
    if (running_) {
        btnStopClick();
        return;
    }
    QDialog::reject();
}

// Only direct children are switched, and their descendants follow. Try and the loop box had their
// own states set explicitly, so those states are put back afterwards. The progress panel is
// disabled too, and showProgressPanel enables it again.
void TAnfyForm::EnableAll(bool enabled) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
    if (enabled) {
        btnTry->setEnabled(pageWritten_);
        cbSoundFileClick();
    }
}

void TAnfyForm::showProgressPanel(int slides) {
    // The minimum of 1 avoids a 0..0 range, which QProgressBar shows as a busy indicator instead
    // of a bar.
    pbProgress->setRange(0, std::max(1, slides));
    pnlProgress->setEnabled(true);
    btnStop->setEnabled(true);
    pnlProgress->ShowCentred();
    // repaint paints at once rather than waiting for the event loop.
    repaint();
}

QString TAnfyForm::soundFile() const {
    const int index = cbSoundFile->currentIndex();
    // value() gives an empty string for an index past the list.
    return index > 0 ? soundFiles_.value(index - 1) : QString();
}

TAnfyPageSettings TAnfyForm::PageSettings(int slideCount) const {
    TAnfyPageSettings s;
    // The tab index is clamped into the applets' range before it is cast to the enum.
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
    // Try stays off until this run writes a page.
    pageWritten_ = false;
    btnTry->setEnabled(false);
    TFileDialogRequest request;
    request.Title = QStringLiteral("Create a Web Page");
    request.Filter = QStringLiteral("HTML Files (*.htm)");
    request.DefaultSuffix = QStringLiteral("htm");
    request.FileName =
        pageFile_.isEmpty() ? withExtension(show_.FileName, QStringLiteral(".htm")) : pageFile_;
    // Each pass proposes the last chosen name in its own folder, and the loop ends once CreatePage
    // returns anything other than AskAgain.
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

// These are the callbacks through which the job drives the dialog. Running sets running_ and
// allows Try only when the job has finished and reports a written page.
TWebPageJobReport TAnfyForm::controlsReport() {
    TWebPageJobReport report;
    report.Running = [this](bool running) {
        running_ = running;
        pageWritten_ = !running && job_ && job_->PageWritten();
        EnableAll(!running);
    };
    report.ProgressShown = [this](bool shown, int pictures) {
        if (shown)
            showProgressPanel(pictures);
        else
            pnlProgress->hide();
    };
    report.Activity = [this](const QString& text) { lblProgress->setText(text); };
    // The total is ignored because ProgressShown has already set the bar's range.
    report.Progress = [this](int made, int) { pbProgress->setValue(made); };
    report.Busy = [this](bool busy) {
        // The busy cursor lasts as long as busy_ holds it.
        if (busy)
            busy_ = std::make_unique<TBusyCursor>();
        else
            busy_.reset();
    };
    // The boxes go through the message service, as every box of the designer does.
    return report;
}

// The job lives on the stack, and job_ points to it only while it runs, so that Stop and closing
// can reach it. Afterwards the render flag, the last folder and the recycle answer carry over to
// the next run. busy_ is cleared in case the job never reported that it was no longer busy.
TAnfyForm::TPageResult TAnfyForm::CreatePage(const QString& chosen, bool makeFolder) {
    TWebPageOptions options;
    options.Target = QFileInfo(chosen).absoluteFilePath();
    options.MakeFolder = makeFolder;
    options.Page = PageSettings(show_.Slides().Count());
    options.ReplaceBackground = cbxUseBackground->isChecked();
    options.Sound = soundFile();
    options.MustRender = mustRender_;
    options.LastFolder = lastFolder_;
    options.RecycleConfirmed = recycleConfirmed_;
    options.ProgramFolder = programFolder_;
    TWebPageJob job(show_, options, controlsReport());
    job_ = &job;
    const TPageResult result = job.CreatePage();
    job_ = nullptr;
    busy_.reset();
    mustRender_ = job.MustRender();
    lastFolder_ = job.LastFolder();
    recycleConfirmed_ = job.RecycleConfirmed();
    // Only a built page becomes the one Try opens and the next OK proposes.
    if (result == TPageResult::Built)
        pageFile_ = options.Target;
    return result;
}

// The dialog runs modally and is destroyed when this returns.
void RunAnfyForm(QWidget* parent, TSlideShow& show, const QString& programFolder) {
    TAnfyForm form(parent, show, programFolder);
    form.exec();
}
