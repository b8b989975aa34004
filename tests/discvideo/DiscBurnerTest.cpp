// The data-disc layer on a file drive, for real: the image is read back with isoinfo (Joliet and
// Rock Ridge names, letter case, the execute bit, the volume's ids) and its files extracted and
// compared with the folder; test burns write nothing; a shorter image over a longer one ends
// where it ends.

#include "discvideo/DiscBurner.h"

#include "discvideo/BurnLibraries.h"

#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdint.h> // before libburn's header, which needs the fixed-width types

#include <libburn/libburn.h>

namespace {

struct TIsoInfo {
    int exitCode = -1;
    QByteArray out;
};

TIsoInfo isoinfo(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("isoinfo"), args);
    TIsoInfo result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

// The ids of the Joliet volume descriptor (the first supplementary one, "CD001" version 1), which
// keep the label's letter case and blanks; the primary descriptor holds them in capitals.
struct TJolietIds {
    QString Volume, Publisher, Application;
};

TJolietIds jolietIds(const QString& image) {
    const QByteArray bytes = lvtest::readFile(image);
    const auto text = [](const QByteArray& field) {
        QString value;
        for (qsizetype i = 0; i + 1 < field.size(); i += 2)
            value.append(QChar(char16_t((uchar(field[i]) << 8) | uchar(field[i + 1]))));
        return value.trimmed();
    };
    for (qsizetype sector = 16; (sector + 1) * 2048 <= bytes.size(); ++sector) {
        const QByteArray descriptor = bytes.mid(sector * 2048, 2048);
        if (descriptor[0] == char(255))
            break;
        if (descriptor[0] == 2 && descriptor.mid(1, 5) == "CD001")
            return {text(descriptor.mid(40, 32)), text(descriptor.mid(318, 128)),
                    text(descriptor.mid(574, 128))};
    }
    return {};
}

// The date the image was made, from its primary volume descriptor (the directory records carry
// it too): two images of one folder are equal only when made in the same second.
QByteArray madeAt(const QByteArray& image) {
    return image.mid(16 * 2048 + 813, 17);
}

// The image with the file serial numbers of its Rock Ridge entries (PX, 44 bytes, the number in
// the last 8) set to 0. The burning library numbers folders in an order of its own that changes
// from one image to the next; files keep theirs (hard links share one).
QByteArray withoutSerialNumbers(QByteArray image) {
    const QByteArray entry("PX\x2c\x01", 4);
    for (qsizetype at = image.indexOf(entry); at >= 0 && at + 44 <= image.size();
         at = image.indexOf(entry, at + 44))
        image.replace(at + 36, 8, QByteArray(8, '\0'));
    return image;
}

// Whether this process has a file open in folder that has no name there (its link says
// "#<inode> (deleted)").
bool writesInto(const QString& folder) {
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        char target[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        const QString text = QFile::decodeName(QByteArray(target, std::max<ssize_t>(length, 0)));
        if (text.startsWith(folder + QStringLiteral("/#")) && text.endsWith(QLatin1String(" (deleted)")))
            return true;
    }
    return false;
}

// The threads this process runs.
int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Threads that start and stop all the time, as the player's and the video generator's do while a
// disc is burned, until Stop.
class TThreadChurn {
public:
    TThreadChurn()
        : thread_([this] {
              std::atomic<int> work{0};
              while (!stop_.load()) {
                  std::thread brief([&work] { work.fetch_add(1); });
                  brief.join();
              }
          }) {}
    ~TThreadChurn() { Stop(); }
    void Stop() {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Sleeps until the clock has gone on to its next second.
void sleepToNextSecond() {
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Every name in folder, hidden ones included, sorted.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A named pipe and a thread keeping everything written into it. A file drive naming a pipe is
// written by the burning library itself, as an optical drive is.
class TPipeReader {
public:
    explicit TPipeReader(QString path) : path_(std::move(path)) {
        ok_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
        if (ok_)
            thread_ = std::thread([this] { run(); });
    }
    ~TPipeReader() { Stop(); }

    bool Ok() const { return ok_; }

    // Ends the reading and gives what came.
    QByteArray Stop() {
        if (thread_.joinable()) {
            stop_.store(true);
            // A reader still waiting for a writer gets one that closes at once.
            const int unblock = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0)
                ::close(unblock);
            thread_.join();
        }
        return bytes_;
    }

private:
    void run() {
        while (!stop_.load()) {
            const int descriptor = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
            if (descriptor < 0)
                return;
            char buffer[1 << 16];
            ssize_t got = 0;
            while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0)
                bytes_.append(buffer, got);
            ::close(descriptor);
        }
    }

    QString path_;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    QByteArray bytes_; // the thread's until it ended
    std::thread thread_;
};

// The folder a compilation disc is made of, with names in mixed case, an executable player, a
// hidden top-level file that stays off the disc and a folder two levels deep.
class DiscBurner : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("staging"));
        files = {
            {"playlist.lst", "*Y\r\nY\\trip\\trip.bld\r\n"},
            {"autorun.inf", "[autorun]\r\nOPEN=lmvlpp \"\\playlist.lst\"\r\nICON=lmvlpp\r\n"},
            {"lmvlpp", "#!/bin/sh\necho player\n"},
            {"trip/trip.bld", QByteArray(5000, 'b')},
            {"trip/Beach Day.JPG", QByteArray(70000, 'j')},
            {"Party/Music/Song.mp3", QByteArray(3000, 'm')},
        };
        for (const auto& [name, content] : files)
            lvtest::writeFile(folder + QLatin1Char('/') + QLatin1String(name), content);
        lvtest::writeFile(folder + QStringLiteral("/.work"), "kept off the disc");
        // The player 0755, the play list 0644, whatever the umask.
        ::chmod(QFile::encodeName(folder + QStringLiteral("/lmvlpp")).constData(), 0755);
        ::chmod(QFile::encodeName(folder + QStringLiteral("/playlist.lst")).constData(), 0644);
    }

    // Writes folder onto the drive at address; false with failure set when any step fails.
    bool burn(const QString& address, bool simulate, TBurnFailure& failure,
              const QString& label = "HOLIDAY") {
        const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(address);
        return prepare(*burner, failure, label) && write(*burner, simulate, failure);
    }

    // Starts the burner on its one file drive and lays out the image of folder.
    bool prepare(TDiscBurner& burner, TBurnFailure& failure, const QString& label = "HOLIDAY") {
        TDiscInformation disc;
        return ready(burner, disc, failure) && burner.CreateTree(folder, failure) &&
               build(burner, disc, failure, label);
    }

    // Starts the burner on its one file drive and takes the drive, which holds a blank disc.
    bool ready(TDiscBurner& burner, TDiscInformation& disc, TBurnFailure& failure) {
        if (!burner.Start(failure))
            return false;
        const std::vector<TDiscDriveInfo> drives = burner.ScanDrives(failure);
        if (drives.size() != 1)
            return false;
        EXPECT_TRUE(drives[0].IsFile);
        EXPECT_TRUE(drives[0].WritesCdR && drives[0].WritesTestMode);
        if (!burner.Grab(drives[0].Address, failure) || !burner.ReadDisc(disc, failure))
            return false;
        EXPECT_EQ(disc.Status, TDiscStatus::Blank);
        return true;
    }

    // Lays out the image of the tree made last, for disc.
    bool build(TDiscBurner& burner, const TDiscInformation& disc, TBurnFailure& failure,
               const QString& label = "HOLIDAY") {
        return burner.BuildImage(disc.NextWritable, label, QStringLiteral("Greyfennel Software"),
                                 QStringLiteral("Lumenvale"), failure);
    }

    // Writes the image laid out last and waits for the end, keeping what each poll reported.
    // start: false for a write started already.
    bool write(TDiscBurner& burner, bool simulate, TBurnFailure& failure,
               std::vector<TBurnProgress>* polls = nullptr, bool start = true) {
        if (start && !burner.StartWrite(TWriteMode::SessionAtOnce, simulate, failure))
            return false;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const TBurnProgress progress = burner.Poll();
            if (polls)
                polls->push_back(progress);
            if (!progress.Busy || clock.elapsed() > 60000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(polls ? 1 : 10));
        }
        const bool good = burner.EndOperation(failure);
        burner.DestroyTree();
        return good;
    }

    QTemporaryDir root;
    QString folder;
    std::vector<std::pair<const char*, QByteArray>> files;
};

