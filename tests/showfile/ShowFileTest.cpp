// The show file: the bytes of a new show, save/load/save identity, rescaling to other screens,
// portable shows and stored paths, failures that leave the open show alone, and sweeps over
// every truncation and single-byte change of a valid file.

#include "ShowFileFixtures.h"

#include "base/MessageService.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>

namespace {

// All tests share an 800 x 600 screen at 96 dots per inch on both axes. At that density one pixel
// is 1440 / 96 = 15 twips, which is the factor the twips tests search for in the bytes.
const TShowScreen kScreen{QSize(800, 600), 96, 96};

// A show with its own thumbnail list, as the designer and the players keep one.
struct TestShow {
    // Declared before show, so it is built first and destroyed last. The show is handed its
    // address, so the list outlives every use the show makes of it.
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

// Builds an image filled with one colour. Thumbnail checks can then read any pixel, such as the
// centre one, and expect that colour back.
QImage solid(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Appends at index Count(), so each call adds the new slide after every slide already in the show,
// and returns the slide that AddToShow gives back.
TSlide* addSlide(TSlideShow& show) {
    return TSlide::AddToShow(std::make_unique<TSlide>(&show), show, show.Slides().Count());
}

// Returns the caption just pushed, so callers can set its fields or chain a setter, as in
// `.Visible = false`.
TSlideCaption& addCaption(TSlide& slide, const QStringList& lines) {
    slide.Captions.push_back(std::make_unique<TSlideCaption>());
    slide.Captions.back()->Lines = lines;
    return *slide.Captions.back();
}

// A show that sets some value in every part the file stores, with text that needs UTF-8, text
// that fits Windows-1252 and a line longer than a short string.
void fillRichShow(TSlideShow& show, QSize size) {
    show.CurrentSize = size;
    show.Loop = true;
    show.KeepCursorVisible = true;
    show.ThumbnailSize = 90;
    // The list's image size matches ThumbnailSize (90), so the 90 x 90 thumbnail added below fits
    // the list it goes into.
    show.Thumbnails->SetSize(90, 90);
    TStyleSheet& sheet = show.StyleSheet;
    sheet.Background.Texture = QStringLiteral("/tex/paper.bmp");
    sheet.Transition.TransitionNumber = 23;
    sheet.DefaultCaption.Font.Name = QStringLiteral("Arial");
    sheet.DefaultCaption.CaptionTopTwips = -150;
    sheet.DefaultCaption.CaptionLeftTwips = 300;
    sheet.DefaultCaption.CaptionWidthTwips = 3000;
    sheet.PresetCaptions[2].Lines = QStringList{QStringLiteral("«s» of «f»")};
    sheet.DurationKind = sdEnterPressed;
    sheet.RandomSet = {3, 1, 2};
    sheet.ImageBorderWidth = 2;
    sheet.ImageBorderColor = 0x00FF00;

    TSlide& a = *addSlide(show);
    a.FileName = QStringLiteral("/pics/Été Ω.jpg");
    a.Placement = {300, 400, 150, 200};
    a.Duration = sdForeSoundSync;
    a.Additional_Time = 4500;
    a.Rotation = r90;
    a.Style_Sheet_Options = SStyleSheetOptions{ssBackground, ssImageBorder};
    a.Overlay = true;
    a.BorderWidth = 3;
    a.BorderColor = 0x112233;
    a.PictureCrop = {5, 6, 70, 80};
    a.ScreenCrop = {10, 20, 310, 420};
    a.CropToImage = true;
    a.ZoomTarget = 120;
    a.ZoomOrigin = {30, 40};
    a.Transition.TransitionNumber = 151;
    a.Transition.Direction = tedUpLeft;
    a.Background.Color = 0x445566;
    // The second line is 300 characters. That is longer than the 255 a one-byte length can count,
    // so it takes the file's longer string form.
    TSlideCaption& c = addCaption(a, {QStringLiteral("café ¶ ok"), QString(300, QLatin1Char('x'))});
    c.CaptionTop = 60;
    c.CaptionLeft = 80;
    c.CaptionWidth = 200;
    c.Font.Style = TFontStyles{fsBold, fsStrikeOut};
    c.OwnStyleFlags = SStyleSheetOptions{ssCaptionFont};
    c.SingleLine = true;
    // Both lines fit Windows-1252, and the first already looks like UTF-8 read byte by byte. The
    // round trip checks that such text comes back as the same characters rather than being decoded
    // a second time.
    addCaption(a, {QStringLiteral("Ã© stays"), QStringLiteral("€ and ™")}).Visible = false;
    a.TrackA.Play_Sound = true;
    a.TrackA.FileName = QStringLiteral("/snd/Song.mp3");
    a.TrackA.FadeOption = foFadeDown;
    a.TrackA.FadeTime = 700;
    a.TrackA.StartPoint = 1500;
    a.TrackA.StopPoint = 9000;
    a.TrackB.Volume = 17;
    a.Schedule.StartMoment = 43000.25;
    a.Schedule.DayMask = SDayOfWeek{Mon, Fri};
    // AddThumbnail's index is narrowed to the 16-bit field the slide keeps.
    a.ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(solid(QColor(10, 20, 30), QSize(90, 90))));

    // A spacer with a zoom transition and its own zoom values. The round trip checks that loading
    // keeps transition 170 and the zoom target on such a slide.
    TSlide& zoom = *addSlide(show);
    zoom.Spacer = true;
    zoom.Transition.TransitionNumber = 170;
    zoom.ZoomTarget = 50;
    zoom.ZoomOrigin = {7, 9};

    addSlide(show); // blank
}

QString tempPath(const QTemporaryDir& dir, const QString& name) {
    return dir.filePath(name);
}

// Space-separated hex, used both for readable trace output and for comparing byte runs as text.
QByteArray hex(const QByteArray& bytes) {
    return bytes.toHex(' ');
}

// ---- the bytes of a new show ----

TEST(ShowFileBytes, NewEmptyShowHasTheDocumentedLayout) {
    // Each size is pixels x 1440 / dots per inch, with height stored negative. Examples: 1024 x 15
    // = 15360 and 768 x 15 = 11520 become -11520. At 110 dpi, 1366 x 1440 / 110 = 17882.2 rounds
    // to 17882.
    const struct {
        TShowScreen screen;
        std::int32_t width, height; // twips
    } screens[] = {{{QSize(1024, 768), 96, 96}, 15360, -11520},
                   {{QSize(1280, 1024), 120, 120}, 15360, -12288},
                   {{QSize(1366, 768), 110, 110}, 17882, -10054}}; // 17882.2 and 10053.8 rounded
    for (const auto& s : screens) {
        // Each screen is written once as a design show and once as a portable show; the layout
        // below may differ only at byte 42.
        for (const bool portable : {false, true}) {
            TSlideShow show;
            show.CurrentSize = s.screen.Size;
            const QByteArray b = ShowFileBytes(show, portable, s.screen);
            SCOPED_TRACE(hex(b).toStdString());
            // An empty show is 525 bytes whatever the screen size, density or portable flag.
            ASSERT_EQ(b.size(), 525);
            // A length byte of 13 followed by 13 characters of version text. The failure tests
            // change the last of these characters (byte 13) to make a later version.
            EXPECT_EQ(b.left(14), QByteArray("\x0dLumenvale 8.4"));
            EXPECT_EQ(b.mid(14, 27), QByteArray(27, '\0'));
            EXPECT_EQ(b[41], '\0');
            // The one byte that tells a portable show from a design show.
            EXPECT_EQ(b[42], portable ? '\1' : '\0');
            EXPECT_EQ(b[43], '\x3c');
            EXPECT_EQ(b.mid(44, 5), QByteArray(5, '\0'));
            fixture::Bytes size;
            size.i32(s.width).i32(s.height);
            // The design size in twips sits at bytes 49 to 56, width then height.
            // ADesignSizeWithoutAreaCountsAsTheScreen patches this same range.
            EXPECT_EQ(b.mid(49, 8), size.data);
            EXPECT_EQ(b[57], '\0');
            EXPECT_EQ(hex(b.mid(58, 11)), "00 00 00 00 01 01 06 00 00 00 01");
            EXPECT_EQ(hex(b.mid(69, 31)),
                      "37 b8 0b 00 00 01 00 00 00 00 00 01 00 64 00 64 00 00 00 00 00 00 00 00 "
                      "00 00 00 00 00 01 00");
            EXPECT_EQ(b.mid(100, 12), QByteArray(12, '\0')); // style-sheet caption twips as they stand
            EXPECT_EQ(hex(b.mid(161, 5)), "01 88 13 00 00");
            EXPECT_EQ(hex(b.mid(220, 2)), "01 02");
            EXPECT_EQ(b[225], '\1');
            // Byte 349 is followed by 170 bytes, each equal to its distance from byte 350. They
            // run from 350 to 519, and the five zero bytes at 520 to 524 make up the 525.
            EXPECT_EQ(static_cast<unsigned char>(b[349]), 0xAA);
            for (int i = 0; i < 170; ++i)
                ASSERT_EQ(static_cast<unsigned char>(b[350 + i]), i);
            EXPECT_EQ(b.right(5), QByteArray(5, '\0'));
        }
    }
}

TEST(ShowFileBytes, ABlankSlideAddsItsRecord) {
    TSlideShow show;
    show.CurrentSize = kScreen.Size;
    const qsizetype empty = ShowFileBytes(show, false, kScreen).size();
    addSlide(show);
    const QByteArray b = ShowFileBytes(show, false, kScreen);
    // A slide with nothing set still costs a fixed 207 bytes, so the file's length grows by that
    // much per blank slide.
    EXPECT_EQ(b.size() - empty, 207);
    // The blank slide's folder and name are two empty one-string lists.
    EXPECT_EQ(hex(b.mid(empty + 48, 8)), "01 06 00 00 01 06 00 00");
}

TEST(ShowFileBytes, TwipsRoundHalvesToEven) {
    // At 960 dots per inch one pixel is 1.5 twips: 1 -> 2, 3 -> 4 (not 5), 5 -> 8 (not 7).
    const TShowScreen screen{QSize(800, 600), 960, 960};
    // Y results are checked with the opposite sign because y twips point up. For -3 pixels, 4.5
    // rounds to the even 4, giving -4 in x and 4 in y.
    const struct { int pixels, twips; } cases[] = {{1, 2}, {3, 4}, {5, 8}, {-3, -4}};
    for (const auto& k : cases) {
        EXPECT_EQ(PixelsToTwipsX(k.pixels, screen), k.twips) << k.pixels;
        EXPECT_EQ(PixelsToTwipsY(k.pixels, screen), -k.twips) << k.pixels;
    }
    // And back: 4 twips are 2.67 pixels -> 3; 3 twips are exactly 2.
    EXPECT_EQ(TwipsToPixelsX(4, screen), 3);
    // A y value of -3 twips points up and comes back as +2 pixels, since 3 / 1.5 = 2 exactly.
    EXPECT_EQ(TwipsToPixelsY(-3, screen), 2);
}

// ---- save, load, save ----

TEST(ShowFileRoundTrip, SaveLoadSaveGivesIdenticalBytes) {
    // One folder is used for both screens; the second pass overwrites rich.sho.
    QTemporaryDir dir;
    for (const TShowScreen& screen : {kScreen, TShowScreen{QSize(1366, 768), 110, 110}}) {
        TestShow original;
        fillRichShow(original.show, screen.Size);
        // The in-memory bytes are taken first so that the written file, and later the resaved
        // load, can be compared with them byte for byte.
        const QByteArray first = ShowFileBytes(original.show, false, screen);
        const QString path = tempPath(dir, QStringLiteral("rich.sho"));
        ASSERT_TRUE(WriteShowFile(original.show, path, false, screen).Ok());
        EXPECT_EQ(lvtest::readFile(path), first);

        TestShow loaded;
        const TShowFileResult result = ReadShowFile(loaded.show, path, screen);
        ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
        // A load followed by a save on the same screen must reproduce every byte, including
        // thumbnails and captions in both text encodings.
        EXPECT_EQ(ShowFileBytes(loaded.show, false, screen), first);

        // The values themselves, not only the bytes.
        const TSlideShow& s = loaded.show;
        EXPECT_TRUE(s.Loop);
        EXPECT_EQ(s.ThumbnailSize, 90);
        EXPECT_EQ(s.StyleSheet.RandomSet, (std::vector<std::uint8_t>{3, 1, 2}));
        EXPECT_EQ(s.StyleSheet.DefaultCaption.CaptionWidthTwips, 3000);
        ASSERT_EQ(s.Slides().Count(), 3);
        const TSlide& a = *s.Slides().Slide(0);
        EXPECT_EQ(a.FileName, QStringLiteral("/pics/Été Ω.jpg"));
        EXPECT_EQ(a.Placement, (TPlacement{300, 400, 150, 200}));
        EXPECT_EQ(a.ScreenCrop, (TRect{10, 20, 310, 420}));
        EXPECT_EQ(a.ZoomOrigin, (TPoint{30, 40}));
        EXPECT_EQ(a.Captions[0]->Lines[0], QStringLiteral("café ¶ ok"));
        EXPECT_EQ(a.Captions[0]->Lines[1].size(), 300);
        EXPECT_EQ(a.Captions[1]->Lines, QStringList({QStringLiteral("Ã© stays"), QStringLiteral("€ and ™")}));
        EXPECT_EQ(a.TrackA.FileName, QStringLiteral("/snd/Song.mp3"));
        // 43000.25 is exact in binary, so an exact comparison is valid here.
        EXPECT_EQ(a.Schedule.StartMoment, 43000.25);
        // The centre of the 90 x 90 thumbnail must still be the colour it was filled with.
        EXPECT_EQ(a.GetThumbnail().pixel(45, 45), qRgb(10, 20, 30));
        EXPECT_EQ(s.Slides().Slide(1)->Transition.TransitionNumber, 170); // a Zoom spacer keeps Zoom
        EXPECT_EQ(s.Slides().Slide(1)->ZoomTarget, 50);
        // A freshly loaded show counts as unmodified and saved.
        EXPECT_FALSE(s.Modified);
        EXPECT_TRUE(s.Saved);
    }
}

// Little-endian 32-bit values, as the file stores them.
QByteArray int32s(std::initializer_list<std::int32_t> values) {
    // Each value goes through an unsigned cast before shifting, so negative values such as
    // INT32_MIN give their two's-complement bytes; -1 gives ff ff ff ff. Bytes come out low first.
    QByteArray bytes;
    for (const std::int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>(static_cast<std::uint32_t>(v) >> shift & 0xFF));
    return bytes;
}

// The twips a file holds come back as they were while the pixels they give are not changed:
// values between two pixels, and values near the 32-bit limit (0x7FFFFFFF twips are 143165576
// pixels at 96 dots per inch, which converted back would give 0x7FFFFFF8). A value changed after
// loading is converted from its pixels.
TEST(ShowFileRoundTrip, TwipsTheFileHoldsComeBackAsTheyWere) {
    TestShow made;
    made.show.CurrentSize = kScreen.Size;
    TSlide& s = *addSlide(made.show);
    s.ScreenCrop = {1, 2, 3, 4};
    s.Placement = {301, 302, 303, 304};
    s.ZoomTarget = 305;
    s.ZoomOrigin = {306, 307};
    addCaption(s, {QStringLiteral("a")});
    s.Captions[0]->CaptionTop = 308;
    s.Captions[0]->CaptionLeft = 309;
    s.Captions[0]->CaptionWidth = 310;
    // Written at 15 twips a pixel: 1, 2, 3, 4 give 15, -30, 45, -60, with vertical fields negated,
    // and 301 gives 4515 (-4515 where vertical).
    QByteArray file = ShowFileBytes(made.show, false, kScreen);
    // Each field group is found by the twips this program writes (15 to a pixel) and replaced
    // by twips another program may have written.
    const struct {
        QByteArray written, foreign;
    } fields[] = {
        {int32s({15, -30, 45, -60}), int32s({0x7FFFFFFF, -7, 22, INT32_MIN})},    // screen crop
        {int32s({-4515, 4530, -4545, 4560}), int32s({-4514, 4531, -4547, 4562})}, // placement
        {int32s({4575, 4590, -4605}), int32s({4576, 0x7FFFFFFE, -0x7FFFFFFF})},   // zoom
        {int32s({-4620, 4635, 4650}), int32s({-4621, 4637, 4642})},               // caption
    };
    for (const auto& f : fields) {
        // Each pattern must occur exactly once, so that replace changes only the intended group
        // and no other field that happens to hold the same bytes.
        ASSERT_EQ(file.count(f.written), 1) << QByteArray(f.written.toHex(' ')).toStdString();
        file.replace(f.written, f.foreign);
    }
    TParsedShow parsed;
    const TShowFileResult result = ParseShowFile(file, QStringLiteral("/x/a.sho"), kScreen, parsed);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    TestShow loaded;
    InstallParsedShow(parsed, loaded.show, QStringLiteral("/x/a.sho"));
    TSlide& back = *loaded.show.Slides().Slide(0);
    // 0x7FFFFFFF / 15 = 143165576.47 gives 143165576. A y of -7 is 0.47 pixels down, giving 0. 22
    // / 15 = 1.47 gives 1. INT32_MIN as y is 143165576.53 pixels, giving 143165577.
    EXPECT_EQ(back.ScreenCrop, (TRect{143165576, 0, 1, 143165577})); // y twips point up
    // Resaving without edits must write back the foreign twips unchanged, not 15 times the rounded
    // pixels.
    EXPECT_EQ(ShowFileBytes(loaded.show, false, kScreen), file);

    // Only edited fields are converted again. Left 5 gives 75, and Width 100 gives 1500, the
    // second value of its group; every other value keeps its foreign twips.
    back.ScreenCrop.Left = 5;
    back.Placement.Width = 100;
    const QByteArray edited = ShowFileBytes(loaded.show, false, kScreen);
    EXPECT_EQ(edited.count(int32s({75, -7, 22, INT32_MIN})), 1);
    EXPECT_EQ(edited.count(int32s({-4514, 1500, -4547, 4562})), 1);
}

// A pixel value too large to be held in twips is held to the largest that is, once: the file
// it gives then loads and saves to the same bytes.
TEST(ShowFileRoundTrip, PixelsBeyondTheTwipsRangeAreHeldToItOnce) {
    TestShow made;
    made.show.CurrentSize = kScreen.Size;
    // INT32_MAX pixels x 15 cannot fit in 32 bits, so the writer stores the largest twips value,
    // 0x7FFFFFFF.
    addSlide(made.show)->ScreenCrop = {0, 0, INT32_MAX, 0};
    const QByteArray first = ShowFileBytes(made.show, false, kScreen);
    EXPECT_EQ(first.count(int32s({0, 0, 0x7FFFFFFF, 0})), 1);
    TParsedShow parsed;
    ASSERT_TRUE(ParseShowFile(first, QStringLiteral("/x/a.sho"), kScreen, parsed).Ok());
    TestShow loaded;
    InstallParsedShow(parsed, loaded.show, QStringLiteral("/x/a.sho"));
    // 0x7FFFFFFF / 15 rounds down to 143165576. Saving again must give the same bytes, not
    // 143165576 x 15 = 0x7FFFFFF8.
    EXPECT_EQ(loaded.show.Slides().Slide(0)->ScreenCrop.Right, 143165576);
    EXPECT_EQ(ShowFileBytes(loaded.show, false, kScreen), first);
}

TEST(ShowFileRoundTrip, TextIsWrittenInWindows1252WhenItFits) {
    TSlideShow show;
    TSlide& s = *addSlide(show);
    addCaption(s, {QStringLiteral("café «s»")});
    addCaption(s, {QStringLiteral("Ω")});
    const QByteArray b = ShowFileBytes(show, false, kScreen);
    // Kind byte 6, a one-byte length of 8, then one byte per character: "café «s»" is 8
    // characters, all in Windows-1252.
    EXPECT_TRUE(b.contains(QByteArray("\x06\x08"
                                      "caf\xe9 \xabs\xbb")));
    // Ω is outside Windows-1252, so it takes its two UTF-8 bytes and the length says 2.
    EXPECT_TRUE(b.contains(QByteArray("\x06\x02\xce\xa9"))); // UTF-8
}

// ---- rescaling ----

// A slide designed on an 800 x 600 screen.
void fillDesignedSlide(TSlideShow& show) {
    // The design size equals kScreen, so the file written from this show records 800 x 600 as its
    // design size.
    show.CurrentSize = QSize(800, 600);
    TSlide& s = *addSlide(show);
    s.Placement = {300, 400, 150, 200};
    s.ScreenCrop = {10, 20, 310, 420};
    s.ZoomTarget = 100;
    s.ZoomOrigin = {30, 60};
    s.Transition.BlockHeight = 40;
    s.Transition.BlockWidth = 1200;
    TSlideCaption& c = addCaption(s, {QStringLiteral("x")});
    c.Font.Size = 10;
    c.CaptionTop = 60;
    c.CaptionLeft = 80;
    c.CaptionWidth = 200;
}

TEST(ShowFileRescale, SlidesFitTheFittedAreaOfTheScreen) {
    TSlideShow designed;
    fillDesignedSlide(designed);
    const QByteArray file = ShowFileBytes(designed, false, kScreen);

    const struct {
        QSize screen;
        QSize current; // the fitted area's size
        TPlacement placement;
        TRect crop;
        int font;
        int blockWidth;
    } cases[] = {
        {QSize(800, 600), QSize(800, 600), {300, 400, 150, 200}, {10, 20, 310, 420}, 10, 1200},
        // 1.28: the whole screen (not 1023 x 767).
        {QSize(1024, 768), QSize(1024, 768), {384, 512, 192, 256}, {12, 25, 396, 537}, 13, 1536},
        // The fitted area is (0, 32, 1279, 991): 1280 x 960, factor 1.6.
        {QSize(1280, 1024), QSize(1280, 960), {480, 640, 240, 320}, {16, 32, 496, 672}, 16, 1920},
        // (240, 0, 1679, 1079): 1440 x 1080, factor 1.8.
        {QSize(1920, 1080), QSize(1440, 1080), {540, 720, 270, 360}, {18, 36, 558, 756}, 18, 2160},
    };
    // With 1024 x 768 the factor is 1.28. Crop values are cut toward zero (12.8 gives 12, 25.6
    // gives 25, 537.6 gives 537) while the font size is rounded (12.8 gives 13), and 1200 x 1.28 =
    // 1536 exactly.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.screen.width());
        TParsedShow parsed;
        ASSERT_TRUE(ParseShowFile(file, QStringLiteral("d.sho"), {k.screen, 96, 96}, parsed).Ok());
        EXPECT_EQ(parsed.DesignSize, QSize(800, 600));
        EXPECT_EQ(parsed.CurrentSize, k.current);
        const TSlide& s = *parsed.Slides[0].Slide;
        EXPECT_EQ(s.Placement, k.placement);
        EXPECT_EQ(s.ScreenCrop, k.crop);
        EXPECT_EQ(s.Captions[0]->Font.Size, k.font);
        EXPECT_EQ(s.Transition.BlockWidth, k.blockWidth);
    }
}

// A show designed at 800 x 600 is loaded, rescaled for a 1920 x 1080 screen and saved, four times.
// Placement must stay the 1.8-factor values every round, and from round 1 each save must repeat
// the one before, so no rounding piles up.
TEST(ShowFileRescale, SavingAndReloadingOnAnotherScreenDoesNotDrift) {
    TSlideShow designed;
    fillDesignedSlide(designed);
    QTemporaryDir dir;
    const QString path = tempPath(dir, QStringLiteral("drift.sho"));
    ASSERT_TRUE(WriteShowFile(designed, path, false, kScreen).Ok());

    const TShowScreen wide{QSize(1920, 1080), 96, 96};
    QByteArray previous;
    for (int round = 0; round < 4; ++round) {
        TSlideShow show;
        ASSERT_TRUE(ReadShowFile(show, path, wide).Ok());
        EXPECT_EQ(show.CurrentSize, QSize(1440, 1080)) << "round " << round;
        EXPECT_EQ(show.Slides().Slide(0)->Placement, (TPlacement{540, 720, 270, 360})) << "round " << round;
        ASSERT_TRUE(WriteShowFile(show, path, false, wide).Ok());
        const QByteArray bytes = lvtest::readFile(path);
        // Round 0 reads the file written at 800 x 600, so its save may differ from that file; only
        // later rounds are compared.
        if (round > 0) {
            EXPECT_EQ(bytes, previous) << "round " << round;
        }
        previous = bytes;
    }
}

TEST(ShowFileRescale, ScaleToScreenUsesTheShowsCurrentSize) {
    TSlideShow show;
    fillDesignedSlide(show);
    TSlide& s = *show.Slides().Slide(0);
    // The show's CurrentSize is 800 x 600, so 400 x 300 halves everything: 300 gives 150, font 10
    // gives 5, and block height 40 gives 20.
    s.ScaleToScreen(400, 300);
    EXPECT_EQ(s.Placement, (TPlacement{150, 200, 75, 100}));
    EXPECT_EQ(s.ZoomTarget, 50);
    EXPECT_EQ(s.ZoomOrigin, (TPoint{15, 30}));
    EXPECT_EQ(s.Transition.BlockHeight, 20);
    EXPECT_EQ(s.Captions[0]->CaptionWidth, 100);
    EXPECT_EQ(s.Captions[0]->Font.Size, 5);

    // A size without area leaves the slide alone.
    show.CurrentSize = QSize(0, 600);
    // With a current width of 0 no factor can be formed, so the halved values from above stay as
    // they are.
    s.ScaleToScreen(800, 600);
    EXPECT_EQ(s.Placement, (TPlacement{150, 200, 75, 100}));
}

TEST(ShowFileRescale, ADesignSizeWithoutAreaCountsAsTheScreen) {
    TSlideShow show;
    fillDesignedSlide(show);
    QByteArray file = ShowFileBytes(show, false, kScreen);
    fixture::Bytes zero;
    zero.i32(0).i32(0);
    // Bytes 49 to 56 are the design size in twips, as the layout test shows; both are set to 0.
    file.replace(49, 8, zero.data);
    TParsedShow parsed;
    ASSERT_TRUE(ParseShowFile(file, QStringLiteral("z.sho"), {QSize(1024, 768), 96, 96}, parsed).Ok());
    EXPECT_EQ(parsed.DesignSize, QSize(1024, 768));
    // The design size is taken as the 1024 x 768 screen, so the factor is 1 and the slide keeps
    // its 800 x 600 values.
    EXPECT_EQ(parsed.Slides[0].Slide->Placement, (TPlacement{300, 400, 150, 200}));
}

// ---- portable shows and stored paths ----

// Replaces a short string value old by text (both under 256 bytes).
QByteArray replaceString(QByteArray bytes, const QByteArray& old, const QByteArray& text) {
    // Kind byte 6, then a length held in one char, which holds only for lengths under 256.
    // QByteArray::replace changes every occurrence, not only the first.
    QByteArray from("\x06");
    from += static_cast<char>(old.size());
    from += old;
    QByteArray to("\x06");
    to += static_cast<char>(text.size());
    to += text;
    EXPECT_TRUE(bytes.contains(from)) << old.toStdString();
    return bytes.replace(from, to);
}

// The stored names differ from the files on disk in letter case and use "\" separators, or point
// to another folder. Each must resolve to the file of the same base name beside the moved show.
TEST(ShowFilePortable, AMovedShowFindsItsMediaInItsNewFolder) {
    QTemporaryDir dir;
    TSlideShow show;
    show.CurrentSize = kScreen.Size;
    // Made on Windows: other letter case and "\" between components.
    show.StyleSheet.Background.Texture = QStringLiteral("D:\\Tex\\Paper.BMP");
    TSlide& s = *addSlide(show);
    s.FileName = QStringLiteral("C:\\Shows\\Holiday.JPG");
    s.TrackA.FileName = QStringLiteral("C:\\Music\\Song.MP3");
    s.Background.Texture = QStringLiteral("/old/place/wall.png");
    // The trailing "/" lets the file names below be appended directly to form paths inside the
    // folder.
    const QString moved = dir.filePath(QStringLiteral("Moved/"));
    for (const char* name : {"holiday.jpg", "song.mp3", "paper.bmp", "wall.png"})
        lvtest::writeFile(moved + QLatin1String(name));
    const QString path = moved + QStringLiteral("show.bld");
    ASSERT_TRUE(WriteShowFile(show, path, true, kScreen).Ok());

    TSlideShow loaded;
    const TShowFileResult result = ReadShowFile(loaded, path, kScreen);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    const TSlide& l = *loaded.Slides().Slide(0);
    EXPECT_EQ(l.FileName, moved + QStringLiteral("holiday.jpg"));
    EXPECT_EQ(l.TrackA.FileName, moved + QStringLiteral("song.mp3"));
    EXPECT_EQ(l.Background.Texture, moved + QStringLiteral("wall.png"));
    EXPECT_EQ(loaded.StyleSheet.Background.Texture, moved + QStringLiteral("paper.bmp"));
}

TEST(ShowFilePortable, NamesThatLeaveTheShowsFolderAreRefused) {
    TSlideShow show;
    show.CurrentSize = kScreen.Size;
    TSlide& s = *addSlide(show);
    s.FileName = QStringLiteral("/pics/PLACEHOLDER.jpg");
    const QByteArray good = ShowFileBytes(show, true, kScreen);
    // Each name either has a separator, is a dot name, or is absolute. Each must make the whole
    // parse fail as Damaged and leave no slides in the result.
    for (const char* name : {"../secret.jpg", "sub/x.jpg", "sub\\x.jpg", "..", ".", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        TParsedShow parsed;
        const TShowFileResult r = ParseShowFile(replaceString(good, "PLACEHOLDER.jpg", name),
                                                QStringLiteral("/shows/p.bld"), kScreen, parsed);
        EXPECT_EQ(r.Status, TShowFileStatus::Damaged);
        EXPECT_TRUE(r.Text.contains(QStringLiteral("not a file in its folder"))) << r.Text.toStdString();
        EXPECT_TRUE(parsed.Slides.empty());
    }
    // A slide that names a folder but no picture has no picture in a portable show.
    TParsedShow noName;
    ASSERT_TRUE(ParseShowFile(replaceString(good, "PLACEHOLDER.jpg", ""), QStringLiteral("/shows/p.bld"),
                              kScreen, noName)
                    .Ok());
    EXPECT_TRUE(noName.Slides[0].Slide->FileName.isEmpty());
    // A sound path whose last component is ".." is refused too.
    s.TrackA.FileName = QStringLiteral("C:\\music\\PLACEHOLDER.jpg");
    TParsedShow parsed;
    EXPECT_EQ(ParseShowFile(replaceString(ShowFileBytes(show, true, kScreen), "C:\\music\\PLACEHOLDER.jpg",
                                          "C:\\music\\.."),
                            QStringLiteral("/shows/p.bld"), kScreen, parsed)
                  .Status,
              TShowFileStatus::Damaged);
    // The same names in a design show are only paths.
    EXPECT_TRUE(
        ParseShowFile(replaceString(ShowFileBytes(show, false, kScreen), "PLACEHOLDER.jpg", "../x.jpg"),
                      QStringLiteral("/shows/p.sho"), kScreen, parsed)
            .Ok());
}

TEST(ShowFilePaths, ADesignShowsPathsAreFoundInAnyLetterCase) {
    QTemporaryDir dir;
    const QString pics = dir.filePath(QStringLiteral("Pics/"));
    lvtest::writeFile(pics + QStringLiteral("holiday.jpg"));
    TSlideShow show;
    show.CurrentSize = kScreen.Size;
    TSlide& s = *addSlide(show);
    // The stored name differs in case from the folder and file on disk and uses "\"; the load
    // finds Pics/holiday.jpg all the same.
    s.FileName = dir.filePath(QStringLiteral("PICS\\Holiday.JPG"));
    s.TrackA.FileName = dir.filePath(QStringLiteral("missing.mp3"));
    const QString path = dir.filePath(QStringLiteral("show.sho"));
    ASSERT_TRUE(WriteShowFile(show, path, false, kScreen).Ok());
    TSlideShow loaded;
    ASSERT_TRUE(ReadShowFile(loaded, path, kScreen).Ok());
    EXPECT_EQ(loaded.Slides().Slide(0)->FileName, pics + QStringLiteral("holiday.jpg"));
    // A file that is nowhere keeps its path as written.
    EXPECT_EQ(loaded.Slides().Slide(0)->TrackA.FileName, dir.filePath(QStringLiteral("missing.mp3")));
}

// ---- failures ----

// A show that is already open: a failed load must leave all of this as it is.
struct OpenShow {
    TestShow t;
    // Each field set here differs from what a load would set. Saved is never set, so a load that
    // marked it would be caught by expectUnchanged.
    OpenShow() {
        t.show.FileName = QStringLiteral("/keep/kept.sho");
        addSlide(t.show)->FileName = QStringLiteral("/keep/p.jpg");
        t.show.Thumbnails->Add(solid(Qt::red, QSize(60, 60)));
        t.show.Modified = true;
        t.show.Loop = false;
    }
    void expectUnchanged() const {
        EXPECT_EQ(t.show.FileName, QStringLiteral("/keep/kept.sho"));
        ASSERT_EQ(t.show.Slides().Count(), 1);
        EXPECT_EQ(t.show.Slides().Slide(0)->FileName, QStringLiteral("/keep/p.jpg"));
        EXPECT_EQ(t.thumbnails.Count(), 1);
        EXPECT_TRUE(t.show.Modified);
        EXPECT_FALSE(t.show.Loop);
        EXPECT_FALSE(t.show.Saved);
    }
};

TEST(ShowFileFailures, EachFailureIsToldAndLeavesTheOpenShowAlone) {
    QTemporaryDir dir;
    TSlideShow source;
    source.CurrentSize = kScreen.Size;
    addCaption(*addSlide(source), {QStringLiteral("text")});
    const QByteArray good = ShowFileBytes(source, false, kScreen);
    QByteArray laterVersion = good;
    // Byte 13 is the last character of the version text.
    laterVersion[13] = '5';
    QByteArray hugeString = good;
    // The short text becomes kind 12 with a four-byte length of 2147483647, a length that the
    // expected message reports.
    hugeString.replace(QByteArray("\x06\x04text"), QByteArray("\x0c\xff\xff\xff\x7ftext"));
    QByteArray badTag = good;
    // Only the kind byte changes, to 7, so the length and text that follow are as before.
    badTag.replace(QByteArray("\x06\x04text"), QByteArray("\x07\x04text"));

    const struct {
        const char* name;
        QByteArray content; // null: no file at all
        TShowFileStatus status;
        QString text; // the whole message, or a part of it
    } cases[] = {
        {"missing.sho", QByteArray(), TShowFileStatus::Missing, QStringLiteral("cannot be found.")},
        {"later.sho", laterVersion, TShowFileStatus::NotAShowFile,
         QStringLiteral(" is not a slide show file or is from a later version of Lumenvale")},
        {"empty.sho", QByteArray(""), TShowFileStatus::NotAShowFile,
         QStringLiteral("is not a slide show file")},
        {"text.sho", QByteArray("Hello, world: not a show at all\n"), TShowFileStatus::NotAShowFile,
         QStringLiteral("is not a slide show file")},
        {"header.sho", good.left(30), TShowFileStatus::Damaged,
         QStringLiteral("the file ends too soon in the header")},
        {"short.sho", good.left(good.size() - 3), TShowFileStatus::Damaged,
         QStringLiteral("the file ends too soon in slide 1")},
        {"huge.sho", hugeString, TShowFileStatus::Damaged,
         QStringLiteral("a text length of 2147483647 bytes that the file cannot hold in slide 1")},
        {"tag.sho", badTag, TShowFileStatus::Damaged,
         QStringLiteral("a value of kind 7 where a text was expected")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = dir.filePath(QString::fromLatin1(k.name));
        // A null QByteArray means no file is written; QByteArray("") is not null, so empty.sho
        // exists with zero bytes.
        if (!k.content.isNull())
            lvtest::writeFile(path, k.content);
        OpenShow open;
        const TShowFileResult r = ReadShowFile(open.t.show, path, kScreen);
        EXPECT_EQ(r.Status, k.status);
        EXPECT_TRUE(r.Text.contains(k.text)) << r.Text.toStdString();
        // Every message must name the file it is about.
        EXPECT_TRUE(r.Text.contains(path)) << r.Text.toStdString();
        open.expectUnchanged();
    }

    // A folder, and a device that would never stop giving bytes.
    for (const QString& path : {dir.path(), QStringLiteral("/dev/zero")}) {
        OpenShow open;
        const TShowFileResult r = ReadShowFile(open.t.show, path, kScreen);
        // Both the folder and the endless device must be refused as CannotOpen, not read.
        EXPECT_EQ(r.Status, TShowFileStatus::CannotOpen) << path.toStdString();
        open.expectUnchanged();
    }
}

TEST(ShowFileFailures, AbsurdSizesAreRefusedBeforeAnythingIsAllocated) {
    TSlideShow source;
    source.CurrentSize = kScreen.Size;
    source.ThumbnailSize = 60;
    TImageList list(60, 60);
    TSlideShow withThumbnail(nullptr, &list);
    withThumbnail.CurrentSize = kScreen.Size;
    TSlide& s = *addSlide(withThumbnail);
    s.ThumbnailIndex = static_cast<std::int16_t>(withThumbnail.AddThumbnail(solid(Qt::blue, QSize(60, 60))));
    const QByteArray good = ShowFileBytes(withThumbnail, false, kScreen);
    // The first "BM" in the bytes marks the thumbnail's bitmap. The four bytes before it hold the
    // thumbnail's byte count, which is why the offset must be above 4.
    const qsizetype bmp = good.indexOf("BM");
    ASSERT_GT(bmp, 4);

    // Copies the good bytes and overwrites one little-endian 32-bit value at the given offset.
    auto patched = [&](qsizetype at, std::int32_t value) {
        QByteArray b = good;
        fixture::Bytes v;
        v.i32(value);
        b.replace(at, 4, v.data);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"thumbnail size", patched(bmp - 4, 0x7FFFFFFF), "a thumbnail of 2147483647 bytes"},
        {"thumbnail longer than the file", patched(bmp - 4, 1 << 20), "the file ends too soon"},
        {"bitmap width", patched(bmp + 18, 100000), "a bitmap of 100000 x 60 pixels"},
        {"bitmap height", patched(bmp + 22, -5000), "a bitmap of 60 x 5000 pixels"},
        {"bitmap depth", patched(bmp + 28, 7), "7 bits per pixel"},
        {"bitmap magic", patched(bmp, 0x00364D42 ^ 0x0000FFFF), "not a bitmap file image"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TParsedShow parsed;
        const TShowFileResult r = ParseShowFile(k.bytes, QStringLiteral("t.sho"), kScreen, parsed);
        EXPECT_EQ(r.Status, TShowFileStatus::Damaged);
        EXPECT_TRUE(r.Text.contains(QString::fromLatin1(k.text))) << r.Text.toStdString();
    }
}

TEST(ShowFileFailures, LoadFromFileTellsTheUserAndKeepsTheShowNumber) {
    QTemporaryDir dir;
    lvtest::messages().Reset();
    // Constructing show right after this raises the counter to 1, as checked below; the failed
    // load must not change it.
    TSlideShow::SetNewShowCounter(0);
    TSlideShow show;
    const QString missing = dir.filePath(QStringLiteral("none.sho"));
    EXPECT_FALSE(show.LoadFromFile(missing));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Missing File"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              QStringLiteral("Slide Show file ") + missing + QStringLiteral(" cannot be found."));
    // Still 1 after the failed load.
    EXPECT_EQ(TSlideShow::NewShowCounter(), 1);

    const QString later = lvtest::writeFile(dir.filePath(QStringLiteral("later.sho")),
                                            fixture::header("Lumenvale 8.5", false, false));
    EXPECT_FALSE(show.LoadFromFile(later));
    ASSERT_EQ(lvtest::messages().Shown().size(), 2);
    EXPECT_EQ(lvtest::messages().Shown()[1].Text,
              QStringLiteral("File ") + later +
                  QStringLiteral(" is not a slide show file or is from a later version of Lumenvale"));
    EXPECT_EQ(TSlideShow::NewShowCounter(), 1);

    // A good file: no box, and the number goes back.
    TSlideShow source;
    const QString good = dir.filePath(QStringLiteral("good.sho"));
    ASSERT_TRUE(WriteShowFile(source, good, false, TShowScreen::Current()).Ok());
    // Constructing source raised the counter to 2; the successful load then brings it back to 1.
    EXPECT_EQ(TSlideShow::NewShowCounter(), 2);
    EXPECT_TRUE(show.LoadFromFile(good));
    EXPECT_EQ(lvtest::messages().Shown().size(), 2);
    EXPECT_EQ(TSlideShow::NewShowCounter(), 1);
    EXPECT_EQ(show.FileName, good);
    lvtest::messages().Reset();
}

// ---- saving ----

TEST(ShowFileSave, PortableAndShortenedNames) {
    QTemporaryDir dir;
    TSlideShow show;
    show.FileName = dir.filePath(QStringLiteral("a very long show name that goes on and on.sho"));
    show.Modified = true;
    // The file is written under the name with its stem cut to 26 characters and .bld in place of
    // .sho, and the show takes that new name.
    ASSERT_TRUE(show.SaveToFile(true, true));
    EXPECT_EQ(show.FileName, dir.filePath(QStringLiteral("a very long show name that.bld")));
    EXPECT_FALSE(show.Modified);
    EXPECT_TRUE(show.Saved);
    const QByteArray b = lvtest::readFile(show.FileName);
    ASSERT_EQ(b.size(), 525);
    // The saved show is an empty one, so it is the 525-byte layout with the portable byte set.
    EXPECT_EQ(b[42], '\1');
}

TEST(ShowFileSave, AFailedSaveIsToldAndMarksNothingSaved) {
    QTemporaryDir dir;
    lvtest::messages().Reset();
    TSlideShow show;
    show.FileName = dir.filePath(QStringLiteral("no such folder/show.sho"));
    show.Modified = true;
    // The folder does not exist, so the write fails. The message names the .bld file, and the
    // name, Modified and Saved all stay as they were.
    EXPECT_FALSE(show.SaveToFile(true, false));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(QStringLiteral("show.bld")));
    EXPECT_EQ(show.FileName, dir.filePath(QStringLiteral("no such folder/show.sho")));
    EXPECT_TRUE(show.Modified);
    EXPECT_FALSE(show.Saved);
    // The failed save must not create the missing folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no such folder"))));
    lvtest::messages().Reset();
}

TEST(ShowFileSave, ReplacingAFileGoesThroughATemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.sho"));
    lvtest::writeFile(path, "old content");
    TSlideShow show;
    ASSERT_TRUE(WriteShowFile(show, path, false, kScreen).Ok());
    // The 11 bytes of old content are replaced by the 525 bytes of an empty show.
    EXPECT_EQ(lvtest::readFile(path).size(), 525);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("show.sho")}); // nothing left over
}

