#include "designer/StyleSheetForm.h"

#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "designer/CaptionPopup.h"
#include "model/Background.h"
#include "model/LMVL_Common.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "widgets/DialogService.h"
#include "widgets/DropDownRows.h"
#include "widgets/FontComboBox.h"
#include "widgets/STColors.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 60, 72};
// The font sizes a caption can have (the show file's limits).
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 1638;

const QString kSettingsSection = QStringLiteral("PROCESS");
// The characters the transition and direction lists show when closed.
constexpr int kListColumns = 12;
const QString kPageSetting = QStringLiteral("StyleSheetTab");

// A bitmap face exists in some sizes only; every other face the system draws at any size.
QList<int> faceSizes(const QString& faceName) {
    if (!IsVectorFont(faceName) && QFontDatabase::families().contains(faceName) &&
        !QFontDatabase::isScalable(faceName)) {
        QList<int> sizes = QFontDatabase::pointSizes(faceName);
        if (!sizes.isEmpty())
            return sizes;
    }
    return QList<int>(std::begin(kStandardSizes), std::end(kStandardSizes));
}

TColor fromQColor(const QColor& color) {
    return static_cast<TColor>(color.red() | color.green() << 8 | color.blue() << 16);
}

void fillCombo(QComboBox* box, const TListItems& items) {
    for (const TListItem& item : items)
        box->addItem(item.Text, item.Object);
}

// Shows a colour in a panel label.
void showColor(QLabel* panel, TColor color) {
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, toQColor(color));
    panel->setPalette(colours);
}

QLabel* colorPanel(QWidget* parent, const char* name) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumSize(40, 20);
    return panel;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(name);
    return box;
}

QSpinBox* spin(QWidget* parent, const QString& name, int min, int max, int step = 1) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setSingleStep(step);
    return box;
}

QComboBox* listBox(QWidget* parent, const QString& name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* item : items)
        box->addItem(QLatin1String(item));
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Draws a brush style as the background shows it: the colour with the style's black lines.
void drawBrush(QPainter& painter, const QRect& rect, TColor color, int style) {
    TBackground sample;
    sample.Color = color;
    sample.Brush_Style = static_cast<TBrushStyle>(style);
    painter.save();
    painter.translate(rect.topLeft());
    sample.Draw(painter, rect.width(), rect.height());
    painter.restore();
}

// The brush style box: each item (and the closed box) drawn as a rectangle of its brush style in
// the box's colour, the background colour.
class TBrushStyleCombo : public QComboBox {
public:
    explicit TBrushStyleCombo(QWidget* parent) : QComboBox(parent) { setItemDelegate(new Delegate(this)); }

    TColor Color() const { return color_; }
    void SetColor(TColor color) {
        color_ = color;
        update();
        if (view())
            view()->viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        if (currentIndex() >= 0)
            drawBrush(painter, field.adjusted(1, 1, -1, -1), color_, currentData().toInt());
    }

private:
    class Delegate : public QAbstractItemDelegate {
    public:
        explicit Delegate(TBrushStyleCombo* combo) : QAbstractItemDelegate(combo), combo_(combo) {}
        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override {
            drawBrush(*painter, option.rect.adjusted(1, 1, -1, -1), combo_->Color(),
                      index.data(Qt::UserRole).toInt());
            if (option.state & QStyle::State_Selected) {
                painter->save();
                painter->setPen(option.palette.color(QPalette::Highlight));
                painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
                painter->restore();
            }
        }
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
            return {option.rect.width(), 18};
        }

    private:
        TBrushStyleCombo* combo_;
    };

    TColor color_ = clBlack;
};

// Items of the random lists carry their catalogue row.
int rowOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toInt();
}

QListWidgetItem* rowItem(const QString& text, int row) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, row);
    return item;
}

} // namespace

void FillFontSizes(QComboBox* sizeBox, QLabel* trueTypeLabel, const QString& faceName) {
    const QString text = sizeBox->currentText();
    sizeBox->clear();
    QList<int> sizes = faceSizes(faceName);
    std::sort(sizes.begin(), sizes.end());
    for (int size : sizes) {
        const QString item = QString::number(size);
        if (sizeBox->findText(item, Qt::MatchExactly) < 0)
            sizeBox->addItem(item);
    }
    sizeBox->setCurrentIndex(-1);
    sizeBox->setEditText(text);
    const bool embeddable = IsTrueTypeFont(faceName) && IsEmbeddableFont(faceName);
    trueTypeLabel->setText(embeddable ? QLatin1String(kEmbeddableTrueTypeText) : QString());
}

