/*
 * Builds the caption dialog: a text box above a fixed-height scroll area that holds three tabs and
 * the OK and Cancel buttons. Every handler writes straight into the working caption_, while
 * memoFont_ and memoColor_ hold what the text box shows. Refresh works out the caption as the
 * style sheet makes it and pushes that into the controls with their signals blocked; it runs from
 * FormShow on the first show and after each "Use Style Sheet" click. OK turns the text back into
 * lines before accepting; EditCaptionDialog copies the caption in and, only on OK, back out.
 */
#include "designer/SlideCaptionForm.h"

#include "base/ColorToRGB.h"
#include "designer/CaptionPopup.h"
#include "designer/StyleSheetForm.h"
#include "model/StyleSheet.h"
#include "widgets/DialogService.h"
#include "widgets/FontComboBox.h"
#include "widgets/FormMemory.h"
#include "widgets/STColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Typed into the text box ahead of each Enter, so it stays in the line's text when OK splits the
// text into lines.
const QChar kPilcrow(0x00B6);
// The font sizes a caption can have (the show file's limits).
constexpr int kMinFontSize = 1;
// cbFontSizeChange ignores any size outside this range, so the caption keeps its previous size.
constexpr int kMaxFontSize = 1638;

// Controls a "Use Style Sheet" box greys carry Tag 0; the boxes themselves and the TrueType
// label carry Tag 1 and stay enabled.
void setTag(QWidget* widget, int tag) {
    // styleSheetClick reads this with toInt, so a widget that never got a Tag reads 0 and is
    // greyed along with the tagged-0 ones.
    widget->setProperty("Tag", tag);
}

TColor fromQColor(const QColor& color) {
    // Packs red into the low byte, then green, then blue: QColor(255, 128, 0) gives 0x0080FF.
    return static_cast<TColor>(color.red() | color.green() << 8 | color.blue() << 16);
}

