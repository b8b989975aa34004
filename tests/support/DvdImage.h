#pragma once

// What a DVD-Video or Video CD image holds, read with outside tools (isoinfo, vcd-info) and by
// reading the DVD's own tables, so that a test checks a disc as a player would see it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace lvtest {

// The files of an ISO 9660 image as isoinfo lists them ("/VIDEO_TS/VTS_01_0.IFO"), in the order
// they lie on the disc; empty when isoinfo cannot read the image.
QStringList isoFilesInDiscOrder(const QString& image);

// The volume id of an ISO 9660 image; empty when it cannot be read.
QString isoVolumeId(const QString& image);

// Copies the file path ("/VIDEO_TS/VIDEO_TS.IFO") out of image into target; true on success.
bool extractIsoFile(const QString& image, const QString& path, const QString& target);

// One entry of a DVD's title table.
struct DvdTitle {
    int titleSet = 0;   // the VTS it plays from, 1 for VTS_01
    int titleInSet = 0; // its number within that set
    int chapters = 0;
};

// The title table of a VIDEO_TS.IFO; empty when the bytes are not a video manager's IFO.
std::vector<DvdTitle> dvdTitles(const QByteArray& videoTsIfo);

// Runs program with args (no shell) for up to a minute: its standard output, or empty with
// ok false when it fails.
QByteArray runProgram(const QString& program, const QStringList& args, bool* ok = nullptr);

} // namespace lvtest
