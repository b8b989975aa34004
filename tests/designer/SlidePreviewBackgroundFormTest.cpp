// The full-screen arrange editor on shows built in code, with pictures written at test time:
// opening (panels, off-screen pictures, pictures that vanished or are damaged), the menus and
// their enabling, the keys, the eyedropper, the crop shape and the earlier slides it brings,
// and what closing writes (or, after Esc, does not write) into the slides and the show.

#include "designer/SlidePreviewBackgroundForm.h"
#include "DesignerTestWindow.h"

#include "base/ColorToRGB.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"
#include "model/FontDesc.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "showfile/ShowFile.h"
#include "support/MouseDrag.h"
#include "support/TestSupport.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/ScreenCursor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Drives the full-screen arrange editor along the paths a user takes. Fixtures build a show, or a
// saved show file, in code and open the editor on a styled working copy of one slide. Tests then
// send right clicks, menu choices, keys and mouse drags to whichever widget has the focus. In
// ArrangeEditorTest, fake services stand in for the main window: they record the colours asked for
// and shown and the Center values set, and they run an optional caption edit. Where ArrangeSlide
// or the designer window runs the editor modally, WhenEditorOpens polls for it and runs the test's
// actions, which must close it. A PrintTo overload in Qt's namespace lets gtest print QRect values
// in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

using TForm = TSlidePreviewBackgroundForm;

// Pixel colours in Qt's ARGB form, used for the test pictures. kBlueColor below is the same blue
// in TColor's byte order, so checking a picked pixel needs both forms.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr TColor kBlueColor = 0xFF0000; // 0x00BBGGRR
constexpr TColor kGreenColor = 0x00FF00;

// Every expected placement is computed from this size, so the tests hold on any screen they run
// on.
QSize screen() {
    return TForm::ScreenSize();
}

// Reads a slide's Placement back as a QRect, so expectations can compare whole rectangles.
QRect placed(const TSlide& slide) {
    return {slide.Placement.Left, slide.Placement.Top, slide.Placement.Width, slide.Placement.Height};
}

// Placement is built from height, width, top and left, in that order, and each value is narrowed
// to std::int16_t.
void place(TSlide& slide, const QRect& r) {
    slide.Placement = {static_cast<std::int16_t>(r.height()), static_cast<std::int16_t>(r.width()),
                       static_cast<std::int16_t>(r.y()), static_cast<std::int16_t>(r.x())};
}

// Matches the full item text, ampersand mnemonics included, so callers pass texts such as "&Crop
// Slide". A missing item records a failure and returns nullptr rather than stopping the test.
QAction* itemOf(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Opens the popup menu of widget (a panel, or the editor for its background) as a right click
// at its centre does, and returns it shown.
QMenu* popupOn(QWidget* widget) {
    // The event is sent synchronously. The lookup below finds the menu only if the widget shows it
    // as a popup and returns with the menu still open.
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

ItemState stateOf(QWidget* widget, const QString& text) {
    QMenu* menu = popupOn(widget);
    // With no menu, every field of the state is false, so a later visibility or enabled check
    // fails instead of crashing. A missing item likewise gives false fields.
    if (!menu)
        return {};
    QAction* action = itemOf(menu, text);
    const ItemState state{action && action->isVisible(), action && action->isEnabled(),
                          action && action->isChecked()};
    // Hidden so that the next popupOn finds a fresh active popup rather than this one.
    menu->hide();
    return state;
}

// Chooses the item of widget's popup menu, as the user does.
void choose(QWidget* widget, const QString& text) {
    QMenu* menu = popupOn(widget);
    // The visibility and enabled assertions keep tests from running commands that a user could not
    // reach.
    ASSERT_NE(menu, nullptr);
    QAction* action = itemOf(menu, text);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << text.toStdString();
    // Hidden before triggering, as a real click closes the menu, so a command that opens a dialog
    // or closes the editor runs with no popup open.
    menu->hide();
    action->trigger();
}

// Moves in two steps so the drag sees a move between press and release. The second step takes what
// remains after the integer halving, so the total is exactly by; for example, by.x = 7 moves 3 and
// then 4.
void dragBy(QWidget* widget, QPoint pressAt, QPoint by) {
    lvtest::MouseDrag drag(widget, pressAt);
    drag.moveBy(QPoint(by.x() / 2, by.y() / 2));
    drag.moveBy(by - QPoint(by.x() / 2, by.y() / 2));
    drag.release();
}

void keyTo(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1) {
    // Each press goes to the widget focused at that moment, because F6 and some commands move the
    // focus between presses. The editor is the fallback when nothing has the focus.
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
        // The shared message recorder is reset so each test sees only the boxes it caused. The
        // show's size is set to the editor's screen and Modified is cleared, as the baseline the
        // tests check against.
        lvtest::messages().Reset();
        show.CurrentSize = screen();
        show.Modified = false;
    }
    // Gives the cursor back in case a test ended while the eyedropper or a crop drag had changed
    // it, so the change does not carry into the next test.
    ~ArrangeEditorTest() override { SetScreenCursor(crDefault); }

    QString picture(const QString& name) {
        // Writes a fresh 200 x 100 PNG whose columns from x = 100 onward are blue, so a click at
        // (150, 50) on an unscaled panel picks blue. A failed save is recorded, but the path is
        // still returned.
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
        // Clears the style sheet options so the slide's own values count, and turns Center off so
        // the given placement is used as it is. The 0x202020 background is the colour tests expect
        // the editor to open with. Modified is cleared after adding so only the editor's changes
        // show in it, and the returned slide is owned by the show.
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
        // Each caption gets a fixed Arial 14 font, so the width test can measure the same text
        // with the same font. Position and width are narrowed to 16 bits.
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
        // Fakes of the main window's callbacks. They record what the editor asks for, and each
        // test decides the answers through editCaption and chosenColor.
        TArrangeServices s;
        s.EditCaption = [this](QWidget* parent, TSlideCaption& caption) {
            EXPECT_EQ(parent, editor.get()) << "the caption dialog stands over the editor";
            // An empty editCaption stands for the user cancelling the caption dialog, so the
            // editor gets false and nothing changes.
            if (!editCaption)
                return false;
            editCaption(caption);
            show.Modified = true; // as the main window's caption command does on OK
            return true;
        };
        s.ChangeBackground = [this](QWidget*, TColor color) {
            // Records the colour the dialog starts from. It answers chosenColor, or the starting
            // colour when none is set, which leaves the background as it was.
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
        // The editor works on this styled copy, and tests read its results back through working.
        // SetSlideNumber takes the 1-based number, hence index + 1.
        working = std::make_unique<TSlide>();
        working->ApplyStyleSheet(slide(index), show.StyleSheet, true);
        editor = std::make_unique<TForm>(nullptr, &show, services());
        editor->SetWorkingSlide(working.get());
        editor->SetSlideNumber(index + 1);
        editor->SetStyleSheet(&show.StyleSheet);
        editor->show();
        // The window must be exposed and active before keys and popups are sent, because F6,
        // Shift+F10 and the arrow keys act on the focused widget.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return *editor;
    }

    // The editor's panels of one kind, in the panel list's order.
    template <typename Panel> QList<Panel*> panels(bool editable) const {
        // Entry 0 has no panel, and qobject_cast on null gives null, so it is skipped. Editable
        // false selects the earlier slides' panels; true selects the working slide's own.
        QList<Panel*> found;
        for (const TForm::TPanelEntry& entry : editor->PanelList())
            if (auto* panel = qobject_cast<Panel*>(entry.Panel); panel && entry.Editable == editable)
                found.append(panel);
        return found;
    }
    TSlideCaptionPreviewForm* captionPanel(int n = 0) const {
        const auto list = panels<TSlideCaptionPreviewForm>(true);
        // Returns nullptr when there are fewer than n + 1 editable captions, for example after a
        // cancelled add.
        return n < list.size() ? list[n] : nullptr;
    }
    // The index of widget among the editor's children: later ones lie on top.
    int zOrder(const QWidget* widget) const {
        // Widget children are kept in stacking order, with raise moving a widget to the end, so a
        // larger index means the widget is drawn above.
        return static_cast<int>(editor->children().indexOf(const_cast<QWidget*>(widget)));
    }

    // Declared first so the folder outlives the show and editor that use its pictures, since
    // members are destroyed in reverse order.
    QTemporaryDir dir;
    TSlideShow show;
    // Declared before editor, which holds a pointer to it, so it is destroyed after the editor.
    std::unique_ptr<TSlide> working;
    std::unique_ptr<TForm> editor;
    // Answers given to, and calls recorded by, the fake services; each test sets or reads them.
    std::function<void(TSlideCaption&)> editCaption;
    std::optional<TColor> chosenColor;
    QList<TColor> colorsAsked;
    QList<bool> centers;
    QList<TColor> shownColors;
};

// ---- Opening ----

TEST_F(ArrangeEditorTest, OpensOverTheScreenWithAPanelForThePictureAndEachCaption) {
    // A 300 x 150 placement for a 200 x 100 picture: the panel takes the placement while its
    // bitmap keeps the picture's own size.
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 300, 150});
    addCaption(s, QStringLiteral("First"), {20, 300}, 200);
    addCaption(s, QStringLiteral("Second"), {400, 100}, 150);
    TForm& form = open(0);

    EXPECT_EQ(form.geometry(), QRect(QPoint(0, 0), screen()));
    EXPECT_EQ(form.Color(), TColor(0x202020));
    // Four entries: the editor itself, the picture, and one per caption, in that order.
    ASSERT_EQ(form.PanelList().size(), 4u);
    EXPECT_EQ(form.PanelList()[0].Panel, nullptr) << "entry 0 is the editor itself";
    TImagePreviewForm* image = form.ImagePanel();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(50, 40, 300, 150));
    EXPECT_EQ(image->Bitmap().size(), QSize(200, 100));
    EXPECT_EQ(captionPanel(0)->geometry().topLeft(), QPoint(20, 300));
    EXPECT_EQ(captionPanel(1)->geometry().topLeft(), QPoint(400, 100));
    EXPECT_EQ(form.CurrentEntry(), 3) << "the last window is the current one";
    // The last panel created gets the focus and a red frame; the picture panel is drawn gray.
    EXPECT_EQ(QApplication::focusWidget(), captionPanel(1));
    EXPECT_EQ(captionPanel(1)->FrameColor(), clRed);
    EXPECT_EQ(image->FrameColor(), clGray);
    EXPECT_TRUE(form.CropRect->isHidden());
    EXPECT_TRUE(form.Changed()) << "placing the panels counts as a change";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(ArrangeEditorTest, APictureTurnedByItsRotationShowsTurned) {
    // r90 swaps the bitmap's sides, so the 200 x 100 picture loads as 100 x 200.
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 100, 200});
    s.Rotation = r90;
    open(0);
    ASSERT_NE(editor->ImagePanel(), nullptr);
    EXPECT_EQ(editor->ImagePanel()->Bitmap().size(), QSize(100, 200));
}

