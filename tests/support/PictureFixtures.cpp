/*
 * Builds test pictures and encodes them by hand into a range of file formats, byte for byte.
 * Writer appends little- or big-endian fields to one growing byte array and can patch a 32-bit
 * value afterwards, which rla uses for its line offset table. Each format function fills a Writer
 * and returns its bytes. rlaRuns and pspRuns implement the two packet schemes those formats need,
 * and pspChannel wraps one colour plane in a channel block in raw, run-length or zlib form. The
 * rest are comparison and file helpers, plus convertPicture, which saves a PNG and runs the
 * external convert program on it.
 */
#include "PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace fixtures {

namespace {

class Writer {
public:
    void u8(int v) { bytes.append(static_cast<char>(v & 0xFF)); }
    void u16le(int v) {
        u8(v);
        u8(v >> 8);
    }
    void u32le(std::uint32_t v) {
        u16le(static_cast<int>(v & 0xFFFF));
        u16le(static_cast<int>(v >> 16));
    }
    void u16be(int v) {
        u8(v >> 8);
        u8(v);
    }
    void u32be(std::uint32_t v) {
        u16be(static_cast<int>(v >> 16));
        u16be(static_cast<int>(v & 0xFFFF));
    }
    void zeros(int n) { bytes.append(n, '\0'); }
    // Pads with zeros or cuts to exactly field bytes, so fixed-width header fields keep their
    // offsets.
    void text(const char* s, int field) {
        QByteArray t(s);
        t.resize(field, '\0');
        bytes.append(t);
    }
    void raw(const QByteArray& b) { bytes.append(b); }
    // Overwrites bytes already written; at + 4 must not pass size().
    void patch32le(qsizetype at, std::uint32_t v) { qToLittleEndian(v, bytes.data() + at); }
    void patch32be(qsizetype at, std::uint32_t v) { qToBigEndian(v, bytes.data() + at); }
    qsizetype size() const { return bytes.size(); }
    QByteArray bytes;
};

// Run-length codes bytes with signed count bytes: n >= 0 repeats the next byte n + 1 times,
// n < 0 copies -n bytes (the RLA scheme).
QByteArray rlaRuns(const std::vector<std::uint8_t>& in) {
    QByteArray out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        // Repeat packets stop at 128 bytes (count 127) and literals at 128 (count -128), the
        // limits of a signed count byte.
        while (i + run < in.size() && in[i + run] == in[i] && run < 128)
            ++run;
        if (run >= 3) {
            out.append(static_cast<char>(run - 1));
            out.append(static_cast<char>(in[i]));
            i += run;
            continue;
        }
        // Runs of one or two bytes start a literal, which ends just before the next three equal
        // bytes. Example: 5,5,5,5,7,8 gives 3,5 then -2,7,8.
        std::size_t literal = 0;
        while (i + literal < in.size() && literal < 128) {
            const std::size_t j = i + literal;
            if (j + 2 < in.size() && in[j] == in[j + 1] && in[j] == in[j + 2])
                break;
            ++literal;
        }
        out.append(static_cast<char>(-static_cast<int>(literal)));
        out.append(reinterpret_cast<const char*>(in.data() + i), static_cast<qsizetype>(literal));
        i += literal;
    }
    return out;
}

// Paint Shop Pro RLE: n > 128 repeats the next byte n - 128 times, else n bytes follow.
QByteArray pspRuns(const std::vector<std::uint8_t>& in) {
    QByteArray out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 127)
            ++run;
        // Two or more equal bytes make a repeat packet of 128 + n, up to 255; a lone byte becomes
        // a one-byte literal, so literals never hold more than one byte. Example: 4,4,4,9 gives
        // 131,4 then 1,9.
        if (run >= 2) {
            out.append(static_cast<char>(128 + run));
            out.append(static_cast<char>(in[i]));
        } else {
            run = std::min<std::size_t>(in.size() - i, 1);
            out.append(static_cast<char>(run));
            out.append(static_cast<char>(in[i]));
        }
        i += run;
    }
    return out;
}

} // namespace

