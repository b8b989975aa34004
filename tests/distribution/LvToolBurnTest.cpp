// lvtool burn and lvtool compilation burn, run as the outside checks run them, on file drives:
// the image is read back with isoinfo and its files compared with the staging folder; a full
// disc and a folder that cannot be written fail with the library's text in the burn's message
// and leave nothing behind; a burn stopped midway by a signal leaves the image that was there and
// no file of its own, a second burn of an image being written is refused, and a compilation whose
// files cannot all be staged burns nothing.

#include "support/DvdImage.h"
#include "support/Leftovers.h"
#include "support/TestSupport.h"

#include "LvToolRun.h"
#include "model/Compilation.h"
#include "platform/App_Common.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using lvtest::ToolRun;
constexpr auto lvtool = lvtest::runLvTool;

QByteArray isoinfo(const QStringList& args) {
    return lvtest::runProgram(QStringLiteral("isoinfo"), args);
}

// Every name in folder, hidden ones included, sorted and joined by blanks.
std::string entriesOf(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QLatin1Char(' '))
        .toStdString();
}

// lvtool left running, for the tests that stop it midway.
class TRunningLvTool {
public:
    explicit TRunningLvTool(const QStringList& args) {
        process_.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), args);
        process_.waitForStarted();
    }
    ~TRunningLvTool() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits until the process has written at least bytes into files; false when it ended first.
    bool waitUntilWritten(qint64 bytes) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (process_.state() == QProcess::NotRunning || process_.waitForFinished(0))
                return false;
            if (written() >= bytes)
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    // Waits until the process has a file open in folder (the image it writes); false when it
    // ended first.
    bool waitUntilWritingInto(const QString& folder) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (process_.state() == QProcess::NotRunning || process_.waitForFinished(0))
                return false;
            if (writesInto(folder))
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // Sends signal; the process is not waited for.
    void signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }

    void kill(int signal) {
        this->signal(signal);
        process_.waitForFinished(60000);
    }

    // Whether the process ended through signal: killed by it, or exiting as a program that
    // handles it does, with 128 + its number.
    bool endedBy(int signal) const {
        return process_.state() == QProcess::NotRunning &&
               (process_.exitStatus() == QProcess::CrashExit || process_.exitCode() == 128 + signal);
    }

    int finish() {
        process_.waitForFinished(120000);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    bool writesInto(const QString& folder) const { return lvtest::writesInto(process_.processId(), folder); }

    // What the process has handed to write(2) so far.
    qint64 written() const {
        QFile io(QStringLiteral("/proc/%1/io").arg(process_.processId()));
        if (!io.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("wchar:"))
                return line.mid(6).trimmed().toLongLong();
        return 0;
    }

    QProcess process_;
};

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

    // A folder whose image takes a moment to write: a large file of holes (read fast, no room
    // taken) beside a small one.
    QString makeLargeFolder(const QString& relative) {
        lvtest::writeFile(path(relative + QStringLiteral("/small.txt")), "small");
        const QString holes = lvtest::writeFile(path(relative + QStringLiteral("/holes.bin")), QByteArray());
        EXPECT_TRUE(QFile::resize(holes, qint64(768) << 20));
        return path(relative);
    }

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

// The burn's message on failure carries the library's text and the system's error, and no image
// is left behind.
void expectFailedBurn(const ToolRun& run, const char* status) {
    EXPECT_EQ(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(err.contains(
        QRegularExpression(QStringLiteral("failed, exception \\d+ [^,]+, status \\d+, text \"."))))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(status))) << err.toStdString();
}

