#pragma once

#include "transitions/TransEff.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The registry of effect classes: class name -> factory, in registration order, no duplicates.
//
// Each effect unit has an initialization function that registers its classes; the registry runs
// every unit's initialization (listed in TransEffRegistry.cpp) the first time it is used, so that
// effects linked from the static library are never left out. GUI thread only.

using TTransitionEffectFactory = std::function<std::unique_ptr<TTransitionEffect>()>;

struct TTransitionClass {
    QString className;
    TTransitionEffectFactory create;
};

// Adds a class unless one of that name is already registered. Returns whether it was added.
bool RegisterTransition(const QString& className, TTransitionEffectFactory factory);

template <class Effect> bool RegisterTransition() {
    return RegisterTransition(Effect().ClassName(), [] { return std::make_unique<Effect>(); });
}

// The registered classes, in registration order.
const std::vector<TTransitionClass>& TransitionClasses();

// A new effect of the named class, or null when no class has that name.
std::unique_ptr<TTransitionEffect> CreateTransitionEffectByClassName(const QString& className);
