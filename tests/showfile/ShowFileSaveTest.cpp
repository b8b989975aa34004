// Saving a show (and copying a file for the gather step) where the target is not a plain file or
// the disc is full: refused or failed with the system's reason, and what was there stays.

#include "TestSupport.h"

#include "model/LMVL_Common.h"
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

} // namespace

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
    EXPECT_EQ(error, pipe + QStringLiteral(": It is a named pipe, not a regular file."));
    EXPECT_EQ(entries(dir.path()).size(), 2) << entries(dir.path()).join(' ').toStdString();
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
