// lvtool export --kind web, run as the outside checks run it: the page and its pictures, the
// applet files that are not installed named on stderr, and wrong command lines and targets.

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

namespace {

using lvtest::ToolRun;

// "Web Trip.sho" of two pictures laid out for lvtool's pinned 1024 x 768 screen.
class LvToolWebExport : public testing::Test {
protected:
    // Puts the two pictures in separate folders and the show in a third, under a name with a
    // space, so the export must collect pictures from several places, and the page is named after
    // the show.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QStringList pictures;
        for (const char* name : {"a/one.png", "b/two.png"}) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            // QImage::save does not make missing folders, so each picture's folder is made first.
            QDir().mkpath(QFileInfo(path(name)).absolutePath());
            ASSERT_TRUE(picture.save(path(name)));
            pictures << path(name);
        }
        show = path("shows/Web Trip.sho");
        QDir().mkpath(path("shows"));
        const ToolRun add =
            lvtest::runLvTool(QStringList{"show", "add", show, "--screen", "1024x768"} + pictures);
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    QTemporaryDir root;
    QString show;
};

// The test passes --size 200 and --applet 1, which the assertions below show picks the bookflip
// applet.
TEST_F(LvToolWebExport, WritesThePageAndOnePicturePerSlide) {
    const ToolRun run = lvtest::runLvTool(
        {"export", show, path("out/web"), "--kind", "web", "--applet", "1", "--size", "200"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(path("out/web")).entryList(QDir::Files, QDir::Name),
              (QStringList{"SLD0000.jpg", "SLD0001.jpg", "Web Trip.htm"}));
    // The page picture is 200 high and as wide as the pinned 4:3 screen makes it: 200 * 1024 / 768
    // = 266.67, kept as 266.
    EXPECT_EQ(QImage(path("out/web/SLD0001.jpg")).size(), QSize(266, 200));
    const QByteArray page = lvtest::readFile(path("out/web/Web Trip.htm"));
    EXPECT_TRUE(
        page.contains("<applet archive=\"bookflip.jar\" code=\"bookflip.class\" width=266 height=200>\r\n"));
    // The param names count from one while the picture files count from zero: the second slide is
    // image2 and SLD0001.jpg.
    EXPECT_TRUE(page.contains("<param name=image2 value=\"SLD0001.jpg\">\r\n"));
    // The applets are not installed beside lvtool: one message names each file, the page is built
    // all the same.
    EXPECT_EQ(run.err.count("These files of the applet are not installed"), 1) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Failed to copy file")) << run.err.toStdString();
    // All four applet files are named, not only bookflip's.
    for (const char* name : {"anfy.class", "lware.class", "bookflip.class", "bookflip.jar"})
        EXPECT_TRUE(run.err.contains(QByteArray(LUMENVALE_BIN_DIR) + "/" + name)) << run.err.toStdString();
}

TEST_F(LvToolWebExport, WrongCommandLinesAndTargets) {
    QDir().mkpath(path("out"));
    lvtest::writeFile(path("out/plain"), "a file");
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    };
    // Every bad command line is refused with exit code 2 and a message on stderr.
    const std::vector<Case> cases{
        {{"--kind", "web"}, 2, "usage"},
        {{"--kind", "web", "--applet", "3"}, 2, "usage"},
        {{"--kind", "zip", "--applet", "0"}, 2, "usage"},
        {{"--kind", "web", "--applet", "0", "--player"}, 2, "usage"},
        {{"--kind", "web", "--applet", "0", "--size", "95"}, 2, "out of range (96 to 336)"},
        {{"--kind", "web", "--applet", "0", "--size", "x"}, 2, "usage"},
    };
    std::vector<QStringList> lines;
    for (const Case& c : cases)
        lines.push_back(QStringList{"export", show, path("out/web")} + c.args);
    // Runs last: "out/plain" is a regular file, so no folder can be made below it, and the run
    // exits 1.
    lines.push_back({"export", show, path("out/plain/web"), "--kind", "web", "--applet", "2"});
    const std::vector<ToolRun> runs = lvtest::runLvToolEach(lines);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].args.join(' ').toStdString());
        EXPECT_EQ(runs[i].exitCode, cases[i].exitCode);
        EXPECT_TRUE(runs[i].err.contains(cases[i].says)) << runs[i].err.toStdString();
    }
    EXPECT_EQ(runs.back().exitCode, 1);
    EXPECT_TRUE(runs.back().err.contains("cannot be made: Not a directory")) << runs.back().err.toStdString();
    // "plain" is the only entry left, so none of the refused runs made "out/web".
    EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain"});
}

} // namespace
