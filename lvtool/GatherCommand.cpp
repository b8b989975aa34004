// lvtool gather SHOW DIR [--render] [--fonts]: the designer's gather step before a portable save,
// from the command line. Loads SHOW, gathers its pictures, textures, sounds and (with --fonts) its
// captions' TrueType fonts into DIR as the designer's portable save does (pictures re-rendered as
// JPEG files with --render), then writes the portable show there as DIR/<SHOW's name>.bld.
//
// Exit 0 when everything was gathered and the show written; 1 when SHOW does not load, the
// folder or a file to write is refused, the show cannot be written (nothing of the gathering is
// then left in DIR), or files of the show are missing (the show is still written, as the designer
// writes it; each missing file is named on stderr); 2 for a wrong command line. The screen is Qt's primary
// screen: pin it with the offscreen platform's configuration file.

#include "LvTool.h"

#include "base/MessageService.h"
#include "distribution/GatherThread.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QDir>
#include <QFileInfo>

namespace {

int fail(const QString& text) {
    lvErr() << text << "\n";
    return 1;
}

// The files the gathering will look for (the slides as the style sheet shows them) that are not
// there, each once, in the show's order.
QStringList missingFiles(const TSlideShow& show) {
    QStringList missing;
    auto check = [&missing](const QString& path) {
        if (!path.isEmpty() && !QFileInfo(path).isFile() && !missing.contains(path))
            missing << path;
    };
    if (show.StyleSheet.Background.Use_Texture)
        check(show.StyleSheet.Background.Texture);
    for (int i = 0; i < show.Slides().Count(); ++i) {
        TSlide shown;
        shown.ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
        check(show.Slides().Slide(i)->FileName);
        if (shown.Background.Use_Texture)
            check(shown.Background.Texture);
        for (const TSlideSound* track : {&shown.TrackA, &shown.TrackB})
            if (track->Play_Sound)
                check(track->FileName);
    }
    return missing;
}

int gatherCommand(const QStringList& args) {
    QStringList rest = args;
    const bool render = rest.removeAll(QStringLiteral("--render")) > 0;
    const bool fonts = rest.removeAll(QStringLiteral("--fonts")) > 0;
    if (rest.size() != 2 || rest[0].startsWith(QLatin1String("--")) ||
        rest[1].startsWith(QLatin1String("--"))) {
        lvErr() << "usage: lvtool gather SHOW DIR [--render] [--fonts]\n";
        return 2;
    }
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    if (!show.LoadFromFile(rest[0]))
        return 1;

    const QString folder = QFileInfo(rest[1]).absoluteFilePath();
    const QStringList missing = missingFiles(show);
    const QString showFile =
        QDir(folder).filePath(QFileInfo(rest[0]).completeBaseName() + QStringLiteral(".bld"));
    QString error;
    if (!GatherPortableShow(show, folder, showFile, render, fonts, error))
        return error.isEmpty() ? 1 : fail(QStringLiteral("lvtool gather: %1").arg(error));
    if (!missing.isEmpty()) {
        lvErr() << "lvtool gather: " << missing.size() << " file(s) of the show are missing:\n";
        for (const QString& path : missing)
            lvErr() << "  " << path << "\n";
        return 1;
    }
    return 0;
}

const LvToolCommand command("gather", "gather SHOW DIR [--render] [--fonts]", gatherCommand);

} // namespace
