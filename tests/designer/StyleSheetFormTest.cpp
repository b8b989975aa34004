/*
 * Tests the style sheet dialog: it shows every part of a show's style sheet, each user edit
 * reaches the show on OK and sets Modified, and Cancel, Escape and an untouched OK leave
 * everything as it was. Further tests cover the texture chooser, the colour dialogs, the two
 * random-transition lists, the preset caption tabs, the field menu, the remembered page and the
 * demonstration button. The fixture fills the sheet with non-default values, keeps the dialog's
 * settings in a temporary folder and answers colour and file dialogs from a scripted service that
 * each test queues answers on. dump flattens a whole sheet into one string, so a before-and-after
 * comparison shows any field that moved. FontSizes tests FillFontSizes separately, against faces
 * generated when the suite starts.
 */
#include "designer/StyleSheetForm.h"

#include "base/ColorToRGB.h"
#include "designer/CaptionPopup.h"
#include "model/SlideShow.h"
#include "support/FontFixtures.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"
#include "widgets/FontComboBox.h"
#include "widgets/STColors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// TColor keeps blue in the high byte, so 0x800000 is blue 0x80 with no red or green.
constexpr TColor kNavy = 0x800000; // 0x00BBGGRR
constexpr TColor kTeal = 0x808000;
constexpr TColor kRed = 0x0000FF;

