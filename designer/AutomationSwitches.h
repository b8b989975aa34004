#pragma once

// The automation switches of lvmaker's command line, and the session bus's service file that lets
// the bus start the designer for a controller (see SlideShowOLE.h).
//
// A parameter is an automation switch when it is "/" or "-" followed by "regserver",
// "unregserver", "automation" or "embedding", in any case. With several, the first of that list
// wins.
// - regserver writes the service file for the user and the program ends (before any window);
// - unregserver removes it and the program ends;
// - automation or embedding makes an automation start;
// - every other start (these two included) writes the service file only when no service folder of
//   the session bus has one for the name yet. Writing it on every start would point the bus at
//   whichever copy of the program ran last, a build tree's for one; regserver rewrites it on purpose.
//
// The user's file is $XDG_DATA_HOME/dbus-1/services/Lvmaker.SlideShowOLE.service (XDG_DATA_HOME
// defaults to ~/.local/share); it starts the program by its absolute path with "-embedding".
//
// GUI thread or before the application object exists; nothing here needs a bus or a window.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

enum class TAutomationSwitch { None, RegServer, UnregServer, Automation };

// The switch that parameters (the command line without the program's name) ask for.
TAutomationSwitch FindAutomationSwitch(const QStringList& parameters);

struct TAutomationStartup {
    // Set when the program must end now, before making its window: 0 when regserver or
    // unregserver did their work, 1 when they failed (the reason is printed on stderr).
    std::optional<int> ExitCode;
    // The program was started for a controller: its window stays hidden until the controller
    // shows it, and the program ends when its last caller has left (TSlideShowOLE::TStart).
    bool AutomationStart = false;
    // Why regserver or unregserver failed; empty otherwise.
    QString ErrorText;
};

// What lvmaker's main() calls once the application object exists and before the window is made:
// programPath is the running program's absolute path (QCoreApplication::applicationFilePath()).
TAutomationStartup HandleAutomationSwitches(const QStringList& parameters, const QString& programPath);

// The user's service file.
QString AutomationServiceFilePath();
// Its text for the program at programPath; empty when that path cannot be written into it (not
// absolute, or with control characters).
QByteArray AutomationServiceFileText(const QString& programPath);
// True when one of the session bus's service folders (the user's and XDG_DATA_DIRS') has a
// service file for the name.
bool AutomationServiceFileExists();
// Writes the user's service file for the program at programPath (replacing an old one).
bool RegisterAutomationServer(const QString& programPath, QString* errorText = nullptr);
// Removes the user's service file; true also when there was none.
bool UnregisterAutomationServer(QString* errorText = nullptr);
