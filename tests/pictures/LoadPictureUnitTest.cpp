// The picture loader: the extension table, every loadable kind from fixtures made at test time,
// lying extensions, bad files, crops, square thumbnails, and lvtool's picture command.

#include "pictures/LoadPictureUnit.h"
#include "PictureFixtures.h"
#include "platform/JpegCodec.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Tests the picture loader from several sides: extension lookup, loading each loadable kind,
// status and error reporting for lying, refused, unreadable and damaged files, crops, JPEGs
// decoded at a reduced scale, Exif orientation, transparency, square thumbnails, and the lvtool
// picture command run as a child process. The LoadPictureTest fixture owns a temporary directory,
// and its put and convert helpers return paths inside it. Fixtures are built while the test runs,
// either as hand-built bytes or through ImageMagick via fixtures::convertPicture. Every loader
// call fills a picture and an error text by reference and returns a PictureLoadStatus, and some
// tests also check that lastPictureLoadStatus and lastPictureLoadError give back the last result.
class LoadPictureTest : public ::testing::Test {
protected:
    // Joins the name to the temporary directory with '/'. The name is not checked, so a name that
    // holds separators points into a subdirectory that must already exist.
    QString path(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }
    // Writes bytes under name and returns the path.
    QString put(const QString& name, const QByteArray& bytes) {
        // EXPECT rather than ASSERT: a failed write is recorded, but the path is still returned
        // and the test goes on with whatever is at that path.
        EXPECT_TRUE(fixtures::writeFile(path(name), bytes));
        return path(name);
    }
    // Converts picture with ImageMagick into name (coder: ImageMagick's output coder).
    QString convert(const QImage& picture, const QString& name, const QString& coder,
                    const QStringList& extra = {}) {
        // convertPicture returns an empty string when the conversion fails. The failure is
        // recorded here and the empty path goes back to the caller.
        const QString written = fixtures::convertPicture(picture, tmp.path(), name, coder, extra);
        EXPECT_FALSE(written.isEmpty()) << name.toStdString();
        return written;
    }
    // Google Test builds a new fixture for each test, so each test gets a fresh directory, which
    // QTemporaryDir removes when the fixture is destroyed.
    QTemporaryDir tmp;
};

// Declared early because the Exif test uses these before the thumbnail section defines them
// further down this namespace.
QRect content(const QImage& square);
QByteArray encodeJpegFile(const QImage& picture);

// Prints the status as its integer, the same number lvtool prints after "status=", so a failure
// message can be matched with tool output.
std::string statusText(PictureLoadStatus s) {
    return std::to_string(static_cast<int>(s));
}

// A kind is its index in this table: jpg is 3, png is 25, cel is 52, which gives 53 entries in
// all.
TEST(PictureExtensionsTest, TableOrderIsTheStoredKindNumbering) {
    const char* expected[] = {"bmp", "wmf", "ico", "jpg", "jif", "gif", "dib", "rle", "tga", "pcx", "wpg",
                              "art", "cur", "cut", "emf", "gem", "hrz", "iff", "img", "lbm", "mac", "msp",
                              "pbm", "pgm", "pic", "png", "pnm", "ppm", "ras", "tif", "avi", "mov", "ani",
                              "fax", "bw",  "rgb", "sgi", "vst", "icb", "vda", "win", "pcc", "pcd", "pal",
                              "rla", "rpf", "psd", "pdd", "psp", "exe", "dll", "scr", "cel"};
    // ASSERT, so the loop never indexes expected past its end when the sizes differ.
    ASSERT_EQ(std::size(expected), PictureExtensions.size());
    for (std::size_t i = 0; i < PictureExtensions.size(); ++i)
        EXPECT_STREQ(PictureExtensions[i], expected[i]) << "kind " << i;
}

