// The rules that enable and disable the main window's commands and controls: the four groups,
// the rules for one selected slide, the Edit and Run menus' own rules, and the commands that
// are present but not built yet.

#include "designer/SlideshowDesign.h"

#include "designer/PropertyTabs.h"

#include "model/SlideList.h"
#include "model/TransitionUnit.h"
#include "pictures/LoadPictureUnit.h"
#include "widgets/ListDrawGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

namespace {

// Enabled when the show has at least one slide.
const char* const kShowControls[] = {"btnLoop",    "btnSave",    "btnExport", "btnRunFromStart",
                                     "Save1",      "SaveAs1",    "Close1",    "Export1",
                                     "SelectAll1", "SelectAll2", "Loop1",     "RunFromStart1"};

// Enabled when exactly one slide is selected.
const char* const kSingleSlideControls[] = {"cbxUseTexture",
                                            "lbTexture",
                                            "cbxTiled",
                                            "cbxShow_Caption",
                                            "cbCaptions",
                                            "btnAdd_Caption",
                                            "btnShowTransition",
                                            "btnShowTransition2",
                                            "btnPreview",
                                            "btnDuplicate",
                                            "Duplicate1",
                                            "Duplicate2",
                                            "cbxPlayForegroundSound",
                                            "cbxPlayBackgroundSound"};

// Enabled when at least one slide is selected.
const char* const kSelectedSlideControls[] = {"seAdditional_Time",
                                              "cbTransition",
                                              "btnBackground",
                                              "cbBrushStyle",
                                              "lbBackground",
                                              "btnImageBorder",
                                              "lbImageBorder",
                                              "seImageBorder",
                                              "rgDuration",
                                              "btnDelete",
                                              "cbxCenter",
                                              "cbxOverlay",
                                              "cbRotation",
                                              "cbPasses",
                                              "cbxReversed",
                                              "seMilliseconds",
                                              "lblMilliseconds",
                                              "seBlockWidth",
                                              "seBlockHeight",
                                              "lblBlockWidth",
                                              "lblBlockHeight",
                                              "cbxPuzzle",
                                              "seBandWidth",
                                              "lblBandWidth",
                                              "cbDirection",
                                              "lblDirection",
                                              "cbxElasticDst",
                                              "cbxElasticSrc",
                                              "cbxDistributedTime",
                                              "cbxUseSolidColor",
                                              "cbxReversedPass2",
                                              "cbColorPass2",
                                              "cbxStyleSheetTransition",
                                              "cbxStyleSheetBackground",
                                              "cbxStyleSheetImageBorder",
                                              "pmApplyStyleSheet",
                                              "miApplyStyleSheet",
                                              "Delete1",
                                              "Delete2",
                                              "SlideFullScreen1",
                                              "SlideFullScreen2",
                                              "Caption1",
                                              "Caption2",
                                              "ReplaceImage1",
                                              "DeleteImage1",
                                              "Copy1",
                                              "Cut1",
                                              "Copy2",
                                              "Cut2",
                                              "ReplaceImage2",
                                              "DeleteImage2",
                                              "RefreshThumbnails1",
                                              "RunFromSelectedSlide1",
                                              "cbxLoopForegroundSound",
                                              "tbForegroundVolume",
                                              "cbForegroundSoundFadeOption",
                                              "seForegroundSoundFadeTime",
                                              "cbxLoopBackgroundSound",
                                              "tbBackgroundVolume",
                                              "cbBackgroundSoundFadeOption",
                                              "seBackgroundSoundFadeTime",
                                              "dtpStartDate",
                                              "dtpStopDate",
                                              "dtpStartTime",
                                              "dtpEndTime",
                                              "dtpDlyStartTime",
                                              "dtpDlyEndTime",
                                              "cbxSun",
                                              "cbxMon",
                                              "cbxTue",
                                              "cbxWed",
                                              "cbxThu",
                                              "cbxFri",
                                              "cbxSat",
                                              "cbxDual",
                                              "seSmoothing",
                                              "cbxUnroll",
                                              "cbxThreeD",
                                              "cbxSlideOut"};

// Always enabled.
const char* const kEditControls[] = {"Edit1",        "btnInsertBlank", "btnInsertSpacer",
                                     "btnAddSlide",  "InsertBlank1",   "InsertSpacer1",
                                     "InsertBlank2", "InsertSpacer2",  "Addslides1"};

// Group tables mix widgets and menu actions, and the two have no shared enabling call in Qt, so
// the object is cast to each type in turn. An object that is neither is left untouched.
void setObjectEnabled(QObject* object, bool enabled) {
    if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setEnabled(enabled);
}

// Reads the state the same way setObjectEnabled writes it. An object that is neither a widget nor
// an action reads as disabled, so enabledByName treats it like a missing name.
bool objectEnabled(const QObject* object) {
    if (const auto* widget = qobject_cast<const QWidget*>(object))
        return widget->isEnabled();
    if (const auto* action = qobject_cast<const QAction*>(object))
        return action->isEnabled();
    return false;
}

// Track 0 selects TrackA and any other value selects TrackB. The foreground commands in Edit1Click
// pass 0 and the background ones pass 1.
bool playsOnTrack(const TSlide& slide, int track) {
    return (track == 0 ? slide.TrackA : slide.TrackB).Play_Sound;
}

} // namespace

