// lvtool picture: loads a picture through the loader, or makes its square thumbnail.
//
//   lvtool picture load FILE [--crop L,T,R,B] [--out OUT.png]
//     prints "status=<n> kind=<k> width=<w> height=<h>" (kind -1 when the extension is not a
//     picture's); exit 0 when the picture loaded (status 1). A picture that did not load (a
//     damaged file, an unknown format, a name without a picture's extension) and a file that
//     cannot be opened exit 1 with the message on stderr.
//   lvtool picture thumb FILE SIZE OUT.png
//     loads FILE and writes its Size x Size thumbnail; exit 1 with the message on stderr when the
//     picture did not load.

#include "LvTool.h"

#include "pictures/LoadPictureUnit.h"
#include "platform/WriteGate.h"

namespace {

int usageError(const QString& text) {
    lvErr() << text << "\n";
    return 2;
}

bool parseCrop(const QString& text, CropRect& crop) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    crop = {values[0], values[1], values[2], values[3]};
    return true;
}

int fail(const QString& text) {
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    lvErr() << "picture: " << oneLine << "\n";
    return 1;
}

// Why a picture did not load: the loader's text, else what its status says.
QString notLoaded(const QString& file, PictureLoadStatus status, const QString& error) {
    if (!error.isEmpty())
        return error;
    if (status == PictureLoadStatus::NotAPicture)
        return QStringLiteral("%1 does not have a picture file's extension").arg(file);
    return QStringLiteral("%1 cannot be loaded: its content is not a picture of its kind").arg(file);
}

int loadCommand(const QStringList& args) {
    QString file, out;
    CropRect crop;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--crop") && i + 1 < args.size()) {
            if (!parseCrop(args[++i], crop))
                return usageError(QStringLiteral("picture load: --crop takes L,T,R,B"));
        } else if (a == QLatin1String("--out") && i + 1 < args.size()) {
            out = args[++i];
        } else if (file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            file = a;
        } else {
            return usageError(QStringLiteral("picture load: unexpected argument %1").arg(a));
        }
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("usage: lvtool picture load FILE [--crop L,T,R,B] [--out OUT.png]"));
    if (!out.isEmpty())
        if (const QString refusal = writeTargetRefusal(out, {file}); !refusal.isEmpty())
            return fail(QStringLiteral("picture load: ") + refusal);
    int kind = -1;
    IsPictureFileExt(file, kind);
    QImage picture;
    QString error;
    PictureLoadStatus status;
    try {
        status = LoadPictureCropped(file, picture, error, crop);
    } catch (const EFOpenError& e) {
        return fail(QString::fromStdString(e.what()));
    }
    lvOut() << "status=" << static_cast<int>(status) << " kind=" << kind << " width=" << picture.width()
            << " height=" << picture.height() << "\n";
    if (status != PictureLoadStatus::Loaded)
        return fail(notLoaded(file, status, error));
    if (!out.isEmpty() && !picture.isNull() && !saveImageReplacing(out, picture, "PNG", &error, {file})) {
        lvErr() << "picture load: cannot write " << out << ": " << error << "\n";
        return 1;
    }
    return 0;
}

int thumbCommand(const QStringList& args) {
    if (args.size() != 3)
        return usageError(QStringLiteral("usage: lvtool picture thumb FILE SIZE OUT.png"));
    bool ok = false;
    const int size = args[1].toInt(&ok);
    if (!ok || size < 1)
        return usageError(QStringLiteral("picture thumb: SIZE must be a positive number"));
    if (const QString refusal = writeTargetRefusal(args[2], {args[0]}); !refusal.isEmpty())
        return fail(QStringLiteral("picture thumb: ") + refusal);
    QImage thumbnail;
    QSize pictureSize;
    QString error;
    PictureLoadStatus status;
    try {
        status = LoadPictureThumbnail(args[0], size, thumbnail, pictureSize, error);
    } catch (const EFOpenError& e) {
        return fail(QString::fromStdString(e.what()));
    }
    if (status != PictureLoadStatus::Loaded)
        return fail(notLoaded(args[0], status, error));
    if (!saveImageReplacing(args[2], thumbnail, "PNG", &error, {args[0]})) {
        lvErr() << "picture thumb: cannot write " << args[2] << ": " << error << "\n";
        return 1;
    }
    return 0;
}

const LvToolCommand
    pictureCommand("picture",
                   "picture load FILE [--crop L,T,R,B] [--out OUT.png] | "
                   "picture thumb FILE SIZE OUT.png",
                   [](const QStringList& args) {
                       if (args.isEmpty())
                           return usageError(QStringLiteral("usage: lvtool picture load|thumb ..."));
                       const QStringList rest = args.mid(1);
                       if (args[0] == QLatin1String("load"))
                           return loadCommand(rest);
                       if (args[0] == QLatin1String("thumb"))
                           return thumbCommand(rest);
                       return usageError(QStringLiteral("picture: unknown subcommand %1").arg(args[0]));
                   });

} // namespace
