// The main window's run commands with the player for real (on a fake clock): where the
// selection goes after a run, the one-time audit offer, "Show Me", the style sheet launcher, the
// launchers of the dialogs (the Video Center's minimising the main window), and the window as the
// automation server drives it.

#include "DesignerTestWindow.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideShowOLE.h"
#include "designer/SlideshowDesign.h"
#include "designer/StyleSheetForm.h"

#include "model/SlideList.h"
#include "model/StyleSheet.h"
#include "player/SlidePrep.h"
#include "showfile/ShowFile.h"
#include "support/FakePlayerClock.h"
#include "support/TestSupport.h"
#include "widgets/ListDrawGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Scans the top-level widgets and returns the first player window whose state is not Closed, or
// nullptr; the Esc timers look the window up this way because the run, not the test, creates it.
TSlidePrepForm* currentPlayer() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TSlidePrepForm*>(widget); form && form->State() != TPlayerState::Closed)
            return form;
    return nullptr;
}

class RunCommandsTest : public testing::Test {
protected:
    // Resets the message fake, wires the fake clock and the test's settings into the player
    // services, and installs a default handler that records each slide index as it starts showing.
    // When that index equals escOn, the handler schedules Esc one clock tick later.
    RunCommandsTest() {
        lvtest::messages().Reset();
        settings.RegWriteBool("PROCESS", "AuditQuery", true); // the audit offer was made long ago
        player.Clock = &clock;
        player.Settings = &settings;
        player.OnStateChanged = [this](TPlayerState state, int index, std::int64_t) {
            // Only Showing counts, so each appearance of a slide adds exactly one entry to shown.
            if (state != TPlayerState::Showing)
                return;
            shown.append(index);
            // Esc a moment after the slide came, from the clock, never inside the player's own call.
            if (index == escOn)
                clock.After(1, [] {
                    // By the time the tick fires the player may already have closed; then no
                    // window is found and no key is pressed.
                    if (TSlidePrepForm* form = currentPlayer())
                        QTest::keyClick(form, Qt::Key_Escape);
                });
        };
    }
    // Every answer queued with Expect must have been taken by a message, so a test that queues an
    // answer for a question never asked fails here.
    ~RunCommandsTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // Quiet designer services over the test's settings and temp dir, with the fixture's player.
    // Demonstrations are recorded instead of shown, keeping the slide and style sheet as pointers
    // so tests compare identities rather than contents.
    TDesignerServices services() {
        TDesignerServices s = lvtest::quietDesignerServices(settings, dir.path());
        s.Player = &player;
        s.DemonstrateSlide = [this](const TSlide& slide, const TStyleSheet& styleSheet, const QString& name) {
            demonstrated.append({&slide, &styleSheet, name});
        };
        return s;
    }

    // Assigning the new form destroys any form that was open before, after the new one has been
    // constructed.
    TSlideshowDesignForm& open(const QStringList& parameters = {"/s"}) {
        form = std::make_unique<TSlideshowDesignForm>(parameters, services());
        return *form;
    }

