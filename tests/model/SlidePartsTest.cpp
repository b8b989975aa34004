// The parts a slide is made of, and the style sheet.

#include "model/Background.h"
#include "model/LMVL_Common.h"
#include "model/Schedule.h"
#include "model/SlideCaption.h"
#include "model/SlideSound.h"
#include "model/StyleSheet.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// Checks the value types a slide is built from: captions, backgrounds, sound tracks, schedules and
// the style sheet. Each test builds objects directly, sets fields away from their defaults and
// checks what Assign, ApplyStyleSheet and the derived getters return, so the expected values spell
// out the rules those types keep. The two date helpers build TDateTime values through
// EncodeDateTime for the schedule tests, and fillCaption gives one caption that the copy and
// style-sheet tests share. The caption width cases measure with QFontMetrics for the caption's own
// font, so they hold for whatever font the platform picks.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Puts the time on the fixed date 1899-12-30, so values differ only in their time of day; the
// schedule cases mix these with a plain 0 as the daily start, and the default DlyStartTime reads
// back as midnight too.
TTime timeOfDay(int h, int mi = 0, int s = 0, int ms = 0) {
    return at(1899, 12, 30, h, mi, s, ms);
}

// A caption with every field away from its default.
void fillCaption(TSlideCaption& c) {
    c.Lines = {QStringLiteral("first"), QStringLiteral("second")};
    c.Font = TFontDesc{QStringLiteral("Arial"), 24, 0x0000FF, TFontStyles{fsBold, fsItalic}};
    c.BackColor = 0x123456;
    c.Transparent = true;
    c.CaptionTop = 11;
    c.CaptionLeft = 22;
    c.CaptionWidth = 333;
    // The twips fields get small distinct values so the Assign test can see that they end up at
    // zero in the copy instead of being carried over.
    c.CaptionTopTwips = 1;
    c.CaptionLeftTwips = 2;
    c.CaptionWidthTwips = 3;
    c.CaptionBorderWidth = 4;
    c.CaptionBorderColor = 0x00FF00;
    c.Justification = 2;
    c.HorzPosition = 3;
    c.VertPosition = 1;
    c.FontExtra = 7;
    c.OwnStyleFlags = SStyleSheetOptions{ssCaptionFont, ssCaptionBorder};
    c.Visible = false;
    c.SingleLine = true;
    c.CropToCaption = true;
}

// CaptionWidth defaults to a quarter of the screen width, so a 1920-pixel screen gives 480; the
// expectation follows ScreenSize rather than a fixed number.
TEST(SlideCaption, Defaults) {
    const TSlideCaption c;
    EXPECT_TRUE(c.Lines.isEmpty());
    EXPECT_EQ(c.Font, (TFontDesc{QStringLiteral("Times New Roman"), 10, clBlack, {}}));
    EXPECT_EQ(c.BackColor, clWhite);
    EXPECT_FALSE(c.Transparent);
    EXPECT_EQ(c.CaptionTop, 0);
    EXPECT_EQ(c.CaptionLeft, 0);
    EXPECT_EQ(c.CaptionWidth, ScreenSize().width() / 4);
    EXPECT_EQ(c.CaptionBorderWidth, 0);
    EXPECT_EQ(c.CaptionBorderColor, clBlack);
    EXPECT_EQ(c.Justification, 0);
    EXPECT_EQ(c.HorzPosition, 0);
    EXPECT_EQ(c.VertPosition, 0);
    EXPECT_EQ(c.FontExtra, 0);
    // An empty flag set means a new caption takes nothing from the style sheet, as the first
    // ApplyStyleSheet row below confirms.
    EXPECT_TRUE(c.OwnStyleFlags.IsEmpty());
    EXPECT_TRUE(c.Visible);
    EXPECT_FALSE(c.SingleLine);
    EXPECT_FALSE(c.CropToCaption);
}

