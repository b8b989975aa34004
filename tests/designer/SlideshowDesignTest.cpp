/*
 * Tests of the slideshow design window. A fixture builds each window from start switches and a
 * services bundle that rests on settings files in a temporary folder. Each test then drives the
 * window through its click handlers, actions, tool buttons and sent events, and reads back enabled
 * states, texts, geometry, settings and the message log. Message boxes are answered from the
 * script kept by lvtest::messages(): a test queues the answers it expects, and the fixture checks
 * at the end that each one was used. CloseQuestionTest adds a modified, once-saved show to test
 * the question asked on closing.
 */
#include "designer/SlideshowDesign.h"
#include "DesignerTestWindow.h"
#include "designer/PropertyTabs.h"
#include "distribution/ExportForm.h"

#include "model/ImageList.h"
#include "model/SlideList.h"
#include "player/SlidePrep.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"
#include "widgets/FormMemory.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/ThemeIcon.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace {

// A window started with "/s" on settings of its own, on a 1024 x 768 screen.
class DesignFormTest : public testing::Test {
protected:
    // The message script is shared by every test in the process, so it is cleared before this
    // test's window can ask anything.
    DesignFormTest() {
        lvtest::messages().Reset();
        settings.RegWriteBool("PROCESS", "AuditQuery", true); // the audit offer was made long ago
    }
    // A nonzero count means the window asked fewer questions than the test queued answers for, so
    // a missing question fails the test too.
    ~DesignFormTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // Each window gets a fresh bundle. RunTip does nothing, so no tip window opens. ShowSplash
    // only counts its calls and notes whether the parent window was disabled at that moment, which
    // the splash test checks. The program folder is the temporary folder.
    TDesignerServices services(QSize screen = QSize(1024, 768)) {
        TDesignerServices s;
        s.Settings = settings;
        s.ScreenSize = screen;
        s.ProgramFolder = dir.path();
        s.RunTip = [](QWidget*, bool&) {};
        s.ShowSplash = [this](QWidget* parent) {
            ++splashes;
            splashOverDisabledWindow = parent && !parent->isEnabled();
        };
        return s;
    }

    // The new window is built before the unique_ptr assignment destroys any earlier one. The
    // default "/s" start keeps the splash from showing, as the splash test's cases show.
    TSlideshowDesignForm& open(const QStringList& parameters = {"/s"}) {
        form = std::make_unique<TSlideshowDesignForm>(parameters, services());
        return *form;
    }

    // Appends blank slides (no picture, no transition time) to the open show.
    void addSlides(int count) {
        // Each slide is inserted at index Count(), so it goes to the end of the show; three calls
        // on an empty show give slides 0, 1 and 2.
        for (int i = 0; i < count; ++i) {
            TSlideShow& show = *form->Show;
            TSlide::AddToShow(std::make_unique<TSlide>(&show), show, show.Slides().Count());
        }
    }
    // The index is not checked here; it must be below the show's slide count.
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }

    void select(std::initializer_list<int> indexes) { lvtest::selectSlides(*form, indexes); }

    // Widgets and actions are both looked up by object name. A name that is not found fails the
    // expectation and reads as disabled, so a misspelt name is reported instead of passing quietly
    // when disabled is wanted.
    bool enabled(const char* name) const {
        const QObject* object = form->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(object, nullptr) << name;
        if (const auto* widget = qobject_cast<const QWidget*>(object))
            return widget->isEnabled();
        if (const auto* action = qobject_cast<const QAction*>(object))
            return action->isEnabled();
        return false;
    }

    // Names of the list whose enabled state is not want.
    QStringList notInState(const QStringList& names, bool want) const {
        // An empty result means every name matched, so callers compare with an empty list and a
        // failure prints just the offending names.
        QStringList wrong;
        for (const QString& name : names) {
            if (enabled(name.toLatin1().constData()) != want)
                wrong.append(name);
        }
        return wrong;
    }

    // dir is declared before settings because members are built in declaration order and settings
    // takes its file paths from dir.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    // Declared last, so it is destroyed first: a window still open at the end is closed and can
    // write its settings while settings and the folder still exist.
    std::unique_ptr<TSlideshowDesignForm> form;
    int splashes = 0;
    bool splashOverDisabledWindow = false;
};

