/*
 * Builds show-file byte images for the reader tests by appending little-endian fields to one
 * growing QByteArray inside Bytes. maskOf turns a version string into a feature mask, and every
 * optional field is written only when its mask bit is set. header, geometry and bitmapFile are the
 * shared pieces. newLayoutShow and oldLayoutShow use them to write a complete show: the header
 * first, then the show settings, then the slide records in file order. Nothing is stored between
 * calls, so each builder call starts an empty image.
 */
#include "ShowFileFixtures.h"

#include <QtGlobal>

#include <cstring>

namespace fixture {

// Keeps only the low eight bits, so u8(0x3C1) appends 0xC1.
Bytes& Bytes::u8(int v) {
    data.append(static_cast<char>(v & 0xFF));
    return *this;
}

// Low byte first: u16(0x1234) appends 0x34 then 0x12.
Bytes& Bytes::u16(int v) {
    return u8(v).u8(v >> 8);
}

Bytes& Bytes::i32(std::int64_t v) {
    // Casting to 32 bits stores negatives in two's complement, so i32(-9000) appends D8 DC FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    return u8(static_cast<int>(u))
        .u8(static_cast<int>(u >> 8))
        .u8(static_cast<int>(u >> 16))
        .u8(static_cast<int>(u >> 24));
}

// The shifts put the IEEE bits in little-endian order whatever the host's byte order is.
Bytes& Bytes::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        u8(static_cast<int>(bits >> (8 * i)));
    return *this;
}

Bytes& Bytes::raw(const QByteArray& bytes) {
    data.append(bytes);
    return *this;
}

Bytes& Bytes::zeros(int count) {
    data.append(count, '\0');
    return *this;
}

// "Hello" becomes 06 05 followed by the five characters. A 300-byte string becomes 0C, then 2C 01
// 00 00, then the bytes. An empty string is just 06 00.
Bytes& Bytes::str(const QByteArray& bytes) {
    if (bytes.size() <= 255)
        u8(6).u8(static_cast<int>(bytes.size()));
    else
        u8(12).i32(bytes.size());
    return raw(bytes);
}

// A list holding one string between tag 1 and tag 0. oneList("") still writes 01 06 00 00.
Bytes& Bytes::oneList(const QByteArray& bytes) {
    return u8(1).str(bytes).u8(0);
}

// With no items this gives 01 00, which is the empty caption list that oldLayoutShow's third slide
// writes.
Bytes& Bytes::list(const QList<QByteArray>& items) {
    u8(1);
    for (const QByteArray& item : items)
        str(item);
    return u8(0);
}

// The field is exactly fieldSize bytes when the text fits in fieldSize - 1. For example, "Courier
// New" in 34 bytes is 1 length byte, 11 characters and 22 zeros.
Bytes& Bytes::fixedShort(const QByteArray& bytes, int fieldSize) {
    u8(static_cast<int>(bytes.size())).raw(bytes);
    return zeros(fieldSize - 1 - static_cast<int>(bytes.size()));
}

// Overwrites four bytes starting at offset, low byte first. It does not append, so the bytes must
// already exist.
void Bytes::patch32(int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>(v >> (8 * i));
}

// A string not in the table returns 0, so every has() test fails and the builders write only the
// fields that no bit controls.
std::uint16_t maskOf(const char* version) {
    const struct {
        const char* text;
        std::uint16_t mask;
    } table[] = {
        {"Orvanel Slideshow 2.0", 0x800}, {"Orvanel Slideshow 3.0", 0xC00}, {"Lumenvale 4.0", 0xE00},
        {"Lumenvale 5.0", 0xF00},         {"Lumenvale 5.2", 0xF80},         {"Lumenvale 6.0", 0xFC0},
        {"Lumenvale 7.0", 0xFE0},         {"Lumenvale 8.0", 0xFF0},         {"Lumenvale 8.1", 0xFF8},
        {"Lumenvale 8.2", 0xFFC},         {"Lumenvale 8.3", 0xFFE},         {"Lumenvale 8.4", 0xFFF}};
    for (const auto& row : table)
        if (std::strcmp(row.text, version) == 0)
            return row.mask;
    return 0;
}

// 41 + 1 + 1 = 43 bytes.
QByteArray header(const char* version, bool loop, bool portable) {
    Bytes b;
    b.fixedShort(QByteArray(version), 41);
    b.u8(loop ? 1 : 0).u8(portable ? 1 : 0);
    return b.data;
}

