// The exports' archive component and the re-layout of finished archives, checked with Info-ZIP's
// zipinfo, unzip and zip run as separate processes: entry order, stored and deflated kinds, no
// encryption, names that could leave the unpacking folder, names that clash, failures that
// must leave nothing behind, the self-extracting program and the split archive.

#include "archive/ZipMaster.h"
#include "archive/ZipLayout.h"

#include "platform/App_Common.h"
#include "platform/AttachedShow.h"
#include "support/ArchiveChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace archive_checks;

QByteArray randomBytes(int size, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

class ZipMasterTest : public testing::Test {
protected:
    QString file(const QString& relative, const QByteArray& bytes) const {
        return lvtest::writeFile(root.filePath(relative), bytes);
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    // The names in folder, hidden ones included (temporary files begin with a dot).
    QStringList namesIn(const QString& relative) const {
        return QDir(path(relative)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir root;
    TZipMaster zip;
};

TEST_F(ZipMasterTest, KeepsTheGivenOrderStoresCompressedKindsAndEncryptsNothing) {
    zip.FSpecArgs = {file(QStringLiteral("w/My Trip.bld"), QByteArray(5000, 'b')),
                     file(QStringLiteral("p/alpha.PNG"), randomBytes(3000, 1)),
                     file(QStringLiteral("q/Beta.jpg"), noiseJpeg(64, 48, 2)),
                     file(QStringLiteral("p/cat.gif"), randomBytes(2000, 3)),
                     file(QStringLiteral("q/song.wav"), QByteArray(8000, 's')),
                     file(QStringLiteral("q/old.Zip"), randomBytes(1000, 4))};
    zip.ZipFileName = path(QStringLiteral("out/My Trip.zip"));
    QDir().mkpath(path(QStringLiteral("out")));
    ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    EXPECT_EQ(zip.ErrCode, 0);

    EXPECT_EQ(entryNames(zip.ZipFileName),
              (QStringList{"My Trip.bld", "alpha.PNG", "Beta.jpg", "cat.gif", "song.wav", "old.Zip"}));
    const QList<TEntryFacts> facts = entryFacts(zip.ZipFileName);
    ASSERT_EQ(facts.size(), 6);
    const QStringList stored{"alpha.PNG", "cat.gif", "old.Zip"};
    for (const TEntryFacts& entry : facts) {
        EXPECT_EQ(entry.Method, stored.contains(entry.Name) ? "none (stored)" : "deflated")
            << entry.Name.toStdString();
        EXPECT_EQ(entry.Security, "not encrypted") << entry.Name.toStdString();
    }
    const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), zip.ZipFileName});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
}

// Deflating on several cores must not change a byte of the archive: the archive is the one
// libzip writes alone, deflating each entry as it goes (Threads = 1). Planted: stored and
// deflated kinds, an empty file, a file of one byte, text that deflates well and noise that does
// not, both larger than a worker's block of memory, a name that is not ASCII and a program with
// its execute bits; each at the levels whose general-purpose bits differ.
TEST_F(ZipMasterTest, WorkersDeflatingAheadWriteTheSameBytesAsOneThread) {
    QByteArray text;
    for (int i = 0; text.size() < 3'500'000; ++i)
        text += QByteArray::number(i * 7919) + " slide caption line\n";
    const QString program =
        file(QStringLiteral("bin/lmvlpp"), randomBytes(70000, 31) + QByteArray(90000, 'p'));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QStringList files = {file(QStringLiteral("w/My Trip.bld"), QByteArray(200000, 'b')),
                               file(QStringLiteral("p/alpha.png"), randomBytes(300000, 32)),
                               file(QStringLiteral("p/Café au lait.jpg"), noiseJpeg(640, 480, 33)),
                               file(QStringLiteral("p/empty.txt"), QByteArray()),
                               file(QStringLiteral("p/one.txt"), QByteArray("1")),
                               file(QStringLiteral("p/noise.bin"), randomBytes(2'600'000, 34)),
                               file(QStringLiteral("p/song.wav"), text),
                               program};
    QDir().mkpath(path(QStringLiteral("out")));
    for (const int level : {9, 5, 1}) {
        zip.AddCompLevel = level;
        zip.FSpecArgs = files;
        zip.Threads = 1;
        zip.ZipFileName = path(QStringLiteral("out/one.zip"));
        ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
        const QByteArray oneThread = lvtest::readFile(zip.ZipFileName);
        for (const int threads : {2, 8}) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << threads << " workers");
            zip.Threads = threads;
            // An intermediate archive (renamed without waiting for the disc) is the same too.
            zip.Intermediate = threads == 8;
            zip.ZipFileName = path(QStringLiteral("out/cores.zip"));
            ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
            const QByteArray cores = lvtest::readFile(zip.ZipFileName);
            ASSERT_EQ(cores.size(), oneThread.size());
            const auto differ = std::mismatch(cores.begin(), cores.end(), oneThread.begin());
            EXPECT_TRUE(differ.first == cores.end())
                << "the archives differ from byte " << (differ.first - cores.begin());
        }
        const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), zip.ZipFileName});
        EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
        zip.Intermediate = false;
    }
    EXPECT_EQ(namesIn(QStringLiteral("out")), (QStringList{"cores.zip", "one.zip"}));
}