// Each row gives an object name, its text with the & mnemonic, and its shortcut in Qt's portable
// form; an empty shortcut means the action has none.
TEST_F(DesignFormTest, WindowCarriesEveryNamedCommandWithItsTextAndShortcut) {
    open();
    const struct {
        const char* name;
        const char* text;
        const char* shortcut;
    } items[] = {
        {"Open1", "&Open", "Ctrl+O"},
        {"Save1", "&Save", "Ctrl+S"},
        {"Close1", "&Close", "Ctrl+F4"},
        {"MoveUp1", "Move &Left", "Ctrl+L"},
        {"MoveDown1", "Move &Right", "Ctrl+R"},
        {"Delete1", "D&elete", "Del"},
        {"Duplicate1", "Dupli&cate", "Ctrl+D"},
        {"InsertBlank1", "Insert Blan&k", "Ctrl+K"},
        {"SelectAll1", "Select All", "Ctrl+A"},
        {"Cut1", "Cu&t", "Ctrl+X"},
        {"Copy1", "&Copy", "Ctrl+C"},
        {"Paste1", "&Paste", "Ctrl+V"},
        {"RunFromStart1", "Run the Show from the &Beginning", "Ctrl+B"},
        {"Duplicate2", "&Duplicate", ""},
        {"Delete2", "D&elete", ""},
        {"JPEGCompression2", "JPEG Quality", ""},
        {"AboutOrvanel1", "About Lumenvale", ""},
    };
    // ASSERT stops the test at the first missing action, because the next lines would dereference
    // a null pointer.
    for (const auto& item : items) {
        const auto* action = form->findChild<QAction*>(QLatin1String(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QLatin1String(item.text)) << item.name;
        EXPECT_EQ(action->shortcut().toString(), QLatin1String(item.shortcut)) << item.name;
    }
    // The Tag property holds a number read by the commands: 1 on both spacer commands and 120 on
    // mtsLarge.
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("InsertSpacer1"))->property("Tag").toInt(), 1);
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("mtsLarge"))->property("Tag").toInt(), 120);
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("btnInsertSpacer"))->property("Tag").toInt(), 1);
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("btnRunFromSelectedSlide"))->toolTip(),
              QStringLiteral("Run from Selected Slide"));

    // Page titles are read in tab order, so the order of the pages is checked as well as their
    // names.
    QStringList pages;
    for (int i = 0; i < form->PageControl1->count(); ++i)
        pages.append(form->PageControl1->tabText(i));
    EXPECT_EQ(pages, QStringList({"Transition", "Transition Pass 2", "Background", "Position and Caption",
                                  "Sound Track A", "Sound Track B", "Duration", "Schedule"}));
    EXPECT_EQ(form->PageControl1->width(), 247);
}

// The splash shows with no switch and with "/c". It does not show with "/s" in either case or with
// "-embedding". Whenever it shows, the window is disabled under it and enabled again afterwards.
TEST_F(DesignFormTest, TheSplashShowsUnlessTheStartSaysNot) {
    const struct {
        QStringList parameters;
        int splashes;
    } cases[] = {{{}, 1}, {{"/s"}, 0}, {{"/S"}, 0}, {{"-embedding"}, 0}, {{"/c"}, 1}};
    for (const auto& c : cases) {
        splashes = 0;
        open(c.parameters);
        EXPECT_EQ(splashes, c.splashes) << c.parameters.join(' ').toStdString();
        if (c.splashes) {
            EXPECT_TRUE(splashOverDisabledWindow) << "the window waits for the splash";
        }
        EXPECT_TRUE(form->isEnabled());
        // Each window is destroyed before the next case, so every case counts only its own splash.
        form.reset();
    }
}

// An empty list means every name in the window's command groups was found among its children.
TEST_F(DesignFormTest, EveryGroupMemberIsOnTheWindow) {
    open();
    EXPECT_EQ(form->UnresolvedGroupMembers(), QStringList());
}

// On an empty show even Save, Loop, Select All and Close are off. With three slides and none
// selected, the commands for the whole show turn on, the commands for single slides stay off, and
// the insert commands stay on. 0x3FFF is the low fourteen bits set.
TEST_F(DesignFormTest, NothingSelected) {
    open();
    EXPECT_EQ(notInState({"btnLoop", "btnSave", "RunFromStart1", "SelectAll1", "Close1"}, false),
              QStringList())
        << "an empty show";
    addSlides(3);
    select({});
    EXPECT_EQ(notInState({"btnLoop", "btnSave", "btnExport", "btnRunFromStart", "Save1", "SaveAs1", "Close1",
                          "Export1", "SelectAll1", "SelectAll2", "Loop1", "RunFromStart1"},
                         true),
              QStringList());
    EXPECT_EQ(notInState({"btnPreview", "btnDuplicate", "Duplicate1", "Duplicate2", "btnDelete", "Delete1",
                          "Caption1", "miApplyStyleSheet", "ReplaceImage1", "DeleteImage2",
                          "RefreshThumbnails1", "RunFromSelectedSlide1", "btnRunFromSelectedSlide",
                          "btnMoveUp", "MoveDown2", "JPEGCompression2"},
                         false),
              QStringList());
    EXPECT_EQ(notInState({"Edit1", "btnInsertBlank", "btnInsertSpacer", "btnAddSlide", "InsertSpacer2",
                          "Addslides1"},
                         true),
              QStringList());
    EXPECT_EQ(form->OptionMask(), 0x3FFFu) << "labels in the normal colour";
}