// Shows the lookup rules by example: letter case is ignored; jpeg and tiff map to the jpg and tif
// kinds although neither is in the table; exe, dll and scr are in the table yet are not pictures;
// only the last path component counts, so "/dir.v2/name" has no extension; a bare "jpg" counts as
// its own extension; "a.b.PNG" uses the last dot; an empty name or a trailing dot gives nothing.
TEST(PictureExtensionsTest, IsPictureFileExtOverNames) {
    const struct {
        const char* name;
        bool picture;
        int kind;
    } cases[] = {
        {"holiday.JPEG", true, 3},      {"holiday.jpeg", true, 3},
        {"scan.TIFF", true, 29},        {"scan.tif", true, 29},
        {"setup.exe", false, -1},       {"lib.DLL", false, -1},
        {"saver.scr", false, -1},       {"clip.avi", true, 30},
        {"clip.AVI", true, 30},         {"jpg", true, 3},
        {"README", false, -1},          {"/dir.v2/name", false, -1},
        {"C:\\dir.d\\name", false, -1}, {"a.b.PNG", true, 25},
        {"cel.cel", true, 52},          {"x.emf", true, 14},
        {"archive.tar.gz", false, -1},  {"", false, -1},
        {"trailing.", false, -1},       {"icon.Ico", true, 2},
    };
    for (const auto& c : cases) {
        // Starts at 99 so the check proves the call writes -1 when the answer is false and does
        // not leave kind untouched.
        int kind = 99;
        EXPECT_EQ(IsPictureFileExt(QString::fromUtf8(c.name), kind), c.picture) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

// One fixture per loadable kind, named with the kind's extension. Lossy or reinterpreted
// formats are compared with a tolerance, or by size only (tolerance -1).
TEST_F(LoadPictureTest, EveryLoadableKindLoads) {
    // The 256-colour version fits an 8-bit palette, which the GIF and RLE bitmap cases need.
    const QImage coded = fixtures::positionCoded();       // 24 x 16, 384 colours
    const QImage small = fixtures::positionCoded(16, 16); // 256 colours: fits a palette
    QImage grey(24, 16, QImage::Format_RGB32);
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // A grey ramp. For example x = 3, y = 2 gives v = 32. The same values are kept as raw
            // indices, so the CUT fixture made from them is expected to load as this grey picture,
            // index v showing as grey v.
            const int v = (x * 10 + y) % 256;
            grey.setPixel(x, y, qRgb(v, v, v));
            indices.push_back(static_cast<std::uint8_t>(v));
        }
    std::vector<QRgb> vga;
    for (int i = 0; i < 256; ++i)
        vga.push_back(qRgb(i % 64, (i / 4) % 64, 63 - i % 64));
    QImage celPicture(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb c = vga[static_cast<std::size_t>((x * 10 + y) % 256)];
            // Widens six bits to eight by repeating the top bits: 63 becomes 252 | 3 = 255, 32
            // becomes 128 | 2 = 130, and 0 stays 0. celPicture is what the Autodesk cel fixture
            // built from these indices and the vga palette should look like.
            auto level = [](int v) { return v << 2 | v >> 4; };
            celPicture.setPixel(x, y, qRgb(level(qRed(c)), level(qGreen(c)), level(qBlue(c))));
        }
    // Expected rendering of the palette file: 16 stripes, each 16 pixels wide, in colour (17i, 255
    // - 17i, 85). Stripe 15, for example, is (255, 0, 85).
    QImage swatches(16 * 16, 16, QImage::Format_RGB32);
    std::vector<QRgb> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back(qRgb(17 * i, 255 - 17 * i, 85));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                swatches.setPixel(16 * i + x, y, palette.back());
    }
    // The WMF case is compared by size only, so only this picture's 40 x 30 size matters.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(200, 30, 60));

    // tolerance is the largest per-channel difference allowed. At -1, only the size is compared,
    // and not even that when expected is null.
    struct Case {
        const char* extension;
        std::function<QString(const QString& name)> make;
        QImage expected;
        int tolerance;
    };
    // Returns a maker that writes the fixture through ImageMagick. It holds copies of the picture,
    // coder and extra arguments, so it stays valid after im returns and runs only when the loop
    // calls it.
    auto im = [&](const QImage& p, const char* coder, QStringList extra = {}) {
        return [=, this](const QString& name) { return convert(p, name, QLatin1String(coder), extra); };
    };
    // Returns a maker that writes prebuilt bytes under the given name.
    auto own = [&](QByteArray bytes) { return [=, this](const QString& name) { return put(name, bytes); }; };
    // Table order with the non-loadable kinds left out. Sibling kinds reuse one coder (dib and
    // bmp, pcc and pcx, rgb and sgi, pdd and psd) because the file name, not the content, picks
    // the kind. fax and pcd are only required to load, and pbm is only required to keep its size.
    const std::vector<Case> cases = {
        {"bmp", im(coded, "bmp"), coded, 0},
        {"wmf", own(fixtures::wmf(40, 30, qRgb(200, 30, 60))), red, -1}, // edges are anti-aliased
        {"ico", im(coded, "ico"), coded, 0},
        {"jpg", im(coded, "jpg", {"-quality", "95"}), coded, 24},
        {"gif", im(small, "gif"), small, 0},
        {"dib", im(coded, "bmp"), coded, 0},
        {"rle", im(small, "bmp3", {"-type", "palette", "-compress", "RLE"}), small, 0},
        {"tga", own(fixtures::targa(coded, false, false)), coded, 0},
        {"pcx", im(coded, "pcx"), coded, 0},
        {"cut", own(fixtures::cut(24, 16, indices)), grey, 0},
        {"pbm", im(coded, "pbm"), coded, -1},
        {"pgm", im(grey, "pgm"), grey, 0},
        {"pic", own(fixtures::autodeskCel(24, 16, indices, vga)), celPicture, 0},
        {"png", im(coded, "png"), coded, 0},
        {"ppm", im(coded, "ppm"), coded, 0},
        {"tif", im(coded, "tif"), coded, 0},
        {"fax", im(coded, "fax"), QImage(), -1},
        {"bw", im(grey, "sgi", {"-colorspace", "gray"}), grey, 0},
        {"rgb", im(coded, "sgi"), coded, 0},
        {"sgi", im(coded, "sgi"), coded, 0},
        {"vst", own(fixtures::targa(coded, true, false)), coded, 0},
        {"icb", own(fixtures::targa(coded, false, true)), coded, 0},
        {"vda", own(fixtures::targa(coded, true, true)), coded, 0},
        {"win", own(fixtures::targa(coded, false, false)), coded, 0},
        {"pcc", im(coded, "pcx"), coded, 0},
        {"pcd", im(coded, "pcd"), QImage(), -1},
        {"pal", own(fixtures::haloPalette(palette, 255)), swatches, 0},
        {"rla", own(fixtures::rla(coded, false)), coded, 0},
        {"rpf", own(fixtures::rla(coded, false)), coded, 0},
        {"psd", im(coded, "psd"), coded, 0},
        {"pdd", im(coded, "psd"), coded, 0},
        {"psp", own(fixtures::psp(24, 16, {{coded, {0, 0}}}, 5, 2)), coded, 0},
        {"cel", own(fixtures::autodeskCel(24, 16, indices, vga)), celPicture, 0},
    };
    // Catches an entry dropped from the table: 33 loadable kinds are expected.
    ASSERT_EQ(cases.size(), 33u);
    for (const Case& c : cases) {
        // The extension comes from the name, so IsPictureFileExt and the loader see the kind under
        // test.
        const QString name = QStringLiteral("fixture.") + QLatin1String(c.extension);
        const QString file = c.make(name);
        int kind = -1;
        // ASSERT stops the test at the first extension that is not recognised, since the load
        // checks below would mean nothing.
        ASSERT_TRUE(IsPictureFileExt(file, kind)) << c.extension;
        EXPECT_TRUE(isLoadablePictureKind(kind)) << c.extension;
        QImage picture;
        QString error;
        const PictureLoadStatus status = LoadPictureFile(file, picture, error);
        ASSERT_EQ(status, PictureLoadStatus::Loaded) << c.extension << ": " << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << c.extension;
        EXPECT_EQ(picture.format(), QImage::Format_RGB32) << c.extension;
        EXPECT_FALSE(picture.isNull()) << c.extension;
        // Non-negative tolerance: pixels are compared. -1 with an expected picture: only the size
        // is compared. -1 with a null expected picture: only the Loaded status and format above
        // are checked.
        if (c.tolerance >= 0) {
            EXPECT_LE(fixtures::maxDifference(picture, c.expected), c.tolerance)
                << c.extension << ": " << picture.width() << "x" << picture.height();
        } else if (!c.expected.isNull()) {
            EXPECT_EQ(picture.size(), c.expected.size()) << c.extension;
        }
    }
}