// A generated program written in one pass (the archive straight behind the player) is the
// program made from the finished archive afterwards, byte for byte; with one thread and with
// workers. A player that cannot be read fails it and leaves nothing.
TEST_F(ZipMasterTest, AProgramWrittenInOnePassIsThePlayerThenTheSameArchive) {
    const QString player = file(QStringLiteral("bin/lmvlsa"), randomBytes(123457, 40));
    zip.FSpecArgs = {file(QStringLiteral("w/LMVLFSS.BLD"), QByteArray(20000, 'b')),
                     file(QStringLiteral("p/a.jpg"), noiseJpeg(320, 240, 41)),
                     file(QStringLiteral("p/b.png"), randomBytes(5000, 42)),
                     file(QStringLiteral("p/song.wav"), QByteArray(70000, 's'))};
    QDir().mkpath(path(QStringLiteral("out")));
    zip.Threads = 1;
    zip.ZipFileName = path(QStringLiteral("out/archive.zip"));
    ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    QString error;
    const QString twoPasses = path(QStringLiteral("out/two passes"));
    ASSERT_TRUE(WriteAttachedProgram(player, zip.ZipFileName, twoPasses, error)) << error.toStdString();
    const QByteArray archive = lvtest::readFile(zip.ZipFileName);
    // The check reads the archive where the program holds it, before the program has a name.
    QByteArray checked;
    zip.CheckArchive = [&](const QString& file, std::int64_t offset, std::int64_t size) {
        checked = lvtest::readFile(file).mid(offset, size);
        return QFileInfo::exists(path(QStringLiteral("out/one pass"))) ? QStringLiteral("named too soon")
                                                                       : QString();
    };
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        zip.Threads = threads;
        zip.AttachToPlayer = player;
        zip.ZipFileName = path(QStringLiteral("out/one pass"));
        QFile::remove(zip.ZipFileName);
        checked.clear();
        ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
        EXPECT_EQ(checked, archive);
        EXPECT_EQ(lvtest::readFile(zip.ZipFileName), lvtest::readFile(twoPasses));
        EXPECT_TRUE(QFileInfo(zip.ZipFileName).isExecutable());
        const std::optional<TAttachedShowLayout> layout = ReadAttachedShow(zip.ZipFileName);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->PlayerSize, 123457);
    }
    // A refusal of the check is the message, and nothing is written.
    zip.CheckArchive = [](const QString&, std::int64_t, std::int64_t) { return QStringLiteral("Refused."); };
    zip.ZipFileName = path(QStringLiteral("out/refused"));
    EXPECT_FALSE(zip.Add());
    EXPECT_EQ(zip.Message, "Refused.");
    zip.CheckArchive = nullptr;
    zip.AttachToPlayer = path(QStringLiteral("bin/gone"));
    zip.ZipFileName = path(QStringLiteral("out/failed"));
    EXPECT_FALSE(zip.Add());
    EXPECT_TRUE(zip.Message.contains(QStringLiteral("bin/gone"))) << zip.Message.toStdString();
    EXPECT_EQ(namesIn(QStringLiteral("out")), (QStringList{"archive.zip", "one pass", "two passes"}));
}