// Assign takes every field from the source except the three twips fields, which stay at zero even
// though fillCaption set them to 1, 2 and 3.
TEST(SlideCaption, AssignCopiesAllButTheTwips) {
    TSlideCaption source;
    fillCaption(source);
    TSlideCaption copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Lines, source.Lines);
    EXPECT_EQ(copy.Font, source.Font);
    EXPECT_EQ(copy.BackColor, source.BackColor);
    EXPECT_EQ(copy.Transparent, source.Transparent);
    EXPECT_EQ(copy.CaptionTop, source.CaptionTop);
    EXPECT_EQ(copy.CaptionLeft, source.CaptionLeft);
    EXPECT_EQ(copy.CaptionWidth, source.CaptionWidth);
    EXPECT_EQ(copy.CaptionBorderWidth, source.CaptionBorderWidth);
    EXPECT_EQ(copy.CaptionBorderColor, source.CaptionBorderColor);
    EXPECT_EQ(copy.Justification, source.Justification);
    EXPECT_EQ(copy.HorzPosition, source.HorzPosition);
    EXPECT_EQ(copy.VertPosition, source.VertPosition);
    EXPECT_EQ(copy.FontExtra, source.FontExtra);
    EXPECT_EQ(copy.OwnStyleFlags, source.OwnStyleFlags);
    EXPECT_EQ(copy.Visible, source.Visible);
    EXPECT_EQ(copy.SingleLine, source.SingleLine);
    EXPECT_EQ(copy.CropToCaption, source.CropToCaption);
    // The copy starts from defaults, so 0 here shows the twips were not copied.
    EXPECT_EQ(copy.CaptionTopTwips, 0);
    EXPECT_EQ(copy.CaptionLeftTwips, 0);
    EXPECT_EQ(copy.CaptionWidthTwips, 0);
}

// Which groups of a caption come from the style sheet's default caption, flag by flag.
TEST(SlideCaption, ApplyStyleSheetTakesTheFlaggedGroups) {
    // Every field of the sheet's default caption differs from a new caption's default, so each
    // expectation can tell which side a value came from.
    TStyleSheet sheet;
    fillCaption(sheet.DefaultCaption);
    // Each row names the flags set on the caption and which of the four groups should come from
    // the sheet; the last row sets only slide-level options, which a caption ignores.
    const struct {
        SStyleSheetOptions flags;
        bool font, justification, border, background;
    } cases[] = {
        {{}, false, false, false, false},
        {{ssCaptionFont}, true, false, false, false},
        {{ssCaptionJustification}, false, true, false, false},
        {{ssCaptionBorder}, false, false, true, false},
        {{ssCaptionBackground}, false, false, false, true},
        {{ssCaptionFont, ssCaptionJustification, ssCaptionBorder, ssCaptionBackground},
         true,
         true,
         true,
         true},
        {{ssTransition, ssBackground, ssDuration, ssImageBorder}, false, false, false, false}, // slide bits
    };
    for (const auto& c : cases) {
        // The flag bits go into the failure trace so a failing row can be told apart from the
        // others.
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags.Bits()));
        // A fresh source for each row, at defaults except for its text and flags, so only the
        // flags decide the outcome.
        TSlideCaption source;
        source.Lines = {QStringLiteral("own text")};
        source.OwnStyleFlags = c.flags;
        TSlideCaption shown;
        // shown is the caption as displayed, built from source with the flagged groups replaced
        // from the sheet's DefaultCaption.
        shown.ApplyStyleSheet(source, sheet);
        const TSlideCaption& from = sheet.DefaultCaption;
        EXPECT_EQ(shown.Lines, source.Lines);
        EXPECT_EQ(shown.CaptionWidth, source.CaptionWidth); // geometry is always the caption's own
        // The font group also carries FontExtra, the justification group carries both position
        // fields, the border group carries width and colour, and the background group carries
        // BackColor and Transparent.
        EXPECT_EQ(shown.Font, c.font ? from.Font : source.Font);
        EXPECT_EQ(shown.FontExtra, c.font ? from.FontExtra : source.FontExtra);
        EXPECT_EQ(shown.Justification, c.justification ? from.Justification : source.Justification);
        EXPECT_EQ(shown.HorzPosition, c.justification ? from.HorzPosition : source.HorzPosition);
        EXPECT_EQ(shown.VertPosition, c.justification ? from.VertPosition : source.VertPosition);
        EXPECT_EQ(shown.CaptionBorderWidth, c.border ? from.CaptionBorderWidth : source.CaptionBorderWidth);
        EXPECT_EQ(shown.CaptionBorderColor, c.border ? from.CaptionBorderColor : source.CaptionBorderColor);
        EXPECT_EQ(shown.BackColor, c.background ? from.BackColor : source.BackColor);
        EXPECT_EQ(shown.Transparent, c.background ? from.Transparent : source.Transparent);
    }
}

