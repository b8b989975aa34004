#include "transitions/TransEffRegistry.h"

#include "transitions/TransEffFlickerFree.h"
#include "transitions/teBlend.h"
#include "transitions/teFuse.h"
#include "transitions/teRadial.h"

#include <algorithm>

namespace {

// The initialization of every effect unit, in the order the units register. An effect unit adds
// its function here (declared in its header).
void RegisterTransEffClasses() {
    RegisterTransition<TFlickerFreeTransition>();
}

constexpr void (*kUnitInitializations[])() = {
    &RegisterTransEffClasses,
    &RegisterTeBlendClasses,
    &RegisterTeFuseClasses,
    &RegisterTeRadialClasses,
};

std::vector<TTransitionClass>& classList() {
    static std::vector<TTransitionClass> list;
    return list;
}

void initializeUnits() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (auto* initialize : kUnitInitializations)
        initialize();
}

} // namespace

bool RegisterTransition(const QString& className, TTransitionEffectFactory factory) {
    auto& list = classList();
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const TTransitionClass& c) { return c.className == className; });
    if (known || className.isEmpty() || !factory)
        return false;
    list.push_back(TTransitionClass{className, std::move(factory)});
    return true;
}

const std::vector<TTransitionClass>& TransitionClasses() {
    initializeUnits();
    return classList();
}

std::unique_ptr<TTransitionEffect> CreateTransitionEffectByClassName(const QString& className) {
    for (const TTransitionClass& c : TransitionClasses())
        if (c.className == className)
            return c.create();
    return nullptr;
}
