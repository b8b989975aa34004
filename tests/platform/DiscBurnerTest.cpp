// The data-disc layer on a file drive, for real: the image is read back with isoinfo (Joliet and
// Rock Ridge names, letter case, the execute bit, the volume's ids) and its files extracted and
// compared with the folder; test burns write nothing; a shorter image over a longer one ends
// where it ends.

#include "platform/DiscBurner.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The result of one isoinfo run: its exit code, or -1 when it did not finish normally, and its
// standard output.
struct TIsoInfo {
    int exitCode = -1;
    QByteArray out;
};

// Waits up to 60 seconds. On a timeout it kills the process and returns exitCode -1 with no
// output, and a crash also gives -1, so a check for exit code 0 rejects both.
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

// Walks the volume descriptors from sector 16 in 2048-byte sectors and stops at the set terminator
// (type 255) or at the image's end. It returns the ids of the first supplementary descriptor, and
// an image without one gives three empty strings.
TJolietIds jolietIds(const QString& image) {
    const QByteArray bytes = lvtest::readFile(image);
    // Joliet text uses two bytes per character, high byte first, so the bytes 0x00 and 0x41 give
    // U+0041. A trailing odd byte is dropped, and trimmed() removes the blanks that pad the
    // fixed-size field.
    const auto text = [](const QByteArray& field) {
        QString value;
        for (qsizetype i = 0; i + 1 < field.size(); i += 2)
            value.append(QChar(char16_t((uchar(field[i]) << 8) | uchar(field[i + 1]))));
        return value.trimmed();
    };
    // The condition keeps the whole sector inside the file, so mid() never yields a short
    // descriptor. For example, an image of 17 sectors is read only at sector 16.
    for (qsizetype sector = 16; (sector + 1) * 2048 <= bytes.size(); ++sector) {
        const QByteArray descriptor = bytes.mid(sector * 2048, 2048);
        if (descriptor[0] == char(255))
            break;
        // Offsets 40, 318 and 574 are the ISO 9660 volume, publisher and application id fields,
        // which are 32, 128 and 128 bytes long.
        if (descriptor[0] == 2 && descriptor.mid(1, 5) == "CD001")
            return {text(descriptor.mid(40, 32)), text(descriptor.mid(318, 128)),
                    text(descriptor.mid(574, 128))};
    }
    return {};
}

// The folder a compilation disc is made of, with names in mixed case, an executable player, a
// hidden top-level file that stays off the disc and a folder two levels deep.
class DiscBurner : public testing::Test {
protected:
    // Writes every entry of files plus the hidden .work file. It then adds execute bits for owner,
    // group and others to lmvlpp, so the Rock Ridge listing shows it as -rwxr-xr-x. The first test
    // extracts and compares every entry of files, so a new entry is checked there too.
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
        QFile::setPermissions(folder + QStringLiteral("/lmvlpp"),
                              QFile::permissions(folder + QStringLiteral("/lmvlpp")) | QFileDevice::ExeOwner |
                                  QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }

