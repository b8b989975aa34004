/*
 * Drives the property tabs as a user would and checks them against the slide model. A fixture
 * binds one TPropertyTabs to a TSlideShow, adds slides with a fixed placement and selects them
 * through SetSelection. Controls are then found by object name and worked with key presses, mouse
 * clicks or setters, and each test reads back the slides and the show's Modified flag to see what
 * the pages wrote. Tests outside the fixture check the PropertyBindings table against the
 * properties each slide part publishes, and call ReadSlideProperty and WriteSlideProperty
 * directly. Colour dialogs go through a scripted dialog service, and message boxes through the
 * test support's message log.
 */
#include "designer/PropertyTabs.h"

#include "base/DateTime.h"
#include "designer/MixedStateControls.h"
#include "designer/PropertyAccessors.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "widgets/DialogService.h"
#include "widgets/STColors.h"

#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Looks up a transition's row in TransitionCatalogue by exact, case-sensitive name. That row
// number is what a slide stores as TransitionNumber and what the transition list keeps as item
// data.
int rowNamed(const char* name) {
    for (int row = 0; row < TransitionRowCount; ++row)
        if (qstrcmp(TransitionCatalogue[row].Name, name) == 0)
            return row;
    // An unknown name fails the test but still returns row 0, a valid index, so the test can run
    // to its end and report any further failures.
    ADD_FAILURE() << "no transition " << name;
    return 0;
}

// A show of plain slides, the property tabs bound to it.
class PropertyTabsTest : public testing::Test {
protected:
    // The tabs are bound before any slide exists. Each test then adds slides to the show and calls
    // select, so the pages read whatever slides are there at selection time.
    PropertyTabsTest() { tabs.SetShow(&show); }

    // Every slide gets the same placement: the rotation tests show that its first two fields are
    // Width 300 and Height 400, and the centring test works from them.
    TSlide* addSlide(const QString& file = QString()) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {300, 400, 10, 20};
        // Appends at the current count, so slide indexes follow the order of the calls: the first
        // addSlide is slide 0.
        TSlide* added = TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        // Adding a slide marks the show as modified. Clearing the flag here means that a Modified
        // seen later in a test comes only from the pages.
        show.Modified = false;
        return added;
    }
    // Adds count slides and selects them all.
    void addAndSelect(int count) {
        // The indexes 0 to count-1 hold exactly the slides added here only when the show starts
        // empty, as it does in each fixture test that calls this.
        QList<int> all;
        for (int i = 0; i < count; ++i) {
            addSlide();
            all << i;
        }
        select(all);
    }
    void select(const QList<int>& indexes) {
        // The pages fill their controls from the selected slides. Modified is cleared afterwards,
        // so the tests only see a Modified set by their own edits.
        tabs.SetSelection(indexes);
        show.Modified = false;
    }
    TSlide* slide(int index) { return show.Slides().Slide(index); }

    // findChild searches the whole widget tree by object name. A missing control fails the test
    // through a non-fatal check, and the null pointer is still returned to the caller.
    template <typename W> W* get(const char* name) {
        W* widget = tabs.findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Chooses a combo box entry by typing its name into the closed list, as a user does. A blank
    // goes in as text only: the space key would open the list.
    void choose(const char* comboName, const QString& text) {
        auto* list = get<QComboBox>(comboName);
        // A closed combo box matches the typed characters against its entries through its view's
        // keyboard search, which joins keys typed in quick succession. Resetting it with an empty
        // string makes this text match on its own.
        list->view()->keyboardSearch(QString()); // a new search, not the rest of the last one
        for (const QChar c : text) {
            if (c == QLatin1Char(' '))
                QTest::sendKeyEvent(QTest::Click, list, Qt::Key_unknown, QString(c), Qt::NoModifier);
            else
                QTest::keyClick(list, c.toLatin1());
        }
        // ASSERT inside a void helper only ends this helper, not the calling test. The text check
        // still reports a name that picked a different entry.
        ASSERT_EQ(list->currentText(), text) << comboName;
    }
    // Space toggles check boxes and presses buttons, so most presses in the tests use the default
    // key.
    void press(const char* name, Qt::Key key = Qt::Key_Space) { QTest::keyClick(get<QWidget>(name), key); }
    void typeInto(const char* spinName, const QString& text) {
        auto* spin = get<QSpinBox>(spinName);
        // Ctrl+A selects the text already in the box, so the typed text replaces it instead of
        // being added to it.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, text);
    }

    // Members are destroyed in reverse order of declaration, so the tabs go before the show they
    // point at.
    TSlideShow show;
    TPropertyTabs tabs;
};

// -- The pages and their controls ------------------------------------------------------------