// DisplayText joins the editor lines into one string: each break between lines becomes one space
// unless the earlier line already ends in one, a pilcrow becomes CR LF with the spaces around it
// dropped, and trailing spaces are trimmed. An empty line therefore adds two spaces, as "x", "",
// "y" giving "x  y" shows.
TEST(SlideCaption, DisplayTextJoinsEditorLinesAndBreaksAtPilcrows) {
    // U+00B6 is the pilcrow sign, used in the lines to mark a hard line break.
    const QString pilcrow(QChar(0x00B6));
    const struct {
        QStringList lines;
        QString expected;
    } cases[] = {
        {{QStringLiteral("first "), QStringLiteral("second")}, QStringLiteral("first second")},
        {{QStringLiteral("first"), QStringLiteral("second")}, QStringLiteral("first second")},
        {{QStringLiteral("a") + pilcrow + QStringLiteral("b")}, QStringLiteral("a\r\nb")},
        {{QStringLiteral("a ") + pilcrow + QStringLiteral(" b")}, QStringLiteral("a\r\nb")},
        {{QStringLiteral("a"), pilcrow + QStringLiteral("b")}, QStringLiteral("a\r\nb")},
        {{QStringLiteral("x"), QString(), QStringLiteral("y")}, QStringLiteral("x  y")},
        {{QStringLiteral("end  ")}, QStringLiteral("end")},
        {{QStringLiteral("a") + pilcrow}, QStringLiteral("a")}, // a final hard break leaves no empty line
        {{}, QString()},
    };
    for (const auto& c : cases) {
        TSlideCaption caption;
        caption.Lines = c.lines;
        // Joining the lines with | in the failure message shows where each editor line ends.
        EXPECT_EQ(caption.DisplayText(), c.expected) << c.lines.join(QLatin1Char('|')).toStdString();
    }
}

// TextWidth reports the drawn width of the caption text: the full width when it fits, when it is
// wider than the caption by less than one 'W', or when SingleLine is set; otherwise the caption
// width, because the text wraps there.
TEST(SlideCaption, TextWidthSaysWhetherTheTextWraps) {
    TSlideCaption caption;
    caption.Lines = {QStringLiteral("A caption that is rather long")};
    // Metrics for the caption's own font, so the expected widths follow whatever font the platform
    // substitutes.
    const QFontMetrics metrics(ToQFont(caption.Font));
    const int width = metrics.horizontalAdvance(caption.DisplayText());
    const int w = metrics.horizontalAdvance(QLatin1Char('W'));
    // With a 'W' only one pixel wide, width - w + 1 would equal width and the nearly-fits row
    // would test the same as the fits row.
    ASSERT_GT(w, 1);
    // Example: with text 200 wide and a 'W' 15 wide, caption widths 210 and 186 report 200, 185
    // reports 185, and 100 reports 100, or 200 when SingleLine is set.
    const struct {
        int captionWidth;
        bool singleLine;
        int expected;
    } cases[] = {
        {width + 10, false, width},    // fits
        {width - w + 1, false, width}, // wider by less than a "W": stays on one line
        {width - w, false, width - w}, // wider by a "W": wraps at the caption width
        {width / 2, false, width / 2}, {width / 2, true, width}, // a single-line caption never wraps
    };
    for (const auto& c : cases) {
        // CaptionWidth is a 16-bit field, hence the cast.
        caption.CaptionWidth = static_cast<std::int16_t>(c.captionWidth);
        caption.SingleLine = c.singleLine;
        EXPECT_EQ(caption.TextWidth(), c.expected) << c.captionWidth << (c.singleLine ? " single" : "");
    }
    // With a caption 1000 wide, the one-argument TextWidth measures the given text instead of the
    // caption's own, here a lone 'W' that fits.
    caption.CaptionWidth = 1000;
    EXPECT_EQ(caption.TextWidth(QStringLiteral("W")), w);
}

