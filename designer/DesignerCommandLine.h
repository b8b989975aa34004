#pragma once

#include <QString>
#include <QStringList>

// What the designer's command line asks for. A parameter is a switch only when it is one of the
// known switch words, in any letter case; every other parameter is a path, so that
// "/home/ann/show.sho" names a file although it begins with "/". An absolute path is kept as
// typed; a relative one is taken from the folder the program was started in and made absolute
// here, once, so that saving, exporting and the recent list never meet a name that depends on
// the current folder.
struct TDesignerCommandLine {
    bool NoSplash = false;     // "/s" or "-embedding": no splash window
    bool RunAndClose = false;  // "/r": play the show once from its first slide, then end
    bool RunAfterLoad = false; // "/c": play the show, then show the designer
    bool Embedding = false;    // "-embedding": started by an automation client; the window stays hidden
    // The switches the automation server reads for itself ("regserver", "unregserver",
    // "automation", "embedding" after "/" or "-", other than "-embedding"), lower-cased without
    // their lead character, in command-line order.
    QStringList AutomationSwitches;
    // The first path of the command line, absolute; empty when there is none.
    QString StartShowFile;

    friend bool operator==(const TDesignerCommandLine&, const TDesignerCommandLine&) = default;
};

// Reads the parameters (without the program's own name). A switch given twice is simply set. A
// relative path is taken from currentFolder (the process's current folder when not given).
TDesignerCommandLine ParseDesignerCommandLine(const QStringList& parameters);
TDesignerCommandLine ParseDesignerCommandLine(const QStringList& parameters, const QString& currentFolder);
