// One fixture per version of the show file, written by the tests' own writer from the format's
// field lists, read back and checked field by field: the parts each version holds, the
// defaults of the parts it lacks, and the translations older versions need.

#include "ShowFileFixtures.h"

#include "model/Slide.h"
#include "model/StyleSheet.h"
#include "showfile/ShowFile.h"

#include <QColor>

#include <gtest/gtest.h>

using fixture::Bytes;

namespace {

// The screen the fixtures are read on: the size the newer fixtures were designed on, at 96 dots
// per inch (15 twips to the pixel), so nothing is rescaled.
const TShowScreen kScreen{QSize(800, 600), 96, 96};

// True when mask shares any bit with bit: has(0x030, 0x010) is true, has(0x020, 0x010) is false.
// Each expectation that varies by version uses it to choose between the value the fixture stores
// and the parser's default.
bool has(std::uint16_t mask, std::uint16_t bit) {
    return (mask & bit) != 0;
}

// ---- the newer layout (style sheet and new slide records) ----

class NewLayout : public ::testing::TestWithParam<const char*> {};

// The version string is the only input. fixture::maskOf turns it into the mask the parsed show
// must report, and fixture::newLayoutShow writes the whole file for that version. The expected
// values therefore differ between instances only where has() tests a bit.
TEST_P(NewLayout, EveryFieldReadsBack) {
    const char* version = GetParam();
    const std::uint16_t mask = fixture::maskOf(version);
    TParsedShow show;
    const TShowFileResult result =
        ParseShowFile(fixture::newLayoutShow(version), QStringLiteral("/shows/f.sho"), kScreen, show);
    // This is an ASSERT rather than an EXPECT because everything after it dereferences
    // show.StyleSheet and indexes show.Slides. The parser's message is printed when it fails.
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();

    EXPECT_EQ(show.Mask, mask);
    EXPECT_TRUE(show.Loop);
    EXPECT_FALSE(show.Portable);
    // Bit 0x010 selects 90 over 60. The first slide's thumbnail width, checked further down,
    // follows the same rule.
    EXPECT_EQ(show.ThumbnailSize, has(mask, 0x010) ? 90 : 60);
    EXPECT_EQ(show.KeepCursorVisible, has(mask, 0x020));
    // Both sizes equal kScreen's size, so the pixel positions below are compared without any
    // rescaling.
    EXPECT_EQ(show.DesignSize, QSize(800, 600));
    EXPECT_EQ(show.CurrentSize, QSize(800, 600));

    // Style sheet.
    const TStyleSheet& sheet = *show.StyleSheet;
    EXPECT_EQ(sheet.Background.Color, 0x112233);
    EXPECT_EQ(sheet.Background.Brush_Style, bsCross);
    EXPECT_EQ(sheet.Background.Texture, QStringLiteral("/textures/paper.bmp"));
    EXPECT_TRUE(sheet.Background.Use_Texture);
    EXPECT_FALSE(sheet.Background.Texture_Tiled);
    const TTransition& st = sheet.Transition;
    EXPECT_EQ(st.TransitionNumber, 12);
    EXPECT_EQ(st.Milliseconds, 1234);
    EXPECT_FALSE(st.Pass2DistributedTime);
    EXPECT_TRUE(st.Pass2Reversed);
    EXPECT_EQ(st.Pass2SolidColor, 0x445566);
    EXPECT_FALSE(st.Pass2UseSolidColor);
    EXPECT_EQ(st.PassSetting, teTwoPasses);
    EXPECT_EQ(st.BlockHeight, 40);
    EXPECT_EQ(st.BlockWidth, 30);
    EXPECT_TRUE(st.Puzzle);
    EXPECT_TRUE(st.Reversed);
    EXPECT_EQ(st.Direction, tedDown);
    EXPECT_TRUE(st.ElasticDst);
    EXPECT_FALSE(st.ElasticSrc);
    EXPECT_EQ(st.BandWidth, 77);
    // The extras are defaults in files that lack them.
    EXPECT_EQ(st.Dual, has(mask, 0x020));
    // With bit 0x020 the stored extras come back: Dual, Unroll and SlideOut are true, Smoothing is
    // 2 and ThreeD is false. Without that bit, all five fields read as defaults that differ from
    // those stored values.
    EXPECT_EQ(st.Smoothing, has(mask, 0x020) ? 2 : 0);
    EXPECT_EQ(st.Unroll, has(mask, 0x020));
    EXPECT_EQ(st.ThreeD, !has(mask, 0x020));
    EXPECT_EQ(st.SlideOut, has(mask, 0x020));

    const TSlideCaption& dc = sheet.DefaultCaption;
    // Without bit 0x008 the pixels are expected instead. They agree with the twips at kScreen's 15
    // twips to the pixel: 300 / 15 = 20 and 4500 / 15 = 300.
    if (has(mask, 0x008)) { // the style sheet's captions keep twips as they stand
        EXPECT_EQ(dc.CaptionTopTwips, -150);
        EXPECT_EQ(dc.CaptionLeftTwips, 300);
        EXPECT_EQ(dc.CaptionWidthTwips, 4500);
    } else {
        EXPECT_EQ(dc.CaptionTop, 10);
        EXPECT_EQ(dc.CaptionLeft, 20);
        EXPECT_EQ(dc.CaptionWidth, 300);
        EXPECT_EQ(dc.CaptionTopTwips, -150); // kept for saving
    }
    EXPECT_EQ(dc.Font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(dc.Font.Size, 14);
    EXPECT_EQ(dc.Font.Color, 0x0000FF);
    EXPECT_EQ(dc.Font.Style.Bits(), 5);
    EXPECT_EQ(dc.BackColor, 0x00FF00);
    EXPECT_TRUE(dc.Transparent);
    EXPECT_EQ(dc.CaptionBorderWidth, 2);
    EXPECT_EQ(dc.CaptionBorderColor, 0x123456);
    EXPECT_EQ(dc.Lines, QStringList({QStringLiteral("Hello"), QStringLiteral("world")}));
    EXPECT_EQ(dc.Justification, 2);
    // Both positions follow bit 0x020: the stored 3 and 2 when it is set, otherwise the defaults 1
    // and 0.
    EXPECT_EQ(dc.HorzPosition, has(mask, 0x020) ? 3 : 1);
    EXPECT_EQ(dc.VertPosition, has(mask, 0x020) ? 2 : 0);
    EXPECT_EQ(dc.FontExtra, 7);
    // Bit 0x010 brings the caption's own flags 0x3C, turns Visible off, and turns SingleLine and
    // CropToCaption on. Older versions read flags 0, a visible caption, and neither option.
    EXPECT_EQ(dc.OwnStyleFlags.Bits(), has(mask, 0x010) ? 0x3C : 0);
    EXPECT_EQ(dc.Visible, !has(mask, 0x010));
    EXPECT_EQ(dc.SingleLine, has(mask, 0x010));
    EXPECT_EQ(dc.CropToCaption, has(mask, 0x010));

    // Without two tracks a stored kind 3 meant "timed".
    EXPECT_EQ(sheet.DurationKind, has(mask, 0x020) ? sdBackSoundEnded : sdTimeElapsed);
    EXPECT_EQ(sheet.DurationTime, 4321);
    // Only with bit 0x020 are the preset captions and the random set read from the file. Older
    // files get defaults, including a random set of 170 entries, the same number as the row the
    // first slide's transition is clamped to.
    if (has(mask, 0x020)) {
        EXPECT_EQ(sheet.PresetCaptions[1].Lines, QStringList{QStringLiteral("P2")});
        EXPECT_EQ(sheet.RandomSet, (std::vector<std::uint8_t>{5, 9})); // rows beyond the catalogue dropped
    } else {
        EXPECT_EQ(sheet.PresetCaptions[1].HorzPosition, 1); // defaults
        EXPECT_EQ(sheet.RandomSet.size(), 170u);
    }
    // Bit 0x002 holds the style sheet's image border. When it is absent the width is 0 and the
    // color is clBlack.
    EXPECT_EQ(sheet.ImageBorderWidth, has(mask, 0x002) ? 3 : 0);
    EXPECT_EQ(sheet.ImageBorderColor, has(mask, 0x002) ? 0x0A0B0C : clBlack);

    // Slide 1.
    ASSERT_EQ(show.Slides.size(), 2u);
    const TSlide& s = *show.Slides[0].Slide;
    EXPECT_EQ(s.Background.Color, 0x010203);
    EXPECT_FALSE(s.Center);
    EXPECT_EQ(s.Transition.TransitionNumber, 170); // 200 reads as the last row
    EXPECT_EQ(s.Additional_Time, 6000);
    EXPECT_EQ(s.FileName, QStringLiteral("/pics/Sunset.JPG")); // as stored, never lower-cased
    EXPECT_EQ(s.Placement, (TPlacement{300, 400, 150, 200}));
    // This is an ASSERT because Captions[0] is read next. Bit 0x010 adds a second caption; older
    // versions hold one.
    ASSERT_EQ(s.Captions.size(), has(mask, 0x010) ? 2u : 1u);
    const TSlideCaption& c = *s.Captions[0];
    EXPECT_EQ(c.CaptionTop, 30);
    EXPECT_EQ(c.CaptionLeft, 40);
    EXPECT_EQ(c.CaptionWidth, 250);
    EXPECT_EQ(c.Lines, QStringList{QStringLiteral("First")});
    if (has(mask, 0x010)) {
        EXPECT_EQ(c.OwnStyleFlags.Bits(), 0x3C);
        EXPECT_FALSE(c.Visible);
        EXPECT_EQ(s.Captions[1]->Lines, QStringList{QStringLiteral("Second")});
    } else {
        // The visible byte before the caption; its own flags are the slide's options.
        EXPECT_TRUE(c.Visible);
        EXPECT_EQ(c.OwnStyleFlags.Bits(), 0x41);
    }
    // Bit 0x020 brings two tracks and a schedule. Within that branch, the start and stop points
    // also need bit 0x010, so a version with 0x020 alone reads them as 0.
    if (has(mask, 0x020)) {
        EXPECT_EQ(s.Duration, static_cast<TSlideDurationType>(3));
        EXPECT_TRUE(s.TrackA.Play_Sound);
        EXPECT_EQ(s.TrackA.FileName, QStringLiteral("/snd/a.mp3"));
        EXPECT_EQ(s.TrackA.FadeOption, foFadeUp);
        EXPECT_EQ(s.TrackA.FadeTime, 500);
        EXPECT_EQ(s.TrackA.Volume, 200);
        EXPECT_TRUE(s.TrackA.Loop);
        EXPECT_EQ(s.TrackA.StartPoint, has(mask, 0x010) ? 100 : 0);
        EXPECT_EQ(s.TrackA.StopPoint, has(mask, 0x010) ? 9000 : 0);
        EXPECT_EQ(s.TrackB.FileName, QStringLiteral("/snd/b.wav"));
        EXPECT_EQ(s.TrackB.FadeOption, foFadeDown);
        // EXPECT_EQ compares these doubles exactly. The values 0.5, 0.25 and 0.75 are binary
        // fractions that a double represents without rounding.
        EXPECT_EQ(s.Schedule.StartMoment, 40000.5);
        EXPECT_EQ(s.Schedule.EndMoment, 50000.25);
        EXPECT_EQ(s.Schedule.DlyStartTime, 0.25);
        EXPECT_EQ(s.Schedule.DlyEndTime, 0.75);
        EXPECT_EQ(s.Schedule.DayMask.Bits(), 0x3E);
    } else {
        // One older sound; duration 3 meant "timed, track A fading down over the slide".
        EXPECT_EQ(s.Duration, sdTimeElapsed);
        EXPECT_TRUE(s.TrackA.Play_Sound);
        EXPECT_EQ(s.TrackA.FileName, QStringLiteral("/snd/old.wav"));
        EXPECT_TRUE(s.TrackA.Loop);
        EXPECT_EQ(s.TrackA.FadeOption, foFadeDown);
        EXPECT_EQ(s.TrackA.Volume, 0);
        EXPECT_EQ(s.TrackA.FadeTime, 6000);
        EXPECT_FALSE(s.TrackB.Play_Sound);
    }
    EXPECT_TRUE(s.Animate);
    EXPECT_TRUE(s.Overlay);
    EXPECT_EQ(s.Rotation, r180);
    EXPECT_EQ(s.Style_Sheet_Options.Bits(), 0x41);
    // This is an ASSERT because the thumbnail's pixels are read next. Its width follows
    // ThumbnailSize, and the pixel at (5, 5) checks that the color survives the round trip.
    ASSERT_FALSE(show.Slides[0].Thumbnail.isNull());
    EXPECT_EQ(show.Slides[0].Thumbnail.width(), has(mask, 0x010) ? 90 : 60);
    EXPECT_EQ(show.Slides[0].Thumbnail.pixel(5, 5), qRgb(10, 200, 30));
    if (has(mask, 0x010)) {
        EXPECT_EQ(s.PictureCrop, (TRect{1, 2, 30, 40}));
        EXPECT_EQ(s.ScreenCrop, (TRect{10, 20, 300, 400}));
        EXPECT_TRUE(s.CropToImage);
    } else {
        EXPECT_EQ(s.PictureCrop, TRect());
        EXPECT_EQ(s.ScreenCrop, TRect());
    }
    // Each of these fields depends on one low bit: 0x004 for the slide border and 0x001 for the
    // zoom. When the bit is absent, the border is 0 with clBlack, ZoomTarget is -1 and ZoomOrigin
    // is a default TPoint.
    EXPECT_EQ(s.BorderWidth, has(mask, 0x004) ? 4 : 0);
    EXPECT_EQ(s.BorderColor, has(mask, 0x004) ? 0x778899 : clBlack);
    EXPECT_EQ(s.ZoomTarget, has(mask, 0x001) ? 120 : -1);
    EXPECT_EQ(s.ZoomOrigin, has(mask, 0x001) ? (TPoint{30, 40}) : TPoint());

    // Slide 2.
    const TSlide& blank = *show.Slides[1].Slide;
    // The second slide holds no picture, caption, thumbnail or second-track file. It checks the
    // empty cases and that the random pick is kept.
    EXPECT_TRUE(blank.Center);
    EXPECT_EQ(blank.Transition.TransitionNumber, 255); // the random pick stays
    EXPECT_TRUE(blank.FileName.isEmpty());
    EXPECT_TRUE(blank.Captions.empty());
    EXPECT_TRUE(show.Slides[1].Thumbnail.isNull());
    EXPECT_TRUE(blank.TrackB.FileName.isEmpty()); // a path without a file name is no sound
    if (!has(mask, 0x020)) {
        // Duration 4 meant "timed, track A fading up over the slide".
        EXPECT_EQ(blank.Duration, sdTimeElapsed);
        EXPECT_EQ(blank.TrackA.FadeOption, foFadeUp);
        EXPECT_EQ(blank.TrackA.Volume, 255);
        EXPECT_EQ(blank.TrackA.FadeTime, 2500);
    }
    // ZoomTarget of -1 is expected in every version, with or without bit 0x001.
    EXPECT_EQ(blank.ZoomTarget, -1);
}

// Seven newer versions are tested. The name generator drops the first ten characters (the name and
// its space) and the dots, so version 8.4 becomes V84, because test names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, NewLayout,
                         ::testing::Values("Lumenvale 6.0", "Lumenvale 7.0", "Lumenvale 8.0", "Lumenvale 8.1",
                                           "Lumenvale 8.2", "Lumenvale 8.3", "Lumenvale 8.4"),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param).mid(10);
                             return (QStringLiteral("V") + name.remove(QLatin1Char('.'))).toStdString();
                         });

