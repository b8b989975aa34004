// The main window's audit and JPEG quality commands: the one audit window and every event that
// frees it, the offer after the first run opening it, a click on a line selecting the slide in
// the grid, and the JPEG quality command on the selected JPEG slides.

#include "designer/AuditDisplayForm.h"
#include "designer/JPEGCompressionForm.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"

#include "model/SlideList.h"
#include "platform/JpegCodec.h"
#include "player/SlidePrep.h"
#include "showfile/ShowFile.h"
#include "support/FakePlayerClock.h"
#include "support/PictureFixtures.h"
#include "support/TestSupport.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Caption of the question asked when a modified show's window closes, answered Cancel in one case.
const QString kConfirm = QStringLiteral("Confirm");

class AuditJpegCommandsTest : public testing::Test {
protected:
    // The player uses the fake clock and the fixture's settings; AuditQuery set true keeps runs
    // from offering the audit.
    AuditJpegCommandsTest() {
        lvtest::messages().Reset();
        player.Clock = &clock;
        player.Settings = &settings;
        settings.RegWriteBool("PROCESS", "AuditQuery", true); // the offer was made long ago
    }
    // Every answer queued with Expect must have been used by a message box before the fixture
    // ends.
    ~AuditJpegCommandsTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // Each call builds a new designer over a 1024 by 768 screen with no tip or splash, replacing
    // and so destroying any earlier one; it must come before addSlides, which uses the form's
    // show.
    TSlideshowDesignForm& open() {
        TDesignerServices s;
        s.Settings = settings;
        s.ScreenSize = QSize(1024, 768);
        s.ProgramFolder = dir.path();
        s.RunTip = [](QWidget*, bool&) {};
        s.ShowSplash = [](QWidget*) {};
        s.Player = &player;
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        return *form;
    }
    // Appends slides of 10 s each showing fileName (blank when empty).
    void addSlides(int count, const QString& fileName = {}) {
        TSlideShow& show = *form->Show;
        for (int i = 0; i < count; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->Style_Sheet_Options = SStyleSheetOptions();
            slide->Additional_Time = 10000;
            slide->FileName = fileName;
            TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        }
        // Refreshes the grid after slides were added straight into the show.
        form->ImageListBoxChange();
    }
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }
    // Clears every selection first, then sets the given ones, and calls the click handler so the
    // designer reacts as to a user's click.
    void select(std::initializer_list<int> indexes) {
        for (int i = 0; i < form->Show->Slides().Count(); ++i)
            form->ImageListBox->Items().SetSelected(i, false);
        for (int i : indexes)
            form->ImageListBox->Items().SetSelected(i, true);
        form->ImageListBoxClick();
    }
    QList<int> selection() const {
        QList<int> selected;
        for (int i = 0; i < form->Show->Slides().Count(); ++i)
            if (form->ImageListBox->IsSelected(i))
                selected.append(i);
        return selected;
    }
    // Looks up a command by object name; a misspelt name gives nullptr.
    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
    // Counts audit windows still alive at top level, which also finds windows the designer no
    // longer points to.
    static int auditWindows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TAuditDisplayForm*>(widget))
                ++count;
        return count;
    }
    // Runs posted deleteLater calls so released windows are really destroyed before they are
    // checked.
    static void deleteReleased() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before settings use its paths, and
    // form, declared last, is destroyed before the player and clock it was given.
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    FakePlayerClock clock;
    TPlayerServices player;
    std::unique_ptr<TSlideshowDesignForm> form;
};

// A run refreshes the command: enabled after a run with two slides, disabled after a run once the
// slides are cleared.
TEST_F(AuditJpegCommandsTest, TheAuditCommandNeedsSlides) {
    open();
    addSlides(2);
    form->Run1Click();
    EXPECT_TRUE(action("DisplayAuditResults1")->isEnabled());
    form->Show->Slides().Clear();
    form->Run1Click();
    EXPECT_FALSE(action("DisplayAuditResults1")->isEnabled()) << "a show without slides has no audit";
}

