// The forum window: the address from the system's settings or the built-in one, the thank-you
// notice, the browser that cannot be started (Retry, Cancel and the clipboard), and the desktop
// opening only web addresses.

#include "designer/JoinEGroup.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Caption of the thank-you notice; each notice the scripted service recorded in Shown() is matched
// against it.
const QString kThanksCaption = QStringLiteral("Thank you for joining our eGroup");
// Caption of the error box shown when the opener returns false; the scripted Retry and Cancel
// answers are registered under this caption through Expect().
const QString kFailureCaption = QStringLiteral("Oh, well...");

// Private settings files, and the scripted message service emptied before and after.
struct ForumWindow : testing::Test {
    // A fresh temporary folder for each test, so the settings start with no EGROUP value and an
    // address stored by one test never reaches another.
    QTemporaryDir dir;
    // Settings over two files in that folder, the user file given first and the system file
    // second.
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};

    // Resetting here drops boxes and scripted answers left by an earlier test, and the destructor
    // does the same for the next one.
    ForumWindow() { lvtest::messages().Reset(); }
    ~ForumWindow() override { lvtest::messages().Reset(); }

    // Writes EGROUP with an empty section under the LocalMachine root; a failing ASSERT_TRUE in
    // this void helper returns only from the helper, not from the test.
    void storeAddress(const QString& address) {
        ASSERT_TRUE(
            settings.RegWriteString(QString(), QStringLiteral("EGROUP"), address, TRegRoot::LocalMachine));
    }

    // Clicks the sign-up button of a shown form and returns the dialog's answer.
    static int clickRegister(TJoinEGroupForm& form) {
        // exec() blocks in its own event loop, so the click is queued on a zero timer and runs
        // only once that loop is running and the form is shown modally.
        QTimer::singleShot(0, [&form] { QTest::mouseClick(form.btnRegister(), Qt::LeftButton); });
        // QDialog::Accepted or Rejected; every test here expects Accepted after the click,
        // whatever the opener answered.
        return form.exec();
    }
};

TEST_F(ForumWindow, Texts) {
    // The opener always reports success, so building the form starts nothing.
    TJoinEGroupForm form(nullptr, settings, [](const QString&) { return true; });
    EXPECT_FALSE(form.windowTitle().isEmpty());
    EXPECT_EQ(form.Label1()->text(), QStringLiteral("Why Join the Greyfennelsoft Forum?"));
    EXPECT_TRUE(form.Label1()->font().bold());
    EXPECT_EQ(form.Label3()->text(), QStringLiteral("How Do I Join?"));
    EXPECT_TRUE(form.Label3()->font().bold());
    EXPECT_EQ(form.Label5()->text(), QStringLiteral("1)  Log on to your internet service provider."));
    EXPECT_EQ(form.Label6()->text(), QStringLiteral("2)  Click on this button:"));
    EXPECT_TRUE(form.btnRegister()->isDefault());
    EXPECT_FALSE(form.btnRegister()->icon().isNull());
    EXPECT_EQ(
        form.lblNarrative()->text(),
        QStringLiteral("Your browser will lead you to a sign-up page. We recommend that for your Membership "
                       "Options Message Delivery, you select \"Send a Daily Digest,\" the convenient "
                       "compromise between having every post emailed to you and having to visit the site "
                       "yourself."));
    // The built-in address must be nonempty, since the cases below expect it as the fallback when
    // no EGROUP value is stored.
    EXPECT_FALSE(TJoinEGroupForm::kDefaultForumAddress.isEmpty());
}