// With one picture slide selected, the slide commands turn on, the option mask becomes the slide's
// transition mask, and the status text shows its file name. Slide 0 cannot move left and slide 2
// cannot move right. A blank slide also loses the JPEG quality command and clears the status text.
TEST_F(DesignFormTest, OneSlideSelected) {
    open();
    addSlides(3);
    slide(1).FileName = QStringLiteral("/pictures/Beach.JPG");
    slide(1).Transition.TransitionNumber = 0;
    select({1});
    EXPECT_EQ(notInState({"btnPreview", "btnDuplicate", "Duplicate1", "Duplicate2", "btnDelete", "Delete2",
                          "ReplaceImage1", "ReplaceImage2", "DeleteImage1", "DeleteImage2", "btnMoveUp",
                          "btnMoveDown", "MoveUp1", "MoveUp2", "MoveDown1", "MoveDown2", "JPEGCompression2",
                          "RunFromSelectedSlide1", "btnRunFromSelectedSlide"},
                         true),
              QStringList());
    EXPECT_EQ(form->OptionMask(), slide(1).Transition.GetOptionMask());
    EXPECT_EQ(form->StatusText(), QStringLiteral("/pictures/Beach.JPG"));

    select({0});
    EXPECT_FALSE(enabled("btnMoveUp"));
    EXPECT_FALSE(enabled("MoveUp1"));
    EXPECT_TRUE(enabled("btnMoveDown"));
    EXPECT_FALSE(enabled("JPEGCompression2")) << "a blank slide";
    EXPECT_EQ(form->StatusText(), QString());
    select({2});
    EXPECT_FALSE(enabled("btnMoveDown"));
    EXPECT_FALSE(enabled("MoveDown2"));
}

// A spacer has no picture, so the picture commands turn off for it, but it can still be deleted. A
// normal slide gets them back.
TEST_F(DesignFormTest, ASpacerHasNoPictureCommands) {
    open();
    addSlides(2);
    slide(1).Spacer = true;
    select({1});
    EXPECT_EQ(notInState({"ReplaceImage1", "ReplaceImage2", "DeleteImage1", "DeleteImage2"}, false),
              QStringList());
    EXPECT_TRUE(enabled("btnDelete"));
    select({0});
    EXPECT_TRUE(enabled("ReplaceImage1"));
}

// Slides 0 and 2 are not adjacent. Preview, duplicate and the move commands need one slide and go
// off. Delete, copy, cut, refresh and the style sheet menu work on a group and stay on. The mask
// falls back to 0x3FFF.
TEST_F(DesignFormTest, SeveralSlidesSelected) {
    open();
    addSlides(4);
    select({0, 2});
    EXPECT_EQ(notInState({"btnPreview", "btnDuplicate", "Duplicate1", "btnMoveUp", "btnMoveDown", "MoveUp1"},
                         false),
              QStringList());
    EXPECT_EQ(notInState({"btnDelete", "Delete1", "Copy1", "Cut2", "RefreshThumbnails1", "pmApplyStyleSheet"},
                         true),
              QStringList());
    EXPECT_EQ(form->OptionMask(), 0x3FFFu);
}

// The case names count slides from 1 and the code from 0. Slides 2 and 5 play track A, slide 4
// plays track B, and slide 6 is a video clip. A selection can distribute a track only when it is
// one contiguous block that starts with a slide playing that track. For example, {1, 2, 4} has a
// gap and enables neither track, while {1, 2} starts on track A and enables A.
TEST_F(DesignFormTest, DistributeNeedsOneBlockStartingWithASound) {
    open();
    addSlides(6);
    slide(1).TrackA.Play_Sound = true;
    slide(3).TrackB.Play_Sound = true;
    slide(4).TrackA.Play_Sound = true;
    slide(5).FileName = QStringLiteral("/clips/run.avi");
    const struct {
        const char* name;
        std::initializer_list<int> selection;
        bool trackA, trackB;
    } cases[] = {
        {"slides 2, 3 and 5: 5 lies outside the block", {1, 2, 4}, false, false},
        {"slides 2 and 3", {1, 2}, true, false},
        {"slides 2, 3 and 4", {1, 2, 3}, true, false},
        {"slides 4 and 5: 5 plays track A itself", {3, 4}, false, true},
        {"slides 5 and 6: 6 is a video clip", {4, 5}, false, false},
        {"one slide", {1}, false, false},
        {"the first slide plays nothing", {0, 1}, false, false},
    };
    for (const auto& c : cases) {
        select(c.selection);
        // The Edit menu's handler runs before the menu items' states are read.
        form->Edit1Click();
        EXPECT_EQ(enabled("DistributeForeSound1"), c.trackA) << c.name;
        EXPECT_EQ(enabled("DistributeForeSound2"), c.trackA) << c.name;
        EXPECT_EQ(enabled("DistributeBackSound1"), c.trackB) << c.name;
        EXPECT_EQ(enabled("DistributeBackSound2"), c.trackB) << c.name;
    }
    select({1});
    form->Edit1Click();
    EXPECT_TRUE(enabled("SyncForeSound1"));
    EXPECT_FALSE(enabled("SyncBackSound2"));
    EXPECT_FALSE(enabled("Paste1")) << "an empty clipboard";
}

// With one slide selected, the Edit and Run menu handlers run first. Then the run, loop, window,
// help and exit commands on the menus and the tool bar must all be on.
TEST_F(DesignFormTest, TheMenuAndToolBarCommandsAreEnabled) {
    open();
    addSlides(3);
    select({1});
    form->Edit1Click();
    form->Run1Click();
    EXPECT_EQ(notInState({"VideoCenter1", "btnVideoCenter", "RunFromStart1", "btnRunFromStart",
                          "RunFromSelectedSlide1", "btnLoop", "Loop1", "HelpContents1", "btnHelp", "Exit1",
                          "btnWindow"},
                         true),
              QStringList());
}

