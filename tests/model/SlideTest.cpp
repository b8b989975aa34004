/*
 * Tests a slide's defaults and the ways it is copied, added to and removed from a show, matched,
 * cropped, loaded and styled. CopySlide takes three flags, one for the thumbnail, one for linking
 * to the source and one for taking only the show settings, and most tests vary them one at a time.
 * A linked copy keeps a weak reference to its original, through which it also finds its
 * predecessor in the show. ApplyStyleSheet builds the slide as shown from a stored slide and the
 * sheet, and leaves the stored slide untouched.
 */
#include "model/Slide.h"

#include "model/ImageList.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A square one-colour picture, 60 pixels a side by default.
QImage solid(QColor color, int size = 60) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A slide with every copied field away from its default.
void fill(TSlide& s) {
    s.FileName = QStringLiteral("/Pictures/Beach.JPG");
    s.PictureKind = 3;
    s.Placement = {300, 400, 10, 20};
    // The twips fields are set so the copy test can see they are reset to zero in copies.
    s.PlacementTwips = {1, 2, 3, 4};
    s.Center = false;
    s.Animate = true;
    s.Overlay = true;
    s.PlayState = TPlayState::Measured;
    s.PlayedLate = true;
    s.PlayTime = 1234;
    s.PlayCount = 5;
    s.BorderWidth = 3;
    s.BorderColor = 0x0000FF;
    for (const char* text : {"one", "two"}) {
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = {QLatin1String(text)};
        // A caption twips value of 99 lets the copy test see that caption twips are reset in
        // copies too.
        caption->CaptionTopTwips = 99;
        s.Captions.push_back(std::move(caption));
    }
    s.TrackA.FileName = QStringLiteral("/Music/a.mp3");
    s.TrackA.Play_Sound = true;
    s.TrackB.Volume = 17;
    s.Schedule.DayMask = SDayOfWeek{Sat};
    s.PictureCrop = {1, 2, 30, 40};
    s.ScreenCrop = {5, 6, 70, 80};
    s.CropToImage = true;
    s.Rotation = r90;
    s.Background.Color = 0x00FF00;
    s.Background.Use_Texture = true;
    s.Transition.TransitionNumber = 12;
    s.Transition.Milliseconds = 777;
    s.Duration = sdForeSoundEnded;
    s.Additional_Time = 4321;
    s.Style_Sheet_Options = SStyleSheetOptions{ssBackground, ssImageBorder};
    s.ThumbnailIndex = 4;
    s.ZoomTarget = 120;
    s.ZoomOrigin = {7, 8};
    s.ZoomTargetTwips = 11;
    s.ZoomOriginTwips = {12, 13};
    s.SlideNumber = 9;
    s.ChangedArea = {1, 1, 2, 2};
}

// A free slide and one made for a show start the same; Background.Slide points back at the slide
// itself, and only the second has an owner show.
TEST(Slide, Defaults) {
    TSlideShow show;
    // Built with new so one loop covers both constructors; the unique_ptr frees each at the end of
    // its pass.
    for (const TSlide* s : {new TSlide(), new TSlide(&show)}) {
        const std::unique_ptr<const TSlide> owned(s);
        EXPECT_EQ(s->SourceSlide(), nullptr);
        EXPECT_TRUE(s->FileName.isEmpty());
        EXPECT_TRUE(s->Center);
        EXPECT_EQ(s->Duration, sdTimeElapsed);
        EXPECT_EQ(s->Additional_Time, 3000); // at least the transition's time
        EXPECT_EQ(s->Rotation, r0);
        EXPECT_TRUE(s->Style_Sheet_Options.IsEmpty());
        EXPECT_FALSE(s->Animate);
        EXPECT_FALSE(s->Overlay);
        EXPECT_FALSE(s->Spacer);
        EXPECT_EQ(s->ZoomTarget, -1);
        EXPECT_EQ(s->ZoomOrigin, TPoint());
        EXPECT_EQ(s->BorderWidth, 0);
        EXPECT_EQ(s->BorderColor, clBlack);
        EXPECT_EQ(s->Background.Slide, s);
        EXPECT_EQ(s->Placement, TPlacement());
        EXPECT_TRUE(s->Captions.empty());
        EXPECT_EQ(s->Transition.TransitionNumber, 55);
        EXPECT_EQ(s->TrackA.TrackNumber, 0);
        EXPECT_EQ(s->TrackB.TrackNumber, 1);
        EXPECT_EQ(s->Schedule.DayMask.Bits(), 127);
        EXPECT_EQ(s->ThumbnailIndex, -1);
        EXPECT_EQ(s->PictureCrop, TRect());
        EXPECT_EQ(s->ScreenCrop, TRect());
        EXPECT_FALSE(s->CropToImage);
        EXPECT_EQ(s->ChangedArea, TRect());
        EXPECT_EQ(s->PlayCount, 0);
        EXPECT_TRUE(s->GetDisplayable());
    }
    EXPECT_EQ(TSlide().OwnerShow(), nullptr);
    EXPECT_EQ(TSlide(&show).OwnerShow(), &show);
}

