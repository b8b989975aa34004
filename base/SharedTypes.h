#pragma once

#include <cstdint>

// Types shared by the show model and the transition engine.

// A colour as the show files store it: 0x00BBGGRR. System colours have the top bit set and an
// index in the low byte; they are resolved only when something is drawn.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// The direction of an effect and of a slide's transition. The ordinals are stored in show files.
enum TTEEffectDirection : std::uint8_t {
    tedNone,
    tedRight,
    tedLeft,
    tedDown,
    tedUp,
    tedDownRight,
    tedDownLeft,
    tedUpRight,
    tedUpLeft,
    tedIn,
    tedOut,
    tedRandom,
};

// How many passes a transition runs. The ordinals are stored in show files.
enum TTEPassSettingType : std::uint8_t {
    teOnePass,
    teTwoPasses,
    tePaletteDependent,
};