TEST_F(ZipMasterTest, ProgressTellsEachFileAndTheWholeBatch) {
    zip.FSpecArgs = {file(QStringLiteral("a.bin"), randomBytes(40000, 5)),
                     file(QStringLiteral("b.bin"), randomBytes(60000, 6))};
    zip.ZipFileName = path(QStringLiteral("p.zip"));
    QStringList started;
    std::int64_t total = -1, last = -1;
    int dirUpdates = 0;
    zip.OnProgress = [&](TZipProgress kind, std::int64_t size, const QString& name) {
        if (kind == TZipProgress::NewFile)
            started << QFileInfo(name).fileName();
        else if (kind == TZipProgress::TotalSizeToProcess)
            total = size;
        else if (kind == TZipProgress::ProgressUpdate)
            last = size;
    };
    zip.OnDirUpdate = [&] { ++dirUpdates; };
    ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    EXPECT_EQ(started, (QStringList{"a.bin", "b.bin"}));
    EXPECT_EQ(total, 100000);
    EXPECT_EQ(last, 100000);
    EXPECT_EQ(dirUpdates, 1);
}

TEST(ZipEntryNames, NamesThatCouldLeaveTheUnpackingFolderAreRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"pic.jpg", true},   {"My Trip.bld", true}, {".hidden.jpg", true}, {"..pic.jpg", true},
        {"", false},         {".", false},          {"..", false},         {"..\\evil.jpg", false},
        {"a\\b.jpg", false}, {"C:evil.jpg", false}, {"a/b.jpg", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(TZipMaster::IsSafeEntryName(QString::fromUtf8(name)), safe) << name;
    // Only the file-name part of a path is ever stored.
    EXPECT_EQ(TZipMaster::EntryName(QStringLiteral("/x/y/../z.jpg")), "z.jpg");
}

TEST_F(ZipMasterTest, AFileWhoseNameHoldsABackslashIsRefusedBeforeAnythingIsWritten) {
    // A valid name on Linux that another system unpacks one folder up.
    zip.FSpecArgs = {file(QStringLiteral("show.bld"), "show"), file(QStringLiteral("..\\evil.jpg"), "evil")};
    zip.ZipFileName = path(QStringLiteral("out.zip"));
    int messages = 0;
    zip.OnMessage = [&](int code, const QString&) { messages += code != 0; };
    EXPECT_FALSE(zip.Add());
    EXPECT_NE(zip.ErrCode, 0);
    EXPECT_TRUE(zip.Message.contains(QStringLiteral("..\\evil.jpg"))) << zip.Message.toStdString();
    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(QFileInfo::exists(zip.ZipFileName));
}

TEST_F(ZipMasterTest, TwoFilesOfOneNameAreRefusedNamingBoth) {
    const QString first = file(QStringLiteral("a/pic.jpg"), "first");
    const QString second = file(QStringLiteral("b/PIC.jpg"), "second");
    zip.ZipFileName = file(QStringLiteral("out.zip"), "the archive of an earlier export");
    zip.FSpecArgs = {file(QStringLiteral("show.bld"), "show"), first, second};
    EXPECT_FALSE(zip.Add());
    EXPECT_TRUE(zip.Message.contains(first) && zip.Message.contains(second)) << zip.Message.toStdString();
    EXPECT_EQ(lvtest::readFile(zip.ZipFileName), "the archive of an earlier export");
}

