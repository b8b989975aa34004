// The writers' faults the write gate ends, each as a user met it: a split archive's first part over
// a show file named like it; a folder export stopped half-way that left the user's file replaced;
// a killed web export whose temporary pictures no later run removed; a signal at a writer's first
// file that ended it by the default action; a finished image or video renamed over the earlier
// one before its bytes were on the disc; the Video Center burning into image files it never named.
// (The other cases, a target that is a file of the show or of the program reached by any
// spelling, are rows of the writers' tables.)

#include "Leftovers.h"
#include "LvToolRun.h"
#include "TestSupport.h"
#include "WritersFixture.h"

#include "distribution/CDWrite.h"
#include "distribution/VideoCtrForm.h"
#include "platform/Settings.h"
#include "platform/WriteGate.h"
#include "support/PictureFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace {

using lvtest::ToolRun;

class WriterCases : public testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(sandbox.Make()) << sandbox.Error.toStdString(); }
    QString path(const QString& relative) const { return sandbox.Path(relative); }

    // A show of count photographs of width x height ("photos/p000.png", ...) after "a.png", a
    // small picture that is the show's first file.
    QString photoShow(const QString& name, int count, int width, int height) {
        QFile::copy(path("pic.png"), path("a.png"));
        QStringList add{"show", "add", path(name), path("a.png")};
        // One photograph under count names: each is a file of its own to the show.
        QDir().mkpath(path("photos"));
        const QString photo = path("photos/photo.png");
        if (!QFileInfo::exists(photo))
            fixtures::photoLike(width, height, 7).save(photo, "PNG", 100); // stored, not compressed: quick
        for (int i = 0; i < count; ++i) {
            const QString file = path(QStringLiteral("photos/p%1.png").arg(i, 3, 10, QLatin1Char('0')));
            QFile::copy(photo, file);
            add << file;
        }
        const ToolRun run = lvtest::runLvTool(add);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return path(name);
    }

    // The hidden files in folder whose names are the write gate's temporary names or the older
    // writers' (".NAME.PID-N.part").
    static QStringList hiddenLeftovers(const QString& folder) {
        return QDir(folder)
            .entryList(QDir::Files | QDir::Hidden | QDir::System)
            .filter(QRegularExpression(QStringLiteral("^\\.")));
    }

    lvtest::TWritersSandbox sandbox;
};

} // namespace

// A show file named like the first part of a split archive ("arc.z01") is never written over by
// that part.
TEST_F(WriterCases, ASplitArchiveNeverWritesAPartOverAFileOfTheShow) {
    QDir().mkpath(path("s"));
    ASSERT_EQ(lvtest::runLvTool({"show", "resave", path("show.sho"), path("s/arc.z01")}).exitCode, 0);
    const QByteArray show = lvtest::readFile(path("s/arc.z01"));
    const ToolRun run = lvtest::runLvTool(
        {"export", path("s/arc.z01"), path("s/arc.zip"), "--kind", "span", "--leave-free", "1400000"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("arc.z01 is a file of the show and cannot be written over"))
        << run.err.toStdString();
    EXPECT_EQ(lvtest::readFile(path("s/arc.z01")), show);
    EXPECT_EQ(QDir(path("s")).entryList(QDir::Files | QDir::Hidden), QStringList{"arc.z01"});
}

// A folder export stopped while it copies the show's files leaves the folder as it was: a file of
// the user's that a copy was to replace keeps its bytes, and nothing the export wrote is left.
TEST_F(WriterCases, AFolderExportStoppedHalfWayLeavesTheFolderAsItWas) {
    const QString show = photoShow("big.sho", 24, 2400, 1800);
    const QString dest = path("dest");
    // The copy of a.png, the show's first file, would take its place.
    lvtest::writeFile(dest + QStringLiteral("/a.png"), "the user's own picture of that name");
    lvtest::writeFile(dest + QStringLiteral("/notes.txt"), "the user's notes");
    const QStringList before = lvtest::ListingOf(dest);
    QProcess tool;
    const lvtest::TLvToolProgram program(sandbox.LvTool());
    ASSERT_TRUE(lvtest::startLvToolUnderWay(
        tool, {"export", show, dest, "--kind", "folder", "--player"},
        [&] { return QDir(dest).entryList(QDir::Files | QDir::Hidden).size() >= 6; }))
        << tool.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), SIGTERM), 0);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 128 + SIGTERM) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(lvtest::ListingOf(dest).join('\n').toStdString(), before.join('\n').toStdString());
}

