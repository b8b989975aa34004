// The effect a transition descriptor makes: class, settings, time and passes for every catalogue
// row, and how the settings reach the effect.

#include "FakePushTransition.h"

#include "base/ColorToRGB.h"
#include "base/Random.h"
#include "compose/TransitionEffectMap.h"
#include "transitions/TransEffFlickerFree.h"
#include "transitions/teFloat.h"
#include "transitions/tePan.h"
#include "transitions/teSlide.h"
#include "transitions/teWipe.h"
#include "transitions/teZoom.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// What each type sets, written down again independently of the table in the code. {Field} stands
// for the descriptor field's value, {s} and {ss} for the catalogue row's style and sub-style.
struct Expected {
    const char* className;
    const char* settings;
};

// Keyed by the catalogue row's type; `at` throws if a row's type has no entry here, which fails
// the test.
const std::map<TTransitionType, Expected> kExpected{
    {ttBlend, {"TBlendTransition", ""}},
    {ttBlock,
     {"TBlockTransition",
      "BlockHeight={BlockHeight} BlockWidth={BlockWidth} Puzzle={Puzzle} Reversed={Reversed} Dual={Dual} "
      "Style={s} SubStyle={ss}"}},
    {ttCircle,
     {"TCircleTransition", "Reversed={Reversed} SmoothingLevel={Smoothing} Style={s} SubStyle={ss}"}},
    {ttDiagonal,
     {"TDiagonalTransition", "Reversed={Reversed} SmoothingLevel={Smoothing} Style={s} SubStyle={ss}"}},
    {ttDrip, {"TDripTransition", "Reversed={Reversed} Direction={Direction}"}},
    {ttFlickerFree, {"TFlickerFreeTransition", ""}},
    {ttFuse, {"TFuseTransition", "Style={s} Reversed={Reversed}"}},
    {ttPush, {"TPushTransition", "Reversed={Reversed} Direction={Direction}"}},
    {ttRadial,
     {"TRadialTransition", "Reversed={Reversed} SmoothingLevel={Smoothing} Style={s} SubStyle={ss}"}},
    {ttSlide,
     {"TSlideTransition",
      "Reversed={Reversed} Direction={Direction} ElasticSrc={ElasticSrc} ElasticDst={ElasticDst} "
      "SlideOut={SlideOut}"}},
    {ttWipe, {"TWipeTransition", "Reversed={Reversed} Direction={Direction} BandWidth={BandWidth}"}},
    {ttInterlaced, {"TInterlacedTransition", "SmoothingLevel={Smoothing} Style={s} SubStyle={ss}"}},
    {ttRoll, {"TRollTransition", "Direction={Direction} Size={BandWidth} Use3D={ThreeD} Unroll={Unroll}"}},
    {ttWaterfall, {"TWaterfallTransition", "Direction={Direction}"}},
    {ttPan, {"TPanTransition", "Direction={Direction} Style={s}"}},
    {ttFloat, {"TFloatTransition", "Direction={Direction} Region={Region} Style={s}"}},
    {ttZoom, {"TZoomTransition", ""}},
};