TEST_F(DiscBurner, TheImageKeepsNamesCaseAndModesAndItsFilesEqualTheFolder) {
    const QString image = root.filePath(QStringLiteral("disc.iso"));
    TBurnFailure failure;
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + image, false, failure)) << failure.Text.toStdString();

    // Names as readers show them, in their letter case: the Joliet tree, which isoinfo prefers
    // when asked for both.
    const TIsoInfo listing = isoinfo({"-l", "-J", "-R", "-i", image});
    ASSERT_EQ(listing.exitCode, 0);
    const QString text = QString::fromUtf8(listing.out);
    for (const char* expected :
         {"Directory listing of /trip/", "Directory listing of /Party/Music/", " playlist.lst",
          " autorun.inf", " lmvlpp", " trip.bld", " Beach Day.JPG", " Song.mp3"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(".work"))) << text.toStdString();
    // The Joliet tree carries no modes; the Rock Ridge tree carries them and the same letter
    // case. Each line starts with the mode: the player executable by everyone, the play list
    // not executable.
    const QString rockRidge = QString::fromUtf8(isoinfo({"-l", "-R", "-i", image}).out);
    const QStringList lines = rockRidge.split(QLatin1Char('\n'));
    const struct {
        const char* name;
        const char* mode;
    } modes[] = {{"lmvlpp", "-rwxr-xr-x"},
                 {"playlist.lst", "-rw-r--r--"},
                 {"Beach Day.JPG", "-rw-"},
                 {"trip.bld", "-rw-"},
                 {"Party", "drwx"}};
    for (const auto& [name, mode] : modes) {
        SCOPED_TRACE(name);
        const QStringList line = lines.filter(
            QRegularExpression(QLatin1Char(' ') + QRegularExpression::escape(QLatin1String(name)) + "\\s*$"));
        ASSERT_EQ(line.size(), 1) << rockRidge.toStdString();
        EXPECT_TRUE(line[0].trimmed().startsWith(QLatin1String(mode))) << line[0].toStdString();
    }

    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const TIsoInfo extracted = isoinfo({"-R", "-i", image, "-x", QLatin1Char('/') + QLatin1String(name)});
        EXPECT_EQ(extracted.exitCode, 0);
        EXPECT_EQ(extracted.out, content);
    }

    const TIsoInfo header = isoinfo({"-d", "-i", image});
    const QString volume = QString::fromUtf8(header.out);
    EXPECT_TRUE(volume.contains(QLatin1String("Volume id: HOLIDAY"))) << volume.toStdString();
    EXPECT_TRUE(volume.contains(QLatin1String("Publisher id: GREYFENNEL SOFTWARE"))) << volume.toStdString();
    EXPECT_TRUE(volume.contains(QLatin1String("Application id: LUMENVALE"))) << volume.toStdString();
    EXPECT_TRUE(volume.contains(QLatin1String("Joliet"))) << volume.toStdString();
    EXPECT_TRUE(volume.contains(QLatin1String("Rock Ridge"))) << volume.toStdString();
}