TEST_F(ArrangeEditorTest, APictureWhollyOffTheScreenOpensCentredWithCenterSet) {
    // On a 1024 x 768 screen, for example, centred is (412, 334, 200, 100).
    const int w = screen().width();
    const int h = screen().height();
    const QRect centred((w - 200) / 2, (h - 100) / 2, 200, 100);
    // A picture keeps its place while even one column or row of it is on the screen. At x = w - 1
    // its left column is visible, and at y = -99 its bottom row lands on screen row 0; only the
    // centred cases set Center.
    const struct {
        const char* what;
        QRect at;
        QRect expected;
        bool center;
    } cases[] = {
        {"beyond the right edge", {w, 40, 200, 100}, centred, true},
        {"before the left edge", {-200, 40, 200, 100}, centred, true},
        {"below the bottom", {50, h, 200, 100}, centred, true},
        {"above the top", {50, -100, 200, 100}, centred, true},
        {"one column on the screen", {w - 1, 40, 200, 100}, {w - 1, 40, 200, 100}, false},
        {"one row on the screen", {50, -99, 200, 100}, {50, -99, 200, 100}, false},
    };
    const QString file = picture(QStringLiteral("a.png"));
    for (const auto& c : cases) {
        // Each case starts from an empty show. The old editor is destroyed before the slides it
        // shows are removed.
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        addSlide(file, c.at);
        open(0);
        ASSERT_NE(editor->ImagePanel(), nullptr) << c.what;
        EXPECT_EQ(editor->ImagePanel()->geometry(), c.expected) << c.what;
        EXPECT_EQ(working->Center, c.center) << c.what;
    }
}

// A picture that vanished or does not load: the loader's message, the editor opens over the
// background with the captions, and nothing of the picture's settings changes.
TEST_F(ArrangeEditorTest, APictureThatVanishedOrIsDamagedIsToldAndLeftOut) {
    // A valid 64 x 64 PNG built in memory; its first 60 bytes serve as the cut-short case.
    QByteArray png;
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(kRed);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes; // empty: no file
        bool named;       // the loader's text names the file
    } cases[] = {
        {"vanished", "gone.png", {}, true},
        {"not a picture", "text.png", "this is not a picture", true},
        {"cut short", "short.png", png.left(60), false},
        {"damaged JPEG", "bad.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, '\x11'), false},
    };
    for (const auto& c : cases) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        lvtest::messages().Reset();
        const QString file = dir.filePath(QLatin1String(c.name));
        // An empty byte array means no file is written at all, which gives the vanished case.
        if (!c.bytes.isEmpty())
            lvtest::writeFile(file, c.bytes);
        TSlide& s = addSlide(file, {50, 40, 300, 150});
        // The crop and the caption let the test check that a failed load still opens the captions
        // and leaves PictureCrop and the placement untouched.
        s.PictureCrop = {5, 5, 60, 60};
        addCaption(s, QStringLiteral("Still here"), {20, 300}, 200);
        TForm& form = open(0);

        EXPECT_TRUE(form.isVisible()) << c.what;
        EXPECT_EQ(form.ImagePanel(), nullptr) << c.what;
        EXPECT_NE(captionPanel(0), nullptr) << c.what;
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.what;
        const TMessageRequest& box = lvtest::messages().Shown().first();
        EXPECT_EQ(box.Type, mtError) << c.what;
        EXPECT_FALSE(box.Text.isEmpty()) << c.what;
        if (c.named) {
            EXPECT_TRUE(box.Text.contains(QLatin1String(c.name))) << c.what << ": " << box.Text.toStdString();
        }

        // Alt+F4 still accepts because the caption panel counts as placed, while the picture's
        // name, place and crop come through unchanged.
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.what << ": the caption was placed";
        EXPECT_EQ(working->FileName, file) << c.what;
        EXPECT_EQ(placed(*working), QRect(50, 40, 300, 150)) << c.what;
        EXPECT_EQ(working->PictureCrop, (TRect{5, 5, 60, 60})) << c.what;
    }
}

