/*
 * Copies a background's five published values and describes them as a property table for the
 * published-property machinery.
 */
#include "core/Background.h"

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
    // The table is built on first use and shared afterwards. Each entry pairs a published name and
    // type with the member it reads and writes.
    static const TPropertyTable table{
        field("Color", lvtypes::Color, &B::Color),
        field("Brush_Style", lvtypes::BrushStyle, &B::Brush_Style),
        field("Texture", lvtypes::String, &B::Texture),
        field("Use_Texture", lvtypes::Boolean, &B::Use_Texture),
        field("Texture_Tiled", lvtypes::Boolean, &B::Texture_Tiled),
    };
    return table;
}