// The text box's text as caption lines: a final line break ends the last line, it does not
// start an empty one.
QStringList memoLines(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    // "a\nb\n" gives ["a", "b"], while "a\n\n" keeps one empty last line, ["a", ""]; empty text
    // returns no lines rather than the single empty line that split would give.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The item order matters: the handlers store the chosen index itself as the caption's value, and
// Refresh selects by that index.
QComboBox* listBox(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char* item : items)
        box->addItem(QLatin1String(item));
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// A 1024×576 screen gives 685×566: the width fits within 1014, while the height is cut from 573 to
// 576 less 10.
QSize TSlideCaptionForm::InitialSize(QSize screen) {
    int width = kDesignWidth;
    int height = kDesignHeight;
    if (width > screen.width() - 10)
        width = screen.width() - 10;
    if (height > screen.height() - 10)
        height = screen.height() - 10;
    return {width, height};
}

TSlideCaptionForm::TSlideCaptionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSlideCaptionForm"));
    setWindowTitle(QStringLiteral("Lumenvale - Slide Caption"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setProperty("HelpContext", kHelpContext);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter inserts a pilcrow ahead of each Enter typed here.
    Memo1->installEventFilter(this);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedHeight(kScrollBoxHeight);
    ScrollBox1->setWidgetResizable(true);
    // Created without a parent; setWidget below gives the scroll area ownership of it.
    auto* box = new QWidget;
    PageControl1 = new QTabWidget(box);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both pages are kept because connectHandlers and FormShow grey them as groups, so they must
    // exist before connectHandlers runs.
    fontPage_ = buildFontPage();
    justificationPage_ = buildJustificationPage();
    PageControl1->addTab(fontPage_, QStringLiteral("&Font"));
    PageControl1->addTab(justificationPage_, QStringLiteral("&Justification and Position"));
    PageControl1->addTab(buildBorderPage(), QStringLiteral("&Border and Background"));
    BitBtn1 = new QPushButton(QStringLiteral("Ok"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), box);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(PageControl1, 1);
    boxLayout->addLayout(buttons);
    ScrollBox1->setWidget(box);

    // The scroll box keeps its height at the bottom; the text box takes the rest, 2 pixels above.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Memo1, 1);
    layout->addWidget(ScrollBox1);

    CaptionPopup = new TCaptionPopup(this);
    CaptionPopup->Attach(Memo1);
    // Runs after every control exists, since it connects to all of them.
    connectHandlers();

    const QScreen* screen = this->screen();
    // Without a screen the size is taken as 10 larger than the design size, so InitialSize leaves
    // the design size as it is.
    const QSize screenSize = screen ? screen->size() : QSize(kDesignWidth + 10, kDesignHeight + 10);
    resize(kDesignWidth, kDesignHeight);
    if (screen)
        move(screen->geometry().center() - rect().center());
    (new TFormMemory(this))->Loaded();
    // Whatever size the window has after Loaded is cut per side to fit the screen; it is never
    // grown.
    const QSize fitted = InitialSize(screenSize);
    if (width() > fitted.width() || height() > fitted.height())
        resize(std::min(width(), fitted.width()), std::min(height(), fitted.height()));
}

TSlideCaptionForm::~TSlideCaptionForm() = default;

QWidget* TSlideCaptionForm::buildFontPage() {
    auto* page = new QWidget;
    cbFontName = new TFontComboBox(page);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->SetTTonly(false);
    cbFontName->SetUseItemFont(false);
    cbFontSize = new QComboBox(page);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setEditable(true);
    // A typed size is not added to the list; only its text is read, through currentTextChanged.
    cbFontSize->setInsertPolicy(QComboBox::NoInsert);
    cbFontSize->lineEdit()->installEventFilter(this);
    cbFontColor = new TSTColorsCombo(page);
    cbFontColor->setObjectName(QStringLiteral("cbFontColor"));
    cbFontColor->SetSystemColors(false);
    cbxBold = checkBox(page, "cbxBold", "&Bold");
    cbxItalic = checkBox(page, "cbxItalic", "&Italic");
    cbxUnderline = checkBox(page, "cbxUnderline", "&Underline");
    cbxStrikeout = checkBox(page, "cbxStrikeout", "&Strikeout");
    lblTrueType = new QLabel(page);
    lblTrueType->setObjectName(QStringLiteral("lblTrueType"));
    lblTrueType->setWordWrap(true);
    // Tag 1 keeps the label enabled when the font page is greyed.
    setTag(lblTrueType, 1);
    cbxStyleSheetCaptionFont = checkBox(page, "cbxStyleSheetCaptionFont", "Use Style Sheet");
    setTag(cbxStyleSheetCaptionFont, 1);

    auto* sizeLabel = new QLabel(QStringLiteral("Size:"), page);
    auto* colorLabel = new QLabel(QStringLiteral("Color:"), page);
    auto* styles = new QVBoxLayout;
    for (QCheckBox* style : {cbxBold, cbxItalic, cbxUnderline, cbxStrikeout})
        styles->addWidget(style);
    auto* fields = new QFormLayout;
    fields->addRow(cbFontName);
    fields->addRow(sizeLabel, cbFontSize);
    fields->addRow(colorLabel, cbFontColor);
    fields->addRow(lblTrueType);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(fields, 2);
    layout->addLayout(styles);
    layout->addWidget(cbxStyleSheetCaptionFont, 0, Qt::AlignTop);
    return page;
}

QWidget* TSlideCaptionForm::buildJustificationPage() {
    auto* page = new QWidget;
    cbJustification = listBox(page, "cbJustification", {"Left", "Center", "Right"});
    cbHorizontalPos = listBox(page, "cbHorizontalPos", {"Designed", "Centered", "Flush Left", "Flush Right"});
    cbVerticalPos = listBox(page, "cbVerticalPos", {"Designed", "Centered", "Flush Top", "Flush Bottom"});
    cbxSingleLine = checkBox(page, "cbxSingleLine", "Single-Line");
    cbxStyleSheetCaptionJustification =
        checkBox(page, "cbxStyleSheetCaptionJustification", "Use Style Sheet");
    setTag(cbxStyleSheetCaptionJustification, 1);

    auto* fields = new QFormLayout;
    fields->addRow(new QLabel(QStringLiteral("Justification:"), page), cbJustification);
    fields->addRow(new QLabel(QStringLiteral("Horizonal Positioning:"), page), cbHorizontalPos);
    fields->addRow(new QLabel(QStringLiteral("Vertical Positioning:"), page), cbVerticalPos);
    fields->addRow(cbxSingleLine);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(fields, 1);
    layout->addWidget(cbxStyleSheetCaptionJustification, 0, Qt::AlignTop);
    return page;
}

QWidget* TSlideCaptionForm::buildBorderPage() {
    auto* page = new QWidget;
    gbBorder = new QGroupBox(QStringLiteral("Border"), page);
    gbBorder->setObjectName(QStringLiteral("gbBorder"));
    seBorderWidth = new QSpinBox(gbBorder);
    seBorderWidth->setObjectName(QStringLiteral("seBorderWidth"));
    seBorderWidth->setRange(0, 20);
    cbxStyleSheetCaptionBorder = checkBox(gbBorder, "cbxStyleSheetCaptionBorder", "Use Style Sheet");
    setTag(cbxStyleSheetCaptionBorder, 1);
    auto* border = new QFormLayout(gbBorder);
    border->addRow(new QLabel(QStringLiteral("Width:"), gbBorder), seBorderWidth);
    border->addRow(cbxStyleSheetCaptionBorder);

    gbBackground = new QGroupBox(QStringLiteral("Background"), page);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    btnBackground = new QPushButton(QStringLiteral("Change"), gbBackground);
    btnBackground->setObjectName(QStringLiteral("btnBackground"));
    cbxBackgroundTransparent = checkBox(gbBackground, "cbxBackgroundTransparent", "Transparent");
    cbxStyleSheetCaptionBackground =
        checkBox(gbBackground, "cbxStyleSheetCaptionBackground", "Use Style Sheet");
    setTag(cbxStyleSheetCaptionBackground, 1);
    auto* background = new QVBoxLayout(gbBackground);
    background->addWidget(btnBackground);
    background->addWidget(cbxBackgroundTransparent);
    background->addWidget(cbxStyleSheetCaptionBackground);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(gbBorder);
    layout->addWidget(gbBackground);
    return page;
}

void TSlideCaptionForm::connectHandlers() {
    connect(cbFontName, &TFontComboBox::OnChange, this, &TSlideCaptionForm::cbFontNameChange);
    connect(cbFontSize, &QComboBox::currentTextChanged, this, &TSlideCaptionForm::cbFontSizeChange);
    connect(cbFontColor, &TSTColorsCombo::OnChange, this, &TSlideCaptionForm::cbFontColorChange);
    const std::pair<QCheckBox*, TFontStyle> styles[] = {
        {cbxBold, fsBold}, {cbxItalic, fsItalic}, {cbxUnderline, fsUnderline}, {cbxStrikeout, fsStrikeOut}};
    for (const auto& [box, style] : styles)
        connect(box, &QCheckBox::clicked, this, [this, box = box, style = style] { styleClick(box, style); });

    const std::tuple<QCheckBox*, TStyleSheetOptions, QWidget*> sheetBoxes[] = {
        {cbxStyleSheetCaptionFont, ssCaptionFont, fontPage_},
        {cbxStyleSheetCaptionJustification, ssCaptionJustification, justificationPage_},
        {cbxStyleSheetCaptionBorder, ssCaptionBorder, gbBorder},
        {cbxStyleSheetCaptionBackground, ssCaptionBackground, gbBackground}};
    for (const auto& [box, bit, group] : sheetBoxes)
        connect(box, &QCheckBox::clicked, this,
                [this, box = box, bit = bit, group = group] { styleSheetClick(box, bit, group); });

    connect(cbJustification, &QComboBox::currentIndexChanged, this,
            [this](int index) { caption_.Justification = static_cast<std::uint8_t>(std::max(index, 0)); });
    connect(cbHorizontalPos, &QComboBox::currentIndexChanged, this,
            [this](int index) { caption_.HorzPosition = static_cast<std::uint8_t>(std::max(index, 0)); });
    connect(cbVerticalPos, &QComboBox::currentIndexChanged, this,
            [this](int index) { caption_.VertPosition = static_cast<std::uint8_t>(std::max(index, 0)); });
    // clicked fires only on user clicks, not on setChecked, so Refresh ticking this box does not
    // write the caption.
    connect(cbxSingleLine, &QCheckBox::clicked, this,
            [this](bool checked) { caption_.SingleLine = checked; });
    connect(seBorderWidth, &QSpinBox::valueChanged, this,
            [this](int value) { caption_.CaptionBorderWidth = static_cast<std::int16_t>(value); });
    connect(btnBackground, &QPushButton::clicked, this, &TSlideCaptionForm::btnBackgroundClick);
    connect(cbxBackgroundTransparent, &QCheckBox::clicked, this,
            &TSlideCaptionForm::cbxBackgroundTransparentClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TSlideCaptionForm::BitBtn1Click);
    // Cancel just closes; the edits already made to caption_ are dropped because EditCaptionDialog
    // copies back only when the dialog is accepted.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSlideCaptionForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        setWindowTitle(QStringLiteral("Lumenvale - Slide Caption"));
    return QDialog::event(event);
}

void TSlideCaptionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The caption is loaded only on the first show, so hiding and showing the dialog again does
    // not overwrite text being edited.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TSlideCaptionForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Memo1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The pilcrow marks the hard line break the slide shows; the key still goes on to
            // break the line in the text box.
            Memo1->insertPlainText(QString(kPilcrow));
            // Not consumed, so the text box still gets the key: "abc" then Enter gives "abc¶"
            // followed by a new line.
            return false;
        }
        if (watched == cbFontSize->lineEdit()) {
            // Only digits can be typed into the size box; keys that type no character (arrows,
            // Backspace, Delete, Tab, Enter) and control characters pass.
            const QString text = key->text();
            const char16_t typed = text.isEmpty() ? 0 : text.at(0).unicode();
            const bool printable = typed >= 0x20 && typed != 0x7F;
            // Typing 'a' (0x61) is swallowed while '5' passes; Backspace's text is 0x08, below
            // 0x20, so it passes too.
            if (printable && (typed < u'0' || typed > u'9'))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSlideCaptionForm::FormShow() {
    Memo1->setPlainText(caption_.Lines.join(QLatin1Char('\n')));
    Memo1->moveCursor(QTextCursor::End);
    // The caption's font colour is set from fontColor_, so SetFontColor must be called before the
    // first show or the colour becomes clBlack.
    caption_.Font.Color = fontColor_;
    const std::tuple<QCheckBox*, TStyleSheetOptions, QWidget*> sheetBoxes[] = {
        {cbxStyleSheetCaptionFont, ssCaptionFont, fontPage_},
        {cbxStyleSheetCaptionJustification, ssCaptionJustification, justificationPage_},
        {cbxStyleSheetCaptionBorder, ssCaptionBorder, gbBorder},
        {cbxStyleSheetCaptionBackground, ssCaptionBackground, gbBackground}};
    for (const auto& [box, bit, group] : sheetBoxes) {
        const bool fromSheet = caption_.OwnStyleFlags.Contains(bit);
        box->setChecked(fromSheet);
        // Only set flags run the click handler, which re-includes the same bit, refreshes and
        // greys the group; groups whose flag is clear stay enabled as built.
        if (fromSheet)
            styleSheetClick(box, bit, group);
    }
    raise();
    activateWindow();
    Refresh();
}

void TSlideCaptionForm::Refresh() {
    // Each blocker restores its widget's previous signal state when the vector is destroyed at
    // return, so every programmatic change below runs no handler.
    std::vector<std::unique_ptr<QSignalBlocker>> blocked;
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(control) || qobject_cast<QComboBox*>(control) ||
            qobject_cast<QSpinBox*>(control))
            blocked.push_back(std::make_unique<QSignalBlocker>(control));
    }

    TSlideCaption effective;
    // effective is a copy, so applying the style sheet never changes caption_ itself.
    if (styleSheet_)
        effective.ApplyStyleSheet(caption_, *styleSheet_);
    else
        effective.Assign(caption_);
    memoFont_ = effective.Font;
    // A transparent caption is shown on clBtnFace; its BackColor is left as it was.
    memoColor_ = effective.Transparent ? clBtnFace : effective.BackColor;
    applyMemo();

    // These four come from caption_, not effective, so they show the caption's own values even
    // while their group is taken from the style sheet.
    seBorderWidth->setValue(caption_.CaptionBorderWidth);
    cbHorizontalPos->setCurrentIndex(caption_.HorzPosition);
    cbVerticalPos->setCurrentIndex(caption_.VertPosition);
    cbJustification->setCurrentIndex(caption_.Justification);
    cbFontName->SetFaceName(effective.Font.Name);
    cbFontSize->setEditText(QString::number(effective.Font.Size));
    cbxBold->setChecked(effective.Font.Style.Contains(fsBold));
    cbxItalic->setChecked(effective.Font.Style.Contains(fsItalic));
    cbxUnderline->setChecked(effective.Font.Style.Contains(fsUnderline));
    cbxStrikeout->setChecked(effective.Font.Style.Contains(fsStrikeOut));
    cbFontColor->SetColorSelected(effective.Font.Color);
    cbxBackgroundTransparent->setChecked(effective.Transparent);
    cbxSingleLine->setChecked(caption_.SingleLine);

    FillFontSizes(cbFontSize, lblTrueType, memoFont_.Name);
    // Set again after FillFontSizes has filled the box for the font's name, so the box ends up
    // showing memoFont_'s size.
    cbFontSize->setEditText(QString::number(memoFont_.Size));
    updateBackgroundButton();
}

