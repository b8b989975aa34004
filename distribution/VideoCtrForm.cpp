// The Video Center: output modes, the two lists, video creation, and the video-disc burn with
// its DVD menu.

#include "distribution/VideoCtrForm.h"

#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "discvideo/DvdAuthor.h"
#include "distribution/CDWrite.h"
#include "distribution/DvdMenu.h"
#include "distribution/TransFormUnit.h"
#include "distribution/VideoIni.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/RunningJobs.h"
#include "platform/WriteGate.h"
#include "widgets/DialogService.h"
#include "widgets/ElidingComboBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Setting names, all read and written under the "PROCESS" section.
const QString kProcess = QStringLiteral("PROCESS");
const QString kVideoAddDir = QStringLiteral("VideoAddDir");
const QString kAviCodec = QStringLiteral("AviCodec");
const QString kVcdBurnMode = QStringLiteral("VCD Burn Mode");
const QString kVideoDiscLabel = QStringLiteral("Video Disc Label");
const QString kVideoCtrOutput = QStringLiteral("VideoCtrOutput");
const QString kCloseGop = QStringLiteral("CloseGOP");
const QString kVideoCtrFormat = QStringLiteral("VideoCtrFormat");

constexpr int kShowPathRole = Qt::UserRole;
constexpr int kRecordRole = Qt::UserRole + 1;
constexpr int kHelpContext = 3004;

// Sorted by their texts, as the list shows them; the texts keep their double blanks.
const TVideoOutputMode kModes[] = {
    {"Current Monitor Aspect Ratio", 2, "Video MONITOR"},
    {"Full Screen MPEG-1", 7, "Video FullScr"},
    {"Full Screen MPEG-2", 8, "Video FullScr MPEG2"},
    {"NTSC DVD  (US/Japan)", 5, "Video DVD NTSC"},
    {"NTSC SuperVCD  (US/Japan)", 3, "Video SVCD NTSC"},
    {"NTSC VCD  (US/Japan)", 0, "Video VCD NTSC"},
    {"PAL DVD  (Europe)", 6, "Video DVD PAL"},
    {"PAL SuperVCD  (Europe)", 4, "Video SVCD PAL"},
    {"PAL VCD  (Europe)", 1, "Video VCD PAL"},
};

// The AVI video encoders offered, in this order, where this FFmpeg has them; the value handed
// to the generator is FFmpeg's codec id.
const struct {
    // The text shown in the codec list and the FFmpeg encoder name it is looked up by.
    const char* Name;
    const char* Encoder;
} kAviEncoders[] = {
    {"MPEG-4 Part 2", "mpeg4"},  {"H.264 (x264)", "libx264"},      {"Motion JPEG", "mjpeg"},
    {"FFV1 (lossless)", "ffv1"}, {"Uncompressed RGB", "rawvideo"},
};

// Hints keep the line breaks as "\r"; tool tips break lines at "\n".
QString hintText(QString text) {
    // Every "\r" becomes "\n", so "a\rb" shows as two lines in a tool tip.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString baseName(const QString& path) {
    // Only the last suffix is dropped: "My.Trip.sho" gives "My.Trip".
    return QFileInfo(path).completeBaseName();
}

bool isShowFile(const QString& path) {
    // The suffix is compared in lower case, so "Trip.SHO" and "Trip.Bld" both count as shows.
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("sho") || extension == QLatin1String("bld");
}

// The lists sort as the user reads them: without regard to letter case.
class TSortedItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // QListWidget calls this operator when sorting, so "apple" comes before "Banana".
    bool operator<(const QListWidgetItem& other) const override {
        return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

const QString TVideoCtrForm::kAvailableHint = QStringLiteral(
    "Boxes with check marks are selected to burn to a video disc or DVD.\rA red title indicates the "
    "corresponding slide show \rhas been revised since the video was made.");
const QString TVideoCtrForm::kShowsToConvertHint =
    QStringLiteral("Boxes with check marks are selected to convert to the \rcurrent video format.");

// The modes come in their list-text order, with each mode number 0..8 once; the combo's index
// therefore differs from the mode number.
const TVideoOutputMode* VideoOutputModes(int& count) {
    count = int(std::size(kModes));
    return kModes;
}

// Modes 0 to 6 have fixed sizes, except mode 2, which is 352 wide with the screen's shape: 1366 x
// 768 gives 352 x 768 / 1366 = 197.9, rounded to 198. A screen of width 0 gives height 0. Modes 7,
// 8 and any other number take the screen size unchanged.
QSize VideoModeFrameSize(int mode, QSize screen) {
    switch (mode) {
    case 0:
        return {352, 240};
    case 1:
        return {352, 288};
    case 2:
        // Rounded half to even.
        return {352, screen.width() > 0 ? int(std::nearbyint(352.0 * screen.height() / screen.width())) : 0};
    case 3:
        return {480, 480};
    case 4:
        return {480, 576};
    case 5:
        return {720, 480};
    case 6:
        return {720, 576};
    default:
        return screen;
    }
}

// Lists, in table order, only the encoders this FFmpeg build has, each with its AVCodecID. The
// saved AVI setting is a position in this filtered list, so a build with fewer encoders can move
// it to another codec.
QList<QPair<QString, int>> TVideoCtrForm::AviCodecs() {
    QList<QPair<QString, int>> codecs;
    for (const auto& encoder : kAviEncoders) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(encoder.Encoder))
            codecs.append({QLatin1String(encoder.Name), int(codec->id)});
    }
    return codecs;
}

// ---- Creation ----

