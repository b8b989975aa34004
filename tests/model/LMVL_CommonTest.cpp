/*
 * Tests the shared helpers for geometry, file names, copying, clearing and searching folders,
 * refusing unsuitable save locations and writing small setup files. Each test builds its files
 * inside a QTemporaryDir, so paths are absolute and are removed afterwards. Many tests add
 * symbolic links that point outside that folder, to check that the helpers act on the link and
 * never on what it points to. Message boxes are not shown: lvtest::messages() records each
 * request, so a test reads the caption and text back and calls Reset before any part that counts
 * messages afresh.
 */
#include "model/LMVL_Common.h"

#include "platform/App_Common.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Builds the path where a trashed file of this name lands: the files folder of the Trash under the
// user's generic data location, as in the freedesktop.org trash layout.
QString trashed(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash/files/") + name;
}

// QFileInfo::exists follows a symbolic link, so a dangling link would read as absent; checking
// isSymLink as well makes a leftover link count as present.
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The expected rectangles follow from the smaller of the two scale factors. For 800x600 in
// 1280x1024, 1280/800 = 1.6 is smaller than 1024/600 ≈ 1.71, giving 1280x960 with (1024 - 960) / 2
// = 32 rows above and below. In 1920x1080 the factor is 1080/600 = 1.8, giving 1440x1080 with 240
// columns on each side. QRect corners are inclusive, hence 1279 and 991. An offset bounds moves
// the result with it, and a zero design dimension yields the whole bounds.
TEST(FitToAspect, CentresTheLargestRectangleOfTheDesignsShape) {
    const struct {
        QSize design;
        QRect bounds;
        QRect expected;
    } cases[] = {
        {{800, 600}, QRect(0, 0, 1280, 1024), QRect(QPoint(0, 32), QPoint(1279, 991))},
        {{800, 600}, QRect(0, 0, 1920, 1080), QRect(QPoint(240, 0), QPoint(1679, 1079))},
        {{800, 600}, QRect(0, 0, 1024, 768), QRect(QPoint(0, 0), QPoint(1023, 767))},
        {{800, 600}, QRect(10, 20, 1024, 768), QRect(QPoint(10, 20), QPoint(1033, 787))},
        {{0, 600}, QRect(0, 0, 640, 480), QRect(QPoint(0, 0), QPoint(639, 479))}, // damaged design size
    };
    // The streamed sizes label a failing case, since the rows of the table have no names.
    for (const auto& c : cases)
        EXPECT_EQ(FitToAspect(c.design, c.bounds), c.expected)
            << c.design.width() << "x" << c.design.height() << " in " << c.bounds.width() << "x"
            << c.bounds.height();
}

// Only the base name is cut: 30 x's plus ".jpg" keep 26 x's and the same extension, a 26-character
// base is returned unchanged, and a name with no extension is simply truncated to 26.
TEST(ShortenFileName, KeepsTwentySixCharactersAndTheExtension) {
    EXPECT_EQ(ShortenFileName(QString(30, QLatin1Char('x')) + QLatin1String(".jpg")),
              QString(26, QLatin1Char('x')) + QLatin1String(".jpg"));
    const QString base26 = QString(26, QLatin1Char('y')) + QLatin1String(".jpeg");
    EXPECT_EQ(ShortenFileName(base26), base26);
    EXPECT_EQ(ShortenFileName(QString(28, QLatin1Char('z'))), QString(26, QLatin1Char('z')));
}

