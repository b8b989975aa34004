/*
 * Tests that compare the transition catalogue with a copy written out separately, and that check
 * the helpers built on it. kRanges and kNames hold that copy. expectedRows expands the ranges into
 * one expected row per catalogue row, and both the direct catalogue comparison and the lvtool
 * output test use it. The remaining tests check the first-row lookups, the defaults and published
 * properties of a new TTransition, how TransitionNumber decides the type, style and option mask,
 * Assign, and the ordered and sorted name lists for combos and list boxes. The lvtool test runs
 * the built tool from the directory that LUMENVALE_BIN_DIR names.
 */
#include "model/TransitionUnit.h"

#include <QCollator>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The catalogue written down again, independently of the table in the code: ranges of rows with
// their type, style (-1: the row number minus 56), first sub-style and flags, then the names.
struct RowRange {
    // Inclusive bounds: expectedRows produces rows first through last, so a single-row range has
    // first equal to last.
    int first;
    int last;
    TTransitionType type;
    // A value of -1 means the style is computed per row in expectedRows rather than stored here.
    int style;
    // Used as a constant when subStyleCounts is false; otherwise it is the sub-style of the
    // range's first row.
    int firstSubStyle;
    bool subStyleCounts; // the sub-style counts up across the range
    // Compared with the catalogue's Flags field, and printed by lvtool as four uppercase hex
    // digits.
    std::uint16_t flags;
};

// The ranges must run in row order from 0 to 170 with no gaps or overlaps, because expectedRows
// appends rows in sequence and the tests index the result by row number. A missing or doubled row
// would shift every later row.
const RowRange kRanges[] = {
    {0, 0, ttBlend, 0, 0, false, 0x0001},         {1, 1, ttBlock, 0, 0, false, 0x021B},
    {2, 2, ttBlock, 1, 0, false, 0x021B},         {3, 11, ttBlock, 2, 0, true, 0x021B},
    {12, 16, ttBlock, 3, 0, true, 0x021B},        {17, 21, ttBlock, 4, 0, true, 0x021B},
    {22, 24, ttCircle, 1, 0, true, 0x0407},       {25, 33, ttCircle, 2, 0, true, 0x0407},
    {34, 42, ttCircle, 3, 0, true, 0x0407},       {43, 43, ttDiagonal, 0, 0, false, 0x0407},
    {44, 48, ttDiagonal, 1, 0, true, 0x0407},     {49, 53, ttDiagonal, 2, 0, true, 0x0007},
    {54, 54, ttDrip, 0, 0, false, 0x0021},        {55, 55, ttFlickerFree, 0, 0, false, 0x0000},
    {56, 69, ttFuse, -1, 0, false, 0x0003},       {70, 70, ttPush, 0, 0, false, 0x0021},
    {71, 79, ttRadial, 1, 0, true, 0x0407},       {80, 88, ttRadial, 2, 0, true, 0x0407},
    {89, 97, ttRadial, 3, 0, true, 0x0407},       {98, 106, ttRadial, 4, 0, true, 0x0407},
    {107, 123, ttRadial, 5, 0, true, 0x0407},     {124, 132, ttRadial, 6, 0, true, 0x0407},
    {133, 149, ttRadial, 7, 0, true, 0x0407},     {150, 150, ttSlide, 0, 0, false, 0x20E1},
    {151, 151, ttWipe, 0, 0, false, 0x0161},      {152, 152, ttInterlaced, 0, 0, false, 0x0407},
    {153, 162, ttInterlaced, 1, 1, true, 0x0407}, {163, 163, ttInterlaced, 2, 1, false, 0x0407},
    {164, 164, ttRoll, 0, 0, false, 0x1921},      {165, 165, ttWaterfall, 0, 0, false, 0x0021},
    {166, 167, ttPan, -1, 0, false, 0x0023},      {168, 169, ttFloat, -1, 0, false, 0x0023},
    {170, 170, ttZoom, 0, 0, false, 0x4000},
};

