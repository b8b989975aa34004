// The style sheet dialog's "Caption" and "Global Captions" pages: the default caption and the three
// preset captions, which share their controls' layout and handlers.

#include "designer/StyleSheetForm.h"

#include "base/ColorToRGB.h"
#include "widgets/DialogService.h"
#include "widgets/FontComboBox.h"
#include "widgets/STColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The sixteen sizes every outline face is offered in, and any face whose own sizes cannot be
// listed; FillFontSizes sorts them and drops repeats.
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 60, 72};
// The font sizes a caption can have (the show file's limits).
constexpr int kMinFontSize = 1;
// Sizes typed outside kMinFontSize..kMaxFontSize, or text that is no number, leave the caption's
// size as it was.
constexpr int kMaxFontSize = 1638;

// A bitmap face exists in some sizes only; every other face the system draws at any size.
QList<int> faceSizes(const QString& faceName) {
    // A face is taken as bitmap only when all three tests hold: it is not a vector font, the font
    // database has the family, and the database reports it as not scalable.
    if (!IsVectorFont(faceName) && QFontDatabase::families().contains(faceName) &&
        !QFontDatabase::isScalable(faceName)) {
        // An empty size list for a bitmap family falls through to the standard sizes, so the box
        // never ends up with no items.
        QList<int> sizes = QFontDatabase::pointSizes(faceName);
        if (!sizes.isEmpty())
            return sizes;
    }
    // Outline faces, and faces the system lacks, get the standard sizes.
    return QList<int>(std::begin(kStandardSizes), std::end(kStandardSizes));
}

} // namespace

// The typed text is kept across the refill, so a size the face does not list (for example 13 for a
// face offering 8 and 10) stays in the box.
void FillFontSizes(QComboBox* sizeBox, QLabel* trueTypeLabel, const QString& faceName) {
    const QString text = sizeBox->currentText();
    // clear() emits currentTextChanged; showSizes blocks the box's signals around this call so the
    // caption's size is not written from the emptied box.
    sizeBox->clear();
    QList<int> sizes = faceSizes(faceName);
    // Sorting first puts repeats side by side; a bitmap face reporting 10, 8, 10 becomes the items
    // "8" and "10".
    std::sort(sizes.begin(), sizes.end());
    for (int size : sizes) {
        const QString item = QString::number(size);
        // Exact matching only, so "8" does not count as present because "18" is.
        if (sizeBox->findText(item, Qt::MatchExactly) < 0)
            sizeBox->addItem(item);
    }
    // No item is selected, and setEditText then puts the old text back; selecting an item would
    // replace the text with that item.
    sizeBox->setCurrentIndex(-1);
    sizeBox->setEditText(text);
    // The label is emptied for any face that is not both TrueType and embeddable.
    const bool embeddable = IsTrueTypeFont(faceName) && IsEmbeddableFont(faceName);
    trueTypeLabel->setText(embeddable ? QLatin1String(kEmbeddableTrueTypeText) : QString());
}

// c.PositionBase must be set before this is called, because it decides which items the position
// lists get; buildCaptionPage and buildGlobalCaptionsPage set it first.
QWidget* TStyleSheetForm::buildCaptionControls(TCaptionControls& c, const QString& infix) {
    auto* panel = new QWidget;
    // Object names are prefix, infix, rest: "cb" with an empty infix and "FontName" gives
    // "cbFontName", with "Global" it gives "cbGlobalFontName".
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
    // With base 0 item 0 is "Designed"; with base 1 the lists start at "Centered", so item index i
    // is stored as i + 1 and the same stored numbers mean the same placement on both pages.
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
    // A caption's border width can be 0 to 20.
    c.BorderWidth = spin(panel, name("se", "BorderWidth"), 0, 20);
    c.Background = new QPushButton(QStringLiteral("Background"), panel);
    // With an empty infix the generated names would be btnBackground and lbBackground, which the
    // background page already uses, so the Caption page's pair gets names of its own.
    c.Background->setObjectName(infix.isEmpty() ? QStringLiteral("btnCaptionBackground")
                                                : name("btn", "Background"));
    c.BackgroundPanel = colorPanel(panel, "");
    c.BackgroundPanel->setObjectName(infix.isEmpty() ? QStringLiteral("lbCaptionBackground")
                                                     : name("lb", "Background"));
    c.Transparent = checkBox(panel, name("cbx", "BackgroundTransparent"), "Transparent Background");
    // Read-only: drawSample fills it with the caption's text, font and colours.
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
    // Equal stretch, so the font and placement columns share the panel's width.
    columns->addLayout(fonts, 1);
    columns->addLayout(places, 1);
    auto* layout = new QVBoxLayout(panel);
    // No margins, so the panel lines up with the rest of the page it is placed on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(columns);
    layout->addWidget(c.Sample);
    return panel;
}

