// The automation switches of the command line and the service file they write and remove, in
// service folders of the test's own (the bus itself reads the file in SlideShowOLETest).

#include "designer/AutomationSwitches.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* name(TAutomationSwitch s) {
    switch (s) {
    case TAutomationSwitch::None:
        return "None";
    case TAutomationSwitch::RegServer:
        return "RegServer";
    case TAutomationSwitch::UnregServer:
        return "UnregServer";
    case TAutomationSwitch::Automation:
        return "Automation";
    }
    return "?";
}

TEST(AutomationSwitches, AreASlashOrADashAndAWordInAnyCase) {
    const struct {
        QStringList parameters;
        TAutomationSwitch expected;
    } cases[] = {
        {{}, TAutomationSwitch::None},
        {{"/regserver"}, TAutomationSwitch::RegServer},
        {{"-REGSERVER"}, TAutomationSwitch::RegServer},
        {{"/UnRegServer"}, TAutomationSwitch::UnregServer},
        {{"-embedding"}, TAutomationSwitch::Automation},
        {{"/Automation"}, TAutomationSwitch::Automation},
        {{"/s", "-Embedding", "/home/ann/show.sho"}, TAutomationSwitch::Automation},
        // Several: regserver, then unregserver, then an automation start.
        {{"-embedding", "/unregserver", "/regserver"}, TAutomationSwitch::RegServer},
        {{"-automation", "-unregserver"}, TAutomationSwitch::UnregServer},
        // Not switches: no leading sign, two dashes, another word, a path, a bare sign.
        {{"regserver", "--regserver", "/regservers", "/embedding/show.sho", "-", "/"},
         TAutomationSwitch::None},
        {{"/home/ann/regserver"}, TAutomationSwitch::None},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(name(FindAutomationSwitch(c.parameters)), name(c.expected))
            << c.parameters.join(' ').toStdString();
}

// The user's data folder and the system's data folders are folders of the test's own.
class ServiceFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS")};
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("user"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(folder.filePath(QStringLiteral("system"))));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", saved.first);
        qputenv("XDG_DATA_DIRS", saved.second);
    }

    QString userFile() const {
        return folder.filePath(QStringLiteral("user/dbus-1/services/Lvmaker.SlideShowOLE.service"));
    }
    QString systemFile() const {
        return folder.filePath(QStringLiteral("system/dbus-1/services/Lvmaker.SlideShowOLE.service"));
    }

    QTemporaryDir folder;
    std::pair<QByteArray, QByteArray> saved;
};

TEST_F(ServiceFile, RegserverWritesItAndUnregserverRemovesIt) {
    EXPECT_EQ(AutomationServiceFilePath(), userFile());
    const TAutomationStartup reg = HandleAutomationSwitches({"/regserver"}, "/opt/lumenvale/lvmaker");
    EXPECT_EQ(reg.ExitCode, 0);
    EXPECT_FALSE(reg.AutomationStart);
    EXPECT_EQ(lvtest::readFile(userFile()), "[D-BUS Service]\n"
                                            "Name=Lvmaker.SlideShowOLE\n"
                                            "Exec='/opt/lumenvale/lvmaker' -embedding\n");
    // regserver rewrites it on purpose: the bus then starts this copy.
    EXPECT_EQ(HandleAutomationSwitches({"-RegServer"}, "/usr/bin/lvmaker").ExitCode, 0);
    EXPECT_TRUE(lvtest::readFile(userFile()).contains("Exec='/usr/bin/lvmaker' -embedding\n"));

    const TAutomationStartup unreg = HandleAutomationSwitches({"-unregserver"}, "/usr/bin/lvmaker");
    EXPECT_EQ(unreg.ExitCode, 0);
    EXPECT_FALSE(QFile::exists(userFile()));
    // Nothing to remove is no failure; the system's file is not the user's to remove.
    lvtest::writeFile(systemFile(), "[D-BUS Service]\n");
    EXPECT_EQ(HandleAutomationSwitches({"/unregserver"}, "/usr/bin/lvmaker").ExitCode, 0);
    EXPECT_TRUE(QFile::exists(systemFile()));
}

