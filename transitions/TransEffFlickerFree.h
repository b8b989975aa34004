#pragma once

#include "transitions/TransEff.h"

// "Flicker free cut": the new look replaces the old one in a single copy. It serves the
// catalogue's no-effect entry and every change that must not flicker.
class TFlickerFreeTransition : public TTransitionEffect {
public:
    QString ClassName() const override { return QStringLiteral("TFlickerFreeTransition"); }
    QString Description() const override { return QStringLiteral("Flicker free cut"); }
    bool NeedsSourceImage() const override { return false; }

protected:
    void DoExecute(TTETransitionData& Data) override;
};

// The one shared flicker-free cut, disabled-but-flicker-free from the start (FlickerFreeWhenDisabled
// set), for callers that only need a clean switch. GUI thread only.
TFlickerFreeTransition& SharedFlickerFreeTransition();
