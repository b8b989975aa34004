#pragma once

// Font files made at test time: variants of an installed TrueType font with another family name
// and other embedding flags, and a small Type 1 font (an outline font that is not TrueType).

#include <QString>

#include <cstdint>

namespace lvtest {

// Copies the installed Liberation Sans regular face to dir under a new family name of exactly
// 15 characters, with the OS/2 embedding flags set to fsType. Returns the file's path, or an
// empty string when the source font is missing or not as expected.
QString makeTrueTypeVariant(const QString& dir, const QString& family, std::uint16_t fsType);

// Writes a Type 1 font (printable form) whose family is the given name, with the glyph "A".
QString makeType1Font(const QString& dir, const QString& family);

} // namespace lvtest
