/*
 * Makes font files from raw bytes. makeTrueTypeVariant reads the installed source face, renames
 * its family in the sfnt name table in place and sets the OS/2 embedding word; renaming works only
 * at equal length, because no size or offset is rewritten. makeType1Font builds a Type 1 font in
 * printable form: clear PostScript text followed by a private part. That part holds two
 * charstrings, each encrypted by charString, and is itself encrypted as a whole and written as
 * hex. be16, be32 and tableOffset read big-endian fields and find tables by tag; every offset
 * passed to them must lie inside the data.
 */
#include "FontFixtures.h"

#include "TestSupport.h"
#include "platform/Fonts.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace lvtest {

namespace {

std::uint32_t be32(const QByteArray& data, qsizetype at) {
    auto b = [&](qsizetype i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i]));
    };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::uint16_t be16(const QByteArray& data, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) << 8 |
                                      static_cast<unsigned char>(data[at + 1]));
}

// The offset of a table in an sfnt file, 0 when it is not there.
qsizetype tableOffset(const QByteArray& font, const char* tag) {
    // The table count is at byte 4, and the 16-byte table records start at 12 with the tag first
    // and the table offset at +8. Example: record i = 2 lies at 44 and its offset at 52.
    const int tables = be16(font, 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * i;
        if (font.mid(record, 4) == QByteArray(tag))
            return static_cast<qsizetype>(be32(font, record + 8));
    }
    return 0;
}

// Replaces every name record that reads `from` (same length as `to`) in place.
int renameFamily(QByteArray& font, const QString& from, const QString& to) {
    const qsizetype name = tableOffset(font, "name");
    if (name == 0)
        return 0;
    // Name table layout: record count at +2, string storage offset at +4, and 12-byte records from
    // +6 with platform at +0, length at +8 and string offset (counted from the storage) at +10.
    const int count = be16(font, name + 2);
    const qsizetype strings = name + be16(font, name + 4);
    int replaced = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = name + 6 + 12 * i;
        const int platform = be16(font, record);
        const int length = be16(font, record + 8);
        const qsizetype at = strings + be16(font, record + 10);
        QByteArray oldText, newText;
        // Platforms 0 and 3 hold UTF-16 big-endian text, so "Ab" is compared as 00 41 00 62; other
        // platforms are compared as Latin-1 bytes.
        if (platform == 0 || platform == 3) {
            for (const QChar c : from)
                oldText.append(static_cast<char>(c.unicode() >> 8))
                    .append(static_cast<char>(c.unicode() & 0xFF));
            for (const QChar c : to)
                newText.append(static_cast<char>(c.unicode() >> 8))
                    .append(static_cast<char>(c.unicode() & 0xFF));
        } else {
            oldText = from.toLatin1();
            newText = to.toLatin1();
        }
        // Only records whose whole text equals from are changed.
        if (length == oldText.size() && font.mid(at, length) == oldText) {
            font.replace(at, length, newText);
            ++replaced;
        }
    }
    return replaced;
}

std::vector<std::uint8_t> encrypt(const std::vector<std::uint8_t>& plain, std::uint16_t key) {
    std::vector<std::uint8_t> out;
    std::uint32_t r = key;
    for (const std::uint8_t p : plain) {
        // Each cipher byte is the plain byte XOR the high byte of r, and r then moves on from the
        // cipher byte, so decoding needs the same key and the bytes in order.
        const auto c = static_cast<std::uint8_t>(p ^ (r >> 8));
        r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
        out.push_back(c);
    }
    return out;
}

// A charstring, encrypted with four leading bytes as Type 1 fonts keep them.
QByteArray charString(std::vector<std::uint8_t> program) {
    // Four bytes, which /lenIV 4 in the private dictionary tells the reader to drop after
    // decrypting.
    program.insert(program.begin(), {0, 0, 0, 0});
    const auto coded = encrypt(program, 4330);
    return QByteArray(reinterpret_cast<const char*>(coded.data()), static_cast<qsizetype>(coded.size()));
}

QByteArray glyph(const char* name, const QByteArray& code) {
    // The count tells RD how many binary bytes to read after the single space that follows it.
    return QByteArray("/") + name + ' ' + QByteArray::number(code.size()) + " RD " + code + " ND\n";
}

} // namespace

