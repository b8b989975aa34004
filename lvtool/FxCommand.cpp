// lvtool fx: runs one catalogue row's transition off screen, the video generator's path, and
// writes every frame it delivers.
//
//   lvtool fx --row N --from A.png --to B.png --out DIR [--ms M] [--fps F] [--seed S]
//             [--passes 1|2] [--reversed] [--direction NAME] [--option NAME=VALUE]... [--zoom X,Y,W]
//
// Runs row N (0..170, or 255 for a pick from a new style sheet's random set) from picture A to
// picture B (both pictures must have the same size) and writes DIR/frame-0001.png,
// frame-0002.png, ... and DIR/frames.tsv: the header "index<TAB>pass<TAB>step<TAB>frames", then
// one line per frame delivered: its number (as in its file name), its pass (1 or 2), the step it
// shows, and the number of frames the run delivered. frame-*.png files of an earlier run in DIR
// go once the new frames are in place; A and B are never written over nor removed (the run is
// refused when one lies in DIR under a frame's name or as frames.tsv). Defaults: 3000 ms, 25 frames per
// second, seed 1, one pass. --direction takes a direction name ("tedLeft" or "Left"); --option sets any
// published property of the transition descriptor by name, after the options above. Exit 0 on success; 1 when
// a picture cannot be read, the two pictures differ in size, or an output is refused or cannot be written; 2
// for bad arguments. Row 170 (Zoom) runs as a zoom spacer after a slide whose picture was A and filled the
// frame: it zooms into A's rectangle W pixels wide from (X, Y) (default: the middle half).

#include "LvTool.h"

#include "compose/FrameFolder.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <limits>
#include <optional>

namespace {

constexpr const char* kUsage = "fx --row N --from A.png --to B.png --out DIR [--ms M] [--fps F] [--seed S] "
                               "[--passes 1|2] [--reversed] [--direction NAME] [--option NAME=VALUE]... "
                               "[--zoom X,Y,W]";

struct FxArgs {
    int row = -1;
    QString from, to, out;
    int ms = 3000;
    int fps = 25;
    std::uint32_t seed = 1;
    int passes = 1;
    bool reversed = false;
    QString direction;
    QStringList options;
    std::optional<QRect> zoom; // origin and width (the height follows the picture)
};

int usageError(const QString& text) {
    lvErr() << "fx: " << text << "\nusage: lvtool " << kUsage << "\n";
    return 2;
}

std::optional<qint64> number(const QString& text, qint64 min, qint64 max) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// "X,Y,W": the zoom rectangle's origin and width in the first picture.
bool parseZoom(const QString& text, FxArgs& a) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    std::optional<qint64> v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = number(parts[i].trimmed(), i < 2 ? 0 : 1, std::numeric_limits<std::int16_t>::max());
    if (!v[0] || !v[1] || !v[2])
        return false;
    a.zoom = QRect(int(*v[0]), int(*v[1]), int(*v[2]), 1);
    return true;
}

// Reads the arguments; returns an error text, empty on success.
QString parseArgs(const QStringList& args, FxArgs& a) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& name = args[i];
        if (name == QLatin1String("--reversed")) {
            a.reversed = true;
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(name);
        const QString value = args[++i];
        auto integer = [&](qint64 min, qint64 max, auto& field) {
            const auto v = number(value, min, max);
            if (v)
                field = static_cast<std::decay_t<decltype(field)>>(*v);
            return v.has_value();
        };
        bool ok = true;
        if (name == QLatin1String("--row"))
            ok = integer(0, RandomTransitionNumber, a.row) &&
                 (a.row < TransitionRowCount || a.row == RandomTransitionNumber);
        else if (name == QLatin1String("--from"))
            a.from = value;
        else if (name == QLatin1String("--to"))
            a.to = value;
        else if (name == QLatin1String("--out"))
            a.out = value;
        else if (name == QLatin1String("--ms"))
            ok = integer(0, std::numeric_limits<std::int32_t>::max(), a.ms);
        else if (name == QLatin1String("--fps"))
            ok = integer(1, 1000, a.fps);
        else if (name == QLatin1String("--seed"))
            ok = integer(0, std::numeric_limits<std::uint32_t>::max(), a.seed);
        else if (name == QLatin1String("--passes"))
            ok = integer(1, 2, a.passes);
        else if (name == QLatin1String("--direction"))
            a.direction = value;
        else if (name == QLatin1String("--option"))
            a.options << value;
        else if (name == QLatin1String("--zoom"))
            ok = parseZoom(value, a);
        else
            return QStringLiteral("unknown argument %1").arg(name);
        if (!ok)
            return QStringLiteral("bad value for %1: %2").arg(name, value);
    }
    if (a.row < 0 || a.from.isEmpty() || a.to.isEmpty() || a.out.isEmpty())
        return QStringLiteral("--row, --from, --to and --out are required");
    return {};
}

QString setOption(TTransition& descriptor, const QString& name, const QString& value) {
    switch (SetPropText(descriptor, name, value)) {
    case TSetPropResult::Ok:
        return {};
    case TSetPropResult::Undefined:
        return QStringLiteral("the transition has no property %1").arg(name);
    case TSetPropResult::ReadOnly:
        return QStringLiteral("property %1 is read-only").arg(name);
    case TSetPropResult::BadValue:
        break;
    }
    return QStringLiteral("bad value for %1: %2").arg(name, value);
}

