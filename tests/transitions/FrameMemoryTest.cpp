// The memory store of the runs' pictures: memory of a picture that is gone serves the next picture
// of its size, shared pictures keep theirs, and the store stays within its limits.

#include "transitions/FrameMemory.h"
#include "transitions/RasterKit.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lvraster;

namespace {

// Each test starts from an empty store (other tests of the process give memory back too).
class FrameMemory : public ::testing::Test {
protected:
    void SetUp() override { releaseKeptMemory(); }
    void TearDown() override { releaseKeptMemory(); }
};

TEST_F(FrameMemory, APictureThatIsGoneLeavesItsMemoryToTheNextOfItsSize) {
    const uchar* first = nullptr;
    {
        QImage frame = recycledImage(320, 240, QImage::Format_RGB32);
        ASSERT_FALSE(frame.isNull());
        first = frame.constBits();
        EXPECT_EQ(keptBlocks(), 0u);
    }
    EXPECT_EQ(keptBlocks(), 1u);
    EXPECT_EQ(keptBytes(), 320u * 240u * 4u);
    // Another size does not take it; the same byte size does, whatever the format.
    QImage other = recycledImage(321, 240, QImage::Format_RGB32);
    EXPECT_NE(other.constBits(), first);
    QImage gray = recycledImage(4 * 320, 240, QImage::Format_Grayscale8);
    EXPECT_EQ(gray.constBits(), first);
    EXPECT_EQ(keptBlocks(), 0u);
}

TEST_F(FrameMemory, ACopyKeepsTheMemoryAndAWriteToASharedPictureLeavesTheOtherAlone) {
    QImage original = recycledImage(300, 200, QImage::Format_RGB32);
    original.fill(0xFF112233u);
    QImage copy = original; // shallow
    copy.setPixel(5, 5, 0xFFABCDEFu);
    EXPECT_EQ(original.pixel(5, 5), 0xFF112233u);
    EXPECT_EQ(copy.pixel(5, 5), 0xFFABCDEFu);

    const uchar* memory = original.constBits();
    QImage shared = original;
    original = QImage();
    EXPECT_EQ(keptBlocks(), 0u) << "a copy still shows the memory";
    QImage next = recycledImage(300, 200, QImage::Format_RGB32);
    EXPECT_NE(next.constBits(), memory);
    EXPECT_EQ(shared.pixel(0, 0), 0xFF112233u);
    shared = QImage();
    EXPECT_EQ(keptBlocks(), 1u);
}

TEST_F(FrameMemory, RowsAreLaidOutAsQImageLaysThemOut) {
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8})
        for (const int width : {1, 3, 7, 33, 1919, 1920}) {
            const QImage ours = recycledImage(width, 40, format);
            const QImage theirs(width, 40, format);
            EXPECT_EQ(ours.bytesPerLine(), theirs.bytesPerLine()) << width << " pixels, format " << format;
            EXPECT_EQ(ours.format(), format);
            EXPECT_EQ(ours.size(), theirs.size());
        }
    EXPECT_TRUE(recycledImage(0, 10, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(recycledImage(10, -1, QImage::Format_RGB32).isNull());
}

TEST_F(FrameMemory, TheStoreKeepsAtMostItsBlocksAndBytesTheOldestLeavingFirst) {
    // More pictures than the store keeps, each of its own size: only the newest stay.
    std::vector<QImage> pictures;
    for (int i = 0; i < static_cast<int>(kKeptBlocks) + 5; ++i)
        pictures.push_back(recycledImage(200 + i, 100, QImage::Format_RGB32));
    const uchar* newest = pictures.back().constBits();
    pictures.clear();
    EXPECT_EQ(keptBlocks(), kKeptBlocks);
    const QImage again = recycledImage(200 + static_cast<int>(kKeptBlocks) + 4, 100, QImage::Format_RGB32);
    EXPECT_EQ(again.constBits(), newest);
    EXPECT_EQ(keptBlocks(), kKeptBlocks - 1);
    const QImage first = recycledImage(200, 100, QImage::Format_RGB32); // its memory has left
    EXPECT_EQ(keptBlocks(), kKeptBlocks - 1);

    // Frames of 64 MiB: the byte limit lets only a few stay.
    releaseKeptMemory();
    {
        std::vector<QImage> large;
        for (int i = 0; i < 4; ++i)
            large.push_back(recycledImage(4096, 4096, QImage::Format_RGB32));
    }
    EXPECT_LE(keptBytes(), kKeptBytes);
    EXPECT_EQ(keptBlocks(), kKeptBytes / (std::size_t{64} << 20));
}

TEST_F(FrameMemory, PicturesMayGoOnAnotherThreadThanTheOneThatMadeThem) {
    std::vector<QImage> made(8);
    std::vector<std::thread> makers;
    for (std::size_t i = 0; i < made.size(); ++i)
        makers.emplace_back([&made, i] {
            for (int round = 0; round < 50; ++round) {
                QImage picture = recycledImage(256, 256, QImage::Format_RGB32);
                picture.fill(0xFF000000u | static_cast<uint>(i));
                made[i] = picture;
            }
        });
    for (std::thread& t : makers)
        t.join();
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i].pixel(255, 255), 0xFF000000u | static_cast<QRgb>(i)) << "picture " << i;
    // The makers have ended; their pictures' memory stays with the thread that lets them go.
    made.clear();
    EXPECT_EQ(keptBlocks(), 8u);
}

