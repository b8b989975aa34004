// Every window that writes, against every kind of target no writer may write (the same table as
// the lvtool commands': an input reached by its name, a hard link, a symbolic link, a chain of
// links or "../"; a file of the program; a file in the folder being burned; a named pipe, a
// folder, a device): the export dialog's archives, programs and folder export, the web page, the
// burn dialog's "Disc image file…", the compilation's burn of the image the settings name, the
// Video Center's writer and JPEG Quality's new pictures. Each is refused in a box naming the
// reason, before anything is written: the sandbox and the devices stay as they were.

#include "TestSupport.h"
#include "WritersFixture.h"

#include "designer/JPEGCompressionForm.h"
#include "distribution/AnfyForm.h"
#include "distribution/BurnCDForm.h"
#include "distribution/CDWrite.h"
#include "distribution/ExportForm.h"
#include "distribution/SlideShowCompilationForm.h"
#include "distribution/VideoCtrForm.h"
#include "distribution/VideoIni.h"
#include "model/Compilation.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/Settings.h"
#include "widgets/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using lvtest::TBadKind;

// The words of each refusal (see LvToolWritersTest.cpp).
const QString kOfTheShow = QStringLiteral("a file of the show");
const QString kOfTheDisc = QStringLiteral("a video of the disc or its thumbnail");
const QString kDiscInput = QStringLiteral("one of the files the disc is made from");

class WindowsWriters : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(sandbox.Make()) << sandbox.Error.toStdString();
        lvtest::messages().Reset();
        ASSERT_TRUE(show.LoadFromFile(sandbox.Path("show.sho")));
    }
    void TearDown() override { lvtest::messages().Reset(); }

    // The texts of the boxes shown since the last reset, one after the other.
    QString shown() const {
        QStringList texts;
        for (const auto& box : lvtest::messages().Shown())
            texts << box.Text;
        return texts.join(QStringLiteral(" | "));
    }

    // Runs one window against every kind: run(target) drives the window to write target; each run
    // must end in a box holding the kind's reason, and nothing may change.
    // playerReason: the reason the player is refused for, when it is an input of the window's too.
    void expectRefused(const char* window, const QString& extension, const QString& input,
                       const QString& inputReason, const std::vector<TBadKind>& kinds,
                       const std::function<void(const QString& target)>& run, int n,
                       const QString& playerReason = QString()) {
        for (const TBadKind kind : kinds) {
            const QString target = sandbox.BadTarget(kind, extension, input, n);
            SCOPED_TRACE(std::string(window) + " over " + lvtest::BadKindName(kind) + ": " +
                         target.toStdString());
            const QStringList before = sandbox.Listing();
            lvtest::messages().Reset();
            run(target);
            const QString reason = kind == TBadKind::ProgramPlayer && !playerReason.isEmpty()
                                       ? playerReason
                                       : lvtest::TWritersSandbox::Refusal(kind, inputReason);
            EXPECT_TRUE(shown().contains(reason))
                << "expected \"" << reason.toStdString() << "\" in: " << shown().toStdString();
            EXPECT_EQ(sandbox.Listing().join('\n').toStdString(), before.join('\n').toStdString());
        }
    }

    lvtest::TWritersSandbox sandbox;
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

} // namespace

TEST_F(WindowsWriters, TheExportDialogRefusesEveryKindOfBadTargetAndWritesNothing) {
    const std::vector<TBadKind> all = lvtest::FileKinds();
    struct Export {
        const char* name;
        int code;
        bool selfExtracting, spanned;
        const char* extension;
    };
    int n = 0;
    for (const Export& e : {Export{"zip", TExportForm::ecZipArchive, false, false, "zip"},
                            Export{"self-extracting", TExportForm::ecZipArchive, true, false, "sfx"},
                            Export{"split", TExportForm::ecZipArchive, false, true, "zip"},
                            Export{"program", TExportForm::ecExecutable, false, false, "exe"},
                            Export{"screen saver", TExportForm::ecScreenSaver, false, false, "scr"}}) {
        expectRefused(
            e.name, QLatin1String(e.extension), sandbox.Path("pic.png"), kOfTheShow, all,
            [&](const QString& target) {
                TScriptedDialogService dialogs;
                const TDialogServiceScope scope(dialogs);
                dialogs.ExpectSaveFile(target);
                TExportForm form(nullptr, show, sandbox.Bin());
                form.SelectCode(e.code);
                form.cbxSelfExtracting->setChecked(e.selfExtracting);
                form.cbxSpanned->setChecked(e.spanned);
                form.BitBtn1->click();
            },
            ++n);
    }
    // The folder export into a folder holding a bad file among those it writes there (and a file
    // of the user's under the name of the show's picture, which must keep its bytes).
    QDir().mkpath(sandbox.Path("destA/autorun.inf"));
    lvtest::writeFile(sandbox.Path("destA/pic.png"), "the user's own picture of that name");
    QDir().mkpath(sandbox.Path("destB"));
    QFile::link(sandbox.Path("pic.png"), sandbox.Path("destB/lmvlpp"));
    for (const auto& [dest, reason] :
         {std::pair{sandbox.Path("destA"), QStringLiteral("It is a folder, not a regular file.")},
          std::pair{sandbox.Path("destB"), kOfTheShow}}) {
        SCOPED_TRACE(dest.toStdString());
        const QStringList before = sandbox.Listing();
        lvtest::messages().Reset();
        TScriptedDialogService dialogs;
        const TDialogServiceScope scope(dialogs);
        dialogs.ExpectSaveFile(dest + QStringLiteral("/show.bld"));
        TExportForm form(nullptr, show, sandbox.Bin());
        form.SelectCode(TExportForm::ecGatherToFolder);
        form.cbxDriver->setChecked(true);
        form.cbxAutoRun->setChecked(true);
        form.BitBtn1->click();
        EXPECT_TRUE(shown().contains(reason)) << shown().toStdString();
        EXPECT_EQ(sandbox.Listing().join('\n').toStdString(), before.join('\n').toStdString());
    }
}

