// Menus whose items share a mnemonic letter: the letter walks over the enabled items of that
// letter, Enter chooses, disabled items never hold the highlight, a letter of one item chooses it.

#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each item's object name is its text without the ampersand, so item("Exit") finds "&Exit". E is
// the mnemonic of three items (Export..., Exit, Empty), while D and P each belong to a single
// item.
class MenuMnemonics : public testing::Test {
protected:
    MenuMnemonics() {
        // The order matters. The E items come second, fifth and sixth, so four presses of E from
        // no highlight visit Export..., Exit, Empty and then Export... again.
        for (const char* text : {"&Open", "&Export...", "E&dit", "Cl&ose", "&Exit", "&Empty", "Hel&p"}) {
            QAction* item = menu.addAction(QString::fromLatin1(text));
            item->setObjectName(QString::fromLatin1(text).remove(QLatin1Char('&')));
        }
        // This runs only after all seven items have been added, so every test sees it working over
        // the full list.
        CycleSharedMnemonics(menu);
    }

    // The name must match one given in the constructor exactly. The tests call the result without
    // checking it for null.
    QAction* item(const char* name) { return menu.findChild<QAction*>(QLatin1String(name)); }

    // Opens the menu and presses keys, one at a time; returns the highlighted item's name after each.
    QStringList press(const QString& keys) {
        // Popping up and processing events lets the menu show before the first key reaches it.
        menu.popup(QPoint(100, 100));
        QApplication::processEvents();
        QStringList highlighted;
        for (const QChar key : keys) {
            QTest::keyClick(&menu, key.toLatin1());
            // "-" marks that no item is highlighted, so a case with every E item disabled expects
            // four dashes.
            highlighted << (menu.activeAction() ? menu.activeAction()->objectName() : QStringLiteral("-"));
        }
        return highlighted;
    }

    QMenu menu;
};

TEST_F(MenuMnemonics, ASharedLetterWalksOverTheEnabledItemsOnly) {
    const struct {
        const char* name;
        QStringList disabled;
        QStringList expected;
    } cases[] = {
        {"all enabled", {}, {"Export...", "Exit", "Empty", "Export..."}},
        {"the first disabled", {"Export..."}, {"Exit", "Empty", "Exit", "Empty"}},
        {"one left enabled", {"Export...", "Empty"}, {"Exit", "Exit", "Exit", "Exit"}},
        {"none enabled", {"Export...", "Exit", "Empty"}, {"-", "-", "-", "-"}},
    };
    for (const auto& c : cases) {
        // Every item's enabled state is set again from the case's list, so a previous case leaves
        // nothing behind.
        for (QAction* action : menu.actions())
            action->setEnabled(!c.disabled.contains(action->objectName()));
        EXPECT_EQ(press(QStringLiteral("eeee")), c.expected) << c.name;
        // After four presses of a shared letter the menu is still open, because no item has been
        // triggered.
        EXPECT_TRUE(menu.isVisible()) << c.name << ": a shared letter chooses nothing by itself";
        // Hiding the menu lets the next case's press open it again.
        menu.hide();
    }
}

// With Export... and Empty disabled, E lands on Exit twice. Return then triggers only Exit, and
// the menu closes.
TEST_F(MenuMnemonics, EnterChoosesTheHighlightedItem) {
    item("Export...")->setEnabled(false);
    item("Empty")->setEnabled(false);
    QSignalSpy exit(item("Exit"), &QAction::triggered);
    QSignalSpy exported(item("Export..."), &QAction::triggered);
    EXPECT_EQ(press(QStringLiteral("ee")), QStringList({"Exit", "Exit"}));
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_EQ(exit.size(), 1);
    EXPECT_EQ(exported.size(), 0);
    EXPECT_FALSE(menu.isVisible());
}

// P belongs to Help alone, so a single press triggers it and closes the menu without Enter.
TEST_F(MenuMnemonics, ALetterOfOneItemChoosesItAtOnce) {
    QSignalSpy help(item("Help"), &QAction::triggered);
    press(QStringLiteral("p"));
    EXPECT_EQ(help.size(), 1);
    EXPECT_FALSE(menu.isVisible());
}

} // namespace
