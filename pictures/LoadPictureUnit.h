#pragma once

// The one loader of every picture in the system: slide pictures, the designer's thumbnails and
// crop dialog, the player's preloaded pictures. The file's extension decides whether a file
// is a picture at all (PictureExtensions); the content decides how it is decoded
// (platform/ImageFormats); a video clip gives its first frame (platform/VideoClip). The result
// is an opaque Format_RGB32 image; a caller that composes the picture may ask to keep its
// transparency.
//
// Failures come back as a status and an error text, never as exceptions, except that a file
// that cannot be opened throws EFOpenError. All functions may run in any thread; the "last
// load" values are kept per thread.

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <stdexcept>

class TJpegMemoryBudget;

// The picture extensions. A slide stores the index as its `PictureKind`, so the order is fixed.
inline constexpr int kPictureExtensionCount = 53;
extern const std::array<const char*, kPictureExtensionCount> PictureExtensions;

inline constexpr int kVideoClipKind = 30; // "avi": the first frame is the picture

// The status of a load (a 16-bit value).
enum class PictureLoadStatus : std::uint16_t {
    NotAPicture = 0, // the name's extension is not a picture extension
    Loaded = 1,
    NotLoaded = 2, // a loadable kind whose content no decoder recognised
    Failed = 7,    // an error occurred; the error text says which
};

// A file that cannot be opened for reading. what() is the message shown to the user.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A crop rectangle as a show stores it: Right and Bottom are exclusive. Right of 0 or less
// means no crop.
struct CropRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// What a load does with the transparent parts of a picture.
enum class PictureTransparency {
    LaidOverWhite, // the result is opaque Format_RGB32
    Kept,          // a picture with transparent parts comes as Format_ARGB32_Premultiplied
};

// True with Kind set to the extension's index when Name's extension (or Name itself when it has
// none), in lower case, is a picture extension other than "exe", "dll" and "scr". "jpeg" counts
// as "jpg" and "tiff" as "tif". Kind is -1 when the result is False.
bool IsPictureFileExt(const QString& Name, int& Kind);

// True for the kinds the loader decodes (the video clip kind is not one of them).
bool isLoadablePictureKind(int kind);

// The extensions (lower case, without the dot) of the files the loader takes as pictures: every
// kind it decodes and the video clip, each with its other spellings ("jpg", "jpeg"), in the
// order of the kinds. IsPictureFileExt takes each of them in any letter case.
QStringList AcceptedPictureExtensions();
// The same for one kind; empty for a kind the loader refuses or does not know.
QStringList AcceptedPictureExtensions(int kind);

// Opens FileName for reading and loads it (see LoadPictureStream). Throws EFOpenError when the
// file cannot be opened or is not a regular file (a FIFO, a device, a folder or a socket: it is
// checked without blocking and never read). The file is read to the size it has when opened. A
// picture over the budget of PictureDecoding.h fails with a text that names the file and the
// size its header claims.
PictureLoadStatus LoadPictureFile(const QString& FileName, QImage& Picture, QString& ErrorText,
                                  PictureTransparency transparency = PictureTransparency::LaidOverWhite);

// Loads the picture from Stream's current position to its end. FileName supplies the extension
// and, for a video clip, the clip's path. Status NotAPicture leaves Picture alone; NotLoaded and
// Failed make it a null image.
PictureLoadStatus LoadPictureStream(QIODevice& Stream, const QString& FileName, QImage& Picture,
                                    QString& ErrorText,
                                    PictureTransparency transparency = PictureTransparency::LaidOverWhite);

// LoadPictureFile or LoadPictureStream, then, when the picture loaded and Crop.Right is above 0,
// the part of the picture inside Crop. A crop reaching outside the picture is clipped to it;
// one that misses the picture entirely leaves the picture whole.
PictureLoadStatus LoadPictureCropped(const QString& FileName, QImage& Picture, QString& ErrorText,
                                     const CropRect& Crop,
                                     PictureTransparency transparency = PictureTransparency::LaidOverWhite);