// A web export killed outright (SIGKILL) leaves its temporary pictures; the next export of the
// same page removes them, whatever process made them.
TEST_F(WriterCases, WhatAKilledWebExportLeftGoesWithTheNextExport) {
    const QString show = photoShow("web.sho", 10, 2400, 1800);
    const QString dest = path("web");
    QProcess tool;
    const lvtest::TLvToolProgram program(sandbox.LvTool());
    const QStringList line{"export", show, dest, "--kind", "web", "--applet", "0", "--size", "300"};
    ASSERT_TRUE(lvtest::startLvToolUnderWay(tool, line, [&] { return hiddenLeftovers(dest).size() >= 3; }))
        << tool.readAllStandardError().toStdString();
    const qint64 killed = tool.processId();
    ::kill(static_cast<pid_t>(killed), SIGKILL);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_FALSE(hiddenLeftovers(dest).isEmpty()) << "the kill came too late to leave anything";
    // What an older writer of the page left is taken away as well.
    lvtest::writeFile(dest + QStringLiteral("/.SLD0001.jpg.%1-0.part").arg(killed), "left");
    const ToolRun again = lvtest::runLvTool(line);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(hiddenLeftovers(dest).isEmpty()) << hiddenLeftovers(dest).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/SLD0010.jpg")));
}

// A disc image named through a chain of links (a.iso -> b.iso -> real.iso) is written into the file
// at the chain's end; the links stay links.
TEST_F(WriterCases, AnImageNamedThroughAChainOfLinksIsWrittenWhereTheChainEnds) {
    QDir().mkpath(path("images"));
    lvtest::writeFile(path("images/real.iso"), "an earlier image");
    ASSERT_TRUE(QFile::link(path("images/real.iso"), path("images/b.iso")));
    ASSERT_TRUE(QFile::link(QStringLiteral("b.iso"), path("images/a.iso")));
    const lvtest::TLvToolProgram program(sandbox.LvTool());
    const ToolRun run = lvtest::runLvTool({"burn", path("disc"), "--drive", "stdio:" + path("images/a.iso")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(path("images/a.iso")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("images/b.iso")).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(path("images/b.iso")), path("images/real.iso"));
    EXPECT_GT(QFileInfo(path("images/real.iso")).size(), 16 * 2048) << "the image is not in real.iso";
    EXPECT_EQ(QDir(path("images")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.iso", "b.iso", "real.iso"}));
}

// A signal that comes as a writer makes its first file (the compilation's staging folder) ends it
// with 128 + the signal's number and takes that file away again, never by the default action.
TEST_F(WriterCases, ASignalAtAWritersFirstFileEndsItAndLeavesNothing) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const QString staging = path(QStringLiteral("staging%1").arg(signal));
        QProcess tool;
        const lvtest::TLvToolProgram program(sandbox.LvTool());
        ASSERT_TRUE(lvtest::startLvToolUnderWay(tool,
                                                {"compilation", "burn", path("comp.ssc"), "--drive",
                                                 "stdio:" + path(QStringLiteral("c%1.iso").arg(signal)),
                                                 "--staging", staging},
                                                [&] { return QFileInfo::exists(staging); }))
            << tool.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), signal), 0);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << "ended by the signal's default action";
        EXPECT_EQ(tool.exitCode(), 128 + signal) << tool.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(staging));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("c%1.iso").arg(signal))));
    }
}