TEST_F(WindowsWriters, TheWebPageRefusesEveryKindOfBadTargetAndWritesNothing) {
    expectRefused(
        "web page", QStringLiteral("htm"), sandbox.Path("pic.png"), kOfTheShow, lvtest::FileKinds(),
        [&](const QString& target) {
            TScriptedDialogService dialogs;
            const TDialogServiceScope scope(dialogs);
            dialogs.ExpectSaveFile(target);
            TAnfyForm form(nullptr, show, sandbox.Bin());
            form.BitBtn1Click();
        },
        1);
}

// The burn dialog's "Disc image file…" and the compilation's burn of the image the settings name:
// neither writes a file the disc is made from, one in the folder it burns, a file of the program
// or anything but a regular file.
TEST_F(WindowsWriters, TheBurnDialogsRefuseEveryKindOfBadImageAndWriteNothing) {
    TCompilation compilation;
    QString error;
    ASSERT_TRUE(ReadCompilationFile(sandbox.Path("comp.ssc"), compilation, &error)) << error.toStdString();
    const QList<TKeptFiles> kept = CompilationDiscFiles(sandbox.Path("comp.ssc"), compilation,
                                                        sandbox.Bin() + QStringLiteral("/lmvlpp"));
    // The staging folder the compilation dialog hands over is the folder burned.
    const QString staging = sandbox.Path("disc/");
    std::vector<TBadKind> kinds = lvtest::FileKinds();
    kinds.push_back(TBadKind::InBurnedFolder);
    kinds.push_back(TBadKind::LinkIntoBurned);
    const QString settingsFile = sandbox.Path("settings/user.ini");
    expectRefused(
        "the burn dialog's image file", QStringLiteral("iso"), sandbox.Path("pic.png"), kDiscInput, kinds,
        [&](const QString& target) {
            TSettings settings(settingsFile, sandbox.Path("settings/system.ini"));
            TCDWrite writer(MakeLibDiscBurner, QStringLiteral("stdio:") + sandbox.Path("ok.iso"));
            writer.Kept = kept;
            TBurnCDForm form(nullptr, writer, settings);
            form.StagingFolder = staging;
            form.ShowList = {sandbox.Path("show.sho")};
            form.show();
            TScriptedDialogService dialogs;
            const TDialogServiceScope scope(dialogs);
            dialogs.ExpectSaveFile(target);
            form.cbWriterChange(form.cbWriter->count() - 1); // "Disc image file…"
            EXPECT_EQ(writer.DriveAddress(), QStringLiteral("stdio:") + sandbox.Path("ok.iso"));
        },
        1, kDiscInput);
    expectRefused(
        "the compilation's burn", QStringLiteral("iso"), sandbox.Path("show.sho"), kDiscInput, kinds,
        [&](const QString& target) {
            TSettings settings(settingsFile, sandbox.Path("settings/system.ini"));
            TCDWrite writer(MakeLibDiscBurner, QStringLiteral("stdio:") + target);
            writer.Kept = kept;
            TBurnCDForm form(nullptr, writer, settings);
            form.StagingFolder = staging;
            form.ShowList = {sandbox.Path("show.sho")};
            form.show();
            if (form.btnOk->isEnabled())
                form.btnOk->click();
            EXPECT_FALSE(form.Gathering());
        },
        2, kDiscInput);
}

