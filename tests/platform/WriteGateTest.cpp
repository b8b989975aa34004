// The write gate: every path resolved through every link, targets refused before anything is
// written (inputs by path, hard link, link chain or "../"; the program's files; targets inside a
// burned folder; anything but a regular file), staged sets given their names together or not at
// all, what killed writers left removed by the next writer of the target, and the declarations'
// log. Writing over a file replaces only a regular file (or nothing).

#include "TestSupport.h"

#include "platform/WriteGate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A listening Unix socket bound at path; the descriptor stays open for the test's life.
bool makeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool link(const QString& target, const QString& name) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

bool hardLink(const QString& target, const QString& name) {
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

// One line per entry below folder: its path, its kind and what it holds, so that any write,
// replacement or new file shows.
QStringList listing(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const mode_t mode = modeOf(path);
        QString line = QDir(folder).relativeFilePath(path) + QLatin1Char(' ');
        if (S_ISLNK(mode))
            line += QStringLiteral("link to ") + QFile::symLinkTarget(path);
        else if (S_ISREG(mode))
            line += QString::fromLatin1(
                QCryptographicHash::hash(lvtest::readFile(path), QCryptographicHash::Sha1).toHex());
        else
            line += QString::number(mode & S_IFMT, 8);
        lines << line;
    }
    lines.sort();
    return lines;
}

// The pid of a process that has ended.
qint64 endedPid() {
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForFinished();
    return process.processId() > 0 ? process.processId() : 999999;
}

class WriteGate : public testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString path(const QString& relative) const { return root.filePath(relative); }
    QTemporaryDir root;
};

} // namespace

