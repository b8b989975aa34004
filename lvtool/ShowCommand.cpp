// lvtool show: makes, prints and edits show files through the show file format.
//
//   lvtool show new OUT [--portable]    writes a new empty show (the portable flag set with
//                                       --portable) to OUT exactly
//   lvtool show dump FILE               loads FILE and prints it as one JSON object (ShowJson.h)
//   lvtool show resave IN OUT           loads IN and saves it as OUT (portable when OUT ends in .bld)
//   lvtool show add FILE PICTURE... [--screen WxH]
//                                       loads FILE (or starts a new show when there is none),
//                                       appends one slide per picture as the designer adds them,
//                                       saves; the slides are laid out for the screen given, else
//                                       lvtool's screen (lvtool.cpp); prints "screen=WxH", the
//                                       size used
//   lvtool show set FILE PATH=VALUE...  loads FILE, sets each value by its dotted JSON path, saves
//
// Exit 0 on success; 1 when a file does not load or save, a picture is refused, or a path or
// value is wrong (the message on stderr; FILE is then unchanged); 2 for a wrong command line.
// The screen is Qt's primary screen: pin it with the offscreen platform's configuration file.

#include "LvTool.h"
#include "ShowJson.h"

#include "base/MessageService.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "pictures/LoadPictureUnit.h"
#include "pictures/ThumbnailBatch.h"
#include "showfile/ShowFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

int usageError(const QString& text) {
    lvErr() << text << "\n";
    return 2;
}

int fail(const QString& text) {
    lvErr() << text << "\n";
    return 1;
}

bool isPortableName(const QString& file) {
    return file.endsWith(QLatin1String(".bld"), Qt::CaseInsensitive);
}

// A show with its own thumbnail list, as the designer keeps one.
struct TToolShow {
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

bool save(TSlideShow& show, const QString& file) {
    show.FileName = file;
    return show.SaveToFile(isPortableName(file), false);
}

int newCommand(const QStringList& args) {
    const bool portable = args.contains(QStringLiteral("--portable"));
    QStringList rest = args;
    rest.removeAll(QStringLiteral("--portable"));
    if (rest.size() != 1 || rest[0].startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("usage: lvtool show new OUT [--portable]"));
    TToolShow tool;
    tool.show.FileName = rest[0];
    const TShowFileResult result = WriteShowFile(tool.show, rest[0], portable, TShowScreen::Current());
    return result.Ok() ? 0 : fail(result.Text);
}

int dumpCommand(const QStringList& args) {
    if (args.size() != 1)
        return usageError(QStringLiteral("usage: lvtool show dump FILE"));
    TToolShow tool;
    if (!tool.show.LoadFromFile(args[0]))
        return 1;
    // The portable flag lives only in the file's header: read it from the file as loaded.
    QFile file(args[0]);
    TParsedShow parsed;
    const bool portable = file.open(QIODevice::ReadOnly) &&
                          ParseShowFile(file.readAll(), args[0], TShowScreen::Current(), parsed).Ok() &&
                          parsed.Portable;
    lvOut() << ShowToJson(tool.show, portable);
    return 0;
}

int resaveCommand(const QStringList& args) {
    if (args.size() != 2)
        return usageError(QStringLiteral("usage: lvtool show resave IN OUT"));
    TToolShow tool;
    if (!tool.show.LoadFromFile(args[0]))
        return 1;
    // Saved over its own file the show is saved again; over one of its pictures or sounds it
    // would lose that file.
    if (const QString refusal = ShowSaveRefusal(tool.show, args[1]); !refusal.isEmpty()) {
        lvErr() << "lvtool show resave: " << refusal << "\n";
        return 1;
    }
    return save(tool.show, args[1]) ? 0 : 1;
}

// Fits a picture larger than the screen (less a window frame on each side) inside it, keeping
// its aspect ratio; a picture with a side under 4 pixels is shown four times larger.
void fitToScreenIfLarger(int& width, int& height, QSize screen) {
    constexpr int frame = 4;
    const int f = screen.width() - 2 * frame;
    const int g = screen.height() - 2 * frame;
    const int w = width;
    const int h = height;
    if (height > g || width > f) {
        width = f;
        height = g;
        if (w < h)
            width = static_cast<int>(g * (static_cast<double>(w) / h));
        else
            height = static_cast<int>(f * (static_cast<double>(h) / w));
        if (screen.width() < width) {
            width = f;
            height = static_cast<int>(f * (static_cast<double>(h) / w));
        }
        if (screen.height() < height) {
            height = g;
            width = static_cast<int>(g * (static_cast<double>(w) / h));
        }
    }
    if (height < 4 || width < 4) {
        width *= 4;
        height *= 4;
    }
}

// The largest screen side: placements are 16-bit.
constexpr int kMaxScreenSide = 32767;

// "1280x1024" as a size; an invalid size for anything else.
QSize parseScreenSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    bool okWidth = false, okHeight = false;
    const int width = parts[0].toInt(&okWidth);
    const int height = parts[1].toInt(&okHeight);
    if (!okWidth || !okHeight || width < 1 || height < 1 || width > kMaxScreenSide || height > kMaxScreenSide)
        return {};
    return {width, height};
}