// A disc image whose folder takes no file (no write permission; for a user the permissions do not
// stop, /sys, which refuses new files to everyone) fails naming the folder and the system's
// reason, for each command that writes an image, and leaves nothing there.
TEST_F(WriterCases, AnImageFolderThatTakesNoFileIsNamedWithTheSystemsReason) {
    const QString folder = lvtest::folderRefusingNewFiles(path("locked"));
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder here refuses a new file";
    const std::vector<std::pair<const char*, QStringList>> commands{
        {"burn", {"burn", path("disc"), "--drive", "stdio:" + folder + "/b.iso"}},
        {"compilation burn",
         {"compilation", "burn", path("comp.ssc"), "--drive", "stdio:" + folder + "/c.iso"}},
        {"videodisc dvd", {"videodisc", path("dvd.mpg"), "--kind", "dvd", "--out", folder + "/d.iso"}},
    };
    std::vector<QStringList> lines;
    for (const auto& [name, line] : commands)
        lines.push_back(line);
    std::vector<ToolRun> runs;
    {
        const lvtest::TLvToolProgram program(sandbox.LvTool());
        runs = lvtest::runLvToolEach(lines);
    }
    const QString reason =
        QStringLiteral("The folder %1 cannot take the image: %2").arg(folder, qt_error_string(EACCES));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i].first);
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(reason.toUtf8())) << runs[i].err.toStdString();
    }
    // No image, no track, no temporary file of one.
    EXPECT_EQ(
        QDir(folder).entryList({QStringLiteral("*.iso*"), QStringLiteral("*.bin*"), QStringLiteral(".*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
    QFile::setPermissions(path("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// What strace saw a process do to files: descriptors opened, synced, and files renamed, in order.
struct TTraced {
    struct TEvent {
        enum { Open, Sync, Rename } Kind;
        QString Path;        // Open: the path opened; Rename: the new name
        QString From;        // Rename: the old name
        int Fd = -1;         // Open: the descriptor returned; Sync: the one synced
        bool Folder = false; // Open: O_DIRECTORY or O_TMPFILE (a file of no name in that folder)
        bool Unnamed = false;
    };
    std::vector<TEvent> Events;

    explicit TTraced(const QString& log) {
        static const QRegularExpression opened(
            QStringLiteral(R"re(open(?:at)?\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+)[^)]*\)\s+=\s+(\d+))re"));
        static const QRegularExpression synced(QStringLiteral(R"re(f(?:data)?sync\((\d+)\)\s+=\s+0)re"));
        static const QRegularExpression renamed(QStringLiteral(
            R"re(rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)"[^)]*\)\s+=\s+0)re"));
        // A call that another thread's call interrupted comes in two lines, "PID call(... <unfinished
        // ...>" and later "PID <... call resumed>) = RESULT": it is taken whole where it ended.
        QHash<QString, QString> unfinished;
        for (QString line : QString::fromUtf8(lvtest::readFile(log)).split('\n')) {
            const QString pid = line.section(QLatin1Char(' '), 0, 0);
            if (line.endsWith(QLatin1String(" <unfinished ...>"))) {
                unfinished.insert(pid, line.chopped(17));
                continue;
            }
            if (const qsizetype resumed = line.indexOf(QLatin1String(" resumed>")); resumed >= 0) {
                line = unfinished.take(pid) + line.mid(resumed + 9);
            }
            if (const auto m = opened.match(line); m.hasMatch())
                Events.push_back({TEvent::Open,
                                  m.captured(1),
                                  {},
                                  m.captured(3).toInt(),
                                  m.captured(2).contains("O_DIRECTORY"),
                                  m.captured(2).contains("O_TMPFILE")});
            else if (const auto m = synced.match(line); m.hasMatch())
                Events.push_back({TEvent::Sync, {}, {}, m.captured(1).toInt(), false, false});
            else if (const auto m = renamed.match(line); m.hasMatch())
                Events.push_back({TEvent::Rename, m.captured(2), m.captured(1), -1, false, false});
        }
    }

    // The file the descriptor named at event i (the latest open of it before).
    const TEvent* openedAt(std::size_t i, int fd) const {
        for (std::size_t k = i; k-- > 0;)
            if (Events[k].Kind == TEvent::Open && Events[k].Fd == fd)
                return &Events[k];
        return nullptr;
    }

    // Whether target was renamed into place after the file renamed was synced (opened by its
    // temporary name, or as a file of no name in target's folder), and its folder synced after.
    bool SyncedAroundRename(const QString& target) const {
        const QString folder = QFileInfo(target).absolutePath();
        for (std::size_t r = 0; r < Events.size(); ++r) {
            if (Events[r].Kind != TEvent::Rename || Events[r].Path != target)
                continue;
            bool fileSynced = false;
            for (std::size_t s = 0; s < r && !fileSynced; ++s)
                if (Events[s].Kind == TEvent::Sync)
                    if (const TEvent* o = openedAt(s, Events[s].Fd))
                        fileSynced = o->Path == Events[r].From || (o->Unnamed && o->Path == folder);
            bool folderSynced = false;
            for (std::size_t s = r + 1; s < Events.size() && !folderSynced; ++s)
                if (Events[s].Kind == TEvent::Sync)
                    if (const TEvent* o = openedAt(s, Events[s].Fd))
                        folderSynced = o->Folder && !o->Unnamed && o->Path == folder;
            return fileSynced && folderSynced;
        }
        return false;
    }
};

} // namespace

// A finished disc image or video is on the disc before it takes the earlier one's name (synced,
// renamed, the folder synced), so a power cut never leaves the name over bytes that never reached
// the disc: seen with strace, the system calls as the program makes them.
TEST_F(WriterCases, AFinishedImageOrVideoIsOnTheDiscBeforeItTakesItsName) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    const QString image = path("out/b.iso");
    const QString video = path("out/v.mpg");
    QDir().mkpath(path("out"));
    // An earlier image and video, which the new ones replace.
    lvtest::writeFile(image, "the earlier image");
    lvtest::writeFile(video, "the earlier video");
    for (const auto& [what, line, target] :
         {std::tuple{"image", QStringList{"burn", path("disc"), "--drive", "stdio:" + image}, image},
          std::tuple{"video",
                     QStringList{"video", path("show.sho"), video, "--mode", "1", "--format", "mpeg"},
                     video}}) {
        SCOPED_TRACE(what);
        const QString log = path(QStringLiteral("strace-%1.log").arg(QLatin1String(what)));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
        tool.setProcessEnvironment(env);
        tool.start(strace, QStringList{"-f", "-qq", "-o", log, "-e",
                                       "trace=open,openat,fsync,fdatasync,rename,renameat,renameat2",
                                       sandbox.LvTool()} +
                               line);
        ASSERT_TRUE(tool.waitForFinished(120000));
        if (tool.exitCode() != 0 && tool.readAllStandardError().contains("ptrace"))
            GTEST_SKIP() << "strace may not trace processes here";
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        QStringList calls;
        for (const QString& traced : QString::fromUtf8(lvtest::readFile(log)).split('\n'))
            if (traced.contains("sync(") || traced.contains("rename") ||
                traced.contains(QFileInfo(target).path()))
                calls << traced;
        EXPECT_TRUE(TTraced(log).SyncedAroundRename(target)) << calls.join('\n').toStdString();
    }
}

// The Video Center names the files a burn writes into the disc image the settings name, before it
// burns, for the mode chosen: a Video CD's track and cue sheet, a DVD's image.
TEST_F(WriterCases, TheVideoCenterNamesTheFilesItsBurnWrites) {
    const QString documents = path("documents");
    QDir().mkpath(documents);
    TSettings().RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("Burn Drive"),
                               QStringLiteral("stdio:") + documents + QStringLiteral("/Summer.iso"));
    int count = 0;
    const TVideoOutputMode* modes = VideoOutputModes(count);
    TSettings settings(path("settings/user.ini"), path("settings/system.ini"));
    TVideoCtrServices services;
    services.Settings = settings;
    services.DocumentsFolder = documents;
    services.ScreenSize = QSize(1280, 1024);
    TVideoCtrForm form(nullptr, services);
    form.show();
    for (int i = 0; i < count; ++i) {
        if (modes[i].Mode != 1 && modes[i].Mode != 6)
            continue;
        form.cbOutputFormat->setCurrentIndex(i);
        form.cbOutputFormatChange();
        EXPECT_EQ(form.cbWriter->currentText(),
                  modes[i].Mode == 1
                      ? QStringLiteral("Video CD image %1/Summer.bin and Summer.cue").arg(documents)
                      : QStringLiteral("Disc image %1/Summer.iso").arg(documents))
            << modes[i].Text;
    }
    EXPECT_EQ(form.cbWriter->itemText(form.cbWriter->count() - 1), QStringLiteral("Disc image file\u2026"));
    TSettings().RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("Burn Drive"), QString());
}