TEST_F(DiscBurner, TheJolietDescriptorKeepsTheLabelAndIdsAsGiven) {
    const QString image = root.filePath(QStringLiteral("disc.iso"));
    TBurnFailure failure;
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + image, false, failure, QStringLiteral("Été à Nice 2026")))
        << failure.Text.toStdString();
    const TJolietIds ids = jolietIds(image);
    EXPECT_EQ(ids.Volume, QStringLiteral("Été à Nice 2026"));
    EXPECT_EQ(ids.Publisher, QStringLiteral("Greyfennel Software"));
    EXPECT_EQ(ids.Application, QStringLiteral("Lumenvale"));
}

TEST_F(DiscBurner, ATestBurnWritesNothing) {
    const QString fresh = root.filePath(QStringLiteral("fresh.iso"));
    const QString old = lvtest::writeFile(root.filePath(QStringLiteral("old.iso")), QByteArray(4096, 'o'));
    TBurnFailure failure;
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + fresh, true, failure)) << failure.Text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + old, true, failure)) << failure.Text.toStdString();
    EXPECT_EQ(lvtest::readFile(old), QByteArray(4096, 'o'));
}

TEST_F(DiscBurner, AnImageWrittenOverALongerOneEndsWithItsOwnSize) {
    const QString image =
        lvtest::writeFile(root.filePath(QStringLiteral("disc.iso")), QByteArray(4 << 20, 'z'));
    TBurnFailure failure;
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + image, false, failure)) << failure.Text.toStdString();
    const qint64 size = QFileInfo(image).size();
    EXPECT_LT(size, 4 << 20);
    EXPECT_EQ(size % 2048, 0);
    EXPECT_EQ(isoinfo({"-l", "-R", "-i", image}).exitCode, 0);
}

TEST_F(DiscBurner, AFolderThatIsNotThereIsRefusedBeforeAnythingIsWritten) {
    const std::unique_ptr<TDiscBurner> burner =
        MakeLibDiscBurner(QStringLiteral("stdio:") + root.filePath(QStringLiteral("disc.iso")));
    TBurnFailure failure;
    ASSERT_TRUE(burner->Start(failure));
    ASSERT_EQ(burner->ScanDrives(failure).size(), 1u);
    EXPECT_FALSE(burner->CreateTree(root.filePath(QStringLiteral("missing")), failure));
    EXPECT_TRUE(failure.Text.contains(QLatin1String("does not exist"))) << failure.Text.toStdString();
    EXPECT_FALSE(burner->BuildImage(0, "X", "", "", failure));
    EXPECT_FALSE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("disc.iso"))));
}

TEST_F(DiscBurner, TwoBurnersShareTheLibrary) {
    // One burner shut down must not take the library from another that is still working.
    const std::unique_ptr<TDiscBurner> first =
        MakeLibDiscBurner(QStringLiteral("stdio:") + root.filePath(QStringLiteral("a.iso")));
    TBurnFailure failure;
    ASSERT_TRUE(first->Start(failure));
    {
        const std::unique_ptr<TDiscBurner> second =
            MakeLibDiscBurner(QStringLiteral("stdio:") + root.filePath(QStringLiteral("b.iso")));
        ASSERT_TRUE(second->Start(failure));
        second->Shutdown();
    }
    EXPECT_TRUE(burn(QStringLiteral("stdio:") + root.filePath(QStringLiteral("c.iso")), false, failure))
        << failure.Text.toStdString();
    first->Shutdown();
}

