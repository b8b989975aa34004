// The main window opens the crop dialog on the selected slide's picture and the zoom dialog on a
// selected spacer: when the commands are enabled, what OK and Cancel leave in the slides and the
// show's unsaved-changes state, and pictures that vanished before the command.

#include "DesignerTestWindow.h"
#include "designer/CropImageForm.h"
#include "designer/SlideshowDesign.h"
#include "designer/ZoomForm.h"

#include "model/SlideList.h"
#include "model/TransitionUnit.h"
#include "support/TestSupport.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each test gets a fresh temporary folder with the settings files inside it, a designer window
// built with the /s switch and quiet services, and a 200 x 150 PNG picture whose path the 'p'
// slides of addSlides point at.
class CropZoomCommandsTest : public testing::Test {
protected:
    CropZoomCommandsTest() {
        lvtest::messages().Reset();
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"},
                                                      lvtest::quietDesignerServices(settings, dir.path()));
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(qRgb(30, 140, 200));
        picture = dir.filePath(QStringLiteral("beach.png"));
        EXPECT_TRUE(image.save(picture, "PNG"));
    }
    // An answer queued for a message box and never taken fails the test.
    ~CropZoomCommandsTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // Slides of the kinds given: 'p' a picture slide (200 x 150 at 400 x 300), 'b' a blank slide,
    // 's' a spacer.
    void addSlides(const std::string& kinds) {
        TSlideShow& show = *form->Show;
        // Cleared first, since tests call this again at the top of each case and every case must
        // start from exactly the kinds given.
        show.Slides().Clear();
        for (char kind : kinds) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->Style_Sheet_Options = SStyleSheetOptions();
            if (kind == 'p') {
                slide->FileName = picture;
                // Height 300 and width 400, the placed size the zoom dialog is expected to show;
                // the file itself stays 200 x 150.
                slide->Placement = {300, 400, 100, 100};
            }
            slide->Spacer = kind == 's';
            TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        }
        // Runs the window's handler for a changed slide list, so the grid holds the new rows
        // before any are selected.
        form->ImageListBoxChange();
    }
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }

    void select(std::initializer_list<int> indexes) {
        lvtest::selectSlides(*form, indexes);
        // Cleared after the selection, so a later check of Modified sees only what the command
        // under test did; UpdateControlStates then reruns the enabling rules for the new
        // selection.
        form->Show->Modified = false;
        form->UpdateControlStates();
    }
    bool enabled(const char* name) const {
        const auto* action = form->findChild<QAction*>(QLatin1String(name));
        // A missing action fails the test here and counts as disabled rather than being used as
        // null.
        EXPECT_NE(action, nullptr) << name;
        return action && action->isEnabled();
    }
    // The command runs at once, and a modal dialog it opens blocks inside this call until
    // answered, so the answer must be scheduled with whenUp first.
    void trigger(const char* name) { form->findChild<QAction*>(QLatin1String(name))->trigger(); }

    // Runs answer on the dialog of type Dialog once it is up.
    template <typename Dialog> void whenUp(std::function<void(Dialog&)> answer) {
        // A zero-delay timer fires from the next event loop that runs, which is the dialog's own
        // modal loop inside trigger. If no modal widget of type Dialog is active then, nothing
        // runs and opened stays 0, so the test sees that no dialog came up.
        QTimer::singleShot(0, [this, answer] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++opened;
            answer(*dialog);
        });
    }

    // Declared before settings so it is built first, since both settings file paths lie inside it.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    std::unique_ptr<TSlideshowDesignForm> form;
    QString picture;
    // Counts the dialogs whenUp found and answered; each case reads it and sets it back to 0.
    int opened = 0;
};