TVideoCtrForm::TVideoCtrForm(QWidget* parent, TVideoCtrServices services)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("VideoCtrForm"));
    setWindowTitle(QStringLiteral("Video Center"));
    setProperty("HelpContext", kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A documents folder given in the services replaces the user's own documents folder.
    documentsFolder_ =
        services_.DocumentsFolder.isEmpty() ? GetMyDocumentsFolder() : services_.DocumentsFolder;
    screen_ = services_.ScreenSize;
    // The monitor's shape and the full-screen modes go by the screen's device pixels.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen_.isEmpty() && screen)
        screen_ = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    // The writer maker and the burn step fall back to the real writer when the services leave them
    // empty.
    if (!services_.MakeWriter)
        services_.MakeWriter = [] { return TCDWrite::FromSettings(); };
    if (!services_.BurnDisc) {
        services_.BurnDisc = [this](TCDWrite& writer, const TVideoDiscBurn& b) {
            if (b.Dvd)
                return writer.BurnDVDVideo(b.Path, b.Label, b.Test);
            // Any mode other than a DVD burns as a Video CD.
            return writer.BurnVideoCD(b.Path, b.Label, b.BurnMode, b.Test, b.Super);
        };
    }
    // Controls exist and are connected before FormCreate fills them. The activated signals they
    // use fire only on user choices, so the filling calls no handlers.
    buildControls();
    connectControls();
    FormCreate();
}

TVideoCtrForm::~TVideoCtrForm() {
    // FormClose is guarded by closed_, so done() followed by destruction runs it once.
    FormClose();
}

void TVideoCtrForm::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("&Dimensions/Output:"), this);
    cbOutputFormat = new QComboBox(this);
    cbOutputFormat->setObjectName(QStringLiteral("cbOutputFormat"));
    cbOutputFormat->setToolTip(QStringLiteral(
        "Select output mode. The selection affects whether you can burn a video disc and its format."));
    Label1->setBuddy(cbOutputFormat);
    rgVideoFormat = new QGroupBox(QStringLiteral("Output Format"), this);
    rgVideoFormat->setObjectName(QStringLiteral("rgVideoFormat"));
    rgVideoFormatItems = new QButtonGroup(this);
    auto* formats = new QHBoxLayout(rgVideoFormat);
    const char* const formatTexts[] = {"AVI", "MPEG", "WMV"};
    // The button ids are 0 AVI, 1 MPEG and 2 WMV. videoExtension, the saved format setting and
    // rgVideoFormatClick all go by these ids.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QLatin1String(formatTexts[i]), rgVideoFormat);
        item->setObjectName(QStringLiteral("rgVideoFormat%1").arg(i));
        rgVideoFormatItems->addButton(item, i);
        formats->addWidget(item);
    }
    top->addWidget(Label1, 0, 0);
    top->addWidget(cbOutputFormat, 1, 0);
    // The format group spans both rows beside the mode label and combo.
    top->addWidget(rgVideoFormat, 0, 1, 2, 1);
    layout->addLayout(top);

    auto* middle = new QGridLayout;
    buildListsAndButtons(middle);
    buildOptions(middle);
    layout->addLayout(middle);
    buildProgress(layout);

    pmAvailable = new QMenu(this);
    pmAvailable->setObjectName(QStringLiteral("pmAvailable"));
    pmShowsToConvert = new QMenu(this);
    pmShowsToConvert->setObjectName(QStringLiteral("pmShowsToConvert"));
    connect(pmAvailable->addAction(QStringLiteral("Locate File")), &QAction::triggered, this,
            &TVideoCtrForm::LocateFileAvailableClick);
    connect(pmShowsToConvert->addAction(QStringLiteral("Locate File")), &QAction::triggered, this,
            &TVideoCtrForm::LocateFileShowsToConvertClick);
    // Creates the first authoring control, so dvdauthor1 exists before any burn.
    newAuthor();
}

// A build uses up the buttons added before it; one that never came to its build (a menu video
// that failed or was stopped) would leave its buttons to the next. Each DVD starts on a new
// authoring control.
void TVideoCtrForm::newAuthor() {
    // The control a DVD used, with any buttons left on it, is destroyed. The new one gets its
    // progress signals connected again.
    delete dvdauthor1;
    dvdauthor1 = new TDvdAuthor(this);
    dvdauthor1->setObjectName(QStringLiteral("dvdauthor1"));
    connect(dvdauthor1, &TDvdAuthor::OnProcessing, this, &TVideoCtrForm::dvdauthor1Processing);
    connect(dvdauthor1, &TDvdAuthor::OnTotalProcessing, this, &TVideoCtrForm::dvdauthor1TotalProcessing);
}

