/*
 * Inspects DVD images for tests by running isoinfo and parsing its text, and decodes the title
 * table from a video manager IFO's bytes. runProgram returns standard output only when the program
 * ends normally with code 0 within a minute. isoFilesInDiscOrder orders files by their starting
 * extent, so the list follows their layout on the disc. dvdTitles reads big-endian fields with
 * bounds checks and stops at the first entry that would run past the end.
 */
#include "DvdImage.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace lvtest {

QByteArray runProgram(const QString& program, const QStringList& args, bool* ok) {
    QProcess p;
    p.start(program, args);
    // On a timeout the program is killed and given up to five seconds to end, and the run counts
    // as failed.
    const bool ended = p.waitForFinished(60000);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    const bool good = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = good;
    return good ? p.readAllStandardOutput() : QByteArray();
}

QStringList isoFilesInDiscOrder(const QString& image) {
    bool ok = false;
    const QString listing =
        QString::fromUtf8(runProgram(QStringLiteral("isoinfo"), {"-l", "-i", image}, &ok));
    // "Directory listing of /VIDEO_TS/", then one line a file: "... [    278 00]  VIDEO_TS.IFO;1".
    static const QRegularExpression folderLine(QStringLiteral("^Directory listing of (.*)$"));
    static const QRegularExpression fileLine(
        QStringLiteral("^-.*\\[\\s*(\\d+)\\s+\\d+\\]\\s+(\\S+?)(;1)?\\s*$"));
    QString folder;
    // A multimap keeps every file even when two share a starting extent.
    std::multimap<long long, QString> byExtent;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch inFolder = folderLine.match(line);
        if (inFolder.hasMatch()) {
            folder = inFolder.captured(1);
            continue;
        }
        const QRegularExpressionMatch file = fileLine.match(line);
        if (file.hasMatch())
            byExtent.emplace(file.captured(1).toLongLong(), folder + file.captured(2));
    }
    QStringList files;
    for (const auto& [extent, name] : byExtent)
        files.append(name);
    return files;
}

QString isoVolumeId(const QString& image) {
    const QString info = QString::fromUtf8(runProgram(QStringLiteral("isoinfo"), {"-d", "-i", image}));
    static const QRegularExpression volume(QStringLiteral("^Volume id: (.*)$"),
                                           QRegularExpression::MultilineOption);
    // When isoinfo fails or prints no volume line, the capture is empty and so is the result.
    return volume.match(info).captured(1).trimmed();
}

bool extractIsoFile(const QString& image, const QString& path, const QString& target) {
    QProcess p;
    p.setStandardOutputFile(target);
    // isoinfo names files with the ;1 version suffix. The extracted bytes go straight to the
    // target file.
    p.start(QStringLiteral("isoinfo"), {"-i", image, "-x", path + QStringLiteral(";1")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

namespace {

unsigned be16(const QByteArray& b, qsizetype at) {
    return (unsigned(uchar(b[at])) << 8) | uchar(b[at + 1]);
}

unsigned be32(const QByteArray& b, qsizetype at) {
    return (be16(b, at) << 16) | be16(b, at + 2);
}

} // namespace

std::vector<DvdTitle> dvdTitles(const QByteArray& ifo) {
    std::vector<DvdTitle> titles;
    // The video manager's IFO: its signature, then at 0xC4 the sector of the title table, which
    // starts with the number of titles and, from byte 8, one 12-byte entry a title.
    if (!ifo.startsWith("DVDVIDEO-VMG") || ifo.size() < 0xC8)
        return titles;
    // The stored sector number is multiplied by the 2048-byte sector size, so sector 1 gives
    // offset 2048. A zero sector, or a table whose eight-byte head would pass the end, yields no
    // titles.
    const qsizetype table = qsizetype(be32(ifo, 0xC4)) * 2048;
    if (table <= 0 || table + 8 > ifo.size())
        return titles;
    const unsigned count = be16(ifo, table);
    for (unsigned i = 0; i < count; ++i) {
        // Entry i starts at table + 8 + 12 * i, so the third entry starts at table + 32.
        const qsizetype entry = table + 8 + qsizetype(i) * 12;
        if (entry + 12 > ifo.size())
            break;
        titles.push_back(DvdTitle{uchar(ifo[entry + 6]), uchar(ifo[entry + 7]), int(be16(ifo, entry + 2))});
    }
    return titles;
}

} // namespace lvtest