PictureLoadStatus LoadPictureCropped(QIODevice& Stream, const QString& FileName, QImage& Picture,
                                     QString& ErrorText, const CropRect& Crop,
                                     PictureTransparency transparency = PictureTransparency::LaidOverWhite);

// What a caller that stretches a picture to a size of its own (the web page's small pictures)
// lets the loader do to spare work and memory.
struct TPictureLoadWish {
    // The size the picture, or the part of it a crop keeps, is stretched to: the decoder may
    // shrink the picture while it decodes (JPEG's DCT scaling) as long as that part stays at
    // least this size on both sides. An invalid size asks for the picture's own size.
    QSize AtLeast;
    // When given, the JPEG decoder's working memory comes from this budget (JpegCodec.h).
    TJpegMemoryBudget* Budget = nullptr;
};

// LoadPictureCropped for a caller that stretches the cropped picture to Wish.AtLeast (or a size
// near it): the picture may come from a smaller decode, and the crop is then taken from it at the
// same place, its edges scaled with the picture and rounded to its nearest pixels. A JPEG file is
// read a piece at a time as it decodes, never held whole. Stretched to the same size, the result
// differs from LoadPictureCropped's by a few levels where the picture has fine detail: the
// smaller decode has already averaged blocks of 2 to 8 pixels, which the stretch then averages
// in other groupings. Status, error text and EFOpenError as LoadPictureCropped.
PictureLoadStatus
LoadPictureCroppedAtLeast(const QString& FileName, QImage& Picture, QString& ErrorText, const CropRect& Crop,
                          const TPictureLoadWish& Wish,
                          PictureTransparency transparency = PictureTransparency::LaidOverWhite);
PictureLoadStatus
LoadPictureCroppedAtLeast(QIODevice& Stream, const QString& FileName, QImage& Picture, QString& ErrorText,
                          const CropRect& Crop, const TPictureLoadWish& Wish,
                          PictureTransparency transparency = PictureTransparency::LaidOverWhite);

// For callers that want a smaller picture (thumbnails, previews): as LoadPictureFile, but the
// decoder may shrink the picture while it decodes (JPEG's DCT scaling) as long as both sides
// stay at least atLeast's. Other kinds load at full size.
PictureLoadStatus LoadPictureFileAtLeast(const QString& FileName, QImage& Picture, QString& ErrorText,
                                         QSize atLeast);

// A slide's thumbnail straight from its file, as fast as the file allows: a JPEG is shrunk while
// it decodes (DCT scaling) to no less than the thumbnail's picture, other kinds load at full
// size, keeping their transparency for MakeSquareThumbnail. Thumbnail becomes the Size x Size square
// MakeSquareThumbnail makes of the whole picture (same size and placement; the pixels may differ by a few
// levels, as they come from a smaller decode) and PictureSize the picture's own size, as LoadPictureFile
// would give it. Status, error text and EFOpenError as LoadPictureFile; both outputs are left alone unless
// the picture loaded.
PictureLoadStatus LoadPictureThumbnail(const QString& FileName, int Size, QImage& Thumbnail,
                                       QSize& PictureSize, QString& ErrorText);

// The status and error text of the calling thread's last load.
PictureLoadStatus lastPictureLoadStatus();
QString lastPictureLoadError();

// The margin around a thumbnail that does not fill its square.
inline constexpr QRgb kThumbnailMarginColour = 0xFFFFFFFFu; // white

// A new Size x Size opaque picture: Picture scaled to fit (never enlarged), centred on the
// margin colour. The transparent parts of a picture that has them are laid over a checkerboard
// of two greys. A picture with no pixels gives a square of the margin colour; a Size below 1
// gives a null image.
QImage MakeSquareThumbnail(const QImage& Picture, int Size);

// The same for a picture whose own size is PictureSize, given as Picture or as a smaller copy
// (one shrunk while decoding) at least thumbnailTargetSize on both sides: the square's size and
// placement are those of the whole picture's.
QImage MakeSquareThumbnail(const QImage& Picture, int Size, QSize PictureSize);

// The size MakeSquareThumbnail scales a width x height picture to for a square of Size.
QSize thumbnailTargetSize(int width, int height, int Size);