TStyleSheetForm::TStyleSheetForm(TSlideShow& show, QWidget* parent, TSettings settings)
    : QDialog(parent), show_(show), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("TStyleSheetForm"));
    setWindowTitle(QStringLiteral("Lumenvale - Style Sheet"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", kHelpContext);

    // 1. The working copy; no preset is current until the preset boxes are filled.
    working_.AssignSheet(show_.StyleSheet);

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
    resize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));

    // 2. to 8. Loading the controls changes nothing.
    loading_ = true;
    loadBackground();
    loadTransition();
    loadCaption(Caption, working_.DefaultCaption);
    seImageBorder->setValue(working_.ImageBorderWidth);
    showColor(lbImageBorder, working_.ImageBorderColor);
    QLineEdit* const presetBoxes[] = {edGlobalCaption1, edGlobalCaption2, edGlobalCaption3};
    for (int i = 2; i >= 0; --i)
        presetBoxes[i]->setText(working_.PresetCaptions[static_cast<std::size_t>(i)].DisplayText());
    selectPreset(0);
    if (QAbstractButton* item = rgDurationItems->button(working_.DurationKind))
        item->setChecked(true);
    seAdditional_Time->setValue(working_.DurationTime);
    seAdditional_Time->setEnabled(working_.DurationKind >= sdTimeElapsed &&
                                  working_.DurationKind <= sdBackSoundEnded);
    loading_ = false;

    // 9. The field menu of the preset boxes.
    CaptionPopup = new TCaptionPopup(this);
    for (QLineEdit* box : presetBoxes)
        CaptionPopup->Attach(box);

    // 10. and 11.
    loadRandomLists();
    PageControl1->setCurrentIndex(settings_.RegReadInteger(kSettingsSection, kPageSetting, 0));
    SetShowMe({});
}

TStyleSheetForm::~TStyleSheetForm() = default;

void TStyleSheetForm::SetShowMe(TShowMe showMe) {
    showMe_ = std::move(showMe);
    btnShowTransition->setEnabled(static_cast<bool>(showMe_));
}

// ---- building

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
        if (loading_ || index < 0)
            return;
        write(index);
        markChanged();
    });
}