// A new background uses a clear brush, no texture but tiling switched on, and points at no slide;
// Assign then copies every listed property.
TEST(Background, DefaultsAndAssignKeepTheSlideLink) {
    TBackground background;
    EXPECT_EQ(background.Color, clBlack);
    EXPECT_EQ(background.Brush_Style, bsClear);
    EXPECT_TRUE(background.Texture.isEmpty());
    EXPECT_FALSE(background.Use_Texture);
    EXPECT_TRUE(background.Texture_Tiled);
    EXPECT_EQ(background.Slide, nullptr);

    TBackground source;
    source.Color = 0x102030;
    source.Brush_Style = bsDiagCross;
    source.Texture = QStringLiteral("/pics/Stone.png");
    source.Use_Texture = true;
    source.Texture_Tiled = false;
    background.Assign(source);
    // Each entry in Properties pairs a name with a getter, so the loop checks every listed
    // property and names the one that fails.
    for (const TPropInfo& p : TBackground::Properties())
        EXPECT_EQ(p.Get(background), p.Get(source)) << p.Name.toStdString();
}

// The track number comes from the constructor and Assign leaves it alone: the track built as 1
// stays 1 after copying from a track built as 0.
TEST(SlideSound, DefaultsAssignAndFileNameParts) {
    TSlideSound track(1);
    EXPECT_TRUE(track.FileName.isEmpty());
    EXPECT_FALSE(track.Play_Sound);
    EXPECT_EQ(track.FadeOption, foNone);
    EXPECT_EQ(track.FadeTime, 0);
    EXPECT_EQ(track.Volume, 255);
    EXPECT_FALSE(track.Loop);
    EXPECT_EQ(track.StartPoint, 0);
    EXPECT_EQ(track.StopPoint, 0);
    EXPECT_EQ(track.TrackNumber, 1);

    TSlideSound source(0);
    source.FileName = QStringLiteral("/Music/Theme.MP3");
    source.Play_Sound = true;
    source.FadeOption = foFadeDown;
    source.FadeTime = 1500;
    source.Volume = 128;
    source.Loop = true;
    source.StartPoint = 1000;
    source.StopPoint = 9000;
    track.Assign(source);
    EXPECT_EQ(track.FileName, source.FileName);
    for (const TPropInfo& p : TSlideSound::Properties())
        EXPECT_EQ(p.Get(track), p.Get(source)) << p.Name.toStdString();
    EXPECT_EQ(track.TrackNumber, 1); // a track stays the track it is

    // The path and name getters return lower-cased parts, the path keeping its trailing slash,
    // while the setters replace one part and keep the other part's original case.
    EXPECT_EQ(track.FilePathPart(), QStringLiteral("/music/"));
    EXPECT_EQ(track.FileNamePart(), QStringLiteral("theme.mp3"));
    // A path given without a trailing slash still gets one between path and name.
    track.SetFilePathPart(QStringLiteral("/Other"));
    EXPECT_EQ(track.FileName, QStringLiteral("/Other/Theme.MP3"));
    track.SetFileNamePart(QStringLiteral("B.wav"));
    EXPECT_EQ(track.FileName, QStringLiteral("/Other/B.wav"));
}

