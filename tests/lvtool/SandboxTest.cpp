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
#include "distribution/ExportForm.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/Settings.h"
#include "platform/WriteGate.h"
#include "widgets/DialogService.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <unistd.h>

namespace {

// What a writer declared, read back from the log.
struct TDeclared {
    QSet<QString> Writes;
    QStringList Folders; // written into, or work folders of the job's own
    std::vector<std::pair<QString, QRegularExpression>> Families;

    explicit TDeclared(const QString& log) {
        for (const QString& line : QString::fromUtf8(lvtest::readFile(log)).split('\n', Qt::SkipEmptyParts)) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            const QString kind = line.left(space);
            const QString rest = line.mid(space + 1);
            if (kind == QLatin1String("write"))
                Writes.insert(rest);
            else if (kind == QLatin1String("into") || kind == QLatin1String("work"))
                Folders << rest;
            else if (kind == QLatin1String("matching")) {
                const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
                Families.emplace_back(rest.left(tab), QRegularExpression(rest.mid(tab + 1)));
            }
        }
    }

    bool Covers(const QString& path) const {
        if (Writes.contains(path))
            return true;
        for (const QString& folder : Folders)
            if (path == folder || path.startsWith(folder + QLatin1Char('/')))
                return true;
        // A file of a family, or the family's folder, which the job makes for it.
        const QFileInfo info(path);
        for (const auto& [folder, names] : Families)
            if (path == folder || (info.path() == folder && names.match(info.fileName()).hasMatch()))
                return true;
        return false;
    }
};

// The entries below root as "path line" pairs (ListingOf's lines keyed by path).
QHash<QString, QString> entries(const QString& root, const QStringList& leaveOut) {
    QHash<QString, QString> map;
    for (const QString& line : lvtest::ListingOf(root, leaveOut))
        map.insert(line.left(line.indexOf(QLatin1Char(' '))), line);
    return map;
}

class Sandboxed : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(sandbox.Make()) << sandbox.Error.toStdString();
        root = ResolveWritePath(sandbox.Path(".")).Resolved;
        // The writer's own home, settings and temporary folders, inside the sandbox.
        for (const char* name : {"home", "config", "data", "cache", "runtime", "tmp"})
            QDir().mkpath(sandbox.Path(QStringLiteral("env/") + name));
        QFile::setPermissions(sandbox.Path("env/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const auto& [name, folder] :
             {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
              std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"TMPDIR", "tmp"}}) {
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, QFile::encodeName(sandbox.Path(QStringLiteral("env/") + folder)));
        }
        QDir().mkpath(sandbox.Path("out"));
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            qputenv(name, value);
        qunsetenv("LUMENVALE_WRITE_LOG");
    }

    // Runs writer with its declarations logged and checks that everything it changed is declared
    // and that the private temporary folder is as it was. ok: whether the writer said it wrote.
    void expectOnlyDeclared(const std::string& what, const std::function<bool()>& writer) {
        SCOPED_TRACE(what);
        const QString log = sandbox.Path("env/declared.log");
        QFile::remove(log);
        // Settings are no files of a job's, and the log is the test's own.
        const QStringList leaveOut{"env/config", "env/cache", "env/runtime", "env/declared.log"};
        const QHash<QString, QString> before = entries(root, leaveOut);
        qputenv("LUMENVALE_WRITE_LOG", QFile::encodeName(log));
        const bool ok = writer();
        qunsetenv("LUMENVALE_WRITE_LOG");
        EXPECT_TRUE(ok) << "the writer failed: " << lvtest::messages().Shown().size() << " boxes";
        const QHash<QString, QString> after = entries(root, leaveOut);
        const TDeclared declared(log);
        EXPECT_FALSE(declared.Writes.isEmpty() && declared.Folders.isEmpty())
            << "the writer declared nothing";
        const QString privateFolder = QStringLiteral("env/tmp/lumenvale-%1").arg(::getuid());
        QStringList undeclared;
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (before.value(it.key()) != it.value() && it.key() != privateFolder &&
                !declared.Covers(root + "/" + it.key()))
                undeclared << it.value();
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!after.contains(it.key()) && !declared.Covers(root + "/" + it.key()))
                undeclared << QStringLiteral("%1 removed").arg(it.key());
        EXPECT_TRUE(undeclared.isEmpty()) << "made, changed or removed without being declared:\n"
                                          << undeclared.join('\n').toStdString();
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            EXPECT_FALSE(it.key().startsWith(privateFolder + "/"))
                << "left in the private folder: " << it.key().toStdString();
    }

    lvtest::TWritersSandbox sandbox;
    QString root;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

} // namespace