// A small file system mounted for the length of a test; only the superuser may mount.
class TSmallMount {
public:
    TSmallMount(const QString& folder, const char* options, unsigned long flags = 0) : folder_(folder) {
        QDir().mkpath(folder);
        mounted_ = geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                             flags | MS_NOSUID | MS_NODEV, options) == 0;
    }
    ~TSmallMount() {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// A full disc (a small file system that fills up) and a folder that cannot be written (mounted
// read-only, which refuses the superuser too; for anyone else, one without write permission).
TEST_F(LvToolBurn, AFullDiscOrAnUnwritableFolderFailsWithTheLibrarysText) {
    lvtest::writeFile(path("disc/big.bin"), QByteArray(600 * 1024, 'b'));
    const TSmallMount small(path("small"), "size=256k");
    const TSmallMount readOnly(path("readonly"), "size=64k", MS_RDONLY);
    struct Case {
        const char* name;
        QString folder; // holds the image, and must stay empty
        const char* status;
    };
    std::vector<Case> cases;
    // (A device as the image file, such as /dev/full, is refused before the burn starts.)
    if (small.Mounted())
        cases.push_back({"a full file system", path("small"), "status 28"});
    if (readOnly.Mounted())
        cases.push_back({"a read-only file system", path("readonly"), "status 30"});
    const QString locked = path("locked");
    if (geteuid() != 0) {
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        cases.push_back({"a folder without write permission", locked, "status 13"});
    }
    if (cases.empty())
        GTEST_SKIP() << "the superuser writes into any folder, and mounting a small or read-only file "
                        "system was not allowed here";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailedBurn(lvtool({"burn", path("disc"), "--drive", "stdio:" + c.folder + "/disc.iso"}),
                         c.status);
        EXPECT_EQ(entriesOf(c.folder), "");
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A burn stopped by a signal while it writes leaves the image that was there before byte for
// byte, or no image where there was none, and nothing of its own in the folder: the new image has
// no name there until it is complete. After SIGKILL (nothing of the burn's own runs) as after
// SIGTERM, SIGINT and SIGHUP; the next burn of the image goes on as usual.
TEST_F(LvToolBurn, ABurnStoppedMidwayLeavesTheImageThatWasThere) {
    const QString large = makeLargeFolder("large");
    lvtest::writeFile(path("tiny/a.txt"), "a");
    const QByteArray old = QByteArray("an image burned before ") + QByteArray(1 << 20, 'o');
    struct Case {
        int signal;
        bool hadImage;
    } cases[] = {{SIGKILL, true},  {SIGKILL, false}, {SIGTERM, true},
                 {SIGTERM, false}, {SIGINT, true},   {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("signal %1, %2")
                         .arg(c.signal)
                         .arg(c.hadImage ? "over an old image" : "no image before")
                         .toStdString());
        const QString out = path(QStringLiteral("out-%1").arg(&c - cases));
        const QString image = out + QStringLiteral("/disc.iso");
        QDir().mkpath(out);
        if (c.hadImage)
            lvtest::writeFile(image, old);
        TRunningLvTool burn({"burn", large, "--drive", "stdio:" + image});
        ASSERT_TRUE(burn.waitUntilWritten(64 << 20)) << "the burn ended before it could be stopped";
        burn.kill(c.signal);
        EXPECT_TRUE(burn.endedBy(c.signal));
        EXPECT_EQ(entriesOf(out), c.hadImage ? "disc.iso" : "");
        if (c.hadImage) {
            EXPECT_TRUE(lvtest::readFile(image) == old) << "the old image was written over";
        }
        const ToolRun next = lvtool({"burn", path("tiny"), "--drive", "stdio:" + image});
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(entriesOf(out), "disc.iso");
    }
}

// A compilation burn stopped by SIGTERM while it writes the image: the image that was there
// stays byte for byte and nothing of the burn's is left beside it. (Its image is small: a burn
// that got to its end before the signal is let be, and must have put its image in place whole.)
TEST_F(LvToolBurn, ACompilationBurnStoppedMidwayLeavesTheImageThatWasThere) {
    TCompilation compilation;
    compilation.Items = {{makeShow("a/trip.sho", Qt::red), true}};
    const QString ssc = path("Holiday.ssc");
    ASSERT_TRUE(WriteCompilationFile(ssc, compilation));
    const QString out = path("out");
    const QString image = out + QStringLiteral("/holiday.iso");
    const QByteArray old = QByteArray("an image burned before ") + QByteArray(1 << 20, 'o');
    lvtest::writeFile(image, old);
    TRunningLvTool burn({"compilation", "burn", ssc, "--drive", "stdio:" + image});
    ASSERT_TRUE(burn.waitUntilWritingInto(out)) << "the burn ended before it wrote the image";
    burn.kill(SIGTERM);
    EXPECT_EQ(entriesOf(out), "holiday.iso");
    if (burn.endedBy(SIGTERM)) {
        EXPECT_TRUE(lvtest::readFile(image) == old) << "the old image was written over";
    } else {
        EXPECT_EQ(burn.finish(), 0);
        EXPECT_TRUE(
            QString::fromUtf8(isoinfo({"-l", "-R", "-i", image})).contains(QLatin1String(" playlist.lst")));
    }
}

// Two burns of one image at once: the second, a burn or a compilation burn, is refused while the
// first writes (here held still midway), and the image is the first one's, whole.
TEST_F(LvToolBurn, ASecondBurnOfAnImageBeingWrittenIsRefused) {
    const QString large = makeLargeFolder("large");
    lvtest::writeFile(path("tiny/other.txt"), "other");
    TCompilation compilation;
    compilation.Items = {{makeShow("a/trip.sho", Qt::red), true}};
    const QString ssc = path("Holiday.ssc");
    ASSERT_TRUE(WriteCompilationFile(ssc, compilation));
    const QString image = path("out/disc.iso");
    QDir().mkpath(path("out"));
    TRunningLvTool first({"burn", large, "--drive", "stdio:" + image});
    ASSERT_TRUE(first.waitUntilWritten(16 << 20)) << "the first burn ended before the second started";
    first.signal(SIGSTOP);
    const std::vector<QStringList> seconds{{"burn", path("tiny"), "--drive", "stdio:" + image},
                                           {"compilation", "burn", ssc, "--drive", "stdio:" + image}};
    for (const QStringList& second : seconds) {
        SCOPED_TRACE(second.join(' ').toStdString());
        const ToolRun run = lvtool(second);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("is being written by another burn")) << run.err.toStdString();
    }
    first.signal(SIGCONT);
    EXPECT_EQ(first.finish(), 0);
    const QString listing = QString::fromUtf8(isoinfo({"-l", "-R", "-i", image}));
    EXPECT_TRUE(listing.contains(QLatin1String(" holes.bin"))) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QLatin1String("other.txt"))) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QLatin1String("playlist.lst"))) << listing.toStdString();
    EXPECT_EQ(entriesOf(path("out")), "disc.iso");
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

