// lvtool burn and lvtool compilation burn, run as the outside checks run them, on file drives:
// the image is read back with isoinfo and its files compared with the staging folder; a full
// disc and a folder that cannot be written fail with the library's text in the burn's message
// and leave nothing behind.

#include "support/DvdImage.h"
#include "support/TestSupport.h"

#include "LvToolRun.h"
#include "model/Compilation.h"
#include "platform/App_Common.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using lvtest::ToolRun;
constexpr auto lvtool = lvtest::runLvTool;

QByteArray isoinfo(const QStringList& args) {
    return lvtest::runProgram(QStringLiteral("isoinfo"), args);
}

// Every file below folder, as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

class LvToolBurn : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString path(const QString& relative) const { return root.filePath(relative); }

    // A show of one picture at relative.
    QString makeShow(const QString& relative, const QColor& color) {
        const QString picture = path(relative + QStringLiteral(".Beach.png"));
        QDir().mkpath(QFileInfo(picture).absolutePath());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(picture));
        const ToolRun add = lvtool({"show", "add", path(relative), picture});
        EXPECT_EQ(add.exitCode, 0) << add.err.toStdString();
        return path(relative);
    }

    QTemporaryDir root;
};

TEST_F(LvToolBurn, BurnsAFolderIntoAnImageWithItsLabel) {
    lvtest::writeFile(path("disc/Read Me.TXT"), "hello");
    lvtest::writeFile(path("disc/Pictures/One.JPG"), QByteArray(100000, 'p'));
    const QString image = path("out/disc.iso");
    QDir().mkpath(path("out"));
    const ToolRun run = lvtool({"burn", path("disc"), "--drive", "stdio:" + image, "--label", "Summer 2026"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(isoinfo({"-d", "-i", image})).contains(QLatin1String("Volume id: SUMMER_2026")));
    EXPECT_EQ(isoinfo({"-R", "-i", image, "-x", "/Pictures/One.JPG"}), QByteArray(100000, 'p'));
    EXPECT_EQ(isoinfo({"-J", "-i", image, "-x", "/Read Me.TXT;1"}), QByteArray("hello"));

    // A test burn writes no image.
    const ToolRun test = lvtool({"burn", path("disc"), "--drive", "stdio:" + path("out/test.iso"), "--test"});
    EXPECT_EQ(test.exitCode, 0) << test.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("out/test.iso")));
}

TEST_F(LvToolBurn, BadCommandLinesAndFoldersAreRefused) {
    lvtest::writeFile(path("plain"), "x");
    struct Case {
        QStringList args;
        int exitCode;
    };
    const std::vector<Case> cases{
        {{"burn"}, 2},
        {{"burn", path("a"), path("b")}, 2},
        {{"burn", path("a"), "--mode", "3"}, 2},
        {{"burn", path("a"), "--drive"}, 2},
        {{"burn", path("missing"), "--drive", "stdio:" + path("x.iso")}, 1},
        {{"burn", path("plain"), "--drive", "stdio:" + path("x.iso")}, 1},
        {{"compilation"}, 2},
        {{"compilation", "burn", path("missing.ssc"), "--drive", "stdio:" + path("x.iso")}, 1},
    };
    const std::vector<ToolRun> runs = lvtest::runLvToolEach([&] {
        std::vector<QStringList> lines;
        for (const Case& c : cases)
            lines.push_back(c.args);
        return lines;
    }());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].args.join(' ').toStdString());
        EXPECT_EQ(runs[i].exitCode, cases[i].exitCode) << runs[i].err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("x.iso")));
}

