#pragma once

#include "base/SharedTypes.h"

#include <QComboBox>
#include <QStringList>

class QPainter;

// The contrast colour of a colour (system colours resolved): each of red, green and blue becomes
// 0 where the colour's own component is 128 or more, else 255. Text drawn over a swatch uses it.
TColor ContrastColor(TColor color);

// A combo box that picks a colour from the 16 standard colours and, optionally, the 25 system
// colours, each drawn as a swatch beside its name. Each item's text is the colour's constant name
// ("clNavy"); its data (Qt::UserRole) is the stored colour (0x00BBGGRR, or a system colour).
class TSTColorsCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int StandardColorCount = 16;
    static constexpr int SystemColorCount = 25;
    static constexpr int DefaultItemHeight = 16;

    explicit TSTColorsCombo(QWidget* parent = nullptr);
    ~TSTColorsCombo() override;

    // Display names by item index; an item beyond the list shows its constant name without "cl".
    QStringList ColorNames() const { return colorNames_; }
    void SetColorNames(const QStringList& names);

    // Item and control height; never below the font's text height + 1.
    int ColorHeight() const { return colorHeight_; }
    void SetColorHeight(int height);

    TColor ColorSelected() const { return colorSelected_; }
    // Selects the listed colour and announces the change; a colour that is not listed changes
    // nothing.
    void SetColorSelected(TColor color);

    // Text drawn inside the swatch in its contrast colour; "%1" stands for the colour's name.
    QString ColorText() const { return colorText_; }
    void SetColorText(const QString& text);

    int ColorWidth() const { return colorWidth_; }
    void SetColorWidth(int width);

    // When false the swatch fills the item and no name is drawn beside it.
    bool DisplayNames() const { return displayNames_; }
    void SetDisplayNames(bool value);

    // Whether the 25 system colours follow the 16 standard ones.
    bool SystemColors() const { return systemColors_; }
    void SetSystemColors(bool value);

    // The name an item shows: its display name, else its constant name without a leading "cl".
    QString ItemName(int index) const;
    // The colour stored with an item.
    TColor ItemColor(int index) const;

    // Draws one item into rect with the list's normal or selection colours.
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const;

signals:
    // The selected colour changed, by the user or by SetColorSelected.
    void OnChange();

protected:
    // The user picked an item.
    virtual void Change();
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillItems();
    void applyHeight();
    int findColor(TColor color) const;

    QStringList colorNames_;
    int colorHeight_ = DefaultItemHeight;
    TColor colorSelected_ = clBlack;
    QString colorText_;
    int colorWidth_ = 22;
    bool displayNames_ = true;
    bool systemColors_ = true;
};
