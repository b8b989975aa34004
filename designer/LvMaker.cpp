// lvmaker: the slide-show designer.
//
//   lvmaker [SHOW] [/s] [/r] [/c] [-embedding]
//
// SHOW opens that show; "/s" starts without the splash window; "/r" plays SHOW once from its
// first slide and ends without showing the designer (exit status 1 when SHOW does not load);
// "/c" plays SHOW and then shows the designer; "-embedding" starts hidden for an automation
// client. Switches are recognised in any letter case; every other parameter names a file.

#include "designer/SlideshowDesign.h"
#include "model/TransitionUnit.h"
#include "platform/QtMessageService.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TQtMessageService messages;
    const TMessageServiceScope messageScope(messages);
    const TTerminationSignals termination;
    InitializeTransitionUnit();

    TSlideshowDesignForm form(QApplication::arguments().mid(1));
    // A window that is never shown (a "/r" run) ends the program through its own close.
    QObject::connect(
        &form, &TSlideshowDesignForm::Closed, &app, [&form] { QApplication::exit(form.ExitCode()); },
        Qt::QueuedConnection);
    if (form.ShowAtStart())
        form.show();
    return termination.ExitStatus(QApplication::exec());
}
