#pragma once

// The screen saver's program body: the desktop starts the saver with a switch that says what to
// do (change the password, draw the preview into a window, show the settings, or run), and
// the saver does that one thing and ends.

#include "player/SlidePrep.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TTerminationSignals;

// What one start of the screen saver does.
enum class TScreenSaverMode : std::uint8_t {
    ChangePassword = 0, // "/a WINDOW": change the screen-saver password
    Preview = 1,        // "/p WINDOW": the preview inside the desktop's small window
    Settings = 2,       // "/c", "/c:WINDOW" or no switch: the settings dialog
    Run = 3,            // "/s" and anything else: play the show as the screen saver
    Done = 4,           // nothing more to do (the password changed, another saver running)
};
const char* ScreenSaverModeName(TScreenSaverMode mode);

// The mode the first parameter selects. Letter case does not matter; a switch is recognised by
// its first characters ("/a", "-a" or "a" ...), so "/c:1234" and "CP" open the settings.
TScreenSaverMode ScreenSaverModeOf(const QString& parameter1);

// The command line, read. Options of our own start with "--" and may stand anywhere:
//   --frames N   ends the run after N slides (the preview after N slides drawn); for tests and
//                unattended runs, since a screen saver otherwise plays until a key or a mouse move
//   --show SHOW  plays the show file SHOW instead of the show attached to the program (tests)
struct TScreenSaverCommandLine {
    TScreenSaverMode Mode = TScreenSaverMode::Run;
    std::uint64_t Window = 0; // the second parameter of "/a" and "/p"; 0 when not given
    int Frames = 0;           // 0: no limit
    QString ShowFile;
    QString Error; // not empty: the command line is wrong, and why
};
TScreenSaverCommandLine ParseScreenSaverCommandLine(const QStringList& parameters);

// The player's state watcher (TPlayerServices::OnStateChanged) that ends the show once `frames`
// slides have been on screen for their time (--frames).
std::function<void(TPlayerState state, int shownIndex, std::int64_t tick)> ScreenSaverFrameLimit(int frames);

// The usage line for a wrong command line.
QString ScreenSaverUsage();

// Changes the screen-saver password (key: the settings key of the password, parent: the
// window to own the password dialog). This desktop has no screen-saver password (it locks the
// screen itself), so there is nothing to change and the call returns at once.
void ChangeScreenSaverPassword(const QString& key, std::uint64_t parent);

// The whole run for the command line's parameters (without the program's name); programFile is
// the running program's file, whose base name names the single-instance lock and whose attached
// show is played (unless --show names a show file). termination, when given, stops the
// unpacking of the attached show. Returns the exit status: 0 when done (also when another
// instance was running), 1 when the show could not be played, 2 for a wrong command line. Needs
// the application object.
int ScreenSaverMain(const QStringList& parameters, const QString& programFile,
                    TTerminationSignals* termination = nullptr);