// Clicks the centre of the check indicator rather than the centre of the widget. A wide box's
// centre can fall outside the part that toggles.
void clickBox(QAbstractButton* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// A user's pick in a combo box: the item becomes current and the box announces the choice.
void choose(QComboBox* box, int index) {
    // The ASSERT catches a findText or findData miss (-1). setCurrentIndex does not emit
    // activated, so it is emitted by hand to run whatever handles a user's pick.
    ASSERT_GE(index, 0) << box->objectName().toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QString dump(const TSlideCaption& c) {
    // The first arg call fills %1 and %2 together. Caption lines are joined with '/'.
    return QStringLiteral("[%1|%2 %3 %4 %5|%6 %7|%8 %9 %10 %11|%12 %13]")
        .arg(c.Lines.join(QLatin1Char('/')), c.Font.Name)
        .arg(c.Font.Size)
        .arg(c.Font.Color)
        .arg(c.Font.Style.Bits())
        .arg(c.BackColor)
        .arg(c.Transparent)
        .arg(c.CaptionBorderWidth)
        .arg(c.Justification)
        .arg(c.HorzPosition)
        .arg(c.VertPosition)
        .arg(c.SingleLine)
        .arg(c.OwnStyleFlags.Bits());
}

// Every value of a style sheet on one line, so that a failure shows what differs.
QString dump(const TStyleSheet& s) {
    const TTransition& t = s.Transition;
    // Every transition field goes in the string, so a change to any of them alters the dump.
    QString text =
        QStringLiteral("transition %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 %18 %19 %20")
            .arg(t.TransitionNumber)
            .arg(t.Milliseconds)
            .arg(t.Pass2DistributedTime)
            .arg(t.Pass2Reversed)
            .arg(t.Pass2SolidColor)
            .arg(t.Pass2UseSolidColor)
            .arg(t.PassSetting)
            .arg(t.BlockHeight)
            .arg(t.BlockWidth)
            .arg(t.Puzzle)
            .arg(t.Reversed)
            .arg(t.Direction)
            .arg(t.ElasticDst)
            .arg(t.ElasticSrc)
            .arg(t.BandWidth)
            .arg(t.Dual)
            .arg(t.Smoothing)
            .arg(t.Unroll)
            .arg(t.ThreeD)
            .arg(t.SlideOut);
    text += QStringLiteral(" background %1 %2 %3 %4 %5")
                .arg(s.Background.Color)
                .arg(s.Background.Brush_Style)
                .arg(s.Background.Texture)
                .arg(s.Background.Use_Texture)
                .arg(s.Background.Texture_Tiled);
    text += QStringLiteral(" duration %1 %2 border %3 %4")
                .arg(s.DurationKind)
                .arg(s.DurationTime)
                .arg(s.ImageBorderWidth)
                .arg(s.ImageBorderColor);
    text += QStringLiteral(" default ") + dump(s.DefaultCaption);
    // All preset captions and every random-set row are appended in order, so a reordered set also
    // shows as a difference.
    for (const TSlideCaption& preset : s.PresetCaptions)
        text += QStringLiteral(" preset ") + dump(preset);
    text += QStringLiteral(" random");
    for (std::uint8_t row : s.RandomSet)
        text += QLatin1Char(' ') + QString::number(row);
    return text;
}

// The transition number stored in each row's UserRole data, as text, so lists can be compared with
// QStringList.
QStringList rows(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(QString::number(list->item(i)->data(Qt::UserRole).toInt()));
    return result;
}

// The visible row texts. Used to check that no "(random)" entry turns up in a list.
QStringList texts(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text());
    return result;
}

// A show whose style sheet differs from the defaults in every part, the dialog's settings in a
// folder of the test's own, and scripted colour and file dialogs.
class StyleSheetForm : public testing::Test {
protected:
    StyleSheetForm() {
        TStyleSheet& s = show.StyleSheet;
        // Each value is chosen to differ from a fresh sheet, so a control that fails to show or to
        // write a field changes the dump.
        s.Transition.TransitionNumber = 3;
        s.Transition.Milliseconds = 1500;
        s.Transition.BlockWidth = 40;
        s.Background.Color = kTeal;
        s.Background.Brush_Style = bsCross;
        s.DurationKind = sdForeSoundEnded;
        s.DurationTime = 2500;
        s.ImageBorderWidth = 4;
        s.ImageBorderColor = kRed;
        s.DefaultCaption.Font = {QStringLiteral("Liberation Sans"), 18, kNavy, TFontStyles{fsItalic}};
        s.DefaultCaption.Lines = {QStringLiteral("Default")};
        s.DefaultCaption.Justification = 2;
        s.DefaultCaption.HorzPosition = 3;
        s.PresetCaptions[0].Lines = {QStringLiteral("Top line")};
        s.PresetCaptions[0].Font = {QStringLiteral("DejaVu Sans"), 14, kRed, TFontStyles{fsBold}};
        s.PresetCaptions[0].CaptionBorderWidth = 2;
        s.PresetCaptions[1].Lines = {QStringLiteral("Middle")};
        s.PresetCaptions[1].Font = {QStringLiteral("Liberation Serif"), 30, kTeal, TFontStyles{fsUnderline}};
        s.PresetCaptions[1].HorzPosition = 3;
        s.PresetCaptions[1].VertPosition = 1;
        s.PresetCaptions[1].CaptionBorderWidth = 9;
        s.PresetCaptions[1].BackColor = kNavy;
        // Preset 2 keeps position 0, which the preset lists cannot show: its tab later shows no
        // item in either position box.
        s.PresetCaptions[2].HorzPosition = 0; // "Designed", which the preset lists do not offer
        s.PresetCaptions[2].VertPosition = 0;
        s.PresetCaptions[2].Transparent = true;
        // Rows 0 to 9 only, out of catalogue order.
        s.RandomSet = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    }

    std::unique_ptr<TStyleSheetForm> open() {
        // The dialog is shown without exec, so a test can drive its controls directly. The
        // returned pointer destroys it at the end of the caller's scope.
        auto form = std::make_unique<TStyleSheetForm>(show, nullptr, settings);
        form->show();
        return form;
    }

    // settingsDir is declared before settings so the files have a folder. dialogScope is declared
    // after dialogs so it is built from the service and destroyed before it.
    QTemporaryDir settingsDir;
    TSettings settings{settingsDir.filePath(QStringLiteral("user.ini")),
                       settingsDir.filePath(QStringLiteral("system.ini"))};
    TSlideShow show;
    TScriptedDialogService dialogs;
    TDialogServiceScope dialogScope{dialogs};
};

TEST_F(StyleSheetForm, OkUntouchedLeavesModifiedAndTheStyleSheet) {
    // Runs once with the show clean and once with it already modified. OK after no edit must leave
    // the flag as it was, in both directions.
    for (const bool modified : {false, true}) {
        show.Modified = modified;
        const QString before = dump(show.StyleSheet);
        auto form = open();
        // Looking at every page and preset changes nothing.
        for (int page = 0; page < form->PageControl1->count(); ++page)
            form->PageControl1->setCurrentIndex(page);
        for (int preset : {1, 2, 0})
            form->PageControl2->setCurrentIndex(preset);
        // BitBtn1 is the OK button: the result is Accepted and, after an edit, the show becomes
        // modified.
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_FALSE(form->Changed());
        EXPECT_EQ(show.Modified, modified);
        EXPECT_EQ(dump(show.StyleSheet), before);
    }
}

// The dialog opens at its designed client size, 561 x 435, with every page's controls at
// least at their own sizes.
TEST_F(StyleSheetForm, EveryPageFitsTheDesignedSize) {
    auto form = open();
    QApplication::processEvents();
    // The designed size, wider where the names of the tabs need it.
    EXPECT_EQ(form->height(), TStyleSheetForm::kClientHeight);
    EXPECT_GE(form->width(), TStyleSheetForm::kClientWidth);
    const QSize least = form->minimumSizeHint();
    // The width is the larger of the designed width and the dialog's minimum size hint. The height
    // stays at the designed value.
    EXPECT_EQ(form->width(), std::max(least.width(), TStyleSheetForm::kClientWidth));
    EXPECT_LE(least.height(), TStyleSheetForm::kClientHeight) << least.width();
    for (int page = 0; page < form->PageControl1->count(); ++page) {
        form->PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const QWidget* shown = form->PageControl1->widget(page);
        for (const QWidget* control : shown->findChildren<QWidget*>()) {
            // Hidden controls and controls with an empty minimum size hint are skipped. Every
            // other control must be at least as wide as its hint.
            if (!control->isVisible() || control->minimumSizeHint().isEmpty())
                continue;
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << form->PageControl1->tabText(page).toStdString() << ": "
                << control->objectName().toStdString() << " " << control->metaObject()->className();
        }
    }
}

// The effect list drops down 16 rows high, not as tall as its 171 entries.
TEST_F(StyleSheetForm, TheEffectListOpensSixteenRowsHigh) {
    auto form = open();
    form->cbTransition->showPopup();
    QApplication::processEvents();
    const int row = form->cbTransition->view()->sizeHintForRow(0);
    // This allows one row more than 16 plus 16 pixels of frame. For rows 20 pixels high: at most
    // 356 for the popup window and at least 300 for the list.
    EXPECT_LE(form->cbTransition->view()->window()->height(), 17 * row + 16);
    EXPECT_GE(form->cbTransition->view()->height(), 15 * row);
    form->cbTransition->hidePopup();
}

TEST_F(StyleSheetForm, ControlsShowTheStyleSheet) {
    auto form = open();
    EXPECT_EQ(form->cbTransition->currentData().toInt(), 3);
    EXPECT_EQ(form->seMilliseconds->value(), 1500);
    EXPECT_EQ(form->seBlockWidth->value(), 40);
    EXPECT_EQ(form->cbDirection->currentData().toInt(), tedNone);
    EXPECT_EQ(form->cbBrushStyle->currentIndex(), bsCross - 1);
    EXPECT_EQ(form->lbBackground->palette().color(QPalette::Window), toQColor(kTeal));
    // Button 2 corresponds to the fixture's sdForeSoundEnded, for which the additional-time box is
    // enabled. The duration case shows that button 0 stores sdEnterPressed and disables the box.
    EXPECT_TRUE(form->rgDurationItems->button(2)->isChecked());
    EXPECT_EQ(form->seAdditional_Time->value(), 2500);
    EXPECT_TRUE(form->seAdditional_Time->isEnabled());
    EXPECT_EQ(form->seImageBorder->value(), 4);
    EXPECT_EQ(form->lbImageBorder->palette().color(QPalette::Window), toQColor(kRed));
    EXPECT_EQ(form->Caption.FontName->currentText(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(form->Caption.FontSize->currentText(), QStringLiteral("18"));
    // 16 sizes is the length of the standard list checked in the FontSizes test below.
    EXPECT_EQ(form->Caption.FontSize->count(), 16);
    EXPECT_EQ(form->Caption.TrueType->text(), QLatin1String(kEmbeddableTrueTypeText));
    EXPECT_TRUE(form->Caption.Italic->isChecked());
    EXPECT_EQ(form->Caption.FontColor->ColorSelected(), kNavy);
    EXPECT_EQ(form->Caption.Justification->currentIndex(), 2);
    EXPECT_EQ(form->Caption.HorizontalPos->currentIndex(), 3);
    EXPECT_EQ(form->Caption.Sample->text(), QStringLiteral("Default"));
    EXPECT_EQ(form->edGlobalCaption1->text(), QStringLiteral("Top line"));
    EXPECT_EQ(form->edGlobalCaption2->text(), QStringLiteral("Middle"));
    EXPECT_EQ(form->edGlobalCaption3->text(), QString());
    // The demonstration button is enabled only while a ShowMe callback is set, as
    // ShowMeRunsTheWorkingCopysTransition shows.
    EXPECT_FALSE(form->btnShowTransition->isEnabled()); // no demonstration connected
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumenvale - Style Sheet"));
}

// Each change, made as the user makes it, reaches the show on OK and marks it modified.
TEST_F(StyleSheetForm, EachChangeSetsModified) {
    const struct {
        const char* name;
        // change makes the edit the way a user would, and landed checks the one field that should
        // have moved in the sheet written back on OK.
        std::function<void(TStyleSheetForm&, TScriptedDialogService&)> change;
        std::function<bool(const TStyleSheet&)> landed;
    } cases[] = {
        {"caption font",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             choose(f.Caption.FontName, f.Caption.FontName->findText(QStringLiteral("DejaVu Serif")));
         },
         [](const TStyleSheet& s) { return s.DefaultCaption.Font.Name == QLatin1String("DejaVu Serif"); }},
        {"caption size",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.Caption.FontSize->setEditText(QStringLiteral("44"));
         },
         [](const TStyleSheet& s) { return s.DefaultCaption.Font.Size == 44; }},
        {"caption bold", [](TStyleSheetForm& f, TScriptedDialogService&) { clickBox(f.Caption.Bold); },
         [](const TStyleSheet& s) {
             // The fixture's caption is italic, so ticking Bold gives both styles.
             return s.DefaultCaption.Font.Style == TFontStyles{fsBold, fsItalic};
         }},
        {"caption background",
         [](TStyleSheetForm& f, TScriptedDialogService& d) {
             d.ExpectColor(QColor(1, 2, 3));
             QTest::mouseClick(f.Caption.Background, Qt::LeftButton);
         },
         [](const TStyleSheet& s) { return s.DefaultCaption.BackColor == (1 | 2 << 8 | 3 << 16); }},
        {"preset text",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.edGlobalCaption1->setFocus();
             f.edGlobalCaption1->end(false);
             QTest::keyClicks(f.edGlobalCaption1, QStringLiteral("!"));
         },
         [](const TStyleSheet& s) {
             return s.PresetCaptions[0].Lines == QStringList{QStringLiteral("Top line!")};
         }},
        {"preset position",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.PageControl2->setCurrentIndex(2);
             f.Global.HorizontalPos->setCurrentIndex(0);
         },
         [](const TStyleSheet& s) { return s.PresetCaptions[2].HorzPosition == 1; }},
        {"option changed and back",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             clickBox(f.cbxPuzzle);
             clickBox(f.cbxPuzzle);
         },
         [](const TStyleSheet& s) { return !s.Transition.Puzzle; }},
        {"transition",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.cbTransition->setCurrentIndex(f.cbTransition->findData(255));
         },
         [](const TStyleSheet& s) { return s.Transition.TransitionNumber == 255; }},
        {"milliseconds",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.seMilliseconds->setFocus();
             QTest::keyClick(f.seMilliseconds, Qt::Key_Up);
         },
         [](const TStyleSheet& s) { return s.Transition.Milliseconds == 1600; }},
        {"second pass colour",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             choose(f.cbColorPass2, f.cbColorPass2->findData(kNavy));
         },
         [](const TStyleSheet& s) { return s.Transition.Pass2SolidColor == kNavy; }},
        {"background colour from the panel",
         [](TStyleSheetForm& f, TScriptedDialogService& d) {
             d.ExpectColor(QColor(0, 0, 255));
             QTest::mouseClick(f.lbBackground, Qt::LeftButton);
         },
         [](const TStyleSheet& s) { return s.Background.Color == 0xFF0000 && s.ImageBorderColor == kRed; }},
        {"image border colour",
         [](TStyleSheetForm& f, TScriptedDialogService& d) {
             d.ExpectColor(QColor(0, 255, 0));
             QTest::mouseClick(f.btnImageBorder, Qt::LeftButton);
         },
         [](const TStyleSheet& s) { return s.ImageBorderColor == 0x00FF00 && s.Background.Color == kTeal; }},
        {"brush style",
         [](TStyleSheetForm& f, TScriptedDialogService&) { f.cbBrushStyle->setCurrentIndex(0); },
         [](const TStyleSheet& s) { return s.Background.Brush_Style == bsClear; }},
        {"duration",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.PageControl1->setCurrentIndex(2);
             QTest::mouseClick(f.rgDurationItems->button(0), Qt::LeftButton, {}, QPoint(5, 5));
             EXPECT_FALSE(f.seAdditional_Time->isEnabled());
         },
         [](const TStyleSheet& s) { return s.DurationKind == sdEnterPressed && s.DurationTime == 2500; }},
        {"random set",
         [](TStyleSheetForm& f, TScriptedDialogService&) {
             f.lbRandomUsed->item(0)->setSelected(true);
             QTest::mouseClick(f.btnDeleteSelRandom, Qt::LeftButton);
         },
         [](const TStyleSheet& s) { return s.RandomSet.size() == 9; }},
    };
    TStyleSheet original;
    // The untouched sheet is copied once, and each case starts from that copy with Modified
    // cleared.
    original.AssignSheet(show.StyleSheet);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show.StyleSheet.AssignSheet(original);
        show.Modified = false;
        auto form = open();
        c.change(*form, dialogs);
        EXPECT_TRUE(form->Changed());
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(show.Modified);
        EXPECT_TRUE(c.landed(show.StyleSheet)) << dump(show.StyleSheet).toStdString();
        EXPECT_TRUE(dialogs.Done());
        EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    }
}

