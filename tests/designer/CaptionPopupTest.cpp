/*
 * Tests the right-click menu for caption fields: a TCaptionPopup is built on a parent widget with
 * a clock that always returns kAfternoon and a set of date and time formats, so every date text is
 * fixed. The menu is popped up for a QLineEdit or a QPlainTextEdit, either through DoPopup or
 * through Attach followed by the field's customContextMenuRequested signal. Every command then
 * acts on the field of the last popup, so each test pops the menu up before it triggers an item.
 * The tests cover item order, the texts filled in from the clock and the formats, the markers
 * inserted, which edit commands are enabled, and what happens when the field is destroyed.
 */
#include "designer/CaptionPopup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Friday 11 December 2026, 2:35:10 PM, formatted the English (United States) way.
const QDateTime kAfternoon(QDate(2026, 12, 11), QTime(14, 35, 10));

// The form is declared before the menu, so it is built first and outlives it; the menu is given
// the form as its parent.
class CaptionPopup : public testing::Test {
protected:
    QWidget form;
    // The lambda is the menu's clock, and EnglishUSFormatSettings supplies the formats, so the
    // expected texts in the tests below do not depend on the desktop's locale.
    TCaptionPopup menu{&form, [] { return kAfternoon; }, EnglishUSFormatSettings()};

    // The order is the tag order: entry i is the item whose data() is i. The later tests index
    // this list, the expected texts and the markers by the same tag.
    QList<QAction*> fieldItems() const {
        return {menu.MMDDYYItem,        menu.MMDDYYYYSItem,     menu.MMDDYYYYLItem,   menu.HHMMItem,
                menu.HHMMSSItem,        menu.DOWLItem,          menu.DOWSItem,        menu.SlideNoItem,
                menu.SlideFileNameItem, menu.SlideFilePathItem, menu.SlideFileExtItem};
    }
};

TEST_F(CaptionPopup, ItemsComeInMenuOrderWithThreeSeparators) {
    const QList<QAction*> expected{
        menu.UndoItem,    menu.LineItem1,         menu.CutItem,           menu.CopyItem,
        menu.PasteItem,   menu.DeleteItem,        menu.LineItem2,         menu.SelectAllItem,
        menu.LineItem3,   menu.MMDDYYItem,        menu.MMDDYYYYSItem,     menu.MMDDYYYYLItem,
        menu.HHMMItem,    menu.HHMMSSItem,        menu.DOWLItem,          menu.DOWSItem,
        menu.SlideNoItem, menu.SlideFileNameItem, menu.SlideFilePathItem, menu.SlideFileExtItem};
    // Comparing the whole actions() list checks both which items exist and where the three
    // separators fall.
    EXPECT_EQ(menu.actions(), expected);
    EXPECT_TRUE(menu.LineItem1->isSeparator());
    EXPECT_TRUE(menu.LineItem2->isSeparator());
    EXPECT_TRUE(menu.LineItem3->isSeparator());
}

TEST_F(CaptionPopup, DateItemsShowNowAndSlideItemsTheirNames) {
    QLineEdit edit(&form);
    // The item texts are checked only after DoPopup, which is the point at which the menu is
    // expected to have filled them from the clock.
    menu.DoPopup(&edit);
    const char* const expected[] = {"12/11/2026",
                                    "Dec 11, 2026",
                                    "December 11, 2026",
                                    "2:35 PM",
                                    "2:35:10 PM",
                                    "Fri",
                                    "Friday",
                                    "(slide number)",
                                    "(image file name)",
                                    "(image file path)",
                                    "(image file extension)"};
    const QList<QAction*> items = fieldItems();
    // One loop over the tags checks text, tag data and enabled state together, so both arrays must
    // hold FieldCount entries in fieldItems order.
    for (int tag = 0; tag < TCaptionPopup::FieldCount; ++tag) {
        EXPECT_EQ(items[tag]->text(), QLatin1String(expected[tag])) << "tag " << tag;
        EXPECT_EQ(items[tag]->data().toInt(), tag);
        EXPECT_TRUE(items[tag]->isEnabled()) << "tag " << tag;
    }
}