// "&Export..." and "&Exit" share their letter: with Export disabled (an empty show) the keys a user
// types to leave still reach Exit, and the letter walks over the enabled items of every menu.
TEST_F(DesignFormTest, MenuLettersSharedBySeveralItemsReachTheEnabledOnes) {
    // The window is shown and activated so that the key events reach its menu bar. Waiting for
    // activation keeps Alt+F from being lost on a window that has no focus yet.
    open();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_FALSE(form->findChild<QAction*>(QStringLiteral("Export1"))->isEnabled());
    QSignalSpy exits(form->findChild<QAction*>(QStringLiteral("Exit1")), &QAction::triggered);
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    auto* file = form->findChild<QMenu*>(QStringLiteral("File1"));
    ASSERT_TRUE(lvtest::waitFor([file] { return file->isVisible(); }, 5000)) << "Alt+F opens the File menu";
    // Export is disabled, so the first E skips it and lands on Exit. A second E lands on Exit
    // again, and Return then triggers it exactly once.
    QTest::keyClick(file, Qt::Key_E);
    ASSERT_NE(file->activeAction(), nullptr);
    EXPECT_EQ(file->activeAction()->objectName(), QStringLiteral("Exit1"));
    QTest::keyClick(file, Qt::Key_E);
    QTest::keyClick(file, Qt::Key_Return);
    EXPECT_EQ(exits.size(), 1);

    // The grid's popup: "Insert &Spacer" and the submenu "Apply &Style Sheet..." share their
    // letter.
    open();
    // A fresh window with two slides and slide 0 selected, so Insert Spacer is on in the grid's
    // popup.
    addSlides(2);
    select({0});
    form->EditPopup->popup(QPoint(100, 100));
    ASSERT_TRUE(lvtest::waitFor([this] { return form->EditPopup->isVisible(); }, 5000));
    QStringList walked;
    // Three presses of S go from Insert Spacer to the style sheet submenu and back to Insert
    // Spacer, which shows that the letter cycles between the items and does not open the submenu.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(form->EditPopup, Qt::Key_S);
        // A submenu's item goes by the submenu's name.
        const QAction* item = form->EditPopup->activeAction();
        // "-" records a press that left no item highlighted.
        walked << (!item          ? QStringLiteral("-")
                   : item->menu() ? item->menu()->objectName()
                                  : item->objectName());
        EXPECT_FALSE(item && item->menu() && item->menu()->isVisible()) << "a submenu is only highlighted";
    }
    EXPECT_EQ(walked, QStringList({"InsertSpacer2", "pmApplyStyleSheet", "InsertSpacer2"}));
    // The popup is hidden so it does not stay open when the fixture destroys the window.
    form->EditPopup->hide();
}

// The show's flags are set directly, so UpdateControlStates must run before the texts change.
// Saved and modified blocks Video Center and asks for the show to be closed before burning a CD.
// Saved and not modified frees Video Center but not the CD text. Unsaved gives the normal CD text.
TEST_F(DesignFormTest, VideoCenterAndCdTextsSayWhyTheyAreBlocked) {
    open();
    addSlides(1);
    form->Show->Saved = true;
    form->Show->Modified = true;
    form->UpdateControlStates();
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("VideoCenter1"))->text(),
              QStringLiteral("Video Center Unvailable"));
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("btnCDCompilation"))->toolTip(),
              QStringLiteral("Close this show to burn a CD"));
    form->Show->Modified = false;
    form->UpdateControlStates();
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("btnVideoCenter"))->toolTip(),
              QStringLiteral("Video Center"));
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("CDCompilation1"))->text(),
              QStringLiteral("CD Compilation Unavailable"));
    form->Show->Saved = false;
    form->UpdateControlStates();
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("CDCompilation1"))->text(),
              QStringLiteral("&Burn a CD Compilation"));
}

// Each side is the smaller of the design size 760 x 543 and the screen side less 10. For example,
// 700 x 500 gives 690 x 490, and 769 x 600 gives 759 by min(543, 590) = 543. At 770 x 553 the
// design size just fits.
TEST_F(DesignFormTest, WindowFitsTheScreenLessTenPixels) {
    const struct {
        QSize screen;
        QSize expected;
    } cases[] = {
        {{1024, 768}, {760, 543}},
        {{700, 500}, {690, 490}},
        {{769, 600}, {759, 543}},
        {{770, 553}, {760, 543}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TSlideshowDesignForm::LimitToScreen(QSize(760, 543), c.screen), c.expected)
            << c.screen.width();
        // No place remembered from the last case.
        settings.RegWriteBinary(QStringLiteral("designer_tests\\SlideshowDesignForm"),
                                QStringLiteral("Bounds"), {});
        TSlideshowDesignForm window({"/s"}, services(c.screen));
        EXPECT_EQ(window.size(), c.expected) << c.screen.width() << " x " << c.screen.height();
    }
}

