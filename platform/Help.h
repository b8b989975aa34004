#pragma once

// The programs' help: one HTML page per help context in the "help" folder beside the program,
// opened in the desktop's browser.

#include <QString>

#include <span>

// The page of a help context: <programFolder>/help/<context>.html; empty when it does not exist.
QString HelpPagePath(const QString& programFolder, int context);

// Opens a help page in the desktop's browser; true when the desktop accepted it.
bool OpenHelpPage(const QString& page);

// A help context and the window whose page it is.
struct THelpContext {
    int Context;
    const char* Window;
};

// Every help context the programs' windows use; each has its page help/<context>.html beside the
// programs, and help/index.html lists them. A new window takes its context from here.
std::span<const THelpContext> HelpContexts();