// The descriptor the arguments describe; returns an error text, empty on success.
QString makeDescriptor(const FxArgs& a, TTransition& d) {
    d.TransitionNumber = static_cast<std::uint8_t>(a.row);
    d.Milliseconds = a.ms;
    d.PassSetting = a.passes == 2 ? teTwoPasses : teOnePass;
    d.Reversed = a.reversed;
    if (!a.direction.isEmpty()) {
        const bool bare = !a.direction.startsWith(QLatin1String("ted"), Qt::CaseInsensitive);
        if (!setOption(d, QStringLiteral("Direction"),
                       bare ? QStringLiteral("ted") + a.direction : a.direction)
                 .isEmpty())
            return QStringLiteral("unknown direction %1").arg(a.direction);
    }
    for (const QString& option : a.options) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return QStringLiteral("--option takes NAME=VALUE, not %1").arg(option);
        const QString error = setOption(d, option.left(eq), option.mid(eq + 1));
        if (!error.isEmpty())
            return error;
    }
    return {};
}

// The picture as an RGB32 frame, or an error text.
QString readPicture(const QString& path, QImage& picture) {
    QImageReader reader(path);
    picture = reader.read();
    if (picture.isNull())
        return QStringLiteral("cannot read %1: %2").arg(path, reader.errorString());
    picture = picture.convertToFormat(QImage::Format_RGB32);
    return {};
}

// A show in which a zoom spacer follows a slide whose picture filled the frame and was `last`:
// the spacer zooms into that picture.
struct ZoomShow {
    TSlideShow show;
    TSlide* spacer = nullptr;

    ZoomShow(const QImage& last, const QRect& zoom) {
        show.CurrentSize = last.size();
        auto picture = std::make_unique<TSlide>(&show);
        picture->FileName = QStringLiteral("picture"); // nothing is loaded: the show keeps its last picture
        picture->Placement = TPlacement{std::int16_t(last.height()), std::int16_t(last.width()), 0, 0};
        picture->BorderWidth = 0;
        picture->Style_Sheet_Options = SStyleSheetOptions{};
        TSlide::AddToShow(std::move(picture), show, 0);
        auto s = std::make_unique<TSlide>(&show);
        s->Spacer = true;
        s->ZoomTarget = std::int16_t(zoom.width());
        s->ZoomOrigin = TPoint{zoom.x(), zoom.y()};
        spacer = TSlide::AddToShow(std::move(s), show, 1);
        show.SetLastPicture(last);
    }
};

struct FrameLine {
    int pass;
    int step;
};

int runFx(const QStringList& args) {
    FxArgs a;
    if (const QString error = parseArgs(args, a); !error.isEmpty())
        return usageError(error);
    TTransition descriptor;
    if (const QString error = makeDescriptor(a, descriptor); !error.isEmpty())
        return usageError(error);

    QImage from, to;
    for (const QString& error : {readPicture(a.from, from), readPicture(a.to, to)}) {
        if (!error.isEmpty()) {
            lvErr() << "fx: " << error << "\n";
            return 1;
        }
    }
    if (from.size() != to.size()) {
        lvErr() << QStringLiteral("fx: picture sizes %1 x %2 and %3 x %4 differ\n")
                       .arg(from.width())
                       .arg(from.height())
                       .arg(to.width())
                       .arg(to.height());
        return 1;
    }
    TFrameFolder out(a.out, {a.from, a.to});
    if (const QString refusal = out.Check(); !refusal.isEmpty()) {
        lvErr() << "fx: " << refusal << "\n";
        return 1;
    }
    std::vector<FrameLine> lines;
    QString writeError;
    auto onFrame = [&](const QImage& frame, lvfx::FrameInfo info) {
        QString reason;
        if (writeError.isEmpty() && !out.Add(frame, reason))
            writeError =
                QStringLiteral("cannot write %1: %2").arg(out.FramePath(int(lines.size()) + 1), reason);
        lines.push_back({info.pass, info.step});
    };
    const TStyleSheet styleSheet; // a new sheet's random set, for row 255
    int frames = 0;
    if (CatalogueRowOf(descriptor.TransitionNumber).Type == ttZoom) {
        const QRect zoom = a.zoom.value_or(QRect(from.width() / 4, from.height() / 4, from.width() / 2, 1));
        ZoomShow zoomShow(from, zoom);
        zoomShow.spacer->Transition.Assign(descriptor);
        frames = RunTransition(zoomShow.spacer->Transition, to, from, zoomShow.spacer, {},
                               styleSheet.RandomSet, a.fps, onFrame, a.seed);
    } else {
        frames =
            RunTransition(descriptor, to, from, nullptr, {}, styleSheet.RandomSet, a.fps, onFrame, a.seed);
    }

    QByteArray text = "index\tpass\tstep\tframes\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(i + 1)
                    .arg(lines[i].pass)
                    .arg(lines[i].step)
                    .arg(frames)
                    .toUtf8();
    QString reason;
    if (writeError.isEmpty() && !out.Finish(text, reason))
        writeError = QStringLiteral("cannot write the frames: %1").arg(reason);
    if (!writeError.isEmpty()) {
        lvErr() << "fx: " << writeError << "\n";
        return 1;
    }
    return 0;
}

const LvToolCommand fxCommand("fx", kUsage, runFx);

} // namespace
