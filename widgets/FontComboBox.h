#pragma once

#include <QComboBox>
#include <QHash>
#include <QImage>

class QPainter;

// Font tests on a face name, each on the regular face the system finds for the name. A name that
// only finds a fallback of another family fails every test.
// True when the face is a TrueType font.
bool IsTrueTypeFont(const QString& FaceName);
// True when the face is an outline (scalable) font.
bool IsVectorFont(const QString& FaceName);
// True when the face's licence allows embedding it in a document: the embedding flags masked with
// 0xFA0 are zero (installable, preview-and-print and editable all qualify; the restricted-licence
// bit 0x0002 is not looked at). Callers test IsTrueTypeFont first; a face without an OS/2 table
// is not embeddable.
bool IsEmbeddableFont(const QString& FaceName);

// A combo box that picks a font family from the system's fonts, sorted, marking TrueType faces
// with a double "T" in its list.
class TFontComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int MarkSize = 12;

    explicit TFontComboBox(QWidget* parent = nullptr);
    ~TFontComboBox() override;

    // List only TrueType faces. Setting it reloads the list and selects its first item.
    bool TTonly() const { return ttOnly_; }
    void SetTTonly(bool value);

    // Draw each item in its own face.
    bool UseItemFont() const { return useItemFont_; }
    void SetUseItemFont(bool value);

    // A change sets the font family of every window of the application to the chosen one.
    bool UpdateAllForms() const { return updateAllForms_; }
    void SetUpdateAllForms(bool value) { updateAllForms_ = value; }

    // Item height: twice the control font's point size.
    int ItemHeight() const;

    // Chooses the face named FaceName (letter case aside). A name the system has no family of (a
    // show made on another computer, the default "Times New Roman") is listed and chosen as it
    // stands, shown with the face the system draws it with, so that the name is kept; the next
    // call drops that entry again. An empty name chooses nothing.
    void SetFaceName(const QString& FaceName);
    // What an item shows: its face name, followed by the face drawn in its place for a name the
    // system has no family of.
    QString DisplayText(int index) const;

    // The TrueType mark on a background colour: a grey "T" at (0,0) under a black one at (4,3).
    static QImage TrueTypeMark(const QColor& background);

    // Draws one item: in the list (the mark, then the name 16 pixels in) or in the closed
    // control's field (the name only).
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected, bool editPart) const;

signals:
    // The user chose a face.
    void OnChange();

protected:
    virtual void Change();
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadFonts();
    void dropSubstituteEntry();

    bool ttOnly_ = false;
    bool useItemFont_ = false;
    bool updateAllForms_ = false;
    QHash<QString, bool> trueType_; // by family, for the families listed
};