TEST_F(ArrangeEditorTest, MenusCarryTheirItemsInOrder) {
    addSlide();
    TForm& form = open(0);
    // Separators become "-", so the order check also covers where they sit.
    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    EXPECT_EQ(texts(form.pmBackground),
              QStringList({"Change background color", "&Add a Caption", "&Crop Slide", "-", "Exit and &Save",
                           "Exit &Without Saving"}));
    EXPECT_EQ(texts(form.pmImage),
              QStringList({"&Center the Image", "Restore Proportional &Width", "Restore Proportional &Height",
                           "Restore Original &Dimensions", "&Fill Screen", "Match Background to Pixel",
                           "Cro&p to Image", "-", "Exit and &Save", "Exit &Without Saving"}));
    EXPECT_EQ(texts(form.pmCaption), QStringList({"Edit the Caption", "&Match Background", "&Crop to caption",
                                                  "-", "Exit and &Save", "Exit &Without Saving"}));
    EXPECT_EQ(form.property("HelpContext").toInt(), 2012);
}

// ---- Keys ----

TEST_F(ArrangeEditorTest, F6GoesThroughTheWindowsAndBackToTheEditor) {
    // The focus starts on entry 3, the last caption. F6 steps through 0, 1, 2 and 3 and then wraps
    // back to 0, the editor itself.
    TSlide& s = addSlide(picture(QStringLiteral("a.png")));
    addCaption(s, QStringLiteral("One"), {20, 300}, 200);
    addCaption(s, QStringLiteral("Two"), {20, 400}, 200);
    TForm& form = open(0);
    QWidget* const windows[] = {&form, form.ImagePanel(), captionPanel(0), captionPanel(1)};
    ASSERT_EQ(form.CurrentEntry(), 3);
    for (int expected : {0, 1, 2, 3, 0}) {
        keyTo(&form, Qt::Key_F6);
        EXPECT_EQ(form.CurrentEntry(), expected);
        EXPECT_EQ(QApplication::focusWidget(), windows[expected]) << "entry " << expected;
        // Only the focused panel's frame is red. When the editor itself has the focus (entry 0),
        // all three panels are gray.
        for (int n = 1; n < 4; ++n)
            EXPECT_EQ(static_cast<TSizeablePanel*>(windows[n])->FrameColor(), n == expected ? clRed : clGray)
                << "entry " << expected << ", panel " << n;
    }
}

TEST_F(ArrangeEditorTest, ShiftF10OpensTheFocusedWindowsMenu) {
    TSlide& s = addSlide(picture(QStringLiteral("a.png")));
    addCaption(s, QStringLiteral("One"), {20, 300}, 200);
    TForm& form = open(0);
    // The cases run in sequence on one editor, so the focus carries over. With no F6 the last
    // caption is focused, one F6 wraps to the editor, and another reaches the picture.
    const struct {
        int presses; // of F6 first
        QMenu* menu;
    } cases[] = {{0, form.pmCaption}, {1, form.pmBackground}, {1, form.pmImage}};
    for (const auto& c : cases) {
        keyTo(&form, Qt::Key_F6, {}, c.presses);
        keyTo(&form, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), c.menu) << "entry " << form.CurrentEntry();
        // The popup is hidden so the next Shift+F10 opens a fresh one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    }
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ArrangeEditorTest, ArrowKeysMoveTheFocusedPanelAndClosingWritesItsPlace) {
    addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
    TForm& form = open(0);
    // Ctrl+Shift+Right moves the panel 5 pixels a press, so x goes from 50 to 65. Shift+Down grows
    // the height a pixel a press, from 100 to 102.
    keyTo(&form, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 3);
    keyTo(&form, Qt::Key_Down, Qt::ShiftModifier, 2);
    EXPECT_EQ(form.ImagePanel()->geometry(), QRect(65, 40, 200, 102));
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    // Alt+F4 saves: the editor hides, accepts, and writes the panel's rectangle into the working
    // slide.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(placed(*working), QRect(65, 40, 200, 102));
    EXPECT_EQ(centers, QList<bool>({false})) << "the main window's box takes the slide's Center";
    EXPECT_TRUE(show.Modified);
}

TEST_F(ArrangeEditorTest, AltF4OnASlideWithNothingToPlaceChangesNothing) {
    addSlide();
    TForm& form = open(0);
    // Only the editor's own entry is listed. With no picture and no caption nothing was placed,
    // so, unlike the opening test, Alt+F4 rejects and no colour is reported.
    EXPECT_EQ(form.PanelList().size(), 1u);
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(show.Modified);
    EXPECT_TRUE(shownColors.isEmpty());
}

TEST_F(ArrangeEditorTest, EscAndExitWithoutSavingWriteNothing) {
    for (const char* way : {"Esc", "menu"}) {
        // Both ways are tried on a fresh show and editor with the same edits: a caption edit, a
        // new colour and a 4-pixel move of the picture.
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
        addCaption(s, QStringLiteral("Caption"), {20, 300}, 200);
        show.Modified = false;
        editCaption = [](TSlideCaption& caption) { caption.Lines = {QStringLiteral("Edited")}; };
        chosenColor = kGreenColor;
        TForm& form = open(0);
        choose(captionPanel(0), QStringLiteral("Edit the Caption"));
        choose(&form, QStringLiteral("Change background color"));
        keyTo(&form, Qt::Key_F6, {}, 2); // the picture
        // Ctrl+Left moves the focused picture one pixel a press; none of this may reach the slide.
        keyTo(&form, Qt::Key_Left, Qt::ControlModifier, 4);
        if (QLatin1String(way) == QLatin1String("Esc"))
            keyTo(&form, Qt::Key_Escape);
        else
            choose(form.ImagePanel(), QStringLiteral("Exit &Without Saving"));
        EXPECT_FALSE(form.isVisible()) << way;
        EXPECT_EQ(form.result(), QDialog::Rejected) << way;
        // The fake EditCaption set show.Modified, so this expectation holds only if cancelling
        // puts the flag back.
        EXPECT_FALSE(show.Modified) << way << ": the show stays as it was, the caption edit included";
        EXPECT_TRUE(centers.isEmpty()) << way;
        EXPECT_TRUE(shownColors.isEmpty()) << way;
        EXPECT_EQ(placed(*working), QRect(50, 40, 200, 100)) << way;
    }
}

