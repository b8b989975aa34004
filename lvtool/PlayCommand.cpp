// lvtool play: plays a show file through the player and prints the timing statistics.
//
//   lvtool play SHOW [--window] [--picture INDEX OUT.png]
//                                 loads SHOW, plays it once from its first slide (full screen,
//                                 or in a window with --window) and, when it has ended, prints
//                                 the header "slide<TAB>PlayState<TAB>PlayedLate<TAB>PlayTime<TAB>
//                                 PlayCount", then one line per slide, tab-separated: the slide's
//                                 index (from 0), PlayState, PlayedLate (0 or 1), PlayTime (ms)
//                                 and PlayCount. A slide whose picture file is missing is named
//                                 in a warning on stderr (it plays with its background).
//                                 --picture writes what the slide canvas shows while slide INDEX
//                                 is on screen (once its transition has ended) to OUT.png.
//
// Exit 0 when the show was played; 1 when SHOW does not load or the picture was not written (the
// reason on stderr; OUT.png is refused before the show plays when it is a file of the show or of
// the program, or no regular file); 2 for a wrong command line. Without a sound device set, sound goes to
// SDL's null device. SIGTERM stops the show as Esc does and exits 0 (SIGINT 130, SIGHUP 129) after the
// statistics.

#include "LvTool.h"

#include "base/MessageService.h"
#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "platform/TerminationSignals.h"
#include "player/SlidePrep.h"
#include "showfile/ShowFile.h"

#include <QApplication>

namespace {

// Boxes become lines on stderr, their texts as they stand: a tool never waits for a click.
class TRawStderrMessages : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override {
        lvErr() << request.Text << "\n";
        return request.IsQuestion() ? mrCancel : mrOk;
    }
};

// The player window on screen now, or null.
TSlidePrepForm* playerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TSlidePrepForm*>(w))
            return form;
    return nullptr;
}

int playCommand(const QStringList& args) {
    QStringList rest = args;
    const bool windowed = rest.removeAll(QStringLiteral("--window")) > 0;
    int pictureIndex = -1;
    QString picturePath;
    if (const qsizetype at = rest.indexOf(QStringLiteral("--picture")); at >= 0) {
        bool ok = at + 2 < rest.size();
        if (ok) {
            pictureIndex = rest[at + 1].toInt(&ok);
            picturePath = rest[at + 2];
            ok = ok && pictureIndex >= 0 && !picturePath.isEmpty();
        }
        if (!ok) {
            lvErr() << "usage: lvtool play SHOW [--window] [--picture INDEX OUT.png]\n";
            return 2;
        }
        rest.remove(at, 3);
    }
    if (rest.size() != 1 || rest[0].startsWith(QLatin1String("--"))) {
        lvErr() << "usage: lvtool play SHOW [--window] [--picture INDEX OUT.png]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // A signal closes the player's window as Esc does (lvtool handles signals for its whole run).
    TTerminationSignals* termination = TTerminationSignals::Current();
    if (termination)
        termination->SetCloseWindows(true);
    const auto exitStatus = [termination](int normal) {
        return termination ? termination->ExitStatus(normal) : normal;
    };
    TRawStderrMessages messages;
    const TMessageServiceScope scope(messages);
    InitializeTransitionUnit();

    TSlideShow show;
    const TShowFileResult result = ReadShowFile(show, rest[0], TShowScreen::Current());
    if (!result.Ok()) {
        lvErr() << result.Text << "\n";
        return 1;
    }
    if (!picturePath.isEmpty())
        if (const QString refusal = ShowTargetRefusal(show, picturePath); !refusal.isEmpty()) {
            lvErr() << "lvtool play: " << refusal << "\n";
            return 1;
        }
    WarnOfMissingPictures(show, QStringLiteral("lvtool play"));
    TPlayerServices services;
    QString pictureError =
        picturePath.isEmpty() ? QString() : QStringLiteral("slide %1 was never shown").arg(pictureIndex);
    services.OnStateChanged = [&](TPlayerState state, int shownIndex, std::int64_t) {
        if (state != TPlayerState::Showing || shownIndex != pictureIndex || picturePath.isEmpty())
            return;
        const TSlidePrepForm* form = playerWindow();
        const QImage picture = form && form->SlideCanvas() ? form->SlideCanvas()->Picture() : QImage();
        QString reason;
        if (picture.isNull())
            pictureError = QStringLiteral("the player shows no picture");
        else if (!SaveShowPicture(show, picturePath, picture, reason))
            pictureError = QStringLiteral("cannot write %1: %2").arg(picturePath, reason);
        else
            pictureError.clear();
        picturePath.clear(); // the first time the slide is on screen
    };
    show.Play(0, true, windowed, false, 0, nullptr, &services);
    lvOut() << "slide\tPlayState\tPlayedLate\tPlayTime\tPlayCount\n";
    for (int i = 0; i < show.Slides().Count(); ++i) {
        const TSlide* slide = show.Slides().Slide(i);
        lvOut() << i << '\t' << static_cast<int>(slide->PlayState) << '\t' << (slide->PlayedLate ? 1 : 0)
                << '\t' << slide->PlayTime << '\t' << slide->PlayCount << '\n';
    }
    if (!pictureError.isEmpty()) {
        lvErr() << "lvtool play: " << pictureError << "\n";
        if (exitStatus(0) == 0)
            return 1;
    }
    return exitStatus(0);
}

const LvToolCommand playCommandEntry("play", "play SHOW [--window] [--picture INDEX OUT.png]", playCommand);

} // namespace
