/*
 * Tests how a show's EmptyTargetFolder clears the folder of a save path before the show is saved
 * there. The fixture fills a target folder with the show's own media, stale names that gathering
 * will write, unrelated files, a sub-folder and a link to a folder outside it. Each test scripts
 * the answer through lvtest::messages() before it calls. On Yes, the own media and the show's own
 * file stay, the gathered names are deleted and the rest goes to the trash. The answer is kept in
 * EmptyTargetAnswer, so later calls on the same show do not ask again.
 */
#include "model/SlideShow.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The question under which each test queues its scripted answer with Expect.
const QString kQuestion = QStringLiteral("Empty the Target Directory?");

// Where an entry is expected after it is trashed: the freedesktop.org trash under the generic data
// location, in files/ under the entry's own name.
QString trashed(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash/files/") + name;
}

// A show whose media partly lie in the target folder, and a target folder holding them next to
// stale gathered names, an unrelated file, a sub-folder and a link to a folder outside.
class EmptyTargetFolder : public testing::Test {
protected:
    // Resetting the messages keeps boxes and unused answers from earlier tests out of the Shown()
    // counts. All three folders end in "/", so names are appended directly.
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        target = root.path() + QStringLiteral("/target/");
        source = root.path() + QStringLiteral("/source/");
        outside = root.path() + QStringLiteral("/outside/");

        lvtest::writeFile(target + QStringLiteral("p.jpg"), "own picture");   // the show's, in the folder
        lvtest::writeFile(target + QStringLiteral("tex.png"), "own texture"); // the style sheet's texture
        lvtest::writeFile(target + QStringLiteral("sub/q.wav"), "own sound"); // the show's, below the folder
        lvtest::writeFile(target + QStringLiteral("a.jpg"), "stale copy");    // gathering writes a.jpg
        lvtest::writeFile(target + QStringLiteral("x(1).jpg"), "stale copy"); // ... and x(1).jpg
        lvtest::writeFile(target + QStringLiteral("x(2).jpg"), "not gathered");
        lvtest::writeFile(target + QStringLiteral("u.txt"), "unrelated");
        lvtest::writeFile(target + QStringLiteral("d/inner.txt"), "unrelated folder");
        lvtest::writeFile(target + QStringLiteral(".hidden"), "dot file");
        lvtest::writeFile(outside + QStringLiteral("o.txt"), "outside");
        // A link to a folder outside the target: emptying must move the link itself and leave
        // o.txt in the outside folder untouched.
        ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("link")));
        lvtest::writeFile(source + QStringLiteral("a.jpg"));
        lvtest::writeFile(source + QStringLiteral("x.jpg"));
        lvtest::writeFile(source + QStringLiteral("more/x.jpg"));

        // The first slide's picture lies inside the target and must survive. The next three come
        // from outside, and two of them share the name x.jpg.
        addSlide(target + QStringLiteral("p.jpg"));
        addSlide(source + QStringLiteral("a.jpg"));
        addSlide(source + QStringLiteral("x.jpg"));
        addSlide(source + QStringLiteral("more/x.jpg"));
        // This slide has no picture. Its sound lies below the target, and Include(ssBackground)
        // ties it to the style sheet, whose texture also lies in the target.
        TSlide* withSound = addSlide(QString());
        withSound->TrackA.FileName = target + QStringLiteral("sub/q.wav");
        withSound->TrackA.Play_Sound = true;
        withSound->Style_Sheet_Options.Include(ssBackground);
        show.StyleSheet.Background.Texture = target + QStringLiteral("tex.png");
        show.StyleSheet.Background.Use_Texture = true;
    }

    // Appends at index Count(), the end of the show, and returns the slide AddToShow hands back,
    // so the caller can still set its track.
    TSlide* addSlide(const QString& picture) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = picture;
        return TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }

    // QFileInfo::exists follows symlinks and is false for a dangling one; isSymLink also counts
    // any link as present.
    bool exists(const QString& name) const {
        const QFileInfo info(target + name);
        return info.exists() || info.isSymLink();
    }

    QTemporaryDir root;
    QString target, source, outside;
    TSlideShow show;
};