// ---- Closing ----

TEST_F(ArrangeEditorTest, ACaptionNarrowerThanItsPanelKeepsItsOneLineWidth) {
    // "Hi" in a 300-wide panel shrinks to its one-line text width. The long text is wider than 90,
    // so it keeps the panel's 90.
    const struct {
        const char* text;
        int panelWidth;
    } cases[] = {{"Hi", 300}, {"A caption long enough to wrap in a narrow panel", 90}};
    for (const auto& c : cases) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& s = addSlide();
        addCaption(s, QLatin1String(c.text), {100, 120}, c.panelWidth);
        TForm& form = open(0);
        ASSERT_EQ(captionPanel(0)->width(), c.panelWidth) << c.text;
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
        const TSlideCaption& caption = *working->Captions[0];
        // Measured with the caption's own font, as one unwrapped line.
        const int textWidth = QFontMetrics(ToQFont(caption.Font)).horizontalAdvance(QLatin1String(c.text));
        EXPECT_EQ(caption.CaptionWidth, std::min(textWidth, c.panelWidth)) << c.text;
        EXPECT_EQ(caption.CaptionLeft, 100) << c.text;
        EXPECT_EQ(caption.CaptionTop, 120) << c.text;
    }
}

TEST_F(ArrangeEditorTest, ADraggedCaptionIsPlacedWhereItWasLeft) {
    TSlide& s = addSlide();
    addCaption(s, QStringLiteral("Move me"), {100, 120}, 200);
    TForm& form = open(0);
    // The press lands inside the panel, and the (40, 30) move takes the caption from (100, 120) to
    // (140, 150).
    dragBy(captionPanel(0), {60, 5}, {40, 30});
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(working->Captions[0]->CaptionLeft, 140);
    EXPECT_EQ(working->Captions[0]->CaptionTop, 150);
}

// ---- The picture's menu ----

TEST_F(ArrangeEditorTest, PictureMenuCommandsPlaceAndSizeThePanel) {
    const int w = screen().width();
    const int h = screen().height();
    // FitToScreen of 300 x 120: the screen less 4 pixels each side, the aspect kept.
    const int fillWidth = w - 8;
    // 0.4 is 120 / 300, the placement's aspect. On 1024 x 768, for example, the fill is 1016 x 406
    // at (4, 181).
    const int fillHeight = static_cast<int>(fillWidth * 0.4);
    // Proportional Width keeps the height of 120 and takes the width from the picture's 2:1
    // aspect, giving 240. Proportional Height keeps the width of 300 and gives a height of 150.
    // Original Dimensions centres the panel but, unlike Center and Fill Screen, leaves Center off.
    const struct {
        const char* item;
        QRect expected;
        bool center;
    } cases[] = {
        {"&Center the Image", {(w - 300) / 2, (h - 120) / 2, 300, 120}, true},
        {"Restore Proportional &Width", {50, 40, 240, 120}, false},
        {"Restore Proportional &Height", {50, 40, 300, 150}, false},
        {"Restore Original &Dimensions", {(w - 200) / 2, (h - 100) / 2, 200, 100}, false},
        {"&Fill Screen", {(w - fillWidth) / 2, (h - fillHeight) / 2, fillWidth, fillHeight}, true},
    };
    const QString file = picture(QStringLiteral("a.png"));
    for (const auto& c : cases) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        addSlide(file, {50, 40, 300, 120});
        TForm& form = open(0);
        choose(form.ImagePanel(), QLatin1String(c.item));
        EXPECT_EQ(form.ImagePanel()->geometry(), c.expected) << c.item;
        EXPECT_EQ(working->Center, c.center) << c.item;
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
        EXPECT_EQ(placed(*working), c.expected) << c.item;
    }
}

TEST_F(ArrangeEditorTest, TheEyedropperMakesThePickedPixelTheBackgroundColour) {
    // The panel is placed at the picture's own 200 x 100 size, so panel coordinates are picture
    // pixels.
    addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
    TForm& form = open(0);
    TImagePreviewForm* image = form.ImagePanel();
    choose(image, QStringLiteral("Match Background to Pixel"));
    // Choosing the item sets the eyedropper cursor on the screen and switches the picture panel
    // into its eyedropper mode.
    EXPECT_EQ(ScreenCursor(), TForm::crEyedropper);
    EXPECT_EQ(image->Mode(), TSizeablePanel::TPanelMode::Eyedropper);

    // Esc with the eyedropper showing only gives the cursor back.
    keyTo(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ScreenCursor(), crDefault);

    choose(image, QStringLiteral("Match Background to Pixel"));
    // (150, 50) lies in the blue right half, and the picked kBlue comes back as kBlueColor in
    // TColor's byte order.
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(150, 50)); // the blue half
    EXPECT_EQ(form.Color(), kBlueColor);
    EXPECT_EQ(working->Background.Color, kBlueColor);
    EXPECT_EQ(image->Mode(), TSizeablePanel::TPanelMode::Normal);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(image->geometry(), QRect(50, 40, 200, 100)) << "the click neither moved nor sized the picture";
    // The grabbed pixel's alpha is forced to opaque before comparing, so only the colour channels
    // count.
    EXPECT_EQ(form.grab().toImage().pixel(10, 10) | 0xFF000000u, kBlue) << "the editor shows the colour";

    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(working->Background.Color, kBlueColor);
    EXPECT_EQ(shownColors, QList<TColor>({kBlueColor})) << "the main window's colour panel shows it";
}

// ---- Enabling ----

TEST_F(ArrangeEditorTest, BackgroundCommandsAreDisabledWhileTheStyleSheetGivesTheBackground) {
    // Each run builds a fresh slide. With ssBackground included the style sheet supplies the
    // background, so both background commands are disabled, but the eyedropper item stays visible.
    for (bool styled : {false, true}) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& s = addSlide(picture(QStringLiteral("a.png")));
        if (styled)
            s.Style_Sheet_Options.Include(ssBackground);
        TForm& form = open(0);
        EXPECT_EQ(stateOf(&form, QStringLiteral("Change background color")).enabled, !styled) << styled;
        const ItemState eyedropper = stateOf(form.ImagePanel(), QStringLiteral("Match Background to Pixel"));
        EXPECT_TRUE(eyedropper.visible);
        EXPECT_EQ(eyedropper.enabled, !styled) << styled;
    }
}