TEST(PathPieces, SplitJoinAndNumber) {
    // ExtractFilePath keeps the trailing separator and gives an empty string for a bare name;
    // ExtractFileName is empty when the path ends in a separator.
    EXPECT_EQ(ExtractFilePath(QStringLiteral("/a/b/c.jpg")), QStringLiteral("/a/b/"));
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/c.jpg")), QStringLiteral("c.jpg"));
    EXPECT_EQ(ExtractFilePath(QStringLiteral("c.jpg")), QString());
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/")), QString());
    // JoinFolderAndName adds a separator only when the folder lacks one, and returns the name
    // alone for an empty folder.
    EXPECT_EQ(JoinFolderAndName(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(JoinFolderAndName(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(JoinFolderAndName(QString(), QStringLiteral("b")), QStringLiteral("b"));
    // The number goes before the last dot of the name part only. A dot in a folder name is
    // ignored, a name without a dot gets the number at its end, and "a.tar.gz" splits before
    // ".gz".
    EXPECT_EQ(NumberedFileName(QStringLiteral("/p/b.jpg"), 2), QStringLiteral("/p/b(2).jpg"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("/p.d/readme"), 1), QStringLiteral("/p.d/readme(1)"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("a.tar.gz"), 3), QStringLiteral("a.tar(3).gz"));
}

TEST(SafeCopyFile, NumbersTheCopyUnlessOverwriting) {
    // target is in/out: SafeCopyFile may change it to the name it actually wrote. Without
    // overwriting, an existing target makes it pick the first free numbered name. A second copy
    // therefore gets b(2), because b(1) now exists, and the original keeps its contents.
    QTemporaryDir dir;
    const QString source = lvtest::writeFile(dir.filePath(QStringLiteral("src/b.jpg")), "new");
    const QString wanted = lvtest::writeFile(dir.filePath(QStringLiteral("b.jpg")), "old");

    QString target = wanted;
    ASSERT_TRUE(SafeCopyFile(source, target, false));
    EXPECT_EQ(target, dir.filePath(QStringLiteral("b(1).jpg")));
    target = wanted;
    ASSERT_TRUE(SafeCopyFile(source, target, false));
    EXPECT_EQ(target, dir.filePath(QStringLiteral("b(2).jpg")));
    EXPECT_EQ(lvtest::readFile(target), "new");
    EXPECT_EQ(lvtest::readFile(wanted), "old");

    // With overwrite set, the name stays and the old contents are replaced; none of these
    // successful copies posts a message.
    target = wanted;
    ASSERT_TRUE(SafeCopyFile(source, target, true));
    EXPECT_EQ(target, wanted);
    EXPECT_EQ(lvtest::readFile(wanted), "new");
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST(SafeCopyFile, CopyingAFileOntoItselfLeavesItWhole) {
    // Four spellings of one file: its own path, a path through a symbolic link to the folder, a
    // path with a "." step, and a hard link under another name. Each must be recognised as the
    // source itself, so the copy reports success, keeps the target name and leaves the contents
    // intact rather than truncating them.
    QTemporaryDir dir;
    const QString file = lvtest::writeFile(dir.filePath(QStringLiteral("pic.jpg")), "picture bytes");
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("alias"))));
    const QString hard = dir.filePath(QStringLiteral("hard.jpg"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
    for (const QString& samePlace : {file, dir.filePath(QStringLiteral("alias/pic.jpg")),
                                     dir.path() + QStringLiteral("/./pic.jpg"), hard}) {
        QString target = samePlace;
        EXPECT_TRUE(SafeCopyFile(file, target, true)) << samePlace.toStdString();
        EXPECT_EQ(target, samePlace);
        EXPECT_EQ(lvtest::readFile(file), "picture bytes");
    }
}

TEST(SafeCopyFile, AFailureIsReportedAndLeavesNoPartialTarget) {
    // A failed copy returns false and posts exactly one Error message whose text names both paths,
    // then a carriage return, then the system's reason.
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("copy.jpg"));
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    EXPECT_FALSE(SafeCopyFile(missing, target, true));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    const TMessageRequest& box = lvtest::messages().Shown().first();
    EXPECT_EQ(box.Caption, QStringLiteral("Error"));
    EXPECT_TRUE(box.Text.startsWith(QStringLiteral("Failed to copy file: ") + missing +
                                    QStringLiteral(" to ") + target + QLatin1Char('\r')))
        << box.Text.toStdString();
    EXPECT_GT(box.Text.size(),
              (QStringLiteral("Failed to copy file: ") + missing + QStringLiteral(" to ") + target).size() +
                  1); // the system's reason follows
    // Nothing is left at the target name after the failure.
    EXPECT_FALSE(QFileInfo::exists(target));

    // An existing target is replaced only by a complete copy.
    QString existing = lvtest::writeFile(dir.filePath(QStringLiteral("existing.jpg")), "old");
    // A failed overwrite keeps the earlier file's contents.
    EXPECT_FALSE(SafeCopyFile(missing, existing, true));
    EXPECT_EQ(lvtest::readFile(existing), "old");

    // A target that cannot be created (its "folder" is a plain file): reported, nothing written.
    lvtest::messages().Reset();
    const QString source = lvtest::writeFile(dir.filePath(QStringLiteral("src.jpg")), "new");
    const QString plain = lvtest::writeFile(dir.filePath(QStringLiteral("plain")), "plain");
    QString below = plain + QStringLiteral("/copy.jpg");
    // The parent of below is a regular file, so the target cannot be created; the check on plain
    // confirms the failure wrote nothing into that file.
    EXPECT_FALSE(SafeCopyFile(source, below, false));
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::readFile(plain), "plain");
}

// Clearing never follows a link out of the folder and never touches what it must keep.
TEST(ClearFolder, DeletesWithoutFollowingLinks) {
    // With both flags set, as here, ClearFolder deletes outright, descends into subfolders and
    // returns the paths it could not remove. The tree mixes nested folders, a read-only file, and
    // links to a folder and a file outside. An empty result and the survival of precious.txt show
    // that links are removed as links and that read-only files still go. The expected listing
    // shows that .keep, a name starting with a dot, is left in place.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("work/"));
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    lvtest::writeFile(outside + QStringLiteral("precious.txt"));
    lvtest::writeFile(folder + QStringLiteral("a.txt"));
    lvtest::writeFile(folder + QStringLiteral("sub/b.txt"));
    lvtest::writeFile(folder + QStringLiteral("sub/deeper/c.txt"));
    lvtest::writeFile(folder + QStringLiteral(".keep"));
    const QString readOnly = lvtest::writeFile(folder + QStringLiteral("ro.txt"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("linkdir")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("precious.txt"), folder + QStringLiteral("sub/linkfile")));

    const QStringList failed = ClearFolder(folder, true, true);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".keep")});
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("precious.txt")));
}

