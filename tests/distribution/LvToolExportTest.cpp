// lvtool export, run as the outside checks run it: each kind written and checked with Info-ZIP's
// programs, refusals with exit 1, the reason on stderr and nothing at the target.

#include "ArchiveChecks.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace archive_checks;
using lvtest::ToolRun;
constexpr auto lvtool = lvtest::runLvTool;

// "My Trip.sho" with a picture in each of two folders, one of them large enough (noise) to need
// two diskettes, and a folder for the exports.
class LvToolExport : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        pictures << lvtest::writeFile(path("b/small.png"), QByteArray())
                 << lvtest::writeFile(path("a/Big.jpg"), noiseJpeg(1600, 1200, 1));
        // A real PNG: the show refuses what is not a picture.
        QImage png(30, 20, QImage::Format_RGB32);
        png.fill(Qt::green);
        ASSERT_TRUE(png.save(pictures[0]));
        show = path("shows/My Trip.sho");
        QDir().mkpath(path("shows"));
        QDir().mkpath(path("out"));
        const ToolRun add = lvtool(QStringList{"show", "add", show} + pictures);
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    }

    QString path(const QString& relative) const { return root.filePath(relative); }
    QStringList outNames() const {
        return QDir(path("out"))
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    ToolRun exportAs(const QString& target, const QStringList& options) const {
        return lvtool(QStringList{"export", show, target} + options);
    }

    QTemporaryDir root;
    QStringList pictures;
    QString show;
};