// Indexed directly by row number, and separate from kRanges, so a wrong name and a wrong type,
// style or flag value fail as different expectations.
const char* const kNames[171] = {
    "Dissolve",
    "Blocks Random",
    "Blocks Scattered",
    "Blocks by Row Random",
    "Blocks by Row from UL",
    "Blocks by Row from LR",
    "Blocks by Row from LL",
    "Blocks by Row from UR",
    "Blocks by Column from UL",
    "Blocks by Column from LR",
    "Blocks by Column from UR",
    "Blocks by Column from LL",
    "Snake Rows Random",
    "Snake Rows from UL",
    "Snake Rows from LR",
    "Snake Columns from UL",
    "Snake Columns from LR",
    "Spiral Blocks Random",
    "Spiral Blocks from UL",
    "Spiral Blocks from Center Left",
    "Spiral Blocks from UR",
    "Spiral Blocks from Center Right",
    "Circle Random",
    "Circle Out",
    "Circle In",
    "Circle from Random Corner",
    "Circle From UL",
    "Circle From LR",
    "Circle From LL",
    "Circle From UR",
    "Circle Toward UL",
    "Circle Toward LR",
    "Circle Toward LL",
    "Circle Toward UR",
    "Circle from Random Side",
    "Circle From Left",
    "Circle From Right",
    "Circle From Top",
    "Circle From Bottom",
    "Circle Toward Left",
    "Circle Toward Right",
    "Circle Toward Top",
    "Circle Toward Bottom",
    "Diagonal Wipe Random",
    "Diagonal Wipe Single Random",
    "Diagonal Wipe from UL",
    "Diagonal Wipe from LR",
    "Diagonal Wipe from LL",
    "Diagonal Wipe from UR",
    "Diagonal Wipe Double Random",
    "Diagonal Wipe from UL/LR",
    "Diagonal Wipe from UR/LL",
    "Diagonal Wipe to UL/LR",
    "Diagonal Wipe to UR/LL",
    "Drip",
    "(no effect)",
    "Fuse - Random",
    "Spray",
    "Horizontal Louvres Down",
    "Horizontal Louvres Up",
    "Vertical Louvres Right",
    "Vertical Louvres Left",
    "Checks Right/Down",
    "Checks Left/Up",
    "Spiral Checks Clockwise",
    "Spiral Checks Counterclockwise",
    "Diagonal Louvres Right/Up",
    "Diagonal Louvres Left/Down",
    "Diagonal Louvres Right/Down",
    "Diagonal Louvres Left/Up",
    "Push",
    "Radial - Random",
    "Radial - Clockwise from Top",
    "Radial - Counterlockwise from Top",
    "Radial - Clockwise from Right",
    "Radial - Counterlockwise from Right",
    "Radial - Clockwise from Bottom",
    "Radial - Counterlockwise from Bottom",
    "Radial - Clockwise from Left",
    "Radial - Counterlockwise from Left",
    "Double Radial - Random",
    "Double Radial - Clockwise from Top/Bottom",
    "Double Radial - Counterlockwise from Top/Bottom",
    "Double Radial - Clockwise from Sides",
    "Double Radial - Counterlockwise from Sides",
    "Double Radial - Bidirectional from Top",
    "Double Radial - Bidirectional from Bottom",
    "Double Radial - Bidirectional from Right",
    "Double Radial - Bidirectional from Left",
    "Quad Radial - Random",
    "Pinwheel - Clockwise",
    "Pinwheel - Counterclockwise",
    "Quad Radial - Split from Top/Bottom",
    "Quad Radial - Split from Left/Right",
    "Quad Radial - Out from Left, In to Right",
    "Quad Radial - Out from Right, In to Left",
    "Quad Radial - Out from Top, In to Bottom",
    "Quad Radial - Out from Bottom, In to Top",
    "Diametric - Random at Edge",
    "Diametric - Clockwise at Left",
    "Diametric - Counterlockwise at Left",
    "Diametric - Counterlockwise at Right",
    "Diametric - Clockwise at Right",
    "Diametric - Counterclockwise at Top",
    "Diametric - Clockwise at Top",
    "Diametric - Clockwise at Bottom",
    "Diametric - Counterlockwise at Bottom",
    "Dbl Diametric - Random at Edge",
    "Dbl Diametric - Clockwise at Left",
    "Dbl Diametric - Counterlockwise at Left",
    "Dbl Diametric - In at Left",
    "Dbl Diametric - Out at Left",
    "Dbl Diametric - Counterclockwise at Right",
    "Dbl Diametric - Clockwise at Right",
    "Dbl Diametric - In at Right",
    "Dbl Diametric - Out at Right",
    "Dbl Diametric - Counterclockwise at Top",
    "Dbl Diametric - Clockwise at Top",
    "Dbl Diametric - In at Top",
    "Dbl Diametric - Out at Top",
    "Dbl Diametric - Clockwise at Bottom",
    "Dbl Diametric - Counterclockwise at Bottom",
    "Dbl Diametric - In at Bottom",
    "Dbl Diametric - Out at Bottom",
    "Diametric - Random at Corner",
    "Diametric - Clockwise at UL",
    "Diametric - Counterlockwise at UL",
    "Diametric - Counterclockwise at UR",
    "Diametric - Clockwise at UR",
    "Diametric - Clockwise at LL",
    "Diametric - Counterclockwise at LL",
    "Diametric - Clockwise at LR",
    "Diametric - Counterlockwise at LR",
    "Dbl Diametric - Random at Corner",
    "Dbl Diametric - Clockwise at UL",
    "Dbl Diametric - Counterlockwise at UL",
    "Dbl Diametric - In at UL",
    "Dbl Diametric - Out at UL",
    "Dbl Diametric - Counterclockwise at UR",
    "Dbl Diametric - Clockwise at UR",
    "Dbl Diametric - In at UR",
    "Dbl Diametric - Out at UR",
    "Dbl Diametric - Clockwise at LL",
    "Dbl Diametric - Counterclockwise at LL",
    "Dbl Diametric - In at LL",
    "Dbl Diametric - Out at LL",
    "Dbl Diametric - Clockwise at LR",
    "Dbl Diametric - Counterclockwise at LR",
    "Dbl Diametric - In at LR",
    "Dbl Diametric - Out at LR",
    "Slide",
    "Wipe",
    "Interlaced Random",
    "Interlaced Top/Bottom",
    "Interlaced Left/Right",
    "Interlaced Bounce Bottom",
    "Interlaced Bounce Top",
    "Interlaced Bounce Right",
    "Interlaced Bounce Left",
    "Interlaced Twice Top",
    "Interlaced Twice Bottom",
    "Interlaced Twice Left",
    "Interlaced Twice Right",
    "Interlaced Tunnel",
    "Roll",
    "Waterfall",
    "Pan/Slide",
    "Pan/Push",
    "Float In",
    "Float Through",
    "Zoom",
};