void TVideoCtrForm::buildListsAndButtons(QGridLayout* layout) {
    Label2 = new QLabel(QStringLiteral("Videos &Ready to Burn"), this);
    lbAvailable = new QListWidget(this);
    lbAvailable->setObjectName(QStringLiteral("lbAvailable"));
    Label2->setBuddy(lbAvailable);
    Label3 = new QLabel(QStringLiteral("&Shows to Convert to Video"), this);
    lbShowsToConvert = new QListWidget(this);
    lbShowsToConvert->setObjectName(QStringLiteral("lbShowsToConvert"));
    Label3->setBuddy(lbShowsToConvert);
    // Sorting uses TSortedItem's case-insensitive order, so a row number is valid only until the
    // next insertion.
    for (QListWidget* list : {lbAvailable, lbShowsToConvert}) {
        list->setSortingEnabled(true);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // Drops are taken on the viewport and handled in eventFilter; only the shows list accepts
    // files.
    lbShowsToConvert->viewport()->setAcceptDrops(true);
    lbShowsToConvert->viewport()->installEventFilter(this);
    layout->addWidget(Label3, 0, 0);
    layout->addWidget(lbShowsToConvert, 1, 0);
    layout->addWidget(Label2, 0, 1);
    layout->addWidget(lbAvailable, 1, 1);

    // autoDefault is off on every button, so Enter in the label box presses none of them.
    const auto button = [this](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        if (hint)
            b->setToolTip(QLatin1String(hint));
        b->setAutoDefault(false);
        return b;
    };
    btnAddSlideShow = button("btnAddSlideShow", "&Browse...",
                             "Add shows to this list that aren't within your \"My Slide Shows\" folder.");
    btnCreateVideos = button("btnCreateVideos", "&Create Videos",
                             "Start generating videos for all shows with check marks.");
    btnRegenerate =
        button("btnRegenerate", "&Regenerate",
               "Return the selected slide show to the \"Shows to Convert\" list and select it for "
               "video regeneration.");
    btnDeleteVideo =
        button("btnDeleteVideo", "D&elete",
               "Delete the selected video from the hard drive and return the corresponding slide "
               "show to the \"Shows to Convert\" list.");
    btnBurn =
        button("btnBurn", "&Burn Disc",
               "Start generating shows checked in \"Shows to Convert,\" and burn them and shows checked in "
               "\"Videos Ready to Burn\" to a disc.");
    btnTestBurn =
        button("btnTestBurn", "&Test Burn", "Like the \"Burn Disc\" button, but starts a test burn instead.");
    btnStop = button("btnStop", "Sto&p", "Abort the generation process.");
    btnCancel = button("btnCancel", "Close", nullptr);
    // The tags tell btnBurnClick which button sent the click.
    btnBurn->setProperty("tag", -1);
    btnTestBurn->setProperty("tag", 1);
    btnStop->setEnabled(false);
    // These buttons start disabled and are enabled later from the ticks and the selection.
    for (QPushButton* b : {btnCreateVideos, btnBurn, btnTestBurn, btnRegenerate, btnDeleteVideo})
        b->setEnabled(false);

    auto* left = new QHBoxLayout;
    left->addWidget(btnAddSlideShow);
    left->addWidget(btnCreateVideos);
    auto* right = new QHBoxLayout;
    right->addWidget(btnRegenerate);
    right->addWidget(btnDeleteVideo);
    layout->addLayout(left, 2, 0);
    layout->addLayout(right, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnBurn);
    bottom->addWidget(btnTestBurn);
    bottom->addStretch();
    bottom->addWidget(btnStop);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom, 4, 0, 1, 2);
}

void TVideoCtrForm::buildOptions(QGridLayout* layout) {
    auto* options = new QHBoxLayout;
    lblCodecs = new QLabel(QStringLiteral("AVI Codecs"), this);
    cbCodecs = new QComboBox(this);
    cbCodecs->setObjectName(QStringLiteral("cbCodecs"));
    lblBurnMode = new QLabel(QStringLiteral("Burn Mode"), this);
    cbBurnMode = new QComboBox(this);
    cbBurnMode->setObjectName(QStringLiteral("cbBurnMode"));
    cbBurnMode->addItems({QStringLiteral("Track at Once"), QStringLiteral("Session at Once")});
    cbxCloseGOP = new QCheckBox(QStringLiteral("Close Groups of Pictures"), this);
    cbxCloseGOP->setObjectName(QStringLiteral("cbxCloseGOP"));
    lblDiscLabel = new QLabel(QStringLiteral("Disc Label"), this);
    edDiscLabel = new QLineEdit(this);
    edDiscLabel->setObjectName(QStringLiteral("edDiscLabel"));
    lblWriter = new QLabel(QStringLiteral("&Writer"), this);
    cbWriter = new TElidingComboBox(this);
    cbWriter->setObjectName(QStringLiteral("cbWriter"));
    cbWriter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The eliding combo keeps room for 24 characters and shortens longer writer texts rather than
    // widening the dialog.
    cbWriter->setMinimumContentsLength(24);
    lblWriter->setBuddy(cbWriter);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblCodecs, cbCodecs, lblBurnMode, cbBurnMode, cbxCloseGOP,
                                         lblDiscLabel, edDiscLabel, lblWriter, cbWriter})
        options->addWidget(w);
    options->addStretch();
    layout->addLayout(options, 3, 0, 1, 2);
}

void TVideoCtrForm::buildProgress(QVBoxLayout* layout) {
    // The preview's own panel: the generator centres the preview in it as large as fits. It
    // takes room only while a video is made; the idle dialog gives that room to the lists.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(160);
    SlideCanvas = new QLabel(Panel2);
    SlideCanvas->setObjectName(QStringLiteral("SlideCanvas"));
    SlideCanvas->setToolTip(QStringLiteral("Your show is displayed here"));
    SlideCanvas->hide();
    Panel2->hide();
    layout->addWidget(Panel2);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel3"));
    panel->setFrameShape(QFrame::Panel);
    auto* texts = new QVBoxLayout(panel);
    QFont font = this->font();
    font.setPixelSize(15);
    lblActivity = new QLabel(panel);
    lblActivity->setObjectName(QStringLiteral("lblActivity"));
    lblProgress = new QLabel(panel);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    for (QLabel* label : {lblActivity, lblProgress}) {
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        texts->addWidget(label);
    }
    layout->addWidget(panel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar starts as an empty 0 to 100 bar, the state a job starts from.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    StatusBar1->addPermanentWidget(ProgressBar1, 1);
    layout->addWidget(StatusBar1);
}

void TVideoCtrForm::connectControls() {
    // activated fires only on the user's choice, so programmatic index changes in FormShow and
    // fillWriterChoice do not reload the lists.
    connect(cbOutputFormat, &QComboBox::activated, this, &TVideoCtrForm::cbOutputFormatChange);
    connect(rgVideoFormatItems, &QButtonGroup::idClicked, this, &TVideoCtrForm::rgVideoFormatClick);
    connect(btnCreateVideos, &QPushButton::clicked, this, &TVideoCtrForm::btnCreateVideosClick);
    connect(btnBurn, &QPushButton::clicked, this, &TVideoCtrForm::btnBurnClick);
    connect(btnTestBurn, &QPushButton::clicked, this, &TVideoCtrForm::btnBurnClick);
    connect(btnCancel, &QPushButton::clicked, this, &TVideoCtrForm::reject);
    connect(btnStop, &QPushButton::clicked, this, &TVideoCtrForm::btnStopClick);
    connect(btnAddSlideShow, &QPushButton::clicked, this, &TVideoCtrForm::btnAddSlideShowClick);
    connect(btnRegenerate, &QPushButton::clicked, this, &TVideoCtrForm::btnRegenerateClick);
    connect(btnDeleteVideo, &QPushButton::clicked, this, &TVideoCtrForm::btnDeleteVideoClick);
    connect(cbWriter, &QComboBox::activated, this, &TVideoCtrForm::cbWriterChange);
    // A tick changes an item's check state; other changes (texts, colours) are ours.
    connect(lbAvailable, &QListWidget::itemChanged, this,
            [this](QListWidgetItem*) { lbAvailableClickCheck(); });
    connect(lbShowsToConvert, &QListWidget::itemChanged, this,
            [this](QListWidgetItem*) { lbShowsToConvertClickCheck(); });
    connect(lbAvailable, &QListWidget::itemSelectionChanged, this, &TVideoCtrForm::lbAvailableClick);
    connect(lbShowsToConvert, &QListWidget::itemSelectionChanged, this,
            &TVideoCtrForm::lbShowsToConvertClick);
    connect(lbAvailable, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showListMenu(lbAvailable, pmAvailable, p); });
    connect(lbShowsToConvert, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showListMenu(lbShowsToConvert, pmShowsToConvert, p); });
}

