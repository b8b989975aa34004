// Writes the show-file fuzzer's seed corpus into the folder given: an empty design show and
// portable show, a show that sets a value in every part, a show of the oldest version, and the
// version tests' show of every version the reader accepts.

#include "ShowFileFixtures.h"

#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Every show is written with this screen, and main also gives its size to the show as CurrentSize.
const TShowScreen kScreen{QSize(1024, 768), 96, 96};

// Fails if the file cannot be opened or if fewer bytes are written than given.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Adds a picture slide at position 0 and a spacer at position 1. Captions and the preset caption
// hold non-ASCII text, so the writer's text encoding is part of the seed.
void fillShow(TSlideShow& show) {
    show.Loop = true;
    show.StyleSheet.PresetCaptions[0].Lines = QStringList{QStringLiteral("«s»")};
    show.StyleSheet.RandomSet = {1, 2, 3};
    auto slide = std::make_unique<TSlide>(&show);
    slide->FileName = QStringLiteral("/pics/a.jpg");
    slide->Placement = {300, 400, 100, 200};
    slide->ScreenCrop = {1, 2, 300, 400};
    slide->ZoomTarget = 50;
    slide->TrackA.FileName = QStringLiteral("/snd/a.mp3");
    slide->TrackA.Play_Sound = true;
    slide->Captions.push_back(std::make_unique<TSlideCaption>());
    slide->Captions.back()->Lines = QStringList{QStringLiteral("café"), QStringLiteral("Ω")};
    QImage thumbnail(60, 60, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    // AddThumbnail's result is narrowed to the 16-bit ThumbnailIndex field.
    slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(thumbnail));
    TSlide::AddToShow(std::move(slide), show, 0);
    auto spacer = std::make_unique<TSlide>(&show);
    spacer->Spacer = true;
    TSlide::AddToShow(std::move(spacer), show, 1);
}

// The oldest version: the header and one fixed 1,116-byte slide record with its empty caption
// lines.
QByteArray oldestShow() {
    QByteArray bytes(43, '\0');
    const QByteArray version("Orvanel Slideshow 2.0");
    // The header begins with a length-prefixed string: byte 0 holds 21, the length of the version
    // text that follows it.
    bytes[0] = static_cast<char>(version.size());
    bytes.replace(1, version.size(), version);
    QByteArray record(1116, '\0');
    record[0] = 5;
    // The record holds two length-prefixed strings: the folder at offset 0 and the file name at
    // offset 256.
    record.replace(1, 5, "/old/");
    record[256] = 5;
    record.replace(257, 5, "a.bmp");
    record[590] = 34; // Blocks
    record[592] = 40;
    bytes += record;
    bytes += QByteArray("\x01\x00", 2);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_show_seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    show.CurrentSize = kScreen.Size;
    // Both empty shows are written before fillShow changes the same show object, so they hold no
    // slides.
    bool ok = write(folder + QStringLiteral("/empty.sho"), ShowFileBytes(show, false, kScreen)) &&
              write(folder + QStringLiteral("/empty.bld"), ShowFileBytes(show, true, kScreen));
    fillShow(show);
    // Because of ok &&, the first failed write stops the remaining ones from being attempted.
    ok = ok && write(folder + QStringLiteral("/slides.sho"), ShowFileBytes(show, false, kScreen)) &&
         write(folder + QStringLiteral("/slides.bld"), ShowFileBytes(show, true, kScreen)) &&
         write(folder + QStringLiteral("/oldest.sho"), oldestShow());
    // "version-Lumenvale_8.4.sho" and so on.
    auto name = [&folder](const char* version) {
        // Spaces in the version text become underscores in the file name.
        return folder + QStringLiteral("/version-") +
               QString::fromLatin1(version).replace(QLatin1Char(' '), QLatin1Char('_')) +
               QStringLiteral(".sho");
    };
    // Only the seed-writing tool reads these version lists; each version gets its own file, named
    // by name.
    for (const char* version : fixture::newLayoutVersions())
        ok = ok && write(name(version), fixture::newLayoutShow(version));
    for (const char* version : fixture::oldLayoutVersions())
        ok = ok && write(name(version), fixture::oldLayoutShow(version));
    // Returns 1 if any write failed.
    return ok ? 0 : 1;
}