// ---- sweeps over damaged copies of a valid file ----

// A small show without thumbnails: captions, sounds, a spacer. The offsets where a slide record
// ends are the only places a cut-short file still reads (the format has no slide count).
struct SweepShow {
    QByteArray bytes;
    std::set<qsizetype> slideEnds;

    SweepShow() {
        TSlideShow show;
        show.CurrentSize = kScreen.Size;
        // The empty show's size (525) is the first place a cut file still reads, as a show with no
        // slides.
        slideEnds.insert(ShowFileBytes(show, false, kScreen).size());
        TSlide& a = *addSlide(show);
        a.FileName = QStringLiteral("/p/a.jpg");
        addCaption(a, {QStringLiteral("one"), QStringLiteral("two")});
        addCaption(a, {QStringLiteral("Ω")});
        a.TrackA.FileName = QStringLiteral("/s/a.mp3");
        slideEnds.insert(ShowFileBytes(show, false, kScreen).size());
        addSlide(show)->Spacer = true;
        // The full length is not in slideEnds; the truncation loop stops one byte short of it.
        bytes = ShowFileBytes(show, false, kScreen);
    }
};

TEST(ShowFileSweep, EveryTruncationFailsCleanlyAndLeavesTheOpenShowAlone) {
    const SweepShow sweep;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.sho"));
    auto open = std::make_unique<OpenShow>();
    for (qsizetype length = 0; length < sweep.bytes.size(); ++length) {
        lvtest::writeFile(path, sweep.bytes.left(length));
        const TShowFileResult r = ReadShowFile(open->t.show, path, kScreen);
        // At a slide end the load succeeds and replaces the open show, so a fresh OpenShow is made
        // for the lengths that follow.
        if (sweep.slideEnds.count(length)) {
            EXPECT_TRUE(r.Ok()) << length;
            open = std::make_unique<OpenShow>();
            continue;
        }
        // Any other cut, including lengths 0 and 1, must fail and leave the open show untouched.
        ASSERT_FALSE(r.Ok()) << "a file cut to " << length << " bytes loaded";
        EXPECT_TRUE(r.Status == TShowFileStatus::Damaged || r.Status == TShowFileStatus::NotAShowFile)
            << length;
        EXPECT_FALSE(r.Text.isEmpty());
        open->expectUnchanged();
    }
}

