// The designer's help: Help Topics and the help button open the contents beside the program, and
// every help context its windows carry opens a page that is there.

#include "DesignerTestWindow.h"
#include "designer/CropImageForm.h"
#include "designer/DistSoundTimeForm.h"
#include "designer/SlideCaptionForm.h"
#include "designer/SlidePreviewBackgroundForm.h"
#include "designer/SlideshowDesign.h"
#include "designer/SoundStartForm.h"
#include "designer/SoundSyncForm.h"
#include "designer/StyleSheetForm.h"
#include "designer/UseHTMLHelp.h"
#include "designer/ZoomForm.h"
#include "distribution/ExportForm.h"

#include "platform/Help.h"
#include "support/TestSupport.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The program folder, handed in by the build as LUMENVALE_BIN_DIR; every expected help page lies
// under its help subfolder.
const QString kProgramFolder = QStringLiteral(LUMENVALE_BIN_DIR);

// The help contexts a window and its controls carry.
QList<int> contextsOf(const QWidget& window) {
    // Gathers each distinct positive value of the HelpContext property from the window and all its
    // descendants, in the order they are met; a widget without the property reads as 0 and is
    // skipped.
    QList<int> contexts;
    // The window itself goes first, so its own context is checked along with its controls'.
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        const int context = widget->property("HelpContext").toInt();
        if (context > 0 && !contexts.contains(context))
            contexts.append(context);
    }
    return contexts;
}

// A context missing from the table HelpContexts returns would have no page to open, so each one
// the windows carry must be listed there.
bool known(int context) {
    const auto all = HelpContexts();
    return std::any_of(all.begin(), all.end(),
                       [context](const THelpContext& c) { return c.Context == context; });
}

class DesignerHelp : public testing::Test {
protected:
    DesignerHelp() {
        // Reset first so that message boxes recorded by an earlier test are not counted here.
        lvtest::messages().Reset();
        TDesignerServices s = lvtest::quietDesignerServices(settings, kProgramFolder);
        // Records every page asked for instead of starting a browser; browserStarts is read at
        // each call, so a test can set it to false after the form is built.
        s.OpenHelpPage = [this](const QString& page) {
            opened.append(page);
            return browserStarts;
        };
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
    }

    // For "12.html" this yields <program folder>/help/12.html.
    QString page(const QString& name) const {
        return QDir(kProgramFolder).filePath(QStringLiteral("help/") + name);
    }

    // Asks for a window's contexts and checks that each opens its own page, which exists.
    void expectPagesFor(const QWidget& window, const char* name) {
        const QList<int> contexts = contextsOf(window);
        EXPECT_FALSE(contexts.isEmpty()) << name << " carries no help context";
        for (int context : contexts) {
            EXPECT_TRUE(known(context)) << name << ": context " << context << " is not in the table";
            // Cleared for each context so that exactly one opening can be checked per context.
            opened.clear();
            EXPECT_TRUE(ApplicationHelpContext(context));
            ASSERT_EQ(opened.size(), 1) << name << ": context " << context << " opened nothing";
            // A context's page is named by its number, so context 2009 must open help/2009.html.
            EXPECT_EQ(opened[0], page(QStringLiteral("%1.html").arg(context)));
            EXPECT_TRUE(QFileInfo(opened[0]).isFile()) << opened[0].toStdString();
        }
    }

    QTemporaryDir dir;
    // dir is declared before settings, so the temporary folder already exists when the settings
    // files are placed in it.
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    QStringList opened;
    bool browserStarts = true;
    // Declared last and so destroyed first, before the settings and folder it was built with.
    std::unique_ptr<TSlideshowDesignForm> form;
};

TEST_F(DesignerHelp, HelpTopicsAndTheHelpButtonOpenTheContents) {
    // Help Topics in the menu and the toolbar help button should each open index.html once, giving
    // two identical entries.
    form->findChild<QAction*>(QStringLiteral("HelpContents1"))->trigger();
    form->findChild<QToolButton*>(QStringLiteral("btnHelp"))->click();
    EXPECT_EQ(opened, QStringList(2, page(QStringLiteral("index.html"))));
    // value(0) yields an empty path rather than failing when nothing was opened.
    EXPECT_TRUE(QFileInfo(opened.value(0)).isFile());
}

