#pragma once

// Picture fixtures made at test time: pictures built in code, files written by ImageMagick's
// convert and ffmpeg, and small writers of our own for the kinds no tool here writes (Targa,
// because convert writes it upside down for other readers; CUT, Animator CEL, RLA, PSP,
// Dr. Halo PAL and WMF, which no tool writes at all).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// A position-coded picture: red = 10 x, green = 15 y, blue = 77, so a mismatch tells which way
// rows or columns moved. At most 25 x 17 pixels keeps the codes distinct.
QImage positionCoded(int width = 24, int height = 16);
// The same with other codes: red = xStep x, green = yStep y, blue = blue.
QImage positionCoded(QSize size, int xStep, int yStep, int blue);

// A photo-like picture: smooth colour ramps under fine noise from seed, so that a JPEG of it
// grows and shrinks with the quality as a photo's does.
QImage photoLike(int width, int height, unsigned seed);

// A pixel as "#rrggbb".
std::string hexColour(QRgb pixel);
// Where two pictures differ, as text: "" when their sizes and colours (alpha aside) are equal,
// else the first differing pixel, each side named by describe, and how many pixels differ.
std::string firstDifference(const QImage& actual, const QImage& expected,
                            const std::function<std::string(QRgb)>& describe = hexColour);

// Writes bytes to path (creating nothing else); false when it cannot.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Runs a program with a time limit; true when it ran and exited 0. Output goes to the test log.
bool run(const QString& program, const QStringList& arguments);

// Saves picture as PNG in dir and converts it with ImageMagick: "convert extra... in.png
// coder:dir/name". Returns the path written, or an empty string on failure.
QString convertPicture(const QImage& picture, const QString& dir, const QString& name, const QString& coder,
                       const QStringList& extra = {});

// The largest difference of any red, green or blue value between two pictures of one size
// (256 when the sizes differ).
int maxDifference(const QImage& a, const QImage& b);

// Writers of our own. Each is documented with its format in the decoder it feeds.
// withAlpha writes 32 bits a pixel with 8 alpha bits (non-premultiplied, as Targa keeps it).
QByteArray targa(const QImage& picture, bool runLength, bool topDown, bool withAlpha = false);
QByteArray cut(int width, int height, const std::vector<std::uint8_t>& indices);
QByteArray autodeskCel(int width, int height, const std::vector<std::uint8_t>& indices,
                       const std::vector<QRgb>& vgaPalette); // palette levels 0..63
QByteArray rla(const QImage& picture, bool withMatte);
QByteArray haloPalette(const std::vector<QRgb>& colours, int maxLevel);

struct PspLayer {
    QImage picture; // the saved pixels
    QPoint at;      // where they lie in the picture
    int opacity = 255;
    bool visible = true;
};
// major: 3 (Paint Shop Pro 5) or 4..6; compression: 0 none, 1 RLE, 2 LZ77 (zlib).
QByteArray psp(int width, int height, const std::vector<PspLayer>& layers, int major, int compression);

// A placeable Windows metafile of width x height units (72 to the inch) filled with one
// rectangle of the given colour over the whole picture.
QByteArray wmf(int width, int height, QRgb colour);

// jpeg (a JPEG file) with an Exif segment saying orientation (1..8, or any value to test
// readers with) inserted after its start, written in Motorola byte order when bigEndian.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false);

} // namespace fixtures
