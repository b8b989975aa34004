/*
 * Tests how a slide show owns its slides, names new shows, copies itself and keeps its thumbnail
 * list. A show either makes its own slide list or uses one the caller passes, and it uses a
 * thumbnail list only when one is given; the tests check what the show clears on destruction and
 * what it leaves to the caller. Slides enter through TSlide::AddToShow, the list signals each
 * change, and AddThumbnail scales pictures into the list and rebuilds it when it is full. Message
 * boxes the show raises are read back through lvtest::messages().
 */
#include "model/SlideShow.h"

#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/App_Common.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A one-colour picture, 60 x 60 by default to match the thumbnail size a show gives its list.
QImage solid(QColor color, QSize size = QSize(60, 60)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Appends a new slide owned by show at the end of its list, using Count() as the row, and returns
// the slide now held by the list.
TSlide* addSlide(TSlideShow& show, const QString& file = QString()) {
    auto slide = std::make_unique<TSlide>(&show);
    slide->FileName = file;
    return TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
}

// Each new show takes the next number for its default file name in the My Slide Shows folder;
// GiveBackShowNumber hands the last one back, so after first, second and third take 1 to 3, fourth
// takes 3 again.
TEST(SlideShow, NewShowsAreNumberedAndLoadingGivesTheNumberBack) {
    // The counter is shared by every show, so it is reset to make the numbering start at 1
    // whatever ran before.
    TSlideShow::SetNewShowCounter(0);
    const QString folder = GetMyDocumentsFolder() + QStringLiteral("/My Slide Shows/");
    TSlideShow first;
    TSlideShow second;
    EXPECT_EQ(first.FileName, folder + QStringLiteral("SlideShow1.sho"));
    EXPECT_EQ(second.FileName, folder + QStringLiteral("SlideShow2.sho"));
    TSlideShow third;
    TSlideShow::GiveBackShowNumber(); // as a successful load does
    TSlideShow fourth;
    EXPECT_EQ(fourth.FileName, folder + QStringLiteral("SlideShow3.sho"));
}

// A new show is unmodified, unsaved and not playing, has its own empty slide list and no thumbnail
// list, and takes the screen size for both its current and design size.
TEST(SlideShow, Defaults) {
    const TSlideShow show;
    EXPECT_FALSE(show.Modified);
    EXPECT_FALSE(show.Loop);
    EXPECT_FALSE(show.Saved);
    EXPECT_EQ(show.Slides().Count(), 0);
    EXPECT_FALSE(show.SlideListGiven());
    EXPECT_EQ(show.CurrentSize, ScreenSize());
    EXPECT_EQ(show.DesignSize, ScreenSize());
    EXPECT_EQ(show.StyleSheet.DurationTime, 5000);
    EXPECT_EQ(show.Thumbnails, nullptr);
    EXPECT_FALSE(show.KeepCursorVisible);
    EXPECT_EQ(show.ThumbnailSize, 60);
    EXPECT_EQ(show.EmptyTargetAnswer, TEmptyTargetAnswer::Ask);
    EXPECT_TRUE(show.LastPicture().isNull());
    EXPECT_FALSE(show.Playing());
}

// With caller-supplied lists the show works on them in place: construction clears the thumbnails
// and sets them to 60 x 60, growing by 64, and destruction fires OnDestroying, empties the slide
// list and frees its slides but leaves both lists alive.
TEST(SlideShow, TheCallersListAndThumbnailsOutliveTheShow) {
    TSlideList slides;
    TImageList thumbnails(16, 16, 4);
    thumbnails.Add(solid(Qt::red, QSize(16, 16)));
    bool destroying = false;
    // A weak reference tied to the slide's Lifetime reads null once the slide is freed, which is
    // how the end of the block shows the slides went.
    TWeakRef<TSlide> slideRef;
    {
        TSlideShow show(&slides, &thumbnails);
        EXPECT_TRUE(show.SlideListGiven());
        EXPECT_EQ(&show.Slides(), &slides);
        EXPECT_EQ(thumbnails.Count(), 0);
        EXPECT_EQ(thumbnails.Width(), 60);
        EXPECT_EQ(thumbnails.Height(), 60);
        EXPECT_EQ(thumbnails.AllocBy(), 64);
        TSlide* slide = addSlide(show);
        slideRef = TWeakRef<TSlide>(slide, slide->Lifetime());
        thumbnails.Add(solid(Qt::blue));
        // OnDestroying runs inside the show's destructor at the end of this block.
        show.OnDestroying = [&destroying] { destroying = true; };
    }
    EXPECT_TRUE(destroying);
    EXPECT_EQ(slides.Count(), 0);       // emptied
    EXPECT_EQ(slideRef.Get(), nullptr); // its slides freed
    EXPECT_EQ(thumbnails.Count(), 0);   // cleared, not freed
}

// The getters lower-case their part, the path keeping its trailing slash; each setter keeps the
// other part's original case.
TEST(SlideShow, FileNameParts) {
    TSlideShow show;
    show.FileName = QStringLiteral("/Home/Shows/Summer Trip.SHO");
    EXPECT_EQ(show.FilePathPart(), QStringLiteral("/home/shows/"));
    EXPECT_EQ(show.FileNamePart(), QStringLiteral("summer trip.sho"));
    show.SetFileNamePart(QStringLiteral("Winter.sho"));
    EXPECT_EQ(show.FileName, QStringLiteral("/Home/Shows/Winter.sho"));
    show.SetFilePathPart(QStringLiteral("/Elsewhere/"));
    EXPECT_EQ(show.FileName, QStringLiteral("/Elsewhere/Winter.sho"));
}

// Every change of Playing, through the setter or the Playing property, drops the stored last
// picture.
TEST(SlideShow, ChangingPlayingDropsTheLastPicture) {
    TSlideShow show;
    show.SetPlaying(true);
    show.SetLastPicture(solid(Qt::green));
    ASSERT_FALSE(show.LastPicture().isNull());
    show.SetPlaying(false);
    EXPECT_TRUE(show.LastPicture().isNull());
    show.SetLastPicture(solid(Qt::green));
    // SetPropValue goes through the Playing property and has the same effect as SetPlaying.
    EXPECT_EQ(SetPropValue(show, QStringLiteral("Playing"), true), TSetPropResult::Ok);
    EXPECT_TRUE(show.Playing());
    EXPECT_TRUE(show.LastPicture().isNull());
}

// NumberSlides numbers the slides from 1 in list order.
TEST(SlideShow, NumberSlides) {
    TSlideShow show;
    for (int i = 0; i < 3; ++i)
        addSlide(show);
    show.NumberSlides();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(show.Slides().Slide(i)->SlideNumber, i + 1);
}

// The designer's grid follows the very list the show keeps its slides in.
TEST(SlideShow, TheSlideListAnnouncesEveryChange) {
    TSlideShow show;
    TSlideList& list = show.Slides();
    // One spy per signal records the arguments of each emission; where checked, the first argument
    // is a row index.
    QSignalSpy aboutToInsert(&list, &TSlideList::aboutToInsert);
    QSignalSpy inserted(&list, &TSlideList::inserted);
    QSignalSpy removed(&list, &TSlideList::removed);
    QSignalSpy moved(&list, &TSlideList::moved);
    QSignalSpy exchanged(&list, &TSlideList::exchanged);
    QSignalSpy reset(&list, &TSlideList::reset);

    TSlide* a = addSlide(show, QStringLiteral("/a.jpg"));
    TSlide* b = addSlide(show, QStringLiteral("/b.jpg"));
    auto front = std::make_unique<TSlide>(&show);
    // Inserting at row 0 puts c before a and b, so the third inserted signal carries row 0 and a
    // moves to row 1.
    TSlide* c = TSlide::AddToShow(std::move(front), show, 0);
    ASSERT_EQ(inserted.count(), 3);
    EXPECT_EQ(aboutToInsert.count(), 3);
    EXPECT_EQ(inserted.at(2).at(0).toInt(), 0);
    // Text shows the slide's file name without its folder.
    EXPECT_EQ(list.Text(1), QStringLiteral("a.jpg"));

    list.Move(0, 2); // c to the end
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2);
    EXPECT_EQ(list.Slide(2), c);
    // After c moved to the end, b and a sit at rows 1 and 0 once exchanged.
    list.Exchange(0, 1);
    EXPECT_EQ(exchanged.count(), 1);
    EXPECT_EQ(list.Slide(0), b);
    EXPECT_EQ(list.Slide(1), a);

    // RemoveFromShow hands the slide back to the caller; a was at row 1, which the removed signal
    // reports.
    std::unique_ptr<TSlide> taken = a->RemoveFromShow(show);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(list.Count(), 2);

    // Clear signals one reset, not one removal per slide.
    list.Clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list.Count(), 0);
}