TEST_F(ServiceFile, TheProgramPathIsQuotedForTheBus) {
    EXPECT_EQ(AutomationServiceFileText("/home/ann/my programs/it's here/lvmaker"),
              "[D-BUS Service]\nName=Lvmaker.SlideShowOLE\n"
              "Exec='/home/ann/my programs/it'\\\\''s here/lvmaker' -embedding\n");
    // The file's own escape comes on top of the quoting: a backslash is written twice.
    EXPECT_TRUE(AutomationServiceFileText("/home/ann/back\\slash/lvmaker")
                    .contains("Exec='/home/ann/back\\\\slash/lvmaker'"));
    EXPECT_TRUE(AutomationServiceFileText("/home/ann/Programme/Größe/lvmaker").contains("Größe"));
    // A path that cannot stand on one line of the file, or is not absolute, is not written.
    for (const QString& path : {QStringLiteral("/home/ann/a\nExec=/bin/evil"),
                                QStringLiteral("/home/\r/lvmaker"), QStringLiteral("lvmaker"), QString()}) {
        EXPECT_TRUE(AutomationServiceFileText(path).isEmpty()) << path.toStdString();
        const TAutomationStartup startup = HandleAutomationSwitches({"/regserver"}, path);
        EXPECT_EQ(startup.ExitCode, 1);
        EXPECT_FALSE(startup.ErrorText.isEmpty());
        EXPECT_FALSE(QFile::exists(userFile()));
    }
}

TEST_F(ServiceFile, RegserverReportsAFolderItCannotWrite) {
    // The services folder's place is taken by a file.
    lvtest::writeFile(folder.filePath(QStringLiteral("user/dbus-1/services")), "a file");
    const TAutomationStartup startup = HandleAutomationSwitches({"/regserver"}, "/usr/bin/lvmaker");
    EXPECT_EQ(startup.ExitCode, 1);
    EXPECT_TRUE(startup.ErrorText.contains(userFile())) << startup.ErrorText.toStdString();
    EXPECT_EQ(lvtest::readFile(folder.filePath(QStringLiteral("user/dbus-1/services"))), "a file");
}

TEST_F(ServiceFile, OtherStartsWriteItOnlyWhereTheBusHasNone) {
    // None anywhere: written, and the program starts.
    for (const QStringList& parameters :
         {QStringList{}, QStringList{"-embedding"}, QStringList{"/s", "show.sho"}}) {
        QFile::remove(userFile());
        const TAutomationStartup startup = HandleAutomationSwitches(parameters, "/opt/lumenvale/lvmaker");
        EXPECT_FALSE(startup.ExitCode.has_value());
        EXPECT_EQ(startup.AutomationStart, parameters.contains("-embedding"));
        EXPECT_TRUE(lvtest::readFile(userFile()).contains("Exec='/opt/lumenvale/lvmaker'"));
    }
    // The user's file names another copy: it stays.
    HandleAutomationSwitches({}, "/home/ann/build/bin/lvmaker");
    EXPECT_TRUE(lvtest::readFile(userFile()).contains("Exec='/opt/lumenvale/lvmaker'"));
    // The system has one: the user gets none.
    QFile::remove(userFile());
    lvtest::writeFile(systemFile(),
                      "[D-BUS Service]\nName=Lvmaker.SlideShowOLE\nExec=/usr/bin/lvmaker -embedding\n");
    EXPECT_TRUE(AutomationServiceFileExists());
    HandleAutomationSwitches({}, "/home/ann/build/bin/lvmaker");
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST_F(ServiceFile, AStartGoesOnWhenTheFileCannotBeWritten) {
    lvtest::writeFile(folder.filePath(QStringLiteral("user/dbus-1")), "a file");
    const TAutomationStartup startup = HandleAutomationSwitches({"-embedding"}, "/usr/bin/lvmaker");
    EXPECT_FALSE(startup.ExitCode.has_value());
    EXPECT_TRUE(startup.AutomationStart);
}

} // namespace
