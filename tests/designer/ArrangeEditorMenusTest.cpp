// The arrange editor's menus: their items, the picture menu's commands and the eyedropper, what
// is enabled when, the captions and the background colour.

#include "ArrangeEditorFixture.h"

namespace arrangetest {

TEST_F(ArrangeEditorTest, MenusCarryTheirItemsInOrder) {
    addSlide();
    TForm& form = open(0);
    // Separators are listed as "-" so each menu compares as one list.
    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    EXPECT_EQ(texts(form.pmBackground),
              QStringList({"Change background color", "&Add a Caption", "&Crop Slide", "-", "Exit and &Save",
                           "Exit &Without Saving"}));
    EXPECT_EQ(texts(form.pmImage),
              QStringList({"&Center the Image", "Restore Proportional &Width", "Restore Proportional &Height",
                           "Restore Original &Dimensions", "&Fill Screen", "Match Background to Pixel",
                           "Cro&p to Image", "-", "Exit and &Save", "Exit &Without Saving"}));
    EXPECT_EQ(texts(form.pmCaption), QStringList({"Edit the Caption", "&Match Background", "&Crop to caption",
                                                  "-", "Exit and &Save", "Exit &Without Saving"}));
    EXPECT_EQ(form.property("HelpContext").toInt(), 2012);
}

// ---- The picture's menu ----

TEST_F(ArrangeEditorTest, PictureMenuCommandsPlaceAndSizeThePanel) {
    const int w = screen().width();
    const int h = screen().height();
    // FitToScreen of 300 x 120: the screen less 4 pixels each side, the aspect kept.
    const int fillWidth = w - 8;
    const int fillHeight = static_cast<int>(fillWidth * 0.4);
    // The picture is 200 x 100 and the panel 300 x 120: proportional width keeps height 120 and
    // takes width 240; proportional height keeps width 300 and takes height 150; original
    // dimensions give 200 x 100, centred. Only centring and filling set Center.
    const struct {
        const char* item;
        QRect expected;
        bool center;
    } cases[] = {
        {"&Center the Image", {(w - 300) / 2, (h - 120) / 2, 300, 120}, true},
        {"Restore Proportional &Width", {50, 40, 240, 120}, false},
        {"Restore Proportional &Height", {50, 40, 300, 150}, false},
        {"Restore Original &Dimensions", {(w - 200) / 2, (h - 100) / 2, 200, 100}, false},
        {"&Fill Screen", {(w - fillWidth) / 2, (h - fillHeight) / 2, fillWidth, fillHeight}, true},
    };
    const QString file = picture(QStringLiteral("a.png"));
    for (const auto& c : cases) {
        // Each case starts from a new editor on a fresh show, so one command's result never feeds
        // the next.
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        addSlide(file, {50, 40, 300, 120});
        TForm& form = open(0);
        choose(form.ImagePanel(), QLatin1String(c.item));
        EXPECT_EQ(form.ImagePanel()->geometry(), c.expected) << c.item;
        EXPECT_EQ(working->Center, c.center) << c.item;
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
        // Closing writes the panel's geometry into the slide's placement.
        EXPECT_EQ(placed(*working), c.expected) << c.item;
    }
}

TEST_F(ArrangeEditorTest, TheEyedropperMakesThePickedPixelTheBackgroundColour) {
    addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
    TForm& form = open(0);
    TImagePreviewForm* image = form.ImagePanel();
    choose(image, QStringLiteral("Match Background to Pixel"));
    // Choosing the item switches both the screen cursor and the picture panel's mode.
    EXPECT_EQ(ScreenCursor(), TForm::crEyedropper);
    EXPECT_EQ(image->Mode(), TSizeablePanel::TPanelMode::Eyedropper);

    // Esc with the eyedropper showing only gives the cursor back.
    keyTo(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ScreenCursor(), crDefault);

    choose(image, QStringLiteral("Match Background to Pixel"));
    // The picture is shown at its own 200 x 100 size, so x 150 falls in its right, blue half.
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(150, 50)); // the blue half
    EXPECT_EQ(form.Color(), kBlueColor);
    EXPECT_EQ(working->Background.Color, kBlueColor);
    EXPECT_EQ(image->Mode(), TSizeablePanel::TPanelMode::Normal);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(image->geometry(), QRect(50, 40, 200, 100)) << "the click neither moved nor sized the picture";
    // Pixel (10, 10) lies outside the picture at (50, 40), so it shows the background; setting the
    // alpha bits makes the compare ignore the grabbed alpha.
    EXPECT_EQ(form.grab().toImage().pixel(10, 10) | 0xFF000000u, kBlue) << "the editor shows the colour";

    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(working->Background.Color, kBlueColor);
    // The colour reaches the main window once, on closing.
    EXPECT_EQ(shownColors, QList<TColor>({kBlueColor})) << "the main window's colour panel shows it";
}

// ---- Enabling ----

TEST_F(ArrangeEditorTest, BackgroundCommandsAreDisabledWhileTheStyleSheetGivesTheBackground) {
    for (bool styled : {false, true}) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& s = addSlide(picture(QStringLiteral("a.png")));
        if (styled)
            s.Style_Sheet_Options.Include(ssBackground);
        TForm& form = open(0);
        EXPECT_EQ(stateOf(&form, QStringLiteral("Change background color")).enabled, !styled) << styled;
        const ItemState eyedropper = stateOf(form.ImagePanel(), QStringLiteral("Match Background to Pixel"));
        // The eyedropper stays visible under the style sheet; only its enabled state follows it.
        EXPECT_TRUE(eyedropper.visible);
        EXPECT_EQ(eyedropper.enabled, !styled) << styled;
    }
}