    // Appends blank slides of 10 s each to the open show.
    void addSlides(int count) {
        // The slides go straight into the model, so the form is then told of the change through
        // ImageListBoxChange.
        lvtest::appendBlankSlides(*form->Show, count, 10000);
        form->ImageListBoxChange();
    }
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }

    void select(std::initializer_list<int> indexes) { lvtest::selectSlides(*form, indexes); }
    // Walks every slide index in order, so the list comes back ascending, e.g. {6} or {2, 4}.
    QList<int> selection() const {
        QList<int> selected;
        for (int i = 0; i < form->Show->Slides().Count(); ++i)
            if (form->ImageListBox->IsSelected(i))
                selected.append(i);
        return selected;
    }

    // Finds a child by object name, whether it is a widget or an action. A missing name records a
    // failure through EXPECT_NE and still returns false, so the test fails instead of
    // dereferencing null; any other QObject kind also gives false.
    bool enabled(const char* name) const {
        const QObject* object = form->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(object, nullptr) << name;
        if (const auto* widget = qobject_cast<const QWidget*>(object))
            return widget->isEnabled();
        if (const auto* action = qobject_cast<const QAction*>(object))
            return action->isEnabled();
        return false;
    }

    // A show file of three slides of 10 s each, looping.
    QString writeLoopingShow(const QString& name) {
        // The show is built apart from the open form and written into the temp dir. A failed write
        // is recorded, but the path is returned anyway.
        TSlideShow show;
        lvtest::appendBlankSlides(show, 3, 10000);
        show.Loop = true;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteShowFile(show, path, false, TShowScreen::Current()).Ok());
        return path;
    }

    // One recorded DemonstrateSlide call.
    struct Demonstration {
        const TSlide* slide;
        const TStyleSheet* styleSheet;
        QString name;
    };

    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    FakePlayerClock clock;
    TPlayerServices player;
    QList<int> shown;
    // Index of the slide whose showing triggers Esc; -1 matches no index, so a run ends by itself.
    int escOn = -1;
    QList<Demonstration> demonstrated;
    // Null until open() or a test constructs the form; tests that loop reset it between rounds.
    std::unique_ptr<TSlideshowDesignForm> form;
};

// ---- Running and the selection ----

TEST_F(RunCommandsTest, RunFromTheSelectedSlideSelectsTheSlideItWasStoppedOn) {
    // From slide 3 of 8, with Esc on slide 6: slides 3, 4, 5, 6 show, and the selection collapses
    // to the slide that was on screen.
    open();
    addSlides(8);
    select({3});
    escOn = 6;
    form->findChild<QAbstractButton*>(QStringLiteral("btnRunFromSelectedSlide"))->click();
    EXPECT_EQ(shown, QList<int>({3, 4, 5, 6}));
    EXPECT_EQ(selection(), QList<int>({6})) << "only the slide on screen at Esc";
    EXPECT_EQ(form->PageControl1->Selection(), QList<int>({6})) << "the pages show it";
}

// With no escOn, the non-looping show of five slides runs from the first selected slide (2) to its
// end at 4, and the selection is untouched.
TEST_F(RunCommandsTest, AShowThatEndsByItselfLeavesTheSelection) {
    open();
    addSlides(5);
    select({2, 4});
    form->findChild<QAction*>(QStringLiteral("RunFromSelectedSlide1"))->trigger();
    EXPECT_EQ(shown, QList<int>({2, 3, 4}));
    EXPECT_EQ(selection(), QList<int>({2, 4}));
}

// Starting from the beginning ignores the selection; with three looping slides, the second showing
// of slide 1 is stopped, giving 0, 1, 2, 0, 1.
TEST_F(RunCommandsTest, RunFromTheStartFollowsTheShowsLoop) {
    open();
    addSlides(3);
    form->Show->Loop = true;
    select({1});
    // The second time round slide 1 is stopped: the run looped.
    int seen = 0;
    // Replaces the fixture's handler so that Esc depends on a count of showings rather than on
    // escOn.
    player.OnStateChanged = [&](TPlayerState state, int index, std::int64_t) {
        if (state != TPlayerState::Showing)
            return;
        shown.append(index);
        if (index == 1 && ++seen == 2)
            clock.After(1, [] { QTest::keyClick(currentPlayer(), Qt::Key_Escape); });
    };
    form->findChild<QAction*>(QStringLiteral("RunFromStart1"))->trigger();
    EXPECT_EQ(shown, QList<int>({0, 1, 2, 0, 1}));
    EXPECT_EQ(selection(), QList<int>({1}));
}

// ---- The audit offer ----

