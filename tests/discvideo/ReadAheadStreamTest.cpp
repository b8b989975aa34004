// The read-ahead stream against the installed libisofs. The stream copies the library's private
// stream record (TIsoStreamRecord), so these tests fail when the installed library's record has
// another layout: the copy is compared with the record a C compiler reads from the header, a
// stream the library made is read through the copy, and a stream of ours is read through the
// library's public calls.

#include "discvideo/ReadAheadStream.h"

#include "IsoStreamLayout.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

using lvburn::TIsoStreamRecord;

TIsoStreamRecord& recordOf(IsoStream* stream) {
    return *reinterpret_cast<TIsoStreamRecord*>(stream);
}

class ReadAheadStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(lvburn::TLibraries::instance().start(error)) << error.toStdString();
        ASSERT_TRUE(dir_.isValid());
    }

    QTemporaryDir dir_;
};

TEST_F(ReadAheadStreamTest, RecordHasTheLayoutOfTheInstalledHeader) {
    const TIsoStreamLayout library = lvIsoStreamLayout();
    EXPECT_EQ(sizeof(TIsoStreamRecord), library.Size);
    EXPECT_EQ(offsetof(TIsoStreamRecord, Class), library.ClassOffset);
    EXPECT_EQ(offsetof(TIsoStreamRecord, RefCount), library.RefCountOffset);
    EXPECT_EQ(offsetof(TIsoStreamRecord, Data), library.DataOffset);
}

// A stream of the library's own, read through the copy: its class, its data and its reference
// count are where the copy looks for them.
TEST_F(ReadAheadStreamTest, LibraryStreamReadsThroughTheRecord) {
    constexpr std::size_t kBytes = 5000;
    auto* bytes = static_cast<unsigned char*>(std::malloc(kBytes)); // the stream frees it
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0x5a, kBytes);
    IsoStream* stream = nullptr;
    ASSERT_EQ(iso_memory_stream_new(bytes, kBytes, &stream), 1);

    TIsoStreamRecord& record = recordOf(stream);
    ASSERT_NE(record.Class, nullptr);
    EXPECT_EQ(std::string(record.Class->type, 4), "mem ");
    EXPECT_NE(record.Data, nullptr);
    EXPECT_EQ(record.RefCount, 1);
    iso_stream_ref(stream);
    EXPECT_EQ(record.RefCount, 2);
    iso_stream_unref(stream);
    EXPECT_EQ(record.RefCount, 1);
    EXPECT_EQ(record.Class->get_size(stream), static_cast<off_t>(kBytes));
    EXPECT_EQ(iso_stream_get_size(stream), static_cast<off_t>(kBytes));
    iso_stream_unref(stream);
}

// A file put into a tree with a read-ahead stream, read back through the library's public calls:
// the library finds our class and data in the record we made, and reads the whole file (three
// read-ahead pieces and a part) in the library's own 2 KB steps.
TEST_F(ReadAheadStreamTest, OurStreamReadsThroughTheLibrary) {
    QByteArray content(static_cast<qsizetype>(3 * lvburn::kFileReadAhead + 12345), '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    const QString path = lvtest::writeFile(dir_.filePath(QStringLiteral("content.bin")), content);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);

    IsoImage* image = nullptr;
    ASSERT_GE(iso_image_new("", &image), 0);
    IsoDir* root = iso_image_get_root(image);
    const QByteArray name("content.bin");
    const QByteArray encoded = QFile::encodeName(path);
    IsoNode* node = nullptr;
    ASSERT_GE(iso_tree_add_new_node(image, root, name.constData(), encoded.constData(), &node), 0);
    const auto buffer = std::make_shared<lvburn::TReadAheadBuffer>();
    ASSERT_GE(lvburn::useReadAheadStream(image, root, node, name, encoded, buffer), 0);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(iso_node_get_type(node), LIBISO_FILE);
    IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
    ASSERT_NE(stream, nullptr);

    EXPECT_EQ(std::string(recordOf(stream).Class->type, 4), "user");
    EXPECT_GE(recordOf(stream).RefCount, 1);
    EXPECT_EQ(iso_stream_get_size(stream), static_cast<off_t>(content.size()));
    EXPECT_EQ(iso_stream_is_repeatable(stream), 1);
    unsigned int fileSystem = 0;
    dev_t device = 0;
    ino_t inode = 0;
    iso_stream_get_id(stream, &fileSystem, &device, &inode);
    EXPECT_EQ(device, info.st_dev);
    EXPECT_EQ(inode, info.st_ino);

    ASSERT_EQ(iso_stream_open(stream), 1);
    QByteArray read;
    char piece[2048];
    for (;;) {
        const int got = iso_stream_read(stream, piece, sizeof piece);
        ASSERT_GE(got, 0) << "read failed at byte " << read.size();
        if (got == 0)
            break;
        read.append(piece, got);
    }
    EXPECT_EQ(iso_stream_close(stream), 1);
    EXPECT_EQ(read.size(), content.size());
    EXPECT_TRUE(read == content) << "the bytes read differ from the file's";

    iso_image_unref(image);
}

} // namespace