// A file drive naming a plain file is written around the burning library; the image must be the
// one the library writes, byte for byte. A pipe takes the library's way. Both images are laid
// out in the same second (they carry its date), over files of several shapes: a hard link (one
// copy of the content), a symbolic link, an empty file, one of exactly one block, and one larger
// than the pieces files are read in. Their trees are made in different seconds: only the date of
// the layout may reach an image, never the moment its tree was made.
TEST_F(DiscBurner, AnImageFileHoldsTheBytesTheLibraryWrites) {
    lvtest::writeFile(folder + QStringLiteral("/Clips/big.bin"), QByteArray((3 << 20) + 5, 'c'));
    lvtest::writeFile(folder + QStringLiteral("/Clips/block.bin"), QByteArray(2048, 'k'));
    lvtest::writeFile(folder + QStringLiteral("/Clips/empty"), QByteArray());
    ASSERT_EQ(::link(QFile::encodeName(folder + QStringLiteral("/Clips/big.bin")).constData(),
                     QFile::encodeName(folder + QStringLiteral("/trip/same.bin")).constData()),
              0);
    ASSERT_TRUE(QFile::link(QStringLiteral("trip.bld"), folder + QStringLiteral("/trip/link.bld")));
    // The image keeps each entry's last access; the first reading of the new files and folders
    // moves it. One burn before settles it for the two compared.
    TBurnFailure failure;
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + root.filePath(QStringLiteral("first.iso")), false, failure))
        << failure.Text.toStdString();

    const QString image = root.filePath(QStringLiteral("disc.iso"));
    QByteArray fromFile;
    QByteArray fromPipe;
    for (int attempt = 0; attempt < 3 && (fromFile.isEmpty() || madeAt(fromFile) != madeAt(fromPipe));
         ++attempt) {
        QFile::remove(image);
        QFile::remove(root.filePath(QStringLiteral("pipe")));
        TPipeReader pipe(root.filePath(QStringLiteral("pipe")));
        ASSERT_TRUE(pipe.Ok());
        const std::unique_ptr<TDiscBurner> toFile = MakeLibDiscBurner(QStringLiteral("stdio:") + image);
        const std::unique_ptr<TDiscBurner> toPipe =
            MakeLibDiscBurner(QStringLiteral("stdio:") + root.filePath(QStringLiteral("pipe")));
        TDiscInformation fileDisc;
        TDiscInformation pipeDisc;
        ASSERT_TRUE(ready(*toFile, fileDisc, failure) && ready(*toPipe, pipeDisc, failure))
            << failure.Text.toStdString();
        ASSERT_TRUE(toFile->CreateTree(folder, failure)) << failure.Text.toStdString();
        sleepToNextSecond();
        ASSERT_TRUE(toPipe->CreateTree(folder, failure)) << failure.Text.toStdString();
        ASSERT_TRUE(build(*toFile, fileDisc, failure) && build(*toPipe, pipeDisc, failure))
            << failure.Text.toStdString();
        ASSERT_EQ(toFile->ImageBytes(), toPipe->ImageBytes());
        ASSERT_TRUE(write(*toFile, false, failure)) << failure.Text.toStdString();
        ASSERT_TRUE(write(*toPipe, false, failure)) << failure.Text.toStdString();
        toPipe->Shutdown();
        fromFile = lvtest::readFile(image);
        fromPipe = pipe.Stop();
        ASSERT_EQ(fromFile.size(), toFile->ImageBytes());
    }
    ASSERT_EQ(madeAt(fromFile), madeAt(fromPipe));
    ASSERT_EQ(fromFile.size(), fromPipe.size());
    fromFile = withoutSerialNumbers(fromFile);
    fromPipe = withoutSerialNumbers(fromPipe);
    qsizetype first = 0;
    while (first < fromFile.size() && fromFile[first] == fromPipe[first])
        ++first;
    EXPECT_EQ(first, fromFile.size())
        << "the images differ from byte " << first << " (block " << first / 2048 << ") on";
    const struct {
        const char* name;
        QByteArray content;
    } extracts[] = {{"/trip/same.bin", QByteArray((3 << 20) + 5, 'c')},
                    {"/Clips/big.bin", QByteArray((3 << 20) + 5, 'c')},
                    {"/Clips/block.bin", QByteArray(2048, 'k')},
                    {"/Clips/empty", QByteArray()}};
    for (const auto& [name, content] : extracts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isoinfo({"-R", "-i", image, "-x", name}).out, content);
    }
}

