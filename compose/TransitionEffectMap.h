#pragma once

#include "model/TransitionUnit.h"
#include "transitions/TransEff.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// Which effect a transition descriptor makes, and what it sets on it. The mapping is data: for
// every catalogue type, the effect class and the list of the effect's published properties with
// the descriptor field or catalogue value each one takes. Making the effect and setting the
// properties goes through the effect registry and one table of typed setters, so an effect unit
// that lands later only adds its setters; until then its rows run as the flicker-free cut.

// One property to set on an effect: its published name and the value.
struct TEffectSetting {
    QString Name;
    QVariant Value; // int for integers and ordinals, bool, QRegion, QRect, QPoint, QImage
    friend bool operator==(const TEffectSetting&, const TEffectSetting&) = default;
};

// What a descriptor makes.
struct TTransitionRecipe {
    TTransitionType Type = ttBlend;
    QString ClassName;
    // The effect's own settings, in the order they are set (Style before SubStyle: setting the
    // style resets the sub-style).
    std::vector<TEffectSetting> Settings;
    int Milliseconds = 0;
    TTEPassSettingType PassSetting = teOnePass;
    // Given exactly when PassSetting is not teOnePass.
    std::optional<TTEPass2OptionsType> Pass2Options;
    // The descriptor asks for a random direction: a random value 0..9 goes through the effect's
    // direction setter after everything else.
    bool RandomDirection = false;
};

// The catalogue row a transition number reads as. A number between the last row and 255 (only a
// damaged file gives one) reads as the last row; 255, a pick not made yet, as row 0 (a blend with
// a style of the effect's choosing).
const TTransitionElement& CatalogueRowOf(std::uint8_t number);

// The effect class that a type's rows make ("TBlendTransition", ...).
QString TransitionEffectClassName(TTransitionType type);

// The recipe of a descriptor: class, settings from the descriptor and its catalogue row, time and
// passes. Pan's picture and Zoom's settings come from the run (see CreateTransitionEffect).
TTransitionRecipe TransitionRecipe(const TTransition& descriptor);

// Whether the effect class can be made in this build (registered, or made in code).
bool EffectClassBuilt(const QString& className);
bool TransitionTypeBuilt(TTransitionType type);

// Sets a published property of an effect through its typed setter. False when the effect's class
// publishes no property of that name (letter case ignored) or the value does not fit its type.
bool SetEffectProperty(TTransitionEffect& effect, const QString& name, const QVariant& value);
// Whether an effect of the class has a setter for the property.
bool EffectPropertyKnown(const QString& className, const QString& name);

// Makes the recipe's effect and sets everything on it: the settings, Milliseconds, PassSetting,
// a second-pass options object for two passes, and last the random direction (which draws from
// the process-wide generator whether or not the effect allows the value drawn). newPicture is the
// picture a Pan effect travels across. A class that is not built yet gives a flicker-free cut
// with the time and passes only.
std::unique_ptr<TTransitionEffect> MakeTransitionEffect(const TTransitionRecipe& recipe,
                                                        const QImage& newPicture);
