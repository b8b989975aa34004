/*
 * Fills a combo box with the system's font families in case-insensitive order, remembering per
 * family whether it is TrueType, and can list a face name the system lacks. loadFonts rebuilds the
 * items and the trueType_ hash. SetFaceName may add one entry tagged with kSubstituteRole, and
 * dropSubstituteEntry removes that entry on the next call. Both the drop-down list (through the
 * item delegate) and the closed field (through paintEvent) draw with DrawItem, so they share fonts
 * and colours. The free functions test a face name through findFontFace.
 */
#include "widgets/FontComboBox.h"

#include "platform/Fonts.h"
#include "widgets/DropDownRows.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// Embedding-flag bits that must all be clear for IsEmbeddableFont to return true.
constexpr int kEmbeddingMask = 0xFA0;
// The characters of a face name the closed box shows at least.
constexpr int kClosedColumns = 12;
// The list draws a face's name this far in, after the mark.
constexpr int kNameIndent = 16;

// Draws a "T" with origin (a, b) in colour, each stroke without its end point.
void drawMarkLetter(QImage& image, int a, int b, QRgb colour) {
    // Both lambdas cover half-open ranges: hline(a, a + 7, b) sets x = a to a + 6.
    const auto hline = [&](int x0, int x1, int y) {
        for (int x = x0; x < x1; ++x)
            image.setPixel(x, y, colour);
    };
    const auto vline = [&](int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            image.setPixel(x, y, colour);
    };
    // With a = 4 and b = 3, the furthest pixels are x = 4 + 7 = 11 and y = 3 + 8 = 11, the last
    // row and column of a 12-pixel mark.
    hline(a, a + 7, b);
    vline(a + 7, b, b + 3);
    vline(a, b, b + 3);
    vline(a + 1, b, b + 1);
    vline(a + 6, b, b + 1);
    vline(a + 3, b, b + 8);
    vline(a + 4, b, b + 8);
    hline(a + 1, a + 6, b + 8);
}

class FontItemDelegate : public QAbstractItemDelegate {
public:
    explicit FontItemDelegate(TFontComboBox* combo) : QAbstractItemDelegate(combo), combo_(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // editPart is always false here, so list rows get the mark and the indent.
        combo_->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected, false);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row has the same height, taken from ItemHeight; the width is whatever the view
        // offers.
        return {option.rect.width(), combo_->ItemHeight()};
    }

private:
    TFontComboBox* combo_;
};

// The entry data that marks a face name the system has no family of: the family drawn instead.
constexpr int kSubstituteRole = Qt::UserRole + 1;

// The family the system draws a face name with: the metric-compatible face fontconfig binds to
// the name where there is one, else the fallback the font machinery picks.
QString substituteFamily(const QString& faceName) {
    if (const auto face = findFontFace(faceName))
        return face->family;
    // QFontInfo reports the family the font machinery actually matched, which differs from
    // faceName when that name is missing.
    QFont font;
    font.setFamilies({faceName});
    return QFontInfo(font).family();
}

// The system's families as the user sees them, without the platform's private ones and without
// an entry named "Default".
QStringList systemFamilies() {
    QStringList families;
    // Private and "Default" families are dropped before sorting; removeDuplicates then drops exact
    // repeats.
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family) && family != QLatin1String("Default"))
            families.append(family);
    }
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    families.removeDuplicates();
    return families;
}

} // namespace

bool IsTrueTypeFont(const QString& FaceName) {
    const auto face = findFontFace(FaceName);
    return face && face->format == QLatin1String("TrueType");
}

bool IsVectorFont(const QString& FaceName) {
    const auto face = findFontFace(FaceName);
    return face && face->scalable;
}

bool IsEmbeddableFont(const QString& FaceName) {
    const auto face = findFontFace(FaceName);
    if (!face)
        return false;
    // An absent flags value makes the face count as not embeddable.
    const auto flags = fontEmbeddingFlags(face->file, face->index);
    return flags && (*flags & kEmbeddingMask) == 0;
}

TFontComboBox::TFontComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new FontItemDelegate(this));
    // The constructor fills the list itself, so a new box is usable without further calls.
    LimitDropDownRows(*this, 16);
    // Closed, the box is as wide as its place gives it, not as its longest family name.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Twelve characters set the minimum width the layout must give the closed box.
    setMinimumContentsLength(kClosedColumns);
    // activated fires only on the user's choice, so programmatic selection never triggers Change.
    connect(this, &QComboBox::activated, this, [this] { Change(); });
    loadFonts();
}

TFontComboBox::~TFontComboBox() = default;

void TFontComboBox::SetTTonly(bool value) {
    // Reloading resets the current item to the first family, so the previous choice is lost.
    ttOnly_ = value;
    loadFonts();
}

void TFontComboBox::SetUseItemFont(bool value) {
    useItemFont_ = value;
    // Goes through SetTTonly only to reload, which also resets the selection to the first item.
    SetTTonly(ttOnly_);
}

