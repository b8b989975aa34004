// lvmaker: the slide-show designer.
//
//   lvmaker [SHOW] [/s] [/r] [/c] [-embedding] [-automation] [-regserver] [-unregserver]
//
// SHOW opens that show; "/s" starts without the splash window; "/r" plays SHOW once from its
// first slide and ends without showing the designer (exit status 1 when SHOW does not load);
// "/c" plays SHOW and then shows the designer; "-embedding" starts hidden for an automation
// client, and "-automation" starts for one with the window shown: either ends when its last
// client has left the session bus. "-regserver" writes the session bus's service file that lets
// clients start the designer and ends, "-unregserver" removes it and ends (either switch may
// also start with "/"). Switches are recognised in any letter case; every other parameter names
// a file (a relative name is taken from the current folder).
//
// While it runs, the designer serves automation clients on the session bus as
// "Lvmaker.SlideShowOLE" (see designer/SlideShowOLE.h); without a bus it works all the same.
//
// With LUMENVALE_MESSAGES=stderr in the environment the message boxes become lines on stderr
// ("caption: text") and questions are answered as if their box had been closed, for unattended
// runs where nobody can answer a box (the program's own process tests use it).
//
// SIGTERM, SIGINT and SIGHUP end the designer within moments in whatever it is doing (a question
// or dialog open, a show playing, hidden for an automation client), without its closing
// questions: unsaved changes are first written as a recovered show into the program's data
// folder ("Recovered"), which the next start offers to open.

#include "designer/AutomationSwitches.h"
#include "designer/SlideShowOLE.h"
#include "designer/SlideshowDesign.h"
#include "model/TransitionUnit.h"
#include "platform/QtMessageService.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QPointer>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const TProgramMessages messages;
    TTerminationSignals termination(false);
    // Ended from outside, the program is gone this long after the signal at the latest.
    termination.EndAtOnce(std::chrono::milliseconds(1500));
    // The window, once it exists: its unsaved work is kept before the program ends.
    QPointer<TSlideshowDesignForm> designer;
    QObject::connect(&termination, &TTerminationSignals::Requested, [&designer] {
        if (designer)
            designer->KeepUnsavedWork();
    });
    const QStringList parameters = QApplication::arguments().mid(1);

    const TAutomationStartup startup =
        HandleAutomationSwitches(parameters, QApplication::applicationFilePath());
    if (startup.ExitCode)
        return *startup.ExitCode;
    InitializeTransitionUnit();
    // The program ends when its window closes or its last automation client leaves, never
    // because a message box of a hidden designer closed.
    QApplication::setQuitOnLastWindowClosed(false);

    TSlideshowDesignForm form(parameters);
    designer = &form;
    // A window that is never shown (a "/r" run) ends the program through its own close.
    QObject::connect(
        &form, &TSlideshowDesignForm::Closed, &app, [&form] { QApplication::exit(form.ExitCode()); },
        Qt::QueuedConnection);

    // The server goes before the window it serves.
    TSlideShowOLE server(form.AutomationTarget(), startup.AutomationStart ? TSlideShowOLE::TStart::Automation
                                                                          : TSlideShowOLE::TStart::Ordinary);
    QObject::connect(&form, &TSlideshowDesignForm::DesignerClosing, &server,
                     &TSlideShowOLE::NotifyDesignerClosing, Qt::DirectConnection);
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "lvmaker: %s\n", error.toLocal8Bit().constData());
        // A designer started for a client that cannot reach it would wait unseen forever.
        if (startup.AutomationStart)
            return 1;
    }

    if (form.ShowAtStart())
        form.show();
    // A signal during the start (a show playing, the splash, a question) has left its loops
    // already; the main loop would start afresh.
    if (termination.Received())
        return termination.ExitStatus();
    return termination.ExitStatus(QApplication::exec());
}
