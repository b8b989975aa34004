#pragma once

#include "base/SharedTypes.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <type_traits>

// Value types and enumerations of the show model. Ordinals and set bits are stored in show files
// and the designer binds its controls to the names, so neither order nor names may change.

// A rectangle as the model stores it: four 32-bit edges, Right and Bottom as given (not the
// QRect "last pixel" convention).
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A set of up to eight enumeration values in one byte, bit n = ordinal n.
template <typename E> class TByteSet {
    static_assert(std::is_enum_v<E>);

public:
    constexpr TByteSet() = default;
    constexpr explicit TByteSet(std::uint8_t bits) : bits_(bits) {}
    constexpr TByteSet(std::initializer_list<E> values) {
        for (E v : values)
            Include(v);
    }

    constexpr bool Contains(E v) const { return (bits_ >> static_cast<int>(v)) & 1u; }
    constexpr void Include(E v) { bits_ = static_cast<std::uint8_t>(bits_ | (1u << static_cast<int>(v))); }
    constexpr void Exclude(E v) { bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << static_cast<int>(v))); }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }

    friend constexpr bool operator==(TByteSet, TByteSet) = default;

private:
    std::uint8_t bits_ = 0;
};

// When the player moves on from a slide.
enum TSlideDurationType : std::uint8_t {
    sdEnterPressed,
    sdTimeElapsed,
    sdForeSoundEnded,
    sdBackSoundEnded,
    sdForeSoundSync,
    sdBackSoundSync,
};

enum TRotation : std::uint8_t { r0, r90, r180, r270 };

// The parts of a slide that may come from the show's style sheet. A slide uses the transition,
// background, duration and image-border bits; each caption keeps the four caption bits itself.
enum TStyleSheetOptions : std::uint8_t {
    ssTransition,
    ssBackground,
    ssCaptionFont,
    ssCaptionJustification,
    ssCaptionBorder,
    ssCaptionBackground,
    ssDuration,
    ssImageBorder,
};
using SStyleSheetOptions = TByteSet<TStyleSheetOptions>;

enum TFadeOption : std::uint8_t { foNone, foFadeUp, foFadeDown };

// Sunday first, as the schedule's day mask stores it.
enum TDayOfWeek : std::uint8_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
using SDayOfWeek = TByteSet<TDayOfWeek>;

enum TBrushStyle : std::uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross,
};

// One entry of the lists the designer shows in its combo and list boxes: the text and the value
// attached to it (a catalogue row, a direction or brush-style ordinal).
struct TListItem {
    QString Text;
    int Object = 0;
    friend bool operator==(const TListItem&, const TListItem&) = default;
};
using TListItems = QList<TListItem>;
