// lvtool export, run as the outside checks run it: each kind written and checked with Info-ZIP's
// programs, refusals with exit 1, the reason on stderr and nothing at the target.

#include "ArchiveChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace archive_checks;
using lvtest::ToolRun;
constexpr auto lvtool = lvtest::runLvTool;

// "My Trip.sho" with a picture in each of two folders, one of them large enough (noise) to need
// two diskettes, and a folder for the exports.
class LvToolExport : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        pictures << lvtest::writeFile(path("b/small.png"), QByteArray())
                 << lvtest::writeFile(path("a/Big.jpg"), noiseJpeg(1600, 1200, 1));
        // A real PNG: the show refuses what is not a picture.
        QImage png(30, 20, QImage::Format_RGB32);
        png.fill(Qt::green);
        ASSERT_TRUE(png.save(pictures[0]));
        show = path("shows/My Trip.sho");
        QDir().mkpath(path("shows"));
        QDir().mkpath(path("out"));
        const ToolRun add = lvtool(QStringList{"show", "add", show} + pictures);
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    }

    QString path(const QString& relative) const { return root.filePath(relative); }
    QStringList outNames() const {
        return QDir(path("out"))
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    ToolRun exportAs(const QString& target, const QStringList& options) const {
        return lvtool(QStringList{"export", show, target} + options);
    }

    QTemporaryDir root;
    QStringList pictures;
    QString show;
};