TEST_F(ArrangeEditorTest, TheEyedropperAndTheCropsBelongToTheWorkingSlidesOwnPanels) {
    // The second slide's own caption is cropped and CropToImage is off, so it opens with the first
    // slide shown as an earlier slide, whose picture and caption panels are found below.
    TSlide& first = addSlide(picture(QStringLiteral("a.png")));
    addCaption(first, QStringLiteral("Earlier"), {20, 300}, 200);
    TSlide& second = addSlide(picture(QStringLiteral("b.png")));
    addCaption(second, QStringLiteral("Own"), {20, 400}, 200).CropToCaption = true;
    second.CropToImage = false;
    TForm& form = open(1);
    ASSERT_EQ(form.EarlierSlides().size(), 1u) << "a slide cropped to a caption shows the slide before it";
    TImagePreviewForm* earlierImage = panels<TImagePreviewForm>(false).value(0);
    TSlideCaptionPreviewForm* earlierCaption = panels<TSlideCaptionPreviewForm>(false).value(0);
    ASSERT_TRUE(earlierImage && earlierCaption);

    // The crop items and the eyedropper appear only on the working slide's panels; the earlier
    // picture still offers Center the Image.
    const ItemState ownCrop = stateOf(captionPanel(0), QStringLiteral("&Crop to caption"));
    EXPECT_TRUE(ownCrop.visible && ownCrop.checked);
    EXPECT_FALSE(stateOf(earlierCaption, QStringLiteral("&Crop to caption")).visible);
    EXPECT_TRUE(stateOf(form.ImagePanel(), QStringLiteral("Cro&p to Image")).visible);
    EXPECT_FALSE(stateOf(form.ImagePanel(), QStringLiteral("Cro&p to Image")).checked);
    for (const char* item : {"Cro&p to Image", "Match Background to Pixel"})
        EXPECT_FALSE(stateOf(earlierImage, QLatin1String(item)).visible) << item;
    EXPECT_TRUE(stateOf(earlierImage, QStringLiteral("&Center the Image")).visible);
    EXPECT_FALSE(stateOf(&form, QStringLiteral("&Crop Slide")).checked);
}

// ---- Crops and the earlier slides ----

// Crop Slide on the third slide, whose predecessor is cropped to a caption: the panels of slides
// 2 and 1 come, each on top of the one after it, and the crop shape covers the editor.
TEST_F(ArrangeEditorTest, CropSlideStacksTheEarlierSlidesBackToTheLastUncropped) {
    // Slide two's caption is cropped, so Crop Slide on slide three reaches past two to one. Slide
    // three itself opens with no earlier slides.
    TSlide& one = addSlide(picture(QStringLiteral("1.png")), {10, 10, 200, 100});
    addCaption(one, QStringLiteral("one"), {10, 200}, 100);
    TSlide& two = addSlide(picture(QStringLiteral("2.png")), {60, 60, 200, 100});
    addCaption(two, QStringLiteral("two"), {60, 250}, 100).CropToCaption = true;
    addSlide(picture(QStringLiteral("3.png")), {110, 110, 200, 100});
    TForm& form = open(2);
    EXPECT_TRUE(form.EarlierSlides().empty());

    choose(&form, QStringLiteral("&Crop Slide"));
    ASSERT_EQ(form.EarlierSlides().size(), 2u);
    // EarlierSlides lists the nearest slide first. Each pair holds the show's slide and, second,
    // the slide its panels show.
    EXPECT_EQ(form.EarlierSlides()[0].first, &two);
    EXPECT_EQ(form.EarlierSlides()[1].first, &one);
    const auto images = panels<TImagePreviewForm>(false);
    const auto captions = panels<TSlideCaptionPreviewForm>(false);
    ASSERT_EQ(images.size(), 2);
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(images[0]->Slide(), form.EarlierSlides()[0].second);
    EXPECT_EQ(images[1]->Slide(), form.EarlierSlides()[1].second);
    EXPECT_EQ(images[0]->geometry(), QRect(60, 60, 200, 100));
    EXPECT_EQ(images[1]->geometry(), QRect(10, 10, 200, 100));
    // Slide 1's panels on top of slide 2's, and those on top of the working slide's.
    EXPECT_GT(zOrder(images[1]), zOrder(captions[0]));
    EXPECT_GT(zOrder(captions[1]), zOrder(captions[0]));
    EXPECT_GT(zOrder(images[0]), zOrder(form.ImagePanel()));
    EXPECT_EQ(QApplication::focusWidget(), captions[1]) << "the last panel has the focus";
    EXPECT_FALSE(form.CropRect->isHidden());
    EXPECT_EQ(form.CropRect->Bounds(), form.rect());
    EXPECT_LT(zOrder(form.CropRect), zOrder(form.ImagePanel())) << "the panels stay above the shape";
    EXPECT_TRUE(stateOf(&form, QStringLiteral("&Crop Slide")).checked);
    EXPECT_TRUE(two.Captions[0]->CropToCaption) << "nothing reaches the show before closing";

    // Crop Slide again hides the shape and takes the earlier slides away.
    choose(&form, QStringLiteral("&Crop Slide"));
    EXPECT_TRUE(form.CropRect->isHidden());
    EXPECT_TRUE(form.EarlierSlides().empty());
    // Two entries remain: the editor and slide three's picture.
    EXPECT_EQ(form.PanelList().size(), 2u);
}

TEST_F(ArrangeEditorTest, TheEarlierSlidesShownFollowTheirCrops) {
    // Four slides; the editor opens on the fourth with Crop Slide chosen. crops[n] crops slide n
    // (0 none, 1 screen, 2 picture, 3 caption, 4 a spacer).
    const struct {
        int crops[3];
        std::vector<int> shown; // earlier slides shown, from the nearest
    } cases[] = {
        {{0, 0, 0}, {2}},       {{0, 0, 1}, {2, 1}}, {{0, 2, 3}, {2, 1, 0}},
        {{1, 1, 1}, {2, 1, 0}}, {{0, 0, 4}, {}},     {{0, 3, 4}, {}},
    };
    // Worked cases: with nothing cropped only the nearest slide, 2, shows. A screen crop on 2 adds
    // 1, and a picture crop on 1 with a caption crop on 2 reaches 0. A spacer at 2 shows nothing,
    // even after a caption-cropped 1.
    const QString file = picture(QStringLiteral("a.png"));
    for (const auto& c : cases) {
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        for (int n = 0; n < 4; ++n) {
            TSlide& s = addSlide(file);
            addCaption(s, QStringLiteral("c"), {10, 10}, 100);
            // Slide 3, the one being arranged, is never cropped.
            switch (n < 3 ? c.crops[n] : 0) {
            case 1:
                s.ScreenCrop = {0, 0, 100, 100};
                break;
            case 2:
                s.CropToImage = true;
                break;
            case 3:
                s.Captions[0]->CropToCaption = true;
                break;
            case 4:
                s.Spacer = true;
                break;
            default:
                break;
            }
        }
        TForm& form = open(3);
        choose(&form, QStringLiteral("&Crop Slide"));
        std::vector<int> shown;
        // IndexOf maps each earlier slide back to its position, for comparison with the expected
        // list.
        for (const auto& pair : form.EarlierSlides())
            shown.push_back(show.Slides().IndexOf(pair.first));
        EXPECT_EQ(shown, c.shown) << c.crops[0] << c.crops[1] << c.crops[2];
    }
}