TEST(ClearFolder, WithoutRecursionOnlyEmptyFoldersAreDeleted) {
    // Without recursion, files and empty subfolders are removed, while a subfolder that still
    // holds files is left whole and its path is returned as a failure.
    QTemporaryDir dir;
    const QString folder = dir.path();
    lvtest::writeFile(folder + QStringLiteral("/a.txt"));
    lvtest::writeFile(folder + QStringLiteral("/full/b.txt"));
    QDir().mkpath(folder + QStringLiteral("/empty"));
    const QStringList failed = ClearFolder(folder, true, false);
    EXPECT_EQ(failed, QStringList{folder + QStringLiteral("/full")});
    EXPECT_FALSE(present(folder + QStringLiteral("/a.txt")));
    EXPECT_FALSE(present(folder + QStringLiteral("/empty")));
    EXPECT_TRUE(present(folder + QStringLiteral("/full/b.txt")));
}

TEST(ClearFolder, ToTheTrashKeepingProtectedPaths) {
    // Passing false as the second argument sends items to the trash, which is checked through
    // trashed(). Entries in keep survive. So does every folder on the way to one, together with
    // everything else in it when not recursing, which is why album/other.jpg stays on the first
    // pass.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("target"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    lvtest::writeFile(outside + QStringLiteral("/o.txt"));
    lvtest::writeFile(folder + QStringLiteral("/keep.jpg"));
    lvtest::writeFile(folder + QStringLiteral("/album/keep2.jpg"));
    lvtest::writeFile(folder + QStringLiteral("/album/other.jpg"));
    lvtest::writeFile(folder + QStringLiteral("/junk.txt"));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/out")));
    TProtectedPaths keep;
    keep.Add(folder + QStringLiteral("/keep.jpg"));
    keep.Add(folder + QStringLiteral("/album/keep2.jpg"));
    keep.Add(folder + QStringLiteral("/out/o.txt")); // kept through a link: the link itself may go

    EXPECT_TRUE(ClearFolder(folder, false, false, keep).isEmpty());
    EXPECT_TRUE(present(folder + QStringLiteral("/keep.jpg")));
    EXPECT_TRUE(present(folder + QStringLiteral("/album/keep2.jpg")));
    EXPECT_TRUE(present(folder + QStringLiteral("/album/other.jpg"))); // its folder holds a kept file
    EXPECT_FALSE(present(folder + QStringLiteral("/junk.txt")));
    EXPECT_TRUE(present(trashed(QStringLiteral("junk.txt"))));
    // The link named out is removed even though a kept path runs through it, and the file it
    // points to is untouched.
    EXPECT_FALSE(present(folder + QStringLiteral("/out")));
    EXPECT_TRUE(present(outside + QStringLiteral("/o.txt")));

    EXPECT_TRUE(ClearFolder(folder, false, true, keep).isEmpty()); // recursion clears around them
    // With recursion the kept files' folders are entered, so their other contents go while each
    // kept file remains.
    EXPECT_FALSE(present(folder + QStringLiteral("/album/other.jpg")));
    EXPECT_TRUE(present(folder + QStringLiteral("/album/keep2.jpg")));
}