// Values as text; the form tells the type (true/false only for Booleans).
QString valueText(const QVariant& v) {
    // Booleans are tested first and written as true/false, so a setting carried as an int where a
    // Boolean is expected prints as a number and no longer matches the pattern.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Only the bounding rectangle is printed: QRegion(1, 2, 3, 4) becomes region(1,2,3,4), the
    // same text expectedText puts in for {Region}.
    if (v.typeId() == QMetaType::QRegion) {
        const QRect r = v.value<QRegion>().boundingRect();
        return QStringLiteral("region(%1,%2,%3,%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (v.typeId() == QMetaType::Int)
        return QString::number(v.toInt());
    // Any other type prints as "?" followed by its type name, which no pattern contains, so a
    // setting of an unexpected type fails the comparison.
    return QStringLiteral("?%1").arg(QString::fromLatin1(v.typeName()));
}

// Joins Name=value pairs with single spaces in the order the recipe lists them, so a setting in
// the wrong position also makes the text differ from the pattern.
QString settingsText(const std::vector<TEffectSetting>& settings) {
    QStringList parts;
    for (const TEffectSetting& s : settings)
        parts << s.Name + QLatin1Char('=') + valueText(s.Value);
    return parts.join(QLatin1Char(' '));
}

// Fills each {placeholder} in the pattern with the descriptor's field or the row's style, using
// the same number and true/false forms as valueText, so equal settings give equal text.
QString expectedText(const char* pattern, const TTransition& d, const TTransitionElement& row) {
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    QString text = QString::fromLatin1(pattern);
    text.replace(QLatin1String("{BlockHeight}"), QString::number(d.BlockHeight))
        .replace(QLatin1String("{BlockWidth}"), QString::number(d.BlockWidth))
        .replace(QLatin1String("{Puzzle}"), b(d.Puzzle))
        .replace(QLatin1String("{Reversed}"), b(d.Reversed))
        .replace(QLatin1String("{Dual}"), b(d.Dual))
        .replace(QLatin1String("{Smoothing}"), QString::number(d.Smoothing))
        .replace(QLatin1String("{Direction}"), QString::number(d.Direction))
        .replace(QLatin1String("{ElasticSrc}"), b(d.ElasticSrc))
        .replace(QLatin1String("{ElasticDst}"), b(d.ElasticDst))
        .replace(QLatin1String("{SlideOut}"), b(d.SlideOut))
        .replace(QLatin1String("{BandWidth}"), QString::number(d.BandWidth))
        .replace(QLatin1String("{ThreeD}"), b(d.ThreeD))
        .replace(QLatin1String("{Unroll}"), b(d.Unroll))
        .replace(QLatin1String("{Region}"), QStringLiteral("region(1,2,3,4)"))
        .replace(QLatin1String("{ss}"), QString::number(row.SubStyle))
        .replace(QLatin1String("{s}"), QString::number(row.Style));
    return text;
}

// A descriptor whose fields all differ from each other and from their defaults; `onlyTrue` names
// the one Boolean that is set, so a setting fed from the wrong Boolean shows.
void fillDescriptor(TTransition& d, int onlyTrue) {
    // 31, 47, 3 and 23 are all different, so a setting fed from the wrong integer field prints a
    // different number.
    d.BlockHeight = 31;
    d.BlockWidth = 47;
    d.Smoothing = 3;
    d.Direction = tedUp;
    d.BandWidth = 23;
    d.Region = QRegion(1, 2, 3, 4);
    // The test expects 1234 back as recipe.Milliseconds.
    d.Milliseconds = 1234;
    // Eight Booleans in a fixed order: with onlyTrue 1 only Reversed is true; with -1 they are all
    // false.
    bool* flags[] = {&d.Puzzle,     &d.Reversed, &d.Dual,   &d.ElasticSrc,
                     &d.ElasticDst, &d.SlideOut, &d.ThreeD, &d.Unroll};
    for (int i = 0; i < 8; ++i)
        *flags[i] = i == onlyTrue;
}

TEST(TransitionRecipe, EveryRowMakesItsTypesClassWithTheDescriptorsSettings) {
    // Nine rounds: -1 with every Boolean false, then 0 to 7 with exactly one Boolean set.
    for (int onlyTrue = -1; onlyTrue < 8; ++onlyTrue) {
        for (int row = 0; row < TransitionRowCount; ++row) {
            TTransition d;
            fillDescriptor(d, onlyTrue);
            // The descriptor picks its row by index, so the row count must fit in std::uint8_t.
            d.TransitionNumber = static_cast<std::uint8_t>(row);
            const TTransitionElement& element = TransitionCatalogue[row];
            const Expected& e = kExpected.at(element.Type);
            const TTransitionRecipe recipe = TransitionRecipe(d);
            SCOPED_TRACE(QStringLiteral("row %1 (%2), Boolean %3")
                             .arg(row)
                             .arg(element.Name)
                             .arg(onlyTrue)
                             .toStdString());
            EXPECT_EQ(recipe.Type, element.Type);
            EXPECT_EQ(recipe.ClassName.toStdString(), e.className);
            EXPECT_EQ(settingsText(recipe.Settings).toStdString(),
                      expectedText(e.settings, d, element).toStdString());
            // The other fields keep the descriptor's defaults; the recipe must then be one pass
            // without second-pass options, and tedUp must not ask for a random direction.
            EXPECT_EQ(recipe.Milliseconds, 1234);
            EXPECT_EQ(recipe.PassSetting, teOnePass);
            EXPECT_FALSE(recipe.Pass2Options.has_value());
            EXPECT_FALSE(recipe.RandomDirection);
        }
    }
}

TEST(TransitionRecipe, SecondPassOptionsComeWithTwoPassesOnly) {
    struct Case {
        TTEPassSettingType pass;
        TColor color;
        bool hasOptions;
        QColor solid; // invalid: the control's own colour
    };
    // Each case gives the pass setting, the stored colour, whether options are expected, and the
    // colour they must carry. 0x336699 comes out as red 0x99, green 0x66, blue 0x33, with the low
    // byte read as red. 0x1FFFFFFF gives an invalid QColor. tePaletteDependent carries options
    // just as teTwoPasses does.
    const Case cases[] = {
        {teOnePass, 0x336699, false, {}},
        {teTwoPasses, 0x336699, true, QColor(0x99, 0x66, 0x33)},
        {tePaletteDependent, 0x000000, true, QColor(0, 0, 0)},
        {teTwoPasses, 0x1FFFFFFF, true, QColor()},           // clNone
        {teTwoPasses, clBtnFace, true, toQColor(clBtnFace)}, // resolved as drawn
    };
    for (const Case& c : cases) {
        TTransition d;
        d.TransitionNumber = 57;
        d.PassSetting = c.pass;
        // Each pass-2 field is set here so the checks below can see it passed through unchanged:
        // DistributedTime false, Reversed true, UseSolidColor false.
        d.Pass2DistributedTime = false;
        d.Pass2Reversed = true;
        d.Pass2UseSolidColor = false;
        d.Pass2SolidColor = c.color;
        const TTransitionRecipe recipe = TransitionRecipe(d);
        // The colour is printed in hex so a failing case can be told apart in the trace.
        SCOPED_TRACE(QStringLiteral("pass %1 colour %2").arg(int(c.pass)).arg(c.color, 0, 16).toStdString());
        EXPECT_EQ(recipe.PassSetting, c.pass);
        // ASSERT rather than EXPECT, so the dereferences below are never reached when the options
        // are missing.
        ASSERT_EQ(recipe.Pass2Options.has_value(), c.hasOptions);
        if (!c.hasOptions)
            continue;
        EXPECT_FALSE(recipe.Pass2Options->DistributedTime);
        EXPECT_TRUE(recipe.Pass2Options->Reversed);
        EXPECT_FALSE(recipe.Pass2Options->UseSolidColor);
        EXPECT_EQ(recipe.Pass2Options->SolidColor, c.solid);
    }
}

TEST(TransitionRecipe, NumbersWithoutARowOfTheirOwn) {
    struct Case {
        int number;
        const char* className;
    };
    // 171..254 only come from damaged files and read as the last row; 255 is a pick not made yet.
    for (const Case c : {Case{171, "TZoomTransition"}, Case{200, "TZoomTransition"},
                         Case{254, "TZoomTransition"}, Case{255, "TBlendTransition"}}) {
        TTransition d;
        // Every tested number fits in the byte the descriptor holds.
        d.TransitionNumber = static_cast<std::uint8_t>(c.number);
        const TTransitionRecipe recipe = TransitionRecipe(d);
        EXPECT_EQ(recipe.ClassName.toStdString(), c.className) << c.number;
        // Both results carry no settings, matching the empty patterns kExpected gives
        // TZoomTransition and TBlendTransition.
        EXPECT_TRUE(recipe.Settings.empty()) << c.number;
    }
}

TEST(TransitionRecipe, RandomDirectionIsAskedForByTedRandom) {
    TTransition d;
    d.TransitionNumber = 70;
    // Walks every direction value from tedNone to tedRandom; only tedRandom may set
    // RandomDirection.
    for (int dir = tedNone; dir <= tedRandom; ++dir) {
        d.Direction = static_cast<TTEEffectDirection>(dir);
        EXPECT_EQ(TransitionRecipe(d).RandomDirection, dir == tedRandom) << dir;
    }
}

// A row whose class is not built must still produce an effect: a TFlickerFreeTransition that keeps
// the recipe's time and pass setting.
TEST(MakeTransitionEffect, RowsOfEffectsNotBuiltRunAsTheCutWithTimeAndPasses) {
    for (int row = 0; row < TransitionRowCount; ++row) {
        TTransition d;
        d.TransitionNumber = static_cast<std::uint8_t>(row);
        d.Milliseconds = 777;
        d.PassSetting = teTwoPasses;
        const TTransitionRecipe recipe = TransitionRecipe(d);
        if (EffectClassBuilt(recipe.ClassName))
            continue;
        // An empty image is enough here; no frames are drawn.
        const auto effect = MakeTransitionEffect(recipe, QImage());
        ASSERT_TRUE(effect) << row;
        EXPECT_EQ(effect->ClassName(), QStringLiteral("TFlickerFreeTransition")) << row;
        EXPECT_EQ(effect->Milliseconds(), 777) << row;
        EXPECT_EQ(effect->PassSetting(), teTwoPasses) << row;
    }
}

// An effect unit that lands registers its class; every setting its rows make must then reach it.
TEST(MakeTransitionEffect, BuiltClassesTakeEverySettingTheirRowsMake) {
    for (int row = 0; row < TransitionRowCount; ++row) {
        TTransition d;
        d.TransitionNumber = static_cast<std::uint8_t>(row);
        const TTransitionRecipe recipe = TransitionRecipe(d);
        if (!EffectClassBuilt(recipe.ClassName))
            continue;
        // Built classes get a real 8 by 8 picture to be made on.
        const auto effect = MakeTransitionEffect(recipe, QImage(8, 8, QImage::Format_RGB32));
        EXPECT_EQ(effect->ClassName(), recipe.ClassName) << row;
        for (const TEffectSetting& s : recipe.Settings) {
            // Two checks: the class must declare a setter for the name, and this instance must
            // accept the row's value.
            EXPECT_TRUE(EffectPropertyKnown(recipe.ClassName, s.Name))
                << recipe.ClassName.toStdString() << " has no setter for " << s.Name.toStdString();
            EXPECT_TRUE(SetEffectProperty(*effect, s.Name, s.Value))
                << recipe.ClassName.toStdString() << " refuses " << s.Name.toStdString();
        }
    }
    // Flicker-free is the class the rows that are not built fall back to, so it must always be
    // built.
    EXPECT_TRUE(TransitionTypeBuilt(ttFlickerFree));
}

TEST(MakeTransitionEffect, SettingsGoThroughTheEffectsSetters) {
    // Called before row 70 is made; each effect below is then expected to report the class name
    // TPushTransition.
    TFakePushTransition::registerUnlessBuilt();
    struct Case {
        TTEEffectDirection asked;
        TTEEffectDirection result;
    };
    // Push moves along the four straight directions; its setter keeps the old value otherwise.
    for (const Case c : {Case{tedLeft, tedLeft}, Case{tedUp, tedUp}, Case{tedDownRight, tedDown},
                         Case{tedOut, tedDown}, Case{tedNone, tedDown}}) {
        TTransition d;
        d.TransitionNumber = 70;
        d.Reversed = true;
        d.Direction = c.asked;
        d.Milliseconds = 500;
        const auto effect = MakeTransitionEffect(TransitionRecipe(d), QImage());
        EXPECT_EQ(effect->ClassName(), QStringLiteral("TPushTransition"));
        EXPECT_EQ(effect->Direction(), c.result) << int(c.asked);
        EXPECT_TRUE(effect->Reversed());
        EXPECT_EQ(effect->Milliseconds(), 500);
    }
    TFakePushTransition push;
    // Refused: a name push has no setter for, and 99, which is not one of its directions.
    EXPECT_FALSE(SetEffectProperty(push, QStringLiteral("BandWidth"), 5)); // not a push property
    EXPECT_FALSE(SetEffectProperty(push, QStringLiteral("Direction"), 99));
    // Lowercase "direction" is accepted and reaches the same setter.
    EXPECT_TRUE(SetEffectProperty(push, QStringLiteral("direction"), int(tedUp))); // names ignore case
    EXPECT_EQ(push.Direction(), tedUp);
}

TEST(MakeTransitionEffect, RandomDirectionOnPushIsOneOfItsFourOrItsDefault) {
    TFakePushTransition::registerUnlessBuilt();
    TTransition d;
    d.TransitionNumber = 70;
    d.Direction = tedRandom;
    std::set<int> seen;
    // For each seed, one draw of Random(10) is made first to learn the value and the seed after
    // it. The seed is then reset and the effect made. A draw inside tedRight..tedUp becomes the
    // direction; anything else leaves the default, tedDown. This relies on those four values being
    // contiguous.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        lvrandom::setSeed(seed);
        const int drawn = lvrandom::Random(10);
        const std::uint32_t afterOneDraw = lvrandom::seed();
        lvrandom::setSeed(seed);
        const auto effect = MakeTransitionEffect(TransitionRecipe(d), QImage());
        const TTEEffectDirection expected =
            drawn >= tedRight && drawn <= tedUp ? TTEEffectDirection(drawn) : tedDown;
        EXPECT_EQ(effect->Direction(), expected) << "seed " << seed << " drew " << drawn;
        // An equal seed afterwards shows that making the effect took exactly one draw.
        EXPECT_EQ(lvrandom::seed(), afterOneDraw) << "exactly one draw, after everything else";
        seen.insert(effect->Direction());
    }
    // Across 300 seeds, each of the four straight directions must turn up at least once.
    EXPECT_EQ(seen, (std::set<int>{tedRight, tedLeft, tedDown, tedUp}));

    // Without tedRandom nothing is drawn.
    d.Direction = tedLeft;
    // With the seed unchanged after the call, nothing was drawn.
    lvrandom::setSeed(42);
    MakeTransitionEffect(TransitionRecipe(d), QImage());
    EXPECT_EQ(lvrandom::seed(), 42u);
}

// The settings of the slide, wipe, pan, float and zoom rows reach their effects' own properties
// and fields; a value of the wrong type is refused.
TEST(MakeTransitionEffect, EffectsOfTheMovingTypesTakeTheirSettings) {
    TTransition d;
    // Row 150 makes the slide, 151 the wipe and 169 the float; each result is cast to its class
    // and checked.
    d.TransitionNumber = 150;
    d.Direction = tedUpLeft;
    d.ElasticDst = true;
    d.SlideOut = true;
    auto slide = MakeTransitionEffect(TransitionRecipe(d), QImage());
    // dynamic_cast gives null for any other class, and the ASSERT then stops the test before the
    // dereference.
    auto* s = dynamic_cast<TSlideTransition*>(slide.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Direction(), tedUpLeft);
    // ElasticSrc was left at its default and must stay false, while the two Booleans set must come
    // through.
    EXPECT_TRUE(s->ElasticDst() && s->SlideOut() && !s->ElasticSrc());

    TTransition w;
    w.TransitionNumber = 151;
    w.Direction = tedLeft;
    w.BandWidth = 23;
    auto wipe = MakeTransitionEffect(TransitionRecipe(w), QImage());
    ASSERT_TRUE(dynamic_cast<TWipeTransition*>(wipe.get()));
    EXPECT_EQ(dynamic_cast<TWipeTransition&>(*wipe).BandWidth(), 23);

    TTransition fl;
    fl.TransitionNumber = 169;
    fl.Direction = tedDown;
    fl.Region = QRegion(1, 2, 3, 4);
    auto floating = MakeTransitionEffect(TransitionRecipe(fl), QImage());
    auto* f = dynamic_cast<TFloatTransition*>(floating.get());
    ASSERT_TRUE(f);
    // The float row sets style 1 itself; the descriptor does not choose it.
    EXPECT_EQ(f->Style(), 1);
    EXPECT_EQ(f->Direction(), tedDown);
    EXPECT_EQ(f->Region, QRegion(1, 2, 3, 4));

    // The zoom effect is built directly here, not from a recipe, to show each setting name
    // reaching its field.
    TZoomTransition zoom;
    const QImage picture(20, 10, QImage::Format_RGB32);
    EXPECT_TRUE(SetEffectProperty(zoom, QStringLiteral("ZoomWidth"), 12));
    EXPECT_TRUE(SetEffectProperty(zoom, QStringLiteral("ZoomOrigin"), QPoint(3, 4)));
    EXPECT_TRUE(SetEffectProperty(zoom, QStringLiteral("ExcludedRegion"), QRegion(0, 0, 2, 2)));
    EXPECT_TRUE(SetEffectProperty(zoom, QStringLiteral("Picture"), picture));
    EXPECT_TRUE(SetEffectProperty(zoom, QStringLiteral("ZoomRectangle"), QRect(1, 1, 8, 6)));
    EXPECT_EQ(zoom.ZoomWidth, 12);
    EXPECT_EQ(zoom.ZoomOrigin, QPoint(3, 4));
    EXPECT_EQ(zoom.ExcludedRegion, QRegion(0, 0, 2, 2));
    EXPECT_EQ(zoom.Picture.size(), QSize(20, 10));
    EXPECT_EQ(zoom.ZoomRectangle, QRect(1, 1, 8, 6));
    // A value of the wrong type is refused: an int for Picture, a string for ZoomRectangle.
    EXPECT_FALSE(SetEffectProperty(zoom, QStringLiteral("Picture"), 5));
    EXPECT_FALSE(SetEffectProperty(zoom, QStringLiteral("ZoomRectangle"), QStringLiteral("wide")));
    // Names are looked up per class, so a zoom setting is refused by the float effect.
    EXPECT_FALSE(SetEffectProperty(*floating, QStringLiteral("ZoomWidth"), 3)) << "not a float property";
}

// Pan is made on the picture it travels across: a run to the right takes one step per column of
// that picture, whatever the area's size.
TEST(MakeTransitionEffect, PanIsMadeOnTheNewPicture) {
    TTransition d;
    // Row 167 is a pan to the right.
    d.TransitionNumber = 167;
    d.Direction = tedRight;
    // The picture is 30 wide while the frame is 10 wide, so the step count shows which of the two
    // the pan follows.
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(0xFF336699u);
    auto effect = MakeTransitionEffect(TransitionRecipe(d), picture);
    auto* pan = dynamic_cast<TPanTransition*>(effect.get());
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->Style(), 1);
    // TargetRect is accepted as a setting; it is then cleared, so the run below does not use it.
    EXPECT_TRUE(SetEffectProperty(*pan, QStringLiteral("TargetRect"), QRect(1, 2, 3, 4)));
    EXPECT_EQ(pan->TargetRect, QRect(1, 2, 3, 4));
    pan->TargetRect = QRect();
    pan->setMilliseconds(100000000);
    QImage frame(10, 10, QImage::Format_RGB32);
    frame.fill(0xFF000000u);
    // The off-screen preparation for the frame's rectangle must succeed before the run.
    ASSERT_TRUE(pan->PrepareOffScreen(frame.rect()));
    int totalSteps = 0;
    // The callback keeps the totalSteps of the last frame it receives.
    pan->ExecuteWithBitmaps(
        frame, picture.copy(0, 0, 10, 10),
        [&](const QImage&, lvfx::FrameInfo info) { totalSteps = info.totalSteps; }, 1000);
    // 30 is the picture's width, one step per column, not the frame's width of 10.
    EXPECT_EQ(totalSteps, 30);
}

} // namespace