TEST_F(StyleSheetForm, CancelChangesNothing) {
    const QString before = dump(show.StyleSheet);
    auto form = open();
    clickBox(form->cbxReversed);
    form->Caption.FontSize->setEditText(QStringLiteral("50"));
    QTest::keyClicks(form->edGlobalCaption1, QStringLiteral("more"));
    form->lbRandomUsed->item(0)->setSelected(true);
    QTest::mouseClick(form->btnDeleteSelRandom, Qt::LeftButton);
    form->seImageBorder->setValue(20);
    ASSERT_TRUE(form->Changed());
    // BitBtn2 is Cancel. Five kinds of edit were made, and none may reach the show.
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(show.Modified);
    EXPECT_EQ(dump(show.StyleSheet), before);
}

TEST_F(StyleSheetForm, ModalRoundTrips) {
    const QString before = dump(show.StyleSheet);
    // Queued before the modal dialog runs, so it executes inside the dialog's loop. A failed
    // ASSERT returns only from this lambda.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TStyleSheetForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->seImageBorder->setValue(11);
        QTest::keyClick(form, Qt::Key_Escape);
    });
    // Escape rejects the dialog: the function returns false and the edit to 11 is dropped.
    EXPECT_FALSE(EditStyleSheetDialog(nullptr, show));
    EXPECT_EQ(dump(show.StyleSheet), before);
    EXPECT_FALSE(show.Modified);

    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TStyleSheetForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->seImageBorder->setValue(11);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    // OK accepts: the function returns true and the border width of 11 is written to the show.
    EXPECT_TRUE(EditStyleSheetDialog(nullptr, show));
    EXPECT_EQ(show.StyleSheet.ImageBorderWidth, 11);
    EXPECT_TRUE(show.Modified);
}

