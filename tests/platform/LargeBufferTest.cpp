// Large blocks and whole-file reads: blocks of either kind hold their bytes and move; images in
// them behave as any image; a file is read at the size it had when opened, whether it grew or
// shrank since.

#include "platform/LargeBuffer.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

TEST(LargeBuffer, SmallAndLargeBlocksHoldTheirBytesAndMove) {
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{4096}, kLargeBlockBytes, kLargeBlockBytes * 3 + 5}) {
        TLargeBuffer block(size);
        ASSERT_FALSE(block.isNull());
        ASSERT_EQ(block.size(), size);
        const QByteArray bytes = pattern(static_cast<qsizetype>(size));
        std::memcpy(block.data(), bytes.constData(), size);
        TLargeBuffer moved(std::move(block));
        EXPECT_TRUE(block.isNull());
        EXPECT_EQ(block.size(), 0u);
        EXPECT_EQ(moved.view(), bytes);
        moved.truncate(size / 2);
        EXPECT_EQ(moved.view(), bytes.left(static_cast<qsizetype>(size / 2)));
        moved.truncate(size); // never grows back
        EXPECT_EQ(moved.size(), size / 2);
    }
    EXPECT_TRUE(TLargeBuffer(0).isNull());
    EXPECT_TRUE(TLargeBuffer().view().isNull());
}

// Room reserved in a byte array, small or large: what the array held stays, what is written
// into the room reads back, and an array shared with another copy leaves that copy alone.
TEST(LargeBuffer, RoomReservedInBytesKeepsThemAndTakesWhatIsWritten) {
    for (const qsizetype room : {qsizetype{10000}, static_cast<qsizetype>(kLargeBlockBytes) * 2 + 7}) {
        SCOPED_TRACE(room);
        QByteArray bytes = pattern(5000);
        const QByteArray shared = bytes;
        reserveLargeBytes(bytes, room);
        EXPECT_GE(bytes.capacity(), room);
        EXPECT_EQ(bytes, shared);
        const QByteArray more = pattern(room - bytes.size());
        bytes.append(more);
        EXPECT_EQ(bytes.size(), room);
        EXPECT_EQ(bytes.left(5000), shared);
        EXPECT_EQ(bytes.mid(5000), more);
        EXPECT_EQ(shared, pattern(5000)) << "the other copy is untouched";
    }
}