QImage positionCoded(int width, int height) {
    return positionCoded(QSize(width, height), 10, 15, 77);
}

// Red grows by xStep per column and green by yStep per row, so a colour shows where the pixel was.
// qRgb keeps only the low byte of each value, so with the defaults pixel (3, 2) is (30, 30, 77)
// and column 26 wraps red to 4.
QImage positionCoded(QSize size, int xStep, int yStep, int blue) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(xStep * x, yStep * y, blue));
    return image;
}

std::string hexColour(QRgb pixel) {
    // Alpha is masked off; for example 0xFF1E1E4D gives "#1e1e4d".
    return QStringLiteral("#%1").arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0')).toStdString();
}

std::string firstDifference(const QImage& actual, const QImage& expected,
                            const std::function<std::string(QRgb)>& describe) {
    if (actual.size() != expected.size())
        return QStringLiteral("sizes %1 x %2 and %3 x %4 differ")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height())
            .toStdString();
    std::string first;
    long count = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            // Alpha is ignored; only the first difference in row order is described, but every
            // difference is counted.
            const QRgb a = actual.pixel(x, y) & 0xFFFFFF, e = expected.pixel(x, y) & 0xFFFFFF;
            if (a == e)
                continue;
            if (count++ == 0)
                first = "at (" + std::to_string(x) + ", " + std::to_string(y) + "): shows " + describe(a) +
                        ", expected " + describe(e);
        }
    return count == 0 ? std::string() : first + " (" + std::to_string(count) + " pixels differ)";
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // After two minutes the child is killed and the run fails; its output goes straight to this
    // process's own channels.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QImage photoLike(int width, int height, unsigned seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    // A fixed linear congruential sequence, so one seed always gives the same picture. Each pixel
    // adds noise from -16 to 15 to a gradient with red across, green down and blue near 128.
    unsigned state = seed * 2654435761U + 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245U + 12345U;
            const int noise = static_cast<int>((state >> 16) & 31) - 16;
            row[x] = qRgb(std::clamp(255 * x / width + noise, 0, 255),
                          std::clamp(255 * y / height + noise, 0, 255), std::clamp(128 + noise, 0, 255));
        }
    }
    return picture;
}

QString convertPicture(const QImage& picture, const QString& dir, const QString& name, const QString& coder,
                       const QStringList& extra) {
    const QString source = dir + QStringLiteral("/source-") + name + QStringLiteral(".png");
    const QString target = dir + QLatin1Char('/') + name;
    if (!picture.save(source, "PNG"))
        return {};
    QStringList args{source};
    args += extra;
    // convert picks the encoder from the coder prefix, as in sgi:dir/name; the PNG source stays in
    // dir.
    args << coder + QLatin1Char(':') + target;
    return run(QStringLiteral("convert"), args) ? target : QString();
}