QWidget* TStyleSheetForm::buildTransitionPage() {
    auto* page = new QWidget;
    TTransition& t = working_.Transition;

    cbTransition = new QComboBox(page);
    cbTransition->setObjectName(QStringLiteral("cbTransition"));
    LimitDropDownRows(*cbTransition, 16);
    cbPasses = listBox(page, QStringLiteral("cbPasses"), {"One Pass", "Two Passes", "Palette Dependent"});
    cbxReversed = checkBox(page, QStringLiteral("cbxReversed"), "Reversed");
    seMilliseconds = spin(page, QStringLiteral("seMilliseconds"), 100, 60000, 100);
    seBlockWidth = spin(page, QStringLiteral("seBlockWidth"), 1, 6000);
    seBlockHeight = spin(page, QStringLiteral("seBlockHeight"), 1, 6000);
    cbxPuzzle = checkBox(page, QStringLiteral("cbxPuzzle"), "Jigsaw");
    cbxDual = checkBox(page, QStringLiteral("cbxDual"), "Dual");
    cbDirection = new QComboBox(page);
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    // The lists' longest names would widen the dialog past its design; the lists open wider.
    for (QComboBox* list : {cbTransition, cbDirection}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(kListColumns);
    }
    seBandWidth = spin(page, QStringLiteral("seBandWidth"), 0, 6000);
    seSmoothing = spin(page, QStringLiteral("seSmoothing"), 0, 6);
    cbxUnroll = checkBox(page, QStringLiteral("cbxUnroll"), "Unroll");
    cbxThreeD = checkBox(page, QStringLiteral("cbxThreeD"), "3D");
    cbxSlideOut = checkBox(page, QStringLiteral("cbxSlideOut"), "Slide Out");
    cbxElasticDst = checkBox(page, QStringLiteral("cbxElasticDst"), "Elastic Destination");
    cbxElasticSrc = checkBox(page, QStringLiteral("cbxElasticSrc"), "Elastic Source");
    auto* pass2 = new QGroupBox(QStringLiteral("Second Pass"), page);
    cbxDistributedTime = checkBox(pass2, QStringLiteral("cbxDistributedTime"), "Distributed Time");
    cbxReversedPass2 = checkBox(pass2, QStringLiteral("cbxReversedPass2"), "Reversed");
    cbxUseSolidColor = checkBox(pass2, QStringLiteral("cbxUseSolidColor"), "Use Solid Color");
    cbColorPass2 = new TSTColorsCombo(pass2);
    cbColorPass2->setObjectName(QStringLiteral("cbColorPass2"));
    cbColorPass2->SetSystemColors(true);
    btnShowTransition = button(page, "btnShowTransition", "Show Me");
    btnShowTransition->setToolTip(QStringLiteral("Demonstrate the transition"));

    TListItems items;
    FillTransitionCombo(items);
    fillCombo(cbTransition, items);
    FillDirectionCombo(items);
    fillCombo(cbDirection, items);

    auto* pass2Layout = new QVBoxLayout(pass2);
    for (QWidget* w : std::initializer_list<QWidget*>{cbxDistributedTime, cbxReversedPass2, cbxUseSolidColor,
                                                      cbColorPass2})
        pass2Layout->addWidget(w);
    // The effect and its sizes on the left, its options and the second pass on the right: so
    // the page fits the dialog's design.
    auto* grid = new QGridLayout(page);
    grid->addWidget(cbTransition, 0, 0, 1, 2);
    grid->addWidget(cbPasses, 0, 2);
    auto* time = new QLabel(QStringLiteral("&Time (ms):"), page);
    time->setBuddy(seMilliseconds);
    grid->addWidget(time, 1, 0);
    grid->addWidget(seMilliseconds, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Block Width"), page), 2, 0);
    grid->addWidget(seBlockWidth, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Block Height"), page), 3, 0);
    grid->addWidget(seBlockHeight, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Direction"), page), 4, 0);
    grid->addWidget(cbDirection, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Band Width"), page), 5, 0);
    grid->addWidget(seBandWidth, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Smoothing"), page), 6, 0);
    grid->addWidget(seSmoothing, 6, 1);
    auto* options = new QGridLayout;
    int option = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cbxReversed, cbxPuzzle, cbxDual, cbxUnroll, cbxThreeD,
                                                      cbxSlideOut, cbxElasticDst, cbxElasticSrc}) {
        options->addWidget(w, option / 2, option % 2);
        ++option;
    }
    auto* right = new QVBoxLayout;
    right->addLayout(options);
    right->addWidget(pass2);
    right->addStretch();
    grid->addLayout(right, 1, 2, 7, 1);
    grid->addWidget(btnShowTransition, 7, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    grid->setRowStretch(7, 1);

    bindIndex(cbTransition, [this, &t](int i) {
        t.TransitionNumber = static_cast<std::uint8_t>(cbTransition->itemData(i).toInt());
    });
    bindIndex(cbPasses, [&t](int i) { t.PassSetting = static_cast<TTEPassSettingType>(i); });
    bindCheck(cbxReversed, [&t](bool on) { t.Reversed = on; });
    bindSpin(seMilliseconds, [&t](int v) { t.Milliseconds = v; });
    bindSpin(seBlockWidth, [&t](int v) { t.BlockWidth = static_cast<std::uint16_t>(v); });
    bindSpin(seBlockHeight, [&t](int v) { t.BlockHeight = static_cast<std::uint16_t>(v); });
    bindCheck(cbxPuzzle, [&t](bool on) { t.Puzzle = on; });
    bindCheck(cbxDual, [&t](bool on) { t.Dual = on; });
    bindIndex(cbDirection, [this, &t](int i) {
        t.Direction = static_cast<TTEEffectDirection>(cbDirection->itemData(i).toInt());
    });
    bindSpin(seBandWidth, [&t](int v) { t.BandWidth = v; });
    bindSpin(seSmoothing, [&t](int v) { t.Smoothing = static_cast<std::uint8_t>(v); });
    bindCheck(cbxUnroll, [&t](bool on) { t.Unroll = on; });
    bindCheck(cbxThreeD, [&t](bool on) { t.ThreeD = on; });
    bindCheck(cbxSlideOut, [&t](bool on) { t.SlideOut = on; });
    bindCheck(cbxElasticDst, [&t](bool on) { t.ElasticDst = on; });
    bindCheck(cbxElasticSrc, [&t](bool on) { t.ElasticSrc = on; });
    bindCheck(cbxDistributedTime, [&t](bool on) { t.Pass2DistributedTime = on; });
    bindCheck(cbxReversedPass2, [&t](bool on) { t.Pass2Reversed = on; });
    bindCheck(cbxUseSolidColor, [&t](bool on) { t.Pass2UseSolidColor = on; });
    connect(cbColorPass2, &TSTColorsCombo::OnChange, this, [this, &t] {
        if (loading_)
            return;
        t.Pass2SolidColor = cbColorPass2->ColorSelected();
        markChanged();
    });
    connect(btnShowTransition, &QPushButton::clicked, this, &TStyleSheetForm::btnShowTransitionClick);
    return page;
}

QWidget* TStyleSheetForm::buildCaptionControls(TCaptionControls& c, const QString& infix) {
    auto* panel = new QWidget;
    auto name = [&infix](const char* prefix, const char* rest) {
        return QLatin1String(prefix) + infix + QLatin1String(rest);
    };
    c.FontName = new TFontComboBox(panel);
    c.FontName->setObjectName(name("cb", "FontName"));
    c.FontName->SetTTonly(false);
    c.FontName->SetUseItemFont(false);
    c.FontSize = new QComboBox(panel);
    c.FontSize->setObjectName(name("cb", "FontSize"));
    c.FontSize->setEditable(true);
    c.FontSize->setInsertPolicy(QComboBox::NoInsert);
    c.FontColor = new TSTColorsCombo(panel);
    c.FontColor->setObjectName(name("cb", "FontColor"));
    c.FontColor->SetSystemColors(false);
    c.Bold = checkBox(panel, name("cbx", "Bold"), "&Bold");
    c.Italic = checkBox(panel, name("cbx", "Italic"), "&Italic");
    c.Underline = checkBox(panel, name("cbx", "Underline"), "&Underline");
    c.Strikeout = checkBox(panel, name("cbx", "Strikeout"), "&Strikeout");
    c.TrueType = new QLabel(panel);
    c.TrueType->setObjectName(name("lbl", "TrueType"));
    c.TrueType->setWordWrap(true);
    c.Justification = listBox(panel, name("cb", "Justification"), {"Left", "Center", "Right"});
    if (c.PositionBase == 0) {
        c.HorizontalPos = listBox(panel, name("cb", "HorizontalPos"),
                                  {"Designed", "Centered", "Flush Left", "Flush Right"});
        c.VerticalPos =
            listBox(panel, name("cb", "VerticalPos"), {"Designed", "Centered", "Flush Top", "Flush Bottom"});
    } else {
        c.HorizontalPos =
            listBox(panel, name("cb", "HorizontalPos"), {"Centered", "Flush Left", "Flush Right"});
        c.VerticalPos = listBox(panel, name("cb", "VerticalPos"), {"Centered", "Flush Top", "Flush Bottom"});
    }
    c.BorderWidth = spin(panel, name("se", "BorderWidth"), 0, 20);
    c.Background = new QPushButton(QStringLiteral("Background"), panel);
    c.Background->setObjectName(infix.isEmpty() ? QStringLiteral("btnCaptionBackground")
                                                : name("btn", "Background"));
    c.BackgroundPanel = colorPanel(panel, "");
    c.BackgroundPanel->setObjectName(infix.isEmpty() ? QStringLiteral("lbCaptionBackground")
                                                     : name("lb", "Background"));
    c.Transparent = checkBox(panel, name("cbx", "BackgroundTransparent"), "Transparent Background");
    c.Sample = new QLineEdit(QStringLiteral("Sample"), panel);
    c.Sample->setObjectName(name("ed", "Sample"));
    c.Sample->setReadOnly(true);

    auto* fonts = new QFormLayout;
    fonts->addRow(c.FontName);
    fonts->addRow(new QLabel(QStringLiteral("Size:"), panel), c.FontSize);
    fonts->addRow(new QLabel(QStringLiteral("Color:"), panel), c.FontColor);
    // Two by two, so that both columns fit the dialog's width.
    auto* styles = new QGridLayout;
    styles->addWidget(c.Bold, 0, 0);
    styles->addWidget(c.Italic, 0, 1);
    styles->addWidget(c.Underline, 1, 0);
    styles->addWidget(c.Strikeout, 1, 1);
    fonts->addRow(styles);
    fonts->addRow(c.TrueType);
    auto* places = new QFormLayout;
    places->addRow(new QLabel(QStringLiteral("Justification:"), panel), c.Justification);
    places->addRow(new QLabel(QStringLiteral("Horizonal Positioning:"), panel), c.HorizontalPos);
    places->addRow(new QLabel(QStringLiteral("Vertical Positioning:"), panel), c.VerticalPos);
    places->addRow(new QLabel(QStringLiteral("Border Width:"), panel), c.BorderWidth);
    auto* background = new QHBoxLayout;
    background->addWidget(c.Background);
    background->addWidget(c.BackgroundPanel);
    places->addRow(background);
    places->addRow(c.Transparent);
    auto* columns = new QHBoxLayout;
    columns->addLayout(fonts, 1);
    columns->addLayout(places, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(columns);
    layout->addWidget(c.Sample);
    return panel;
}

void TStyleSheetForm::bindCaptionControls(TCaptionControls& c, std::function<TSlideCaption*()> target) {
    // Every handler writes the caption the page edits, then shows the sample anew.
    auto write = [this, &c, target](auto change) {
        return [this, &c, target, change](auto value) {
            TSlideCaption* caption = target();
            if (loading_ || !caption)
                return;
            change(*caption, value);
            markChanged();
            drawSample(c, *caption);
        };
    };
    connect(c.FontName, &TFontComboBox::OnChange, this, [this, &c, target] {
        TSlideCaption* caption = target();
        if (loading_ || !caption)
            return;
        fontNameChange(c, *caption);
        markChanged();
    });
    connect(c.FontSize, &QComboBox::currentTextChanged, this,
            write([](TSlideCaption& caption, const QString& text) {
                bool isNumber = false;
                const int size = text.toInt(&isNumber);
                if (isNumber && size >= kMinFontSize && size <= kMaxFontSize)
                    caption.Font.Size = size;
            }));
    connect(c.FontColor, &TSTColorsCombo::OnChange, this, [this, &c, target] {
        TSlideCaption* caption = target();
        if (loading_ || !caption)
            return;
        caption->Font.Color = c.FontColor->ColorSelected();
        markChanged();
        drawSample(c, *caption);
    });
    const std::pair<QCheckBox*, TFontStyle> styles[] = {
        {c.Bold, fsBold}, {c.Italic, fsItalic}, {c.Underline, fsUnderline}, {c.Strikeout, fsStrikeOut}};
    for (const auto& [box, style] : styles)
        connect(box, &QCheckBox::toggled, this, write([style = style](TSlideCaption& caption, bool on) {
                    if (on)
                        caption.Font.Style.Include(style);
                    else
                        caption.Font.Style.Exclude(style);
                }));
    connect(c.Justification, &QComboBox::currentIndexChanged, this, write([](TSlideCaption& caption, int i) {
                if (i >= 0)
                    caption.Justification = static_cast<std::uint8_t>(i);
            }));
    const int base = c.PositionBase;
    connect(c.HorizontalPos, &QComboBox::currentIndexChanged, this,
            write([base](TSlideCaption& caption, int i) {
                if (i >= 0)
                    caption.HorzPosition = static_cast<std::uint8_t>(i + base);
            }));
    connect(c.VerticalPos, &QComboBox::currentIndexChanged, this,
            write([base](TSlideCaption& caption, int i) {
                if (i >= 0)
                    caption.VertPosition = static_cast<std::uint8_t>(i + base);
            }));
    connect(c.BorderWidth, &QSpinBox::valueChanged, this, write([](TSlideCaption& caption, int v) {
                caption.CaptionBorderWidth = static_cast<std::int16_t>(v);
            }));
    connect(c.Transparent, &QCheckBox::toggled, this,
            write([](TSlideCaption& caption, bool on) { caption.Transparent = on; }));
    connect(c.Background, &QPushButton::clicked, this, [this, &c, target] {
        if (TSlideCaption* caption = target())
            captionBackgroundClick(c, *caption);
    });
}

QWidget* TStyleSheetForm::buildCaptionPage() {
    Caption.PositionBase = 0;
    QWidget* page = buildCaptionControls(Caption, QString());
    bindCaptionControls(Caption, [this] { return &working_.DefaultCaption; });
    return page;
}

QWidget* TStyleSheetForm::buildBackgroundPage() {
    auto* page = new QWidget;
    auto* background = new QGroupBox(QStringLiteral("&Background"), page);
    btnBackground = button(background, "btnBackground", "Change");
    lbBackground = colorPanel(background, "lbBackground");
    lbBackground->installEventFilter(this);
    auto* brushes = new TBrushStyleCombo(background);
    cbBrushStyle = brushes;
    cbBrushStyle->setObjectName(QStringLiteral("cbBrushStyle"));
    TListItems items;
    FillBrushStyles(items);
    fillCombo(cbBrushStyle, items);
    cbxUseTexture = checkBox(background, QStringLiteral("cbxUseTexture"), "Use a Texture");
    lbTexture = new QLabel(background);
    lbTexture->setObjectName(QStringLiteral("lbTexture"));
    btnChangeTexture = button(background, "btnChangeTexture", "Change");
    cbxTiled = checkBox(background, QStringLiteral("cbxTiled"), "Tiled");
    auto* backgroundLayout = new QGridLayout(background);
    backgroundLayout->addWidget(btnBackground, 0, 0);
    backgroundLayout->addWidget(lbBackground, 0, 1);
    backgroundLayout->addWidget(new QLabel(QStringLiteral("Style"), background), 1, 0);
    backgroundLayout->addWidget(cbBrushStyle, 1, 1);
    backgroundLayout->addWidget(cbxUseTexture, 2, 0, 1, 2);
    backgroundLayout->addWidget(lbTexture, 3, 0, 1, 2);
    backgroundLayout->addWidget(btnChangeTexture, 4, 0);
    backgroundLayout->addWidget(cbxTiled, 4, 1);

    rgDuration = new QGroupBox(QStringLiteral("&Duration"), page);
    rgDuration->setObjectName(QStringLiteral("rgDuration"));
    rgDurationItems = new QButtonGroup(rgDuration);
    auto* durationLayout = new QVBoxLayout(rgDuration);
    const char* const kinds[] = {"Until Enter is pressed", "For specified time...",
                                 "Sound Track A ends plus...", "Sound Track B ends plus..."};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(QLatin1String(kinds[i]), rgDuration);
        rgDurationItems->addButton(item, i);
        durationLayout->addWidget(item);
    }
    seAdditional_Time = spin(rgDuration, QStringLiteral("seAdditional_Time"), 0, 120000, 100);
    auto* time = new QHBoxLayout;
    time->addWidget(seAdditional_Time);
    time->addWidget(new QLabel(QStringLiteral("... milliseconds"), rgDuration));
    durationLayout->addLayout(time);

    auto* border = new QGroupBox(QStringLiteral("Image Border"), page);
    btnImageBorder = button(border, "btnImageBorder", "Change");
    lbImageBorder = colorPanel(border, "lbImageBorder");
    lbImageBorder->installEventFilter(this);
    seImageBorder = spin(border, QStringLiteral("seImageBorder"), 0, 20);
    auto* borderLayout = new QGridLayout(border);
    borderLayout->addWidget(btnImageBorder, 0, 0);
    borderLayout->addWidget(lbImageBorder, 0, 1);
    borderLayout->addWidget(new QLabel(QStringLiteral("Width"), border), 1, 0);
    borderLayout->addWidget(seImageBorder, 1, 1);

    auto* layout = new QGridLayout(page);
    layout->addWidget(background, 0, 0, 2, 1);
    layout->addWidget(rgDuration, 0, 1);
    layout->addWidget(border, 1, 1);

    connect(btnBackground, &QPushButton::clicked, this, [this] { btnBackgroundClick(btnBackground); });
    connect(btnImageBorder, &QPushButton::clicked, this, [this] { btnBackgroundClick(btnImageBorder); });
    bindIndex(cbBrushStyle, [this](int i) {
        working_.Background.Brush_Style = static_cast<TBrushStyle>(cbBrushStyle->itemData(i).toInt());
    });
    connect(cbxUseTexture, &QCheckBox::clicked, this, &TStyleSheetForm::cbxUseTextureClick);
    connect(btnChangeTexture, &QPushButton::clicked, this, [this] {
        if (btnChangeTextureClick())
            markChanged();
    });
    bindCheck(cbxTiled, [this](bool on) { working_.Background.Texture_Tiled = on; });
    connect(rgDurationItems, &QButtonGroup::idClicked, this, &TStyleSheetForm::rgDurationClick);
    bindSpin(seAdditional_Time, [this](int v) { working_.DurationTime = v; });
    bindSpin(seImageBorder, [this](int v) { working_.ImageBorderWidth = static_cast<std::uint8_t>(v); });
    return page;
}

QWidget* TStyleSheetForm::buildGlobalCaptionsPage() {
    auto* page = new QWidget;
    page->setProperty("HelpContext", kGlobalCaptionsHelpContext);
    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    QLineEdit** boxes[] = {&edGlobalCaption1, &edGlobalCaption2, &edGlobalCaption3};
    for (int i = 0; i < 3; ++i) {
        auto* tab = new QWidget;
        auto* box = new QLineEdit(tab);
        box->setObjectName(QStringLiteral("edGlobalCaption%1").arg(i + 1));
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->addWidget(box);
        *boxes[i] = box;
        PageControl2->addTab(tab, QStringLiteral("Caption %1").arg(i + 1));
        connect(box, &QLineEdit::textChanged, this,
                [this, i](const QString& text) { globalCaptionChange(i, text); });
    }
    Global.PositionBase = 1;
    QWidget* controls = buildCaptionControls(Global, QStringLiteral("Global"));
    bindCaptionControls(Global, [this] { return currentPreset_; });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) { selectPreset(index); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageControl2);
    layout->addWidget(controls, 1);
    return page;
}

QWidget* TStyleSheetForm::buildRandomPage() {
    auto* page = new QWidget;
    page->setProperty("HelpContext", kRandomTransitionsHelpContext);
    lbRandomUsed = new QListWidget(page);
    lbRandomUsed->setObjectName(QStringLiteral("lbRandomUsed"));
    lbRandomUsed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbNotRandomUsed = new QListWidget(page);
    lbNotRandomUsed->setObjectName(QStringLiteral("lbNotRandomUsed"));
    lbNotRandomUsed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnDeleteSelRandom = button(page, "btnDeleteSelRandom", ">");
    btnDeleteSelRandom->setToolTip(QStringLiteral("Exclude selected transitions from Random"));
    btnAddSelRandom = button(page, "btnAddSelRandom", "<");
    btnAddSelRandom->setToolTip(QStringLiteral("Add selected transitions to Random"));
    btnAddAllRandom = button(page, "btnAddAllRandom", "<<");
    btnAddAllRandom->setToolTip(QStringLiteral("Add all transitions to Random"));
    for (QPushButton* b : {btnDeleteSelRandom, btnAddSelRandom, btnAddAllRandom})
        b->setEnabled(false);

    auto* used = new QVBoxLayout;
    used->addWidget(new QLabel(QStringLiteral("Used for Random"), page));
    used->addWidget(lbRandomUsed);
    auto* notUsed = new QVBoxLayout;
    notUsed->addWidget(new QLabel(QStringLiteral("Not Used for Random"), page));
    notUsed->addWidget(lbNotRandomUsed);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnDeleteSelRandom, btnAddSelRandom, btnAddAllRandom})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(used, 1);
    layout->addLayout(buttons);
    layout->addLayout(notUsed, 1);

    connect(lbRandomUsed, &QListWidget::itemSelectionChanged, this, &TStyleSheetForm::randomSelectionChange);
    connect(lbNotRandomUsed, &QListWidget::itemSelectionChanged, this,
            &TStyleSheetForm::randomSelectionChange);
    connect(btnDeleteSelRandom, &QPushButton::clicked, this, &TStyleSheetForm::btnDeleteSelRandomClick);
    connect(btnAddSelRandom, &QPushButton::clicked, this, &TStyleSheetForm::btnAddSelRandomClick);
    connect(btnAddAllRandom, &QPushButton::clicked, this, &TStyleSheetForm::btnAddAllRandomClick);
    return page;
}

// ---- loading

void TStyleSheetForm::loadBackground() {
    const TBackground& b = working_.Background;
    showBackgroundColor();
    cbBrushStyle->setCurrentIndex(b.Brush_Style - 1);
    cbxUseTexture->setChecked(b.Use_Texture);
    lbTexture->setText(QFileInfo(b.Texture).fileName());
    cbxTiled->setChecked(b.Texture_Tiled);
    followUseTexture();
}

void TStyleSheetForm::loadTransition() {
    const TTransition& t = working_.Transition;
    cbTransition->setCurrentIndex(cbTransition->findData(t.TransitionNumber));
    cbPasses->setCurrentIndex(t.PassSetting);
    cbxReversed->setChecked(t.Reversed);
    seMilliseconds->setValue(t.Milliseconds);
    seBlockWidth->setValue(t.BlockWidth);
    seBlockHeight->setValue(t.BlockHeight);
    cbxPuzzle->setChecked(t.Puzzle);
    cbxDual->setChecked(t.Dual);
    cbDirection->setCurrentIndex(cbDirection->findData(t.Direction));
    seBandWidth->setValue(t.BandWidth);
    seSmoothing->setValue(t.Smoothing);
    cbxUnroll->setChecked(t.Unroll);
    cbxThreeD->setChecked(t.ThreeD);
    cbxSlideOut->setChecked(t.SlideOut);
    cbxElasticDst->setChecked(t.ElasticDst);
    cbxElasticSrc->setChecked(t.ElasticSrc);
    cbxDistributedTime->setChecked(t.Pass2DistributedTime);
    cbxReversedPass2->setChecked(t.Pass2Reversed);
    cbxUseSolidColor->setChecked(t.Pass2UseSolidColor);
    cbColorPass2->SetColorSelected(t.Pass2SolidColor);
}

void TStyleSheetForm::loadCaption(TCaptionControls& c, const TSlideCaption& caption) {
    const bool wasLoading = loading_;
    loading_ = true;
    c.FontName->SetFaceName(caption.Font.Name);
    c.FontSize->setEditText(QString::number(caption.Font.Size));
    c.Bold->setChecked(caption.Font.Style.Contains(fsBold));
    c.Italic->setChecked(caption.Font.Style.Contains(fsItalic));
    c.Underline->setChecked(caption.Font.Style.Contains(fsUnderline));
    c.Strikeout->setChecked(caption.Font.Style.Contains(fsStrikeOut));
    c.FontColor->SetColorSelected(caption.Font.Color);
    showSizes(c, caption);
    drawSample(c, caption);
    c.Justification->setCurrentIndex(caption.Justification);
    // A preset placed "Designed" (which its lists do not offer) shows no item.
    c.HorizontalPos->setCurrentIndex(caption.HorzPosition - c.PositionBase);
    c.VerticalPos->setCurrentIndex(caption.VertPosition - c.PositionBase);
    c.BorderWidth->setValue(caption.CaptionBorderWidth);
    showColor(c.BackgroundPanel, caption.BackColor);
    c.Transparent->setChecked(caption.Transparent);
    loading_ = wasLoading;
}

void TStyleSheetForm::loadRandomLists() {
    TListItems items;
    FillTransitionList(items);
    // The lists keep the filler's order: the rows left out of the set move to the other list,
    // walking from the last item up and inserting each at the top.
    for (const TListItem& item : items)
        lbRandomUsed->addItem(rowItem(item.Text, item.Object));
    for (int i = lbRandomUsed->count() - 1; i >= 0; --i) {
        const int row = rowOf(lbRandomUsed->item(i));
        if (row == RandomTransitionNumber) {
            delete lbRandomUsed->takeItem(i);
        } else if (!working_.InRandomSet(row)) {
            lbNotRandomUsed->insertItem(0, lbRandomUsed->takeItem(i));
        }
    }
    btnAddAllRandom->setEnabled(lbNotRandomUsed->count() > 0);
}

void TStyleSheetForm::selectPreset(int index) {
    if (index < 0 || index > 2)
        return;
    currentPreset_ = &working_.PresetCaptions[static_cast<std::size_t>(index)];
    loadCaption(Global, *currentPreset_);
}

// ---- captions

void TStyleSheetForm::showSizes(TCaptionControls& c, const TSlideCaption& caption) {
    const QSignalBlocker quiet(c.FontSize);
    FillFontSizes(c.FontSize, c.TrueType, caption.Font.Name);
    c.FontSize->setEditText(QString::number(caption.Font.Size));
}

void TStyleSheetForm::fontNameChange(TCaptionControls& c, TSlideCaption& caption) {
    caption.Font.Name = c.FontName->currentText();
    showSizes(c, caption);
    drawSample(c, caption);
}

void TStyleSheetForm::drawSample(TCaptionControls& c, const TSlideCaption& caption) {
    const QString text = caption.DisplayText();
    c.Sample->setText(text.isEmpty() ? QStringLiteral("Sample") : text);
    c.Sample->setFont(ToQFont(caption.Font));
    QPalette colours = c.Sample->palette();
    colours.setColor(QPalette::Text, toQColor(caption.Font.Color));
    colours.setColor(QPalette::Base, toQColor(caption.Transparent ? clBtnFace : caption.BackColor));
    c.Sample->setPalette(colours);
}

void TStyleSheetForm::captionBackgroundClick(TCaptionControls& c, TSlideCaption& caption) {
    TColorDialogRequest request;
    request.Color = toQColor(caption.BackColor);
    request.FullOpen = true;
    QColor chosen;
    if (!DialogService().ChooseColor(this, request, chosen))
        return;
    caption.BackColor = fromQColor(chosen);
    showColor(c.BackgroundPanel, caption.BackColor);
    markChanged();
    drawSample(c, caption);
}

void TStyleSheetForm::globalCaptionChange(int preset, const QString& text) {
    if (loading_ || !currentPreset_)
        return;
    // Each box edits its own preset, which is the current one while its tab is shown.
    TSlideCaption& caption = working_.PresetCaptions[static_cast<std::size_t>(preset)];
    caption.Lines.clear();
    if (!text.isEmpty())
        caption.Lines.append(text);
    markChanged();
    if (&caption == currentPreset_)
        drawSample(Global, caption);
}

// ---- background, duration, border

void TStyleSheetForm::showBackgroundColor() {
    showColor(lbBackground, working_.Background.Color);
    static_cast<TBrushStyleCombo*>(cbBrushStyle)->SetColor(working_.Background.Color);
}

TColor TStyleSheetForm::changeBackground(TColor color) {
    TColorDialogRequest request;
    request.Color = toQColor(color);
    request.FullOpen = true;
    QColor chosen;
    if (!DialogService().ChooseColor(this, request, chosen))
        return color;
    return fromQColor(chosen);
}

void TStyleSheetForm::btnBackgroundClick(QObject* control) {
    const QString name = control->objectName();
    const bool background = name == QLatin1String("lbBackground") || name == QLatin1String("btnBackground");
    TColor& color = background ? working_.Background.Color : working_.ImageBorderColor;
    const TColor chosen = changeBackground(color);
    // A cancelled colour dialog gives the colour back unchanged: nothing to mark.
    if (chosen != color)
        markChanged();
    color = chosen;
    if (background)
        showBackgroundColor();
    else
        showColor(lbImageBorder, working_.ImageBorderColor);
}

bool TStyleSheetForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == lbBackground || watched == lbImageBorder) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        btnBackgroundClick(watched);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TStyleSheetForm::followUseTexture() {
    const bool useTexture = working_.Background.Use_Texture;
    cbxUseTexture->setChecked(useTexture);
    cbxTiled->setEnabled(useTexture);
    btnChangeTexture->setEnabled(useTexture);
}

