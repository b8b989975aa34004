// The designer's windows at their default sizes on a 1280 x 1024 screen (CTest pins it:
// tests/data/screen-1280x1024.json): every named control lies inside what shows it (nothing cut
// off, no page scrolled sideways), the picture dialogs show the whole picture, every tab shows
// its whole name, and the windows the designer opens from its File menu (the style sheet, the
// burn dialog and the Video Center) fit the screen without room left empty.

#include "designer/AuditDisplayForm.h"
#include "designer/CropImageForm.h"
#include "designer/JPEGCompressionForm.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"
#include "designer/SoundStartForm.h"
#include "designer/StyleSheetForm.h"
#include "designer/ZoomForm.h"
#include "discvideo/DiscBurner.h"
#include "distribution/BurnCDForm.h"
#include "distribution/CDWrite.h"
#include "distribution/VideoCtrForm.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/SlideSound.h"
#include "player/Sound.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "widgets/ElidingComboBox.h"
#include "widgets/PictureView.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each named control of window (Qt's own parts left out) that reaches beyond one of the widgets
// it lies in, as "control outside container".
QStringList cutOff(const QWidget& window) {
    // For every named, visible control, walks up its parents, maps the control's rectangle into
    // each, and reports the first parent that does not hold it whole, so each control is reported
    // at most once. For example, a control 10 pixels wide at x 95 in a parent 100 wide ends at 105
    // and is reported.
    QStringList problems;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        // Qt's internal parts start with qt_ and unnamed widgets are skipped, other windows are
        // measured on their own, and controls hidden from the window, such as those on pages not
        // shown, are left out.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || control->isWindow() ||
            !control->isVisibleTo(&window))
            continue;
        for (const QWidget* container = control->parentWidget(); container;
             container = container->parentWidget()) {
            // mapTo gives the control's corner in the parent's coordinates; with the control's
            // size this is compared against the parent's rect, which starts at 0,0.
            const QRect inside(control->mapTo(container, QPoint(0, 0)), control->size());
            if (!container->rect().contains(inside)) {
                problems << QStringLiteral("%1 (%2,%3 %4x%5) outside %6 (%7x%8)")
                                .arg(name)
                                .arg(inside.x())
                                .arg(inside.y())
                                .arg(inside.width())
                                .arg(inside.height())
                                .arg(container->objectName().isEmpty()
                                         ? QString::fromLatin1(container->metaObject()->className())
                                         : container->objectName())
                                .arg(container->width())
                                .arg(container->height());
                break;
            }
            // The walk ends at the window, so nothing outside it is measured.
            if (container->isWindow())
                break;
        }
    }
    return problems;
}

std::string text(const QStringList& problems) {
    // An empty list gives an empty string, which the tests compare against.
    return problems.join(QLatin1Char('\n')).toStdString();
}

// The tabs of tabs whose name is not shown whole, as "name (shown in width of needed)", and the
// scroll arrows when they are in sight.
QStringList cutTabs(const QTabWidget& tabs) {
    QStringList problems;
    const QTabBar* bar = tabs.tabBar();
    // The tab bar's tool buttons are its scroll arrows; each one in sight adds one problem.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>()) {
        if (arrow->isVisible())
            problems << QStringLiteral("scroll arrows in sight");
    }
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        // Only the text's own width counts, not the tab's padding: a tab 80 wide for a name
        // needing 84 is reported as shown in 80 of 84.
        const int needed = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
        if (!bar->rect().contains(tab) || tab.width() < needed)
            problems
                << QStringLiteral("%1 (shown in %2 of %3)").arg(bar->tabText(i)).arg(tab.width()).arg(needed);
    }
    return problems;
}

// The window with its frame lies on the screen.
void expectOnScreen(const QWidget& window) {
    // The available area leaves out the screen's panels, and the frame geometry includes the
    // window's title bar and border.
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.windowTitle().toStdString() << ": " << window.frameGeometry().width() << " x "
        << window.frameGeometry().height() << " on " << screen.width() << " x " << screen.height();
}