TEST_F(RunCommandsTest, TheAuditIsOfferedOnceForAUserWhateverTheAnswer) {
    // Each round clears the AuditQuery flag first, so both answers are tried by a user who was
    // never asked.
    for (const TModalResult answer : {mrYes, mrNo}) {
        settings.RegWriteBool("PROCESS", "AuditQuery", false);
        open();
        addSlides(1);
        // The reset comes after open() and addSlides(), so Shown holds only what the run itself
        // asks.
        lvtest::messages().Reset();
        lvtest::messages().Expect(QStringLiteral("Display Audit?"), answer);
        form->RunFromStart1Click();
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        const TMessageRequest& offer = lvtest::messages().Shown()[0];
        EXPECT_EQ(offer.Text,
                  QStringLiteral("Would you like to see the audit of your show's run?\rIn the future, "
                                 "you can view the audit from the \"Display Audit Results\" command "
                                 "on the Run menu."));
        EXPECT_EQ(offer.Buttons, QList<TMsgDlgBtn>({mbYes, mbNo}));
        // The flag is written whatever the answer, and it is what stops the offer from coming
        // again.
        EXPECT_TRUE(settings.RegReadBool("PROCESS", "AuditQuery", false));

        // A second run on the same form asks nothing; the fresh form below reads the flag back
        // from the settings.
        form->RunFromStart1Click();
        EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "no second offer";
        form.reset();
        open();
        addSlides(1);
        form->RunFromStart1Click();
        EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "nor in a later start";
        form.reset();
    }
}

// A run after which the designer does not stay on screen asks nothing: the "/r" start ends unseen,
// and an automation client's run belongs to the client. The offer waits for the first run the
// user watches from the designer.
TEST_F(RunCommandsTest, NoAuditIsOfferedAfterARunTheDesignerDoesNotStayOpenFor) {
    // Opening with "/r" and a file runs that show during construction; although the file loops, it
    // plays once (0, 1, 2).
    settings.RegWriteBool("PROCESS", "AuditQuery", false);
    const QString file = writeLoopingShow(QStringLiteral("loop.sho"));
    open({"/s", "/r", file});
    EXPECT_EQ(shown, QList<int>({0, 1, 2})) << "the show played";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "no question after a \"/r\" run";
    EXPECT_FALSE(settings.RegReadBool("PROCESS", "AuditQuery", false));
    form.reset();

    // shown is cleared because the "/r" run above already filled it.
    open();
    shown.clear();
    EXPECT_TRUE(form->AutomationTarget().RunShowFile(file));
    EXPECT_EQ(shown, QList<int>({0, 1, 2}));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "no question after an automation run";
    EXPECT_FALSE(settings.RegReadBool("PROCESS", "AuditQuery", false));

    // The automation run left the open show empty, so a slide is added for the user's own run.
    addSlides(1);
    lvtest::messages().Expect(QStringLiteral("Display Audit?"), mrNo);
    form->RunFromStart1Click();
    EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "the user's own run asks";
    EXPECT_TRUE(settings.RegReadBool("PROCESS", "AuditQuery", false));
}

// ---- "Show Me" ----

TEST_F(RunCommandsTest, ShowMeDemonstratesTheSelectedSlidesTransitionUnderItsListedName) {
    open();
    addSlides(3);
    // Giving slide 1 transition number 5 before selecting it makes the combo list that transition;
    // the test then checks the name the combo shows, not a fixed string.
    slide(1).Transition.TransitionNumber = 5;
    select({1});
    const QString listed =
        form->PageControl1->findChild<QComboBox*>(QStringLiteral("cbTransition"))->currentText();
    ASSERT_FALSE(listed.isEmpty());
    // Both Show Me buttons must give one demonstration each, of the same slide, under the same
    // name.
    for (const char* button : {"btnShowTransition", "btnShowTransition2"})
        form->PageControl1->findChild<QPushButton*>(QLatin1String(button))->click();
    ASSERT_EQ(demonstrated.size(), 2);
    for (const Demonstration& d : demonstrated) {
        EXPECT_EQ(d.slide, &slide(1));
        EXPECT_EQ(d.styleSheet, &form->Show->StyleSheet);
        EXPECT_EQ(d.name, listed);
    }
}