int TFontComboBox::ItemHeight() const {
    // pointSize is -1 for a pixel-sized font, so the resolved point size is used instead; for 9
    // pt, rows are 18 pixels high.
    const int points = font().pointSize() > 0 ? font().pointSize() : QFontInfo(font()).pointSize();
    return 2 * points;
}

void TFontComboBox::SetFaceName(const QString& FaceName) {
    const QSignalBlocker quiet(this);
    // MatchFixedString compares without regard to case, so "arial" finds "Arial".
    const int found = FaceName.isEmpty() ? -1 : findText(FaceName, Qt::MatchFixedString);
    if (found >= 0 && itemData(found, kSubstituteRole).isNull()) {
        dropSubstituteEntry();
        // The index is looked up again because removing a substitute entry above it shifts it: a
        // real family at 10 with a substitute at 3 moves to 9.
        setCurrentIndex(findText(FaceName, Qt::MatchFixedString));
        return;
    }
    if (found >= 0) { // already listed for this name
        setCurrentIndex(found);
        return;
    }
    dropSubstituteEntry();
    if (FaceName.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    // Walks to the first item that sorts after the name, keeping the list in the same
    // case-insensitive order as systemFamilies.
    int at = 0;
    while (at < count() && QString::compare(itemText(at), FaceName, Qt::CaseInsensitive) < 0)
        ++at;
    insertItem(at, FaceName);
    setItemData(at, substituteFamily(FaceName), kSubstituteRole);
    // trueType_ needs an entry so that DrawItem can decide about the mark for this name as well.
    trueType_.insert(FaceName, IsTrueTypeFont(FaceName));
    setCurrentIndex(at);
}

QString TFontComboBox::DisplayText(int index) const {
    const QString face = itemText(index);
    const QString substitute = itemData(index, kSubstituteRole).toString();
    // A face "A" drawn as family "B" shows as "A (B)"; an item without substitute data shows just
    // its name.
    return substitute.isEmpty() ? face : face + QStringLiteral(" (") + substitute + QLatin1Char(')');
}

void TFontComboBox::dropSubstituteEntry() {
    // Counting down keeps the indices not yet visited valid while items are removed.
    for (int i = count() - 1; i >= 0; --i) {
        if (!itemData(i, kSubstituteRole).isNull()) {
            trueType_.remove(itemText(i));
            removeItem(i);
        }
    }
}

QImage TFontComboBox::TrueTypeMark(const QColor& background) {
    QImage mark(MarkSize, MarkSize, QImage::Format_RGB32);
    // The mark is filled with the row's own background so that it blends into selected and
    // unselected rows alike.
    mark.fill(background.rgb());
    drawMarkLetter(mark, 0, 0, qRgb(128, 128, 128));
    drawMarkLetter(mark, 4, 3, qRgb(0, 0, 0));
    return mark;
}

void TFontComboBox::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected,
                             bool editPart) const {
    // save and restore keep the font and pen changes from leaking into the caller's painter, which
    // the delegate reuses for every row.
    painter.save();
    const QString face = itemText(index);
    if (useItemFont_) {
        QFont itemFont = font();
        itemFont.setFamilies({face});
        // Only bold or normal weight is carried over from the control font.
        itemFont.setWeight(font().bold() ? QFont::Bold : QFont::Normal);
        painter.setFont(itemFont);
    } else {
        painter.setFont(font());
    }
    const QPalette& colours = palette();
    const QColor background = selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base);
    painter.fillRect(rect, background);
    // The closed field never shows the mark.
    if (!editPart && trueType_.value(face))
        painter.drawImage(rect.topLeft() + QPoint(2, 2), TrueTypeMark(background));
    painter.setPen(selected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text));
    const int indent = editPart ? 0 : kNameIndent;
    painter.drawText(rect.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     DisplayText(index));
    painter.restore();
}

void TFontComboBox::Change() {
    emit OnChange();
    if (!updateAllForms_)
        return;
    const QString family = currentText();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // Only normal windows and dialogs get the family.
        if (type != Qt::Window && type != Qt::Dialog)
            continue; // pop-ups and tool tips are not forms
        QFont windowFont = window->font();
        windowFont.setFamilies({family});
        window->setFont(windowFont);
    }
}

void TFontComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text is cleared so the style draws only the frame and arrow; DrawItem draws the label
    // instead.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item, the empty frame is all that is drawn.
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, currentIndex(), field, false, true);
}

void TFontComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new control font changes ItemHeight, so the list relays out its rows and the box its
        // size hint.
        view()->doItemsLayout();
        updateGeometry();
        update();
    }
}

void TFontComboBox::loadFonts() {
    // Blocking signals keeps clear and addItem from emitting index changes while the list is
    // rebuilt.
    const QSignalBlocker quiet(this);
    clear();
    trueType_.clear();
    for (const QString& family : systemFamilies()) {
        const bool trueType = IsTrueTypeFont(family);
        if (ttOnly_ && !trueType)
            continue;
        trueType_.insert(family, trueType);
        addItem(family);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
}
