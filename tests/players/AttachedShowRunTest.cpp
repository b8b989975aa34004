// The attached-show runner in the test process: a program made by the fixture builder (a
// stand-in player, the archive, the trailer) is unpacked into its work folder, played on a fake
// clock and cleaned up; every kind of bad input ends with its message, no play, nothing written
// outside the work folder and no work folder left.

#include "AttachedShowFixtures.h"
#include "FontFixtures.h"
#include "PlayerFixtures.h"
#include "TestSupport.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/App_Common.h"
#include "platform/AttachedArchive.h"
#include "players/PlayFreestanding.h"
#include "players/PlayerArchive.h"
#include "players/ShowFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

using namespace attached_fixtures;
using namespace playertest;

// Lists every entry, hidden and system ones and folders included, sorted by name, so a comparison
// catches any leftover file or folder.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives 0 when the path cannot be stat'ed. Comparing inodes over time shows whether the same file
// stayed in place.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The archive of a show of the given slides: the portable show file first as "LMVLFSS.BLD",
// then the slides' pictures (slide<i>.png) and the extra entries.
QByteArray showArchive(const QString& staging, const std::vector<SlideSetup>& slides,
                       const std::vector<TZipEntry>& extra = {},
                       const std::function<void(TSlideShow&)>& change = {}) {
    // The show is saved into the staging folder and read back, so the archive holds the bytes
    // SaveToFile wrote.
    QDir().mkpath(staging);
    auto show = makeShow(staging, slides);
    if (change)
        change(*show);
    show->FileName = QDir(staging).filePath("LMVLFSS.bld");
    // An empty result tells the caller the save failed.
    if (!show->SaveToFile(true, false))
        return {};
    // The show file goes in first under the upper-case name, whatever the case of the saved file's
    // name.
    std::vector<TZipEntry> entries{{"LMVLFSS.BLD", lvtest::readFile(show->FileName)}};
    // Only slides with a picture get an entry, named by the slide's index; the extra entries
    // follow them.
    for (int i = 0; i < static_cast<int>(slides.size()); ++i)
        if (slides[static_cast<size_t>(i)].picture)
            entries.push_back(
                {QStringLiteral("slide%1.png").arg(i),
                 lvtest::readFile(QDir(staging).filePath(QStringLiteral("slide%1.png").arg(i)))});
    entries.insert(entries.end(), extra.begin(), extra.end());
    return zipArchive(entries);
}

class AttachedShowRun : public testing::Test {
protected:
    // Each test gets its own temporary folder with a programs folder. The message log starts
    // empty, so counts of shown messages cover this test alone.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("programs"));
        lvtest::messages().Reset();
    }
    // Tests change the current folder, which is process-wide, so it is put back here.
    void TearDown() override { QDir::setCurrent(startFolder); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes the program name in "programs" with archive attached.
    QString program(const QString& name, const QByteArray& archive) const {
        // The file is the fake player with archive attached. The write is checked, but the path is
        // returned either way.
        const QString file = path("programs/" + name);
        EXPECT_TRUE(writeProgram(file, generatedProgram(fakePlayer(), archive)));
        return file;
    }
    // What lies in the private temporary folder besides the lock files.
    static QStringList tempEntries() {
        QStringList entries = filesIn(GetTempFolder());
        // Lock files are left out, so the comparison is about work folders and their contents.
        entries.removeIf([](const QString& name) { return name.endsWith(".lock"); });
        return entries;
    }

    QTemporaryDir dir;
    const QString startFolder = QDir::currentPath();
};