// Each mode combo item stores its mode number as data, in kModes order, so combo index i always
// matches kModes[i].
void TVideoCtrForm::FormCreate() {
    frameSize_ = QSize();
    dvdBuilding_ = false;
    for (const TVideoOutputMode& mode : kModes)
        cbOutputFormat->addItem(QLatin1String(mode.Text), mode.Mode);
    catalogue_ = std::make_unique<TVideoList>(documentsFolder_);
    lblActivity->clear();
    lblProgress->clear();
    lbAvailable->setToolTip(hintText(kAvailableHint));
    lbShowsToConvert->setToolTip(hintText(kShowsToConvertHint));
    fillWriterChoice();
}

void TVideoCtrForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    // The settings are read on the first show only; later shows of the same dialog keep what the
    // user changed.
    shown_ = true;
    FormShow();
}

void TVideoCtrForm::FormShow() {
    // Out-of-range stored indices fall back to the first codec, burn mode or format 1 (MPEG). A
    // bad output index leaves no mode chosen; CurrentMode is then -1 and the lists stay empty.
    const TSettings& settings = services_.Settings;
    addFolder_ = settings.RegReadString(kProcess, kVideoAddDir, ShowsFolder());
    // FFmpeg is linked in, so the encoders are always there to list.
    cbCodecs->clear();
    for (const auto& [name, value] : AviCodecs())
        cbCodecs->addItem(name, value);
    int codec = settings.RegReadInteger(kProcess, kAviCodec, 0);
    cbCodecs->setCurrentIndex(codec >= 0 && codec < cbCodecs->count() ? codec : 0);
    const int burnMode = settings.RegReadInteger(kProcess, kVcdBurnMode, 0);
    cbBurnMode->setCurrentIndex(burnMode >= 0 && burnMode < cbBurnMode->count() ? burnMode : 0);
    edDiscLabel->setText(settings.RegReadString(kProcess, kVideoDiscLabel, QString()));
    const int output = settings.RegReadInteger(kProcess, kVideoCtrOutput, 0);
    cbOutputFormat->setCurrentIndex(output >= 0 && output < cbOutputFormat->count() ? output : -1);
    cbxCloseGOP->setChecked(settings.RegReadBool(kProcess, kCloseGop, false));
    int format = settings.RegReadInteger(kProcess, kVideoCtrFormat, 1);
    if (format < 0 || format > 2)
        format = 1;
    rgVideoFormatItems->button(format)->setChecked(true);
    // Applies the format, which also applies the mode and loads both lists for it.
    rgVideoFormatClick();
}

// Runs once. The catalogue is cleared whether or not the dialog was shown, but settings are
// written only after a show. A dialog never shown therefore leaves the stored settings alone.
void TVideoCtrForm::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    // The catalogue writes its section as it goes.
    catalogue_->Clear();
    frameSize_ = QSize();
    if (writer_)
        writer_->ShutdownBurner();
    if (!shown_)
        return;
    TSettings& settings = services_.Settings;
    settings.RegWriteString(kProcess, kVideoAddDir, addFolder_);
    settings.RegWriteInteger(kProcess, kAviCodec, cbCodecs->currentIndex());
    settings.RegWriteInteger(kProcess, kVcdBurnMode, cbBurnMode->currentIndex());
    settings.RegWriteString(kProcess, kVideoDiscLabel, edDiscLabel->text());
    settings.RegWriteInteger(kProcess, kVideoCtrOutput, cbOutputFormat->currentIndex());
    settings.RegWriteBool(kProcess, kCloseGop, cbxCloseGOP->isChecked());
    // The checked button's id is saved: 0, 1 or 2.
    settings.RegWriteInteger(kProcess, kVideoCtrFormat, rgVideoFormatItems->checkedId());
}

// ---- Closing ----

bool TVideoCtrForm::FormCloseQuery() const {
    // Closing is refused only while a job runs: LockControls turns Create Videos off and Stop on.
    // Closing is allowed when either of those is not the case.
    return btnCreateVideos->isEnabled() || !btnStop->isEnabled();
}

void TVideoCtrForm::reject() {
    // Escape and Close do nothing while a job runs.
    if (FormCloseQuery())
        QDialog::reject();
}

void TVideoCtrForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// FormClose runs right after the dialog ends, so settings are saved before exec returns.
void TVideoCtrForm::done(int result) {
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
    FormClose();
}

// ---- Modes, formats and lists ----

QString TVideoCtrForm::ShowsFolder() const {
    return documentsFolder_ + QStringLiteral("/My Slide Shows");
}

