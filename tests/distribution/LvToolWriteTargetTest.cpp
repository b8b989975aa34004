// Every lvtool command that writes refuses a target it must not write before it writes anything:
// one of its inputs or a file of the show it reads, a folder, a named pipe, a device. It exits
// 1 with the reason on stderr, and the target and everything around it stay as they were.
//
// The fixture: a show with a PNG picture, a BMP picture, an AVI clip and a sound track, a Video
// CD video, a compilation of the show and a folder to burn; and for each kind of file written,
// a named pipe, an empty folder and a link to /dev/null under its name. The commands run in one
// lvtool process (lvtool batch). A command that replaced a link with a file of its own would show
// in the listing; the device behind it is never written to, nor replaced.

#include "discvideo/VideoEncoder.h"
#include "model/Compilation.h"
#include "platform/App_Common.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include "LvToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace {

using lvtest::ToolRun;

// One line per entry below folder: its path, its kind and what it holds (a file's digest, a
// link's target), so that any write, replacement or new file shows.
QStringList listing(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString line = QDir(folder).relativeFilePath(path) + QLatin1Char(' ');
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        if (S_ISLNK(st.st_mode))
            line += QStringLiteral("link to ") + info.symLinkTarget();
        else if (S_ISFIFO(st.st_mode))
            line += QStringLiteral("named pipe");
        else if (S_ISDIR(st.st_mode))
            line += QStringLiteral("folder");
        else
            line += QString::fromLatin1(
                QCryptographicHash::hash(lvtest::readFile(path), QCryptographicHash::Sha1).toHex());
        lines << line;
    }
    lines.sort();
    return lines;
}

class LvToolWriteTarget : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(path("pic.png")));
        ASSERT_TRUE(picture.save(path("movie.bmp")));
        writeVideo(path("clip.avi"), true);
        writeVideo(path("video.mpg"), false);
        lvtest::writeWav(path("snd.wav"), std::vector<std::int16_t>(8820, 0), 2, 44100);
        const std::vector<ToolRun> made = lvtest::runLvToolEach({
            {"show", "add", path("show.sho"), path("pic.png"), path("movie.bmp"), path("clip.avi")},
            {"show", "set", path("show.sho"), "slides.0.soundA.FileName=" + path("snd.wav"),
             "slides.0.soundA.Play_Sound=true"},
        });
        for (const ToolRun& run : made)
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        TCompilation compilation;
        compilation.Items.append(TCompilationItem{path("show.sho"), true});
        ASSERT_TRUE(WriteCompilationFile(path("comp.ssc"), compilation));
        lvtest::writeFile(path("disc/a.txt"), "on the disc");
        for (const char* extension : {"zip", "exe", "scr", "mpg", "wav", "iso", "png", "sho"}) {
            const QString name = QLatin1String(extension);
            ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo." + name)).constData(), 0600), 0);
            ASSERT_TRUE(QDir().mkdir(path("dir." + name)));
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path("dev." + name)));
        }
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    // A few frames of a Video CD video, or of an AVI clip.
    static void writeVideo(const QString& file, bool avi) {
        TVideoFormat format = DiscVideoFormat(0, TVideoStandard::Pal);
        if (avi)
            ApplyAviFormat(format);
        QString error;
        auto encoder = TVideoEncoder::Open(format, file, QString(), 1, error);
        QImage frame(format.FrameSize, QImage::Format_RGB32);
        frame.fill(Qt::darkYellow);
        ASSERT_TRUE(encoder && encoder->WriteFrame(frame, 5, error) && encoder->Finish(error))
            << error.toStdString();
    }

    QTemporaryDir root;
};