// With all three flags false, CopySlide takes every field except the twips, ChangedArea, the
// thumbnail index and the source link, makes new caption objects and points Background.Slide at
// the copy.
TEST(Slide, CopySlideCopiesEverythingButTwipsAndChangedArea) {
    TSlideShow show;
    TSlide source(&show);
    fill(source);
    TSlide copy;
    copy.CopySlide(source, false, false, false);

    EXPECT_EQ(copy.FileName, source.FileName);
    EXPECT_EQ(copy.PictureKind, 3);
    EXPECT_EQ(copy.Placement, source.Placement);
    EXPECT_FALSE(copy.Center);
    EXPECT_TRUE(copy.Animate);
    EXPECT_TRUE(copy.Overlay);
    EXPECT_EQ(copy.PlayState, TPlayState::Measured);
    EXPECT_TRUE(copy.PlayedLate);
    EXPECT_EQ(copy.PlayTime, 1234);
    EXPECT_EQ(copy.PlayCount, 5);
    EXPECT_EQ(copy.BorderWidth, 3);
    EXPECT_EQ(copy.BorderColor, 0x0000FF);
    ASSERT_EQ(copy.Captions.size(), 2u);
    EXPECT_NE(copy.Captions[0].get(), source.Captions[0].get()); // deep copies
    EXPECT_EQ(copy.Captions[1]->Lines, source.Captions[1]->Lines);
    EXPECT_EQ(copy.Captions[0]->CaptionTopTwips, 0);
    EXPECT_EQ(copy.TrackA.FileName, source.TrackA.FileName);
    EXPECT_TRUE(copy.TrackA.Play_Sound);
    EXPECT_EQ(copy.TrackB.Volume, 17);
    EXPECT_EQ(copy.Schedule.DayMask, SDayOfWeek{Sat});
    EXPECT_EQ(copy.PictureCrop, source.PictureCrop);
    EXPECT_EQ(copy.ScreenCrop, source.ScreenCrop);
    EXPECT_TRUE(copy.CropToImage);
    EXPECT_EQ(copy.Rotation, r90);
    EXPECT_EQ(copy.Background.Color, 0x00FF00);
    // The background's slide link follows the copy, not the source.
    EXPECT_EQ(copy.Background.Slide, &copy);
    EXPECT_EQ(copy.Transition.TransitionNumber, 12);
    EXPECT_EQ(copy.Duration, sdForeSoundEnded);
    EXPECT_EQ(copy.Additional_Time, 4321);
    EXPECT_EQ(copy.Style_Sheet_Options, source.Style_Sheet_Options);
    EXPECT_EQ(copy.ZoomTarget, 120);
    EXPECT_EQ(copy.ZoomOrigin, (TPoint{7, 8}));
    EXPECT_EQ(copy.SlideNumber, 9);
    // The copy takes the source's show; a source with none leaves the copy's show as it was, as
    // the clipboard test shows.
    EXPECT_EQ(copy.OwnerShow(), &show);
    // Never copied.
    EXPECT_EQ(copy.PlacementTwips, TPlacementTwips());
    EXPECT_EQ(copy.ZoomTargetTwips, 0);
    EXPECT_EQ(copy.ZoomOriginTwips, TPoint());
    EXPECT_EQ(copy.ChangedArea, TRect());
    EXPECT_EQ(copy.ThumbnailIndex, -1);
    EXPECT_EQ(copy.SourceSlide(), nullptr);
}