// While the image goes into a file, each poll tells how much is written, never less than the
// last one; the file ends up as long as the image. A write asked to stop fails, and leaves no
// file where there was none.
TEST_F(DiscBurner, AWriteIntoAFileReportsItsProgressAndCanBeStopped) {
    // Holes read fast and take no room in the folder: 64 MB of image in a moment.
    const QString big = lvtest::writeFile(folder + QStringLiteral("/Clips/holes.bin"), QByteArray());
    ASSERT_TRUE(QFile::resize(big, 64 << 20));
    const QString image = root.filePath(QStringLiteral("disc.iso"));
    const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(QStringLiteral("stdio:") + image);
    TBurnFailure failure;
    ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
    const std::int64_t total = burner->ImageBytes();
    std::vector<TBurnProgress> polls;
    ASSERT_TRUE(write(*burner, false, failure, &polls)) << failure.Text.toStdString();
    EXPECT_EQ(QFileInfo(image).size(), total);
    ASSERT_GE(polls.size(), 2u);
    EXPECT_TRUE(polls.front().Busy && polls.front().Writing);
    EXPECT_FALSE(polls.back().Busy);
    std::int64_t last = 0;
    for (std::size_t i = 0; i + 1 < polls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(polls[i].Busy);
        EXPECT_EQ(polls[i].TotalBytes, total);
        EXPECT_GE(polls[i].DoneBytes, last);
        EXPECT_LE(polls[i].DoneBytes, total);
        EXPECT_EQ(polls[i].Tracks, 1);
        last = polls[i].DoneBytes;
    }

    ASSERT_TRUE(QFile::resize(big, 512 << 20));
    const QString stopped = root.filePath(QStringLiteral("stopped.iso"));
    const std::unique_ptr<TDiscBurner> second = MakeLibDiscBurner(QStringLiteral("stdio:") + stopped);
    ASSERT_TRUE(prepare(*second, failure)) << failure.Text.toStdString();
    ASSERT_TRUE(second->StartWrite(TWriteMode::SessionAtOnce, false, failure)) << failure.Text.toStdString();
    second->Cancel();
    QElapsedTimer clock;
    clock.start();
    while (second->Poll().Busy && clock.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(second->EndOperation(failure));
    EXPECT_FALSE(failure.Text.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(stopped));
}

// A disc too full for the image fails before anything is written (the system's error number
// comes with the failure): a new image file is not left behind, an old one keeps its bytes. The
// file size limit stands in for the full disc.
TEST_F(DiscBurner, ADiscTooFullForTheImageFailsBeforeWriting) {
    const QString old = lvtest::writeFile(root.filePath(QStringLiteral("old.iso")), QByteArray(4096, 'o'));
    struct Case {
        const char* name;
        QString image;
        QByteArray before; // empty: no file
    } cases[] = {
        {"a new image", root.filePath(QStringLiteral("new.iso")), QByteArray()},
        {"over an old image", old, QByteArray(4096, 'o')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(QStringLiteral("stdio:") + c.image);
        TBurnFailure failure;
        ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
        ASSERT_GT(burner->ImageBytes(), 64 * 1024);
        bool good = true;
        {
            const lvtest::TFileSizeLimit limit(64 * 1024);
            good = write(*burner, false, failure);
        }
        EXPECT_FALSE(good);
        EXPECT_EQ(failure.Code, TBurnCode::SystemCallFailed);
        EXPECT_EQ(failure.SystemError, EFBIG) << failure.Text.toStdString();
        if (c.before.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(c.image));
        else
            EXPECT_EQ(lvtest::readFile(c.image), c.before);
    }
}

// A device that takes no byte (/dev/full: the library writes a device itself) fails the burn
// with the system's reason, though the library's last word is a plain "Burn run failed".
TEST_F(DiscBurner, ADeviceThatTakesNoByteFailsWithTheSystemsReason) {
    struct stat full {};
    if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode))
        GTEST_SKIP() << "/dev/full is not a device here";
    TBurnFailure failure;
    EXPECT_FALSE(burn(QStringLiteral("stdio:/dev/full"), false, failure));
    EXPECT_EQ(failure.Code, TBurnCode::SystemCallFailed) << failure.Text.toStdString();
    EXPECT_EQ(failure.SystemError, ENOSPC) << failure.Text.toStdString();
    EXPECT_FALSE(failure.Text.contains(QLatin1String("Burn run failed"))) << failure.Text.toStdString();
}

// Makes the fixture's image large (holes read fast and take no room in the folder), so that a
// write into a file lasts long enough to be looked at while it runs.
void makeImageLarge(const QString& folder, qint64 bytes) {
    const QString big = lvtest::writeFile(folder + QStringLiteral("/Clips/holes.bin"), QByteArray());
    ASSERT_TRUE(QFile::resize(big, bytes));
}

// Polls burner until its write has put some bytes out and is not done; false when it ended first.
bool waitUntilWriting(TDiscBurner& burner) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const TBurnProgress progress = burner.Poll();
        if (!progress.Busy)
            return false;
        if (progress.DoneBytes > 0 && progress.DoneBytes < progress.TotalBytes)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// An image written over an older one goes into a file of its own beside it: until the write has
// ended, the old image keeps every byte (and a reader of it never sees the new image's header
// over the old one's data); then the new image takes its place, with the old one's permissions,
// and nothing else is left in the folder.
TEST_F(DiscBurner, AnImageReplacesTheOldOneOnlyWhenWhole) {
    makeImageLarge(folder, 256 << 20);
    const QByteArray old(64 << 10, 'o');
    const QString image = lvtest::writeFile(root.filePath(QStringLiteral("out/disc.iso")), old);
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0640), 0);
    const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(QStringLiteral("stdio:") + image);
    TBurnFailure failure;
    ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
    ASSERT_TRUE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure)) << failure.Text.toStdString();
    ASSERT_TRUE(waitUntilWriting(*burner)) << "the write ended before it could be looked at";
    EXPECT_TRUE(lvtest::readFile(image) == old) << "the old image changed while the new one was written";
    // The new image has no name yet (whatever ends the process, nothing of it stays), and lies
    // in the image's folder, where its room is taken.
    EXPECT_EQ(entriesOf(root.filePath(QStringLiteral("out"))), QStringList{"disc.iso"});
    EXPECT_TRUE(writesInto(root.filePath(QStringLiteral("out"))));
    EXPECT_TRUE(write(*burner, false, failure, nullptr, false)) << failure.Text.toStdString();
    EXPECT_EQ(QFileInfo(image).size(), burner->ImageBytes());
    EXPECT_EQ(isoinfo({"-R", "-i", image, "-x", "/trip/trip.bld"}).out, QByteArray(5000, 'b'));
    EXPECT_EQ(QFileInfo(image).permissions() & 0x0777, QFileDevice::Permissions(0x0640));
    EXPECT_EQ(entriesOf(root.filePath(QStringLiteral("out"))), QStringList{"disc.iso"});
}

