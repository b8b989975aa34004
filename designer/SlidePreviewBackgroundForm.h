#pragma once

#include "base/SharedTypes.h"
#include "base/WeakRef.h"
#include "designer/CropShape.h"
#include "widgets/CustomForms.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TSlide;
class TSlideCaption;
class TSlideShow;
class TStyleSheet;

// What the arrange editor asks of the main window. Empty members do nothing (a caption edit and
// a colour choice then count as cancelled).
struct TArrangeServices {
    // The caption dialog on caption, over parent; true on OK, which marks the show modified.
    std::function<bool(QWidget* parent, TSlideCaption& caption)> EditCaption;
    // Asks for a colour over parent, starting at color; color itself when the user cancels.
    std::function<TColor(QWidget* parent, TColor color)> ChangeBackground;
    // The main window's "Center the picture" box takes center; its handler applies it to the
    // selected slides when the box changes.
    std::function<void(bool center)> SetCenter;
    // The main window's background colour panel shows color.
    std::function<void(TColor color)> ShowBackgroundColor;
};

// The full-screen "Arrange the Slide" editor: one slide over its background with the style
// sheet's preset captions, its picture and each caption in a panel the user moves and sizes,
// the background colour (also picked from the picture), captions added and edited, and the
// slide's change confined to a screen rectangle, the picture or a caption; for those the
// earlier slides that stay visible are shown as panels too and can be arranged as well.
//
// The panels and the crop shape are children of the editor, which covers the screen. The opener
// gives the working slide (its own, a show-less copy with the style sheet applied), its number
// and the style sheet before showing it modally; closing writes the arrangement into the working
// slide and answers Accepted when something changed (the opener then copies the working slide
// into the show). The editor owns its copies of the earlier slides and writes them back into the
// show's slides when it is destroyed after a change. GUI thread only.
class TSlidePreviewBackgroundForm : public QDialog, public TPreviewEditor {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 2012;
    // The program's cursor number of the eyedropper.
    static constexpr TCursor crEyedropper = TSizeablePanel::crEyedropper;

    // One window of the editor: entry 0 is the editor itself (no panel), then the working
    // slide's picture and caption panels (editable), then the panels of earlier slides.
    struct TPanelEntry {
        TSlide* Slide = nullptr;
        TPreviewForm* Panel = nullptr;
        bool Editable = false;
    };

    // show: the open show (not owned; it may go first), whose earlier slides the crop commands
    // show.
    TSlidePreviewBackgroundForm(QWidget* owner, TSlideShow* show, TArrangeServices services = {});
    ~TSlidePreviewBackgroundForm() override;

    // Given by the opener before showing; none is owned.
    TSlide* WorkingSlide() const { return slide_; }
    void SetWorkingSlide(TSlide* slide) { slide_ = slide; }
    // The working slide's number in the show (index + 1).
    int SlideNumber() const { return slideNumber_; }
    void SetSlideNumber(int number) { slideNumber_ = number; }
    const TStyleSheet* StyleSheet() const { return styleSheet_; }
    void SetStyleSheet(const TStyleSheet* styleSheet) { styleSheet_ = styleSheet; }
    // Null once the show has gone (the main window closed under the editor).
    TSlideShow* Show() const { return show_.Get(); }

    // The editor's colour: the working slide's background colour while the editor is open.
    TColor Color() const { return color_; }
    // Whether the arrangement changed; closing then saves it.
    bool Changed() const { return changed_; }

    const std::vector<TPanelEntry>& PanelList() const { return panels_; }
    // The entry F6 activated last.
    int CurrentEntry() const { return current_; }
    // The working slide's own picture panel; null when its picture did not load.
    TImagePreviewForm* ImagePanel() const;
    // The panel the last popup menu was opened on; null when it has gone.
    TPreviewForm* PopupPanel() const { return popupPanel_; }
    // The earlier slides shown, each with the editor's copy of it.
    std::vector<std::pair<const TSlide*, TSlide*>> EarlierSlides() const;

    // The screen the editor covers: the size of the primary screen.
    static QSize ScreenSize();
    // The eyedropper's shape: a pipette whose tip is the hot spot.
    static QCursor EyedropperCursor();

    // ---- Commands ----
    // The panel in the middle of the screen; its slide is centred.
    void CenterPanel(TPreviewForm& panel);
    // Shows the crop shape at rect (made visible or not) and, when it was hidden, the earlier
    // slides back to the last one that is not cropped.
    void ShowCropShape(const QRect& rect, bool visible);
    // Removes the earlier slides' panels and the copies, with their changes.
    void RemoveEarlierPanels();

