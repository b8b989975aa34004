// Emptying the folder a show is about to be saved into with its media.

#include "model/SlideShow.h"

#include "base/MessageService.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The files of a slide that gathering copies: its picture, the sounds it plays and its texture.
QStringList mediaFiles(const TSlide& slide) {
    QStringList files;
    if (!slide.FileName.isEmpty())
        files << slide.FileName;
    for (const TSlideSound* track : {&slide.TrackA, &slide.TrackB})
        if (track->Play_Sound && !track->FileName.isEmpty())
            files << track->FileName;
    if (slide.Background.Use_Texture && !slide.Background.Texture.isEmpty())
        files << slide.Background.Texture;
    return files;
}

// The names the media will have in the folder after gathering: each file name once, a repeated
// name numbered "(1)", "(2)", ... from the unnumbered name.
QStringList gatheredNames(const TSlideList& slides) {
    QStringList names;
    const auto taken = [&names](const QString& name) { return names.contains(name, Qt::CaseInsensitive); };
    for (int i = 0; i < slides.Count(); ++i) {
        for (const QString& file : mediaFiles(*slides.Slide(i))) {
            const QString name = ExtractFileName(file);
            if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            QString numbered = name;
            for (int n = 1; taken(numbered); ++n)
                numbered = NumberedFileName(name, n);
            names << numbered;
        }
    }
    return names;
}

} // namespace

bool TSlideShow::EmptyTargetFolder(const QString& target) {
    const QString folder = ExtractFilePath(target);
    if (folder.isEmpty() || EmptyTargetAnswer == TEmptyTargetAnswer::No || IsFolderEmpty(folder))
        return true;
    if (IsProhibitedFolder(folder))
        return false;
    if (EmptyTargetAnswer == TEmptyTargetAnswer::Ask) {
        const TModalResult answer = MessageDlg(
            QStringLiteral("Empty the Target Directory?"),
            QStringLiteral(
                "It's preferable to save your show to an empty directory. Would you like to empty the "
                "target directory \r(") +
                folder + QStringLiteral(")\rand move its files to the Trash each time you save this show?"),
            mtWarning, {mbYes, mbNo});
        if (answer != mrYes) {
            EmptyTargetAnswer = TEmptyTargetAnswer::No;
            return true;
        }
        EmptyTargetAnswer = TEmptyTargetAnswer::Yes;
    }

    // The show's own media that already lie in the folder (or below it) must survive: the show
    // still reads them, and gathering copies them from there. Linux lets anyone delete an open
    // file, so they are listed and skipped explicitly.
    TProtectedPaths keep;
    // The show's own file too: a show saved with its media beside itself, or a web page made in
    // the show's folder, must not throw the show away.
    if (!FileName.isEmpty() && IsInFolder(FileName, folder))
        keep.Add(FileName);
    for (int i = 0; i < Slides().Count(); ++i) {
        TSlide shown;
        shown.ApplyStyleSheet(*Slides().Slide(i), StyleSheet, false);
        for (const QString& file : mediaFiles(shown))
            if (IsInFolder(file, folder))
                keep.Add(file);
    }

    // Files that gathering is about to write go at once; everything else goes to the trash.
    for (const QString& name : gatheredNames(Slides())) {
        const QString path = folder + name;
        const QFileInfo info(path);
        if (!keep.Protects(path) && !(info.isDir() && !info.isSymLink()))
            QFile::remove(path);
    }
    ClearFolder(folder, false, false, keep);
    return true;
}