// A write that is stopped or fails (the disc fills up) leaves the target as it was, whether an
// old image was there or none, and no file of its own in the folder.
TEST_F(DiscBurner, AWriteThatDoesNotEndWellLeavesTheFolderAsItWas) {
    makeImageLarge(folder, 256 << 20);
    const QByteArray old(64 << 10, 'o');
    struct Case {
        const char* name;
        bool oldImage;
        bool cancel; // else the disc is full
    } cases[] = {
        {"stopped, no old image", false, true},
        {"stopped, over an old image", true, true},
        {"disc full, over an old image", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = root.filePath(QStringLiteral("out-%1").arg(&c - cases));
        const QString image = out + QStringLiteral("/disc.iso");
        QDir().mkpath(out);
        if (c.oldImage)
            lvtest::writeFile(image, old);
        const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(QStringLiteral("stdio:") + image);
        TBurnFailure failure;
        ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
        bool good = true;
        if (c.cancel) {
            ASSERT_TRUE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure));
            ASSERT_TRUE(waitUntilWriting(*burner));
            burner->Cancel();
            good = write(*burner, false, failure, nullptr, false);
        } else {
            // The file size limit stands in for the full disc: no room for the image.
            const lvtest::TFileSizeLimit limit(100 << 20);
            good = write(*burner, false, failure);
        }
        EXPECT_FALSE(good);
        EXPECT_FALSE(failure.Text.isEmpty());
        EXPECT_EQ(entriesOf(out), c.oldImage ? QStringList{"disc.iso"} : QStringList());
        if (c.oldImage) {
            EXPECT_TRUE(lvtest::readFile(image) == old) << "the old image changed";
        }
    }
}

// While one burn writes an image, a second burn of the same image is refused with a message
// saying so (each image comes whole from one burn); once the first has ended, the second may
// burn.
TEST_F(DiscBurner, ASecondBurnOfAnImageBeingWrittenIsRefused) {
    makeImageLarge(folder, 256 << 20);
    const QString image = root.filePath(QStringLiteral("disc.iso"));
    const std::unique_ptr<TDiscBurner> first = MakeLibDiscBurner(QStringLiteral("stdio:") + image);
    const std::unique_ptr<TDiscBurner> second = MakeLibDiscBurner(QStringLiteral("stdio:") + image);
    TBurnFailure failure;
    ASSERT_TRUE(prepare(*first, failure) && prepare(*second, failure)) << failure.Text.toStdString();
    ASSERT_TRUE(first->StartWrite(TWriteMode::SessionAtOnce, false, failure)) << failure.Text.toStdString();
    ASSERT_TRUE(waitUntilWriting(*first));
    TBurnFailure refused;
    EXPECT_FALSE(second->StartWrite(TWriteMode::SessionAtOnce, false, refused));
    EXPECT_TRUE(refused.Text.contains(QLatin1String("is being written by another burn")))
        << refused.Text.toStdString();
    EXPECT_TRUE(refused.Text.contains(image)) << refused.Text.toStdString();
    EXPECT_TRUE(write(*first, false, failure, nullptr, false)) << failure.Text.toStdString();
    EXPECT_TRUE(write(*second, false, failure)) << failure.Text.toStdString();
    EXPECT_EQ(QFileInfo(image).size(), second->ImageBytes());
    EXPECT_EQ(entriesOf(root.path()), (QStringList{"disc.iso", "staging"}));
}

// An image whose folder may not be written fails before anything is written, naming the folder
// and the system's reason. The folder has no write permission; for a user the permissions do not
// stop, /sys stands in (it refuses new files to everyone).
TEST_F(DiscBurner, AFolderThatTakesNoImageIsNamedWithTheSystemsReason) {
    const QString folder = lvtest::folderRefusingNewFiles(root.filePath(QStringLiteral("read-only")));
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder here refuses a new file";
    const std::unique_ptr<TDiscBurner> burner =
        MakeLibDiscBurner(QStringLiteral("stdio:") + folder + QStringLiteral("/disc.iso"));
    TBurnFailure failure;
    ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
    EXPECT_FALSE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure));
    EXPECT_EQ(failure.SystemError, EACCES) << failure.Text.toStdString();
    EXPECT_EQ(failure.Text,
              QStringLiteral("The folder %1 cannot take the image: %2").arg(folder, qt_error_string(EACCES)));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/disc.iso")));
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("read-only"))).constData(), 0755);
}