// One picture slide appended after the last, as the designer adds a picture file; loaded is
// what LoadPictureThumbnails made of the file.
QString addPicture(TSlideShow& show, const QString& file, const TPictureThumbnail& loaded, QSize screen) {
    int kind = -1;
    if (!IsPictureFileExt(file, kind))
        return QStringLiteral("Image %1 is not in a format known to Lumenvale.").arg(file);
    if (kind == 31)
        return QStringLiteral("Image %1 is an animation and cannot be added to a slideshow.").arg(file);
    if (loaded.CannotOpen)
        return file + QLatin1Char('\n') + loaded.ErrorText;
    if (loaded.Status != PictureLoadStatus::Loaded)
        return loaded.ErrorText.isEmpty() ? QStringLiteral("%1 cannot be loaded.").arg(file)
                                          : loaded.ErrorText;

    auto slide = std::make_unique<TSlide>(&show);
    const int last = show.Slides().Count() - 1;
    if (last < 0) {
        // The first slide takes the style sheet's transition, background and duration as its own.
        TSlide fresh(&show);
        fresh.Style_Sheet_Options = SStyleSheetOptions(127);
        slide->ApplyStyleSheet(fresh, show.StyleSheet, false);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->SetSourceSlide(nullptr);
    } else {
        slide->CopySlide(*show.Slides().Slide(last), false, false, true);
    }
    slide->FileName = file;
    slide->PictureKind = static_cast<std::uint8_t>(kind);
    int width = loaded.PictureSize.width();
    int height = loaded.PictureSize.height();
    fitToScreenIfLarger(width, height, screen);
    slide->Placement.Width = static_cast<std::int16_t>(std::clamp(width, 0, 32767));
    slide->Placement.Height = static_cast<std::int16_t>(std::clamp(height, 0, 32767));
    slide->Placement.Top = static_cast<std::int16_t>((screen.height() - slide->Placement.Height) / 2);
    slide->Placement.Left = static_cast<std::int16_t>((screen.width() - slide->Placement.Width) / 2);
    slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(loaded.Thumbnail));
    TSlide::AddToShow(std::move(slide), show, last + 1);
    return {};
}

// Pictures are decoded this many at a time, on every core, then added in order: memory stays
// bounded and a refused picture stops the command soon after it is met.
constexpr qsizetype kPicturesPerBatch = 256;

int addCommand(const QStringList& arguments) {
    const QString usage = QStringLiteral("usage: lvtool show add FILE PICTURE... [--screen WxH]");
    QStringList args = arguments;
    TShowScreen screen = TShowScreen::Current();
    if (const qsizetype at = args.indexOf(QStringLiteral("--screen")); at >= 0) {
        const QSize size = at + 1 < args.size() ? parseScreenSize(args[at + 1]) : QSize();
        if (!size.isValid())
            return usageError(QStringLiteral("show add: --screen takes WIDTHxHEIGHT, from 1x1 to %1x%1, "
                                             "such as 1920x1080\n%2")
                                  .arg(kMaxScreenSide)
                                  .arg(usage));
        screen = TShowScreen{size, 96, 96};
        args.remove(at, 2);
    }
    if (args.size() < 2)
        return usageError(usage);
    TToolShow tool;
    tool.show.CurrentSize = screen.Size;
    tool.show.DesignSize = screen.Size;
    if (QFileInfo::exists(args[0])) {
        const TShowFileResult read = ReadShowFile(tool.show, args[0], screen);
        if (!read.Ok())
            return fail(read.Text);
    }
    // The designer adds only full paths (its file dialog and drops give them).
    QStringList pictures;
    for (const QString& picture : args.mid(1))
        pictures << QFileInfo(picture).absoluteFilePath();
    for (qsizetype start = 0; start < pictures.size(); start += kPicturesPerBatch) {
        const QStringList batch = pictures.mid(start, kPicturesPerBatch);
        const std::vector<TPictureThumbnail> loaded = LoadPictureThumbnails(batch, tool.show.ThumbnailSize);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QString problem =
                addPicture(tool.show, batch[i], loaded[static_cast<std::size_t>(i)], screen.Size);
            if (!problem.isEmpty())
                return fail(problem);
        }
    }
    const TShowFileResult written = WriteShowFile(tool.show, args[0], isPortableName(args[0]), screen);
    if (!written.Ok())
        return fail(written.Text);
    lvOut() << "screen=" << screen.Size.width() << "x" << screen.Size.height() << "\n";
    return 0;
}

int setCommand(const QStringList& args) {
    if (args.size() < 2)
        return usageError(QStringLiteral("usage: lvtool show set FILE PATH=VALUE..."));
    TToolShow tool;
    if (!tool.show.LoadFromFile(args[0]))
        return 1;
    for (const QString& assignment : args.mid(1)) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(QStringLiteral("show set: %1 is not PATH=VALUE").arg(assignment));
        const QString problem = SetShowValue(tool.show, assignment.left(eq), assignment.mid(eq + 1));
        if (!problem.isEmpty())
            return fail(QStringLiteral("show set: ") + problem);
    }
    return save(tool.show, args[0]) ? 0 : 1;
}

const LvToolCommand showCommand("show",
                                "show new OUT [--portable] | show dump FILE | show resave IN OUT | show add "
                                "FILE PICTURE... [--screen WxH] | "
                                "show set FILE PATH=VALUE...",
                                [](const QStringList& args) {
                                    TStderrMessages messages;
                                    const TMessageServiceScope scope(messages);
                                    if (args.isEmpty())
                                        return usageError(
                                            QStringLiteral("usage: lvtool show new|dump|resave|add|set ..."));
                                    const QString sub = args[0];
                                    const QStringList rest = args.mid(1);
                                    if (sub == QLatin1String("new"))
                                        return newCommand(rest);
                                    if (sub == QLatin1String("dump"))
                                        return dumpCommand(rest);
                                    if (sub == QLatin1String("resave"))
                                        return resaveCommand(rest);
                                    if (sub == QLatin1String("add"))
                                        return addCommand(rest);
                                    if (sub == QLatin1String("set"))
                                        return setCommand(rest);
                                    return usageError(QStringLiteral("show: unknown subcommand %1").arg(sub));
                                });

} // namespace