TEST_F(ZipMasterTest, AMissingFileOrAFolderAsTargetLeavesNothingBehind) {
    zip.ZipFileName = file(QStringLiteral("out/out.zip"), "older");
    zip.FSpecArgs = {file(QStringLiteral("show.bld"), "show"), path(QStringLiteral("gone.jpg"))};
    EXPECT_FALSE(zip.Add());
    EXPECT_TRUE(zip.Message.contains(QStringLiteral("gone.jpg"))) << zip.Message.toStdString();
    EXPECT_EQ(lvtest::readFile(zip.ZipFileName), "older");

    QDir().mkpath(path(QStringLiteral("out/folder.zip")));
    zip.ZipFileName = path(QStringLiteral("out/folder.zip"));
    zip.FSpecArgs = {path(QStringLiteral("show.bld"))};
    EXPECT_FALSE(zip.Add());
    EXPECT_TRUE(QFileInfo(zip.ZipFileName).isDir());
    EXPECT_EQ(namesIn(QStringLiteral("out")), QStringList{"out.zip"});
}

TEST_F(ZipMasterTest, AWriteThatFailsLeavesTheOlderArchiveAndNoTemporaryFile) {
    for (const bool intermediate : {false, true}) {
        SCOPED_TRACE(intermediate ? "intermediate" : "final");
        zip.ZipFileName = file(QStringLiteral("out/out.zip"), "older");
        zip.FSpecArgs = {file(QStringLiteral("big.bin"), randomBytes(400000, 7))};
        zip.Intermediate = intermediate;
        bool added = true;
        {
            const TFileSizeLimit limit(100000);
            added = zip.Add();
        }
        EXPECT_FALSE(added);
        EXPECT_FALSE(zip.Message.isEmpty());
        EXPECT_EQ(lvtest::readFile(zip.ZipFileName), "older");
        EXPECT_EQ(namesIn(QStringLiteral("out")), QStringList{"out.zip"});
    }
}

// A file that becomes a named pipe after the list was made (a picture replaced while the
// archive is built) is checked as it is opened: the archive fails naming it instead of waiting
// forever for a writer, and nothing is left at the target; with one thread and with workers
// reading ahead. Should the open block after all, a watchdog opens the pipe's other end after a
// while, so that the test fails instead of hanging.
TEST_F(ZipMasterTest, AFileReplacedByANamedPipeWhileTheArchiveIsBuiltFailsItNamingTheFile) {
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        const QString first = file(QStringLiteral("p/first.jpg"), randomBytes(50000, 8));
        const QString second = file(QStringLiteral("p/second.jpg"), randomBytes(50000, 9));
        zip.FSpecArgs = {first, second};
        zip.Threads = threads;
        zip.ZipFileName = path(QStringLiteral("out/show.zip"));
        QDir().mkpath(path(QStringLiteral("out")));
        // Listed; nothing read yet.
        zip.OnProgress = [&](TZipProgress kind, std::int64_t, const QString&) {
            if (kind == TZipProgress::TotalSizeToProcess) {
                QFile::remove(second);
                ASSERT_EQ(::mkfifo(QFile::encodeName(second).constData(), 0600), 0);
            }
        };
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; }))
                return;
            const int fd = ::open(QFile::encodeName(second).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
        const bool added = zip.Add();
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        watchdog.join();

        EXPECT_FALSE(added);
        EXPECT_TRUE(zip.Message.contains(second) && zip.Message.contains(QStringLiteral("named pipe")))
            << zip.Message.toStdString();
        EXPECT_TRUE(namesIn(QStringLiteral("out")).isEmpty())
            << namesIn(QStringLiteral("out")).join(',').toStdString();
        QFile::remove(second);
    }
}

