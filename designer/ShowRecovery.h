#pragma once

// Work kept when the designer is ended from outside (a termination signal: the session ends, a
// terminal goes away) while its show has unsaved changes. The open show is written as a show
// file of its own into the recovery folder, the way every save writes (a temporary file renamed
// into place), and the next start offers to open it.
//
// No boxes: the callers tell the user. GUI thread (the show file is written for the screen).

#include <QString>
#include <QStringList>

class TSlideShow;

// "<the program's data folder>/Recovered".
QString DefaultRecoveryFolder();

// Writes show into folder (made, private to the user, when missing) as "<show's name>.sho", or
// "<show's name> (2).sho" and so on when that name is taken: a file already there is never
// replaced. The path written; empty, with the reason in error, when nothing could be written.
QString WriteRecoveryFile(const TSlideShow& show, const QString& folder, QString& error);

// The recovered shows in folder, newest first. Empty files (what a write cut short by a power
// failure may leave) are no shows and are left out.
QStringList RecoveredShowFiles(const QString& folder);
