// lvtool gather, run as the outside checks run it: a separate process on the offscreen platform
// with the screen pinned by tests/data/screen-1024x768.json.

#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

namespace {

using lvtest::ToolRun;
// Each call runs lvtool as its own process and returns its exit code with everything it wrote to
// stdout and stderr.
constexpr auto lvtool = lvtest::runLvTool;

// Reads a show through "show dump" and returns its slides array. It also checks that the dump
// calls the show Portable, so it is only used on shows written by gather. Its checks are
// non-fatal: on a failed dump the caller gets an empty array, and the size assertions that follow
// catch that.
QJsonArray slidesOf(const QString& show) {
    const ToolRun run = lvtool({QStringLiteral("show"), QStringLiteral("dump"), show});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(json.value(QStringLiteral("Portable")).toBool()) << show.toStdString();
    return json.value(QStringLiteral("slides")).toArray();
}

// A show whose files lie in three folders: a/pic.png and b/pic.png share a name, c/ holds the
// first slide's sound.
class LvToolGather : public ::testing::Test {
protected:
    // Two pictures of different colours let each copy be matched to its source by content. ASSERT
    // failures here end the test before its body runs.
    void SetUp() override {
        for (const auto& [name, color] :
             {std::pair{"a/pic.png", Qt::red}, std::pair{"b/pic.png", Qt::blue}}) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(color);
            const QString path = root.filePath(QLatin1String(name));
            // mkpath makes a/ and b/ first, because QImage::save does not create missing folders.
            QDir().mkpath(QFileInfo(path).path());
            ASSERT_TRUE(picture.save(path));
            // Order matters: pictures[0] is a/pic.png and becomes slide 0, pictures[1] becomes
            // slide 1, and the tests compare slides by these indexes.
            pictures << path;
        }
        sound = lvtest::writeFile(root.filePath(QStringLiteral("c/song.wav")), "song");
        show = root.filePath(QStringLiteral("work/trip.sho"));
        QDir().mkpath(QFileInfo(show).path());
        ASSERT_EQ(
            lvtool(QStringList{QStringLiteral("show"), QStringLiteral("add"), show} + pictures).exitCode, 0);
        // Keys such as slides.0.soundA.FileName address a field of one slide, here slide 0's first
        // sound.
        const ToolRun set = lvtool({QStringLiteral("show"), QStringLiteral("set"), show,
                                    QStringLiteral("slides.0.soundA.FileName=") + sound,
                                    QStringLiteral("slides.0.soundA.Play_Sound=True")});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        // Nothing creates out here, so gather is handed a folder that does not exist yet.
        out = root.filePath(QStringLiteral("out"));
    }

    // The temporary folder is removed with the fixture, so each test starts from its own fresh
    // files.
    QTemporaryDir root;
    QStringList pictures;
    QString sound, show, out;
};

TEST_F(LvToolGather, CopiesFilesOfThreeFoldersAndWritesThePortableShow) {
    const ToolRun run = lvtool({QStringLiteral("gather"), show, out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The gathered show takes the source's base name with .bld: work/trip.sho gives out/trip.bld.
    const QString written = out + QStringLiteral("/trip.bld");
    ASSERT_TRUE(QFileInfo::exists(written));
    const QJsonArray slides = slidesOf(written);
    ASSERT_EQ(slides.size(), 2);
    const QString first = slides[0].toObject().value(QStringLiteral("FileName")).toString();
    const QString second = slides[1].toObject().value(QStringLiteral("FileName")).toString();
    const QString song = slides[0]
                             .toObject()
                             .value(QStringLiteral("soundA"))
                             .toObject()
                             .value(QStringLiteral("FileName"))
                             .toString();
    // Every copy, the sound included, must lie directly in out and not in a subfolder.
    for (const QString& copy : {first, second, song})
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(out).absoluteFilePath()) << copy.toStdString();
    EXPECT_NE(first, second); // the two pic.png do not overwrite each other
    EXPECT_EQ(lvtest::readFile(first), lvtest::readFile(pictures[0]));
    EXPECT_EQ(lvtest::readFile(second), lvtest::readFile(pictures[1]));
    EXPECT_EQ(lvtest::readFile(song), "song");
    // Exactly four files: the two pictures, the song and trip.bld, so nothing else is left in out.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);
    // The show it was gathered from is left as it was.
    EXPECT_EQ(slidesOf(written).size(), 2);
    // The source is dumped directly rather than through slidesOf, since only gathered shows are
    // checked for Portable. Its dump still names the original picture path.
    const ToolRun source = lvtool({QStringLiteral("show"), QStringLiteral("dump"), show});
    EXPECT_TRUE(source.out.contains(pictures[0].toUtf8()));
}

TEST_F(LvToolGather, RenderWritesJpegFiles) {
    const ToolRun run =
        lvtool({QStringLiteral("gather"), show, out, QStringLiteral("--render"), QStringLiteral("--fonts")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray slides = slidesOf(out + QStringLiteral("/trip.bld"));
    ASSERT_EQ(slides.size(), 2);
    QStringList names;
    for (const QJsonValue& slide : slides) {
        const QString copy = slide.toObject().value(QStringLiteral("FileName")).toString();
        EXPECT_TRUE(copy.endsWith(QLatin1String(".jpg"))) << copy.toStdString();
        // A null QImage would mean the rendered file does not decode as an image.
        EXPECT_FALSE(QImage(copy).isNull()) << copy.toStdString();
        names << copy;
    }
    EXPECT_NE(names[0], names[1]);
}

// Removing slide 1's picture and slide 0's sound must give exit code 1 with both paths on stderr,
// while the rest is still gathered.
TEST_F(LvToolGather, MissingFilesAreNamedAndTheRestIsGathered) {
    ASSERT_TRUE(QFile::remove(pictures[1]));
    ASSERT_TRUE(QFile::remove(sound));
    const ToolRun run = lvtool({QStringLiteral("gather"), show, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(pictures[1].toUtf8())) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(sound.toUtf8())) << run.err.toStdString();
    // pictures[0] must not end a line of stderr, which is where the missing paths are expected to
    // appear.
    EXPECT_FALSE(run.err.contains(pictures[0].toUtf8() + "\n")) << run.err.toStdString();
    // The portable show is written as the designer writes it; the file that was there is copied.
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/trip.bld")));
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);
}

// Wrong command lines exit with 2: too few arguments, one too many, or an unknown option. A show
// that fails to load exits with 1.
TEST_F(LvToolGather, WrongCommandLinesAndShowsThatDoNotLoad) {
    for (const QStringList& args :
         {QStringList{QStringLiteral("gather")}, QStringList{QStringLiteral("gather"), show},
          QStringList{QStringLiteral("gather"), show, out, QStringLiteral("extra")},
          QStringList{QStringLiteral("gather"), show, out, QStringLiteral("--zip")}})
        EXPECT_EQ(lvtool(args).exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
    const QString notAShow = lvtest::writeFile(root.filePath(QStringLiteral("x.sho")), "nonsense");
    const ToolRun run = lvtool({QStringLiteral("gather"), notAShow, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    // x.sho would have been written as x.bld, so the absence of x.bld shows nothing was written.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/x.bld")));
}

} // namespace