// With two slides selected the button is disabled, and clicking a disabled QPushButton emits
// nothing. With no selection the handler is called directly, bypassing the enabled state, and
// still demonstrates nothing.
TEST_F(RunCommandsTest, ShowMeNeedsOneSelectedSlide) {
    open();
    addSlides(3);
    select({0, 2});
    auto* button = form->PageControl1->findChild<QPushButton*>(QStringLiteral("btnShowTransition"));
    EXPECT_FALSE(button->isEnabled());
    button->click();
    select({});
    form->btnShowTransitionClick();
    EXPECT_TRUE(demonstrated.isEmpty());
}

// ---- Launchers ----

TEST_F(RunCommandsTest, StyleSheetOpensItsDialogWithShowMeAndChangesNothingOnCancel) {
    open();
    addSlides(2);
    select({0});
    // Modified is cleared first, so any change the cancelled dialog made would show up in it.
    form->Show->Modified = false;
    bool showMeEnabled = false;
    bool opened = false;
    // trigger() blocks inside the dialog's modal loop, so this zero-delay timer fires while the
    // dialog is up. If the active modal widget is not the style sheet dialog, opened stays false
    // and the test fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TStyleSheetForm*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        showMeEnabled = dialog->findChild<QPushButton*>(QStringLiteral("btnShowTransition"))->isEnabled();
        dialog->reject();
    });
    ASSERT_TRUE(enabled("StyleSheet1"));
    form->findChild<QAction*>(QStringLiteral("StyleSheet1"))->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(showMeEnabled) << "the dialog demonstrates its transition";
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(selection(), QList<int>({0}));
}

TEST_F(RunCommandsTest, LaunchersOfDialogsAreEnabled) {
    open();
    addSlides(3);
    slide(1).FileName = QStringLiteral("/pictures/a.jpg");
    slide(1).TrackA.Play_Sound = true;
    slide(1).TrackB.Play_Sound = true;
    select({1});
    form->Edit1Click();
    form->Run1Click();
    for (const char* name :
         {"VideoCenter1", "btnVideoCenter", "JPEGCompression2", "DisplayAuditResults1", "StyleSheet1",
          "btnShowTransition", "btnShowTransition2", "miApplyStyleSheet", "pmApplyStyleSheet", "Caption1",
          "Caption2", "btnPlayForegroundSound", "btnChangeBackgroundSound", "btnSetForegroundStart",
          "btnSetBackgroundStart", "AboutOrvanel1", "JoinOureGroup1"})
        EXPECT_TRUE(enabled(name)) << name;
}

// The disc-compilation command offers to save the open show first; Cancel keeps the dialog shut.
TEST_F(RunCommandsTest, TheDiscCompilationCommandOffersToSaveThenOpensTheDialog) {
    open();
    addSlides(2);
    // A modified show, with the control states refreshed, is the state in which both
    // disc-compilation controls must be enabled.
    form->Show->Modified = true;
    form->UpdateControlStates();
    ASSERT_TRUE(enabled("CDCompilation1"));
    ASSERT_TRUE(enabled("btnCDCompilation"));
    QStringList opened;
    // Closes the dialog once it is up, and notes which window it was.
    const auto closeWhenOpen = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened.append(dialog->objectName());
                dialog->close();
            }
        });
    };
    // Answering Cancel to the save question must leave the dialog unopened, so no closing timer is
    // armed for this attempt.
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrCancel);
    form->findChild<QAction*>(QStringLiteral("CDCompilation1"))->trigger();
    EXPECT_TRUE(opened.isEmpty());
    // Answering No skips saving but still opens the dialog, which the timer armed just before
    // closes and names.
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrNo);
    closeWhenOpen();
    form->findChild<QToolButton*>(QStringLiteral("btnCDCompilation"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("SlideShowCompilationForm")});
}

