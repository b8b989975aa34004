/*
 * Checks the published property tables of the document classes and the generic access functions
 * built on them. Each class has a static Properties() table, also reachable through
 * PublishedProperties() on an instance, that lists name, type and read-only flag in a fixed order.
 * GetPropValue and SetPropValue read and write by name through a TPersistent reference, and
 * SetPropText and GetPropText do the same with text. Each setter reports a TSetPropResult that
 * tells unknown names, read-only properties and unfit values apart.
 */
#include "model/Published.h"

#include "model/Slide.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"

#include <gtest/gtest.h>

namespace {

// One expected row: the property name, the name of its type, and whether it is read-only.
struct Expected {
    const char* name;
    const char* type;
    bool readOnly;
};

// Compares the table row by row in order, so a reordered table fails as well as a renamed or
// retyped one. The count is asserted first, so At is never asked for a row past the end.
// SCOPED_TRACE adds the class name to every failure inside.
void expectTable(const TPropertyTable& table, std::initializer_list<Expected> expected, const char* cls) {
    SCOPED_TRACE(cls);
    ASSERT_EQ(table.Count(), static_cast<int>(expected.size()));
    int i = 0;
    for (const Expected& e : expected) {
        const TPropInfo& p = table.At(i++);
        EXPECT_EQ(p.Name, QLatin1String(e.name));
        EXPECT_EQ(p.Type->Name, QLatin1String(e.type)) << e.name;
        EXPECT_EQ(p.IsReadOnly(), e.readOnly) << e.name;
    }
}

// The designer binds its controls by these names and types: they are an interface.
TEST(PublishedProperties, NamesTypesAndOrderOfEveryDocumentClass) {
    expectTable(TSlide::Properties(),
                {{"BorderWidth", "Byte", false},
                 {"BorderColor", "TColor", false},
                 {"FilePathPart", "String", false},
                 {"FileNamePart", "String", false},
                 {"Center", "Boolean", false},
                 {"Duration", "TSlideDurationType", false},
                 {"Additional_Time", "Integer", false},
                 {"Rotation", "TRotation", false},
                 {"Style_Sheet_Options", "SStyleSheetOptions", false},
                 {"Animate", "Boolean", false},
                 {"Overlay", "Boolean", false},
                 {"Spacer", "Boolean", false},
                 {"ZoomTarget", "SmallInt", false},
                 {"Displayable", "Boolean", true},
                 {"Predecessor", "TSlide", true}},
                "TSlide");
    // The clipboard slide's table is the slide's table with one extra row, Thumbnail, at the end.
    EXPECT_EQ(TClipBoardSlide::Properties().Count(), TSlide::Properties().Count() + 1);
    EXPECT_EQ(TClipBoardSlide::Properties().At(TSlide::Properties().Count()).Name,
              QLatin1String("Thumbnail"));
    expectTable(TSlideSound::Properties(),
                {{"Play_Sound", "Boolean", false},
                 {"FadeOption", "TFadeOption", false},
                 {"FadeTime", "Integer", false},
                 {"Volume", "Word", false},
                 {"Loop", "Boolean", false},
                 {"StartPoint", "Integer", false},
                 {"StopPoint", "Integer", false},
                 {"FilePathPart", "String", false},
                 {"FileNamePart", "String", false}},
                "TSlideSound");
    expectTable(TBackground::Properties(),
                {{"Color", "TColor", false},
                 {"Brush_Style", "TBrushStyle", false},
                 {"Texture", "String", false},
                 {"Use_Texture", "Boolean", false},
                 {"Texture_Tiled", "Boolean", false}},
                "TBackground");
    expectTable(TSchedule::Properties(),
                {{"StartDate", "TDate", false},
                 {"EndDate", "TDate", false},
                 {"StartTime", "TTime", false},
                 {"EndTime", "TTime", false},
                 {"DlyStartTime", "TTime", false},
                 {"DlyEndTime", "TTime", false},
                 {"DayMask", "SDayOfWeek", false}},
                "TSchedule");
    expectTable(
        TSlideShow::Properties(),
        {{"FilePathPart", "String", false}, {"FileNamePart", "String", false}, {"Playing", "Boolean", false}},
        "TSlideShow");
    // Captions and style sheets publish no properties at all.
    EXPECT_EQ(TSlideCaption().PublishedProperties().Count(), 0);
    EXPECT_EQ(TStyleSheet().PublishedProperties().Count(), 0);
}

TEST(PublishedProperties, ReadAndWriteByNameThroughTheBaseClass) {
    TSlide slide;
    TPersistent& object = slide;
    // A fresh slide reads 3000 for Additional_Time, returned as a QVariant.
    EXPECT_EQ(GetPropValue(object, QStringLiteral("Additional_Time")).toLongLong(), 3000);
    EXPECT_EQ(SetPropValue(object, QStringLiteral("additional_time"), 4500), TSetPropResult::Ok); // any case
    EXPECT_EQ(slide.Additional_Time, 4500);

    EXPECT_EQ(SetPropValue(object, QStringLiteral("Duration"), sdForeSoundSync), TSetPropResult::Ok);
    EXPECT_EQ(slide.Duration, sdForeSoundSync);
    EXPECT_EQ(SetPropValue(object, QStringLiteral("Center"), false), TSetPropResult::Ok);
    EXPECT_FALSE(slide.Center);
    // Sets travel as their bit mask: bit 6 is ssDuration.
    EXPECT_EQ(SetPropValue(object, QStringLiteral("Style_Sheet_Options"), 0x41), TSetPropResult::Ok);
    // 0x41 sets bits 0 and 6, so the member on bit 0, ssTransition, is set along with ssDuration.
    EXPECT_TRUE(slide.Style_Sheet_Options.Contains(ssDuration));
    EXPECT_TRUE(slide.Style_Sheet_Options.Contains(ssTransition));

    TSchedule schedule;
    // A TTime value is passed as a double and reads back unchanged.
    EXPECT_EQ(SetPropValue(schedule, QStringLiteral("DlyStartTime"), 0.5), TSetPropResult::Ok);
    EXPECT_EQ(schedule.DlyStartTime, 0.5);
}

TEST(PublishedProperties, RefusesWhatDoesNotFit) {
    TSlide slide;
    TSlideSound sound(0);
    TTransition transition;
    // Each row names an object, a property, a value and the expected result. The limits come from
    // the type and from the property's own range. A Byte refuses 256 and -1, a SmallInt refuses
    // 40000, BorderWidth stops at 20 and Volume at 256, and FadeTime refuses negatives. An
    // enumeration refuses an ordinal it does not have, and a fractional or text value is refused
    // for an integer.
    const struct {
        TPersistent* object;
        const char* name;
        QVariant value;
        TSetPropResult result;
    } cases[] = {
        {&slide, "NoSuchProperty", 1, TSetPropResult::Undefined},
        {&slide, "Displayable", 1, TSetPropResult::ReadOnly},
        {&slide, "Predecessor", 0, TSetPropResult::ReadOnly},
        {&slide, "BorderWidth", 256, TSetPropResult::BadValue}, // a Byte: never wrapped to 0
        {&slide, "BorderWidth", -1, TSetPropResult::BadValue},
        {&slide, "ZoomTarget", 40000, TSetPropResult::BadValue},
        {&slide, "Duration", 6, TSetPropResult::BadValue},   // no such enumeration value
        {&slide, "Rotation", 1.5, TSetPropResult::BadValue}, // not a whole number
        {&slide, "Style_Sheet_Options", 0x100, TSetPropResult::BadValue},
        {&slide, "Additional_Time", QStringLiteral("soon"), TSetPropResult::BadValue},
        {&sound, "Volume", 65536, TSetPropResult::BadValue},
        {&sound, "Volume", 256, TSetPropResult::Ok}, // the designer's volume bar reaches 256
        {&sound, "Volume", 257, TSetPropResult::BadValue},
        {&sound, "FadeTime", -1, TSetPropResult::BadValue},
        {&slide, "BorderWidth", 21, TSetPropResult::BadValue}, // the image border box stops at 20
        {&slide, "Additional_Time", -2147483647 - 1, TSetPropResult::BadValue},
        {&transition, "TransitionNumber", 171, TSetPropResult::BadValue}, // past the catalogue
        {&transition, "TransitionNumber", 255, TSetPropResult::Ok},       // "(random)"
        {&transition, "Milliseconds", 99, TSetPropResult::BadValue},
        {&transition, "Smoothing", 7, TSetPropResult::BadValue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetPropValue(*c.object, QLatin1String(c.name), c.value), c.result)
            << c.name << " = " << c.value.toString().toStdString();
    // After all the refusals the slide still holds its defaults, so a refused set changes nothing;
    // an unknown name reads as an invalid QVariant.
    EXPECT_EQ(slide.BorderWidth, 0);
    EXPECT_EQ(slide.Duration, sdTimeElapsed);
    EXPECT_FALSE(GetPropValue(slide, QStringLiteral("NoSuchProperty")).isValid());
}

TEST(PublishedProperties, TextFormsRoundTrip) {
    TSlide slide;
    // Each text is set and then read back through the property's table entry. The read-back form
    // may differ from the input: booleans come back capitalised and the file name part comes back
    // lower-case.
    const struct {
        const char* name;
        const char* text;
        const char* readBack;
    } texts[] = {
        {"Duration", "sdBackSoundSync", "sdBackSoundSync"},
        {"Rotation", "r270", "r270"},
        {"Style_Sheet_Options", "[ssBackground,ssImageBorder]", "[ssBackground,ssImageBorder]"},
        {"Center", "false", "False"},
        {"BorderColor", "-2147483643", "-2147483643"}, // a system colour keeps its flag bit
        {"FileNamePart", "Photo.JPG", "photo.jpg"},
    };
    for (const auto& t : texts) {
        ASSERT_EQ(SetPropText(slide, QLatin1String(t.name), QLatin1String(t.text)), TSetPropResult::Ok)
            << t.name;
        // Find returns a pointer to the table entry, dereferenced here because each name is known
        // to exist.
        EXPECT_EQ(GetPropText(slide, *slide.PublishedProperties().Find(QLatin1String(t.name))),
                  QLatin1String(t.readBack));
    }
    EXPECT_EQ(slide.FileName, QStringLiteral("Photo.JPG")); // stored as given, shown lower-case

    // Enumerations and sets also take their ordinal or mask; nonsense is refused.
    EXPECT_EQ(SetPropText(slide, QStringLiteral("Duration"), QStringLiteral("0")), TSetPropResult::Ok);
    // Ordinal 0 is the first Duration value, sdEnterPressed.
    EXPECT_EQ(slide.Duration, sdEnterPressed);
    EXPECT_EQ(SetPropText(slide, QStringLiteral("Style_Sheet_Options"), QStringLiteral("65")),
              TSetPropResult::Ok);
    EXPECT_EQ(slide.Style_Sheet_Options.Bits(), 65);
    // An unknown set member or enumeration name is refused, and the read-only check applies to
    // text as well.
    EXPECT_EQ(SetPropText(slide, QStringLiteral("Style_Sheet_Options"), QStringLiteral("[ssNothing]")),
              TSetPropResult::BadValue);
    EXPECT_EQ(SetPropText(slide, QStringLiteral("Rotation"), QStringLiteral("r45")),
              TSetPropResult::BadValue);
    EXPECT_EQ(SetPropText(slide, QStringLiteral("Predecessor"), QStringLiteral("x")),
              TSetPropResult::ReadOnly);

    TSchedule schedule;
    ASSERT_EQ(SetPropText(schedule, QStringLiteral("DayMask"), QStringLiteral("[Sun,Sat]")),
              TSetPropResult::Ok);
    // [Sun,Sat] gives 0x41, with Sun on bit 0 and Sat on bit 6.
    EXPECT_EQ(schedule.DayMask.Bits(), 0x41);
    // A time takes a number written as text and refuses a word.
    EXPECT_EQ(SetPropText(schedule, QStringLiteral("StartTime"), QStringLiteral("0.25")), TSetPropResult::Ok);
    EXPECT_EQ(SetPropText(schedule, QStringLiteral("StartTime"), QStringLiteral("noon")),
              TSetPropResult::BadValue);
}

TEST(PublishedProperties, ObjectPropertiesReadAsObjects) {
    TSlideShow show;
    // AddToShow inserts each slide at the given index and returns it, so second's Predecessor is
    // first.
    TSlide* first = TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 0);
    TSlide* second = TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 1);
    EXPECT_EQ(GetPropValue(*second, QStringLiteral("Predecessor")).value<const TPersistent*>(), first);
    const TPropInfo& predecessor = *TSlide::Properties().Find(QStringLiteral("Predecessor"));
    // An object property reads as text as its class name in parentheses, or as "(nil)" when there
    // is no object, as for the first slide.
    EXPECT_EQ(GetPropText(*second, predecessor), QStringLiteral("(TSlide)"));
    EXPECT_EQ(GetPropText(*first, predecessor), QStringLiteral("(nil)"));

    TClipBoardSlide clip;
    const TPropInfo& thumbnail = *clip.PublishedProperties().Find(QStringLiteral("Thumbnail"));
    EXPECT_EQ(GetPropText(clip, thumbnail), QStringLiteral("(nil)"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Thumbnail accepts a QImage and stores it equal to what was given; a plain number is refused.
    EXPECT_EQ(SetPropValue(clip, QStringLiteral("Thumbnail"), image), TSetPropResult::Ok);
    EXPECT_EQ(clip.Thumbnail, image);
    EXPECT_EQ(SetPropValue(clip, QStringLiteral("Thumbnail"), 5), TSetPropResult::BadValue);
}

} // namespace