int TVideoCtrForm::CurrentMode() const {
    const int index = cbOutputFormat->currentIndex();
    // Returns the mode number stored with the item, not its position in the list, and -1 when
    // nothing is chosen.
    return index < 0 ? -1 : cbOutputFormat->itemData(index).toInt();
}

int TVideoCtrForm::MaxDiscItems() const {
    const int mode = CurrentMode();
    // With no mode, the limit is 0, so burn buttons never turn on.
    return mode < 0 ? 0 : DvdMenu::MaxDiscItems(mode, mpeg_);
}

QString TVideoCtrForm::videoExtension() const {
    // AVI gives ".avi", MPEG ".mpg", and anything else, including no checked button, ".wmv".
    switch (rgVideoFormatItems->checkedId()) {
    case 0:
        return QStringLiteral(".avi");
    case 1:
        return QStringLiteral(".mpg");
    default:
        return QStringLiteral(".wmv");
    }
}

QString TVideoCtrForm::ItemShowPath(const QListWidgetItem* item) {
    return item ? item->data(kShowPathRole).toString() : QString();
}

// The record pointer is stored in the item as an integer. It is returned only if the catalogue
// still holds it, so items that outlived a Load, Clear or delete give null instead of a freed
// record. The search is linear over the catalogue.
TVideoRecord* TVideoCtrForm::ItemRecord(const QListWidgetItem* item) const {
    if (!item)
        return nullptr;
    auto* record = reinterpret_cast<TVideoRecord*>(item->data(kRecordRole).value<quintptr>());
    // Only records the catalogue still holds.
    for (int i = 0; i < catalogue_->Count(); ++i) {
        if (catalogue_->Item(i) == record)
            return record;
    }
    return nullptr;
}

void TVideoCtrForm::rgVideoFormatClick() {
    const int format = rgVideoFormatItems->checkedId();
    // Only MPEG shows the burn options, and only AVI shows the codec list; WMV shows neither.
    mpeg_ = format == 1;
    cbCodecs->setVisible(format == 0);
    lblCodecs->setVisible(format == 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbBurnMode, lblBurnMode, edDiscLabel, lblDiscLabel, cbxCloseGOP})
        w->setVisible(mpeg_);
    cbOutputFormatChange();
}

void TVideoCtrForm::cbOutputFormatChange() {
    const int mode = CurrentMode();
    if (mode < 0)
        return;
    // The frame size and the mode's folder are recomputed on every format or mode change, so the
    // menu layout and video paths follow the chosen mode.
    frameSize_ = VideoModeFrameSize(mode, screen_);
    modeFolder_ = QLatin1String(kModes[cbOutputFormat->currentIndex()].Folder);
    // Loading saves the section shown so far, ticks included.
    catalogue_->Load(modeFolder_, rgVideoFormatItems->checkedId());
    {
        const QSignalBlocker block(lbAvailable);
        lbAvailable->clear();
    }
    // The ready list is filled before the shows list is refreshed. IsShowListed then keeps out any
    // show that already has a video in this mode.
    for (int i = 0; i < catalogue_->Count(); ++i)
        AddToLbAvailable(catalogue_->Item(i));
    RefreshLbShowsToConvert();
    // A Video CD and a DVD write different files into an image.
    fillWriterChoice();
    // The lists are new and nothing in them is ticked to make: Create Videos goes with the ticks
    // (and the burn buttons with them).
    lbShowsToConvertClickCheck();
    lbAvailableClick();
    lbShowsToConvertClick();
}

