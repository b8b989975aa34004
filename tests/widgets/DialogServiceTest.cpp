/*
 * Tests the scripted dialog service, which answers file, colour, save and font requests from a
 * queue of scripted answers in the order they were queued. The script is made current through a
 * scope. Here an unscripted save request is cancelled and recorded, while the queued font answer
 * waits for its own request.
 */
#include "widgets/DialogService.h"

#include <gtest/gtest.h>

using TKind = TScriptedDialogService::TKind;

TEST(ScriptedDialogService, AnswersInOrderAndCancelsWhatWasNotScripted) {
    TScriptedDialogService script;
    TDialogServiceScope scope(script);
    script.ExpectOpenFiles({"/tmp/a.jpg", "/tmp/B.png"});
    script.ExpectCancel(TKind::Color);
    script.ExpectFont(QFont("DejaVu Sans", 12));

    QStringList files;
    TFileDialogRequest pictures{"Add slides", "/tmp", {}, "Pictures (*.jpg)", {}};
    EXPECT_TRUE(DialogService().OpenFileNames(nullptr, pictures, files));
    EXPECT_EQ(files, QStringList({"/tmp/a.jpg", "/tmp/B.png"}));

    QColor color(Qt::red);
    EXPECT_FALSE(DialogService().ChooseColor(nullptr, {"Colour", Qt::red, true}, color));
    EXPECT_EQ(color, QColor(Qt::red)) << "a cancelled dialog leaves the value";

    // A save dialog was not scripted: it counts as Cancel and is recorded; the font answer waits.
    QString file = "kept";
    EXPECT_FALSE(DialogService().SaveFileName(nullptr, {}, file));
    EXPECT_EQ(file, "kept");
    // Unexpected lists the kinds of requests that found no scripted answer; here that is only the
    // save.
    EXPECT_EQ(script.Unexpected, QList<TKind>{TKind::SaveFile});

    QFont font;
    EXPECT_TRUE(DialogService().ChooseFont(nullptr, {}, font));
    EXPECT_EQ(font.family(), "DejaVu Sans");
    // Done is true once every queued answer has been used.
    EXPECT_TRUE(script.Done());
    // FileRequests keeps each file request received, the open and the unscripted save, and the
    // first still carries the filter it was given.
    ASSERT_EQ(script.FileRequests.size(), 2);
    EXPECT_EQ(script.FileRequests[0].Filter, "Pictures (*.jpg)");
}

TEST(ScriptedDialogService, ScopeRestoresThePreviousService) {
    TDialogService& before = DialogService();
    {
        TScriptedDialogService script;
        TDialogServiceScope scope(script);
        // While the scope lives, DialogService() returns the script itself, and leaving the block
        // must give back the earlier service.
        EXPECT_EQ(&DialogService(), &script);
    }
    EXPECT_EQ(&DialogService(), &before);
}
