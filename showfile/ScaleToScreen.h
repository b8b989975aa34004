#pragma once

#include <QSize>

class TSlide;

// Rescales one slide's geometry from the size it is expressed in (from) to a new size: the
// screen crop, the placement, the zoom target and origin, the transition's block size and every
// caption's font size, left, width and top. A side of from that is 0 leaves the slide as it
// is. Measurements are truncated toward zero (never raising); font sizes are rounded.
// TSlide::ScaleToScreen calls it with the owning show's CurrentSize.
void ScaleSlideGeometry(TSlide& slide, QSize from, int newWidth, int newHeight);