TEST_F(ArrangeEditorTest, CropToImageAfterCropSlideClearsTheScreenAndPictureCrops) {
    // A PictureCrop of {10, 10, 190, 90} on the 200 x 100 picture leaves 180 x 80, which the
    // panel's bitmap shows on loading.
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 180, 80});
    s.PictureCrop = {10, 10, 190, 90};
    TForm& form = open(0);
    EXPECT_EQ(form.ImagePanel()->Bitmap().size(), QSize(180, 80)) << "loaded with its crop";
    choose(&form, QStringLiteral("&Crop Slide"));
    EXPECT_FALSE(form.CropRect->isHidden());
    EXPECT_EQ(working->PictureCrop, TRect()) << "every crop command clears the picture's crop";

    // Crop to Image hides the shape and sets CropToImage. The bitmap is not reloaded, so it stays
    // 180 x 80.
    choose(form.ImagePanel(), QStringLiteral("Cro&p to Image"));
    EXPECT_TRUE(form.CropRect->isHidden());
    EXPECT_TRUE(working->CropToImage);
    EXPECT_TRUE(stateOf(form.ImagePanel(), QStringLiteral("Cro&p to Image")).checked);
    EXPECT_EQ(form.ImagePanel()->Bitmap().size(), QSize(180, 80)) << "the panel keeps the picture as loaded";

    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The screen crop from the shape is cleared as well, so only CropToImage reaches the slide.
    EXPECT_EQ(working->ScreenCrop, TRect());
    EXPECT_EQ(working->PictureCrop, TRect());
    EXPECT_TRUE(working->CropToImage);
}

TEST_F(ArrangeEditorTest, TheCropShapeIsSavedAsTheScreenCropAndCountsAsAChange) {
    addSlide(); // nothing else to place: only the crop changes the slide
    TForm& form = open(0);
    choose(&form, QStringLiteral("&Crop Slide"));
    // The shape starts out covering the editor. Pressing 2 pixels inside its left edge and
    // dragging 100 right moves the left to 100; the top edge then goes 50 down, while the other
    // two values stay at the screen's width and height.
    dragBy(form.CropRect, {2, 200}, {100, 0});
    dragBy(form.CropRect, {200, 2}, {0, 50});
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    // Accepted although nothing else changed, since the crop itself counts as a change.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(working->ScreenCrop, (TRect{100, 50, screen().width(), screen().height()}));
}

TEST_F(ArrangeEditorTest, TheCropShapeOnlyResizesAndStaysOnTheScreen) {
    addSlide();
    TForm& form = open(0);
    choose(&form, QStringLiteral("&Crop Slide"));
    const int w = screen().width();
    const int h = screen().height();
    const QRect start(100, 100, 400, 300);
    // Edges stop at the screen: the left edge dragged 300 out stops at 0, widening the shape to
    // 500, and the right edge stops at w, giving w - 100. Dragging the left edge 600 right passes
    // the right edge at 500, so the width holds at kMinSize and the left sits kMinSize before 500.
    // A press inside changes nothing, because the shape only resizes.
    const struct {
        const char* what;
        QPoint pressAt;
        QPoint by;
        QRect expected;
    } cases[] = {
        {"left edge out", {2, 150}, {-300, 0}, {0, 100, 500, 300}},
        {"right edge out", {398, 150}, {1000, 0}, {100, 100, w - 100, 300}},
        {"top edge out", {200, 2}, {0, -500}, {100, 0, 400, 400}},
        {"bottom edge out", {200, 298}, {0, 1000}, {100, 100, 400, h - 100}},
        {"top-left corner out", {2, 2}, {-500, -500}, {0, 0, 500, 400}},
        {"bottom-right corner out", {398, 298}, {1000, 1000}, {100, 100, w - 100, h - 100}},
        {"left edge in", {2, 150}, {50, 0}, {150, 100, 350, 300}},
        {"left edge past the right",
         {2, 150},
         {600, 0},
         {500 - TCropShape::kMinSize, 100, TCropShape::kMinSize, 300}},
        {"a press inside", {200, 150}, {50, 50}, start},
    };
    // Every case starts from the same 400 x 300 shape at (100, 100), with the press 2 pixels
    // inside the edge or corner being dragged.
    for (const auto& c : cases) {
        form.CropRect->SetBounds(start);
        dragBy(form.CropRect, c.pressAt, c.by);
        EXPECT_EQ(form.CropRect->Bounds(), c.expected) << c.what;
        // After release the shape must no longer be dragging, and the resize cursor must be back
        // to the default.
        EXPECT_FALSE(form.CropRect->Dragging()) << c.what;
        EXPECT_EQ(ScreenCursor(), crDefault) << c.what;
    }
}

// ---- Captions and the background colour ----

TEST_F(ArrangeEditorTest, CaptionsAreAddedAndEditedThroughTheCaptionDialog) {
    TSlide& s = addSlide();
    addCaption(s, QStringLiteral("Old"), {100, 120}, 200);
    TForm& form = open(0);
    editCaption = [](TSlideCaption& caption) {
        caption.Lines = {QStringLiteral("Moved by the dialog")};
        caption.CaptionLeft = 30;
        caption.CaptionTop = 20;
        caption.CaptionWidth = 250;
    };
    // The dialog's values reach the panel: the edit moves it to (30, 20) and widens it to 250.
    choose(captionPanel(0), QStringLiteral("Edit the Caption"));
    EXPECT_EQ(captionPanel(0)->geometry().topLeft(), QPoint(30, 20));
    EXPECT_EQ(captionPanel(0)->width(), 250);

    editCaption = [](TSlideCaption& caption) {
        caption.Lines = {QStringLiteral("Added")};
        caption.CaptionLeft = 200;
        caption.CaptionTop = 300;
    };
    // Add a Caption appends a caption to the working slide, plus a panel bound to it, placed where
    // the dialog left it.
    choose(&form, QStringLiteral("&Add a Caption"));
    ASSERT_EQ(working->Captions.size(), 2u);
    ASSERT_NE(captionPanel(1), nullptr);
    EXPECT_EQ(captionPanel(1)->Caption(), working->Captions[1].get());
    EXPECT_EQ(captionPanel(1)->geometry().topLeft(), QPoint(200, 300));

    editCaption = nullptr; // the user cancels: nothing is added
    choose(&form, QStringLiteral("&Add a Caption"));
    EXPECT_EQ(working->Captions.size(), 2u);

    // setEditorColor sets the editor's colour directly. Match Background then copies it to the
    // caption and turns its transparency off.
    form.setEditorColor(kGreenColor);
    working->Captions[0]->Transparent = true;
    choose(captionPanel(0), QStringLiteral("&Match Background"));
    EXPECT_EQ(working->Captions[0]->BackColor, kGreenColor);
    EXPECT_FALSE(working->Captions[0]->Transparent);

    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    // The dialog's edits stay in the working slide after Alt+F4.
    EXPECT_EQ(working->Captions[0]->Lines, QStringList({"Moved by the dialog"}));
    EXPECT_EQ(working->Captions[1]->CaptionLeft, 200);
}

TEST_F(ArrangeEditorTest, ChangeBackgroundColorStartsAtTheEditorsColour) {
    // The colour dialog starts from the editor's current colour, the 0x202020 from addSlide. The
    // answer becomes both the editor's and the working slide's background, and on saving it is
    // passed once to the main window's colour panel.
    addSlide();
    TForm& form = open(0);
    chosenColor = kGreenColor;
    choose(&form, QStringLiteral("Change background color"));
    EXPECT_EQ(colorsAsked, QList<TColor>({TColor(0x202020)}));
    EXPECT_EQ(form.Color(), kGreenColor);
    EXPECT_EQ(working->Background.Color, kGreenColor);
    EXPECT_TRUE(form.Changed());
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(shownColors, QList<TColor>({kGreenColor}));
}