    // Writes folder onto the drive at address; false with failure set when any step fails.
    bool burn(const QString& address, bool simulate, TBurnFailure& failure,
              const QString& label = "HOLIDAY") {
        // Follows the order the burner needs: Start, ScanDrives, Grab, ReadDisc, then CreateTree,
        // BuildImage and StartWrite, and finally polling and EndOperation. A "stdio:" address must
        // show up as exactly one drive, and the image is built to start at the disc's NextWritable
        // address.
        const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(address);
        if (!burner->Start(failure))
            return false;
        const std::vector<TDiscDriveInfo> drives = burner->ScanDrives(failure);
        // Any count of drives other than one ends the burn here.
        if (drives.size() != 1)
            return false;
        EXPECT_TRUE(drives[0].IsFile);
        EXPECT_TRUE(drives[0].WritesCdR && drives[0].WritesTestMode);
        TDiscInformation disc;
        if (!burner->Grab(drives[0].Address, failure) || !burner->ReadDisc(disc, failure))
            return false;
        EXPECT_EQ(disc.Status, TDiscStatus::Blank);
        if (!burner->CreateTree(folder, failure) ||
            !burner->BuildImage(disc.NextWritable, label, QStringLiteral("Greyfennel Software"),
                                QStringLiteral("Lumenvale"), failure) ||
            !burner->StartWrite(TWriteMode::SessionAtOnce, simulate, failure))
            return false;
        QElapsedTimer clock;
        clock.start();
        // Polls every 10 ms while the write is busy and stops waiting after 60 seconds.
        // EndOperation is called either way and its result decides the burn.
        while (burner->Poll().Busy && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool good = burner->EndOperation(failure);
        // The tree is released after EndOperation whatever that call returned.
        burner->DestroyTree();
        return good;
    }

    // Holds the staging folder and every image a test writes. QTemporaryDir removes it with its
    // contents when the fixture ends.
    QTemporaryDir root;
    QString folder;
    // Folder-relative paths with their contents. They are used both to write the staging tree and
    // to name the files for isoinfo -x.
    std::vector<std::pair<const char*, QByteArray>> files;
};

TEST_F(DiscBurner, TheImageKeepsNamesCaseAndModesAndItsFilesEqualTheFolder) {
    const QString image = root.filePath(QStringLiteral("disc.iso"));
    TBurnFailure failure;
    // The "stdio:" prefix makes the drive a plain file at image. When the burn fails, failure.Text
    // is printed.
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + image, false, failure)) << failure.Text.toStdString();

    // With -J and -R the listing uses the extension names, so mixed-case names such as "Beach
    // Day.JPG" must appear unchanged and both nested folders must be listed.
    const TIsoInfo listing = isoinfo({"-l", "-J", "-R", "-i", image});
    ASSERT_EQ(listing.exitCode, 0);
    const QString text = QString::fromUtf8(listing.out);
    for (const char* expected :
         {"Directory listing of /trip/", "Directory listing of /Party/Music/", " playlist.lst",
          " autorun.inf", " lmvlpp", " trip.bld", " Beach Day.JPG", " Song.mp3"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // The hidden top-level .work file must not be on the disc.
    EXPECT_FALSE(text.contains(QLatin1String(".work"))) << text.toStdString();
    // The Joliet tree carries no modes; Rock Ridge's does. The player's line starts with its
    // mode: executable by everyone.
    const QString rockRidge = QString::fromUtf8(isoinfo({"-l", "-R", "-i", image}).out);
    EXPECT_TRUE(rockRidge.contains(QLatin1String(" Beach Day.JPG"))) << rockRidge.toStdString();
    const QStringList lines = rockRidge.split(QLatin1Char('\n'));
    // Matches only a line that ends with the player's name, optionally followed by blanks. Exactly
    // one such line is required before its mode is read.
    const QStringList player = lines.filter(QRegularExpression(QStringLiteral(" lmvlpp\\s*$")));
    ASSERT_EQ(player.size(), 1) << rockRidge.toStdString();
    EXPECT_TRUE(player[0].trimmed().startsWith(QLatin1String("-rwxr-xr-x"))) << player[0].toStdString();

    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        // -x writes the named file's contents to standard output, which must equal the bytes SetUp
        // wrote. SCOPED_TRACE names the file in any failure.
        const TIsoInfo extracted = isoinfo({"-R", "-i", image, "-x", QLatin1Char('/') + QLatin1String(name)});
        EXPECT_EQ(extracted.exitCode, 0);
        EXPECT_EQ(extracted.out, content);
    }

    // -d prints the primary descriptor, which holds the ids in capitals, so "Greyfennel Software"
    // appears as GREYFENNEL SOFTWARE. The Joliet and Rock Ridge lines show that both extensions
    // were recorded.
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
    // A label with accents, spaces and lower case is kept as given only in the Joliet descriptor,
    // which jolietIds reads straight from the image bytes.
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
    // A simulated burn to a path that does not exist yet must not create the file.
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + fresh, true, failure)) << failure.Text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // A second simulated burn goes over an existing 4096-byte file, whose bytes must all stay 'o'.
    // The failure object from the first burn is reused.
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + old, true, failure)) << failure.Text.toStdString();
    EXPECT_EQ(lvtest::readFile(old), QByteArray(4096, 'o'));
}

TEST_F(DiscBurner, AnImageWrittenOverALongerOneEndsWithItsOwnSize) {
    // Before the burn, an existing file of 4 MiB (4 << 20 bytes) of 'z' is already at the image's
    // path.
    const QString image =
        lvtest::writeFile(root.filePath(QStringLiteral("disc.iso")), QByteArray(4 << 20, 'z'));
    TBurnFailure failure;
    ASSERT_TRUE(burn(QStringLiteral("stdio:") + image, false, failure)) << failure.Text.toStdString();
    const qint64 size = QFileInfo(image).size();
    // The image is smaller than 4 MiB, so the file must have been cut to the image's own length.
    // That length is a whole number of 2048-byte sectors, and the file must still read as a valid
    // image.
    EXPECT_LT(size, 4 << 20);
    EXPECT_EQ(size % 2048, 0);
    EXPECT_EQ(isoinfo({"-l", "-R", "-i", image}).exitCode, 0);
}

TEST_F(DiscBurner, AFolderThatIsNotThereIsRefusedBeforeAnythingIsWritten) {
    // Drives the burner step by step without Grab or ReadDisc. A missing folder must stop
    // CreateTree with a "does not exist" message, BuildImage and StartWrite must then refuse, and
    // the image file must never appear.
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
    // first stays started through the whole test, while second is started and shut down inside the
    // inner block. After that, a third burner made by burn must still complete a real write before
    // first is shut down.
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

} // namespace
