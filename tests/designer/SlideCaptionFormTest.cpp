/*
 * Drives the slide caption dialog through its widgets with GoogleTest and QTest, as a user would,
 * and checks both what the dialog shows and what it writes into the caption it edits. The
 * CaptionForm fixture builds a style sheet whose default caption differs from the edited caption
 * in every value checked, so a control that shows the wrong source fails its comparison. open()
 * follows the opener's order of calls: copy the caption in, set the font colour, hand over the
 * style sheet, then show. CaptionRoundTrip goes through EditCaptionDialog instead and schedules
 * its clicks on a zero-delay timer, because the modal call returns only once the dialog closes.
 * dump flattens a caption to one string, so a round trip can compare every value at once.
 */
#include "designer/SlideCaptionForm.h"

#include "base/ColorToRGB.h"
#include "designer/CaptionPopup.h"
#include "designer/StyleSheetForm.h"
#include "model/StyleSheet.h"
#include "widgets/DialogService.h"
#include "widgets/FontComboBox.h"
#include "widgets/STColors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// TColor keeps red in the low byte, as the layout comment says; the four colours are distinct, so
// a control that reads the sheet instead of the caption, or the reverse, shows a different colour.
constexpr TColor kNavy = 0x800000; // 0x00BBGGRR
constexpr TColor kMaroon = 0x000080;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kOlive = 0x008080;

// Clicks a check box on its indicator (its middle may lie beyond its text, where a click misses).
void clickBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    // The indicator rectangle comes from the box's own style, so the click lands on the box
    // whatever the theme's layout; initFrom fills the option with the box's state and geometry,
    // which the style needs to compute it.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// Every value of a caption on one line, so that a failure shows what differs.
QString dump(const TSlideCaption& c) {
    // Each arg call replaces the lowest-numbered placeholder still in the string, so the calls
    // must run in the order %1 to %17; the first call fills %1 and %2 with two strings at once.
    return QStringLiteral(
               "lines=[%1] font=%2/%3/%4/%5 back=%6 transparent=%7 border=%8/%9 just=%10 pos=%11,%12 "
               "single=%13 flags=%14 geometry=%15,%16,%17")
        .arg(c.Lines.join(QLatin1Char('|')), c.Font.Name)
        .arg(c.Font.Size)
        .arg(c.Font.Color)
        .arg(c.Font.Style.Bits())
        .arg(c.BackColor)
        .arg(c.Transparent)
        .arg(c.CaptionBorderWidth)
        .arg(c.CaptionBorderColor)
        .arg(c.Justification)
        .arg(c.HorzPosition)
        .arg(c.VertPosition)
        .arg(c.SingleLine)
        .arg(c.OwnStyleFlags.Bits())
        .arg(c.CaptionLeft)
        .arg(c.CaptionTop)
        .arg(c.CaptionWidth);
}

// A style sheet whose default caption differs from the edited caption in every part, and a
// caption that takes nothing from it.
class CaptionForm : public testing::Test {
protected:
    // Every value the sheet's default caption sets differs from the caption's own, for example
    // size 20 against 12, bold against italic, justification 2 against 1 and border 7 against 3,
    // so each test can tell which source a control shows.
    CaptionForm() {
        TSlideCaption& sheetCaption = sheet.DefaultCaption;
        sheetCaption.Font = {QStringLiteral("DejaVu Sans"), 20, kNavy, TFontStyles{fsBold}};
        sheetCaption.Justification = 2;
        sheetCaption.HorzPosition = 3;
        sheetCaption.VertPosition = 3;
        sheetCaption.CaptionBorderWidth = 7;
        sheetCaption.BackColor = kYellow;
        sheetCaption.Transparent = true;

        // Two lines, so the text box shows a line break; Left, Top and Width are not on any page,
        // which lets the round trip show that the dialog hands them back untouched.
        caption.Lines = {QStringLiteral("Hello"), QStringLiteral("world")};
        caption.Font = {QStringLiteral("Liberation Serif"), 12, kMaroon, TFontStyles{fsItalic}};
        caption.Justification = 1;
        caption.HorzPosition = 1;
        caption.VertPosition = 2;
        caption.CaptionBorderWidth = 3;
        caption.BackColor = kOlive;
        caption.CaptionLeft = 40;
        caption.CaptionTop = 50;
        caption.CaptionWidth = 300;
    }

