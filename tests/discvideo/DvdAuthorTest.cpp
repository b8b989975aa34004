// DVD authoring over spumux and dvdauthor: the button rectangles as the subpicture takes them,
// the buttons refused, a disc with a menu and one title per video as a player reads its tables,
// and what a missing, failing or stopped tool leaves behind (nothing). The videos are a few
// frames of NTSC DVD MPEG written by our encoder at test time; failing and slow tools are small
// scripts put in front of the real ones on PATH.

#include "discvideo/DvdAuthor.h"

#include "discvideo/VideoEncoder.h"
#include "platform/App_Common.h"
#include "support/DvdImage.h"
#include "support/ScopedToolPath.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr QSize kNtsc(720, 480);

// A few frames of NTSC DVD video showing picture; empty when it cannot be written.
QString writeDvdVideo(const QString& path, const QImage& picture, int frames) {
    QString error;
    auto encoder = TVideoEncoder::Open(DiscVideoFormat(2, TVideoStandard::Ntsc), path, QString(), 2, error);
    if (!encoder || !encoder->WriteFrame(picture, frames, error) || !encoder->Finish(error)) {
        ADD_FAILURE() << error.toStdString();
        return QString();
    }
    return path;
}

QImage solid(QColor colour) {
    QImage image(kNtsc, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Work folders the authoring left in the private temporary folder.
QStringList workFoldersLeft() {
    return QDir(GetTempFolder()).entryList({QStringLiteral("dvdauthor-*")}, QDir::Dirs);
}

TEST(DvdAuthorButtons, SubpictureRectsStartOnEvenLinesAndStayInTheFrame) {
    struct Case {
        const char* name;
        int top, left, right, bottom;
        QSize frame;
        QRect expected; // x0, y0 inclusive; x0 + width, y0 + height exclusive
    };
    const std::vector<Case> cases{
        {"NTSC first button", 44, 41, 356, 134, kNtsc, QRect(41, 44, 315, 90)},
        {"PAL first button: odd top widened up", 43, 41, 356, 133, QSize(720, 576), QRect(41, 42, 315, 92)},
        {"odd bottom widened down", 44, 41, 356, 135, kNtsc, QRect(41, 44, 315, 92)},
        {"cut to the frame", 400, 600, 800, 500, kNtsc, QRect(600, 400, 120, 80)},
        {"nothing left", 10, 50, 50, 20, kNtsc, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDvdAuthor::SubpictureRect(c.top, c.left, c.right, c.bottom, c.frame), c.expected);
    }
}

class DvdAuthoring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        videos_ = new QTemporaryDir;
        const QString folder = videos_->path() + QLatin1Char('/');
        // A name with every character that means something to a shell or to XML.
        one_ = writeDvdVideo(folder + QStringLiteral("one \"quoted\" & <tagged> |.mpg"), solid(Qt::darkGreen),
                             6);
        two_ = writeDvdVideo(folder + QStringLiteral("two.mpg"), solid(Qt::darkBlue), 6);
        QImage page = solid(Qt::white);
        QPainter(&page).fillRect(41, 44, 119, 89, Qt::red);
        menu_ = writeDvdVideo(folder + QStringLiteral("menu.mpg"), page, 3);
    }
    static void TearDownTestSuite() {
        delete videos_;
        videos_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(one_.isEmpty());
        ASSERT_FALSE(two_.isEmpty());
        ASSERT_FALSE(menu_.isEmpty());
        ASSERT_TRUE(out.isValid());
        author.OutputDir = out.path();
        author.MenuMPEGFile = menu_;
        author.FrameSize = kNtsc;
    }

    // The two buttons of the first row, playing the two videos.
    void addButtons() {
        ASSERT_TRUE(author.AddMenuButton(44, 41, 356, 134, 1, one_));
        ASSERT_TRUE(author.AddMenuButton(44, 360, 675, 134, 1, two_));
    }
    QString videoTs() const { return out.filePath(QStringLiteral("DVD/VIDEO_TS")); }

    static QTemporaryDir* videos_;
    static QString one_, two_, menu_;
    QTemporaryDir out;
    TDvdAuthor author;
};