TEST(LargeBuffer, ImagesInLargeBlocksBehaveAsAnyImage) {
    for (const QSize size : {QSize(64, 48), QSize(2000, 1500)}) { // 12 KB and 12 MB
        QImage image = newLargeImage(size.width(), size.height(), QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        image.setPixel(size.width() - 1, size.height() - 1, qRgb(1, 2, 3));
        // A copy shares the pixels until one of them is written to.
        QImage copy = image;
        copy.setPixel(0, 0, qRgb(200, 100, 50));
        EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
        EXPECT_EQ(copy.pixel(0, 0), qRgb(200, 100, 50));
        EXPECT_EQ(copy.pixel(size.width() - 1, size.height() - 1), qRgb(1, 2, 3));
        image = QImage(); // the first image's memory goes back; the copy lives on
        EXPECT_EQ(copy.pixel(1, 1), qRgb(10, 20, 30));
    }
    const QImage odd = newLargeImage(3001, 1000, QImage::Format_RGB888); // rows padded to 4 bytes
    ASSERT_FALSE(odd.isNull());
    EXPECT_EQ(odd.bytesPerLine(), 9004);
    EXPECT_TRUE(newLargeImage(0, 10, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(newLargeImage(10, -1, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(newLargeImage(10, 10, QImage::Format_Invalid).isNull());
}

// The page faults this thread has taken so far.
long faultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Workers decoding on several cores each free a picture's block and make the next one of the
// same length: every block freed is kept and made again without the faults of fresh memory.
// Planted: as many blocks as four workers use at once, of a length no other test uses; a fresh
// block of another length says how many faults one block made anew costs.
TEST(LargeBuffer, BlocksFreedOnSeveralCoresAreAllMadeAgainWithoutFaults) {
    const std::size_t workers =
        std::min<std::size_t>(4, 2 * std::max(1U, std::thread::hardware_concurrency()));
    const std::size_t size = kLargeBlockBytes + (std::size_t{3} << 20) + 12345;
    long before = faultsSoFar();
    {
        TLargeBuffer fresh(size + (std::size_t{2} << 20));
        ASSERT_FALSE(fresh.isNull());
        std::memset(fresh.data(), 1, fresh.size());
    }
    const long freshFaults = faultsSoFar() - before;
    ASSERT_GT(freshFaults, 0);
    {
        std::vector<TLargeBuffer> blocks;
        for (std::size_t i = 0; i < workers; ++i) {
            blocks.emplace_back(size);
            ASSERT_FALSE(blocks.back().isNull());
            std::memset(blocks.back().data(), 2, size);
        }
    }
    before = faultsSoFar();
    std::vector<TLargeBuffer> again;
    for (std::size_t i = 0; i < workers; ++i) {
        again.emplace_back(size);
        ASSERT_FALSE(again.back().isNull());
        std::memset(again.back().data(), static_cast<int>(i), size);
    }
    const long againFaults = faultsSoFar() - before;
    EXPECT_LT(againFaults, freshFaults) << workers << " blocks made again took " << againFaults
                                        << " faults; one fresh block takes " << freshFaults;
    for (std::size_t i = 0; i < workers; ++i)
        EXPECT_EQ(again[i].data()[size - 1], static_cast<char>(i));
}

class ReadOpenedFileTest : public ::testing::Test {
protected:
    QString put(const QByteArray& bytes) {
        const QString path = tmp.filePath(QStringLiteral("file.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
    QTemporaryDir tmp;
};

TEST_F(ReadOpenedFileTest, ReadsTheFileAtTheSizeItHadWhenOpened) {
    for (const qsizetype size :
         {qsizetype{1}, qsizetype{70000}, static_cast<qsizetype>(kLargeBlockBytes) + 3}) {
        const QByteArray bytes = pattern(size);
        const QString path = put(bytes);
        QFile file;
        std::int64_t opened = 0;
        QString reason;
        ASSERT_TRUE(openRegularFile(path, file, opened, reason)) << reason.toStdString();
        ASSERT_EQ(opened, size);
        TLargeBuffer read;
        ASSERT_TRUE(readOpenedFile(file, opened, read, reason)) << reason.toStdString();
        EXPECT_EQ(read.view(), bytes);
    }
}

TEST_F(ReadOpenedFileTest, AFileThatGrewIsReadToItsOldSize) {
    const QByteArray bytes = pattern(100000);
    const QString path = put(bytes);
    QFile file;
    std::int64_t opened = 0;
    QString reason;
    ASSERT_TRUE(openRegularFile(path, file, opened, reason));
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    ASSERT_EQ(writer.write(pattern(50000)), 50000);
    writer.close();
    TLargeBuffer read;
    ASSERT_TRUE(readOpenedFile(file, opened, read, reason));
    EXPECT_EQ(read.view(), bytes);
}

TEST_F(ReadOpenedFileTest, AFileThatShrankGivesWhatItStillHas) {
    const QByteArray bytes = pattern(100000);
    const QString path = put(bytes);
    for (const qint64 left : {qint64{60000}, qint64{0}}) {
        put(bytes);
        QFile file;
        std::int64_t opened = 0;
        QString reason;
        ASSERT_TRUE(openRegularFile(path, file, opened, reason));
        ASSERT_TRUE(QFile::resize(path, left));
        TLargeBuffer read;
        ASSERT_TRUE(readOpenedFile(file, opened, read, reason));
        EXPECT_EQ(read.size(), static_cast<std::size_t>(left));
        EXPECT_EQ(read.view(), bytes.left(left));
    }
}

TEST_F(ReadOpenedFileTest, AnEmptyFileGivesNoBytes) {
    const QString path = put({});
    QFile file;
    std::int64_t opened = -1;
    QString reason;
    ASSERT_TRUE(openRegularFile(path, file, opened, reason));
    TLargeBuffer read(10);
    ASSERT_TRUE(readOpenedFile(file, opened, read, reason));
    EXPECT_TRUE(read.isNull());
}

} // namespace