// Lets the name tables' plain C strings be passed directly. The cache and the search are in the
// QString overload.
QObject* TSlideshowDesignForm::member(const char* name) const {
    return member(QString::fromLatin1(name));
}

// Looks in the members_ cache first and calls findChild, which searches all of the window's
// descendants, only on a miss. A cached entry that reads as null is ignored and searched for
// again, and insert overwrites it with the fresh result.
QObject* TSlideshowDesignForm::member(const QString& name) const {
    const auto known = members_.constFind(name);
    if (known != members_.constEnd() && *known)
        return *known;
    QObject* object = findChild<QObject*>(name);
    // A name not found is looked for again next time: it may come with a later page.
    if (object)
        members_.insert(name, object);
    return object;
}

// A name that resolves to nothing is skipped silently, so the rules below can name controls that a
// window does not carry.
void TSlideshowDesignForm::setEnabledByName(const char* name, bool enabled) {
    if (QObject* object = member(name))
        setObjectEnabled(object, enabled);
}

// A missing member reads as disabled. When a rule copies one control's state to another, as
// MoveUp1 does from btnMoveUp, a missing source therefore leaves the copy disabled.
bool TSlideshowDesignForm::enabledByName(const char* name) const {
    const QObject* object = member(name);
    return object && objectEnabled(object);
}

// Resolves the group tables once; members that the window does not carry are listed.
void TSlideshowDesignForm::makeGroups() {
    // Rebuilt on every call, so unresolved_ lists only the names that were missing on the latest
    // resolution.
    unresolved_.clear();
    // The lambda is generic so that one body takes each fixed-size array. Each group vector is
    // cleared first, so calling makeGroups again does not duplicate entries.
    const auto resolve = [this](const auto& names, std::vector<QObject*>& group) {
        group.clear();
        for (const char* name : names) {
            if (QObject* object = member(name))
                group.push_back(object);
            else
                unresolved_.append(QLatin1String(name));
        }
    };
    resolve(kShowControls, showControls_);
    resolve(kSingleSlideControls, singleSlideControls_);
    resolve(kSelectedSlideControls, selectedSlideControls_);
    resolve(kEditControls, editControls_);
}

// Acts only on the pointers that makeGroups stored. A control created after makeGroups ran joins
// no group until makeGroups runs again.
void TSlideshowDesignForm::applyGroup(const std::vector<QObject*>& group, bool enabled) {
    for (QObject* object : group)
        setObjectEnabled(object, enabled);
}

// The count comes from the list box's selection, not from the slide list.
int TSlideshowDesignForm::selectedCount() const {
    return ImageListBox->SelectedCount();
}

// Visits every slide index and asks the list box, so the pages receive the selection as ascending
// indices. For example, five slides with slides 1 and 3 selected give {1, 3}.
void TSlideshowDesignForm::displaySelection() {
    QList<int> selected;
    const int count = Show->Slides().Count();
    for (int index = 0; index < count; ++index)
        if (ImageListBox->IsSelected(index))
            selected.append(index);
    PageControl1->SetSelection(selected);
}