void TStyleSheetForm::cbxUseTextureClick() {
    TBackground& b = working_.Background;
    b.Use_Texture = cbxUseTexture->isChecked();
    if (b.Use_Texture && b.Texture.isEmpty())
        btnChangeTextureClick();
    if (b.Texture.isEmpty())
        b.Use_Texture = false;
    followUseTexture();
    markChanged();
}

bool TStyleSheetForm::btnChangeTextureClick() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Choose an Image File for Texture");
    request.Filter = QStringLiteral("Bitmap (*.bmp)");
    QStringList files;
    if (!DialogService().OpenFileNames(this, request, files) || files.isEmpty())
        return false;
    const QString file = files.first();
    if (QFileInfo(file).suffix().toLower() != QLatin1String("bmp")) {
        MessageDlg(QStringLiteral("Please choose a bitmap"),
                   QStringLiteral("The texture file must be a bitmap."), mtError, {mbOK});
        return false;
    }
    working_.Background.Texture = QFileInfo(file).absoluteFilePath();
    lbTexture->setText(QFileInfo(file).fileName());
    return true;
}

void TStyleSheetForm::rgDurationClick(int index) {
    working_.DurationKind = static_cast<TSlideDurationType>(index);
    seAdditional_Time->setEnabled(index >= 1 && index <= 3);
    markChanged();
}