void TSlideCaptionForm::applyMemo() {
    Memo1->setFont(ToQFont(memoFont_));
    QPalette colours = Memo1->palette();
    colours.setColor(QPalette::Text, toQColor(memoFont_.Color));
    colours.setColor(QPalette::Base, toQColor(memoColor_));
    Memo1->setPalette(colours);
}

void TSlideCaptionForm::updateBackgroundButton() {
    // Enabled only while the background is neither taken from the style sheet nor transparent.
    btnBackground->setEnabled(!cbxStyleSheetCaptionBackground->isChecked() &&
                              !cbxBackgroundTransparent->isChecked());
}

void TSlideCaptionForm::cbFontNameChange() {
    memoFont_.Name = cbFontName->currentText();
    caption_.Font.Name = memoFont_.Name;
    applyMemo();
    // Blocked so that filling the size list does not run cbFontSizeChange; the size text is then
    // put back from memoFont_.
    const QSignalBlocker quiet(cbFontSize);
    FillFontSizes(cbFontSize, lblTrueType, memoFont_.Name);
    cbFontSize->setEditText(QString::number(memoFont_.Size));
}

void TSlideCaptionForm::cbFontSizeChange(const QString& text) {
    bool isNumber = false;
    const int size = text.toInt(&isNumber);
    // "12" sets 12; "", "0" and "2000" are ignored and leave the caption's size as it was.
    if (!isNumber || size < kMinFontSize || size > kMaxFontSize)
        return;
    memoFont_.Size = size;
    applyMemo();
    caption_.Font.Size = memoFont_.Size;
}

