/*
 * Tests for TShortcutLink::ReadLink over the shortcut kinds it reads: desktop entries of Type Link
 * and Application, and chains of symbolic links, which fill Target and the related fields.
 * Shortcuts whose target cannot be found raise no error and leave the fields as they were. Files
 * that are not shortcuts at all raise EShortcutError with one fixed message and also leave Target
 * alone. The fixture keeps a real picture in the temp dir and preloads a previous Target, so each
 * test can tell whether a read changed it. The hot-key and show-command accessors are checked
 * without any file.
 */
#include "designer/ShortcutLink.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class ShortcutFiles : public testing::Test {
protected:
    ShortcutFiles() {
        // The folder and file names contain spaces, so the URLs built from them need encoding.
        picture = lvtest::writeFile(dir.filePath(QStringLiteral("My Pictures/beach day.jpg")));
        link.Target = QStringLiteral("/previous/target.jpg");
    }

    QString entry(const QString& name, const QString& text) {
        // Entry text is written as UTF-8.
        return lvtest::writeFile(dir.filePath(name), text.toUtf8());
    }

    // Reads a shortcut; the message of the error it raised, or empty.
    QString read(const QString& file) {
        // ReadLink reads the file named in ShortcutFile, so it is set first; success gives an
        // empty string, which the tests compare with QString().
        link.ShortcutFile = file;
        try {
            link.ReadLink();
        } catch (const EShortcutError& error) {
            return error.Message();
        }
        return {};
    }

    QTemporaryDir dir;
    QString picture;
    TShortcutLink link;
};

TEST_F(ShortcutFiles, ALinkEntryGivesItsFileAndDetails) {
    // The entry mixes a comment line, localised keys, the \s escape, Path, and a second group
    // whose URL must be ignored. The URL is fully encoded, so its spaces arrive as %20. Only the
    // unlocalised Comment counts, with \s read as a space. Arguments, IconNumber, the hot key and
    // the show command keep their defaults.
    const QString file = entry(QStringLiteral("beach.desktop"),
                               QStringLiteral("# a shortcut\n[Desktop Entry]\nVersion=1.0\nType=Link\n"
                                              "Name=Beach\nName[de]=Strand\nComment[de]=Bild\n"
                                              "Comment=Our day at the beach\\sagain\nIcon=image-x-generic\n"
                                              "Path=/tmp\nURL=%1\n\n[Other Group]\nURL=file:///elsewhere\n")
                                   .arg(QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded)));
    EXPECT_EQ(read(file), QString());
    EXPECT_EQ(link.Target, picture);
    EXPECT_EQ(link.Description, QLatin1String("Our day at the beach again"));
    EXPECT_EQ(link.IconLocation, QLatin1String("image-x-generic"));
    EXPECT_EQ(link.WorkingDir, QLatin1String("/tmp"));
    EXPECT_EQ(link.Arguments, QString());
    EXPECT_EQ(link.IconNumber, 0);
    EXPECT_EQ(link.GetHotKey(), QLatin1String(" "));
    EXPECT_EQ(link.GetShowCmd(), scShowNormal);

    // A plain absolute path is a link too.
    const QString plain = entry(QStringLiteral("plain.desktop"),
                                QStringLiteral("[Desktop Entry]\nType=Link\nURL=%1\n").arg(picture));
    // Target is cleared so this read has to set it.
    link.Target.clear();
    EXPECT_EQ(read(plain), QString());
    EXPECT_EQ(link.Target, picture);
}

