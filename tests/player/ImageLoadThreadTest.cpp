// The player's picture thread: the bytes of the next slide's picture, read away from the GUI
// thread, and the archive hook of the player programs.

#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include "model/Slide.h"
#include "player/ImageLoadThread.h"
#include "player/ShowArchive.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::unique_ptr<TSlide> slideNamed(const QString& fileName) {
    auto slide = std::make_unique<TSlide>();
    slide->FileName = fileName;
    return slide;
}

// An archive that "extracts" by copying from a folder of its own into the work folder.
class FolderArchive : public TShowArchive {
public:
    FolderArchive(QString source, QString work) : source_(std::move(source)), work_(std::move(work)) {}
    QString ExtractSlideFiles(const TSlide& applied) override {
        ++calls;
        const QString name = QFileInfo(applied.FileName).fileName();
        if (name.isEmpty())
            return QString();
        const QString target = QDir(work_).filePath(name);
        QFile::remove(target);
        QFile::copy(QDir(source_).filePath(name), target);
        return target;
    }
    void ExtractTrack(const TSlideSound&) override {}
    void DeleteExtractedPictures() override {}
    std::atomic<int> calls{0};

private:
    QString source_, work_;
};

} // namespace

TEST(ImageLoadThread, ReadsThePictureOrSaysWhyNot) {
    const QString folder = playertest::testFolder();
    const QString picture = folder + QStringLiteral("/picture.jpg");
    const QByteArray bytes("\xFF\xD8 some picture bytes", 20);
    ASSERT_TRUE(lvtest::writeBytes(picture, bytes));
    struct Case {
        QString fileName;
        int returnValue;
        QByteArray bytes;
    };
    const Case cases[] = {
        {picture, 0, bytes},
        {QString(), 0, {}},                               // a blank slide has no picture
        {folder + QStringLiteral("/clip.avi"), 0, {}},    // a clip's frame is read by composition
        {folder + QStringLiteral("/missing.jpg"), 1, {}}, // the slide shows the yellow notice
        {folder, 1, {}},                                  // a folder is not a picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        TImageLoadThread thread(slideNamed(c.fileName), nullptr);
        EXPECT_EQ(thread.WaitFor(), c.returnValue);
        EXPECT_EQ(thread.Bytes(), c.bytes);
    }
}

TEST(ImageLoadThread, APlayerProgramsArchiveGivesThePathToRead) {
    const QString source = playertest::testFolder() + QStringLiteral("/archive");
    const QString work = playertest::testFolder() + QStringLiteral("/work");
    QDir().mkpath(source);
    QDir().mkpath(work);
    ASSERT_TRUE(lvtest::writeBytes(source + QStringLiteral("/inside.png"), "archived bytes"));
    FolderArchive archive(source, work);
    // The show names the picture where the program's work folder will hold it.
    TImageLoadThread thread(slideNamed(QStringLiteral("/elsewhere/inside.png")), &archive);
    EXPECT_EQ(thread.WaitFor(), 0);
    EXPECT_EQ(thread.Bytes(), QByteArray("archived bytes"));
    EXPECT_EQ(thread.PicturePath(), work + QStringLiteral("/inside.png"));
    EXPECT_EQ(archive.calls, 1);
}