QTemporaryDir* DvdAuthoring::videos_ = nullptr;
QString DvdAuthoring::one_, DvdAuthoring::two_, DvdAuthoring::menu_;

TEST_F(DvdAuthoring, RefusesButtonsItCannotPlace) {
    struct Case {
        const char* name;
        int top, left, right, bottom, flag;
        bool missingVideo;
    };
    const std::vector<Case> cases{
        {"not a play button", 44, 41, 356, 134, 0, false},
        {"no width", 44, 356, 356, 134, 1, false},
        {"upside down", 134, 41, 356, 44, 1, false},
        {"beyond the frame", 44, 41, 721, 134, 1, false},
        {"above the frame", -2, 41, 356, 134, 1, false},
        {"a video that is not there", 44, 41, 356, 134, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(author.AddMenuButton(c.top, c.left, c.right, c.bottom, c.flag,
                                          c.missingVideo ? one_ + QStringLiteral(".gone") : one_));
    }
    for (int i = 0; i < 36; ++i)
        EXPECT_TRUE(author.AddMenuButton(44, 41, 356, 134, 1, one_)) << "button " << i + 1;
    EXPECT_FALSE(author.AddMenuButton(44, 41, 356, 134, 1, one_)) << "a DVD menu holds 36 buttons";
}

TEST_F(DvdAuthoring, AuthorsAMenuWithItsButtonsAndOneTitlePerVideo) {
    addButtons();
    // Each step's positions, as they come.
    std::vector<std::pair<int, int>> steps;
    std::vector<std::vector<int>> positions;
    QObject::connect(&author, &TDvdAuthor::OnTotalProcessing, [&](int, int step, int count) {
        steps.emplace_back(step, count);
        positions.emplace_back();
    });
    QObject::connect(&author, &TDvdAuthor::OnProcessing, [&positions](int position) {
        ASSERT_FALSE(positions.empty()) << "a position before its step";
        positions.back().push_back(position);
    });

    ASSERT_TRUE(author.Build()) << author.ErrorText().toStdString();
    EXPECT_TRUE(author.ErrorText().isEmpty());
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    for (const std::vector<int>& step : positions) {
        ASSERT_FALSE(step.empty());
        EXPECT_TRUE(std::is_sorted(step.begin(), step.end()));
        EXPECT_EQ(step.back(), 100);
    }
    EXPECT_GT(positions.back().size(), 1u) << "dvdauthor's progress was not followed";

    const QStringList files = QDir(videoTs()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              (QStringList{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VIDEO_TS.VOB", "VTS_01_0.BUP", "VTS_01_0.IFO",
                           "VTS_01_1.VOB", "VTS_02_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB"}));
    // The title table: title 1 plays from VTS_01, title 2 from VTS_02, in the buttons' order.
    const std::vector<lvtest::DvdTitle> titles =
        lvtest::dvdTitles(lvtest::readFile(videoTs() + QStringLiteral("/VIDEO_TS.IFO")));
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].titleSet, 1);
    EXPECT_EQ(titles[1].titleSet, 2);
    // The menu carries the buttons' highlight as a subpicture stream.
    const QByteArray streams = lvtest::runProgram(QStringLiteral("ffprobe"),
                                                  {"-v", "error", "-show_entries", "stream=codec_name", "-of",
                                                   "csv=p=0", videoTs() + QStringLiteral("/VIDEO_TS.VOB")});
    EXPECT_TRUE(streams.contains("dvd_subtitle")) << streams.toStdString();
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("DVD/AUDIO_TS"))).isDir());
    EXPECT_TRUE(workFoldersLeft().isEmpty()) << workFoldersLeft().join(' ').toStdString();

    // The buttons were used up: another disc starts from none.
    QTemporaryDir next;
    author.OutputDir = next.path();
    EXPECT_FALSE(author.Build());
    EXPECT_EQ(author.ErrorText(), QStringLiteral("The DVD menu has no buttons."));
}

