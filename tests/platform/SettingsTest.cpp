/*
 * Tests TSettings, which keeps sectioned name/value settings in INI-style text files, one file per
 * root: the current user and the local machine. The fixture points each TSettings at files inside
 * a fresh temporary folder. Each write can then be checked two ways: against the raw file text,
 * and through the matching RegRead call. The cases cover how booleans and integers are written as
 * text, falling back to the caller's default, round trips of any string or byte array, backslash
 * section paths, the separate machine file and writes that fail. The last test uses the default
 * constructor, which points at the shared per-user configuration location.
 */
#include "platform/Settings.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsFiles : public testing::Test {
protected:
    // Must be declared before settings: members are initialised in declaration order, and the
    // settings initialiser calls dir.filePath.
    QTemporaryDir dir;
    // Neither the "user" nor the "system" subfolder exists yet. The successful writes in these
    // tests show that a write makes whatever folder it needs.
    TSettings settings{dir.filePath(QStringLiteral("user/Lumenvale.ini")),
                       dir.filePath(QStringLiteral("system/Lumenvale.ini"))};

    // Raw bytes of the current-user file, so tests can assert the exact text layout rather than
    // only values read back.
    QByteArray userFile() const { return lvtest::readFile(settings.FileName(TRegRoot::CurrentUser)); }
};

TEST_F(SettingsFiles, ValuesAreStoredAsText) {
    ASSERT_TRUE(settings.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), false));
    ASSERT_TRUE(settings.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), true));
    ASSERT_TRUE(settings.RegWriteInteger(QStringLiteral("PROCESS"), QStringLiteral("StyleSheetTab"), -3));
    ASSERT_TRUE(settings.RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("LastFolder"),
                                        QStringLiteral("/home/me/My Slide Shows")));
    const QByteArray text = userFile();
    // Names inside a section come out sorted, with HideMouseCursor before Silent although it was
    // written second. Booleans are stored as 1 and 0.
    EXPECT_TRUE(text.contains("[Settings]\nHideMouseCursor=1\nSilent=0\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("StyleSheetTab=-3\n")) << text.toStdString();

    // Each default here is the opposite of the stored value, so a passing read proves the value
    // came from the file.
    EXPECT_FALSE(settings.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true));
    EXPECT_TRUE(settings.RegReadBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), false));
    EXPECT_EQ(settings.RegReadInteger(QStringLiteral("PROCESS"), QStringLiteral("StyleSheetTab"), 0), -3);
    EXPECT_EQ(settings.RegReadString(QStringLiteral("PROCESS"), QStringLiteral("LastFolder"), QString()),
              QStringLiteral("/home/me/My Slide Shows"));
}

TEST_F(SettingsFiles, ReadsFallBackToTheirDefaults) {
    // No file at all.
    EXPECT_TRUE(settings.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true));
    // Reading from a file that does not exist yet returns the default, not an error.
    EXPECT_EQ(settings.RegReadInteger(QStringLiteral("PROCESS"), QStringLiteral("Tab"), 7), 7);
    EXPECT_EQ(settings.RegReadString(QStringLiteral("PROCESS"), QStringLiteral("X"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));

    // Hand-written values: a stored 2 is true, text is not a number, a comma list stays text.
    lvtest::writeFile(settings.FileName(TRegRoot::CurrentUser),
                      "[PROCESS]\nTwo=2\nWord=abc\nEmpty=\nSpaced= 12 \nList=a, b\nHuge=99999999999\n");
    // For each name: the expected boolean when read with default false, and the expected integer
    // when read with default 5. A result of 5 therefore means the value fell back. "Spaced= 12 "
    // reads as 12 and true, so surrounding blanks are ignored and any non-zero number is true.
    // "Huge" overflows int and falls back to 5.
    const struct {
        const char* name;
        bool boolean;
        int integer;
    } cases[] = {
        {"Two", true, 2},   {"Word", false, 5}, {"Empty", false, 5},   {"Spaced", true, 12},
        {"List", false, 5}, {"Huge", false, 5}, {"Missing", false, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings.RegReadBool(QStringLiteral("PROCESS"), QLatin1String(c.name), false), c.boolean)
            << c.name;
        EXPECT_EQ(settings.RegReadInteger(QStringLiteral("PROCESS"), QLatin1String(c.name), 5), c.integer)
            << c.name;
    }
    // A comma list read as a string comes back joined by a bare comma: "a, b" becomes "a,b".
    EXPECT_EQ(settings.RegReadString(QStringLiteral("PROCESS"), QStringLiteral("List"), QString()),
              QStringLiteral("a,b"));

    // A damaged file reads as defaults.
    lvtest::writeFile(settings.FileName(TRegRoot::CurrentUser), QByteArray("\x00\xff[[[\n=\n", 9));
    // After the file is replaced by damaged bytes, a name that the previous file held ("Two")
    // falls back to the default.
    EXPECT_EQ(settings.RegReadInteger(QStringLiteral("PROCESS"), QStringLiteral("Two"), 5), 5);
}

