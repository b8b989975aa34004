// lvtool render SHOW INDEX OUT.png: loads SHOW (rescaled to the screen, as the players load it),
// composes slide INDEX (0 for the first) with the style sheet applied, at the show's screen size
// (a Pan slide's picture may come out wider or taller), and writes it as a PNG file.
//
// Exit 0 when written; 1 when the show does not load, INDEX is not a slide of it or OUT cannot
// be written (the message on stderr); 2 for a wrong command line. A slide whose picture file is
// missing is drawn with its background and named in a warning on stderr (exit 0). The screen is Qt's primary
// screen: pin it with the offscreen platform's configuration file.

#include "LvTool.h"

#include "base/MessageService.h"
#include "compose/RenderSlide.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

namespace {

int fail(const QString& text) {
    lvErr() << text << "\n";
    return 1;
}

int renderCommand(const QStringList& args) {
    if (args.size() != 3) {
        lvErr() << "usage: lvtool render SHOW INDEX OUT.png\n";
        return 2;
    }
    bool isNumber = false;
    const int index = args[1].toInt(&isNumber);
    if (!isNumber) {
        lvErr() << "lvtool render: INDEX must be a number, not \"" << args[1] << "\"\n";
        return 2;
    }
    TStderrMessages messages;
    const TMessageServiceScope scope(messages);
    TSlideShow show;
    if (!show.LoadFromFile(args[0]))
        return 1;
    if (const QString refusal = ShowTargetRefusal(show, args[2]); !refusal.isEmpty())
        return fail(QStringLiteral("lvtool render: ") + refusal);
    const int count = show.Slides().Count();
    if (index < 0 || index >= count)
        return fail(QStringLiteral("lvtool render: the show has %1 slides; there is no slide %2")
                        .arg(count)
                        .arg(index));
    const QSize screen = show.CurrentSize;
    if (screen.isEmpty())
        return fail(QStringLiteral("lvtool render: the show's screen size is empty"));

    WarnOfMissingPictures(show, QStringLiteral("lvtool render"), index);
    show.NumberSlides();
    TSlide applied(&show);
    applied.ApplyStyleSheet(*show.Slides().Slide(index), show.StyleSheet, false);
    QImage bitmap(screen, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    applied.RenderSlide(bitmap, nullptr, rsDrawAll, nullptr);

    QString error;
    if (!SaveShowPicture(show, args[2], bitmap, error))
        return fail(QStringLiteral("lvtool render: cannot write %1: %2").arg(args[2], error));
    return 0;
}

const LvToolCommand command("render", "render SHOW INDEX OUT.png", renderCommand);

} // namespace