// A file whose size changes after the list was made (a picture emptied, cut short or written
// anew while the export runs) fails the archive naming it, instead of being archived with the
// bytes it happens to have then; nothing is left at the target. Stored and deflated kinds, with
// one thread and with workers; with one thread also a file cut short after it was opened.
TEST_F(ZipMasterTest, AFileThatChangesSizeWhileTheArchiveIsBuiltFailsItNamingTheFile) {
    struct Case {
        const char* name;
        qint64 newSize;
        TZipProgress when; // the event at which it changes
        int threads;
    };
    const Case cases[] = {
        {"emptied", 0, TZipProgress::TotalSizeToProcess, 1},
        {"emptied", 0, TZipProgress::TotalSizeToProcess, 0},
        {"cut short", 20000, TZipProgress::TotalSizeToProcess, 1},
        {"cut short", 20000, TZipProgress::TotalSizeToProcess, 0},
        {"grown", 90000, TZipProgress::TotalSizeToProcess, 1},
        {"grown", 90000, TZipProgress::TotalSizeToProcess, 0},
        {"cut short as it is read", 20000, TZipProgress::NewFile, 1},
    };
    QDir().mkpath(path(QStringLiteral("out")));
    for (const char* kind : {"jpg", "png"})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", ." << kind << ", " << c.threads << " workers");
            const QString show = file(QStringLiteral("w/show.bld"), QByteArray(3000, 's'));
            const QString picture = file(QStringLiteral("p/picture.") + kind, randomBytes(60000, 12));
            zip.FSpecArgs = {show, picture, file(QStringLiteral("p/later.jpg"), randomBytes(30000, 13))};
            zip.Threads = c.threads;
            zip.ZipFileName = path(QStringLiteral("out/show.zip"));
            zip.OnProgress = [&](TZipProgress event, std::int64_t, const QString& name) {
                if (event == c.when && (event != TZipProgress::NewFile || name == picture)) {
                    ASSERT_TRUE(QFile::resize(picture, c.newSize));
                }
            };
            EXPECT_FALSE(zip.Add());
            EXPECT_NE(zip.ErrCode, 0);
            EXPECT_TRUE(zip.Message.contains(picture) && zip.Message.contains(QStringLiteral("changed")))
                << zip.Message.toStdString();
            EXPECT_TRUE(namesIn(QStringLiteral("out")).isEmpty())
                << namesIn(QStringLiteral("out")).join(',').toStdString();
        }
}

// An entry read from another file (a show's file archived where it lies under the name its
// gathered show gives it) is named as listed, stored or deflated by that name, and holds the
// other file's bytes; a missing or changing file is told by its own name. With one thread and
// with workers.
TEST_F(ZipMasterTest, AnEntryReadFromAnotherFileIsNamedAsListedAndHoldsThatFilesBytes) {
    const QString show = file(QStringLiteral("w/show.bld"), QByteArray(3000, 's'));
    const QString photo = file(QStringLiteral("one/pic.jpg"), noiseJpeg(320, 240, 21));
    const QString drawing = file(QStringLiteral("two/drawing"), randomBytes(40000, 22));
    const QString numbered = path(QStringLiteral("w/pic(1).jpg")); // neither exists
    const QString stored = path(QStringLiteral("w/Pic.png"));
    QDir().mkpath(path(QStringLiteral("out")));
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        zip.Threads = threads;
        zip.FSpecArgs = {show, numbered, stored};
        zip.ReadFrom = {{numbered, photo}, {stored, drawing}};
        zip.ZipFileName = path(QStringLiteral("out/show.zip"));
        zip.OnProgress = {};
        ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
        const QList<TEntryFacts> facts = entryFacts(zip.ZipFileName);
        ASSERT_EQ(facts.size(), 3);
        EXPECT_EQ(facts[1].Name, "pic(1).jpg");
        EXPECT_EQ(facts[1].Method, "deflated");
        EXPECT_EQ(facts[2].Name, "Pic.png");
        EXPECT_EQ(facts[2].Method, "none (stored)");
        const QString unpacked = path(QStringLiteral("unpacked%1").arg(threads));
        ASSERT_EQ(runProgram(QStringLiteral("unzip"),
                             {QStringLiteral("-q"), zip.ZipFileName, QStringLiteral("-d"), unpacked})
                      .ExitCode,
                  0);
        EXPECT_EQ(lvtest::readFile(unpacked + QStringLiteral("/pic(1).jpg")), lvtest::readFile(photo));
        EXPECT_EQ(lvtest::readFile(unpacked + QStringLiteral("/Pic.png")), lvtest::readFile(drawing));

        // The file read is the one named when it changes.
        zip.OnProgress = [&](TZipProgress event, std::int64_t, const QString&) {
            if (event == TZipProgress::TotalSizeToProcess) {
                ASSERT_TRUE(QFile::resize(photo, 100));
            }
        };
        const QByteArray bytes = lvtest::readFile(photo);
        EXPECT_FALSE(zip.Add());
        EXPECT_TRUE(zip.Message.contains(photo) && zip.Message.contains(QStringLiteral("changed")))
            << zip.Message.toStdString();
        lvtest::writeFile(photo, bytes);
    }
    zip.OnProgress = {};
    zip.ReadFrom = {{numbered, path(QStringLiteral("one/gone.jpg"))}};
    EXPECT_FALSE(zip.Add());
    EXPECT_TRUE(zip.Message.contains(path(QStringLiteral("one/gone.jpg")))) << zip.Message.toStdString();
    EXPECT_EQ(namesIn(QStringLiteral("out")), QStringList{"show.zip"}) << "the first archive, as it was";
}