// target is asked again on every signal, so the Global controls follow currentPreset_ as tabs
// change; a null target, as before selectPreset has run, makes each handler do nothing.
void TStyleSheetForm::bindCaptionControls(TCaptionControls& c, std::function<TSlideCaption*()> target) {
    // Every handler writes the caption the page edits, then shows the sample anew.
    auto write = [this, &c, target](auto change) {
        // c is captured by reference; it is Caption or Global, members of the dialog, so it
        // outlives the connections.
        return [this, &c, target, change](auto value) {
            TSlideCaption* caption = target();
            if (loading_ || !caption)
                return;
            change(*caption, value);
            markChanged();
            drawSample(c, *caption);
        };
    };
    // fontNameChange redraws the sample itself, so this handler only marks the change.
    connect(c.FontName, &TFontComboBox::OnChange, this, [this, &c, target] {
        TSlideCaption* caption = target();
        if (loading_ || !caption)
            return;
        fontNameChange(c, *caption);
        markChanged();
    });
    // Any text edit marks the dialog changed and redraws the sample, also when the text is
    // rejected and the size is left as it was.
    connect(c.FontSize, &QComboBox::currentTextChanged, this,
            write([](TSlideCaption& caption, const QString& text) {
                bool isNumber = false;
                const int size = text.toInt(&isNumber);
                if (isNumber && size >= kMinFontSize && size <= kMaxFontSize)
                    caption.Font.Size = size;
            }));
    // The colour is read from the combo, not from the signal.
    connect(c.FontColor, &TSTColorsCombo::OnChange, this, [this, &c, target] {
        TSlideCaption* caption = target();
        if (loading_ || !caption)
            return;
        caption->Font.Color = c.FontColor->ColorSelected();
        markChanged();
        drawSample(c, *caption);
    });
    // Each box is paired with the style bit it sets or clears, so all four share one handler.
    const std::pair<QCheckBox*, TFontStyle> styles[] = {
        {c.Bold, fsBold}, {c.Italic, fsItalic}, {c.Underline, fsUnderline}, {c.Strikeout, fsStrikeOut}};
    for (const auto& [box, style] : styles)
        connect(box, &QCheckBox::toggled, this, write([style = style](TSlideCaption& caption, bool on) {
                    if (on)
                        caption.Font.Style.Include(style);
                    else
                        caption.Font.Style.Exclude(style);
                }));
    // Index -1, as when the list is emptied, leaves the justification unchanged; item i is stored
    // as is, Left 0, Center 1, Right 2.
    connect(c.Justification, &QComboBox::currentIndexChanged, this, write([](TSlideCaption& caption, int i) {
                if (i >= 0)
                    caption.Justification = static_cast<std::uint8_t>(i);
            }));
    // Copied, so the lambdas do not depend on c.PositionBase changing afterwards.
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
    // The spin's range of 0 to 20 keeps the value well inside the 16-bit field.
    connect(c.BorderWidth, &QSpinBox::valueChanged, this, write([](TSlideCaption& caption, int v) {
                caption.CaptionBorderWidth = static_cast<std::int16_t>(v);
            }));
    connect(c.Transparent, &QCheckBox::toggled, this,
            write([](TSlideCaption& caption, bool on) { caption.Transparent = on; }));
    // The background button is not guarded by loading_; the colour dialog only opens on a click.
    connect(c.Background, &QPushButton::clicked, this, [this, &c, target] {
        if (TSlideCaption* caption = target())
            captionBackgroundClick(c, *caption);
    });
}

QWidget* TStyleSheetForm::buildCaptionPage() {
    // Base 0: the Caption page's lists include "Designed".
    Caption.PositionBase = 0;
    QWidget* page = buildCaptionControls(Caption, QString());
    // The default caption lives in the working copy, so the pointer stays valid for the dialog's
    // lifetime.
    bindCaptionControls(Caption, [this] { return &working_.DefaultCaption; });
    return page;
}

