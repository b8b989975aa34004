// Writes the seed corpus of the picture fuzzer: one small picture of every kind the loader
// decodes, made by Qt's writers, our JPEG encoder, ImageMagick's convert and the fixture writers
// of the tests. Each file starts with the byte that selects the kind's format in the fuzzer.
//
//   make_picture_seeds FOLDER

#include "PictureFixtures.h"
#include "platform/JpegCodec.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Indices into the fuzzer's table of kind formats.
enum Kind : char { None = 0, Fax = 1, Cut = 2, Targa = 3, Cel = 4, Rla = 5, Halo = 6, Wmf = 8 };

// Shared by seed and converted and set by main before either runs; seed files and the .work folder
// both go under it.
QString folder;
// Counts only the seed files that were actually written, so the total printed at the end can be
// lower than the number of seeds tried.
int written = 0;

// An empty result means its maker failed (Qt has no writer, or the conversion gave nothing), so
// the seed is reported and skipped instead of ending the run.
void seed(const char* name, Kind kind, const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "make_picture_seeds: no %s seed\n", name);
        return;
    }
    if (fixtures::writeFile(folder + QLatin1Char('/') + QLatin1String(name), QByteArray(1, kind) + bytes))
        ++written;
}

// Writes into memory with Qt's own writer; a format Qt cannot save gives empty bytes, which seed
// then reports.
QByteArray qtWritten(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, format) ? bytes : QByteArray();
}

// The conversion works inside the .work folder; an empty path becomes empty bytes so that seed
// reports it.
QByteArray converted(const QImage& picture, const char* name, const char* coder,
                     const QStringList& extra = {}) {
    const QString path = fixtures::convertPicture(picture, folder + QStringLiteral("/.work"),
                                                  QLatin1String(name), QLatin1String(coder), extra);
    return path.isEmpty() ? QByteArray() : fixtures::readFile(path);
}

} // namespace

int main(int argc, char** argv) {
    // Made before anything else so that Qt's image plugins are found for qtWritten.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture_seeds FOLDER\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    // converted needs this folder to exist; it is removed again once every seed is made.
    QDir().mkpath(folder + QStringLiteral("/.work"));
    const QImage picture = fixtures::positionCoded(24, 16);
    // Twelve by eight palette indices, all 3, sized to match the cut and cel seeds below.
    const std::vector<std::uint8_t> indices(12 * 8, 3);

    // Kind None puts a 0 byte in front, which the fuzzer maps to no format, so these are
    // recognised by content.
    for (const char* format : {"png", "bmp", "ppm", "pgm", "pbm", "tiff", "ico", "gif"})
        seed(format, None, qtWritten(picture, format));
    // Pictures that keep their transparency: the decoders return them premultiplied.
    QImage seeThrough = picture.convertToFormat(QImage::Format_ARGB32);
    // Only the top row becomes translucent: alpha runs from 0 to 230 across the 24 columns, with
    // red equal to it.
    for (int x = 0; x < seeThrough.width(); ++x)
        seeThrough.setPixel(x, 0, qRgba(x * 10, 0, 0, x * 10));
    for (const char* format : {"png", "tiff", "ico"})
        seed(qPrintable(QStringLiteral("%1-alpha").arg(QLatin1String(format))), None,
             qtWritten(seeThrough, format));
    seed("gif-alpha", None, converted(seeThrough, "t.gif", "gif"));
    seed("jpeg", None, encodeJpeg(picture));
    seed("jpeg-progressive", None,
         converted(picture, "p.jpg", "jpg", {QStringLiteral("-interlace"), QStringLiteral("JPEG")}));
    seed("gif-convert", None, converted(picture, "c.gif", "gif"));
    seed("bmp-rle", None,
         converted(picture.convertToFormat(QImage::Format_Indexed8), "r.bmp", "bmp3",
                   {QStringLiteral("-compress"), QStringLiteral("RLE")}));
    seed("tiff-lzw", None,
         converted(picture, "l.tif", "tiff", {QStringLiteral("-compress"), QStringLiteral("LZW")}));
    seed("pcx", None, converted(picture, "p.pcx", "pcx"));
    seed("sgi", None, converted(picture, "s.sgi", "sgi"));
    seed("sgi-rle", None,
         converted(picture, "r.sgi", "sgi", {QStringLiteral("-compress"), QStringLiteral("RLE")}));
    seed("psd", None, converted(picture, "p.psd", "psd"));
    seed("fax", Fax, converted(picture, "f.fax", "fax"));
    seed("tga", Targa, fixtures::targa(picture, false, false));
    seed("tga-rle", Targa, fixtures::targa(picture, true, true));
    seed("cut", Cut, fixtures::cut(12, 8, indices));
    seed("cel", Cel, fixtures::autodeskCel(12, 8, indices, {}));
    seed("rla", Rla, fixtures::rla(picture, true));
    // The loop steps by 3, so it makes six seeds: major versions 3 and 6, each with compressions
    // 0, 1 and 2.
    for (int major = 3; major <= 6; major += 3)
        for (int compression = 0; compression <= 2; ++compression)
            seed(qPrintable(QStringLiteral("psp-%1-%2").arg(major).arg(compression)), None,
                 fixtures::psp(24, 16, {{picture, {0, 0}}}, major, compression));
    seed("pal", Halo, fixtures::haloPalette({qRgb(1, 2, 3), qRgb(200, 100, 50), qRgb(9, 9, 9)}, 63));
    seed("wmf", Wmf, fixtures::wmf(20, 10, qRgb(10, 200, 30)));
    // Leaves only the seed files in the folder.
    QDir(folder + QStringLiteral("/.work")).removeRecursively();
    // Missing seeds were reported by seed but do not fail the run, so the exit code is still 0.
    std::printf("make_picture_seeds: %d seeds\n", written);
    return 0;
}