TEST_F(PropertyTabsTest, HasTheEightPagesAtTheMainWindowsWidth) {
    // Object name, width and font are checked as well as the page titles; PageControlWidth comes
    // from TPropertyTabs itself.
    EXPECT_EQ(tabs.objectName(), QStringLiteral("PageControl1"));
    EXPECT_EQ(tabs.width(), TPropertyTabs::PageControlWidth);
    EXPECT_EQ(tabs.font().family(), QStringLiteral("Arial"));
    const QStringList pages{"Transition",    "Transition Pass 2", "Background", "Position and Caption",
                            "Sound Track A", "Sound Track B",     "Duration",   "Schedule"};
    // ASSERT stops the test on a wrong page count, so the loop below never reads a tab index that
    // does not exist.
    ASSERT_EQ(tabs.count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(tabs.tabText(i), pages[i]);
}

// Every control the window's enabling groups, UpdateControlStates and the page commands name.
TEST_F(PropertyTabsTest, EveryNamedControlExists) {
    // Grouped by page. Each name must match exactly one widget, so every findChild lookup by that
    // name in these tests is unambiguous.
    const char* const names[] = {
        // Transition and second pass.
        "gbTransition", "cbTransition", "cbPasses", "cbxReversed", "seMilliseconds", "lblMilliseconds",
        "seBlockWidth", "seBlockHeight", "lblBlockWidth", "lblBlockHeight", "cbxPuzzle", "seBandWidth",
        "lblBandWidth", "cbDirection", "lblDirection", "seSmoothing", "lblSmoothing", "cbxElasticDst",
        "cbxElasticSrc", "cbxDual", "cbxUnroll", "cbxThreeD", "cbxSlideOut", "cbxStyleSheetTransition",
        "btnShowTransition", "gbSecondPass", "cbxDistributedTime", "cbxUseSolidColor", "cbxReversedPass2",
        "cbColorPass2", "btnShowTransition2",
        // Background and image border.
        "gbBackground", "btnBackground", "lbBackground", "cbBrushStyle", "cbxUseTexture", "btnChangeTexture",
        "lbTexture", "cbxTiled", "cbxStyleSheetBackground", "gbImageBorder", "btnImageBorder",
        "lbImageBorder", "seImageBorder", "cbxStyleSheetImageBorder",
        // Position and caption.
        "cbxCenter", "cbxOverlay", "cbRotation", "cbCaptions", "cbxShow_Caption", "btnAdd_Caption",
        "btnEdit_Caption", "btnDelete_Caption",
        // Sound tracks.
        "cbxPlayForegroundSound", "lblForegroundSoundFileName", "btnChangeForegroundSound",
        "btnPlayForegroundSound", "btnSetForegroundStart", "cbxLoopForegroundSound", "tbForegroundVolume",
        "cbForegroundSoundFadeOption", "seForegroundSoundFadeTime", "cbxPlayBackgroundSound",
        "lblBackgroundSoundFileName", "btnChangeBackgroundSound", "btnPlayBackgroundSound",
        "btnSetBackgroundStart", "cbxLoopBackgroundSound", "tbBackgroundVolume",
        "cbBackgroundSoundFadeOption", "seBackgroundSoundFadeTime",
        // Duration and schedule.
        "gbDuration", "rgDuration", "seAdditional_Time", "cbxStyleSheetDuration", "dtpStartDate",
        "dtpStopDate", "dtpStartTime", "dtpEndTime", "dtpDlyStartTime", "dtpDlyEndTime", "cbxSun", "cbxMon",
        "cbxTue", "cbxWed", "cbxThu", "cbxFri", "cbxSat"};
    for (const char* name : names)
        EXPECT_EQ(tabs.findChildren<QWidget*>(QLatin1String(name)).size(), 1) << name;
    // The overlay box exists, so lookups by its name succeed, but it is not shown within the tabs.
    EXPECT_FALSE(get<QWidget>("cbxOverlay")->isVisibleTo(&tabs));
}

// The Tag property carries data for shared handlers. The sound controls hold 0 for track A
// (foreground) and 1 for track B (background). The day boxes hold their day's index from Sunday 0
// to Saturday 6. Controls that a style-sheet option takes over hold 1, and the controls that stay
// usable under it hold 0.
TEST_F(PropertyTabsTest, TagsTellTheTrackTheDayAndTheTakenOverOptions) {
    const struct {
        const char* Control;
        int Tag;
    } cases[] = {
        {"cbxPlayForegroundSound", 0},
        {"btnSetForegroundStart", 0},
        {"tbForegroundVolume", 0},
        {"seForegroundSoundFadeTime", 0},
        {"cbxPlayBackgroundSound", 1},
        {"btnSetBackgroundStart", 1},
        {"tbBackgroundVolume", 1},
        {"cbBackgroundSoundFadeOption", 1},
        {"cbxSun", 0},
        {"cbxWed", 3},
        {"cbxSat", 6},
        {"cbTransition", 1},
        {"lblSmoothing", 1},
        {"cbColorPass2", 1},
        {"btnChangeTexture", 1},
        {"seImageBorder", 1},
        {"rgDuration", 1},
        {"seAdditional_Time", 1},
        {"btnShowTransition", 0},
        {"cbxStyleSheetTransition", 0},
        {"lblMilliseconds", 0},
    };
    // toInt on a property that was never set yields 0, so the 0 rows also pass when the control
    // has no Tag at all.
    for (const auto& c : cases)
        EXPECT_EQ(get<QWidget>(c.Control)->property("Tag").toInt(), c.Tag) << c.Control;
}

// Each spin box's minimum, maximum and step are pinned. For example, seMilliseconds runs from 100
// to 60000 in steps of 100, and seSmoothing from 0 to 6.
TEST_F(PropertyTabsTest, ControlRangesAndListsAreTheModels) {
    const struct {
        const char* Control;
        int Min, Max, Step;
    } spins[] = {{"seMilliseconds", 100, 60000, 100},
                 {"seBlockWidth", 1, 6000, 1},
                 {"seBlockHeight", 1, 6000, 1},
                 {"seBandWidth", 0, 6000, 1},
                 {"seSmoothing", 0, 6, 1},
                 {"seImageBorder", 0, 20, 1},
                 {"seAdditional_Time", 0, 999999999, 100},
                 {"seForegroundSoundFadeTime", 0, 900000, 100},
                 {"seBackgroundSoundFadeTime", 0, 900000, 100}};
    for (const auto& s : spins) {
        auto* spin = get<QSpinBox>(s.Control);
        EXPECT_EQ(spin->minimum(), s.Min) << s.Control;
        EXPECT_EQ(spin->maximum(), s.Max) << s.Control;
        EXPECT_EQ(spin->singleStep(), s.Step) << s.Control;
    }
    for (const char* name : {"tbForegroundVolume", "tbBackgroundVolume"}) {
        auto* bar = get<QSlider>(name);
        // The volume sliders reach 256, one above the 255 a fresh slide holds. That top position
        // is how the pages show volumes that differ between slides, as the mixed-volume test
        // shows.
        EXPECT_EQ(bar->maximum(), 256);
        EXPECT_EQ(bar->pageStep(), 32);
        EXPECT_EQ(bar->tickInterval(), 8);
    }
    auto* transitions = get<QComboBox>("cbTransition");
    // The random entry carries 255 as its item data, while every other entry carries its catalogue
    // row, as the Roll line checks.
    EXPECT_EQ(transitions->itemData(transitions->findText(QStringLiteral("(random)"))).toInt(), 255);
    EXPECT_EQ(transitions->itemData(transitions->findText(QStringLiteral("Roll"))).toInt(), rowNamed("Roll"));
    auto* rotation = get<QComboBox>("cbRotation");
    EXPECT_EQ(rotation->itemText(3), QStringLiteral("270 deg"));
    EXPECT_EQ(get<QComboBox>("cbPasses")->itemText(2), QStringLiteral("Palette Dependent"));
    EXPECT_EQ(get<QComboBox>("cbBrushStyle")->itemData(0).toInt(), bsClear);
    // The duration group has six items. Their index equals the duration kind's ordinal, as the
    // one-slide test compares ItemIndex with int(sdForeSoundEnded).
    EXPECT_EQ(get<TMixedRadioGroup>("rgDuration")->Count(), 6);
    // All four time pickers use a 12-hour format with an AM/PM marker, so 7:15 shows as "07:15
    // AM".
    for (const char* name : {"dtpStartTime", "dtpEndTime", "dtpDlyStartTime", "dtpDlyEndTime"})
        EXPECT_EQ(get<QTimeEdit>(name)->displayFormat(), QStringLiteral("hh:mm AP")) << name;
}

// -- The binding table against the model -----------------------------------------------------

// Every binding names a property its object publishes, of a kind the binding handles, writable
// where the pages write it, with its bit inside the set; and its control exists.
TEST(PropertyBindingTable, NamesWhatTheModelPublishes) {
    // The slide needs no show here: only its published properties are read, and the tabs are built
    // only to look up controls by name.
    TSlide slide;
    TPropertyTabs tabs;
    for (const TPropertyBinding& b : PropertyBindings()) {
        // SlidePart picks the object that a binding's Part names, such as the slide itself, its
        // transition or a sound track. The property is looked up on that object.
        const TPersistent& obj = SlidePart(slide, b.Part);
        const TPropInfo* prop = obj.PublishedProperties().Find(QLatin1String(b.Name));
        ASSERT_NE(prop, nullptr) << b.Name << " is not published by object " << int(b.Part);
        // Find succeeds on the name, and this check then makes the published spelling and letter
        // case match the binding's name exactly.
        EXPECT_EQ(prop->Name, QLatin1String(b.Name)) << "letter case of " << b.Name;
        const TPropKind kind = prop->Type->Kind;
        EXPECT_TRUE(kind == TPropKind::Integer || kind == TPropKind::Enumeration || kind == TPropKind::Set ||
                    kind == TPropKind::Float || kind == TPropKind::String)
            << b.Name;
        // Bit mappings go with set properties and no others. Bit must lie between 0 and the set
        // type's Max, so shifting by it stays inside the set's ordinal range.
        EXPECT_EQ(b.Mapping == TBindingMapping::Bit, kind == TPropKind::Set) << b.Name;
        if (kind == TPropKind::Set) {
            EXPECT_TRUE(b.Bit >= 0 && b.Bit <= prop->Type->Max) << b.Name;
        }
        // Date and time mappings go with float properties and no others, because moments are held
        // as floating day values.
        EXPECT_EQ(b.Mapping == TBindingMapping::Date || b.Mapping == TBindingMapping::Time,
                  kind == TPropKind::Float)
            << b.Name;
        // A binding written by a command of its own may name a read-only property, but any other
        // binding writes through the property and needs it writable.
        if (b.Write != TBindingWrite::Command) {
            EXPECT_FALSE(prop->IsReadOnly()) << b.Name;
        }
        EXPECT_NE(tabs.findChild<QWidget*>(QLatin1String(b.Control)), nullptr) << b.Control;
    }
}

// Writing the value every slide already has changes nothing and leaves Modified; another value
// in the property's range changes every slide and sets it.
TEST(PropertyBindingTable, EqualWritesLeaveModified) {
    TSlideShow show;
    QList<TSlide*> slides;
    // Two slides, so a write has to reach more than one slide to pass the per-slide checks below.
    for (int i = 0; i < 2; ++i)
        slides << TSlide::AddToShow(std::make_unique<TSlide>(&show), show, i);
    for (const TPropertyBinding& b : PropertyBindings()) {
        // Text bindings are left out because strings are only ever read, as the unknown-names test
        // shows.
        if (b.Mapping == TBindingMapping::Text)
            continue;
        const QString name = QLatin1String(b.Name);
        TPersistent& first = SlidePart(*slides[0], b.Part);
        const TPropInfo& prop = *first.PublishedProperties().Find(name);
        // The flag is cleared before each binding, so every Modified check concerns that binding's
        // writes alone.
        show.Modified = false;
        if (b.Mapping == TBindingMapping::Date || b.Mapping == TBindingMapping::Time) {
            // The first slide's own value is written back to both slides. Both hold the same
            // defaults, so nothing may change and Modified must stay clear.
            const double now = prop.Get(first).toDouble();
            EXPECT_FALSE(WriteSlideProperty(show, slides, name, b.Part, now)) << b.Name;
            EXPECT_FALSE(show.Modified) << b.Name;
            // Any value that differs from the default will do. Only a true result and the Modified
            // flag are checked for dates and times, not the stored value.
            const double other = b.Mapping == TBindingMapping::Date ? 46000.0 : 0.25;
            EXPECT_TRUE(WriteSlideProperty(show, slides, name, b.Part, other)) << b.Name;
        } else {
            const qint64 raw = prop.Get(first).toLongLong();
            // For a set bit the current value is that single bit. For example, raw 0b101 with Bit
            // 2 gives 1, and raw 0b101 with Bit 1 gives 0.
            const qint64 now = b.Bit >= 0 ? (raw >> b.Bit) & 1 : raw;
            EXPECT_FALSE(WriteSlideProperty(show, slides, name, b.Part, b.Bit, now)) << b.Name;
            EXPECT_FALSE(show.Modified) << b.Name;
            const TPropRange range = PropValueRange(first, prop);
            // A bit is flipped. For a whole number, the range minimum is chosen unless the value
            // already sits there, and then Min+1 is chosen. For example, a property at 0 with
            // range 0..6 gets 1, and one at 3000 with minimum 100 gets 100.
            const qint64 other = b.Bit >= 0 ? 1 - now : (now == range.Min ? range.Min + 1 : range.Min);
            EXPECT_TRUE(WriteSlideProperty(show, slides, name, b.Part, b.Bit, other)) << b.Name;
            // Each slide's property is read back through its own published-property entry, masked
            // the same way as above, so the write must have reached both slides.
            for (TSlide* s : slides) {
                const qint64 after = SlidePart(*s, b.Part)
                                         .PublishedProperties()
                                         .Find(name)
                                         ->Get(SlidePart(*s, b.Part))
                                         .toLongLong();
                EXPECT_EQ(b.Bit >= 0 ? (after >> b.Bit) & 1 : after, other) << b.Name;
            }
        }
        // Reached by both branches: the changing write must have set Modified, whether the value
        // was a number, a bit or a moment.
        EXPECT_TRUE(show.Modified) << b.Name;
    }
}

TEST(PropertyBindingTable, UnknownNamesAreToldAndChangeNothing) {
    TSlideShow show;
    QList<TSlide*> slides;
    for (int i = 0; i < 3; ++i)
        slides << TSlide::AddToShow(std::make_unique<TSlide>(&show), show, i);
    show.Modified = false;
    // The message log is shared by every test, so it is emptied first, to count only this test's
    // boxes, and emptied again at the end.
    lvtest::messages().Reset();
    // ReadSlideProperty takes const slide pointers in a std::vector, while WriteSlideProperty
    // takes the QList; both hold the same three slides.
    const std::vector<const TSlide*> views(slides.begin(), slides.end());

    // Reading a name no part publishes reports nothing read, no common value and an ordinal of -1.
    // It also shows one message, the first line of the expected texts.
    const TBindingValue missing =
        ReadSlideProperty(views, QStringLiteral("Sparkle"), TSlidePart::Transition, -1);
    EXPECT_FALSE(missing.Read);
    EXPECT_FALSE(missing.Common);
    EXPECT_EQ(missing.Ordinal, -1);
    EXPECT_FALSE(WriteSlideProperty(show, slides, QStringLiteral("Sparkle"), TSlidePart::Slide, -1, 3));
    // Strings and objects are only ever read.
    EXPECT_FALSE(WriteSlideProperty(show, slides, QStringLiteral("FileNamePart"), TSlidePart::TrackA, -1, 3));
    EXPECT_FALSE(WriteSlideProperty(show, slides, QStringLiteral("Predecessor"), TSlidePart::Slide, -1, 3));
    // Volume is a whole-number property, and this call uses the floating-point overload, so it is
    // refused with an unknown-type message.
    EXPECT_FALSE(WriteSlideProperty(show, slides, QStringLiteral("Volume"), TSlidePart::TrackA, 0.5));
    EXPECT_FALSE(show.Modified);

    QStringList texts;
    // Collects the text of every box shown since the reset, in the order shown, to compare the
    // whole list at once.
    for (const TMessageRequest& box : lvtest::messages().Shown())
        texts << box.Text;
    // One box per call, not one per slide.
    EXPECT_EQ(texts, (QStringList{"Sparkle property undefined.", "Sparkle property undefined.",
                                  "FileNamePart type is unknown.", "Predecessor type is unknown.",
                                  "Volume type is unknown."}));
    lvtest::messages().Reset();
}

TEST(PropertyBindingTable, ValuesOutsideTheRangeAreNotWritten) {
    TSlideShow show;
    // A fresh slide holds Volume 255 and Milliseconds 3000, the values checked afterwards to show
    // that nothing was written.
    QList<TSlide*> slides{TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 0)};
    show.Modified = false;
    // 257 lies past the volume's top and 50 below the transition's shortest time. Each write
    // returns false, and the show stays unmodified.
    EXPECT_FALSE(WriteSlideProperty(show, slides, QStringLiteral("Volume"), TSlidePart::TrackA, -1, 257));
    EXPECT_FALSE(
        WriteSlideProperty(show, slides, QStringLiteral("Milliseconds"), TSlidePart::Transition, -1, 50));
    EXPECT_EQ(slides[0]->TrackA.Volume, 255);
    EXPECT_EQ(slides[0]->Transition.Milliseconds, 3000);
    EXPECT_FALSE(show.Modified);
}

