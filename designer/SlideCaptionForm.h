#pragma once

#include "model/FontDesc.h"
#include "model/SlideCaption.h"

#include <QDialog>
#include <QSize>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TCaptionPopup;
class TFontComboBox;
class TSTColorsCombo;
class TStyleSheet;

// The dialog that edits one caption: its text with hard line breaks and field markers, font,
// colours, border, justification, position, and which of its four parts come from the show's
// style sheet. It works on a caption of its own; the opener assigns the caption to edit into it
// before showing it and takes the result back only after OK (EditCaptionDialog does both).
//
// The font controls, the text box and "Transparent" show the caption as it will look with its
// style-sheet parts; the border, justification and position controls always show the caption's
// own values. Each control writes the working caption at once.
class TSlideCaptionForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 685;
    static constexpr int kDesignHeight = 573;
    static constexpr int kScrollBoxHeight = 228;
    static constexpr int kHelpContext = 2003;

    explicit TSlideCaptionForm(QWidget* parent = nullptr);
    ~TSlideCaptionForm() override;

    // The working caption: filled by the opener before the dialog is shown, read after OK.
    TSlideCaption& Caption() { return caption_; }
    // The font colour the caption takes when the dialog is shown (the edited caption's).
    void SetFontColor(TColor color) { fontColor_ = color; }
    // The show's style sheet (not owned); its default caption supplies the parts whose flags
    // are set. Without one the caption shows its own values.
    void SetStyleSheet(const TStyleSheet* styleSheet) { styleSheet_ = styleSheet; }

    // The window's size on a screen: the design size, each side at most the screen's less 10.
    static QSize InitialSize(QSize screen);

    // The controls, for the opener's and the tests' use.
    QPlainTextEdit* Memo1;
    QScrollArea* ScrollBox1;
    QTabWidget* PageControl1;
    TFontComboBox* cbFontName;
    QComboBox* cbFontSize;
    TSTColorsCombo* cbFontColor;
    QCheckBox* cbxBold;
    QCheckBox* cbxItalic;
    QCheckBox* cbxUnderline;
    QCheckBox* cbxStrikeout;
    QLabel* lblTrueType;
    QCheckBox* cbxStyleSheetCaptionFont;
    QComboBox* cbJustification;
    QComboBox* cbHorizontalPos;
    QComboBox* cbVerticalPos;
    QCheckBox* cbxSingleLine;
    QCheckBox* cbxStyleSheetCaptionJustification;
    QGroupBox* gbBorder;
    QSpinBox* seBorderWidth;
    QCheckBox* cbxStyleSheetCaptionBorder;
    QGroupBox* gbBackground;
    QPushButton* btnBackground;
    QCheckBox* cbxBackgroundTransparent;
    QCheckBox* cbxStyleSheetCaptionBackground;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    TCaptionPopup* CaptionPopup;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFontPage();
    QWidget* buildJustificationPage();
    QWidget* buildBorderPage();
    void connectHandlers();

    void FormShow();
    // Shows the working caption with its style-sheet parts; no handler runs meanwhile.
    void Refresh();
    // The text box's font and colours from memoFont_ and memoColor_.
    void applyMemo();
    // "Change" can be used only while the background is the caption's own and not transparent.
    void updateBackgroundButton();

    void cbFontNameChange();
    void cbFontSizeChange(const QString& text);
    void cbFontColorChange();
    void styleClick(QCheckBox* box, TFontStyle style);
    // A "Use Style Sheet" box: sets or clears its bit, refreshes and greys its group.
    void styleSheetClick(QCheckBox* box, TStyleSheetOptions bit, QWidget* group);
    void btnBackgroundClick();
    void cbxBackgroundTransparentClick();
    void BitBtn1Click();

    TSlideCaption caption_;
    const TStyleSheet* styleSheet_ = nullptr;
    TColor fontColor_ = clBlack;
    TFontDesc memoFont_; // the text box's font
    TColor memoColor_ = clWhite;
    bool shown_ = false;
    QWidget* fontPage_ = nullptr;
    QWidget* justificationPage_ = nullptr;
};

// Edits caption in the caption dialog (parented to parent) with the show's style sheet. On OK
// the result is assigned back into caption and the answer is true; on Cancel caption is
// unchanged.
bool EditCaptionDialog(QWidget* parent, TSlideCaption& caption, const TStyleSheet& styleSheet);