TEST_F(ForumWindow, OpensTheAddressAfterThanking) {
    // One case per row: the stored address (nullopt writes nothing), the addresses the opener must
    // receive in order, and how many notices appear.
    const struct {
        const char* what;
        std::optional<QString> stored;
        QStringList opened;
        int notices;
    } cases[] = {
        {"nothing stored: the built-in address", std::nullopt, {TJoinEGroupForm::kDefaultForumAddress}, 1},
        {"a stored address",
         QStringLiteral("https://forum.invalid/other"),
         {QStringLiteral("https://forum.invalid/other")},
         1},
        {"an empty address: nothing at all", QString(), {}, 0},
    };
    // The fixture's settings persist across the cases, so order matters: the first case runs
    // before anything is stored, and the third overwrites the second's address with an empty one,
    // which must open nothing rather than fall back to the built-in address.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so Shown() counts only this case's notices.
        lvtest::messages().Reset();
        if (c.stored)
            storeAddress(*c.stored);
        QStringList opened;
        // The opener records each address it is handed; returning true stands for a browser that
        // started.
        TJoinEGroupForm form(nullptr, settings, [&](const QString& address) {
            opened << address;
            return true;
        });
        // Even with an empty address, the click closes the dialog as accepted.
        EXPECT_EQ(clickRegister(form), QDialog::Accepted) << "the dialog closes with OK";
        EXPECT_EQ(opened, c.opened);
        // ASSERT rather than EXPECT, so first() below is never taken on an empty list.
        ASSERT_EQ(lvtest::messages().Shown().size(), c.notices);
        if (c.notices) {
            const TMessageRequest& thanks = lvtest::messages().Shown().first();
            EXPECT_EQ(thanks.Caption, kThanksCaption);
            EXPECT_EQ(thanks.Text, QStringLiteral("Thank you!"));
            EXPECT_EQ(thanks.Buttons, QList<TMsgDlgBtn>{mbOK});
        }
    }
}

// The opener is scripted to fail a set number of times; each failure shows an error box whose
// scripted answer decides between another attempt and copying the address.
TEST_F(ForumWindow, ABrowserThatCannotStartOffersRetryAndCancel) {
    const QString address = QStringLiteral("https://forum.invalid/join?list=lumenvale");
    storeAddress(address);
    const struct {
        const char* what;
        QList<TModalResult> answers;
        int attempts;
        bool onClipboard;
    } cases[] = {
        {"Cancel at once", {mrCancel}, 1, true},
        {"Retry, then the browser starts", {mrRetry}, 2, false},
        {"Retry twice, then Cancel", {mrRetry, mrRetry, mrCancel}, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::messages().Reset();
        // One scripted answer per failure box, consumed in order: the first box gets the first
        // answer.
        for (TModalResult answer : c.answers)
            lvtest::messages().Expect(kFailureCaption, answer);
        // A marker on the clipboard tells a case that copies the address apart from one that
        // leaves the clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        int attempts = 0;
        // The browser fails as often as the script answers; after the last Retry it starts.
        const int failures = static_cast<int>(c.answers.size());
        // Worked cases: answers {Retry} give failures 1, so attempt 1 fails, Retry leads to
        // attempt 2, which returns true (2 > 1) and copies nothing; {Retry, Retry, Cancel} give
        // failures 3, so attempts 1 to 3 all fail, and the third box's Cancel copies the address
        // after 3 attempts.
        TJoinEGroupForm form(nullptr, settings, [&](const QString& opened) {
            EXPECT_EQ(opened, address);
            return ++attempts > failures;
        });
        EXPECT_EQ(clickRegister(form), QDialog::Accepted);
        EXPECT_EQ(attempts, c.attempts);
        // Every scripted answer was used by a box.
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.onClipboard ? address : QStringLiteral("before"));

        const QList<TMessageRequest>& shown = lvtest::messages().Shown();
        // The thanks notice comes first, then one failure box per answer, so shown[1] is the first
        // failure box; for three answers, 4 entries.
        ASSERT_EQ(shown.size(), 1 + c.answers.size());
        const TMessageRequest& failure = shown[1];
        EXPECT_EQ(failure.Caption, kFailureCaption);
        EXPECT_EQ(failure.Type, mtError);
        EXPECT_EQ(failure.Buttons, (QList<TMsgDlgBtn>{mbRetry, mbCancel}));
        // The address appears followed by a period, and the text ends with the fixed Cancel/Retry
        // instruction.
        EXPECT_TRUE(failure.Text.contains(address + QStringLiteral("."))) << failure.Text.toStdString();
        EXPECT_TRUE(failure.Text.endsWith(QStringLiteral(
            "Click on CANCEL to put this address on the clipboard to paste into your browser, or "
            "click on RETRY to try again.")))
            << failure.Text.toStdString();
    }
}