TEST_F(DvdAuthoring, AMissingOrFailingToolIsNamedAndNothingIsLeft) {
    struct Case {
        const char* name;
        std::vector<const char*> realTools;
        std::vector<std::pair<const char*, QByteArray>> scripts;
        bool damagedMenu;
        const char* error; // the start of ErrorText
    };
    // The failing dvdauthor starts a VIDEO_TS folder before it gives up, as the real one does.
    const QByteArray failingDvdauthor = "mkdir -p \"$2/VIDEO_TS\"\n"
                                        "echo x > \"$2/VIDEO_TS/VIDEO_TS.IFO\"\n"
                                        "echo 'ERR:  no space left for the menu' >&2\nexit 1";
    const std::vector<Case> cases{
        {"no spumux", {"dvdauthor"}, {}, false, "The program spumux was not found."},
        {"no dvdauthor", {"spumux"}, {}, false, "The program dvdauthor was not found."},
        {"dvdauthor fails",
         {"spumux"},
         {{"dvdauthor", failingDvdauthor}},
         false,
         "dvdauthor failed (exit status 1): ERR:  no space left for the menu"},
        // spumux passes what it cannot read through; dvdauthor finds no video in it.
        {"a menu that is no video", {"spumux", "dvdauthor"}, {}, true, "dvdauthor failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDvdAuthor fresh;
        fresh.OutputDir = out.path();
        fresh.FrameSize = kNtsc;
        const QString damaged = lvtest::writeFile(out.filePath(QStringLiteral("damaged.mpg")), "not a video");
        fresh.MenuMPEGFile = c.damagedMenu ? damaged : menu_;
        ASSERT_TRUE(fresh.AddMenuButton(44, 41, 356, 134, 1, one_));
        bool built = true;
        {
            lvtest::ScopedToolPath path;
            for (const char* tool : c.realTools)
                path.link(tool);
            for (const auto& [tool, body] : c.scripts)
                path.script(tool, body);
            built = fresh.Build();
        }
        EXPECT_FALSE(built);
        EXPECT_TRUE(fresh.ErrorText().startsWith(QLatin1String(c.error))) << fresh.ErrorText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(videoTs()));
        EXPECT_TRUE(workFoldersLeft().isEmpty()) << workFoldersLeft().join(' ').toStdString();
    }
}

TEST_F(DvdAuthoring, StopKillsTheRunningToolAndTheBuildFails) {
    addButtons();
    lvtest::ScopedToolPath path;
    path.link("spumux");
    path.script("dvdauthor", "mkdir -p \"$2/VIDEO_TS\"\nexec sleep 60");
    QObject::connect(&author, &TDvdAuthor::OnTotalProcessing, [this](int, int step, int) {
        if (step == 2)
            QTimer::singleShot(200, &author, &TDvdAuthor::Abort);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(author.Build());
    EXPECT_LT(clock.elapsed(), 30000) << "the tool was not stopped";
    EXPECT_EQ(author.ErrorText(), QStringLiteral("The DVD build was stopped."));
    EXPECT_FALSE(QFileInfo::exists(videoTs()));
    EXPECT_TRUE(workFoldersLeft().isEmpty());
}

TEST_F(DvdAuthoring, RefusesToBuildWithoutButtonsOrMenuOrOverAnotherDisc) {
    EXPECT_FALSE(author.Build());
    EXPECT_EQ(author.ErrorText(), QStringLiteral("The DVD menu has no buttons."));
    addButtons();
    author.MenuMPEGFile = menu_ + QStringLiteral(".gone");
    EXPECT_FALSE(author.Build());
    EXPECT_TRUE(author.ErrorText().startsWith(QLatin1String("The menu video ")))
        << author.ErrorText().toStdString();
    author.MenuMPEGFile = menu_;
    addButtons();
    const QString earlier = lvtest::writeFile(videoTs() + QStringLiteral("/VIDEO_TS.IFO"), "an earlier disc");
    EXPECT_FALSE(author.Build());
    EXPECT_TRUE(author.ErrorText().endsWith(QLatin1String("already holds files.")))
        << author.ErrorText().toStdString();
    EXPECT_EQ(lvtest::readFile(earlier), QByteArray("an earlier disc"));
}

} // namespace
