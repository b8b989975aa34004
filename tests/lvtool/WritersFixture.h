#pragma once

// A sandbox with everything the system's writers read, for the tests of every writer (the lvtool
// commands and the windows that write): a show with a PNG picture, a BMP picture, an AVI clip and
// a sound track; a Video CD video with its thumbnail and a DVD video; a JPEG picture; a compilation of the
// show; a folder to burn; two frames for fx; and the program's own folder "bin" (lvtool, the players and the
// self-extractor stub linked from the build, and help pages), from which lvtool runs, so that the program's
// files there are the ones a writer must leave alone.
//
// Bad targets are planted beside them by kind (BadTarget).

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace lvtest {

// The kinds of target no writer may write, with the reason each is refused for.
enum class TBadKind {
    NamedPipe,      // "fifo.EXT"
    Folder,         // "dir.EXT"
    LinkToDevNull,  // "dev.EXT" -> /dev/null
    DevNull,        // /dev/null itself
    DevFull,        // /dev/full itself
    Input,          // the writer's input itself
    HardLink,       // "hard-N.EXT", a hard link to the input
    SymbolicLink,   // "soft-N.EXT" -> the input
    LinkChain,      // "chain-N.EXT" -> "soft-N.EXT" -> the input
    DotDot,         // "sub/../INPUT"
    ProgramStub,    // bin/zipsfx.bin
    ProgramPlayer,  // bin/lmvlpp
    ProgramHelp,    // bin/help/index.html
    LinkToProgram,  // "prog-N.EXT" -> bin/zipsfx.bin
    InBurnedFolder, // disc/new.EXT
    LinkIntoBurned, // "linkdisc/new.EXT", linkdisc -> disc
};

const char* BadKindName(TBadKind kind);

// The kinds that apply to every writer of a file a user names.
std::vector<TBadKind> FileKinds();

class TWritersSandbox {
public:
    // False (with the reason in Error) when the fixture could not be made.
    bool Make();
    QString Error;

    QString Path(const QString& relative) const;
    QString Bin() const { return Path(QStringLiteral("bin")); }
    QString LvTool() const { return Path(QStringLiteral("bin/lvtool")); }

    // Plants a bad target of kind for a writer whose target ends in extension and whose input is
    // input (a path below the sandbox); n keeps the names of several writers apart. The path to
    // give the writer.
    QString BadTarget(TBadKind kind, const QString& extension, const QString& input, int n);
    // The words the refusal of kind holds; inputReason for the input kinds.
    static QString Refusal(TBadKind kind, const QString& inputReason);

    // One line per entry below the sandbox (its kind and what it holds), so that any write,
    // replacement or new file shows; the windows' settings ("settings") and the Video Center's
    // catalogue are left out.
    QStringList Listing() const;

private:
    QTemporaryDir root_;
};

// Every entry below folder (hidden ones too) but those of leaveOut (paths relative to folder),
// by its path relative to folder: what it is and holds ("link to …", a regular file's SHA-1,
// "mode …" for anything else).
QMap<QString, QString> ListingEntries(const QString& folder, const QStringList& leaveOut = {});
// The same as "path kind-and-content" lines, sorted.
QStringList ListingOf(const QString& folder, const QStringList& leaveOut = {});

} // namespace lvtest