// A stored place of 1500 x 1200 at (30, 40) on a 1024 x 768 screen is cut to 1014 x 758 and moved
// to (10, 10), so that it lies on the screen.
TEST_F(DesignFormTest, RememberedPlaceIsKeptButNotItsOversize) {
    const QString key = QStringLiteral("designer_tests\\SlideshowDesignForm");
    settings.RegWriteBinary(key, QStringLiteral("Bounds"),
                            TFormMemory::EncodeBounds(QRect(30, 40, 1500, 1200)));
    {
        TSlideshowDesignForm window({"/s"}, services(QSize(1024, 768)));
        // Shrunk to the screen less 10 pixels, and moved back onto the screen.
        EXPECT_EQ(window.geometry(), QRect(10, 10, 1014, 758));
        // A place that fits is stored unchanged when the window is destroyed at the closing brace,
        // and the next window takes it back as it is.
        window.setGeometry(50, 60, 700, 500);
    }
    EXPECT_EQ(TFormMemory::DecodeBounds(*settings.RegReadBinary(key, QStringLiteral("Bounds"))),
              QRect(50, 60, 700, 500));
    TSlideshowDesignForm again({"/s"}, services(QSize(1024, 768)));
    EXPECT_EQ(again.geometry(), QRect(50, 60, 700, 500));
}

// The title uses only the file name, not its folder. "[*]" is the place where Qt puts the modified
// mark.
TEST_F(DesignFormTest, CaptionNamesTheShowFile) {
    open();
    form->Show->FileName = QStringLiteral("/home/ann/Shows/Trip.sho");
    form->UpdateCaption();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Trip.sho[*] - Lumenvale"));
}

// Every tool button shows the theme icon named for its command; the fallback theme that setup
// installs has each of them, so a desktop without a theme shows them too.
TEST_F(DesignFormTest, ToolButtonsShowIconsOfTheirCommands) {
    open();
    EXPECT_EQ(QIcon::fallbackThemeName(), QLatin1String(FallbackIconTheme));
    std::set<QString> names;
    for (const auto& b : TSlideshowDesignForm::ToolButtons()) {
        const auto* button = form->findChild<QToolButton*>(QLatin1String(b.Name));
        ASSERT_NE(button, nullptr) << b.Name;
        EXPECT_TRUE(QIcon::hasThemeIcon(QLatin1String(b.Icon))) << b.Icon << " is in no installed theme";
        EXPECT_EQ(button->icon().name(), QLatin1String(b.Icon)) << b.Name;
        EXPECT_FALSE(button->icon().pixmap(22, 22).isNull()) << b.Name;
        EXPECT_EQ(button->toolTip(), QLatin1String(b.Hint));
        names.insert(button->icon().name());
    }
    EXPECT_EQ(names.size(), TSlideshowDesignForm::ToolButtons().size()) << "two commands share an icon";
}

// The 171 effects drop down 16 rows high, not at the screen's height.
TEST_F(DesignFormTest, TheEffectListOpensSixteenRowsHigh) {
    open();
    form->show();
    auto* effects = form->PageControl1->findChild<QComboBox*>(QStringLiteral("cbTransition"));
    ASSERT_GT(effects->count(), 170);
    effects->showPopup();
    QApplication::processEvents();
    const int row = effects->view()->sizeHintForRow(0);
    EXPECT_LE(effects->view()->window()->height(), 17 * row + 16);
    EXPECT_GE(effects->view()->height(), 15 * row);
    effects->hidePopup();
}

// The title's star follows the show's unsaved changes.
TEST_F(DesignFormTest, TheTitleMarksUnsavedChanges) {
    open();
    form->Show->FileName = QStringLiteral("/home/ann/Shows/Trip.sho");
    addSlides(2);
    form->Show->Modified = false;
    form->UpdateCaption();
    EXPECT_FALSE(form->isWindowModified());
    form->findChild<QToolButton*>(QStringLiteral("btnLoop"))->click();
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_TRUE(form->isWindowModified());
    form->Show->Modified = false;
    form->UpdateControlStates();
    EXPECT_FALSE(form->isWindowModified());
    form->findChild<QAction*>(QStringLiteral("ShowCursor1"))->trigger();
    EXPECT_TRUE(form->isWindowModified());
}

// A modified show of two slides, saved before as show.sho.
class CloseQuestionTest : public DesignFormTest {
protected:
    // Saved is true, so closing with Yes writes straight to show.sho with no file dialog. Checking
    // btnWindow sets the run mode that closing writes to PLAY_IN_WINDOW.
    void SetUp() override {
        open();
        addSlides(2);
        form->Show->FileName = dir.filePath(QStringLiteral("show.sho"));
        form->Show->Saved = true;
        form->Show->Modified = true;
        form->show();
        form->findChild<QToolButton*>(QStringLiteral("btnWindow"))->setChecked(true);
    }
    bool playInWindowStored() const { return settings.RegReadBool("PROCESS", "PLAY_IN_WINDOW", false); }
};