TEST_F(LvToolExport, WritesAZipArchive) {
    const QString archive = path("out/My Trip.zip");
    const ToolRun run = exportAs(archive, {"--kind", "zip"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(entryNames(archive), (QStringList{"My Trip.bld", "Big.jpg", "small.png"}));
    const TProgramRun test = runProgram("unzip", {"-t", archive});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
}

TEST_F(LvToolExport, WritesASelfExtractorThatUnpacksTheShow) {
    const QString program = path("out/My Trip.exe");
    const ToolRun run = exportAs(program, {"--kind", "sfx"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(outNames(), QStringList{"My Trip.exe"});
    const TProgramRun test = runProgram("unzip", {"-t", program});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
    EXPECT_FALSE(test.Output.contains("extra bytes")) << test.Output.toStdString();
    QDir().mkpath(path("x"));
    const TProgramRun unpack = runProgram(program, {}, path("x"));
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();
    EXPECT_EQ(lvtest::readFile(path("x/Big.jpg")), lvtest::readFile(pictures[1]));
    const ToolRun dump = lvtool({"show", "dump", path("x/My Trip.bld")});
    EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
}

TEST_F(LvToolExport, WritesASplitArchiveWhoseFirstPartKeepsRoomFree) {
    const QString archive = path("out/My Trip.zip");
    const ToolRun run = exportAs(archive, {"--kind", "span", "--leave-free", "700000"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList parts = outNames();
    ASSERT_GE(parts.size(), 2);
    EXPECT_EQ(parts.first(), "My Trip.z01");
    EXPECT_EQ(parts.last(), "My Trip.zip");
    EXPECT_LE(QFileInfo(path("out/My Trip.z01")).size(), 1457664 - 700000);
    const QString joined = path("joined.zip");
    const TProgramRun join = runProgram("zip", {"-s", "0", archive, "--out", joined});
    ASSERT_EQ(join.ExitCode, 0) << join.Output.toStdString();
    const TProgramRun test = runProgram("unzip", {"-t", joined});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
}

TEST_F(LvToolExport, GathersIntoAFolder) {
    const ToolRun run = exportAs(path("out/show"), {"--kind", "folder"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(path("out/show")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Big.jpg", "My Trip.bld", "small.png"}));
}

TEST_F(LvToolExport, RefusalsExitOneWithTheReasonAndLeaveNothing) {
    lvtest::writeFile(path("out/plain"), "a file");
    QDir().mkpath(path("out/folder.zip"));
    struct Case {
        const char* name;
        QString target;
        QStringList options;
        const char* reason;
    };
    const Case cases[] = {
        {"player not beside lvtool", path("out/p.zip"), {"--kind", "zip", "--player"}, "player (lmvlpp)"},
        {"folder export into a file", path("out/plain"), {"--kind", "folder"}, "is a file, not a folder"},
        {"archive over a folder", path("out/folder.zip"), {"--kind", "zip"}, "folder"},
        {"archive in a missing folder", path("out/none/p.zip"), {"--kind", "sfx"}, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = exportAs(c.target, c.options);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(outNames(), (QStringList{"folder.zip", "plain"}));
    }
    QFile::remove(pictures[1]);
    const ToolRun run = exportAs(path("out/p.zip"), {"--kind", "zip"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(pictures[1].toUtf8())) << run.err.toStdString();
    EXPECT_EQ(outNames(), (QStringList{"folder.zip", "plain"}));
}

TEST_F(LvToolExport, AWrongCommandLineExitsTwo) {
    for (const QStringList& options :
         {QStringList{}, QStringList{"--kind", "tar"}, QStringList{"--kind", "zip", "--autorun"},
          QStringList{"--kind", "folder", "--render"}, QStringList{"--kind", "zip", "--bogus"}}) {
        const ToolRun run = exportAs(path("out/x.zip"), options);
        EXPECT_EQ(run.exitCode, 2) << options.join(' ').toStdString();
    }
    EXPECT_TRUE(outNames().isEmpty());
}

// "Crop, Rotate, and Resample" turns each picture into a JPEG, which keeps no transparency: a
// picture with transparent parts is written as the slide shows it, over the slide's background
// (a blue one here), never over white.
TEST(LvToolExportRender, TransparentPicturesAreWrittenAsTheSlidesShowThem) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Silk: a light veil over everything; logo: transparent on the left, opaque red on the right.
    QImage silk(64, 48, QImage::Format_ARGB32);
    silk.fill(qRgba(250, 240, 230, 90));
    QImage logo(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            logo.setPixel(x, y, x < 20 ? qRgba(0, 0, 0, 0) : qRgb(255, 0, 0));
    const QString silkFile = root.filePath(QStringLiteral("Silk.png"));
    const QString logoFile = root.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(silk.save(silkFile) && logo.save(logoFile));
    const QString show = root.filePath(QStringLiteral("a.sho"));
    ToolRun run = lvtool({"show", "add", show, silkFile, logoFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = lvtool(
        {"show", "set", show, "slides.0.background.Color=16711680", "slides.1.background.Color=16711680"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString archive = root.filePath(QStringLiteral("a.zip"));
    run = lvtool({"export", show, archive, "--kind", "zip", "--render"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString unpacked = root.filePath(QStringLiteral("unpacked"));
    ASSERT_EQ(runProgram("unzip", {"-q", archive, "-d", unpacked}).ExitCode, 0);

    const struct {
        const char* jpeg;
        QSize size;
        QList<QPoint> samples; // away from edges, where JPEG blurs
    } pictures[] = {
        {"Silk.jpg", QSize(64, 48), {QPoint(8, 8), QPoint(32, 24), QPoint(56, 40)}},
        {"logo.jpg", QSize(40, 30), {QPoint(6, 15), QPoint(34, 15)}},
    };
    for (int i = 0; i < 2; ++i) {
        const auto& p = pictures[i];
        SCOPED_TRACE(p.jpeg);
        const QImage written(QDir(unpacked).filePath(QLatin1String(p.jpeg)));
        ASSERT_EQ(written.size(), p.size);
        const QString slideFile = root.filePath(QStringLiteral("slide%1.png").arg(i));
        run = lvtool({"render", show, QString::number(i), slideFile});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Centred on the pinned 1024 x 768 screen.
        const QImage shown = QImage(slideFile).copy(
            QRect(QPoint((1024 - p.size.width()) / 2, (768 - p.size.height()) / 2), p.size));
        for (const QPoint& at : p.samples) {
            const QRgb a = written.pixel(at), b = shown.pixel(at);
            EXPECT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))}),
                      8)
                << "at (" << at.x() << ", " << at.y() << "): written " << std::hex << a << ", shown " << b;
        }
    }
}

} // namespace