// ---- The one audit window ----

TEST_F(AuditJpegCommandsTest, EveryEventThatFreesTheAuditWindowClearsItsReference) {
    // A one-slide show file on disk for the cases that run or load another show.
    const QString showFile = dir.filePath(QStringLiteral("other.sho"));
    {
        TSlideShow other;
        auto slide = std::make_unique<TSlide>(&other);
        TSlide::AddToShow(std::move(slide), other, 0);
        ASSERT_TRUE(WriteShowFile(other, showFile, false, TShowScreen::Current()).Ok());
    }
    const struct {
        const char* what;
        std::function<void(std::unique_ptr<TSlideshowDesignForm>&)> act;
    } cases[] = {
        {"its Close button",
         [](std::unique_ptr<TSlideshowDesignForm>& form) { form->AuditDisplayForm()->BitBtn1->click(); }},
        {"Esc",
         [](std::unique_ptr<TSlideshowDesignForm>& form) {
             QTest::keyClick(form->AuditDisplayForm(), Qt::Key_Escape);
         }},
        {"a run", [](std::unique_ptr<TSlideshowDesignForm>& form) { form->RunFromStart1Click(); }},
        {"an automation run of another show",
         [&showFile](std::unique_ptr<TSlideshowDesignForm>& form) { form->RunShowFile(showFile); }},
        {"loading a show",
         [&showFile](std::unique_ptr<TSlideshowDesignForm>& form) { form->OpenShowFile(showFile); }},
        {"closing the show", [](std::unique_ptr<TSlideshowDesignForm>& form) { form->Close1Click(); }},
        {"the main window closing",
         [](std::unique_ptr<TSlideshowDesignForm>& form) { EXPECT_TRUE(form->close()); }},
        {"the main window's closing cancelled",
         [](std::unique_ptr<TSlideshowDesignForm>& form) {
             // Marked modified so closing asks to confirm; Cancel keeps the designer open, yet the
             // audit window must still be freed.
             form->Show->Modified = true;
             lvtest::messages().Expect(kConfirm, mrCancel);
             EXPECT_FALSE(form->close());
             EXPECT_NE(form->Show, nullptr) << "the window stays";
         }},
        {"the designer freed", [](std::unique_ptr<TSlideshowDesignForm>& form) { form.reset(); }},
    };
    // Each case starts with its own designer, three slides and one full run, then opens the audit
    // window.
    for (const auto& c : cases) {
        open();
        addSlides(3);
        form->RunFromStart1Click();
        // Cleared so that closing or loading does not stop to ask about saving.
        form->Show->Modified = false;
        action("DisplayAuditResults1")->trigger();
        const QPointer<TAuditDisplayForm> window = form->AuditDisplayForm();
        ASSERT_NE(window, nullptr) << c.what;
        EXPECT_TRUE(window->isVisible()) << c.what;
        EXPECT_FALSE(window->isModal()) << c.what;

        c.act(form);
        // After the case that frees the designer there is no form, so its reference is checked
        // only when it remains.
        if (form) {
            EXPECT_EQ(form->AuditDisplayForm(), nullptr) << c.what;
        }
        deleteReleased();
        EXPECT_TRUE(window.isNull()) << c.what << ": the window is gone";
        EXPECT_EQ(auditWindows(), 0) << c.what;
        // Freed before the next case so each opens on a fresh designer.
        form.reset();
    }
}