TEST_F(CloseQuestionTest, TheThreeAnswers) {
    const struct {
        TModalResult answer;
        bool closes;
        bool saved;
    } cases[] = {{mrYes, true, true}, {mrNo, true, false}, {mrCancel, false, false}};
    // SetUp is run again for each case, so every answer gets a fresh window. The file is removed
    // first, so its existence after the close shows whether Yes saved it.
    for (const auto& c : cases) {
        SetUp();
        QFile::remove(form->Show->FileName);
        const QString file = form->Show->FileName;
        QSignalSpy closed(form.get(), &TSlideshowDesignForm::Closed);
        lvtest::messages().Expect(QStringLiteral("Confirm"), c.answer);
        EXPECT_EQ(form->close(), c.closes) << c.answer;
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0) << c.answer;
        EXPECT_EQ(QFileInfo::exists(file), c.saved) << c.answer;
        // A window that closes also frees its show and leaves Show null; after Cancel both remain.
        EXPECT_EQ(form->Show == nullptr, c.closes) << "the show is freed on closing";
        EXPECT_TRUE(playInWindowStored()) << "written whatever the answer: " << c.answer;
        // The first message shown is the save question with its three buttons, whatever the answer
        // was.
        ASSERT_FALSE(lvtest::messages().Shown().isEmpty());
        EXPECT_EQ(lvtest::messages().Shown()[0].Text,
                  QStringLiteral("Do you want to save your slideshow changes?"));
        EXPECT_EQ(lvtest::messages().Shown()[0].Buttons, QList<TMsgDlgBtn>({mbYes, mbNo, mbCancel}));
        // Cleared so the next case's message list starts empty and no answer is left over for the
        // destructor's check.
        lvtest::messages().Reset();
    }
}

// Saving on close writes a file that a new TSlideShow can load back with both slides.
TEST_F(CloseQuestionTest, ASavedFileLoadsBack) {
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrYes);
    const QString file = form->Show->FileName;
    ASSERT_TRUE(form->close());
    TSlideShow show;
    ASSERT_TRUE(show.LoadFromFile(file));
    EXPECT_EQ(show.Slides().Count(), 2);
}

// The folder does not exist, so the write fails. The window shows the write error after the
// question, stays open and keeps its show.
TEST_F(CloseQuestionTest, AFailedSaveKeepsTheWindowOpen) {
    form->Show->FileName = dir.filePath(QStringLiteral("no-such-folder/show.sho"));
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrYes);
    EXPECT_FALSE(form->close());
    EXPECT_NE(form->Show, nullptr);
    EXPECT_EQ(lvtest::messages().Shown().size(), 2) << "the question, then the writer's error";
}

// A new window whose show was never saved: Yes opens a save dialog first. Cancelling that dialog
// keeps the window open. The dialog is offered the show's folder and its file name without the
// extension.
TEST_F(CloseQuestionTest, ANeverSavedShowAsksForAName) {
    form.reset();
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, services());
    addSlides(1);
    form->Show->FileName = dir.filePath(QStringLiteral("SlideShow7.sho"));
    // The scope installs the scripted dialogs for the rest of the test; Unexpected collects any
    // dialog that was not scripted.
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);

    dialogs.ExpectCancel(TScriptedDialogService::TKind::SaveFile);
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrYes);
    EXPECT_FALSE(form->close()) << "no name given: the window stays";
    const QString answer = dir.filePath(QStringLiteral("Named.sho"));
    dialogs.ExpectSaveFile(answer);
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrYes);
    EXPECT_TRUE(form->close());
    ASSERT_EQ(dialogs.FileRequests.size(), 2);
    for (const TFileDialogRequest& request : dialogs.FileRequests) {
        EXPECT_EQ(request.Folder, dir.path());
        EXPECT_EQ(request.FileName, QStringLiteral("SlideShow7"));
    }
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(answer));
}

// A show without slides closes without a question even when it is marked modified, and so does an
// unmodified show with slides.
TEST_F(DesignFormTest, NothingToSaveAsksNothing) {
    open();
    form->Show->Modified = true;
    EXPECT_TRUE(form->close()) << "a show without slides";
    open();
    addSlides(1);
    form->Show->Modified = false;
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// The dropped path does not exist. The drag is accepted because it carries file URLs, and the drop
// then reports the failure in one OK box with the program's caption, adding no slide.
TEST_F(DesignFormTest, ADroppedFileThatCannotBeReadIsReported) {
    open();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/pictures/a.jpg"))});
    form->show();
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "a list of files is taken";
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Buttons, QList<TMsgDlgBtn>({mbOK}));
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Lumenvale"));
    EXPECT_EQ(form->Show->Slides().Count(), 0);
}

// A show file of three blank slides that each stay 30 ms.
QString writeShortShow(const QString& path) {
    TSlideShow show;
    lvtest::appendBlankSlides(show, 3, 30);
    EXPECT_TRUE(WriteShowFile(show, path, false, TShowScreen::Current()).Ok());
    return path;
}

