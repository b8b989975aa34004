#pragma once

#include <QString>
#include <QStringList>

// What the designer's command line asks for. A parameter is a switch only when it is one of the
// known switch words, in any letter case; every other parameter is a path, kept as typed, so that
// "/home/ann/show.sho" names a file although it begins with "/".
struct TDesignerCommandLine {
    bool NoSplash = false;     // "/s" or "-embedding": no splash window
    bool RunAndClose = false;  // "/r": play the show once from its first slide, then end
    bool RunAfterLoad = false; // "/c": play the show, then show the designer
    bool Embedding = false;    // "-embedding": started by an automation client; the window stays hidden
    // The switches the automation server reads for itself ("regserver", "unregserver",
    // "automation", "embedding" after "/" or "-", other than "-embedding"), lower-cased without
    // their lead character, in command-line order.
    QStringList AutomationSwitches;
    // The first path of the command line; empty when there is none.
    QString StartShowFile;

    friend bool operator==(const TDesignerCommandLine&, const TDesignerCommandLine&) = default;
};

// Reads the parameters (without the program's own name). A switch given twice is simply set.
TDesignerCommandLine ParseDesignerCommandLine(const QStringList& parameters);