// ffmpeg builds a one-second 64 x 48 MJPEG AVI from its synthetic test source. The good clip loads
// at its frame size with no error text.
TEST_F(LoadPictureTest, VideoClipGivesItsFirstFrameOrTheBlueSquare) {
    const QString clip = path("clip.avi");
    ASSERT_TRUE(fixtures::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                                         "-t", "1", "-c:v", "mjpeg", "-y", clip}));
    QImage picture;
    QString error;
    EXPECT_EQ(LoadPictureFile(clip, picture, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(64, 48));
    EXPECT_TRUE(error.isEmpty());

    const QString broken = put("broken.avi", fixtures::readFile(clip).left(500));
    EXPECT_EQ(LoadPictureFile(broken, picture, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(60, 60));
    EXPECT_EQ(picture.pixel(30, 30), qRgb(0, 0, 255));
    EXPECT_FALSE(error.isEmpty());
}

// The content picks the decoder for most kinds: PNG bytes load under jpg, bmp, tga and pal names,
// but an emf name refuses them with the exact message. Text under png, tga or rla gives NotLoaded
// with no text, while text under jpg, bmp, ico or wmf gives Failed with some text. An empty png
// and an empty jpg also differ.
TEST_F(LoadPictureTest, ContentDecidesOverALyingExtension) {
    const QImage coded = fixtures::positionCoded();
    const QString png = convert(coded, "real.png", "png");
    const QString jpeg = convert(coded, "real.jpg", "jpg");
    const QByteArray text("Dear reader, this is a letter and not a picture at all.\n");
    // The message starts with the application's display name, so the expected text is built from
    // it rather than fixed.
    const QString title = QGuiApplication::applicationDisplayName();
    const struct {
        QString file;
        PictureLoadStatus status;
        QString error; // empty: none; "*": any non-empty text
    } cases[] = {
        {put("png-named.jpg", fixtures::readFile(png)), PictureLoadStatus::Loaded, {}},
        {put("jpeg-named.bmp", fixtures::readFile(jpeg)), PictureLoadStatus::Loaded, {}},
        {put("png-named.tga", fixtures::readFile(png)), PictureLoadStatus::Loaded, {}},
        {put("png-named.pal", fixtures::readFile(png)), PictureLoadStatus::Loaded, {}},
        {put("png-named.emf", fixtures::readFile(png)), PictureLoadStatus::Failed,
         title + " does not recognize the format of " + path("png-named.emf")},
        {put("letter.png", text), PictureLoadStatus::NotLoaded, {}},
        {put("letter.tga", text), PictureLoadStatus::NotLoaded, {}},
        {put("letter.rla", text), PictureLoadStatus::NotLoaded, {}},
        {put("letter.jpg", text), PictureLoadStatus::Failed, "*"},
        {put("letter.bmp", text), PictureLoadStatus::Failed, "*"},
        {put("letter.ico", text), PictureLoadStatus::Failed, "*"},
        {put("letter.wmf", text), PictureLoadStatus::Failed, "*"},
        {put("empty.png", {}), PictureLoadStatus::NotLoaded, {}},
        {put("empty.jpg", {}), PictureLoadStatus::Failed, "*"},
    };
    for (const auto& c : cases) {
        // Both are pre-filled so the checks prove that a failed load nulls the picture and that
        // the error is overwritten, emptied when there is nothing to report.
        QImage picture = coded;
        QString error = "stale";
        const PictureLoadStatus status = LoadPictureFile(c.file, picture, error);
        EXPECT_EQ(status, c.status) << c.file.toStdString() << " gave " << statusText(status);
        if (c.error == QLatin1String("*"))
            EXPECT_FALSE(error.isEmpty()) << c.file.toStdString();
        else
            EXPECT_EQ(error, c.error) << c.file.toStdString();
        if (status == PictureLoadStatus::Loaded)
            EXPECT_EQ(picture.size(), coded.size());
        else
            EXPECT_TRUE(picture.isNull())
                << "a failed load leaves an empty picture: " << c.file.toStdString();
        // The global last status and last error must mirror what this call returned.
        EXPECT_EQ(lastPictureLoadStatus(), status);
        EXPECT_EQ(lastPictureLoadError(), error);
    }
}

// Every one of these names is in the extension table but its kind is not loadable. Loadable PNG
// content does not rescue them: each still fails with the "does not recognize the format" text.
TEST_F(LoadPictureTest, KnownKindsThatAreNotLoadedAreRefusedWithTheProgramsText) {
    const QString png = convert(fixtures::positionCoded(), "src.png", "png");
    for (const char* ext : {"jif", "wpg", "art", "cur", "emf", "gem", "hrz", "iff", "img", "lbm", "mac",
                            "msp", "pnm", "ras", "mov", "ani"}) {
        const QString file = put(QStringLiteral("x.") + QLatin1String(ext), fixtures::readFile(png));
        QImage picture;
        QString error;
        EXPECT_EQ(LoadPictureFile(file, picture, error), PictureLoadStatus::Failed) << ext;
        // endsWith, because the text starts with the display name checked exactly elsewhere.
        EXPECT_TRUE(error.endsWith(" does not recognize the format of " + file)) << error.toStdString();
    }
}

// Unlike a failure, NotAPicture leaves the caller's picture exactly as it was, and it still clears
// the stale error.
TEST_F(LoadPictureTest, NamesThatAreNotPicturesLeaveThePictureAlone) {
    const QImage coded = fixtures::positionCoded();
    for (const char* name : {"notes.txt", "setup.exe", "README"}) {
        const QString file = put(QLatin1String(name), fixtures::readFile(convert(coded, "p.png", "png")));
        QImage picture = coded;
        QString error = "stale";
        EXPECT_EQ(LoadPictureFile(file, picture, error), PictureLoadStatus::NotAPicture) << name;
        EXPECT_EQ(picture, coded) << name;
        EXPECT_TRUE(error.isEmpty());
    }
}

// A missing file and a directory both throw EFOpenError naming the path. ADD_FAILURE is reached
// only if nothing is thrown, and any other exception type escapes and fails the test.
TEST_F(LoadPictureTest, FilesThatCannotBeOpenedThrow) {
    QImage picture;
    QString error;
    for (const QString& file : {path("missing.png"), tmp.path()}) {
        try {
            LoadPictureFile(file, picture, error);
            ADD_FAILURE() << "no error for " << file.toStdString();
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).contains(file)) << e.what();
        }
    }
    EXPECT_THROW(LoadPictureCropped(path("missing.png"), picture, error, CropRect{1, 1, 5, 5}), EFOpenError);
}

