/*
 * Checks TUseHTMLHelp, which turns help requests into HTML page paths under the program folder's
 * help subfolder and hands each path to an opener callback. The fixture writes 3001.html,
 * 3005.html and index.html into a temporary folder. It gives the router a callback that appends
 * each path to opened and reports success. Every test reads opened to see what was shown, and
 * clears it between checks because the callback only appends.
 */
#include "designer/UseHTMLHelp.h"

#include "support/TestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A program folder with help pages for 3001 and the index, and a router that records the
// pages it opens.
class HelpRouter : public testing::Test {
protected:
    HelpRouter() {
        lvtest::writeFile(dir.filePath(QStringLiteral("help/3001.html")), "<html>3001</html>");
        lvtest::writeFile(dir.filePath(QStringLiteral("help/3005.html")), "<html>3005</html>");
        lvtest::writeFile(dir.filePath(QStringLiteral("help/index.html")), "<html>index</html>");
    }

    QString page(const char* name) const {
        return dir.filePath(QStringLiteral("help/") + QLatin1String(name));
    }

    QTemporaryDir dir;
    QStringList opened;
    // Declared after dir and opened, so both exist when the router is built from dir.path() with a
    // callback that writes to opened; the router is also destroyed before them.
    std::unique_ptr<TUseHTMLHelp> router =
        std::make_unique<TUseHTMLHelp>(dir.path(), [this](const QString& page) {
            opened.append(page);
            return true;
        });
};

TEST_F(HelpRouter, HelpCommandsMapToPages) {
    const struct {
        quint16 command;
        QVariant data;
        const char* page; // nullptr: nothing opened
    } cases[] = {
        {HELP_CONTEXT, 3001, "3001.html"},
        {HELP_CONTEXTPOPUP, 3005, "3005.html"},
        {HELP_KEY, QStringLiteral("transitions"), "index.html"},
        {HELP_FINDER, 0, "index.html"},
        {0x0003 /* HELP_INDEX */, 0, "index.html"},
        {HELP_QUIT, 0, nullptr},
        {HELP_CONTEXT, 4040, nullptr}, // no such page: not reported
        {HELP_CONTEXT, 0, nullptr},
        {HELP_CONTEXT, -3001, nullptr},
        {HELP_CONTEXT, QStringLiteral("../3001"), nullptr},
    };
    // Every case expects ApplicationHelp to return true and set callHelp to false, even the ones
    // that open nothing: HELP_QUIT, a context with no page file, zero, a negative number and a
    // string with a parent-folder step.
    for (const auto& c : cases) {
        opened.clear();
        bool callHelp = true;
        EXPECT_TRUE(router->ApplicationHelp(c.command, c.data, callHelp)) << c.command;
        EXPECT_FALSE(callHelp);
        if (c.page)
            EXPECT_EQ(opened, QStringList{page(c.page)})
                << c.command << " " << c.data.toString().toStdString();
        else
            EXPECT_TRUE(opened.isEmpty()) << c.command << " " << c.data.toString().toStdString();
    }
}

TEST_F(HelpRouter, F1OpensTheHelpContextOfTheFocusedControl) {
    QDialog dialog;
    dialog.setProperty("HelpContext", 3001);
    auto* name = new QLineEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    other->setProperty("HelpContext", 3005);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(name);
    layout->addWidget(other);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    name->setFocus();

    // The focused edit has no HelpContext of its own, so F1 falls back to the dialog's 3001; the
    // empty text shows that F1 is taken and not typed into the edit.
    QTest::keyClick(name, Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{page("3001.html")});
    EXPECT_TRUE(name->text().isEmpty());

    opened.clear();
    other->setFocus();
    QTest::keyClick(other, Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{page("3005.html")});

    opened.clear();
    // Shift+F1 opens nothing, and the following A still reaches the edit as a typed character.
    QTest::keyClick(other, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(other, Qt::Key_A);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(other->text(), QLatin1String("a"));

    // Without any context F1 shows the contents.
    QLineEdit alone;
    alone.show();
    QApplication::setActiveWindow(&alone);
    alone.setFocus();
    QTest::keyClick(&alone, Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{page("index.html")});
}

TEST_F(HelpRouter, OneHandlerWhileTheRouterLives) {
    EXPECT_EQ(TUseHTMLHelp::Handler(), router.get());
    EXPECT_TRUE(ApplicationHelpContext(3001));
    EXPECT_EQ(opened, QStringList{page("3001.html")});
    router.reset();
    EXPECT_EQ(TUseHTMLHelp::Handler(), nullptr);
    EXPECT_FALSE(ApplicationHelpContext(3001));

    QLineEdit edit;
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_F1); // no handler: nothing happens, nothing crashes
    // Only the page opened while the router lived is recorded; the F1 after reset adds nothing.
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