struct ExpectedRow {
    TTransitionType type;
    int style;
    int subStyle;
    std::uint16_t flags;
};

// Walks the ranges in order and emits one ExpectedRow per row. Styles marked -1 are resolved per
// row, and counting sub-styles are offset from the range's first row.
std::vector<ExpectedRow> expectedRows() {
    std::vector<ExpectedRow> rows;
    for (const RowRange& r : kRanges) {
        for (int row = r.first; row <= r.last; ++row) {
            int style = r.style;
            if (style < 0) // Fuse counts styles from row 56, Pan and Float from their first row
                style = r.type == ttFuse ? row - 56 : row - r.first;
            // In the Interlaced range 153–162 the sub-style starts at 1, so row 153 gets 1 and row
            // 162 gets 1 + 9 = 10. In the Block range 3–11 it runs from 0 to 8.
            const int sub = r.subStyleCounts ? r.firstSubStyle + (row - r.first) : r.firstSubStyle;
            rows.push_back({r.type, style, sub, r.flags});
        }
    }
    return rows;
}

TEST(TransitionCatalogue, EqualsTheIndependentTable) {
    const auto rows = expectedRows();
    // This size check must pass before rows[row] is read in the loop below.
    ASSERT_EQ(rows.size(), 171u);
    for (int row = 0; row < TransitionRowCount; ++row) {
        const TTransitionElement& e = TransitionCatalogue[row];
        // Adds the row number to every failure message in this iteration, so a mismatch points
        // straight at a row.
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_STREQ(e.Name, kNames[row]);
        // On failure, the catalogue's type is also printed by name, which is easier to read than
        // the raw enum value.
        EXPECT_EQ(e.Type, rows[row].type) << TransitionTypeName(e.Type).toStdString();
        EXPECT_EQ(e.Style, rows[row].style);
        EXPECT_EQ(e.SubStyle, rows[row].subStyle);
        EXPECT_EQ(e.Flags, rows[row].flags);
    }
}

