// lvtool videodisc, run as the outside checks run it: videos made by lvtool video from a
// one-slide show of 200 ms, then a DVD image with its menu and a Video CD image written through a
// file drive and read back by isoinfo, the DVD's title table, ffprobe and vcd-info.

#include "support/DvdImage.h"
#include "support/TestSupport.h"
#include "support/VideoProbe.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using lvtest::ToolRun;

class LvToolVideoDisc : public ::testing::Test {
protected:
    // Two DVD videos and a Video CD video of one 200 ms slide each.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const auto path = [](const char* name) { return dir_->filePath(QLatin1String(name)); };
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(path("one.png"));
        const QString show = path("Holiday.sho");
        const std::vector<ToolRun> runs = lvtest::runLvToolEach({
            {"show", "add", show, path("one.png")},
            {"show", "set", show, "slides.0.Additional_Time=200"},
            {"video", show, path("Holiday.mpg"), "--mode", "5", "--format", "mpeg"},
            {"video", show, path("Second Holiday.mpg"), "--mode", "5", "--format", "mpeg"},
            {"video", show, path("vcd.mpg"), "--mode", "0", "--format", "mpeg"},
        });
        for (const ToolRun& run : runs)
            if (run.exitCode != 0)
                ADD_FAILURE() << run.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path(const char* name) { return dir_->filePath(QLatin1String(name)); }

    static QTemporaryDir* dir_;
    QTemporaryDir out;
};

QTemporaryDir* LvToolVideoDisc::dir_ = nullptr;

TEST_F(LvToolVideoDisc, WritesADvdImageWithAMenuAndOneTitlePerVideo) {
    const QString image = out.filePath(QStringLiteral("holiday.iso"));
    const ToolRun run = lvtest::runLvTool({"videodisc", path("Holiday.mpg"), path("Second Holiday.mpg"),
                                           "--kind", "dvd", "--out", image, "--label", "HOLIDAY"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("titles\t2\n"));
    EXPECT_EQ(lvtest::isoVolumeId(image), QStringLiteral("HOLIDAY"));
    const QStringList files = lvtest::isoFilesInDiscOrder(image);
    EXPECT_EQ(files.filter(QStringLiteral("/VIDEO_TS/")).size(), 9) << files.join(' ').toStdString();
    const QString ifo = out.filePath(QStringLiteral("VIDEO_TS.IFO"));
    ASSERT_TRUE(lvtest::extractIsoFile(image, QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), ifo));
    EXPECT_EQ(lvtest::dvdTitles(lvtest::readFile(ifo)).size(), 2u);
    // The menu: the first frames of the disc, with the buttons' subpicture.
    const QString menu = out.filePath(QStringLiteral("menu.vob"));
    ASSERT_TRUE(lvtest::extractIsoFile(image, QStringLiteral("/VIDEO_TS/VIDEO_TS.VOB"), menu));
    const lvtest::ProbedVideo probe = lvtest::probeVideo(menu);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    ASSERT_NE(probe.first(QStringLiteral("video")), nullptr);
    EXPECT_EQ(probe.first(QStringLiteral("video"))->width, 720);
}

TEST_F(LvToolVideoDisc, WritesAVideoCdImageWithItsCueSheet) {
    const QString image = out.filePath(QStringLiteral("holiday.bin"));
    const ToolRun run = lvtest::runLvTool({"videodisc", path("vcd.mpg"), "--kind", "vcd", "--out", image});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    bool ok = false;
    const QByteArray info = lvtest::runProgram(
        QStringLiteral("vcd-info"), {"--cue-file", out.filePath(QStringLiteral("holiday.cue"))}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(info.contains("VCD 2.0 detected")) << info.toStdString();
}

TEST_F(LvToolVideoDisc, BadCommandLinesAndVideos) {
    const QString image = out.filePath(QStringLiteral("disc.iso"));
    const QString video = path("Holiday.mpg");
    const QString fifo = path("pipe.mpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QStringList args;
        int exit;
        const char* says = "";
    };
    const Case cases[] = {
        {{"videodisc", video, "--out", image}, 2},                         // no kind
        {{"videodisc", video, "--kind", "bluray", "--out", image}, 2},     // no such kind
        {{"videodisc", video, "--kind", "dvd"}, 2},                        // no image
        {{"videodisc", "--kind", "dvd", "--out", image}, 2},               // no video
        {{"videodisc", video, video, "--kind", "vcd", "--out", image}, 2}, // a Video CD takes one
        {{"videodisc", video, "--kind", "dvd", "--out", image, "--standard", "secam"}, 2},
        {{"videodisc", path("gone.mpg"), "--kind", "dvd", "--out", image}, 1, "does not exist"},
        {{"videodisc", fifo, "--kind", "vcd", "--out", image}, 1, "is not a regular file"}, // never opened
        {{"videodisc", path("one.png"), "--kind", "vcd", "--out", image}, 1},               // not an MPEG
    };
    const std::vector<ToolRun> runs = lvtest::runLvToolEach([&cases] {
        std::vector<QStringList> lines;
        for (const Case& c : cases)
            lines.push_back(c.args);
        return lines;
    }());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].exitCode, cases[i].exit) << cases[i].args.join(' ').toStdString() << "\n"
                                                   << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(QLatin1String(cases[i].says))) << runs[i].err.toStdString();
    }
    EXPECT_FALSE(QFileInfo(image).size() > 0);
}

} // namespace