// The Video Center opens from the menu and the tool bar with the main window minimised, and the
// window comes back in the state it had (maximised or not) afterwards, also when the dialog could
// not be made.
TEST_F(RunCommandsTest, TheVideoCenterMinimisesTheMainWindowWhileItIsOpen) {
    // The fake records whether the main window is minimised at the moment the Video Center runs,
    // and throws once fail is set. The first call starts from maximised, the second from normal
    // after the throw; both times the window must be minimised during the call and restored
    // afterwards.
    TDesignerServices s = services();
    QList<bool> minimisedWhileOpen;
    bool fail = false;
    s.RunVideoCenter = [&] {
        minimisedWhileOpen.append(form->isMinimized());
        if (fail)
            throw std::runtime_error("no dialog");
    };
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
    form->show();
    form->showMaximized();
    form->findChild<QAction*>(QStringLiteral("VideoCenter1"))->trigger();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isMaximized()) << "back in the state it had";
    form->showNormal();
    fail = true;
    form->findChild<QToolButton*>(QStringLiteral("btnVideoCenter"))->click();
    EXPECT_EQ(minimisedWhileOpen, QList<bool>({true, true}));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
}

// File, V opens the Video Center ("&Video Center"; the CD compilation is "&Burn a CD
// Compilation"). Closed as Alt+F4 closes it, the main window is active again with the keyboard
// focus where it was, so Alt+F opens the File menu at once.
TEST_F(RunCommandsTest, TheVideoCenterOpensByItsLetterAndGivesTheKeyboardBack) {
    // The fake runs a real modal dialog that makes itself the active window and closes on the
    // first pass of its own loop. This stands for Alt+F4, and exec() returns only once the dialog
    // has closed.
    TDesignerServices s = services();
    int opened = 0;
    s.RunVideoCenter = [&] {
        ++opened;
        QDialog center; // a window of its own, as the Video Center is
        QTimer::singleShot(0, &center, [&center] {
            QApplication::setActiveWindow(&center);
            center.close();
        });
        center.exec();
    };
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
    addSlides(2);
    form->UpdateControlStates();
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("VideoCenter1"))->text(),
              QStringLiteral("&Video Center"));
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("CDCompilation1"))->text(),
              QStringLiteral("&Burn a CD Compilation"));
    form->show();
    // The form must be the active window before key clicks can reach its menu bar.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The focus on the property tabs (their tab bar), away from the grid it starts in.
    form->PageControl1->setFocus();
    QWidget* const focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The focus may land on the tab widget itself or on a child such as its tab bar; both count.
    ASSERT_TRUE(focused == form->PageControl1 || form->PageControl1->isAncestorOf(focused));

    auto* file = form->findChild<QMenu*>(QStringLiteral("File1"));
    // waitFor polls for up to 5000 ms, since the menu opens through the event loop.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(lvtest::waitFor([file] { return file->isVisible(); }, 5000)) << "Alt+F opens the File menu";
    QTest::keyClick(file, Qt::Key_V);
    ASSERT_TRUE(lvtest::waitFor([&] { return opened == 1; }, 5000)) << "V chooses the Video Center";
    // After the dialog closes, the main window must become active again with the same widget
    // focused as before.
    ASSERT_TRUE(lvtest::waitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(QApplication::focusWidget(), focused);

    // Alt+F is sent to whatever now has focus, which proves the keyboard came back to the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(lvtest::waitFor([file] { return file->isVisible(); }, 5000)) << "Alt+F works again";
    // Esc closes the menu, so it is not left open when the form is destroyed.
    QTest::keyClick(file, Qt::Key_Escape);
}

// Here the default services are used, so the real dialog (object name "VideoCtrForm") opens and is
// closed by the timer.
TEST_F(RunCommandsTest, TheVideoCenterCommandOpensTheVideoCenter) {
    open();
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = dialog->objectName();
            dialog->close();
        }
    });
    form->findChild<QAction*>(QStringLiteral("VideoCenter1"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("VideoCtrForm"));
    EXPECT_FALSE(form->isMinimized());
}

// ---- The window as the automation server drives it ----