// The whole picture is in sight in a picture view without scrolling.
void expectWholePicture(const TPictureView& view, QSize picture, const char* what) {
    // The view must report the picture at its full size while the surface showing it fits in the
    // viewport, so the picture is scaled down rather than scrolled.
    EXPECT_EQ(view.Picture().size(), picture) << what;
    EXPECT_TRUE(view.viewport()->rect().contains(view.Surface()->geometry()))
        << what << ": the picture is shown " << view.Surface()->width() << " x " << view.Surface()->height()
        << " in " << view.viewport()->width() << " x " << view.viewport()->height();
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible()) << what;
    EXPECT_FALSE(view.verticalScrollBar()->isVisible()) << what;
}

class DesignerWindowsFit : public testing::Test {
protected:
    DesignerWindowsFit() {
        lvtest::messages().Reset();
        // Checked with EXPECT, so a different screen is reported but the test still runs.
        EXPECT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024)) << "the pinned screen";
    }
    ~DesignerWindowsFit() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // A photograph-sized picture file: a gradient with a frame, so that scaling shows.
    QString photo(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
        const QString path = dir.filePath(name);
        // A failed save is reported, but the path is still returned.
        EXPECT_TRUE(image.save(path, "JPEG", 85));
        return path;
    }

    // A slide of show showing file (placed at placed).
    TSlide& addSlide(TSlideShow& show, const QString& file, QSize placed) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->FileName = file;
        // Placement takes the height first, then the width, each as a 16-bit number, with both
        // offsets 0.
        slide->Placement = {static_cast<std::int16_t>(placed.height()),
                            static_cast<std::int16_t>(placed.width()), 0, 0};
        // AddToShow appends the slide at the end and returns it, now owned by the show.
        return *TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }

    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
};

TEST_F(DesignerWindowsFit, EveryPropertyPageShowsAllItsControlsAtTheDefaultSize) {
    TDesignerServices s;
    s.Settings = settings;
    s.ProgramFolder = dir.path();
    s.RunTip = [](QWidget*, bool&) {};
    s.ShowSplash = [](QWidget*) {};
    // Unlike quietDesignerServices, no screen size is set in these services.
    TSlideshowDesignForm form(QStringList{"/s"}, s);
    form.show();
    QApplication::processEvents();
    // ASSERT, since every later check assumes this default size.
    ASSERT_EQ(form.size(), QSize(760, 543));
    TPageControl* tabs = form.PageControl1;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Events are processed after each switch so the page is laid out before it is measured.
        QApplication::processEvents();
        const auto* scroller = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_NE(scroller, nullptr);
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
        // cutOff runs over the whole window, so a page's controls are checked only while that page
        // is current; the others are hidden and skipped.
        EXPECT_EQ(text(cutOff(form)), "") << tabs->tabText(i).toStdString();
    }
}

TEST_F(DesignerWindowsFit, CropImageShowsTheWholePictureAndEveryControl) {
    TSlide slide;
    // A picture far larger than the dialog, so it must be scaled down to be seen whole.
    slide.FileName = photo(QStringLiteral("large.jpg"), QSize(3000, 2000));
    TCropImageForm form;
    form.SetSlide(&slide);
    // The picture must load before the dialog is shown.
    ASSERT_TRUE(form.LoadSlidePicture());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(TCropImageForm::kWidth, TCropImageForm::kHeight));
    expectWholePicture(*form.ScrollBox1, QSize(3000, 2000), "Crop Image");
    // With the slide's crop left at its default, the crop frame covers the whole picture.
    EXPECT_EQ(form.CropRect->geometry(), form.Image1->rect()) << "the frame round the whole picture";
    EXPECT_EQ(text(cutOff(form)), "");
}