// "/R" plays the show once and never shows the window. The state callback records each slide as it
// is shown, and 0, 1, 2 means each slide once, in order, from the first. closed.wait runs the
// event loop, where the window closes itself; the run mode written before the start is still set
// afterwards.
TEST_F(DesignFormTest, RunAndClosePlaysOnceAndClosesUnseen) {
    const QString file = writeShortShow(dir.filePath(QStringLiteral("run.sho")));
    QList<int> shown;
    TPlayerServices player;
    player.OnStateChanged = [&](TPlayerState state, int index, std::int64_t) {
        if (state == TPlayerState::Showing)
            shown.append(index);
    };
    auto s = services();
    s.Player = &player;
    s.Settings.RegWriteBool("PROCESS", "PLAY_IN_WINDOW", true);
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/R", file}, s);
    EXPECT_EQ(shown, QList<int>({0, 1, 2})) << "once from the first slide, no loop";
    EXPECT_FALSE(form->ShowAtStart());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ExitCode(), 0);
    QSignalSpy closed(form.get(), &TSlideshowDesignForm::Closed);
    EXPECT_TRUE(closed.wait(5000)) << "the window closes itself";
    EXPECT_TRUE(settings.RegReadBool("PROCESS", "PLAY_IN_WINDOW", false)) << "the run mode is kept";
}

// "/c" with a file plays the show first and then opens the designer on it. The show is loaded with
// its three slides and unmodified, and the title names the file.
TEST_F(DesignFormTest, RunAfterLoadPlaysThenShowsTheShow) {
    const QString file = writeShortShow(dir.filePath(QStringLiteral("run.sho")));
    QList<int> shown;
    TPlayerServices player;
    player.OnStateChanged = [&](TPlayerState state, int index, std::int64_t) {
        if (state == TPlayerState::Showing)
            shown.append(index);
    };
    auto s = services();
    s.Player = &player;
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/c", "/s", file}, s);
    EXPECT_EQ(shown, QList<int>({0, 1, 2}));
    EXPECT_TRUE(form->ShowAtStart());
    EXPECT_EQ(form->Show->Slides().Count(), 3);
    EXPECT_FALSE(form->Show->Modified);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("run.sho[*] - Lumenvale"));
}

// The close is requested from inside the player's callback while slide 0 is on screen. It is
// refused, and Closed arrives later through the event loop.
TEST_F(DesignFormTest, ClosingWhileTheShowPlaysWaitsForThePlayer) {
    const QString file = writeShortShow(dir.filePath(QStringLiteral("run.sho")));
    TPlayerServices player;
    // Starts true, so if the callback never runs the first expectation fails.
    bool closedDuringPlay = true;
    player.OnStateChanged = [&](TPlayerState state, int index, std::int64_t) {
        if (state == TPlayerState::Showing && index == 0)
            closedDuringPlay = form->close();
    };
    auto s = services();
    s.Player = &player;
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s", file}, s);
    QSignalSpy closed(form.get(), &TSlideshowDesignForm::Closed);
    form->RunFromStart1Click();
    EXPECT_FALSE(closedDuringPlay) << "the show on screen stays";
    EXPECT_NE(form->Show, nullptr);
    EXPECT_TRUE(closed.wait(5000)) << "the close follows the end of the show";
    EXPECT_EQ(form->Show, nullptr);
}

// Each broken input is tried with "/c" and with the unattended "/r". Both give exactly one loader
// message and an empty show. "/r" ends with exit code 1 and never shows the window, while "/c"
// exits with 0 and shows it.
TEST_F(DesignFormTest, AShowThatDoesNotLoadLeavesAnEmptyDesigner) {
    lvtest::writeFile(dir.filePath(QStringLiteral("damaged.sho")), "Lumenvale 8.4\x01\x02");
    QDir().mkpath(dir.filePath(QStringLiteral("folder.sho")));
    const struct {
        const char* name;
        QString file;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.sho"))},
        {"damaged", dir.filePath(QStringLiteral("damaged.sho"))},
        {"not a file", dir.filePath(QStringLiteral("folder.sho"))},
        {"not a show", lvtest::writeFile(dir.filePath(QStringLiteral("text.sho")), "hello")},
    };
    for (const auto& c : cases) {
        for (const char* run : {"/c", "/r"}) {
            // Cleared for each run so the count is only this window's loader message.
            lvtest::messages().Reset();
            TSlideshowDesignForm window({"/s", run, c.file}, services());
            EXPECT_EQ(lvtest::messages().Shown().size(), 1)
                << c.name << " " << run << ": the loader's message";
            EXPECT_EQ(window.Show->Slides().Count(), 0) << c.name;
            const bool unattended = QLatin1String(run) == QLatin1String("/r");
            EXPECT_EQ(window.ExitCode(), unattended ? 1 : 0) << c.name << " " << run;
            EXPECT_EQ(window.ShowAtStart(), !unattended) << c.name << " " << run;
        }
    }
}