TEST_F(AttachedShowRun, PlaysTheShowFromItsWorkFolderAndRemovesIt) {
    const std::vector<SlideSetup> slides{
        {sdTimeElapsed, 1000, Qt::red}, {sdTimeElapsed, 1000, Qt::green}, {sdTimeElapsed, 1000, Qt::blue}};
    const QString file = program("Trip_2.exe", showArchive(path("staging"), slides));
    const QStringList before = tempEntries();
    // The work folder is the private temporary folder plus the program name without its extension.
    const QString work = GetTempFolder() + "Trip_2";

    PlayerRecorder recorder;
    TPlayFreeStandingForm form(file);
    int mostPictures = 0;
    bool workSeen = false;
    // The recorder's callback is kept and called first, so its record of shown slides stays
    // complete while the checks below run at each state change.
    auto record = recorder.services.OnStateChanged;
    form.Services = recorder.services;
    form.Services.OnStateChanged = [&](TPlayerState state, int shown, std::int64_t tick) {
        record(state, shown, tick);
        // Checked during play, because the folder is gone once PlayAttachedShow returns.
        workSeen = workSeen || QFileInfo(work + "/LMVLFSS.BLD").isFile();
        mostPictures = std::max(mostPictures, static_cast<int>(QDir(work).entryList({"*.png"}).size()));
    };
    // Runs from the program's own folder; the run must leave the current folder as it found it.
    QDir::setCurrent(path("programs"));
    EXPECT_EQ(form.PlayAttachedShow(), TAttachedRunResult::Played);
    // Slides one second apart, matching the three 1000 ms durations.
    EXPECT_EQ(recorder.shown(), (std::vector<std::pair<int, std::int64_t>>{{0, 250}, {1, 1250}, {2, 2250}}));
    EXPECT_TRUE(workSeen) << "the show was played from " << work.toStdString();
    EXPECT_LE(mostPictures, 1) << "pictures are deleted once their slide is composed";
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(tempEntries(), before);
    EXPECT_EQ(QDir::currentPath(), path("programs"));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(AttachedShowRun, SoundsComeOutBeforeTheShowAndStayThroughIt) {
    const std::vector<SlideSetup> slides{{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}};
    const QByteArray archive =
        showArchive(path("staging"), slides, {{"song.mp3", QByteArray(40000, 'm')}, {"late.ogg", "ogg"}});
    const QString file = program("Songs.exe", archive);
    const QString work = GetTempFolder() + "Songs";
    PlayerRecorder recorder;
    TPlayFreeStandingForm form(file);
    form.Services = recorder.services;
    std::vector<ino_t> inodes;
    int barValue = -1, barMaximum = -1;
    auto record = recorder.services.OnStateChanged;
    form.Services.OnStateChanged = [&](TPlayerState state, int shown, std::int64_t tick) {
        record(state, shown, tick);
        // The sound's inode at every state change; 0 would mean the file was missing then.
        inodes.push_back(inodeOf(work + "/song.mp3"));
        // Only the first state change records the bar, so it shows where extraction left it before
        // the first slide.
        if (barMaximum < 0) {
            barValue = form.ProgressPosition();
            barMaximum = form.ProgressMaximum();
        }
    };
    EXPECT_EQ(form.PlayAttachedShow(), TAttachedRunResult::Played);
    EXPECT_EQ(form.ExtractedBeforeShow(), QStringList{"song.mp3"})
        << "only the usual sound kinds come out first";
    ASSERT_FALSE(inodes.empty());
    EXPECT_NE(inodes.front(), 0u);
    // All entries equal a non-zero first one: the file was present at each change and never
    // replaced.
    EXPECT_EQ(std::count(inodes.begin(), inodes.end(), inodes.front()), static_cast<long>(inodes.size()))
        << "the sound is never unpacked a second time";
    EXPECT_EQ(barMaximum, 1001);
    EXPECT_EQ(barValue, 1001) << "the show file's extraction ends the bar at its end";
    EXPECT_FALSE(QFileInfo::exists(work));
}

// Each case gives a program; the run must refuse it with its message and leave nothing.
TEST_F(AttachedShowRun, BadProgramsEndWithTheirMessageAndLeaveNothingBehind) {
    const std::vector<SlideSetup> oneSlide{{sdTimeElapsed, 1000}};
    const QByteArray good = showArchive(path("staging"), oneSlide);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray goodProgram = generatedProgram(fakePlayer(), good);
    // end is the length of the intact program; the cases below cut or alter bytes counted back
    // from it.
    const qsizetype end = goodProgram.size();
    const QString noShow = "There's no slide show attached to this program!";
    const auto withEntry = [&](const TZipEntry& entry) {
        return generatedProgram(fakePlayer(), zipArchive({{"LMVLFSS.BLD", "x"}, entry}));
    };
    struct TCase {
        const char* What;
        QByteArray Program;
        TAttachedRunResult Result;
        QString Caption;
        QString Text; // a part of the message
    };
    QByteArray badCrc = goodProgram;
    // Flips bits in the byte two before the end, so the check the case names no longer matches.
    badCrc[end - 2] = static_cast<char>(badCrc[end - 2] ^ 0x11);
    QByteArray claiming = good;
    {
        // Overwrites the uncompressed-size field of slide0.png in both its central directory
        // header (offset 24) and its local header (offset 22), as laid out by the ZIP format. The
        // new value, 0xF3F2F1F0 read little-endian, is over 4 GB.
        const qsizetype central = centralEntryOffset(claiming, "slide0.png");
        const qsizetype local = localEntryOffset(claiming, "slide0.png");
        for (const qsizetype at : {central + 24, local + 22})
            for (int i = 0; i < 4; ++i)
                claiming[at + i] = static_cast<char>(0xF0 | i);
    }
    QByteArray damaged = good;
    // A byte of the show file's compressed data: the entry fails its check when it is unpacked.
    {
        // In a ZIP local header the name starts at byte 30, and bytes 28 and 29 hold the
        // extra-field length, little-endian. With the 11-character name, the data begins at local
        // + 30 + 11 + extra, and the byte 10 into it is flipped, so the archive still opens but
        // the entry's data is wrong.
        const qsizetype local = localEntryOffset(damaged, "LMVLFSS.BLD");
        const int extra = static_cast<unsigned char>(damaged[local + 28]) |
                          (static_cast<unsigned char>(damaged[local + 29]) << 8);
        damaged[local + 30 + 11 + extra + 10] =
            static_cast<char>(damaged[local + 30 + 11 + extra + 10] ^ 0x5A);
    }
    // Only the damaged show file gets past the checks and fails during extraction, with its own
    // result and caption. Every other case is refused as NoShow with Whoops!.
    const std::vector<TCase> cases{
        {"the player as shipped", fakePlayer(), TAttachedRunResult::NoShow, "Whoops!", noShow},
        {"the trailer cut", goodProgram.left(end - 7), TAttachedRunResult::NoShow, "Whoops!", noShow},
        {"a CRC that does not match", badCrc, TAttachedRunResult::NoShow, "Whoops!", noShow},
        {"sizes that disagree with the file", goodProgram + "more", TAttachedRunResult::NoShow, "Whoops!",
         noShow},
        {"an archive without a show file", generatedProgram(fakePlayer(), zipArchive({{"a.jpg", "picture"}})),
         TAttachedRunResult::NoShow, "Whoops!", noShow},
        {"an entry ../x", withEntry({"../x", "escape"}), TAttachedRunResult::NoShow, "Whoops!", "\"../x\""},
        {"an entry /abs/x", withEntry({"/abs/x", "absolute"}), TAttachedRunResult::NoShow, "Whoops!",
         "\"/abs/x\""},
        {"an entry a/b", withEntry({"a/b", "folder"}), TAttachedRunResult::NoShow, "Whoops!", "\"a/b\""},
        {"a link entry", withEntry({"x.jpg", "/etc/passwd", true}), TAttachedRunResult::NoShow, "Whoops!",
         "link"},
        {"a truncated archive", generatedProgram(fakePlayer(), good.left(good.size() - 40)),
         TAttachedRunResult::NoShow, "Whoops!", "damaged"},
        {"an entry claiming more than the budget", generatedProgram(fakePlayer(), claiming),
         TAttachedRunResult::NoShow, "Whoops!", "slide0.png"},
        {"a damaged show file", generatedProgram(fakePlayer(), damaged), TAttachedRunResult::ExtractError,
         "Sorry", "The following error occurred while attempting to extract your slide show files:"},
    };
    // Taken once for all cases, so a case that leaves something behind also fails the ones after
    // it.
    const QStringList before = tempEntries();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        lvtest::messages().Reset();
        // Every case overwrites the same program file; afterwards the programs folder must hold
        // only it.
        const QString file = path("programs/Bad.exe");
        ASSERT_TRUE(writeProgram(file, c.Program));
        TPlayFreeStandingForm form(file);
        bool played = false;
        // Any state change at all means the show began to play.
        form.Services.OnStateChanged = [&](TPlayerState, int, std::int64_t) { played = true; };
        EXPECT_EQ(form.PlayAttachedShow(), c.Result);
        EXPECT_FALSE(played);
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_EQ(lvtest::messages().Shown()[0].Caption, c.Caption);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(c.Text))
            << lvtest::messages().Shown()[0].Text.toStdString();
        // Each of these results maps to exit status 1.
        EXPECT_EQ(TPlayFreeStandingForm::ExitStatusOf(c.Result), 1);
        EXPECT_EQ(tempEntries(), before) << "no work folder, nothing beside it";
        EXPECT_EQ(filesIn(path("programs")), QStringList{"Bad.exe"});
    }
}

