// Each writer run in a sandbox of its own (its home, settings and temporary folders inside it, the
// files it reads beside them) with its declarations logged (LUMENVALE_WRITE_LOG): every file and
// folder it created, changed or removed must be one it declared (a file it writes, a file of a
// family it writes, a file in a folder it writes into or in a work folder of its own), and the
// private temporary folder must be as it was once the writer has ended. A writer that makes or
// changes a file past the write gate fails the test, naming the file.

#include "LvToolRun.h"
#include "TestSupport.h"
#include "WritersFixture.h"

#include "designer/JPEGCompressionForm.h"
#include "distribution/AnfyForm.h"
#include "distribution/BurnCDForm.h"
#include "distribution/CDWrite.h"
#include "distribution/ExportForm.h"
#include "distribution/SlideShowCompilationForm.h"
#include "distribution/VideoCtrForm.h"
#include "model/Compilation.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/Settings.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"
#include "widgets/DialogService.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include <unistd.h>

namespace {

// What a writer declared, read back from the log.
struct TDeclared {
    // Paths from the log's "write" lines. Covers matches them only as whole paths, never as
    // prefixes.
    QSet<QString> Writes;
    QSet<QString> Made;  // folders the gate made
    QStringList Folders; // written into, or work folders of the job's own
    // Pairs of a folder and a name pattern from "matching" lines. A file belongs to a family only
    // if it lies directly in that folder and its file name matches the pattern.
    std::vector<std::pair<QString, QRegularExpression>> Families;

    // Each line is a kind, a space, then the rest; the split is at the first space, so a path with
    // spaces keeps them. Empty lines are skipped and lines of any other kind are ignored. A line
    // with no space gives -1, so both left and mid give the whole line and it matches no kind.
    explicit TDeclared(const QString& log) {
        for (const QString& line : QString::fromUtf8(lvtest::readFile(log)).split('\n', Qt::SkipEmptyParts)) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            const QString kind = line.left(space);
            const QString rest = line.mid(space + 1);
            if (kind == QLatin1String("write"))
                Writes.insert(rest);
            else if (kind == QLatin1String("made"))
                Made.insert(rest);
            else if (kind == QLatin1String("into") || kind == QLatin1String("work"))
                Folders << rest;
            else if (kind == QLatin1String("matching")) {
                // A "matching" line holds the folder, a tab, then the pattern. The pattern is
                // built from the text after the tab as it stands.
                const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
                Families.emplace_back(rest.left(tab), QRegularExpression(rest.mid(tab + 1)));
            }
        }
    }

    // Written and made paths must match exactly. A folder covers itself and anything under it:
    // "/r/out" covers "/r/out/x/y", but the added "/" keeps it from covering "/r/outer".
    bool Covers(const QString& path) const {
        if (Writes.contains(path) || Made.contains(path))
            return true;
        for (const QString& folder : Folders)
            if (path == folder || path.startsWith(folder + QLatin1Char('/')))
                return true;
        // A file of a family, or the family's folder, which the job makes for it.
        const QFileInfo info(path);
        // For a family, info.path() must equal the folder. So "/r/out/b.z01" is covered by the
        // folder "/r/out" with a matching pattern, but "/r/out/sub/b.z01" is not.
        for (const auto& [folder, names] : Families)
            if (path == folder || (info.path() == folder && names.match(info.fileName()).hasMatch()))
                return true;
        // Whatever none of the declarations reaches counts as undeclared.
        return false;
    }
};