// Adds a video item ticked as its record says, red when out of date, and removes its show from the
// shows list by case-insensitive path match. Returns the row of the new item in the sorted ready
// list.
int TVideoCtrForm::AddToLbAvailable(TVideoRecord* record) {
    auto* item = new TSortedItem(baseName(record->VideoPath));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(record->Selected ? Qt::Checked : Qt::Unchecked);
    item->setData(kShowPathRole, record->ShowPath);
    item->setData(kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    // A video older than its show is drawn red.
    if (record->OutOfDate)
        item->setForeground(Qt::red);
    {
        const QSignalBlocker block(lbAvailable);
        lbAvailable->addItem(item);
    }
    const QSignalBlocker block(lbShowsToConvert);
    // Walks backwards so that taking an item does not shift the rows still to be checked.
    for (int i = lbShowsToConvert->count() - 1; i >= 0; --i) {
        if (QString::compare(ItemShowPath(lbShowsToConvert->item(i)), record->ShowPath,
                             Qt::CaseInsensitive) == 0)
            delete lbShowsToConvert->takeItem(i);
    }
    return lbAvailable->row(item);
}

// Returns -1 when the path, compared without case, is already in either list. Otherwise it adds an
// unticked item to the shows list and returns its row.
int TVideoCtrForm::IsShowListed(const QString& path) {
    for (QListWidget* list : {lbShowsToConvert, lbAvailable}) {
        for (int i = 0; i < list->count(); ++i) {
            if (QString::compare(ItemShowPath(list->item(i)), path, Qt::CaseInsensitive) == 0)
                return -1;
        }
    }
    auto* item = new TSortedItem(baseName(path));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(kShowPathRole, path);
    const QSignalBlocker block(lbShowsToConvert);
    lbShowsToConvert->addItem(item);
    return lbShowsToConvert->row(item);
}

void TVideoCtrForm::RefreshLbShowsToConvert() {
    QStringList files;
    // The shows folder's .sho and .bld files are gathered into files, then listed unless they
    // already have a video.
    for (const char* pattern : {"/*.sho", "/*.bld"})
        FindAndDeleteFiles(ShowsFolder() + QLatin1String(pattern), &files, true, false, false);
    {
        const QSignalBlocker block(lbShowsToConvert);
        lbShowsToConvert->clear();
    }
    for (const QString& file : files)
        IsShowListed(file);
}

// Copies each video's tick into its record and counts ticks across both lists. Burning is allowed
// when the count is from 1 up to MaxDiscItems, so with a limit of 8, nine ticks disable both burn
// buttons.
void TVideoCtrForm::lbAvailableClickCheck() {
    if (CurrentMode() < 0)
        return;
    int ticked = 0;
    for (int i = 0; i < lbAvailable->count(); ++i) {
        QListWidgetItem* item = lbAvailable->item(i);
        const bool checked = item->checkState() == Qt::Checked;
        if (TVideoRecord* record = ItemRecord(item))
            record->Selected = checked;
        ticked += checked;
    }
    for (int i = 0; i < lbShowsToConvert->count(); ++i)
        ticked += lbShowsToConvert->item(i)->checkState() == Qt::Checked;
    const bool burnable = ticked > 0 && ticked <= MaxDiscItems();
    btnBurn->setEnabled(burnable);
    btnTestBurn->setEnabled(burnable);
}

void TVideoCtrForm::lbShowsToConvertClickCheck() {
    bool any = false;
    for (int i = 0; i < lbShowsToConvert->count() && !any; ++i)
        any = lbShowsToConvert->item(i)->checkState() == Qt::Checked;
    btnCreateVideos->setEnabled(any);
    lbAvailableClickCheck();
}

void TVideoCtrForm::lbAvailableClick() {
    const QListWidgetItem* item = lbAvailable->currentItem();
    // The current item counts only while it is also selected; a current but deselected item turns
    // Regenerate and Delete off.
    const bool selected = item && item->isSelected();
    btnRegenerate->setEnabled(selected);
    btnDeleteVideo->setEnabled(selected);
    QString hint = kAvailableHint;
    if (selected)
        hint += QStringLiteral("\r\r") + QStringLiteral("Video generated from ") + ItemShowPath(item);
    lbAvailable->setToolTip(hintText(hint));
}

void TVideoCtrForm::lbShowsToConvertClick() {
    const QListWidgetItem* item = lbShowsToConvert->currentItem();
    QString hint = kShowsToConvertHint;
    if (item && item->isSelected())
        hint += QStringLiteral("\r\r") + ItemShowPath(item);
    lbShowsToConvert->setToolTip(hintText(hint));
}

// ---- Making videos ----

void TVideoCtrForm::btnCreateVideosClick() {
    bool ticked = false;
    for (int i = 0; i < lbShowsToConvert->count() && !ticked; ++i)
        ticked = lbShowsToConvert->item(i)->checkState() == Qt::Checked;
    if (!ticked)
        return; // nothing to make, so nothing to call complete
    CreateCheckedVideos(false);
    // Stop still on means no show failed to load and nothing was stopped, so completion is
    // reported.
    if (btnStop->isEnabled())
        MessageDlg(QStringLiteral("Done"), QStringLiteral("Video generation is complete."), mtInformation,
                   {mbOK});
    btnStop->setEnabled(false);
    UnlockControls();
}

// Converts the ticked shows from the bottom up, since each finished video takes its show out of
// the list. Each finished video is added to the catalogue and to the ready list, ticked when tick
// is set. The run ends at the first show that fails or is stopped.
void TVideoCtrForm::CreateCheckedVideos(bool tick) {
    LockControls();
    const TRunningJob running = stopOnTermination();
    for (int i = lbShowsToConvert->count() - 1; i >= 0 && btnStop->isEnabled(); --i) {
        QListWidgetItem* item = lbShowsToConvert->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        btnStop->setEnabled(true);
        TVideoRecord record;
        GenerateAVideo(i, record);
        {
            const QSignalBlocker block(lbShowsToConvert);
            // The tick is cleared even for a show that failed or was stopped.
            item->setCheckState(Qt::Unchecked);
        }
        // Stopped or failed: the generator has removed what it made. The video and thumbnail at
        // the path are an earlier run's, whole, and stay.
        if (!btnStop->isEnabled())
            break;
        record.Selected = tick;
        const int index = catalogue_->Add(std::make_unique<TVideoRecord>(record));
        AddToLbAvailable(catalogue_->Item(index));
    }
}

void TVideoCtrForm::GenerateAVideo(int index, TVideoRecord& record) {
    const QString showPath = ItemShowPath(lbShowsToConvert->item(index));
    // Builds the path "<shows folder>/<mode folder>/<show base><extension>", for example ".../My
    // Slide Shows/Video DVD PAL/Trip.mpg".
    const QString videoPath = ShowsFolder() + QLatin1Char('/') + modeFolder_ + QLatin1Char('/') +
                              baseName(showPath) + videoExtension();
    record = TVideoRecord{false, videoPath, showPath, false};
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    // A show that does not load (its box has told why) makes no video: an empty video in its
    // place would look like a good one.
    if (!show.LoadFromFile(showPath)) {
        // A show that does not load turns Stop off, which ends the whole run.
        btnStop->setEnabled(false);
        return;
    }
    lblActivity->setText(QStringLiteral("Generating video from ") + baseName(videoPath));
    RunVideoGenerator(show, videoPath, false);
}

bool TVideoCtrForm::RunVideoGenerator(TSlideShow& show, const QString& outputPath, bool menu) {
    int codec = 0;
    // The codec value is the selected FFmpeg id for AVI and for WMV; MPEG always passes 0.
    if (!mpeg_ && cbCodecs->currentIndex() >= 0)
        codec = cbCodecs->currentData().toInt();
    const QFileInfo info(outputPath);
    // The extension is replaced with the current format's, so a menu video asked for as "menu.mpg"
    // is written with the chosen format's extension.
    const QString path = info.path() + QLatin1Char('/') + info.completeBaseName() + videoExtension();
    // The mode's folder, when missing, is made through a write gate: it goes again when no video
    // went into it.
    TWriteGate folderGate;
    QString folderError;
    // The folder is made only when it is missing. folderGate removes it again when it ends with no
    // video in it.
    if (!QFileInfo::exists(info.path()))
        folderGate.MakeFolder(info.path(), folderError);
    // The preview's panel takes its room before the generator measures it.
    Panel2->show();
    // The layout is activated so Panel2 has its size before PlaceVideoPreview measures it.
    layout()->activate();
    resetProgressBar();

    std::unique_ptr<TTransitionForm> generator =
        TTransitionForm::CreateForVideo(nullptr, cbxCloseGOP->isChecked(), codec, StatusBar1, ProgressBar1,
                                        lblProgress, CurrentMode(), SlideCanvas, path, show);
    generator->ScreenSize = screen_;
    // Turning the event loop at every step keeps the dialog painting and lets Stop in.
    generator->OnProgress = [](const TVideoProgress&) { QCoreApplication::processEvents(); };
    // An optional hook may set more generator members before the run.
    if (services_.PrepareGenerator)
        services_.PrepareGenerator(*generator);
    // Held only for the length of MakeVideo, so stopWork can abort this generator.
    generator_ = generator.get();
    setFocus();
    bool ok = false;
    try {
        ok = generator->MakeVideo(menu);
    } catch (const std::exception&) {
        ok = false;
    }
    // Stop stays on only when the video was made and not stopped. Callers read it as the go-on
    // flag.
    btnStop->setEnabled(ok && btnStop->isEnabled());
    SlideCanvas->clear();
    SlideCanvas->hide();
    Panel2->hide();
    generator_ = nullptr;
    generator.reset();
    // A video made leaves the bar full until the next job starts; a failed or stopped one empty.
    if (ok)
        fillProgressBar();
    else
        resetProgressBar();
    lblActivity->clear();
    return ok;
}

void TVideoCtrForm::btnStopClick() {
    // Does nothing when neither a video nor a DVD build is running. The confirmation defaults to
    // Yes.
    if (!generator_ && !dvdBuilding_)
        return;
    if (MessageDlg(QStringLiteral(" "), QStringLiteral("Are you sure you want to quit?"), mtConfirmation,
                   {mbYes, mbNo}, mbYes) != mrYes)
        return;
    stopWork();
}

TRunningJob TVideoCtrForm::stopOnTermination() {
    // The stop is invoked through the meta-object system, so a termination noticed on another
    // thread is carried out on the dialog's thread.
    return TRunningJob([this] { QMetaObject::invokeMethod(this, &TVideoCtrForm::stopWork); });
}

void TVideoCtrForm::stopWork() {
    // Turning Stop off is itself the signal for loops that test btnStop, such as
    // CreateCheckedVideos and the burn.
    btnStop->setEnabled(false);
    if (generator_)
        generator_->Abort();
    else if (dvdBuilding_)
        dvdauthor1->Abort(); // also done at its next progress report; this ends a quiet tool at once
}

// Disables everything a job could disturb, enables Stop and starts the bar empty. Stop's enabled
// state is then the job's go-on flag.
void TVideoCtrForm::LockControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnCreateVideos, btnBurn, btnTestBurn, btnCancel, cbOutputFormat, cbCodecs, cbxCloseGOP,
             cbBurnMode, edDiscLabel, rgVideoFormat, btnRegenerate, btnDeleteVideo, btnAddSlideShow,
             lbAvailable, lbShowsToConvert})
        w->setEnabled(false);
    btnStop->setEnabled(true);
    resetProgressBar();
}

