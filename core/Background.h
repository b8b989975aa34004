#pragma once

#include "core/ModelTypes.h"
#include "core/Published.h"

#include <QString>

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

    // Drawing belongs to slide composition.

    TColor Color = clBlack;
    TBrushStyle Brush_Style = bsClear;
    QString Texture; // picture file path
    bool Use_Texture = false;
    bool Texture_Tiled = true;
    TSlide* const Slide; // the owning slide

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }
};