TEST_F(AuditJpegCommandsTest, DisplayingTheAuditAgainLeavesOneWindowWithTheLatestStatistics) {
    open();
    addSlides(3);
    form->RunFromStart1Click();
    action("DisplayAuditResults1")->trigger();
    const QPointer<TAuditDisplayForm> first = form->AuditDisplayForm();
    // Slide 1's spare time made negative so a new window can show it Late.
    slide(1).PlayTime = -400; // as another run would have left it
    // Displaying again drops the first window and builds a second from the current statistics.
    action("DisplayAuditResults1")->trigger();
    deleteReleased();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(form->AuditDisplayForm(), nullptr);
    EXPECT_EQ(auditWindows(), 1);
    EXPECT_EQ(form->AuditDisplayForm()->lvAudit->topLevelItem(1)->text(TAuditDisplayForm::colStatus),
              QStringLiteral("Late"));
}

TEST_F(AuditJpegCommandsTest, TheFirstRunOffersTheAuditAndYesShowsIt) {
    for (const TModalResult answer : {mrYes, mrNo}) {
        // Cleared so the first run asks Display Audit?; either answer sets AuditQuery, so the
        // offer is not made again.
        settings.RegWriteBool("PROCESS", "AuditQuery", false);
        open();
        addSlides(3);
        lvtest::messages().Expect(QStringLiteral("Display Audit?"), answer);
        form->RunFromStart1Click();
        EXPECT_TRUE(settings.RegReadBool("PROCESS", "AuditQuery", false));
        if (answer == mrNo) {
            EXPECT_EQ(form->AuditDisplayForm(), nullptr);
            continue;
        }
        ASSERT_NE(form->AuditDisplayForm(), nullptr);
        const QTreeWidget* list = form->AuditDisplayForm()->lvAudit;
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // Row 0 is the first slide shown once, so N/A; row 1 is rated from the run just made.
        EXPECT_EQ(list->topLevelItem(0)->text(TAuditDisplayForm::colStatus), QStringLiteral("N/A"));
        EXPECT_EQ(list->topLevelItem(1)->text(TAuditDisplayForm::colStatus), QStringLiteral("Ok"))
            << "the run's own statistics";
        // Freed so the next answer is tried on a fresh designer.
        form.reset();
    }
}

TEST_F(AuditJpegCommandsTest, AClickOnALineSelectsItsSlideUnlessTheSlideHasGone) {
    open();
    addSlides(5);
    select({0});
    form->RunFromStart1Click();
    action("DisplayAuditResults1")->trigger();
    TAuditDisplayForm& window = *form->AuditDisplayForm();
    QTreeWidget* list = window.lvAudit;
    auto click = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(row)).center());
    };
    // A click on row 3 selects slide 3 alone, both in the grid and on the property pages.
    click(3);
    EXPECT_EQ(selection(), QList<int>({3}));
    EXPECT_EQ(form->PageControl1->Selection(), QList<int>({3})) << "the pages show it";

    // Slides 3 and 4 are deleted after confirming, while the audit window keeps its five lines.
    select({3, 4});
    lvtest::messages().Expect(QStringLiteral("Confirm Delete"), mrYes);
    form->btnDeleteClick();
    ASSERT_EQ(form->Show->Slides().Count(), 3);
    select({1});
    click(4); // slide 5 is gone
    // The clicked line's slide no longer exists, so the selection stays on slide 1.
    EXPECT_EQ(selection(), QList<int>({1}));
}

// ---- JPEG quality ----

