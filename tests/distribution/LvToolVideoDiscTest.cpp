// lvtool videodisc, run as the outside checks run it: videos made by lvtool video from a
// one-slide show of 200 ms, then a DVD image with its menu and a Video CD image written through a
// file drive and read back by isoinfo, the DVD's title table, ffprobe and vcd-info.

#include "support/DvdImage.h"
#include "support/TestSupport.h"
#include "support/VideoProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
            {"video", show, path("pal.mpg"), "--mode", "6", "--format", "mpeg"},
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

// The image of a Video CD is its track of raw sectors, written as IMAGE's name with ".bin", and
// the cue sheet beside it with ".cue", which names that track file: whatever IMAGE's extension,
// vcd-info reads the disc from the cue sheet. The command says which files it wrote.
TEST_F(LvToolVideoDisc, WritesAVideoCdImageAsATrackAndItsCueSheet) {
    const struct {
        const char* image;
        const char* track;
        const char* cue;
    } cases[] = {
        {"holiday.bin", "holiday.bin", "holiday.cue"},
        {"t/w.iso", "t/w.bin", "t/w.cue"},
        {"t/plain", "t/plain.bin", "t/plain.cue"},
    };
    QDir().mkpath(out.filePath(QStringLiteral("t")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const QString image = out.filePath(QLatin1String(c.image));
        const QString track = out.filePath(QLatin1String(c.track));
        const QString cue = out.filePath(QLatin1String(c.cue));
        const ToolRun run =
            lvtest::runLvTool({"videodisc", path("vcd.mpg"), "--kind", "vcd", "--out", image});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, "track\t" + track.toUtf8() + "\ncue sheet\t" + cue.toUtf8() + "\n");
        EXPECT_EQ(QFileInfo::exists(image), image == track) << "nothing else is written";
        EXPECT_EQ(QFileInfo(track).size() % 2352, 0) << "whole raw sectors";
        const QByteArray sheet = lvtest::readFile(cue);
        EXPECT_TRUE(sheet.startsWith("FILE \"" + QFileInfo(track).fileName().toUtf8() + "\" BINARY"))
            << sheet.toStdString();
        bool ok = false;
        const QByteArray info = lvtest::runProgram(QStringLiteral("vcd-info"), {"--cue-file", cue}, &ok);
        ASSERT_TRUE(ok) << "vcd-info cannot read " << cue.toStdString();
        EXPECT_TRUE(info.contains("VCD 2.0 detected")) << info.toStdString();
        EXPECT_TRUE(info.contains("AVSEQ01.")) << info.toStdString();
    }
}

// The standard byte of a DVD's video attributes (bits 5 and 4 of the first byte: 0 NTSC, 1 PAL)
// at offset `at` of the IFO file path in image; -1 when it cannot be read.
int ifoStandard(const QString& image, const QString& path, int at, const QString& scratch) {
    if (!lvtest::extractIsoFile(image, path, scratch))
        return -1;
    const QByteArray ifo = lvtest::readFile(scratch);
    return ifo.size() > at ? (std::uint8_t(ifo[at]) >> 4) & 3 : -1;
}

// Without --standard the disc takes the standard of its videos: a PAL video makes a PAL disc,
// its menu and title set PAL too.
TEST_F(LvToolVideoDisc, APalVideoMakesAPalDvdWithoutBeingTold) {
    const QString image = out.filePath(QStringLiteral("pal.iso"));
    const ToolRun run = lvtest::runLvTool({"videodisc", path("pal.mpg"), "--kind", "dvd", "--out", image});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString scratch = out.filePath(QStringLiteral("ifo"));
    EXPECT_EQ(ifoStandard(image, QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), 0x100, scratch), 1) << "the menu";
    EXPECT_EQ(ifoStandard(image, QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"), 0x200, scratch), 1) << "the title";
    const QString vob = out.filePath(QStringLiteral("menu.vob"));
    ASSERT_TRUE(lvtest::extractIsoFile(image, QStringLiteral("/VIDEO_TS/VIDEO_TS.VOB"), vob));
    const lvtest::ProbedVideo probe = lvtest::probeVideo(vob);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    ASSERT_NE(probe.first(QStringLiteral("video")), nullptr);
    EXPECT_EQ(probe.first(QStringLiteral("video"))->height, 576) << "the menu video is PAL";

    // The NTSC videos make an NTSC disc as before.
    const QString ntsc = out.filePath(QStringLiteral("ntsc.iso"));
    const ToolRun second =
        lvtest::runLvTool({"videodisc", path("Holiday.mpg"), "--kind", "dvd", "--out", ntsc});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(ifoStandard(ntsc, QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"), 0x200, scratch), 0);
}

// A video whose frame size or rate is not the disc's standard is refused before anything is
// made, naming the video and both standards: against --standard, against the first video, and a
// Video CD's MPEG-1 of the other standard.
TEST_F(LvToolVideoDisc, AVideoOfAnotherStandardIsRefused) {
    const QString image = out.filePath(QStringLiteral("disc.iso"));
    const struct {
        QStringList args;
        const char* video; // named in the message
    } cases[] = {
        {{"videodisc", path("pal.mpg"), "--kind", "dvd", "--out", image, "--standard", "ntsc"}, "pal.mpg"},
        {{"videodisc", path("Holiday.mpg"), path("pal.mpg"), "--kind", "dvd", "--out", image}, "pal.mpg"},
        {{"videodisc", path("pal.mpg"), path("Holiday.mpg"), "--kind", "dvd", "--out", image}, "Holiday.mpg"},
        {{"videodisc", path("vcd.mpg"), "--kind", "dvd", "--out", image, "--standard", "pal"}, "vcd.mpg"},
    };
    const std::vector<ToolRun> runs = lvtest::runLvToolEach([&cases] {
        std::vector<QStringList> lines;
        for (const auto& c : cases)
            lines.push_back(c.args);
        return lines;
    }());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].args.join(' ').toStdString());
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(path(cases[i].video).toUtf8())) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains("NTSC")) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains("PAL")) << runs[i].err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(image));
    }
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
