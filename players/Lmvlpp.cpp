// lmvlpp: the portable player, shipped beside exported shows and on compilation discs.
//
//   lmvlpp SHOW.bld | SHOW.sho   plays the show once, full screen, and ends (no window)
//   lmvlpp PLAYLIST.lst          opens the window with the play list loaded and starts it
//   lmvlpp                       opens the window listing the shows in the program's folder tree
//
// A parameter beginning with "\" (a disc's autorun command, "\playlist.lst") is taken from the
// program's folder. A show that does not load (the reason in a box) opens the window instead.
// The window's run plays the checked shows one after the other and shows the window again; the
// program ends when the window is closed. Exit status 0.
//
// With LUMENVALE_MESSAGES=stderr the message boxes become lines on stderr, for unattended runs.
// SIGTERM, SIGINT and SIGHUP end the show at once and close the window; copied sounds and
// installed fonts are removed on the way out.

#include "model/TransitionUnit.h"
#include "platform/App_Common.h"
#include "platform/QtMessageService.h"
#include "platform/TerminationSignals.h"
#include "players/PortablePlayer.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const TProgramMessages messages;
    TTerminationSignals termination;
    InitializeTransitionUnit();

    const QString programFolder = AppFolder();
    const QStringList parameters = QApplication::arguments().mid(1);
    // The first parameter that names a show is played without the window.
    for (const QString& parameter : parameters) {
        if (!IsShowFileName(parameter))
            continue;
        if (PlayShowFile(CommandLineFile(programFolder, parameter)))
            return termination.ExitStatus(0);
        break;
    }
    if (termination.Received() != 0)
        return termination.ExitStatus(0);

    TPortablePlayerForm form(programFolder, CommandLineFile(programFolder, parameters.value(0)));
    form.show();
    return termination.ExitStatus(QApplication::exec());
}
