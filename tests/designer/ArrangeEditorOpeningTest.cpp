// The arrange editor opening on shows built in code, with pictures written at test time: its
// panels, pictures turned or placed off the screen, pictures that vanished or are damaged.

#include "ArrangeEditorFixture.h"

#include <QBuffer>

namespace arrangetest {

// ---- Opening ----

TEST_F(ArrangeEditorTest, OpensOverTheScreenWithAPanelForThePictureAndEachCaption) {
    // The slide places the picture in a 300 by 150 rectangle, while the panel's bitmap is checked
    // below at 200 by 100, so the bitmap's size does not follow the panel's rectangle.
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 300, 150});
    addCaption(s, QStringLiteral("First"), {20, 300}, 200);
    addCaption(s, QStringLiteral("Second"), {400, 100}, 150);
    TForm& form = open(0);

    EXPECT_EQ(form.geometry(), QRect(QPoint(0, 0), screen()));
    EXPECT_EQ(form.Color(), TColor(0x202020));
    // Four entries: entry 0 stands for the editor and holds no panel, then one entry for the
    // picture and one for each of the two captions.
    ASSERT_EQ(form.PanelList().size(), 4u);
    EXPECT_EQ(form.PanelList()[0].Panel, nullptr) << "entry 0 is the editor itself";
    TImagePreviewForm* image = form.ImagePanel();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(50, 40, 300, 150));
    EXPECT_EQ(image->Bitmap().size(), QSize(200, 100));
    EXPECT_EQ(captionPanel(0)->geometry().topLeft(), QPoint(20, 300));
    EXPECT_EQ(captionPanel(1)->geometry().topLeft(), QPoint(400, 100));
    // Entry 3, the last of the four, is the second caption; it takes the focus and the red frame,
    // while the picture's frame stays gray.
    EXPECT_EQ(form.CurrentEntry(), 3) << "the last window is the current one";
    EXPECT_EQ(QApplication::focusWidget(), captionPanel(1));
    EXPECT_EQ(captionPanel(1)->FrameColor(), clRed);
    EXPECT_EQ(image->FrameColor(), clGray);
    // The crop rectangle stays hidden on opening, and a picture that loads shows no message box.
    EXPECT_TRUE(form.CropRect->isHidden());
    EXPECT_TRUE(form.Changed()) << "placing the panels counts as a change";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// Rotation r90 swaps the sides of the bitmap, so the 200 by 100 seen in the opening test comes out
// as 100 by 200.
TEST_F(ArrangeEditorTest, APictureTurnedByItsRotationShowsTurned) {
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 100, 200});
    s.Rotation = r90;
    open(0);
    ASSERT_NE(editor->ImagePanel(), nullptr);
    EXPECT_EQ(editor->ImagePanel()->Bitmap().size(), QSize(100, 200));
}

TEST_F(ArrangeEditorTest, APictureWhollyOffTheScreenOpensCentredWithCenterSet) {
    const int w = screen().width();
    const int h = screen().height();
    // Centred keeps the picture's 200 by 100 size and halves the free space on each axis; on a
    // 1000 by 800 screen it would be (400, 350, 200, 100).
    const QRect centred((w - 200) / 2, (h - 100) / 2, 200, 100);
    // A picture keeps its place while one column or row still overlaps the screen: x = w - 1
    // leaves its leftmost column on, and y = -99 with height 100 leaves its bottom row on row 0.
    // Only the four wholly-off cases are moved and get Center.
    const struct {
        const char* what;
        QRect at;
        QRect expected;
        bool center;
    } cases[] = {
        {"beyond the right edge", {w, 40, 200, 100}, centred, true},
        {"before the left edge", {-200, 40, 200, 100}, centred, true},
        {"below the bottom", {50, h, 200, 100}, centred, true},
        {"above the top", {50, -100, 200, 100}, centred, true},
        {"one column on the screen", {w - 1, 40, 200, 100}, {w - 1, 40, 200, 100}, false},
        {"one row on the screen", {50, -99, 200, 100}, {50, -99, 200, 100}, false},
    };
    const QString file = picture(QStringLiteral("a.png"));
    for (const auto& c : cases) {
        // Each case starts from a fresh editor and an emptied show, so slide 0 is always this
        // case's slide; the editor goes first, before the slides it was opened on.
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        addSlide(file, c.at);
        open(0);
        ASSERT_NE(editor->ImagePanel(), nullptr) << c.what;
        EXPECT_EQ(editor->ImagePanel()->geometry(), c.expected) << c.what;
        // Center is expected to be set only where the picture was moved.
        EXPECT_EQ(working->Center, c.center) << c.what;
    }
}

