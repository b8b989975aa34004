#pragma once

// The programs' help: one HTML page per help context in the "help" folder beside the program,
// opened in the desktop's browser.

#include <QString>

// The page of a help context: <programFolder>/help/<context>.html; empty when it does not exist.
QString HelpPagePath(const QString& programFolder, int context);

// Opens a help page in the desktop's browser; true when the desktop accepted it.
bool OpenHelpPage(const QString& page);