// A burn that was killed leaves its temporary file; the next burn of that image removes it, and
// only it: files of other images, look-alike names, a user's files and a temporary file that a
// running burn holds stay.
TEST_F(DiscBurner, WhatAKilledBurnLeftIsRemovedByTheNextBurnOfTheImage) {
    const QString out = root.filePath(QStringLiteral("out"));
    const QStringList stale{".disc.iso.lvburn-Ab12Z9", ".disc.iso.lvburn-000000"};
    const QStringList kept{".disc.iso.lvburn-Ab12Z",
                           ".disc.iso.lvburn-Ab12Z90",
                           ".disc.iso.lvburn-Ab12_9",
                           ".other.iso.lvburn-Ab12Z9",
                           "disc.iso.lvburn-Ab12Z9",
                           ".disc.iso.lvburn-Held01",
                           "notes.txt"};
    for (const QString& name : stale + kept)
        lvtest::writeFile(out + QLatin1Char('/') + name, "left");
    // A running burn's own file: it holds an flock on it.
    const int held = ::open(QFile::encodeName(out + QStringLiteral("/.disc.iso.lvburn-Held01")).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    TBurnFailure failure;
    EXPECT_TRUE(burn(QStringLiteral("stdio:") + out + QStringLiteral("/disc.iso"), false, failure))
        << failure.Text.toStdString();
    ::close(held);
    QStringList expected = kept;
    expected.append(QStringLiteral("disc.iso"));
    expected.sort();
    EXPECT_EQ(entriesOf(out), expected);
}

// A write that libburn itself carries out (a pipe or a device) but refuses to start, because
// another operation holds the library (here a drive scan), fails with the library's reason once
// the drive has stayed busy to the deadline, instead of reporting a burn that wrote nothing.
TEST_F(DiscBurner, AWriteTheLibraryRefusesToStartFails) {
    TPipeReader pipe(root.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(pipe.Ok());
    TBurnFailure failure;
    const std::unique_ptr<TDiscBurner> burner =
        MakeLibDiscBurnerWith(QStringLiteral("stdio:") + root.filePath(QStringLiteral("pipe")),
                              {std::chrono::seconds(60), std::chrono::milliseconds(300)});
    ASSERT_TRUE(burner->Start(failure)) << failure.Text.toStdString();
    // The scan starts before the drive is taken: libburn scans only while it holds no drive. Its
    // thread must be gone before the drive is taken (it fills the library's list of drives,
    // unguarded); the scan stays the library's operation under way until its end is taken.
    burn::burn_drive_info* scanned = nullptr;
    unsigned int count = 0;
    const int threads = threadCount();
    ASSERT_EQ(burn::burn_drive_scan(&scanned, &count), 0) << "a scan should have started";
    QElapsedTimer scanning;
    scanning.start();
    while (threadCount() > threads && scanning.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
    const bool good = write(*burner, false, failure);
    // The scan's end is taken, as its starter must.
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    while ((done = burn::burn_drive_scan(&scanned, &count)) == 0 && clock.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done > 0) {
        for (unsigned int i = 0; i < count; ++i)
            burn::burn_drive_info_forget(&scanned[i], 0);
        burn::burn_drive_info_free(scanned);
    }
    EXPECT_FALSE(good) << "a write that never started was reported as done";
    EXPECT_TRUE(failure.Text.contains(QLatin1String("still going on"))) << failure.Text.toStdString();
    burner->Shutdown();
    EXPECT_TRUE(pipe.Stop().isEmpty());
}

// While threads start and stop all around, a write is waited for until the burning library is
// done with it before anything of it goes: a write that runs to its end delivers the whole image;
// one whose burner lets go of it in the middle is stopped first (the library writing into a pipe:
// less than the image arrives; a write into a file: no image is left, rather than the burner
// waiting for the whole image to be written). Run under both sanitizers.
TEST_F(DiscBurner, AWriteAmongThreadsThatStartAndStopIsDoneBeforeAnythingOfItGoes) {
    makeImageLarge(folder, 128 << 20);
    struct Case {
        const char* name;
        bool pipe; // else a file
        bool letGo;
    } cases[] = {
        {"into a pipe, to the end", true, false},
        {"into a pipe, let go of midway", true, true},
        {"into a file, let go of midway", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = root.filePath(QStringLiteral("disc.iso"));
        const QString pipePath = root.filePath(QStringLiteral("pipe"));
        QFile::remove(pipePath);
        std::unique_ptr<TPipeReader> pipe;
        if (c.pipe) {
            pipe = std::make_unique<TPipeReader>(pipePath);
            ASSERT_TRUE(pipe->Ok());
        }
        std::unique_ptr<TDiscBurner> burner =
            MakeLibDiscBurner(QStringLiteral("stdio:") + (c.pipe ? pipePath : image));
        TBurnFailure failure;
        ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
        const std::int64_t total = burner->ImageBytes();
        TThreadChurn churn;
        ASSERT_TRUE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure))
            << failure.Text.toStdString();
        if (!c.letGo) {
            EXPECT_TRUE(write(*burner, false, failure, nullptr, false)) << failure.Text.toStdString();
            burner->Shutdown();
            EXPECT_EQ(pipe->Stop().size(), total);
            continue;
        }
        ASSERT_TRUE(waitUntilWriting(*burner)) << "the write ended before it could be let go of";
        burner.reset();
        if (pipe)
            EXPECT_LT(pipe->Stop().size(), total) << "the write was not stopped";
        else
            EXPECT_FALSE(QFileInfo::exists(image)) << "the write was not stopped";
    }
}

// A write that fails (onto a device that takes no byte) leaves the drive idle while the library's
// thread of it goes on for half a second, tidying up the drive and ending with its report that the
// run failed: the write is reported idle only once that thread is done, the report there, even
// when other threads start and stop as it starts (no thread is told from others by when it
// appeared); the failure carries the system's reason.
TEST_F(DiscBurner, AFailedWriteIsIdleOnlyOnceTheLibrarysThreadIsDone) {
    struct stat full {};
    if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode))
        GTEST_SKIP() << "/dev/full is not a device here";
    const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(QStringLiteral("stdio:/dev/full"));
    TBurnFailure failure;
    ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
    {
        const TThreadChurn churn;
        ASSERT_TRUE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure))
            << failure.Text.toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    while (burner->Poll().Busy && clock.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // What the library has said by now, taken here instead of by the burner.
    QStringList said;
    int systemError = 0;
    for (const lvburn::TLibraries::TProblem& problem : lvburn::TLibraries::instance().takeProblems()) {
        said << problem.Text;
        systemError = problem.SystemError ? problem.SystemError : systemError;
    }
    EXPECT_TRUE(said.contains(QStringLiteral("Burn run failed")))
        << "the write was reported idle before the library's thread was done: "
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(systemError, ENOSPC) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(burner->EndOperation(failure));
    burner->DestroyTree();
    burner->Shutdown();
}