TEST_F(WriteGate, AWriteGoesWhereEveryLinkOfItsPathLeads) {
    const QString real = lvtest::writeFile(path("real/real.iso"), "image");
    ASSERT_TRUE(QDir().mkpath(path("other")));
    ASSERT_TRUE(link(path("real/real.iso"), path("real/b.iso")));
    ASSERT_TRUE(link(QStringLiteral("b.iso"), path("real/a.iso"))); // a chain, relative on the way
    ASSERT_TRUE(link(path("real"), path("linkdir")));
    ASSERT_TRUE(link(QStringLiteral("../real/missing.iso"), path("other/dangling.iso")));
    ASSERT_TRUE(link(path("loop1"), path("loop2")));
    ASSERT_TRUE(link(path("loop2"), path("loop1")));
    const struct {
        const char* name;
        QString given;
        QString resolved; // empty: the resolution fails with error
        int error;
    } cases[] = {
        {"a file", real, real, 0},
        {"a file not there yet", path("other/new.iso"), path("other/new.iso"), 0},
        {"a link", path("real/b.iso"), real, 0},
        {"a chain of links", path("real/a.iso"), real, 0},
        {"a linked folder", path("linkdir/img.iso"), path("real/img.iso"), 0},
        {"a linked folder and a chain", path("linkdir/a.iso"), real, 0},
        {"../ through a linked folder", path("linkdir/../real/a.iso"), real, 0},
        {"a link to nothing yet", path("other/dangling.iso"), path("real/missing.iso"), 0},
        {"links in a circle", path("loop1"), QString(), ELOOP},
        {"a file where a folder should be", path("real/real.iso/x.iso"), QString(), ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TWritePath resolved = ResolveWritePath(c.given);
        EXPECT_EQ(resolved.Error, c.error);
        const QString expected = ResolveWritePath(root.path()).Resolved + c.resolved.mid(root.path().size());
        if (c.error == 0) {
            EXPECT_EQ(resolved.Resolved.toStdString(), expected.toStdString());
        }
    }
    // A write through the chain replaces the file at its end; the links stay links.
    QString error;
    ASSERT_TRUE(saveFileReplacing(path("linkdir/a.iso"), "new image", &error)) << error.toStdString();
    EXPECT_EQ(lvtest::readFile(real), QByteArray("new image"));
    EXPECT_TRUE(S_ISLNK(modeOf(path("real/a.iso"))));
    EXPECT_TRUE(S_ISLNK(modeOf(path("real/b.iso"))));
}

TEST_F(WriteGate, RefusesEveryKindOfBadTargetBeforeAnythingIsWritten) {
    // The job reads show/pic.png; it burns the folder disc; the program lies in bin.
    const QString picture = lvtest::writeFile(path("show/pic.png"), "picture");
    lvtest::writeFile(path("disc/a.txt"), "on the disc");
    const QString stub = lvtest::writeFile(path("bin/zipsfx.bin"), "stub");
    lvtest::writeFile(path("bin/lmvlpp"), "player");
    lvtest::writeFile(path("bin/help/index.html"), "help");
    ASSERT_TRUE(QDir().mkpath(path("out")));
    ASSERT_TRUE(hardLink(picture, path("out/hard.png")));
    ASSERT_TRUE(link(picture, path("out/soft.png")));
    ASSERT_TRUE(link(path("out/soft.png"), path("out/chain.png")));
    ASSERT_TRUE(link(path("disc"), path("out/linkdisc")));
    ASSERT_TRUE(hardLink(stub, path("out/stub.bin")));
    ASSERT_TRUE(makeFifo(path("out/fifo.zip")));
    ASSERT_TRUE(QDir().mkdir(path("out/dir.zip")));
    ASSERT_TRUE(makeSocket(path("out/sock.zip")));
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), path("out/null.zip")));
    const QString ofTheShow = QStringLiteral("is a file of the show and cannot be written over.");
    const QString ofTheProgram =
        QStringLiteral("is one of the program's own files and cannot be written over.");
    const QString burned = QStringLiteral("lies in the folder being burned");
    const struct {
        const char* name;
        QString target;
        QString refusal;
    } cases[] = {
        {"the input itself", picture, ofTheShow},
        {"a hard link to it", path("out/hard.png"), ofTheShow},
        {"a symbolic link to it", path("out/soft.png"), ofTheShow},
        {"a chain of links to it", path("out/chain.png"), ofTheShow},
        {"a ../ path to it", path("out/../show/pic.png"), ofTheShow},
        {"the self-extractor stub", stub, ofTheProgram},
        {"a hard link to the stub", path("out/stub.bin"), ofTheProgram},
        {"the player", path("bin/lmvlpp"), ofTheProgram},
        {"a help page", path("bin/help/index.html"), ofTheProgram},
        {"a file in the burned folder", path("disc/new.iso"), burned},
        {"a link into the burned folder", path("out/linkdisc/new.iso"), burned},
        {"a named pipe", path("out/fifo.zip"),
         QStringLiteral("cannot be written. It is a named pipe, not a regular file.")},
        {"a folder", path("out/dir.zip"), QStringLiteral("It is a folder, not a regular file.")},
        {"a socket", path("out/sock.zip"), QStringLiteral("It is a socket, not a regular file.")},
        {"a link to /dev/null", path("out/null.zip"), QStringLiteral("It is a device, not a regular file.")},
        {"/dev/null", QStringLiteral("/dev/null"), QStringLiteral("It is a device, not a regular file.")},
        {"/dev/full", QStringLiteral("/dev/full"), QStringLiteral("It is a device, not a regular file.")},
        {"a new file beside them", path("out/new.zip"), QString()},
    };
    const QStringList before = listing(root.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWriteGate gate;
        gate.Keep({path("show/pic.png")}, QStringLiteral("a file of the show"));
        gate.KeepProgramFiles(path("bin"));
        gate.Burn(path("disc"));
        gate.Write(c.target);
        const QString refusal = gate.Check();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.startsWith(c.target)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.refusal)) << refusal.toStdString();
        // Opening it anyway is refused with the reason alone.
        QString error;
        EXPECT_EQ(gate.Open(c.target, error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(listing(root.path()).join('\n').toStdString(), before.join('\n').toStdString());
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// The files a job finds as it writes: a family of names is checked for every file of it already
// there, a folder written into must be one, and nothing undeclared is opened.
TEST_F(WriteGate, FamiliesAndFoldersWrittenIntoAreCheckedAsTargets) {
    // The show is named like the first part of a split archive.
    const QString show = lvtest::writeFile(path("s/arc.z01"), "a show");
    lvtest::writeFile(path("s/plain"), "a file");
    ASSERT_TRUE(makeFifo(path("s/pipe")));
    const QRegularExpression parts(QStringLiteral("^arc\\.z[0-9]{2,}$"));
    {
        TWriteGate gate;
        gate.Keep({show}, QStringLiteral("a file of the show"));
        gate.Write(path("s/arc.zip"));
        gate.WriteMatching(path("s"), parts);
        EXPECT_EQ(gate.Check(), path("s/arc.z01") + " is a file of the show and cannot be written over.");
    }
    for (const auto& [folder, refusal] :
         {std::pair{path("s/plain"), QStringLiteral("is a file, not a folder.")},
          std::pair{path("s/pipe"), QStringLiteral("It is a named pipe, not a folder.")}}) {
        TWriteGate gate;
        gate.WriteInto(folder);
        EXPECT_TRUE(gate.Check().contains(refusal)) << gate.Check().toStdString();
    }
    TWriteGate gate;
    gate.WriteInto(path("into"));
    ASSERT_TRUE(gate.Check().isEmpty());
    QString error;
    ASSERT_TRUE(gate.MakeFolder(path("into/deeper"), error)) << error.toStdString();
    EXPECT_NE(gate.Open(path("into/deeper/a.jpg"), error), nullptr) << error.toStdString();
    EXPECT_EQ(gate.Open(path("s/undeclared"), error), nullptr);
    EXPECT_EQ(error, QStringLiteral("It is not among the files this job writes."));
    gate.Abandon();
    EXPECT_FALSE(QFileInfo::exists(path("into"))) << "the folders the gate made go with it";
}

// A staged set takes its names together; a commit that fails part-way puts back every file it
// replaced, removes those it added, and leaves no temporary file.
TEST_F(WriteGate, AStagedSetTakesItsNamesTogetherOrNotAtAll) {
    const QString a = lvtest::writeFile(path("out/a.jpg"), "old a");
    const QString b = lvtest::writeFile(path("out/b.jpg"), "old b");
    const QString gone = lvtest::writeFile(path("out/frame-9.png"), "an old frame");
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "a target turns into a folder before the commit" : "the commit goes through");
        const QStringList before = listing(path("out"));
        TWriteGate gate;
        gate.WriteInto(path("out"));
        ASSERT_TRUE(gate.Check().isEmpty());
        QString error;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(
                gate.StageBytes(path(QStringLiteral("out/") + name), QByteArray("new ") + name, error))
                << error.toStdString();
        gate.RemoveAtCommit(gone);
        EXPECT_EQ(gate.StagedCount(), 3);
        EXPECT_EQ(lvtest::readFile(a), QByteArray("old a")) << "nothing takes its name before the commit";
        if (fail) {
            ASSERT_TRUE(QDir().mkdir(path("out/c.jpg")));
        }
        EXPECT_EQ(gate.CommitAll(error), !fail) << error.toStdString();
        if (fail) {
            QDir().rmdir(path("out/c.jpg"));
            EXPECT_EQ(listing(path("out")).join('\n').toStdString(), before.join('\n').toStdString());
        } else {
            EXPECT_EQ(lvtest::readFile(a), QByteArray("new a.jpg"));
            EXPECT_EQ(lvtest::readFile(b), QByteArray("new b.jpg"));
            EXPECT_EQ(lvtest::readFile(path("out/c.jpg")), QByteArray("new c.jpg"));
            EXPECT_FALSE(QFileInfo::exists(gone));
            EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden).size(), 3);
        }
    }
}