// Without a browser that starts, Help Topics (Alt+H, T) says so and names the page's file, which
// the user can then open by hand; F1 does the same for its page.
TEST_F(DesignerHelp, WithoutABrowserTheBoxNamesTheHelpPage) {
    // Set before any help is asked for, so the recorded opening reports that the browser failed.
    browserStarts = false;
    form->show();
    // Alt+H reaches the menu bar only once the window is active, so the test waits for that first.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_H, Qt::AltModifier);
    auto* help = form->findChild<QMenu*>(QStringLiteral("Help1"));
    ASSERT_NE(help, nullptr);
    // The menu opens through the event loop, so its visibility is polled for up to five seconds.
    ASSERT_TRUE(lvtest::waitFor([help] { return help->isVisible(); }, 5000)) << "Alt+H opens the Help menu";
    QTest::keyClick(help, Qt::Key_T);
    // The failure box is recorded by lvtest::messages rather than shown, and the test waits for it
    // to be recorded.
    ASSERT_TRUE(lvtest::waitFor([this] { return !lvtest::messages().Shown().isEmpty(); }, 5000));
    EXPECT_EQ(opened, QStringList{page(QStringLiteral("index.html"))});
    const TMessageRequest box = lvtest::messages().Shown().first();
    EXPECT_EQ(box.Caption, QStringLiteral("Lumenvale"));
    EXPECT_EQ(box.Type, mtError);
    EXPECT_EQ(box.Text, TUseHTMLHelp::BrowserFailureText(page(QStringLiteral("index.html"))));
    // Two carriage returns separate the explanation from the full path of the page that could not
    // be opened.
    EXPECT_TRUE(box.Text.endsWith(QStringLiteral("\r\r") + page(QStringLiteral("index.html"))));

    // Reset so that only the box raised by F1 is counted.
    lvtest::messages().Reset();
    form->ImageListBox->setFocus();
    // F1 on the image list falls under context 1, so the box names help/1.html.
    QTest::keyClick(form->ImageListBox, Qt::Key_F1);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_TRUE(lvtest::messages().Shown().first().Text.endsWith(page(QStringLiteral("1.html"))));
}

TEST_F(DesignerHelp, F1InTheMainWindowOpensItsPage) {
    form->show();
    QApplication::setActiveWindow(form.get());
    form->ImageListBox->setFocus();
    // With the browser reported as starting, F1 opens the page and raises no box.
    QTest::keyClick(form->ImageListBox, Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{page(QStringLiteral("1.html"))});
}

TEST_F(DesignerHelp, EveryWindowsHelpContextOpensAnExistingPage) {
    expectPagesFor(*form, "the main window");
    // Each dialog is built on the main form's show, and each must carry at least one context with
    // a page.
    TStyleSheetForm styleSheet(*form->Show, nullptr, settings);
    expectPagesFor(styleSheet, "the style sheet");
    TSlideCaptionForm caption;
    expectPagesFor(caption, "the caption dialog");
    TExportForm exportForm(nullptr, *form->Show, kProgramFolder);
    expectPagesFor(exportForm, "the export dialog");
    // The player's F1 page.
    EXPECT_FALSE(HelpPagePath(kProgramFolder, 2009).isEmpty());
}

// The windows opened with a show and a selection of their own carry these contexts.
TEST_F(DesignerHelp, TheOtherDialogsContextsOpenExistingPages) {
    // These dialogs need a show and a selection of their own to be built, so only their
    // kHelpContext constants are checked, not the controls.
    const struct {
        int context;
        const char* window;
    } dialogs[] = {
        {TDistSoundTimeForm::kHelpContext, "Distribute Sound Time"},
        {TSoundStartForm::kHelpContext, "Select Sound Start"},
        {TSoundSyncForm::kHelpContext, "Sound Synchronization"},
        {TSlidePreviewBackgroundForm::kHelpContext, "Arrange the Slide"},
        {TCropImageForm::kHelpContext, "Image Cropping"},
        {TZoomForm::kHelpContext, "Zoom"},
    };
    for (const auto& d : dialogs) {
        EXPECT_TRUE(known(d.context)) << d.window;
        opened.clear();
        EXPECT_TRUE(ApplicationHelpContext(d.context));
        ASSERT_EQ(opened.size(), 1) << d.window;
        // Unlike expectPagesFor, the page name is not compared; only the opened path must be a
        // file.
        EXPECT_TRUE(QFileInfo(opened[0]).isFile()) << d.window;
    }
}

} // namespace
