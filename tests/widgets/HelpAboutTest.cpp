// The about box: its texts, its release label, and OK as the answer to Enter and Esc.

#include "widgets/HelpAbout.h"

#include "platform/App_Common.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ReleaseText, VersionBlanksAndDate) {
    // ReleaseText joins version and date with the given number of blanks. A missing version is
    // replaced by a fixed notice, and a missing date still leaves the blanks after the version.
    const struct {
        QString version;
        QString date;
        int blanks;
        QString expected;
    } cases[] = {
        {QStringLiteral("1.4.0"), QStringLiteral("5 Mar, 2004"), 3, QStringLiteral("1.4.0   5 Mar, 2004")},
        {QStringLiteral("1.4.0"), QStringLiteral("5 Mar, 2004"), 2, QStringLiteral("1.4.0  5 Mar, 2004")},
        {QString(), QStringLiteral("5 Mar, 2004"), 3,
         QStringLiteral("No version information found   5 Mar, 2004")},
        {QStringLiteral("1.4.0"), QString(), 3, QStringLiteral("1.4.0   ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseText(c.version, c.date, c.blanks), c.expected) << c.expected.toStdString();
}

TEST(AboutForm, TextsOnShowing) {
    TAboutForm form;
    // Before the form is shown, the release label already holds the executable's version and file
    // date joined by three blanks.
    EXPECT_EQ(form.lblCurrent_Release()->text(),
              ExeVersionText() + QStringLiteral("   ") + ExeFileDateText());
    EXPECT_EQ(form.lblCurrent_Release()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    form.show();
    // Activating the window lets the check below see the OK button holding focus.
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Lumenvale"));
    EXPECT_EQ(form.ProductName()->text(), QStringLiteral("Lumenvale"));
    EXPECT_EQ(form.ProductName()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QFont title = form.ProductName()->font();
    EXPECT_TRUE(title.bold());
    EXPECT_TRUE(title.italic());
    // The product name uses a pixel size of 19, not a point size.
    EXPECT_EQ(title.pixelSize(), 19);
    EXPECT_TRUE(form.Contact()->isReadOnly());
    EXPECT_FALSE(form.Contact()->toPlainText().isEmpty());
    EXPECT_EQ(form.OKButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(form.OKButton()->isDefault());
    EXPECT_TRUE(form.OKButton()->hasFocus());

    // Shown again, the caption does not grow.
    form.hide();
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Lumenvale"));
}

// The whole contact text is in sight, with no scrolling, also in a large font.
TEST(AboutForm, TheContactTextIsNotCutOff) {
    // At each point size the contact text must need no vertical scrolling, and both the text box
    // and the OK button must lie inside the form.
    for (const int points : {8, 10, 14}) {
        TAboutForm form;
        QFont font = form.font();
        font.setPointSize(points);
        form.setFont(font);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.Contact()->verticalScrollBar()->maximum(), 0) << points << " points";
        EXPECT_TRUE(form.rect().contains(form.Contact()->geometry())) << points << " points";
        EXPECT_TRUE(form.rect().contains(form.OKButton()->geometry())) << points << " points";
    }
}

TEST(AboutForm, EnterEscAndOkAllAnswerOk) {
    const struct {
        const char* what;
        std::function<void(TAboutForm&)> act;
    } cases[] = {
        {"OK", [](TAboutForm& f) { QTest::mouseClick(f.OKButton(), Qt::LeftButton); }},
        {"Enter", [](TAboutForm& f) { QTest::keyClick(&f, Qt::Key_Return); }},
        {"Esc", [](TAboutForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        TAboutForm form;
        // exec runs its own event loop, so the action is queued on a zero-time timer to run inside
        // it. If the box stays open it is closed so that exec returns and the next case can run.
        QTimer::singleShot(0, [&] {
            c.act(form);
            if (form.isVisible()) {
                ADD_FAILURE() << c.what << " left the box open";
                form.close();
            }
        });
        // Every way of closing must return Accepted, Esc included.
        EXPECT_EQ(form.exec(), QDialog::Accepted) << c.what;
    }
}

TEST(AboutForm, AProgramMayShowItsOwnReleaseText) {
    TAboutForm form;
    // A text set before showing must survive show, so showing does not rewrite the release label.
    form.lblCurrent_Release()->setText(QStringLiteral("Portable Mini-Player"));
    form.show();
    EXPECT_EQ(form.lblCurrent_Release()->text(), QStringLiteral("Portable Mini-Player"));
}

} // namespace
