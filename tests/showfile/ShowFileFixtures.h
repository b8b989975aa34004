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

// One fixed 1,116-byte slide record of the old layout, its thumbnail and caption lines.
struct OldSlide {
    QByteArray folder, name;
    int kind;
    int colour;
    int height, width, top, left;
    bool center;
    int captionFlag;
    int transitionCode, blockSize;
    bool playSound;
    QByteArray soundFolder, soundName;
    int duration, seconds;
    QSize thumbnail; // empty: none
    QList<QByteArray> lines;
};
void oldSlide(Bytes& b, std::uint16_t mask, const OldSlide& s);

// A show of the given version with a value in every part that version holds: the newer layout
// (style sheet and slide records, from "Lumenvale 6.0" on) with a captioned picture slide and a
// blank one; the old layout (fixed slide records) with three slides. The version tests read
// them back field by field; the fuzzer starts from them.
QByteArray newLayoutShow(const char* version);
QByteArray oldLayoutShow(const char* version);
// The versions of each layout the reader accepts, oldest first.
QList<const char*> newLayoutVersions();
QList<const char*> oldLayoutVersions();

} // namespace fixture