// With PLAY_IN_WINDOW on, showing the window checks btnWindow and Window1 and clears FullScreen1.
// Choosing Full Screen unchecks the button, and the close writes false. The read passes true as
// its default, so a false result must come from that write.
TEST_F(DesignFormTest, ShowingReadsTheRunMode) {
    settings.RegWriteBool("PROCESS", "PLAY_IN_WINDOW", true);
    open();
    form->show();
    EXPECT_TRUE(form->findChild<QToolButton*>(QStringLiteral("btnWindow"))->isChecked());
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("Window1"))->isChecked());
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("FullScreen1"))->isChecked());
    form->findChild<QAction*>(QStringLiteral("FullScreen1"))->trigger();
    EXPECT_FALSE(form->findChild<QToolButton*>(QStringLiteral("btnWindow"))->isChecked());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(settings.RegReadBool("PROCESS", "PLAY_IN_WINDOW", true));
}

// The Loop button sets the show's Loop and marks it modified. The Run menu handler runs before the
// Loop1 check mark is read. Triggering Loop1 turns looping off and unchecks the button, so the two
// follow each other both ways.
TEST_F(DesignFormTest, LoopButtonAndMenuItemFollowEachOther) {
    open();
    addSlides(1);
    form->Show->Modified = false;
    auto* button = form->findChild<QToolButton*>(QStringLiteral("btnLoop"));
    button->click();
    EXPECT_TRUE(form->Show->Loop);
    EXPECT_TRUE(form->Show->Modified);
    form->Run1Click();
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("Loop1"))->isChecked());
    form->findChild<QAction*>(QStringLiteral("Loop1"))->trigger();
    EXPECT_FALSE(form->Show->Loop);
    EXPECT_FALSE(button->isChecked());
    // Leaves the show unmodified when the fixture destroys the window.
    form->Show->Modified = false;
}

TEST_F(DesignFormTest, AnOpenedShowShowsItsThumbnailsInTheGrid) {
    // Two slides whose stored thumbnails are plain red and plain blue.
    const QString file = dir.filePath(QStringLiteral("colours.sho"));
    {
        // The show has its own image list, and each slide keeps the index returned by
        // AddThumbnail. Both slides name the same picture path, which is never created, so the
        // grid can only draw the stored thumbnails.
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
            QImage thumbnail(60, 60, QImage::Format_RGB32);
            thumbnail.fill(colour);
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = dir.filePath(QStringLiteral("picture.jpg"));
            slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(thumbnail));
            TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        }
        ASSERT_TRUE(WriteShowFile(show, file, false, TShowScreen::Current()).Ok());
    }
    open({"/s", file});
    ASSERT_EQ(form->ImageListBox->Items().Count(), 2);
    form->show();
    const QImage grid = form->ImageListBox->viewport()->grab().toImage();
    // Scans a grid cell for one pixel of the colour. The mask compares only red, green and blue,
    // and valid() skips any part of a cell that lies outside the grabbed image.
    const auto cellHas = [&](int index, QRgb colour) {
        const QRect cell = form->ImageListBox->CellRect(form->ImageListBox->CellOfItem(index).X,
                                                        form->ImageListBox->CellOfItem(index).Y);
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (grid.valid(x, y) && (grid.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(cellHas(0, qRgb(255, 0, 0))) << "the first cell shows the red thumbnail";
    EXPECT_TRUE(cellHas(1, qRgb(0, 0, 255))) << "the second cell shows the blue thumbnail";
    EXPECT_FALSE(cellHas(0, qRgb(0, 0, 255)));
}

// A thumbnail size of 90 gives a column width of 106, and the grid's default column width follows
// it. The show is marked unmodified again at the end.
TEST_F(DesignFormTest, GridShowsTheShowsSlidesAtThumbnailSize) {
    open();
    addSlides(12);
    form->Show->ThumbnailSize = 90;
    form->LayoutThumbnailGrid();
    EXPECT_EQ(form->ColumnWidth, 106);
    EXPECT_EQ(form->ImageListBox->DefaultColWidth(), 106);
    EXPECT_EQ(form->ImageListBox->Items().Count(), 12) << "the grid's items are the show's slides";
    form->Show->Modified = false;
}

} // namespace

namespace {

// Triggers a command and reports the modal window it opened, closing that window unanswered.
template <typename Command> QString modalWindowOpenedBy(Command command) {
    // The timer is queued before the command runs. When the command opens a modal dialog, the
    // dialog's own event loop runs the lambda, which records the dialog's class and closes it so
    // that the command can return. If no modal window opens, opened is still empty when the
    // command returns.
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = QLatin1String(modal->metaObject()->className());
            modal->close();
        }
    });
    command();
    return opened;
}

} // namespace

// With two slides, UpdateControlStates turns Export on. The menu item and the tool button must
// both open TExportForm, and neither may change the show.
TEST_F(DesignFormTest, ExportOpensTheExportDialogForTheOpenShow) {
    open();
    addSlides(2);
    form->UpdateControlStates();
    auto* menuItem = form->findChild<QAction*>(QStringLiteral("Export1"));
    auto* button = form->findChild<QToolButton*>(QStringLiteral("btnExport"));
    ASSERT_TRUE(menuItem->isEnabled());
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(modalWindowOpenedBy([&] { menuItem->trigger(); }), QStringLiteral("TExportForm"));
    EXPECT_EQ(modalWindowOpenedBy([&] { button->click(); }), QStringLiteral("TExportForm"));
    EXPECT_EQ(form->Show->Slides().Count(), 2) << "the show is untouched";
}