// With only the third flag set, background, transition, duration, style sheet options, zoom and
// slide number come across, while picture, placement, centring, captions, sounds, schedule, crop
// and rotation stay as the target had them.
TEST(Slide, CopySlidePartialOnlyTakesOnlyTheShowSettings) {
    TSlide source;
    fill(source);
    TSlide target;
    target.FileName = QStringLiteral("/keep/me.png");
    target.Placement = {1, 2, 3, 4};
    target.Captions.push_back(std::make_unique<TSlideCaption>());
    target.Captions[0]->Lines = {QStringLiteral("old caption")};
    target.TrackA.FileName = QStringLiteral("/keep/a.wav");
    target.PictureCrop = {9, 9, 9, 9};
    target.Rotation = r180;

    target.CopySlide(source, false, false, true);
    // Kept.
    EXPECT_EQ(target.FileName, QStringLiteral("/keep/me.png"));
    EXPECT_EQ(target.Placement, (TPlacement{1, 2, 3, 4}));
    EXPECT_EQ(target.TrackA.FileName, QStringLiteral("/keep/a.wav"));
    EXPECT_EQ(target.Schedule.DayMask.Bits(), 127);
    EXPECT_EQ(target.PictureCrop, (TRect{9, 9, 9, 9}));
    EXPECT_EQ(target.Rotation, r180);
    EXPECT_TRUE(target.Center);
    ASSERT_EQ(target.Captions.size(), 1u);
    EXPECT_EQ(target.Captions[0]->Lines, QStringList{QStringLiteral("old caption")});
    // Taken.
    EXPECT_EQ(target.Background.Color, 0x00FF00);
    EXPECT_EQ(target.Transition.TransitionNumber, 12);
    EXPECT_EQ(target.Duration, sdForeSoundEnded);
    EXPECT_EQ(target.Additional_Time, 4321);
    EXPECT_EQ(target.Style_Sheet_Options, source.Style_Sheet_Options);
    EXPECT_EQ(target.ZoomTarget, 120);
    EXPECT_EQ(target.SlideNumber, 9);
}

// A linked copy records the slide it came from, and copying a linked copy links to the same
// original rather than to the copy.
TEST(Slide, LinkedCopiesRememberTheOriginal) {
    TSlideShow show;
    auto original = std::make_unique<TSlide>(&show);
    TSlide first;
    first.CopySlide(*original, false, true, false);
    EXPECT_EQ(first.SourceSlide(), original.get());
    TSlide second;
    second.CopySlide(first, false, true, false); // a copy of a copy links to the original
    EXPECT_EQ(second.SourceSlide(), original.get());
    TSlide unlinked;
    unlinked.CopySlide(first, false, false, false);
    EXPECT_EQ(unlinked.SourceSlide(), nullptr);

    // The reference reads null once the original is gone, even if a new slide takes its place.
    original.reset();
    // A new slide is alive while the links are read, and they must still read null.
    auto replacement = std::make_unique<TSlide>(&show);
    EXPECT_EQ(first.SourceSlide(), nullptr);
    EXPECT_EQ(second.SourceSlide(), nullptr);
}