// -- Showing the selection -------------------------------------------------------------------

TEST_F(PropertyTabsTest, NoSelectionShowsEveryControlMixed) {
    // A slide exists, but the selection is empty, so each bound control must show its mixed
    // appearance rather than a value.
    addSlide();
    select({});
    for (const TPropertyBinding& b : PropertyBindings()) {
        QWidget* w = get<QWidget>(b.Control);
        // The casts are tried in order, and the first one that matches decides which mixed
        // appearance is expected: grayed, no current entry, empty text, the slider at 256, no
        // radio item or a white panel.
        if (auto* box = qobject_cast<TMixedCheckBox*>(w)) {
            EXPECT_TRUE(box->IsGrayed()) << b.Control;
        } else if (auto* colours = qobject_cast<TSTColorsCombo*>(w)) {
            EXPECT_EQ(colours->currentIndex(), -1) << b.Control;
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(list->currentIndex(), -1) << b.Control;
        } else if (auto* spin = qobject_cast<TMixedSpinEdit*>(w)) {
            EXPECT_TRUE(spin->IsEmpty() && spin->text().isEmpty()) << b.Control;
        } else if (auto* bar = qobject_cast<QSlider*>(w)) {
            EXPECT_EQ(bar->value(), 256) << b.Control;
        } else if (auto* group = qobject_cast<TMixedRadioGroup*>(w)) {
            EXPECT_EQ(group->ItemIndex(), -1) << b.Control;
        } else if (auto* text = qobject_cast<QLabel*>(w)) {
            EXPECT_TRUE(text->text().isEmpty()) << b.Control;
        } else if (auto* panel = qobject_cast<TColorPanel*>(w)) {
            EXPECT_EQ(panel->Color(), clWhite) << b.Control;
        }
    }
    // Besides ItemIndex being -1, no radio button inside the group may be checked.
    for (auto* button : get<TMixedRadioGroup>("rgDuration")->findChildren<QRadioButton*>())
        EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(tabs.StatusText().isEmpty());
    EXPECT_FALSE(show.Modified);
}

