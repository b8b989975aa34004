// The style sheet dialog's "Background, Duration, Border" page.

#include "designer/StyleSheetForm.h"

#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "model/Background.h"
#include "model/LMVL_Common.h"
#include "widgets/DialogService.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// Draws a brush style as the background shows it: the colour with the style's black lines.
void drawBrush(QPainter& painter, const QRect& rect, TColor color, int style) {
    // A throwaway TBackground carries only the colour and the style. Its Draw paints from the
    // origin, so the painter is moved to the rectangle's corner and restored afterwards, leaving
    // the caller's later drawing unaffected.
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
    // The delegate is parented to the combo and goes away with it.
    explicit TBrushStyleCombo(QWidget* parent) : QComboBox(parent) { setItemDelegate(new Delegate(this)); }

    TColor Color() const { return color_; }
    void SetColor(TColor color) {
        // Both the closed box and the popup list draw with color_, so both are repainted.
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
        // With the text cleared, the style draws only the frame and the arrow. The brush sample is
        // then painted into the edit field, inset by one pixel. An empty box (index −1) shows just
        // the frame.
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
            // The style value is read from the item's Qt::UserRole data, the same role
            // currentData() reads for the closed box.
            drawBrush(*painter, option.rect.adjusted(1, 1, -1, -1), combo_->Color(),
                      index.data(Qt::UserRole).toInt());
            if (option.state & QStyle::State_Selected) {
                painter->save();
                painter->setPen(option.palette.color(QPalette::Highlight));
                // The selection is shown as a one-pixel highlight outline. The rectangle is shrunk
                // by one at the right and bottom so the line stays inside the item.
                painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
                painter->restore();
            }
        }
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
            // Every row is 18 pixels high and as wide as the view offers.
            return {option.rect.width(), 18};
        }

    private:
        TBrushStyleCombo* combo_;
    };

    TColor color_ = clBlack;
};

} // namespace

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
    // The items carry their style value as data. loadBackground selects item Brush_Style − 1, so
    // this list has to run in style order from style 1; for example, style 3 is item 2.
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
    // Button ids 0 to 3 are cast straight to TSlideDurationType in rgDurationClick, so this order
    // has to match that type's values.
    const char* const kinds[] = {"Until Enter is pressed", "For specified time...",
                                 "Sound Track A ends plus...", "Sound Track B ends plus..."};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(QLatin1String(kinds[i]), rgDuration);
        rgDurationItems->addButton(item, i);
        durationLayout->addWidget(item);
    }
    // The additional time is held in milliseconds, from 0 to 120000.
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

    // Both Change buttons go to one handler, which tells them apart by object name.
    connect(btnBackground, &QPushButton::clicked, this, [this] { btnBackgroundClick(btnBackground); });
    connect(btnImageBorder, &QPushButton::clicked, this, [this] { btnBackgroundClick(btnImageBorder); });
    bindIndex(cbBrushStyle, [this](int i) {
        // The stored style is the item's data, not its row.
        working_.Background.Brush_Style = static_cast<TBrushStyle>(cbBrushStyle->itemData(i).toInt());
    });
    connect(cbxUseTexture, &QCheckBox::clicked, this, &TStyleSheetForm::cbxUseTextureClick);
    connect(btnChangeTexture, &QPushButton::clicked, this, [this] {
        // The style sheet is marked changed only when a texture file was actually accepted.
        if (btnChangeTextureClick())
            markChanged();
    });
    bindCheck(cbxTiled, [this](bool on) { working_.Background.Texture_Tiled = on; });
    connect(rgDurationItems, &QButtonGroup::idClicked, this, &TStyleSheetForm::rgDurationClick);
    bindSpin(seAdditional_Time, [this](int v) { working_.DurationTime = v; });
    // The spin range of 0 to 20 keeps the value within the byte field.
    bindSpin(seImageBorder, [this](int v) { working_.ImageBorderWidth = static_cast<std::uint8_t>(v); });
    return page;
}

void TStyleSheetForm::loadBackground() {
    const TBackground& b = working_.Background;
    showBackgroundColor();
    // Example: Brush_Style 1 selects the first item.
    cbBrushStyle->setCurrentIndex(b.Brush_Style - 1);
    cbxUseTexture->setChecked(b.Use_Texture);
    lbTexture->setText(QFileInfo(b.Texture).fileName());
    cbxTiled->setChecked(b.Texture_Tiled);
    // followUseTexture sets the check box once more and enables Tiled and Change only while a
    // texture is in use.
    followUseTexture();
}

void TStyleSheetForm::showBackgroundColor() {
    showColor(lbBackground, working_.Background.Color);
    // cbBrushStyle is always created as a TBrushStyleCombo in buildBackgroundPage, which is what
    // this cast depends on.
    static_cast<TBrushStyleCombo*>(cbBrushStyle)->SetColor(working_.Background.Color);
}

// A cancelled dialog returns the colour passed in, so callers can detect a change by comparing.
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
    // The target colour follows the control's name: the background label or its button picks the
    // background colour, and any other control picks the image border colour.
    const bool background = name == QLatin1String("lbBackground") || name == QLatin1String("btnBackground");
    // A reference, so the assignment below writes straight into working_.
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
    // A left-button release on either colour panel acts like that panel's Change button. The event
    // is consumed, and all other events pass on.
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
    // Ticking the box with no texture file opens the file dialog at once. If that is cancelled or
    // rejected, Texture stays empty and the next test turns the option off again, so the box ends
    // unticked.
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
    // Only the first chosen file is used. Cancelling, or choosing nothing, leaves the texture as
    // it was.
    if (!DialogService().OpenFileNames(this, request, files) || files.isEmpty())
        return false;
    const QString file = files.first();
    // The extension check ignores case, so "photo.BMP" passes. Any other extension shows the error
    // and leaves the texture unchanged.
    if (QFileInfo(file).suffix().toLower() != QLatin1String("bmp")) {
        MessageDlg(QStringLiteral("Please choose a bitmap"),
                   QStringLiteral("The texture file must be a bitmap."), mtError, {mbOK});
        return false;
    }
    // The full path is stored, while the label shows only the file's name.
    working_.Background.Texture = QFileInfo(file).absoluteFilePath();
    lbTexture->setText(QFileInfo(file).fileName());
    return true;
}

void TStyleSheetForm::rgDurationClick(int index) {
    working_.DurationKind = static_cast<TSlideDurationType>(index);
    // Extra time applies to ids 1 to 3: the specified time and the two track ends. Id 0, until
    // Enter, needs none.
    seAdditional_Time->setEnabled(index >= 1 && index <= 3);
    markChanged();
}
