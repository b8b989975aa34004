// lvtool fx: a catalogue row's transition rendered off screen into numbered frames and a table,
// and its answers to bad command lines.

#include "compose/TransitionEffectMap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include "LvToolRun.h"

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 if the tool did not finish within the wait. It is set to -2 if the tool
// crashed rather than exiting normally.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the built binary from LUMENVALE_BIN_DIR with "fx" put before the arguments. It waits up
// to 120000 ms, which is two minutes. On a timeout it returns at once with exitCode -1 and no
// output read. Otherwise both streams are read once the tool has finished and are decoded as
// UTF-8.
ToolRun lvtool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), QStringList{QStringLiteral("fx")} + args);
    ToolRun run;
    if (!tool.waitForFinished(120000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// Each test gets a fresh temporary folder holding these files: a.png, a flat 32 × 24 picture;
// b.png, a gradient of the same size; small.png, 16 × 24 so that its size differs; and junk.png,
// bytes that are no picture.
class LvToolFx : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QImage a(32, 24, QImage::Format_RGB32);
        a.fill(0xFF204060u);
        QImage b(32, 24, QImage::Format_RGB32);
        // The largest channel values are 7 × 31 = 217 and 9 × 23 = 207, so every channel stays in
        // range and each pixel's colour follows from where it lies.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                b.setPixel(x, y, qRgb(7 * x, 9 * y, 200));
        QImage small(16, 24, QImage::Format_RGB32);
        small.fill(0xFF000000u);
        ASSERT_TRUE(a.save(path("a.png")));
        ASSERT_TRUE(b.save(path("b.png")));
        ASSERT_TRUE(small.save(path("small.png")));
        // junk is closed when it goes out of scope at the end of SetUp, before any test starts the
        // tool.
        QFile junk(path("junk.png"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The smallest accepted command line: row, both pictures and the output folder. Tests add more
    // options after it with <<.
    QStringList basic(const QString& row, const QString& out = QStringLiteral("out")) const {
        return {QStringLiteral("--row"),  row,
                QStringLiteral("--from"), path(QStringLiteral("a.png")),
                QStringLiteral("--to"),   path(QStringLiteral("b.png")),
                QStringLiteral("--out"),  path(out)};
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir dir;
};

// Even when two passes are asked for, this row writes a single frame, equal to b. Its table line
// reads index 1, pass 1, step 1, frames 1.
TEST_F(LvToolFx, TheCutWritesOneFrameAndItsLine) {
    const ToolRun run =
        lvtool(basic(QStringLiteral("55")) << QStringLiteral("--passes") << QStringLiteral("2"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files),
              (QStringList{"frame-0001.png", "frames.tsv"}));
    QFile tsv(path(QStringLiteral("out/frames.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    EXPECT_EQ(tsv.readAll().toStdString(), "index\tpass\tstep\tframes\n1\t1\t1\t1\n");
    const QImage frame(path(QStringLiteral("out/frame-0001.png")));
    // Both images are converted to RGB32 so the comparison is by pixels, whatever format the PNG
    // was loaded in.
    EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32),
              QImage(path(QStringLiteral("b.png"))).convertToFormat(QImage::Format_RGB32));
}

// A second run into a folder that holds frames leaves only its own there; other files stay.
TEST_F(LvToolFx, FramesOfAnEarlierRunAreRemovedFirst) {
    // A one-second run of row 0 leaves more than one frame behind. The later run of row 55 writes
    // a single frame, so only the clearing of old frames can explain just frame-0001 remaining.
    ASSERT_EQ(lvtool(basic(QStringLiteral("0")) << QStringLiteral("--ms") << QStringLiteral("1000")).exitCode,
              0);
    const QDir out(path(QStringLiteral("out")));
    ASSERT_GT(out.entryList({QStringLiteral("frame-*.png")}, QDir::Files).size(), 1);
    QFile keep(out.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    const ToolRun cut = lvtool(basic(QStringLiteral("55")));
    ASSERT_EQ(cut.exitCode, 0) << cut.err.toStdString();
    EXPECT_EQ(out.entryList(QDir::Files), (QStringList{"frame-0001.png", "frames.tsv", "notes.txt"}));
}

// The frames a run wrote, and its table.
struct Written {
    std::vector<QImage> frames;
    QString table;
};

// Frame files are sorted by name; with four-digit numbers, name order equals frame order. If the
// table file is missing, the table stays empty.
Written readOutput(const QString& folder) {
    Written w;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("frame-*.png")}, QDir::Files, QDir::Name))
        w.frames.push_back(QImage(dir.filePath(name)).convertToFormat(QImage::Format_RGB32));
    QFile tsv(dir.filePath(QStringLiteral("frames.tsv")));
    if (tsv.open(QIODevice::ReadOnly))
        w.table = QString::fromUtf8(tsv.readAll());
    return w;
}

// Renders `args` into a fresh folder `name` and reads what was written.
Written render(const LvToolFx& test, const QString& name, const QStringList& args) {
    // A failed run is only an EXPECT, so the test goes on and reads whatever the folder holds,
    // which may be nothing.
    const ToolRun run =
        lvtool(args + QStringList{QStringLiteral("--from"), test.path(QStringLiteral("a.png")),
                                  QStringLiteral("--to"), test.path(QStringLiteral("b.png")),
                                  QStringLiteral("--out"), test.path(name)});
    EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
    return readOutput(test.path(name));
}

// The runs count as the same only if the tables match as text and the frames match pixel for
// pixel, in order.
bool sameFrames(const Written& a, const Written& b) {
    return a.table == b.table && a.frames == b.frames;
}

// Row 0 with default time and rate gives 75 frames. The last table line reads index 75, pass 1,
// step 255, frames 75. A run without --seed must match one with --seed 1.
TEST_F(LvToolFx, BlendFramesAreReproducibleAndEndOnTheNewPicture) {
    if (!TransitionTypeBuilt(ttBlend))
        GTEST_SKIP() << "the blend effect is not built";
    const Written first = render(*this, QStringLiteral("one"), {"--row", "0"});
    const Written again = render(*this, QStringLiteral("two"), {"--row", "0", "--seed", "1"});
    // 3000 ms at 25 frames per second.
    ASSERT_EQ(first.frames.size(), 75u);
    EXPECT_TRUE(first.table.startsWith(QLatin1String("index\tpass\tstep\tframes\n1\t1\t")));
    EXPECT_TRUE(first.table.endsWith(QLatin1String("\n75\t1\t255\t75\n"))) << first.table.toStdString();
    EXPECT_EQ(first.frames.back(),
              QImage(path(QStringLiteral("b.png"))).convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(sameFrames(first, again));

    // Time, rate and passes reach the run: 400 ms at 10 frames per second, once and twice over.
    EXPECT_EQ(
        render(*this, QStringLiteral("short"), {"--row", "0", "--ms", "400", "--fps", "10"}).frames.size(),
        4u);
    EXPECT_EQ(
        render(*this, QStringLiteral("option"), {"--row", "0", "--fps", "10", "--option", "Milliseconds=400"})
            .frames.size(),
        4u);
    const Written twice =
        render(*this, QStringLiteral("twice"), {"--row", "0", "--ms", "400", "--passes", "2"});
    // A tab, 2, tab in the table marks a row from pass 2.
    EXPECT_TRUE(twice.table.contains(QLatin1String("\t2\t"))) << twice.table.toStdString();
    EXPECT_TRUE(sameFrames(
        twice, render(*this, QStringLiteral("twice2"), {"--row", "0", "--ms", "400", "--passes", "2"})));
}

// Rows 56, 58 and 59 are used by number, so the test depends on the catalogue's order.
TEST_F(LvToolFx, FuseFramesAreReproducibleForASeedAndFollowStyleAndReversed) {
    if (!TransitionTypeBuilt(ttFuse))
        GTEST_SKIP() << "the fuse effect is not built";
    // Row 56 draws its pattern style at random: a seed fixes it.
    const Written a = render(*this, QStringLiteral("a"), {"--row", "56", "--seed", "7", "--passes", "2"});
    const Written b = render(*this, QStringLiteral("b"), {"--row", "56", "--seed", "7", "--passes", "2"});
    ASSERT_FALSE(a.frames.empty());
    EXPECT_TRUE(sameFrames(a, b));
    // Tries seeds 8 to 19 and stops at the first that differs from seed 7, so the loop renders at
    // most 12 more times.
    bool otherSeedDiffers = false;
    for (int seed = 8; seed < 20 && !otherSeedDiffers; ++seed)
        otherSeedDiffers =
            !sameFrames(a, render(*this, QStringLiteral("s%1").arg(seed),
                                  {"--row", "56", "--seed", QString::number(seed), "--passes", "2"}));
    EXPECT_TRUE(otherSeedDiffers) << "the seed should decide the random style";

    // "Horizontal Louvres Up" reversed is "Horizontal Louvres Down": the row's style and the
    // descriptor's Reversed both reach the effect.
    const Written down = render(*this, QStringLiteral("down"), {"--row", "58"});
    const Written upReversed = render(*this, QStringLiteral("up"), {"--row", "59", "--reversed"});
    const Written up = render(*this, QStringLiteral("up2"), {"--row", "59"});
    EXPECT_TRUE(sameFrames(down, upReversed));
    EXPECT_FALSE(sameFrames(down, up));
}

// The slide, push, drip, wipe, pan and float rows run their effects: several frames, the same again
// for the seed, ending on picture B (Float Through ends where it started, on A; a pan hands out no
// final frame and stops a step short of B).
TEST_F(LvToolFx, RowsOfTheMovingTypesWriteTheirFrames) {
    // Both pictures are reloaded as RGB32 so they compare equal to the frames that readOutput
    // returns.
    const QImage a = QImage(path(QStringLiteral("a.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(path(QStringLiteral("b.png"))).convertToFormat(QImage::Format_RGB32);
    for (const char* row : {"54", "70", "150", "151", "166", "167", "168", "169"}) {
        SCOPED_TRACE(row);
        const Written first = render(*this, QStringLiteral("r%1").arg(row), {"--row", row, "--fps", "10"});
        const Written again = render(*this, QStringLiteral("s%1").arg(row), {"--row", row, "--fps", "10"});
        ASSERT_GE(first.frames.size(), 3u);
        EXPECT_TRUE(sameFrames(first, again));
        // Rows 166 and 167 are the pans: their last frame must be neither picture. Row 169 must
        // end on a; every other row ends on b.
        const bool pan =
            QStringLiteral("166") == QLatin1String(row) || QStringLiteral("167") == QLatin1String(row);
        if (pan)
            EXPECT_FALSE(first.frames.back() == a || first.frames.back() == b);
        else
            EXPECT_EQ(first.frames.back(), QStringLiteral("169") == QLatin1String(row) ? a : b);
        // The middle frame must not yet be b, which shows that the effect animates rather than
        // cutting.
        EXPECT_NE(first.frames[first.frames.size() / 2], b);
    }
}

// Row 170 zooms into A as a spacer after a slide whose picture was A: into its middle half by
// default, or into the rectangle --zoom gives.
TEST_F(LvToolFx, TheZoomRowZoomsIntoTheFirstPicture) {
    // The run goes from b to a, so the zoomed picture is the gradient b, and each pixel of the
    // last frame shows where in b it was taken from.
    const QImage b = QImage(path(QStringLiteral("b.png"))).convertToFormat(QImage::Format_RGB32);
    const struct {
        QStringList args;
        QRect zoomed; // the part of the picture the last frame shows
    } cases[] = {
        {{"--row", "170"}, QRect(8, 6, 16, 12)},
        {{"--row", "170", "--zoom", "4,3,12"}, QRect(4, 3, 12, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QTemporaryDir out;
        const ToolRun run =
            lvtool(c.args + QStringList{QStringLiteral("--from"), path(QStringLiteral("b.png")),
                                        QStringLiteral("--to"), path(QStringLiteral("a.png")),
                                        QStringLiteral("--out"), out.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const Written w = readOutput(out.path());
        ASSERT_GE(w.frames.size(), 3u);
        const QImage& last = w.frames.back();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // Samples the centre of each output pixel: (x + 0.5) × width / 32, done in
                // integers. With the default rectangle, x = 0 gives 8 + 16/64 = 8 and x = 31 gives
                // 8 + 1008/64 = 23; y = 23 gives 6 + 564/48 = 17. The check is exact equality, so
                // the scaling must pick single pixels without blending them.
                const int sx = c.zoomed.x() + int((2 * x + 1) * c.zoomed.width() / 64);
                const int sy = c.zoomed.y() + int((2 * y + 1) * c.zoomed.height() / 48);
                ASSERT_EQ(last.pixel(x, y), b.pixel(sx, sy)) << "at " << x << ", " << y;
            }
    }
}

TEST_F(LvToolFx, BadCommandLinesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        QStringList args;
        const char* message; // part of the error text
    };
    const QString a = path(QStringLiteral("a.png"));
    const QString b = path(QStringLiteral("b.png"));
    const QString out = path(QStringLiteral("out"));
    // 4294967296 is one past the largest 32-bit value; 171 lies past row 170, which the zoom test
    // accepts. A smoothing of 256 does not fit in the byte the descriptor stores.
    const Case cases[] = {
        {{}, "required"},
        {{"--row", "55", "--from", a, "--to", b}, "required"},
        {basic("171"), "bad value for --row"},
        {basic("-1"), "bad value for --row"},
        {basic("x"), "bad value for --row"},
        {basic("55") << "--fps"
                     << "0",
         "bad value for --fps"},
        {basic("55") << "--ms"
                     << "-1",
         "bad value for --ms"},
        {basic("55") << "--passes"
                     << "3",
         "bad value for --passes"},
        {basic("55") << "--seed"
                     << "4294967296",
         "bad value for --seed"},
        {basic("55") << "--fps", "--fps needs a value"},
        {basic("55") << "--frobnicate"
                     << "1",
         "unknown argument --frobnicate"},
        {basic("55") << "--direction"
                     << "Sideways",
         "unknown direction Sideways"},
        {basic("55") << "--option"
                     << "Milliseconds",
         "NAME=VALUE"},
        {basic("55") << "--option"
                     << "=5",
         "NAME=VALUE"},
        {basic("55") << "--option"
                     << "Nonsense=1",
         "no property Nonsense"},
        {basic("55") << "--option"
                     << "TransitionType=ttWipe",
         "read-only"},
        {basic("55") << "--option"
                     << "Smoothing=256",
         "bad value for Smoothing"},
        {basic("170") << "--zoom"
                      << "1,2",
         "bad value for --zoom"},
        {basic("170") << "--zoom"
                      << "1,2,0",
         "bad value for --zoom"},
        {basic("170") << "--zoom"
                      << "-1,2,8",
         "bad value for --zoom"},
        {basic("170") << "--zoom"
                      << "a,b,c",
         "bad value for --zoom"},
    };
    // The whole table in one lvtool process.
    std::vector<QStringList> lines;
    // Each case gets "fx" in front, and the results come back in the same order as the cases, so
    // runs[i] belongs to cases[i].
    for (const Case& c : cases)
        lines.push_back(QStringList{QStringLiteral("fx")} + c.args);
    const std::vector<lvtest::ToolRun> runs = lvtest::runLvToolEach(lines);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(runs[i].exitCode, 2) << cases[i].args.join(' ').toStdString();
        EXPECT_TRUE(runs[i].err.contains(cases[i].message)) << runs[i].err.toStdString();
    }
    // One check after all cases: none of them may have made the output folder.
    EXPECT_FALSE(QDir(out).exists()) << "a refused command line made the output folder";
}

// Unusable pictures give exit code 1, not the 2 used for bad command lines. The size message names
// both pictures as width x height.
TEST_F(LvToolFx, PicturesThatCannotBeUsedFailWithTheirReason) {
    struct Case {
        QString from;
        QString to;
        const char* message;
    };
    const Case cases[] = {
        {path("missing.png"), path("b.png"), "cannot read"},
        {path("a.png"), path("junk.png"), "cannot read"},
        {path("a.png"), path("small.png"), "picture sizes 32 x 24 and 16 x 24 differ"},
    };
    for (const Case& c : cases) {
        const ToolRun run = lvtool({"--row", "55", "--from", c.from, "--to", c.to, "--out", path("out")});
        EXPECT_EQ(run.exitCode, 1) << c.to.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    }
    // An output folder that cannot be made (a file stands in its way).
    QFile blocker(path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ToolRun run = lvtool(basic("55", "blocked/out"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("cannot make the folder"))) << run.err.toStdString();
}

} // namespace