// Create Videos, the burn buttons, Regenerate and Delete are not enabled directly here; they are
// worked out again from the ticks and the selection.
void TVideoCtrForm::UnlockControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{btnCancel, cbOutputFormat, cbCodecs, cbxCloseGOP,
                                                      cbBurnMode, edDiscLabel, rgVideoFormat, btnAddSlideShow,
                                                      lbAvailable, lbShowsToConvert})
        w->setEnabled(true);
    SlideCanvas->hide();
    lbAvailableClickCheck();
    lbShowsToConvertClickCheck();
    lbAvailableClick();
    lblActivity->clear();
    lblProgress->clear();
    StatusBar1->clearMessage();
}

// The generator gives the bar the range of each step, none while it makes the sound (a busy
// bar). A job starts on an empty 0 to 100 bar; one that is done leaves it full, one that is
// stopped or fails leaves it empty.
void TVideoCtrForm::resetProgressBar() {
    // The range is restored too, since the generator may have left a different range or a busy
    // bar.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TVideoCtrForm::fillProgressBar() {
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(100);
}

// ---- Adding, deleting and regenerating ----

void TVideoCtrForm::addShowFiles(const QStringList& files) {
    for (const QString& file : files) {
        if (!isShowFile(file))
            continue;
        const int row = IsShowListed(file);
        if (row >= 0) {
            const QSignalBlocker block(lbShowsToConvert);
            lbShowsToConvert->item(row)->setCheckState(Qt::Checked);
        }
    }
    UnlockControls();
}

void TVideoCtrForm::btnAddSlideShowClick() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open");
    request.Folder = addFolder_;
    request.Filter = QStringLiteral("Slide Shows (*.sho *.bld)");
    QStringList files;
    if (!DialogService().OpenFileNames(this, request, files))
        return;
    if (!files.isEmpty())
        addFolder_ = QFileInfo(files.constLast()).absolutePath();
    addShowFiles(files);
}

void TVideoCtrForm::DragDropFiles1ProcessDropped(const QStringList& files) {
    addShowFiles(files);
}