TEST(RecycleFiles, ReportsWhatCouldNotBeMoved) {
    // RecycleFiles moves each file to the trash and returns only the paths it could not move, here
    // the one that never existed; an empty list gives an empty result.
    QTemporaryDir dir;
    const QString file = lvtest::writeFile(dir.filePath(QStringLiteral("r.txt")));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    EXPECT_EQ(RecycleFiles({file, missing}), QStringList{missing});
    EXPECT_FALSE(present(file));
    EXPECT_TRUE(RecycleFiles({}).isEmpty());
}

TEST(FindAndDeleteFiles, ListsAndDeletesByMask) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("w/"));
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    lvtest::writeFile(outside + QStringLiteral("x.jpg"));
    lvtest::writeFile(root + QStringLiteral("a.jpg"));
    lvtest::writeFile(root + QStringLiteral("B.JPG"));
    lvtest::writeFile(root + QStringLiteral("c.txt"));
    lvtest::writeFile(root + QStringLiteral("noext"));
    lvtest::writeFile(root + QStringLiteral(".hidden.jpg"));
    lvtest::writeFile(root + QStringLiteral("sub/d.jpg"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("linked")));

    // With every flag false the call only lists. Matching ignores case, so B.JPG matches "*.jpg",
    // while .hidden.jpg, c.txt, the subfolder and the linked folder are left out. Sorting makes
    // the comparison independent of directory order.
    QStringList list;
    FindAndDeleteFiles(root + QStringLiteral("*.jpg"), &list, false, false, false);
    list.sort();
    EXPECT_EQ(list, (QStringList{root + QStringLiteral("B.JPG"), root + QStringLiteral("a.jpg")}));

    list.clear();
    // Setting the first two flags makes the search descend into sub and also list that folder
    // itself. It still does not enter the linked folder, so outside/x.jpg never appears.
    FindAndDeleteFiles(root + QStringLiteral("*.jpg"), &list, true, true, false);
    list.sort();
    EXPECT_EQ(list, (QStringList{root + QStringLiteral("B.JPG"), root + QStringLiteral("a.jpg"),
                                 root + QStringLiteral("sub"), root + QStringLiteral("sub/d.jpg")}));

    // "*.*" takes every name, with or without an extension; the whole tree goes, links as links.
    FindAndDeleteFiles(root + QStringLiteral("*.*"), nullptr, true, false, true);
    // With a null list pointer and the last flag set, matches are deleted. The hidden file is the
    // only entry left, and the folder the link pointed to still holds x.jpg.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".hidden.jpg")});
    EXPECT_TRUE(present(outside + QStringLiteral("x.jpg")));
    QFile::remove(root + QStringLiteral(".hidden.jpg"));
    // Once the hidden file is gone nothing remains, so the same call also removes root itself.
    FindAndDeleteFiles(root + QStringLiteral("*.*"), nullptr, true, false, true);
    EXPECT_FALSE(present(root)); // an emptied folder is removed
}