// The mask is kept in optionMask_ as well as passed on, so the mask last applied stays readable
// afterwards.
void TSlideshowDesignForm::greyOptionLabels(unsigned mask) {
    optionMask_ = mask;
    PageControl1->GreyOptionLabels(mask);
}

// The status text is cleared first and set again only for a single selection, so an empty or
// multiple selection leaves it blank.
void TSlideshowDesignForm::ImageListBoxClick() {
    if (!Show)
        return;
    SetStatusText(QString());
    // displaySelection may set Show->Modified while it fills the pages. The flag is restored, so
    // selecting a slide alone never shows as an unsaved change.
    const bool modified = Show->Modified;
    displaySelection();
    Show->Modified = modified;
    UpdateControlStates();
    if (selectedCount() != 1)
        return;
    // With exactly one slide selected, FirstSelected is that slide's index.
    const int first = ImageListBox->FirstSelected();
    const TSlide* slide = Show->Slides().Slide(first);
    SetStatusText(slide->FileName);
}

// The four groups are applied first and the per-control rules after them. A name that appears in
// both, such as cbxCenter, cbxTiled, btnAdd_Caption or ReplaceImage1, therefore ends with the
// per-control rule's state. Moving a group call below these rules would undo them.
void TSlideshowDesignForm::UpdateControlStates() {
    if (!Show)
        return;
    const int count = Show->Slides().Count();
    const int selected = selectedCount();
    const int first = ImageListBox->FirstSelected();
    // slide is non-null only when exactly one slide is selected, so every branch below that tests
    // slide means a single selection.
    const TSlide* slide = selected == 1 ? Show->Slides().Slide(first) : nullptr;

    // Nearly every command ends here: the title's star follows the show's unsaved changes.
    setWindowModified(Show->Modified);
    applyGroup(showControls_, count >= 1);
    applyGroup(singleSlideControls_, slide != nullptr);
    applyGroup(selectedSlideControls_, selected >= 1);
    applyGroup(editControls_, true);

    const char* const captionButtons[] = {"btnDelete_Caption", "btnEdit_Caption"};
    const char* const imageItems[] = {"ReplaceImage1", "ReplaceImage2", "DeleteImage1", "DeleteImage2"};
    // Without a single slide, the full AllTransitionOptions mask is passed. With one slide, that
    // slide's transition supplies its own mask.
    unsigned mask = AllTransitionOptions;
    if (slide) {
        mask = slide->Transition.GetOptionMask();
        // A spacer slide gets no Add Caption and no image replace or delete. The edit and delete
        // caption buttons also need the slide to hold captions.
        setEnabledByName("btnAdd_Caption", !slide->Spacer);
        for (const char* name : captionButtons)
            setEnabledByName(name, !slide->Captions.empty() && !slide->Spacer);
        for (const char* name : imageItems)
            setEnabledByName(name, !slide->Spacer);
    } else {
        setEnabledByName("btnAdd_Caption", false);
        for (const char* name : captionButtons)
            setEnabledByName(name, false);
        for (const char* name : imageItems)
            setEnabledByName(name, false);
    }
    greyOptionLabels(mask);

    // The loop button's check mark is set from Show->Loop on every update, so it never shows a
    // stale loop setting.
    memberAs<QToolButton>("btnLoop")->setChecked(Show->Loop);

    const char* const soundA[] = {"btnPlayForegroundSound", "btnChangeForegroundSound",
                                  "btnSetForegroundStart"};
    const char* const soundB[] = {"btnPlayBackgroundSound", "btnChangeBackgroundSound",
                                  "btnSetBackgroundStart"};
    // A missing button counts as unchecked, which leaves the controls that depend on it disabled.
    const auto checked = [this](const char* name) {
        const auto* box = memberAs<QAbstractButton>(name);
        return box && box->isChecked();
    };
    if (slide) {
        // cbxCenter is turned on by the selected-slide group. For a single slide, this rule
        // narrows it to slides whose ThumbnailIndex is not negative.
        setEnabledByName("cbxCenter", slide->ThumbnailIndex >= 0);
        // Worked example with five slides: index 0 disables up and enables down, and index 4 does
        // the reverse. With only one slide, count - 1 is 0, so both are disabled.
        setEnabledByName("btnMoveUp", first > 0);
        setEnabledByName("btnMoveDown", first < count - 1);
        const auto* captions = memberAs<QComboBox>("cbCaptions");
        const bool hasCaptions = captions && captions->count() > 0;
        // These rules override the earlier btnEdit_Caption state: its final state follows the
        // cbCaptions item count, not slide->Captions or the spacer flag.
        setEnabledByName("btnEdit_Caption", hasCaptions);
        setEnabledByName("cbxShow_Caption", hasCaptions);
        // The sound buttons follow the checkboxes as they stand on the page, not the slide's
        // TrackA and TrackB flags.
        for (const char* name : soundA)
            setEnabledByName(name, checked("cbxPlayForegroundSound"));
        for (const char* name : soundB)
            setEnabledByName(name, checked("cbxPlayBackgroundSound"));
        setEnabledByName("btnChangeTexture", checked("cbxUseTexture"));
        setEnabledByName("cbxTiled", checked("cbxUseTexture"));
    } else {
        // JPEGCompression2 is switched off here, but the rule below sets it again for every
        // selection.
        for (const char* name : {"btnMoveUp", "btnMoveDown", "btnEdit_Caption", "JPEGCompression2"})
            setEnabledByName(name, false);
        for (const char* name : soundA)
            setEnabledByName(name, false);
        for (const char* name : soundB)
            setEnabledByName(name, false);
    }

    // The && stops at a false return, so kind is compared with 3 only after IsPictureFileExt has
    // recognised the first selected slide's file.
    int kind = -1;
    const bool jpeg =
        selected >= 1 && IsPictureFileExt(Show->Slides().Slide(first)->FileName, kind) && kind == 3;
    setEnabledByName("JPEGCompression2", jpeg);
    // Evaluated for every selection, so that the zoom never stays enabled from an earlier one.
    setEnabledByName("Zoom1", ZoomAllowed());
    setEnabledByName("Zoom2", ZoomAllowed());

    // The menu items copy the button states that were just set, so these lines must stay below
    // both branches of the move rules.
    for (const char* name : {"MoveUp1", "MoveUp2"})
        setEnabledByName(name, enabledByName("btnMoveUp"));
    for (const char* name : {"MoveDown1", "MoveDown2"})
        setEnabledByName(name, enabledByName("btnMoveDown"));
    setEnabledByName("RefreshThumbnails1", selected >= 1);

    // A saved show with unsaved changes blocks the Video Center; any show from a file the CD.
    videoCenterAvailable_ = !(Show->Saved && Show->Modified);
    // Worked through: a show never saved gets both commands, a saved show without changes gets
    // only the Video Center, and a saved show with changes gets neither.
    cdCompilationAvailable_ = !Show->Saved;
    setEnabledByName("btnVideoCenter", videoCenterAvailable_);
    setEnabledByName("VideoCenter1", videoCenterAvailable_);
    setEnabledByName("btnCDCompilation", cdCompilationAvailable_);
    setEnabledByName("CDCompilation1", cdCompilationAvailable_);

    // Both calls read state set above: ImageListBoxChange reads btnRunFromStart's enabled state,
    // and File1Click reads the two availability flags. That is why they run last.
    ImageListBoxChange();
    File1Click();
    // The groups enable every option; those a "Use Style Sheet" box takes over stay locked.
    PageControl1->ApplyStyleSheetTakeOver();
}