TEST_F(StyleSheetForm, TextureUntiledShowsTiledUntickedAndEnabled) {
    show.StyleSheet.Background.Use_Texture = true;
    show.StyleSheet.Background.Texture = QStringLiteral("/pictures/Marble Tile.bmp");
    show.StyleSheet.Background.Texture_Tiled = false;
    auto form = open();
    EXPECT_TRUE(form->cbxUseTexture->isChecked());
    EXPECT_FALSE(form->cbxTiled->isChecked());
    EXPECT_TRUE(form->cbxTiled->isEnabled());
    EXPECT_TRUE(form->btnChangeTexture->isEnabled());
    // The label shows only the texture's file name, not its folder.
    EXPECT_EQ(form->lbTexture->text(), QStringLiteral("Marble Tile.bmp"));
}

TEST_F(StyleSheetForm, UseATextureRunsTheChooser) {
    using TKind = TScriptedDialogService::TKind;
    QTemporaryDir dir;
    const QString bitmap = lvtest::writeFile(dir.filePath(QStringLiteral("Stone.BMP")));
    const QString png = lvtest::writeFile(dir.filePath(QStringLiteral("stone.png")));
    const struct {
        const char* name;
        std::function<void()> script;
        bool used;
        const char* texture;
        int boxes;
    } cases[] = {
        {"cancelled", [&] { dialogs.ExpectCancel(TKind::OpenFiles); }, false, "", 0},
        {"not a bitmap", [&] { dialogs.ExpectOpenFiles({png}); }, false, "", 1},
        {"a bitmap", [&] { dialogs.ExpectOpenFiles({bitmap}); }, true, "Stone.BMP", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::messages().Reset();
        auto form = open();
        form->PageControl1->setCurrentIndex(2);
        // The fixture uses no texture, so Tiled starts disabled and becomes enabled only when a
        // texture is taken.
        ASSERT_FALSE(form->cbxTiled->isEnabled());
        c.script();
        clickBox(form->cbxUseTexture);
        EXPECT_TRUE(dialogs.Done());
        ASSERT_FALSE(dialogs.FileRequests.isEmpty());
        // The chooser's title is recorded in every case, including the cancelled one.
        EXPECT_EQ(dialogs.FileRequests.last().Title, QStringLiteral("Choose an Image File for Texture"));
        EXPECT_EQ(form->WorkingCopy().Background.Use_Texture, c.used);
        EXPECT_EQ(form->cbxUseTexture->isChecked(), c.used);
        EXPECT_EQ(form->cbxTiled->isEnabled(), c.used);
        EXPECT_EQ(form->btnChangeTexture->isEnabled(), c.used);
        EXPECT_EQ(form->lbTexture->text(), QLatin1String(c.texture));
        EXPECT_EQ(form->WorkingCopy().Background.Texture, c.used ? bitmap : QString());
        ASSERT_EQ(lvtest::messages().Shown().size(), c.boxes);
        if (c.boxes) {
            const TMessageRequest& box = lvtest::messages().Shown().first();
            EXPECT_EQ(box.Caption, QStringLiteral("Please choose a bitmap"));
            EXPECT_EQ(box.Text, QStringLiteral("The texture file must be a bitmap."));
            EXPECT_EQ(box.Type, mtError);
        }
    }
}

TEST_F(StyleSheetForm, ChangeTextureRefusesAnotherKindAndKeepsTheTexture) {
    show.StyleSheet.Background.Use_Texture = true;
    show.StyleSheet.Background.Texture = QStringLiteral("/pictures/old.bmp");
    lvtest::messages().Reset();
    auto form = open();
    dialogs.ExpectOpenFiles({QStringLiteral("/pictures/new.jpg")});
    QTest::mouseClick(form->btnChangeTexture, Qt::LeftButton);
    // A refused file keeps the old texture and its label, shows one message box, and does not
    // count as a change.
    EXPECT_EQ(form->WorkingCopy().Background.Texture, QStringLiteral("/pictures/old.bmp"));
    EXPECT_EQ(form->lbTexture->text(), QStringLiteral("old.bmp"));
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_FALSE(form->Changed());
}

TEST_F(StyleSheetForm, CancelledColourDialogsChangeNothing) {
    using TKind = TScriptedDialogService::TKind;
    auto form = open();
    // Covers the button and the panel for both the background and the image border, plus the
    // background buttons of the default caption and the current preset tab.
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->btnBackground, form->lbBackground, form->btnImageBorder, form->lbImageBorder,
             form->Caption.Background, form->Global.Background}) {
        SCOPED_TRACE(control->objectName().toStdString());
        dialogs.ExpectCancel(TKind::Color);
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_TRUE(dialogs.Done());
    }
    EXPECT_FALSE(form->Changed());
    ASSERT_EQ(dialogs.ColorRequests.size(), 6);
    // Each dialog starts at the colour it changes.
    const TColor starts[] = {kTeal, kTeal, kRed, kRed, clWhite, clWhite};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialogs.ColorRequests[i].Color, toQColor(starts[i])) << i;
    // Six cancelled dialogs leave the working copy equal to the show's sheet.
    EXPECT_EQ(dump(form->WorkingCopy()), dump(show.StyleSheet));
}

