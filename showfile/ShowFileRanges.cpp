// The values read from a show file held to what the designer's controls make (ShowFileRanges.h).

#include "showfile/ShowFileRanges.h"

#include "model/Published.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideSound.h"
#include "model/StyleSheet.h"

#include <algorithm>
#include <limits>

namespace showfile {
namespace {

const TPropRange& designerRange(const char* owner, const char* name) {
    for (const TPropRange& r : PropertyRanges())
        if (qstrcmp(r.Owner, owner) == 0 && qstrcmp(r.Name, name) == 0)
            return r;
    // Every field held below has its row (the show-file tests check the table both ways).
    static const TPropRange anything{"", nullptr, "", std::numeric_limits<qint64>::min(),
                                     std::numeric_limits<qint64>::max()};
    return anything;
}

struct TFileRanges {
    const TPropRange& TransitionNumber = designerRange("TTransition", "TransitionNumber");
    const TPropRange& Milliseconds = designerRange("TTransition", "Milliseconds");
    const TPropRange& BlockWidth = designerRange("TTransition", "BlockWidth");
    const TPropRange& BlockHeight = designerRange("TTransition", "BlockHeight");
    const TPropRange& BandWidth = designerRange("TTransition", "BandWidth");
    const TPropRange& Smoothing = designerRange("TTransition", "Smoothing");
    const TPropRange& BorderWidth = designerRange("TSlide", "BorderWidth");
    const TPropRange& AdditionalTime = designerRange("TSlide", "Additional_Time");
    const TPropRange& Volume = designerRange("TSlideSound", "Volume");
    const TPropRange& FadeTime = designerRange("TSlideSound", "FadeTime");
    const TPropRange& StartPoint = designerRange("TSlideSound", "StartPoint");
    const TPropRange& StopPoint = designerRange("TSlideSound", "StopPoint");
    const TPropRange& DurationKind = designerRange("TStyleSheet", "DurationKind");
    const TPropRange& DurationTime = designerRange("TStyleSheet", "DurationTime");
    const TPropRange& ImageBorderWidth = designerRange("TStyleSheet", "ImageBorderWidth");
    const TPropRange& CaptionBorderWidth = designerRange("TSlideCaption", "CaptionBorderWidth");
    const TPropRange& Justification = designerRange("TSlideCaption", "Justification");
    const TPropRange& HorzPosition = designerRange("TSlideCaption", "HorzPosition");
    const TPropRange& VertPosition = designerRange("TSlideCaption", "VertPosition");
    const TPropRange& FontSize = designerRange("TSlideCaption", "Font.Size");
    const TPropRange& DesignWidth = designerRange("TSlideShow", "DesignSize.Width");
    const TPropRange& DesignHeight = designerRange("TSlideShow", "DesignSize.Height");
};

const TFileRanges& fileRanges() {
    static const TFileRanges ranges;
    return ranges;
}

template <typename T> void hold(T& value, const TPropRange& range) {
    const auto v = static_cast<qint64>(value);
    if (!range.Contains(v))
        value = static_cast<T>(std::clamp(v, range.Min, range.Max));
}

// An enumeration byte beyond the type's last value (which no version writes, and which every
// switch over the type would pass by: a slide waiting for nothing never ends) is read as the
// nearest value the type has, as the property writer's range for it is the type's own.
template <typename T> void holdEnumeration(T& value, const TTypeInfo& type) {
    value = static_cast<T>(std::clamp(static_cast<qint64>(value), type.Min, type.Max));
}

// A set keeps the bits of its type's elements.
template <typename E> void holdSet(TByteSet<E>& set, const TTypeInfo& type) {
    set = TByteSet<E>(static_cast<std::uint8_t>(set.Bits() & ((1u << (type.Max + 1)) - 1)));
}

// No screen is more than this many times as wide as it is high, or as high as it is wide (the
// widest monitors are 32:9). The design size gives the shape of everything made from the show
// (the web page's applet is as wide as its height times the design's width over its height).
constexpr qint64 kMaxDesignShape = 16;

// A design size read as a screen the designer could have run on: each side held to its range,
// then the longer side shortened to the shape a screen can have.
QSize heldDesignSize(QSize size, const TFileRanges& r) {
    const qint64 width = std::clamp<qint64>(size.width(), r.DesignWidth.Min, r.DesignWidth.Max);
    const qint64 height = std::clamp<qint64>(size.height(), r.DesignHeight.Min, r.DesignHeight.Max);
    return {static_cast<int>(std::min(width, height * kMaxDesignShape)),
            static_cast<int>(std::min(height, width * kMaxDesignShape))};
}

void holdBackground(TBackground& b) {
    holdEnumeration(b.Brush_Style, lvtypes::BrushStyle);
}

void holdTransition(TTransition& t, const TFileRanges& r) {
    hold(t.TransitionNumber, r.TransitionNumber);
    hold(t.Milliseconds, r.Milliseconds);
    hold(t.BlockWidth, r.BlockWidth);
    hold(t.BlockHeight, r.BlockHeight);
    hold(t.BandWidth, r.BandWidth);
    hold(t.Smoothing, r.Smoothing);
    holdEnumeration(t.PassSetting, lvtypes::PassSettingType);
    holdEnumeration(t.Direction, lvtypes::EffectDirection);
}

void holdCaption(TSlideCaption& c, const TFileRanges& r) {
    hold(c.CaptionBorderWidth, r.CaptionBorderWidth);
    hold(c.Justification, r.Justification);
    hold(c.HorzPosition, r.HorzPosition);
    hold(c.VertPosition, r.VertPosition);
    hold(c.Font.Size, r.FontSize);
    holdSet(c.Font.Style, lvtypes::FontStyleSet);
}

void holdSound(TSlideSound& s, const TFileRanges& r) {
    hold(s.Volume, r.Volume);
    hold(s.FadeTime, r.FadeTime);
    hold(s.StartPoint, r.StartPoint);
    hold(s.StopPoint, r.StopPoint);
    holdEnumeration(s.FadeOption, lvtypes::FadeOption);
}

void holdStyleSheet(TStyleSheet& sheet, const TFileRanges& r) {
    holdBackground(sheet.Background);
    holdTransition(sheet.Transition, r);
    holdCaption(sheet.DefaultCaption, r);
    for (TSlideCaption& c : sheet.PresetCaptions)
        holdCaption(c, r);
    hold(sheet.DurationKind, r.DurationKind);
    hold(sheet.DurationTime, r.DurationTime);
    hold(sheet.ImageBorderWidth, r.ImageBorderWidth);
}

void holdSlide(TSlide& s, const TFileRanges& r) {
    holdBackground(s.Background);
    holdTransition(s.Transition, r);
    holdEnumeration(s.Duration, lvtypes::SlideDurationType);
    holdEnumeration(s.Rotation, lvtypes::Rotation);
    hold(s.BorderWidth, r.BorderWidth);
    hold(s.Additional_Time, r.AdditionalTime);
    holdSound(s.TrackA, r);
    holdSound(s.TrackB, r);
    holdSet(s.Schedule.DayMask, lvtypes::DayOfWeekSet);
    for (auto& c : s.Captions)
        holdCaption(*c, r);
}

} // namespace

void HoldStyleSheetToRanges(TStyleSheet& sheet) {
    holdStyleSheet(sheet, fileRanges());
}

void HoldSlideToRanges(TSlide& slide) {
    holdSlide(slide, fileRanges());
}

QSize HeldDesignSize(QSize size) {
    return heldDesignSize(size, fileRanges());
}

} // namespace showfile