QWidget* TStyleSheetForm::buildGlobalCaptionsPage() {
    auto* page = new QWidget;
    page->setProperty("HelpContext", kGlobalCaptionsHelpContext);
    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // Pointers to the three members, so the loop stores each new edit box into its own field.
    QLineEdit** boxes[] = {&edGlobalCaption1, &edGlobalCaption2, &edGlobalCaption3};
    for (int i = 0; i < 3; ++i) {
        auto* tab = new QWidget;
        auto* box = new QLineEdit(tab);
        box->setObjectName(QStringLiteral("edGlobalCaption%1").arg(i + 1));
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->addWidget(box);
        *boxes[i] = box;
        PageControl2->addTab(tab, QStringLiteral("Caption %1").arg(i + 1));
        // i is captured by value, so box i always edits preset i whichever tab is current.
        connect(box, &QLineEdit::textChanged, this,
                [this, i](const QString& text) { globalCaptionChange(i, text); });
    }
    // Base 1: the preset lists have no "Designed" item.
    Global.PositionBase = 1;
    QWidget* controls = buildCaptionControls(Global, QStringLiteral("Global"));
    bindCaptionControls(Global, [this] { return currentPreset_; });
    // Connected after the tabs were added, so adding them does not select a preset; the
    // constructor calls selectPreset(0) once the boxes are filled.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) { selectPreset(index); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageControl2);
    layout->addWidget(controls, 1);
    return page;
}

void TStyleSheetForm::loadCaption(TCaptionControls& c, const TSlideCaption& caption) {
    // The previous flag is restored rather than cleared, because the constructor calls this inside
    // its own loading block and selectPreset calls it outside one.
    const bool wasLoading = loading_;
    loading_ = true;
    c.FontName->SetFaceName(caption.Font.Name);
    // The text is set now and again in showSizes, which refills the list around it.
    c.FontSize->setEditText(QString::number(caption.Font.Size));
    c.Bold->setChecked(caption.Font.Style.Contains(fsBold));
    c.Italic->setChecked(caption.Font.Style.Contains(fsItalic));
    c.Underline->setChecked(caption.Font.Style.Contains(fsUnderline));
    c.Strikeout->setChecked(caption.Font.Style.Contains(fsStrikeOut));
    c.FontColor->SetColorSelected(caption.Font.Color);
    // Sizes and the TrueType label depend on the face, so they are filled after the face name is
    // set.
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

void TStyleSheetForm::selectPreset(int index) {
    // Only 0 to 2 name a preset; currentChanged reports -1 when the tab widget has no current tab.
    if (index < 0 || index > 2)
        return;
    // currentPreset_ points into the working copy, which the dialog owns.
    currentPreset_ = &working_.PresetCaptions[static_cast<std::size_t>(index)];
    loadCaption(Global, *currentPreset_);
}

void TStyleSheetForm::showSizes(TCaptionControls& c, const TSlideCaption& caption) {
    // Blocked so clearing and refilling the box writes no size into the caption.
    const QSignalBlocker quiet(c.FontSize);
    FillFontSizes(c.FontSize, c.TrueType, caption.Font.Name);
    c.FontSize->setEditText(QString::number(caption.Font.Size));
}

void TStyleSheetForm::fontNameChange(TCaptionControls& c, TSlideCaption& caption) {
    // The face name is taken from the combo's text.
    caption.Font.Name = c.FontName->currentText();
    showSizes(c, caption);
    drawSample(c, caption);
}

void TStyleSheetForm::drawSample(TCaptionControls& c, const TSlideCaption& caption) {
    const QString text = caption.DisplayText();
    // A caption with no text shows the word "Sample", so the font and colours can still be seen.
    c.Sample->setText(text.isEmpty() ? QStringLiteral("Sample") : text);
    c.Sample->setFont(ToQFont(caption.Font));
    QPalette colours = c.Sample->palette();
    colours.setColor(QPalette::Text, toQColor(caption.Font.Color));
    // A transparent caption is shown on the button face colour instead of its own background
    // colour.
    colours.setColor(QPalette::Base, toQColor(caption.Transparent ? clBtnFace : caption.BackColor));
    c.Sample->setPalette(colours);
}

void TStyleSheetForm::captionBackgroundClick(TCaptionControls& c, TSlideCaption& caption) {
    TColorDialogRequest request;
    request.Color = toQColor(caption.BackColor);
    request.FullOpen = true;
    QColor chosen;
    // Cancelling the colour dialog changes nothing and does not mark the dialog changed.
    if (!DialogService().ChooseColor(this, request, chosen))
        return;
    caption.BackColor = fromQColor(chosen);
    showColor(c.BackgroundPanel, caption.BackColor);
    markChanged();
    drawSample(c, caption);
}

void TStyleSheetForm::globalCaptionChange(int preset, const QString& text) {
    // No preset is written before selectPreset has first set currentPreset_.
    if (loading_ || !currentPreset_)
        return;
    // Each box edits its own preset, which is the current one while its tab is shown.
    TSlideCaption& caption = working_.PresetCaptions[static_cast<std::size_t>(preset)];
    // The box's text becomes the preset's single line; an empty box leaves it with no lines.
    caption.Lines.clear();
    if (!text.isEmpty())
        caption.Lines.append(text);
    markChanged();
    // Another preset's text changes without touching the Global controls, which show the current
    // preset.
    if (&caption == currentPreset_)
        drawSample(Global, caption);
}
