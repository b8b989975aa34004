// Writes the attached-show fuzzer's seed corpus into the folder given: generated programs (a
// stand-in player, the archive, the trailer) with stored and compressed entries of the kinds a
// show carries, and bare archives, among them entries the reader must refuse.

#include "AttachedShowFixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

using namespace attached_fixtures;

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_attached_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "slide " + QByteArray::number(i) + " ";
    const QByteArray show = zipArchive({{"LMVLFSS.BLD", text},
                                        {"a.jpg", QByteArray(300, 'j'), false, true},
                                        {"song.mp3", QByteArray(500, 'm')},
                                        {"face.ttf", "font"}});
    const QByteArray small = zipArchive({{"LMVLFSS.BLD", "x"}});
    const QByteArray refused = zipArchive({{"LMVLFSS.BLD", "x"}, {"../x", "y"}, {"link", "/etc", true}});
    bool ok = write(folder.filePath("program-show"), generatedProgram(fakePlayer(64), show)) &&
              write(folder.filePath("program-small"), generatedProgram(fakePlayer(16), small)) &&
              write(folder.filePath("program-refused"), generatedProgram(fakePlayer(16), refused)) &&
              write(folder.filePath("archive-show"), show) &&
              write(folder.filePath("archive-small"), small) &&
              write(folder.filePath("archive-refused"), refused);
    return ok ? 0 : 1;
}