TEST(ShowFileSweep, EverySingleByteChangeLoadsOrFailsCleanly) {
    const SweepShow sweep;
    int loaded = 0, failed = 0;
    for (qsizetype at = 0; at < sweep.bytes.size(); ++at) {
        const auto original = static_cast<unsigned char>(sweep.bytes[at]);
        // The XOR value always differs from the original; any of the fixed values that equals the
        // original byte is skipped, so each test changes exactly one byte.
        for (const unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF, static_cast<int>(original ^ 0x10)}) {
            if (value == original)
                continue;
            QByteArray changed = sweep.bytes;
            changed[at] = static_cast<char>(value);
            TParsedShow parsed;
            const TShowFileResult r = ParseShowFile(changed, QStringLiteral("/x/c.sho"), kScreen, parsed);
            if (r.Ok()) {
                ++loaded;
                // What loaded must write out again and read back the same.
                TSlideShow show;
                // A parse that succeeds must install, write out, and parse again without error,
                // whatever the changed byte did.
                InstallParsedShow(parsed, show, QStringLiteral("/x/c.sho"));
                const QByteArray again = ShowFileBytes(show, false, kScreen);
                TParsedShow reread;
                ASSERT_TRUE(ParseShowFile(again, QStringLiteral("/x/c.sho"), kScreen, reread).Ok()) << at;
            } else {
                ++failed;
                EXPECT_FALSE(r.Text.isEmpty());
                // A failed parse must leave the result without slides, so no partial show can be
                // installed.
                EXPECT_TRUE(parsed.Slides.empty());
            }
        }
    }
    // Both outcomes occur: the sweep does reach into the slides.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

TEST(ShowFileSweep, EveryTruncationOfAThumbnailFails) {
    TImageList list;
    TSlideShow show(nullptr, &list);
    show.CurrentSize = kScreen.Size;
    TSlide& s = *addSlide(show);
    s.ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(solid(Qt::green, QSize(60, 60))));
    const QByteArray bytes = ShowFileBytes(show, false, kScreen);
    // 525 is the empty show's size. Every cut that ends inside the slide and its thumbnail must be
    // Damaged, since no slide record ends there.
    const qsizetype emptySize = 525;
    for (qsizetype length = emptySize + 1; length < bytes.size(); ++length) {
        TParsedShow parsed;
        ASSERT_EQ(ParseShowFile(bytes.left(length), QStringLiteral("t.sho"), kScreen, parsed).Status,
                  TShowFileStatus::Damaged)
            << length;
    }
}

} // namespace
