// Writing a prepared image file through the data-disc layer on a file drive: the disc receives
// the file byte for byte, a test burn writes nothing, and a file that is not there is refused
// before the drive is touched.

#include "discvideo/DiscBurner.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Writes imageFile onto the file drive target; false with failure set when a step fails.
bool writeImage(const QString& imageFile, const QString& target, bool simulate, TBurnFailure& failure) {
    const std::unique_ptr<TDiscBurner> burner = MakeLibDiscBurner(QStringLiteral("stdio:") + target);
    if (!burner->Start(failure) || burner->ScanDrives(failure).size() != 1 ||
        !burner->Grab(QStringLiteral("stdio:") + target, failure) ||
        !burner->StartWriteImage(imageFile, simulate, failure))
        return false;
    EXPECT_EQ(burner->ImageBytes(), QFileInfo(imageFile).size());
    QElapsedTimer clock;
    clock.start();
    while (burner->Poll().Busy && clock.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return burner->EndOperation(failure);
}

TEST(DiscBurnerImage, APreparedImageReachesTheDiscByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 300 sectors and a half, each sector marked with its number.
    QByteArray bytes;
    for (int sector = 0; sector < 300; ++sector)
        bytes += QByteArray(2048, char(sector & 0xFF));
    bytes += QByteArray(1024, 'e');
    const QString image = lvtest::writeFile(dir.filePath(QStringLiteral("prepared.iso")), bytes);
    const QString disc = dir.filePath(QStringLiteral("disc.iso"));

    TBurnFailure failure;
    ASSERT_TRUE(writeImage(image, disc, true, failure)) << failure.Text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(disc) && QFileInfo(disc).size() > 0) << "a test burn wrote the disc";

    ASSERT_TRUE(writeImage(image, disc, false, failure)) << failure.Text.toStdString();
    const QByteArray written = lvtest::readFile(disc);
    ASSERT_GE(written.size(), bytes.size());
    EXPECT_TRUE(written.left(bytes.size()) == bytes) << "the disc differs from the image";
    // The track ends in a whole sector; what fills it is the writer's.
    EXPECT_LT(written.size() - bytes.size(), 2048);
}

TEST(DiscBurnerImage, AnImageThatIsNotThereIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString disc = dir.filePath(QStringLiteral("disc.iso"));
    for (const QString& image :
         {dir.filePath(QStringLiteral("gone.iso")), dir.path(),
          lvtest::writeFile(dir.filePath(QStringLiteral("empty.iso")), QByteArray())}) {
        SCOPED_TRACE(image.toStdString());
        TBurnFailure failure;
        EXPECT_FALSE(writeImage(image, disc, false, failure));
        EXPECT_TRUE(failure.Text.contains(image)) << failure.Text.toStdString();
        EXPECT_FALSE(QFileInfo(disc).size() > 0);
    }
}

} // namespace