// Repeats the show group with the same count condition. Run From Selected Slide then needs a
// selection and an enabled Run From Start button, which also means the show has slides.
void TSlideshowDesignForm::ImageListBoxChange() {
    if (!Show)
        return;
    applyGroup(showControls_, Show->Slides().Count() > 0);
    setEnabledByName("btnRunFromSelectedSlide", selectedCount() > 0 && enabledByName("btnRunFromStart"));
}

// The Video Center's and the CD compilation's texts each follow their own command's rule, so a
// disabled command always says why. The menu items keep their letters ("&Video Center").
void TSlideshowDesignForm::File1Click() {
    auto* videoButton = memberAs<QToolButton>("btnVideoCenter");
    auto* videoItem = memberAs<QAction>("VideoCenter1");
    videoButton->setToolTip(videoCenterAvailable_ ? QStringLiteral("Video Center")
                                                  : QStringLiteral("Close this show to use Video Center"));
    videoItem->setText(videoCenterAvailable_ ? QStringLiteral("&Video Center")
                                             : QStringLiteral("Video Center Unvailable"));
    auto* cdButton = memberAs<QToolButton>("btnCDCompilation");
    auto* cdItem = memberAs<QAction>("CDCompilation1");
    cdButton->setToolTip(cdCompilationAvailable_ ? QStringLiteral("Burn a CD")
                                                 : QStringLiteral("Close this show to burn a CD"));
    cdItem->setText(cdCompilationAvailable_ ? QStringLiteral("&Burn a CD Compilation")
                                            : QStringLiteral("CD Compilation Unavailable"));
}

