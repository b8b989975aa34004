#include "transitions/TransEffRegistry.h"

#include "transitions/TransEffFlickerFree.h"
#include "transitions/teBlend.h"
#include "transitions/teBlock.h"
#include "transitions/teBmpMsk.h"
#include "transitions/teCircle.h"
#include "transitions/teDiagon.h"
#include "transitions/teDrip.h"
#include "transitions/teFuse.h"
#include "transitions/teIntrlc.h"
#include "transitions/tePush.h"
#include "transitions/teRadial.h"
#include "transitions/teRoll.h"
#include "transitions/teSlide.h"
#include "transitions/teWFall.h"
#include "transitions/teWipe.h"
#include "transitions/teZoom.h"

#include <algorithm>

namespace {

// The initialization of every effect unit, in the order the units register. An effect unit adds
// its function here (declared in its header).
void RegisterTransEffClasses() {
    RegisterTransition<TFlickerFreeTransition>();
}

// One unit a line (clang-format would pack the list into columns).
// One unit a line (kept that way for merges).
// clang-format off
constexpr void (*kUnitInitializations[])() = {
    &RegisterTransEffClasses,
    &RegisterTeBlendClasses,
    &RegisterTeFuseClasses,
    &RegisterTeBlockClasses,
    &RegisterTeCircleClasses,
    &RegisterTeRollClasses,
    &RegisterTeDiagonClasses,
    &RegisterTeIntrlcClasses,
    &RegisterTeWFallClasses,
    &RegisterTeBmpMskClasses,
    &RegisterTeSlideClasses,
    &RegisterTePushClasses,
    &RegisterTeZoomClasses,
    &RegisterTeDripClasses,
    &RegisterTeWipeClasses,
    &RegisterTeRadialClasses,
};
// clang-format on

std::vector<TTransitionClass>& classList() {
    static std::vector<TTransitionClass> list;
    return list;
}

// Once per process, also when the first look-ups come from several threads at once.
void initializeUnits() {
    static const bool done = [] {
        for (auto* initialize : kUnitInitializations)
            initialize();
        return true;
    }();
    (void)done;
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