// A show assigned from a temporary copy stands on its own once the copy is freed.
TEST(SlideShow, AssignShowMakesAnIndependentCopy) {
    TImageList thumbnails;
    // show uses the caller's thumbnail list; work below has its own, and both work and its list
    // are freed at the end of the block.
    TSlideShow show(nullptr, &thumbnails);
    {
        TImageList workThumbnails;
        TSlideShow work(nullptr, &workThumbnails);
        work.Loop = true;
        work.FileName = QStringLiteral("/shows/work.sho");
        work.CurrentSize = QSize(640, 480);
        work.DesignSize = QSize(800, 600);
        work.KeepCursorVisible = true;
        work.ThumbnailSize = 90;
        work.StyleSheet.DurationTime = 777;
        work.SetPlaying(true);
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
        for (const QColor& color : colors) {
            TSlide* s = addSlide(work, QStringLiteral("/p/") + color.name() + QStringLiteral(".jpg"));
            // Each slide's thumbnail goes into work's list and the slide keeps its index, so the
            // copy has to bring the images themselves across, not only the indices.
            s->ThumbnailIndex = static_cast<std::int16_t>(work.AddThumbnail(solid(color)));
        }
        work.Slides().Slide(2)->Spacer = true;
        work.Slides().Slide(2)->Transition.TransitionNumber = 170;

        show.SetLastPicture(solid(Qt::white));
        // With true the thumbnails come along; AssignShow also takes the settings, stops playing,
        // drops the last picture and leaves the show modified by adding copies of the slides.
        show.AssignShow(work, true);
        EXPECT_TRUE(show.Loop);
        EXPECT_EQ(show.FileName, QStringLiteral("/shows/work.sho"));
        EXPECT_EQ(show.CurrentSize, QSize(640, 480));
        EXPECT_EQ(show.DesignSize, QSize(800, 600));
        EXPECT_TRUE(show.KeepCursorVisible);
        EXPECT_EQ(show.ThumbnailSize, 90);
        EXPECT_EQ(show.StyleSheet.DurationTime, 777);
        EXPECT_FALSE(show.Playing());
        EXPECT_TRUE(show.LastPicture().isNull());
        EXPECT_TRUE(show.Modified); // the copied slides were added
    }                               // the work show and its slides are freed here

    // After work is freed the copies still belong to show, link to no source, find their
    // predecessors in show's own list and keep their pictures.
    ASSERT_EQ(show.Slides().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        TSlide* s = show.Slides().Slide(i);
        EXPECT_EQ(s->OwnerShow(), &show);
        EXPECT_EQ(s->SourceSlide(), nullptr);
        EXPECT_EQ(s->GetPredecessor(), i == 0 ? nullptr : show.Slides().Slide(i - 1));
        EXPECT_FALSE(s->GetThumbnail().isNull());
    }
    // Row 1 was green in work, so a green pixel shows the pictures were copied in order.
    EXPECT_EQ(show.Slides().Slide(1)->GetThumbnail().pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(show.Slides().Slide(2)->Transition.TransitionNumber, 170); // a Zoom spacer stays one
    // QColor::name gives "#ff0000" for red, so the first file is "#ff0000.jpg", shown without its
    // folder.
    EXPECT_EQ(show.Slides().Text(0), QStringLiteral("#ff0000.jpg"));
}

// With false no thumbnails are copied: the target list is cleared and each copied slide gets index
// -1. Assigning a show onto itself leaves it as it was.
TEST(SlideShow, AssignShowWithoutThumbnailsEmptiesTheList) {
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    show.AddThumbnail(solid(Qt::red));
    TSlideShow source;
    addSlide(source);
    show.AssignShow(source, false);
    EXPECT_EQ(thumbnails.Count(), 0);
    EXPECT_EQ(show.Slides().Slide(0)->ThumbnailIndex, -1);
    show.AssignShow(show, true); // onto itself: nothing happens
    EXPECT_EQ(show.Slides().Count(), 1);
}

TEST(SlideShow, AddThumbnailStretchesToTheListSize) {
    TSlideShow bare;
    // Without a thumbnail list AddThumbnail returns -1, as it does for a null image below.
    EXPECT_EQ(bare.AddThumbnail(solid(Qt::red)), -1); // no list

    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    EXPECT_EQ(show.AddThumbnail(QImage()), -1);
    // A 200 x 50 picture, red on the left half and blue on the right, stretched to 60 x 60 puts
    // red at x 5 and blue at x 55.
    QImage wide(200, 50, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 50; ++y)
        for (int x = 100; x < 200; ++x)
            wide.setPixelColor(x, y, Qt::blue);
    const int index = show.AddThumbnail(wide);
    ASSERT_EQ(index, 0);
    const QImage thumbnail = thumbnails.Image(0);
    EXPECT_EQ(thumbnail.size(), QSize(60, 60)); // no aspect ratio kept
    EXPECT_EQ(thumbnail.pixelColor(5, 30), QColor(Qt::red));
    EXPECT_EQ(thumbnail.pixelColor(55, 30), QColor(Qt::blue));
}

// When a list with room for 3 is full, adding a fourth rebuilds it from the thumbnails slides
// still use: red and blue take rows 0 and 1, the unused grey goes, and green takes row 2, all
// without a message.
TEST(SlideShow, AFullThumbnailListIsRebuiltFromTheSlidesInUse) {
    TImageList thumbnails;
    thumbnails.SetCapacityLimit(3);
    TSlideShow show(nullptr, &thumbnails);
    TSlide* a = addSlide(show);
    TSlide* b = addSlide(show);
    addSlide(show); // no thumbnail
    a->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(solid(Qt::red)));
    // Grey takes row 1 but no slide points to it, which is what lets the rebuild make room.
    show.AddThumbnail(solid(Qt::gray)); // no longer used by any slide
    b->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(solid(Qt::blue)));
    ASSERT_EQ(thumbnails.Count(), 3);

    const int index = show.AddThumbnail(solid(Qt::green));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(a->ThumbnailIndex, 0);
    EXPECT_EQ(b->ThumbnailIndex, 1);
    EXPECT_EQ(a->GetThumbnail().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(b->GetThumbnail().pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(thumbnails.Image(2).pixelColor(1, 1), QColor(Qt::green));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// When every thumbnail in a full list is in use, nothing can be dropped: AddThumbnail returns a
// negative index and shows one error box, and the slides keep their thumbnails.
TEST(SlideShow, ThumbnailCapacityExceededIsReported) {
    TImageList thumbnails;
    thumbnails.SetCapacityLimit(2);
    TSlideShow show(nullptr, &thumbnails);
    for (const QColor& color : {QColor(Qt::red), QColor(Qt::blue)}) {
        TSlide* s = addSlide(show);
        s->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(solid(color)));
    }
    EXPECT_LT(show.AddThumbnail(solid(Qt::green)), 0);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    const TMessageRequest& box = lvtest::messages().Shown().first();
    EXPECT_EQ(box.Caption, QStringLiteral("Thumbnail Capacity Exceeded"));
    EXPECT_EQ(box.Text,
              QStringLiteral(
                  "The thumbnail image capacity has been exceeded. Remaining thumbnails will be blank."));
    EXPECT_EQ(box.Type, mtError);
    // The slides keep their thumbnails.
    EXPECT_EQ(show.Slides().Slide(1)->GetThumbnail().pixelColor(1, 1), QColor(Qt::blue));
}

} // namespace
