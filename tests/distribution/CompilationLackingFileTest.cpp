// A compilation disc that would lack a file of one of its shows is not burned: through lvtool
// compilation burn (exit 1, the file and the reason on stderr, "nothing was burned", no image)
// and through the burn dialog (it says so and burns nothing), for each way a file of a show can
// fail to be read.

#include "distribution/BurnCDForm.h"

#include "FakeDiscBurner.h"
#include "base/ProgramTitle.h"
#include "distribution/CDWrite.h"
#include "model/Compilation.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/Settings.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include "LvToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const TShowScreen kCompilationScreen{QSize(1024, 768), 96, 96};

// A picture file of one colour.
QString savePicture(const QString& path, QRgb colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// A show of the two pictures at the pinned screen's size, the first slide playing sound (when
// not empty) over texture (when not empty).
QString saveTwoPictureShow(const QString& path, const QString& first, const QString& second,
                           const QString& sound = QString(), const QString& texture = QString()) {
    TSlideShow show;
    show.CurrentSize = kCompilationScreen.Size;
    for (const QString& picture : {first, second}) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = picture;
        slide->Placement = {48, 64, 100, 100};
        TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
    TSlide& opening = *show.Slides().Slide(0);
    if (!sound.isEmpty()) {
        opening.TrackA.FileName = sound;
        opening.TrackA.Play_Sound = true;
    }
    if (!texture.isEmpty()) {
        opening.Background.Texture = texture;
        opening.Background.Use_Texture = true;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(WriteShowFile(show, path, false, kCompilationScreen).Ok());
    return path;
}

// One way a file of a show cannot be read: the file the disc would lack once damage has run.
struct TUnreadable {
    const char* Name;
    std::function<QString(const QString& folder)> Damage;
    bool NeedsUnprivilegedUser = false;
};

std::vector<TUnreadable> unreadableFiles() {
    return {
        {"a missing picture",
         [](const QString& folder) {
             const QString picture = folder + QStringLiteral("/beach.png");
             QFile::remove(picture);
             return picture;
         }},
        {"a picture that is a folder",
         [](const QString& folder) {
             const QString picture = folder + QStringLiteral("/beach.png");
             QFile::remove(picture);
             QDir().mkpath(picture);
             return picture;
         }},
        {"a picture that is a named pipe",
         [](const QString& folder) {
             const QString picture = folder + QStringLiteral("/beach.png");
             QFile::remove(picture);
             EXPECT_EQ(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
             return picture;
         }},
        {"a picture without permission to read it",
         [](const QString& folder) {
             const QString picture = folder + QStringLiteral("/beach.png");
             QFile::setPermissions(picture, QFileDevice::WriteOwner);
             return picture;
         },
         true},
        {"a sound that is a link to itself",
         [](const QString& folder) {
             const QString sound = folder + QStringLiteral("/waves.wav");
             QFile::remove(sound);
             EXPECT_TRUE(QFile::link(sound, sound));
             return sound;
         }},
        {"a missing texture",
         [](const QString& folder) {
             const QString texture = folder + QStringLiteral("/paper.bmp");
             QFile::remove(texture);
             return texture;
         }},
    };
}

// A show in folder whose first picture is beach.png, with the sound waves.wav and the texture
// paper.bmp, all readable until damaged.
QString showWithEveryKindOfFile(const QString& folder) {
    savePicture(folder + QStringLiteral("/beach.png"), qRgb(200, 40, 40));
    savePicture(folder + QStringLiteral("/dunes.png"), qRgb(40, 40, 200));
    savePicture(folder + QStringLiteral("/paper.bmp"), qRgb(230, 230, 200));
    lvtest::writeFile(folder + QStringLiteral("/waves.wav"), "sound");
    return saveTwoPictureShow(folder + QStringLiteral("/trip.sho"), folder + QStringLiteral("/beach.png"),
                              folder + QStringLiteral("/dunes.png"), folder + QStringLiteral("/waves.wav"),
                              folder + QStringLiteral("/paper.bmp"));
}

// Each case in its own folder, burned in one lvtool process; a second show of the compilation
// is whole, so the disc lacks exactly the one file.
TEST(CompilationLackingFile, LvToolBurnsNothingWhenAFileOfAShowCannotBeRead) {
    QTemporaryDir root;
    const QString party =
        saveTwoPictureShow(root.filePath(QStringLiteral("party/party.sho")),
                           savePicture(root.filePath(QStringLiteral("party/cake.png")), qRgb(240, 200, 0)),
                           savePicture(root.filePath(QStringLiteral("party/balloons.png")), qRgb(0, 200, 0)));
    std::vector<QStringList> burns;
    std::vector<QString> lacking, images;
    std::vector<const char*> names;
    for (const TUnreadable& c : unreadableFiles()) {
        if (c.NeedsUnprivilegedUser && ::geteuid() == 0)
            continue; // the superuser reads every file whatever its permissions
        const QString folder = root.filePath(QString::number(burns.size()));
        TCompilation compilation;
        compilation.Items = {{party, true}, {showWithEveryKindOfFile(folder), false}};
        const QString ssc = folder + QStringLiteral("/Holiday.ssc");
        ASSERT_TRUE(WriteCompilationFile(ssc, compilation));
        lacking.push_back(c.Damage(folder));
        images.push_back(folder + QStringLiteral("/holiday.iso"));
        names.push_back(c.Name);
        burns.push_back({QStringLiteral("compilation"), QStringLiteral("burn"), ssc,
                         QStringLiteral("--drive"), QStringLiteral("stdio:") + images.back()});
    }
    // The same compilation whole burns: the control.
    const QString whole = root.filePath(QStringLiteral("whole"));
    TCompilation compilation;
    compilation.Items = {{party, true}, {showWithEveryKindOfFile(whole), false}};
    ASSERT_TRUE(WriteCompilationFile(whole + QStringLiteral("/Holiday.ssc"), compilation));
    burns.push_back({QStringLiteral("compilation"), QStringLiteral("burn"),
                     whole + QStringLiteral("/Holiday.ssc"), QStringLiteral("--drive"),
                     QStringLiteral("stdio:") + whole + QStringLiteral("/holiday.iso")});

    const std::vector<lvtest::ToolRun> runs = lvtest::runLvToolEach(burns);
    for (std::size_t i = 0; i < lacking.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string err = runs[i].err.toStdString();
        EXPECT_EQ(runs[i].exitCode, 1) << err;
        EXPECT_TRUE(runs[i].err.contains(lacking[i].toUtf8())) << err;
        EXPECT_TRUE(runs[i].err.contains("nothing was burned")) << err;
        EXPECT_FALSE(QFileInfo::exists(images[i]));
    }
    EXPECT_EQ(runs.back().exitCode, 0) << runs.back().err.toStdString();
    EXPECT_TRUE(runs.back().err.isEmpty()) << runs.back().err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(whole + QStringLiteral("/holiday.iso")));
}

// The burn dialog, over a fake writer: a show with a missing picture is told (the file and why),
// the dialog says the disc was not burned and writes nothing; once the picture is back, the next
// burn gathers again and burns.
TEST(CompilationLackingFile, TheBurnDialogBurnsNothingWhenAFileOfAShowCannotBeRead) {
    lvtest::messages().Reset();
    QTemporaryDir root;
    const QString staging = root.filePath(QStringLiteral("LMVL_C/"));
    QDir().mkpath(staging);
    const QString folder = root.filePath(QStringLiteral("trip"));
    const QString show = showWithEveryKindOfFile(folder);
    const QString picture = folder + QStringLiteral("/beach.png");
    const QString kept = root.filePath(QStringLiteral("beach.png"));
    ASSERT_TRUE(QFile::rename(picture, kept));

    auto state = std::make_shared<TFakeDiscBurner::TState>();
    state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, false)};
    state->Disc.Status = TDiscStatus::Blank;
    TCDWrite writer{std::make_unique<TFakeDiscBurner>(state)};
    TSettings settings{root.filePath(QStringLiteral("user.ini")),
                       root.filePath(QStringLiteral("system.ini"))};
    auto form = std::make_unique<TBurnCDForm>(nullptr, writer, settings);
    form->StagingFolder = staging;
    form->ShowList = {show};
    form->SetDiscLabel(QStringLiteral("Holiday"));
    form->show();
    const auto ready = [&form] {
        return lvtest::waitFor([&form] { return !form->Gathering() && form->btnCancel->isEnabled(); }, 30000);
    };
    const auto writes = [&state] { return state->Calls.filter(QStringLiteral("StartWrite")); };

    lvtest::messages().Expect(kProgramTitle, mrOk); // load a blank disc
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(form->Gathered());
    // The gathering names the file and why; the dialog then says that nothing was burned.
    const auto shown = lvtest::messages().Shown();
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(
        shown[shown.size() - 2].Text.contains(picture + QStringLiteral(": No such file or directory")))
        << shown[shown.size() - 2].Text.toStdString();
    EXPECT_TRUE(form->btnOk->isEnabled());

    ASSERT_TRUE(QFile::rename(kept, picture));
    lvtest::messages().Expect(kProgramTitle, mrOk);
    lvtest::messages().Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(form->Gathered());
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("trip/beach.jpg")));
    form.reset();
    EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
}

} // namespace
