#pragma once

// The DVD menu of the Video Center: how many videos a disc takes, where each video's button sits
// on the menu page, the page itself (a thumbnail and the title per video on white) and the
// one-slide show the generator turns into the menu video.
//
// The page has two columns of buttons, rows 98 pixels apart, centred on the frame:
// column width c = (W - 82) div 2, left margin (W - 2c) div 2, top margin
// (H - rows x 98) div 2; the k-th video (from 0) sits at column k mod 2, row k div 2.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class TJobStop;
class TSlideShow;

namespace DvdMenu {

// The number of ticked items a disc of the Video Center's output mode takes: 1 for the Video CD
// and Super Video CD modes (0, 1, 3, 4), ((frame height - 82) div 98) x 2 for the DVD modes
// (5: 8 NTSC, 6: 10 PAL), 0 for every other mode and for files that are not MPEG.
int MaxDiscItems(int mode, bool mpegFormat);

// The DVD frame of output mode 5 (720 x 480) or 6 (720 x 576); empty for other modes.
QSize DvdFrameSize(int mode);

// The television standard of a DVD video file, from its video stream's frame size and rate: 5
// (NTSC: 720, 704 or 352 x 480, or 352 x 240, at 30000/1001 frames a second) or 6 (PAL: the
// same widths x 576, or 352 x 288, at 25). -1 when the file holds no video a DVD of either
// standard takes; error then says what it holds, naming the file. Only regular files are read.
int DvdVideoMode(const QString& videoPath, QString* error = nullptr);

// The DVD mode (5 NTSC or 6 PAL) of a disc of the videos: mode itself when it is 5 or 6, else the
// standard of the first video. -1 when a video is of the other standard or of none (error then
// names the video and both standards), or when there is no video.
int DvdDiscMode(const QStringList& videoPaths, int mode, QString* error = nullptr);

// "NTSC" or "PAL" with the DVD frame and rate of the mode: "PAL (720 x 576 at 25 frames a
// second)".
QString DvdStandardText(int mode);

// The k-th button on a page of the frame size for a disc of maxItems. The rectangle's own
// left() and top() are the button's left and top edges; its right and bottom edges, as the menu
// takes them (AddMenuButton), are left() + width() and top() + height(): x + c - 4 and y + 90.
// (QRect's right() and bottom() are one less.)
QRect ButtonRect(int k, QSize frame, int maxItems);

// The menu page: white, the frame size, Format_RGB32 (saved as a 24-bit BMP). Per video, in
// order: its thumbnail (the video's path with ".bmp"), when it exists, stretched into the
// button's first 119 x 89 pixels, and its title (the file name without extension, in
// "Times New Roman" 30 px black, word-wrapped, an ellipsis where it is cut) right of it.
QImage MenuPage(QSize frame, const QStringList& videoPaths);

// The show the menu video is made of: one slide showing the page at the frame size on white,
// timed, staying 100 ms.
std::unique_ptr<TSlideShow> MenuShow(const QString& pagePath, QSize frame);

// Authors the DVD-Video of videos (all of the disc's standard: mode 5 NTSC or 6 PAL) in folder
// (made when missing; a work folder, or one the caller keeps): the menu page and the menu video
// (made by the video generator, seeded) in folder/DVDAuth, the disc authored by spumux and
// dvdauthor into folder/DVD/VIDEO_TS, with a button per video. Everything goes through the write
// gate (folder is declared as written into: a file where it should be is refused). stop stops it
// (the outside tool with it). The VIDEO_TS folder; empty with error set when it failed (error
// empty when it was stopped).
QString AuthorDvd(const QStringList& videos, int mode, const QString& folder, TJobStop& stop, QString& error);

} // namespace DvdMenu
