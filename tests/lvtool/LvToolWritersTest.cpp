// Every lvtool command that writes, against every kind of target no writer may write: one of its
// inputs or a file of the show (named as it is, through a hard link, a symbolic link, a chain of
// links or a "../" path), one of the program's own files (the self-extractor stub, the player, a
// help page, a link to one of them), a file in the folder being burned or a link into it, a named
// pipe, a folder, a link to /dev/null, /dev/null and /dev/full. Each is refused before anything is
// written: exit 1, the reason on stderr, and the sandbox, the devices and the private temporary
// folder as they were. The commands run in one lvtool process (lvtool batch), the copy in the
// sandbox's program folder, so that the program's own files are those beside it.
//
// The commands that write into a folder are refused a file, a pipe or a device where the folder
// should be, and a bad file among those they write there (a folder named autorun.inf, a pipe
// where the player goes, a link from a picture's name to the show's picture).

#include "LvToolRun.h"
#include "TestSupport.h"
#include "WritersFixture.h"

#include "platform/App_Common.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace {

using lvtest::TBadKind;
using lvtest::ToolRun;

// The words of each refusal, as the check before the writing words it ("… is a file of the show and
// cannot be written over.") and as a file refused at its opening does ("… It is a file of the
// show.").
const QString kOfTheShow = QStringLiteral("a file of the show");
const QString kMadeFrom = QStringLiteral("one of the files it is made from");
const QString kOfTheDisc = QStringLiteral("a video of the disc or its thumbnail");
const QString kDiscInput = QStringLiteral("one of the files the disc is made from");
const QString kBurned = QStringLiteral("lies in the folder being burned");

// The kinds of FileKinds() without those a command's own rules turn away before the gate (a file
// name that must end in an extension, a name the command derives others from).
std::vector<TBadKind> without(std::vector<TBadKind> kinds, std::initializer_list<TBadKind> left) {
    std::erase_if(kinds, [&](TBadKind k) { return std::find(left.begin(), left.end(), k) != left.end(); });
    return kinds;
}

struct TToolWriter {
    const char* name;
    QString extension; // of the file planted as the target
    QString input;     // the input the input kinds reach (relative to the sandbox)
    QString inputReason;
    std::function<QStringList(const lvtest::TWritersSandbox& s, const QString& target)> line;
    std::vector<TBadKind> kinds;
};

class LvToolWriters : public testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(sandbox.Make()) << sandbox.Error.toStdString(); }
    lvtest::TWritersSandbox sandbox;
};

} // namespace