TEST_F(DesignerWindowsFit, ZoomShowsTheWholePictureAndEveryControl) {
    TSlideShow show;
    show.CurrentSize = QSize(1280, 1024);
    TSlide& preceding =
        addSlide(show, photo(QStringLiteral("large.jpg"), QSize(1600, 1200)), QSize(1280, 960));
    TSlide& spacer = addSlide(show, QString(), QSize(1280, 960));
    spacer.Spacer = true;
    // The spacer comes right after the picture slide, which is the order the dialog is given.
    TZoomForm form(nullptr, &preceding, &spacer, settings);
    ASSERT_TRUE(form.HasPicture());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(TZoomForm::kWidth, TZoomForm::kHeight));
    expectWholePicture(*form.ScrollBox1, QSize(1280, 960), "Zoom");
    EXPECT_EQ(form.Shape1->geometry(), form.Image1->rect()) << "the rectangle round the whole picture";
    EXPECT_EQ(text(cutOff(form)), "");
}

TEST_F(DesignerWindowsFit, JpegQualityShowsTheWholePictureAndEveryControl) {
    TSlide slide;
    slide.FileName = photo(QStringLiteral("large.jpg"), QSize(2400, 1600));
    TJPEGCompressionForm form(nullptr, settings);
    form.SetSlides({&slide});
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(TJPEGCompressionForm::kWidth, TJPEGCompressionForm::kHeight));
    expectWholePicture(*form.PictureView1, QSize(2400, 1600), "JPEG Quality");
    // The panel beside the picture must not overlap it.
    EXPECT_FALSE(form.PictureView1->geometry().intersects(form.Panel1->geometry()))
        << "the panel covers none of the picture";
    EXPECT_EQ(text(cutOff(form)), "");
}

TEST_F(DesignerWindowsFit, AuditResultsShowsEveryColumnWhole) {
    TSlideShow show;
    // Thirty slides with long file names, large extra times and both duration kinds, so every
    // column has wide text. PlayTime runs from -900 to 2000, so negative and positive times both
    // appear, and every third slide is played late.
    for (int i = 0; i < 30; ++i) {
        TSlide& slide =
            addSlide(show, dir.filePath(QStringLiteral("holiday-picture-%1.jpg").arg(i)), QSize(100, 100));
        slide.Duration = i % 2 ? sdForeSoundEnded : sdTimeElapsed;
        slide.Additional_Time = 123456;
        slide.PlayState = TPlayState::Measured;
        slide.PlayCount = 2;
        slide.PlayTime = i * 100 - 900;
        slide.PlayedLate = i % 3 == 0;
    }
    // Made with new and deleted on close, so the close at the end frees it; the row callback does
    // nothing.
    auto* form = new TAuditDisplayForm(&show, [](int) {});
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QApplication::processEvents();
    QTreeWidget* list = form->lvAudit;
    const QHeaderView* header = list->header();
    // The header's total length must fit in the viewport, so no column lies beyond the visible
    // list.
    EXPECT_LE(header->length(), list->viewport()->width()) << "every column in sight";
    // The room the list's items give their text besides the text itself.
    const int textMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // Each column from colNumber to colSpare must fit its heading's size hint and every cell's
    // text plus margins. With a focus margin of 2, textMargins is 2 * (2 + 1) = 6, so a cell whose
    // text is 50 pixels wide needs a section of at least 56.
    for (int column = TAuditDisplayForm::colNumber; column <= TAuditDisplayForm::colSpare; ++column) {
        const std::string heading = list->headerItem()->text(column).toStdString();
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
            << heading << ": its heading whole";
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QString shown = list->topLevelItem(row)->text(column);
            EXPECT_GE(header->sectionSize(column), list->fontMetrics().horizontalAdvance(shown) + textMargins)
                << heading << ": \"" << shown.toStdString() << "\" whole";
        }
    }
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
    EXPECT_EQ(text(cutOff(*form)), "");
    form->close();
}

TEST_F(DesignerWindowsFit, SoundStartShowsEveryControl) {
    // The sound library is loaded before the tone file is made and the form opened.
    LoadSoundLibrary(true);
    TSlideSound track{0};
    track.FileName =
        lvtest::makeTone(dir.path(), QStringLiteral("tone"), lvtest::toneFormats().front(), 1000);
    // ASSERT, so the form is never opened on an empty file name.
    ASSERT_FALSE(track.FileName.isEmpty());
    TSoundStartForm form;
    form.SetTrack(&track);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(text(cutOff(form)), "");
}

