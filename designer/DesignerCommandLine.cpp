/*
 * Turns the designer's parameters into a TDesignerCommandLine. Each parameter is lower-cased and
 * tested in order against the fixed switches, then the automation words. Any other non-empty
 * parameter becomes the start show file if none has been set yet.
 */
#include "designer/DesignerCommandLine.h"

#include <QDir>

#include <array>

namespace {

// The words the automation server reads, after "/" or "-".
constexpr std::array<const char*, 4> kAutomationWords{"regserver", "unregserver", "automation", "embedding"};

// The lower-cased word after the lead character must match whole, so "/regserverx" and a lone "/"
// are not switches.
bool isAutomationSwitch(const QString& lower) {
    if (lower.size() < 2 || (lower[0] != QLatin1Char('/') && lower[0] != QLatin1Char('-')))
        return false;
    for (const char* word : kAutomationWords) {
        if (lower.mid(1) == QLatin1String(word))
            return true;
    }
    return false;
}

} // namespace

TDesignerCommandLine ParseDesignerCommandLine(const QStringList& parameters) {
    return ParseDesignerCommandLine(parameters, QDir::currentPath());
}

TDesignerCommandLine ParseDesignerCommandLine(const QStringList& parameters, const QString& currentFolder) {
    TDesignerCommandLine line;
    for (const QString& parameter : parameters) {
        const QString lower = parameter.toLower();
        if (lower == QLatin1String("/s")) {
            line.NoSplash = true;
        } else if (lower == QLatin1String("/r")) {
            line.RunAndClose = true;
        } else if (lower == QLatin1String("/c")) {
            line.RunAfterLoad = true;
        } else if (lower == QLatin1String("-embedding")) {
            line.NoSplash = true;
            line.Embedding = true;
        } else if (isAutomationSwitch(lower)) {
            line.AutomationSwitches.append(lower.mid(1));
        } else if (line.StartShowFile.isEmpty() && !parameter.isEmpty()) {
            line.StartShowFile = QDir::isAbsolutePath(parameter)
                                     ? parameter
                                     : QDir::cleanPath(QDir(currentFolder).absoluteFilePath(parameter));
        }
    }
    return line;
}