// A compilation whose staging folder fills up (the player does not fit, or a show's pictures do
// not) is not burned: the disc would lack a file its play list names. The burn says so and exits
// 1, and no image is made.
TEST_F(LvToolBurn, ACompilationWhoseFilesCannotAllBeStagedBurnsNothing) {
    // A picture of noise, which no JPEG makes small.
    QImage noise(600, 600, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    const QString picture = path("noise.png");
    ASSERT_TRUE(noise.save(picture));
    const ToolRun add = lvtool({"show", "add", path("s1.sho"), picture});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    TCompilation compilation;
    compilation.Items = {{path("s1.sho"), true}};
    const QString ssc = path("Full.ssc");
    ASSERT_TRUE(WriteCompilationFile(ssc, compilation));
    struct Case {
        const char* name;
        const char* size;
        bool player;
    } cases[] = {{"the player does not fit", "size=256k", true},
                 {"the show does not fit", "size=64k", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString staging = path(QStringLiteral("staging-%1").arg(&c - cases));
        const TSmallMount small(staging, c.size);
        if (!small.Mounted())
            GTEST_SKIP() << "mounting a small file system needs the superuser (or the right to mount)";
        const QString image = path(QStringLiteral("full-%1.iso").arg(&c - cases));
        QStringList args{"compilation", "burn", ssc, "--drive", "stdio:" + image, "--staging", staging};
        if (!c.player)
            args << "--no-player";
        const ToolRun run = lvtool(args);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing was burned")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(image));
    }
}

// A compilation burn stages in a folder of its own while another burn (here: this test, holding
// its lock) has the staging folder's usual name: the other burn's files stay untouched, and no
// staging folder of this burn is left.
TEST_F(LvToolBurn, ACompilationBurnLeavesTheStagingFolderOfAnotherBurnAlone) {
    TCompilation compilation;
    compilation.Items = {{makeShow("a/trip.sho", Qt::red), true}};
    const QString ssc = path("Holiday.ssc");
    ASSERT_TRUE(WriteCompilationFile(ssc, compilation));
    const QString temp = GetTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    QLockFile running(temp + QStringLiteral("LMVL_C.lock"));
    ASSERT_TRUE(running.tryLock(0));
    const QString marker =
        lvtest::writeFile(temp + QStringLiteral("LMVL_C/trip/trip.bld"), "the other burn's");
    const ToolRun run = lvtool({"compilation", "burn", ssc, "--drive", "stdio:" + path("holiday.iso")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(lvtest::readFile(marker), QByteArray("the other burn's"));
    EXPECT_TRUE(
        QDir(temp).entryList({QStringLiteral("LMVL_C-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    running.unlock();
    QDir(temp + QStringLiteral("LMVL_C")).removeRecursively();
}

} // namespace