// ---- random transitions

void TStyleSheetForm::randomSelectionChange() {
    // ">" needs an entry left behind: never all of the list, and so never its only entry.
    const int used = lbRandomUsed->count();
    const int usedSelected = static_cast<int>(lbRandomUsed->selectedItems().size());
    btnDeleteSelRandom->setEnabled(used >= 2 && usedSelected >= 1 && usedSelected < used);
    btnAddSelRandom->setEnabled(!lbNotRandomUsed->selectedItems().isEmpty());
}

void TStyleSheetForm::btnDeleteSelRandomClick() {
    const int usedSelected = static_cast<int>(lbRandomUsed->selectedItems().size());
    if (usedSelected == 0 || usedSelected >= lbRandomUsed->count())
        return;
    for (int i = 0; i < lbRandomUsed->count(); ++i) {
        const QListWidgetItem* item = lbRandomUsed->item(i);
        if (!item->isSelected())
            continue;
        lbNotRandomUsed->addItem(rowItem(item->text(), rowOf(item)));
        working_.RemoveFromRandomSet(rowOf(item));
    }
    for (int i = lbRandomUsed->count() - 1; i >= 0; --i)
        if (lbRandomUsed->item(i)->isSelected())
            delete lbRandomUsed->takeItem(i);
    btnDeleteSelRandom->setEnabled(false);
    btnAddAllRandom->setEnabled(lbNotRandomUsed->count() > 0);
    markChanged();
}