// Counts names containing this spelling, so any change to how those names are spelled is caught.
TEST(TransitionCatalogue, KeepsTheStoredSpellings) {
    int counterlockwise = 0;
    for (const TTransitionElement& e : TransitionCatalogue)
        counterlockwise += QString::fromLatin1(e.Name).contains(QLatin1String("Counterlockwise"));
    // Thirteen catalogue names contain "Counterlockwise".
    EXPECT_EQ(counterlockwise, 13);
}

// These expected rows match the first rows of the FlickerFree, Zoom, Slide and Fuse ranges in
// kRanges. A new descriptor reports the Slide row as its TtSlideIndex.
TEST(TransitionCatalogue, FirstRowsOfTypes) {
    EXPECT_EQ(FirstFlickerFreeRow(), 55);
    EXPECT_EQ(FirstZoomRow(), 170);
    EXPECT_EQ(FirstRowOfType(ttSlide), 150);
    EXPECT_EQ(FirstRowOfType(ttFuse), 56);
    EXPECT_EQ(TTransition().TtSlideIndex(), 150);
}

// Runs lvtool twice: once with a valid command, once with an extra argument that must be rejected.
TEST(TransitionCatalogue, LvtoolPrintsEveryRow) {
    QProcess tool;
    tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), {QStringLiteral("catalogue")});
    // Waits up to 30 seconds. A timeout aborts the test before any output is read.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    // Empty pieces are dropped, so a trailing newline does not add a 172nd line.
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 171);
    const auto rows = expectedRows();
    for (int row = 0; row < 171; ++row) {
        // The two-string arg call fills %2 and %3 together, the name and then the type name. The
        // flags are padded to four uppercase hex digits, so 0x021B prints as "0x021B" rather than
        // "0x21B".
        const QString expected =
            QStringLiteral("%1\t%2\t%3\t%4\t%5\t0x%6")
                .arg(row)
                .arg(QString::fromLatin1(kNames[row]), TransitionTypeName(rows[row].type))
                .arg(rows[row].style)
                .arg(rows[row].subStyle)
                .arg(QStringLiteral("%1").arg(rows[row].flags, 4, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(lines[row], expected);
    }
    // These two fixed lines pin the exact text independently of the format built above.
    EXPECT_EQ(lines[55], QStringLiteral("55\t(no effect)\tttFlickerFree\t0\t0\t0x0000"));
    EXPECT_EQ(lines[150], QStringLiteral("150\tSlide\tttSlide\t0\t0\t0x20E1"));

    // Reuses the same QProcess object, which works because the first run has already finished.
    tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"),
               {QStringLiteral("catalogue"), QStringLiteral("extra")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    // Exit code 2 with empty standard output means the extra argument is rejected before any
    // catalogue line is written.
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
}

// Every published property of a new descriptor, in published order, as text.
TEST(Transition, DefaultsInPublishedOrder) {
    // The order of these pairs must match the property table's order, because entry i is compared
    // with table.At(i).
    const std::pair<const char*, const char*> expected[] = {
        {"TransitionType", "ttFlickerFree"},
        {"TransitionNumber", "55"},
        {"Milliseconds", "3000"},
        {"Pass2DistributedTime", "True"},
        {"Pass2Reversed", "False"},
        {"Pass2SolidColor", "0"},
        {"Pass2UseSolidColor", "True"},
        {"PassSetting", "teOnePass"},
        {"BlockHeight", "100"},
        {"BlockWidth", "100"},
        {"Puzzle", "False"},
        {"Reversed", "False"},
        {"Direction", "tedNone"},
        {"ElasticDst", "False"},
        {"ElasticSrc", "False"},
        {"BandWidth", "0"},
        {"Dual", "False"},
        {"Smoothing", "0"},
        {"Unroll", "False"},
        {"ThreeD", "True"},
        {"SlideOut", "False"},
        {"TtSlideIndex", "150"},
        {"Region", "(nil)"},
        {"Style", "0"},
    };
    // The default TransitionNumber of 55 is the FlickerFree row, which is why TransitionType reads
    // ttFlickerFree.
    const TTransition t;
    const TPropertyTable& table = t.PublishedProperties();
    // The count is checked first so that expected[i] below never goes past the 24 entries.
    ASSERT_EQ(table.Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < table.Count(); ++i) {
        EXPECT_EQ(table.At(i).Name, QLatin1String(expected[i].first));
        EXPECT_EQ(GetPropText(t, table.At(i)), QLatin1String(expected[i].second)) << expected[i].first;
    }
    // These three values are derived from TransitionNumber, so each must report itself as
    // read-only.
    for (const char* readOnly : {"TransitionType", "TtSlideIndex", "Style"})
        EXPECT_TRUE(table.Find(QLatin1String(readOnly))->IsReadOnly()) << readOnly;
}

TEST(Transition, TypeStyleAndOptionsFollowTheRow) {
    const struct {
        int number;
        TTransitionType type;
        int style;
        std::uint16_t mask;
    } cases[] = {
        {0, ttBlend, 0, 0x0001},   {60, ttFuse, 4, 0x0003},
        {151, ttWipe, 0, 0x0161},  {170, ttZoom, 0, 0x0000}, // kept out of the lists: no options
        {255, ttBlend, 0, 0x3FFF},                           // a random pick: every option may apply
        {200, ttZoom, 0, 0x0000}, // only a damaged file gives such a number: read as the last row
    };
    // For rows 0, 60 and 151 the mask equals the row's flags in kRanges. For row 170 the flags
    // 0x4000 give a mask of 0.
    for (const auto& c : cases) {
        TTransition t;
        // The field is eight bits wide, so both 255 and the out-of-range 200 fit without changing
        // value.
        t.TransitionNumber = static_cast<std::uint8_t>(c.number);
        EXPECT_EQ(t.TransitionType(), c.type) << c.number;
        EXPECT_EQ(t.Style(), c.style) << c.number;
        EXPECT_EQ(t.GetOptionMask(), c.mask) << c.number;
    }
}

// Source values are set through the text setters, then a fresh descriptor is given them with
// Assign and compared property by property.
TEST(Transition, AssignCopiesEveryPublishedFieldButNotTheZoomRegion) {
    TTransition source;
    const std::pair<const char*, const char*> changes[] = {
        {"TransitionNumber", "164"},
        {"Milliseconds", "1234"},
        {"Pass2DistributedTime", "False"},
        {"Pass2Reversed", "True"},
        {"Pass2SolidColor", "255"},
        {"Pass2UseSolidColor", "False"},
        {"PassSetting", "teTwoPasses"},
        {"BlockHeight", "7"},
        {"BlockWidth", "9"},
        {"Puzzle", "True"},
        {"Reversed", "True"},
        {"Direction", "tedUpLeft"},
        {"ElasticDst", "True"},
        {"ElasticSrc", "True"},
        {"BandWidth", "16"},
        {"Dual", "True"},
        {"Smoothing", "3"},
        {"Unroll", "True"},
        {"ThreeD", "False"},
        {"SlideOut", "True"},
    };
    // Every change must be accepted. A rejected value would leave the source at its default and
    // weaken the comparison, so the test stops there.
    for (const auto& [name, value] : changes)
        ASSERT_EQ(SetPropText(source, QLatin1String(name), QLatin1String(value)), TSetPropResult::Ok) << name;
    source.Region = QRegion(1, 2, 30, 40);
    // Given a non-empty value so the test can show that Assign leaves the copy's exclusion region
    // empty.
    source.ZoomExclusionRegion = QRegion(0, 0, 5, 5);

    TTransition copy;
    copy.Assign(source);
    // This covers the read-only derived properties as well. With number 164 they follow the Roll
    // row in both objects.
    for (const TPropInfo& p : TTransition::Properties())
        EXPECT_EQ(GetPropText(copy, p), GetPropText(source, p)) << p.Name.toStdString();
    EXPECT_EQ(copy.Region, source.Region);
    // The copy started as a new descriptor, so an empty region here means Assign did not carry
    // this field over.
    EXPECT_TRUE(copy.ZoomExclusionRegion.isEmpty());
}

TEST(TransitionNames, AddTransitionNamesListsRowsInOrderThenRandom) {
    // Starts with a stale item to show the list is rebuilt rather than appended to: after the call
    // the stale entry is gone.
    TListItems list{{QStringLiteral("stale"), 1}};
    AddTransitionNames(list);
    // Row 170, Zoom, is not listed, which leaves rows 0–169 plus one random entry.
    ASSERT_EQ(list.size(), 171); // 170 rows and "(random)"
    for (int row = 0; row < 170; ++row)
        EXPECT_EQ(list[row], (TListItem{QString::fromLatin1(kNames[row]), row}));
    // The random entry carries 255, the value that TypeStyleAndOptionsFollowTheRow reads as a
    // random pick.
    EXPECT_EQ(list.last(), (TListItem{QStringLiteral("(random)"), 255}));
}

TEST(TransitionNames, ComboAndListAreSortedByName) {
    TListItems sorted;
    FillTransitionCombo(sorted);
    TListItems listBox;
    FillTransitionList(listBox);
    // The combo and the list box must be filled with identical items in identical order.
    EXPECT_EQ(sorted, listBox);

    TListItems inRowOrder;
    AddTransitionNames(inRowOrder);
    // Equal sizes plus every row-order item being present means the sorted list holds exactly the
    // same entries, only reordered.
    ASSERT_EQ(sorted.size(), inRowOrder.size());
    for (const TListItem& item : inRowOrder)
        EXPECT_TRUE(sorted.contains(item)) << item.Text.toStdString();

    // Uses case-insensitive US English collation, so each neighbouring pair must compare as less
    // than or equal.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_LE(collator.compare(sorted[i - 1].Text, sorted[i].Text), 0)
            << sorted[i - 1].Text.toStdString() << " before " << sorted[i].Text.toStdString();
    // "(no effect)" sorts first. "Wipe" is last because Zoom is absent from these lists.
    EXPECT_EQ(sorted.first().Text, QStringLiteral("(no effect)"));
    EXPECT_EQ(sorted.last().Text, QStringLiteral("Wipe"));
}

TEST(TransitionNames, DirectionComboInItsOwnOrderSelectingLeft) {
    TListItems list;
    const int selected = FillDirectionCombo(list);
    // Items appear in this display order, not in value order: Left, with value 2, comes before
    // Right, with value 1.
    const TListItems expected{
        {QStringLiteral("None"), 0},      {QStringLiteral("Left"), 2},     {QStringLiteral("Right"), 1},
        {QStringLiteral("Down"), 3},      {QStringLiteral("Up"), 4},       {QStringLiteral("Down Right"), 5},
        {QStringLiteral("Down Left"), 6}, {QStringLiteral("Up Right"), 7}, {QStringLiteral("Up Left"), 8},
        {QStringLiteral("In"), 9},        {QStringLiteral("Out"), 10},     {QStringLiteral("Random"), 11}};
    EXPECT_EQ(list, expected);
    // The returned index is a position in the list, and position 1 holds Left.
    EXPECT_EQ(selected, 1);
}

} // namespace