void TSlideCaptionForm::cbFontColorChange() {
    memoFont_.Color = cbFontColor->ColorSelected();
    caption_.Font.Color = memoFont_.Color;
    applyMemo();
}

void TSlideCaptionForm::styleClick(QCheckBox* box, TFontStyle style) {
    if (box->isChecked())
        memoFont_.Style.Include(style);
    else
        memoFont_.Style.Exclude(style);
    applyMemo();
    // The whole shown style set, not just the clicked bit, becomes the caption's own style.
    caption_.Font.Style = memoFont_.Style;
}

void TSlideCaptionForm::styleSheetClick(QCheckBox* box, TStyleSheetOptions bit, QWidget* group) {
    const bool fromSheet = box->isChecked();
    // A ticked box includes the bit, and Refresh then takes that part from the style sheet.
    if (fromSheet)
        caption_.OwnStyleFlags.Include(bit);
    else
        caption_.OwnStyleFlags.Exclude(bit);
    Refresh();
    // Only direct children with a Tag below 1 are greyed, so the "Use Style Sheet" box itself
    // stays usable and can be unticked again.
    for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->property("Tag").toInt() < 1)
            control->setEnabled(!fromSheet);
    }
    // Runs after the greying, so "Change" also follows the background box and the transparent box.
    updateBackgroundButton();
}