// What writers killed on their way left beside a target (the gate's temporary files and the older
// writers' hidden files) is removed by the next writer of that target, once no process that may
// still write it is alive; an old file moved aside by a commit that was cut short goes back.
TEST_F(WriteGate, WhatAKilledWriterLeftIsRemovedByTheNextWriterOfTheTarget) {
    const qint64 dead = endedPid();
    const qint64 alive = QCoreApplication::applicationPid();
    const QString folder = path("pics");
    const auto plant = [&](const QString& name) { return lvtest::writeFile(folder + "/" + name, "left"); };
    const QStringList removed{
        plant(QStringLiteral(".SLD0000.jpg.lv-%1-abcDEF").arg(dead)),
        plant(QStringLiteral(".SLD0000.jpg.%1-3.part").arg(dead)),
        plant(QStringLiteral(".SLD0000.jpg.Ab12Cd")),
        plant(QStringLiteral(".SLD0000.jpg.lvburn-Xy34Zw")),
    };
    const QStringList kept{
        plant(QStringLiteral(".SLD0000.jpg.lv-%1-abcDEF").arg(alive)), // a writer still at work
        plant(QStringLiteral(".SLD0001.jpg.lv-%1-abcDEF").arg(dead)),  // another target's
        plant(QStringLiteral("SLD0000.jpg.lv-%1-abcDEF").arg(dead)),   // not hidden: the user's
    };
    // The old file of a target whose new file never took its name.
    const QString aside = plant(QStringLiteral(".SLD0002.jpg.lvold-%1-abcDEF").arg(dead));
    TWriteGate gate;
    gate.Write(folder + QStringLiteral("/SLD0000.jpg"));
    gate.Write(folder + QStringLiteral("/SLD0002.jpg"));
    ASSERT_TRUE(gate.Check().isEmpty());
    for (const QString& file : removed)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString& file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_EQ(lvtest::readFile(folder + QStringLiteral("/SLD0002.jpg")), QByteArray("left"));
}