TEST_F(DesignerWindowsFit, StyleSheetShowsEveryTabWholeAndEveryControl) {
    TSlideShow show;
    TStyleSheetForm form(show, nullptr, settings);
    form.show();
    QApplication::processEvents();
    // The width may exceed kClientWidth, but the height must equal kClientHeight.
    EXPECT_GE(form.width(), TStyleSheetForm::kClientWidth);
    EXPECT_EQ(form.height(), TStyleSheetForm::kClientHeight);
    // Checked once for the tab bar; then each page is made current and checked for cut-off
    // controls.
    EXPECT_EQ(text(cutTabs(*form.PageControl1)), "");
    for (int i = 0; i < form.PageControl1->count(); ++i) {
        form.PageControl1->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(text(cutOff(form)), "") << form.PageControl1->tabText(i).toStdString();
    }
    expectOnScreen(form);
}

// The burn dialog writing into an image file deep in a home folder: the writer's box keeps the
// start and the end of the path in sight (the file's name and its folder), with the middle left
// out, and names the whole path in its tool tip.
TEST_F(DesignerWindowsFit, BurnDialogShowsALongImagePathByItsEnds) {
    const QString folder = dir.filePath(QStringLiteral("home/ann/Documents/Slide shows/Summer in the hills"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString image = folder + QStringLiteral("/Holiday.iso");
    // The writer's address is stdio: followed by the image path, and the factory passes each
    // address to MakeLibDiscBurner.
    TCDWrite writer([](const QString& address) { return MakeLibDiscBurner(address); },
                    QStringLiteral("stdio:") + image);
    TBurnCDForm form(nullptr, writer, settings);
    form.StagingFolder = dir.filePath(QStringLiteral("LMVL_C/"));
    form.show();
    QApplication::processEvents();
    // Index 1 of the writer box must be the image file, so the text checked below shows that path.
    ASSERT_EQ(form.cbWriter->currentIndex(), 1) << "the image file is the writer";
    // dynamic_cast gives null if cbWriter is not an eliding box, and the ASSERT then stops the
    // test.
    const auto* writerBox = dynamic_cast<TElidingComboBox*>(form.cbWriter);
    ASSERT_NE(writerBox, nullptr);
    const QString shown = writerBox->DisplayedText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Disc image /"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("hills/Holiday.iso"))) << shown.toStdString();
    // U+2026 is the ellipsis standing for the left-out middle of the path.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The shortened text must fit within the box's width.
    EXPECT_LE(writerBox->fontMetrics().horizontalAdvance(shown), writerBox->width());
    EXPECT_EQ(writerBox->ToolTipText(), image);
    EXPECT_EQ(text(cutOff(form)), "");
    expectOnScreen(form);
    form.close();
}

// Idle, the Video Center has no room kept for the preview of a video being made: the status box
// follows the buttons.
TEST_F(DesignerWindowsFit, IdleVideoCenterKeepsNoEmptyBand) {
    TVideoCtrServices services;
    services.Settings = settings;
    services.DocumentsFolder = dir.path();
    TVideoCtrForm form(nullptr, services);
    form.show();
    QApplication::processEvents();
    // The preview panel is hidden while idle.
    EXPECT_FALSE(form.Panel2->isVisible());
    const auto* status = form.findChild<QFrame*>(QStringLiteral("Panel3"));
    ASSERT_NE(status, nullptr);
    // The bottom edge of the Cancel button and the top of the status box, both in the form's
    // coordinates.
    const int buttonsEnd = form.btnCancel->mapTo(&form, QPoint(0, form.btnCancel->height())).y();
    const int statusStart = status->mapTo(&form, QPoint(0, 0)).y();
    // No more than the layout's spacing (the preview's panel takes 160 pixels).
    EXPECT_LE(statusStart - buttonsEnd, 20) << "between the buttons and the status box";
    EXPECT_EQ(text(cutOff(form)), "");
    expectOnScreen(form);
}

} // namespace