TEST_F(StyleSheetForm, RandomListsKeepTheFillersOrder) {
    auto form = open();
    TListItems items;
    FillTransitionList(items);
    QStringList used;
    QStringList notUsed;
    for (const TListItem& item : items) {
        // The filler's random entry never appears in either list. Rows 0 to 9 are used because the
        // fixture's set holds exactly those, and they appear in filler order rather than the set's
        // 9..0 order.
        if (item.Object == RandomTransitionNumber)
            continue;
        (item.Object <= 9 ? used : notUsed).append(QString::number(item.Object));
    }
    EXPECT_EQ(rows(form->lbRandomUsed), used);
    EXPECT_EQ(rows(form->lbNotRandomUsed), notUsed);
    // With nothing selected, both move-selected buttons are disabled. Add-all stays enabled while
    // the not-used list has rows.
    EXPECT_FALSE(form->btnDeleteSelRandom->isEnabled());
    EXPECT_FALSE(form->btnAddSelRandom->isEnabled());
    EXPECT_TRUE(form->btnAddAllRandom->isEnabled());
}

TEST_F(StyleSheetForm, RandomButtonsMoveRowsToTheEnd) {
    auto form = open();
    const QStringList used = rows(form->lbRandomUsed);
    const QStringList notUsed = rows(form->lbNotRandomUsed);

    // ">" with the first and third used rows: they go to the end of the other list, in order.
    form->lbRandomUsed->item(0)->setSelected(true);
    form->lbRandomUsed->item(2)->setSelected(true);
    ASSERT_TRUE(form->btnDeleteSelRandom->isEnabled());
    QTest::mouseClick(form->btnDeleteSelRandom, Qt::LeftButton);
    // btnDeleteSelRandom moves rows from the used list to the not-used list. The rows are appended
    // in the order they had in the used list, and the set drops from 10 to 8.
    EXPECT_EQ(rows(form->lbNotRandomUsed), notUsed + (QStringList{used[0], used[2]}));
    EXPECT_EQ(form->lbRandomUsed->count(), used.size() - 2);
    EXPECT_FALSE(form->WorkingCopy().InRandomSet(used[0].toInt()));
    EXPECT_FALSE(form->WorkingCopy().InRandomSet(used[2].toInt()));
    EXPECT_EQ(form->WorkingCopy().RandomSet.size(), 8u);
    EXPECT_FALSE(form->btnDeleteSelRandom->isEnabled());

    // "<" with the first not-used row: appended to the list and at the end of the set.
    const QString first = rows(form->lbNotRandomUsed).first();
    form->lbNotRandomUsed->item(0)->setSelected(true);
    ASSERT_TRUE(form->btnAddSelRandom->isEnabled());
    QTest::mouseClick(form->btnAddSelRandom, Qt::LeftButton);
    EXPECT_EQ(rows(form->lbRandomUsed).last(), first);
    // An added row goes to the end of both the list and the set, not back to its filler position.
    EXPECT_EQ(form->WorkingCopy().RandomSet.back(), first.toInt());
    EXPECT_FALSE(form->btnAddSelRandom->isEnabled());

    // "<<" takes every remaining row.
    QTest::mouseClick(form->btnAddAllRandom, Qt::LeftButton);
    EXPECT_EQ(form->lbNotRandomUsed->count(), 0);
    EXPECT_EQ(form->lbRandomUsed->count(), used.size() + notUsed.size());
    EXPECT_EQ(form->WorkingCopy().RandomSet.size(), static_cast<std::size_t>(used.size() + notUsed.size()));
    EXPECT_FALSE(form->btnAddAllRandom->isEnabled());
    // After add-all, both lists together hold every filler row except the random entry.
    EXPECT_FALSE(texts(form->lbRandomUsed).contains(QStringLiteral("(random)")));
}

