/*
 * Walks the bytes by one position: every read, copy, view and skip passes through need, which
 * checks the count against what remains before advancing, and every error passes through Fail,
 * which throws with the context and a byte offset. String values are a tag, a length and the
 * bytes, and lists frame them between a start tag and an end tag.
 */
#include "showfile/ShowFileReader.h"

#include "base/TextCodec1252.h"

#include <cstring>

namespace {

enum ValueTag : std::uint8_t { vaNull = 0, vaList = 1, vaString = 6, vaLString = 12 };

} // namespace

// The message reads, for example, "the file ends too soon in slide 3 (byte 40 of 100)"; without a
// context the " in" part is left out.
void TShowFileReader::Fail(const QString& what, qsizetype at) const {
    QString text = what;
    if (!context_.isEmpty())
        text += QStringLiteral(" in ") + context_;
    text += QStringLiteral(" (byte %1 of %2)").arg(at).arg(bytes_.size());
    throw EShowFileError(text.toStdString());
}

// A negative count fails as well as one past the end, and pos_ moves only after the check passes,
// so a failed read leaves the position where it was.
const char* TShowFileReader::need(qsizetype count) {
    if (count < 0 || count > Remaining())
        Fail(QStringLiteral("the file ends too soon"));
    const char* p = bytes_.constData() + pos_;
    pos_ += count;
    return p;
}

// The end itself (a position equal to the size) is allowed, which leaves AtEnd true.
void TShowFileReader::Seek(qsizetype position) {
    if (position < 0 || position > bytes_.size())
        Fail(QStringLiteral("a position outside the file"), position);
    pos_ = position;
}

std::uint8_t TShowFileReader::U8() {
    return static_cast<std::uint8_t>(*need(1));
}

// Low byte first: the bytes 0x34 0x12 give 0x1234.
std::uint16_t TShowFileReader::U16() {
    const auto* p = reinterpret_cast<const unsigned char*>(need(2));
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t TShowFileReader::U32() {
    const auto* p = reinterpret_cast<const unsigned char*>(need(4));
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The low four bytes come first, then the high four; memcpy copies the 64 bits into the double
// unchanged.
double TShowFileReader::F64() {
    const auto lo = static_cast<std::uint64_t>(U32());
    const auto hi = static_cast<std::uint64_t>(U32());
    const std::uint64_t bits = lo | (hi << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray TShowFileReader::Bytes(qsizetype count) {
    const char* p = need(count);
    return QByteArray(p, count);
}

QByteArray TShowFileReader::View(qsizetype count) {
    const char* p = need(count);
    return QByteArray::fromRawData(p, count);
}

void TShowFileReader::Skip(qsizetype count) {
    need(count);
}

// A long string's length is checked before Bytes, so a negative or oversized length gets its own
// message at the tag's offset; a short string's length byte (0 to 255) is left to the check in
// need.
QString TShowFileReader::stringOfTag(std::uint8_t tag, qsizetype tagAt) {
    qsizetype length;
    if (tag == vaString) {
        length = U8();
    } else if (tag == vaLString) {
        const std::int32_t stored = I32();
        if (stored < 0 || stored > Remaining())
            Fail(QStringLiteral("a text length of %1 bytes that the file cannot hold").arg(stored), tagAt);
        length = stored;
    } else {
        Fail(QStringLiteral("a value of kind %1 where a text was expected").arg(tag), tagAt);
    }
    return DecodeShowText(Bytes(length));
}

QString TShowFileReader::StringValue() {
    const qsizetype at = pos_;
    return stringOfTag(U8(), at);
}

QString TShowFileReader::OneStringList() {
    const qsizetype at = pos_;
    if (U8() != vaList)
        Fail(QStringLiteral("a missing start of list"), at);
    QString text = StringValue();
    const qsizetype endAt = pos_;
    if (U8() != vaNull)
        Fail(QStringLiteral("a missing end of list"), endAt);
    return text;
}

QStringList TShowFileReader::StringList() {
    const qsizetype at = pos_;
    if (U8() != vaList)
        Fail(QStringLiteral("a missing start of list"), at);
    QStringList list;
    for (;;) {
        const qsizetype tagAt = pos_;
        const std::uint8_t tag = U8();
        if (tag == vaNull)
            return list;
        list << stringOfTag(tag, tagAt);
    }
}

QString TShowFileReader::FixedShortString(qsizetype fieldSize) {
    const qsizetype at = pos_;
    const char* field = need(fieldSize);
    const auto length = static_cast<unsigned char>(field[0]);
    if (length >= fieldSize)
        Fail(QStringLiteral("a text of %1 characters in a field of %2 bytes").arg(length).arg(fieldSize), at);
    return DecodeShowText(QByteArray(field + 1, length));
}