TEST_F(ShortcutFiles, AnApplicationEntryGivesItsProgramAndArguments) {
    // The program is looked up on PATH, the arguments keep their quotes as written, and the %f
    // field code is dropped.
    const QString file =
        entry(QStringLiteral("view.desktop"), QStringLiteral("[Desktop Entry]\nType=Application\nName=View\n"
                                                             "Exec=sh -c \"echo 'a b'\" --slide %f\n"));
    EXPECT_EQ(read(file), QString());
    EXPECT_EQ(link.Target, QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_EQ(link.Arguments, QLatin1String("-c \"echo 'a b'\" --slide"));
}

TEST_F(ShortcutFiles, SymbolicLinksGiveTheirFinalTarget) {
    // The link chain is two deep, and the result is compared with the canonical path because the
    // target comes back fully resolved.
    const QString first = dir.filePath(QStringLiteral("first-link"));
    const QString second = dir.filePath(QStringLiteral("second-link"));
    ASSERT_TRUE(QFile::link(picture, first));
    ASSERT_TRUE(QFile::link(first, second));
    EXPECT_EQ(read(second), QString());
    EXPECT_EQ(link.Target, QFileInfo(picture).canonicalFilePath());
}

TEST_F(ShortcutFiles, ShortcutsWhoseTargetIsGoneReadNothing) {
    const QString gone = dir.filePath(QStringLiteral("gone.jpg"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(gone, dangling));
    const QString loopA = dir.filePath(QStringLiteral("loop-a"));
    const QString loopB = dir.filePath(QStringLiteral("loop-b"));
    ASSERT_TRUE(QFile::link(loopB, loopA));
    ASSERT_TRUE(QFile::link(loopA, loopB));
    // The cases are: a dangling link; a link loop; entries whose file is gone or whose URL is web,
    // relative or missing; a program not on PATH; an unterminated quote; no Exec; and a Directory
    // entry.
    const QString files[] = {
        dangling,
        loopA,
        entry(QStringLiteral("gone.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Link\nURL=file://%1\n").arg(gone)),
        entry(QStringLiteral("web.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Link\nURL=https://example.org/a.jpg\n")),
        entry(QStringLiteral("relative.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Link\nURL=pictures/a.jpg\n")),
        entry(QStringLiteral("nourl.desktop"), QStringLiteral("[Desktop Entry]\nType=Link\n")),
        entry(QStringLiteral("noprog.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nExec=no-such-program-here %f\n")),
        entry(QStringLiteral("quote.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nExec=\"/bin/sh\n")),
        entry(QStringLiteral("noexec.desktop"), QStringLiteral("[Desktop Entry]\nType=Application\n")),
        entry(QStringLiteral("folder.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Directory\nName=Pictures\n")),
    };
    for (const QString& file : files) {
        // Target and Description are reset before every case, so each case is judged on its own:
        // no error, and neither field changed.
        link.Target = QStringLiteral("/previous/target.jpg");
        link.Description = QStringLiteral("kept");
        EXPECT_EQ(read(file), QString()) << file.toStdString();
        EXPECT_EQ(link.Target, QLatin1String("/previous/target.jpg")) << file.toStdString();
        EXPECT_EQ(link.Description, QLatin1String("kept"));
    }
}

TEST_F(ShortcutFiles, FilesThatAreNoShortcutsRaise) {
    // A 20-byte binary header padded with 60 zero bytes to 80 bytes; the explicit length keeps its
    // embedded zero bytes.
    QByteArray windowsLink("\x4c\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46",
                           20);
    windowsLink.append(QByteArray(60, '\0'));
    QByteArray invalidUtf8("[Desktop Entry]\nType=Link\nURL=/tmp/\xff\xfe.jpg\n");
    QByteArray huge("[Desktop Entry]\nType=Link\nURL=/tmp\nComment=");
    // A Comment of 70 KiB makes the whole file too large to read.
    huge.append(QByteArray(70 * 1024, 'x'));
    // The cases are: a missing file, a directory, an empty path, an empty file, a binary file,
    // plain text, the wrong group, invalid UTF-8, an embedded NUL (the length 27 keeps it), and an
    // oversized file. Each must give the same message and leave Target alone.
    const QString files[] = {
        dir.filePath(QStringLiteral("missing.desktop")),
        dir.filePath(QStringLiteral("My Pictures")),
        QString(),
        lvtest::writeFile(dir.filePath(QStringLiteral("empty.desktop")), QByteArray()),
        lvtest::writeFile(dir.filePath(QStringLiteral("beach.lnk")), windowsLink),
        lvtest::writeFile(dir.filePath(QStringLiteral("notes.txt")), "just some text\nURL=/tmp\n"),
        lvtest::writeFile(dir.filePath(QStringLiteral("other.desktop")), "[Other]\nType=Link\nURL=/tmp\n"),
        lvtest::writeFile(dir.filePath(QStringLiteral("bad.desktop")), invalidUtf8),
        lvtest::writeFile(dir.filePath(QStringLiteral("nul.desktop")),
                          QByteArray("[Desktop Entry]\nType=Link\0\n", 27)),
        lvtest::writeFile(dir.filePath(QStringLiteral("huge.desktop")), huge),
    };
    for (const QString& file : files) {
        EXPECT_EQ(read(file), QLatin1String("Unable to open link file")) << file.toStdString();
        EXPECT_EQ(link.Target, QLatin1String("/previous/target.jpg"));
    }
}

// Only the first character is kept, upper-cased ("xyz" gives "X", "é" gives "É"); an empty string
// or a control character gives a blank, which is also the default.
TEST(ShortcutLink, HotKeyIsOneUpperCaseCharacterAtLeastABlank) {
    const struct {
        QString given;
        QString kept;
    } cases[] = {
        {QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("xyz"), QStringLiteral("X")},
        {QString(), QStringLiteral(" ")},           {QString(QChar(1)), QStringLiteral(" ")},
        {QStringLiteral("7"), QStringLiteral("7")}, {QStringLiteral("é"), QStringLiteral("É")},
    };
    TShortcutLink link;
    EXPECT_EQ(link.GetHotKey(), QLatin1String(" "));
    for (const auto& c : cases) {
        link.SetHotKey(c.given);
        EXPECT_EQ(link.GetHotKey(), c.kept) << c.given.toStdString();
    }
}

// Normal is the default, and each command set is read back unchanged.
TEST(ShortcutLink, ShowCommandsRoundTrip) {
    TShortcutLink link;
    EXPECT_EQ(link.GetShowCmd(), scShowNormal);
    for (const TShowCmd cmd : {scShowMaximized, scShowMinimized, scShowNormal}) {
        link.SetShowCmd(cmd);
        EXPECT_EQ(link.GetShowCmd(), cmd);
    }
}

} // namespace
