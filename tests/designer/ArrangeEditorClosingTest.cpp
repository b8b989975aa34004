// What closing the arrange editor writes into the slides and the show, through the opener
// (ArrangeSlide) and from the main window, and what it leaves alone.

#include "ArrangeEditorFixture.h"
#include "DesignerTestWindow.h"

#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"
#include "model/FontDesc.h"
#include "showfile/ShowFile.h"
#include "widgets/ListDrawGrid.h"

#include <QFontMetrics>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace arrangetest {

// ---- Closing ----

TEST_F(ArrangeEditorTest, ACaptionNarrowerThanItsPanelKeepsItsOneLineWidth) {
    // A short caption in a wide panel and a long one in a 90-pixel panel. After closing,
    // CaptionWidth must be the smaller of the one-line text advance in the caption's font and the
    // panel width, and the position must stay at (100, 120).
    const struct {
        const char* text;
        int panelWidth;
    } cases[] = {{"Hi", 300}, {"A caption long enough to wrap in a narrow panel", 90}};
    for (const auto& c : cases) {
        // Each case starts from a fresh editor and an empty show, so slide 0 is the one just
        // added.
        editor.reset();
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        TSlide& s = addSlide();
        addCaption(s, QLatin1String(c.text), {100, 120}, c.panelWidth);
        TForm& form = open(0);
        ASSERT_EQ(captionPanel(0)->width(), c.panelWidth) << c.text;
        // Alt+F4 closes the editor and keeps its changes, whereas Escape discards them, as the
        // save test below shows.
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
        const TSlideCaption& caption = *working->Captions[0];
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
    // Grabbing the panel at (60, 5) and dragging by (40, 30) moves the caption from (100, 120) to
    // (140, 150).
    dragBy(captionPanel(0), {60, 5}, {40, 30});
    keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(working->Captions[0]->CaptionLeft, 140);
    EXPECT_EQ(working->Captions[0]->CaptionTop, 150);
}

// ---- The opener and the earlier slides' changes ----

// Runs act on the arrange editor once it is the active modal window. The act must close it.
class WhenEditorOpens {
public:
    explicit WhenEditorOpens(std::function<void(TForm&)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    int Opened = 0;
    int SlideNumber = 0;

private:
    void poll() {
        auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || !form->isActiveWindow()) {
            if (++polls_ > 2000)
                timer_.stop();
            return;
        }
        // The timer stops before the act runs, so the act runs only once even if it processes
        // events while closing the editor.
        timer_.stop();
        ++Opened;
        SlideNumber = form->SlideNumber();
        act_(*form);
        // An act that left the editor open is reported as a failure, and the editor is closed so
        // the test cannot hang.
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
        while (show.Slides().Count() > 0)
            slide(0).RemoveFromShow(show);
        // Slide two's screen crop makes the editor show slide one as an earlier slide; the checks
        // expect its panel to take the focus.
        TSlide& one = addSlide(picture(QStringLiteral("1.png")), {10, 10, 200, 100});
        TSlide& two = addSlide(picture(QStringLiteral("2.png")), {300, 300, 200, 100});
        two.ScreenCrop = {0, 0, 400, 400};
        show.Modified = false;
        WhenEditorOpens script([&](TForm& form) {
            EXPECT_EQ(form.EarlierSlides().size(), 1u) << "a screen crop shows the slide before";
            // The earlier slide's panel has the focus: move it.
            keyTo(&form, Qt::Key_Right, Qt::ControlModifier, 7);
            keyTo(&form, save ? Qt::Key_F4 : Qt::Key_Escape, save ? Qt::AltModifier : Qt::NoModifier);
        });
        // ArrangeSlide returns whether the arrangement was saved; index 1 is slide two.
        EXPECT_EQ(ArrangeSlide(nullptr, show, 1, services()), save);
        EXPECT_EQ(script.Opened, 1);
        EXPECT_EQ(placed(one), save ? QRect(17, 10, 200, 100) : QRect(10, 10, 200, 100)) << save;
        EXPECT_EQ(two.ScreenCrop, (TRect{0, 0, 400, 400})) << save << ": the shape stayed where it was";
        EXPECT_EQ(show.Modified, save);
    }
}

TEST_F(ArrangeEditorTest, ArrangeSlideOnASpacerOpensNothing) {
    addSlide(picture(QStringLiteral("a.png")));
    addSlide().Spacer = true;
    WhenEditorOpens script([](TForm& form) { form.close(); });
    EXPECT_FALSE(ArrangeSlide(nullptr, show, 1, services()));
    // Index 1 is a spacer and index 7 lies past the end of the show; neither opens the editor.
    EXPECT_FALSE(ArrangeSlide(nullptr, show, 7, services()));
    EXPECT_EQ(script.Opened, 0);
}

TEST_F(ArrangeEditorTest, OnOKTheSlideTakesTheArrangementAndKeepsItsOwnBorder) {
    // The style sheet's border (width 9, green) differs from the slide's own (width 2, blue), so
    // keeping the slide's values is visible in the checks.
    show.StyleSheet.ImageBorderWidth = 9;
    show.StyleSheet.ImageBorderColor = kGreenColor;
    TSlide& s = addSlide(picture(QStringLiteral("a.png")), {50, 40, 200, 100});
    s.Style_Sheet_Options.Include(ssImageBorder);
    s.BorderWidth = 2;
    s.BorderColor = kBlueColor;
    WhenEditorOpens script([](TForm& form) {
        // Five presses of Ctrl+Down move the picture from y 40 to 45.
        keyTo(&form, Qt::Key_Down, Qt::ControlModifier, 5);
        keyTo(&form, Qt::Key_F4, Qt::AltModifier);
    });
    EXPECT_TRUE(ArrangeSlide(nullptr, show, 0, services()));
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
    // Starts with the message queue emptied and quiet designer services writing into a temporary
    // directory, then waits until the window is exposed so keys and clicks reach it. The
    // destructor restores the cursor and fails if any queued message answer went unused.
    ArrangeFromTheWindowTest() {
        lvtest::messages().Reset();
        TDesignerServices s = lvtest::quietDesignerServices(settings, dir.path());
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    ~ArrangeFromTheWindowTest() override {
        SetScreenCursor(crDefault);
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
                // Centred on the screen: on 1024 x 768 the picture's top-left is (412, 334).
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
        ASSERT_TRUE(WriteShowFile(made, showFile, false, TShowScreen::Current()).Ok());
        form->OpenShowFile(showFile);
        ASSERT_EQ(form->Show->Slides().Count(), 3);
    }

    void select(const std::vector<int>& indexes) { lvtest::selectSlides(*form, indexes); }
    QPoint cellOf(int index) const {
        // Centre of the grid cell that holds the item, where a double click lands.
        const TGridCoord cell = form->ImageListBox->CellOfItem(index);
        return form->ImageListBox->CellRect(cell.X, cell.Y).center();
    }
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
    // Each way opens the editor on the blank second slide (index 1). The editor reports slide
    // number 2, and Escape must leave the show unmodified and the cursor at its default.
    for (const auto& w : ways) {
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
        select(c.selected);
        EXPECT_EQ(previewButton()->isEnabled(), c.enabled) << c.selected.size();
    }
    select({2});
    WhenEditorOpens script([](TForm& editor) { editor.close(); });
    // The button, Enter and a double click are all tried on the spacer; none may open the editor.
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QTest::keyClick(form->ImageListBox, Qt::Key_Return);
    form->ImageListBoxDblClick();
    EXPECT_EQ(script.Opened, 0) << "a spacer is not arranged";
}

// A termination signal closes every window: the main window may go first and free the show
// while the editor is still open.
TEST_F(ArrangeFromTheWindowTest, TheWindowClosingUnderTheEditorLeavesNothingBehind) {
    openShow();
    select({0});
    // Inside the editor: move the picture, choose Crop Slide, then close the main window. That
    // frees the show for both windows, and Alt+F4 must then close the editor without it and leave
    // the default cursor.
    WhenEditorOpens script([this](TForm& editor) {
        keyTo(&editor, Qt::Key_Right, Qt::ControlModifier, 3);
        choose(&editor, QStringLiteral("&Crop Slide"));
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
    const QPoint picture((screen.width() - 200) / 2, (screen.height() - 100) / 2);
    WhenEditorOpens script([](TForm& editor) {
        // The caption panel came last and has the focus; F6 twice reaches the picture.
        keyTo(&editor, Qt::Key_F6, {}, 2);
        ASSERT_EQ(QApplication::focusWidget(), editor.ImagePanel());
        // Four presses of Ctrl+Shift+Right move the picture 20 pixels, and three of Ctrl+Up move
        // it up 3, giving the offset (20, -3) checked after reloading.
        keyTo(&editor, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 4);
        keyTo(&editor, Qt::Key_Up, Qt::ControlModifier, 3);
        TSlideCaptionPreviewForm* caption = nullptr;
        for (const TForm::TPanelEntry& entry : editor.PanelList())
            if (auto* panel = qobject_cast<TSlideCaptionPreviewForm*>(entry.Panel))
                caption = panel;
        ASSERT_NE(caption, nullptr);
        // Dragging by (60, 200) moves the caption from (100, 120) to (160, 320).
        dragBy(caption, {50, 5}, {60, 200});
        keyTo(&editor, Qt::Key_F4, Qt::AltModifier);
    });
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    ASSERT_EQ(script.Opened, 1);
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_FALSE(form->PageControl1->findChild<QAbstractButton*>(QStringLiteral("cbxCenter"))->isChecked())
        << "the moved picture is no longer centred";
    form->Save1Click();
    ASSERT_TRUE(form->SaveSucceeded);

    TSlideShow reloaded;
    // The show is read back from the saved file, so the checks see what was written rather than
    // what is held in memory.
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

} // namespace arrangetest
