// Fuzzes the readers of compilation files and play lists. Every input must read without a crash
// and: a compilation read must write and read back unchanged; every show must get a disc name
// that is one folder name of its own; every play-list entry must resolve to nothing or to a
// place on the disc.

#include "model/Compilation.h"
#include "platform/App_Common.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kRoot = QStringLiteral("/disc");

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkPlayList(const TPlayList& list) {
    for (const TPlayListEntry& entry : list.Entries) {
        check(entry.Path.size() <= kMaxPlayListPath);
        const QString resolved = PlayListShowPath(kRoot, entry.Path);
        if (resolved.isEmpty())
            continue;
        check(resolved.startsWith(kRoot + QLatin1Char('/')));
        check(!resolved.split(QLatin1Char('/')).contains(QStringLiteral("..")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const TCompilation compilation = ReadCompilationText(bytes);
    check(ReadCompilationText(CompilationText(compilation)) == compilation);

    QStringList paths;
    for (const TCompilationItem& item : compilation.Items)
        paths.append(item.Path);
    const QStringList names = CompilationDiscNames(paths);
    check(names.size() == paths.size());
    QSet<QString> folded;
    for (const QString& name : names) {
        check(IsSafeName(name) && !name.contains(QLatin1Char('\\')));
        check(!folded.contains(name.toCaseFolded()));
        folded.insert(name.toCaseFolded());
    }

    // The play list written for the compilation names every show on the disc.
    const TPlayList written = ReadPlayListText(PlayListText(compilation, names));
    check(written.Loop == compilation.Loop && written.Entries.size() == compilation.Items.size());
    for (qsizetype i = 0; i < written.Entries.size(); ++i) {
        check(written.Entries[i].Marked == compilation.Items[i].Marked);
        check(!PlayListShowPath(kRoot, written.Entries[i].Path).isEmpty());
    }
    checkPlayList(written);
    checkPlayList(ReadPlayListText(bytes));
    return 0;
}