TEST_F(AuditJpegCommandsTest, JpegQualityWorksOnTheSelectedJpegSlides) {
    // Two real JPEGs at quality 85, a PNG, and d.jif holding the same bytes as a.jpg, so only its
    // extension tells it apart.
    const QString a = lvtest::writeFile(dir.filePath(QStringLiteral("a.jpg")),
                                        encodeJpeg(fixtures::photoLike(96, 64, 1), 85));
    const QString b = lvtest::writeFile(dir.filePath(QStringLiteral("b.jpeg")),
                                        encodeJpeg(fixtures::photoLike(96, 64, 2), 85));
    const QString png = dir.filePath(QStringLiteral("c.png"));
    ASSERT_TRUE(fixtures::photoLike(96, 64, 3).save(png, "PNG"));
    const QString jif = lvtest::writeFile(dir.filePath(QStringLiteral("d.jif")), lvtest::readFile(a));
    open();
    addSlides(1, a);
    addSlides(1, png);
    addSlides(1, b);
    addSlides(1, jif);
    addSlides(1); // blank

    // The command follows the first selected slide: a PNG first disables it, and so does the jif
    // alone.
    select({1, 2});
    EXPECT_FALSE(action("JPEGCompression2")->isEnabled()) << "the first selected slide is a PNG";
    select({3});
    EXPECT_FALSE(action("JPEGCompression2")->isEnabled()) << "\"jif\" is not of the kind";
    select({0, 1, 2, 3, 4});
    // With a.jpg first the command is enabled for the whole mixed selection.
    ASSERT_TRUE(action("JPEGCompression2")->isEnabled());

    // The first pass rejects the dialog, the second accepts it.
    for (const bool accept : {false, true}) {
        form->Show->Modified = false;
        QList<TSlide*> given;
        // trigger runs the dialog's modal loop, so this zero-delay timer fires inside it; it
        // records the slides given to the dialog, then rejects, or sets quality 40, tries and
        // accepts.
        QTimer::singleShot(0, [&given, accept] {
            auto* dialog = qobject_cast<TJPEGCompressionForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            given = dialog->Slides();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->TrackBar1->setValue(40);
            dialog->btnTry->click();
            dialog->btnAccept->click();
        });
        action("JPEGCompression2")->trigger();
        // Only slides whose file ends in .jpg or .jpeg reach the dialog; the PNG, the jif and the
        // blank slide are left out.
        EXPECT_EQ(given, QList<TSlide*>({&slide(0), &slide(2)})) << "JPEG files only";
        EXPECT_EQ(form->Show->Modified, accept);
        // Accepting points each slide to a new file with the quality in brackets before the
        // extension, so a.jpg becomes a(40).jpg; rejecting leaves the names and Modified as they
        // were.
        EXPECT_EQ(slide(0).FileName, accept ? dir.filePath(QStringLiteral("a(40).jpg")) : a);
        EXPECT_EQ(slide(2).FileName, accept ? dir.filePath(QStringLiteral("b(40).jpeg")) : b);
        EXPECT_EQ(slide(1).FileName, png);
    }
    // The new file was really written at quality 40.
    EXPECT_EQ(jpegQuality(lvtest::readFile(slide(2).FileName)), 40);
}

// A run that ends early still leaves its first slides on their new files: the show has changed.
TEST_F(AuditJpegCommandsTest, AJpegRunThatEndsEarlyStillMarksTheShowChanged) {
    const QString a = lvtest::writeFile(dir.filePath(QStringLiteral("a.jpg")),
                                        encodeJpeg(fixtures::photoLike(96, 64, 1), 85));
    const QString b = lvtest::writeFile(dir.filePath(QStringLiteral("b.jpg")),
                                        encodeJpeg(fixtures::photoLike(96, 64, 2), 85));
    // A folder named as b's output file makes writing it fail, after a.jpg has already been
    // converted.
    QDir().mkpath(dir.filePath(QStringLiteral("b(40).jpg")));
    open();
    addSlides(1, a);
    addSlides(1, b);
    select({0, 1});
    form->Show->Modified = false;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TJPEGCompressionForm*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->TrackBar1->setValue(40);
        dialog->btnTry->click();
        dialog->btnAccept->click();
    });
    action("JPEGCompression2")->trigger();
    // The failure is told once, under its own caption; a keeps its new file, b its old one, and
    // the show counts as modified.
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error Writing JPEG File"));
    EXPECT_EQ(slide(0).FileName, dir.filePath(QStringLiteral("a(40).jpg")));
    EXPECT_EQ(slide(1).FileName, b);
    EXPECT_TRUE(form->Show->Modified);
}

} // namespace
