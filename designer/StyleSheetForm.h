#pragma once

#include "model/StyleSheet.h"
#include "platform/Settings.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QColor;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TCaptionPopup;
class TFontComboBox;
class TSTColorsCombo;
class TSlideShow;

// The TrueType label's text for a face that can be embedded.
inline constexpr const char* kEmbeddableTrueTypeText =
    "This is a TrueType font, and can be embedded in freestanding and exported slide shows for computers "
    "that don't already have this font installed.";

// Fills a font size box's list for a face and sets its TrueType label: an outline face (and a
// face the system does not have, which a substitute outline face draws) gets the sixteen
// standard sizes, a bitmap face the sizes it exists in; the label tells whether the face is an
// embeddable TrueType font. The box's text is left as it was.
void FillFontSizes(QComboBox* sizeBox, QLabel* trueTypeLabel, const QString& faceName);

// The dialog that edits the open show's style sheet: the default transition, the default
// caption, the three preset captions every slide shows, the background, the duration rule, the
// image border and the catalogue rows random transitions are drawn from.
//
// It works on a copy of the style sheet made when it is created; every control writes the copy
// at once. OK copies it back into the show and marks the show modified when anything was
// changed (loading the controls is no change; changing a value and back is one); Cancel drops
// it. The page shown when the dialog closes is shown at the next opening, also after Cancel.
// The show is not owned and must outlive the dialog.
//
// StyleSheetForm.cpp puts the pages together, loads and closes the dialog; each page's builder,
// loading and handlers are in the file named after it: StyleSheetTransitionPage.cpp,
// StyleSheetCaptionPages.cpp ("Caption" and "Global Captions", which share their controls),
// StyleSheetBackgroundPage.cpp and StyleSheetRandomPage.cpp.
class TStyleSheetForm : public QDialog {
    Q_OBJECT
public:
    // The size the dialog opens at; it is wider where the names of its tabs need more.
    static constexpr int kClientWidth = 561;
    static constexpr int kClientHeight = 435;
    static constexpr int kHelpContext = 2;
    static constexpr int kGlobalCaptionsHelpContext = 4;
    static constexpr int kRandomTransitionsHelpContext = 5;

    // Demonstrates a transition: the name to draw on the pictures, the transition to run and the
    // rows a random transition draws from. While a Float transition runs, the demonstration
    // sets the transition's Region to its text outline; the dialog clears it afterwards.
    using TShowMe = std::function<void(QWidget* owner, const QString& name, TTransition& transition,
                                       const std::vector<std::uint8_t>& randomSet)>;

    // settings: where the page shown is remembered.
    explicit TStyleSheetForm(TSlideShow& show, QWidget* parent = nullptr, TSettings settings = TSettings());
    ~TStyleSheetForm() override;

    // The copy the controls edit.
    TStyleSheet& WorkingCopy() { return working_; }
    // Whether a control changed a value of the copy.
    bool Changed() const { return changed_; }

    // "Show Me" is enabled only while a demonstration is set.
    void SetShowMe(TShowMe showMe);

    // The controls, by page.
    QTabWidget* PageControl1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    TCaptionPopup* CaptionPopup;

    // "Transition"
    QComboBox* cbTransition;
    QComboBox* cbPasses;
    QCheckBox* cbxReversed;
    QSpinBox* seMilliseconds;
    QSpinBox* seBlockWidth;
    QSpinBox* seBlockHeight;
    QCheckBox* cbxPuzzle;
    QCheckBox* cbxDual;
    QComboBox* cbDirection;
    QSpinBox* seBandWidth;
    QSpinBox* seSmoothing;
    QCheckBox* cbxUnroll;
    QCheckBox* cbxThreeD;
    QCheckBox* cbxSlideOut;
    QCheckBox* cbxElasticDst;
    QCheckBox* cbxElasticSrc;
    QCheckBox* cbxDistributedTime;
    QCheckBox* cbxReversedPass2;
    QCheckBox* cbxUseSolidColor;
    TSTColorsCombo* cbColorPass2;
    QPushButton* btnShowTransition;

    // "Caption" and "Global Captions" share their layout and handlers.
    struct TCaptionControls {
        TFontComboBox* FontName = nullptr;
        QComboBox* FontSize = nullptr;
        TSTColorsCombo* FontColor = nullptr;
        QCheckBox* Bold = nullptr;
        QCheckBox* Italic = nullptr;
        QCheckBox* Underline = nullptr;
        QCheckBox* Strikeout = nullptr;
        QLabel* TrueType = nullptr;
        QComboBox* Justification = nullptr;
        QComboBox* HorizontalPos = nullptr;
        QComboBox* VerticalPos = nullptr;
        QSpinBox* BorderWidth = nullptr;
        QPushButton* Background = nullptr;
        QLabel* BackgroundPanel = nullptr;
        QCheckBox* Transparent = nullptr;
        QLineEdit* Sample = nullptr;
        // The stored position is the item index plus this: 0 on the Caption page, 1 for the
        // presets, whose lists have no "Designed" item.
        int PositionBase = 0;
    };
    // "Caption": cbFontName, cbFontSize, cbFontColor, cbxBold .. cbxStrikeout, lblTrueType,
    // cbJustification, cbHorizontalPos, cbVerticalPos, seBorderWidth, btnCaptionBackground,
    // lbCaptionBackground, cbxBackgroundTransparent, edSample.
    TCaptionControls Caption;
    // "Global Captions": the same controls named cbGlobalFontName .. edGlobalSample, with the
    // tabs of the three presets and their edit boxes.
    TCaptionControls Global;
    QTabWidget* PageControl2;
    QLineEdit* edGlobalCaption1;
    QLineEdit* edGlobalCaption2;
    QLineEdit* edGlobalCaption3;

