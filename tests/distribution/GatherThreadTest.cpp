// Gathering a show's files into one folder: what the folder holds afterwards, how the show is
// rewritten (and reloads from the folder), re-rendered JPEG pictures, names that would clash,
// files that are missing, folders that must not be gathered into, trashing of unused files,
// progress and cancelling.

#include "distribution/GatherThread.h"

#include "FontFixtures.h"
#include "PictureFixtures.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/Fonts.h"
#include "platform/JpegCodec.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

// A smooth picture, different for each seed, so that a copy or rendering shows which source it
// came from and JPEG keeps it close.
QImage smoothPicture(int width, int height, int seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(6 * x % 256, 8 * y % 256, (40 * seed) % 256));
    return picture;
}

QString trashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString trashed(const QString& name) {
    return trashFolder() + QStringLiteral("/files/") + name;
}

QByteArray checksum(const QString& path) {
    return QCryptographicHash::hash(lvtest::readFile(path), QCryptographicHash::Sha256);
}

// A show and its files in several folders (pictures in two, textures and sounds in others),
// and an empty target folder beside them.
class Gather : public testing::Test {
protected:
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        target = dir(QStringLiteral("target/"));
        show.CurrentSize = QSize(1024, 768);
    }

    QString dir(const QString& relative) const {
        const QString path = root.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }

    QString picture(const QString& relative, int seed, QSize size = QSize(40, 30)) const {
        const QString path = root.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(smoothPicture(size.width(), size.height(), seed).save(path)) << path.toStdString();
        return path;
    }

    TSlide* addSlide(const QString& file, QSize placed = QSize(40, 30)) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {static_cast<std::int16_t>(placed.height()),
                            static_cast<std::int16_t>(placed.width()), 0, 0};
        return TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }

    TSlide* slide(int i) const { return show.Slides().Slide(i); }

    static void playSound(TSlideSound& track, const QString& file) {
        track.FileName = file;
        track.Play_Sound = true;
    }

    std::shared_ptr<TGatherThread> gather(bool render, bool keepOtherFiles = false, bool skipSounds = false,
                                          bool shortNames = false, bool fonts = false) {
        return GatherShowFiles(show, target, render, skipSounds, fonts, nullptr, nullptr, shortNames, true,
                               {}, keepOtherFiles);
    }

    // The files of the target folder, sorted by their characters' codes.
    QStringList names() const {
        QStringList list = QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        list.sort();
        return list;
    }

    QTemporaryDir root;
    QString target;
    TSlideShow show;
};

