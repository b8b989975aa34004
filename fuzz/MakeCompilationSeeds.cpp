// Writes the seed corpus of the compilation and play-list fuzzer into the folder given:
// compilations and play lists as the program writes them, in both encodings, and a few damaged
// ones (LF line ends, a missing last line end, paths that try to leave the disc).

#include "model/Compilation.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_compilation_seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    TCompilation holiday;
    holiday.Loop = true;
    holiday.Items = {{QStringLiteral("/a/trip.sho"), true},
                     {QStringLiteral("/a/trip.bld"), false},
                     {QStringLiteral("C:\\Shows\\An Extraordinarily Long Holiday Name.sho"), true}};
    TCompilation foreign;
    foreign.Items = {{QStringLiteral("/fotos/Fête.sho"), true}, {QStringLiteral("/фото/день.bld"), false}};
    QStringList holidayPaths;
    for (const TCompilationItem& item : holiday.Items)
        holidayPaths.append(item.Path);

    const std::pair<const char*, QByteArray> seeds[] = {
        {"holiday.ssc", CompilationText(holiday)},
        {"foreign.ssc", CompilationText(foreign)},
        {"empty.ssc", CompilationText(TCompilation())},
        {"playlist.lst", PlayListText(holiday, CompilationDiscNames(holidayPaths))},
        {"lf.ssc", QByteArray("*Y\n1/a.sho\n\n0/b.bld")},
        {"escape.lst", QByteArray("*N\r\nY\\..\\..\\etc\\passwd\r\nN D:\\x.bld\r\nY/ok/ok.bld\r\n")},
    };
    for (const auto& [name, bytes] : seeds) {
        if (!write(QDir(folder).filePath(QLatin1String(name)), bytes)) {
            std::fprintf(stderr, "make_compilation_seeds: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