void TStyleSheetForm::btnAddSelRandomClick() {
    bool moved = false;
    for (int i = 0; i < lbNotRandomUsed->count(); ++i) {
        const QListWidgetItem* item = lbNotRandomUsed->item(i);
        if (!item->isSelected())
            continue;
        lbRandomUsed->addItem(rowItem(item->text(), rowOf(item)));
        working_.RandomSet.push_back(static_cast<std::uint8_t>(rowOf(item)));
        moved = true;
    }
    for (int i = lbNotRandomUsed->count() - 1; i >= 0; --i)
        if (lbNotRandomUsed->item(i)->isSelected())
            delete lbNotRandomUsed->takeItem(i);
    btnAddSelRandom->setEnabled(false);
    btnAddAllRandom->setEnabled(lbNotRandomUsed->count() > 0);
    if (moved)
        markChanged();
}

void TStyleSheetForm::btnAddAllRandomClick() {
    lbNotRandomUsed->selectAll();
    btnAddSelRandomClick();
}

// ---- Show Me, OK, closing

void TStyleSheetForm::btnShowTransitionClick() {
    if (!showMe_)
        return;
    TTransition& transition = working_.Transition;
    showMe_(this, cbTransition->currentText(), transition, working_.RandomSet);
    transition.Region = QRegion();
}

void TStyleSheetForm::BitBtn1Click() {
    show_.StyleSheet.AssignSheet(working_);
    show_.Modified = show_.Modified || changed_;
    accept();
}

void TStyleSheetForm::done(int result) {
    settings_.RegWriteInteger(kSettingsSection, kPageSetting, PageControl1->currentIndex());
    QDialog::done(result);
}

bool TStyleSheetForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        setWindowTitle(QStringLiteral("Lumenvale - Style Sheet"));
    return QDialog::event(event);
}

bool EditStyleSheetDialog(QWidget* parent, TSlideShow& show, TStyleSheetForm::TShowMe showMe) {
    TStyleSheetForm dialog(show, parent);
    dialog.SetShowMe(std::move(showMe));
    return dialog.exec() == QDialog::Accepted;
}
