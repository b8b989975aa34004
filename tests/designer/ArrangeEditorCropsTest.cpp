// The arrange editor's crops: the crop shape, the earlier slides each crop brings and what
// closing makes of the crops.

#include "ArrangeEditorFixture.h"

#include <vector>

namespace arrangetest {

// ---- Crops and the earlier slides ----

// Crop Slide on the third slide, whose predecessor is cropped to a caption: the panels of slides
// 2 and 1 come, each on top of the one after it, and the crop shape covers the editor.
TEST_F(ArrangeEditorTest, CropSlideStacksTheEarlierSlidesBackToTheLastUncropped) {
    // Slide 1 has no crop, so the stack of earlier slides ends with it; its picture sits at (10,
    // 10) so its panel can be told apart by geometry below.
    TSlide& one = addSlide(picture(QStringLiteral("1.png")), {10, 10, 200, 100});
    addCaption(one, QStringLiteral("one"), {10, 200}, 100);
    TSlide& two = addSlide(picture(QStringLiteral("2.png")), {60, 60, 200, 100});
    // Cropping slide 2's caption makes slide 2 a cropped slide, so the stack reaches past it to
    // slide 1.
    addCaption(two, QStringLiteral("two"), {60, 250}, 100).CropToCaption = true;
    addSlide(picture(QStringLiteral("3.png")), {110, 110, 200, 100});
    // Index 2 is the third slide; open works on a styled copy held in working, not on the show's
    // own slide.
    TForm& form = open(2);
    // The working slide has no crop of its own, so nothing earlier is shown until Crop Slide is
    // chosen.
    EXPECT_TRUE(form.EarlierSlides().empty());

    choose(&form, QStringLiteral("&Crop Slide"));
    // Each pair holds the show's slide first, nearest first; the second member is the slide the
    // matching panel shows.
    ASSERT_EQ(form.EarlierSlides().size(), 2u);
    EXPECT_EQ(form.EarlierSlides()[0].first, &two);
    EXPECT_EQ(form.EarlierSlides()[1].first, &one);
    // Panels that are not editable belong to the earlier slides and come in panel-list order,
    // which matches EarlierSlides: index 0 is slide 2, index 1 is slide 1.
    const auto images = panels<TImagePreviewForm>(false);
    const auto captions = panels<TSlideCaptionPreviewForm>(false);
    ASSERT_EQ(images.size(), 2);
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(images[0]->Slide(), form.EarlierSlides()[0].second);
    EXPECT_EQ(images[1]->Slide(), form.EarlierSlides()[1].second);
    // Each earlier panel sits at its own slide's placement: slide 2 at (60, 60), slide 1 at (10,
    // 10).
    EXPECT_EQ(images[0]->geometry(), QRect(60, 60, 200, 100));
    EXPECT_EQ(images[1]->geometry(), QRect(10, 10, 200, 100));
    // Slide 1's panels on top of slide 2's, and those on top of the working slide's.
    EXPECT_GT(zOrder(images[1]), zOrder(captions[0]));
    EXPECT_GT(zOrder(captions[1]), zOrder(captions[0]));
    EXPECT_GT(zOrder(images[0]), zOrder(form.ImagePanel()));
    EXPECT_EQ(QApplication::focusWidget(), captions[1]) << "the last panel has the focus";
    EXPECT_FALSE(form.CropRect->isHidden());
    // The shape starts as the whole editor, which covers the screen, so an untouched shape crops
    // nothing away.
    EXPECT_EQ(form.CropRect->Bounds(), form.rect());
    EXPECT_LT(zOrder(form.CropRect), zOrder(form.ImagePanel())) << "the panels stay above the shape";
    EXPECT_TRUE(stateOf(&form, QStringLiteral("&Crop Slide")).checked);
    EXPECT_TRUE(two.Captions[0]->CropToCaption) << "nothing reaches the show before closing";

    // Crop Slide again hides the shape and takes the earlier slides away.
    choose(&form, QStringLiteral("&Crop Slide"));
    EXPECT_TRUE(form.CropRect->isHidden());
    EXPECT_TRUE(form.EarlierSlides().empty());
    // Only the working slide's own two entries are left: the editor's entry and its picture panel.
    EXPECT_EQ(form.PanelList().size(), 2u);
}

TEST_F(ArrangeEditorTest, TheEarlierSlidesShownFollowTheirCrops) {
    // Four slides; the editor opens on the fourth with Crop Slide chosen. crops[n] crops slide n
    // (0 none, 1 screen, 2 picture, 3 caption, 4 a spacer).
    const struct {
        int crops[3];
        std::vector<int> shown; // earlier slides shown, from the nearest
    } cases[] = {
        {{0, 0, 0}, {2}},       {{0, 0, 1}, {2, 1}}, {{0, 2, 3}, {2, 1, 0}},
        {{1, 1, 1}, {2, 1, 0}}, {{0, 0, 4}, {}},     {{0, 3, 4}, {}},
    };
    const QString file = picture(QStringLiteral("a.png"));
    for (const auto& c : cases) {
        // Dropping the previous case's editor first means no editor is left open over the slides
        // removed next.
        editor.reset();
        // Emptying the show keeps the four new slides at indexes 0 to 3.
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        for (int n = 0; n < 4; ++n) {
            TSlide& s = addSlide(file);
            addCaption(s, QStringLiteral("c"), {10, 10}, 100);
            // The fourth slide is the working one and is never cropped, so only the earlier
            // slides' crops vary.
            switch (n < 3 ? c.crops[n] : 0) {
            case 1:
                s.ScreenCrop = {0, 0, 100, 100};
                break;
            case 2:
                s.CropToImage = true;
                break;
            case 3:
                s.Captions[0]->CropToCaption = true;
                break;
            case 4:
                s.Spacer = true;
                break;
            default:
                break;
            }
        }
        TForm& form = open(3);
        choose(&form, QStringLiteral("&Crop Slide"));
        std::vector<int> shown;
        for (const auto& pair : form.EarlierSlides())
            shown.push_back(show.Slides().IndexOf(pair.first));
        EXPECT_EQ(shown, c.shown) << c.crops[0] << c.crops[1] << c.crops[2];
    }
}

TEST_F(ArrangeEditorTest, CropToImageAfterCropSlideClearsTheScreenAndPictureCrops) {
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 180, 80});
    // PictureCrop reads as left, top, right, bottom: 190 - 10 = 180 and 90 - 10 = 80, the 180 x 80
    // size checked next.
    s.PictureCrop = {10, 10, 190, 90};
    TForm& form = open(0);
    EXPECT_EQ(form.ImagePanel()->Bitmap().size(), QSize(180, 80)) << "loaded with its crop";
    choose(&form, QStringLiteral("&Crop Slide"));
    EXPECT_FALSE(form.CropRect->isHidden());
    EXPECT_EQ(working->PictureCrop, TRect()) << "every crop command clears the picture's crop";

    // Crop to Image and the crop shape exclude each other: choosing it hides the shape.
    choose(form.ImagePanel(), QStringLiteral("Cro&p to Image"));
    EXPECT_TRUE(form.CropRect->isHidden());
    EXPECT_TRUE(working->CropToImage);
    EXPECT_TRUE(stateOf(form.ImagePanel(), QStringLiteral("Cro&p to Image")).checked);
    EXPECT_EQ(form.ImagePanel()->Bitmap().size(), QSize(180, 80)) << "the panel keeps the picture as loaded";

    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The shape was hidden at closing, so no screen crop is saved; the picture crop stays cleared
    // while CropToImage stays set.
    EXPECT_EQ(working->ScreenCrop, TRect());
    EXPECT_EQ(working->PictureCrop, TRect());
    EXPECT_TRUE(working->CropToImage);
}