// A picture that vanished or does not load: the loader's message, the editor opens over the
// background with the captions, and nothing of the picture's settings changes.
TEST_F(ArrangeEditorTest, APictureThatVanishedOrIsDamagedIsToldAndLeftOut) {
    // A real 64 by 64 PNG is encoded in memory so that the cut-short case can keep just its first
    // 60 bytes of it.
    QByteArray png;
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(kRed);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // named is false where the message is not required to name the file, as for the cut-short and
    // damaged cases.
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes; // empty: no file
        bool named;       // the loader's text names the file
    } cases[] = {
        {"vanished", "gone.png", {}, true},
        {"not a picture", "text.png", "this is not a picture", true},
        {"cut short", "short.png", png.left(60), false},
        {"damaged JPEG", "bad.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, '\x11'), false},
    };
    for (const auto& c : cases) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        lvtest::messages().Reset();
        const QString file = dir.filePath(QLatin1String(c.name));
        // With no bytes the file is never written, which is what makes the vanished case.
        if (!c.bytes.isEmpty())
            lvtest::writeFile(file, c.bytes);
        TSlide& s = addSlide(file, {50, 40, 300, 150});
        // The crop is set before opening so the end of the case can see that a failed load leaves
        // it as it was.
        s.PictureCrop = {5, 5, 60, 60};
        addCaption(s, QStringLiteral("Still here"), {20, 300}, 200);
        TForm& form = open(0);

        EXPECT_TRUE(form.isVisible()) << c.what;
        EXPECT_EQ(form.ImagePanel(), nullptr) << c.what;
        EXPECT_NE(captionPanel(0), nullptr) << c.what;
        // Exactly one error box per case; the messages were reset at the start of the pass so
        // earlier cases do not count.
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.what;
        const TMessageRequest& box = lvtest::messages().Shown().first();
        EXPECT_EQ(box.Type, mtError) << c.what;
        EXPECT_FALSE(box.Text.isEmpty()) << c.what;
        if (c.named) {
            EXPECT_TRUE(box.Text.contains(QLatin1String(c.name))) << c.what << ": " << box.Text.toStdString();
        }

        // Alt+F4 closes the editor. It still ends Accepted because the caption was placed, and the
        // picture's file name, rectangle and crop come back untouched.
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.what << ": the caption was placed";
        EXPECT_EQ(working->FileName, file) << c.what;
        EXPECT_EQ(placed(*working), QRect(50, 40, 300, 150)) << c.what;
        EXPECT_EQ(working->PictureCrop, (TRect{5, 5, 60, 60})) << c.what;
    }
}

// A picture that fills the screen lies under the help band: the band with its keys stays on top,
// also when F6 brings the panels forward, and a click on the band still reaches the picture.
TEST_F(ArrangeEditorTest, TheHelpBandStaysAboveAPictureThatFillsTheScreen) {
    addSlide(picture(QStringLiteral("a.png")), QRect(QPoint(0, 0), screen()));
    TForm& form = open(0);
    QWidget* band = form.HelpBand;
    ASSERT_NE(band, nullptr);
    TImagePreviewForm* image = form.ImagePanel();
    ASSERT_NE(image, nullptr);
    const QSize all = screen();
    // The band spans the full width at the bottom of the screen, so a full-screen picture lies
    // wholly under it.
    EXPECT_EQ(band->geometry(), QRect(0, all.height() - band->height(), all.width(), band->height()));
    ASSERT_TRUE(image->geometry().contains(band->geometry())) << "the picture reaches under the band";
    // Left of the help text, where the picture is red and the band blue.
    const QPoint inBand(20, all.height() - 6);
    // Grabs the form as drawn and reads one pixel; the OR sets the alpha byte to full so the
    // comparison looks only at the colour.
    const auto shownAt = [&form](QPoint at) { return form.grab().toImage().pixel(at) | 0xFF000000u; };
    EXPECT_EQ(shownAt(inBand), kBlue) << "the band is in sight";
    EXPECT_GT(zOrder(band), zOrder(image));
    // F6 brings the panels forward; after each of four presses the band must still be above the
    // picture.
    for (int i = 0; i < 4; ++i) {
        keyTo(&form, Qt::Key_F6);
        EXPECT_GT(zOrder(band), zOrder(image)) << "after F6 number " << i + 1;
    }
    choose(image, QStringLiteral("&Fill Screen"));
    EXPECT_GT(zOrder(band), zOrder(image)) << "after Fill Screen";
    EXPECT_EQ(shownAt(inBand), kBlue);
    // childAt at a point inside the band must return the picture or one of its children, which is
    // how a click there reaches the picture.
    QWidget* under = form.childAt(inBand);
    EXPECT_TRUE(under == image || image->isAncestorOf(under)) << "the mouse goes through the band";
}

} // namespace arrangetest
