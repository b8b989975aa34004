#include "ShowFileFixtures.h"

#include <cstring>

namespace fixture {

Bytes& Bytes::u8(int v) {
    data.append(static_cast<char>(v & 0xFF));
    return *this;
}

Bytes& Bytes::u16(int v) {
    return u8(v).u8(v >> 8);
}

Bytes& Bytes::i32(std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return u8(static_cast<int>(u))
        .u8(static_cast<int>(u >> 8))
        .u8(static_cast<int>(u >> 16))
        .u8(static_cast<int>(u >> 24));
}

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

Bytes& Bytes::str(const QByteArray& bytes) {
    if (bytes.size() <= 255)
        u8(6).u8(static_cast<int>(bytes.size()));
    else
        u8(12).i32(bytes.size());
    return raw(bytes);
}

Bytes& Bytes::oneList(const QByteArray& bytes) {
    return u8(1).str(bytes).u8(0);
}

Bytes& Bytes::list(const QList<QByteArray>& items) {
    u8(1);
    for (const QByteArray& item : items)
        str(item);
    return u8(0);
}

Bytes& Bytes::fixedShort(const QByteArray& bytes, int fieldSize) {
    u8(static_cast<int>(bytes.size())).raw(bytes);
    return zeros(fieldSize - 1 - static_cast<int>(bytes.size()));
}

void Bytes::patch32(int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<char>(v >> (8 * i));
}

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

QByteArray header(const char* version, bool loop, bool portable) {
    Bytes b;
    b.fixedShort(QByteArray(version), 41);
    b.u8(loop ? 1 : 0).u8(portable ? 1 : 0);
    return b.data;
}

QByteArray bitmapFile(QSize size, QColor colour) {
    const int rowBytes = (size.width() * 3 + 3) / 4 * 4;
    Bytes b;
    b.u8('B').u8('M').i32(54 + rowBytes * size.height()).i32(0).i32(54);
    b.i32(40).i32(size.width()).i32(size.height()).u16(1).u16(24).i32(0).i32(rowBytes * size.height());
    b.i32(0).i32(0).i32(0).i32(0);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            b.u8(colour.blue()).u8(colour.green()).u8(colour.red());
        b.zeros(rowBytes - size.width() * 3);
    }
    return b.data;
}

void geometry(Bytes& b, std::uint16_t mask, int pixels, bool vertical) {
    const int twips = (vertical ? -pixels : pixels) * 15;
    if (mask & 0x004)
        b.i32(twips);
    else if (mask & 0x008)
        b.u16(twips);
    else
        b.u16(pixels);
}

} // namespace fixture
