// The settings dialog: the boxes show the stored settings when it is first activated, OK stores
// both boxes (also unchanged ones) and the player reads what it stored, Cancel stores nothing.

#include "players/Ssetup.h"
#include "player/SlidePrep.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SsetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        userFile_ = folder_.filePath(QStringLiteral("user.ini"));
        settings_ = TSettings(userFile_, folder_.filePath(QStringLiteral("system.ini")));
    }

    // The dialog, shown and activated as the desktop activates it.
    std::unique_ptr<TSetup> openSetup() {
        auto setup = std::make_unique<TSetup>(settings_);
        setup->show();
        setup->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(setup.get(), 5000));
        return setup;
    }

    QByteArray storedFile() const {
        QFile file(userFile_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder_;
    QString userFile_;
    TSettings settings_;
};

} // namespace

TEST_F(SsetupTest, TheDialogIsTheSaversSetup) {
    TSetup setup(settings_);
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Screen Saver Setup"));
    EXPECT_EQ(setup.size(), QSize(TSetup::kClientWidth, TSetup::kClientHeight));
    EXPECT_EQ(setup.cbxSilent->text(), QStringLiteral("Suppress Sound"));
    EXPECT_EQ(setup.cbxHideMouseCursor->text(), QStringLiteral("Hide Mouse Cursor"));
    EXPECT_EQ(setup.OKButton->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(setup.OKButton->isDefault());
}

TEST_F(SsetupTest, OkStoresBothBoxesAndThePlayerReadsThem) {
    // Nothing stored: both boxes start ticked (the player's defaults).
    struct Case {
        bool silent, hideCursor;
    };
    bool firstRound = true;
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "silent " << c.silent << ", hide cursor " << c.hideCursor);
        const bool storedSilent =
            settings_.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true);
        const bool storedCursor =
            settings_.RegReadBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), true);
        auto setup = openSetup();
        EXPECT_EQ(setup->cbxSilent->isChecked(), storedSilent);
        EXPECT_EQ(setup->cbxHideMouseCursor->isChecked(), storedCursor);
        if (firstRound) {
            EXPECT_TRUE(storedSilent && storedCursor);
        }
        firstRound = false;
        setup->cbxSilent->setChecked(c.silent);
        setup->cbxHideMouseCursor->setChecked(c.hideCursor);
        QTest::mouseClick(setup->OKButton, Qt::LeftButton);
        EXPECT_FALSE(setup->isVisible());
        EXPECT_EQ(setup->result(), QDialog::Accepted);

        // What the player reads when it plays as the screen saver.
        Silent = !c.silent;
        HideMouseCursor = !c.hideCursor;
        ReadScreenSaverSettings(settings_);
        EXPECT_EQ(Silent, c.silent);
        EXPECT_EQ(HideMouseCursor, c.hideCursor);
    }
    // Stored as text, "0" and "1", in the section the player reads.
    EXPECT_TRUE(storedFile().contains("[Settings]")) << storedFile().toStdString();
    EXPECT_TRUE(storedFile().contains("Silent=1")) << storedFile().toStdString();
    EXPECT_TRUE(storedFile().contains("HideMouseCursor=1")) << storedFile().toStdString();
}

TEST_F(SsetupTest, OkStoresUnchangedBoxesToo) {
    auto setup = openSetup();
    QTest::keyClick(setup.get(), Qt::Key_Return); // the default button
    EXPECT_EQ(setup->result(), QDialog::Accepted);
    const QByteArray stored = storedFile();
    EXPECT_TRUE(stored.contains("Silent=1")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("HideMouseCursor=1")) << stored.toStdString();
}

TEST_F(SsetupTest, CancelStoresNothing) {
    ASSERT_TRUE(settings_.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), false));
    const QByteArray before = storedFile();
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel");
        auto setup = openSetup();
        EXPECT_FALSE(setup->cbxSilent->isChecked());
        setup->cbxSilent->setChecked(true);
        setup->cbxHideMouseCursor->setChecked(false);
        if (byKey)
            QTest::keyClick(setup.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(setup->CancelButton, Qt::LeftButton);
        EXPECT_FALSE(setup->isVisible());
        EXPECT_EQ(setup->result(), QDialog::Rejected);
        EXPECT_EQ(storedFile(), before);
    }
}

// Only the first activation fills the boxes: coming back to the dialog keeps what was ticked.
TEST_F(SsetupTest, ALaterActivationKeepsTheBoxes) {
    auto setup = openSetup();
    setup->cbxSilent->setChecked(false);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));
    setup->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(setup.get(), 5000));
    EXPECT_FALSE(setup->cbxSilent->isChecked());
}