TEST_F(RunCommandsTest, AnAutomationRunPlaysItsOwnShowOnceFullScreen) {
    const QString file = writeLoopingShow(QStringLiteral("loop.sho"));
    open();
    addSlides(2);
    select({1});
    form->Show->Modified = false;
    bool fullScreen = false;
    // The flag is overwritten on every showing, so the last slide's window state decides the
    // result.
    player.OnStateChanged = [&](TPlayerState state, int index, std::int64_t) {
        if (state != TPlayerState::Showing)
            return;
        shown.append(index);
        if (TSlidePrepForm* window = currentPlayer())
            fullScreen = window->windowState().testFlag(Qt::WindowFullScreen);
    };
    // Checking the window button and calling its handler switches the designer's own run mode. The
    // automation run must still go full screen and play the file once, even though the file loops.
    form->findChild<QToolButton*>(QStringLiteral("btnWindow"))->setChecked(true);
    form->btnWindowClick();
    EXPECT_TRUE(form->AutomationTarget().RunShowFile(file));
    EXPECT_EQ(shown, QList<int>({0, 1, 2})) << "once, from the first slide";
    EXPECT_TRUE(fullScreen) << "whatever the window's run mode";
    EXPECT_EQ(form->Show->Slides().Count(), 2) << "the open show stays";
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(selection(), QList<int>({1}));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "no audit offer";
}

TEST_F(RunCommandsTest, AnAutomationRunOfAFileThatDoesNotLoadRunsNothing) {
    open();
    // A file holding only "hello" fails to load. The loader's one message was not given a queued
    // answer, and RunShowFile returns false with nothing shown.
    const QString text = lvtest::writeFile(dir.filePath(QStringLiteral("text.sho")), "hello");
    EXPECT_FALSE(form->AutomationTarget().RunShowFile(text));
    EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "the loader's message";
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(RunCommandsTest, CloseServerAsksYesOrNoAndClosesNothing) {
    open();
    addSlides(1);
    TAutomationTarget& target = form->AutomationTarget();
    form->Show->Modified = false;
    // An unmodified show asks nothing. A modified one asks Yes/No with no Cancel; answering No
    // keeps the show open and still modified.
    target.QuerySaveChangesWithoutCancel();
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "nothing to save";
    form->Show->Modified = true;
    lvtest::messages().Expect(QStringLiteral("Confirm"), mrNo);
    target.QuerySaveChangesWithoutCancel();
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              QStringLiteral("Do you want to save your slideshow changes?"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Buttons, QList<TMsgDlgBtn>({mbYes, mbNo}));
    EXPECT_NE(form->Show, nullptr);
    EXPECT_TRUE(form->Show->Modified);
    // Modified is cleared so the form is destroyed with an unmodified show.
    form->Show->Modified = false;
}

TEST_F(RunCommandsTest, ShowDesignFormShowsAHiddenDesignerNormallyAndEnabled) {
    // A "-embedding" start leaves the designer hidden. ShowDesignForm must undo both the minimised
    // state and the disabled state set below.
    open({"-embedding"});
    EXPECT_FALSE(form->ShowAtStart());
    form->setWindowState(Qt::WindowMinimized);
    form->setEnabled(false);
    form->AutomationTarget().ShowDesignForm();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->windowState().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(RunCommandsTest, TheControllerIsToldOfTheClosingOnlyOnceItIdentifiedItself) {
    // 0 stands for a controller that never identified itself and 77 for one that did;
    // DesignerClosing is emitted on close only in the second case.
    for (const qint32 handle : {0, 77}) {
        open();
        form->AutomationTarget().SetControllerWindow(handle);
        EXPECT_EQ(form->AutomationTarget().ControllerWindow(), handle);
        QSignalSpy closing(form.get(), &TSlideshowDesignForm::DesignerClosing);
        form->show();
        EXPECT_TRUE(form->close());
        EXPECT_EQ(closing.count(), handle != 0 ? 1 : 0) << handle;
        form.reset();
    }
}

} // namespace