int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Targa: 18-byte header (id length 0, no colour map, type 2 or 10 (run-length), 24 bits,
// descriptor bit 5 set for rows top to bottom), then B, G, R pixels; run-length packets are a
// count byte (bit 7 set: one pixel repeated (count & 127) + 1 times; else count + 1 pixels).
QByteArray targa(const QImage& picture, bool runLength, bool topDown, bool withAlpha) {
    Writer w;
    w.u8(0);
    w.u8(0);
    w.u8(runLength ? 10 : 2);
    w.zeros(5);
    w.u16le(0);
    w.u16le(0);
    w.u16le(picture.width());
    w.u16le(picture.height());
    w.u8(withAlpha ? 32 : 24);
    w.u8((topDown ? 0x20 : 0x00) | (withAlpha ? 8 : 0)); // bits 0..3: alpha bits a pixel
    for (int i = 0; i < picture.height(); ++i) {
        // Without bit 5 the rows are stored bottom first, so row i is picture row height - 1 - i.
        const int y = topDown ? i : picture.height() - 1 - i;
        auto pixel = [&](int x) {
            const QRgb c = picture.pixel(x, y);
            w.u8(qBlue(c));
            w.u8(qGreen(c));
            w.u8(qRed(c));
            if (withAlpha)
                w.u8(qAlpha(c));
        };
        if (!runLength) {
            for (int x = 0; x < picture.width(); ++x)
                pixel(x);
            continue;
        }
        for (int x = 0; x < picture.width();) {
            int run = 1;
            // Whole pixels are compared, alpha included, up to the row end or 128 pixels. Example:
            // three equal pixels give 0x82 and one pixel, and a lone pixel gives a raw packet of
            // count 0.
            while (x + run < picture.width() && run < 128 && picture.pixel(x + run, y) == picture.pixel(x, y))
                ++run;
            if (run > 1) {
                w.u8(0x80 | (run - 1));
                pixel(x);
            } else {
                w.u8(0);
                pixel(x);
            }
            x += run;
        }
    }
    return w.bytes;
}

// Dr. Halo CUT: width, height, a zero word; each line is a byte count, then packets (bit 7
// set: the next byte repeated count & 127 times; else count literal bytes) and a 0 byte.
QByteArray cut(int width, int height, const std::vector<std::uint8_t>& indices) {
    Writer w;
    w.u16le(width);
    w.u16le(height);
    w.u16le(0);
    for (int y = 0; y < height; ++y) {
        QByteArray line;
        for (int x = 0; x < width;) {
            // Only literal packets are written, at most 127 bytes each, so a width of 300 gives
            // 127, 127 and 46; indices must hold width × height bytes.
            const int n = std::min(width - x, 127);
            line.append(static_cast<char>(n));
            line.append(
                reinterpret_cast<const char*>(indices.data() + static_cast<std::size_t>(y) * width + x), n);
            x += n;
        }
        line.append('\0');
        // The line's byte count includes its packets and the closing 0.
        w.u16le(static_cast<int>(line.size()));
        w.raw(line);
    }
    return w.bytes;
}

QByteArray autodeskCel(int width, int height, const std::vector<std::uint8_t>& indices,
                       const std::vector<QRgb>& vgaPalette) {
    Writer w;
    w.u16le(0x9119);
    w.u16le(width);
    w.u16le(height);
    w.u16le(0);
    w.u16le(0);
    w.u8(8);
    w.u8(0);
    w.u32le(static_cast<std::uint32_t>(width * height));
    w.zeros(16);
    // Always writes 256 entries of red, green and blue bytes, with entries past vgaPalette written
    // as black; the indices follow unpacked, one byte per pixel.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < static_cast<int>(vgaPalette.size()) ? vgaPalette[static_cast<std::size_t>(i)] : 0;
        w.u8(qRed(c));
        w.u8(qGreen(c));
        w.u8(qBlue(c));
    }
    w.raw(QByteArray(reinterpret_cast<const char*>(indices.data()), static_cast<qsizetype>(indices.size())));
    return w.bytes;
}