TEST_F(StyleSheetForm, TheRandomSetNeverEmpties) {
    show.StyleSheet.RandomSet = {4, 5};
    auto form = open();
    ASSERT_EQ(form->lbRandomUsed->count(), 2);
    // Both entries selected: ">" would empty the set.
    form->lbRandomUsed->selectAll();
    // The button is disabled because removing both rows would empty the set. The click that
    // follows must change nothing.
    EXPECT_FALSE(form->btnDeleteSelRandom->isEnabled());
    QTest::mouseClick(form->btnDeleteSelRandom, Qt::LeftButton);
    EXPECT_EQ(form->lbRandomUsed->count(), 2);

    form->lbRandomUsed->clearSelection();
    form->lbRandomUsed->item(1)->setSelected(true);
    ASSERT_TRUE(form->btnDeleteSelRandom->isEnabled());
    QTest::mouseClick(form->btnDeleteSelRandom, Qt::LeftButton);
    ASSERT_EQ(form->lbRandomUsed->count(), 1);
    // One entry left: ">" stays disabled even when it is selected.
    form->lbRandomUsed->item(0)->setSelected(true);
    // With one row left, the button stays disabled even while that row is selected.
    EXPECT_FALSE(form->btnDeleteSelRandom->isEnabled());
    EXPECT_EQ(form->WorkingCopy().RandomSet.size(), 1u);
}