QString makeTrueTypeVariant(const QString& dir, const QString& family, std::uint16_t fsType) {
    const QString sourceFamily = QStringLiteral("Liberation Sans");
    const auto source = findFontFace(sourceFamily);
    if (!source || family.size() != sourceFamily.size())
        return {};
    QByteArray font = readFile(source->file);
    // A read of 12 bytes or fewer, as when the file is missing, gives 0 without any parsing.
    const qsizetype os2 = font.size() > 12 ? tableOffset(font, "OS/2") : 0;
    if (os2 == 0 || renameFamily(font, sourceFamily, family) == 0)
        return {};
    // The embedding word fsType sits big-endian at offset 8 of the OS/2 table.
    font[os2 + 8] = static_cast<char>(fsType >> 8);
    font[os2 + 9] = static_cast<char>(fsType & 0xFF);
    QString fileName = family;
    // Example: "Lumen Test Sans" (15 characters) is written as LumenTestSans.ttf.
    fileName.remove(QLatin1Char(' '));
    return writeFile(QDir(dir).filePath(fileName + QStringLiteral(".ttf")), font);
}

QString makeType1Font(const QString& dir, const QString& family) {
    QString psName = family;
    psName.remove(QLatin1Char(' '));
    const QByteArray name = family.toLatin1();
    const QByteArray ps = psName.toLatin1();

    // .notdef: 0 500 hsbw endchar. A: a box, 0 500 hsbw 100 0 rmoveto 300 0 rlineto
    // 0 600 rlineto -300 0 rlineto closepath endchar.
    const QByteArray notdef = charString({139, 248, 136, 13, 14});
    const QByteArray letterA = charString(
        {139, 248, 136, 13, 239, 139, 21, 247, 192, 139, 5, 139, 248, 236, 5, 251, 192, 139, 5, 9, 14});
    // RD, ND and NP are the procedures the glyph entries call; closefile at the end hands the
    // reader back to the clear text.
    QByteArray secret = "dup /Private 8 dict dup begin\n"
                        "/RD {string currentfile exch readstring pop} executeonly def\n"
                        "/ND {noaccess def} executeonly def\n"
                        "/NP {noaccess put} executeonly def\n"
                        "/MinFeature {16 16} def\n/password 5839 def\n/lenIV 4 def\n/BlueValues [] def\n"
                        "2 index /CharStrings 2 dict dup begin\n";
    secret += glyph(".notdef", notdef) + glyph("A", letterA);
    secret += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
              "mark currentfile closefile\n";
    std::vector<std::uint8_t> plain{0, 0, 0, 0};
    plain.insert(plain.end(), secret.begin(), secret.end());
    const auto coded = encrypt(plain, 55665);

    QByteArray text =
        "%!PS-AdobeFont-1.0: " + ps + " 001.000\n11 dict begin\n/FontInfo 8 dict dup begin\n" +
        "/version (001.000) readonly def\n/FullName (" + name + ") readonly def\n" + "/FamilyName (" + name +
        ") readonly def\n/Weight (Regular) readonly def\n" +
        "/ItalicAngle 0 def\n/isFixedPitch false def\nend readonly def\n" + "/FontName /" + ps +
        " def\n/Encoding StandardEncoding def\n/PaintType 0 def\n/FontType 1 def\n" +
        "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 500 700} readonly def\n" +
        "currentdict end\ncurrentfile eexec\n";
    const QByteArray hex =
        QByteArray(reinterpret_cast<const char*>(coded.data()), static_cast<qsizetype>(coded.size())).toHex();
    for (qsizetype i = 0; i < hex.size(); i += 64)
        text += hex.mid(i, 64) + '\n';
    // Eight lines of 64 zeros, 512 in all, followed by cleartomark, close the encrypted section.
    for (int line = 0; line < 8; ++line)
        text += QByteArray(64, '0') + '\n';
    text += "cleartomark\n";
    return writeFile(QDir(dir).filePath(psName + QStringLiteral(".pfa")), text);
}

} // namespace lvtest
