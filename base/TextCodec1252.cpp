/*
 * Converts between Unicode and Windows-1252 through one table for bytes 0x80 to 0x9F; every other
 * byte is the character of the same number. Writing and reading share hasHighByte and IsValidUtf8,
 * so text goes out as UTF-8 exactly when reading would take its bytes for UTF-8.
 */
#include "base/TextCodec1252.h"

#include <array>

namespace {

// 0x80 .. 0x9F; every other byte is the character of the same number (Latin-1).
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

bool hasHighByte(const QByteArray& bytes) {
    for (const char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return true;
    return false;
}

} // namespace

QChar Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

int UnicodeToCp1252(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The reverse lookup scans the table. A character from 0x80 to 0x9F gets a byte only where the
    // table holds that same character; otherwise the result is -1.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == u)
            return static_cast<int>(0x80 + i);
    return -1;
}

QString DecodeCp1252(const QByteArray& bytes) {
    // Each byte gives exactly one character, so the string is sized once and filled in place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = Cp1252ToUnicode(static_cast<unsigned char>(b));
    return text;
}

bool FitsCp1252(const QString& text) {
    for (const QChar c : text)
        if (UnicodeToCp1252(c) < 0)
            return false;
    return true;
}

bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (b < 0x80)
            continue;
        int more;
        char32_t code;
        char32_t least; // the smallest code point the form may carry (no overlong forms)
        // The lead byte sets how many continuation bytes follow. 0xC3 0xA9 gives more 1, code 3,
        // then (3 << 6) | 0x29 = 0xE9. A stray continuation byte, or a lead byte of 0xF8 and
        // above, reaches the else branch.
        if ((b & 0xE0) == 0xC0) {
            more = 1, code = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, code = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, code = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut short at the end is rejected before any read past the data.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            const unsigned char c = *p++;
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        // Overlong forms are rejected here: 0xC0 0x80 decodes to 0, which is below 0x80.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

QByteArray EncodeShowText(const QString& text) {
    if (FitsCp1252(text)) {
        // FitsCp1252 has just held, so every character has its byte and the array has one byte per
        // character.
        QByteArray bytes(text.size(), Qt::Uninitialized);
        char* out = bytes.data();
        for (const QChar c : text)
            *out++ = static_cast<char>(UnicodeToCp1252(c));
        // "Ã©" in Windows-1252 is the UTF-8 form of "é": such text would come back changed, so
        // it goes out as UTF-8, which reads back as itself.
        if (!(hasHighByte(bytes) && IsValidUtf8(bytes)))
            return bytes;
    }
    // Text that does not fit the code page holds a character above 0x7F, so its UTF-8 has a high
    // byte and reads back as UTF-8.
    return text.toUtf8();
}

QString DecodeShowText(const QByteArray& bytes) {
    // Pure ASCII is valid UTF-8, but it decodes the same either way, so only the high-byte test
    // decides.
    if (hasHighByte(bytes) && IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeCp1252(bytes);
}