TEST_F(PropertyTabsTest, OneSlideShowsItsValues) {
    TSlide* s = addSlide(QStringLiteral("/pictures/Beach Day.jpg"));
    s->Transition.TransitionNumber = static_cast<std::uint8_t>(rowNamed("Wipe"));
    s->Transition.Milliseconds = 2500;
    s->Transition.Direction = tedUp;
    // Colours keep red in the low byte, so 0x0000FF is pure red; the colour-dialog test traces the
    // same order.
    s->Transition.Pass2SolidColor = 0x0000FF; // red
    s->Rotation = r180;
    s->Duration = sdForeSoundEnded;
    s->Background.Color = 0x123456;
    s->Background.Brush_Style = bsCross;
    s->TrackB.Volume = 100;
    s->TrackB.FileName = QStringLiteral("/sounds/Waves.mp3");
    s->TrackA.FadeOption = foFadeDown;
    // The day mask holds Monday and Friday only, so Monday's box is checked and Tuesday's is not.
    s->Schedule.DayMask = SDayOfWeek{Mon, Fri};
    // The spy is attached before selecting, so the status text change that select causes is
    // counted: exactly one.
    QSignalSpy status(&tabs, &TPropertyTabs::StatusTextChanged);
    select({0});

    EXPECT_EQ(get<QComboBox>("cbTransition")->currentText(), QStringLiteral("Wipe"));
    EXPECT_EQ(get<QSpinBox>("seMilliseconds")->text(), QStringLiteral("2500"));
    EXPECT_EQ(get<QComboBox>("cbDirection")->currentText(), QStringLiteral("Up"));
    EXPECT_EQ(get<TSTColorsCombo>("cbColorPass2")->ColorSelected(), 0x0000FF);
    EXPECT_EQ(get<QComboBox>("cbRotation")->currentText(), QStringLiteral("180 deg"));
    EXPECT_EQ(get<TMixedRadioGroup>("rgDuration")->ItemIndex(), int(sdForeSoundEnded));
    EXPECT_EQ(get<TColorPanel>("lbBackground")->Color(), 0x123456);
    // The brush style list carries the background colour in its Color property as well as the
    // colour panel, both 0x123456 here.
    EXPECT_EQ(get<QComboBox>("cbBrushStyle")->property("Color").toInt(), 0x123456);
    EXPECT_EQ(get<QComboBox>("cbBrushStyle")->currentText(), QStringLiteral("Cross"));
    EXPECT_EQ(get<QSlider>("tbBackgroundVolume")->value(), 100);
    // The label shows only the file's name, lower-cased, not its folder: "/sounds/Waves.mp3" shows
    // as "waves.mp3".
    EXPECT_EQ(get<QLabel>("lblBackgroundSoundFileName")->text(), QStringLiteral("waves.mp3"));
    EXPECT_EQ(get<QComboBox>("cbForegroundSoundFadeOption")->currentText(), QStringLiteral("Fade Down"));
    EXPECT_EQ(get<QCheckBox>("cbxMon")->checkState(), Qt::Checked);
    EXPECT_EQ(get<QCheckBox>("cbxTue")->checkState(), Qt::Unchecked);
    // With one slide selected, the status text is the slide's full file name.
    EXPECT_EQ(tabs.StatusText(), QStringLiteral("/pictures/Beach Day.jpg"));
    EXPECT_EQ(status.count(), 1);
    // Showing writes nothing back.
    EXPECT_FALSE(show.Modified);
    EXPECT_EQ(s->Transition.Milliseconds, 2500);
}

TEST_F(PropertyTabsTest, MixedTransitionsEmptyTheListAndAChoiceSetsEverySlide) {
    // Two different transitions leave the list with no current entry, since no single name fits
    // both slides.
    addSlide()->Transition.TransitionNumber = static_cast<std::uint8_t>(rowNamed("Dissolve"));
    addSlide()->Transition.TransitionNumber = static_cast<std::uint8_t>(rowNamed("Blocks Random"));
    select({0, 1});
    QSignalSpy changed(&tabs, &TPropertyTabs::SlidesChanged);
    EXPECT_EQ(get<QComboBox>("cbTransition")->currentIndex(), -1);

    // One choice writes the same row to both slides, and SlidesChanged is emitted at least once.
    choose("cbTransition", QStringLiteral("Wipe"));
    EXPECT_EQ(slide(0)->Transition.TransitionNumber, rowNamed("Wipe"));
    EXPECT_EQ(slide(1)->Transition.TransitionNumber, rowNamed("Wipe"));
    EXPECT_TRUE(show.Modified);
    EXPECT_GE(changed.count(), 1);
}

