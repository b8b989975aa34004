#pragma once

// Slide composition: a (style-sheet-applied) slide composed into a bitmap the size of the show
// screen, with its background, picture, captions and the style sheet's preset captions.
//
// TSlide::RenderSlide(bitmap, pictureStream, flags, region, fields):
//   bitmap         the caller's Format_RGB32 image of the show screen's size (another format is
//                  converted first). It holds the previous screen: an overlay slide, or a slide
//                  whose transition floats in, is drawn over it without a background. A Pan
//                  slide's bitmap is made larger (never smaller) so the effect can travel
//                  across everything the slide shows; the bitmap stays the caller's.
//   pictureStream  the picture file's bytes when the caller preloaded them, else null.
//   flags          rsDrawPicture | rsDrawCaptions | rsDrawBackground (rsDrawAll); without
//                  rsDrawPicture the picture is neither loaded nor drawn and the slide's
//                  Placement is set to where it would be.
//   region         when given, the areas of the picture (with rsDrawPicture) and of the
//                  captions are ORed into it.
//   fields         the clock and date settings of caption fields; null for the system's.
// First rescales the slide's geometry from the show's CurrentSize to the bitmap's size (call it on
// a copy, as the style-sheet-applied slide is). Sets the slide's ChangedArea (the area the transition
// animates) and, while the owning show is Playing and with rsDrawPicture, the show's LastPicture (to
// the placed picture, or null when it does not load; a slide without a picture file keeps it). A slide
// that is not displayable (a spacer that does not zoom) leaves the bitmap untouched. A picture that does not
// load is left out and the slide's CropToImage is cleared. GUI thread only.

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

class TJpegMemoryBudget;
class TSlide;

inline constexpr int rsDrawPicture = 1;
inline constexpr int rsDrawCaptions = 2;
inline constexpr int rsDrawBackground = 4;
inline constexpr int rsDrawAll = rsDrawPicture | rsDrawCaptions | rsDrawBackground;

// A Pan slide's canvas grows to at most this many times the screen's width or height.
inline constexpr int kMaxPanCanvasFactor = 4;

// How TRenderedImage decodes the picture before stretching it.
enum class TPictureDecode {
    FullSize,     // at the picture's own size
    AtPlacedSize, // no larger than the placed size needs (LoadPictureCroppedAtLeast), for callers
                  // that compose small pictures of large photographs (the web page)
};

// The slide's picture as it is placed: loaded with its crop, stretched to its placed size
// (whatever that is: a picture larger than the screen is what the Pan effect travels across),
// turned by its rotation (a video clip's frame is not turned) and bordered.
class TRenderedImage {
public:
    // Without loadPicture a blank of the placed size stands in for the picture. A placement
    // that placedPictureSize refuses is treated as a picture that did not load. A failed load
    // leaves Bitmap null and clears the slide's CropToImage. With AtPlacedSize the JPEG
    // decoder's working memory comes from budget when one is given.
    TRenderedImage(TSlide& slide, bool loadPicture, QIODevice* pictureStream,
                   TPictureDecode decode = TPictureDecode::FullSize, TJpegMemoryBudget* budget = nullptr);

    // Format_RGB32, or Format_ARGB32_Premultiplied for a picture with transparent parts until
    // RenderSlide composes it; null when the picture did not load.
    QImage Bitmap;
    QString FileName;
};
// RenderPreparedSlide takes a TRenderedImage made beforehand, on any thread, for a copy of the
// (style-sheet-applied) slide rescaled to the bitmap's size (ScaleToScreen) with rsDrawPicture:
// composition is then exactly what RenderSlide gives, and pictures can load in parallel while
// the slides are composed in order.

// A TRenderedImage's picture (made for slide) as slide shows it on a screen of the given size,
// for callers that keep it as an opaque picture (the gathered show's JPEG files): a picture
// with transparent parts is laid over the slide's background where RenderSlide places it, as
// RenderSlide composes it; an opaque one comes back as it is. Pass the style-sheet-applied
// slide, whose geometry is in its show's CurrentSize. A slide that draws nothing of its own
// beneath its picture (an overlay slide, or one whose transition floats in, which lie over the
// slide before them) gives a null image for a transparent picture, as does a lack of memory.
// Any thread (nothing but the background is drawn).
QImage PictureOverBackground(const TSlide& slide, const QImage& picture, QSize screen);

// The size a picture placed at width x height is stretched to: the placement's own, or an empty
// size when the placement has no area or is beyond the picture limits (kMaxPictureSide on a
// side, kMaxPicturePixels in all), as a damaged show file may hold.
QSize placedPictureSize(int width, int height);