// Gives each test a fresh sandbox. The home, settings and temporary variables point into it until
// TearDown puts back the values they had.
class Sandboxed : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(sandbox.Make()) << sandbox.Error.toStdString();
        // Covers compares root joined to each listed name with the declared paths as plain
        // strings. So root is taken in its resolved form, and both must spell the sandbox folder
        // the same way.
        root = ResolveWritePath(sandbox.Path(".")).Resolved;
        // The writer's own home, settings and temporary folders, inside the sandbox.
        for (const char* name : {"home", "config", "data", "cache", "runtime", "tmp"})
            QDir().mkpath(sandbox.Path(QStringLiteral("env/") + name));
        // The runtime folder is the owner's alone (0700), as the XDG base directory rules ask of
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(sandbox.Path("env/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Each variable's old value is saved before it is replaced, so TearDown can restore it.
        for (const auto& [name, folder] :
             {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
              std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"TMPDIR", "tmp"}}) {
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, QFile::encodeName(sandbox.Path(QStringLiteral("env/") + folder)));
        }
        // "out" is made here, before any listing, so its own creation is never counted as a
        // change.
        QDir().mkpath(sandbox.Path("out"));
    }
    // Clears the log variable as well, in case a failed assertion left expectOnlyDeclared before
    // it was unset.
    void TearDown() override {
        for (const auto& [name, value] : saved)
            qputenv(name, value);
        qunsetenv("LUMENVALE_WRITE_LOG");
    }

    // Runs writer with its declarations logged and checks that everything it changed is declared
    // and that the private temporary folder is as it was. ok: whether the writer said it wrote.
    void expectOnlyDeclared(const std::string& what, const std::function<bool()>& writer) {
        SCOPED_TRACE(what);
        // The log is removed first, so declarations left by an earlier writer in the same test are
        // not read as this writer's.
        const QString log = sandbox.Path("env/declared.log");
        QFile::remove(log);
        // Settings are no files of a job's, and the log is the test's own.
        const QStringList leaveOut{"env/config", "env/cache", "env/runtime", "env/declared.log"};
        // The listing maps each relative name to a value. An entry whose value differs afterwards
        // counts as changed.
        const QMap<QString, QString> before = lvtest::ListingEntries(root, leaveOut);
        // The variable is set only around the writer, so the test's own preparation is never
        // logged.
        qputenv("LUMENVALE_WRITE_LOG", QFile::encodeName(log));
        const bool ok = writer();
        qunsetenv("LUMENVALE_WRITE_LOG");
        // The message boxes the writer showed are gathered only to explain a failed writer.
        QStringList boxes;
        for (const TMessageRequest& box : lvtest::messages().Shown())
            boxes << box.Caption + QStringLiteral(": ") + box.Text;
        EXPECT_TRUE(ok) << "the writer failed; its boxes: "
                        << boxes.join(QStringLiteral(" | ")).toStdString();
        const QMap<QString, QString> after = lvtest::ListingEntries(root, leaveOut);
        const TDeclared declared(log);
        // Only written files and folders count here. A log holding nothing but "made" or
        // "matching" lines still fails.
        EXPECT_FALSE(declared.Writes.isEmpty() && declared.Folders.isEmpty())
            << "the writer declared nothing";
        // The private folder is named by the user id; for uid 1000 it is "env/tmp/lumenvale-1000".
        // The folder itself may appear or change, but the loop below fails on anything left inside
        // it.
        const QString privateFolder = QStringLiteral("env/tmp/lumenvale-%1").arg(::getuid());
        QStringList undeclared;
        // Entries that are new or changed, other than the private folder, must be covered by the
        // declarations.
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (before.value(it.key()) != it.value() && it.key() != privateFolder &&
                !declared.Covers(root + "/" + it.key()))
                undeclared << it.key() + QStringLiteral(" ") + it.value();
        // An entry that is gone must also lie within the declarations, as a declared file or
        // inside a declared folder or family.
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!after.contains(it.key()) && !declared.Covers(root + "/" + it.key()))
                undeclared << QStringLiteral("%1 removed").arg(it.key());
        EXPECT_TRUE(undeclared.isEmpty()) << "made, changed or removed without being declared:\n"
                                          << undeclared.join('\n').toStdString() << "\ndeclared:\n"
                                          << lvtest::readFile(log).toStdString();
        // Anything still inside the private folder fails the test, even when it is declared.
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            EXPECT_FALSE(it.key().startsWith(privateFolder + "/"))
                << "left in the private folder: " << it.key().toStdString();
    }

    // Remade by each test's SetUp.
    lvtest::TWritersSandbox sandbox;
    // Resolved path of the sandbox folder, without a trailing "/".
    QString root;
    // Variable names with the values they had before SetUp replaced them.
    std::vector<std::pair<const char*, QByteArray>> saved;
};

