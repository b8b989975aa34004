// What the designer window's tests share: a quiet window's services, blank slides, a selection.
#pragma once

#include "designer/SlideshowDesign.h"

#include <vector>

namespace lvtest {

// A 1024 x 768 screen, no tip and no splash window.
TDesignerServices quietDesignerServices(const TSettings& settings, const QString& programFolder);

// Appends count blank slides, each lasting ms after its transition.
void appendBlankSlides(TSlideShow& show, int count, int ms);

// Selects exactly the given rows of the grid, then runs the grid's click handler as a click does.
void selectSlides(TSlideshowDesignForm& form, const std::vector<int>& indexes);

} // namespace lvtest
