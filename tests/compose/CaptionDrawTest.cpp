/*
 * Tests how captions are measured, drawn and filled in. TSlideCaption::Draw, given false as its
 * seventh argument, only sets the caption's rectangle. Given true, it paints the caption on a grey
 * screen, where a one-colour box can be checked pixel by pixel. Further tests check
 * ExpandCaptionFields against a fixed moment and English (United States) settings. The last group
 * checks how a slide's RenderSlide draws its own and the show's preset captions, including the
 * wider canvas of Pan slides.
 */
#include "compose/CaptionDraw.h"

#include "compose/RenderSlide.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideShow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// Opaque ARGB values as QImage::pixel returns them for RGB32 pictures.
constexpr QRgb kGrey = 0xFF808080u;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Packs red into the low byte, green into the next and blue into the third; for example, kRed
// becomes 0x0000FF.
TColor tcolor(QRgb rgb) {
    return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

std::string hex(QRgb v) {
    return QString::number(v, 16).toStdString();
}

// Friday, 11 December 2026, 2:35:10 PM, with English (United States) settings.
TCaptionFields fixedFields() {
    // A fixed clock, so that date fields expand the same way on every run.
    return TCaptionFields([] { return QDateTime(QDate(2026, 12, 11), QTime(14, 35, 10)); },
                          EnglishUSFormatSettings());
}

// The caption's text drawn in its own background colour: the box is one colour whatever the
// glyphs look like, so its place can be probed pixel by pixel.
void makeBox(TSlideCaption& caption, const QString& text, QRgb colour = kMagenta) {
    // The font size and font name are fixed so that measured sizes agree between the measuring
    // call and the drawing call.
    caption.Lines = {text};
    caption.Font.Name = QStringLiteral("Liberation Sans");
    caption.Font.Size = 20;
    caption.Font.Color = tcolor(colour);
    caption.BackColor = tcolor(colour);
}

// (0, 0, w, h) of caption: the measuring call.
QSize measure(const TSlideCaption& caption, const TCaptionFields& fields = fixedFields(), int slideNumber = 0,
              const TSlide* slide = nullptr) {
    // The rectangle starts invalid, so the check below shows that Draw itself set the corner to
    // (0, 0).
    QImage scratch(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QRect rect(-1, -1, -1, -1);
    caption.Draw(painter, QRect(0, 0, kWidth, kHeight), rect, nullptr, slideNumber, slide, false, false,
                 &fields);
    EXPECT_EQ(rect.topLeft(), QPoint(0, 0));
    return rect.size();
}

// Draws caption on a grey screen; drawn receives the drawn rectangle.
QImage draw(const TSlideCaption& caption, QRect* drawn = nullptr, QRegion* region = nullptr,
            bool editorMode = false, QRect bounds = QRect(0, 0, kWidth, kHeight)) {
    // The screen is filled grey, so any pixel that is not grey was drawn by the caption.
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    screen.fill(kGrey);
    QPainter painter(&screen);
    const TCaptionFields fields = fixedFields();
    QRect rect;
    // Slide number 1, no slide, and the seventh argument true, so the caption is painted.
    caption.Draw(painter, bounds, rect, region, 1, nullptr, true, editorMode, &fields);
    painter.end();
    if (drawn)
        *drawn = rect;
    return screen;
}

// Every pixel of box has colour, and the one-pixel ring around it (inside the screen) is grey.
void expectBox(const QImage& screen, const QRect& box, QRgb colour) {
    // Every mismatch is counted, but only the first three are reported, keeping the output short.
    int wrong = 0;
    for (int y = box.top() - 1; y <= box.bottom() + 1; ++y)
        for (int x = box.left() - 1; x <= box.right() + 1; ++x) {
            // Ring pixels that fall off the screen are skipped, so boxes clamped to an edge can
            // still be checked.
            if (!screen.rect().contains(x, y))
                continue;
            const QRgb expected = box.contains(x, y) ? colour : kGrey;
            if (screen.pixel(x, y) != expected && ++wrong <= 3)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << hex(screen.pixel(x, y)) << ", not "
                              << hex(expected);
        }
    EXPECT_EQ(wrong, 0) << "box " << box.x() << ", " << box.y() << ", " << box.width() << " x "
                        << box.height();
}

// Modes: 0 is the designed position, 1 is centred, 2 is flush left or top with a 2-pixel margin,
// and 3 is flush right or bottom with the same margin. For a box 100 wide, centring gives x = (400
// - 100) / 2 = 150.
TEST(CaptionDraw, PositionModesAndClamps) {
    const struct {
        const char* what;
        int horz, vert, left, top;
        bool singleLine;
        std::function<QPoint(int w, int h)> expected;
    } cases[] = {
        {"designed", 0, 0, 30, 40, false, [](int, int) { return QPoint(30, 40); }},
        {"centred", 1, 1, 30, 40, false,
         [](int w, int h) { return QPoint((kWidth - w) / 2, (kHeight - h) / 2); }},
        {"flush left and top", 2, 2, 30, 40, false, [](int, int) { return QPoint(2, 2); }},
        {"flush right and bottom", 3, 3, 30, 40, false,
         [](int w, int h) { return QPoint(kWidth - w - 2, kHeight - h - 2); }},
        // Near the bottom and right edges the designed position is pulled back onto the screen.
        {"clamped", 0, 0, 395, 295, false, [](int w, int h) { return QPoint(kWidth - w, kHeight - h); }},
        {"single line is not clamped on the right", 0, 0, 395, 295, true,
         [](int, int h) { return QPoint(395, kHeight - h); }},
        {"modes override the clamp", 3, 1, 395, 295, false,
         [](int w, int h) { return QPoint(kWidth - w - 2, (kHeight - h) / 2); }},
        {"negative positions stay", 0, 0, -10, -20, false, [](int, int) { return QPoint(-10, -20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSlideCaption caption;
        makeBox(caption, QStringLiteral("Box of text"));
        caption.HorzPosition = static_cast<std::uint8_t>(c.horz);
        caption.VertPosition = static_cast<std::uint8_t>(c.vert);
        caption.CaptionLeft = static_cast<std::int16_t>(c.left);
        caption.CaptionTop = static_cast<std::int16_t>(c.top);
        caption.SingleLine = c.singleLine;
        // Sizes are checked to be plausible first, because the expected positions are derived from
        // them.
        const QSize size = measure(caption);
        ASSERT_GT(size.width(), 20);
        ASSERT_GT(size.height(), 10);
        QRect drawn;
        const QImage screen = draw(caption, &drawn);
        const QRect expected(c.expected(size.width(), size.height()), size);
        EXPECT_EQ(drawn, expected);
        expectBox(screen, expected, kMagenta);
    }
}

TEST(CaptionDraw, BorderedBoxAtTheBottomEndsTwoInsetsPastTheEdge) {
    TSlideCaption caption;
    makeBox(caption, QStringLiteral("Low"));
    caption.CaptionBorderWidth = 4; // inset 4 div 2 + 2 = 4
    caption.CaptionBorderColor = tcolor(kRed);
    caption.CaptionTop = 290;
    caption.CaptionLeft = 50;
    const QSize size = measure(caption);
    QRect drawn;
    const QImage screen = draw(caption, &drawn);
    // The clamp puts the designed top at 300 - h, as for a box without a border, and the inset of
    // 4 is added after it. So the text ends at 304 and the bordered box at 308.
    const int y = kHeight + 4 - size.height();
    EXPECT_EQ(drawn, QRect(50 + 4 - 4, y - 4, size.width() + 8, size.height() + 8));
    EXPECT_EQ(drawn.top() + drawn.height(), kHeight + 8);
    // The filled box is the text rectangle grown by the inset.
    EXPECT_EQ(hex(screen.pixel(52, y - 1)), hex(kMagenta));
}

TEST(CaptionDraw, BorderIsAPenAlongTheInsetBox) {
    // Width 4, inset 4: the outline runs through (x - 4, y - 4) and (x + w + 4, y + h + 4), the
    // pen covering two pixels before each line and one after it.
    TSlideCaption caption;
    makeBox(caption, QStringLiteral("Bordered"));
    caption.CaptionBorderWidth = 4;
    caption.CaptionBorderColor = tcolor(kRed);
    caption.CaptionLeft = 100;
    caption.CaptionTop = 100;
    const QSize size = measure(caption);
    QRect drawn;
    QRegion region;
    const QImage screen = draw(caption, &drawn, &region);
    // The designed corner (100, 100) plus the inset of 4.
    const int x = 104;
    const int y = 104;
    const int left = x - 4;
    const int right = x + size.width() + 4;
    const int top = y - 4;
    const int bottom = y + size.height() + 4;
    const int midY = y + size.height() / 2;
    const int midX = x + size.width() / 2;
    // On the left edge, left - 2 through left + 1 are red, with grey outside and fill inside. The
    // right and bottom edges mirror this, running from two before the line to one after it.
    const struct {
        int x, y;
        QRgb colour;
    } probes[] = {
        {left - 3, midY, kGrey},      {left - 2, midY, kRed},      {left + 1, midY, kRed},
        {left + 2, midY, kMagenta},   {right - 3, midY, kMagenta}, {right - 2, midY, kRed},
        {right + 1, midY, kRed},      {right + 2, midY, kGrey},    {midX, top - 3, kGrey},
        {midX, top - 2, kRed},        {midX, top + 1, kRed},       {midX, top + 2, kMagenta},
        {midX, bottom - 3, kMagenta}, {midX, bottom - 2, kRed},    {midX, bottom + 1, kRed},
        {midX, bottom + 2, kGrey},    {left - 2, top - 2, kRed},   {right + 1, bottom + 1, kRed},
    };
    for (const auto& p : probes)
        EXPECT_EQ(hex(screen.pixel(p.x, p.y)), hex(p.colour)) << "at (" << p.x << ", " << p.y << ")";
    // The reported rectangle runs from line to line, and the changed region is that same
    // rectangle.
    EXPECT_EQ(drawn, QRect(left, top, right - left, bottom - top));
    EXPECT_EQ(region, QRegion(drawn));
}

TEST(CaptionDraw, TransparentCaptionHasNoBoxAndAnOutlineOnlyWithABorder) {
    for (int border : {0, 6}) {
        SCOPED_TRACE(border);
        TSlideCaption caption;
        makeBox(caption, QStringLiteral("HOLLOW"), kWhite);
        caption.BackColor = tcolor(kMagenta);
        caption.Transparent = true;
        caption.CaptionBorderWidth = static_cast<std::int16_t>(border);
        caption.CaptionBorderColor = tcolor(kRed); // not used: outlines are black
        caption.CaptionLeft = 60;
        caption.CaptionTop = 60;
        const QSize size = measure(caption);
        QRect drawn;
        QRegion region;
        const QImage screen = draw(caption, &drawn, &region);
        // For a border of 6 the inset is 6 / 2 + 2 = 5; without a border there is none, and the
        // text sits at the designed corner.
        const int c = border ? border / 2 + 2 : 0;
        const QRect text(60 + c, 60 + c, size.width(), size.height());
        EXPECT_EQ(drawn, text);
        int black = 0, white = 0, magenta = 0, red = 0;
        // Counts colours in the text rectangle grown by 8 pixels, wide enough to take in any
        // outline.
        for (int y = text.top() - 8; y <= text.bottom() + 8; ++y)
            for (int x = text.left() - 8; x <= text.right() + 8; ++x) {
                const QRgb p = screen.pixel(x, y);
                black += p == kBlack;
                white += p == kWhite;
                magenta += p == kMagenta;
                red += p == kRed;
            }
        EXPECT_GT(white, 50);
        // No magenta shows that no box was filled, and no red shows that the border colour was not
        // used.
        EXPECT_EQ(magenta, 0);
        EXPECT_EQ(red, 0);
        if (border)
            EXPECT_GT(black, 50);
        else
            EXPECT_EQ(black, 0);
        // The text's corner stays grey: a transparent caption leaves the background between
        // glyphs.
        EXPECT_EQ(hex(screen.pixel(text.left(), text.top())), hex(kGrey));
        // The region holds the letters: inside the text rectangle, far smaller than it.
        EXPECT_FALSE(region.isEmpty());
        // The region is built from the letters' shapes, so it lies within the text rectangle
        // widened by 2 pixels and covers less than three quarters of it.
        EXPECT_TRUE(text.adjusted(-2, -2, 2, 2).contains(region.boundingRect()));
        std::int64_t area = 0;
        for (const QRect& r : region)
            area += std::int64_t{r.width()} * r.height();
        EXPECT_LT(area, std::int64_t{text.width()} * text.height() * 3 / 4);
        EXPECT_GT(area, 50);
    }
}

TEST(CaptionDraw, EditorModeFillsTheBoundsWidthWithABackground) {
    TSlideCaption caption;
    makeBox(caption, QStringLiteral("Edit me"), kWhite);
    caption.Transparent = true;
    caption.CaptionLeft = 200;
    QRect drawn;
    // In editor mode CaptionLeft is not used: the caption starts at the bounds' corner (10, 20)
    // and takes their full width of 150.
    const QImage screen = draw(caption, &drawn, nullptr, true, QRect(10, 20, 150, 100));
    EXPECT_EQ(drawn.topLeft(), QPoint(10, 20));
    EXPECT_EQ(drawn.width(), 150);
    // A transparent caption shows the button face in the editor.
    const QRgb face =
        QGuiApplication::palette().color(QPalette::Active, QPalette::Button).rgb() | 0xFF000000u;
    EXPECT_EQ(hex(screen.pixel(11, 21)), hex(face));
    // x = 158 lies inside 10 to 159, while 161 lies past the bounds' right edge.
    EXPECT_EQ(hex(screen.pixel(158, 21)), hex(face));
    EXPECT_EQ(hex(screen.pixel(161, 21)), hex(kGrey));
}

TEST(CaptionDraw, EmptyCaptionDrawsNothing) {
    // No lines at all and a line of only spaces both count as empty.
    for (const QStringList& lines : {QStringList(), QStringList{QStringLiteral("   ")}}) {
        TSlideCaption caption;
        caption.Lines = lines;
        caption.BackColor = tcolor(kMagenta);
        QRect drawn(1, 2, 3, 4);
        const QImage screen = draw(caption, &drawn);
        // Drawing nothing still overwrites the incoming rectangle with a zero one.
        EXPECT_EQ(drawn, QRect(0, 0, 0, 0));
        EXPECT_EQ(hex(screen.pixel(0, 0)), hex(kGrey));
        EXPECT_EQ(measure(caption), QSize(0, 0));
    }
}

TEST(CaptionDraw, WrappingWidthIsTheCaptionWidthButNeverNarrowerThanAWord) {
    TSlideCaption caption;
    makeBox(caption, QStringLiteral("one two three four five six seven eight nine ten"));
    // Wrapped to 120 pixels, the ten words need at least three lines, since on one line they are
    // over 300 pixels wide.
    caption.CaptionWidth = 120;
    const QSize wrapped = measure(caption);
    EXPECT_EQ(wrapped.width(), 120);
    caption.SingleLine = true;
    const QSize single = measure(caption);
    EXPECT_GT(single.width(), 300);
    EXPECT_GE(wrapped.height(), 3 * single.height());

    // A word wider than the caption's width widens the caption instead of being broken.
    caption.SingleLine = false;
    // A word too wide for the 30-pixel width widens the caption to that word instead of being
    // broken. Each word then gets a line of its own, giving three lines.
    caption.Lines = {QStringLiteral("a extraordinarily b")};
    caption.CaptionWidth = 30;
    TSlideCaption word;
    makeBox(word, QStringLiteral("extraordinarily"));
    word.SingleLine = true;
    EXPECT_EQ(measure(caption).width(), measure(word).width());
    EXPECT_EQ(measure(caption).height(), 3 * measure(word).height());
}

TEST(CaptionDraw, PilcrowBreaksTheLine) {
    TSlideCaption caption;
    // U+00B6 splits the text into two lines; with SingleLine set it does not.
    makeBox(caption, QStringLiteral("first") + QChar(0x00B6) + QStringLiteral("second"));
    caption.CaptionWidth = 1000;
    TSlideCaption one;
    makeBox(one, QStringLiteral("first"));
    EXPECT_EQ(measure(caption).height(), 2 * measure(one).height());
    caption.SingleLine = true;
    EXPECT_EQ(measure(caption).height(), measure(one).height());
}

// The leftmost and rightmost column in rows [top, bottom) that differ from the background.
std::pair<int, int> inkColumns(const QImage& screen, const QRect& area, QRgb background) {
    // Scans columns from left to right, stopping in each column at its first pixel that differs
    // from the background. The result is the first and last columns holding ink, or -1 for both if
    // none do.
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (screen.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(CaptionDraw, JustificationAlignsEachLineInTheBox) {
    // Two lines of very different widths: the narrow one shows the alignment.
    for (int justification : {0, 1, 2}) {
        SCOPED_TRACE(justification);
        TSlideCaption caption;
        // Black text on a white box: the wide second line sets the box's width, and the narrow
        // first line, in the top half, shows where lines are placed.
        makeBox(caption, QStringLiteral("ii") + QChar(0x00B6) + QStringLiteral("WWWWWWWWWW"), kBlack);
        caption.BackColor = tcolor(kWhite);
        caption.CaptionWidth = 1000;
        caption.Justification = static_cast<std::uint8_t>(justification);
        caption.CaptionLeft = 10;
        caption.CaptionTop = 10;
        QRect drawn;
        const QImage screen = draw(caption, &drawn);
        const QRect firstLine(drawn.left(), drawn.top(), drawn.width(), drawn.height() / 2);
        const auto [first, last] = inkColumns(screen, firstLine, kWhite);
        ASSERT_GE(first, 0);
        // For centred text, the middle of the narrow line's ink must lie within 4 pixels of the
        // box's centre.
        const int middle = (first + last) / 2;
        if (justification == 0)
            EXPECT_LT(first, drawn.left() + 6);
        else if (justification == 2)
            EXPECT_GT(last, drawn.right() - 6);
        else
            EXPECT_NEAR(middle, drawn.center().x(), 4);
    }
}

TEST(CaptionDraw, FieldsAreExpandedBeforeMeasuring) {
    const TCaptionFields fields = fixedFields();
    // Each pair draws the same text once fields are expanded: «s» with slide 7 gives "7", «S» with
    // slide 12 gives "12", and «yyyy» gives 2026, so both sides read "Slide 12 of 2026".
    const struct {
        const char* text;
        const char* same; // drawn as wide as this
        int slideNumber;
    } cases[] = {
        {"«s»", "7", 7},
        {"Slide «S» of 2026", "Slide 12 of «yyyy»", 12},
        {"«dddd»", "Friday", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSlideCaption field, plain;
        makeBox(field, QString::fromUtf8(c.text));
        makeBox(plain, QString::fromUtf8(c.same));
        field.SingleLine = plain.SingleLine = true;
        // The widths match only if fields are expanded before the text is measured.
        EXPECT_EQ(measure(field, fields, c.slideNumber), measure(plain, fields, c.slideNumber));
    }
}

class CaptionFieldsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Creates an empty file, together with any folders it needs, and returns its path.
    QString touch(const QString& relative) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // Expands with slide number 7 by default, the fixed moment and English (United States)
    // settings.
    QString expand(const QString& text, const TSlide* s, int number = 7) {
        return ExpandCaptionFields(text, number, s, QDateTime(QDate(2026, 12, 11), QTime(14, 35, 10)),
                                   EnglishUSFormatSettings());
    }
    QTemporaryDir dir;
    TSlide slide;
};

// «f» gives the name without its last extension, «e» the extension without its dot, and «p» the
// folder in lower case with a trailing slash. An unknown name is used as a date format, and a lone
// « or » stays as it is.
TEST_F(CaptionFieldsTest, EachField) {
    slide.FileName = touch(QStringLiteral("Holiday/Beach Photo.Final.JPG"));
    const QString folder = dir.path().toLower() + QStringLiteral("/holiday/");
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"«s»", "7"},
        {"«S»", "7"},
        {"«f»", "Beach Photo.Final"},
        {"«F».«E»", "Beach Photo.Final.JPG"},
        {"«e»", "JPG"},
        {"«p»", folder},
        {"«yyyy»", "2026"},
        {"«dddd, mmmm d, yyyy»", "Friday, December 11, 2026"},
        {"«hh:nn»", "14:35"},
        {"«t»", "2:35 PM"},
        {"«ddddd»", "12/11/2026"},
        {"«»", "12/11/2026 2:35:10 PM"},
        {"No «fields» here «", "No fiel1110 here «"}, // "fields" is a format: day 11, second 10
        {"open « only", "open « only"},
        {"close » only", "close » only"},
        {"«s«s»", "10«10"}, // the name is "s«s": a format with two seconds
        {"«s»«s»«s»", "777"},
        {"a «s» b «yy» c", "a 7 b 26 c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.text, &slide), c.expected) << c.text.toStdString();
}

// The name is matched to the file on disk without regard to case, and the disk's spelling is
// shown. A missing file gives an empty name and extension, and an empty FileName also empties «p».
TEST_F(CaptionFieldsTest, FileNameTakesTheCaseOnDisk) {
    touch(QStringLiteral("Photos/Sunset.JPG"));
    slide.FileName = dir.filePath(QStringLiteral("Photos/sunset.jpg")); // stored in another case
    EXPECT_EQ(expand(QStringLiteral("«f»|«e»"), &slide), QStringLiteral("Sunset|JPG"));
    slide.FileName = dir.filePath(QStringLiteral("PHOTOS/SUNSET.jpg")); // the folder too
    EXPECT_EQ(expand(QStringLiteral("«f»|«e»"), &slide), QStringLiteral("Sunset|JPG"));
    slide.FileName = dir.filePath(QStringLiteral("Photos/missing.jpg"));
    EXPECT_EQ(expand(QStringLiteral("«f»|«e»"), &slide), QStringLiteral("|"));
    slide.FileName.clear();
    EXPECT_EQ(expand(QStringLiteral("«f»|«e»|«p»"), &slide), QStringLiteral("||"));
}

TEST_F(CaptionFieldsTest, WithoutASlideFileFieldsAreEmpty) {
    // Without a slide the file fields expand to nothing, while «s» still gives the number passed
    // in, here 3.
    EXPECT_EQ(expand(QStringLiteral("[«f»«p»«e»«s»]"), nullptr, 3), QStringLiteral("[3]"));
}

TEST_F(CaptionFieldsTest, NamesHoldingFieldsAreShownNotExpandedAgain) {
    // A picture named "«f».png" in a folder named "«p»": each value is inserted once.
    slide.FileName = touch(QString::fromUtf8("«p»/«f».png"));
    // A value taken from a file or folder name is inserted as text and not scanned again for
    // fields.
    EXPECT_EQ(expand(QStringLiteral("«f»"), &slide), QString::fromUtf8("«f»"));
    EXPECT_EQ(expand(QStringLiteral("«p»"), &slide), dir.path().toLower() + QString::fromUtf8("/«p»/"));
    EXPECT_EQ(expand(QStringLiteral("«f» «f»"), &slide), QString::fromUtf8("«f» «f»"));
    slide.FileName = touch(QString::fromUtf8("«s» «e» «dddd».png"));
    EXPECT_EQ(expand(QStringLiteral("«f»:«s»"), &slide), QString::fromUtf8("«s» «e» «dddd»:7"));
}

TEST(CaptionDraw, CaptionFieldsDefaultToTheSystemClock) {
    const TCaptionFields fields;
    ASSERT_TRUE(fields.Now);
    // Without an injected clock the fields read the system time, checked to within 5 seconds.
    EXPECT_LE(std::abs(fields.Now().secsTo(QDateTime::currentDateTime())), 5);
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(ExpandCaptionFields(QStringLiteral("«yyyy»"), 1, nullptr, fields.Now(), fields.Settings), year);
}

// Values at the limits of 16-bit fields and out-of-range mode numbers. The only check is that
// drawing returns and leaves the 400 × 300 screen intact.
TEST(CaptionDraw, AbsurdSizesFromAFileDrawNothingHarmful) {
    const struct {
        const char* what;
        std::function<void(TSlideCaption&)> set;
    } cases[] = {
        {"huge border", [](TSlideCaption& c) { c.CaptionBorderWidth = 32767; }},
        {"negative border", [](TSlideCaption& c) { c.CaptionBorderWidth = -32768; }},
        {"huge transparent border",
         [](TSlideCaption& c) {
             c.CaptionBorderWidth = 32767;
             c.Transparent = true;
         }},
        {"far corner",
         [](TSlideCaption& c) {
             c.CaptionLeft = 32767;
             c.CaptionTop = 32767;
         }},
        {"other corner",
         [](TSlideCaption& c) {
             c.CaptionLeft = -32768;
             c.CaptionTop = -32768;
         }},
        {"width", [](TSlideCaption& c) { c.CaptionWidth = -32768; }},
        {"modes",
         [](TSlideCaption& c) {
             c.HorzPosition = 200;
             c.VertPosition = 255;
             c.Justification = 77;
         }},
        {"font size", [](TSlideCaption& c) { c.Font.Size = -5; }},
        {"unknown font", [](TSlideCaption& c) { c.Font.Name = QStringLiteral("No Such Font 12345"); }},
        {"long text", [](TSlideCaption& c) { c.Lines = {QString(20000, QLatin1Char('W'))}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSlideCaption caption;
        makeBox(caption, QStringLiteral("Bad input"));
        c.set(caption);
        QRect drawn;
        QRegion region;
        const QImage screen = draw(caption, &drawn, &region);
        EXPECT_EQ(screen.size(), QSize(kWidth, kHeight));
    }
}

// Captions as a slide composes them: the slide's own, then the show's three preset captions.
class SlideCaptionsTest : public ::testing::Test {
protected:
    // A 400 × 300 show with one slide at index 0 and a grey background, so that areas with no
    // caption read grey.
    void SetUp() override {
        show = std::make_unique<TSlideShow>();
        show->CurrentSize = QSize(kWidth, kHeight);
        slide = TSlide::AddToShow(std::make_unique<TSlide>(show.get()), *show, 0);
        slide->Background.Color = tcolor(kGrey);
    }
    TSlideCaption& addCaption(const QString& text) {
        slide->Captions.push_back(std::make_unique<TSlideCaption>());
        makeBox(*slide->Captions.back(), text);
        return *slide->Captions.back();
    }
    // Sets the show's current size before rendering, so that canvas growth can be observed through
    // the bitmap's width.
    QImage render(QRegion* region = nullptr, QSize size = QSize(kWidth, kHeight)) {
        show->CurrentSize = size;
        QImage bitmap(size, QImage::Format_RGB32);
        bitmap.fill(kBlack);
        const TCaptionFields fields = fixedFields();
        slide->RenderSlide(bitmap, nullptr, rsDrawAll, region, &fields);
        return bitmap;
    }
    std::unique_ptr<TSlideShow> show;
    TSlide* slide = nullptr;
};

TEST_F(SlideCaptionsTest, VisibleCaptionsAreDrawnAndCropToCaptionSetsTheChangedArea) {
    TSlideCaption& shown = addCaption(QStringLiteral("Shown"));
    shown.CaptionLeft = 20;
    shown.CaptionTop = 30;
    shown.CropToCaption = true;
    TSlideCaption& hidden = addCaption(QStringLiteral("Hidden"));
    hidden.CaptionLeft = 200;
    hidden.CaptionTop = 200;
    hidden.Visible = false;
    QRegion region;
    const QImage bitmap = render(&region);
    const QSize size = measure(shown);
    const QRect box(20, 30, size.width(), size.height());
    expectBox(bitmap, box, kMagenta);
    EXPECT_EQ(hex(bitmap.pixel(210, 210)), hex(kGrey));
    // ChangedArea holds the left, top, right and bottom edges, so its right edge is 20 plus the
    // box's width. Only the shown caption counts toward it, as the hidden one was not drawn.
    EXPECT_EQ(slide->ChangedArea, (TRect{20, 30, box.left() + box.width(), box.top() + box.height()}));
    EXPECT_EQ(region, QRegion(box));
}

TEST_F(SlideCaptionsTest, PresetCaptionsAreDrawnOnEverySlide) {
    TSlideCaption& preset = show->StyleSheet.PresetCaptions[1];
    makeBox(preset, QStringLiteral("Show title"), kRed); // centred, flush top, single line
    const QSize size = measure(preset);
    const QImage bitmap = render();
    expectBox(bitmap, QRect((kWidth - size.width()) / 2, 2, size.width(), size.height()), kRed);

    // The slide's fields are the slide's.
    preset.Lines = {QStringLiteral("«s»")};
    // The preset's «s» takes the slide's number, 4, so the box is measured as if it held the text
    // "4".
    slide->SlideNumber = 4;
    TSlideCaption four;
    makeBox(four, QStringLiteral("4"), kRed);
    four.HorzPosition = 1;
    four.VertPosition = 2;
    four.SingleLine = true;
    const QSize fourSize = measure(four);
    expectBox(render(), QRect((kWidth - fourSize.width()) / 2, 2, fourSize.width(), fourSize.height()), kRed);
}

TEST_F(SlideCaptionsTest, PresetCaptionsTakeTheBoundsOfTheSlidesCaptions) {
    // A Pan slide whose picture reaches past the screen: the canvas grows to 500 pixels. Preset
    // captions are placed in the grown canvas when the slide has captions of its own, else on
    // the screen.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(300, 50, QImage::Format_RGB32);
    wide.fill(kWhite);
    ASSERT_TRUE(wide.save(picture));
    slide->FileName = picture;
    slide->Center = false;
    slide->Placement = {50, 300, 100, 200}; // height, width, top, left: 200 .. 500
    slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(ttPan));
    slide->Transition.Direction = tedLeft;
    TSlideCaption& preset = show->StyleSheet.PresetCaptions[0];
    makeBox(preset, QStringLiteral("P"), kRed);
    preset.HorzPosition = 3; // flush right
    const QSize size = measure(preset);

    QImage bitmap = render();
    ASSERT_EQ(bitmap.width(), 700); // 500 + 200
    // Without captions of its own the slide places the preset on the 400-pixel screen, even though
    // the canvas is 700 wide.
    expectBox(bitmap, QRect(kWidth - size.width() - 2, 2, size.width(), size.height()), kRed);

    TSlideCaption& own = addCaption(QStringLiteral("own"));
    own.CaptionLeft = 250; // inside the content: the canvas stays 700 wide
    own.CaptionTop = 250;
    bitmap = render();
    ASSERT_EQ(bitmap.width(), 700);
    // With a caption of its own, the preset's flush-right position is measured from the 700-pixel
    // canvas.
    expectBox(bitmap, QRect(700 - size.width() - 2, 2, size.width(), size.height()), kRed);
}

TEST_F(SlideCaptionsTest, PanOffsetShiftsDesignedCaptions) {
    // Pan right: the content (one caption from 100) is moved so both margins are equal.
    TSlideCaption& caption = addCaption(QStringLiteral("Moving"));
    caption.CaptionLeft = 100;
    caption.CaptionTop = 20;
    slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(ttPan));
    slide->Transition.Direction = tedRight;
    const QSize size = measure(caption);
    // For example, a caption 80 wide leaves a margin of 400 - 180 = 220, so the canvas becomes 80
    // + 440 = 520 wide and the caption moves to x = 220.
    const int margin = kWidth - (100 + size.width());
    const QImage bitmap = render();
    const int newWidth = std::max(kWidth, size.width() + 2 * margin);
    ASSERT_EQ(bitmap.width(), newWidth);
    expectBox(bitmap, QRect(margin, 20, size.width(), size.height()), kMagenta);
}

TEST(CaptionDraw, ExtentsIgnoreCaptionsThatDrawNothing) {
    // An empty caption must not pull a Pan slide's extents to the screen's corner.
    TSlideShow show;
    show.CurrentSize = QSize(200, 100);
    TSlide* slide = TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 0);
    // The first caption has no lines. The second, at x = 100, alone sets the extents, so the
    // canvas is 200 plus its width rather than reaching from x = 0.
    slide->Captions.push_back(std::make_unique<TSlideCaption>());
    slide->Captions.push_back(std::make_unique<TSlideCaption>());
    makeBox(*slide->Captions.back(), QStringLiteral("x"));
    slide->Captions.back()->CaptionLeft = 100;
    slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(ttPan));
    slide->Transition.Direction = tedLeft;
    QImage bitmap(200, 100, QImage::Format_RGB32);
    slide->RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);
    // Content from 100 to 100 + w: Pan left needs 100 + w + 100 pixels.
    EXPECT_EQ(bitmap.width(), 200 + measure(*slide->Captions.back()).width());
}

} // namespace