TEST_F(Gather, CopiesPicturesTexturesAndSoundsAndRewritesTheShow) {
    const QString a = picture(QStringLiteral("holiday/a.png"), 1);
    const QString b = picture(QStringLiteral("work/b.bmp"), 2);
    const QString sheetTexture = picture(QStringLiteral("textures/paper.bmp"), 3);
    const QString ownTexture = picture(QStringLiteral("textures/wood.bmp"), 4);
    const QString song = lvtest::writeFile(root.path() + QStringLiteral("/music/song.mp3"), "song bytes");
    const QString voice = lvtest::writeFile(root.path() + QStringLiteral("/voice/hello.wav"), "voice bytes");
    const QString silent =
        lvtest::writeFile(root.path() + QStringLiteral("/voice/unused.wav"), "never played");

    show.StyleSheet.Background.Texture = sheetTexture;
    show.StyleSheet.Background.Use_Texture = true;
    TSlide* first = addSlide(a);
    first->Style_Sheet_Options.Include(ssBackground); // takes the style sheet's texture
    playSound(first->TrackA, voice);
    playSound(first->TrackB, song);
    TSlide* second = addSlide(b);
    second->Background.Texture = ownTexture;
    second->Background.Use_Texture = true;
    second->TrackA.FileName = silent; // not played: neither copied nor rewritten
    playSound(second->TrackB, song);  // the same sound twice: one copy
    addSlide(a);                      // the same picture twice: one copy

    const auto thread = gather(false);
    ASSERT_TRUE(thread->Finished());
    EXPECT_EQ(thread->Result().Status, TGatherStatus::Done) << thread->Result().Error.toStdString();
    EXPECT_EQ(thread->Total, 6);
    EXPECT_EQ(names(), QStringList({"a.png", "b.bmp", "hello.wav", "paper.bmp", "song.mp3", "wood.bmp"}));
    for (const QString& source : {a, b, sheetTexture, ownTexture, song, voice})
        EXPECT_EQ(lvtest::readFile(target + ExtractFileName(source)), lvtest::readFile(source))
            << source.toStdString();

    EXPECT_EQ(show.StyleSheet.Background.Texture, target + "paper.bmp");
    EXPECT_EQ(slide(0)->FileName, target + "a.png");
    EXPECT_EQ(slide(0)->TrackA.FileName, target + "hello.wav");
    EXPECT_EQ(slide(0)->TrackB.FileName, target + "song.mp3");
    EXPECT_EQ(slide(1)->FileName, target + "b.bmp");
    EXPECT_EQ(slide(1)->Background.Texture, target + "wood.bmp");
    EXPECT_EQ(slide(1)->TrackA.FileName, silent);
    EXPECT_EQ(slide(1)->TrackB.FileName, target + "song.mp3");
    EXPECT_EQ(slide(2)->FileName, target + "a.png");
    EXPECT_EQ(show.Slides().Text(1), QStringLiteral("b.bmp"));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    // The caller writes the show into the folder; it reloads from there with every file found.
    show.FileName = target + QStringLiteral("trip.bld");
    ASSERT_TRUE(show.SaveToFile(true, false));
    TSlideShow loaded;
    ASSERT_TRUE(loaded.LoadFromFile(target + QStringLiteral("trip.bld")));
    ASSERT_EQ(loaded.Slides().Count(), 3);
    const TSlide& reloaded = *loaded.Slides().Slide(0);
    for (const QString& path :
         {reloaded.FileName, reloaded.TrackA.FileName, reloaded.TrackB.FileName,
          loaded.Slides().Slide(1)->Background.Texture, loaded.StyleSheet.Background.Texture}) {
        EXPECT_TRUE(path.startsWith(target)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    QImage shown;
    QString error;
    EXPECT_EQ(LoadPictureFile(reloaded.FileName, shown, error), PictureLoadStatus::Loaded);
    EXPECT_EQ(fixtures::maxDifference(shown, smoothPicture(40, 30, 1)), 0);
}

TEST_F(Gather, SkipSoundsLeavesSoundsWhereTheyAre) {
    const QString song = lvtest::writeFile(root.path() + QStringLiteral("/music/song.mp3"), "song bytes");
    playSound(addSlide(picture(QStringLiteral("p/a.png"), 1))->TrackA, song);
    const auto thread = gather(false, false, true);
    EXPECT_EQ(thread->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(names(), QStringList({"a.png"}));
    EXPECT_EQ(slide(0)->TrackA.FileName, song);
}

// Files that would get one name in the folder each get a name of their own, and every slide
// keeps showing its own picture.
TEST_F(Gather, NamesThatWouldClashAreNumbered) {
    const QString first = picture(QStringLiteral("one/pic.png"), 1);
    const QString second = picture(QStringLiteral("two/pic.png"), 2);
    const QString third = picture(QStringLiteral("three/Pic.png"), 3); // differs in letter case only
    const QString song = lvtest::writeFile(root.path() + QStringLiteral("/music/pic.png.wav"), "song");
    const QString sameNameSound =
        lvtest::writeFile(root.path() + QStringLiteral("/other/pic.png.wav"), "other");
    for (const QString& file : {first, second, third})
        addSlide(file);
    playSound(slide(0)->TrackA, song);
    playSound(slide(1)->TrackA, sameNameSound);

    ASSERT_EQ(gather(false)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(names().size(), 5) << names().join(QLatin1Char(' ')).toStdString();
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        const QString copy = slide(i)->FileName;
        EXPECT_TRUE(copy.startsWith(target)) << copy.toStdString();
        EXPECT_FALSE(seen.contains(copy, Qt::CaseInsensitive)) << copy.toStdString();
        seen << copy;
    }
    EXPECT_EQ(lvtest::readFile(slide(0)->FileName), lvtest::readFile(first));
    EXPECT_EQ(lvtest::readFile(slide(1)->FileName), lvtest::readFile(second));
    EXPECT_EQ(lvtest::readFile(slide(2)->FileName), lvtest::readFile(third));
    EXPECT_EQ(lvtest::readFile(slide(0)->TrackA.FileName), "song");
    EXPECT_EQ(lvtest::readFile(slide(1)->TrackA.FileName), "other");
    EXPECT_NE(slide(0)->TrackA.FileName, slide(1)->TrackA.FileName);
}

// Without copies (an archive read straight from the show's files), the show is rewritten exactly
// as a gathering that copies rewrites it, names that would clash numbered alike, and each path
// it names leads to the file whose bytes that copy would hold; the folder gets nothing. Pictures
// to render are still rendered into it.
TEST_F(Gather, WithoutCopiesTheShowNamesTheCopiesAndEachLeadsToItsSource) {
    const QString first = picture(QStringLiteral("one/pic.png"), 1);
    const QString second = picture(QStringLiteral("two/pic.png"), 2);
    const QString third = picture(QStringLiteral("three/Pic.png"), 3);
    const QString texture = picture(QStringLiteral("textures/pic.png"), 4);
    const QString song = lvtest::writeFile(root.path() + QStringLiteral("/music/song.wav"), "song");
    for (const QString& file : {first, second, third})
        addSlide(file);
    slide(1)->Background.Texture = texture;
    slide(1)->Background.Use_Texture = true;
    playSound(slide(2)->TrackA, song);

    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "rendered" : "copied");
        const QString copiedFolder = dir(render ? "copied-r/" : "copied/");
        const QString plannedFolder = dir(render ? "planned-r/" : "planned/");
        TSlideShow copied, planned;
        copied.AssignShow(show, false);
        planned.AssignShow(show, false);
        ASSERT_EQ(GatherShowFiles(copied, copiedFolder, render, false, false, nullptr, nullptr, false, true,
                                  {}, false)
                      ->Result()
                      .Status,
                  TGatherStatus::Done);
        const auto thread = GatherShowFiles(planned, plannedFolder, render, false, false, nullptr, nullptr,
                                            false, true, {}, false, false);
        ASSERT_EQ(thread->Result().Status, TGatherStatus::Done);
        const QHash<QString, QString> sources = thread->Uncopied();
        EXPECT_EQ(sources.size(), render ? 2 : 5) << "the texture and the sound; every file";

        // Every name the copying gathering gave, numbered alike; a file only for each rendering.
        const auto shownNames = [](const TSlideShow& s) {
            QStringList list;
            for (int i = 0; i < s.Slides().Count(); ++i)
                list << ExtractFileName(s.Slides().Slide(i)->FileName)
                     << ExtractFileName(s.Slides().Slide(i)->TrackA.FileName)
                     << ExtractFileName(s.Slides().Slide(i)->Background.Texture);
            return list;
        };
        EXPECT_EQ(shownNames(planned), shownNames(copied));
        QStringList written = QDir(copiedFolder).entryList(QDir::Files, QDir::Name);
        written.removeIf([&](const QString& name) { return sources.contains(plannedFolder + name); });
        EXPECT_EQ(QDir(plannedFolder).entryList(QDir::Files, QDir::Name), written);
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            EXPECT_TRUE(it.key().startsWith(plannedFolder)) << it.key().toStdString();
            EXPECT_EQ(lvtest::readFile(it.value()),
                      lvtest::readFile(copiedFolder + ExtractFileName(it.key())))
                << it.key().toStdString();
        }
    }
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// A file of the show that lies in the folder already is neither copied nor trashed, and no copy
// is written over it, even when the show names it through a linked folder.
TEST_F(Gather, FilesAlreadyInTheFolderStayAsTheyAre) {
    const QString inPlace = picture(QStringLiteral("target/pic.png"), 1);
    const QString outside = picture(QStringLiteral("elsewhere/pic.png"), 2);
    const QString sound = lvtest::writeFile(target + QStringLiteral("tune.wav"), "tune");
    ASSERT_TRUE(QFile::link(target, root.path() + QStringLiteral("/linked")));
    const QString throughLink = root.path() + QStringLiteral("/linked/pic.png");
    const QByteArray before = checksum(inPlace);

    addSlide(throughLink);
    addSlide(outside);
    playSound(slide(0)->TrackA, root.path() + QStringLiteral("/linked/tune.wav"));
    playSound(slide(1)->TrackA, sound);

    const auto thread = gather(false);
    ASSERT_EQ(thread->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(thread->Total, 1); // only the outside picture is copied
    EXPECT_EQ(checksum(inPlace), before);
    EXPECT_EQ(lvtest::readFile(sound), "tune");
    EXPECT_EQ(slide(0)->FileName, throughLink);
    EXPECT_EQ(slide(1)->FileName, target + QStringLiteral("pic(1).png"));
    EXPECT_EQ(lvtest::readFile(slide(1)->FileName), lvtest::readFile(outside));
    EXPECT_EQ(names(), QStringList({"pic(1).png", "pic.png", "tune.wav"}));
}

TEST_F(Gather, AShowWhoseFilesAllLieInTheFolderOnlyTrashesStrangers) {
    addSlide(picture(QStringLiteral("target/a.png"), 1));
    show.StyleSheet.Background.Texture = picture(QStringLiteral("target/t.bmp"), 2);
    show.StyleSheet.Background.Use_Texture = true;
    lvtest::writeFile(target + QStringLiteral("stranger.jpg"), "not the show's");
    const auto thread = gather(false);
    EXPECT_EQ(thread->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(thread->Total, 0);
    EXPECT_EQ(names(), QStringList({"a.png", "t.bmp"}));
    EXPECT_EQ(lvtest::readFile(trashed(QStringLiteral("stranger.jpg"))), "not the show's");
}

TEST_F(Gather, UnusedFilesGoToTheTrashUnlessTheCallerKeepsThem) {
    for (const bool keepOtherFiles : {false, true}) {
        SCOPED_TRACE(keepOtherFiles ? "keeping other files" : "trashing other files");
        QDir(target).removeRecursively();
        QDir(trashFolder()).removeRecursively();
        QDir().mkpath(target);
        for (const char* name : {"old.jpg", "app.exe", "lib.dll", "TOOL.EXE", "notes.txt"})
            lvtest::writeFile(target + QLatin1String(name), name);
        lvtest::writeFile(target + QStringLiteral("folder/inner.jpg"), "in a sub-folder");
        show.Slides().Clear();
        addSlide(picture(QStringLiteral("p/a.png"), 1));
        show.FileName = target + QStringLiteral("show.bld");
        lvtest::writeFile(show.FileName, "the previous show file");

        ASSERT_EQ(gather(false, keepOtherFiles)->Result().Status, TGatherStatus::Done);
        const QStringList expected =
            keepOtherFiles
                ? QStringList({"TOOL.EXE", "a.png", "app.exe", "lib.dll", "notes.txt", "old.jpg", "show.bld"})
                : QStringList({"TOOL.EXE", "a.png", "app.exe", "lib.dll", "show.bld"});
        EXPECT_EQ(names(), expected);
        EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("folder/inner.jpg")));
        EXPECT_EQ(QFileInfo::exists(trashed(QStringLiteral("old.jpg"))), !keepOtherFiles);
        EXPECT_EQ(QFileInfo::exists(trashed(QStringLiteral("notes.txt"))), !keepOtherFiles);
    }
}

// The same file with the same crop and rotation gives one JPEG; another crop a second one named
// after the first with the record number; the slides then name the JPEGs without crop or turn.
TEST_F(Gather, RenderWritesOneJpegPerRenderingAndRepointsTheSlides) {
    const QImage source = smoothPicture(40, 30, 5);
    const QString sunset = root.path() + QStringLiteral("/pics/sunset.bmp");
    QDir().mkpath(root.path() + QStringLiteral("/pics"));
    ASSERT_TRUE(source.save(sunset));
    // The first slide of a rendering gives its picture; its border is drawn when the slide
    // plays, not baked into the JPEG that the second slide shares.
    addSlide(sunset)->BorderWidth = 3;
    addSlide(sunset);
    // A 24 x 16 crop at (8, 4), turned a quarter clockwise: 16 x 24 on the screen.
    TSlide* cropped = addSlide(sunset, QSize(16, 24));
    cropped->PictureCrop = TRect{8, 4, 32, 20};
    cropped->Rotation = r90;
    const QString clip = lvtest::writeFile(root.path() + QStringLiteral("/clips/movie.avi"), "clip bytes");
    addSlide(clip); // a video clip is copied, not rendered

    const auto thread = gather(true);
    ASSERT_EQ(thread->Result().Status, TGatherStatus::Done) << thread->Result().Error.toStdString();
    EXPECT_EQ(names(), QStringList({"movie.avi", "sunset.jpg", "sunset0001.jpg"}));
    EXPECT_EQ(thread->Total, 3);
    ASSERT_EQ(thread->Images().size(), 2u);

    int jpgKind = -1;
    IsPictureFileExt(QStringLiteral("x.jpg"), jpgKind);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slide(i)->FileName, target + (i < 2 ? "sunset.jpg" : "sunset0001.jpg")) << i;
        EXPECT_EQ(slide(i)->PictureCrop, TRect()) << i;
        EXPECT_EQ(slide(i)->Rotation, r0) << i;
        EXPECT_EQ(slide(i)->PictureKind, jpgKind) << i;
    }
    EXPECT_EQ(slide(0)->BorderWidth, 3);
    EXPECT_EQ(slide(3)->FileName, target + "movie.avi");
    EXPECT_EQ(show.Slides().Text(2), QStringLiteral("sunset0001.jpg"));

    const DecodedPicture whole = decodeJpeg(lvtest::readFile(target + "sunset.jpg"));
    ASSERT_TRUE(whole.isLoaded()) << whole.error.toStdString();
    EXPECT_LE(fixtures::maxDifference(whole.image, source), 12);

    // Result pixel (x, y) of a clockwise quarter turn is crop pixel (y, height - 1 - x).
    QImage expected(16, 24, QImage::Format_RGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            expected.setPixel(x, y, source.pixel(8 + y, 4 + 15 - x));
    const DecodedPicture turned = decodeJpeg(lvtest::readFile(target + "sunset0001.jpg"));
    ASSERT_TRUE(turned.isLoaded());
    EXPECT_LE(fixtures::maxDifference(turned.image, expected), 12);

    // Written into the folder, the show reloads and shows the rendered pictures.
    show.FileName = target + QStringLiteral("show.bld");
    ASSERT_TRUE(show.SaveToFile(true, false));
    TSlideShow loaded;
    ASSERT_TRUE(loaded.LoadFromFile(show.FileName));
    EXPECT_EQ(loaded.Slides().Slide(2)->FileName, target + "sunset0001.jpg");
    EXPECT_EQ(loaded.Slides().Slide(2)->Rotation, r0);
}