// The lvtool commands that write, in groups of a kind (each group a test of its own, so that they
// run side by side): each command line is made from the sandbox's paths.
struct TCommandGroup {
    // Also gives the test's name through the instantiation's name generator.
    const char* Name;
    // Builds the group's command lines, each paired with the name its trace shows. The lines run
    // in this order against one sandbox.
    std::function<std::vector<std::pair<std::string, QStringList>>(const lvtest::TWritersSandbox& s)> Lines;
};

// Names a file or folder under the sandbox's out folder; outIn(s, "a.zip") gives the sandbox path
// "out/a.zip".
QString outIn(const lvtest::TWritersSandbox& s, const char* name) {
    return s.Path(QStringLiteral("out/") + QLatin1String(name));
}

// Each group becomes a test of its own.
const TCommandGroup kCommandGroups[] = {
    {"Archives",
     [](const lvtest::TWritersSandbox& s) {
         const QString show = s.Path("show.sho");
         return std::vector<std::pair<std::string, QStringList>>{
             {"export zip",
              {"export", show, outIn(s, "a.zip"), "--kind", "zip", "--render", "--fonts", "--player"}},
             {"export sfx", {"export", show, outIn(s, "a.sfx"), "--kind", "sfx"}},
             // The player makes the archive large enough for two parts.
             {"export span",
              {"export", show, outIn(s, "b.zip"), "--kind", "span", "--player", "--leave-free", "1390000"}},
         };
     }},
    {"Programs",
     [](const lvtest::TWritersSandbox& s) {
         const QString show = s.Path("show.sho");
         return std::vector<std::pair<std::string, QStringList>>{
             {"export exe", {"export", show, outIn(s, "a.exe"), "--kind", "exe", "--render"}},
             {"export scr", {"export", show, outIn(s, "a.scr"), "--kind", "scr"}},
         };
     }},
    {"Folders",
     [](const lvtest::TWritersSandbox& s) {
         const QString show = s.Path("show.sho");
         return std::vector<std::pair<std::string, QStringList>>{
             {"export folder",
              {"export", show, outIn(s, "folder"), "--kind", "folder", "--player", "--autorun", "--fonts"}},
             {"export web", {"export", show, outIn(s, "web"), "--kind", "web", "--applet", "1"}},
             {"gather", {"gather", show, outIn(s, "gathered"), "--render", "--fonts"}},
         };
     }},
    {"Videos",
     [](const lvtest::TWritersSandbox& s) {
         const QString show = s.Path("show.sho");
         return std::vector<std::pair<std::string, QStringList>>{
             {"video", {"video", show, outIn(s, "v.mpg"), "--mode", "1", "--format", "mpeg"}},
             {"video avi", {"video", show, outIn(s, "v.avi"), "--mode", "7", "--format", "avi"}},
             {"video-sound", {"video-sound", show, outIn(s, "v.wav")}},
         };
     }},
    {"VideoDiscs",
     [](const lvtest::TWritersSandbox& s) {
         // The last line keeps the disc's work files in out/kept. That folder must therefore be
         // covered by what the command declares.
         return std::vector<std::pair<std::string, QStringList>>{
             {"videodisc vcd",
              {"videodisc", s.Path("video.mpg"), "--kind", "vcd", "--out", outIn(s, "vcd.iso")}},
             {"videodisc dvd",
              {"videodisc", s.Path("dvd.mpg"), "--kind", "dvd", "--out", outIn(s, "dvd.iso")}},
             {"videodisc dvd kept",
              {"videodisc", s.Path("dvd.mpg"), "--kind", "dvd", "--out", outIn(s, "dvd2.iso"), "--keep",
               outIn(s, "kept")}},
         };
     }},
    {"Burns",
     [](const lvtest::TWritersSandbox& s) {
         // A "stdio:" drive has the burn write its disc image to the named file.
         return std::vector<std::pair<std::string, QStringList>>{
             {"burn", {"burn", s.Path("disc"), "--drive", "stdio:" + outIn(s, "b.iso")}},
             {"compilation burn",
              {"compilation", "burn", s.Path("comp.ssc"), "--drive", "stdio:" + outIn(s, "c.iso")}},
             {"compilation burn staged",
              {"compilation", "burn", s.Path("comp.ssc"), "--drive", "stdio:" + outIn(s, "c2.iso"),
               "--staging", outIn(s, "staging")}},
         };
     }},
    {"PicturesAndShows",
     [](const lvtest::TWritersSandbox& s) {
         const QString show = s.Path("show.sho");
         // Order matters here: "show add" makes added.sho, "show set" changes it, and "play
         // --picture" reads it back.
         return std::vector<std::pair<std::string, QStringList>>{
             {"render", {"render", show, "0", outIn(s, "r.png")}},
             {"picture load", {"picture", "load", s.Path("pic.png"), "--out", outIn(s, "l.png")}},
             {"picture thumb", {"picture", "thumb", s.Path("pic.png"), "32", outIn(s, "t.png")}},
             {"show new", {"show", "new", outIn(s, "n.sho")}},
             {"show resave", {"show", "resave", show, outIn(s, "re.bld")}},
             {"show add", {"show", "add", outIn(s, "added.sho"), s.Path("pic.png")}},
             // A slide of a moment, so that the show plays quickly.
             {"show set",
              {"show", "set", outIn(s, "added.sho"), "slides.0.BorderWidth=3", "styleSheet.DurationTime=200",
               "slides.0.Additional_Time=200", "slides.0.transition.Milliseconds=100"}},
             {"play --picture", {"play", outIn(s, "added.sho"), "--picture", "0", outIn(s, "p.png")}},
             {"fx",
              {"fx", "--row", "0", "--from", s.Path("d/frame-0000.png"), "--to", s.Path("d/frame-0001.png"),
               "--out", outIn(s, "frames"), "--ms", "400"}},
         };
     }},
};

