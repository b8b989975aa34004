#pragma once

#include "model/ModelTypes.h"
#include "model/Published.h"

#include <QRegion>

#include <array>
#include <cstdint>

// The transition descriptor a slide and the style sheet hold, and the fixed catalogue of 171
// named transitions it indexes. Building and running the effect of a descriptor belongs to the
// transition engine; this unit only describes.

// The effect kinds, in catalogue order.
enum TTransitionType : std::uint8_t {
    ttBlend,
    ttBlock,
    ttCircle,
    ttDiagonal,
    ttDrip,
    ttFlickerFree,
    ttFuse,
    ttPush,
    ttRadial,
    ttSlide,
    ttWipe,
    ttInterlaced,
    ttRoll,
    ttWaterfall,
    ttPan,
    ttFloat,
    ttZoom,
};
inline constexpr int TransitionTypeCount = ttZoom + 1;

// "ttBlend" for ttBlend, and so on.
QString TransitionTypeName(TTransitionType type);

namespace lvtypes {
extern const TTypeInfo TransitionType;
}

// One catalogue row. The low 14 bits of Flags say which options apply (bit 0 time and
// Reversed, 3 block size, 4 Puzzle, 5 Direction, 7 elastic, 8 band width, 9 Dual,
// 10 Smoothing, 11 Unroll, 12 ThreeD, 13 SlideOut); NotListedFlag keeps a row out of the name
// lists and random picks. Style 0 lets the effect pick a style for each run.
struct TTransitionElement {
    const char* Name;
    TTransitionType Type;
    std::int32_t Style;
    std::int32_t SubStyle;
    std::uint16_t Flags;
};

inline constexpr int TransitionRowCount = 171;
inline constexpr std::uint8_t RandomTransitionNumber = 255; // pick a row from the style sheet's set
inline constexpr std::uint16_t NotListedFlag = 0x4000;
inline constexpr std::uint16_t AllTransitionOptions = 0x3FFF;

// Row numbers are stored in show files: the table is part of the file format.
extern const std::array<TTransitionElement, TransitionRowCount> TransitionCatalogue;

// The first row of a type, or TransitionRowCount when the catalogue has none.
int FirstRowOfType(TTransitionType type);
int FirstFlickerFreeRow(); // 55, "(no effect)"
int FirstZoomRow();        // 170, "Zoom"

// Seeds the process-wide random generator from the clock; each program calls it once at start.
void InitializeTransitionUnit();

class TTransition : public TPersistent {
public:
    TTransition() = default;
    TTransition(const TTransition&) = delete;
    TTransition& operator=(const TTransition&) = delete;

    // Copies every published field, Region included; the zoom exclusion region stays.
    void Assign(const TTransition& source);

    // The row's type and style; ttBlend and 0 for a random pick. A number between the last row
    // and 255 (only a damaged file can give one) reads as the last row, as the file reader does.
    TTransitionType TransitionType() const;
    std::int32_t Style() const;
    // The first catalogue row of type ttSlide (150).
    std::uint8_t TtSlideIndex() const;
    // The row's option flags: 0 for a row kept out of the lists, all options for a random pick.
    std::uint16_t GetOptionMask() const;

    std::uint8_t TransitionNumber = static_cast<std::uint8_t>(FirstFlickerFreeRow());
    std::int32_t Milliseconds = 3000;
    bool Pass2DistributedTime = true;
    bool Pass2Reversed = false;
    TColor Pass2SolidColor = clBlack;
    bool Pass2UseSolidColor = true;
    TTEPassSettingType PassSetting = teOnePass;
    std::uint16_t BlockHeight = 100;
    std::uint16_t BlockWidth = 100;
    bool Puzzle = false;
    bool Reversed = false;
    TTEEffectDirection Direction = tedNone;
    bool ElasticDst = false;
    bool ElasticSrc = false;
    std::int32_t BandWidth = 0;
    bool Dual = false;
    std::uint8_t Smoothing = 0;
    bool Unroll = false;
    bool ThreeD = true;
    bool SlideOut = false;
    QRegion Region; // handed to a Float effect

    // Made when a Zoom effect is built for this descriptor; never copied.
    QRegion ZoomExclusionRegion;

    // Reading and writing the transition record belong to the show file format; building and
    // running the effect to the slide-change code.

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }

private:
    const TTransitionElement& row() const;
};

// The catalogue names with their row numbers, in row order, then "(random)" with 255.
void AddTransitionNames(TListItems& list);
// The same names sorted alphabetically, as the designer's combo and list boxes show them
// (case-insensitive English collation; equal names keep row order).
void FillTransitionCombo(TListItems& list);
void FillTransitionList(TListItems& list);
// The direction names with their TTEEffectDirection ordinals; returns the index of the item to
// select first ("Left").
int FillDirectionCombo(TListItems& list);