TEST_F(SettingsFiles, StringsRoundTripWhateverTheyHold) {
    // The values hold backslashes, separator characters, a leading @, a line break, non-ASCII text
    // and an empty string. Each must come back unchanged rather than as the default "default".
    const QString values[] = {QStringLiteral("C:\\Shows\\trip.sho"), QStringLiteral("a=b;c,d"),
                              QStringLiteral("@odd start"),          QStringLiteral("line\nbreak"),
                              QStringLiteral("Ünïcødé ♫"),           QString()};
    int i = 0;
    for (const QString& v : values) {
        // A separate name per value (V0, V1, ...) keeps one value from masking another.
        const QString name = QStringLiteral("V%1").arg(i++);
        ASSERT_TRUE(settings.RegWriteString(QStringLiteral("PROCESS"), name, v));
        EXPECT_EQ(settings.RegReadString(QStringLiteral("PROCESS"), name, QStringLiteral("default")), v);
    }
}

// A section written with backslashes reads back through forward slashes, so both separators name
// the same section.
TEST_F(SettingsFiles, SectionsMayBeKeyPaths) {
    ASSERT_TRUE(settings.RegWriteInteger(QStringLiteral("lvmaker\\TStyleSheetForm"),
                                         QStringLiteral("WindowState"), 2));
    EXPECT_EQ(
        settings.RegReadInteger(QStringLiteral("lvmaker/TStyleSheetForm"), QStringLiteral("WindowState"), 0),
        2);
}

// A LocalMachine write touches only the machine file. There the section is [Software] and the name
// is the program's key path joined by backslashes with PROCESS and EGROUP.
TEST_F(SettingsFiles, TheMachineRootIsASeparateFileUnderTheProgramsKey) {
    ASSERT_TRUE(settings.RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("EGROUP"),
                                        QStringLiteral("list"), TRegRoot::LocalMachine));
    EXPECT_TRUE(userFile().isEmpty());
    EXPECT_TRUE(lvtest::readFile(settings.FileName(TRegRoot::LocalMachine))
                    .contains("[Software]\nGreyfennel\\Lumenvale\\PROCESS\\EGROUP=list"));
    EXPECT_EQ(settings.RegReadString(QStringLiteral("PROCESS"), QStringLiteral("EGROUP"), QString(),
                                     TRegRoot::LocalMachine),
              QStringLiteral("list"));
    // The same section and name under the default root (the current user) does not exist, so the
    // default "none" comes back.
    EXPECT_EQ(
        settings.RegReadString(QStringLiteral("PROCESS"), QStringLiteral("EGROUP"), QStringLiteral("none")),
        QStringLiteral("none"));
}

TEST_F(SettingsFiles, AWriteThatCannotBeStoredSaysSo) {
    // The settings "folder" is a plain file: nothing can be written below it, whoever runs this.
    const QString notAFolder = lvtest::writeFile(dir.filePath(QStringLiteral("plain-file")));
    // Both paths lie below a regular file, so no folder can ever be created for them.
    TSettings broken(notAFolder + QStringLiteral("/Lumenvale.ini"),
                     notAFolder + QStringLiteral("/system.ini"));
    EXPECT_FALSE(broken.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true));
    EXPECT_FALSE(broken.RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("X"), QStringLiteral("y"),
                                       TRegRoot::LocalMachine));
    // After the failed write the value is still absent, so the default comes back.
    EXPECT_TRUE(broken.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true));
    // The plain file keeps its content; the failed write did not replace it.
    EXPECT_EQ(lvtest::readFile(notAFolder), "x");
}

TEST_F(SettingsFiles, BinaryValuesKeepEveryByteAndAreNeverTakenFromText) {
    // An explicit length of 11 keeps the embedded zero byte, which would otherwise end the
    // literal.
    const QByteArray bytes("\x00\xff\\=\n,\x7f\x10"
                           "abc",
                           11);
    ASSERT_TRUE(
        settings.RegWriteBinary(QStringLiteral("lvmaker\\ExportForm"), QStringLiteral("Bounds"), bytes));
    EXPECT_EQ(settings.RegReadBinary(QStringLiteral("lvmaker\\ExportForm"), QStringLiteral("Bounds")), bytes);
    // A name that was never written gives an empty (false) result rather than an empty byte array.
    EXPECT_FALSE(settings.RegReadBinary(QStringLiteral("lvmaker\\ExportForm"), QStringLiteral("Missing")));
    ASSERT_TRUE(
        settings.RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("Text"), QStringLiteral("abc")));
    // A value written as a string is not handed back as binary, even though it is stored as text
    // in the same file.
    EXPECT_FALSE(settings.RegReadBinary(QStringLiteral("PROCESS"), QStringLiteral("Text")));
}

// All four programs share one file: a second settings object sees the first one's writes.
TEST(Settings, TheSharedFileOfAllPrograms) {
    // No paths given: the file is the shared one below the generic configuration location, so this
    // test writes the real per-user settings of whoever runs it.
    TSettings screenSaver;
    EXPECT_EQ(screenSaver.FileName(TRegRoot::CurrentUser),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/Greyfennel/Lumenvale.ini"));
    ASSERT_TRUE(screenSaver.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), false));
    // A second, separate object sees the first one's write without any reload call.
    const TSettings player;
    EXPECT_FALSE(player.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true));
    auto key = player.OpenSettingsKey(TRegRoot::CurrentUser);
    // The opened key addresses values as "section/name", and the stored boolean is the text "0".
    EXPECT_EQ(key->value(QStringLiteral("Settings/Silent")).toString(), QStringLiteral("0"));
}

} // namespace