// ---- the old layout (fixed 1,116-byte slide records) ----

class OldLayout : public ::testing::TestWithParam<const char*> {};

// There is no mask here: the same expectations hold for all five old versions.
TEST_P(OldLayout, EveryFieldReadsBack) {
    TParsedShow show;
    const TShowFileResult result =
        ParseShowFile(fixture::oldLayoutShow(GetParam()), QStringLiteral("/shows/old.sho"), kScreen, show);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    EXPECT_FALSE(show.Loop);
    EXPECT_EQ(show.DesignSize, QSize(800, 600));
    EXPECT_EQ(show.StyleSheet->DurationTime, 5000); // no style sheet: the defaults
    // This is an ASSERT because Slides[0], Slides[1] and Slides[2] are indexed below.
    ASSERT_EQ(show.Slides.size(), 3u);

    const TSlide& s = *show.Slides[0].Slide;
    EXPECT_EQ(s.FileName, QStringLiteral("/old/Pic.bmp"));
    EXPECT_EQ(s.Background.Color, 0x00AABB);
    EXPECT_EQ(s.Placement, (TPlacement{120, 160, 10, 20}));
    EXPECT_TRUE(s.Center);
    ASSERT_EQ(s.Captions.size(), 1u);
    const TSlideCaption& c = *s.Captions[0];
    EXPECT_EQ(c.Font.Name, QStringLiteral("Courier New"));
    EXPECT_EQ(c.Font.Size, 12);
    EXPECT_EQ(c.Font.Color, 0x0000AA);
    EXPECT_EQ(c.Font.Style.Bits(), 2);
    EXPECT_EQ(c.BackColor, 0xCCDDEE);
    EXPECT_EQ(c.CaptionTop, 5);
    EXPECT_EQ(c.CaptionLeft, 6);
    EXPECT_EQ(c.CaptionWidth, 200);
    EXPECT_EQ(c.Lines, QStringList{QStringLiteral("Old caption")});
    EXPECT_FALSE(c.Transparent);
    EXPECT_EQ(c.HorzPosition, 0);
    // Code 34 with block size 40: Blocks, 40 high, 1200 wide.
    EXPECT_EQ(s.Transition.TransitionNumber, 2);
    EXPECT_EQ(s.Transition.BlockHeight, 40);
    EXPECT_EQ(s.Transition.BlockWidth, 1200);
    EXPECT_TRUE(s.TrackA.Play_Sound);
    EXPECT_EQ(s.TrackA.FileName, QStringLiteral("/snd/x.wav"));
    EXPECT_EQ(s.Duration, sdTimeElapsed); // taken as stored (1)
    EXPECT_EQ(s.Additional_Time, 3000 + 2 * 1000);
    // The 40 x 30 thumbnail, unscaled and centred in a 60 square.
    const QImage& thumb = show.Slides[0].Thumbnail;
    ASSERT_EQ(thumb.size(), QSize(60, 60));
    // The picture sits at ((60 - 40) / 2, (60 - 30) / 2) = (10, 15). So (10, 15) is its first
    // pixel, while (9, 30) just left of it and (30, 14) just above it lie in the white margin.
    EXPECT_EQ(thumb.pixel(30, 30), qRgb(200, 0, 0));
    EXPECT_EQ(thumb.pixel(10, 15), qRgb(200, 0, 0));
    EXPECT_EQ(thumb.pixel(9, 30), qRgb(255, 255, 255));
    EXPECT_EQ(thumb.pixel(30, 14), qRgb(255, 255, 255));

    const TSlide& second = *show.Slides[1].Slide;
    EXPECT_EQ(second.PictureKind, 3);
    EXPECT_TRUE(second.Captions.empty());              // flag 0: no caption, though lines are stored
    EXPECT_EQ(second.Transition.TransitionNumber, 47); // code 19: Diagonal 1, sub-style 3
    EXPECT_EQ(second.Additional_Time, 2000);
    EXPECT_TRUE(show.Slides[1].Thumbnail.isNull());

    const TSlide& third = *show.Slides[2].Slide;
    EXPECT_TRUE(third.FileName.isEmpty());
    EXPECT_EQ(third.PictureKind, 0);                   // 200 is no picture kind
    EXPECT_TRUE(third.Captions.empty());               // no lines: no caption
    EXPECT_EQ(third.Transition.TransitionNumber, 255); // code 50: the random pick
    EXPECT_EQ(third.Duration, sdForeSoundEnded);       // 2, as stored
}

