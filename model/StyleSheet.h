#pragma once

#include "model/Background.h"
#include "model/ModelTypes.h"
#include "model/Published.h"
#include "model/SlideCaption.h"
#include "model/TransitionUnit.h"

#include <array>
#include <cstdint>
#include <vector>

// The show's defaults, which a slide takes part by part (its Style_Sheet_Options, and each
// caption's OwnStyleFlags), the three captions drawn on every slide, and the catalogue rows a
// random transition is drawn from.
class TStyleSheet : public TPersistent {
public:
    TStyleSheet();
    TStyleSheet(const TStyleSheet&) = delete;
    TStyleSheet& operator=(const TStyleSheet&) = delete;

    // Copies every part, the whole random set included.
    void AssignSheet(const TStyleSheet& source);

    bool InRandomSet(int row) const;
    // Removes the element equal to row, keeping the order of the others.
    void RemoveFromRandomSet(int row);

    TBackground Background;
    TSlideCaption DefaultCaption;
    std::array<TSlideCaption, 3> PresetCaptions;
    TTransition Transition;
    TSlideDurationType DurationKind = sdTimeElapsed;
    std::int32_t DurationTime = 5000;    // ms
    std::vector<std::uint8_t> RandomSet; // catalogue rows, ascending at first
    std::uint8_t ImageBorderWidth = 0;
    TColor ImageBorderColor = clBlack;

    // The style sheet publishes no properties.
    const TPropertyTable& PublishedProperties() const override;
};
