#include "players/PlayerArchive.h"

#include "model/Slide.h"
#include "model/SlideSound.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/AttachedArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Adds the file-name part of path when the file at path is not there.
void addWhenMissing(const QString& path, QStringList& names) {
    const QString name = ArchiveNameOf(path.trimmed());
    if (!name.isEmpty() && !QFileInfo::exists(path.trimmed()) && !names.contains(name))
        names << name;
}

} // namespace

QString ArchiveNameOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    return IsSafeEntryName(name) ? name : QString();
}

TPlayerArchive::TPlayerArchive(TAttachedArchive& archive, const QString& extrBaseDir)
    : archive_(archive), extrBaseDir_(QDir::cleanPath(extrBaseDir)) {}

bool TPlayerArchive::extract(const QStringList& names) {
    return names.isEmpty() || archive_.Extract(names, extrBaseDir_).Code == 0;
}

QString TPlayerArchive::ExtractSlideFiles(const TSlide& applied) {
    QStringList names;
    if (!applied.FileName.isEmpty())
        addWhenMissing(applied.FileName, names);
    if (applied.Background.Use_Texture)
        addWhenMissing(applied.Background.Texture, names);
    for (const TSlideSound* track : {&applied.TrackA, &applied.TrackB})
        if (track->Play_Sound)
            addWhenMissing(track->FileName, names);
    if (!extract(names))
        return QString();
    if (applied.FileName.isEmpty())
        return QString();
    // The picture is always read from the extraction folder; a name that is missing from the
    // archive too fails there, and the slide tells that its picture could not be found.
    const QString name = ArchiveNameOf(applied.FileName);
    return name.isEmpty() ? QString() : QDir(extrBaseDir_).filePath(name);
}

void TPlayerArchive::ExtractTrack(const TSlideSound& setting) {
    if (!setting.Play_Sound)
        return;
    QStringList names;
    addWhenMissing(setting.FileName, names);
    extract(names);
}

void TPlayerArchive::DeleteExtractedPictures() {
    const QFileInfoList files = QDir(extrBaseDir_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        int kind = -1;
        if (IsPictureFileExt(file.fileName(), kind) && kind != kVideoClipKind)
            QFile::remove(file.absoluteFilePath());
    }
}