// Stopping leaves nothing at the target, whichever step the component is on.
TEST_F(ZipMasterTest, CancellingLeavesNothingAtTheTarget) {
    zip.FSpecArgs = {file(QStringLiteral("a.bin"), randomBytes(300000, 10)),
                     file(QStringLiteral("b.bin"), randomBytes(300000, 11))};
    zip.ZipFileName = path(QStringLiteral("work/show.zip"));
    QDir().mkpath(path(QStringLiteral("work")));
    QDir().mkpath(path(QStringLiteral("out")));
    ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    const QString stub = QDir(AppFolder()).filePath(QStringLiteral("zipsfx.bin"));

    // Asked after some of the work: a few blocks in.
    int asked = 0;
    zip.Cancelled = [&asked] { return ++asked > 3; };
    const std::function<bool()> steps[] = {
        [&] { return zip.Add(); },
        [&] { return zip.ConvertSFX(stub, path(QStringLiteral("out/show.exe"))); },
        [&] { return zip.WriteSpan(path(QStringLiteral("out/show.zip")), 65536 * 2, 0); },
    };
    QByteArray archive = lvtest::readFile(zip.ZipFileName);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        asked = 0;
        if (i == 0)
            zip.ZipFileName = path(QStringLiteral("out/new.zip"));
        else
            zip.ZipFileName = path(QStringLiteral("work/show.zip"));
        EXPECT_FALSE(steps[i]());
        EXPECT_TRUE(zip.Message.contains(QStringLiteral("stopped"))) << zip.Message.toStdString();
        EXPECT_TRUE(namesIn(QStringLiteral("out")).isEmpty())
            << namesIn(QStringLiteral("out")).join(',').toStdString();
    }
    EXPECT_EQ(lvtest::readFile(path(QStringLiteral("work/show.zip"))), archive);
}

TEST_F(ZipMasterTest, TheSelfExtractorUnpacksTheShowAndUnzipFindsNoExtraBytes) {
    const QString stub = QDir(AppFolder()).filePath(QStringLiteral("zipsfx.bin"));
    ASSERT_TRUE(QFileInfo(stub).isFile()) << "the build copies unzipsfx beside the programs";
    const QByteArray show = QByteArray(7000, 'b'), picture = noiseJpeg(80, 60, 8);
    zip.FSpecArgs = {file(QStringLiteral("w/My Trip.bld"), show), file(QStringLiteral("p/pic.jpg"), picture)};
    zip.ZipFileName = path(QStringLiteral("out/My Trip.zip"));
    QDir().mkpath(path(QStringLiteral("out")));
    ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    const QString program = path(QStringLiteral("out/My Trip.exe"));
    ASSERT_TRUE(zip.ConvertSFX(stub, program)) << zip.Message.toStdString();
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(lvtest::readFile(program).left(200), lvtest::readFile(stub).left(200));

    const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), program});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
    EXPECT_FALSE(test.Output.contains(QStringLiteral("extra bytes"))) << test.Output.toStdString();

    QDir().mkpath(path(QStringLiteral("unpacked")));
    const TProgramRun unpack = runProgram(program, {}, path(QStringLiteral("unpacked")));
    EXPECT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();
    EXPECT_EQ(lvtest::readFile(path(QStringLiteral("unpacked/My Trip.bld"))), show);
    EXPECT_EQ(lvtest::readFile(path(QStringLiteral("unpacked/pic.jpg"))), picture);
}