// The first flag takes the source's thumbnail index; without it the copy's index goes back to -1,
// even though it held 6 from the first copy.
TEST(Slide, CopyThumbnailTakesTheIndex) {
    TSlideShow show;
    TSlide source(&show);
    source.ThumbnailIndex = 6;
    TSlide copy;
    copy.CopySlide(source, true, false, false);
    EXPECT_EQ(copy.ThumbnailIndex, 6);
    copy.CopySlide(source, false, false, false);
    EXPECT_EQ(copy.ThumbnailIndex, -1);
}

// Adding a spacer whose transition is not 170 resets it to 55, the number a new slide starts with;
// other slides keep theirs. Adding also marks the show modified and puts the slide at the given
// row without changing its owner.
TEST(Slide, AddToShowGivesNonZoomSpacersNoEffect) {
    TSlideShow show;
    const struct {
        bool spacer;
        int number;
        int expected;
    } cases[] = {
        {true, 12, 55},   // a spacer that does not zoom cannot show a transition
        {true, 170, 170}, // a Zoom spacer keeps its Zoom
        {false, 12, 12},
        {false, 170, 170},
    };
    for (const auto& c : cases) {
        auto slide = std::make_unique<TSlide>();
        slide->Spacer = c.spacer;
        slide->Transition.TransitionNumber = static_cast<std::uint8_t>(c.number);
        // Cleared before each add so the check sees this add mark it.
        show.Modified = false;
        TSlide* added = TSlide::AddToShow(std::move(slide), show, 0);
        EXPECT_EQ(added->Transition.TransitionNumber, c.expected) << c.spacer << " " << c.number;
        EXPECT_TRUE(show.Modified);
        EXPECT_EQ(added->OwnerShow(), nullptr); // adding does not change the owner
        // Each pass inserts at row 0, so the newest slide is first.
        EXPECT_EQ(show.Slides().Slide(0), added);
    }
}

// RemoveFromShow returns ownership of the slide it takes out; on a slide that is not in the list
// it returns null but still marks the show modified.
TEST(Slide, AddToShowAndRemoveFromShow) {
    TSlideShow show;
    auto slide = std::make_unique<TSlide>(&show);
    slide->FileName = QStringLiteral("/Pics/Red Rose.JPG");
    TSlide* added = TSlide::AddToShow(std::move(slide), show, 0);
    EXPECT_EQ(show.Slides().Text(0), QStringLiteral("red rose.jpg"));

    show.Modified = false;
    std::unique_ptr<TSlide> removed = added->RemoveFromShow(show);
    EXPECT_EQ(removed.get(), added);
    EXPECT_EQ(show.Slides().Count(), 0);
    EXPECT_TRUE(show.Modified);

    show.Modified = false;
    EXPECT_EQ(removed->RemoveFromShow(show), nullptr); // not in the show: only marks it modified
    EXPECT_TRUE(show.Modified);
}

// GetPredecessor is the slide before this one in its show's list; a linked copy answers for its
// source, while an unlinked copy is in no list and has none.
TEST(Slide, Predecessor) {
    TSlideShow show;
    TSlide* first = TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 0);
    TSlide* second = TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 1);
    EXPECT_EQ(first->GetPredecessor(), nullptr);
    EXPECT_EQ(second->GetPredecessor(), first);

    TSlide linked; // what the player shows for the second slide
    linked.CopySlide(*second, false, true, false);
    EXPECT_EQ(linked.GetPredecessor(), first);
    TSlide unlinked;
    unlinked.CopySlide(*second, false, false, false);
    EXPECT_EQ(unlinked.GetPredecessor(), nullptr); // not in the list itself

    // The returned unique_ptr is dropped at once, freeing the slide, so the linked copy's source
    // and predecessor read null.
    second->RemoveFromShow(show); // and freed
    EXPECT_EQ(linked.SourceSlide(), nullptr);
    EXPECT_EQ(linked.GetPredecessor(), nullptr);
}

