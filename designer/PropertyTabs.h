#pragma once

#include "base/SharedTypes.h"
#include "base/WeakRef.h"
#include "designer/PropertyAccessors.h"
#include "widgets/PageControl.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TSlide;
class TSlideShow;
// The caption, sound, texture and style-sheet commands.
class TSlideCaption;
class TSlideSound;
class TSound;

// The main window's property pages ("Transition" .. "Schedule"): they show the settings of the
// selected slides and change them on every selected slide at once. The tabs wrap into rows, so
// all eight stay in sight; a page taller than the room left scrolls.
//
// Every control is a child named as the main window's enabling groups name it, so the window
// finds them with findChild. A control's "Tag" property carries the number the shared handlers
// read: 0 or 1 for the controls of sound track A or B, the day bit for the day boxes, and 1 for
// the option controls a "Use Style Sheet" box takes over.
//
// The pages show what the slides look like with the style sheet applied; changes go to the
// slides themselves. The pages hold no state of their own: SetSelection (and ImageListBoxClick)
// refill them, and every change goes straight into the slides.
class TPropertyTabs : public TPageControl {
    Q_OBJECT
public:
    static constexpr int PageControlWidth = 247;

    explicit TPropertyTabs(QWidget* parent = nullptr);
    ~TPropertyTabs() override;

    // The show whose slides the pages edit (not owned; it may be freed first). Clears the
    // selection and refreshes the pages.
    void SetShow(TSlideShow* show);
    TSlideShow* Show() const { return show_.Get(); }

    // The grid's selection, as indexes into the show's slides; shows it (ImageListBoxClick).
    // Indexes outside the show are ignored.
    void SetSelection(const QList<int>& selectedIndexes);
    const QList<int>& Selection() const { return selection_; }

    // Refreshes every page from the selection.
    void ImageListBoxClick();

    // Draws the transition option labels in the normal text colour where mask has the option's
    // bit and in the grey text colour where it does not; every control stays usable.
    void GreyOptionLabels(unsigned mask);

    // Disables, in each container a "Use Style Sheet" box governs, the option controls the style
    // sheet then supplies (Tag 1), while that box is checked.
    void ApplyStyleSheetTakeOver();

    // Asks for a colour, starting at color; color itself when the user cancels. The dialog
    // stands over parent (the pages' window when null).
    TColor ChangeBackground(TColor color, QWidget* parent = nullptr);

    // The "Center the picture" box takes center as code sets it; when that changes the box, its
    // handler runs as after a click (the arrange editor's closing).
    void SetCenter(bool center);
    // The background colour panel shows color.
    void ShowBackgroundColor(TColor color);

    // The status bar's text: the picture path of a single selected slide, else empty.
    QString StatusText() const { return statusText_; }

    // ---- Caption, sound, texture and style-sheet commands (PropertyTabCommands.cpp) ----
    // The caption dialog on Caption with the show's style sheet, over parent (the pages' window
    // when null). OK assigns the result back and marks the show modified; true on OK.
    bool EditCaption(TSlideCaption& Caption, QWidget* parent = nullptr);
    // The caption list of the single selected slide.
    void cbxShow_CaptionClick();
    void btnAdd_CaptionClick();
    void btnEdit_CaptionClick();
    void btnDelete_CaptionClick();
    // Caption effects, for every caption of every selected slide.
    void CaptionFont1Click();
    void CaptionColor1Click();
    void CaptionMatchBackground1Click();
    // The sound pages act on the single selected slide's track 0 (A) or 1 (B).
    // Asks for the track's sound file; true when one was chosen.
    bool PickSoundFile(int track);
    void btnChangeForegroundSoundClick(int track);
    void cbxPlayForegroundSoundClick(int track);
    // Plays the first six seconds of the track's file; the window stays usable meanwhile.
    void btnPlayForegroundSoundClick(int track);
    void cbForegroundSoundFadeOptionChange(int track);
    // The background texture of the single selected slide.
    void cbxUseTextureClick();
    void btnChangeTextureClick();
    // Lets the style sheet supply part (a TStyleSheetOptions value) on every selected slide, or
    // on each of their captions for a caption part. Parts are only ever added here.
    void ApplyStyleSheetPart(int part);
    // The sample of the sound pages now playing or last played; null before the first.
    TSound* Sample() const { return sample_.get(); }
    // The playing time of a sample, in ms.
    static constexpr int SampleMilliseconds = 6000;

signals:
    // A change reached the selected slides: the window repaints the grid and updates its controls.
    void SlidesChanged();
    // The window's UpdateControlStates is due (it applies the enabling groups).
    void UpdateControlStatesRequested();
    void StatusTextChanged(const QString& text);
    // Whether "Zoom" is offered for the single selected slide (a spacer after a picture).
    void ZoomAllowedChanged(bool allowed);

private:
    // Building the pages (PropertyTabsPages.cpp).
    void buildPages();
    void fillLists();
    void setTags();
    void connectHandlers();

    // Shows one binding's reading in its control, its change handler kept quiet meanwhile.
    void showBinding(const TPropertyBinding& binding, const TBindingValue& value);
    // The shared change handler of the plain bindings: the control's value to every selected slide.
    void writeBinding(const TPropertyBinding& binding);
    // The control's current value for binding, or false when it shows none.
    bool controlValue(const TPropertyBinding& binding, qint64& ordinal, double& moment) const;

    // The selected slides of the show, in show order.
    QList<TSlide*> selectedSlides() const;
    TSlide* firstSelected() const;
    bool writeOrdinal(const char* name, TSlidePart part, int bit, qint64 value);
    void updateControlStates();
    void setStatusText(const QString& text);
    QWidget* control(const char* name) const;

    // Change handlers with work beyond the write.
    void cbTransitionChange();
    void cbxCenterClick();
    void cbRotationChange();
    void rgDurationClick();
    void seAdditional_TimeChange();
    void seImageBorderChange();
    void lbBackgroundClick(QObject* sender);
    void styleSheetBoxClick(const TPropertyBinding& binding);
    void cbCaptionsClick();

    // ---- Commands (PropertyTabCommands.cpp) ----
    void connectCommands();
    TSlideSound* selectedTrack(int track) const;
    const TPropertyBinding* bindingOf(const char* control) const;
    std::unique_ptr<TSound> sample_;

    QHash<QString, QWidget*> controls_; // every named control, by object name
    TWeakRef<TSlideShow> show_;
    QList<int> selection_;
    QString statusText_;
};