TEST_F(CropZoomCommandsTest, CropNeedsOneSlideWithAPicture) {
    // Rows: 0 picture, 1 blank, 2 spacer, 3 picture.
    addSlides("pbsp");
    const struct {
        const char* name;
        std::initializer_list<int> selection;
        bool crop;
    } cases[] = {
        {"a picture slide", {0}, true}, {"the last picture slide", {3}, true}, {"a blank slide", {1}, false},
        {"a spacer", {2}, false},       {"two picture slides", {0, 3}, false}, {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        select(c.selection);
        // Runs the Edit menu's handler before checking, so the state checked is the one the open
        // menu shows.
        form->Edit1Click();
        EXPECT_EQ(enabled("CropImage1"), c.crop) << c.name;
        EXPECT_EQ(enabled("CropImage2"), c.crop) << c.name;
    }
}

TEST_F(CropZoomCommandsTest, ZoomNeedsOneSpacerAfterASlideWithAPicture) {
    // Rows: 0 spacer, 1 picture, 2 spacer, 3 blank, 4 spacer, 5 picture; only row 2 is a spacer
    // right after a picture.
    addSlides("spsbsp");
    const struct {
        const char* name;
        std::initializer_list<int> selection;
        bool zoom;
    } cases[] = {
        {"a spacer after a picture", {2}, true},
        {"a spacer first in the show", {0}, false},
        {"a spacer after a blank slide", {4}, false},
        {"a picture slide", {1}, false},
        // Checked right after an enabled case: the zoom never stays on from an earlier selection.
        {"a spacer after a picture", {2}, true},
        {"that spacer and another slide", {2, 5}, false},
        {"a spacer after a picture", {2}, true},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        select(c.selection);
        EXPECT_EQ(enabled("Zoom1"), c.zoom) << c.name;
        EXPECT_EQ(enabled("Zoom2"), c.zoom) << c.name;
        // Checked again after the Edit menu's handler, so opening the menu must not change the
        // answer.
        form->Edit1Click();
        EXPECT_EQ(enabled("Zoom1"), c.zoom) << c.name << ", with the menu open";
    }
}

TEST_F(CropZoomCommandsTest, CropOpensTheDialogOnTheSlideAndOkStoresTheCrop) {
    const struct {
        const char* item;
        bool ok;
    } cases[] = {{"CropImage1", true}, {"CropImage2", true}, {"CropImage1", false}, {"CropImage2", false}};
    for (const auto& c : cases) {
        addSlides("bpp");
        // A crop set beforehand, so the test can see the dialog start from this slide's own crop.
        slide(1).PictureCrop = {10, 10, 100, 100};
        select({1});
        form->Edit1Click();
        ASSERT_TRUE(enabled(c.item));
        TRect shown;
        // Copied so the lambda holds its own value; shown is taken by reference, which holds
        // because the lambda runs inside trigger while shown is alive.
        const bool ok = c.ok;
        whenUp<TCropImageForm>([&shown, ok](TCropImageForm& dialog) {
            shown = dialog.Rectangle();
            dialog.seLeft->setValue(20);
            dialog.seRight->setValue(200);
            (ok ? dialog.BitBtn1 : dialog.BitBtn2)->click();
        });
        trigger(c.item);
        EXPECT_EQ(opened, 1) << c.item;
        opened = 0;
        EXPECT_EQ(shown, (TRect{10, 10, 100, 100})) << "the selected slide's crop";
        // OK moves left from 10 to 20 and right from 100 to 200 while top and bottom stay 10 and
        // 100, giving {20, 10, 200, 100}; Cancel leaves the crop as set.
        EXPECT_EQ(slide(1).PictureCrop, (c.ok ? TRect{20, 10, 200, 100} : TRect{10, 10, 100, 100})) << c.item;
        EXPECT_EQ(slide(2).PictureCrop, TRect()) << "the other slide";
        EXPECT_EQ(form->Show->Modified, c.ok) << c.item;
        EXPECT_EQ(form->isWindowModified(), c.ok) << c.item << ": the title shows it";
    }
}

TEST_F(CropZoomCommandsTest, ZoomOpensTheDialogOnTheSpacerAndOkWritesIt) {
    const struct {
        const char* item;
        bool ok;
    } cases[] = {{"Zoom1", true}, {"Zoom2", true}, {"Zoom1", false}, {"Zoom2", false}};
    for (const auto& c : cases) {
        addSlides("bps");
        // A duration set beforehand, so Cancel can be seen to leave it at 2000.
        slide(2).Transition.Milliseconds = 2000;
        select({2});
        // No Edit menu here: select alone must already enable the zoom actions.
        ASSERT_TRUE(enabled(c.item));
        QSize shown;
        const bool ok = c.ok;
        whenUp<TZoomForm>([&shown, ok](TZoomForm& dialog) {
            shown = dialog.Picture().size();
            dialog.TrackBar1->setValue(100);
            dialog.seMilliseconds->setValue(1500);
            (ok ? dialog.btnOk : dialog.btnCancel)->click();
        });
        trigger(c.item);
        EXPECT_EQ(opened, 1) << c.item;
        opened = 0;
        EXPECT_EQ(shown, QSize(400, 300)) << "the preceding slide's picture as it is placed";
        const TSlide& spacer = slide(2);
        if (c.ok) {
            EXPECT_EQ(spacer.ZoomTarget, 300);
            EXPECT_EQ(spacer.ZoomOrigin, (TPoint{50, 38}));
            // OK makes the spacer's transition the first zoom row and takes the 1500 milliseconds
            // typed into the dialog.
            EXPECT_EQ(spacer.Transition.TransitionNumber, FirstZoomRow());
            EXPECT_EQ(spacer.Transition.Milliseconds, 1500);
        } else {
            // Cancel leaves the target at -1 and the transition at the flicker-free row with its
            // 2000 milliseconds.
            EXPECT_EQ(spacer.ZoomTarget, -1);
            EXPECT_EQ(spacer.Transition.TransitionNumber, FirstFlickerFreeRow());
            EXPECT_EQ(spacer.Transition.Milliseconds, 2000);
        }
        EXPECT_EQ(form->Show->Modified, c.ok) << c.item;
        EXPECT_EQ(form->isWindowModified(), c.ok) << c.item;
        EXPECT_TRUE(enabled(c.item)) << "the rules run again";
    }
}

TEST_F(CropZoomCommandsTest, APictureThatVanishedIsToldAndNothingChanges) {
    const struct {
        const char* item;
        int selected;
        const char* caption;
    } cases[] = {
        {"CropImage1", 1, "Lumenvale"},
        {"Zoom2", 2, "Cannot Zoom"},
    };
    for (const auto& c : cases) {
        addSlides("bps");
        slide(1).PictureCrop = {10, 10, 100, 100};
        select({c.selected});
        form->Edit1Click();
        ASSERT_TRUE(enabled(c.item));
        // Removed only after the enabled check, so the command is enabled and finds the file gone
        // only when it runs.
        ASSERT_TRUE(QFile::remove(picture));
        // Cleared so that only the message the command shows is counted.
        lvtest::messages().Reset();
        // Any dialog that does come up is rejected so the test goes on, and opened records it.
        whenUp<QDialog>([](QDialog& dialog) { dialog.reject(); });
        trigger(c.item);
        // Lets a timer that found no dialog fire now, so it cannot run during the next case.
        QApplication::processEvents();
        EXPECT_EQ(opened, 0) << c.item << ": no dialog";
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.item;
        EXPECT_EQ(lvtest::messages().Shown().front().Caption, QLatin1String(c.caption));
        EXPECT_TRUE(lvtest::messages().Shown().front().Text.contains(picture));
        EXPECT_EQ(slide(1).PictureCrop, (TRect{10, 10, 100, 100}));
        EXPECT_EQ(slide(2).ZoomTarget, -1);
        EXPECT_FALSE(form->Show->Modified) << c.item;
        // The picture is written again, so the next case's enabled check finds it.
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(picture, "PNG"));
    }
}

} // namespace