TEST_F(LvToolWriteTarget, EveryWriterRefusesAnInputAFolderANamedPipeOrADeviceAndWritesNothing) {
    struct Command {
        const char* name;
        std::function<QStringList(const LvToolWriteTarget& t, const QString& target)> line;
        const char* extension; // of the bad targets fifo.X, dir.X and dev.X; none without one
        std::vector<std::pair<QString, QString>> inputs; // an input as the target, and the reason
    };
    const QString ofTheShow = QStringLiteral("is a file of the show and cannot be written over");
    const QString madeFrom = QStringLiteral("is one of the files it is made from and cannot be written over");
    const QString ofTheDisc =
        QStringLiteral("is a video of the disc or its thumbnail and cannot be written over");
    const QString discInput =
        QStringLiteral("is one of the files the disc is made from and cannot be written");
    const auto exportAs = [](const char* kind) {
        return [kind](const LvToolWriteTarget& t, const QString& x) {
            return QStringList{"export", t.path("show.sho"), x, "--kind", kind};
        };
    };
    const std::vector<Command> commands{
        {"export zip", exportAs("zip"), "zip", {{"pic.png", ofTheShow}, {"show.sho", ofTheShow}}},
        {"export sfx", exportAs("sfx"), "exe", {{"snd.wav", ofTheShow}}},
        {"export span", exportAs("span"), "zip", {{"clip.avi", ofTheShow}}},
        {"export exe", exportAs("exe"), "exe", {{"pic.png", ofTheShow}}},
        {"export scr", exportAs("scr"), "scr", {{"show.sho", ofTheShow}}},
        {"video",
         [](auto& t, auto& x) {
             return QStringList{"video", t.path("show.sho"), x, "--mode", "1", "--format", "mpeg"};
         },
         "mpg",
         // movie.mpg's thumbnail would take the place of movie.bmp, a picture of the show.
         {{"movie.mpg", QStringLiteral("movie.bmp ") + ofTheShow}}},
        {"video avi",
         [](auto& t, auto& x) {
             return QStringList{"video", t.path("show.sho"), x, "--mode", "7", "--format", "avi"};
         },
         nullptr,
         {{"clip.avi", ofTheShow}}},
        {"video-sound",
         [](auto& t, auto& x) {
             return QStringList{"video-sound", t.path("show.sho"), x};
         },
         "wav",
         {{"snd.wav", ofTheShow}}},
        {"videodisc vcd",
         [](auto& t, auto& x) {
             return QStringList{"videodisc", t.path("video.mpg"), "--kind", "vcd", "--out", x};
         },
         "iso",
         {{"video.mpg", ofTheDisc}}},
        {"videodisc svcd",
         [](auto& t, auto& x) {
             return QStringList{"videodisc", t.path("video.mpg"), "--kind", "svcd", "--out", x};
         },
         "iso",
         {{"video.mpg", ofTheDisc}}},
        {"videodisc dvd",
         [](auto& t, auto& x) {
             return QStringList{"videodisc", t.path("video.mpg"), "--kind", "dvd", "--out", x};
         },
         "iso",
         {{"video.mpg", ofTheDisc}}},
        {"burn",
         [](auto& t, auto& x) {
             return QStringList{"burn", t.path("disc"), "--drive", "stdio:" + x};
         },
         "iso",
         {{"disc/a.txt", QStringLiteral("lies in the folder being burned")}}},
        {"compilation burn",
         [](auto& t, auto& x) {
             return QStringList{"compilation", "burn", t.path("comp.ssc"), "--drive", "stdio:" + x};
         },
         "iso",
         {{"pic.png", discInput}, {"comp.ssc", discInput}, {"show.sho", discInput}}},
        {"render",
         [](auto& t, auto& x) {
             return QStringList{"render", t.path("show.sho"), "0", x};
         },
         "png",
         {{"pic.png", ofTheShow}}},
        {"picture load",
         [](auto& t, auto& x) {
             return QStringList{"picture", "load", t.path("pic.png"), "--out", x};
         },
         "png",
         {{"pic.png", madeFrom}}},
        {"picture thumb",
         [](auto& t, auto& x) {
             return QStringList{"picture", "thumb", t.path("pic.png"), "32", x};
         },
         "png",
         {{"pic.png", madeFrom}}},
        {"show resave",
         [](auto& t, auto& x) {
             return QStringList{"show", "resave", t.path("show.sho"), x};
         },
         "sho",
         {{"pic.png", ofTheShow}}},
        {"show new",
         [](auto&, auto& x) {
             return QStringList{"show", "new", x};
         },
         "sho",
         {}},
    };
    // Commands that write into a folder: a file where the folder should be is refused.
    const std::vector<Command> folderCommands{
        {"export folder",
         [](auto& t, auto& x) {
             return QStringList{"export", t.path("show.sho"), x, "--kind", "folder"};
         },
         nullptr,
         {}},
        {"export web",
         [](auto& t, auto& x) {
             return QStringList{"export", t.path("show.sho"), x, "--kind", "web", "--applet", "0"};
         },
         nullptr,
         {}},
        {"gather",
         [](auto& t, auto& x) {
             return QStringList{"gather", t.path("show.sho"), x};
         },
         nullptr,
         {}},
        {"compilation staging",
         [](auto& t, auto& x) {
             return QStringList{
                 "compilation", "burn", t.path("comp.ssc"), "--drive", "stdio:" + t.path("ok.iso"),
                 "--staging",   x};
         },
         nullptr,
         {}},
    };

    struct Case {
        QString what;
        QStringList line;
        QString reason;
    };
    std::vector<Case> cases;
    for (const Command& c : commands) {
        const auto add = [&](const QString& name, const QString& reason) {
            cases.push_back({QStringLiteral("%1 over %2").arg(QLatin1String(c.name), name),
                             c.line(*this, path(name)), reason});
        };
        if (c.extension) {
            const QString extension = QLatin1String(c.extension);
            add("fifo." + extension, QStringLiteral("It is a named pipe, not a regular file."));
            add("dir." + extension, QStringLiteral("It is a folder, not a regular file."));
            add("dev." + extension, QStringLiteral("It is a device, not a regular file."));
        }
        for (const auto& [input, reason] : c.inputs)
            add(input, reason);
    }
    for (const Command& c : folderCommands)
        for (const char* name : {"fifo.zip", "dev.zip", "pic.png"})
            cases.push_back({QStringLiteral("%1 into %2").arg(QLatin1String(c.name), QLatin1String(name)),
                             c.line(*this, path(QLatin1String(name))), QStringLiteral("folder")});

    const QStringList before = listing(root.path());
    const QString work = GetTempFolder();
    const QStringList workBefore = listing(work);
    std::vector<QStringList> lines;
    for (const Case& c : cases)
        lines.push_back(c.line);
    // A drive that is a device is a writer, not a file to refuse (there is none here: the burn
    // fails for want of it).
    lines.push_back({"burn", path("disc"), "--drive", "/dev/lumenvale-no-such-drive"});
    const std::vector<ToolRun> runs = lvtest::runLvToolEach(lines);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what.toStdString());
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(cases[i].reason.toUtf8()))
            << "expected \"" << cases[i].reason.toStdString() << "\" in: " << runs[i].err.toStdString();
    }
    const ToolRun& drive = runs.back();
    EXPECT_EQ(drive.exitCode, 1);
    EXPECT_FALSE(drive.err.contains("cannot be written")) << drive.err.toStdString();

    EXPECT_EQ(listing(root.path()).join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_EQ(listing(work).join('\n').toStdString(), workBefore.join('\n').toStdString());
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

} // namespace