// The Video Center names its writer and lets the user choose an image file, which must not be a
// video of the disc or its thumbnail, a file of the program or anything but a regular file.
TEST_F(WindowsWriters, TheVideoCentersWriterRefusesEveryKindOfBadImageAndWritesNothing) {
    const QString documents = sandbox.Path("documents");
    QDir().mkpath(documents + QStringLiteral("/My Slide Shows"));
    TVideoIniFile catalogue(documents + QStringLiteral("/My Slide Shows/videos.ini"));
    for (const char* section : {"Video DVD PAL MPEG", "Video VCD PAL MPEG"})
        catalogue.WriteString(
            QLatin1String(section), QStringLiteral("1"),
            CommaText({QStringLiteral("Y"), sandbox.Path("video.mpg"), sandbox.Path("show.sho")}));
    ASSERT_TRUE(catalogue.UpdateFile());
    int count = 0;
    const TVideoOutputMode* modes = VideoOutputModes(count);
    const auto indexOf = [&](int mode) {
        for (int i = 0; i < count; ++i)
            if (modes[i].Mode == mode)
                return i;
        return -1;
    };
    TSettings settings(sandbox.Path("settings/user.ini"), sandbox.Path("settings/system.ini"));
    const auto run = [&](int mode) {
        return [&, mode](const QString& target) {
            settings.RegWriteInteger(QStringLiteral("PROCESS"), QStringLiteral("VideoCtrOutput"),
                                     indexOf(mode));
            TVideoCtrServices services;
            services.Settings = settings;
            services.DocumentsFolder = documents;
            services.ScreenSize = QSize(1280, 1024);
            TVideoCtrForm form(nullptr, services);
            form.show();
            // A Video CD's image names its track and cue sheet: the image chosen is the track's name
            // with ".iso".
            const QFileInfo planted(target);
            const QString image =
                mode == 6 ? target
                          : planted.path() + "/" + planted.completeBaseName() + QStringLiteral(".iso");
            TScriptedDialogService dialogs;
            const TDialogServiceScope scope(dialogs);
            dialogs.ExpectSaveFile(image);
            form.cbWriterChange(form.cbWriter->count() - 1); // "Disc image file…"
        };
    };
    expectRefused("the Video Center's DVD image", QStringLiteral("iso"), sandbox.Path("video.mpg"),
                  kOfTheDisc, lvtest::FileKinds(), run(6), 1);
    expectRefused("the Video Center's Video CD image", QStringLiteral("bin"), sandbox.Path("video.mpg"),
                  kOfTheDisc,
                  {TBadKind::NamedPipe, TBadKind::Folder, TBadKind::HardLink, TBadKind::SymbolicLink,
                   TBadKind::LinkChain, TBadKind::ProgramStub, TBadKind::LinkToProgram},
                  run(1), 2);
}

// JPEG Quality writes each new picture beside its source under a name it makes ("beach(30).jpg"):
// whatever stands there that is no regular file, the source itself by another name, or a file of
// the program, is refused, and the source stays as it was.
TEST_F(WindowsWriters, JpegQualityRefusesEveryKindOfBadTargetAndWritesNothing) {
    const QString source = sandbox.Path("beach.jpg");
    const QString target = sandbox.Path("beach(30).jpg");
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"a named pipe", [&] { ::mkfifo(QFile::encodeName(target).constData(), 0600); },
         "It is a named pipe, not a regular file."},
        {"a folder", [&] { QDir().mkpath(target); }, "It is a folder, not a regular file."},
        {"a link to /dev/null", [&] { QFile::link(QStringLiteral("/dev/null"), target); },
         "It is a device, not a regular file."},
        {"a hard link to the source",
         [&] { ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()); },
         "It is the source picture of a slide."},
        {"a symbolic link to the source", [&] { QFile::link(source, target); },
         "It is the source picture of a slide."},
        {"a chain of links to the source",
         [&] {
             QFile::link(source, sandbox.Path("middle.jpg"));
             QFile::link(sandbox.Path("middle.jpg"), target);
         },
         "It is the source picture of a slide."},
        {"a link to a file of the program",
         [&] { QFile::link(sandbox.Bin() + QStringLiteral("/zipsfx.bin"), target); },
         "It is one of the program's own files."},
    };
    TSettings settings(sandbox.Path("settings/user.ini"), sandbox.Path("settings/system.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        const QStringList before = sandbox.Listing();
        lvtest::messages().Reset();
        TSlide slide;
        slide.FileName = source;
        TJPEGCompressionForm form(nullptr, settings);
        form.SetSlides({&slide});
        form.show();
        form.TrackBar1->setValue(30);
        form.btnTry->click();
        ASSERT_TRUE(form.btnAccept->isEnabled());
        form.btnAccept->click();
        ASSERT_TRUE(lvtest::waitFor([&] { return !form.isVisible(); }, 60000));
        EXPECT_TRUE(shown().contains(QLatin1String(c.reason))) << shown().toStdString();
        EXPECT_EQ(slide.FileName, source);
        EXPECT_EQ(sandbox.Listing().join('\n').toStdString(), before.join('\n').toStdString());
        // The next case plants its own.
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            QDir(target).removeRecursively();
        else
            QFile::remove(target);
        QFile::remove(sandbox.Path("middle.jpg"));
    }
}