// ---- The opener and the earlier slides' changes ----

// Runs act on the arrange editor once it is the active modal window. The act must close it.
class WhenEditorOpens {
public:
    // Polling every 5 milliseconds starts at once, so the script must be created before the call
    // that runs the editor modally; the polls run from that call's event loop.
    explicit WhenEditorOpens(std::function<void(TForm&)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    // Opened counts the editors acted on; SlideNumber is the number the opener gave the editor.
    int Opened = 0;
    int SlideNumber = 0;

private:
    void poll() {
        // Acts only once the editor is the active modal window, visible and active, so keys reach
        // it.
        auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || !form->isActiveWindow()) {
            // After 2000 polls, about 10 seconds, polling stops, so a test in which no editor
            // opens sees Opened still at 0.
            if (++polls_ > 2000)
                timer_.stop();
            return;
        }
        // Stopped first so the timer cannot fire again while act_ runs; the script acts only once.
        timer_.stop();
        ++Opened;
        SlideNumber = form->SlideNumber();
        act_(*form);
        // An act that left the editor open would block the modal call, so it is reported and the
        // editor is closed.
        if (form->isVisible()) {
            ADD_FAILURE() << "the editor was left open";
            form->close();
        }
    }
    std::function<void(TForm&)> act_;
    QTimer timer_;
    int polls_ = 0;
};

TEST_F(ArrangeEditorTest, ArrangingEarlierSlidesChangesThemOnlyWhenSaved) {
    for (bool save : {true, false}) {
        // ArrangeSlide opens its own editor, so only the slides are cleared between runs.
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& one = addSlide(picture(QStringLiteral("1.png")), {10, 10, 200, 100});
        // Slide two's screen crop makes slide one show as an earlier slide on opening, with its
        // panel focused. Seven Ctrl+Right presses move it 7 pixels, from x 10 to 17.
        TSlide& two = addSlide(picture(QStringLiteral("2.png")), {300, 300, 200, 100});
        two.ScreenCrop = {0, 0, 400, 400};
        show.Modified = false;
        WhenEditorOpens script([&](TForm& form) {
            EXPECT_EQ(form.EarlierSlides().size(), 1u) << "a screen crop shows the slide before";
            // The earlier slide's panel has the focus: move it.
            keyTo(&form, Qt::Key_Right, Qt::ControlModifier, 7);
            keyTo(&form, save ? Qt::Key_F4 : Qt::Key_Escape, save ? Qt::AltModifier : Qt::NoModifier);
        });
        // ArrangeSlide returns whether the editor was saved, and slide one takes the move only
        // then.
        EXPECT_EQ(ArrangeSlide(nullptr, show, 1, services()), save);
        EXPECT_EQ(script.Opened, 1);
        EXPECT_EQ(placed(one), save ? QRect(17, 10, 200, 100) : QRect(10, 10, 200, 100)) << save;
        EXPECT_EQ(two.ScreenCrop, (TRect{0, 0, 400, 400})) << save << ": the shape stayed where it was";
        EXPECT_EQ(show.Modified, save);
    }
}

// Index 1 is a spacer and 7 is past the two slides. Both return false without opening an editor,
// which the closing script would have counted.
TEST_F(ArrangeEditorTest, ArrangeSlideOnASpacerOpensNothing) {
    addSlide(picture(QStringLiteral("a.png")));
    addSlide().Spacer = true;
    WhenEditorOpens script([](TForm& form) { form.close(); });
    EXPECT_FALSE(ArrangeSlide(nullptr, show, 1, services()));
    EXPECT_FALSE(ArrangeSlide(nullptr, show, 7, services()));
    EXPECT_EQ(script.Opened, 0);
}

TEST_F(ArrangeEditorTest, OnOKTheSlideTakesTheArrangementAndKeepsItsOwnBorder) {
    // The style sheet's border differs from the slide's own, and ssImageBorder is included. After
    // saving, the slide must keep its own 2 and blue and the option.
    show.StyleSheet.ImageBorderWidth = 9;
    show.StyleSheet.ImageBorderColor = kGreenColor;
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
    s.Style_Sheet_Options.Include(ssImageBorder);
    s.BorderWidth = 2;
    s.BorderColor = kBlueColor;
    WhenEditorOpens script([](TForm& form) {
        keyTo(&form, Qt::Key_Down, Qt::ControlModifier, 5);
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    });
    EXPECT_TRUE(ArrangeSlide(nullptr, show, 0, services()));
    // Five Ctrl+Down presses move the picture from y 40 to 45.
    EXPECT_EQ(placed(s), QRect(50, 45, 200, 100));
    EXPECT_EQ(s.BorderWidth, 2);
    EXPECT_EQ(s.BorderColor, kBlueColor);
    EXPECT_TRUE(s.Style_Sheet_Options.Contains(ssImageBorder));
    EXPECT_TRUE(show.Modified);
}

// ---- The main window ----