TEST_F(PropertyTabsTest, MixedDaysGrayOnlyTheDayThatDiffers) {
    // 0x7F sets all seven day bits, and the second slide clears Monday's bit, so only Monday
    // differs between the two slides.
    addSlide()->Schedule.DayMask = SDayOfWeek(0x7F);
    addSlide()->Schedule.DayMask = SDayOfWeek(0x7F & ~(1 << Mon));
    select({0, 1});
    const char* const days[] = {"cbxSun", "cbxMon", "cbxTue", "cbxWed", "cbxThu", "cbxFri", "cbxSat"};
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(get<QCheckBox>(days[d])->checkState(), d == Mon ? Qt::PartiallyChecked : Qt::Checked)
            << days[d];

    // A click on the grayed box checks it on every slide, and the box has two states from then on.
    press("cbxMon");
    // From the grayed state a click checks the box and adds Monday on every slide. The second
    // click then unchecks it without going back to grayed.
    EXPECT_EQ(get<QCheckBox>("cbxMon")->checkState(), Qt::Checked);
    EXPECT_TRUE(slide(1)->Schedule.DayMask.Contains(Mon));
    EXPECT_TRUE(show.Modified);
    press("cbxMon");
    EXPECT_EQ(get<QCheckBox>("cbxMon")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(slide(0)->Schedule.DayMask.Contains(Mon));
    EXPECT_FALSE(slide(1)->Schedule.DayMask.Contains(Mon));
    // After the second click both slides have Monday removed, so the first slide's mask is all
    // days except Monday, as the second slide started.
    EXPECT_EQ(slide(0)->Schedule.DayMask.Bits(), 0x7F & ~(1 << Mon));
}

TEST_F(PropertyTabsTest, MixedVolumesStandAtTheTopAndAMoveWritesEverySlide) {
    addSlide()->TrackA.Volume = 200;
    addSlide()->TrackA.Volume = 120;
    select({0, 1});
    auto* bar = get<QSlider>("tbForegroundVolume");
    // Volumes 200 and 120 differ, so the slider stands at its top, 256.
    EXPECT_EQ(bar->value(), 256);
    // PageDown moves by the page step of 32, from 256 to 224, and that value is written to both
    // slides. The other track's volume keeps its default of 255.
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 224);
    EXPECT_EQ(slide(0)->TrackA.Volume, 224);
    EXPECT_EQ(slide(1)->TrackA.Volume, 224);
    EXPECT_EQ(slide(0)->TrackB.Volume, 255);
}

TEST_F(PropertyTabsTest, AnEmptySpinBoxWritesTheFirstNumberTypedEvenTheHiddenOne) {
    addSlide()->Transition.Smoothing = 2;
    addSlide()->Transition.Smoothing = 5;
    select({0, 1});
    // Smoothing 2 and 5 differ, so the box shows no text while holding the first slide's 2
    // underneath.
    auto* spin = get<TMixedSpinEdit>("seSmoothing");
    EXPECT_TRUE(spin->text().isEmpty());
    // The box holds 2 underneath; typing 2 must still reach the second slide.
    typeInto("seSmoothing", QStringLiteral("2"));
    EXPECT_EQ(slide(1)->Transition.Smoothing, 2);
    EXPECT_TRUE(show.Modified);
    EXPECT_EQ(spin->text(), QStringLiteral("2"));
    typeInto("seSmoothing", QStringLiteral("4"));
    EXPECT_EQ(slide(0)->Transition.Smoothing, 4);
}

TEST_F(PropertyTabsTest, AStepInAnEmptySpinBoxWrites) {
    // Bands 0 and 40 differ, so the spin box is empty with the first slide's 0 underneath. One Up
    // step makes 1 and writes it to both slides.
    addSlide()->Transition.BandWidth = 0;
    addSlide()->Transition.BandWidth = 40;
    select({0, 1});
    press("seBandWidth", Qt::Key_Up);
    EXPECT_EQ(slide(0)->Transition.BandWidth, 1);
    EXPECT_EQ(slide(1)->Transition.BandWidth, 1);
}

