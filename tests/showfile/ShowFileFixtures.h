#pragma once

// A show-file writer of the tests' own, written from the format's field lists and independent
// of the program's writer: fixtures for every version are made with it, so a reader that
// agrees with the program's writer on a wrong layout is still caught.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>

#include <cstdint>

namespace fixture {

// Little-endian appends and the streaming string values (tags 0, 1, 6 and 12).
class Bytes {
public:
    QByteArray data;

    Bytes& u8(int v);
    Bytes& u16(int v);
    Bytes& i32(std::int64_t v);
    Bytes& f64(double v);
    Bytes& raw(const QByteArray& bytes);
    Bytes& zeros(int count);
    // A string value: tag 6 with a length byte up to 255 bytes, else tag 12 with four.
    Bytes& str(const QByteArray& bytes);
    Bytes& oneList(const QByteArray& bytes);
    Bytes& list(const QList<QByteArray>& items);
    // A length byte and the characters in a fixed field of fieldSize bytes.
    Bytes& fixedShort(const QByteArray& bytes, int fieldSize);
    // Sets the byte at offset (for fields written after the fact).
    void patch32(int offset, std::uint32_t v);
};

// The feature mask of a version string, as the format's table gives it.
std::uint16_t maskOf(const char* version);

// The 43-byte header: the version as a short string in 41 bytes, the loop flag, the portable flag.
QByteArray header(const char* version, bool loop, bool portable);

// A 24-bit bottom-up Windows bitmap file image filled with one colour.
QByteArray bitmapFile(QSize size, QColor colour);

// Geometry fields in the form a version stores them: 32-bit twips, 16-bit twips or 16-bit
// pixels. Twips at 96 dots per inch: 15 per pixel, vertical values negated.
void geometry(Bytes& b, std::uint16_t mask, int pixels, bool vertical);

} // namespace fixture
