#include "base/MessageService.h"
#include "platform/QtMessageService.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(ScriptedMessages, NoticesAreRecordedAndAnswered) {
    TScriptedMessageService script;
    const TMessageServiceScope scope(script);
    ErrorBox(QStringLiteral("Error"), QStringLiteral("it failed"));
    EXPECT_EQ(MessageDlg(QStringLiteral("Thank you!"), QStringLiteral("joined"), mtInformation, {mbOK}),
              mrOk);
    ASSERT_EQ(script.Shown().size(), 2);
    EXPECT_EQ(script.Shown()[0].Caption, QStringLiteral("Error"));
    EXPECT_EQ(script.Shown()[0].Type, mtError);
    EXPECT_FALSE(script.Shown()[0].IsQuestion());
}

TEST(ScriptedMessages, QuestionsTakeTheScriptedAnswersInOrder) {
    TScriptedMessageService script;
    const TMessageServiceScope scope(script);
    script.Expect(QStringLiteral("Confirm Delete"), mrYes);
    script.Expect(QStringLiteral("Where to Add?"), mrCancel);
    EXPECT_EQ(MessageDlg(QStringLiteral("Confirm Delete"), QStringLiteral("Sure?"), mtConfirmation,
                         {mbYes, mbNo}, mbNo),
              mrYes);
    EXPECT_EQ(MessageDlg(QStringLiteral("Where to Add?"), QString(), mtConfirmation, {mbYes, mbNo, mbCancel}),
              mrCancel);
    EXPECT_EQ(script.PendingAnswers(), 0);
    EXPECT_EQ(script.Shown()[0].DefaultButton, mbNo);
}

TEST(ScriptedMessages, AnUnexpectedQuestionIsReportedNotWaitedFor) {
    TScriptedMessageService script;
    QStringList problems;
    script.OnUnexpected = [&problems](const QString& p) { problems << p; };
    const TMessageServiceScope scope(script);

    // Nothing scripted: the box counts as closed.
    EXPECT_EQ(MessageDlg(QStringLiteral("Save Changes?"), QStringLiteral("Save?"), mtConfirmation,
                         {mbYes, mbNo, mbCancel}),
              mrCancel);
    EXPECT_EQ(MessageDlg(QStringLiteral("Display Audit?"), QString(), mtConfirmation, {mbYes, mbNo}), mrNo);
    // Another question than the one scripted: reported, and the scripted answer stays.
    script.Expect(QStringLiteral("Confirm Delete"), mrYes);
    EXPECT_EQ(MessageDlg(QStringLiteral("Removeable Media"), QString(), mtConfirmation, {mbYes, mbNo}), mrNo);
    ASSERT_EQ(problems.size(), 3);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("Save Changes?")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("\"Confirm Delete\"")));
    EXPECT_EQ(script.PendingAnswers(), 1);
}

TEST(ScriptedMessages, ScopesRestoreTheServiceBefore) {
    TMessageService* before = &MessageService();
    {
        TScriptedMessageService inner;
        const TMessageServiceScope scope(inner);
        EXPECT_EQ(&MessageService(), &inner);
    }
    EXPECT_EQ(&MessageService(), before);
    EXPECT_EQ(before, &lvtest::messages()); // the test main's script
}

// Without a service of its own (lvmaker with its boxes sent to stderr) a box becomes lines on
// stderr: a box's carriage-return breaks must not join a file name to the reason after it (a
// terminal or a log shows "/x/fifo.jpgCannot open file").
TEST(StderrMessages, LineBreaksBecomeNewLines) {
    TMessageService* before = SetMessageService(nullptr);
    testing::internal::CaptureStderr();
    ErrorBox(QStringLiteral("Lumenvale"),
             QStringLiteral("/x/fifo.jpg\rCannot open file \"/x/fifo.jpg\".\r\nIt is a FIFO."));
    const std::string printed = testing::internal::GetCapturedStderr();
    SetMessageService(before);
    EXPECT_EQ(printed, "Lumenvale: /x/fifo.jpg\nCannot open file \"/x/fifo.jpg\".\nIt is a FIFO.\n");
}

// The programs' service shows a real box: caption, text with CR breaks, renamed buttons, and the
// clicked button's answer.
TEST(QtMessageService, ShowsTheBoxAndReturnsTheClickedButton) {
    TMessageRequest request;
    request.Caption = QStringLiteral("Removeable Media");
    request.Text = QStringLiteral("first line\rsecond line");
    request.Type = mtConfirmation;
    request.Buttons = {mbYes, mbNo, mbCancel};
    request.ButtonCaptions = {{mbCancel, QStringLiteral("Always")}};
    QString seenTitle, seenText;
    QStringList seenButtons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenText = box->text();
        for (QAbstractButton* b : box->buttons())
            seenButtons << b->text();
        box->button(QMessageBox::Cancel)->click();
    });
    TQtMessageService service;
    EXPECT_EQ(service.Show(request), mrCancel);
    EXPECT_EQ(seenTitle, QStringLiteral("Removeable Media"));
    EXPECT_EQ(seenText, QStringLiteral("first line\nsecond line"));
    EXPECT_TRUE(seenButtons.contains(QStringLiteral("Always")));
    EXPECT_EQ(seenButtons.size(), 3);
}

// A worker's box is shown by the GUI thread (a real box from a worker would crash), and the
// worker gets the answer.
TEST(ScriptedMessages, AWorkersBoxIsShownOnTheGuiThread) {
    struct RecordingService : TScriptedMessageService {
        TModalResult Show(const TMessageRequest& request) override {
            shownOn = QThread::currentThread();
            return TScriptedMessageService::Show(request);
        }
        QThread* shownOn = nullptr;
    } script;
    const TMessageServiceScope scope(script);
    script.Expect(QStringLiteral("Overwrite?"), mrYes);
    std::atomic<bool> done{false};
    TModalResult answer = mrNone;
    std::thread worker([&] {
        answer = MessageDlg(QStringLiteral("Overwrite?"), QString(), mtConfirmation, {mbYes, mbNo});
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, mrYes);
    EXPECT_EQ(script.shownOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(script.Shown().size(), 1);
}

} // namespace