QByteArray bitmapFile(QSize size, QColor colour) {
    // Rows are padded to a multiple of four bytes: width 90 gives 270 bytes, rounded up to 272,
    // while width 60 gives 180, which needs no padding.
    const int rowBytes = (size.width() * 3 + 3) / 4 * 4;
    Bytes b;
    // A 14-byte file header: the magic, the total size, a zero reserved word and the pixel offset
    // 54 (14 + 40).
    b.u8('B').u8('M').i32(54 + rowBytes * size.height()).i32(0).i32(54);
    // A 40-byte info header. The positive height makes the image bottom-up, with one plane, 24
    // bits, no compression and the pixel data size.
    b.i32(40).i32(size.width()).i32(size.height()).u16(1).u16(24).i32(0).i32(rowBytes * size.height());
    // Resolution and colour-count fields, all left at zero.
    b.i32(0).i32(0).i32(0).i32(0);
    // Every row has the same colour, so the bottom-up row order does not change the bytes. Each
    // pixel is stored blue, green, red.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            b.u8(colour.blue()).u8(colour.green()).u8(colour.red());
        b.zeros(rowBytes - size.width() * 3);
    }
    return b.data;
}

void geometry(Bytes& b, std::uint16_t mask, int pixels, bool vertical) {
    // Vertical 300 pixels becomes -4500 twips. Written as 16 bits that is 6C EE.
    const int twips = (vertical ? -pixels : pixels) * 15;
    // The 32-bit form is checked first, so a mask with both 0x004 and 0x008 writes i32.
    if (mask & 0x004)
        b.i32(twips);
    else if (mask & 0x008)
        b.u16(twips);
    else
        b.u16(pixels);
}

namespace {

bool has(std::uint16_t mask, std::uint16_t bit) {
    return (mask & bit) != 0;
}

// ---- the newer layout (style sheet and new slide records) ----

void background(Bytes& b, int colour, int brush, const QByteArray& texture, bool use, bool tiled) {
    // The bools go through u8 as 1 or 0.
    b.i32(colour).u8(brush).oneList(texture).u8(use).u8(tiled);
}

// Transition record: the fields in order; the extras only with 0x020.
void transition(Bytes& b, std::uint16_t mask, int number) {
    // Constant values for every field except the first byte, so the tests can compare each field
    // with a known value.
    b.u8(number).i32(1234).u8(0).u8(1).i32(0x445566).u8(0).u8(1).u16(40).u16(30);
    b.u8(1).u8(1).u8(3).u8(1).u8(0).i32(77);
    if (has(mask, 0x020))
        b.u8(1).u8(2).u8(1).u8(0).u8(1);
}

struct CaptionValues {
    int top, left, width;
    QList<QByteArray> lines;
};

void caption(Bytes& b, std::uint16_t mask, const CaptionValues& c) {
    // Top is the only vertical value, so only top is negated when the mask asks for twips.
    fixture::geometry(b, mask, c.top, true);
    fixture::geometry(b, mask, c.left, false);
    fixture::geometry(b, mask, c.width, false);
    b.oneList("Arial").i32(14).i32(0x0000FF).u8(5);
    b.i32(0x00FF00).u8(1);
    b.u16(2).i32(0x123456);
    b.list(c.lines);
    // The byte written here does not depend on the mask. Only the two bytes after it vary by
    // version.
    b.u8(2);
    if (has(mask, 0x020))
        b.u8(3).u8(2);
    else
        b.u8(7).u8(0); // older files: non-zero means centred
    b.u8(7);
    if (has(mask, 0x010))
        b.u8(0x3C).u8(0).u8(1).u8(1);
}

void sound(Bytes& b, std::uint16_t mask, bool play, const QByteArray& path, int fade) {
    // The play flag is a bool and is written as a single 1 or 0 byte.
    b.u8(play).oneList(path).u8(fade).i32(500).u16(200).u8(1);
    if (has(mask, 0x010))
        b.i32(100).i32(9000);
}

} // namespace