bool TVideoCtrForm::eventFilter(QObject* watched, QEvent* event) {
    // Only the shows list's viewport is filtered; every other object gets the dialog's normal
    // handling.
    if (watched != lbShowsToConvert->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Any drag is accepted; files that are not shows are skipped later in addShowFiles.
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList files;
        for (const QUrl& url : drop->mimeData()->urls()) {
            // Only local files are taken, as absolute paths.
            if (url.isLocalFile())
                files.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
        }
        drop->acceptProposedAction();
        DragDropFiles1ProcessDropped(files);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TVideoCtrForm::btnDeleteVideoClick() {
    deleteVideo(btnDeleteVideo);
}

// Removes the selected video through the catalogue and takes its item out of the list. When its
// show file still exists, the show goes back to the shows list, ticked only when Regenerate asked.
// The Delete button asks first; Regenerate has already asked.
void TVideoCtrForm::deleteVideo(QObject* sender) {
    QListWidgetItem* item = lbAvailable->currentItem();
    TVideoRecord* record = ItemRecord(item);
    if (!record || !item->isSelected())
        return;
    const QString showPath = record->ShowPath;
    const bool showExists = QFileInfo(showPath).isFile();
    if (sender == btnDeleteVideo) {
        const QString videoName = QFileInfo(record->VideoPath).fileName();
        const TModalResult answer =
            showExists
                ? MessageDlg(QStringLiteral("Delete the video?"),
                             QStringLiteral("Do you want to delete ") + videoName +
                                 QStringLiteral(" and return the slide show to the \"Shows to Generate\" "
                                                "list?"),
                             mtConfirmation, {mbYes, mbNo})
                : MessageDlg(QStringLiteral("Delete the video?"),
                             QStringLiteral("The slide show file for this video \ris no longer on "
                                            "disk.\rDo you want to delete the video anyway?"),
                             mtError, {mbYes, mbNo});
        if (answer != mrYes)
            return;
    }
    catalogue_->DeleteVideo(record);
    {
        const QSignalBlocker block(lbAvailable);
        delete lbAvailable->takeItem(lbAvailable->row(item));
    }
    if (showExists) {
        // IsShowListed returns -1 when the show is already listed; it is then left unticked even
        // for Regenerate.
        const int row = IsShowListed(showPath);
        if (row >= 0 && sender == btnRegenerate) {
            const QSignalBlocker block(lbShowsToConvert);
            lbShowsToConvert->item(row)->setCheckState(Qt::Checked);
        }
    }
    UnlockControls();
}

void TVideoCtrForm::btnRegenerateClick() {
    QListWidgetItem* item = lbAvailable->currentItem();
    const TVideoRecord* record = ItemRecord(item);
    if (!record || !item->isSelected())
        return;
    // A video whose show file is gone cannot be regenerated, so nothing is deleted.
    if (!QFileInfo(record->ShowPath).isFile()) {
        MessageDlg(QStringLiteral("Cannot Regenerate"),
                   QStringLiteral("The slide show file for this video \ris no longer on disk."), mtError,
                   {mbOK});
    } else if (MessageDlg(QStringLiteral("Regenerate the video?"),
                          QStringLiteral("Do you want to regenerate ") +
                              QFileInfo(record->VideoPath).fileName() + QStringLiteral("?"),
                          mtConfirmation, {mbYes, mbNo}) == mrYes) {
        deleteVideo(btnRegenerate);
    }
    UnlockControls();
}

// ---- Locate File ----

void TVideoCtrForm::showListMenu(QListWidget* list, QMenu* menu, const QPoint& position) {
    const QListWidgetItem* item = list->itemAt(position);
    // The menu opens only over a selected item, so Locate File acts on that item.
    if (!item || !item->isSelected())
        return;
    menu->popup(list->viewport()->mapToGlobal(position));
}

void TVideoCtrForm::LocateFileAvailableClick() {
    if (const TVideoRecord* record = ItemRecord(lbAvailable->currentItem()))
        locateFile(record->VideoPath);
}

void TVideoCtrForm::LocateFileShowsToConvertClick() {
    if (const QListWidgetItem* item = lbShowsToConvert->currentItem())
        locateFile(ItemShowPath(item));
}

// The desktop's file manager shows the file selected in its folder; without one that answers on
// the session bus, the folder opens in the desktop's default program for folders. When neither
// works, the box says what failed and why.
void TVideoCtrForm::locateFile(const QString& path) {
    // The file is passed to the file manager as a file URI from its absolute path.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the URIs and a startup id, left empty here.
    call << QStringList{uri} << QString();
    const QDBusConnection bus = services_.Bus ? *services_.Bus : QDBusConnection::sessionBus();
    // Blocks for up to 5 seconds waiting for the file manager; any reply that is not a normal
    // reply falls through to opening the folder.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!(services_.OpenFolder ? services_.OpenFolder(folder) : ShellOpen(folder)))
        MessageDlg(kProgramTitle, LocateFileFailureText(path, reply.errorMessage()), mtError, {mbOK});
}

QString TVideoCtrForm::LocateFileFailureText(const QString& path, const QString& fileManagerError) {
    // An empty bus error is reported as there being no session bus.
    const QString reason =
        fileManagerError.isEmpty() ? QStringLiteral("there is no session bus") : fileManagerError;
    return QStringLiteral(
               "Unable to show %1 in a file manager.\r\rNo file manager answered on the session bus "
               "(%2), and no program could be started to open the folder %3.")
        .arg(QFileInfo(path).absoluteFilePath(), reason, QFileInfo(path).absolutePath());
}

QString TVideoCtrForm::OpeningFailureText(const std::exception& failure) {
    return QStringLiteral("The Video Center could not be opened:\r") + QString::fromLocal8Bit(failure.what());
}

// ---- Opening ----

int RunVideoCenterDialog(QWidget* parent) {
    // A dialog that cannot be built is reported in a box, and the exception then goes on to the
    // caller.
    std::unique_ptr<TVideoCtrForm> form;
    try {
        form = std::make_unique<TVideoCtrForm>(parent);
    } catch (const std::exception& failure) {
        MessageDlg(QStringLiteral("Form Load Error"), TVideoCtrForm::OpeningFailureText(failure), mtError,
                   {mbOK});
        throw;
    }
    return form->exec();
}