TEST_F(AttachedShowRun, AScreenSaverTellsOnlyThatItsFileCannotBeRead) {
    // This writes a program with an empty archive, then the next line overwrites it with the bare
    // player, so no show is attached.
    const QString file = program("Quiet.scr", QByteArray());
    ASSERT_TRUE(writeProgram(file, fakePlayer()));
    TPlayFreeStandingForm saver(file);
    saver.ScreenSaverMode = true;
    EXPECT_EQ(saver.PlayAttachedShow(), TAttachedRunResult::NoShow);
    // In screen-saver mode a missing show ends quietly.
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    // A program file that does not exist is still reported, even in screen-saver mode.
    TPlayFreeStandingForm missing(path("programs/missing.scr"));
    missing.ScreenSaverMode = true;
    EXPECT_EQ(missing.PlayAttachedShow(), TAttachedRunResult::NoProgram);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, "Error");
    EXPECT_EQ(lvtest::messages().Shown()[0].Text, "Unable to open the program file for input.");
}

TEST_F(AttachedShowRun, WorkFoldersAreNamedAfterTheProgramAndItsMode) {
    const QString temp = GetTempFolder();
    struct TCase {
        QString Program;
        bool Saver, Preview;
        QString Folder; // empty: refused
    };
    // Screen-saver runs add ~s and previews add ~p. Only the last extension is dropped, and a name
    // whose base is only dots is refused with an empty folder.
    const std::vector<TCase> cases{
        {"/opt/shows/Trip_2.exe", false, false, temp + "Trip_2"},
        {"/opt/shows/Trip_2.scr", true, false, temp + "Trip_2~s"},
        {"/opt/shows/Trip_2.scr", true, true, temp + "Trip_2~p"},
        {"/opt/shows/Trip_2", false, false, temp + "Trip_2"},
        {"/opt/shows/My.Trip.exe", false, false, temp + "My.Trip"},
        {"/opt/shows/...exe", false, false, ""},
        {"/opt/shows/..exe", false, false, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TPlayFreeStandingForm::WorkFolderFor(c.Program, c.Saver, c.Preview), c.Folder)
            << c.Program.toStdString();
}

TEST_F(AttachedShowRun, ASecondRunOfTheSameProgramTakesAFolderOfItsOwn) {
    const QString file = program("Twice.exe", showArchive(path("staging"), {{sdTimeElapsed, 1000}}));
    const QString first = GetTempFolder() + "Twice";
    // Another run is simulated by holding the first folder's lock and putting a file of its own
    // inside.
    QLockFile held(first + ".lock");
    // tryLock(0) does not wait: the lock must be free at the start.
    ASSERT_TRUE(held.tryLock(0));
    QDir().mkpath(first);
    lvtest::writeFile(first + "/theirs.mp3", "in use");
    PlayerRecorder recorder;
    TPlayFreeStandingForm form(file);
    form.Services = recorder.services;
    EXPECT_EQ(form.PlayAttachedShow(), TAttachedRunResult::Played);
    // The folder taken instead gets the process id appended.
    EXPECT_EQ(form.WorkFolder(), first + QStringLiteral("-%1").arg(QCoreApplication::applicationPid()));
    // The other run's file is left as it was.
    EXPECT_EQ(lvtest::readFile(first + "/theirs.mp3"), QByteArray("in use"));
    EXPECT_FALSE(QFileInfo::exists(form.WorkFolder()));
    // The held lock and folder belong to the test, so it removes them itself.
    held.unlock();
    QDir(first).removeRecursively();
}

// The player's view of the archive, slide by slide.
TEST_F(AttachedShowRun, SlideFilesComeOutWhenMissingAndPicturesGoOnceComposed) {
    // TAttachedArchive opens the bytes directly, with no program around them.
    const QByteArray archive = zipArchive({{"LMVLFSS.BLD", "show"},
                                           {"pic.jpg", "jpeg"},
                                           {"paper.bmp", "texture"},
                                           {"a.ogg", "track a"},
                                           {"b.mid", "track b"},
                                           {"clip.avi", "clip"},
                                           {"face.ttf", "font"}});
    QString error;
    const auto zip = TAttachedArchive::OpenBytes(archive, error);
    ASSERT_TRUE(zip) << error.toStdString();
    const QString work = path("work");
    QDir().mkpath(work);
    // Show file, font and clip are put in the work folder beforehand; a Code of 0 means the
    // extraction succeeded.
    ASSERT_EQ(zip->Extract({"LMVLFSS.BLD", "face.ttf", "clip.avi"}, work).Code, 0);
    // Works on the open archive and the work folder; entries are looked up by the bare name of a
    // slide's paths.
    TPlayerArchive playerArchive(*zip, work);

    TSlide slide;
    slide.FileName = work + "/pic.jpg";
    slide.Background.Use_Texture = true;
    slide.Background.Texture = work + "/paper.bmp";
    slide.TrackA.Play_Sound = true;
    slide.TrackA.FileName = work + "/a.ogg";
    slide.TrackB.Play_Sound = false;
    slide.TrackB.FileName = work + "/b.mid";
    // Extracts the picture, the texture and the playing track that are not yet in the work folder,
    // and returns the picture's path there.
    EXPECT_EQ(playerArchive.ExtractSlideFiles(slide), work + "/pic.jpg");
    EXPECT_EQ(filesIn(work),
              (QStringList{"LMVLFSS.BLD", "a.ogg", "clip.avi", "face.ttf", "paper.bmp", "pic.jpg"}))
        << "track B does not play: its file stays in the archive";

    playerArchive.DeleteExtractedPictures();
    EXPECT_EQ(filesIn(work), (QStringList{"LMVLFSS.BLD", "a.ogg", "clip.avi", "face.ttf"}))
        << "pictures and textures go; sounds, clips, fonts and the show stay";
    EXPECT_EQ(playerArchive.ExtractSlideFiles(slide), work + "/pic.jpg");
    EXPECT_TRUE(QFileInfo::exists(work + "/pic.jpg")) << "extracted again when the show comes back to it";

    // Switching B on does not extract it; ExtractTrack does.
    slide.TrackB.Play_Sound = true;
    playerArchive.ExtractTrack(slide.TrackB);
    EXPECT_TRUE(QFileInfo::exists(work + "/b.mid")) << "a track is taken out when it starts";

    TSlide lost;
    lost.FileName = work + "/not-in-archive.jpg";
    EXPECT_EQ(playerArchive.ExtractSlideFiles(lost), work + "/not-in-archive.jpg")
        << "read from the work folder, where it fails: the slide says its picture could not be found";
    TSlide escaping;
    // Both paths try to step out of the work folder, one with .. before the name, one being ..
    // alone.
    escaping.FileName = work + "/../pic.jpg";
    escaping.TrackA.Play_Sound = true;
    escaping.TrackA.FileName = "..";
    EXPECT_EQ(playerArchive.ExtractSlideFiles(escaping), work + "/pic.jpg")
        << "only the bare name is looked up";
    // Nothing was written next to the work folder.
    EXPECT_FALSE(QFileInfo::exists(path("pic.jpg")));
}

TEST(ShowFonts, AFontTwoShowsCarryIsInstalledOnceAndRemovedOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("one"));
    QDir().mkpath(dir.filePath("two"));
    // A generated TrueType file under the family LvShowFontsTest. The second folder gets a copy
    // whose file name is upper-cased.
    const QString font = lvtest::makeTrueTypeVariant(dir.filePath("one"), "LvShowFontsTest", 0);
    ASSERT_FALSE(font.isEmpty());
    ASSERT_TRUE(QFile::copy(font, dir.filePath("two/") + QFileInfo(font).fileName().toUpper()));
    // The family must not be present beforehand, or the checks below prove nothing.
    ASSERT_FALSE(QFontDatabase::families().contains("LvShowFontsTest"));
    {
        TShowFonts fonts;
        InstallShowFonts(dir.filePath("one"), fonts);
        InstallShowFonts(dir.filePath("two"), fonts);
        // Only the first folder's file is listed: the copy of the same font was not installed
        // again.
        EXPECT_EQ(fonts.Paths(), QStringList{font});
        EXPECT_TRUE(QFontDatabase::families().contains("LvShowFontsTest"));
        RemoveShowFonts(fonts);
        EXPECT_TRUE(fonts.Paths().isEmpty());
        EXPECT_FALSE(QFontDatabase::families().contains("LvShowFontsTest"));
        // Installed again, this time from the second folder, and left for the list's destruction
        // at the end of the block.
        InstallShowFonts(dir.filePath("two"), fonts);
        EXPECT_TRUE(QFontDatabase::families().contains("LvShowFontsTest"));
    }
    EXPECT_FALSE(QFontDatabase::families().contains("LvShowFontsTest"))
        << "the list removes what it still holds";
}

} // namespace