// A self-extractor written in one pass (the stub, then the archive with offsets counting from the
// file's start) is the one made from the finished archive afterwards, byte for byte, with one
// thread and with workers; unzip finds no extra bytes. A stub that cannot be read fails it and
// leaves nothing.
TEST_F(ZipMasterTest, ASelfExtractorWrittenInOnePassIsTheOneMadeFromTheFinishedArchive) {
    const QString stub = QDir(AppFolder()).filePath(QStringLiteral("zipsfx.bin"));
    ASSERT_TRUE(QFileInfo(stub).isFile()) << "the build copies unzipsfx beside the programs";
    zip.FSpecArgs = {file(QStringLiteral("w/My Trip.bld"), QByteArray(20000, 'b')),
                     file(QStringLiteral("p/a.jpg"), noiseJpeg(320, 240, 51)),
                     file(QStringLiteral("p/b.png"), randomBytes(5000, 52)),
                     file(QStringLiteral("p/song.wav"), QByteArray(70000, 's'))};
    QDir().mkpath(path(QStringLiteral("out")));
    zip.Threads = 1;
    zip.ZipFileName = path(QStringLiteral("out/archive.zip"));
    ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    const QString twoPasses = path(QStringLiteral("out/two passes"));
    ASSERT_TRUE(zip.ConvertSFX(stub, twoPasses)) << zip.Message.toStdString();
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        zip.Threads = threads;
        zip.SelfExtractorStub = stub;
        zip.ZipFileName = path(QStringLiteral("out/one pass"));
        QFile::remove(zip.ZipFileName);
        ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
        const QByteArray onePass = lvtest::readFile(zip.ZipFileName);
        const QByteArray expected = lvtest::readFile(twoPasses);
        ASSERT_EQ(onePass.size(), expected.size());
        const auto differ = std::mismatch(onePass.begin(), onePass.end(), expected.begin());
        EXPECT_TRUE(differ.first == onePass.end())
            << "they differ from byte " << (differ.first - onePass.begin());
        EXPECT_TRUE(QFileInfo(zip.ZipFileName).isExecutable());
        const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), zip.ZipFileName});
        EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
        EXPECT_FALSE(test.Output.contains(QStringLiteral("extra bytes"))) << test.Output.toStdString();
    }
    zip.SelfExtractorStub = path(QStringLiteral("bin/gone"));
    zip.ZipFileName = path(QStringLiteral("out/failed"));
    EXPECT_FALSE(zip.Add());
    EXPECT_TRUE(zip.Message.contains(QStringLiteral("bin/gone"))) << zip.Message.toStdString();
    EXPECT_EQ(namesIn(QStringLiteral("out")), (QStringList{"archive.zip", "one pass", "two passes"}));
}

// A stored archive of a few random files large enough to cross several small parts.
class SplitArchive : public ZipMasterTest {
protected:
    void SetUp() override {
        QDir().mkpath(path(QStringLiteral("out")));
        for (int i = 0; i < 4; ++i) {
            contents << randomBytes(5000 + 3000 * i, 20 + i);
            zip.FSpecArgs << file(QStringLiteral("in/file%1.png").arg(i), contents.last());
        }
        zip.ZipFileName = path(QStringLiteral("work/whole.zip"));
        QDir().mkpath(path(QStringLiteral("work")));
        ASSERT_TRUE(zip.Add()) << zip.Message.toStdString();
    }

    QList<QByteArray> contents;
};