// A default schedule runs from the first moment of 1901 to the last millisecond of 9999, covers
// each whole day, and sets all seven day bits, which make 127.
TEST(Schedule, DefaultsPlayAlways) {
    const TSchedule s;
    // Converting with Qt::UTC keeps the comparison independent of the local time zone.
    EXPECT_EQ(DateTimeToQDateTime(s.StartMoment, Qt::UTC),
              QDateTime(QDate(1901, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(DateTimeToQDateTime(s.EndMoment, Qt::UTC),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    EXPECT_EQ(TimeOf(s.DlyStartTime), QTime(0, 0));
    EXPECT_EQ(TimeOf(s.DlyEndTime), QTime(23, 59, 59, 999));
    EXPECT_EQ(s.DayMask.Bits(), 127);
}

// StartDate and StartTime split StartMoment into its date at midnight and its time of day; each
// setter replaces one half and keeps the other.
TEST(Schedule, DateAndTimePartsAreSetSeparately) {
    TSchedule s;
    s.StartMoment = at(2024, 3, 10, 8, 30);
    EXPECT_EQ(DateOf(s.StartDate()), QDate(2024, 3, 10));
    EXPECT_EQ(TimeOf(s.StartDate()), QTime(0, 0));
    EXPECT_EQ(TimeOf(s.StartTime()), QTime(8, 30));

    s.SetStartTime(at(2030, 1, 1, 17, 45)); // a date part in the value is ignored
    EXPECT_EQ(DateOf(s.StartMoment), QDate(2024, 3, 10));
    EXPECT_EQ(TimeOf(s.StartMoment), QTime(17, 45));
    s.SetStartDate(at(2025, 6, 1, 3, 0)); // a time part in the value is ignored
    EXPECT_EQ(DateOf(s.StartMoment), QDate(2025, 6, 1));
    EXPECT_EQ(TimeOf(s.StartMoment), QTime(17, 45));

    // The end setters work the same way on EndMoment: setting the date first, then a time from
    // timeOfDay, gives 2026-02-02 06:15.
    s.SetEndDate(at(2026, 2, 2));
    s.SetEndTime(timeOfDay(6, 15));
    EXPECT_EQ(DateTimeToQDateTime(s.EndMoment, Qt::UTC), QDateTime(QDate(2026, 2, 2), QTime(6, 15), Qt::UTC));
    EXPECT_EQ(TimeOf(s.EndTime()), QTime(6, 15));
    EXPECT_EQ(DateOf(s.EndDate()), QDate(2026, 2, 2));

    TSchedule copy;
    // The copy starts with only Monday set, so matching DayMask afterwards shows that Assign took
    // the mask too.
    copy.DayMask = SDayOfWeek{Mon};
    copy.Assign(s);
    for (const TPropInfo& p : TSchedule::Properties())
        EXPECT_EQ(p.Get(copy), p.Get(s)) << p.Name.toStdString();
}

// MayPlayAt needs the moment to lie between StartMoment and EndMoment, its time of day to lie in
// the daily window and its weekday's bit to be set; each bound counts as inside.
TEST(Schedule, MayPlayAt) {
    // The schedules go on the heap because the cases table holds each in a unique_ptr; a start or
    // end of 0 leaves that default in place.
    const auto schedule = [](TDateTime start, TDateTime end, TTime dlyStart, TTime dlyEnd,
                             std::uint8_t days) {
        auto s = std::make_unique<TSchedule>();
        if (start != 0)
            s->StartMoment = start;
        if (end != 0)
            s->EndMoment = end;
        s->DlyStartTime = dlyStart;
        s->DlyEndTime = dlyEnd;
        s->DayMask = SDayOfWeek(days);
        return s;
    };
    // The last millisecond of a day, the same as the default daily end.
    const TTime allDayEnd = timeOfDay(23, 59, 59, 999);
    // When the daily start is later than the daily end, the window runs across midnight: 22:00 to
    // 06:00 admits 23:00, 05:00 and both ends, but not 12:00 or 06:00:00.001. A window from 12:00
    // to 12:00 admits only noon itself.
    const struct {
        const char* what;
        std::unique_ptr<TSchedule> s;
        TDateTime now;
        bool expected;
    } cases[] = {
        {"default, today", schedule(0, 0, 0, allDayEnd, 127), at(2024, 6, 5, 12), true},
        {"default, last moment", schedule(0, 0, 0, allDayEnd, 127), at(9999, 12, 31, 23, 59, 59, 999), true},
        {"default, before 1901", schedule(0, 0, 0, allDayEnd, 127), at(1900, 6, 1, 12), false},
        {"night 23:00", schedule(0, 0, timeOfDay(22), timeOfDay(6), 127), at(2024, 6, 5, 23), true},
        {"night 05:00", schedule(0, 0, timeOfDay(22), timeOfDay(6), 127), at(2024, 6, 5, 5), true},
        {"night 12:00", schedule(0, 0, timeOfDay(22), timeOfDay(6), 127), at(2024, 6, 5, 12), false},
        {"night starts 22:00", schedule(0, 0, timeOfDay(22), timeOfDay(6), 127), at(2024, 6, 5, 22), true},
        {"night ends 06:00", schedule(0, 0, timeOfDay(22), timeOfDay(6), 127), at(2024, 6, 5, 6), true},
        {"night after 06:00", schedule(0, 0, timeOfDay(22), timeOfDay(6), 127), at(2024, 6, 5, 6, 0, 0, 1),
         false},
        {"only at noon", schedule(0, 0, timeOfDay(12), timeOfDay(12), 127), at(2024, 6, 5, 12), true},
        {"just after noon", schedule(0, 0, timeOfDay(12), timeOfDay(12), 127), at(2024, 6, 5, 12, 0, 0, 1),
         false},
        {"just before noon", schedule(0, 0, timeOfDay(12), timeOfDay(12), 127),
         at(2024, 6, 5, 11, 59, 59, 999), false},
        {"from the start", schedule(at(2024, 1, 1, 10), at(2024, 1, 31, 18), 0, allDayEnd, 127),
         at(2024, 1, 1, 10), true},
        {"before the start", schedule(at(2024, 1, 1, 10), at(2024, 1, 31, 18), 0, allDayEnd, 127),
         at(2024, 1, 1, 9, 59, 59, 999), false},
        {"up to the end", schedule(at(2024, 1, 1, 10), at(2024, 1, 31, 18), 0, allDayEnd, 127),
         at(2024, 1, 31, 18), true},
        {"after the end", schedule(at(2024, 1, 1, 10), at(2024, 1, 31, 18), 0, allDayEnd, 127),
         at(2024, 1, 31, 18, 0, 0, 1), false},
        {"no day at all", schedule(0, 0, 0, allDayEnd, 0), at(2024, 6, 5, 12), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.s->MayPlayAt(c.now), c.expected) << c.what;
}

// 2 June 2024 was a Sunday: each day of that week plays only under its own bit, Sunday in bit 0.
TEST(Schedule, WeekDaysSundayFirst) {
    // Bit n lets only day n of the week from 2 June 2024 play, so 1u << 3 admits only 5 June.
    for (int bit = 0; bit < 7; ++bit) {
        TSchedule s;
        s.DayMask = SDayOfWeek(static_cast<std::uint8_t>(1u << bit));
        for (int day = 0; day < 7; ++day)
            EXPECT_EQ(s.MayPlayAt(at(2024, 6, 2 + day, 12)), day == bit) << "bit " << bit << " day " << day;
    }
    // MayPlayNow checks the current moment, which a default schedule admits on any day up to the
    // end of 9999.
    EXPECT_TRUE(TSchedule().MayPlayNow());
}

// A new sheet has the default caption at the library's font, preset captions on a single line at
// positions 1 and 2, a 5000 elapsed-time duration and no image border.
TEST(StyleSheet, Defaults) {
    const TStyleSheet sheet;
    EXPECT_EQ(sheet.Background.Brush_Style, bsClear);
    EXPECT_EQ(sheet.Background.Slide, nullptr);
    EXPECT_EQ(sheet.DefaultCaption.Font.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(sheet.DefaultCaption.HorzPosition, 0);
    for (const TSlideCaption& preset : sheet.PresetCaptions) {
        EXPECT_EQ(preset.HorzPosition, 1);
        EXPECT_EQ(preset.VertPosition, 2);
        EXPECT_TRUE(preset.SingleLine);
        EXPECT_TRUE(preset.Lines.isEmpty());
    }
    EXPECT_EQ(sheet.Transition.TransitionNumber, 55);
    EXPECT_EQ(sheet.DurationKind, sdTimeElapsed);
    EXPECT_EQ(sheet.DurationTime, 5000);
    // 170 entries, each equal to its index, so the set starts as every transition number from 0 to
    // 169.
    ASSERT_EQ(sheet.RandomSet.size(), 170u);
    for (int row = 0; row < 170; ++row)
        EXPECT_EQ(sheet.RandomSet[row], row);
    EXPECT_FALSE(sheet.InRandomSet(170)); // "Zoom" is never drawn at random
    EXPECT_EQ(sheet.ImageBorderWidth, 0);
    EXPECT_EQ(sheet.ImageBorderColor, clBlack);
}

// AssignSheet copies each part, including the caption text and a preset caption's lines, and takes
// the random set in its own order, as {5, 2, 9} shows.
TEST(StyleSheet, AssignSheetCopiesEveryPart) {
    TStyleSheet source;
    source.Background.Color = 0x0A0B0C;
    source.Background.Texture = QStringLiteral("/t.jpg");
    fillCaption(source.DefaultCaption);
    source.PresetCaptions[2].Lines = {QStringLiteral("corner")};
    source.Transition.TransitionNumber = 3;
    source.Transition.Milliseconds = 800;
    source.DurationKind = sdBackSoundEnded;
    source.DurationTime = 1234;
    source.RandomSet = {5, 2, 9};
    source.ImageBorderWidth = 6;
    source.ImageBorderColor = 0x00FFFF;

    TStyleSheet copy;
    copy.AssignSheet(source);
    EXPECT_EQ(copy.Background.Color, 0x0A0B0C);
    EXPECT_EQ(copy.Background.Texture, QStringLiteral("/t.jpg"));
    EXPECT_EQ(copy.DefaultCaption.Font, source.DefaultCaption.Font);
    EXPECT_EQ(copy.DefaultCaption.Lines, source.DefaultCaption.Lines);
    EXPECT_EQ(copy.PresetCaptions[2].Lines, QStringList{QStringLiteral("corner")});
    EXPECT_EQ(copy.Transition.TransitionNumber, 3);
    EXPECT_EQ(copy.Transition.Milliseconds, 800);
    EXPECT_EQ(copy.DurationKind, sdBackSoundEnded);
    EXPECT_EQ(copy.DurationTime, 1234);
    EXPECT_EQ(copy.RandomSet, (std::vector<std::uint8_t>{5, 2, 9}));
    EXPECT_EQ(copy.ImageBorderWidth, 6);
    EXPECT_EQ(copy.ImageBorderColor, 0x00FFFF);
}

// InRandomSet tests membership in the list; RemoveFromRandomSet drops the value, keeps the order
// of the rest, and leaves the list as it is when the value is absent.
TEST(StyleSheet, RandomSetMembership) {
    TStyleSheet sheet;
    sheet.RandomSet = {7, 3, 12, 4};
    EXPECT_TRUE(sheet.InRandomSet(12));
    EXPECT_FALSE(sheet.InRandomSet(5));
    sheet.RemoveFromRandomSet(3);
    EXPECT_EQ(sheet.RandomSet, (std::vector<std::uint8_t>{7, 12, 4}));
    sheet.RemoveFromRandomSet(99); // not there: unchanged
    EXPECT_EQ(sheet.RandomSet, (std::vector<std::uint8_t>{7, 12, 4}));
    // An empty set holds nothing, so even 0 is absent.
    sheet.RandomSet.clear();
    EXPECT_FALSE(sheet.InRandomSet(0));
}

} // namespace