TEST_F(LvToolExport, WritesAZipArchive) {
    const QString archive = path("out/My Trip.zip");
    const ToolRun run = exportAs(archive, {"--kind", "zip"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(entryNames(archive), (QStringList{"My Trip.bld", "Big.jpg", "small.png"}));
    const TProgramRun test = runProgram("unzip", {"-t", archive});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
}

TEST_F(LvToolExport, WritesASelfExtractorThatUnpacksTheShow) {
    const QString program = path("out/My Trip.exe");
    const ToolRun run = exportAs(program, {"--kind", "sfx"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(outNames(), QStringList{"My Trip.exe"});
    const TProgramRun test = runProgram("unzip", {"-t", program});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
    EXPECT_FALSE(test.Output.contains("extra bytes")) << test.Output.toStdString();
    QDir().mkpath(path("x"));
    const TProgramRun unpack = runProgram(program, {}, path("x"));
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();
    EXPECT_EQ(lvtest::readFile(path("x/Big.jpg")), lvtest::readFile(pictures[1]));
    const ToolRun dump = lvtool({"show", "dump", path("x/My Trip.bld")});
    EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
}

TEST_F(LvToolExport, WritesASplitArchiveWhoseFirstPartKeepsRoomFree) {
    const QString archive = path("out/My Trip.zip");
    const ToolRun run = exportAs(archive, {"--kind", "span", "--leave-free", "700000"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList parts = outNames();
    ASSERT_GE(parts.size(), 2);
    EXPECT_EQ(parts.first(), "My Trip.z01");
    EXPECT_EQ(parts.last(), "My Trip.zip");
    EXPECT_LE(QFileInfo(path("out/My Trip.z01")).size(), 1457664 - 700000);
    const QString joined = path("joined.zip");
    const TProgramRun join = runProgram("zip", {"-s", "0", archive, "--out", joined});
    ASSERT_EQ(join.ExitCode, 0) << join.Output.toStdString();
    const TProgramRun test = runProgram("unzip", {"-t", joined});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
}

TEST_F(LvToolExport, GathersIntoAFolder) {
    const ToolRun run = exportAs(path("out/show"), {"--kind", "folder"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(path("out/show")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Big.jpg", "My Trip.bld", "small.png"}));
}

// The portable player lies beside lvtool: a folder export with it carries a working copy.
TEST_F(LvToolExport, GathersIntoAFolderWithThePortablePlayer) {
    const ToolRun run = exportAs(path("out/show"), {"--kind", "folder", "--player", "--autorun"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(path("out/show")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Big.jpg", "My Trip.bld", "autorun.inf", "lmvlpp", "small.png"}));
    const QString player = path("out/show/lmvlpp");
    EXPECT_TRUE(QFileInfo(player).isExecutable());
    EXPECT_EQ(lvtest::readFile(player), lvtest::readFile(QStringLiteral(LUMENVALE_BIN_DIR "/lmvlpp")));
}

TEST_F(LvToolExport, RefusalsExitOneWithTheReasonAndLeaveNothing) {
    lvtest::writeFile(path("out/plain"), "a file");
    QDir().mkpath(path("out/folder.zip"));
    struct Case {
        const char* name;
        QString target;
        QStringList options;
        const char* reason;
    };
    const Case cases[] = {
        {"folder export into a file", path("out/plain"), {"--kind", "folder"}, "is a file, not a folder"},
        {"archive over a folder", path("out/folder.zip"), {"--kind", "zip"}, "folder"},
        {"archive in a missing folder", path("out/none/p.zip"), {"--kind", "sfx"}, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = exportAs(c.target, c.options);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(outNames(), (QStringList{"folder.zip", "plain"}));
    }
    QFile::remove(pictures[1]);
    const ToolRun run = exportAs(path("out/p.zip"), {"--kind", "zip"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(pictures[1].toUtf8())) << run.err.toStdString();
    EXPECT_EQ(outNames(), (QStringList{"folder.zip", "plain"}));
}

// A picture whose name the generated program would refuse to unpack (a line break, another
// control character, a backslash) is refused when the program is made, with its name written
// out, and nothing is left: no program, no work folder.
TEST_F(LvToolExport, AFileNameTheProgramWouldRefuseIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{"new\nline.png", "new\\nline.png"}, Case{"bell\a.png", "bell\\x07.png"},
                          Case{"back\\slash.png", "back\\slash.png"}}) {
        SCOPED_TRACE(c.shown);
        const QString picture = path("c/") + QString::fromUtf8(c.name);
        QDir().mkpath(path("c"));
        ASSERT_TRUE(QFile::copy(pictures[0], picture));
        const QString odd = path("shows/odd.sho");
        QFile::remove(odd);
        const ToolRun add = lvtool({"show", "add", odd, picture});
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
        for (const char* kind : {"exe", "scr"}) {
            SCOPED_TRACE(kind);
            const ToolRun run = lvtool({"export", odd, path("out/odd"), "--kind", kind});
            EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.shown)) << run.err.toStdString();
            EXPECT_TRUE(outNames().isEmpty()) << outNames().join(' ').toStdString();
            const QStringList temp = QDir(GetTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            EXPECT_FALSE(temp.contains("odd") || temp.contains("odd.lock")) << temp.join(' ').toStdString();
        }
        QFile::remove(picture);
    }
}

// The names of the sections of an ELF file of 64 bits, little-endian, read from its section
// headers; empty when the file is no such file or its headers lie outside it.
QStringList elfSectionNames(const QString& file) {
    const QByteArray bytes = lvtest::readFile(file);
    const auto number = [&bytes](qsizetype at, int width) -> std::optional<std::uint64_t> {
        if (at < 0 || at + width > bytes.size())
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    if (!bytes.startsWith("\x7f"
                          "ELF\x02\x01"))
        return {};
    const auto headers = number(0x28, 8), size = number(0x3A, 2), count = number(0x3C, 2),
               names = number(0x3E, 2);
    if (!headers || !size || !count || !names || *size < 0x28 || *names >= *count ||
        *headers > static_cast<std::uint64_t>(bytes.size()))
        return {};
    const auto header = [&](std::uint64_t index) { return static_cast<qsizetype>(*headers + index * *size); };
    const auto table = number(header(*names) + 0x18, 8);
    if (!table || *table > static_cast<std::uint64_t>(bytes.size()))
        return {};
    QStringList sections;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto name = number(header(i), 4);
        if (!name || *table + *name >= static_cast<std::uint64_t>(bytes.size()))
            return {};
        sections << QString::fromLatin1(bytes.constData() + *table + *name);
    }
    return sections;
}

// What the export puts in generated programs and beside folder exports is the player without its
// debug information (kept beside the player in build/bin instead): a program of a small show
// stays small.
TEST(LvToolExportPlayers, GeneratedProgramsAndCopiedPlayersCarryNoDebugInformation) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QImage png(30, 20, QImage::Format_RGB32);
    png.fill(Qt::green);
    ASSERT_TRUE(png.save(root.filePath("small.png")));
    const QString show = root.filePath("Small.sho");
    const ToolRun add = lvtool({"show", "add", show, root.filePath("small.png")});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    for (const QStringList& options : {QStringList{"Small", "--kind", "exe"},
                                       {"Small.scr", "--kind", "scr"},
                                       {"folder", "--kind", "folder", "--player"}}) {
        const ToolRun run = lvtool(QStringList{"export", show, root.filePath(options[0])} + options.mid(1));
        ASSERT_EQ(run.exitCode, 0) << options.join(' ').toStdString() << ": " << run.err.toStdString();
    }
    for (const char* file : {"Small", "Small.scr", "folder/lmvlpp"}) {
        SCOPED_TRACE(file);
        const QStringList sections = elfSectionNames(root.filePath(file));
        ASSERT_TRUE(sections.contains(".text")) << "no program's section headers";
        for (const QString& section : sections)
            EXPECT_FALSE(section.startsWith(".debug") || section.startsWith(".zdebug"))
                << section.toStdString();
    }
#if !defined(__SANITIZE_ADDRESS__)
    // A player of about 1.5 MB of code, its tables and the show's few bytes (the debug
    // information alone was some 28 MB).
    EXPECT_LE(QFileInfo(root.filePath("Small")).size(), 8 * 1024 * 1024);
#endif
    for (const char* player : {"lmvlsa", "lmvlss", "lmvlpp"}) {
        SCOPED_TRACE(player);
        const QString program = QStringLiteral(LUMENVALE_BIN_DIR "/") + QLatin1String(player);
        EXPECT_TRUE(elfSectionNames(program).contains(".gnu_debuglink"));
        EXPECT_TRUE(QFileInfo(program + ".debug").isFile());
    }
}

TEST_F(LvToolExport, AWrongCommandLineExitsTwo) {
    for (const QStringList& options :
         {QStringList{}, QStringList{"--kind", "tar"}, QStringList{"--kind", "zip", "--autorun"},
          QStringList{"--kind", "folder", "--render"}, QStringList{"--kind", "zip", "--bogus"}}) {
        const ToolRun run = exportAs(path("out/x.zip"), options);
        EXPECT_EQ(run.exitCode, 2) << options.join(' ').toStdString();
    }
    EXPECT_TRUE(outNames().isEmpty());
}

// "Crop, Rotate, and Resample" turns each picture into a JPEG, which keeps no transparency: a
// picture with transparent parts is written as the slide shows it, over the slide's background
// (a blue one here), never over white.
TEST(LvToolExportRender, TransparentPicturesAreWrittenAsTheSlidesShowThem) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Silk: a light veil over everything; logo: transparent on the left, opaque red on the right.
    QImage silk(64, 48, QImage::Format_ARGB32);
    silk.fill(qRgba(250, 240, 230, 90));
    QImage logo(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            logo.setPixel(x, y, x < 20 ? qRgba(0, 0, 0, 0) : qRgb(255, 0, 0));
    const QString silkFile = root.filePath(QStringLiteral("Silk.png"));
    const QString logoFile = root.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(silk.save(silkFile) && logo.save(logoFile));
    const QString show = root.filePath(QStringLiteral("a.sho"));
    ToolRun run = lvtool({"show", "add", show, silkFile, logoFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = lvtool(
        {"show", "set", show, "slides.0.background.Color=16711680", "slides.1.background.Color=16711680"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString archive = root.filePath(QStringLiteral("a.zip"));
    run = lvtool({"export", show, archive, "--kind", "zip", "--render"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString unpacked = root.filePath(QStringLiteral("unpacked"));
    ASSERT_EQ(runProgram("unzip", {"-q", archive, "-d", unpacked}).ExitCode, 0);

    const struct {
        const char* jpeg;
        QSize size;
        QList<QPoint> samples; // away from edges, where JPEG blurs
    } pictures[] = {
        {"Silk.jpg", QSize(64, 48), {QPoint(8, 8), QPoint(32, 24), QPoint(56, 40)}},
        {"logo.jpg", QSize(40, 30), {QPoint(6, 15), QPoint(34, 15)}},
    };
    for (int i = 0; i < 2; ++i) {
        const auto& p = pictures[i];
        SCOPED_TRACE(p.jpeg);
        const QImage written(QDir(unpacked).filePath(QLatin1String(p.jpeg)));
        ASSERT_EQ(written.size(), p.size);
        const QString slideFile = root.filePath(QStringLiteral("slide%1.png").arg(i));
        run = lvtool({"render", show, QString::number(i), slideFile});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Centred on the pinned 1024 x 768 screen.
        const QImage shown = QImage(slideFile).copy(
            QRect(QPoint((1024 - p.size.width()) / 2, (768 - p.size.height()) / 2), p.size));
        for (const QPoint& at : p.samples) {
            const QRgb a = written.pixel(at), b = shown.pixel(at);
            EXPECT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))}),
                      8)
                << "at (" << at.x() << ", " << at.y() << "): written " << std::hex << a << ", shown " << b;
        }
    }
}

// The show's own file as the target: refused like its pictures, and the show stays.
TEST_F(LvToolExport, TheShowFileItselfIsRefusedAsTheTarget) {
    const QByteArray bytes = lvtest::readFile(show);
    for (const char* kind : {"zip", "sfx", "span"}) {
        SCOPED_TRACE(kind);
        const ToolRun run = exportAs(show, {"--kind", kind});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("is a file of the show")) << run.err.toStdString();
        EXPECT_EQ(lvtest::readFile(show), bytes);
    }
    EXPECT_EQ(QDir(path("shows")).entryList(QDir::Files | QDir::Hidden), QStringList{"My Trip.sho"});
}

// A picture emptied after it was added: re-rendered, its slide would lose its picture in the
// exported show. The export is refused naming the file, as for a missing picture.
TEST_F(LvToolExport, AnEmptyPictureIsRefusedAlsoWhenPicturesAreReRendered) {
    QFile picture(pictures[1]);
    ASSERT_TRUE(picture.resize(0));
    for (const QStringList& options : {QStringList{"--kind", "zip", "--render"}, QStringList{"--kind", "zip"},
                                       QStringList{"--kind", "folder"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const bool folder = options.contains("folder");
        const ToolRun run = exportAs(path(folder ? "out/show" : "out/p.zip"), options);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(pictures[1].toUtf8() + ": it is empty")) << run.err.toStdString();
        EXPECT_TRUE(outNames().isEmpty()) << outNames().join(',').toStdString();
    }
}

// A folder to gather into that cannot be made is told with the system's reason, not as a
// folder that "does not exist". A read-only file system needs one of its own: the superuser
// mounts one; elsewhere a read-only folder stands in.
TEST_F(LvToolExport, AFolderThatCannotBeMadeIsToldWithTheReason) {
    lvtest::writeFile(path("out/plain"), "a file");
    struct Case {
        const char* name;
        QString parent;
        const char* reason;
    };
    std::vector<Case> cases{{"below a file", path("out/plain"), "Not a directory"}};
    const QString readOnly = path("readonly");
    QDir().mkpath(readOnly);
    bool mounted = false;
    if (geteuid() == 0) {
        mounted = ::mount("tmpfs", QFile::encodeName(readOnly).constData(), "tmpfs",
                          MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
        if (mounted)
            cases.push_back({"on a read-only file system", readOnly, "Read-only file system"});
    } else {
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        cases.push_back({"in a read-only folder", readOnly, "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.parent + QStringLiteral("/new/show");
        const ToolRun run = exportAs(target, {"--kind", "folder"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("cannot be made") && run.err.contains(c.reason))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("does not exist")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.parent + QStringLiteral("/new")));
    }
    if (mounted)
        ::umount2(QFile::encodeName(readOnly).constData(), MNT_DETACH);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(outNames(), QStringList{"plain"});
}

// A show of many slides, so that an export of it lasts long enough to be stopped half-way: its
// pictures are links to one JPEG (each a file of its own name, copied and archived alike).
class LvToolExportStopped : public testing::Test {
protected:
    static constexpr int kSlides = 1500;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        const QString picture = lvtest::writeFile(path("pictures/original.jpg"), noiseJpeg(400, 300, 3));
        TImageList thumbnails;
        TSlideShow slides(nullptr, &thumbnails);
        for (int i = 0; i < kSlides; ++i) {
            const QString name = path(QStringLiteral("pictures/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            ASSERT_EQ(::link(QFile::encodeName(picture).constData(), QFile::encodeName(name).constData()), 0);
            auto slide = std::make_unique<TSlide>(&slides);
            slide->FileName = name;
            slide->Placement = {300, 400, 0, 0};
            TSlide::AddToShow(std::move(slide), slides, i);
        }
        show = path("shows/Long Trip.sho");
        QDir().mkpath(path("shows"));
        QDir().mkpath(path("out"));
        ASSERT_TRUE(WriteShowFile(slides, show, false, TShowScreen::Current()).Ok());
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    // Starts the export and returns once it is under way: once started() says so, or after a
    // minute (the test then fails on what it finds).
    void start(QProcess& tool, const QString& target, const QString& kind,
               const std::function<bool(qint64 pid)>& started) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"),
                   {QStringLiteral("export"), show, target, QStringLiteral("--kind"), kind});
        ASSERT_TRUE(tool.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!started(tool.processId()) && !tool.waitForFinished(2) && waited.elapsed() < 60000) {
        }
        ASSERT_EQ(tool.state(), QProcess::Running)
            << "the export ended before it could be stopped: " << tool.readAllStandardError().toStdString();
    }

    // True while the process has a file open in folder that has no name yet (the archive being
    // written: "/folder/#1234 (deleted)").
    bool writesUnnamedFileIn(qint64 pid, const QString& folder) const {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd :
             QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t n =
                ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
            if (n > 0 && QFile::decodeName(QByteArray(target, n)).startsWith(folder + QLatin1Char('/')))
                return true;
        }
        return false;
    }

    QStringList namesIn(const QString& relative) const {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root;
    QString show;
};

TEST_F(LvToolExportStopped, ATerminationSignalEndsTheExportAndRemovesWhatItMade) {
    struct Case {
        const char* kind;
        QString target;
        int signalNumber;
    };
    const QString folder = path("out/Long Trip");
    const Case cases[] = {
        {"zip", path("out/Long Trip.zip"), SIGTERM},
        {"sfx", path("out/Long Trip.exe"), SIGINT},
        {"exe", path("out/Long Trip"), SIGTERM},
        {"folder", folder, SIGTERM},
        {"folder", folder, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + strsignal(c.signalNumber));
        QProcess tool;
        const bool toFolder = QLatin1String(c.kind) == QLatin1String("folder");
        // Under way: files gathered (under their temporary names until the export is complete),
        // or the archive being written.
        start(tool, c.target, QString::fromLatin1(c.kind), [&](qint64 pid) {
            return toFolder ? QDir(folder).entryList(QDir::Files | QDir::Hidden).size() > 2
                            : writesUnnamedFileIn(pid, path("out"));
        });
        ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), c.signalNumber), 0);
        ASSERT_TRUE(tool.waitForFinished(60000)) << "lvtool still runs";
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 128 + c.signalNumber);
        const QByteArray err = tool.readAllStandardError();
        EXPECT_TRUE(err.contains("stopped")) << err.toStdString();
        EXPECT_TRUE(namesIn("out").isEmpty()) << namesIn("out").join(',').toStdString();
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("Long Trip.sho")));
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("Long Trip")));
    }
}

// A picture emptied once the archive is under way, after the export checked the pictures, is
// not archived as an empty file: the export fails naming it, exits 1 and leaves nothing; the
// program too, whose archive takes the pictures from where they lie. (Every slide's picture is
// a link to the one emptied.)
TEST_F(LvToolExportStopped, APictureEmptiedWhileTheArchiveIsBuiltFailsTheExport) {
    const QByteArray picture = lvtest::readFile(path("pictures/original.jpg"));
    for (const auto& [kind, target] : {std::pair{"zip", QStringLiteral("out/Long Trip.zip")},
                                       std::pair{"exe", QStringLiteral("out/Long Trip")}}) {
        SCOPED_TRACE(kind);
        QProcess tool;
        start(tool, path(target), QString::fromLatin1(kind),
              [&](qint64 pid) { return writesUnnamedFileIn(pid, path("out")); });
        ASSERT_TRUE(QFile::resize(path("pictures/original.jpg"), 0));
        ASSERT_TRUE(tool.waitForFinished(60000)) << "lvtool still runs";
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 1);
        const QByteArray err = tool.readAllStandardError();
        EXPECT_TRUE(err.contains("changed while the archive was built") && err.contains("/pictures/"))
            << err.toStdString();
        EXPECT_TRUE(namesIn("out").isEmpty()) << namesIn("out").join(',').toStdString();
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("Long Trip.sho")));
        EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("Long Trip")));
        // Every link still names the one picture: writing it anew mends them all.
        QFile original(path("pictures/original.jpg"));
        ASSERT_TRUE(original.open(QIODevice::WriteOnly) && original.write(picture) == picture.size());
    }
}

// Killed outright, the archive being written has no name in the folder yet: nothing stays.
TEST_F(LvToolExportStopped, AKilledArchiveExportLeavesNoFileBesideTheTarget) {
    QProcess tool;
    start(tool, path("out/Long Trip.zip"), QStringLiteral("zip"),
          [&](qint64 pid) { return writesUnnamedFileIn(pid, path("out")); });
    ASSERT_EQ(::kill(static_cast<pid_t>(tool.processId()), SIGKILL), 0);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_TRUE(namesIn("out").isEmpty()) << namesIn("out").join(',').toStdString();
}

} // namespace
