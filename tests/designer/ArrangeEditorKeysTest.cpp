// The arrange editor's keys: F6 through the windows, Shift+F10 for the menus, the arrow keys on
// the focused panel, Alt+F4 and Esc.

#include "ArrangeEditorFixture.h"

namespace arrangetest {

// ---- Keys ----

TEST_F(ArrangeEditorTest, F6GoesThroughTheWindowsAndBackToTheEditor) {
    TSlide& s = addSlide(picture(QStringLiteral("a.png")));
    addCaption(s, QStringLiteral("One"), {20, 300}, 200);
    addCaption(s, QStringLiteral("Two"), {20, 400}, 200);
    TForm& form = open(0);
    // Indexed by panel-list entry: 0 is the editor itself, 1 the picture, 2 and 3 the captions.
    QWidget* const windows[] = {&form, form.ImagePanel(), captionPanel(0), captionPanel(1)};
    // At opening the last panel, the second caption, is the current entry.
    ASSERT_EQ(form.CurrentEntry(), 3);
    // From entry 3, F6 wraps to 0 and then goes round the list once more, ending back on the
    // editor.
    for (int expected : {0, 1, 2, 3, 0}) {
        keyTo(&form, Qt::Key_F6);
        EXPECT_EQ(form.CurrentEntry(), expected);
        EXPECT_EQ(QApplication::focusWidget(), windows[expected]) << "entry " << expected;
        // Only the current panel's frame is red; with the editor current (entry 0) all three are
        // gray.
        for (int n = 1; n < 4; ++n)
            EXPECT_EQ(static_cast<TSizeablePanel*>(windows[n])->FrameColor(), n == expected ? clRed : clGray)
                << "entry " << expected << ", panel " << n;
    }
}

TEST_F(ArrangeEditorTest, ShiftF10OpensTheFocusedWindowsMenu) {
    TSlide& s = addSlide(picture(QStringLiteral("a.png")));
    addCaption(s, QStringLiteral("One"), {20, 300}, 200);
    TForm& form = open(0);
    const struct {
        int presses; // of F6 first
        QMenu* menu;
    } cases[] = {{0, form.pmCaption}, {1, form.pmBackground}, {1, form.pmImage}};
    for (const auto& c : cases) {
        keyTo(&form, Qt::Key_F6, {}, c.presses);
        keyTo(&form, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), c.menu) << "entry " << form.CurrentEntry();
        // Hiding the popup gives the keys of the next case back to the editor.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    }
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ArrangeEditorTest, ArrowKeysMoveTheFocusedPanelAndClosingWritesItsPlace) {
    addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
    TForm& form = open(0);
    // Three Ctrl+Shift+Right presses take x from 50 to 65, 5 pixels each; two Shift+Down presses
    // take the height from 100 to 102, 1 pixel each.
    keyTo(&form, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 3);
    keyTo(&form, Qt::Key_Down, Qt::ShiftModifier, 2);
    EXPECT_EQ(form.ImagePanel()->geometry(), QRect(65, 40, 200, 102));
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(placed(*working), QRect(65, 40, 200, 102));
    EXPECT_EQ(centers, QList<bool>({false})) << "the main window's box takes the slide's Center";
    EXPECT_TRUE(show.Modified);
}

TEST_F(ArrangeEditorTest, AltF4OnASlideWithNothingToPlaceChangesNothing) {
    addSlide();
    TForm& form = open(0);
    // A slide with no picture and no captions has only the editor's own entry.
    EXPECT_EQ(form.PanelList().size(), 1u);
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    // With nothing changed, Alt+F4 closes as Rejected and no colour is passed to the main window.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(show.Modified);
    EXPECT_TRUE(shownColors.isEmpty());
}

TEST_F(ArrangeEditorTest, EscAndExitWithoutSavingWriteNothing) {
    for (const char* way : {"Esc", "menu"}) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
        addCaption(s, QStringLiteral("Caption"), {20, 300}, 200);
        show.Modified = false;
        // The stubs make a caption edit and a colour change, both of which must be discarded
        // below.
        editCaption = [](TSlideCaption& caption) { caption.Lines = {QStringLiteral("Edited")}; };
        chosenColor = kGreenColor;
        TForm& form = open(0);
        choose(captionPanel(0), QStringLiteral("Edit the Caption"));
        choose(&form, QStringLiteral("Change background color"));
        // From the caption (entry 2) two F6 presses wrap to 0 and then reach 1, the picture.
        keyTo(&form, Qt::Key_F6, {}, 2); // the picture
        keyTo(&form, Qt::Key_Left, Qt::ControlModifier, 4);
        if (QLatin1String(way) == QLatin1String("Esc"))
            keyTo(&form, Qt::Key_Escape);
        else
            choose(form.ImagePanel(), QStringLiteral("Exit &Without Saving"));
        EXPECT_FALSE(form.isVisible()) << way;
        EXPECT_EQ(form.result(), QDialog::Rejected) << way;
        // The caption stub sets show.Modified on OK, so this checks that a rejected close leaves
        // the flag as it was before opening.
        EXPECT_FALSE(show.Modified) << way << ": the show stays as it was, the caption edit included";
        EXPECT_TRUE(centers.isEmpty()) << way;
        EXPECT_TRUE(shownColors.isEmpty()) << way;
        EXPECT_EQ(placed(*working), QRect(50, 40, 200, 100)) << way;
    }
}

} // namespace arrangetest
