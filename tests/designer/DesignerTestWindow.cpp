/*
 * Builds what the designer window tests share. The services fix the screen at 1024 x 768 and
 * replace the tip and splash with callbacks that do nothing. Blank slides are appended at the end
 * of a show, and a grid selection is set row by row and then handed to the window's click handler.
 */
#include "DesignerTestWindow.h"

#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "widgets/ListDrawGrid.h"

namespace lvtest {

TDesignerServices quietDesignerServices(const TSettings& settings, const QString& programFolder) {
    TDesignerServices s;
    s.Settings = settings;
    s.ScreenSize = QSize(1024, 768);
    s.ProgramFolder = programFolder;
    s.RunTip = [](QWidget*, bool&) {};
    s.ShowSplash = [](QWidget*) {};
    return s;
}

void appendBlankSlides(TSlideShow& show, int count, int ms) {
    for (int i = 0; i < count; ++i) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->Additional_Time = ms;
        TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
}

void selectSlides(TSlideshowDesignForm& form, const std::vector<int>& indexes) {
    // Every row is cleared first so that only the given rows end up selected.
    for (int i = 0; i < form.Show->Slides().Count(); ++i)
        form.ImageListBox->Items().SetSelected(i, false);
    for (int i : indexes)
        form.ImageListBox->Items().SetSelected(i, true);
    form.ImageListBoxClick();
}

} // namespace lvtest
