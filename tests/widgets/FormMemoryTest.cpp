/*
 * Tests the form memory, which stores a form's place, size and window state in settings files and
 * puts them back when the form loads. Each test opens a named form over a user and system settings
 * pair kept in a temporary folder. The memory is created on the form and never deleted by the
 * test, yet values are stored once the form is destroyed, so each form is closed by letting its
 * pointer go out of scope. Checks cover the key, the byte layout of stored bounds, maximised and
 * minimised closes, damaged values, off-screen bounds and a store that cannot be written.
 */
#include "widgets/FormMemory.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FormMemoryTest : public testing::Test {
protected:
    // A form named as the export dialog, with its memory, restored as a form is on loading.
    std::unique_ptr<QWidget> openForm(const QRect& designed = QRect(50, 60, 400, 300)) {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("ExportForm"));
        form->setGeometry(designed);
        auto* memory = new TFormMemory(form.get(), settings);
        // Loaded is called after the designed geometry is set, so stored bounds replace it and a
        // missing value leaves it.
        memory->Loaded();
        return form;
    }

    // The section the memory writes under: the program's name, a backslash and the form's object
    // name.
    QString key() const { return QStringLiteral("widgets_tests\\ExportForm"); }

    QTemporaryDir dir;
    // Both settings files live in the fresh temporary folder, so each test starts with nothing
    // stored.
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
};

TEST_F(FormMemoryTest, KeyIsTheProgramAndTheFormsName) {
    QWidget form;
    form.setObjectName(QStringLiteral("ExportForm"));
    TFormMemory memory(&form, settings);
    EXPECT_EQ(memory.KeyName(), key());
}

TEST_F(FormMemoryTest, BoundsAreSixteenLittleEndianBytes) {
    // A negative x makes the fixed bytes cover a signed value, and decoding must give back the
    // same rectangle.
    const QByteArray bytes = TFormMemory::EncodeBounds(QRect(-8, 300, 1936, 1056));
    EXPECT_EQ(bytes.toHex(), QByteArray("f8ffffff2c0100009007000020040000"));
    EXPECT_EQ(TFormMemory::DecodeBounds(bytes), QRect(-8, 300, 1936, 1056));
}

TEST_F(FormMemoryTest, PlaceAndSizeComeBack) {
    {
        auto form = openForm();
        EXPECT_EQ(form->geometry(), QRect(50, 60, 400, 300)) << "nothing stored yet: as designed";
        // Moved after loading; these are the bounds the close must store.
        form->setGeometry(120, 90, 333, 222);
    }
    EXPECT_EQ(settings.RegReadBinary(key(), QStringLiteral("Bounds")),
              TFormMemory::EncodeBounds(QRect(120, 90, 333, 222)));
    // A normal window's state is stored as 0.
    EXPECT_EQ(settings.RegReadInteger(key(), QStringLiteral("WindowState"), -1), 0);

    auto again = openForm();
    EXPECT_EQ(again->geometry(), QRect(120, 90, 333, 222));
    EXPECT_EQ(again->windowState(), Qt::WindowNoState);
}

TEST_F(FormMemoryTest, AMaximisedCloseKeepsTheLastNormalBounds) {
    { openForm()->setGeometry(100, 100, 300, 200); }
    {
        auto form = openForm();
        form->setWindowState(Qt::WindowMaximized);
        form->show();
    }
    // A maximised close stores state 2 but keeps the bounds from the last normal close, so
    // returning to the normal state after reopening restores them.
    EXPECT_EQ(settings.RegReadInteger(key(), QStringLiteral("WindowState"), -1), 2);
    EXPECT_EQ(settings.RegReadBinary(key(), QStringLiteral("Bounds")),
              TFormMemory::EncodeBounds(QRect(100, 100, 300, 200)));

    auto again = openForm();
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
    again->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(again->geometry(), QRect(100, 100, 300, 200));
}

TEST_F(FormMemoryTest, AMinimisedCloseReopensNormal) {
    { openForm()->setGeometry(140, 110, 320, 240); }
    {
        auto form = openForm();
        form->setWindowState(Qt::WindowMinimized);
    }
    // A minimised close is stored as 1, yet the form reopens in the normal state at the stored
    // bounds.
    EXPECT_EQ(settings.RegReadInteger(key(), QStringLiteral("WindowState"), -1), 1);
    auto again = openForm();
    EXPECT_EQ(again->windowState(), Qt::WindowNoState);
    EXPECT_EQ(again->geometry(), QRect(140, 110, 320, 240));
}

TEST_F(FormMemoryTest, DamagedValuesLeaveTheFormAsDesigned) {
    const QRect designed(50, 60, 400, 300);
    const struct {
        const char* what;
        QByteArray bounds;
    } cases[] = {
        {"short", TFormMemory::EncodeBounds(QRect(1, 2, 300, 200)).left(15)},
        {"long", TFormMemory::EncodeBounds(QRect(1, 2, 300, 200)) + 'x'},
        {"empty", QByteArray()},
        {"zero width", TFormMemory::EncodeBounds(QRect(1, 2, 0, 200))},
        {"negative height",
         TFormMemory::EncodeBounds(QRect(1, 2, 300, 200)).replace(12, 4, "\xff\xff\xff\xff", 4)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(settings.RegWriteBinary(key(), QStringLiteral("Bounds"), c.bounds));
        EXPECT_EQ(openForm(designed)->geometry(), designed) << c.what;
    }
    // Text where bytes belong, and states that do not exist.
    ASSERT_TRUE(settings.RegWriteString(key(), QStringLiteral("Bounds"), QStringLiteral("1,2,3,4")));
    for (const char* state : {"7", "-1", "max", ""}) {
        ASSERT_TRUE(settings.RegWriteString(key(), QStringLiteral("WindowState"), QLatin1String(state)));
        auto form = openForm(designed);
        EXPECT_EQ(form->geometry(), designed) << state;
        EXPECT_EQ(form->windowState(), Qt::WindowNoState) << state;
    }
}

TEST_F(FormMemoryTest, BoundsOffEveryScreenMoveOntoTheScreen) {
    // Bounds far off every screen are moved inside the primary screen's available area, with the
    // size cut down to that area's size when larger.
    ASSERT_TRUE(settings.RegWriteBinary(key(), QStringLiteral("Bounds"),
                                        TFormMemory::EncodeBounds(QRect(40000, -30000, 500, 400))));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto form = openForm();
    EXPECT_EQ(form->size(), QSize(500, 400).boundedTo(screen.size()));
    EXPECT_TRUE(screen.contains(form->geometry())) << form->geometry().x() << "," << form->geometry().y();

    ASSERT_TRUE(settings.RegWriteBinary(key(), QStringLiteral("Bounds"),
                                        TFormMemory::EncodeBounds(QRect(-10, -10, 99999, 99999))));
    EXPECT_EQ(openForm()->geometry(), QRect(-10, -10, 99999, 99999)) << "on a screen: kept as stored";
}

TEST_F(FormMemoryTest, AnUnwritableStoreLosesNothingElse) {
    // A plain file stands where the settings folder should be, so neither settings file can be
    // created or written.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TSettings broken(notAFolder + QStringLiteral("/user.ini"), notAFolder + QStringLiteral("/system.ini"));
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("ExportForm"));
    form->setGeometry(10, 20, 300, 200);
    (new TFormMemory(form.get(), broken))->Loaded();
    EXPECT_EQ(form->geometry(), QRect(10, 20, 300, 200));
    form.reset(); // saving fails quietly
}

} // namespace