// Each name is V plus the version's last word without its dots. Versions whose text starts with
// the other name also get the suffix the code appends, so version 2.0 of that name gives V20 plus
// the suffix, and version 4.0 gives V40.
INSTANTIATE_TEST_SUITE_P(Versions, OldLayout,
                         ::testing::Values("Orvanel Slideshow 2.0", "Orvanel Slideshow 3.0", "Lumenvale 4.0",
                                           "Lumenvale 5.0", "Lumenvale 5.2"),
                         [](const auto& info) {
                             const QString text = QString::fromLatin1(info.param);
                             return (QStringLiteral("V") +
                                     text.section(QLatin1Char(' '), -1).remove(QLatin1Char('.')) +
                                     (text.startsWith(QLatin1String("Orvanel")) ? QStringLiteral("Orvanel")
                                                                                : QString()))
                                 .toStdString();
                         });

// Old transition codes and the catalogue rows they become.
TEST(OldLayoutTransitions, EachCodeFindsItsRow) {
    // Each row gives an old code, the catalogue row it must become, and the direction. Codes 1, 5,
    // 7 and 8 all give row 151 and differ only in direction; codes 10 and 41 both give 61; codes
    // 42 and 255 give the random pick 255.
    const struct {
        int code;
        int row;
        TTEEffectDirection direction;
    } cases[] = {{0, 55, tedNone},   {1, 151, tedRight}, {5, 151, tedLeft}, {7, 151, tedDown},
                 {8, 151, tedUp},    {9, 58, tedNone},   {10, 61, tedNone}, {17, 62, tedNone},
                 {18, 45, tedNone},  {21, 46, tedNone},  {22, 50, tedNone}, {25, 53, tedNone},
                 {26, 24, tedNone},  {31, 90, tedNone},  {32, 17, tedNone}, {35, 0, tedNone},
                 {36, 1, tedNone},   {37, 54, tedDown},  {38, 57, tedNone}, {41, 61, tedNone},
                 {42, 255, tedNone}, {255, 255, tedNone}};
    // Each case builds its own one-slide file: the header, then a slide record at 0x800 whose only
    // varying field is the code, with 25 given after it.
    for (const auto& k : cases) {
        Bytes b;
        b.raw(fixture::header("Orvanel Slideshow 2.0", false, false));
        oldSlide(b, 0x800, {"", "", 0, 0, 0, 0, 0, 0, true, 0, k.code, 25, false, "", "", 1, 0, QSize(), {}});
        TParsedShow show;
        ASSERT_TRUE(ParseShowFile(b.data, QStringLiteral("t.sho"), kScreen, show).Ok());
        const TTransition& t = show.Slides[0].Slide->Transition;
        // The code is streamed into each failure message to name the failing case, since a single
        // test loops over all of them.
        EXPECT_EQ(t.TransitionNumber, k.row) << "code " << k.code;
        EXPECT_EQ(t.Direction, k.direction) << "code " << k.code;
        // Only code 36 is expected to take the 25 given after the code as its block size; every
        // other code reads 100 by 100.
        EXPECT_EQ(t.BlockHeight, k.code == 36 ? 25 : 100) << "code " << k.code;
        EXPECT_EQ(t.BlockWidth, k.code == 36 ? 25 : 100) << "code " << k.code;
    }
}

} // namespace