// The show-level fields come first, then the style sheet, then exactly two slide records. The same
// mask that builds the image decides every optional field, so the output differs from version to
// version.
QByteArray newLayoutShow(const char* version) {
    const std::uint16_t mask = fixture::maskOf(version);
    Bytes b;
    b.raw(fixture::header(version, true, false));
    if (has(mask, 0x010))
        b.u8(90);
    b.zeros(5);
    // With 0x008 the show size is stored in twips with the height negated, as geometry does: 12000
    // and -9000.
    if (has(mask, 0x008))
        b.i32(800 * 15).i32(-600 * 15);
    else
        b.i32(800).i32(600);
    if (has(mask, 0x020))
        b.u8(1);

    // Style sheet.
    background(b, 0x112233, 6, "/textures/paper.bmp", true, false);
    transition(b, mask, 12);
    caption(b, mask, {10, 20, 300, {"Hello", "world"}});
    b.u8(3).i32(4321);
    if (has(mask, 0x020)) {
        caption(b, mask, {1, 2, 3, {"P1"}});
        caption(b, mask, {4, 5, 6, {"P2"}});
        caption(b, mask, {7, 8, 9, {"P3"}});
        b.u8(4).u8(5).u8(171).u8(9).u8(250);
    }
    if (has(mask, 0x002))
        b.u8(3).i32(0x0A0B0C);

    // Slide 1: a picture with captions, sounds, crops, border and zoom data where the version
    // has them.
    background(b, 0x010203, 0, "", false, true);
    b.u8(0);
    transition(b, mask, 200);
    b.u8(3).i32(6000);
    b.oneList("/pics/").oneList("Sunset.JPG");
    fixture::geometry(b, mask, 300, true);
    fixture::geometry(b, mask, 400, false);
    fixture::geometry(b, mask, 150, true);
    fixture::geometry(b, mask, 200, false);
    // The count byte must match the number of caption records that follow it.
    if (has(mask, 0x010)) {
        b.u8(2);
        caption(b, mask, {30, 40, 250, {"First"}});
        caption(b, mask, {50, 60, 270, {"Second"}});
    } else {
        b.u8(1);
        caption(b, mask, {30, 40, 250, {"First"}});
    }
    if (has(mask, 0x020)) {
        sound(b, mask, true, "/snd/a.mp3", 1);
        sound(b, mask, false, "/snd/b.wav", 2);
        b.f64(40000.5).f64(50000.25).f64(0.25).f64(0.75).u8(0x3E);
    } else {
        b.u8(1).oneList(" /snd/ ").oneList(" old.wav ").u8(1);
    }
    b.u8(1);
    if (!has(mask, 0x020))
        b.u8(0xEE); // skipped
    b.u8(1).u8(2).u8(0x41);
    // 90×90 gives 54 + 272 × 90 = 24534 bytes, and 60×60 gives 54 + 180 × 60 = 10854 bytes. The
    // i32 before the image holds its length.
    const QByteArray thumbnail = fixture::bitmapFile(
        QSize(has(mask, 0x010) ? 90 : 60, has(mask, 0x010) ? 90 : 60), QColor(10, 200, 30));
    b.i32(thumbnail.size()).raw(thumbnail);
    if (has(mask, 0x010)) {
        // Two groups of four i32. The second group is stored in twips with negated vertical values
        // when 0x008 is set.
        b.i32(1).i32(2).i32(30).i32(40);
        if (has(mask, 0x008))
            b.i32(10 * 15).i32(-20 * 15).i32(300 * 15).i32(-400 * 15);
        else
            b.i32(10).i32(20).i32(300).i32(400);
        b.u8(1).u8(0);
    }
    if (has(mask, 0x004))
        b.u8(4).i32(0x778899);
    if (has(mask, 0x001))
        b.i32(120 * 15).i32(30 * 15).i32(-40 * 15);

    // Slide 2: blank, no caption, no thumbnail, a random transition.
    background(b, 0, 1, "", false, true);
    b.u8(1);
    transition(b, mask, 255);
    b.u8(4).i32(2500);
    b.oneList("").oneList("");
    // Four zero geometry values fill the same fields as slide 1's four picture values.
    for (int i = 0; i < 4; ++i)
        fixture::geometry(b, mask, 0, false);
    if (has(mask, 0x010)) {
        b.u8(0);
    } else {
        b.u8(0);
        caption(b, mask, {0, 0, 0, {}}); // read and dropped: no text
    }
    if (has(mask, 0x020)) {
        sound(b, mask, false, "", 0);
        sound(b, mask, false, "/snd/folder/", 0); // no file name: no sound
        b.f64(1).f64(2).f64(0).f64(0.5).u8(0x7F);
    } else {
        b.u8(0).oneList("").oneList("").u8(0);
    }
    b.u8(0);
    if (!has(mask, 0x020))
        b.u8(0);
    b.u8(0).u8(0).u8(0);
    // A zero length means no bitmap follows.
    b.i32(0);
    if (has(mask, 0x010))
        b.zeros(34);
    if (has(mask, 0x004))
        b.zeros(5);
    if (has(mask, 0x001))
        b.i32(-15).i32(0).i32(0);
    return b.data;
}

