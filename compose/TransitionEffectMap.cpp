/*
 * Turns a slide's transition descriptor into an effect object in two steps. TransitionRecipe finds
 * the descriptor's catalogue row and the rule for that row's type, then gathers the class name,
 * the named settings with their values, the timing, the pass-two options and whether the direction
 * is random. MakeTransitionEffect makes the class, taking the code-made classes first and then the
 * registry. It applies each setting through the setter table, matched by exact class name and
 * case-insensitive property name, and falls back to a flicker-free effect when no class is made.
 * Each table is a function-local static built on first use.
 */
#include "compose/TransitionEffectMap.h"

#include "base/ColorToRGB.h"
#include "base/Random.h"
#include "transitions/TransEffFlickerFree.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teBlock.h"
#include "transitions/teCircle.h"
#include "transitions/teDiagon.h"
#include "transitions/teFloat.h"
#include "transitions/teFuse.h"
#include "transitions/teIntrlc.h"
#include "transitions/tePan.h"
#include "transitions/teRadial.h"
#include "transitions/teRoll.h"
#include "transitions/teSlide.h"
#include "transitions/teWipe.h"
#include "transitions/teZoom.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <functional>

namespace {

// ---- What each type sets ----

// A setting's value, taken from the descriptor or from its catalogue row.
using ValueOf = QVariant (*)(const TTransition& d, const TTransitionElement& row);

// A published property name and the function that reads its value for a given descriptor and row.
struct SettingRule {
    const char* name;
    ValueOf value;
};

// The class that plays a type and the settings a recipe carries for it, in the order
// MakeTransitionEffect applies them.
struct TypeRule {
    TTransitionType type;
    const char* className;
    std::vector<SettingRule> settings;
};

// Style and SubStyle are read from the catalogue row, not the descriptor, so every descriptor that
// uses a row gets that row's look.
QVariant rowStyle(const TTransition&, const TTransitionElement& row) {
    return row.Style;
}
QVariant rowSubStyle(const TTransition&, const TTransitionElement& row) {
    return row.SubStyle;
}
// Numeric fields go into the variant as int; the typed setters convert them back to their own
// argument types with canConvert and value.
QVariant blockHeight(const TTransition& d, const TTransitionElement&) {
    return int(d.BlockHeight);
}
QVariant blockWidth(const TTransition& d, const TTransitionElement&) {
    return int(d.BlockWidth);
}
QVariant puzzle(const TTransition& d, const TTransitionElement&) {
    return d.Puzzle;
}
QVariant reversed(const TTransition& d, const TTransitionElement&) {
    return d.Reversed;
}
QVariant dual(const TTransition& d, const TTransitionElement&) {
    return d.Dual;
}
QVariant smoothing(const TTransition& d, const TTransitionElement&) {
    return int(d.Smoothing);
}
QVariant direction(const TTransition& d, const TTransitionElement&) {
    return int(d.Direction);
}
QVariant elasticSrc(const TTransition& d, const TTransitionElement&) {
    return d.ElasticSrc;
}
QVariant elasticDst(const TTransition& d, const TTransitionElement&) {
    return d.ElasticDst;
}
QVariant slideOut(const TTransition& d, const TTransitionElement&) {
    return d.SlideOut;
}
QVariant bandWidth(const TTransition& d, const TTransitionElement&) {
    return int(d.BandWidth);
}
QVariant threeD(const TTransition& d, const TTransitionElement&) {
    return d.ThreeD;
}
QVariant unroll(const TTransition& d, const TTransitionElement&) {
    return d.Unroll;
}
QVariant region(const TTransition& d, const TTransitionElement&) {
    return d.Region;
}

// One entry per type, in type order. Zoom's settings come from its spacer slide at run time.
const std::vector<TypeRule>& typeRules() {
    // ruleOf indexes this vector by the type's numeric value, so an entry out of place would pair
    // a type with another type's class and settings.
    static const std::vector<TypeRule> rules{
        {ttBlend, "TBlendTransition", {}},
        {ttBlock,
         "TBlockTransition",
         {{"BlockHeight", blockHeight},
          {"BlockWidth", blockWidth},
          {"Puzzle", puzzle},
          {"Reversed", reversed},
          {"Dual", dual},
          {"Style", rowStyle},
          {"SubStyle", rowSubStyle}}},
        {ttCircle,
         "TCircleTransition",
         {{"Reversed", reversed},
          {"SmoothingLevel", smoothing},
          {"Style", rowStyle},
          {"SubStyle", rowSubStyle}}},
        {ttDiagonal,
         "TDiagonalTransition",
         {{"Reversed", reversed},
          {"SmoothingLevel", smoothing},
          {"Style", rowStyle},
          {"SubStyle", rowSubStyle}}},
        {ttDrip, "TDripTransition", {{"Reversed", reversed}, {"Direction", direction}}},
        {ttFlickerFree, "TFlickerFreeTransition", {}},
        {ttFuse, "TFuseTransition", {{"Style", rowStyle}, {"Reversed", reversed}}},
        {ttPush, "TPushTransition", {{"Reversed", reversed}, {"Direction", direction}}},
        {ttRadial,
         "TRadialTransition",
         {{"Reversed", reversed},
          {"SmoothingLevel", smoothing},
          {"Style", rowStyle},
          {"SubStyle", rowSubStyle}}},
        {ttSlide,
         "TSlideTransition",
         {{"Reversed", reversed},
          {"Direction", direction},
          {"ElasticSrc", elasticSrc},
          {"ElasticDst", elasticDst},
          {"SlideOut", slideOut}}},
        {ttWipe,
         "TWipeTransition",
         {{"Reversed", reversed}, {"Direction", direction}, {"BandWidth", bandWidth}}},
        // Interlaced takes no Reversed, although its rows offer the option.
        {ttInterlaced,
         "TInterlacedTransition",
         {{"SmoothingLevel", smoothing}, {"Style", rowStyle}, {"SubStyle", rowSubStyle}}},
        {ttRoll,
         "TRollTransition",
         {{"Direction", direction}, {"Size", bandWidth}, {"Use3D", threeD}, {"Unroll", unroll}}},
        {ttWaterfall, "TWaterfallTransition", {{"Direction", direction}}},
        {ttPan, "TPanTransition", {{"Direction", direction}, {"Style", rowStyle}}},
        {ttFloat, "TFloatTransition", {{"Direction", direction}, {"Region", region}, {"Style", rowStyle}}},
        {ttZoom, "TZoomTransition", {}},
    };
    return rules;
}

const TypeRule& ruleOf(TTransitionType type) {
    const auto& rules = typeRules();
    // A type beyond the table falls back to the last entry. With these 17 rules, any type value of
    // 16 or more gives TZoomTransition.
    return rules[std::min<std::size_t>(type, rules.size() - 1)];
}

// ---- Typed setters ----

using Setter = std::function<bool(TTransitionEffect&, const QVariant&)>;

// One entry of the setter table. The class name limits the entry to effects reporting that exact
// ClassName.
struct PropertySetter {
    const char* className; // null: every effect (the base's public properties)
    const char* name;
    Setter set;
};

// A setter that calls Effect::member with the value, when the effect is an Effect and the value
// converts to the member's argument type.
template <class Effect, class Arg> Setter typed(void (Effect::*member)(Arg)) {
    using V = std::decay_t<Arg>;
    // Returns false without changing anything when the effect is not an Effect or the value does
    // not convert. SetEffectProperty passes that result on.
    return [member](TTransitionEffect& effect, const QVariant& value) {
        auto* e = dynamic_cast<Effect*>(&effect);
        if (!e || !value.canConvert<V>())
            return false;
        (e->*member)(value.value<V>());
        return true;
    };
}

// A setter that assigns a public field of Effect, when the effect is an Effect and the value
// converts to the field's type.
template <class Effect, class V> Setter field(V Effect::*member) {
    return [member](TTransitionEffect& effect, const QVariant& value) {
        auto* e = dynamic_cast<Effect*>(&effect);
        if (!e || !value.canConvert<V>())
            return false;
        // Assigns the field directly, with no setter logic of the effect's own in between.
        e->*member = value.value<V>();
        return true;
    };
}

bool setDirection(TTransitionEffect& effect, const QVariant& value) {
    bool ok = false;
    const int d = value.toInt(&ok);
    // Only whole numbers from tedNone to tedRandom are accepted, so tedRandom itself may be
    // stored. A non-numeric or out-of-range value leaves the effect as it was and reports failure.
    if (!ok || d < tedNone || d > tedRandom)
        return false;
    effect.setDirection(static_cast<TTEEffectDirection>(d)); // refused values keep the old one
    return true;
}

// The base's Direction and Reversed are public on every effect and published by those that use
// them. Effect units add the setters of their own published properties here.
const std::vector<PropertySetter>& propertySetters() {
    // findSetter returns the first matching entry, so the class-free Direction and Reversed
    // entries answer for every class. Several classes share TMaskedTransition's setters, and the
    // dynamic_cast in typed still refuses an effect that is not one.
    static const std::vector<PropertySetter> setters{
        {nullptr, "Direction", setDirection},
        {nullptr, "Reversed", typed(&TTransitionEffect::setReversed)},
        {"TFuseTransition", "Style", typed(&TFuseTransition::setStyle)},
        {"TBlockTransition", "BlockHeight", typed(&TBlockTransition::setBlockHeight)},
        {"TBlockTransition", "BlockWidth", typed(&TBlockTransition::setBlockWidth)},
        {"TBlockTransition", "Cols", typed(&TBlockTransition::setCols)},
        {"TBlockTransition", "Dual", typed(&TBlockTransition::setDual)},
        {"TBlockTransition", "Puzzle", typed(&TBlockTransition::setPuzzle)},
        {"TBlockTransition", "Rows", typed(&TBlockTransition::setRows)},
        {"TBlockTransition", "Style", typed(&TMaskedTransition::setStyle)},
        {"TBlockTransition", "SubStyle", typed(&TMaskedTransition::setSubStyle)},
        {"TCircleTransition", "SmoothingLevel", typed(&TMaskedTransition::setSmoothingLevel)},
        {"TCircleTransition", "Style", typed(&TMaskedTransition::setStyle)},
        {"TCircleTransition", "SubStyle", typed(&TMaskedTransition::setSubStyle)},
        {"TRollTransition", "Size", typed(&TRollTransition::setSize)},
        {"TRollTransition", "Unroll", typed(&TRollTransition::setUnroll)},
        {"TRollTransition", "Use3D", typed(&TRollTransition::setUse3D)},
        {"TDiagonalTransition", "SmoothingLevel", typed(&TMaskedTransition::setSmoothingLevel)},
        {"TDiagonalTransition", "Style", typed(&TMaskedTransition::setStyle)},
        {"TDiagonalTransition", "SubStyle", typed(&TMaskedTransition::setSubStyle)},
        {"TInterlacedTransition", "SmoothingLevel", typed(&TMaskedTransition::setSmoothingLevel)},
        {"TInterlacedTransition", "Style", typed(&TMaskedTransition::setStyle)},
        {"TInterlacedTransition", "SubStyle", typed(&TMaskedTransition::setSubStyle)},
        {"TSlideTransition", "ElasticSrc", typed(&TSlideTransition::setElasticSrc)},
        {"TSlideTransition", "ElasticDst", typed(&TSlideTransition::setElasticDst)},
        {"TSlideTransition", "SlideOut", typed(&TSlideTransition::setSlideOut)},
        {"TWipeTransition", "BandWidth", typed(&TWipeTransition::setBandWidth)},
        {"TPanTransition", "Style", typed(&TPanTransition::setStyle)},
        {"TPanTransition", "TargetRect", field(&TPanTransition::TargetRect)},
        {"TFloatTransition", "Style", typed(&TFloatTransition::setStyle)},
        {"TFloatTransition", "Region", field(&TFloatTransition::Region)},
        {"TZoomTransition", "ZoomWidth", field(&TZoomTransition::ZoomWidth)},
        {"TZoomTransition", "ZoomOrigin", field(&TZoomTransition::ZoomOrigin)},
        {"TZoomTransition", "ExcludedRegion", field(&TZoomTransition::ExcludedRegion)},
        {"TZoomTransition", "Picture", field(&TZoomTransition::Picture)},
        {"TZoomTransition", "ZoomRectangle", field(&TZoomTransition::ZoomRectangle)},
        {"TRadialTransition", "SmoothingLevel", typed(&TMaskedTransition::setSmoothingLevel)},
        {"TRadialTransition", "Style", typed(&TMaskedTransition::setStyle)},
        {"TRadialTransition", "SubStyle", typed(&TMaskedTransition::setSubStyle)},
    };
    return setters;
}

const PropertySetter* findSetter(const QString& className, const QString& name) {
    for (const PropertySetter& s : propertySetters()) {
        // The class name must match exactly, but the property name ignores case: "smoothinglevel"
        // on a TCircleTransition finds the SmoothingLevel entry.
        const bool classMatches = !s.className || className == QLatin1String(s.className);
        if (classMatches && name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    }
    // Null when no entry matches; a name known for one class is not found for another.
    return nullptr;
}

// ---- Classes made in code ----

// Effects whose units register nothing (Pan travels across the new picture, Float is made
// without an owner) are made here by class name.
using Maker = std::function<std::unique_ptr<TTransitionEffect>(const QImage& newPicture)>;

// A class name and the function that makes it from the incoming slide's picture.
struct CodeMadeClass {
    const char* className;
    Maker make;
};

const std::vector<CodeMadeClass>& codeMadeClasses() {
    static const std::vector<CodeMadeClass> classes{
        {"TPanTransition",
         [](const QImage& newPicture) { return std::make_unique<TPanTransition>(newPicture); }},
        {"TFloatTransition", [](const QImage&) { return std::make_unique<TFloatTransition>(); }},
    };
    return classes;
}

// These names are checked before the registry, so the code-made classes are made here even if a
// registered class has the same name.
std::unique_ptr<TTransitionEffect> makeByClassName(const QString& className, const QImage& newPicture) {
    for (const CodeMadeClass& c : codeMadeClasses())
        if (className == QLatin1String(c.className))
            return c.make(newPicture);
    return CreateTransitionEffectByClassName(className);
}

// The solid colour of the middle look. clNone stands for the control's own colour (the engine's
// invalid colour); stored and system colours are resolved as everything else draws them.
QColor solidColorOf(TColor color) {
    // Any value other than clNone is resolved by toQColor; clNone gives a default-constructed
    // QColor.
    constexpr TColor clNone = 0x1FFFFFFF;
    return color == clNone ? QColor() : toQColor(color);
}

} // namespace

const TTransitionElement& CatalogueRowOf(std::uint8_t number) {
    // The random number is checked before clamping, so it always gets the first row. Any other
    // number past the catalogue gets the last row.
    if (number == RandomTransitionNumber)
        return TransitionCatalogue[0];
    return TransitionCatalogue[std::min<int>(number, TransitionRowCount - 1)];
}

QString TransitionEffectClassName(TTransitionType type) {
    // Goes through ruleOf, so an out-of-range type names the last rule's class.
    return QString::fromLatin1(ruleOf(type).className);
}

TTransitionRecipe TransitionRecipe(const TTransition& descriptor) {
    const TTransitionElement& row = CatalogueRowOf(descriptor.TransitionNumber);
    const TypeRule& rule = ruleOf(row.Type);
    TTransitionRecipe recipe;
    recipe.Type = row.Type;
    recipe.ClassName = QString::fromLatin1(rule.className);
    // Settings are read now and stored as values, so the recipe holds no reference to the
    // descriptor or row and can be made into effects later.
    for (const SettingRule& s : rule.settings)
        recipe.Settings.push_back({QString::fromLatin1(s.name), s.value(descriptor, row)});
    recipe.Milliseconds = descriptor.Milliseconds;
    recipe.PassSetting = descriptor.PassSetting;
    // For one pass, Pass2Options stays unset and MakeTransitionEffect gives the effect no pass-two
    // options.
    if (descriptor.PassSetting != teOnePass) {
        TTEPass2OptionsType pass2;
        pass2.DistributedTime = descriptor.Pass2DistributedTime;
        pass2.Reversed = descriptor.Pass2Reversed;
        pass2.SolidColor = solidColorOf(descriptor.Pass2SolidColor);
        pass2.UseSolidColor = descriptor.Pass2UseSolidColor;
        recipe.Pass2Options = pass2;
    }
    // The direction is not chosen here but in each MakeTransitionEffect call, so each effect made
    // from one recipe draws its own.
    recipe.RandomDirection = descriptor.Direction == tedRandom;
    return recipe;
}

bool EffectClassBuilt(const QString& className) {
    const auto& code = codeMadeClasses();
    // Code-made classes count as built even though the registry does not list them.
    if (std::any_of(code.begin(), code.end(),
                    [&](const CodeMadeClass& c) { return className == QLatin1String(c.className); }))
        return true;
    const auto& registered = TransitionClasses();
    return std::any_of(registered.begin(), registered.end(),
                       [&](const TTransitionClass& c) { return c.className == className; });
}

bool TransitionTypeBuilt(TTransitionType type) {
    return EffectClassBuilt(TransitionEffectClassName(type));
}

bool SetEffectProperty(TTransitionEffect& effect, const QString& name, const QVariant& value) {
    // Looks up by the effect's own ClassName, so a setting is only applied through an entry meant
    // for that class or for every class.
    const PropertySetter* setter = findSetter(effect.ClassName(), name);
    // False when no entry matches or the matching setter refuses the value.
    return setter && setter->set(effect, value);
}

bool EffectPropertyKnown(const QString& className, const QString& name) {
    return findSetter(className, name) != nullptr;
}

std::unique_ptr<TTransitionEffect> MakeTransitionEffect(const TTransitionRecipe& recipe,
                                                        const QImage& newPicture) {
    std::unique_ptr<TTransitionEffect> effect = makeByClassName(recipe.ClassName, newPicture);
    if (effect) {
        // Each result is ignored, so a setting the effect has no setter for, or refuses, is
        // skipped while the rest still apply.
        for (const TEffectSetting& s : recipe.Settings)
            SetEffectProperty(*effect, s.Name, s.Value);
    } else {
        // The fallback gets none of the recipe's settings, but it still gets the timing, pass
        // setting and pass-two options below.
        effect = std::make_unique<TFlickerFreeTransition>();
    }
    effect->setMilliseconds(recipe.Milliseconds);
    effect->setPassSetting(recipe.PassSetting);
    if (recipe.Pass2Options)
        effect->setPass2Options(std::make_unique<TTEPass2OptionsType>(*recipe.Pass2Options));
    if (recipe.RandomDirection)
        effect->setDirection(static_cast<TTEEffectDirection>(lvrandom::Random(10)));
    return effect;
}
