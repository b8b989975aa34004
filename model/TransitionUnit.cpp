/*
 * Describes transitions through a fixed catalogue of rows, each with a type, style and option
 * flags. A TTransition holds a row number in TransitionNumber, or RandomTransitionNumber for a
 * random pick, and reads its type, style and option mask from that row. The first rows of some
 * types are looked up once and kept in function-local statics, which InitializeTransitionUnit
 * fills at start before it seeds the random generator. The property table exposes the descriptor's
 * fields, plus the computed type, style and slide index as read-only values. The list fillers
 * build name and number pairs for the catalogue and the direction choices.
 */
#include "model/TransitionUnit.h"

#include "base/Random.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// Indexed by TTransitionType, so the order must match the enum: for example, ttZoom is entry 16.
const char* const kTypeNames[TransitionTypeCount] = {
    "ttBlend", "ttBlock",     "ttCircle", "ttDiagonal", "ttDrip", "ttFlickerFree",
    "ttFuse",  "ttPush",      "ttRadial", "ttSlide",    "ttWipe", "ttInterlaced",
    "ttRoll",  "ttWaterfall", "ttPan",    "ttFloat",    "ttZoom"};

QStringList typeNames() {
    QStringList out;
    for (const char* n : kTypeNames)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

namespace lvtypes {
const TTypeInfo TransitionType{QStringLiteral("TTransitionType"), TPropKind::Enumeration, 0,
                               TransitionTypeCount - 1, typeNames()};
}

// A value outside the enum comes back as its number, so 17 gives "17".
QString TransitionTypeName(TTransitionType type) {
    return type < TransitionTypeCount ? QString::fromLatin1(kTypeNames[type]) : QString::number(type);
}

// When no row has the type, find_if returns end, so the result is TransitionRowCount (171).
int FirstRowOfType(TTransitionType type) {
    const auto it = std::find_if(TransitionCatalogue.begin(), TransitionCatalogue.end(),
                                 [type](const TTransitionElement& e) { return e.Type == type; });
    return static_cast<int>(it - TransitionCatalogue.begin());
}

int FirstFlickerFreeRow() {
    // The lookup runs on the first call only; later calls return the stored row.
    static const int row = FirstRowOfType(ttFlickerFree);
    return row;
}

int FirstZoomRow() {
    static const int row = FirstRowOfType(ttZoom);
    return row;
}

// Calling the two lookups here fills their cached rows at start, so later callers only read them.
void InitializeTransitionUnit() {
    FirstFlickerFreeRow();
    FirstZoomRow();
    lvrandom::Randomize();
}

const TTransitionElement& TTransition::row() const {
    // Clamps a number above the last row to row 170, so 200 reads as the last row. The public
    // callers handle 255 before calling this.
    return TransitionCatalogue[std::min<int>(TransitionNumber, TransitionRowCount - 1)];
}

void TTransition::Assign(const TTransition& source) {
    // Self-assignment returns at once. ZoomExclusionRegion is not in the list below, so the target
    // keeps its own.
    if (&source == this)
        return;
    TransitionNumber = source.TransitionNumber;
    Milliseconds = source.Milliseconds;
    Pass2DistributedTime = source.Pass2DistributedTime;
    Pass2Reversed = source.Pass2Reversed;
    Pass2SolidColor = source.Pass2SolidColor;
    Pass2UseSolidColor = source.Pass2UseSolidColor;
    PassSetting = source.PassSetting;
    BlockHeight = source.BlockHeight;
    BlockWidth = source.BlockWidth;
    Puzzle = source.Puzzle;
    Reversed = source.Reversed;
    Direction = source.Direction;
    ElasticDst = source.ElasticDst;
    ElasticSrc = source.ElasticSrc;
    BandWidth = source.BandWidth;
    Dual = source.Dual;
    Smoothing = source.Smoothing;
    Unroll = source.Unroll;
    ThreeD = source.ThreeD;
    SlideOut = source.SlideOut;
    Region = source.Region;
}

TTransitionType TTransition::TransitionType() const {
    return TransitionNumber == RandomTransitionNumber ? ttBlend : row().Type;
}

std::int32_t TTransition::Style() const {
    return TransitionNumber == RandomTransitionNumber ? 0 : row().Style;
}

std::uint8_t TTransition::TtSlideIndex() const {
    // This repeats the catalogue search on every call rather than caching the row.
    return static_cast<std::uint8_t>(FirstRowOfType(ttSlide));
}

std::uint16_t TTransition::GetOptionMask() const {
    if (TransitionNumber == RandomTransitionNumber)
        return AllTransitionOptions;
    const std::uint16_t flags = row().Flags;
    // A row flagged NotListedFlag has no options shown, whatever its other bits say.
    return (flags & NotListedFlag) ? 0 : flags;
}

const TPropertyTable& TTransition::Properties() {
    using namespace lvprops;
    using T = TTransition;
    // Built on the first call and shared afterwards. reader entries expose computed values with no
    // setter, and field entries bind members directly.
    static const TPropertyTable table{
        reader<T>("TransitionType", lvtypes::TransitionType, [](const T& t) { return t.TransitionType(); }),
        field("TransitionNumber", lvtypes::Byte, &T::TransitionNumber),
        field("Milliseconds", lvtypes::Integer, &T::Milliseconds),
        field("Pass2DistributedTime", lvtypes::Boolean, &T::Pass2DistributedTime),
        field("Pass2Reversed", lvtypes::Boolean, &T::Pass2Reversed),
        field("Pass2SolidColor", lvtypes::Color, &T::Pass2SolidColor),
        field("Pass2UseSolidColor", lvtypes::Boolean, &T::Pass2UseSolidColor),
        field("PassSetting", lvtypes::PassSettingType, &T::PassSetting),
        field("BlockHeight", lvtypes::Word, &T::BlockHeight),
        field("BlockWidth", lvtypes::Word, &T::BlockWidth),
        field("Puzzle", lvtypes::Boolean, &T::Puzzle),
        field("Reversed", lvtypes::Boolean, &T::Reversed),
        field("Direction", lvtypes::EffectDirection, &T::Direction),
        field("ElasticDst", lvtypes::Boolean, &T::ElasticDst),
        field("ElasticSrc", lvtypes::Boolean, &T::ElasticSrc),
        field("BandWidth", lvtypes::Integer, &T::BandWidth),
        field("Dual", lvtypes::Boolean, &T::Dual),
        field("Smoothing", lvtypes::Byte, &T::Smoothing),
        field("Unroll", lvtypes::Boolean, &T::Unroll),
        field("ThreeD", lvtypes::Boolean, &T::ThreeD),
        field("SlideOut", lvtypes::Boolean, &T::SlideOut),
        reader<T>("TtSlideIndex", lvtypes::Byte, [](const T& t) { return t.TtSlideIndex(); }),
        field("Region", lvtypes::Region, &T::Region),
        reader<T>("Style", lvtypes::Integer, [](const T& t) { return t.Style(); }),
    };
    return table;
}

void AddTransitionNames(TListItems& list) {
    // Clearing first means that calling this again rebuilds the list rather than appending a
    // second copy.
    list.clear();
    for (int row = 0; row < TransitionRowCount; ++row)
        if (!(TransitionCatalogue[row].Flags & NotListedFlag))
            list.append({QString::fromLatin1(TransitionCatalogue[row].Name), row});
    // The random entry is appended last, with 255 instead of a row number.
    list.append({QStringLiteral("(random)"), RandomTransitionNumber});
}

namespace {

void sortByName(TListItems& list) {
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps row order for names the case-insensitive collator finds equal.
    std::stable_sort(list.begin(), list.end(), [&collator](const TListItem& a, const TListItem& b) {
        return collator.compare(a.Text, b.Text) < 0;
    });
}

} // namespace

void FillTransitionCombo(TListItems& list) {
    AddTransitionNames(list);
    sortByName(list);
}

void FillTransitionList(TListItems& list) {
    // Gives the same list as the combo box.
    FillTransitionCombo(list);
}

int FillDirectionCombo(TListItems& list) {
    list = {{QStringLiteral("None"), tedNone},
            {QStringLiteral("Left"), tedLeft},
            {QStringLiteral("Right"), tedRight},
            {QStringLiteral("Down"), tedDown},
            {QStringLiteral("Up"), tedUp},
            {QStringLiteral("Down Right"), tedDownRight},
            {QStringLiteral("Down Left"), tedDownLeft},
            {QStringLiteral("Up Right"), tedUpRight},
            {QStringLiteral("Up Left"), tedUpLeft},
            {QStringLiteral("In"), tedIn},
            {QStringLiteral("Out"), tedOut},
            {QStringLiteral("Random"), tedRandom}};
    // Index 1 is "Left", the item to select first.
    return 1;
}
