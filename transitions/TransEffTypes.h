#pragma once

#include <cstdint>
#include <initializer_list>

// The direction of an effect and of a slide's transition (ordinals 0 to 11, stored as one byte in
// show files).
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
    tedRandom
};

// How many passes a transition runs (one byte in show files). Every screen is 32 bits deep, so
// tePaletteDependent runs one pass.
enum TTEPassSettingType : std::uint8_t { teOnePass, teTwoPasses, tePaletteDependent };

// A set of directions (16 bits, one bit per ordinal).
class TTEEffectDirections {
public:
    constexpr TTEEffectDirections() = default;
    constexpr TTEEffectDirections(std::initializer_list<TTEEffectDirection> directions) {
        for (TTEEffectDirection d : directions)
            bits_ = static_cast<std::uint16_t>(bits_ | bit(d));
    }
    // Every direction from `first` to `last` in ordinal order.
    static constexpr TTEEffectDirections range(TTEEffectDirection first, TTEEffectDirection last) {
        TTEEffectDirections set;
        for (int d = first; d <= last; ++d)
            set.bits_ = static_cast<std::uint16_t>(set.bits_ | bit(static_cast<TTEEffectDirection>(d)));
        return set;
    }
    constexpr bool contains(TTEEffectDirection d) const { return (bits_ & bit(d)) != 0; }
    constexpr std::uint16_t bits() const { return bits_; }
    constexpr bool operator==(const TTEEffectDirections&) const = default;

private:
    static constexpr std::uint16_t bit(TTEEffectDirection d) {
        return d <= tedRandom ? static_cast<std::uint16_t>(1u << d) : 0;
    }
    std::uint16_t bits_ = 0;
};