// The designer's window on a 1024 x 768 screen of its own settings, shown, with a show of three
// slides: a picture with a caption, a blank slide and a spacer.
class ArrangeFromTheWindowTest : public testing::Test {
protected:
    ArrangeFromTheWindowTest() {
        lvtest::messages().Reset();
        // The window gets quiet designer services built from the fixture's settings and folder,
        // and it is shown before any test acts on it.
        TDesignerServices s = lvtest::quietDesignerServices(settings, dir.path());
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    ~ArrangeFromTheWindowTest() override {
        SetScreenCursor(crDefault);
        // Every message box answer a test queued must have been used by the end.
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    // A show file with one picture slide (placed centred, a caption at (100, 120)), a blank slide
    // and a spacer; opened in the window.
    void openShow() {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(kRed);
        const QString file = dir.filePath(QStringLiteral("a.png"));
        ASSERT_TRUE(image.save(file, "PNG"));
        TSlideShow made;
        const QSize screen = TForm::ScreenSize();
        for (int n = 0; n < 3; ++n) {
            auto slide = std::make_unique<TSlide>(&made);
            slide->Style_Sheet_Options = SStyleSheetOptions();
            if (n == 0) {
                slide->FileName = file;
                slide->Center = true;
                // Placed at the screen's centre with Center on, so a later test can check that
                // moving the picture clears Center.
                place(*slide, {(screen.width() - 200) / 2, (screen.height() - 100) / 2, 200, 100});
                auto caption = std::make_unique<TSlideCaption>();
                caption->Lines = {QStringLiteral("Placed")};
                caption->Font.Name = QStringLiteral("Arial");
                caption->Font.Size = 16;
                caption->CaptionLeft = 100;
                caption->CaptionTop = 120;
                caption->CaptionWidth = 300;
                slide->Captions.push_back(std::move(caption));
            }
            slide->Spacer = n == 2;
            TSlide::AddToShow(std::move(slide), made, n);
        }
        showFile = dir.filePath(QStringLiteral("arranged.sho"));
        // The show is written to disk and opened through the window, so the tests work on the
        // window's own loaded show rather than on made.
        ASSERT_TRUE(WriteShowFile(made, showFile, false, TShowScreen::Current()).Ok());
        form->OpenShowFile(showFile);
        ASSERT_EQ(form->Show->Slides().Count(), 3);
    }

    void select(const std::vector<int>& indexes) { lvtest::selectSlides(*form, indexes); }
    QPoint cellOf(int index) const {
        // The centre of the grid cell that shows item index, used as the double click's target.
        const TGridCoord cell = form->ImageListBox->CellOfItem(index);
        return form->ImageListBox->CellRect(cell.X, cell.Y).center();
    }
    // The Preview tool button is found by its object name.
    QToolButton* previewButton() const { return form->findChild<QToolButton*>(QStringLiteral("btnPreview")); }

    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    std::unique_ptr<TSlideshowDesignForm> form;
    QString showFile;
};

TEST_F(ArrangeFromTheWindowTest, TheToolButtonADoubleClickAndEnterOpenTheEditor) {
    openShow();
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"tool button", [this] { QTest::mouseClick(previewButton(), Qt::LeftButton); }},
        {"double click",
         [this] { QTest::mouseDClick(form->ImageListBox->viewport(), Qt::LeftButton, {}, cellOf(1)); }},
        {"Enter", [this] { QTest::keyClick(form->ImageListBox, Qt::Key_Return); }},
    };
    for (const auto& w : ways) {
        // Each way opens index 1, the blank slide, so the editor must report slide number 2. Esc
        // must leave the show unmodified and the cursor at the default.
        select({1});
        EXPECT_TRUE(previewButton()->isEnabled()) << w.way;
        form->Show->Modified = false;
        WhenEditorOpens script([](TForm& editor) { keyTo(&editor, Qt::Key_Escape); });
        w.open();
        EXPECT_EQ(script.Opened, 1) << w.way;
        EXPECT_EQ(script.SlideNumber, 2) << w.way;
        EXPECT_FALSE(form->Show->Modified) << w.way;
        EXPECT_EQ(ScreenCursor(), crDefault) << w.way;
    }
}

TEST_F(ArrangeFromTheWindowTest, TheToolButtonNeedsOneSlideAndASpacerOpensNothing) {
    openShow();
    const struct {
        std::vector<int> selected;
        bool enabled;
    } cases[] = {{{}, false}, {{0}, true}, {{2}, true}, {{0, 1}, false}};
    for (const auto& c : cases) {
        // One selected slide enables the button, even a spacer; none, or two, disables it.
        select(c.selected);
        EXPECT_EQ(previewButton()->isEnabled(), c.enabled) << c.selected.size();
    }
    select({2});
    WhenEditorOpens script([](TForm& editor) { editor.close(); });
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QTest::keyClick(form->ImageListBox, Qt::Key_Return);
    // The handler behind the double click is also called directly; none of the three ways may open
    // an editor on the spacer.
    form->ImageListBoxDblClick();
    EXPECT_EQ(script.Opened, 0) << "a spacer is not arranged";
}

// A termination signal closes every window: the main window may go first and free the show
// while the editor is still open.
TEST_F(ArrangeFromTheWindowTest, TheWindowClosingUnderTheEditorLeavesNothingBehind) {
    openShow();
    select({0});
    WhenEditorOpens script([this](TForm& editor) {
        // The picture is moved and Crop Slide chosen, then the main window is closed under the
        // editor. It frees its show, and the editor must still close on Alt+F4 with the cursor
        // restored.
        keyTo(&editor, Qt::Key_Right, Qt::ControlModifier, 3);
        choose(&editor, QStringLiteral("&Crop Slide"));
        // close() must succeed with the editor still open, after which both pointers to the show
        // are null.
        EXPECT_TRUE(form->close());
        EXPECT_EQ(form->Show, nullptr);
        EXPECT_EQ(editor.Show(), nullptr);
        keyTo(&editor, Qt::Key_F4, Qt::AltModifier);
    });
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    EXPECT_EQ(script.Opened, 1);
    EXPECT_EQ(ScreenCursor(), crDefault);
}

// A slide arranged full screen (its picture moved, its caption dragged), saved, and read back
// with its new places.
TEST_F(ArrangeFromTheWindowTest, AnArrangedSlideIsSavedAndReloadedWithItsNewPlaces) {
    openShow();
    select({0});
    const QSize screen = TForm::ScreenSize();
    // The picture was placed centred, so its expected place comes from the screen; on 1024 x 768
    // it starts at (412, 334).
    const QPoint picture((screen.width() - 200) / 2, (screen.height() - 100) / 2);
    WhenEditorOpens script([](TForm& editor) {
        // The caption panel came last and has the focus; F6 twice reaches the picture.
        keyTo(&editor, Qt::Key_F6, {}, 2);
        ASSERT_EQ(QApplication::focusWidget(), editor.ImagePanel());
        // Ctrl+Shift+Right moves 5 pixels a press, 20 in all, and Ctrl+Up moves 1 a press, 3 in
        // all, giving the (20, -3) checked after reloading.
        keyTo(&editor, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 4);
        keyTo(&editor, Qt::Key_Up, Qt::ControlModifier, 3);
        // The only caption panel, found by its type among the entries.
        TSlideCaptionPreviewForm* caption = nullptr;
        for (const TForm::TPanelEntry& entry : editor.PanelList())
            if (auto* panel = qobject_cast<TSlideCaptionPreviewForm*>(entry.Panel))
                caption = panel;
        ASSERT_NE(caption, nullptr);
        // The drag moves the caption from (100, 120) by (60, 200), to (160, 320).
        dragBy(caption, {50, 5}, {60, 200});
        keyTo(&editor, Qt::Key_F4, Qt::AltModifier);
    });
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    ASSERT_EQ(script.Opened, 1);
    EXPECT_TRUE(form->Show->Modified);
    // The main window's Center box follows the slide, and it is cleared because the picture moved.
    EXPECT_FALSE(form->PageControl1->findChild<QAbstractButton*>(QStringLiteral("cbxCenter"))->isChecked())
        << "the moved picture is no longer centred";
    // Saves to showFile, the file the show was opened from, which is then read into a separate
    // show.
    form->Save1Click();
    ASSERT_TRUE(form->SaveSucceeded);

    TSlideShow reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(showFile));
    const TSlide& s = *reloaded.Slides().Slide(0);
    EXPECT_EQ(placed(s), QRect(picture + QPoint(20, -3), QSize(200, 100)));
    EXPECT_FALSE(s.Center);
    ASSERT_EQ(s.Captions.size(), 1u);
    EXPECT_EQ(s.Captions[0]->CaptionLeft, 160);
    EXPECT_EQ(s.Captions[0]->CaptionTop, 320);
    EXPECT_EQ(s.Captions[0]->Lines, QStringList({"Placed"}));
    EXPECT_EQ(reloaded.Slides().Slide(1)->Captions.size(), 0u) << "the other slides stay as they were";
}

} // namespace
