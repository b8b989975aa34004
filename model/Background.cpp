#include "model/Background.h"

#include "base/ColorToRGB.h"
#include "model/Slide.h"
#include "platform/ImageFormats.h"
#include "platform/RegularFile.h"

#include <QPainter>

void TBackground::Assign(const TBackground& source) {
    Color = source.Color;
    Brush_Style = source.Brush_Style;
    Texture = source.Texture;
    Use_Texture = source.Use_Texture;
    Texture_Tiled = source.Texture_Tiled;
}

const TPropertyTable& TBackground::Properties() {
    using namespace lvprops;
    using B = TBackground;
    static const TPropertyTable table{
        field("Color", lvtypes::Color, &B::Color),
        field("Brush_Style", lvtypes::BrushStyle, &B::Brush_Style),
        field("Texture", lvtypes::String, &B::Texture),
        field("Use_Texture", lvtypes::Boolean, &B::Use_Texture),
        field("Texture_Tiled", lvtypes::Boolean, &B::Texture_Tiled),
    };
    return table;
}

namespace {

Qt::BrushStyle hatchPattern(TBrushStyle style) {
    switch (style) {
    case bsSolid:
        return Qt::SolidPattern;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern; // falling to the right
    case bsBDiagonal:
        return Qt::BDiagPattern; // rising to the right
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    case bsClear:
        break;
    }
    return Qt::NoBrush;
}

// The texture picture; null when the file is missing, is not a regular file (a FIFO would block,
// a device would never end), is too large or is not a Windows bitmap.
QImage loadTexture(const QString& fileName) {
    QByteArray bytes;
    QString reason;
    if (fileName.isEmpty())
        return {};
    if (!readRegularFile(fileName, kMaxPictureFileBytes, bytes, reason)) {
        // Drawing has no one to tell; the log says why the background has no texture.
        qWarning("The texture \"%s\" is not used: %s", qUtf8Printable(fileName), qUtf8Printable(reason));
        return {};
    }
    const DecodedPicture decoded = decodePictureAs(bytes, PictureFormat::Bmp);
    // A texture is drawn as an opaque bitmap: any transparency it has is laid over white.
    return decoded.outcome == DecodedPicture::Outcome::Loaded ? toOpaqueRgb32(decoded.image) : QImage();
}

} // namespace

void TBackground::Draw(QPainter& canvas, int width, int height) const {
    if (width <= 0 || height <= 0)
        return;
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        return;
    bitmap.fill(ColorToRGB(Color));
    QPainter painter(&bitmap);
    // A rectangle with a pen of the colour and a black brush: the brush fills inside the
    // one-pixel outline, and a hatch leaves the colour between its lines.
    const Qt::BrushStyle pattern = hatchPattern(Brush_Style);
    if (pattern != Qt::NoBrush && width > 2 && height > 2)
        painter.fillRect(QRect(1, 1, width - 2, height - 2), QBrush(Qt::black, pattern));
    if (Use_Texture && !(Slide && Slide->Overlay)) {
        const QImage texture = loadTexture(Texture);
        if (!texture.isNull()) {
            if (Texture_Tiled) {
                // A texture brush repeats the picture from the bitmap's top-left corner.
                painter.fillRect(QRect(0, 0, width, height), QBrush(texture));
            } else {
                painter.drawImage((width - texture.width()) / 2, (height - texture.height()) / 2, texture);
            }
        }
    }
    painter.end();
    canvas.drawImage(0, 0, bitmap);
}
