// lmvlss: the screen saver.
//
//   lmvlss [/s | /p WINDOW | /c | /c:WINDOW | /a WINDOW] [--frames N] [--show SHOW]
//
// "/s" (or any switch that is none of the others) plays the show as the screen saver until a
// key, a click or a real mouse move; a second saver started meanwhile ends at once. "/p WINDOW"
// draws the preview, one slide a second, inside the window with that id (a window of its own for
// 0) until that window is gone. "/c", or no switch at all, opens the settings dialog ("Suppress
// Sound", "Hide Mouse Cursor"). "/a WINDOW" would change the screen-saver password: this desktop
// has none, so it ends at once. Switches are recognised in any letter case and with "-" or
// nothing in place of "/". "--frames N" ends a run after N slides (a preview after N slides
// drawn); "--show SHOW" plays the show file SHOW instead of the attached one.
//
// A generated screen saver is a copy of this program with a show attached behind its code
// (distribution/ExportExecutable): its run unpacks the show into "<name>~s" in the user's private
// temporary folder, its preview into "<name>~p", and removes that folder when it ends. The
// program itself carries no show.
//
// Exit status 0 when done, 1 when there is no show to play or no window to draw the preview in,
// 2 for a wrong command line (the reason on stderr).
//
// With LUMENVALE_MESSAGES=stderr the message boxes become lines on stderr, for unattended runs.
// SIGTERM, SIGINT and SIGHUP end the show (or the unpacking) at once, as a key does, and the
// program removes its work folder on its normal way out.

#include "platform/QtMessageService.h"
#include "platform/TerminationSignals.h"
#include "players/ScreenSaverMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const TProgramMessages messages;
    TTerminationSignals termination;
    const int status =
        ScreenSaverMain(QApplication::arguments().mid(1), QApplication::applicationFilePath(), &termination);
    return termination.ExitStatus(status);
}