TEST(IsFolderEmpty, DotFilesDoNotCount) {
    QTemporaryDir dir;
    // IsFolderEmpty accepts either a folder path with a trailing separator or a file path inside
    // the folder, whose folder part is examined. A folder that does not exist counts as empty, and
    // only a name without a leading dot makes it non-empty.
    EXPECT_TRUE(IsFolderEmpty(dir.path() + QStringLiteral("/")));
    lvtest::writeFile(dir.filePath(QStringLiteral(".settings")));
    EXPECT_TRUE(IsFolderEmpty(dir.path() + QStringLiteral("/show.sho")));
    EXPECT_TRUE(IsFolderEmpty(dir.path() + QStringLiteral("/missing/")));
    lvtest::writeFile(dir.filePath(QStringLiteral("a")));
    EXPECT_FALSE(IsFolderEmpty(dir.path() + QStringLiteral("/")));
}

TEST(IsProhibitedFolder, RefusesSystemAndUserFolders) {
    QTemporaryDir dir;
    const QString home = QDir::homePath();
    // The desktop and pictures folders are created so that they exist before the cases below are
    // built from them.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir().mkpath(pictures);
    // Most refusals share this wording around a folder label: System for root, /usr and /etc, then
    // Home, Desktop and the pictures folder's own name. /usr/share and the application folder each
    // get a wording of their own.
    const QString sorry = QStringLiteral("Sorry, you cannot store your show in the ");
    const QString again = QStringLiteral(" directory.\rPlease try again.");
    const struct {
        QString path;
        QStringList texts;
    } cases[] = {
        {QStringLiteral("/show.sho"), {sorry + QStringLiteral("System") + again}},
        {QStringLiteral("/usr/"), {sorry + QStringLiteral("System") + again}},
        {QStringLiteral("/etc/show.sho"), {sorry + QStringLiteral("System") + again}},
        {QStringLiteral("/usr/share/show.sho"),
         {QStringLiteral(
             "Sorry, you cannot store your show in a subdirectory of your Windows directory. Please try "
             "again.")}},
        {home + QStringLiteral("/show.sho"), {sorry + QStringLiteral("Home") + again}},
        {desktop + QStringLiteral("/show.sho"), {sorry + QStringLiteral("Desktop") + again}},
        {pictures + QStringLiteral("/"), {sorry + QFileInfo(pictures).fileName() + again}},
        {AppFolder() + QStringLiteral("/show.sho"),
         {QStringLiteral(
             "Sorry, you cannot store your show in the application directory. Please try again.")}},
        {dir.path() + QStringLiteral("/show.sho"), {}},
        {desktop + QStringLiteral("/Shows/show.sho"), {}},
        {home + QStringLiteral("/Documents/My Slide Shows/"), {}},
    };
    // Each case must show exactly the listed texts, one message per entry, all captioned
    // "Prohibited Directory"; an empty list means the path is allowed and nothing is shown. The
    // allowed cases include a temporary folder and folders below the desktop or home.
    for (const auto& c : cases) {
        lvtest::messages().Reset();
        EXPECT_EQ(IsProhibitedFolder(c.path), !c.texts.isEmpty()) << c.path.toStdString();
        QStringList shown;
        for (const TMessageRequest& box : lvtest::messages().Shown()) {
            EXPECT_EQ(box.Caption, QStringLiteral("Prohibited Directory"));
            shown << box.Text;
        }
        EXPECT_EQ(shown, c.texts) << c.path.toStdString();
    }
}