// With the desktop's own English (United States) settings, whose short date has a two-digit
// year, the menu still shows the whole year, as the caption will.
TEST(CaptionPopupLocale, ShortDateShowsTheWholeYear) {
    QWidget form;
    // The same clock is used with the system locale's own formats rather than the fixed English
    // (United States) settings, to show that the menu widens a two-digit year.
    TCaptionPopup menu{&form, [] { return kAfternoon; },
                       LocaleFormatSettings(QLocale(QLocale::English, QLocale::UnitedStates))};
    QLineEdit edit(&form);
    menu.DoPopup(&edit);
    EXPECT_EQ(menu.MMDDYYItem->text(), QStringLiteral("12/11/2026"));
    EXPECT_EQ(menu.MMDDYYYYSItem->text(), QStringLiteral("Dec 11, 2026"));
}

// Under the C locale, whose own short time has seconds, the two time items still differ: the
// short time is the one without seconds.
TEST(CaptionPopupLocale, ShortTimeHasNoSeconds) {
    QWidget form;
    // The C locale uses a 24-hour clock, hence 14:35 instead of 2:35 PM.
    TCaptionPopup menu{&form, [] { return kAfternoon; }, LocaleFormatSettings(QLocale::c())};
    QLineEdit edit(&form);
    menu.DoPopup(&edit);
    EXPECT_EQ(menu.HHMMItem->text(), QStringLiteral("14:35"));
    EXPECT_EQ(menu.HHMMSSItem->text(), QStringLiteral("14:35:10"));
}

// Every field item puts its code between guillemets at the caret of a one-line field and in
// place of the selection of a memo; the inserted text is the code, never the date shown.
TEST_F(CaptionPopup, EachFieldInsertsItsMarker) {
    // Indexed by tag like fieldItems: for example tag 3 (HHMMItem) inserts «t» and tag 7
    // (SlideNoItem) inserts «s».
    const char* const markers[] = {
        "«ddddd»", "«mmm d, yyyy»", "«mmmm d, yyyy»", "«t»", "«tt»", "«ddd»", "«dddd»", "«s»", "«f»", "«p»",
        "«e»"};
    const QList<QAction*> items = fieldItems();
    for (int tag = 0; tag < TCaptionPopup::FieldCount; ++tag) {
        const QString marker = QString::fromUtf8(markers[tag]);

        QLineEdit line(QStringLiteral("Photo: end"), &form);
        // Position 7 is the length of "Photo: ", so with nothing selected the marker goes between
        // the space and "end".
        line.setCursorPosition(7); // after "Photo: "
        menu.DoPopup(&line);
        items[tag]->trigger();
        EXPECT_EQ(line.text(), QStringLiteral("Photo: ") + marker + QStringLiteral("end")) << "tag " << tag;

        QPlainTextEdit memo(QStringLiteral("Taken XXX here"), &form);
        QTextCursor cursor = memo.textCursor();
        cursor.setPosition(6);
        // Anchor 6 and position 9 select exactly "XXX", which the marker must replace, leaving the
        // spaces on both sides.
        cursor.setPosition(9, QTextCursor::KeepAnchor); // "XXX" selected
        memo.setTextCursor(cursor);
        menu.DoPopup(&memo);
        items[tag]->trigger();
        EXPECT_EQ(memo.toPlainText(), QStringLiteral("Taken ") + marker + QStringLiteral(" here"))
            << "tag " << tag;
    }
}

TEST_F(CaptionPopup, FileNameAtTheEndOfAMemo) {
    QPlainTextEdit memo(&form);
    // The memo is shown and focused so that QTest::keyClicks reaches it; the typing leaves the
    // caret at the end of the text, and that is where the marker must land.
    memo.show();
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("Photo: "));
    menu.DoPopup(&memo);
    menu.SlideFileNameItem->trigger();
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("Photo: «f»"));
}

