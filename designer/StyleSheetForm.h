#pragma once

#include <QString>

class QComboBox;
class QLabel;

// The TrueType label's text for a face that can be embedded.
inline constexpr const char* kEmbeddableTrueTypeText =
    "This is a TrueType font, and can be embedded in freestanding and exported slide shows for computers "
    "that don't already have this font installed.";

// Fills a font size box's list for a face and sets its TrueType label: an outline face (and a
// face the system does not have, which a substitute outline face draws) gets the sixteen
// standard sizes, a bitmap face the sizes it exists in; the label tells whether the face is an
// embeddable TrueType font. The box's text is left to the caller.
void FillFontSizes(QComboBox* sizeBox, QLabel* trueTypeLabel, const QString& faceName);
