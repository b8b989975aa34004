// lvtool play: a show file played to its end through the player, with its statistics printed,
// and the tool's answers to bad command lines.

#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "showfile/ShowFile.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the tool did not finish in time. It becomes -2 when the process ended
// abnormally. Neither value can be confused with the tool's own codes 0, 1 and 2.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The arguments go after "play". The output is read only once the process has finished, so a run
// that is still going after 120 s comes back with empty out and err.
ToolRun lvtool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), QStringList{QStringLiteral("play")} + args);
    ToolRun run;
    if (!tool.waitForFinished(120000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// A show file of three 300 ms slides; slide 1 is excluded by its schedule.
QString writeShow() {
    auto show = playertest::makeShow(playertest::testFolder(),
                                     {{sdTimeElapsed, 300}, {sdTimeElapsed, 300}, {sdTimeElapsed, 300}});
    // This schedule window is only one unit long, and the test below expects it to leave slide 1
    // out of the show.
    TSlide* excluded = show->Slides().Slide(1);
    excluded->Schedule.EndMoment = excluded->Schedule.StartMoment + 1;
    const QString file = playertest::testFolder() + QStringLiteral("/timed.sho");
    EXPECT_TRUE(WriteShowFile(*show, file, false, TShowScreen::Current()).Ok());
    return file;
}

} // namespace

TEST(LvToolPlay, PlaysAShowToItsEndAndPrintsItsStatistics) {
    const QString file = writeShow();
    // The same show is played twice, without and with --window, and both runs must print the same
    // statistics.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--window")}}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        const ToolRun run = lvtool(QStringList{file} + extra);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // The output is a header plus one row per slide of the three-slide show.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines.takeFirst(), QStringLiteral("slide\tPlayState\tPlayedLate\tPlayTime\tPlayCount"));
        for (int i = 0; i < 3; ++i) {
            const QStringList fields = lines[i].split('\t');
            ASSERT_EQ(fields.size(), 5) << lines[i].toStdString();
            EXPECT_EQ(fields[0].toInt(), i);
            // Slide 1 is the one excluded by its schedule in writeShow. It must report PlayState
            // 0, PlayTime 0 and PlayCount 0, while slides 0 and 2 report PlayState 2 and one play
            // each.
            const bool played = i != 1;
            EXPECT_EQ(fields[1].toInt(), played ? 2 : 0);
            EXPECT_EQ(fields[2], QStringLiteral("0"));
            // What is left of 300 ms once the next slide is composed (real time here, so a slow
            // machine may be late: only the upper bound is sure).
            const int playTime = fields[3].toInt();
            if (played) {
                EXPECT_LE(playTime, 300);
            } else {
                EXPECT_EQ(playTime, 0);
            }
            EXPECT_EQ(fields[4].toInt(), played ? 1 : 0);
        }
    }
}

TEST(LvToolPlay, AMissingPictureIsNamedInAWarningAndTheShowPlays) {
    auto show = playertest::makeShow(playertest::testFolder(), {{sdTimeElapsed, 200}, {sdTimeElapsed, 200}});
    const QString missing = playertest::testFolder() + QStringLiteral("/gone.png");
    // Slide 1 names a picture file that never exists. The tool must still exit 0, warn on stderr
    // naming slide 1 and the path, and print the header plus both slide rows, three lines in all.
    show->Slides().Slide(1)->FileName = missing;
    const QString file = playertest::testFolder() + QStringLiteral("/missing.sho");
    ASSERT_TRUE(WriteShowFile(*show, file, false, TShowScreen::Current()).Ok());
    const ToolRun run = lvtool({file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("warning: slide 1"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(missing)) << run.err.toStdString();
    EXPECT_EQ(run.out.split('\n', Qt::SkipEmptyParts).size(), 3);
}

TEST(LvToolPlay, RefusesBadCommandLinesAndShowsThatDoNotLoad) {
    // A missing show, two shows, or an unknown option each give exit code 2. A show that cannot be
    // loaded gives 1 instead.
    EXPECT_EQ(lvtool({}).exitCode, 2);
    EXPECT_EQ(lvtool({QStringLiteral("a.sho"), QStringLiteral("b.sho")}).exitCode, 2);
    EXPECT_EQ(lvtool({QStringLiteral("--fast")}).exitCode, 2);

    const ToolRun missing = lvtool({playertest::testFolder() + QStringLiteral("/none.sho")});
    EXPECT_EQ(missing.exitCode, 1);
    // A show that fails to load prints no statistics at all.
    EXPECT_TRUE(missing.out.isEmpty());
    const QString junk = playertest::testFolder() + QStringLiteral("/junk.sho");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a show");
    file.close();
    const ToolRun damaged = lvtool({junk});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_FALSE(damaged.err.isEmpty());
}

TEST(LvToolPlay, PlaysAShowTimedBySoundToItsEnd) {
    // The first two slides are timed by sound rather than by elapsed time. Slide 0 carries both
    // tracks: a 500 ms tone and a 3000 ms tone, both made in the first tone format.
    auto show = playertest::makeShow(playertest::testFolder(),
                                     {{sdForeSoundEnded, 200}, {sdBackSoundSync, 400}, {sdTimeElapsed, 200}});
    const QString shortTone =
        lvtest::makeTone(playertest::testFolder(), QStringLiteral("short"), lvtest::toneFormats()[0], 500);
    const QString longTone =
        lvtest::makeTone(playertest::testFolder(), QStringLiteral("long"), lvtest::toneFormats()[0], 3000);
    ASSERT_FALSE(shortTone.isEmpty());
    ASSERT_FALSE(longTone.isEmpty());
    TSlide& first = *show->Slides().Slide(0);
    first.TrackA.Play_Sound = true;
    first.TrackA.FileName = shortTone;
    first.TrackB.Play_Sound = true;
    first.TrackB.FileName = longTone;
    const QString file = playertest::testFolder() + QStringLiteral("/sound.sho");
    ASSERT_TRUE(WriteShowFile(*show, file, false, TShowScreen::Current()).Ok());

    const ToolRun run = lvtool({file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    lines.removeFirst(); // the header
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 5);
        // Every row must show PlayState 2 and PlayCount 1. This means each sound-timed slide was
        // played once and the show went on to its end instead of waiting for a sound forever.
        EXPECT_EQ(fields[1], QStringLiteral("2")) << line.toStdString();
        EXPECT_EQ(fields[4], QStringLiteral("1")) << line.toStdString();
    }
}