// Names the group in the test's listing.
void PrintTo(const TCommandGroup& group, std::ostream* out) {
    *out << group.Name;
}

// Runs Sandboxed once for each command group.
class SandboxedCommands : public Sandboxed, public testing::WithParamInterface<TCommandGroup> {};

} // namespace

// Each line of the group runs as its own writer with its own before and after listings. A line
// that exits with anything but 0 fails both here and as a failed writer.
TEST_P(SandboxedCommands, EachMakesOnlyWhatItDeclared) {
    // The program object lives for the whole loop, so every line of the group runs with it in
    // place.
    const lvtest::TLvToolProgram program(sandbox.LvTool());
    for (const auto& [name, line] : GetParam().Lines(sandbox))
        expectOnlyDeclared(name, [&] {
            const lvtest::ToolRun run = lvtest::runLvTool(line);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            return run.exitCode == 0;
        });
}

// Each test is named after its group's Name, such as
// "LvTool/SandboxedCommands.EachMakesOnlyWhatItDeclared/Archives".
INSTANTIATE_TEST_SUITE_P(LvTool, SandboxedCommands, testing::ValuesIn(kCommandGroups),
                         [](const testing::TestParamInfo<TCommandGroup>& info) {
                             return std::string(info.param.Name);
                         });

// ---- The windows that write ----

TEST_F(Sandboxed, TheExportDialogMakesOnlyWhatItDeclared) {
    // Earlier boxes are cleared, so a failure lists only those shown in this test.
    lvtest::messages().Reset();
    // The show is loaded once, before any listing, and each export below works from it.
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    ASSERT_TRUE(show.LoadFromFile(sandbox.Path("show.sho")));
    // The scripted dialog answers the form's save dialog with target. The form is given the export
    // code, set adjusts its boxes, then BitBtn1 starts the export. Success means only that the
    // target exists afterwards.
    const auto exportWith = [&](int code, const QString& target,
                                const std::function<void(TExportForm&)>& set) {
        TScriptedDialogService dialogs;
        const TDialogServiceScope scope(dialogs);
        dialogs.ExpectSaveFile(target);
        TExportForm form(nullptr, show, sandbox.Bin());
        form.SelectCode(code);
        set(form);
        form.BitBtn1->click();
        return QFileInfo::exists(target);
    };
    expectOnlyDeclared("zip", [&] {
        return exportWith(TExportForm::ecZipArchive, sandbox.Path("out/d.zip"),
                          [](TExportForm& f) { f.cbxDriver->setChecked(true); });
    });
    expectOnlyDeclared("self-extracting", [&] {
        return exportWith(TExportForm::ecZipArchive, sandbox.Path("out/d.sfx"),
                          [](TExportForm& f) { f.cbxSelfExtracting->setChecked(true); });
    });
    expectOnlyDeclared("split", [&] {
        return exportWith(TExportForm::ecZipArchive, sandbox.Path("out/s.zip"), [](TExportForm& f) {
            f.cbxSpanned->setChecked(true);
            f.cbxDriver->setChecked(true);
        });
    });
    expectOnlyDeclared("program", [&] {
        return exportWith(TExportForm::ecExecutable, sandbox.Path("out/d.exe"), [](TExportForm&) {});
    });
    expectOnlyDeclared("screen saver", [&] {
        return exportWith(TExportForm::ecScreenSaver, sandbox.Path("out/d.scr"), [](TExportForm&) {});
    });
    // The folder is made inside the writer, after the first listing. The test therefore passes
    // only if the export's declarations cover this new folder too.
    expectOnlyDeclared("folder", [&] {
        QDir().mkpath(sandbox.Path("out/dfolder"));
        return exportWith(TExportForm::ecGatherToFolder, sandbox.Path("out/dfolder/d.bld"),
                          [](TExportForm& f) {
                              f.cbxDriver->setChecked(true);
                              f.cbxAutoRun->setChecked(true);
                          });
    });
}