    // Opens the dialog on a copy of caption as the opener does, shown but not run modally.
    std::unique_ptr<TSlideCaptionForm> open() {
        auto form = std::make_unique<TSlideCaptionForm>();
        // The form edits its own caption object, filled here from the fixture's caption, so a test
        // that opens the form directly never writes into the fixture's caption.
        form->Caption().Assign(caption);
        form->SetFontColor(caption.Font.Color);
        // The style sheet is set before show, so the first display can already draw the sheet's
        // values for any box the caption has ticked.
        form->SetStyleSheet(&sheet);
        // Shown rather than run modally, so the test keeps control and the widgets are laid out
        // for clicks to land.
        form->show();
        return form;
    }

    TStyleSheet sheet;
    TSlideCaption caption;
    // Members are destroyed in reverse order, so the scope that routes dialog requests to the
    // scripted service ends before the service it points at.
    TScriptedDialogService dialogs;
    TDialogServiceScope dialogScope{dialogs};
};

// Shows the page of the dialog that holds control.
void showPageOf(TSlideCaptionForm& form, QWidget* control) {
    // A check box on a hidden page has no visible geometry and a click would miss; the loop makes
    // current the page that contains the control and leaves the current page alone if none does.
    for (int i = 0; i < form.PageControl1->count(); ++i)
        if (form.PageControl1->widget(i)->isAncestorOf(control))
            form.PageControl1->setCurrentIndex(i);
}

TEST_F(CaptionForm, UseStyleSheetGreysItsGroupOnly) {
    // The controls a "Use Style Sheet" box greys with it, and some it leaves enabled, by name.
    const struct {
        const char* box;
        TStyleSheetOptions bit;
        std::vector<const char*> greyed;
        std::vector<const char*> kept;
    } cases[] = {
        {"cbxStyleSheetCaptionFont",
         ssCaptionFont,
         {"cbFontName", "cbFontSize", "cbFontColor", "cbxBold", "cbxItalic", "cbxUnderline", "cbxStrikeout"},
         {"lblTrueType", "cbJustification", "seBorderWidth"}},
        {"cbxStyleSheetCaptionJustification",
         ssCaptionJustification,
         {"cbJustification", "cbHorizontalPos", "cbVerticalPos", "cbxSingleLine"},
         {"cbFontName", "btnBackground"}},
        {"cbxStyleSheetCaptionBorder",
         ssCaptionBorder,
         {"seBorderWidth"},
         {"btnBackground", "cbxBackgroundTransparent", "cbxSingleLine"}},
        {"cbxStyleSheetCaptionBackground",
         ssCaptionBackground,
         {"btnBackground", "cbxBackgroundTransparent"},
         {"seBorderWidth", "cbxSingleLine", "cbFontSize"}},
    };
    // Each case opens a fresh dialog, so one box's ticking cannot leak into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto form = open();
        auto control = [&form](const char* name) {
            auto* found = form->findChild<QWidget*>(QLatin1String(name));
            EXPECT_NE(found, nullptr) << name;
            return found;
        };
        auto* box = qobject_cast<QCheckBox*>(control(c.box));
        ASSERT_NE(box, nullptr);
        // Every box starts unticked because the fixture caption has no style flags; the first
        // click must set the box's bit in OwnStyleFlags.
        ASSERT_FALSE(box->isChecked());
        showPageOf(*form, box);
        clickBox(box);
        EXPECT_TRUE(form->Caption().OwnStyleFlags.Contains(c.bit));
        // The box itself stays enabled, so the choice can be undone.
        EXPECT_TRUE(box->isEnabled());
        for (const char* name : c.greyed)
            EXPECT_FALSE(control(name)->isEnabled()) << name;
        for (const char* name : c.kept)
            EXPECT_TRUE(control(name)->isEnabled()) << name;

        // The second click clears the bit and re-enables every control the first click greyed.
        clickBox(box);
        EXPECT_FALSE(form->Caption().OwnStyleFlags.Contains(c.bit));
        for (const char* name : c.greyed)
            EXPECT_TRUE(control(name)->isEnabled()) << name;
    }
}