TEST_F(StyleSheetForm, PresetTabsShowTheirOwnValues) {
    auto form = open();
    const struct {
        int tab;
        const char* font;
        int size;
        int horizontal; // item shown; -1 none
        int vertical;
        int border;
        bool transparent;
        const char* sample;
    } cases[] = {
        {1, "Liberation Serif", 30, 2, 0, 9, false, "Middle"},
        {2, "Times New Roman", 10, -1, -1, 0, true, "Sample"},
        {0, "DejaVu Sans", 14, 0, 1, 2, false, "Top line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        form->PageControl2->setCurrentIndex(c.tab);
        const TSlideCaption& preset = show.StyleSheet.PresetCaptions[static_cast<std::size_t>(c.tab)];
        if (c.tab != 2) { // a face the system does not have shows no item
            EXPECT_EQ(form->Global.FontName->currentText(), QLatin1String(c.font));
        }
        EXPECT_EQ(form->Global.FontSize->currentText(), QString::number(c.size));
        EXPECT_EQ(form->Global.HorizontalPos->currentIndex(), c.horizontal);
        EXPECT_EQ(form->Global.VerticalPos->currentIndex(), c.vertical);
        EXPECT_EQ(form->Global.BorderWidth->value(), c.border);
        EXPECT_EQ(form->Global.Transparent->isChecked(), c.transparent);
        EXPECT_EQ(form->Global.FontColor->ColorSelected(), preset.Font.Color);
        EXPECT_EQ(form->Global.BackgroundPanel->palette().color(QPalette::Window),
                  toQColor(preset.BackColor));
        EXPECT_EQ(form->Global.Sample->text(), QLatin1String(c.sample));
    }
    // Merely switching tabs must not count as a change.
    EXPECT_FALSE(form->Changed());
}

TEST_F(StyleSheetForm, AnEmptiedPresetHasNoLinesAndShowsSample) {
    auto form = open();
    form->PageControl1->setCurrentIndex(3);
    form->PageControl2->setCurrentIndex(1);
    form->edGlobalCaption2->setFocus();
    form->edGlobalCaption2->selectAll();
    QTest::keyClick(form->edGlobalCaption2, Qt::Key_Delete);
    // Clearing the box stores no lines at all, not one empty line. The sample then falls back to
    // "Sample".
    EXPECT_TRUE(form->WorkingCopy().PresetCaptions[1].Lines.isEmpty());
    EXPECT_EQ(form->Global.Sample->text(), QStringLiteral("Sample"));
    EXPECT_EQ(form->WorkingCopy().PresetCaptions[0].Lines, QStringList{QStringLiteral("Top line")});
}

TEST_F(StyleSheetForm, TheFieldMenuServesThePresetBoxes) {
    auto form = open();
    form->PageControl2->setCurrentIndex(2);
    // The field menu is opened on preset 3's box, and its slide-number item writes into that
    // preset only.
    form->CaptionPopup->DoPopup(form->edGlobalCaption3);
    form->CaptionPopup->SlideNoItem->trigger();
    EXPECT_EQ(form->WorkingCopy().PresetCaptions[2].Lines, QStringList{QString::fromUtf8("«s»")});
    EXPECT_EQ(form->Global.Sample->text(), QString::fromUtf8("«s»"));
}

TEST_F(StyleSheetForm, ThePageShownIsRememberedAlsoAfterCancel) {
    {
        auto form = open();
        EXPECT_EQ(form->PageControl1->currentIndex(), 0);
        form->PageControl1->setCurrentIndex(3);
        // The page is saved even though the dialog was cancelled.
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    }
    EXPECT_EQ(settings.RegReadInteger(QStringLiteral("PROCESS"), QStringLiteral("StyleSheetTab"), -1), 3);
    {
        auto form = open();
        EXPECT_EQ(form->PageControl1->currentIndex(), 3);
        form->PageControl1->setCurrentIndex(4);
        // Closing with the close box saves the page too, and the next open starts on page 4.
        form->close(); // the close box
    }
    // The temporary form is destroyed at the end of this statement, before the setting is
    // overwritten below.
    EXPECT_EQ(open()->PageControl1->currentIndex(), 4);
    // A damaged value opens the first page.
    settings.RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("StyleSheetTab"), QStringLiteral("77"));
    // 77 is not a page, so the dialog falls back to page 0.
    EXPECT_EQ(open()->PageControl1->currentIndex(), 0);
}

