#pragma once

#include "base/SharedTypes.h"

#include <cstdint>
#include <initializer_list>

// TTEEffectDirection and TTEPassSettingType are shared with the show model. Every screen is
// 32 bits deep, so tePaletteDependent runs one pass.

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