void TSlideCaptionForm::btnBackgroundClick() {
    TColorDialogRequest request;
    request.Color = toQColor(memoColor_);
    request.FullOpen = true;
    // The colour dialog is this dialog's child, so it stays above it while this one stays on
    // top of other windows.
    QColor chosen;
    // On cancel nothing changes: neither the caption nor the text box.
    if (!DialogService().ChooseColor(this, request, chosen))
        return;
    memoColor_ = fromQColor(chosen);
    caption_.BackColor = memoColor_;
    applyMemo();
}

void TSlideCaptionForm::cbxBackgroundTransparentClick() {
    caption_.Transparent = cbxBackgroundTransparent->isChecked();
    // Unticking shows the caption's own BackColor again, which ticking left unchanged.
    memoColor_ = caption_.Transparent ? clBtnFace : caption_.BackColor;
    applyMemo();
    updateBackgroundButton();
}

void TSlideCaptionForm::BitBtn1Click() {
    // The text is split back into lines only here, so Cancel leaves the caption's lines as they
    // were loaded.
    caption_.Lines = memoLines(Memo1);
    accept();
}

bool EditCaptionDialog(QWidget* parent, TSlideCaption& caption, const TStyleSheet& styleSheet) {
    TSlideCaptionForm dialog(parent);
    // The caption is copied in, so the dialog edits its own caption and the caller's stays
    // untouched until OK.
    dialog.Caption().Assign(caption);
    dialog.SetFontColor(caption.Font.Color);
    // Only the address is kept; the reference outlives exec because the dialog is destroyed when
    // this function returns.
    dialog.SetStyleSheet(&styleSheet);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Copies the edited caption back only after the dialog has been accepted.
    caption.Assign(dialog.Caption());
    return true;
}