    // The popup menus: the background's, the picture panels' and the caption panels'.
    QMenu* pmBackground = nullptr;
    QMenu* pmImage = nullptr;
    QMenu* pmCaption = nullptr;
    TCropShape* CropRect = nullptr;
    // The blue band at the bottom with the keys' help. It stays above the panels (a picture
    // that fills the screen does not hide it) and lets the mouse through to what lies under it.
    QWidget* HelpBand = nullptr;

    // TPreviewEditor
    void arrangementChanged() override;
    void setEditorColor(TColor color) override;

public slots:
    // Closes the editor: writes the arrangement into the slides and answers Accepted when it
    // changed, Rejected otherwise, whatever r says. Every way of closing comes here.
    void done(int r) override;

protected:
    void setVisible(bool visible) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& text, void (TSlidePreviewBackgroundForm::*handler)());
    void addClosingItems(QMenu* menu);
    void pmBackgroundPopup();
    void pmImagePopup();
    void pmCaptionPopup();

    void FormShow();
    // The keys the editor sees before its panels; true when one was taken.
    bool editorKey(QKeyEvent* event);
    void activateNextWindow();
    void popupFromKeyboard();
    void closeWithoutSaving();
    // Writes the arrangement into the slides (the closing rules); the modal result.
    int closing();

    void AddImagePanel(TSlide& slide, bool editable);
    void AddCaptionPanels(TSlide& slide, bool editable, int slideNumber);
    TSlideCaptionPreviewForm* addCaptionPanel(TSlide& slide, TSlideCaption& caption, bool editable,
                                              int slideNumber);
    // Loads slide's picture cut to its crop and turned; a null image (after the loader's message)
    // when it does not load.
    QImage loadPicture(const TSlide& slide) const;
    void addEntry(TSlide* slide, TPreviewForm* panel, bool editable);
    const TPanelEntry* entryOf(const QWidget* panel) const;
    bool isWorkingImagePanel(const TPreviewForm* panel) const;
    // The background and the preset captions, drawn once for each colour and size.
    const QImage& backdrop();
    // Clears the working slide's crop and takes the earlier slides away (the crop commands).
    void startCrop();

    // Background menu.
    void ChangeBackgroundColorClick();
    void AddCaptionClick();
    void CropSlideClick();
    void ExitAndSaveClick();
    void ExitWithoutSavingClick();
    // Picture menu.
    void CenterImageClick();
    void RestoreProportionalWidthClick();
    void RestoreProportionalHeightClick();
    void RestoreOriginalDimensionsClick();
    void FillScreenClick();
    void MatchBackgroundToPixelClick();
    void CropToImageClick();
    // Caption menu.
    void EditCaptionClick();
    void MatchBackgroundClick();
    void CropToCaptionClick();

    TWeakRef<TSlideShow> show_;
    TArrangeServices services_;
    TSlide* slide_ = nullptr;
    int slideNumber_ = 0;
    const TStyleSheet* styleSheet_ = nullptr;

    std::vector<TPanelEntry> panels_;
    // The earlier slides shown, each with the copy the editor owns.
    struct TEarlierCopy {
        TWeakRef<TSlide> Earlier;
        std::unique_ptr<TSlide> Copy;
    };
    std::vector<TEarlierCopy> copies_;
    int current_ = 0;
    TColor color_ = 0;
    bool changed_ = false;
    bool shown_ = false;
    bool closed_ = false;
    bool modifiedAtOpen_ = false;
    QPointer<TPreviewForm> popupPanel_;
    QImage backdrop_;
    QSize backdropSize_;

    QAction* ChangeBackgroundColor1 = nullptr;
    QAction* CropSlide1 = nullptr;
    QAction* MatchBackgroundToPixel1 = nullptr;
    QAction* CropToImage1 = nullptr;
    QAction* CropToCaption1 = nullptr;
};

// "Arrange the Slide" for the slide at index of show: the editor on a show-less copy of the
// slide with the style sheet applied, shown modally over parent. On OK the slide becomes a
// linked copy of the arranged one (with its thumbnail), keeping its own image border. Nothing
// happens for a spacer or an index outside the show. Returns whether the slide took the
// arrangement.
bool ArrangeSlide(QWidget* parent, TSlideShow& show, int index, const TArrangeServices& services);