TEST_F(SplitArchive, PartsJoinIntoAnArchiveThatTestsClean) {
    struct Case {
        std::int64_t part, first;
    };
    for (const Case c : {Case{4096, 4096}, Case{4096, 1000}, Case{10000, 7000}, Case{3000, 2999}}) {
        SCOPED_TRACE(testing::Message() << "parts of " << c.part << ", the first " << c.first);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        const QString target = path(QStringLiteral("out/split.zip"));
        QString error;
        ASSERT_TRUE(WriteSplitArchive(zip.ZipFileName, target, c.part, c.first, error))
            << error.toStdString();

        const QStringList names = namesIn(QStringLiteral("out"));
        const int parts = static_cast<int>(names.size());
        ASSERT_GT(parts, 2);
        for (int i = 0; i < parts; ++i) {
            const QString name = SplitPartName(target, i, parts);
            EXPECT_EQ(QFileInfo(name).fileName(),
                      i == parts - 1 ? QStringLiteral("split.zip")
                                     : QStringLiteral("split.z%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            EXPECT_LE(QFileInfo(name).size(), i == 0 ? c.first : c.part) << name.toStdString();
        }
        EXPECT_TRUE(lvtest::readFile(SplitPartName(target, 0, parts)).startsWith("PK\x07\x08"));

        const QString joined = path(QStringLiteral("out/joined.zip"));
        const TProgramRun join = runProgram(QStringLiteral("zip"), {QStringLiteral("-s"), QStringLiteral("0"),
                                                                    target, QStringLiteral("--out"), joined});
        ASSERT_EQ(join.ExitCode, 0) << join.Output.toStdString();
        const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), joined});
        EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
        QDir().mkpath(path(QStringLiteral("out/x")));
        ASSERT_EQ(
            runProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), joined}, path(QStringLiteral("out/x")))
                .ExitCode,
            0);
        for (int i = 0; i < contents.size(); ++i)
            EXPECT_EQ(lvtest::readFile(path(QStringLiteral("out/x/file%1.png").arg(i))), contents[i]) << i;
    }
}

TEST_F(SplitArchive, AnArchiveThatFitsTheFirstPartIsWrittenWhole) {
    const QString target = path(QStringLiteral("out/whole.zip"));
    ASSERT_TRUE(zip.WriteSpan(target, kDisketteBytes, 0)) << zip.Message.toStdString();
    EXPECT_EQ(lvtest::readFile(target), lvtest::readFile(zip.ZipFileName));
    EXPECT_EQ(namesIn(QStringLiteral("out")), QStringList{"whole.zip"});
}

TEST_F(SplitArchive, LeavingMoreThanTheFirstDisketteHoldsIsRefused) {
    EXPECT_FALSE(zip.WriteSpan(path(QStringLiteral("out/split.zip")), kDisketteBytes, 9999999));
    EXPECT_TRUE(zip.Message.contains(QStringLiteral("9999999"))) << zip.Message.toStdString();
    EXPECT_TRUE(namesIn(QStringLiteral("out")).isEmpty());
}

TEST_F(SplitArchive, DamagedArchivesAreRefusedAndNothingIsWritten) {
    const QByteArray whole = lvtest::readFile(zip.ZipFileName);
    QByteArray directoryOutside = whole;
    // The end record's directory offset (16 bytes into the last 22) pointed past the file.
    directoryOutside[directoryOutside.size() - 22 + 16 + 3] = '\x7f';
    QByteArray headerDamaged = whole;
    headerDamaged[0] = 'X';
    struct Case {
        const char* name;
        QByteArray bytes;
        bool stubRefuses; // the self-extractor reads the directory only, not the entries
    };
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"not an archive", randomBytes(5000, 9), true},
        {"cut short", whole.left(whole.size() - 10), true},
        {"directory outside", directoryOutside, true},
        {"local header damaged", headerDamaged, false},
    };
    const QString stub = QDir(AppFolder()).filePath(QStringLiteral("zipsfx.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = file(QStringLiteral("bad/archive.zip"), c.bytes);
        QString error;
        EXPECT_FALSE(WriteSplitArchive(archive, path(QStringLiteral("out/split.zip")), 3000, 3000, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(namesIn(QStringLiteral("out")).isEmpty())
            << namesIn(QStringLiteral("out")).join(',').toStdString();
        if (c.stubRefuses) {
            error.clear();
            EXPECT_FALSE(WriteSelfExtractor(stub, archive, path(QStringLiteral("out/program")), error));
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(namesIn(QStringLiteral("out")).isEmpty());
        }
    }
}

} // namespace
