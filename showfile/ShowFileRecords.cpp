/*
 * Reads and writes the show file's fixed records field by field, and each Write function emits the
 * same order as its Read. Reads take the file's mask and read only the fields its bits mark as
 * present (kGeometry32, kTwips, kTracks, kCaptionFlags); fields a mask leaves out keep whatever
 * the target already held, while every Write emits the fullest layout. Enumeration bytes are cast
 * as stored, with no range check here.
 */
#include "showfile/ShowFileRecords.h"

#include "model/Background.h"
#include "model/Schedule.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideSound.h"
#include "model/TransitionUnit.h"

namespace showfile {

// True for either twips layout, 32-bit or 16-bit; false means the caption geometry was stored in
// the older CaptionTop, CaptionLeft and CaptionWidth fields.
bool GeometryIsTwips(std::uint16_t mask) {
    return (mask & (kGeometry32 | kTwips)) != 0;
}

void ReadBackground(TShowFileReader& in, TBackground& background) {
    background.Color = in.I32();
    background.Brush_Style = static_cast<TBrushStyle>(in.U8());
    background.Texture = in.OneStringList();
    background.Use_Texture = in.Bool();
    background.Texture_Tiled = in.Bool();
}

void WriteBackground(TShowFileWriter& out, const TBackground& background) {
    out.I32(background.Color);
    out.U8(background.Brush_Style);
    out.OneStringList(background.Texture);
    out.Bool(background.Use_Texture);
    out.Bool(background.Texture_Tiled);
}

// A number past the last row, other than the random one, becomes the last row: with
// TransitionRowCount rows, any byte from TransitionRowCount up reads as TransitionRowCount - 1.
void ReadTransition(TShowFileReader& in, TTransition& t, std::uint16_t mask) {
    t.TransitionNumber = in.U8();
    if (t.TransitionNumber >= TransitionRowCount && t.TransitionNumber != RandomTransitionNumber)
        t.TransitionNumber = TransitionRowCount - 1;
    t.Milliseconds = in.I32();
    t.Pass2DistributedTime = in.Bool();
    t.Pass2Reversed = in.Bool();
    t.Pass2SolidColor = in.I32();
    t.Pass2UseSolidColor = in.Bool();
    t.PassSetting = static_cast<TTEPassSettingType>(in.U8());
    t.BlockHeight = in.U16();
    t.BlockWidth = in.U16();
    t.Puzzle = in.Bool();
    t.Reversed = in.Bool();
    t.Direction = static_cast<TTEEffectDirection>(in.U8());
    t.ElasticDst = in.Bool();
    t.ElasticSrc = in.Bool();
    t.BandWidth = in.I32();
    // Dual through SlideOut exist only in files with kTracks; older files leave them as t held
    // them.
    if (mask & kTracks) {
        t.Dual = in.Bool();
        t.Smoothing = in.U8();
        t.Unroll = in.Bool();
        t.ThreeD = in.Bool();
        t.SlideOut = in.Bool();
    }
}

// Always writes the kTracks fields, so the bytes follow ReadTransition's order with kTracks set.
void WriteTransition(TShowFileWriter& out, const TTransition& t) {
    out.U8(t.TransitionNumber);
    out.I32(t.Milliseconds);
    out.Bool(t.Pass2DistributedTime);
    out.Bool(t.Pass2Reversed);
    out.I32(t.Pass2SolidColor);
    out.Bool(t.Pass2UseSolidColor);
    out.U8(t.PassSetting);
    out.U16(t.BlockHeight);
    out.U16(t.BlockWidth);
    out.Bool(t.Puzzle);
    out.Bool(t.Reversed);
    out.U8(t.Direction);
    out.Bool(t.ElasticDst);
    out.Bool(t.ElasticSrc);
    out.I32(t.BandWidth);
    out.Bool(t.Dual);
    out.U8(t.Smoothing);
    out.Bool(t.Unroll);
    out.Bool(t.ThreeD);
    out.Bool(t.SlideOut);
}

void ReadCaption(TShowFileReader& in, TSlideCaption& c, std::uint16_t mask, const TSlide* slide) {
    // kGeometry32 is tested first, so a mask with both twips bits reads 32-bit values.
    if (mask & kGeometry32) {
        c.CaptionTopTwips = in.I32();
        c.CaptionLeftTwips = in.I32();
        c.CaptionWidthTwips = in.I32();
    } else if (mask & kTwips) {
        c.CaptionTopTwips = in.I16();
        c.CaptionLeftTwips = in.I16();
        c.CaptionWidthTwips = in.I16();
    } else {
        c.CaptionTop = in.I16();
        c.CaptionLeft = in.I16();
        c.CaptionWidth = in.I16();
    }
    c.Font.Name = in.OneStringList();
    c.Font.Size = in.I32();
    c.Font.Color = in.I32();
    c.Font.Style = TFontStyles(in.U8());
    c.BackColor = in.I32();
    c.Transparent = in.Bool();
    c.CaptionBorderWidth = in.I16();
    c.CaptionBorderColor = in.I32();
    c.Lines = in.StringList();
    c.Justification = in.U8();
    if (mask & kTracks) {
        c.HorzPosition = in.U8();
        c.VertPosition = in.U8();
    } else {
        // Older files kept a "centred" flag per direction.
        c.HorzPosition = in.U8() != 0 ? 1 : 0;
        c.VertPosition = in.U8() != 0 ? 1 : 0;
    }
    c.FontExtra = in.U8();
    // Without kCaptionFlags the own-style flags come from the slide when one is passed; with a
    // null slide they, Visible, SingleLine and CropToCaption keep their prior values.
    if (mask & kCaptionFlags) {
        c.OwnStyleFlags = SStyleSheetOptions(in.U8());
        c.Visible = in.Bool();
        c.SingleLine = in.Bool();
        c.CropToCaption = in.Bool();
    } else if (slide) {
        c.OwnStyleFlags = slide->Style_Sheet_Options;
    }
}

// The geometry comes in as twips from the caller and is always written as 32-bit values, and every
// optional field is written, matching ReadCaption with kGeometry32, kTracks and kCaptionFlags set.
void WriteCaption(TShowFileWriter& out, const TSlideCaption& c, std::int32_t topTwips, std::int32_t leftTwips,
                  std::int32_t widthTwips) {
    out.I32(topTwips);
    out.I32(leftTwips);
    out.I32(widthTwips);
    out.OneStringList(c.Font.Name);
    out.I32(c.Font.Size);
    out.I32(c.Font.Color);
    out.U8(c.Font.Style.Bits());
    out.I32(c.BackColor);
    out.Bool(c.Transparent);
    out.I16(c.CaptionBorderWidth);
    out.I32(c.CaptionBorderColor);
    out.StringList(c.Lines);
    out.U8(c.Justification);
    out.U8(c.HorzPosition);
    out.U8(c.VertPosition);
    out.U8(c.FontExtra);
    out.U8(c.OwnStyleFlags.Bits());
    out.Bool(c.Visible);
    out.Bool(c.SingleLine);
    out.Bool(c.CropToCaption);
}

void ReadSound(TShowFileReader& in, TSlideSound& s, std::uint16_t mask) {
    s.Play_Sound = in.Bool();
    s.FileName = in.OneStringList();
    s.FadeOption = static_cast<TFadeOption>(in.U8());
    s.FadeTime = in.I32();
    s.Volume = in.U16();
    s.Loop = in.Bool();
    // The sound's start and stop points are gated on kCaptionFlags, the same bit as the caption
    // flags; without it they keep their prior values.
    if (mask & kCaptionFlags) {
        s.StartPoint = in.I32();
        s.StopPoint = in.I32();
    }
}

void WriteSound(TShowFileWriter& out, const TSlideSound& s) {
    out.Bool(s.Play_Sound);
    out.OneStringList(s.FileName);
    out.U8(s.FadeOption);
    out.I32(s.FadeTime);
    out.U16(s.Volume);
    out.Bool(s.Loop);
    out.I32(s.StartPoint);
    out.I32(s.StopPoint);
}

// Four 8-byte moments and a day-mask byte, 33 bytes in all.
void ReadSchedule(TShowFileReader& in, TSchedule& s) {
    s.StartMoment = in.F64();
    s.EndMoment = in.F64();
    s.DlyStartTime = in.F64();
    s.DlyEndTime = in.F64();
    s.DayMask = SDayOfWeek(in.U8());
}

void WriteSchedule(TShowFileWriter& out, const TSchedule& s) {
    out.F64(s.StartMoment);
    out.F64(s.EndMoment);
    out.F64(s.DlyStartTime);
    out.F64(s.DlyEndTime);
    out.U8(s.DayMask.Bits());
}

} // namespace showfile