// A program that ends at once (its watchdog) removes the files and folders its gates have in
// progress before it goes.
TEST_F(WriteGate, WhatIsInProgressGoesWhenTheProgramEndsAtOnce) {
    TWriteGate gate;
    gate.WriteInto(path("made/below"));
    ASSERT_TRUE(gate.Check().isEmpty());
    QString error;
    ASSERT_TRUE(gate.MakeFolder(path("made/below"), error));
    auto file = gate.Open(path("made/below/a.png"), error);
    ASSERT_NE(file, nullptr) << error.toStdString();
    ASSERT_TRUE(file->WriteAll("x", 1, error));
    // A file staged for the commit has a name of its own in the folder until then.
    ASSERT_TRUE(gate.StageBytes(path("made/below/b.png"), "y", error)) << error.toStdString();
    const QStringList before = listing(path("made/below"));
    EXPECT_EQ(before.size(), 1) << before.join(' ').toStdString();
    EXPECT_FALSE(before.value(0).startsWith(QStringLiteral("b.png "))) << "not the target's name yet";
    TWriteGate::RemoveAllInProgress();
    EXPECT_TRUE(listing(root.path()).isEmpty()) << listing(root.path()).join(' ').toStdString();
}

TEST_F(WriteGate, TheDeclarationsAreLoggedForTests) {
    const QString log = path("declared.log");
    qputenv("LUMENVALE_WRITE_LOG", QFile::encodeName(log));
    {
        TWriteGate gate;
        gate.Write(path("a.zip"));
        gate.WriteInto(path("folder"));
        gate.WriteMatching(path("parts"), QRegularExpression(QStringLiteral("^a\\.z[0-9]+$")));
        gate.Work(path("work"));
        EXPECT_TRUE(gate.Check().isEmpty());
    }
    qunsetenv("LUMENVALE_WRITE_LOG");
    const QString resolved = ResolveWritePath(root.path()).Resolved;
    EXPECT_EQ(QString::fromUtf8(lvtest::readFile(log)).split('\n', Qt::SkipEmptyParts),
              (QStringList{"work " + resolved + "/work", "matching " + resolved + "/parts\t^a\\.z[0-9]+$",
                           "into " + resolved + "/folder", "write " + resolved + "/a.zip"}));
}

TEST(SaveFile, ReplacesOnlyARegularFileOrNothing) {
    const QTemporaryDir dir; // a short path: a socket's name is limited to about 100 bytes
    ASSERT_TRUE(dir.isValid());
    struct TargetCase {
        const char* name;
        std::function<bool(const QString& path)> plant; // puts the target in place
        const char* refusal;                            // empty: the save goes ahead
    };
    const TargetCase cases[] = {
        {"nothing there", [](const QString&) { return true; }, ""},
        {"a regular file", [](const QString& p) { return !lvtest::writeFile(p, "old").isEmpty(); }, ""},
        {"a named pipe", makeFifo, "It is a named pipe, not a regular file."},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }, "It is a folder, not a regular file."},
        {"a socket", makeSocket, "It is a socket, not a regular file."},
        {"a link to a named pipe",
         [](const QString& p) {
             return makeFifo(p + QStringLiteral(".fifo")) && QFile::link(p + ".fifo", p);
         },
         "It is a named pipe, not a regular file."},
    };
    int n = 0;
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("t%1").arg(n++));
        ASSERT_TRUE(c.plant(path));
        const mode_t before = modeOf(path);
        EXPECT_EQ(replaceRefusal(path), QString::fromLatin1(c.refusal));
        QString error;
        const bool saved = saveFileReplacing(path, "new", &error);
        EXPECT_EQ(saved, *c.refusal == 0) << error.toStdString();
        if (saved) {
            EXPECT_EQ(lvtest::readFile(path), QByteArray("new"));
        } else {
            EXPECT_EQ(error, QString::fromLatin1(c.refusal));
            EXPECT_EQ(modeOf(path), before) << "the target was replaced";
        }
    }
    // Devices are only looked at: a test must never risk writing over one.
    EXPECT_EQ(replaceRefusal(QStringLiteral("/dev/null")),
              QStringLiteral("It is a device, not a regular file."));
    EXPECT_EQ(replaceRefusal(QStringLiteral("/dev/full")),
              QStringLiteral("It is a device, not a regular file."));
    // Nothing but the planted targets is there (and the link's pipe): no temporary files.
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.size(), n + 1) << left.join(' ').toStdString();
}

TEST(SaveFile, AFailedOpenNamesItsReasonAndLeavesNothing) {
    const QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(saveFileReplacing(dir.filePath(QStringLiteral("missing/show.sho")), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, QStringLiteral("Unknown error"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}
