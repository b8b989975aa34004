// lmvlsa: the free-standing player. A copy of it with a slide show attached behind its code (a
// free-standing program made by the designer's export) plays that show once, full screen, and
// ends:
//
//   ./Trip_2        (no arguments)
//
// The show's files are unpacked into "Trip_2" in the user's private temporary folder
// ($TMPDIR/lumenvale-<uid>/) and removed when the show ends; the current folder is left as it
// was. Exit status 0 when the show was played (also when the user stopped it), 1 when the
// program carries no show, its show is damaged or cannot be unpacked or loaded (the message in a
// box). The player itself, with no show attached, says "There's no slide show attached to this
// program!".
//
// With LUMENVALE_MESSAGES=stderr the message boxes become lines on stderr, for unattended runs.
// SIGTERM, SIGINT and SIGHUP end the show at once; the work folder is removed on the way out.

#include "model/TransitionUnit.h"
#include "platform/QtMessageService.h"
#include "platform/TerminationSignals.h"
#include "players/PlayFreestanding.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumenvale Free-Standing"));
    const TProgramMessages messages;
    TTerminationSignals termination;
    InitializeTransitionUnit();

    TPlayFreeStandingForm form(QApplication::applicationFilePath());
    QObject::connect(&termination, &TTerminationSignals::Requested, &form, [&form](int) { form.Cancel(); });
    const TAttachedRunResult result = form.PlayAttachedShow();
    return termination.ExitStatus(TPlayFreeStandingForm::ExitStatusOf(result));
}