TEST_F(ArrangeEditorTest, TheCropShapeIsSavedAsTheScreenCropAndCountsAsAChange) {
    addSlide(); // nothing else to place: only the crop changes the slide
    TForm& form = open(0);
    choose(&form, QStringLiteral("&Crop Slide"));
    // Press points are in the shape's own coordinates: 2 pixels inside its left edge grabs that
    // edge, and dragging it 100 right makes the left 100. The next press is 2 pixels inside the
    // top edge and brings the top down to 50.
    dragBy(form.CropRect, {2, 200}, {100, 0});
    dragBy(form.CropRect, {200, 2}, {0, 50});
    // The slide has no picture or captions, so without the crop a close would be rejected as no
    // change; here it is accepted.
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Right and bottom never moved, so they stay at the screen's width and height.
    EXPECT_EQ(working->ScreenCrop, (TRect{100, 50, screen().width(), screen().height()}));
}

TEST_F(ArrangeEditorTest, TheCropShapeOnlyResizesAndStaysOnTheScreen) {
    addSlide();
    TForm& form = open(0);
    choose(&form, QStringLiteral("&Crop Slide"));
    const int w = screen().width();
    const int h = screen().height();
    // Press points below are relative to this shape: 2 pixels inside an edge grabs it, as at x 398
    // on the 400-wide shape or y 298 on the 300-high one.
    const QRect start(100, 100, 400, 300);
    // Edges clamp to the screen: the left edge dragged from 100 by -300 stops at 0 while the right
    // stays at 500, giving width 500; the right edge dragged 1000 out stops at w, so the width is
    // w - 100.
    const struct {
        const char* what;
        QPoint pressAt;
        QPoint by;
        QRect expected;
    } cases[] = {
        {"left edge out", {2, 150}, {-300, 0}, {0, 100, 500, 300}},
        {"right edge out", {398, 150}, {1000, 0}, {100, 100, w - 100, 300}},
        {"top edge out", {200, 2}, {0, -500}, {100, 0, 400, 400}},
        {"bottom edge out", {200, 298}, {0, 1000}, {100, 100, 400, h - 100}},
        {"top-left corner out", {2, 2}, {-500, -500}, {0, 0, 500, 400}},
        {"bottom-right corner out", {398, 298}, {1000, 1000}, {100, 100, w - 100, h - 100}},
        {"left edge in", {2, 150}, {50, 0}, {150, 100, 350, 300}},
        {"left edge past the right",
         {2, 150},
         {600, 0},
         {500 - TCropShape::kMinSize, 100, TCropShape::kMinSize, 300}},
        {"a press inside", {200, 150}, {50, 50}, start},
    };
    // The left edge dragged 600 right would pass the right edge at 500, so it stops kMinSize short
    // of it. A press inside the shape moves nothing, since the shape only resizes.
    for (const auto& c : cases) {
        form.CropRect->SetBounds(start);
        dragBy(form.CropRect, c.pressAt, c.by);
        EXPECT_EQ(form.CropRect->Bounds(), c.expected) << c.what;
        // After each release the shape is no longer dragging and the cursor is back to default, so
        // the next case starts clean.
        EXPECT_FALSE(form.CropRect->Dragging()) << c.what;
        EXPECT_EQ(ScreenCursor(), crDefault) << c.what;
    }
}

} // namespace arrangetest