// A drive that never gets done (here a pipe nobody reads, which the library waits to open) does
// not hold its caller for good: the wait for the end fails at the deadline with a message, and the
// burner is usable and shuts down once the drive has come back.
TEST_F(DiscBurner, ADriveThatNeverFinishesFailsAtTheDeadline) {
    const QString fifo = root.filePath(QStringLiteral("unread"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurnerWith(
        QStringLiteral("stdio:") + fifo, {std::chrono::seconds(60), std::chrono::milliseconds(300)});
    TBurnFailure failure;
    ASSERT_TRUE(prepare(*burner, failure)) << failure.Text.toStdString();
    ASSERT_TRUE(burner->StartWrite(TWriteMode::SessionAtOnce, false, failure)) << failure.Text.toStdString();
    TBurnFailure ended;
    auto end = std::async(std::launch::async, [&] { return burner->EndOperation(ended); });
    const bool returned = end.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the wait for a drive that never finishes did not end";
    // The library's thread gets its reader and ends (it was asked to stop).
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    char buffer[1 << 16];
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
    const bool good = end.get();
    QElapsedTimer clock;
    clock.start();
    while (burner->Poll().Busy && clock.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (returned) {
        EXPECT_FALSE(good);
        EXPECT_TRUE(ended.Text.contains(QLatin1String("did not finish within 0.6 seconds")))
            << ended.Text.toStdString();
    }
    burner->Shutdown();
}

// A scan for drives that does not end by its deadline fails with a message; the scan's results
// still land safely when it ends, a file drive taken meanwhile waits for that end (the scan fills
// the library's list of drives), and the next scan goes on as usual.
TEST(DiscBurnerScan, AScanThatDoesNotEndInTimeFailsAndTheNextOneWorks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool takeFileDrive : {false, true}) {
        SCOPED_TRACE(takeFileDrive ? "a file drive taken meanwhile" : "a scan next");
        TBurnFailure failure;
        {
            const QString address = QStringLiteral("stdio:") + dir.filePath(QStringLiteral("disc.iso"));
            const std::unique_ptr<TDiscBurner> file = MakeLibDiscBurner(address);
            const std::unique_ptr<TDiscBurner> hasty =
                MakeLibDiscBurnerWith(QString(), {std::chrono::milliseconds(0), std::chrono::seconds(30)});
            ASSERT_TRUE(hasty->Start(failure) && file->Start(failure));
            const int threads = threadCount();
            const bool scanned = hasty->ScanDrives(failure).empty();
            TBurnFailure grabFailure;
            TDiscInformation disc;
            bool grabbed = true;
            if (takeFileDrive) {
                // As a burn takes a drive: the scan for it, then the drive chosen.
                grabbed = file->ScanDrives(grabFailure).size() == 1 && file->Grab(address, grabFailure);
                // The drive is still the one taken once the scan has ended.
                QElapsedTimer clock;
                clock.start();
                while (threadCount() > threads && clock.elapsed() < 60000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                grabbed = grabbed && file->ReadDisc(disc, grabFailure) && disc.Status == TDiscStatus::Blank;
            }
            EXPECT_TRUE(scanned);
            EXPECT_TRUE(failure.Text.contains(QLatin1String("did not end within 0 seconds")))
                << failure.Text.toStdString();
            EXPECT_TRUE(grabbed) << grabFailure.Text.toStdString();
        }
        const std::unique_ptr<TDiscBurner> patient = MakeLibDiscBurner(QString());
        failure = TBurnFailure();
        patient->ScanDrives(failure);
        EXPECT_TRUE(failure.Text.isEmpty()) << failure.Text.toStdString();
        patient->Shutdown();
    }
}

} // namespace