// Writes the header fields in order with zero-filled gaps, then the line offset table, then the
// lines.
QByteArray rla(const QImage& picture, bool withMatte) {
    const int width = picture.width(), height = picture.height();
    Writer w;
    for (int i = 0; i < 2; ++i) { // window and active window
        w.u16be(0);
        w.u16be(width - 1);
        w.u16be(0);
        w.u16be(height - 1);
    }
    w.u16be(1);                 // frame
    w.u16be(0);                 // storage type: 8-bit
    w.u16be(3);                 // colour channels
    w.u16be(withMatte ? 1 : 0); // matte channels
    w.u16be(0);                 // auxiliary channels
    w.u16be(0xFFFE);            // revision
    w.text("2.2", 16);          // gamma
    w.zeros(4 * 24 + 4);        // primaries, white point, job number
    w.text("fixture", 128);     // name
    w.zeros(128);               // description
    w.text("lumenvale tests", 64);
    w.zeros(32 + 32 + 20 + 24 + 8);
    w.text("rgb", 32);
    w.u16be(0);       // field
    w.zeros(12 + 32); // time, filter
    w.u16be(8);       // bits per channel
    w.u16be(0);
    w.u16be(withMatte ? 8 : 0);
    w.u16be(0);
    w.u16be(0);
    w.zeros(32 + 36);
    w.u32be(0); // next
    // One 32-bit offset per line is reserved here and patched as each line starts, so entry 0
    // points at the last picture row.
    const qsizetype table = w.size();
    w.zeros(4 * height);
    for (int i = 0; i < height; ++i) { // bottom line first
        const int y = height - 1 - i;
        w.patch32be(table + 4 * i, static_cast<std::uint32_t>(w.size()));
        // Channels are red, green, blue and, with a matte, alpha, each written as a byte count
        // followed by rlaRuns packets.
        for (int c = 0; c < (withMatte ? 4 : 3); ++c) {
            std::vector<std::uint8_t> channel;
            for (int x = 0; x < width; ++x) {
                const QRgb p = picture.pixel(x, y);
                const int values[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                channel.push_back(static_cast<std::uint8_t>(values[c]));
            }
            const QByteArray runs = rlaRuns(channel);
            w.u16be(static_cast<int>(runs.size()));
            w.raw(runs);
        }
    }
    return w.bytes;
}

// Writes a fixed header holding colours.size() - 1 and three maxLevel words, then three 16-bit
// words per colour, taken straight from its 8-bit channels.
QByteArray haloPalette(const std::vector<QRgb>& colours, int maxLevel) {
    Writer w;
    w.raw("AH");
    w.u16le(0xE3);
    w.u16le(0);
    w.u8(0x0A);
    w.u8(0);
    w.u16le(0);
    w.u16le(0);
    w.u16le(static_cast<int>(colours.size()) - 1);
    w.u16le(maxLevel);
    w.u16le(maxLevel);
    w.u16le(maxLevel);
    w.text("Dr. Halo", 20);
    for (QRgb c : colours) {
        // A colour's six bytes never cross a 512-byte boundary: at size 510, 2 zero bytes fill the
        // block and the colour starts at 512.
        if (w.size() % 512 + 6 > 512)
            w.zeros(static_cast<int>(512 - w.size() % 512));
        w.u16le(qRed(c));
        w.u16le(qGreen(c));
        w.u16le(qBlue(c));
    }
    return w.bytes;
}

namespace {

// Major version 3 writes the length twice; later versions write it once.
void pspBlockHeader(Writer& w, int major, int id, std::uint32_t length) {
    w.raw(QByteArray("~BK\0", 4));
    w.u16le(id);
    if (major == 3)
        w.u32le(length);
    w.u32le(length);
}

void pspBlock(Writer& w, int major, int id, const QByteArray& body) {
    pspBlockHeader(w, major, id, static_cast<std::uint32_t>(body.size()));
    w.raw(body);
}

QByteArray pspChannel(int major, int compression, const std::vector<std::uint8_t>& plane, int width,
                      int height, int bitmapType, int channelType) {
    QByteArray data;
    std::uint32_t uncompressed = static_cast<std::uint32_t>(plane.size());
    if (compression == 0) {
        // Rows padded to 4 bytes, as Paint Shop Pro stores them uncompressed.
        const int padded = (width + 3) & ~3;
        // Example: a width of 5 is stored as 8 bytes per row.
        for (int y = 0; y < height; ++y) {
            QByteArray row(reinterpret_cast<const char*>(plane.data()) + static_cast<qsizetype>(y) * width,
                           width);
            row.resize(padded, '\0');
            data.append(row);
        }
        // Only here does the stated uncompressed size differ from plane.size(), because it counts
        // the padding.
        uncompressed = static_cast<std::uint32_t>(data.size());
    } else if (compression == 1) {
        data = pspRuns(plane);
    } else {
        // compressBound leaves room for the worst case; compress returns the size actually used,
        // and data is cut to it.
        uLongf size = compressBound(static_cast<uLong>(plane.size()));
        data.resize(static_cast<qsizetype>(size));
        compress(reinterpret_cast<Bytef*>(data.data()), &size, plane.data(),
                 static_cast<uLong>(plane.size()));
        data.resize(static_cast<qsizetype>(size));
    }
    Writer body;
    if (major >= 4)
        body.u32le(16);
    body.u32le(static_cast<std::uint32_t>(data.size()));
    body.u32le(uncompressed);
    body.u16le(bitmapType);
    body.u16le(channelType);
    body.raw(data);
    Writer block;
    // Blocks nest as the header, then attributes (id 0), then one bank (3) holding a layer block
    // (4) per layer, each holding its channel blocks (5).
    pspBlock(block, major, 5, body.bytes);
    return block.bytes;
}

} // namespace

// The attributes describe the whole canvas at 24 bits per pixel, with the layer count; each
// layer's pixels are written at the layer's own size and placed by layer.at.
QByteArray psp(int width, int height, const std::vector<PspLayer>& layers, int major, int compression) {
    Writer w;
    w.text("Paint Shop Pro Image File\n\x1a", 32);
    w.u16le(major);
    w.u16le(0);
    Writer attributes;
    if (major >= 4)
        attributes.u32le(46);
    attributes.u32le(static_cast<std::uint32_t>(width));
    attributes.u32le(static_cast<std::uint32_t>(height));
    attributes.zeros(8); // resolution
    attributes.u8(1);
    attributes.u16le(compression);
    attributes.u16le(24);
    attributes.u16le(1);
    attributes.u32le(1u << 24);
    attributes.u8(0);
    attributes.u32le(static_cast<std::uint32_t>(width * height * 3));
    attributes.u32le(0);
    attributes.u16le(static_cast<int>(layers.size()));
    if (major >= 4)
        attributes.u32le(1);
    pspBlock(w, major, 0, attributes.bytes);

    Writer bank;
    for (const PspLayer& layer : layers) {
        const int lw = layer.picture.width(), lh = layer.picture.height();
        Writer body;
        const QByteArray name("Layer");
        if (major >= 4) {
            // The length counts its own 4 bytes, the 2-byte name length, the name, and the 115
            // bytes written from the layer type through the 40 zeros.
            body.u32le(static_cast<std::uint32_t>(4 + 2 + name.size() + 115));
            body.u16le(static_cast<int>(name.size()));
            body.raw(name);
        } else {
            body.text("Layer", 256);
        }
        body.u8(major == 3 ? 0 : 1); // raster layer
        // The image rectangle starts 2 left and 1 above the saved pixels.
        const int left = layer.at.x() - 2, top = layer.at.y() - 1;
        // Example: a 4 x 3 layer at (10, 20) writes 8, 19, 14, 23 and then 2, 1, 6, 4.
        for (int v : {left, top, left + lw + 2, top + lh + 1, 2, 1, 2 + lw, 1 + lh})
            body.u32le(static_cast<std::uint32_t>(v));
        body.u8(layer.opacity);
        body.u8(0);
        body.u8(layer.visible ? 1 : 0);
        body.u8(0);
        body.u8(0);
        body.zeros(32 + 3);
        body.u16le(5);
        body.zeros(40);
        if (major >= 4)
            body.u32le(8);
        body.u16le(1);
        body.u16le(3);
        // Red, green and blue only, as channel types 1 to 3; alpha is not stored.
        for (int c = 0; c < 3; ++c) {
            std::vector<std::uint8_t> plane;
            for (int y = 0; y < lh; ++y)
                for (int x = 0; x < lw; ++x) {
                    const QRgb p = layer.picture.pixel(x, y);
                    plane.push_back(static_cast<std::uint8_t>(c == 0   ? qRed(p)
                                                              : c == 1 ? qGreen(p)
                                                                       : qBlue(p)));
                }
            body.raw(pspChannel(major, compression, plane, lw, lh, 0, c + 1));
        }
        pspBlock(bank, major, 4, body.bytes);
    }
    pspBlock(w, major, 3, bank.bytes);
    return w.bytes;
}

QByteArray wmf(int width, int height, QRgb colour) {
    Writer records;
    auto record = [&](int function, std::initializer_list<int> words) {
        // A record's size is in 16-bit words: two for this size, one for the function and one per
        // parameter, so Rectangle is 3 + 4 = 7.
        records.u32le(static_cast<std::uint32_t>(3 + words.size()));
        records.u16le(function);
        for (int v : words)
            records.u16le(v);
    };
    // The colour reference holds red, green and blue in bytes from low to high, split over two
    // words.
    const int colourRef0 = qRed(colour) | qGreen(colour) << 8;
    const int colourRef1 = qBlue(colour);
    record(0x020B, {0, 0});                         // SetWindowOrg
    record(0x020C, {height, width});                // SetWindowExt
    record(0x02FC, {0, colourRef0, colourRef1, 0}); // CreateBrushIndirect (solid)
    record(0x012D, {0});                            // SelectObject 0
    record(0x02FA, {5, 0, 0, 0, 0});                // CreatePenIndirect (null pen)
    record(0x012D, {1});                            // SelectObject 1
    record(0x041B, {height, width, 0, 0});          // Rectangle (bottom, right, top, left)
    record(0x0000, {});                             // EOF
    Writer w;
    w.u32le(0x9AC6CDD7u);
    w.u16le(0);
    w.u16le(0);
    w.u16le(0);
    w.u16le(width);
    w.u16le(height);
    w.u16le(72);
    w.u32le(0);
    int checksum = 0;
    // The checksum is the XOR of the ten 16-bit words written above (20 bytes).
    for (int i = 0; i < 10; ++i)
        checksum ^= static_cast<std::uint8_t>(w.bytes[2 * i]) | static_cast<std::uint8_t>(w.bytes[2 * i + 1])
                                                                    << 8;
    w.u16le(checksum);
    w.u16le(1);      // memory metafile
    w.u16le(9);      // header words
    w.u16le(0x0300); // version
    // File size in words: the 9 header words plus the records.
    w.u32le(static_cast<std::uint32_t>(9 + records.size() / 2));
    w.u16le(2); // objects
    // CreatePenIndirect is the longest record, at 3 + 5 = 8 words.
    w.u32le(8); // largest record in words
    w.u16le(0);
    w.raw(records.bytes);
    return w.bytes;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian) {
    // The Exif data, a little TIFF file: byte-order mark, 42, the first directory at offset 8
    // with two entries (an x resolution pointing past the directory, then the orientation as one
    // SHORT held in the entry), no next directory.
    Writer tiff;
    // u16 and u32 pick the byte order once, so the same layout serves both "MM" and "II" files.
    auto u16 = [&](int v) { bigEndian ? tiff.u16be(v) : tiff.u16le(v); };
    auto u32 = [&](std::uint32_t v) { bigEndian ? tiff.u32be(v) : tiff.u32le(v); };
    tiff.raw(bigEndian ? QByteArray("MM") : QByteArray("II"));
    u16(42);
    u32(8);
    u16(2);
    u16(0x011A); // XResolution: RATIONAL at offset 38
    u16(5);
    u32(1);
    // 38 = 8 for the header + 2 for the count + 2 × 12 for the entries + 4 for the next-directory
    // offset, which is the first byte after the directory.
    u32(38);
    u16(0x0112); // Orientation
    u16(3);
    u32(1);
    // A SHORT fills the first half of the 4-byte value field; the other half is 0.
    u16(orientation);
    u16(0);
    u32(0);
    u32(72); // the resolution: 72 / 1
    u32(1);
    // The Exif identifier with its two zero bytes comes before the TIFF data.
    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff.bytes;
    Writer segment;
    segment.u16be(0xFFE1);
    // The length counts its own two bytes and the payload, but not the marker.
    segment.u16be(static_cast<int>(payload.size() + 2));
    segment.raw(payload);
    // Right after the start of image, where cameras write it.
    return jpeg.left(2) + segment.bytes + jpeg.mid(2);
}

} // namespace fixtures
