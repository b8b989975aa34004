#pragma once

// The records a show file is made of, shared by the reader and the writer. Which fields a
// record holds depends on the file's feature mask (see ShowFileMask); the writer always writes
// the newest form.

#include "showfile/ShowFile.h"
#include "showfile/ShowFileReader.h"
#include "showfile/ShowFileWriter.h"

#include <cstdint>

class TBackground;
class TSchedule;
class TSlide;
class TSlideCaption;
class TSlideSound;
class TTransition;

namespace showfile {

// The feature bits of a version's mask: what each version added to the one before it.
enum FeatureBit : std::uint16_t {
    kZoomData = 0x001,            // 8.4: zoom target and origin
    kImageBorder = 0x002,         // 8.3: the style sheet's image border
    kGeometry32 = 0x004,          // 8.2: 32-bit geometry, picture border
    kTwips = 0x008,               // 8.1: geometry in twips
    kCaptionFlags = 0x010,        // 8.0: thumbnail size, caption count and flags, crops, sound points
    kTracks = 0x020,              // 7.0: keep-cursor flag, two tracks and schedule, transition extras,
                                  //      caption position modes, preset captions, random set
    kStyleSheet = 0x040,          // 6.0: style sheet, new slide record
    kOldRecordPad = 0x080,        // 5.2: one byte after each old slide record
    kDesignSize = 0x100,          // 5.0
    kReservedAfterHeader = 0x200, // 4.0: five reserved bytes
};

inline constexpr std::uint16_t kNewestMask = 0xFFF;
inline constexpr int kHeaderSize = 43;
inline constexpr int kVersionFieldSize = 41;

// Geometry of a caption or a placement as stored: 32-bit twips (kGeometry32), 16-bit twips
// (kTwips) or 16-bit pixels.
bool GeometryIsTwips(std::uint16_t mask);

void ReadBackground(TShowFileReader& in, TBackground& background);
void WriteBackground(TShowFileWriter& out, const TBackground& background);

// A transition number above the catalogue other than the random pick reads as the last row.
void ReadTransition(TShowFileReader& in, TTransition& transition, std::uint16_t mask);
void WriteTransition(TShowFileWriter& out, const TTransition& transition);

// A caption record. Its geometry lands in the twips fields when the file stores twips, else in
// the pixel fields. slide: the slide the caption belongs to (null for the style sheet's), whose
// style-sheet options older files give the caption as its own flags.
void ReadCaption(TShowFileReader& in, TSlideCaption& caption, std::uint16_t mask, const TSlide* slide);
// Writes the caption with the given twips geometry (the writer always writes 32-bit twips).
void WriteCaption(TShowFileWriter& out, const TSlideCaption& caption, std::int32_t topTwips,
                  std::int32_t leftTwips, std::int32_t widthTwips);

// A sound record (files with kTracks only).
void ReadSound(TShowFileReader& in, TSlideSound& sound, std::uint16_t mask);
void WriteSound(TShowFileWriter& out, const TSlideSound& sound);

// A schedule record (files with kTracks only).
void ReadSchedule(TShowFileReader& in, TSchedule& schedule);
void WriteSchedule(TShowFileWriter& out, const TSchedule& schedule);

} // namespace showfile