// ---- the old layout (fixed 1,116-byte slide records) ----

void oldSlide(Bytes& b, std::uint16_t mask, const OldSlide& s) {
    // The assert checks the record against this start offset: 512 + 4 + 4 + 8 + 8 + 34 + 12 + 10 +
    // 4 + 513 + 9 = 1116. Q_ASSERT is compiled out in release builds.
    const qsizetype start = b.data.size();
    b.fixedShort(s.folder, 256).fixedShort(s.name, 256);
    b.u8(s.kind).zeros(3);
    b.i32(s.colour);
    b.u16(s.height).u16(s.width).u16(s.top).u16(s.left);
    b.u8(s.center).u8(s.captionFlag).zeros(2).zeros(4);
    b.fixedShort("Courier New", 34).u16(12).i32(0x0000AA).u8(2).zeros(3);
    b.i32(0xCCDDEE).u16(5).u16(6).u16(200);
    b.u8(s.transitionCode).zeros(1).u16(s.blockSize);
    b.u8(s.playSound).fixedShort(s.soundFolder, 256).fixedShort(s.soundName, 256);
    // The last i32 is 1 only when a thumbnail is requested, and only then does the bitmap follow
    // the record.
    b.u8(s.duration).u16(s.seconds).zeros(2).i32(s.thumbnail.isEmpty() ? 0 : 1);
    Q_ASSERT(b.data.size() - start == 1116);
    if (has(mask, 0x080))
        b.u8(0x55);
    if (!s.thumbnail.isEmpty()) {
        // 40×30 gives rows of 120 bytes, so the image is 54 + 3600 = 3654 bytes.
        const QByteArray bmp = fixture::bitmapFile(s.thumbnail, QColor(200, 0, 0));
        b.i32(bmp.size()).raw(bmp);
    }
    b.list(s.lines);
}

QByteArray oldLayoutShow(const char* version) {
    const std::uint16_t mask = fixture::maskOf(version);
    Bytes b;
    b.raw(fixture::header(version, false, false));
    // The same five zero bytes that newLayoutShow writes unconditionally after the header.
    if (has(mask, 0x200))
        b.zeros(5);
    // Unlike the newer layout, the size here is always stored in pixels.
    if (has(mask, 0x100))
        b.i32(800).i32(600);
    oldSlide(b, mask,
             {"/old/",
              "Pic.bmp",
              0,
              0x00AABB,
              120,
              160,
              10,
              20,
              true,
              1,
              34,
              40,
              true,
              " /snd/ ",
              " x.wav ",
              1,
              2,
              QSize(40, 30),
              {"Old caption"}});
    // Seconds of -1 is stored by u16 as FF FF.
    oldSlide(b, mask,
             {"/old/",
              "b.jpg",
              3,
              0,
              10,
              10,
              0,
              0,
              false,
              0,
              19,
              0,
              false,
              "",
              "",
              0,
              -1,
              QSize(),
              {"not shown"}});
    // An empty folder and name, and an empty caption list, which is written as 01 00.
    oldSlide(b, mask, {"", "", 200, 0, 0, 0, 0, 0, true, 1, 50, 0, false, "", "", 2, 0, QSize(), {}});
    return b.data;
}

QList<const char*> newLayoutVersions() {
    return {"Lumenvale 6.0", "Lumenvale 7.0", "Lumenvale 8.0", "Lumenvale 8.1",
            "Lumenvale 8.2", "Lumenvale 8.3", "Lumenvale 8.4"};
}

QList<const char*> oldLayoutVersions() {
    return {"Orvanel Slideshow 2.0", "Orvanel Slideshow 3.0", "Lumenvale 4.0", "Lumenvale 5.0",
            "Lumenvale 5.2"};
}

} // namespace fixture