TEST_F(StyleSheetForm, ShowMeRunsTheWorkingCopysTransition) {
    auto form = open();
    int runs = 0;
    form->SetShowMe([&](QWidget* owner, const QString& name, TTransition& transition,
                        const std::vector<std::uint8_t>& randomSet) {
        ++runs;
        EXPECT_EQ(owner, form.get());
        EXPECT_EQ(name, form->cbTransition->currentText());
        // The callback gets the working copy's transition by reference, so it sees 1600, not the
        // show's 1500.
        EXPECT_EQ(&transition, &form->WorkingCopy().Transition);
        EXPECT_EQ(transition.Milliseconds, 1600); // the copy as edited, not the show's
        EXPECT_EQ(randomSet, form->WorkingCopy().RandomSet);
        transition.Region = QRegion(0, 0, 10, 10); // the demonstration's text outline
    });
    ASSERT_TRUE(form->btnShowTransition->isEnabled());
    form->seMilliseconds->setValue(1600);
    QTest::mouseClick(form->btnShowTransition, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // The region the callback set is empty again after the run, and the show's own sheet is still
    // untouched.
    EXPECT_TRUE(form->WorkingCopy().Transition.Region.isEmpty());
    EXPECT_EQ(show.StyleSheet.Transition.Milliseconds, 1500);
    // Clearing the callback disables the demonstration button.
    form->SetShowMe({});
    EXPECT_FALSE(form->btnShowTransition->isEnabled());
}

// A face the system lacks is shown by its name, with the face drawn in its place, and kept.
TEST_F(StyleSheetForm, AFaceTheSystemLacksIsShownAndKeptAsNamed) {
    show.StyleSheet.DefaultCaption.Font.Name = QStringLiteral("No Such Face Here");
    auto form = open();
    TFontComboBox* box = form->Caption.FontName;
    EXPECT_EQ(box->currentText(), QStringLiteral("No Such Face Here"));
    // The shown name stays the face's own name, followed by a parenthesised note about the face
    // drawn in its place.
    EXPECT_TRUE(box->DisplayText(box->currentIndex()).startsWith(QStringLiteral("No Such Face Here (")))
        << box->DisplayText(box->currentIndex()).toStdString();
    EXPECT_EQ(form->Caption.FontSize->count(), 16);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(show.StyleSheet.DefaultCaption.Font.Name, QStringLiteral("No Such Face Here"));
}

// Faces made at test time: a TrueType face that may not be embedded and a Type 1 face.
class FontSizes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory is allocated for the whole suite because the generated font files must
        // stay on disk while the faces are registered.
        dir = new QTemporaryDir;
        for (const QString& file :
             {lvtest::makeTrueTypeVariant(dir->path(), QStringLiteral("Lvtest Fs 00200"), 0x200),
              lvtest::makeType1Font(dir->path(), QStringLiteral("Lvtest Type One"))}) {
            // Each face must be written and registered before any test runs. Otherwise the suite
            // setup fails.
            ASSERT_FALSE(file.isEmpty());
            ASSERT_GE(QFontDatabase::addApplicationFont(file), 0) << file.toStdString();
        }
    }
    static void TearDownTestSuite() { delete dir; }
    static QTemporaryDir* dir;
};
QTemporaryDir* FontSizes::dir = nullptr;

TEST_F(FontSizes, OutlineFacesGetTheSixteenSizesAndEmbeddableTrueTypeTheLabel) {
    const QStringList standard = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                  "20", "24", "28", "32", "36", "48", "60", "72"};
    const struct {
        const char* face;
        bool label;
    } cases[] = {
        {"Liberation Sans", true},
        {"Lvtest Fs 00200", false}, // TrueType that may not be embedded
        {"Lvtest Type One", false}, // an outline face that is not TrueType
        {"No Such Face Here", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        QComboBox box;
        box.setEditable(true);
        // The box starts with a stray item and edit text 13. The fill must replace every item but
        // keep the typed size.
        box.addItem(QStringLiteral("99"));
        box.setEditText(QStringLiteral("13"));
        QLabel label(QStringLiteral("old"));
        FillFontSizes(&box, &label, QLatin1String(c.face));
        QStringList sizes;
        for (int i = 0; i < box.count(); ++i)
            sizes.append(box.itemText(i));
        EXPECT_EQ(sizes, standard);
        EXPECT_EQ(box.currentText(), QStringLiteral("13"));
        // Only the embeddable TrueType face gets the label. Every other face, including the
        // missing one, clears the old text.
        EXPECT_EQ(label.text(), c.label ? QLatin1String(kEmbeddableTrueTypeText) : QString());
    }
}

} // namespace