TEST_F(ForumWindow, EscClosesTheWindowWithoutOpeningAnything) {
    int attempts = 0;
    // Any call of the opener would make attempts nonzero, so the count proves nothing was opened.
    TJoinEGroupForm form(nullptr, settings, [&](const QString&) { return ++attempts > 0; });
    // Queued like clickRegister; QDialog handles Esc by rejecting.
    QTimer::singleShot(0, [&form] { QTest::keyClick(&form, Qt::Key_Escape); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_EQ(attempts, 0);
    // Neither the thanks notice nor a failure box appears: both come only from the sign-up path.
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// Receives what the desktop is asked to open, so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL the desktop received, in arrival order.
    QList<QUrl> urls;
public slots:
    // Found by name: setUrlHandler below names this slot as "open", and QDesktopServices calls it
    // with the QUrl instead of starting a program.
    void open(const QUrl& url) { urls << url; }
};

// While alive, each scheme in kSchemes goes to catcher; the destructor unsets them, so no later
// desktop call reaches a destroyed catcher.
struct DesktopCatcher {
    UrlCatcher catcher;
    DesktopCatcher() {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    }
    ~DesktopCatcher() {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Also lists schemes that OpenWebAddress must refuse, so a refused address that still reached
    // the desktop would be counted rather than opened for real.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "mailto", "javascript"};
};

TEST(OpenWebAddress, OnlyWebAddressesReachTheDesktop) {
    // Accepted: http and https, the scheme in any case. Refused: empty text, no scheme, an
    // absolute path, file, ftp, mailto, javascript, and https with no host.
    const struct {
        QString address;
        bool opened;
    } cases[] = {
        {QStringLiteral("https://forum.invalid/join"), true},
        {QStringLiteral("http://forum.invalid/join?a=1&b=2"), true},
        {QStringLiteral("HTTPS://forum.invalid/"), true},
        {QString(), false},
        {QStringLiteral("forum.invalid/join"), false},
        {QStringLiteral("/usr/bin/xterm"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("ftp://forum.invalid/"), false},
        {QStringLiteral("mailto:someone@forum.invalid"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https://"), false},
    };
    for (const auto& c : cases) {
        // A fresh catcher per case, so urls holds only this case's hand-off.
        DesktopCatcher desktop;
        EXPECT_EQ(OpenWebAddress(c.address), c.opened) << c.address.toStdString();
        // The return value and the desktop agree: exactly one URL when true, none when false.
        EXPECT_EQ(desktop.catcher.urls.size(), c.opened ? 1 : 0) << c.address.toStdString();
    }
}

TEST_F(ForumWindow, TheBuiltInOpenerHandsTheAddressToTheDesktop) {
    DesktopCatcher desktop;
    // No opener is passed, so the form uses its built-in one, which this test checks reaches
    // QDesktopServices.
    TJoinEGroupForm form(nullptr, settings);
    EXPECT_EQ(clickRegister(form), QDialog::Accepted);
    // Nothing stored yet, so the built-in address is the one handed on.
    EXPECT_EQ(desktop.catcher.urls, QList<QUrl>{QUrl(TJoinEGroupForm::kDefaultForumAddress)});

    // An address that is no web page is never handed on: the user is told and may copy it.
    storeAddress(QStringLiteral("/usr/bin/xterm"));
    // Cleared so the Cancel scripted below is the only answer pending.
    lvtest::messages().Reset();
    // Cancel copies the address instead of trying again, so one box is enough.
    lvtest::messages().Expect(kFailureCaption, mrCancel);
    desktop.catcher.urls.clear();
    // A second form, built after the path was stored.
    TJoinEGroupForm local(nullptr, settings);
    EXPECT_EQ(clickRegister(local), QDialog::Accepted);
    EXPECT_TRUE(desktop.catcher.urls.isEmpty());
    // The path is on the clipboard although it was never handed to the desktop.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/usr/bin/xterm"));
}

} // namespace

#include "JoinEGroupTest.moc"
