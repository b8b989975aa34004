#pragma once

// Shortcuts as this desktop keeps them: symbolic links, and desktop entry files (".desktop") of
// the types "Link" (a URL or path) and "Application" (a command line). Reading never runs or
// opens anything.

#include <QString>
#include <QStringList>

#include <optional>

struct TShellLinkData {
    QString Target;
    QString WorkingDir;
    QString Description;
    QString Arguments;
    QString IconLocation;
    int IconNumber = 0;
    int ShowCmd = 1; // the platform's show value; desktop entries have none: normal
    int HotKey = 0;  // desktop entries have none
};

enum class TShellLinkResult {
    Resolved,   // the shortcut names an existing file or folder; data is filled
    Unresolved, // a shortcut, but its target is gone or is not a local file; data untouched
    Unreadable, // not a shortcut this desktop knows, or it cannot be read; data untouched
};

TShellLinkResult readShellLink(const QString& file, TShellLinkData& data);

// Splits a desktop entry's command line into its words (quoting and escapes undone, field codes
// such as %f and %U dropped, %% kept as %). Nothing when the quoting is broken.
std::optional<QStringList> splitDesktopExec(const QString& exec);