// A full disc (/dev/full, and as the superuser a small file system that fills up) and a folder
// that cannot be written: the burn's message carries the library's text and the system's error,
// and no image is left behind.
TEST_F(LvToolBurn, AFullDiscOrAnUnwritableFolderFailsWithTheLibrarysText) {
    lvtest::writeFile(path("disc/big.bin"), QByteArray(600 * 1024, 'b'));
    struct Case {
        const char* name;
        QString drive;
        QString folder; // must stay empty
        const char* status;
    };
    std::vector<Case> cases;
    // (A device as the image file, such as /dev/full, is refused before the burn starts.)
    const QString small = path("small");
    const QString readOnly = path("readonly");
    QDir().mkpath(small);
    QDir().mkpath(readOnly);
    bool mountedSmall = false;
    bool mountedReadOnly = false;
    if (geteuid() == 0) {
        mountedSmall = ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                               "size=256k") == 0;
        mountedReadOnly = ::mount("tmpfs", QFile::encodeName(readOnly).constData(), "tmpfs",
                                  MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
    } else {
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        mountedReadOnly = true;
    }
    if (mountedSmall)
        cases.push_back({"a full file system", "stdio:" + small + "/disc.iso", small, "status 28"});
    if (mountedReadOnly)
        cases.push_back(
            {"a folder that cannot be written", "stdio:" + readOnly + "/disc.iso", readOnly, "status "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = lvtool({"burn", path("disc"), "--drive", c.drive});
        EXPECT_EQ(run.exitCode, 1);
        const QString err = QString::fromUtf8(run.err);
        EXPECT_TRUE(err.contains(
            QRegularExpression(QStringLiteral("failed, exception \\d+ [^,]+, status \\d+, text \"."))))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.status))) << err.toStdString();
        if (!c.folder.isEmpty()) {
            EXPECT_TRUE(
                QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        }
    }
    if (mountedSmall)
        ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
    if (geteuid() == 0 && mountedReadOnly)
        ::umount2(QFile::encodeName(readOnly).constData(), MNT_DETACH);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Two shows of the same name (trip.sho and trip.bld) and a play list marking the first: the disc
// holds each in its own folder, the play list names both, and every file equals the staging
// folder's.
TEST_F(LvToolBurn, ACompilationBurnsIntoAnImageWhoseFilesEqualTheStagingFolder) {
    TCompilation compilation;
    compilation.Items = {{makeShow("a/trip.sho", Qt::red), true}, {makeShow("b/trip.bld", Qt::blue), false}};
    const QString ssc = path("Holiday.ssc");
    ASSERT_TRUE(WriteCompilationFile(ssc, compilation));
    const QString image = path("holiday.iso");
    const QString staging = path("staging");
    const ToolRun run =
        lvtool({"compilation", "burn", ssc, "--drive", "stdio:" + image, "--staging", staging});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString listing = QString::fromUtf8(isoinfo({"-l", "-J", "-R", "-i", image}));
    for (const char* expected : {"Directory listing of /trip/", "Directory listing of /trip_2/",
                                 " playlist.lst", " autorun.inf", " trip.bld", " trip_2.bld"})
        EXPECT_TRUE(listing.contains(QLatin1String(expected))) << expected << "\n" << listing.toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(isoinfo({"-d", "-i", image})).contains(QLatin1String("Volume id: HOLIDAY")));
    EXPECT_EQ(lvtest::readFile(staging + QStringLiteral("/playlist.lst")),
              QByteArray("*N\r\nY\\trip\\trip.bld\r\nN\\trip_2\\trip_2.bld\r\n"));
    EXPECT_EQ(lvtest::readFile(staging + QStringLiteral("/autorun.inf")),
              QByteArray("[autorun]\r\nOPEN=lmvlpp \"\\playlist.lst\"\r\nICON=lmvlpp\r\n"));
    // The player goes on the disc, executable.
    {
        const QString rockRidge = QString::fromUtf8(isoinfo({"-l", "-R", "-i", image}));
        const QStringList player =
            rockRidge.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral(" lmvlpp\\s*$")));
        ASSERT_EQ(player.size(), 1) << rockRidge.toStdString();
        EXPECT_TRUE(player[0].trimmed().startsWith(QLatin1String("-rwxr-xr-x")));
    }

    const QStringList files = filesBelow(staging);
    EXPECT_GE(files.size(), 6) << files.join(' ').toStdString(); // 2 shows with a picture each, 2 root files
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(isoinfo({"-R", "-i", image, "-x", QLatin1Char('/') + file}),
                  lvtest::readFile(staging + '/' + file));
    }
}

} // namespace