// The save path names a file inside the target; the folder to empty is taken from it.
TEST_F(EmptyTargetFolder, YesEmptiesTheFolderAroundTheShowsOwnMedia) {
    lvtest::messages().Expect(kQuestion, mrYes);
    EXPECT_TRUE(show.EmptyTargetFolder(target + QStringLiteral("show.bld")));
    EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    // The question text breaks lines with "\r" and quotes the target folder in parentheses.
    const TMessageRequest& question = lvtest::messages().Shown().first();
    EXPECT_EQ(question.Text,
              QStringLiteral("It's preferable to save your show to an empty directory. Would you like "
                             "to empty the target directory \r(") +
                  target +
                  QStringLiteral(")\rand move its files to the Trash each time you save this show?"));
    EXPECT_EQ(question.Type, mtWarning);
    EXPECT_EQ(question.Buttons, (QList<TMsgDlgBtn>{mbYes, mbNo}));
    // The answer is stored on the show, and later calls read it from there.
    EXPECT_EQ(show.EmptyTargetAnswer, TEmptyTargetAnswer::Yes);

    // The show's own media stay, wherever in the folder they lie.
    EXPECT_EQ(lvtest::readFile(target + QStringLiteral("p.jpg")), "own picture");
    EXPECT_EQ(lvtest::readFile(target + QStringLiteral("tex.png")), "own texture");
    EXPECT_EQ(lvtest::readFile(target + QStringLiteral("sub/q.wav")), "own sound");
    EXPECT_TRUE(exists(QStringLiteral(".hidden")));
    // Names gathering will write are deleted at once.
    EXPECT_FALSE(exists(QStringLiteral("a.jpg")));
    EXPECT_FALSE(exists(QStringLiteral("x(1).jpg")));
    // a.jpg was deleted outright rather than trashed, so no copy of it turns up in the trash.
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("a.jpg"))));
    // Everything else goes to the trash: files, folders whole, links as links.
    for (const char* name : {"x(2).jpg", "u.txt", "d", "link"}) {
        EXPECT_FALSE(exists(QLatin1String(name))) << name;
        const QFileInfo inTrash(trashed(QLatin1String(name)));
        EXPECT_TRUE(inTrash.exists() || inTrash.isSymLink()) << name;
    }
    // The link reached the trash as a link, and the folder it points to was not emptied through
    // it.
    EXPECT_TRUE(QFileInfo(trashed(QStringLiteral("link"))).isSymLink());
    EXPECT_EQ(lvtest::readFile(outside + QStringLiteral("o.txt")), "outside");

    // The answer holds for the open show: the next save empties again without asking.
    lvtest::writeFile(target + QStringLiteral("later.txt"));
    // The folder itself (ending in "/") works as a save path just as a file in it does.
    EXPECT_TRUE(show.EmptyTargetFolder(target));
    EXPECT_FALSE(exists(QStringLiteral("later.txt")));
    // The stored Yes answer means no second box was shown.
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
}

// Saving with the media beside the show itself (or making a web page there) keeps the show's file.
TEST_F(EmptyTargetFolder, TheShowsOwnFileInTheFolderStays) {
    // The show's own file lies in the target folder, so a save there must not remove it.
    show.FileName = target + QStringLiteral("Trip.sho");
    lvtest::writeFile(show.FileName, "the show");
    lvtest::messages().Expect(kQuestion, mrYes);
    // A web page save path (index.html) empties the folder in the same way.
    EXPECT_TRUE(show.EmptyTargetFolder(target + QStringLiteral("index.html")));
    EXPECT_EQ(lvtest::readFile(show.FileName), "the show");
    EXPECT_FALSE(exists(QStringLiteral("u.txt")));
}

TEST_F(EmptyTargetFolder, NoLeavesEverythingAndIsNeverAskedAgain) {
    // A snapshot including hidden entries, compared after both calls to prove nothing moved.
    const QStringList before = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    lvtest::messages().Expect(kQuestion, mrNo);
    EXPECT_TRUE(show.EmptyTargetFolder(target));
    EXPECT_EQ(show.EmptyTargetAnswer, TEmptyTargetAnswer::No);
    // A second call with another file name still reads the stored No and shows no box.
    EXPECT_TRUE(show.EmptyTargetFolder(target + QStringLiteral("again.bld")));
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(lvtest::readFile(target + QStringLiteral("a.jpg")), "stale copy");
}

// mrCancel stands for a closed box; it is stored as No, and nothing is removed.
TEST_F(EmptyTargetFolder, AClosedQuestionCountsAsNo) {
    lvtest::messages().Expect(kQuestion, mrCancel);
    EXPECT_TRUE(show.EmptyTargetFolder(target));
    EXPECT_EQ(show.EmptyTargetAnswer, TEmptyTargetAnswer::No);
    EXPECT_TRUE(exists(QStringLiteral("u.txt")));
}

// A folder holding only a dot file counts as empty, since hidden entries are not emptied anyway. A
// folder that does not exist asks nothing and returns true, and the answer stays Ask.
TEST_F(EmptyTargetFolder, AnEmptyFolderAsksNothing) {
    const QString empty = root.path() + QStringLiteral("/empty/");
    QDir().mkpath(empty);
    lvtest::writeFile(empty + QStringLiteral(".only-a-dot-file"));
    EXPECT_TRUE(show.EmptyTargetFolder(empty));
    EXPECT_TRUE(show.EmptyTargetFolder(root.path() + QStringLiteral("/missing/show.bld")));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    EXPECT_EQ(show.EmptyTargetAnswer, TEmptyTargetAnswer::Ask);
}

// The home folder is refused: the call returns false, one "Prohibited Directory" box is shown, and
// no question is asked.
TEST_F(EmptyTargetFolder, AProhibitedFolderIsRefusedWithoutAQuestion) {
    lvtest::writeFile(QDir::homePath() + QStringLiteral("/notes.txt"));
    EXPECT_FALSE(show.EmptyTargetFolder(QDir::homePath() + QStringLiteral("/show.bld")));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown().first().Caption, QStringLiteral("Prohibited Directory"));
    EXPECT_TRUE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/notes.txt")));
}

} // namespace
