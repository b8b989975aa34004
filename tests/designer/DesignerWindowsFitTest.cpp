// The designer's windows at their default sizes on a 1280 x 1024 screen (CTest pins it:
// tests/data/screen-1280x1024.json): every named control lies inside what shows it (nothing cut
// off, no page scrolled sideways), and the picture dialogs show the whole picture.

#include "designer/AuditDisplayForm.h"
#include "designer/CropImageForm.h"
#include "designer/JPEGCompressionForm.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"
#include "designer/SoundStartForm.h"
#include "designer/ZoomForm.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/SlideSound.h"
#include "player/Sound.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "widgets/PictureView.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each named control of window (Qt's own parts left out) that reaches beyond one of the widgets
// it lies in, as "control outside container".
QStringList cutOff(const QWidget& window) {
    QStringList problems;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || control->isWindow() ||
            !control->isVisibleTo(&window))
            continue;
        for (const QWidget* container = control->parentWidget(); container;
             container = container->parentWidget()) {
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
            if (container->isWindow())
                break;
        }
    }
    return problems;
}

std::string text(const QStringList& problems) {
    return problems.join(QLatin1Char('\n')).toStdString();
}

// The whole picture is in sight in a picture view without scrolling.
void expectWholePicture(const TPictureView& view, QSize picture, const char* what) {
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
        EXPECT_TRUE(image.save(path, "JPEG", 85));
        return path;
    }

    // A slide of show showing file (placed at placed).
    TSlide& addSlide(TSlideShow& show, const QString& file, QSize placed) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->FileName = file;
        slide->Placement = {static_cast<std::int16_t>(placed.height()),
                            static_cast<std::int16_t>(placed.width()), 0, 0};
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
    TSlideshowDesignForm form(QStringList{"/s"}, s);
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.size(), QSize(760, 543));
    TPageControl* tabs = form.PageControl1;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        const auto* scroller = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_NE(scroller, nullptr);
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
        EXPECT_EQ(text(cutOff(form)), "") << tabs->tabText(i).toStdString();
    }
}

TEST_F(DesignerWindowsFit, CropImageShowsTheWholePictureAndEveryControl) {
    TSlide slide;
    slide.FileName = photo(QStringLiteral("large.jpg"), QSize(3000, 2000));
    TCropImageForm form;
    form.SetSlide(&slide);
    ASSERT_TRUE(form.LoadSlidePicture());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(TCropImageForm::kWidth, TCropImageForm::kHeight));
    expectWholePicture(*form.ScrollBox1, QSize(3000, 2000), "Crop Image");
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
    EXPECT_FALSE(form.PictureView1->geometry().intersects(form.Panel1->geometry()))
        << "the panel covers none of the picture";
    EXPECT_EQ(text(cutOff(form)), "");
}

TEST_F(DesignerWindowsFit, AuditResultsShowsEveryColumnWhole) {
    TSlideShow show;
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
    auto* form = new TAuditDisplayForm(&show, [](int) {});
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QApplication::processEvents();
    QTreeWidget* list = form->lvAudit;
    const QHeaderView* header = list->header();
    EXPECT_LE(header->length(), list->viewport()->width()) << "every column in sight";
    // The room the list's items give their text besides the text itself.
    const int textMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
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
    LoadSoundLibrary(true);
    TSlideSound track{0};
    track.FileName =
        lvtest::makeTone(dir.path(), QStringLiteral("tone"), lvtest::toneFormats().front(), 1000);
    ASSERT_FALSE(track.FileName.isEmpty());
    TSoundStartForm form;
    form.SetTrack(&track);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(text(cutOff(form)), "");
}

} // namespace