TEST_F(Sandboxed, EveryLvToolCommandMakesOnlyWhatItDeclared) {
    const QString show = sandbox.Path("show.sho");
    const auto out = [&](const char* name) { return sandbox.Path(QStringLiteral("out/") + name); };
    const std::vector<std::pair<std::string, QStringList>> commands{
        {"export zip", {"export", show, out("a.zip"), "--kind", "zip", "--render", "--fonts", "--player"}},
        {"export sfx", {"export", show, out("a.sfx"), "--kind", "sfx"}},
        // The player makes the archive large enough for two parts.
        {"export span",
         {"export", show, out("b.zip"), "--kind", "span", "--player", "--leave-free", "1390000"}},
        {"export exe", {"export", show, out("a.exe"), "--kind", "exe", "--render"}},
        {"export scr", {"export", show, out("a.scr"), "--kind", "scr"}},
        {"export folder",
         {"export", show, out("folder"), "--kind", "folder", "--player", "--autorun", "--fonts"}},
        {"export web", {"export", show, out("web"), "--kind", "web", "--applet", "1"}},
        {"gather", {"gather", show, out("gathered"), "--render", "--fonts"}},
        {"video", {"video", show, out("v.mpg"), "--mode", "1", "--format", "mpeg"}},
        {"video avi", {"video", show, out("v.avi"), "--mode", "7", "--format", "avi"}},
        {"video-sound", {"video-sound", show, out("v.wav")}},
        {"videodisc vcd", {"videodisc", sandbox.Path("video.mpg"), "--kind", "vcd", "--out", out("vcd.iso")}},
        {"videodisc dvd", {"videodisc", sandbox.Path("dvd.mpg"), "--kind", "dvd", "--out", out("dvd.iso")}},
        {"videodisc dvd kept",
         {"videodisc", sandbox.Path("dvd.mpg"), "--kind", "dvd", "--out", out("dvd2.iso"), "--keep",
          out("kept")}},
        {"burn", {"burn", sandbox.Path("disc"), "--drive", "stdio:" + out("b.iso")}},
        {"compilation burn",
         {"compilation", "burn", sandbox.Path("comp.ssc"), "--drive", "stdio:" + out("c.iso")}},
        {"compilation burn staged",
         {"compilation", "burn", sandbox.Path("comp.ssc"), "--drive", "stdio:" + out("c2.iso"), "--staging",
          out("staging")}},
        {"render", {"render", show, "0", out("r.png")}},
        {"play --picture", {"play", show, "--picture", "0", out("p.png")}},
        {"picture load", {"picture", "load", sandbox.Path("pic.png"), "--out", out("l.png")}},
        {"picture thumb", {"picture", "thumb", sandbox.Path("pic.png"), "32", out("t.png")}},
        {"show new", {"show", "new", out("n.sho")}},
        {"show resave", {"show", "resave", show, out("re.bld")}},
        {"show add", {"show", "add", out("added.sho"), sandbox.Path("pic.png")}},
        {"show set", {"show", "set", out("added.sho"), "slides.0.BorderWidth=3"}},
        {"fx",
         {"fx", "--row", "0", "--from", sandbox.Path("d/frame-0000.png"), "--to",
          sandbox.Path("d/frame-0001.png"), "--out", out("frames"), "--ms", "400"}},
    };
    const lvtest::TLvToolProgram program(sandbox.LvTool());
    for (const auto& [name, line] : commands)
        expectOnlyDeclared(name, [&] {
            const lvtest::ToolRun run = lvtest::runLvTool(line);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            return run.exitCode == 0;
        });
}

TEST_F(Sandboxed, EveryWindowThatWritesMakesOnlyWhatItDeclared) {
    lvtest::messages().Reset();
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    ASSERT_TRUE(show.LoadFromFile(sandbox.Path("show.sho")));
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
    expectOnlyDeclared("export dialog, zip", [&] {
        return exportWith(TExportForm::ecZipArchive, sandbox.Path("out/d.zip"),
                          [](TExportForm& f) { f.cbxDriver->setChecked(true); });
    });
    expectOnlyDeclared("export dialog, program", [&] {
        return exportWith(TExportForm::ecExecutable, sandbox.Path("out/d.exe"), [](TExportForm&) {});
    });
    expectOnlyDeclared("export dialog, folder", [&] {
        QDir().mkpath(sandbox.Path("out/dfolder"));
        return exportWith(TExportForm::ecGatherToFolder, sandbox.Path("out/dfolder/d.bld"),
                          [](TExportForm& f) {
                              f.cbxDriver->setChecked(true);
                              f.cbxAutoRun->setChecked(true);
                          });
    });
    expectOnlyDeclared("web page", [&] {
        QDir().mkpath(sandbox.Path("out/dweb"));
        TScriptedDialogService dialogs;
        const TDialogServiceScope scope(dialogs);
        dialogs.ExpectSaveFile(sandbox.Path("out/dweb/page.htm"));
        TAnfyForm form(nullptr, show, sandbox.Bin());
        form.BitBtn1Click();
        return QFileInfo::exists(sandbox.Path("out/dweb/page.htm"));
    });
    expectOnlyDeclared("JPEG quality", [&] {
        TSettings settings(sandbox.Path("env/config/user.ini"), sandbox.Path("env/config/system.ini"));
        TSlide slide;
        slide.FileName = sandbox.Path("beach.jpg");
        TJPEGCompressionForm form(nullptr, settings);
        form.SetSlides({&slide});
        form.show();
        form.TrackBar1->setValue(30);
        form.btnTry->click();
        form.btnAccept->click();
        lvtest::waitFor([&] { return !form.isVisible(); }, 60000);
        return QFileInfo::exists(sandbox.Path("beach(30).jpg"));
    });
}
