#pragma once

#include "model/ModelTypes.h"
#include "model/Published.h"

#include <QString>

class QPainter;

class TSlide;

// What fills the screen around a slide's picture: a colour with a brush style, or a texture
// picture, tiled or stretched. The style sheet has one too (its Slide is null).
class TBackground : public TPersistent {
public:
    explicit TBackground(TSlide* slide = nullptr) : Slide(slide) {}
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    // Copies the five published values; the slide link stays.
    void Assign(const TBackground& source);

    // Fills (0, 0, width, height) of canvas: the colour, the brush style's black lines over it
    // (inside a one-pixel frame of the colour), then the texture, tiled from the top-left or
    // drawn once centred. The texture is skipped for an overlay slide and when its file does
    // not exist or is not a Windows bitmap.
    void Draw(QPainter& canvas, int width, int height) const;

    TColor Color = clBlack;
    TBrushStyle Brush_Style = bsClear;
    QString Texture; // picture file path
    bool Use_Texture = false;
    bool Texture_Tiled = true;
    TSlide* const Slide; // the owning slide

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }
};