TEST_F(Sandboxed, TheWebPageMakesOnlyWhatItDeclared) {
    lvtest::messages().Reset();
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    ASSERT_TRUE(show.LoadFromFile(sandbox.Path("show.sho")));
    expectOnlyDeclared("web page", [&] {
        // As with the export folder, this folder appears after the first listing and must be
        // covered by what the page declares.
        QDir().mkpath(sandbox.Path("out/dweb"));
        TScriptedDialogService dialogs;
        const TDialogServiceScope scope(dialogs);
        dialogs.ExpectSaveFile(sandbox.Path("out/dweb/page.htm"));
        TAnfyForm form(nullptr, show, sandbox.Bin());
        form.BitBtn1Click();
        return QFileInfo::exists(sandbox.Path("out/dweb/page.htm"));
    });
}

// Tries quality 30 on the slide's picture and then accepts it. The kept copy is expected beside
// the original as "beach(30).jpg".
TEST_F(Sandboxed, JpegQualityMakesOnlyWhatItDeclared) {
    lvtest::messages().Reset();
    expectOnlyDeclared("JPEG quality", [&] {
        // The settings files lie under env/config, which the listing leaves out.
        TSettings settings(sandbox.Path("env/config/user.ini"), sandbox.Path("env/config/system.ini"));
        TSlide slide;
        slide.FileName = sandbox.Path("beach.jpg");
        TJPEGCompressionForm form(nullptr, settings);
        form.SetSlides({&slide});
        form.show();
        form.TrackBar1->setValue(30);
        form.btnTry->click();
        form.btnAccept->click();
        // Accepting finishes asynchronously; the test waits up to 60000 ms for the form to hide.
        lvtest::waitFor([&] { return !form.isVisible(); }, 60000);
        return QFileInfo::exists(sandbox.Path("beach(30).jpg"));
    });
}

// The compilation's burn as its dialog runs it: the staging folder taken and given the player,
// then the burn dialog gathers the shows there and burns a disc image.
TEST_F(Sandboxed, TheBurnDialogMakesOnlyWhatItDeclared) {
    // The compilation is read before any listing, so only the staging and burn steps are checked.
    lvtest::messages().Reset();
    TCompilation compilation;
    QString error;
    ASSERT_TRUE(ReadCompilationFile(sandbox.Path("comp.ssc"), compilation, &error)) << error.toStdString();
    const QString image = sandbox.Path("out/comp.iso");
    expectOnlyDeclared("compilation burn", [&] {
        TWorkFolder folder;
        // An empty staging path or a failed staging returns false before any burn is tried, and
        // expectOnlyDeclared reports that as a failed writer.
        const QString staging = TakeCompilationStaging(folder);
        if (staging.isEmpty() ||
            !StageCompilationFiles(staging, compilation, true, sandbox.Bin() + "/lmvlpp"))
            return false;
        TSettings settings(sandbox.Path("env/config/user.ini"), sandbox.Path("env/config/system.ini"));
        // The "stdio:" drive makes the burn write to out/comp.iso, the file whose size decides
        // success.
        TCDWrite writer(MakeLibDiscBurner, QStringLiteral("stdio:") + image);
        writer.Kept = CompilationDiscFiles(sandbox.Path("comp.ssc"), compilation, sandbox.Bin() + "/lmvlpp");
        TBurnCDForm form(nullptr, writer, settings);
        form.StagingFolder = staging;
        form.ShowList = {sandbox.Path("show.sho")};
        form.SetDiscLabel(QStringLiteral("Holiday"));
        form.show();
        // "Repeat?" is answered No, so the dialog burns one disc and stops.
        lvtest::messages().Expect(QStringLiteral("Repeat?"), mrNo);
        form.btnOk->click();
        // Waits up to 60000 ms until gathering has ended and Cancel is enabled again.
        lvtest::waitFor([&] { return !form.Gathering() && form.btnCancel->isEnabled(); }, 60000);
        return QFileInfo(image).size() > 0;
    });
}