TEST_F(PropertyTabsTest, FirstSlidesMomentsShowWhenTheyDiffer) {
    TSlide* a = addSlide();
    TSlide* b = addSlide();
    // Dates are encoded at midnight and times on the 1899-12-30 base day, so each value holds only
    // its own part.
    a->Schedule.SetStartDate(EncodeDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    a->Schedule.SetStartTime(EncodeDateTime(QDate(1899, 12, 30), QTime(9, 30)));
    b->Schedule.SetStartDate(EncodeDateTime(QDate(2025, 7, 4), QTime(0, 0)));
    b->Schedule.SetStartTime(EncodeDateTime(QDate(1899, 12, 30), QTime(18, 0)));
    a->Schedule.DlyStartTime = EncodeDateTime(QDate(1899, 12, 30), QTime(7, 15));
    // The two slides differ in start date and time, and only the first slide has a daily start
    // time set. The pickers still show the first slide's values.
    select({0, 1});
    EXPECT_EQ(get<QDateEdit>("dtpStartDate")->date(), QDate(2026, 3, 1));
    EXPECT_EQ(get<QTimeEdit>("dtpStartTime")->time(), QTime(9, 30));
    EXPECT_EQ(get<QTimeEdit>("dtpDlyStartTime")->time(), QTime(7, 15));
    EXPECT_EQ(get<QTimeEdit>("dtpDlyStartTime")->text(), QStringLiteral("07:15 AM"));
    // The click order is reversed, but the pickers still show slide 0's date, because the first
    // slide in show order decides.
    select({1, 0});
    EXPECT_EQ(get<QDateEdit>("dtpStartDate")->date(), QDate(2026, 3, 1)) << "show order, not click order";

    // A new date goes to both slides and keeps each slide's own time of day.
    get<QDateEdit>("dtpStartDate")->setDate(QDate(2027, 1, 2));
    // The new date replaces only the date part: slide 1 keeps its 18:00 start time.
    EXPECT_EQ(DateOf(a->Schedule.StartMoment), QDate(2027, 1, 2));
    EXPECT_EQ(DateOf(b->Schedule.StartMoment), QDate(2027, 1, 2));
    EXPECT_EQ(TimeOf(b->Schedule.StartMoment), QTime(18, 0));
    EXPECT_TRUE(show.Modified);
}

// -- The style sheet -------------------------------------------------------------------------

TEST_F(PropertyTabsTest, StyleSheetTransitionIsShownAndItsOptionsAreLocked) {
    // The style sheet holds Wipe at 4200 ms while the slide holds Dissolve. With the style-sheet
    // option included, the pages must show the style sheet's values.
    show.StyleSheet.Transition.TransitionNumber = static_cast<std::uint8_t>(rowNamed("Wipe"));
    show.StyleSheet.Transition.Milliseconds = 4200;
    TSlide* s = addSlide();
    s->Transition.TransitionNumber = static_cast<std::uint8_t>(rowNamed("Dissolve"));
    s->Style_Sheet_Options.Include(ssTransition);
    select({0});

    EXPECT_EQ(get<QComboBox>("cbTransition")->currentText(), QStringLiteral("Wipe"));
    EXPECT_EQ(get<QSpinBox>("seMilliseconds")->value(), 4200);
    EXPECT_EQ(get<QCheckBox>("cbxStyleSheetTransition")->checkState(), Qt::Checked);
    // Counts every control tagged 1 inside the transition page and the second-pass group, and
    // checks each one is disabled: 25 in all.
    int locked = 0;
    for (const char* container : {"tsTransition", "gbSecondPass"})
        for (QWidget* child : get<QWidget>(container)->findChildren<QWidget*>())
            if (child->property("Tag").toInt() == 1) {
                EXPECT_FALSE(child->isEnabled()) << child->objectName().toStdString();
                ++locked;
            }
    EXPECT_EQ(locked, 25);
    // The style-sheet box and the show buttons stay usable, and so does the lblMilliseconds label.
    // The other pages' controls are not locked by the transition option, even rgDuration, which is
    // tagged 1.
    for (const char* stays : {"cbxStyleSheetTransition", "btnShowTransition", "btnShowTransition2",
                              "lblMilliseconds", "cbxStyleSheetBackground", "cbBrushStyle", "rgDuration"})
        EXPECT_TRUE(get<QWidget>(stays)->isEnabled()) << stays;
    // A locked control takes no input.
    QTest::keyClicks(get<QComboBox>("cbTransition"), QStringLiteral("Roll"));
    // Keys sent to the disabled list reach no handler, so the slide keeps Dissolve.
    EXPECT_EQ(s->Transition.TransitionNumber, rowNamed("Dissolve"));

    // Unchecking the box gives the slide its own transition back; the window's enabling groups
    // (stood in for here) enable the option controls again, and their labels follow.
    QObject::connect(&tabs, &TPropertyTabs::UpdateControlStatesRequested, &tabs,
                     [this] { get<QWidget>("seSmoothing")->setEnabled(true); });
    // Unchecking removes the option, shows the slide's own Dissolve again and marks the show.
    press("cbxStyleSheetTransition");
    EXPECT_FALSE(s->Style_Sheet_Options.Contains(ssTransition));
    EXPECT_EQ(get<QComboBox>("cbTransition")->currentText(), QStringLiteral("Dissolve"));
    EXPECT_TRUE(get<QWidget>("lblSmoothing")->isEnabled());
    EXPECT_TRUE(show.Modified);
}

TEST_F(PropertyTabsTest, AGrayedStyleSheetBoxLocksNothing) {
    addSlide()->Style_Sheet_Options.Include(ssDuration);
    addSlide();
    select({0, 1});
    // One slide uses the duration option and one does not, so the box is grayed, and a grayed box
    // locks none of the option's controls.
    EXPECT_EQ(get<QCheckBox>("cbxStyleSheetDuration")->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(get<QWidget>("rgDuration")->isEnabled());
    EXPECT_TRUE(get<QWidget>("seAdditional_Time")->isEnabled());
}

TEST_F(PropertyTabsTest, StyleSheetBoxesWriteTheirBitAndRefresh) {
    // Each row pairs a style-sheet box with its option bit and one control that the option locks.
    const struct {
        const char* Box;
        TStyleSheetOptions Part;
        const char* Locked;
    } cases[] = {{"cbxStyleSheetBackground", ssBackground, "btnBackground"},
                 {"cbxStyleSheetImageBorder", ssImageBorder, "seImageBorder"},
                 {"cbxStyleSheetDuration", ssDuration, "seAdditional_Time"}};
    addSlide();
    for (const auto& c : cases) {
        // Selecting again on each pass shows the slide afresh and clears Modified, so each box's
        // result stands alone.
        select({0});
        QSignalSpy refreshed(&tabs, &TPropertyTabs::UpdateControlStatesRequested);
        press(c.Box);
        EXPECT_TRUE(slide(0)->Style_Sheet_Options.Contains(c.Part)) << c.Box;
        EXPECT_TRUE(show.Modified) << c.Box;
        EXPECT_FALSE(get<QWidget>(c.Locked)->isEnabled()) << c.Box;
        // The spy is created after select, so it counts only the refresh requests caused by the
        // box press.
        EXPECT_GE(refreshed.count(), 1) << c.Box;
    }
}

// -- Handlers with work of their own ---------------------------------------------------------

TEST_F(PropertyTabsTest, AQuarterTurnSwapsThePlacedSizeAHalfTurnDoesNot) {
    addSlide();
    select({0});
    // Going from none to 90 degrees, and then from 90 to 270, each leaves the placed width 300 and
    // height 400 as they were.
    choose("cbRotation", QStringLiteral("90 deg"));
    EXPECT_EQ(slide(0)->Rotation, r90);
    EXPECT_EQ(slide(0)->Placement.Width, 300);
    EXPECT_EQ(slide(0)->Placement.Height, 400);
    EXPECT_TRUE(show.Modified);
    choose("cbRotation", QStringLiteral("270 deg"));
    EXPECT_EQ(slide(0)->Rotation, r270);
    EXPECT_EQ(slide(0)->Placement.Width, 300);
    EXPECT_EQ(slide(0)->Placement.Height, 400);
}

TEST_F(PropertyTabsTest, RotationDecidesTheSwapPerSlide) {
    addSlide()->Rotation = r0;
    addSlide()->Rotation = r90;
    // No single rotation fits both slides, so the list has no current entry.
    select({0, 1});
    EXPECT_EQ(get<QComboBox>("cbRotation")->currentIndex(), -1);
    // The change is worked out from each slide's own previous rotation. Slide 0, coming from none,
    // ends with width 400, while slide 1, coming from 90 degrees, keeps 300.
    choose("cbRotation", QStringLiteral("180 deg"));
    EXPECT_EQ(slide(0)->Placement.Width, 400); // half turn from (none)
    EXPECT_EQ(slide(1)->Placement.Width, 300); // quarter turn from 90 deg
}

TEST_F(PropertyTabsTest, ARollGetsABandWhereItHadNone) {
    addSlide()->Transition.BandWidth = 0;
    addSlide()->Transition.BandWidth = 40;
    select({0, 1});
    // Choosing Roll gives a band of 16 only to a slide whose band was 0. A slide with its own band
    // of 40 keeps it.
    choose("cbTransition", QStringLiteral("Roll"));
    EXPECT_EQ(slide(0)->Transition.BandWidth, 16);
    EXPECT_EQ(slide(1)->Transition.BandWidth, 40);
    EXPECT_EQ(slide(1)->Transition.TransitionNumber, rowNamed("Roll"));
    // The pages show the new bands.
    EXPECT_TRUE(get<TMixedSpinEdit>("seBandWidth")->IsEmpty());
}

TEST_F(PropertyTabsTest, GreyOptionLabelsFollowTheMask) {
    // Greying is seen through the label's WindowText colour: the active colour counts as normal,
    // and the disabled colour counts as grey.
    const QPalette standard = QApplication::palette(&tabs);
    const QColor normal = standard.color(QPalette::Active, QPalette::WindowText);
    const QColor grey = standard.color(QPalette::Disabled, QPalette::WindowText);
    // If the style made the two colours equal, the checks below could not tell normal from grey,
    // so the test stops here.
    ASSERT_NE(normal, grey);
    const auto colourOf = [this](const char* name) {
        return get<QWidget>(name)->palette().color(QPalette::Active, QPalette::WindowText);
    };
    // 0x3FFF sets the fourteen low bits, and with every option allowed none of the sampled labels
    // is greyed.
    tabs.GreyOptionLabels(0x3FFF);
    for (const char* name :
         {"lblMilliseconds", "cbxReversed", "lblBlockHeight", "lblSmoothing", "cbxSlideOut"})
        EXPECT_EQ(colourOf(name), normal) << name;
    // Blocks Random: time, block size, puzzle and dual.
    tabs.GreyOptionLabels(0x021B);
    const struct {
        const char* Control;
        bool Normal;
    } cases[] = {{"lblMilliseconds", true}, {"cbxReversed", true},   {"lblBlockWidth", true},
                 {"cbxPuzzle", true},       {"cbxDual", true},       {"lblDirection", false},
                 {"cbxElasticSrc", false},  {"lblBandWidth", false}, {"lblSmoothing", false},
                 {"cbxUnroll", false},      {"cbxThreeD", false},    {"cbxSlideOut", false}};
    // Each row says whether the label or box keeps the normal colour under this mask.
    for (const auto& c : cases)
        EXPECT_EQ(colourOf(c.Control), c.Normal ? normal : grey) << c.Control;
    // Greying never disables.
    EXPECT_TRUE(get<QWidget>("lblDirection")->isEnabled());
}

TEST_F(PropertyTabsTest, ChoosingATransitionGreysByTheFirstSlidesNewMask) {
    addSlide();
    select({0});
    // Choosing a transition greys the option labels by the mask of the newly chosen transition:
    // with Dissolve, the puzzle box turns grey.
    choose("cbTransition", QStringLiteral("Dissolve"));
    const QColor grey = QApplication::palette(&tabs).color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_EQ(get<QWidget>("cbxPuzzle")->palette().color(QPalette::Active, QPalette::WindowText), grey);
}

TEST_F(PropertyTabsTest, CentringPlacesEverySlideInTheMiddleOfTheScreen) {
    addSlide()->Center = false;
    addSlide()->Center = false;
    // The second slide's first two placement fields become 101 and 51, so the two slides are
    // centred from different sizes.
    slide(1)->Placement = {101, 51, 0, 0};
    select({0, 1});
    press("cbxCenter");
    // ScreenSize gives the screen the expected positions are worked from. Integer division rounds
    // down, so an odd remainder drops half a pixel.
    const QSize screen = ScreenSize();
    EXPECT_TRUE(slide(0)->Center);
    EXPECT_EQ(slide(0)->Placement.Top, (screen.height() - 300) / 2);
    EXPECT_EQ(slide(0)->Placement.Left, (screen.width() - 400) / 2);
    EXPECT_EQ(slide(1)->Placement.Top, (screen.height() - 101) / 2);
    EXPECT_EQ(slide(1)->Placement.Left, (screen.width() - 51) / 2);
    // Unchecking leaves the picture where it is.
    press("cbxCenter");
    EXPECT_FALSE(slide(1)->Center);
    EXPECT_EQ(slide(1)->Placement.Left, (screen.width() - 51) / 2);
}

TEST_F(PropertyTabsTest, DurationKindAlwaysMarksTheShowAndGatesTheTime) {
    addSlide()->Duration = sdEnterPressed;
    addSlide()->Duration = sdTimeElapsed;
    select({0, 1});
    auto* group = get<TMixedRadioGroup>("rgDuration");
    // Enter-pressed and time-elapsed differ, so no radio item is selected.
    EXPECT_EQ(group->ItemIndex(), -1);
    auto buttons = group->findChildren<QRadioButton*>();
    // Item 1 sets time-elapsed on both slides and enables the added time. Item 0 then sets
    // enter-pressed and disables it again.
    QTest::keyClick(buttons[1], Qt::Key_Space);
    EXPECT_EQ(slide(0)->Duration, sdTimeElapsed);
    EXPECT_TRUE(show.Modified);
    EXPECT_TRUE(get<QWidget>("seAdditional_Time")->isEnabled());
    QTest::keyClick(buttons[0], Qt::Key_Space);
    EXPECT_EQ(slide(1)->Duration, sdEnterPressed);
    EXPECT_FALSE(get<QWidget>("seAdditional_Time")->isEnabled());
}

TEST_F(PropertyTabsTest, AddedTimeAndBorderWidthAskForTheControlStates) {
    addAndSelect(2);
    // The spy starts after selection, so only the two typed edits count: each must ask for the
    // control states at least once.
    QSignalSpy states(&tabs, &TPropertyTabs::UpdateControlStatesRequested);
    typeInto("seAdditional_Time", QStringLiteral("1500"));
    EXPECT_EQ(slide(1)->Additional_Time, 1500);
    typeInto("seImageBorder", QStringLiteral("7"));
    EXPECT_EQ(slide(0)->BorderWidth, 7);
    EXPECT_GE(states.count(), 2);
    EXPECT_TRUE(show.Modified);
}

TEST_F(PropertyTabsTest, BackgroundAndBorderColoursComeFromTheColourDialog) {
    // The scope routes colour dialogs to the scripted service until it is destroyed at the end of
    // the test; each ExpectColor answers one request.
    TScriptedDialogService dialogs;
    TDialogServiceScope scope(dialogs);
    addSlide()->Background.Color = 0x0000FF;
    addSlide()->Background.Color = 0x00FF00;
    select({0, 1});
    // Two different background colours show as white in the panel.
    EXPECT_EQ(get<TColorPanel>("lbBackground")->Color(), clWhite);

    dialogs.ExpectColor(QColor(0x11, 0x22, 0x33));
    QTest::mouseClick(get<QWidget>("btnBackground"), Qt::LeftButton);
    ASSERT_EQ(dialogs.ColorRequests.size(), 1);
    // The dialog opens at the first slide's colour: stored 0x0000FF, which is QColor(255, 0, 0).
    EXPECT_EQ(dialogs.ColorRequests[0].Color, QColor(255, 0, 0)) << "starts at the first slide's colour";
    // The picked QColor(0x11, 0x22, 0x33) is stored with red in the low byte, as 0x332211, and
    // goes to both slides, the panel and the brush list.
    EXPECT_EQ(slide(0)->Background.Color, 0x332211);
    EXPECT_EQ(slide(1)->Background.Color, 0x332211);
    EXPECT_EQ(get<TColorPanel>("lbBackground")->Color(), 0x332211);
    EXPECT_EQ(get<QComboBox>("cbBrushStyle")->property("Color").toInt(), 0x332211);

    dialogs.ExpectColor(QColor(0, 0, 0x80));
    // Clicking the border colour panel opens the dialog like its button does, and QColor(0, 0,
    // 0x80) is stored as 0x800000.
    QTest::mouseClick(get<QWidget>("lbImageBorder"), Qt::LeftButton);
    EXPECT_EQ(slide(1)->BorderColor, 0x800000);
    // Done and an empty Unexpected confirm that both scripted answers were used and that no other
    // dialog was asked for.
    EXPECT_TRUE(dialogs.Done());
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
}

TEST_F(PropertyTabsTest, ACancelledColourDialogWritesTheFirstSlidesColour) {
    TScriptedDialogService dialogs;
    TDialogServiceScope scope(dialogs);
    addSlide()->BorderColor = 0x000080;
    select({0});
    // A cancelled dialog still writes the first slide's colour to every selected slide. With one
    // slide that is its own colour, so nothing changes.
    dialogs.ExpectCancel(TScriptedDialogService::TKind::Color);
    QTest::mouseClick(get<QWidget>("btnImageBorder"), Qt::LeftButton);
    EXPECT_EQ(slide(0)->BorderColor, 0x000080);
    EXPECT_FALSE(show.Modified) << "one slide: nothing changed";

    addSlide()->BorderColor = 0x00FF00;
    select({0, 1});
    dialogs.ExpectCancel(TScriptedDialogService::TKind::Color);
    QTest::mouseClick(get<QWidget>("btnImageBorder"), Qt::LeftButton);
    // With two slides, the cancel copies slide 0's 0x000080 over slide 1's 0x00FF00 and marks the
    // show.
    EXPECT_EQ(slide(1)->BorderColor, 0x000080);
    EXPECT_TRUE(show.Modified);
}

TEST_F(PropertyTabsTest, PlainControlsWriteEverySelectedSlide) {
    addAndSelect(2);
    // Each plain control writes to both slides. A check box press flips the value shown, so what a
    // slide ends with depends on its starting value.
    press("cbxPuzzle");
    press("cbxLoopBackgroundSound");
    press("cbxTiled");
    choose("cbPasses", QStringLiteral("Two Passes"));
    choose("cbDirection", QStringLiteral("Down Left"));
    choose("cbBrushStyle", QStringLiteral("Vertical"));
    typeInto("seBlockWidth", QStringLiteral("64"));
    typeInto("seForegroundSoundFadeTime", QStringLiteral("2000"));
    // Setting the colour by code must also write, just as a user's choice in the list does.
    get<TSTColorsCombo>("cbColorPass2")->SetColorSelected(0x00FFFF);
    for (int i = 0; i < 2; ++i) {
        const TSlide* s = slide(i);
        EXPECT_TRUE(s->Transition.Puzzle);
        EXPECT_TRUE(s->TrackB.Loop);
        EXPECT_FALSE(s->TrackA.Loop);
        EXPECT_FALSE(s->Background.Texture_Tiled) << "tiled at first, so the click unticked it";
        EXPECT_EQ(s->Transition.PassSetting, teTwoPasses);
        EXPECT_EQ(s->Transition.Direction, tedDownLeft);
        EXPECT_EQ(s->Background.Brush_Style, bsVertical);
        EXPECT_EQ(s->Transition.BlockWidth, 64);
        EXPECT_EQ(s->TrackA.FadeTime, 2000);
        EXPECT_EQ(s->Transition.Pass2SolidColor, 0x00FFFF);
    }
}

TEST_F(PropertyTabsTest, TimePickersWriteTheTimeOfDay) {
    addAndSelect(2);
    // A time picker writes only a time of day: the value stays below 1.0, so no date part is
    // added.
    get<QTimeEdit>("dtpDlyEndTime")->setTime(QTime(22, 45));
    EXPECT_EQ(TimeOf(slide(1)->Schedule.DlyEndTime), QTime(22, 45));
    EXPECT_LT(slide(1)->Schedule.DlyEndTime, 1.0);
    get<QTimeEdit>("dtpEndTime")->setTime(QTime(6, 0));
    EXPECT_EQ(TimeOf(slide(0)->Schedule.EndMoment), QTime(6, 0));
    // Setting the end time keeps the end moment's date, which on a fresh slide is 9999-12-31.
    EXPECT_EQ(DateOf(slide(0)->Schedule.EndMoment), QDate(9999, 12, 31));
}

TEST_F(PropertyTabsTest, StatusTextAndZoomFollowTheSingleSelection) {
    addSlide(QStringLiteral("/p/a.jpg"));
    addSlide()->Spacer = true;
    // The spy is attached before any selection, so it counts every ZoomAllowedChanged that select
    // causes.
    QSignalSpy zoom(&tabs, &TPropertyTabs::ZoomAllowedChanged);
    // A single spacer slide allows zoom and shows no status text. A single picture slide forbids
    // zoom and shows its file name.
    select({1});
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_TRUE(zoom.last().at(0).toBool());
    EXPECT_TRUE(tabs.StatusText().isEmpty());
    select({0});
    EXPECT_FALSE(zoom.last().at(0).toBool());
    EXPECT_EQ(tabs.StatusText(), QStringLiteral("/p/a.jpg"));
    // With several slides the status text is empty and no zoom signal is sent, so the count stays
    // at 2.
    select({0, 1});
    EXPECT_TRUE(tabs.StatusText().isEmpty());
    EXPECT_EQ(zoom.count(), 2) << "several slides leave Zoom as it was";
}

TEST_F(PropertyTabsTest, TheCaptionListHoldsTheSingleSlidesCaptions) {
    TSlide* s = addSlide();
    for (const char* text : {"Hello", "World"}) {
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = QStringList{QString::fromLatin1(text), QStringLiteral("again")};
        // Only the first caption, "Hello", is hidden; "World" stays visible.
        caption->Visible = text[0] == 'H' ? false : true;
        s->Captions.push_back(std::move(caption));
    }
    addSlide();
    select({0});
    auto* list = get<QComboBox>("cbCaptions");
    ASSERT_EQ(list->count(), 2);
    // A caption shows as its lines joined with a newline.
    EXPECT_EQ(list->itemText(1), QStringLiteral("World\nagain"));
    EXPECT_EQ(list->currentIndex(), 0);
    // The show box follows the current caption: unchecked for the hidden first one, and checked
    // once the second is current.
    EXPECT_EQ(get<QCheckBox>("cbxShow_Caption")->checkState(), Qt::Unchecked);
    list->setCurrentIndex(1);
    EXPECT_EQ(get<QCheckBox>("cbxShow_Caption")->checkState(), Qt::Checked);
    // Selecting two slides empties the caption list, since captions are listed only for a single
    // slide.
    select({0, 1});
    EXPECT_EQ(list->count(), 0);
}

TEST_F(PropertyTabsTest, AFreedShowLeavesThePagesEmpty) {
    auto other = std::make_unique<TSlideShow>();
    TSlide::AddToShow(std::make_unique<TSlide>(other.get()), *other, 0);
    // The tabs are moved to a show of their own, so the fixture's show is not involved.
    tabs.SetShow(other.get());
    tabs.SetSelection({0});
    // The show is destroyed while the tabs are still bound to it. The tabs are expected to drop
    // it, so that refreshing and pressing afterwards touch no freed slides.
    other.reset();
    // Refreshing with no show leaves every control mixed: cbxCenter is grayed.
    tabs.ImageListBoxClick();
    EXPECT_TRUE(get<TMixedCheckBox>("cbxCenter")->IsGrayed());
    press("cbxPuzzle"); // nothing to write to
    EXPECT_EQ(tabs.Show(), nullptr);
}

} // namespace