TEST_F(CaptionForm, FontFromTheStyleSheetIsShownUntilUnticked) {
    // With the font flag set, the font controls and the text box show the sheet's 20 point bold
    // face and navy colour, not the caption's own 12 point italic maroon.
    caption.OwnStyleFlags.Include(ssCaptionFont);
    auto form = open();
    EXPECT_TRUE(form->cbxStyleSheetCaptionFont->isChecked());
    EXPECT_FALSE(form->cbFontName->isEnabled());
    EXPECT_FALSE(form->cbxBold->isEnabled());
    EXPECT_EQ(form->Memo1->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(form->Memo1->font().pointSize(), 20);
    EXPECT_TRUE(form->Memo1->font().bold());
    EXPECT_EQ(form->cbFontName->currentText(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(form->cbFontSize->currentText(), QStringLiteral("20"));
    EXPECT_TRUE(form->cbxBold->isChecked());
    EXPECT_FALSE(form->cbxItalic->isChecked());
    EXPECT_EQ(form->cbFontColor->ColorSelected(), kNavy);
    // Border, justification and position always show the caption's own values.
    EXPECT_EQ(form->cbJustification->currentIndex(), 1);
    EXPECT_EQ(form->cbVerticalPos->currentIndex(), 2);

    // Page 0 holds the font box and is made current so the click lands; unticking brings back the
    // caption's own font in every font control and its colour in the text box's palette.
    form->PageControl1->setCurrentIndex(0);
    clickBox(form->cbxStyleSheetCaptionFont);
    EXPECT_TRUE(form->cbFontName->isEnabled());
    EXPECT_TRUE(form->cbxBold->isEnabled());
    EXPECT_EQ(form->Memo1->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(form->cbFontName->currentText(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(form->cbFontSize->currentText(), QStringLiteral("12"));
    EXPECT_FALSE(form->cbxBold->isChecked());
    EXPECT_TRUE(form->cbxItalic->isChecked());
    EXPECT_EQ(form->cbFontColor->ColorSelected(), kMaroon);
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Text), toQColor(kMaroon));
}

TEST_F(CaptionForm, BorderFromTheStyleSheetStillShowsTheOwnWidth) {
    // Border and justification both come from the sheet, yet the spin box and combos keep showing
    // the caption's own 3 and 1 while greyed.
    caption.OwnStyleFlags.Include(ssCaptionBorder);
    caption.OwnStyleFlags.Include(ssCaptionJustification);
    auto form = open();
    EXPECT_EQ(form->seBorderWidth->value(), 3);
    EXPECT_FALSE(form->seBorderWidth->isEnabled());
    EXPECT_EQ(form->cbJustification->currentIndex(), 1);
    EXPECT_EQ(form->cbHorizontalPos->currentIndex(), 1);
    // Single line belongs to the justification group, so it is greyed with it.
    EXPECT_FALSE(form->cbxSingleLine->isEnabled());
}

TEST_F(CaptionForm, BackgroundFromTheStyleSheetShowsItsTransparency) {
    // The sheet's Transparent is true while the caption's own is false, so the ticked box shows
    // the sheet's value; a transparent background is drawn in the text box with the button face
    // colour.
    caption.OwnStyleFlags.Include(ssCaptionBackground);
    auto form = open();
    EXPECT_TRUE(form->cbxBackgroundTransparent->isChecked());
    EXPECT_FALSE(form->cbxBackgroundTransparent->isEnabled());
    EXPECT_FALSE(form->btnBackground->isEnabled());
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), toQColor(clBtnFace));
}

TEST_F(CaptionForm, TransparentDisablesChangeAndUntickingShowsTheBackColour) {
    auto form = open();
    // Page 2 holds the background controls; each click flips Transparent and the Change button's
    // enablement with it, and unticking restores the olive back colour in the text box.
    form->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), toQColor(kOlive));
    clickBox(form->cbxBackgroundTransparent);
    EXPECT_TRUE(form->Caption().Transparent);
    EXPECT_FALSE(form->btnBackground->isEnabled());
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), toQColor(clBtnFace));
    clickBox(form->cbxBackgroundTransparent);
    EXPECT_FALSE(form->Caption().Transparent);
    EXPECT_TRUE(form->btnBackground->isEnabled());
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), toQColor(kOlive));
}