// The Video Center makes a Video CD video of the show (and its thumbnail) and burns it into the
// disc image the settings name, a Video CD's track and cue sheet.
TEST_F(Sandboxed, TheVideoCenterMakesOnlyWhatItDeclared) {
    lvtest::messages().Reset();
    const QString documents = sandbox.Path("documents");
    // The copy placed in "My Slide Shows" is what the form lists as "trip".
    QDir().mkpath(documents + QStringLiteral("/My Slide Shows"));
    QFile::copy(sandbox.Path("show.sho"), documents + QStringLiteral("/My Slide Shows/trip.sho"));
    // The settings store the mode's index in the table, not its Mode value. If several entries
    // have Mode 1, the last one wins.
    int count = 0;
    const TVideoOutputMode* modes = VideoOutputModes(count);
    int vcd = -1;
    for (int i = 0; i < count; ++i)
        if (modes[i].Mode == 1)
            vcd = i;
    ASSERT_GE(vcd, 0);
    TSettings settings(sandbox.Path("env/config/user.ini"), sandbox.Path("env/config/system.ini"));
    settings.RegWriteInteger(QStringLiteral("PROCESS"), QStringLiteral("VideoCtrOutput"), vcd);
    // The burn's writer reads the drive from the user's settings.
    TSettings().RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("Burn Drive"),
                               QStringLiteral("stdio:") + sandbox.Path("out/trip.iso"));
    // The form gets the settings, the documents folder and a screen size through its services, all
    // set before it is built.
    TVideoCtrServices services;
    services.Settings = settings;
    services.DocumentsFolder = documents;
    services.ScreenSize = QSize(1280, 1024);
    TVideoCtrForm form(nullptr, services);
    form.show();
    form.edDiscLabel->setText(QStringLiteral("TRIP"));
    // Exactly one listed show must be named "trip"; checking it picks it for conversion.
    const QList<QListWidgetItem*> items = form.lbShowsToConvert->findItems("trip", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items.first()->setCheckState(Qt::Checked);
    // The Video CD videos are expected in this folder under the documents folder.
    const QString folder = documents + QStringLiteral("/My Slide Shows/Video VCD PAL/");
    // The form is built and set up before this call, so only what the video step makes is checked.
    expectOnlyDeclared("making a video", [&] {
        form.btnCreateVideos->click();
        return QFileInfo::exists(folder + QStringLiteral("trip.mpg"));
    });
    // The burn step starts from the video just made, which must now be listed as available.
    const QList<QListWidgetItem*> videos = form.lbAvailable->findItems("trip", Qt::MatchExactly);
    ASSERT_EQ(videos.size(), 1);
    videos.first()->setCheckState(Qt::Checked);
    ASSERT_TRUE(form.btnBurn->isEnabled());
    expectOnlyDeclared("burning a Video CD", [&] {
        // Two boxes are answered ahead of time: OK to the request for a CD, then No to burning
        // another.
        lvtest::messages().Expect(QStringLiteral("Insert a CD"), mrOk);
        lvtest::messages().Expect(QStringLiteral("Burn another?"), mrNo);
        form.btnBurn->click();
        // The Video CD's track and cue sheet are expected beside the image the settings name, as
        // trip.bin and trip.cue in out.
        return QFileInfo::exists(sandbox.Path("out/trip.bin")) &&
               QFileInfo::exists(sandbox.Path("out/trip.cue"));
    });
}