// A rendered JPEG never replaces a picture of the show lying in the folder: later renderings
// still read it, and it must survive.
TEST_F(Gather, RenderNeverWritesOverASourceInTheFolder) {
    const QString inPlace = picture(QStringLiteral("target/sunset.jpg"), 6);
    const QByteArray before = checksum(inPlace);
    addSlide(inPlace, QSize(20, 15))->PictureCrop = TRect{0, 0, 20, 15};
    addSlide(inPlace); // read after the first rendering was written

    ASSERT_EQ(gather(true)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(checksum(inPlace), before);
    EXPECT_NE(slide(0)->FileName, inPlace);
    EXPECT_NE(slide(1)->FileName, inPlace);
    EXPECT_NE(slide(0)->FileName, slide(1)->FileName);
    const DecodedPicture second = decodeJpeg(lvtest::readFile(slide(1)->FileName));
    ASSERT_TRUE(second.isLoaded());
    EXPECT_EQ(second.image.size(), QSize(40, 30)); // the whole picture, not the first crop
    QImage original;
    QString error;
    ASSERT_EQ(LoadPictureFile(inPlace, original, error), PictureLoadStatus::Loaded);
    EXPECT_LE(fixtures::maxDifference(second.image, original), 12);
    EXPECT_TRUE(QFileInfo::exists(inPlace)); // the show's own picture is not trashed either
}

QImage solidImage(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A logo whose left half is transparent and right half red. TColor is 0x00BBGGRR.
QImage transparentLogo() {
    QImage logo(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            logo.setPixel(x, y, x < 20 ? qRgba(255, 255, 255, 0) : qRgb(255, 0, 0));
    return logo;
}

// A JPEG keeps no transparency: a transparent picture is rendered over the background each slide
// shows beneath it, as the slide shows it. Slides that share the picture and what lies beneath
// it share one JPEG; another background gets a JPEG of its own; an overlay slide, which lies over
// the slide before it, keeps a copy of the picture itself and turns it as before.
TEST_F(Gather, RenderLaysTransparentPicturesOverEachSlidesBackground) {
    const QString logo = root.path() + QStringLiteral("/pics/logo.png");
    QDir().mkpath(root.path() + QStringLiteral("/pics"));
    ASSERT_TRUE(transparentLogo().save(logo));
    for (const TColor colour : {TColor(0xFF0000), TColor(0xFF0000), TColor(0x00FF00)}) // blue, blue, green
        addSlide(logo)->Background.Color = colour;
    TSlide* overlay = addSlide(logo);
    overlay->Overlay = true;
    overlay->Rotation = r180;                                          // a rendering of its own
    addSlide(logo, QSize(20, 30))->PictureCrop = TRect{20, 0, 40, 30}; // the opaque half only

    const auto thread = gather(true);
    ASSERT_EQ(thread->Result().Status, TGatherStatus::Done) << thread->Result().Error.toStdString();
    EXPECT_EQ(names(), QStringList({"logo(1).jpg", "logo.jpg", "logo.png", "logo0002.jpg"}));
    EXPECT_EQ(slide(0)->FileName, target + "logo.jpg");
    EXPECT_EQ(slide(1)->FileName, target + "logo.jpg");
    EXPECT_EQ(slide(2)->FileName, target + "logo(1).jpg");
    EXPECT_EQ(slide(3)->FileName, target + "logo.png");
    EXPECT_EQ(lvtest::readFile(target + "logo.png"), lvtest::readFile(logo));
    EXPECT_EQ(slide(4)->FileName, target + "logo0002.jpg");

    const struct {
        const char* file;
        QRgb beneath;
    } jpegs[] = {{"logo.jpg", qRgb(0, 0, 255)}, {"logo(1).jpg", qRgb(0, 255, 0)}};
    for (const auto& j : jpegs) {
        SCOPED_TRACE(j.file);
        const DecodedPicture decoded = decodeJpeg(lvtest::readFile(target + j.file));
        ASSERT_TRUE(decoded.isLoaded());
        ASSERT_EQ(decoded.image.size(), QSize(40, 30));
        // Away from the edge between the halves, where JPEG blurs.
        EXPECT_LE(fixtures::maxDifference(decoded.image.copy(2, 2, 12, 26), solidImage(12, 26, j.beneath)),
                  24);
        EXPECT_LE(
            fixtures::maxDifference(decoded.image.copy(26, 2, 12, 26), solidImage(12, 26, qRgb(255, 0, 0))),
            24);
    }
    EXPECT_EQ(slide(0)->PictureCrop, TRect()); // the JPEG carries the crop
    EXPECT_EQ(slide(0)->Rotation, r0);
    EXPECT_EQ(slide(3)->Rotation, r180); // the copy is the picture as it was: the slide turns it
}

// A texture named like a rendered picture gets a name of its own.
TEST_F(Gather, ATextureDoesNotReplaceARenderedPicture) {
    addSlide(picture(QStringLiteral("pics/sunset.png"), 1));
    const QString texture = picture(QStringLiteral("textures/sunset.jpg"), 2);
    show.StyleSheet.Background.Texture = texture;
    show.StyleSheet.Background.Use_Texture = true;
    ASSERT_EQ(gather(true)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(slide(0)->FileName, target + "sunset.jpg");
    EXPECT_EQ(show.StyleSheet.Background.Texture, target + "sunset(1).jpg");
    EXPECT_EQ(lvtest::readFile(show.StyleSheet.Background.Texture), lvtest::readFile(texture));
    EXPECT_TRUE(decodeJpeg(lvtest::readFile(target + "sunset.jpg")).isLoaded());
}

TEST_F(Gather, ShortNamesReplaceNamesOverThirtyCharacters) {
    const QString longPicture = QStringLiteral("a_picture_with_a_long_name_1234567.png"); // 38
    for (int i = 0; i < 3; ++i)
        addSlide(picture(QStringLiteral("p/short%1.png").arg(i), i));
    addSlide(picture(QStringLiteral("p/") + longPicture, 9)); // record 3
    const QString thirty = QStringLiteral("a") + QString(25, QLatin1Char('x')) + QStringLiteral(".wav");
    const QString thirtyOne = QStringLiteral("b") + QString(26, QLatin1Char('x')) + QStringLiteral(".mp3");
    ASSERT_EQ(thirty.size(), 30);
    ASSERT_EQ(thirtyOne.size(), 31);
    playSound(slide(0)->TrackA, lvtest::writeFile(root.path() + QStringLiteral("/s/") + thirty));
    playSound(slide(1)->TrackA, lvtest::writeFile(root.path() + QStringLiteral("/s/") + thirtyOne));

    ASSERT_EQ(gather(true, false, false, true)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(slide(3)->FileName, target + "IMG00003.jpg");
    EXPECT_EQ(slide(0)->TrackA.FileName, target + thirty);
    EXPECT_EQ(slide(1)->TrackA.FileName, target + "SND00001.mp3"); // the second sound
    EXPECT_TRUE(QFileInfo::exists(target + "IMG00003.jpg"));
    EXPECT_TRUE(QFileInfo::exists(target + "SND00001.mp3"));

    // Without short names the long names stay.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    show.Slides().Clear();
    addSlide(picture(QStringLiteral("p/") + longPicture, 9));
    ASSERT_EQ(gather(false)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(slide(0)->FileName, target + longPicture);
}

TEST_F(Gather, MissingFilesAreToldAndTheRestIsGathered) {
    const QString missingPicture = root.path() + QStringLiteral("/gone/lost.png");
    const QString missingSound = root.path() + QStringLiteral("/gone/lost.wav");
    const QString damaged = lvtest::writeFile(root.path() + QStringLiteral("/bad/damaged.png"), "not a png");
    addSlide(missingPicture);
    addSlide(picture(QStringLiteral("p/ok.png"), 1));
    playSound(slide(1)->TrackA, missingSound);

    // Copying: the picture's failure is told, the sound's passed over; both point at the copy.
    ASSERT_EQ(gather(false)->Result().Status, TGatherStatus::Done);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(missingPicture));
    EXPECT_EQ(names(), QStringList({"ok.png"}));
    EXPECT_EQ(slide(0)->FileName, target + "lost.png");
    EXPECT_EQ(slide(1)->TrackA.FileName, target + "lost.wav");

    // Rendering: a picture that does not load gives no JPEG and its slides no picture.
    lvtest::messages().Reset();
    show.Slides().Clear();
    addSlide(missingPicture);
    addSlide(damaged);
    addSlide(picture(QStringLiteral("p/ok.png"), 1));
    ASSERT_EQ(gather(true)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(slide(0)->FileName, QString());
    EXPECT_EQ(slide(1)->FileName, QString());
    EXPECT_EQ(slide(2)->FileName, target + "ok.jpg");
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// A gathering that must bring every file (a disc's) fails when a file of the show cannot be
// read, naming each such file with the reason, without a box of its own for any of them, and
// before the show is rewritten. Rendered pictures are read as pictures: one that does not load
// is lacking there, while a copy takes its bytes as they are.
TEST_F(Gather, EveryFileFailsNamingEachFileThatCannotBeReadAndLeavesTheShow) {
    const QString missing = root.path() + QStringLiteral("/gone/lost.png");
    const QString damaged = lvtest::writeFile(root.path() + QStringLiteral("/bad/damaged.png"), "not a png");
    const QString folder = dir(QStringLiteral("pics/folder.png"));
    const QString fifo = root.path() + QStringLiteral("/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = root.path() + QStringLiteral("/loop.wav");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString texture = root.path() + QStringLiteral("/gone/paper.bmp");
    const QString ok = picture(QStringLiteral("p/ok.png"), 1);
    for (const QString& file : {missing, damaged, folder, fifo, ok})
        addSlide(file);
    playSound(slide(4)->TrackA, loop);
    slide(4)->Background.Texture = texture;
    slide(4)->Background.Use_Texture = true;
    QStringList before;
    for (int i = 0; i < show.Slides().Count(); ++i)
        before << slide(i)->FileName;

    for (const bool render : {true, false}) {
        SCOPED_TRACE(render ? "rendered" : "copied");
        lvtest::messages().Reset();
        const auto thread = GatherShowFiles(show, target, render, false, false, nullptr, nullptr, false, true,
                                            {}, false, true, true);
        const TGatherResult result = thread->Result();
        ASSERT_EQ(result.Status, TGatherStatus::Failed);
        EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << lvtest::messages().Shown()[0].Text.toStdString();
        const QStringList lines = result.Error.split(QLatin1Char('\r'));
        const auto names = [&lines](const QString& file, const QString& reason) {
            return lines.contains(file + QStringLiteral(": ") + reason);
        };
        EXPECT_TRUE(names(missing, QStringLiteral("No such file or directory")))
            << result.Error.toStdString();
        EXPECT_TRUE(names(folder, QStringLiteral("it is a folder"))) << result.Error.toStdString();
        EXPECT_TRUE(names(fifo, QStringLiteral("it is a FIFO (a named pipe)"))) << result.Error.toStdString();
        EXPECT_TRUE(names(loop, QStringLiteral("Too many levels of symbolic links")))
            << result.Error.toStdString();
        EXPECT_TRUE(names(texture, QStringLiteral("No such file or directory")))
            << result.Error.toStdString();
        EXPECT_EQ(names(damaged, QStringLiteral("it does not load as a picture")), render)
            << result.Error.toStdString();
        EXPECT_FALSE(result.Error.contains(ok));
        QStringList after;
        for (int i = 0; i < show.Slides().Count(); ++i)
            after << slide(i)->FileName;
        EXPECT_EQ(after, before);
        EXPECT_EQ(slide(4)->TrackA.FileName, loop);
    }

    // With every file readable, the same gathering is done.
    show.Slides().Clear();
    addSlide(ok);
    lvtest::messages().Reset();
    const auto whole = GatherShowFiles(show, target, true, false, false, nullptr, nullptr, false, true, {},
                                       false, true, true);
    EXPECT_EQ(whole->Result().Status, TGatherStatus::Done) << whole->Result().Error.toStdString();
    EXPECT_EQ(slide(0)->FileName, target + "ok.jpg");
}

// Paths from a show file that end in no file's name are not copied anywhere: joined to the
// folder they would name the folder itself or its parent.
TEST_F(Gather, PathsThatNameNoFileAreNotCopied) {
    const QString parent = root.path() + QStringLiteral("/pics/..");
    const QString folder = dir(QStringLiteral("pics/"));
    addSlide(parent);
    addSlide(folder);
    playSound(slide(0)->TrackA, root.path() + QStringLiteral("/music/."));
    addSlide(picture(QStringLiteral("p/ok.png"), 1));
    const QStringList outsideBefore = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const auto thread = gather(false);
    ASSERT_EQ(thread->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(names(), QStringList({"ok.png"}));
    EXPECT_EQ(slide(0)->FileName, parent);
    EXPECT_EQ(slide(1)->FileName, folder);
    EXPECT_EQ(slide(0)->TrackA.FileName, root.path() + QStringLiteral("/music/."));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    EXPECT_EQ(lvtest::messages().Shown().size(), 2); // one box for each picture
}

TEST_F(Gather, AFolderThatCannotBeUsedIsRefusedAndNothingChanges) {
    const QString a = picture(QStringLiteral("p/a.png"), 1);
    addSlide(a);
    const QString home = QDir::homePath();
    lvtest::writeFile(home + QStringLiteral("/letter.txt"), "the user's own");
    const struct {
        const char* what;
        QString folder;
        bool box;
    } cases[] = {
        {"missing folder", root.path() + QStringLiteral("/no/such/folder"), false},
        {"a file, not a folder", lvtest::writeFile(root.path() + QStringLiteral("/plain.txt")), false},
        {"empty name", QString(), false},
        {"the home folder", home, true},
        {"the root folder", QStringLiteral("/"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lvtest::messages().Reset();
        const auto thread =
            GatherShowFiles(show, c.folder, false, false, false, nullptr, nullptr, false, true, {}, false);
        EXPECT_EQ(thread->Result().Status, TGatherStatus::Failed);
        EXPECT_EQ(thread->Result().Error.isEmpty(), c.box);
        ASSERT_EQ(lvtest::messages().Shown().size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Prohibited Directory"));
        }
        EXPECT_EQ(slide(0)->FileName, a);
    }
    EXPECT_EQ(lvtest::readFile(home + QStringLiteral("/letter.txt")), "the user's own");
}

// A name in the folder that is a link to a file elsewhere is replaced by the copy; the file it
// pointed to is left alone.
TEST_F(Gather, CopiesReplaceLinksInsteadOfWritingThroughThem) {
    const QString outsideFile = lvtest::writeFile(root.path() + QStringLiteral("/private/a.png"), "keep me");
    ASSERT_TRUE(QFile::link(outsideFile, target + QStringLiteral("a.png")));
    const QString a = picture(QStringLiteral("p/a.png"), 1);
    addSlide(a);
    ASSERT_EQ(gather(false)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(lvtest::readFile(outsideFile), "keep me");
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("a.png")).isSymLink());
    EXPECT_EQ(lvtest::readFile(target + QStringLiteral("a.png")), lvtest::readFile(a));
}

TEST_F(Gather, ProgressRunsFromZeroToTheNumberOfFilesAndEndsFull) {
    for (int i = 0; i < 3; ++i)
        addSlide(picture(QStringLiteral("p/%1.png").arg(i), i));
    playSound(slide(0)->TrackA, lvtest::writeFile(root.path() + QStringLiteral("/s/a.wav")));
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(50);
    QLabel label(QStringLiteral("before"));
    QList<int> values;
    QStringList statuses;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) {
        if (v < 0)
            return; // a bar reset by a change of its range
        values << v;
        statuses << label.text(); // the status of the file being copied
    });

    const auto thread =
        GatherShowFiles(show, target, false, false, false, &bar, &label, false, true, {}, false);
    EXPECT_EQ(thread->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 4);
    EXPECT_EQ(bar.value(), 4);
    EXPECT_EQ(values, QList<int>({0, 1, 2, 3, 4}));
    ASSERT_EQ(statuses.size(), 5);
    EXPECT_EQ(statuses[1], QStringLiteral("Copying 0.png to the destination directory."));
    EXPECT_EQ(statuses[4], QStringLiteral("Copying a.wav to the destination directory."));
    EXPECT_EQ(label.text(), QString());
}

// Cancelling stops after the file in hand: what was copied is named by the show, the rest keeps
// its old paths, nothing is trashed, and the end is still reported once.
TEST_F(Gather, CancellingStopsEarlyAndKeepsTheShowConsistent) {
    QStringList sources;
    for (int i = 0; i < 4; ++i)
        sources << picture(QStringLiteral("p/%1.png").arg(i), i);
    for (const QString& s : sources)
        addSlide(s);
    lvtest::writeFile(target + QStringLiteral("stale.jpg"), "stale");
    QProgressBar bar;
    std::shared_ptr<TGatherThread> thread;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) {
        if (v == 1)
            thread->Terminate();
    });
    int ended = 0;
    thread = GatherShowFiles(
        show, target, false, false, false, &bar, nullptr, false, false, [&] { ++ended; }, false);
    thread->WaitFor();
    EXPECT_EQ(thread->Result().Status, TGatherStatus::Cancelled);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(slide(0)->FileName, target + "0.png");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(slide(i)->FileName, sources[i]) << i;
    EXPECT_EQ(names(), QStringList({"0.png", "stale.jpg"}));
    thread->WaitFor(); // waiting again after the end returns at once
}

// A caller may drop the handle at once: the gathering keeps itself alive until it has ended.
TEST_F(Gather, AGatheringWithoutWaitRunsToItsEndOnItsOwn) {
    addSlide(picture(QStringLiteral("p/a.png"), 1));
    bool ended = false;
    std::weak_ptr<TGatherThread> watch;
    {
        auto thread = GatherShowFiles(
            show, target, true, false, false, nullptr, nullptr, false, false, [&] { ended = true; }, false);
        watch = thread;
    }
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(slide(0)->FileName, target + "a.jpg");
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.expired());
}

// As the disc compilation does: a worker thread starts the gathering and waits for it while the
// GUI thread serves its progress and boxes.
TEST_F(Gather, AWorkerThreadCanStartAndWaitForAGathering) {
    addSlide(picture(QStringLiteral("p/a.png"), 1));
    addSlide(root.path() + QStringLiteral("/gone/lost.png")); // a box from the gathering
    QProgressBar bar;
    std::atomic<bool> done{false};
    TGatherStatus status = TGatherStatus::Running;
    std::thread compilation([&] {
        const auto thread =
            GatherShowFiles(show, target, false, false, false, &bar, nullptr, false, false, {}, false);
        thread->WaitFor();
        status = thread->Result().Status;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    compilation.join();
    EXPECT_EQ(status, TGatherStatus::Done);
    EXPECT_EQ(bar.value(), 2);
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
}

// Fonts: every TrueType face the captions are drawn in that may be embedded, once each.
class GatherFonts : public Gather {
protected:
    static void SetUpTestSuite() {
        fontDir = new QTemporaryDir;
        const auto install = [](const QString& family, std::uint16_t fsType) {
            const QString file = lvtest::makeTrueTypeVariant(fontDir->path(), family, fsType);
            ASSERT_FALSE(file.isEmpty());
            ASSERT_TRUE(addProcessFontFile(file));
        };
        install(QStringLiteral("Gather Embed 01"), 0x0000); // installable
        install(QStringLiteral("Gather Embed 02"), 0x0008); // editable
        install(QStringLiteral("Gather Bitmap 1"), 0x0200); // bitmap embedding only
        install(QStringLiteral("Gather Hidden 1"), 0x0000); // only on a hidden caption
        install(QStringLiteral("Gather Sheet 01"), 0x0000); // the style sheet's caption font
        ASSERT_TRUE(
            addProcessFontFile(lvtest::makeType1Font(fontDir->path(), QStringLiteral("Gather Type One"))));
    }
    static void TearDownTestSuite() {
        delete fontDir;
        fontDir = nullptr;
    }

    void addCaption(TSlide* slide, const QString& font, bool visible = true, bool fromSheet = false) {
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = QStringList{QStringLiteral("Hello")};
        caption->Font.Name = font;
        caption->Visible = visible;
        if (fromSheet)
            caption->OwnStyleFlags.Include(ssCaptionFont);
        slide->Captions.push_back(std::move(caption));
    }

    static QTemporaryDir* fontDir;
};
QTemporaryDir* GatherFonts::fontDir = nullptr;

TEST_F(GatherFonts, WritesTheEmbeddableTrueTypeFontsOfTheShownCaptions) {
    TSlide* first = addSlide(picture(QStringLiteral("p/a.png"), 1));
    addCaption(first, QStringLiteral("Gather Embed 01"));
    addCaption(first, QStringLiteral("gather embed 01")); // the same face in other letters
    addCaption(first, QStringLiteral("Gather Bitmap 1"));
    addCaption(first, QStringLiteral("Gather Type One"));
    addCaption(first, QStringLiteral("No Such Font Anywhere"));
    addCaption(first, QStringLiteral("Gather Hidden 1"), false);
    TSlide* second = addSlide(QString());
    addCaption(second, QStringLiteral("Gather Embed 02"));
    addCaption(second, QStringLiteral("Times New Roman"), true, true); // drawn in the sheet's font
    show.StyleSheet.DefaultCaption.Font.Name = QStringLiteral("Gather Sheet 01");

    const auto thread = gather(false, false, false, false, true);
    ASSERT_EQ(thread->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(names(),
              QStringList({"Gather Embed 01.ttf", "Gather Embed 02.ttf", "Gather Sheet 01.ttf", "a.png"}));
    const auto face = findFontFace(QStringLiteral("Gather Embed 02"));
    ASSERT_TRUE(face);
    EXPECT_EQ(lvtest::readFile(target + "Gather Embed 02.ttf"), lvtest::readFile(face->file));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    // Without the option no font is written, and a font file left from before is trashed.
    ASSERT_EQ(gather(false)->Result().Status, TGatherStatus::Done);
    EXPECT_EQ(names(), QStringList({"a.png"}));
}

TEST_F(GatherFonts, ExportCaptionFontsReturnsThePathsWritten) {
    TSlide* slide = addSlide(QString());
    addCaption(slide, QStringLiteral("Gather Embed 02"));
    addCaption(slide, QStringLiteral("Gather Embed 01"));
    const QStringList written = ExportCaptionFonts(show, target.chopped(1)); // without the separator
    EXPECT_EQ(written, QStringList({target + "Gather Embed 01.ttf", target + "Gather Embed 02.ttf"}));
    // A folder that cannot take the files: each font is told and left out.
    const QStringList none = ExportCaptionFonts(show, root.path() + QStringLiteral("/no/such/folder"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(lvtest::messages().Shown().size(), 2);
}

} // namespace
