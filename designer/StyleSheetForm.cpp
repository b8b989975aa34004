// The style sheet dialog: its pages put together, loaded and closed, and the control makers the
// pages share. Each page's builder, loading and handlers are in the file named after the page
// (StyleSheetForm.h lists them).

#include "designer/StyleSheetForm.h"

#include "base/ColorToRGB.h"
#include "designer/CaptionPopup.h"
#include "model/SlideShow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSettingsSection = QStringLiteral("PROCESS");
const QString kPageSetting = QStringLiteral("StyleSheetTab");

} // namespace

// settings_ is read here for the page to show and written in done.
TStyleSheetForm::TStyleSheetForm(TSlideShow& show, QWidget* parent, TSettings settings)
    : QDialog(parent), show_(show), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("TStyleSheetForm"));
    setWindowTitle(QStringLiteral("Lumenvale - Style Sheet"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", kHelpContext);

    // 1. The working copy; no preset is current until the preset boxes are filled.
    working_.AssignSheet(show_.StyleSheet);

    // The page builders fill the control fields that the loading steps below use, so the pages
    // must be built first.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildTransitionPage(), QStringLiteral("Transition"));
    PageControl1->addTab(buildCaptionPage(), QStringLiteral("Caption"));
    PageControl1->addTab(buildBackgroundPage(), QStringLiteral("Background, Duration, Border"));
    PageControl1->addTab(buildGlobalCaptionsPage(), QStringLiteral("Global Captions"));
    PageControl1->addTab(buildRandomPage(), QStringLiteral("Random Transitions"));
    // Every page's tab in sight with its whole name: the dialog is as wide as the tabs need.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    BitBtn1 = button(this, "BitBtn1", "OK");
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", "Cancel");
    connect(BitBtn1, &QPushButton::clicked, this, &TStyleSheetForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    // Opens at the standard size, widened when the tabs or controls need more room.
    resize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));

    // 2. to 8. Loading the controls changes nothing.
    loading_ = true;
    loadBackground();
    loadTransition();
    loadCaption(Caption, working_.DefaultCaption);
    seImageBorder->setValue(working_.ImageBorderWidth);
    showColor(lbImageBorder, working_.ImageBorderColor);
    QLineEdit* const presetBoxes[] = {edGlobalCaption1, edGlobalCaption2, edGlobalCaption3};
    // The boxes are filled while no preset is current and loading_ is set, so globalCaptionChange
    // writes nothing.
    for (int i = 2; i >= 0; --i)
        presetBoxes[i]->setText(working_.PresetCaptions[static_cast<std::size_t>(i)].DisplayText());
    selectPreset(0);
    // The button group is looked up by id; a duration kind with no button leaves all buttons
    // unchecked.
    if (QAbstractButton* item = rgDurationItems->button(working_.DurationKind))
        item->setChecked(true);
    seAdditional_Time->setValue(working_.DurationTime);
    // The extra time is editable only for the duration kinds from sdTimeElapsed to
    // sdBackSoundEnded.
    seAdditional_Time->setEnabled(working_.DurationKind >= sdTimeElapsed &&
                                  working_.DurationKind <= sdBackSoundEnded);
    loading_ = false;

    // 9. The field menu of the preset boxes.
    CaptionPopup = new TCaptionPopup(this);
    for (QLineEdit* box : presetBoxes)
        CaptionPopup->Attach(box);

    // 10. and 11.
    loadRandomLists();
    // The page last shown, page 0 when nothing is stored.
    PageControl1->setCurrentIndex(settings_.RegReadInteger(kSettingsSection, kPageSetting, 0));
    // Starts with no demonstration, so "Show Me" is disabled until SetShowMe is given one.
    SetShowMe({});
}

TStyleSheetForm::~TStyleSheetForm() = default;

void TStyleSheetForm::SetShowMe(TShowMe showMe) {
    showMe_ = std::move(showMe);
    // An empty std::function converts to false.
    btnShowTransition->setEnabled(static_cast<bool>(showMe_));
}

// ---- the pages' controls

TColor TStyleSheetForm::fromQColor(const QColor& color) {
    // Red goes in the low byte, green in the next, blue in the third: QColor(255, 128, 0) gives
    // 0x0080FF.
    return static_cast<TColor>(color.red() | color.green() << 8 | color.blue() << 16);
}

void TStyleSheetForm::fillCombo(QComboBox* box, const TListItems& items) {
    for (const TListItem& item : items)
        box->addItem(item.Text, item.Object);
}

void TStyleSheetForm::showColor(QLabel* panel, TColor color) {
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, toQColor(color));
    panel->setPalette(colours);
}

QLabel* TStyleSheetForm::colorPanel(QWidget* parent, const char* name) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    // Without auto-fill the label would not paint the Window colour that showColor sets.
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumSize(40, 20);
    return panel;
}

QCheckBox* TStyleSheetForm::checkBox(QWidget* parent, const QString& name, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(name);
    return box;
}

QSpinBox* TStyleSheetForm::spin(QWidget* parent, const QString& name, int min, int max, int step) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setSingleStep(step);
    return box;
}

QComboBox* TStyleSheetForm::listBox(QWidget* parent, const QString& name,
                                    std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* item : items)
        box->addItem(QLatin1String(item));
    return box;
}

QPushButton* TStyleSheetForm::button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void TStyleSheetForm::bindCheck(QCheckBox* box, std::function<void(bool)> write) {
    connect(box, &QCheckBox::toggled, this, [this, write = std::move(write)](bool on) {
        if (loading_)
            return;
        write(on);
        markChanged();
    });
}

void TStyleSheetForm::bindSpin(QSpinBox* spin, std::function<void(int)> write) {
    connect(spin, &QSpinBox::valueChanged, this, [this, write = std::move(write)](int value) {
        if (loading_)
            return;
        write(value);
        markChanged();
    });
}

void TStyleSheetForm::bindIndex(QComboBox* box, std::function<void(int)> write) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, write = std::move(write)](int index) {
        // Index -1, as when the list is emptied, writes nothing.
        if (loading_ || index < 0)
            return;
        write(index);
        markChanged();
    });
}

void TStyleSheetForm::BitBtn1Click() {
    show_.StyleSheet.AssignSheet(working_);
    // An already modified show stays modified after an OK with no changes.
    show_.Modified = show_.Modified || changed_;
    accept();
}

void TStyleSheetForm::done(int result) {
    // Saved on every way of closing, so Cancel also remembers the page.
    settings_.RegWriteInteger(kSettingsSection, kPageSetting, PageControl1->currentIndex());
    QDialog::done(result);
}

bool TStyleSheetForm::event(QEvent* event) {
    // The title is set again each time the window is activated.
    if (event->type() == QEvent::WindowActivate)
        setWindowTitle(QStringLiteral("Lumenvale - Style Sheet"));
    return QDialog::event(event);
}

bool EditStyleSheetDialog(QWidget* parent, TSlideShow& show, TStyleSheetForm::TShowMe showMe) {
    // Built with default settings; SetShowMe replaces the empty demonstration the constructor set.
    TStyleSheetForm dialog(show, parent);
    dialog.SetShowMe(std::move(showMe));
    return dialog.exec() == QDialog::Accepted;
}
