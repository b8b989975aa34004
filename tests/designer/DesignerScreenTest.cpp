// The main window on the screen this program runs on: CTest runs these tests on pinned offscreen
// screens of 640 x 480 and 800 x 600 pixels (tests/data/screen-*.json). The window fits the
// screen less 10 pixels, stays on it with its menus in sight, shows all its property tabs, and
// pages that do not fit scroll instead of being squeezed.

#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"

#include "support/TestSupport.h"
#include "widgets/FormMemory.h"
#include "widgets/PageControl.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DesignerOnScreen : public testing::Test {
protected:
    DesignerOnScreen() { lvtest::messages().Reset(); }

    // The window on the real (pinned) screen, shown.
    std::unique_ptr<TSlideshowDesignForm> open() {
        TDesignerServices s;
        s.Settings = settings;
        s.ProgramFolder = dir.path();
        s.RunTip = [](QWidget*, bool&) {};
        s.ShowSplash = [](QWidget*) {};
        auto form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        form->show();
        QApplication::processEvents();
        return form;
    }

    static QString memoryKey() {
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
               QStringLiteral("\\SlideshowDesignForm");
    }

    // Every way the window can fail to fit the screen, as one text.
    static QString misfit(const TSlideshowDesignForm& form) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        const QSize most = screen->geometry().size() - QSize(10, 10);
        QStringList problems;
        if (form.width() > most.width() || form.height() > most.height())
            problems << QStringLiteral("size %1 x %2").arg(form.width()).arg(form.height());
        if (!area.contains(form.frameGeometry()))
            problems << QStringLiteral("at %1,%2 %3 x %4")
                            .arg(form.frameGeometry().x())
                            .arg(form.frameGeometry().y())
                            .arg(form.frameGeometry().width())
                            .arg(form.frameGeometry().height());
        const QSize least = form.minimumSizeHint();
        if (least.width() > most.width() || least.height() > most.height())
            problems << QStringLiteral("cannot shrink below %1 x %2").arg(least.width()).arg(least.height());
        const QWidget* menus = form.menuBar();
        if (!area.contains(QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size())))
            problems << QStringLiteral("menu bar at %1,%2")
                            .arg(menus->mapToGlobal(QPoint(0, 0)).x())
                            .arg(menus->mapToGlobal(QPoint(0, 0)).y());
        return problems.join(QStringLiteral("; "));
    }

    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
};

TEST_F(DesignerOnScreen, TheWindowFitsTheScreenAndStaysOnIt) {
    const auto form = open();
    EXPECT_EQ(misfit(*form).toStdString(), "")
        << "screen " << form->screen()->size().width() << " x " << form->screen()->size().height();
}

TEST_F(DesignerOnScreen, APlaceRememberedOffTheScreenComesBackOntoIt) {
    const QRect cases[] = {{-200, -100, 1500, 1200}, {500, 400, 700, 500}, {-50, 20, 300, 200}};
    for (const QRect& remembered : cases) {
        settings.RegWriteBinary(memoryKey(), QStringLiteral("Bounds"), TFormMemory::EncodeBounds(remembered));
        const auto form = open();
        EXPECT_EQ(misfit(*form).toStdString(), "") << remembered.x() << "," << remembered.y();
    }
}

// All eight tabs are in sight; a page taller than the room it gets scrolls, so no control on it
// is squeezed below its own size.
TEST_F(DesignerOnScreen, EveryTabIsInSightAndPagesScrollRatherThanSqueeze) {
    const auto form = open();
    TPageControl* tabs = form->PageControl1;
    ASSERT_EQ(tabs->count(), 8);
    const QRect bar = tabs->TabBar()->rect();
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_TRUE(bar.contains(tabs->TabBar()->tabRect(i))) << tabs->tabText(i).toStdString();
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        auto* scroller = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_NE(scroller, nullptr) << tabs->tabText(i).toStdString();
        const QWidget* page = scroller->widget();
        EXPECT_GE(page->height(), page->minimumSizeHint().height()) << tabs->tabText(i).toStdString();
        EXPECT_GE(page->width(), page->minimumSizeHint().width()) << tabs->tabText(i).toStdString();
    }
}

} // namespace