// The buffer starts with four junk bytes and is left at position 4, so the load must read from the
// current position rather than from the start.
TEST_F(LoadPictureTest, StreamsLoadFromTheirPositionAndTakeTheKindFromTheName) {
    const QByteArray png = fixtures::readFile(convert(fixtures::positionCoded(), "s.png", "png"));
    QBuffer buffer;
    buffer.setData(QByteArray("skip") + png);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(4);
    QImage picture;
    QString error;
    // The name only picks the kind: "whatever/name.PNG" is treated as png despite its case and
    // directory part.
    EXPECT_EQ(LoadPictureStream(buffer, "whatever/name.PNG", picture, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(fixtures::maxDifference(picture, fixtures::positionCoded()), 0);
    // The first load consumed the stream, so it is moved back to the PNG before the second call. A
    // ".doc" name gives NotAPicture whatever the bytes are.
    buffer.seek(4);
    EXPECT_EQ(LoadPictureStream(buffer, "name.doc", picture, error), PictureLoadStatus::NotAPicture);
}

// A CropRect is Left, Top, Right, Bottom with Right and Bottom exclusive: {2, 3, 10, 8} is the 8 x
// 5 rectangle at (2, 3). The crop is clipped to the 24 x 16 picture, so {20, 10, 40, 30} becomes 4
// x 6. Right 0, a crop wholly outside the picture, or one that is empty after clipping loads the
// whole picture.
TEST_F(LoadPictureTest, CropsAreClippedToThePicture) {
    const QImage coded = fixtures::positionCoded(); // 24 x 16
    const QString file = convert(coded, "crop.png", "png");
    const struct {
        CropRect crop;
        QRect part; // of the picture; null: the whole picture
    } cases[] = {
        {{0, 0, 0, 0}, {}},                      // Right 0: no crop
        {{5, 5, 0, 9}, {}},                      // Right 0 with other values set: still no crop
        {{2, 3, 10, 8}, QRect(2, 3, 8, 5)},      // inside
        {{20, 10, 40, 30}, QRect(20, 10, 4, 6)}, // reaching outside: clipped
        {{-5, -5, 3, 2}, QRect(0, 0, 3, 2)},
        {{30, 30, 50, 50}, {}}, // missing the picture: whole
        {{10, 10, 5, 12}, {}},  // Right left of Left: empty, whole
    };
    for (const auto& c : cases) {
        QImage picture;
        QString error;
        ASSERT_EQ(LoadPictureCropped(file, picture, error, c.crop), PictureLoadStatus::Loaded);
        // A null part means the whole picture is expected.
        const QImage expected = c.part.isNull() ? coded : coded.copy(c.part);
        EXPECT_EQ(fixtures::maxDifference(picture, expected), 0)
            << "crop " << c.crop.Left << "," << c.crop.Top << "," << c.crop.Right << "," << c.crop.Bottom
            << " gave " << picture.width() << "x" << picture.height();
    }
    QBuffer buffer;
    buffer.setData(fixtures::readFile(file));
    buffer.open(QIODevice::ReadOnly);
    QImage picture;
    QString error;
    // The stream overload takes the file name only to pick the kind. {1, 2, 4, 6} gives 4 - 1 = 3
    // wide and 6 - 2 = 4 high.
    EXPECT_EQ(LoadPictureCropped(buffer, file, picture, error, CropRect{1, 2, 4, 6}),
              PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(3, 4));
    // A crop never applies to a failed load.
    const QString letter = put("letter.png", "not a picture");
    EXPECT_EQ(LoadPictureCropped(letter, picture, error, CropRect{0, 0, 4, 4}), PictureLoadStatus::NotLoaded);
    EXPECT_TRUE(picture.isNull());
}

// 640 x 480 with an at-least size of 120 x 90: an eighth (80 x 60) is too small and a quarter (160
// x 120) is the smallest scale covering both sides. A PNG ignores the at-least size and loads
// whole.
TEST_F(LoadPictureTest, JpegCanBeDecodedSmallerForThumbnails) {
    QImage big(640, 480, QImage::Format_RGB32);
    big.fill(qRgb(90, 160, 20));
    const QString file = convert(big, "big.jpg", "jpg");
    QImage picture;
    QString error;
    EXPECT_EQ(LoadPictureFileAtLeast(file, picture, error, QSize(120, 90)), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(160, 120));
    const QString png = convert(big, "big.png", "png");
    EXPECT_EQ(LoadPictureFileAtLeast(png, picture, error, QSize(120, 90)), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(640, 480)); // other kinds load whole
}

// A picture loaded for a smaller place (the web page's): a JPEG is decoded no smaller than the
// place its crop fills needs (an eighth, a quarter, a half or whole), the crop taken at the same
// place of the smaller picture, and stretched to the place it looks as the whole picture's crop
// does (noise over gradients: averaging the noise in other groupings moves a pixel a few levels).
// A file and a stream of its bytes give the same picture; other kinds load as LoadPictureCropped
// loads them. Planted: a 1600 x 1200 photograph, and the same turned upright by Exif data.
TEST_F(LoadPictureTest, APictureForASmallerPlaceIsDecodedNoLargerThanThePlaceNeeds) {
    // Fixed seed 7, so the photograph is the same on each run. turned carries Exif orientation 6,
    // the quarter turn described in the Exif test below.
    const QImage photo = fixtures::photoLike(1600, 1200, 7);
    const QString jpeg = put("photo.jpg", encodeJpegFile(photo));
    const QString turned = put("turned.jpg", fixtures::withExifOrientation(encodeJpegFile(photo), 6));
    // A PNG already 160 x 120, so the "another kind" case works at that size.
    const QString png = convert(photo.scaled(160, 120), "small.png", "png");
    const struct {
        const char* what;
        QString file;
        CropRect crop;
        QSize place, decoded;
    } cases[] = {
        {"whole, an eighth", jpeg, {}, QSize(160, 120), QSize(200, 150)},
        {"a crop of half the sides, a quarter",
         jpeg,
         {400, 300, 1200, 900},
         QSize(160, 120),
         QSize(200, 150)},
        {"crop edges between pixels", jpeg, {401, 302, 1203, 899}, QSize(160, 120), QSize(201, 149)},
        {"a large place, whole", jpeg, {}, QSize(1500, 1100), QSize(1600, 1200)},
        {"no place: whole", jpeg, {100, 100, 300, 200}, QSize(), QSize(200, 100)},
        {"upright by Exif data", turned, {0, 0, 600, 800}, QSize(150, 200), QSize(150, 200)},
        {"another kind", png, {10, 10, 90, 70}, QSize(40, 30), QSize(80, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage small, whole;
        QString error;
        ASSERT_EQ(LoadPictureCroppedAtLeast(c.file, small, error, c.crop, {c.place, nullptr}),
                  PictureLoadStatus::Loaded)
            << error.toStdString();
        EXPECT_EQ(small.size(), c.decoded);
        ASSERT_EQ(LoadPictureCropped(c.file, whole, error, c.crop), PictureLoadStatus::Loaded);
        // An invalid place means the comparison is made at the whole crop's size.
        const QSize place = c.place.isValid() ? c.place : whole.size();
        const auto stretched = [&](const QImage& picture) {
            return picture.scaled(place, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        // Both versions are stretched to the place before comparing. 12 levels covers the noise
        // averaging the test comment describes.
        EXPECT_LE(fixtures::maxDifference(stretched(small), stretched(whole)), 12);

        QBuffer stream;
        stream.setData(fixtures::readFile(c.file));
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        QImage streamed;
        ASSERT_EQ(LoadPictureCroppedAtLeast(stream, c.file, streamed, error, c.crop, {c.place, nullptr}),
                  PictureLoadStatus::Loaded);
        // Stream and file must agree exactly, not just within a tolerance.
        EXPECT_EQ(streamed, small);
    }
}

// What fails to load whole fails for a smaller place too, with the same status and text; a file
// that cannot be opened throws.
TEST_F(LoadPictureTest, BadFilesForASmallerPlaceFailAsTheyDoWhole) {
    // Covers a half-cut JPEG, text, an empty file, PNG bytes under a jpg name, a name that is not
    // a picture, and a refused kind.
    const QByteArray jpeg = encodeJpegFile(fixtures::photoLike(320, 240, 3));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut.jpg", jpeg.left(jpeg.size() / 2)},
        {"letter.jpg", "Dear reader"},
        {"empty.jpg", {}},
        {"png-named.jpg", fixtures::readFile(convert(fixtures::positionCoded(), "inner.png", "png"))},
        {"note.txt", "not a picture kind"},
        {"drawing.emf", "a refused kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = put(c.name, c.bytes);
        // small starts as 4 x 4 so a failure has to reset it. For NotAPicture it stays 4 x 4 while
        // whole stays null, which is why that status skips the size comparison.
        QImage whole, small(4, 4, QImage::Format_RGB32);
        QString wholeError, smallError;
        const PictureLoadStatus expected = LoadPictureCropped(file, whole, wholeError, CropRect{});
        EXPECT_EQ(LoadPictureCroppedAtLeast(file, small, smallError, CropRect{}, {QSize(40, 30), nullptr}),
                  expected);
        EXPECT_EQ(smallError, wholeError);
        if (expected != PictureLoadStatus::NotAPicture) {
            EXPECT_EQ(small.size(), whole.size());
        }
    }
    QImage picture;
    QString error;
    EXPECT_THROW(
        LoadPictureCroppedAtLeast(path("missing.jpg"), picture, error, CropRect{}, {QSize(4, 4), nullptr}),
        EFOpenError);
}

// A camera's portrait: stored 640 x 320 (red left half, blue right half) with the Exif
// orientation "turn a quarter clockwise", so upright it is 320 x 640 with red on top. Every way
// into the picture shows it upright: the full load, crops (which are the upright picture's),
// the smaller decode for previews and the thumbnail (shrunk while it decodes).
TEST_F(LoadPictureTest, JpegsAreTurnedUprightByTheirExifOrientation) {
    // Left half red, right half blue. After the quarter turn clockwise the left half becomes the
    // top.
    QImage stored(640, 320, QImage::Format_RGB32);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 640; ++x)
            stored.setPixel(x, y, x < 320 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QString file = put("portrait.jpg", fixtures::withExifOrientation(encodeJpegFile(stored), 6));
    auto isRed = [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; };
    auto isBlue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; };
    QImage picture;
    QString error;

    ASSERT_EQ(LoadPictureFile(file, picture, error), PictureLoadStatus::Loaded) << error.toStdString();
    // Upright size: the stored 640 x 320 swapped.
    ASSERT_EQ(picture.size(), QSize(320, 640));
    EXPECT_TRUE(isRed(picture.pixel(160, 100)));
    EXPECT_TRUE(isBlue(picture.pixel(160, 540)));

    // The crop is read in upright coordinates: the top 300 rows of the 320 x 640 picture, all red,
    // so row 280 is still red.
    ASSERT_EQ(LoadPictureCropped(file, picture, error, CropRect{0, 0, 320, 300}), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(320, 300));
    EXPECT_TRUE(isRed(picture.pixel(160, 280)));

    // An eighth of 320 x 640 is exactly 40 x 80, which covers the request.
    ASSERT_EQ(LoadPictureFileAtLeast(file, picture, error, QSize(40, 80)), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.size(), QSize(40, 80));

    QImage thumbnail;
    QSize size;
    // size reports the full upright size. The thumbnail fits 320 x 640 into 60 as 30 x 60, centred
    // at x = (60 - 30) / 2 = 15.
    ASSERT_EQ(LoadPictureThumbnail(file, 60, thumbnail, size, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(size, QSize(320, 640));
    EXPECT_EQ(content(thumbnail), QRect(15, 0, 30, 60));
    EXPECT_TRUE(isRed(thumbnail.pixel(30, 10)));
    EXPECT_TRUE(isBlue(thumbnail.pixel(30, 50)));
}

TEST_F(LoadPictureTest, TransparencyIsLaidOverWhiteUnlessTheCallerKeepsIt) {
    QImage see(4, 2, QImage::Format_ARGB32);
    see.fill(qRgb(0, 0, 255));
    see.setPixel(0, 0, qRgba(0, 255, 0, 0));   // transparent
    see.setPixel(1, 0, qRgba(255, 0, 0, 128)); // half
    const QString file = path("see.png");
    ASSERT_TRUE(see.save(file, "PNG"));
    QImage opaqueWithAlpha(4, 2, QImage::Format_ARGB32);
    opaqueWithAlpha.fill(qRgba(0, 0, 255, 255));
    const QString opaqueFile = path("opaque.png");
    ASSERT_TRUE(opaqueWithAlpha.save(opaqueFile, "PNG"));
    QImage picture;
    QString error;

    // With transparency dropped, the pixels are laid over white: the fully transparent pixel
    // becomes white and the opaque blue pixels stay blue.
    ASSERT_EQ(LoadPictureFile(file, picture, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(qRed(picture.pixel(1, 0)), 255);
    // Half-strength red over white keeps red at 255, and green is about 255 x 127 / 255 = 127. One
    // level of slack allows for rounding.
    EXPECT_NEAR(qGreen(picture.pixel(1, 0)), 127, 1);
    EXPECT_EQ(picture.pixel(2, 1), qRgb(0, 0, 255));

    // Kept returns premultiplied ARGB, and the crop {0, 0, 3, 1} keeps the first three pixels of
    // row 0 with their alpha values.
    ASSERT_EQ(LoadPictureCropped(file, picture, error, CropRect{0, 0, 3, 1}, PictureTransparency::Kept),
              PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(picture.size(), QSize(3, 1));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(1, 0)), 128);
    // This pixel is opaque, so it compares equal whether or not it is premultiplied.
    EXPECT_EQ(picture.pixel(2, 0), qRgb(0, 0, 255));

    QBuffer buffer;
    buffer.setData(fixtures::readFile(file));
    buffer.open(QIODevice::ReadOnly);
    ASSERT_EQ(LoadPictureStream(buffer, file, picture, error, PictureTransparency::Kept),
              PictureLoadStatus::Loaded);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);

    // An alpha channel that leaves every pixel opaque gives an opaque picture.
    ASSERT_EQ(LoadPictureFile(opaqueFile, picture, error, PictureTransparency::Kept),
              PictureLoadStatus::Loaded);
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
}

// --- Square thumbnails ---

QImage filled(int w, int h, QRgb c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// The bounding box of the pixels that differ from the margin colour.
QRect content(const QImage& square) {
    // A null QRect united with 1 x 1 rectangles. A square that is all margin stays null. A picture
    // pixel that equals kThumbnailMarginColour exactly is treated as margin.
    QRect box;
    for (int y = 0; y < square.height(); ++y)
        for (int x = 0; x < square.width(); ++x)
            if (square.pixel(x, y) != kThumbnailMarginColour)
                box |= QRect(x, y, 1, 1);
    return box;
}

QByteArray encodeJpegFile(const QImage& picture) {
    // Quality 95 through the platform JPEG codec, so these tests do not depend on ImageMagick for
    // JPEG fixtures.
    return encodeJpeg(picture, 95);
}

// The content is centred with its offset rounded down: 120 x 80 at 60 becomes 60 x 40 at y = 10,
// and 1920 x 1080 gives 33 high at y = (60 - 33) / 2 = 13. Pictures smaller than the square are
// never enlarged. The 4 x 4 and 2-pixel minimums hold for tiny and thin pictures: 1000 x 10 would
// be under one pixel high and becomes 2, at y = 29.
TEST(ThumbnailTest, TargetSizesAndPlacement) {
    const struct {
        QSize picture;
        int size;
        QRect placed;
    } cases[] = {
        {{120, 80}, 60, QRect(0, 10, 60, 40)},
        {{30, 20}, 60, QRect(15, 20, 30, 20)}, // never enlarged
        {{3, 2}, 60, QRect(28, 28, 4, 4)},     // both sides at most 4: at least 4 x 4
        {{640, 480}, 60, QRect(0, 8, 60, 44)}, // 44.5 rounds to the even 44
        {{640, 480}, 90, QRect(0, 11, 90, 67)},
        {{640, 480}, 120, QRect(0, 15, 120, 90)}, // 89.5 rounds to the even 90
        {{1920, 1080}, 60, QRect(0, 13, 60, 33)},
        {{480, 640}, 60, QRect(8, 0, 44, 60)}, // tall: the same rule across
        {{100, 100}, 60, QRect(0, 0, 60, 60)},
        {{1000, 10}, 60, QRect(0, 29, 60, 2)}, // thin: at least 2 high
        {{60, 60}, 60, QRect(0, 0, 60, 60)},
    };
    for (const auto& c : cases) {
        const QImage square =
            MakeSquareThumbnail(filled(c.picture.width(), c.picture.height(), qRgb(200, 0, 0)), c.size);
        ASSERT_EQ(square.size(), QSize(c.size, c.size));
        EXPECT_EQ(content(square), c.placed)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.size << ": got "
            << content(square).x() << "," << content(square).y() << " " << content(square).width() << "x"
            << content(square).height();
        // The size reported by thumbnailTargetSize must match the placed content, so callers can
        // know the size without building the square.
        EXPECT_EQ(thumbnailTargetSize(c.picture.width(), c.picture.height(), c.size), c.placed.size());
    }
}

TEST(ThumbnailTest, PixelsAreExact) {
    // At its own size the picture is copied unchanged (box filter) into the centre.
    const QImage coded = fixtures::positionCoded(30, 17);
    // 30 x 17 fits into 60, so it is copied at ((60 - 30) / 2, (60 - 17) / 2) = (15, 21).
    const QImage square = MakeSquareThumbnail(coded, 60);
    EXPECT_EQ(square.copy(15, 21, 30, 17), coded);
    EXPECT_EQ(square.pixel(0, 0), kThumbnailMarginColour);
    // 3 x 2 made 4 x 4 repeats the nearest pixels.
    QImage tiny(3, 2, QImage::Format_RGB32);
    // Red is 40i, with pixel i at (i % 3, i / 3). The corners of the 4 x 4 result come from the
    // corner pixels: i = 0, 2, 3, 5 give 0, 80, 120, 200.
    for (int i = 0; i < 6; ++i)
        tiny.setPixel(i % 3, i / 3, qRgb(40 * i, 0, 0));
    const QImage four = MakeSquareThumbnail(tiny, 60).copy(28, 28, 4, 4);
    EXPECT_EQ(qRed(four.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(four.pixel(3, 0)), 80);
    EXPECT_EQ(qRed(four.pixel(0, 3)), 120);
    EXPECT_EQ(qRed(four.pixel(3, 3)), 200);
    // The same input always gives the same thumbnail.
    const QImage noisy = fixtures::positionCoded(25, 17).scaled(640, 480);
    // Building the same thumbnail twice must give identical pixels.
    EXPECT_EQ(MakeSquareThumbnail(noisy, 90), MakeSquareThumbnail(noisy, 90));
}

TEST(ThumbnailTest, EmptyPicturesAndSizesAreGuarded) {
    // A null image and a 0 x 0 image both give a full square of margin with no content.
    for (const QImage& empty : {QImage(), QImage(0, 0, QImage::Format_RGB32)}) {
        const QImage square = MakeSquareThumbnail(empty, 60);
        ASSERT_EQ(square.size(), QSize(60, 60));
        EXPECT_EQ(content(square), QRect());
    }
    // Opaque black. A size of zero or less gives a null image, and 1 gives a 1 x 1 square.
    EXPECT_TRUE(MakeSquareThumbnail(filled(10, 10, 0xFF000000u), 0).isNull());
    EXPECT_TRUE(MakeSquareThumbnail(filled(10, 10, 0xFF000000u), -5).isNull());
    EXPECT_EQ(MakeSquareThumbnail(filled(10, 10, 0xFF000000u), 1).size(), QSize(1, 1));
}

// Transparent parts of a thumbnail lie over a checkerboard of two greys, never over white,
// where a white picture would vanish; the cells start at the picture's corner. The picture is
// 40 x 40, so at 60 it keeps its size and lies at (10, 10).
TEST(ThumbnailTest, TransparentPartsLieOverACheckerboard) {
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 255, 255, 0));
    for (int y = 16; y < 24; ++y)
        for (int x = 16; x < 24; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255)); // an opaque white square
    picture.setPixel(0, 0, qRgba(255, 0, 0, 128));       // half-transparent red
    const QImage square = MakeSquareThumbnail(picture, 60);
    ASSERT_EQ(square.format(), QImage::Format_RGB32);
    EXPECT_EQ(square.pixel(0, 0), kThumbnailMarginColour);
    // The picture lies at (10, 10) and the cells are 8 pixels: x = 11 is in cell 0 (light 0x99), x
    // = 18 is picture column 8, cell 1 (dark 0x66), and (18, 18) is diagonal again, so light.
    EXPECT_EQ(square.pixel(11, 10), 0xFF999999u); // first cell: light grey
    EXPECT_EQ(square.pixel(18, 10), 0xFF666666u); // next cell: dark grey
    EXPECT_EQ(square.pixel(18, 18), 0xFF999999u);
    EXPECT_EQ(square.pixel(30, 30), 0xFFFFFFFFu); // the white square itself
    // Red at half strength over light grey: 128 + 153 x 127 / 255 and 153 x 127 / 255.
    EXPECT_EQ(square.pixel(10, 10), qRgb(204, 76, 76));

    // Shrunk, the checks lie under the shrunk picture and the rest stays exact.
    const QImage shrunk = MakeSquareThumbnail(picture.scaled(120, 120), 60);
    // Shrunk from 120 to 60, the picture fills the square from (0, 0). (5, 59) is cell column 0
    // and cell row 7, an odd sum, so it is dark. The opaque white square, shrunk to about 24..36,
    // covers (30, 30).
    EXPECT_EQ(shrunk.pixel(5, 59), 0xFF666666u);
    EXPECT_EQ(shrunk.pixel(30, 30), 0xFFFFFFFFu);
}

// The file path through LoadPictureThumbnail must keep the checkerboard rather than first laying
// the picture over white.
TEST_F(LoadPictureTest, ThumbnailsOfTransparentFilesShowTheCheckerboard) {
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 255, 255, 0));
    const QString file = path("clear.png");
    ASSERT_TRUE(picture.save(file, "PNG"));
    QImage thumbnail;
    QSize size;
    QString error;
    ASSERT_EQ(LoadPictureThumbnail(file, 60, thumbnail, size, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(thumbnail.pixel(11, 10), 0xFF999999u);
    EXPECT_EQ(thumbnail.pixel(18, 10), 0xFF666666u);
}

// --- lvtool picture ---

struct ToolRun {
    // -1 stands for "did not exit normally"; a real exit code replaces it.
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun lvtool(const QStringList& args) {
    QProcess process;
    // LUMENVALE_BIN_DIR is set when the test is built, so the tool is looked up in the build tree.
    // The wait is capped at 60 seconds.
    process.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), args);
    process.waitForFinished(60000);
    // A crash gives -1 rather than whatever exit code QProcess happens to report.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST_F(LoadPictureTest, APictureOverTheBudgetIsNamedWithItsFileAndClaimedSize) {
    QByteArray gif = fixtures::readFile(convert(fixtures::positionCoded(8, 8), "small.gif", "gif"));
    ASSERT_GT(gif.size(), 10);
    // Bytes 6..9 of a GIF header are the logical screen width and height, each little-endian.
    // 11000 is written low byte first, and the height copies the width.
    gif[6] = static_cast<char>(11000 & 0xFF); // logical screen 11000 x 11000
    gif[7] = static_cast<char>(11000 >> 8);
    gif[8] = gif[6];
    gif[9] = gif[7];
    const QString name = put(QStringLiteral("huge.gif"), gif);
    QImage picture;
    QString error;
    // The claimed size exceeds the loader's budget. The error must name both the file and "11000 x
    // 11000", and the picture stays null.
    EXPECT_EQ(LoadPictureFile(name, picture, error), PictureLoadStatus::Failed);
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(error.contains(name)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("11000 x 11000"))) << error.toStdString();
    EXPECT_EQ(lastPictureLoadError(), error);
}

TEST_F(LoadPictureTest, LvtoolPictureLoadPrintsStatusKindAndSize) {
    const QString png = convert(fixtures::positionCoded(), "tool.png", "png");
    const QString out = path("out.png");
    // The crop uses the same exclusive Right and Bottom as CropRect, so "2,3,10,8" writes an 8 x 5
    // picture.
    ToolRun run = lvtool({"picture", "load", png, "--crop", "2,3,10,8", "--out", out});
    EXPECT_EQ(run.exitCode, 0);
    // Loaded prints as status 1 and png is kind 25.
    EXPECT_EQ(run.out, "status=1 kind=25 width=8 height=5\n");
    EXPECT_EQ(fixtures::maxDifference(QImage(out).convertToFormat(QImage::Format_RGB32),
                                      fixtures::positionCoded().copy(2, 3, 8, 5)),
              0);

    const QString emf = put("tool.emf", fixtures::readFile(png));
    // A picture that does not load: exit 1, the status on stdout, the reason on stderr.
    run = lvtool({"picture", "load", emf});
    EXPECT_EQ(run.exitCode, 1);
    // Failed prints as 7 and emf is kind 14. The message uses "lvtool" where the loader used the
    // application's display name, and is prefixed "picture: ".
    EXPECT_EQ(run.out, "status=7 kind=14 width=0 height=0\n");
    EXPECT_EQ(run.err, "picture: lvtool does not recognize the format of " + emf + "\n");

    const QString notes = put("notes.txt", "hello");
    run = lvtool({"picture", "load", notes});
    EXPECT_EQ(run.exitCode, 1);
    // A name that is not a picture prints status 0 and kind -1 and still exits 1, with the path on
    // stderr.
    EXPECT_EQ(run.out, "status=0 kind=-1 width=0 height=0\n");
    EXPECT_TRUE(run.err.contains(notes)) << run.err.toStdString();

    const QString damaged = put("letter.png", "hello");
    run = lvtool({"picture", "load", damaged});
    EXPECT_EQ(run.exitCode, 1);
    // Text under a png name is NotLoaded, which prints as 2.
    EXPECT_EQ(run.out, "status=2 kind=25 width=0 height=0\n");
    EXPECT_TRUE(run.err.contains(damaged)) << run.err.toStdString();

    // A file that cannot be opened prints nothing on stdout; the open error goes to stderr
    // instead.
    run = lvtool({"picture", "load", path("missing.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("picture: Cannot open file")) << run.err.toStdString();
}

TEST_F(LoadPictureTest, LvtoolPictureThumbWritesTheSquare) {
    const QString png = convert(filled(120, 80, qRgb(200, 0, 0)), "wide.png", "png");
    const QString out = path("thumb.png");
    // Arguments are source, size and output. The wide 120 x 80 picture gives the same 60 x 40
    // placement as MakeSquareThumbnail.
    EXPECT_EQ(lvtool({"picture", "thumb", png, "60", out}).exitCode, 0);
    const QImage thumb = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(thumb.size(), QSize(60, 60));
    EXPECT_EQ(content(thumb), QRect(0, 10, 60, 40));
    // A size that is not a number exits 2, while a missing source file exits 1.
    EXPECT_EQ(lvtool({"picture", "thumb", png, "x", out}).exitCode, 2);
    EXPECT_EQ(lvtool({"picture", "thumb", path("missing.png"), "60", out}).exitCode, 1);
}

} // namespace

namespace {

// A sequential stream over some bytes that notes the largest piece asked of it at once.
class PieceCountingStream : public QIODevice {
public:
    // Unbuffered, so QIODevice does no read-ahead of its own and each request reaches readData
    // with the reader's own length. Being sequential stops the loader from seeking or asking for a
    // size.
    explicit PieceCountingStream(QByteArray bytes) : bytes_(std::move(bytes)) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 largestRequest = 0;

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        // Records the length asked for before clamping, so it measures the reader's buffer and not
        // the bytes left.
        largestRequest = std::max(largestRequest, maxlen);
        // At the end this is 0, which the reader sees as end of input.
        const qint64 n = std::min<qint64>(maxlen, bytes_.size() - pos_);
        std::memcpy(data, bytes_.constData() + pos_, static_cast<std::size_t>(n));
        pos_ += n;
        return n;
    }
    // Writing is refused with -1, since the device is opened read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};

} // namespace

// A picture read from a stream is read in pieces: one read of the size limit would allocate the
// whole limit for every picture.
TEST_F(LoadPictureTest, StreamsAreReadInPiecesNotWithABufferOfTheLimit) {
    // The PNG is encoded in memory with Qt, so this test needs no external converter.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    fixtures::positionCoded().save(&buffer, "PNG");
    PieceCountingStream stream(png);
    QImage picture;
    QString error;
    EXPECT_EQ(LoadPictureStream(stream, QStringLiteral("picture.png"), picture, error),
              PictureLoadStatus::Loaded)
        << error.toStdString();
    EXPECT_EQ(picture.size(), QSize(24, 16));
    // The largest single read must stay within 1 << 20 = 1,048,576 bytes, however large the
    // loader's size limit is.
    EXPECT_LE(stream.largestRequest, qint64{1} << 20);
}