TEST_F(ArrangeEditorTest, TheEyedropperAndTheCropsBelongToTheWorkingSlidesOwnPanels) {
    TSlide& first = addSlide(picture(QStringLiteral("a.png")));
    addCaption(first, QStringLiteral("Earlier"), {20, 300}, 200);
    TSlide& second = addSlide(picture(QStringLiteral("b.png")));
    addCaption(second, QStringLiteral("Own"), {20, 400}, 200).CropToCaption = true;
    // CropToImage is cleared so that Crop to Image must show unchecked below.
    second.CropToImage = false;
    TForm& form = open(1);
    ASSERT_EQ(form.EarlierSlides().size(), 1u) << "a slide cropped to a caption shows the slide before it";
    // value(0) gives null on an empty list, which the assert below catches.
    TImagePreviewForm* earlierImage = panels<TImagePreviewForm>(false).value(0);
    TSlideCaptionPreviewForm* earlierCaption = panels<TSlideCaptionPreviewForm>(false).value(0);
    ASSERT_TRUE(earlierImage && earlierCaption);

    const ItemState ownCrop = stateOf(captionPanel(0), QStringLiteral("&Crop to caption"));
    EXPECT_TRUE(ownCrop.visible && ownCrop.checked);
    // The earlier slide's caption hides the crop item; only the working slide's caption offers it.
    EXPECT_FALSE(stateOf(earlierCaption, QStringLiteral("&Crop to caption")).visible);
    EXPECT_TRUE(stateOf(form.ImagePanel(), QStringLiteral("Cro&p to Image")).visible);
    EXPECT_FALSE(stateOf(form.ImagePanel(), QStringLiteral("Cro&p to Image")).checked);
    // The earlier picture hides the crop and eyedropper items but keeps its placing commands.
    for (const char* item : {"Cro&p to Image", "Match Background to Pixel"})
        EXPECT_FALSE(stateOf(earlierImage, QLatin1String(item)).visible) << item;
    EXPECT_TRUE(stateOf(earlierImage, QStringLiteral("&Center the Image")).visible);
    // The earlier slide came from the caption crop, not from Crop Slide, so that item stays
    // unchecked.
    EXPECT_FALSE(stateOf(&form, QStringLiteral("&Crop Slide")).checked);
}

// ---- Captions and the background colour ----

TEST_F(ArrangeEditorTest, CaptionsAreAddedAndEditedThroughTheCaptionDialog) {
    TSlide& s = addSlide();
    addCaption(s, QStringLiteral("Old"), {100, 120}, 200);
    TForm& form = open(0);
    // The stub stands for the caption dialog; the panel must follow the position and width it
    // writes.
    editCaption = [](TSlideCaption& caption) {
        caption.Lines = {QStringLiteral("Moved by the dialog")};
        caption.CaptionLeft = 30;
        caption.CaptionTop = 20;
        caption.CaptionWidth = 250;
    };
    choose(captionPanel(0), QStringLiteral("Edit the Caption"));
    EXPECT_EQ(captionPanel(0)->geometry().topLeft(), QPoint(30, 20));
    EXPECT_EQ(captionPanel(0)->width(), 250);

    // No width is set for the added caption, so only its text and top-left are checked.
    editCaption = [](TSlideCaption& caption) {
        caption.Lines = {QStringLiteral("Added")};
        caption.CaptionLeft = 200;
        caption.CaptionTop = 300;
    };
    choose(&form, QStringLiteral("&Add a Caption"));
    ASSERT_EQ(working->Captions.size(), 2u);
    ASSERT_NE(captionPanel(1), nullptr);
    EXPECT_EQ(captionPanel(1)->Caption(), working->Captions[1].get());
    EXPECT_EQ(captionPanel(1)->geometry().topLeft(), QPoint(200, 300));

    // A null editCaption makes the services stub return false, as a cancelled dialog does.
    editCaption = nullptr; // the user cancels: nothing is added
    choose(&form, QStringLiteral("&Add a Caption"));
    EXPECT_EQ(working->Captions.size(), 2u);

    // Match Background copies the editor's colour into the caption's back colour and clears
    // Transparent, set just before so the clearing shows.
    form.setEditorColor(kGreenColor);
    working->Captions[0]->Transparent = true;
    choose(captionPanel(0), QStringLiteral("&Match Background"));
    EXPECT_EQ(working->Captions[0]->BackColor, kGreenColor);
    EXPECT_FALSE(working->Captions[0]->Transparent);

    // Closing keeps the caption edits in the working slide.
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(working->Captions[0]->Lines, QStringList({"Moved by the dialog"}));
    EXPECT_EQ(working->Captions[1]->CaptionLeft, 200);
}

TEST_F(ArrangeEditorTest, ChangeBackgroundColorStartsAtTheEditorsColour) {
    addSlide();
    TForm& form = open(0);
    chosenColor = kGreenColor;
    choose(&form, QStringLiteral("Change background color"));
    // The colour dialog is asked with the editor's colour, the 0x202020 that addSlide gives every
    // slide's background.
    EXPECT_EQ(colorsAsked, QList<TColor>({TColor(0x202020)}));
    EXPECT_EQ(form.Color(), kGreenColor);
    EXPECT_EQ(working->Background.Color, kGreenColor);
    // Changed is set, so Alt+F4 accepts and passes the new colour on once.
    EXPECT_TRUE(form.Changed());
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(shownColors, QList<TColor>({kGreenColor}));
}

} // namespace arrangetest