    // "Background, Duration, Border"
    QPushButton* btnBackground;
    QLabel* lbBackground;
    QComboBox* cbBrushStyle;
    QCheckBox* cbxUseTexture;
    QLabel* lbTexture;
    QPushButton* btnChangeTexture;
    QCheckBox* cbxTiled;
    QGroupBox* rgDuration;
    QButtonGroup* rgDurationItems;
    QSpinBox* seAdditional_Time;
    QPushButton* btnImageBorder;
    QLabel* lbImageBorder;
    QSpinBox* seImageBorder;

    // "Random Transitions"
    QListWidget* lbRandomUsed;
    QListWidget* lbNotRandomUsed;
    QPushButton* btnDeleteSelRandom;
    QPushButton* btnAddSelRandom;
    QPushButton* btnAddAllRandom;

    // OK, Cancel, Esc and the close box all end here: the page shown is remembered.
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls the pages are built of, named as the code and the tests find them.
    static QCheckBox* checkBox(QWidget* parent, const QString& name, const char* text);
    static QSpinBox* spin(QWidget* parent, const QString& name, int min, int max, int step = 1);
    // A drop-down list of the items.
    static QComboBox* listBox(QWidget* parent, const QString& name, std::initializer_list<const char*> items);
    static QPushButton* button(QWidget* parent, const char* name, const char* text);
    // A sunken label that shows a colour (showColor).
    static QLabel* colorPanel(QWidget* parent, const char* name);
    static void showColor(QLabel* panel, TColor color);
    // Adds the filler's items, each with its number as the item's data.
    static void fillCombo(QComboBox* box, const TListItems& items);
    // The show's colour of a colour the colour dialog chose.
    static TColor fromQColor(const QColor& color);

    QWidget* buildTransitionPage();
    QWidget* buildCaptionControls(TCaptionControls& c, const QString& infix);
    QWidget* buildCaptionPage();
    QWidget* buildBackgroundPage();
    QWidget* buildGlobalCaptionsPage();
    QWidget* buildRandomPage();

    // Connections that write the working copy; none writes while loading_.
    void bindCheck(QCheckBox* box, std::function<void(bool)> write);
    void bindSpin(QSpinBox* spin, std::function<void(int)> write);
    void bindIndex(QComboBox* box, std::function<void(int)> write);
    void bindCaptionControls(TCaptionControls& c, std::function<TSlideCaption*()> target);
    void markChanged() { changed_ = true; }

    void loadBackground();
    void loadTransition();
    void loadCaption(TCaptionControls& c, const TSlideCaption& caption);
    void loadRandomLists();
    // The Global Captions page edits preset index (0 to 2).
    void selectPreset(int index);

    void fontNameChange(TCaptionControls& c, TSlideCaption& caption);
    void showSizes(TCaptionControls& c, const TSlideCaption& caption);
    void drawSample(TCaptionControls& c, const TSlideCaption& caption);
    void captionBackgroundClick(TCaptionControls& c, TSlideCaption& caption);
    void globalCaptionChange(int preset, const QString& text);
    // The four colour controls of the background page: the background's when the control is
    // lbBackground or btnBackground, the image border's otherwise.
    void btnBackgroundClick(QObject* control);
    // The colour dialog started at color; color itself when the user cancels.
    TColor changeBackground(TColor color);
    void showBackgroundColor();
    void cbxUseTextureClick();
    // Runs the texture chooser; true when a texture was taken.
    bool btnChangeTextureClick();
    void followUseTexture();
    void rgDurationClick(int index);
    void randomSelectionChange();
    void btnDeleteSelRandomClick();
    void btnAddSelRandomClick();
    void btnAddAllRandomClick();
    void btnShowTransitionClick();
    void BitBtn1Click();

    TSlideShow& show_;
    TSettings settings_;
    TStyleSheet working_;
    TSlideCaption* currentPreset_ = nullptr;
    bool changed_ = false;
    bool loading_ = false;
    TShowMe showMe_;
};

// Runs the style sheet dialog on show modally; true when it ended with OK. showMe may be empty.
bool EditStyleSheetDialog(QWidget* parent, TSlideShow& show, TStyleSheetForm::TShowMe showMe = {});