TEST_F(CaptionPopup, EditItemsFollowSelectionClipboardAndUndo) {
    QLineEdit edit(QStringLiteral("abc"), &form);
    // With an empty clipboard Paste must be disabled; with no selection Cut, Copy and Delete are
    // disabled, and with no edits Undo is too. Select All stays enabled.
    QApplication::clipboard()->clear();
    menu.DoPopup(&edit);
    EXPECT_FALSE(menu.CutItem->isEnabled());
    EXPECT_FALSE(menu.CopyItem->isEnabled());
    EXPECT_FALSE(menu.DeleteItem->isEnabled());
    EXPECT_FALSE(menu.PasteItem->isEnabled());
    EXPECT_FALSE(menu.UndoItem->isEnabled());
    EXPECT_TRUE(menu.SelectAllItem->isEnabled());

    // Selecting "ab" enables the selection commands, and the new clipboard text enables Paste,
    // once DoPopup has run again.
    edit.setSelection(0, 2);
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    menu.DoPopup(&edit);
    EXPECT_TRUE(menu.CutItem->isEnabled());
    EXPECT_TRUE(menu.CopyItem->isEnabled());
    EXPECT_TRUE(menu.DeleteItem->isEnabled());
    EXPECT_TRUE(menu.PasteItem->isEnabled());

    // Delete removes "ab" and leaves "c"; the popup after it must enable Undo, which brings back
    // "abc".
    menu.DeleteItem->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("c"));
    menu.DoPopup(&edit);
    EXPECT_TRUE(menu.UndoItem->isEnabled());
    menu.UndoItem->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
}

TEST_F(CaptionPopup, ClipboardCommandsActOnTheFieldLastPoppedUp) {
    QLineEdit first(QStringLiteral("one"), &form);
    QPlainTextEdit second(QStringLiteral("two"), &form);
    menu.Attach(&first);
    // Attach wires each field's context-menu request to the menu, so the test can pop it up the
    // way a right click does.
    menu.Attach(&second);

    // A right click (the context menu request) pops the menu up for that field; each command
    // acts on the field of the last popup.
    auto rightClick = [this](QWidget& edit) {
        // The signal is emitted directly instead of clicking; the check confirms that the menu now
        // targets this field. Hiding the menu afterwards lets the next right click pop it up
        // again.
        emit edit.customContextMenuRequested(QPoint(2, 2));
        EXPECT_EQ(menu.PopupComponent(), &edit);
        menu.hide();
    };
    rightClick(second);
    menu.SelectAllItem->trigger();
    rightClick(second);
    menu.CopyItem->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two"));

    rightClick(first);
    menu.SelectAllItem->trigger();
    rightClick(first);
    // All of "one" is selected, so pasting the "two" copied from the memo replaces it completely.
    menu.PasteItem->trigger();
    EXPECT_EQ(first.text(), QStringLiteral("two"));
    rightClick(first);
    menu.SelectAllItem->trigger();
    rightClick(first);
    // Cut empties the line edit, while the memo still holds "two", which shows that the command
    // went to the field of the last popup only.
    menu.CutItem->trigger();
    EXPECT_EQ(first.text(), QString());
    EXPECT_EQ(second.toPlainText(), QStringLiteral("two"));
}

TEST_F(CaptionPopup, AFieldDestroyedAfterThePopupIsForgotten) {
    // The field is held in a unique_ptr so that it can be destroyed while the menu still refers to
    // it.
    auto edit = std::make_unique<QLineEdit>(&form);
    menu.DoPopup(edit.get());
    edit.reset();
    // After the field is destroyed the menu must report no target rather than a pointer to the
    // deleted widget.
    EXPECT_EQ(menu.PopupComponent(), nullptr);
    menu.SlideNoItem->trigger(); // nothing to insert into: no crash
    menu.PasteItem->trigger();
}

} // namespace