// SamePictureSettings compares the file name with its case, the rotation, the picture crop and the
// placement width, but not Top; a null second slide never matches.
TEST(Slide, SamePictureSettings) {
    TSlide a;
    a.FileName = QStringLiteral("/p/A.jpg");
    a.Rotation = r90;
    a.Placement = {100, 200, 0, 0};
    a.PictureCrop = {1, 2, 3, 4};
    // Each variant starts as a plain copy of a and changes one field.
    const auto variant = [&a](auto change) {
        auto b = std::make_unique<TSlide>();
        b->CopySlide(a, false, false, false);
        change(*b);
        return b;
    };
    EXPECT_TRUE(TSlide::SamePictureSettings(a, variant([](TSlide&) {}).get()));
    EXPECT_TRUE(TSlide::SamePictureSettings(a, variant([](TSlide& b) { b.Placement.Top = 50; }).get()));
    EXPECT_FALSE(TSlide::SamePictureSettings(a, variant([](TSlide& b) { b.FileName = "/p/a.jpg"; }).get()));
    EXPECT_FALSE(TSlide::SamePictureSettings(a, variant([](TSlide& b) { b.Rotation = r0; }).get()));
    EXPECT_FALSE(TSlide::SamePictureSettings(a, variant([](TSlide& b) { b.PictureCrop.Right = 5; }).get()));
    EXPECT_FALSE(TSlide::SamePictureSettings(a, variant([](TSlide& b) { b.Placement.Width = 201; }).get()));
    EXPECT_FALSE(TSlide::SamePictureSettings(a, nullptr));
}

// IsCroppedToCaption is true when the slide crops to its image or any caption crops to its
// caption; ClearCrop empties the picture crop and clears every such flag.
TEST(Slide, CropFlags) {
    TSlide s;
    EXPECT_FALSE(s.IsCroppedToCaption());
    s.Captions.push_back(std::make_unique<TSlideCaption>());
    s.Captions.push_back(std::make_unique<TSlideCaption>());
    s.Captions[1]->CropToCaption = true;
    EXPECT_TRUE(s.IsCroppedToCaption());
    s.Captions[1]->CropToCaption = false;
    s.CropToImage = true;
    EXPECT_TRUE(s.IsCroppedToCaption());
    s.Captions[0]->CropToCaption = true;
    s.PictureCrop = {1, 1, 5, 5};
    // Both CropToImage and caption 0's flag are set here, and one call clears both along with
    // PictureCrop.
    s.ClearCrop();
    EXPECT_EQ(s.PictureCrop, TRect());
    EXPECT_FALSE(s.IsCroppedToCaption());
}

// A file counts as a clip only by a ".avi" extension in either case; a name that merely ends in
// "avi", and an empty name, do not.
TEST(Slide, IsVideoClipByExtension) {
    const struct {
        const char* name;
        bool clip;
    } cases[] = {{"/v/Holiday.AVI", true}, {"/v/a.avi", true}, {"/p/a.jpg", false},
                 {"/v/a.mov", false},      {"/v/avi", false},  {"", false}};
    for (const auto& c : cases) {
        TSlide s;
        s.FileName = QLatin1String(c.name);
        EXPECT_EQ(s.IsVideoClip(), c.clip) << c.name;
    }
}

// A 40 x 30 picture whose pixels tell their position: red = x, green = y.
QByteArray positionCodedPng() {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// LoadPicture cuts the picture to PictureCrop as left, top, right and bottom: {10, 5, 30, 25}
// gives 20 x 20 starting at source pixel (10, 5).
TEST(Slide, LoadPictureCutsToTheSlidesCrop) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pos.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(positionCodedPng());
    out.close();

    TSlide slide;
    slide.FileName = file;
    QImage picture;
    EXPECT_EQ(slide.LoadPicture(file, picture), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(40, 30));

    slide.PictureCrop = {10, 5, 30, 25};
    EXPECT_EQ(slide.LoadPicture(file, picture), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(20, 20));
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(10, 5, 0));

    // From the player's preloaded bytes: the name only tells the kind.
    QByteArray bytes = positionCodedPng();
    QBuffer stream(&bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // With a stream the bytes come from it, and the file name only picks the format.
    EXPECT_EQ(slide.LoadPicture(QStringLiteral("preloaded.png"), picture, &stream),
              PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(20, 20));

    // A missing file throws EFOpenError, while an empty file that holds no picture returns
    // NotAPicture.
    EXPECT_THROW(slide.LoadPicture(dir.filePath(QStringLiteral("missing.png")), picture), EFOpenError);
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    EXPECT_EQ(slide.LoadPicture(notes.fileName(), picture), PictureLoadStatus::NotAPicture);
}