TEST_F(CaptionForm, ATransparentCaptionOpensWithChangeDisabled) {
    caption.Transparent = true;
    auto form = open();
    EXPECT_TRUE(form->cbxBackgroundTransparent->isChecked());
    EXPECT_FALSE(form->btnBackground->isEnabled());
}

TEST_F(CaptionForm, ChangeTakesTheColourDialogsAnswer) {
    auto form = open();
    form->PageControl1->setCurrentIndex(2);
    // A cancelled colour dialog leaves BackColor at olive; both requests are recorded, which is
    // why two are counted at the end.
    dialogs.ExpectCancel(TScriptedDialogService::TKind::Color);
    QTest::mouseClick(form->btnBackground, Qt::LeftButton);
    EXPECT_EQ(form->Caption().BackColor, kOlive);

    dialogs.ExpectColor(QColor(10, 20, 30));
    QTest::mouseClick(form->btnBackground, Qt::LeftButton);
    // Red, green and blue go into the low, middle and high bytes: 10 + 20 × 256 + 30 × 65536 =
    // 1971210.
    EXPECT_EQ(form->Caption().BackColor, 10 | 20 << 8 | 30 << 16);
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), QColor(10, 20, 30));
    ASSERT_EQ(dialogs.ColorRequests.size(), 2);
    EXPECT_EQ(dialogs.ColorRequests[0].Color, toQColor(kOlive)); // started at the text box's colour
    EXPECT_TRUE(dialogs.ColorRequests[0].FullOpen);
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
}

TEST_F(CaptionForm, EnterTwiceGivesTwoHardLineBreaks) {
    caption.Lines.clear();
    auto form = open();
    form->Memo1->setFocus();
    QTest::keyClicks(form->Memo1, QStringLiteral("one"));
    // Both Return and the keypad Enter insert a pilcrow and then a line break, so a hard break
    // stays visible in the text box.
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    QTest::keyClick(form->Memo1, Qt::Key_Enter);
    QTest::keyClicks(form->Memo1, QStringLiteral("two"));
    EXPECT_EQ(form->Memo1->toPlainText(), QString::fromUtf8("one¶\n¶\ntwo"));
    EXPECT_FALSE(form->isHidden()); // Enter in the text box does not press OK
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The stored lines keep the pilcrows, and DisplayText turns each into a carriage return and
    // line feed.
    EXPECT_EQ(form->Caption().Lines, (QStringList{QString::fromUtf8("one¶"), QString::fromUtf8("¶"), "two"}));
    EXPECT_EQ(form->Caption().DisplayText(), QStringLiteral("one\r\n\r\ntwo"));
}

TEST_F(CaptionForm, EnterReplacesTheSelectionWithAPilcrow) {
    caption.Lines = {QStringLiteral("left XX right")};
    auto form = open();
    QTextCursor cursor = form->Memo1->textCursor();
    // Positions 5 to 7 select the "XX" in "left XX right"; Enter replaces it with the pilcrow and
    // break, keeping the space before "right".
    cursor.setPosition(5);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    form->Memo1->setTextCursor(cursor);
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    EXPECT_EQ(form->Memo1->toPlainText(), QString::fromUtf8("left ¶\n right"));
}

TEST_F(CaptionForm, TheSizeBoxTakesDigitsOnly) {
    auto form = open();
    QLineEdit* edit = form->cbFontSize->lineEdit();
    edit->selectAll();
    // Typed over the selected size, the letters and the minus are dropped, leaving 24, which
    // reaches the caption and the text box font at once.
    QTest::keyClicks(edit, QStringLiteral("2x4-q"));
    EXPECT_EQ(form->cbFontSize->currentText(), QStringLiteral("24"));
    EXPECT_EQ(form->Caption().Font.Size, 24);
    EXPECT_EQ(form->Memo1->font().pointSize(), 24);
    // Two backspaces go through "2" to an empty text; the caption keeps the last size it accepted,
    // 2.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(form->cbFontSize->currentText(), QString());
    EXPECT_EQ(form->Caption().Font.Size, 2); // an empty text is not a size
    form->cbFontSize->setEditText(QStringLiteral("99999"));
    EXPECT_EQ(form->Caption().Font.Size, 2); // beyond what a show can hold
}

