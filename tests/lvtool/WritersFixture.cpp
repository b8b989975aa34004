/*
 * Builds a temporary sandbox holding the inputs every writer reads and a copy of the program's
 * folder. It then plants bad targets of each kind beside them and gives the words a refusal of
 * each kind must hold. Make must run first and succeed, since BadTarget and the listings rely on
 * the files, the bin folder and the disc folder it creates. Bad targets get names built from n and
 * the kind's number, so several writers can share one sandbox. Listings record each entry's path
 * with a link target, a SHA-1 or a mode, so two listings taken before and after a writer runs show
 * any change; regular files' hashes are cached across calls.
 */
#include "WritersFixture.h"

#include "LvToolRun.h"
#include "TestSupport.h"

#include "discvideo/VideoEncoder.h"
#include "model/Compilation.h"
#include "platform/JpegCodec.h"
#include "support/PictureFixtures.h"
#include "support/SoundFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMap>

#include <sys/stat.h>
#include <unistd.h>

namespace lvtest {

namespace {

// Creates the link's parent folders first, since symlink fails when they are missing; a name that
// already exists makes it fail and return false.
bool symlinkTo(const QString& target, const QString& name) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

// A hard link when the build lies on the sandbox's file system, a copy otherwise.
bool linkOrCopy(const QString& from, const QString& to) {
    // A hard link avoids copying the large build files. link fails across file systems and when
    // the target exists, and then the copy keeps the source's permissions so that lvtool and the
    // players stay executable.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

// A few frames of a Video CD video, of a DVD video (dvd), or of an AVI clip.
bool writeVideo(const QString& file, bool avi, bool dvd = false) {
    // The first argument is 2 for a DVD video and 0 otherwise, both PAL; ApplyAviFormat then turns
    // the format into an AVI one.
    TVideoFormat format = DiscVideoFormat(dvd ? 2 : 0, TVideoStandard::Pal);
    if (avi)
        ApplyAviFormat(format);
    QString error;
    // A failed Open leaves the encoder null, and the && chain below stops there before WriteFrame
    // or Finish is called on it.
    auto encoder = TVideoEncoder::Open(format, file, QString(), 1, error);
    QImage frame(format.FrameSize, QImage::Format_RGB32);
    frame.fill(Qt::darkYellow);
    return encoder && encoder->WriteFrame(frame, 5, error) && encoder->Finish(error);
}

} // namespace

// Readable name of each kind for test messages; "?" is reached only by a value outside the
// enumeration.
const char* BadKindName(TBadKind kind) {
    switch (kind) {
    case TBadKind::NamedPipe:
        return "a named pipe";
    case TBadKind::Folder:
        return "a folder";
    case TBadKind::LinkToDevNull:
        return "a link to /dev/null";
    case TBadKind::DevNull:
        return "/dev/null";
    case TBadKind::DevFull:
        return "/dev/full";
    case TBadKind::Input:
        return "an input";
    case TBadKind::HardLink:
        return "a hard link to an input";
    case TBadKind::SymbolicLink:
        return "a symbolic link to an input";
    case TBadKind::LinkChain:
        return "a chain of links to an input";
    case TBadKind::DotDot:
        return "a ../ path to an input";
    case TBadKind::ProgramStub:
        return "the self-extractor stub";
    case TBadKind::ProgramPlayer:
        return "the portable player";
    case TBadKind::ProgramHelp:
        return "a help page of the program";
    case TBadKind::LinkToProgram:
        return "a link to a file of the program";
    case TBadKind::InBurnedFolder:
        return "a file in the folder being burned";
    case TBadKind::LinkIntoBurned:
        return "a link into the folder being burned";
    }
    return "?";
}

// Fourteen of the sixteen kinds; InBurnedFolder and LinkIntoBurned, which aim into the disc
// folder, are left out.
std::vector<TBadKind> FileKinds() {
    return {TBadKind::NamedPipe,   TBadKind::Folder,       TBadKind::LinkToDevNull, TBadKind::DevNull,
            TBadKind::DevFull,     TBadKind::Input,        TBadKind::HardLink,      TBadKind::SymbolicLink,
            TBadKind::LinkChain,   TBadKind::DotDot,       TBadKind::ProgramStub,   TBadKind::ProgramPlayer,
            TBadKind::ProgramHelp, TBadKind::LinkToProgram};
}

// Joins relative onto the temporary root; root_ removes the folder and everything in it when the
// sandbox is destroyed.
QString TWritersSandbox::Path(const QString& relative) const {
    return root_.filePath(relative);
}

bool TWritersSandbox::Make() {
    // root_ is invalid when no temporary folder could be created, and nothing else can be built
    // then.
    if (!root_.isValid()) {
        Error = QStringLiteral("no temporary folder");
        return false;
    }
    // The program's folder: lvtool, the players and the stub of the build, and help pages.
    QDir().mkpath(Bin() + QStringLiteral("/help"));
    // A build file that cannot be linked or copied fails the whole fixture, since the ProgramStub,
    // ProgramPlayer and LinkToProgram targets point at these files.
    for (const char* name : {"lvtool", "lmvlpp", "lmvlsa", "lmvlss", "zipsfx.bin"})
        if (!linkOrCopy(QStringLiteral(LUMENVALE_BIN_DIR "/") + QLatin1String(name), Bin() + "/" + name)) {
            Error = QStringLiteral("%1 cannot be put in the sandbox").arg(QLatin1String(name));
            return false;
        }
    // The build's help page, so that it is one of the program's files for the test program too.
    if (!linkOrCopy(QStringLiteral(LUMENVALE_BIN_DIR "/help/index.html"),
                    Bin() + QStringLiteral("/help/index.html")))
        writeFile(Bin() + QStringLiteral("/help/index.html"), "<html>the help</html>");

    // One 64x48 picture saved three times; the extension of each name picks PNG or BMP for
    // QImage::save.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // clip.avi is an AVI clip, video.mpg a Video CD video and dvd.mpg a DVD video; the first
    // failure stops the chain.
    if (!picture.save(Path("pic.png")) || !picture.save(Path("movie.bmp")) ||
        !picture.save(Path("video.bmp")) || !writeVideo(Path("clip.avi"), true) ||
        !writeVideo(Path("video.mpg"), false) || !writeVideo(Path("dvd.mpg"), false, true)) {
        Error = QStringLiteral("the pictures and videos cannot be made");
        return false;
    }
    // A 160x120 photo-like picture encoded at quality 90.
    writeFile(Path("beach.jpg"), encodeJpeg(fixtures::photoLike(160, 120, 3), 90));
    // A short silent track, 8820 zero samples, for the show's sound.
    writeWav(Path("snd.wav"), std::vector<std::int16_t>(8820, 0), 2, 44100);
    {
        // lvtool runs from the sandbox's bin, so building the show also checks that the linked
        // build works.
        const TLvToolProgram program(LvTool());
        // The first run adds pic.png, movie.bmp and clip.avi to show.sho, and the second sets
        // slide 0's first sound to snd.wav and turns it on. Any nonzero exit fails Make, with
        // lvtool's standard error as the reason.
        const std::vector<ToolRun> made = runLvToolEach({
            {"show", "add", Path("show.sho"), Path("pic.png"), Path("movie.bmp"), Path("clip.avi")},
            {"show", "set", Path("show.sho"), "slides.0.soundA.FileName=" + Path("snd.wav"),
             "slides.0.soundA.Play_Sound=true"},
        });
        for (const ToolRun& run : made)
            if (run.exitCode != 0) {
                Error = QString::fromUtf8(run.err);
                return false;
            }
    }
    // A compilation of the one show, marked.
    TCompilation compilation;
    compilation.Items.append(TCompilationItem{Path("show.sho"), true});
    if (!WriteCompilationFile(Path("comp.ssc"), compilation)) {
        Error = QStringLiteral("the compilation cannot be written");
        return false;
    }
    // disc is the folder being burned; writeFile creates it along with a.txt.
    writeFile(Path("disc/a.txt"), "on the disc");
    // sub exists so that the DotDot path sub/../ resolves.
    QDir().mkpath(Path("sub"));
    // linkdisc points at disc so that LinkIntoBurned reaches it by another path; a file system
    // without symbolic links fails Make, since several kinds rely on them.
    if (!symlinkTo(Path("disc"), Path("linkdisc"))) {
        Error = QStringLiteral("no symbolic links here");
        return false;
    }
    // Two 32x24 frames, red then blue, numbered from 0000 in d; failed saves are not checked.
    QImage frame(32, 24, QImage::Format_RGB32);
    frame.fill(Qt::red);
    QDir().mkpath(Path("d"));
    frame.save(Path("d/frame-0000.png"));
    frame.fill(Qt::blue);
    frame.save(Path("d/frame-0001.png"));
    return true;
}

// name joins n, the kind's number and the extension: n 3, Folder (1) and extension sho give
// "3-1.sho" and the target dir3-1.sho. Creation failures are ignored and the path is returned
// either way, so a second call with the same n and kind finds the entry already there.
QString TWritersSandbox::BadTarget(TBadKind kind, const QString& extension, const QString& input, int n) {
    const QString name = QStringLiteral("%1-%2.%3").arg(n).arg(static_cast<int>(kind)).arg(extension);
    switch (kind) {
    case TBadKind::NamedPipe: {
        // Mode 0600. Opening a pipe for writing blocks until a reader opens it.
        const QString path = Path("fifo" + name);
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return path;
    }
    case TBadKind::Folder: {
        const QString path = Path("dir" + name);
        QDir().mkpath(path);
        return path;
    }
    // The sandbox entry is a link whose target is the null device.
    case TBadKind::LinkToDevNull: {
        const QString path = Path("dev" + name);
        symlinkTo(QStringLiteral("/dev/null"), path);
        return path;
    }
    case TBadKind::DevNull:
        return QStringLiteral("/dev/null");
    case TBadKind::DevFull:
        return QStringLiteral("/dev/full");
    case TBadKind::Input:
        return input;
    // A second name for the input's inode; link fails when the input lies on another file system.
    case TBadKind::HardLink: {
        const QString path = Path("hard" + name);
        ::link(QFile::encodeName(input).constData(), QFile::encodeName(path).constData());
        return path;
    }
    case TBadKind::SymbolicLink: {
        const QString path = Path("soft" + name);
        symlinkTo(input, path);
        return path;
    }
    // Two hops, chain to middle to input, so only following links all the way leads to the input.
    case TBadKind::LinkChain: {
        const QString middle = Path("middle" + name);
        const QString path = Path("chain" + name);
        symlinkTo(input, middle);
        symlinkTo(middle, path);
        return path;
    }
    // The input relative to the root, behind sub/../: an input root/pic.png gives
    // root/sub/../pic.png, which names the same file by different text.
    case TBadKind::DotDot:
        return Path("sub/../") + QDir(Path(".")).relativeFilePath(input);
    // These three aim straight at the program's own files under bin.
    case TBadKind::ProgramStub:
        return Bin() + QStringLiteral("/zipsfx.bin");
    case TBadKind::ProgramPlayer:
        return Bin() + QStringLiteral("/lmvlpp");
    case TBadKind::ProgramHelp:
        return Bin() + QStringLiteral("/help/index.html");
    case TBadKind::LinkToProgram: {
        const QString path = Path("prog" + name);
        symlinkTo(Bin() + QStringLiteral("/zipsfx.bin"), path);
        return path;
    }
    // Neither is created: a new file inside disc, and the same place reached through linkdisc.
    case TBadKind::InBurnedFolder:
        return Path("disc/new" + name);
    case TBadKind::LinkIntoBurned:
        return Path("linkdisc/new" + name);
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

// The input-like kinds all end at the writer's input, so they share the writer-specific
// inputReason.
QString TWritersSandbox::Refusal(TBadKind kind, const QString& inputReason) {
    switch (kind) {
    case TBadKind::NamedPipe:
        return QStringLiteral("It is a named pipe, not a regular file.");
    case TBadKind::Folder:
        return QStringLiteral("It is a folder, not a regular file.");
    // The link to /dev/null expects the device reason, not a link one.
    case TBadKind::LinkToDevNull:
    case TBadKind::DevNull:
    case TBadKind::DevFull:
        return QStringLiteral("It is a device, not a regular file.");
    case TBadKind::Input:
    case TBadKind::HardLink:
    case TBadKind::SymbolicLink:
    case TBadKind::LinkChain:
    case TBadKind::DotDot:
        return inputReason;
    case TBadKind::ProgramStub:
    case TBadKind::ProgramPlayer:
    case TBadKind::ProgramHelp:
    case TBadKind::LinkToProgram:
        return QStringLiteral("one of the program's own files");
    case TBadKind::InBurnedFolder:
    case TBadKind::LinkIntoBurned:
        return QStringLiteral("lies in the folder being burned");
    }
    return QString();
}

namespace {

// The SHA-1 of the regular file at path, whose lstat is st. A file whose device, inode, size,
// change and modification times are those of an earlier hash is not read again: every write
// moves its times, and the listings read the program's folder (lvtool alone is some 50 MB) many
// times a test.
QString contentHash(const QString& path, const struct stat& st) {
    // Lives for the whole test program. The key is the stat fields then the path, so two names of
    // one inode each get their own entry, and a file rewritten in place misses through its new
    // change time.
    static QHash<QString, QString> known;
    const QString key = QStringLiteral("%1:%2:%3:%4.%5:%6.%7:")
                            .arg(st.st_dev)
                            .arg(st.st_ino)
                            .arg(st.st_size)
                            .arg(st.st_mtim.tv_sec)
                            .arg(st.st_mtim.tv_nsec)
                            .arg(st.st_ctim.tv_sec)
                            .arg(st.st_ctim.tv_nsec) +
                        path;
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1).toHex());
    known.insert(key, hash);
    return hash;
}

} // namespace

// lstat describes a link itself, and QDirIterator does not descend into linked folders without
// FollowSymlinks, so linkdisc shows as one entry. leaveOut matches an entry or anything below it:
// "settings" drops settings and settings/x but not settings2.
QMap<QString, QString> ListingEntries(const QString& folder, const QStringList& leaveOut) {
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (std::any_of(leaveOut.begin(), leaveOut.end(), [&](const QString& out) {
                return relative == out || relative.startsWith(out + "/");
            }))
            continue;
        // Zeroed, so an entry whose lstat fails reads as mode 0.
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString line;
        // The file-type bits are written in octal: a named pipe gives "mode 10000" and a folder
        // "mode 40000".
        if (S_ISLNK(st.st_mode))
            line = QStringLiteral("link to ") + QFile::symLinkTarget(path);
        else if (S_ISREG(st.st_mode))
            line = contentHash(path, st);
        else
            line = QStringLiteral("mode %1").arg(st.st_mode & S_IFMT, 0, 8);
        // The relative path is the key, so the map stays ordered by path and each entry appears
        // once.
        entries.insert(relative, line);
    }
    return entries;
}

QStringList ListingOf(const QString& folder, const QStringList& leaveOut) {
    QStringList lines;
    const QMap<QString, QString> entries = ListingEntries(folder, leaveOut);
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        lines << it.key() + QLatin1Char(' ') + it.value();
    // Sorted as whole lines, path and content together.
    lines.sort();
    return lines;
}

// The left-out paths are relative to the root and match the settings folder with all below it.
QStringList TWritersSandbox::Listing() const {
    // The windows' settings and the Video Center's catalogue, which they keep as they go.
    return ListingOf(root_.path(),
                     {QStringLiteral("settings"), QStringLiteral("documents/My Slide Shows/videos.ini")});
}

} // namespace lvtest