TEST_F(FrameMemory, EachThreadKeepsItsOwnMemory) {
    const uchar* mine = nullptr;
    {
        const QImage picture = recycledImage(400, 300, QImage::Format_RGB32);
        mine = picture.constBits();
    }
    ASSERT_EQ(keptBlocks(), 1u);
    std::size_t otherKeptBefore = 99, otherKeptAfter = 99;
    const uchar* theirs = nullptr;
    std::thread other([&] {
        otherKeptBefore = keptBlocks();
        const QImage picture = recycledImage(400, 300, QImage::Format_RGB32);
        theirs = picture.constBits();
        otherKeptAfter = keptBlocks();
    });
    other.join();
    EXPECT_EQ(otherKeptBefore, 0u);
    EXPECT_NE(theirs, mine) << "a thread took memory another thread keeps";
    EXPECT_EQ(otherKeptAfter, 0u);
    EXPECT_EQ(keptBlocks(), 1u);
    EXPECT_EQ(recycledImage(400, 300, QImage::Format_RGB32).constBits(), mine);
}

// A picture held by an object of the thread that goes after the thread's store: the memory goes
// to the system, and nothing touches the store that has gone.
struct HeldUntilThreadEnds {
    QImage picture;
};

TEST_F(FrameMemory, APictureLetGoWhileItsThreadEndsGoesToTheSystem) {
    bool filled = false;
    std::thread ending([&filled] {
        thread_local HeldUntilThreadEnds held; // made before the store, so it goes after it
        held.picture = recycledImage(512, 512, QImage::Format_RGB32);
        held.picture.fill(0xFF445566u);
        QImage other = recycledImage(512, 512, QImage::Format_RGB32);
        other = QImage(); // kept by this thread's store until the thread ends
        filled = held.picture.pixel(511, 511) == 0xFF445566u && keptBlocks() == 1;
    });
    ending.join();
    EXPECT_TRUE(filled);
    EXPECT_EQ(keptBlocks(), 0u);
}

TEST_F(FrameMemory, OneBitMasksOnKeptMemoryCopyTheirBits) {
    BitMask mask(2000, 300, true); // 75 000 bytes: from the store
    BitMask copy = mask;
    copy.setBit(10, 10, false);
    EXPECT_TRUE(mask.bit(10, 10));
    EXPECT_FALSE(copy.bit(10, 10));
    mask = BitMask();
    copy = BitMask();
    EXPECT_EQ(keptBlocks(), 2u);
    BitMask again(2000, 300, false);
    EXPECT_EQ(keptBlocks(), 1u);
    EXPECT_FALSE(again.bit(1999, 299));
}

} // namespace
