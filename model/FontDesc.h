#pragma once

#include "model/ModelTypes.h"

#include <QFont>
#include <QString>

#include <cstdint>

// A caption's font as the show model keeps it: the family the user chose (never the substitute
// the system picked for it), size in points, colour and style. A plain value, so that slides can
// be copied and styled on any thread; drawing code turns it into a QFont.
enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TByteSet<TFontStyle>;

struct TFontDesc {
    QString Name = QStringLiteral("Times New Roman");
    std::int32_t Size = 10; // points
    TColor Color = clBlack;
    TFontStyles Style;

    friend bool operator==(const TFontDesc&, const TFontDesc&) = default;
};

// The QFont to measure and draw with.
QFont ToQFont(const TFontDesc& font);