// True only when the selection is one unbroken run that begins at the first selected slide, that
// slide plays on the track, and no later slide in the run plays on that track or is a video clip.
// For example, {2,3,4} with only slide 2 playing is allowed. {2,4} is refused: the run stops at 3,
// and the second loop then finds 4 selected.
bool TSlideshowDesignForm::DistributeAllowed(int track) const {
    if (!Show)
        return false;
    const TSlideList& slides = Show->Slides();
    const int first = ImageListBox->FirstSelected();
    if (first < 0 || !playsOnTrack(*slides.Slide(first), track))
        return false;
    // i carries over from the first loop, so the second loop scans only the slides past the end of
    // the run.
    int i = first + 1;
    for (; i < slides.Count() && ImageListBox->IsSelected(i); ++i) {
        const TSlide& slide = *slides.Slide(i);
        if (playsOnTrack(slide, track) || slide.IsVideoClip())
            return false;
    }
    for (; i < slides.Count(); ++i) {
        if (ImageListBox->IsSelected(i))
            return false;
    }
    return true;
}

// UpdateControlStates runs first so the shared rules are current. Only the Edit menu's own items
// are added here.
void TSlideshowDesignForm::Edit1Click() {
    if (!Show)
        return;
    UpdateControlStates();
    setEnabledByName("Paste1", CanPaste());
    setEnabledByName("Paste2", CanPaste());
    setEnabledByName("Shuffle1", ShuffleAllowed());

    const int selected = selectedCount();
    // Distributing needs at least two selected slides, even where DistributeAllowed alone would
    // pass for one.
    const bool several = selected > 1;
    setEnabledByName("DistributeForeSound1", several && DistributeAllowed(0));
    setEnabledByName("DistributeBackSound1", several && DistributeAllowed(1));
    const TSlide* first = selected > 0 ? Show->Slides().Slide(ImageListBox->FirstSelected()) : nullptr;
    for (const char* name : {"SyncForeSound1", "SyncForeSound2"})
        setEnabledByName(name, first && first->TrackA.Play_Sound);
    for (const char* name : {"SyncBackSound1", "SyncBackSound2"})
        setEnabledByName(name, first && first->TrackB.Play_Sound);
    // These are copied only after the first set of menu items has been decided.
    setEnabledByName("DistributeForeSound2", enabledByName("DistributeForeSound1"));
    setEnabledByName("DistributeBackSound2", enabledByName("DistributeBackSound1"));

    // first is non-null whenever exactly one slide is selected, so the && guards the dereference.
    // A slide without a file name cannot be cropped.
    const bool crop = selected == 1 && !first->FileName.isEmpty();
    setEnabledByName("CropImage1", crop);
    setEnabledByName("CropImage2", crop);
}

// Refreshes every shared rule before the Run menu shows. The check marks then follow the show's
// loop and cursor flags, and audit results need at least one slide.
void TSlideshowDesignForm::Run1Click() {
    if (!Show)
        return;
    UpdateControlStates();
    findChild<QAction*>(QStringLiteral("Loop1"))->setChecked(Show->Loop);
    findChild<QAction*>(QStringLiteral("ShowCursor1"))->setChecked(Show->KeepCursorVisible);
    setEnabledByName("DisplayAuditResults1", Show->Slides().Count() >= 1);
}
