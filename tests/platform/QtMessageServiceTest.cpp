// The on-screen message box keeps room for its caption: a box with a short text would otherwise be
// narrower than its title, which the window manager then cuts.

#include "platform/QtMessageService.h"

#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

TEST(QtMessageBox, AShortTextLeavesRoomForTheWholeCaption) {
    struct Case {
        const char* caption;
        const char* text;
    };
    for (const Case& c : {Case{"Repeat?", "Done!\nBurn another?"},
                          Case{"Disc Does Not Support Test Burn", "Change discs."}, Case{"", "OK?"}}) {
        SCOPED_TRACE(c.caption);
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(c.caption), QString::fromLatin1(c.text),
                        QMessageBox::Yes | QMessageBox::No);
        MakeRoomForCaption(box);
        box.show();
        EXPECT_GE(box.width(), CaptionRoomWidth(box.windowTitle()));
        // Room for the caption beside four buttons of the title bar's height, at least.
        EXPECT_GT(CaptionRoomWidth(box.windowTitle()),
                  box.fontMetrics().horizontalAdvance(box.windowTitle()) + 4 * box.fontMetrics().height());
    }
}

TEST(QtMessageBox, ALongTextKeepsTheWidthItNeedsItself) {
    const QString text(60, QLatin1Char('x'));
    QMessageBox plain(QMessageBox::Information, QStringLiteral("Done"), text);
    plain.show();
    QMessageBox roomy(QMessageBox::Information, QStringLiteral("Done"), text);
    MakeRoomForCaption(roomy);
    roomy.show();
    EXPECT_EQ(roomy.size(), plain.size());
}

} // namespace
