// Saving a show (and copying a file for the gather step) where the target is not a plain file or
// the disc is full: refused or failed with the system's reason, and what was there stays.

#include "TestSupport.h"

#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool isFifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A 64 KiB memory file system of its own, mounted for the test (root may mount; elsewhere the
// test is skipped), filled to the last byte by Fill.
class SmallDisc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path();
        if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }

    // Writes a filler file until the disc refuses; true when it ended on a full disc.
    bool Fill() {
        const int fd = ::open(QFile::encodeName(folder_ + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const QByteArray block(1024, 'f');
        int error = 0;
        while (fd >= 0 && error == 0)
            if (::write(fd, block.constData(), static_cast<std::size_t>(block.size())) < 0)
                error = errno;
        if (fd >= 0)
            ::close(fd);
        return error == ENOSPC;
    }

    QString folder_;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// A show of slides with 120-pixel thumbnails (about 43 KB each in the file) and captions.
struct ThumbnailShow {
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};

    explicit ThumbnailShow(int slides) {
        thumbnails.SetSize(120, 120);
        show.ThumbnailSize = 120;
        QImage thumbnail(120, 120, QImage::Format_RGB32);
        for (int i = 0; i < slides; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = QStringLiteral("/pictures/picture %1.jpg").arg(i);
            slide->Captions.push_back(std::make_unique<TSlideCaption>());
            slide->Captions.back()->Lines =
                QStringList{QStringLiteral("Slide %1 «%2»").arg(i).arg(QString(i % 300, 'x'))};
            thumbnail.fill(qRgb(i % 256, (i * 7) % 256, 128));
            slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(thumbnail));
            TSlide::AddToShow(std::move(slide), show, i);
        }
    }
};

} // namespace

TEST(ShowFileSave, TheFileHoldsExactlyTheComposedBytes) {
    // Saving passes the file on in pieces as it is composed; the pieces make the same file as
    // the bytes composed whole, however many there are.
    const QTemporaryDir dir;
    const TShowScreen screen{QSize(1280, 800), 96, 96};
    for (const int slides : {0, 1, 30, 150}) {
        ThumbnailShow fixture(slides);
        for (const bool portable : {false, true}) {
            const QString file = dir.filePath(QStringLiteral("show %1.sho").arg(slides));
            ASSERT_TRUE(WriteShowFile(fixture.show, file, portable, screen).Ok());
            const QByteArray composed = ShowFileBytes(fixture.show, portable, screen);
            EXPECT_EQ(lvtest::readFile(file), composed) << slides << " slides";
            if (slides == 150) {
                EXPECT_GT(composed.size(), 6 << 20); // several pieces
            }
        }
    }
    EXPECT_EQ(entries(dir.path()).size(), 4); // no temporary file stays behind
}

TEST(ShowFileSave, SavingOntoANamedPipeIsRefusedAndThePipeStays) {
    const QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("show.sho"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TSlideShow show;
    const TShowFileResult result = WriteShowFile(show, pipe, false, TShowScreen::Current());
    EXPECT_EQ(result.Status, TShowFileStatus::CannotWrite);
    EXPECT_EQ(result.Text,
              QStringLiteral("Cannot create file %1. It is a named pipe, not a regular file.").arg(pipe));
    EXPECT_TRUE(isFifo(pipe));

    // The gather step's copies go the same way.
    const QString source = lvtest::writeFile(dir.filePath(QStringLiteral("picture.jpg")), "picture");
    QString error;
    EXPECT_FALSE(copyFileReplacing(source, pipe, &error));
    EXPECT_EQ(error, QStringLiteral("It is a named pipe, not a regular file."));
    EXPECT_TRUE(isFifo(pipe));
    // Nor is a pipe copied from: the copy would wait for a writer forever.
    const QString copy = dir.filePath(QStringLiteral("copy.jpg"));
    EXPECT_FALSE(copyFileReplacing(pipe, copy, &error));
    EXPECT_EQ(error, pipe + QStringLiteral(": It is a FIFO (a named pipe)."));
    EXPECT_EQ(entries(dir.path()).size(), 2) << entries(dir.path()).join(' ').toStdString();
}

// A file whose bytes are not the size it had when it was opened (cut short or written to while
// it is copied) is not copied, and one cut short does not keep the copy waiting for the bytes
// it no longer has. The kernel's own files show it without a race: they say 4096
// bytes and read as a few.
TEST(ShowFileSave, AFileThatChangesWhileItIsCopiedIsNotCopied) {
    const QString kShortFile = QStringLiteral("/sys/devices/system/cpu/online");
    if (QFileInfo(kShortFile).size() <= lvtest::readFile(kShortFile).size())
        GTEST_SKIP() << kShortFile.toStdString() << " reads as many bytes as its size says";
    const QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    QString error;
    TCopyFailure failure = TCopyFailure::None;
    EXPECT_FALSE(copyFileReplacing(kShortFile, copy, &error, &failure));
    EXPECT_EQ(error, kShortFile + QStringLiteral(": The file changed while it was copied."));
    EXPECT_EQ(failure, TCopyFailure::Source);
    EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(' ').toStdString();
}

TEST_F(SmallDisc, SavingOntoAFullDiscSaysSoAndKeepsTheOldShow) {
    const QString file = folder_ + QStringLiteral("/show.sho");
    TSlideShow show;
    ASSERT_TRUE(WriteShowFile(show, file, false, TShowScreen::Current()).Ok());
    const QByteArray old = lvtest::readFile(file);
    const QString source = lvtest::writeFile(folder_ + QStringLiteral("/picture.jpg"), QByteArray(8192, 'p'));
    ASSERT_TRUE(Fill());

    show.Loop = !show.Loop;
    const TShowFileResult result = WriteShowFile(show, file, false, TShowScreen::Current());
    EXPECT_EQ(result.Status, TShowFileStatus::CannotWrite);
    EXPECT_TRUE(result.Text.endsWith(QStringLiteral("No space left on device"))) << result.Text.toStdString();
    EXPECT_EQ(lvtest::readFile(file), old);

    QString error;
    EXPECT_FALSE(copyFileReplacing(source, folder_ + QStringLiteral("/copy.jpg"), &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    EXPECT_EQ(entries(folder_), (QStringList{QStringLiteral("filler"), QStringLiteral("picture.jpg"),
                                             QStringLiteral("show.sho")}));
}

TEST_F(SmallDisc, AShowLargerThanTheDiscFailsPartWayAndKeepsTheOldShow) {
    // Some pieces reach the disc before it is full: the temporary file holding them goes, and
    // the old show stays as it was.
    const QString file = folder_ + QStringLiteral("/show.sho");
    TSlideShow small;
    ASSERT_TRUE(WriteShowFile(small, file, false, TShowScreen::Current()).Ok());
    const QByteArray old = lvtest::readFile(file);
    ThumbnailShow large(60); // about 2.6 MB, on a 64 KB disc
    const TShowFileResult result = WriteShowFile(large.show, file, false, TShowScreen::Current());
    EXPECT_EQ(result.Status, TShowFileStatus::CannotWrite);
    EXPECT_TRUE(result.Text.endsWith(QStringLiteral("No space left on device"))) << result.Text.toStdString();
    EXPECT_EQ(lvtest::readFile(file), old);
    EXPECT_EQ(entries(folder_), QStringList{QStringLiteral("show.sho")});
}