TEST_F(LvToolWriters, EveryCommandThatWritesRefusesEveryKindOfBadTargetAndWritesNothing) {
    const auto exportAs = [](const char* kind) {
        return [kind](const lvtest::TWritersSandbox& s, const QString& x) {
            return QStringList{"export", s.Path("show.sho"), x, "--kind", kind};
        };
    };
    const std::vector<TBadKind> all = lvtest::FileKinds();
    // A video's name must end in its kind's extension; a Video CD's files take their names from
    // the image's.
    const std::vector<TBadKind> named =
        without(all, {TBadKind::DevNull, TBadKind::DevFull, TBadKind::Input, TBadKind::DotDot,
                      TBadKind::ProgramStub, TBadKind::ProgramPlayer, TBadKind::ProgramHelp});
    const std::vector<TBadKind> derived = {
        TBadKind::NamedPipe,    TBadKind::Folder,    TBadKind::LinkToDevNull, TBadKind::HardLink,
        TBadKind::SymbolicLink, TBadKind::LinkChain, TBadKind::ProgramStub,   TBadKind::LinkToProgram};
    std::vector<TBadKind> burned = all;
    burned.push_back(TBadKind::InBurnedFolder);
    burned.push_back(TBadKind::LinkIntoBurned);
    const auto videoCd = [](const char* kind) {
        // The planted file is the track; the image named is the track's name with ".iso".
        return [kind](const lvtest::TWritersSandbox& s, const QString& x) {
            const QFileInfo track(x);
            return QStringList{"videodisc", s.Path("video.mpg"),
                               "--kind",    kind,
                               "--out",     track.path() + "/" + track.completeBaseName() + ".iso"};
        };
    };
    const std::vector<TToolWriter> writers{
        {"export zip", "zip", "pic.png", kOfTheShow, exportAs("zip"), all},
        {"export sfx", "sfx", "pic.png", kOfTheShow, exportAs("sfx"), all},
        {"export span", "zip", "show.sho", kOfTheShow, exportAs("span"), all},
        {"export exe", "exe", "snd.wav", kOfTheShow, exportAs("exe"), all},
        {"export scr", "scr", "clip.avi", kOfTheShow, exportAs("scr"), all},
        {"video mpeg", "mpg", "pic.png", kOfTheShow,
         [](auto& s, auto& x) {
             return QStringList{"video", s.Path("show.sho"), x, "--mode", "1", "--format", "mpeg"};
         },
         named},
        {"video avi", "avi", "clip.avi", kOfTheShow,
         [](auto& s, auto& x) {
             return QStringList{"video", s.Path("show.sho"), x, "--mode", "7", "--format", "avi"};
         },
         without(all, {TBadKind::DevNull, TBadKind::DevFull, TBadKind::ProgramStub, TBadKind::ProgramPlayer,
                       TBadKind::ProgramHelp})},
        {"video-sound", "wav", "snd.wav", kOfTheShow,
         [](auto& s, auto& x) {
             return QStringList{"video-sound", s.Path("show.sho"), x};
         },
         all},
        {"videodisc vcd", "bin", "video.mpg", kOfTheDisc, videoCd("vcd"), derived},
        {"videodisc svcd", "bin", "video.mpg", kOfTheDisc, videoCd("svcd"), derived},
        {"videodisc dvd", "iso", "video.mpg", kOfTheDisc,
         [](auto& s, auto& x) {
             return QStringList{"videodisc", s.Path("video.mpg"), "--kind", "dvd", "--out", x};
         },
         all},
        {"burn", "iso", "disc/a.txt", kBurned,
         [](auto& s, auto& x) {
             return QStringList{"burn", s.Path("disc"), "--drive", "stdio:" + x};
         },
         burned},
        {"compilation burn", "iso", "pic.png", kDiscInput,
         [](auto& s, auto& x) {
             return QStringList{"compilation", "burn", s.Path("comp.ssc"), "--drive", "stdio:" + x};
         },
         all},
        {"render", "png", "pic.png", kOfTheShow,
         [](auto& s, auto& x) {
             return QStringList{"render", s.Path("show.sho"), "0", x};
         },
         all},
        {"play --picture", "png", "pic.png", kOfTheShow,
         [](auto& s, auto& x) {
             return QStringList{"play", s.Path("show.sho"), "--picture", "0", x};
         },
         all},
        {"picture load", "png", "pic.png", kMadeFrom,
         [](auto& s, auto& x) {
             return QStringList{"picture", "load", s.Path("pic.png"), "--out", x};
         },
         all},
        {"picture thumb", "png", "pic.png", kMadeFrom,
         [](auto& s, auto& x) {
             return QStringList{"picture", "thumb", s.Path("pic.png"), "32", x};
         },
         all},
        {"show resave", "sho", "pic.png", kOfTheShow,
         [](auto& s, auto& x) {
             return QStringList{"show", "resave", s.Path("show.sho"), x};
         },
         all},
        {"show new", "sho", QString(), QString(),
         [](auto&, auto& x) {
             return QStringList{"show", "new", x};
         },
         without(all, {TBadKind::Input, TBadKind::HardLink, TBadKind::SymbolicLink, TBadKind::LinkChain,
                       TBadKind::DotDot})},
    };

    struct Case {
        std::string what;
        QStringList line;
        QString reason;
    };
    std::vector<Case> cases;
    int n = 0;
    for (const TToolWriter& w : writers) {
        ++n;
        for (const TBadKind kind : w.kinds) {
            const QString target = sandbox.BadTarget(
                kind, w.extension, w.input.isEmpty() ? QString() : sandbox.Path(w.input), n);
            // The player is one of the files a compilation's disc is made from, and refused as that.
            const QString reason =
                QLatin1String(w.name) == QLatin1String("compilation burn") && kind == TBadKind::ProgramPlayer
                    ? kDiscInput
                    : lvtest::TWritersSandbox::Refusal(kind, w.inputReason);
            cases.push_back({std::string(w.name) + " over " + lvtest::BadKindName(kind),
                             w.line(sandbox, target), reason});
        }
    }
    // The video whose thumbnail would take the place of a picture of the show.
    cases.push_back(
        {"video mpeg over movie.mpg, whose thumbnail is movie.bmp",
         {"video", sandbox.Path("show.sho"), sandbox.Path("movie.mpg"), "--mode", "1", "--format", "mpeg"},
         QStringLiteral("movie.bmp is a file of the show and cannot be written over")});

    const QStringList before = sandbox.Listing();
    const QString work = GetTempFolder();
    const QStringList workBefore = lvtest::ListingOf(work);
    std::vector<QStringList> lines;
    for (const Case& c : cases)
        lines.push_back(c.line);
    std::vector<ToolRun> runs;
    {
        const lvtest::TLvToolProgram program(sandbox.LvTool());
        runs = lvtest::runLvToolEach(lines);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(cases[i].reason.toUtf8()))
            << "expected \"" << cases[i].reason.toStdString() << "\" in: " << runs[i].err.toStdString();
    }
    EXPECT_EQ(sandbox.Listing().join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_EQ(lvtest::ListingOf(work).join('\n').toStdString(), workBefore.join('\n').toStdString());
    for (const char* device : {"/dev/null", "/dev/full"}) {
        struct stat st {};
        ASSERT_EQ(::stat(device, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
}

// The commands that write into a folder: a file, a pipe or a device where the folder should be,
// and a bad file among the ones they write there, are refused before anything is written.
TEST_F(LvToolWriters, CommandsThatWriteIntoAFolderRefuseABadFolderOrABadFileInIt) {
    struct Case {
        const char* what;
        QStringList line;
        QString reason;
    };
    const QString show = sandbox.Path("show.sho");
    // Folders holding one bad file each among those the commands write there. Beside the folder
    // named autorun.inf, a file of the user's under the name of the show's picture, which the
    // export would have replaced before it met the folder.
    QDir().mkpath(sandbox.Path("withAutorun/autorun.inf"));
    lvtest::writeFile(sandbox.Path("withAutorun/pic.png"), "the user's own picture of that name");
    QDir().mkpath(sandbox.Path("withPipe"));
    ::mkfifo(QFile::encodeName(sandbox.Path("withPipe/lmvlpp")).constData(), 0600);
    QDir().mkpath(sandbox.Path("withLink"));
    QFile::link(sandbox.Path("pic.png"), sandbox.Path("withLink/show.bld"));
    QFile::link(sandbox.Path("pic.png"), sandbox.Path("withLink/SLD0000.jpg"));
    QFile::link(sandbox.Path("pic.png"), sandbox.Path("withLink/show.htm"));
    const QString fifo = sandbox.BadTarget(TBadKind::NamedPipe, "folder", QString(), 90);
    const QString device = sandbox.BadTarget(TBadKind::LinkToDevNull, "folder", QString(), 90);
    const auto intoEach = [&](const char* name, const std::function<QStringList(const QString&)>& line) {
        return std::vector<Case>{
            {name, line(sandbox.Path("pic.png")), QStringLiteral("is a file, not a folder")},
            {name, line(fifo), QStringLiteral("It is a named pipe, not a folder.")},
            {name, line(device), QStringLiteral("It is a device, not a folder.")},
        };
    };
    std::vector<Case> cases;
    for (const auto& [name, line] :
         std::vector<std::pair<const char*, std::function<QStringList(const QString&)>>>{
             {"export folder",
              [&](const QString& x) {
                  return QStringList{"export", show, x, "--kind", "folder"};
              }},
             {"export web",
              [&](const QString& x) {
                  return QStringList{"export", show, x, "--kind", "web", "--applet", "0"};
              }},
             {"gather",
              [&](const QString& x) {
                  return QStringList{"gather", show, x};
              }},
             {"fx",
              [&](const QString& x) {
                  return QStringList{"fx",
                                     "--row",
                                     "0",
                                     "--from",
                                     sandbox.Path("d/frame-0000.png"),
                                     "--to",
                                     sandbox.Path("d/frame-0001.png"),
                                     "--out",
                                     x};
              }},
         })
        for (const Case& c : intoEach(name, line))
            cases.push_back(c);
    for (const QString& staging : {sandbox.Path("pic.png"), fifo, device})
        cases.push_back({"compilation staging",
                         {"compilation", "burn", sandbox.Path("comp.ssc"), "--drive",
                          "stdio:" + sandbox.Path("ok.iso"), "--staging", staging},
                         QStringLiteral("is not a folder")});
    cases.push_back(
        {"export folder with a folder named autorun.inf",
         {"export", show, sandbox.Path("withAutorun"), "--kind", "folder", "--player", "--autorun"},
         QStringLiteral("It is a folder, not a regular file.")});
    cases.push_back({"export folder with a pipe where the player goes",
                     {"export", show, sandbox.Path("withPipe"), "--kind", "folder", "--player"},
                     QStringLiteral("It is a named pipe, not a regular file.")});
    cases.push_back({"export folder with the show's name linked to its picture",
                     {"export", show, sandbox.Path("withLink"), "--kind", "folder"},
                     kOfTheShow});
    cases.push_back({"gather with the show's name linked to its picture",
                     {"gather", show, sandbox.Path("withLink")},
                     kOfTheShow});
    cases.push_back({"export web with a picture's name linked to the show's picture",
                     {"export", show, sandbox.Path("withLink"), "--kind", "web", "--applet", "1"},
                     kOfTheShow});
    cases.push_back({"fx into the folder of its own frames",
                     {"fx", "--row", "0", "--from", sandbox.Path("d/frame-0000.png"), "--to",
                      sandbox.Path("d/frame-0001.png"), "--out", sandbox.Path("d")},
                     kMadeFrom});

    const QStringList before = sandbox.Listing();
    std::vector<QStringList> lines;
    for (const Case& c : cases)
        lines.push_back(c.line);
    std::vector<ToolRun> runs;
    {
        const lvtest::TLvToolProgram program(sandbox.LvTool());
        runs = lvtest::runLvToolEach(lines);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].what) + ": " + cases[i].line.join(' ').toStdString());
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(cases[i].reason.toUtf8()))
            << "expected \"" << cases[i].reason.toStdString() << "\" in: " << runs[i].err.toStdString();
    }
    EXPECT_EQ(sandbox.Listing().join('\n').toStdString(), before.join('\n').toStdString());
}
