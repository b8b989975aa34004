/*
 * Holds the settings of a tip-of-the-day window and shows them in a TKRVTipDialogForm. Callers set
 * the tips, title text, font, alignment and the startup box through the setters;
 * SetUpDesignerTipDialog sets all of them to the designer's values. Execute copies them into a new
 * form, runs it modally and reads the box back into showAtStart_. RunTipDialog does all of this in
 * one call and returns the box's final state.
 */
#include "designer/KRVTipDialog.h"

#include "designer/KRVTipDialogUnit.h"
#include "widgets/FormPieces.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include <memory>
#include <new>

namespace {

// Turns the two title enums into one Qt flag pair: for example taCenter with tlBottom gives
// AlignHCenter | AlignBottom. Any value not tested below falls back to AlignLeft across and
// AlignTop down.
Qt::Alignment alignmentOf(TAlignment alignment, TTextLayout layout) {
    Qt::Alignment across = Qt::AlignLeft;
    if (alignment == taRightJustify)
        across = Qt::AlignRight;
    else if (alignment == taCenter)
        across = Qt::AlignHCenter;
    Qt::Alignment down = Qt::AlignTop;
    if (layout == tlCenter)
        down = Qt::AlignVCenter;
    else if (layout == tlBottom)
        down = Qt::AlignBottom;
    return across | down;
}

} // namespace

TKRVTipDialog::TKRVTipDialog() = default;

// The form lives only for this call: the unique_ptr deletes it on return, including the early
// return when allocation fails.
bool TKRVTipDialog::Execute(QWidget* parent) {
    std::unique_ptr<TKRVTipDialogForm> form;
    try {
        form = std::make_unique<TKRVTipDialogForm>(parent);
    } catch (const std::bad_alloc&) {
        // When allocation fails, the only signal is a beep, and showAtStart_ keeps its earlier
        // value.
        QApplication::beep();
        return false;
    }
    form->Label1()->setFont(titleFont_);
    form->Label1()->setAlignment(alignmentOf(titleAlignment_, titleLayout_));
    form->Label1()->setText(titleLabel_);
    // The tip label starts empty because the form picks and sets a tip itself when it is shown.
    form->Label3()->clear();
    // The form gets its own copy of the list. It may add a placeholder entry when the list is
    // empty, and that entry never reaches tips_.
    form->Tips() = tips_;
    form->CheckBox()->setChecked(showAtStart_);
    // The size is fixed before centring, so that centring uses the final height that the wrapped
    // title gives.
    form->adjustSize();
    CentreOnScreen(*form);
    form->exec();
    // exec has returned, so the box now holds the user's last choice, however the window was
    // closed.
    showAtStart_ = form->CheckBox()->isChecked();
    return false;
}

void TKRVTipDialog::setTips(const QStringList& value) {
    if (tips_ != value)
        tips_ = value;
}

void TKRVTipDialog::setShowAtStart(bool value) {
    showAtStart_ = value;
}

void TKRVTipDialog::setTitleLabel(const QString& value) {
    if (titleLabel_ != value)
        titleLabel_ = value;
}

void TKRVTipDialog::setTitleFont(const QFont& value) {
    if (titleFont_ != value)
        titleFont_ = value;
}

void TKRVTipDialog::setTitleAlignment(TAlignment value) {
    titleAlignment_ = value;
}

void TKRVTipDialog::setTitleLayout(TTextLayout value) {
    titleLayout_ = value;
}

// The list is built on the first call only and shared by every later call. The caller gets a
// reference to it, never a copy.
const QStringList& DesignerTips() {
    static const QStringList tips{
        QStringLiteral("The Video Center lets you generate videos, and burn DVDs or other video discs, from "
                       "many slide shows at once."),
        QStringLiteral("Be generous with durations. Not everyone's computer can prepare a slide as fast as "
                       "your's does."),
        QStringLiteral("You can position images and captions on a slide by using the Arrange Slide command."),
        QStringLiteral("Your slide show file doesn't contain your image and sound files. Don't delete or "
                       "rename them until you've exported!"),
        QStringLiteral("A .bld file is just like a .sho file, except that all images and sounds must be in "
                       "the same directory as the .bld file. That's how your show becomes portable."),
        QStringLiteral("Remember you can display the current date or time, or the slide number, in a "
                       "caption. Right-click over the text entry area for a popup menu."),
        QStringLiteral(
            "Using the Style Sheet, you can specify up to three captions to appear on every slide."),
        QStringLiteral("Captions can be forced to center, or flush with the edge of a screen, horizontally, "
                       "vertically, or both."),
        QStringLiteral("Scheduling lets you decide when a slide is displayed, by date range, time of day, or "
                       "day of week."),
        QStringLiteral("Slide durations include the time needed to get a slide to the screen, including "
                       "transition and preparing the next slide."),
        QStringLiteral("You can synchronize slides to either sound track sound by right-clicking on a "
                       "thumbnail where a musical note appears."),
        QStringLiteral("Transition property labels are grayed when the property doesn't apply to the "
                       "currently selected transition, but you can set any property you want at any time."),
        QStringLiteral(
            "The Pan transition lets you pan an image or caption that's bigger than your monitor."),
        QStringLiteral("There are three thumbnail sizes: small, medium, and large."),
        QStringLiteral("You can burn your shows to a CD by assembling a slide show Compilation. Click on the "
                       "CD button on the toolbar to start."),
        QStringLiteral("A slide can be cropped so only a portion of the screen changes when it's shown."),
        QStringLiteral("Spacers are great for handling sound effects, like starting, fading out, and cross "
                       "fades--without the screen changing."),
        QStringLiteral("The Audit feature helps you determine whether your show will maintain the timings "
                       "you've set when played on another platform."),
        QStringLiteral(
            "Lumenvale can burn a DVD. It can also burn a video disc which works with most DVD players."),
        QStringLiteral("You can refresh thumbnails by right-clicking the mouse on selected slides."),
        QStringLiteral("Until you add sound, you can reorder your slides at random with the Shuffle command "
                       "on the Edit menu."),
        QStringLiteral("WMV videos can be streamed to a web page."),
    };
    return tips;
}

void SetUpDesignerTipDialog(TKRVTipDialog& dialog) {
    dialog.setTitleLabel(QStringLiteral("Lumenvale Tip of the Day"));
    QFont title(QStringLiteral("MS Sans Serif"));
    title.setPixelSize(16); // a character height of 16 pixels
    title.setItalic(true);
    dialog.setTitleFont(title);
    dialog.setTitleAlignment(taLeftJustify);
    dialog.setTitleLayout(tlTop);
    // This resets the box to unticked. RunTipDialog sets the caller's value afterwards.
    dialog.setShowAtStart(false);
    dialog.setTips(DesignerTips());
}

bool RunTipDialog(QWidget* parent, bool showAtStart) {
    TKRVTipDialog dialog;
    SetUpDesignerTipDialog(dialog);
    // This must come after SetUpDesignerTipDialog, which would otherwise reset the box to false.
    dialog.setShowAtStart(showAtStart);
    // Execute's result is not used. Only the box's state, read back into the dialog, is returned.
    dialog.Execute(parent);
    return dialog.ShowAtStart();
}