TEST_F(CaptionForm, FontControlsWriteTheCaption) {
    auto form = open();
    const int face = form->cbFontName->findText(QStringLiteral("Liberation Sans"));
    ASSERT_GE(face, 0);
    form->cbFontName->setFocus();
    // A programmatic setCurrentIndex does not raise activated, the signal a user's pick raises, so
    // the test emits it itself with focus on the box as a user's would be.
    form->cbFontName->setCurrentIndex(face);
    emit form->cbFontName->activated(face);
    EXPECT_EQ(form->Caption().Font.Name, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(form->Memo1->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(form->cbFontSize->count(), 16);
    // Changing the face keeps the size text at the caption's 12.
    EXPECT_EQ(form->cbFontSize->currentText(), QStringLiteral("12"));
    EXPECT_EQ(form->lblTrueType->text(), QLatin1String(kEmbeddableTrueTypeText));

    // Italic starts ticked from the caption, so clicking it clears it, leaving bold and
    // strike-out.
    clickBox(form->cbxBold);
    clickBox(form->cbxItalic);
    clickBox(form->cbxStrikeout);
    EXPECT_EQ(form->Caption().Font.Style, (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_TRUE(form->Memo1->font().strikeOut());

    form->cbFontColor->setFocus();
    // findData looks the colour up by its item data, so the colour list must hold navy as an
    // entry.
    const int navy = form->cbFontColor->findData(kNavy);
    ASSERT_GE(navy, 0);
    form->cbFontColor->setCurrentIndex(navy);
    emit form->cbFontColor->activated(navy);
    EXPECT_EQ(form->Caption().Font.Color, kNavy);
}

TEST_F(CaptionForm, PositionControlsWriteTheCaption) {
    auto form = open();
    form->PageControl1->setCurrentIndex(1);
    form->cbJustification->setFocus();
    // The justification combo starts at the caption's 1, so one Down arrow gives 2.
    QTest::keyClick(form->cbJustification, Qt::Key_Down);
    form->cbHorizontalPos->setCurrentIndex(3);
    form->cbVerticalPos->setCurrentIndex(0);
    clickBox(form->cbxSingleLine);
    form->seBorderWidth->setValue(20);
    EXPECT_EQ(form->Caption().Justification, 2);
    EXPECT_EQ(form->Caption().HorzPosition, 3);
    EXPECT_EQ(form->Caption().VertPosition, 0);
    EXPECT_TRUE(form->Caption().SingleLine);
    EXPECT_EQ(form->Caption().CaptionBorderWidth, 20);
}

TEST_F(CaptionForm, ShowingTakesTheGivenFontColourAndPutsTheCaretAtTheEnd) {
    // Built by hand to pass navy to SetFontColor instead of the caption's maroon, showing that the
    // given colour replaces the copied font colour.
    auto form = std::make_unique<TSlideCaptionForm>();
    form->Caption().Assign(caption);
    form->SetFontColor(kNavy);
    form->SetStyleSheet(&sheet);
    form->show();
    EXPECT_EQ(form->Caption().Font.Color, kNavy);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("Hello\nworld"));
    // The caret sits after the last character, so typing appends to the caption.
    EXPECT_EQ(form->Memo1->textCursor().position(), form->Memo1->toPlainText().size());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumenvale - Slide Caption"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(CaptionForm, TheFieldMenuServesTheTextBox) {
    caption.Lines = {QStringLiteral("Photo: ")};
    auto form = open();
    // DoPopup ties the field menu to the text box before its item is triggered; the field goes in
    // at the caret, which opening leaves at the end.
    form->CaptionPopup->DoPopup(form->Memo1);
    form->CaptionPopup->SlideFileNameItem->trigger();
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form->Caption().Lines, QStringList{QString::fromUtf8("Photo: «f»")});
}

// The cases bracket a cap: the screen less ten in each dimension, but never above 685 by 573, so
// 695 by 583 is the first screen where both sides hit the cap, and one pixel less on either side
// lowers only that side by one.
TEST(CaptionFormSize, ShrinksToTheScreenLessTen) {
    const struct {
        QSize screen;
        QSize expected;
    } cases[] = {
        {{1024, 768}, {685, 573}}, {{695, 583}, {685, 573}}, {{694, 583}, {684, 573}},
        {{695, 582}, {685, 572}},  {{640, 480}, {630, 470}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSlideCaptionForm::InitialSize(c.screen), c.expected)
            << c.screen.width() << " x " << c.screen.height();
}

// The opener's round trip through the modal dialog: the answer comes from a click on the
// dialog's own buttons once it runs.
class CaptionRoundTrip : public CaptionForm {
protected:
    void whenShown(std::function<void(TSlideCaptionForm&)> act) {
        // A zero-delay single shot runs at the next turn of the event loop, which first happens
        // inside the dialog's modal loop, so the dialog is the active modal widget by then; the
        // action must close it for EditCaptionDialog to return.
        QTimer::singleShot(0, [act] {
            auto* form = qobject_cast<TSlideCaptionForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            act(*form);
        });
    }
};

TEST_F(CaptionRoundTrip, OkUntouchedKeepsTheCaption) {
    const QString before = dump(caption);
    whenShown([](TSlideCaptionForm& form) { QTest::mouseClick(form.BitBtn1, Qt::LeftButton); });
    // EditCaptionDialog returns true on OK, and an untouched dialog hands the caption back with
    // every value dump shows unchanged.
    EXPECT_TRUE(EditCaptionDialog(nullptr, caption, sheet));
    EXPECT_EQ(dump(caption), before);
}

TEST_F(CaptionRoundTrip, CancelDropsEveryChange) {
    const QString before = dump(caption);
    whenShown([](TSlideCaptionForm& form) {
        QTest::keyClicks(form.Memo1, QStringLiteral(" more"));
        clickBox(form.cbxBold);
        // Text, style, style flag and border all change before Cancel, and none of them reach the
        // caption.
        clickBox(form.cbxStyleSheetCaptionFont);
        form.seBorderWidth->setValue(9);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    });
    EXPECT_FALSE(EditCaptionDialog(nullptr, caption, sheet));
    EXPECT_EQ(dump(caption), before);
}

TEST_F(CaptionRoundTrip, EscapeCancels) {
    const QString before = dump(caption);
    whenShown([](TSlideCaptionForm& form) {
        form.seBorderWidth->setValue(9);
        // Escape on a dialog takes the reject path, the same as Cancel.
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditCaptionDialog(nullptr, caption, sheet));
    EXPECT_EQ(dump(caption), before);
}

TEST_F(CaptionRoundTrip, OkBringsTheChangesBack) {
    whenShown([](TSlideCaptionForm& form) {
        form.Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form.Memo1, QStringLiteral("!"));
        // Ticking the border box adds the flag to the caption while its own border width stays.
        clickBox(form.cbxStyleSheetCaptionBorder);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(EditCaptionDialog(nullptr, caption, sheet));
    EXPECT_EQ(caption.Lines, (QStringList{QStringLiteral("Hello"), QStringLiteral("world!")}));
    EXPECT_TRUE(caption.OwnStyleFlags.Contains(ssCaptionBorder));
    EXPECT_EQ(caption.CaptionBorderWidth, 3); // the own value stays; the sheet's is applied when drawn
    EXPECT_EQ(caption.CaptionLeft, 40);       // what the dialog does not edit comes back unchanged
}

// A new caption's face, "Times New Roman", is not installed here: the box shows the name with
// the face drawn for it, and OK keeps the name.
TEST_F(CaptionRoundTrip, TheDefaultFaceIsShownWithItsSubstituteAndKept) {
    // Where the face is installed no substitute is drawn, so the test has nothing to show.
    if (QFontDatabase::families().contains(QStringLiteral("Times New Roman")))
        GTEST_SKIP() << "Times New Roman is installed on this computer";
    caption.Font.Name = QStringLiteral("Times New Roman");
    QString shown;
    QString current;
    whenShown([&](TSlideCaptionForm& form) {
        current = form.cbFontName->currentText();
        // currentText gives the stored face name, DisplayText the name with the face drawn for it
        // in parentheses.
        shown = form.cbFontName->DisplayText(form.cbFontName->currentIndex());
        // A border change shows that edits still reach the caption while the missing face's name
        // is kept.
        form.seBorderWidth->setValue(9);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(EditCaptionDialog(nullptr, caption, sheet));
    EXPECT_EQ(current, QStringLiteral("Times New Roman"));
    EXPECT_EQ(shown, QStringLiteral("Times New Roman (Liberation Serif)"));
    EXPECT_EQ(caption.Font.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(caption.CaptionBorderWidth, 9);
}

} // namespace