// An empty file name gives empty parts; setting the path adds a separator when it lacks one and
// keeps the name's case.
TEST(Slide, FileNameParts) {
    TSlide s;
    EXPECT_EQ(s.FilePathPart(), QString());
    EXPECT_EQ(s.FileNamePart(), QString());
    s.FileName = QStringLiteral("/Data/Trips/IMG_01.JPG");
    EXPECT_EQ(s.FilePathPart(), QStringLiteral("/data/trips/"));
    EXPECT_EQ(s.FileNamePart(), QStringLiteral("img_01.jpg"));
    s.SetFilePathPart(QStringLiteral("/Elsewhere/"));
    EXPECT_EQ(s.FileName, QStringLiteral("/Elsewhere/IMG_01.JPG"));
    s.SetFilePathPart(QStringLiteral("/No/Separator"));
    EXPECT_EQ(s.FileName, QStringLiteral("/No/Separator/IMG_01.JPG"));
    s.SetFileNamePart(QStringLiteral("Other.png"));
    EXPECT_EQ(s.FileName, QStringLiteral("/No/Separator/Other.png"));
}

// ApplyStyleSheet: each slide option takes its part from the style sheet; the source is not
// changed.
TEST(Slide, ApplyStyleSheetTakesEachFlaggedPart) {
    TSlideShow show;
    TStyleSheet& sheet = show.StyleSheet;
    // Each sheet value differs from what fill sets, so every field shows which side it came from.
    sheet.Transition.TransitionNumber = 0;
    sheet.Background.Color = 0x111111;
    sheet.Background.Texture = QStringLiteral("/sheet.png");
    sheet.DurationKind = sdEnterPressed;
    sheet.DurationTime = 9000;
    sheet.ImageBorderWidth = 8;
    sheet.ImageBorderColor = 0x222222;
    sheet.DefaultCaption.Font.Name = QStringLiteral("DejaVu Sans");

    const struct {
        SStyleSheetOptions options;
        bool transition, background, duration, border;
    } cases[] = {
        {{}, false, false, false, false},
        {{ssTransition}, true, false, false, false},
        {{ssBackground}, false, true, false, false},
        {{ssDuration}, false, false, true, false},
        {{ssImageBorder}, false, false, false, true},
        {{ssTransition, ssBackground, ssDuration, ssImageBorder}, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << int(c.options.Bits()));
        TSlide source(&show);
        fill(source);
        source.Style_Sheet_Options = c.options;
        // Caption 0 takes only its font from the sheet, so it shows the sheet's font name while
        // caption 1 keeps the default font.
        source.Captions[0]->OwnStyleFlags = SStyleSheetOptions{ssCaptionFont};
        TSlide shown;
        shown.ApplyStyleSheet(source, sheet, false);
        // The shown slide is linked to source whatever the options are.
        EXPECT_EQ(shown.SourceSlide(), &source);
        EXPECT_EQ(shown.Transition.TransitionNumber, c.transition ? 0 : 12);
        EXPECT_EQ(shown.Background.Color, c.background ? 0x111111 : 0x00FF00);
        EXPECT_EQ(shown.Background.Texture, c.background ? QStringLiteral("/sheet.png") : QString());
        // The background link points at the shown slide even when the background came from the
        // sheet.
        EXPECT_EQ(shown.Background.Slide, &shown);
        EXPECT_EQ(shown.Duration, c.duration ? sdEnterPressed : sdForeSoundEnded);
        EXPECT_EQ(shown.Additional_Time, c.duration ? 9000 : 4321);
        EXPECT_EQ(shown.BorderWidth, c.border ? 8 : 3);
        EXPECT_EQ(shown.BorderColor, c.border ? 0x222222 : 0x0000FF);
        EXPECT_EQ(shown.Captions[0]->Font.Name, QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(shown.Captions[1]->Font.Name, QStringLiteral("Times New Roman"));
        EXPECT_EQ(source.Style_Sheet_Options, c.options);
    }
}

// A spacer keeps its own transition even with ssTransition set: the flag is dropped from the shown
// slide's options while ssBackground stays.
TEST(Slide, ApplyStyleSheetNeverGivesASpacerTheSheetsTransition) {
    TStyleSheet sheet;
    sheet.Transition.TransitionNumber = 0;
    TSlide spacer;
    spacer.Spacer = true;
    spacer.Transition.TransitionNumber = 170;
    spacer.Style_Sheet_Options = SStyleSheetOptions{ssTransition, ssBackground};
    TSlide shown;
    shown.ApplyStyleSheet(spacer, sheet, false);
    EXPECT_EQ(shown.Transition.TransitionNumber, 170);
    EXPECT_FALSE(shown.Style_Sheet_Options.Contains(ssTransition));
    EXPECT_TRUE(shown.Style_Sheet_Options.Contains(ssBackground));
    // Showing a slide does not edit the stored one.
    EXPECT_TRUE(spacer.Style_Sheet_Options.Contains(ssTransition));
}

// A clipboard slide keeps its own copy of the thumbnail image, so pasting into another show adds
// that image to the target's list: the red picture lands at row 1, after the blue one already
// there.
TEST(ClipBoardSlide, CarriesItsOwnThumbnailIntoAnotherShow) {
    TImageList sourceThumbnails;
    TSlideShow source(nullptr, &sourceThumbnails);
    TSlide* original = TSlide::AddToShow(std::make_unique<TSlide>(&source), source, 0);
    original->FileName = QStringLiteral("/p/x.jpg");
    original->ThumbnailIndex = static_cast<std::int16_t>(source.AddThumbnail(solid(Qt::red)));

    TClipBoardSlide clip;
    // With true as the first flag the picture is copied into Thumbnail and the index is kept; the
    // clipboard slide has no show and no source link.
    clip.Assign(*original, true, false);
    EXPECT_EQ(clip.OwnerShow(), nullptr);
    EXPECT_EQ(clip.SourceSlide(), nullptr);
    EXPECT_EQ(clip.ThumbnailIndex, 0);
    EXPECT_EQ(clip.Thumbnail.pixelColor(30, 30), QColor(Qt::red));
    EXPECT_EQ(clip.GetThumbnail().size(), QSize(60, 60)); // no show needed

    TImageList targetThumbnails;
    TSlideShow target(nullptr, &targetThumbnails);
    targetThumbnails.Add(solid(Qt::blue));
    auto pasted = std::make_unique<TSlide>(&target);
    // Copying from the clipboard slide appends its image to target's list rather than reusing
    // index 0, which there holds a different picture.
    pasted->CopySlide(clip, true, true, false);
    EXPECT_EQ(pasted->OwnerShow(), &target); // a clipboard source has no show to give
    EXPECT_EQ(pasted->ThumbnailIndex, 1);
    EXPECT_EQ(targetThumbnails.Count(), 2);
    EXPECT_EQ(pasted->GetThumbnail().pixelColor(30, 30), QColor(Qt::red));
    EXPECT_EQ(pasted->FileName, QStringLiteral("/p/x.jpg"));

    TClipBoardSlide plain;
    // Without the first flag the clipboard slide holds no picture and index -1.
    plain.Assign(*original, false, false);
    EXPECT_TRUE(plain.Thumbnail.isNull());
    EXPECT_EQ(plain.ThumbnailIndex, -1);
}

} // namespace
