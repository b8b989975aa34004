/*
 * Fills a combo with the standard colours and, when SystemColors is on, the system colours,
 * storing each colour as int item data. A delegate sends the list's painting to DrawItem, and
 * paintEvent draws the current item in the closed control with the same method. colorSelected_ is
 * updated by Change when the user picks an item, and by SetColorSelected, which fillItems calls
 * after each rebuild; both emit OnChange. applyHeight keeps colorHeight_ at least the font's text
 * height + 1, and the delegate gives each row that height.
 */
#include "widgets/STColors.h"

#include "base/ColorToRGB.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <array>

namespace {

struct NamedColor {
    const char* name;
    TColor value;
};

// Red in the low byte, blue in the third: rgb(0,0,128) = 0x800000.
constexpr TColor rgb(int r, int g, int b) {
    return static_cast<TColor>(r | g << 8 | b << 16);
}

// The item order; more entries than StandardColorCount would not compile.
constexpr std::array<NamedColor, TSTColorsCombo::StandardColorCount> kStandardColors{{
    {"clBlack", rgb(0, 0, 0)},
    {"clMaroon", rgb(128, 0, 0)},
    {"clGreen", rgb(0, 128, 0)},
    {"clOlive", rgb(128, 128, 0)},
    {"clNavy", rgb(0, 0, 128)},
    {"clPurple", rgb(128, 0, 128)},
    {"clTeal", rgb(0, 128, 128)},
    {"clGray", rgb(128, 128, 128)},
    {"clSilver", rgb(192, 192, 192)},
    {"clRed", rgb(255, 0, 0)},
    {"clLime", rgb(0, 255, 0)},
    {"clYellow", rgb(255, 255, 0)},
    {"clBlue", rgb(0, 0, 255)},
    {"clFuchsia", rgb(255, 0, 255)},
    {"clAqua", rgb(0, 255, 255)},
    {"clWhite", rgb(255, 255, 255)},
}};

// The system colours by their index 0..24.
constexpr std::array<const char*, TSTColorsCombo::SystemColorCount> kSystemColorNames{{
    "clScrollBar",    "clBackground",     "clActiveCaption", "clInactiveCaption", "clMenu",
    "clWindow",       "clWindowFrame",    "clMenuText",      "clWindowText",      "clCaptionText",
    "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",  "clHighlight",       "clHighlightText",
    "clBtnFace",      "clBtnShadow",      "clGrayText",      "clBtnText",         "clInactiveCaptionText",
    "clBtnHighlight", "cl3DDkShadow",     "cl3DLight",       "clInfoText",        "clInfoBk",
}};

// Draws the combo's items in its list.
class ColorItemDelegate : public QAbstractItemDelegate {
public:
    // Parented to the combo; combo_ is not owned.
    explicit ColorItemDelegate(TSTColorsCombo* combo) : QAbstractItemDelegate(combo), combo_(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The selection state picks highlight colours for the selected row.
        combo_->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), combo_->ColorHeight()};
    }

private:
    TSTColorsCombo* combo_;
};

} // namespace

TColor ContrastColor(TColor color) {
    // Example: clNavy (0,0,128) gives red 255, green 255, blue 0, which is yellow.
    const QRgb value = ColorToRGB(color);
    const auto flip = [](int component) { return component >= 128 ? 0 : 255; };
    return rgb(flip(qRed(value)), flip(qGreen(value)), flip(qBlue(value)));
}

TSTColorsCombo::TSTColorsCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new ColorItemDelegate(this));
    // activated comes only from a user's choice, not from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this] { Change(); });
    // The height first, so rows get it from the start; fillItems then emits OnChange before
    // anything can be connected.
    applyHeight();
    fillItems();
}

TSTColorsCombo::~TSTColorsCombo() = default;

void TSTColorsCombo::SetColorNames(const QStringList& names) {
    colorNames_ = names;
    update();
    // Names also show in the open list, so its viewport is repainted.
    view()->viewport()->update();
}

void TSTColorsCombo::SetColorHeight(int height) {
    colorHeight_ = height;
    applyHeight();
}

