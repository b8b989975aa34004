#pragma once

// The arrange editor's test fixture and helpers, shared by the files that test it by concern:
// opening and what the editor shows, its keys, its menus and their commands, the crops and the
// earlier slides they bring, and closing (with the opener and the main window).

#include "designer/SlidePreviewBackgroundForm.h"

#include "base/ColorToRGB.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "support/MouseDrag.h"
#include "support/TestSupport.h"
#include "widgets/ScreenCursor.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace arrangetest {

using TForm = TSlidePreviewBackgroundForm;

inline constexpr QRgb kRed = 0xFFFF0000u;
inline constexpr QRgb kBlue = 0xFF0000FFu;
inline constexpr TColor kBlueColor = 0xFF0000; // 0x00BBGGRR
inline constexpr TColor kGreenColor = 0x00FF00;

inline QSize screen() {
    return TForm::ScreenSize();
}

inline QRect placed(const TSlide& slide) {
    return {slide.Placement.Left, slide.Placement.Top, slide.Placement.Width, slide.Placement.Height};
}

inline void place(TSlide& slide, const QRect& r) {
    slide.Placement = {static_cast<std::int16_t>(r.height()), static_cast<std::int16_t>(r.width()),
                       static_cast<std::int16_t>(r.y()), static_cast<std::int16_t>(r.x())};
}

inline QAction* itemOf(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Opens the popup menu of widget (a panel, or the editor for its background) as a right click
// at its centre does, and returns it shown.
inline QMenu* popupOn(QWidget* widget) {
    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr) << "no menu opened";
    return menu;
}

struct ItemState {
    bool visible;
    bool enabled;
    bool checked;
};

inline ItemState stateOf(QWidget* widget, const QString& text) {
    QMenu* menu = popupOn(widget);
    if (!menu)
        return {};
    QAction* action = itemOf(menu, text);
    const ItemState state{action && action->isVisible(), action && action->isEnabled(),
                          action && action->isChecked()};
    menu->hide();
    return state;
}

// Chooses the item of widget's popup menu, as the user does.
inline void choose(QWidget* widget, const QString& text) {
    QMenu* menu = popupOn(widget);
    ASSERT_NE(menu, nullptr);
    QAction* action = itemOf(menu, text);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << text.toStdString();
    menu->hide();
    action->trigger();
}

inline void dragBy(QWidget* widget, QPoint pressAt, QPoint by) {
    lvtest::MouseDrag drag(widget, pressAt);
    drag.moveBy(QPoint(by.x() / 2, by.y() / 2));
    drag.moveBy(by - QPoint(by.x() / 2, by.y() / 2));
    drag.release();
}

inline void keyTo(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1) {
    for (int i = 0; i < times; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : editor, key, modifiers);
    }
}

// A show built in code on the screen the editor covers, its pictures 200 x 100 (red on the left
// half, blue on the right) written into a temporary folder.
class ArrangeEditorTest : public testing::Test {
protected:
    ArrangeEditorTest() {
        lvtest::messages().Reset();
        show.CurrentSize = screen();
        show.Modified = false;
    }
    ~ArrangeEditorTest() override { SetScreenCursor(crDefault); }

    QString picture(const QString& name) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(kRed);
        for (int y = 0; y < 100; ++y)
            for (int x = 100; x < 200; ++x)
                image.setPixel(x, y, kBlue);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    TSlide& addSlide(const QString& file = {}, QRect at = {50, 40, 200, 100}) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->FileName = file;
        slide->Center = false;
        slide->Background.Color = 0x202020;
        place(*slide, at);
        TSlide* added = TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        show.Modified = false;
        return *added;
    }

    static TSlideCaption& addCaption(TSlide& slide, const QString& text, QPoint at, int width) {
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = {text};
        caption->Font.Name = QStringLiteral("Arial");
        caption->Font.Size = 14;
        caption->CaptionLeft = static_cast<std::int16_t>(at.x());
        caption->CaptionTop = static_cast<std::int16_t>(at.y());
        caption->CaptionWidth = static_cast<std::int16_t>(width);
        slide.Captions.push_back(std::move(caption));
        return *slide.Captions.back();
    }

    TSlide& slide(int index) { return *show.Slides().Slide(index); }

    TArrangeServices services() {
        TArrangeServices s;
        s.EditCaption = [this](QWidget* parent, TSlideCaption& caption) {
            EXPECT_EQ(parent, editor.get()) << "the caption dialog stands over the editor";
            if (!editCaption)
                return false;
            editCaption(caption);
            show.Modified = true; // as the main window's caption command does on OK
            return true;
        };
        s.ChangeBackground = [this](QWidget*, TColor color) {
            colorsAsked.append(color);
            return chosenColor ? *chosenColor : color;
        };
        s.SetCenter = [this](bool center) { centers.append(center); };
        s.ShowBackgroundColor = [this](TColor color) { shownColors.append(color); };
        return s;
    }

    // The editor on a styled copy of the slide at index, as the main window opens it, shown
    // and active.
    TForm& open(int index) {
        working = std::make_unique<TSlide>();
        working->ApplyStyleSheet(slide(index), show.StyleSheet, true);
        editor = std::make_unique<TForm>(nullptr, &show, services());
        editor->SetWorkingSlide(working.get());
        editor->SetSlideNumber(index + 1);
        editor->SetStyleSheet(&show.StyleSheet);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return *editor;
    }

    // The editor's panels of one kind, in the panel list's order.
    template <typename Panel> QList<Panel*> panels(bool editable) const {
        QList<Panel*> found;
        for (const TForm::TPanelEntry& entry : editor->PanelList())
            if (auto* panel = qobject_cast<Panel*>(entry.Panel); panel && entry.Editable == editable)
                found.append(panel);
        return found;
    }
    TSlideCaptionPreviewForm* captionPanel(int n = 0) const {
        const auto list = panels<TSlideCaptionPreviewForm>(true);
        return n < list.size() ? list[n] : nullptr;
    }
    // The index of widget among the editor's children: later ones lie on top.
    int zOrder(const QWidget* widget) const {
        return static_cast<int>(editor->children().indexOf(const_cast<QWidget*>(widget)));
    }

    QTemporaryDir dir;
    TSlideShow show;
    std::unique_ptr<TSlide> working;
    std::unique_ptr<TForm> editor;
    std::function<void(TSlideCaption&)> editCaption;
    std::optional<TColor> chosenColor;
    QList<TColor> colorsAsked;
    QList<bool> centers;
    QList<TColor> shownColors;
};

} // namespace arrangetest