// A volume source that reports the same facts for every path, so a test can set the file system
// and the disc flag directly.
struct FakeVolumes : TVolumeInfoSource {
    TVolumeFacts facts;
    TVolumeFacts VolumeOf(const QString&) const override { return facts; }
};

TEST(RefuseCDTarget, RefusesOnlyDiscs) {
    FakeVolumes volumes;
    volumes.facts.Valid = true;
    volumes.facts.FileSystemType = QStringLiteral("ext4");
    // An ordinary ext4 volume is not refused, and neither is the temporary folder when the default
    // volume source is used.
    EXPECT_FALSE(RefuseCDTarget(QStringLiteral("/media/x/show.sho"), volumes));
    EXPECT_FALSE(RefuseCDTarget(QDir::tempPath()));
    // Only the optical-disc flag changes here, and that alone makes the target refused with a
    // single Sorry message.
    volumes.facts.OpticalDisc = true;
    EXPECT_TRUE(RefuseCDTarget(QStringLiteral("/media/cdrom/show.sho"), volumes));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown().first().Caption, QStringLiteral("Sorry"));
    EXPECT_EQ(lvtest::messages().Shown().first().Text,
              QStringLiteral(
                  "Lumenvale cannot save to a CD. Save to another drive instead and use your CD software to "
                  "copy to a CD."));
}

TEST(WriteAutorunInf, ThreeLinesEndingInCrLf) {
    // The file is written into the given folder as a section line followed by OPEN and ICON lines,
    // each ending in CR LF.
    QTemporaryDir dir;
    ASSERT_TRUE(
        WriteAutorunInf(dir.path(), QStringLiteral("LMVLPP.EXE playlist.lst"), QStringLiteral("LMVLPP.EXE")));
    EXPECT_EQ(lvtest::readFile(dir.filePath(QStringLiteral("autorun.inf"))),
              QByteArray("[autorun]\r\nOPEN=LMVLPP.EXE playlist.lst\r\nICON=LMVLPP.EXE\r\n"));
    // Replaces an older file; a value with a line break would add lines of its own: refused.
    ASSERT_TRUE(WriteAutorunInf(dir.path() + QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(lvtest::readFile(dir.filePath(QStringLiteral("autorun.inf"))),
              QByteArray("[autorun]\r\nOPEN=a\r\nICON=b\r\n"));
    // A carriage return or line feed in either value is refused, and the check that follows shows
    // the refused calls left the previous file as it was.
    EXPECT_FALSE(WriteAutorunInf(dir.path(), QStringLiteral("x\r\n[other]"), QStringLiteral("b")));
    EXPECT_FALSE(WriteAutorunInf(dir.path(), QStringLiteral("a"), QStringLiteral("b\n")));
    EXPECT_EQ(lvtest::readFile(dir.filePath(QStringLiteral("autorun.inf"))),
              QByteArray("[autorun]\r\nOPEN=a\r\nICON=b\r\n"));
    // A folder that does not exist makes the write fail.
    EXPECT_FALSE(WriteAutorunInf(dir.filePath(QStringLiteral("missing/folder")), QStringLiteral("a"),
                                 QStringLiteral("b")));
}

TEST(FillBrushStyles, OffersEveryStyleButSolid) {
    // The stale entry must be gone afterwards, so FillBrushStyles replaces the list rather than
    // appending to it. The expected values run from 1 to 7 in order, with no entry for 0.
    TListItems list{{QStringLiteral("stale"), 0}};
    FillBrushStyles(list);
    const TListItems expected{{QStringLiteral("Clear"), 1},         {QStringLiteral("Horizontal"), 2},
                              {QStringLiteral("Vertical"), 3},      {QStringLiteral("Fwd Diagonal"), 4},
                              {QStringLiteral("Bwd Diagonal"), 5},  {QStringLiteral("Cross"), 6},
                              {QStringLiteral("Diagonal Cross"), 7}};
    EXPECT_EQ(list, expected);
}

} // namespace