void TSTColorsCombo::SetColorSelected(TColor color) {
    const int index = findColor(color);
    if (index < 0)
        return;
    colorSelected_ = color;
    {
        // The blocker silences the index-change signals; OnChange goes out once, after the blocker
        // ends.
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    // Emitted even when the colour was already selected.
    emit OnChange();
}

void TSTColorsCombo::SetColorText(const QString& text) {
    colorText_ = text;
    update();
}

void TSTColorsCombo::SetColorWidth(int width) {
    colorWidth_ = width;
    update();
}

void TSTColorsCombo::SetDisplayNames(bool value) {
    displayNames_ = value;
    update();
}

void TSTColorsCombo::SetSystemColors(bool value) {
    systemColors_ = value;
    fillItems();
}

QString TSTColorsCombo::ItemName(int index) const {
    if (index >= 0 && index < colorNames_.size())
        return colorNames_[index];
    QString name = itemText(index);
    // "clNavy" shows as "Navy"; the prefix test ignores case.
    if (name.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        name.remove(0, 2);
    return name;
}

TColor TSTColorsCombo::ItemColor(int index) const {
    return static_cast<TColor>(itemData(index).toInt());
}

void TSTColorsCombo::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const {
    // Saved and restored so the caller's font, pen and brush come back unchanged.
    painter.save();
    painter.setFont(font());
    const QPalette& colours = palette();
    const QColor background = selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base);
    const QColor foreground =
        selected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text);
    painter.fillRect(rect, background);

    // The swatch in the item's edges (right and bottom exclusive): 2 pixels in, ColorWidth wide
    // beside a name or the whole item without one; outlined with the black pen.
    const int left = rect.x() + 2;
    const int top = rect.y() + 2;
    // rect x=0, width 100, colorWidth 22: left 2 and right 24; without names right is 98.
    const int right = displayNames_ ? left + colorWidth_ : rect.x() + rect.width() - 2;
    const int bottom = rect.y() + rect.height() - 2;
    // A rect too small gives an empty swatch, which is not drawn.
    const QRect swatch(left, top, std::max(0, right - left), std::max(0, bottom - top));
    const TColor colour = ItemColor(index);
    if (!swatch.isEmpty()) {
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(colour));
        // With a pen, drawRect covers one pixel past the right and bottom edges; the shrink keeps
        // the outline inside the swatch.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }

    const QString name = ItemName(index);
    constexpr int singleLine = Qt::TextSingleLine | Qt::AlignVCenter;
    if (!colorText_.isEmpty()) {
        painter.setPen(toQColor(ContrastColor(colour)));
        QString text = colorText_;
        // Every "%1" becomes the shown name.
        text.replace(QLatin1String("%1"), name);
        painter.drawText(swatch, singleLine | Qt::AlignHCenter, text);
    }
    painter.setPen(foreground);
    // The name starts 2 pixels after the swatch; without names it has width 0 and is skipped.
    const QRect nameRect(right + 2, rect.y(), rect.x() + rect.width() - (right + 2), rect.height());
    if (nameRect.width() > 0)
        painter.drawText(nameRect, singleLine | Qt::AlignLeft, name);
    painter.restore();
}

void TSTColorsCombo::Change() {
    colorSelected_ = ItemColor(currentIndex());
    emit OnChange();
}

void TSTColorsCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Without text or icon the style draws only the frame and arrow; the item is drawn over the
    // edit field.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The closed control always uses the normal colours.
    DrawItem(painter, currentIndex(), field, false);
}

void TSTColorsCombo::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // A new font changes the text height, so the minimum height is applied again.
    if (event->type() == QEvent::FontChange)
        applyHeight();
}

void TSTColorsCombo::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    update();
}

// The text must fit: the height is at least the font's text height + 1. The list's rows and the
// control follow it.
void TSTColorsCombo::applyHeight() {
    // The height only grows here: font height 13 needs 14, and the default 16 stays 16.
    colorHeight_ = std::max(colorHeight_, fontMetrics().height() + 1);
    setMinimumHeight(colorHeight_);
    // Re-lays the rows so the delegate's new sizeHint is used.
    view()->doItemsLayout();
    updateGeometry();
    update();
}

void TSTColorsCombo::fillItems() {
    // Remembered by text, since rebuilding drops the current index.
    const QString remembered = currentText();
    {
        // No index-change signals while clearing and adding.
        const QSignalBlocker quiet(this);
        clear();
        for (const NamedColor& c : kStandardColors)
            addItem(QLatin1String(c.name), static_cast<int>(c.value));
        if (systemColors_) {
            for (std::size_t i = 0; i < kSystemColorNames.size(); ++i)
                addItem(QLatin1String(kSystemColorNames[i]),
                        static_cast<int>(clSystemColor | static_cast<TColor>(i)));
        }
        const int again = findText(remembered, Qt::MatchExactly);
        // A name no longer listed falls back to the first item, clBlack.
        setCurrentIndex(again >= 0 ? again : 0);
    }
    SetColorSelected(ItemColor(currentIndex()));
}

int TSTColorsCombo::findColor(TColor color) const {
    // Matches the item data (Qt::UserRole); the first matching item wins.
    return findData(static_cast<int>(color));
}
