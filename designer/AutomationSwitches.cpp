/*
 * Parses the command line for automation switches and manages the user's session-bus service file
 * that lets the bus start the designer. FindAutomationSwitch reduces the parameters to one switch,
 * and HandleAutomationSwitches acts on it: regserver and unregserver write or remove the file and
 * set an exit code, while any other start writes the file only when no service folder holds it
 * yet. AutomationServiceFileText builds the file's text by shell-quoting the program path and then
 * doubling its backslashes, in that order, because the bus undoes the two layers in reverse.
 * Failures come back as text through an optional out-parameter, and for the two switches they are
 * also printed on stderr.
 */
#include "designer/AutomationSwitches.h"

#include "designer/SlideShowOLE.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QString& serviceFileName() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QString name = QLatin1String(TSlideShowOLE::ServiceName) + QLatin1String(".service");
    return name;
}

QString serviceFileIn(const QString& dataFolder) {
    // dataFolder is one XDG data folder: "/usr/share" gives "/usr/share/dbus-1/services/" followed
    // by the service name and ".service".
    return dataFolder + QLatin1String("/dbus-1/services/") + serviceFileName();
}

// The bus splits the Exec line as a shell would: inside single quotes nothing is special, and a
// single quote itself is closed, escaped and reopened.
QString shellQuoted(const QString& text) {
    QString quoted = text;
    // Example: it's becomes it'\''s, and the wrapping below gives 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Before that the bus reads the value as a desktop file's, where a backslash starts an escape
// (and a file with an unknown one is ignored): each backslash is written twice.
QString keyFileEscaped(const QString& value) {
    QString escaped = value;
    // Example: a quoted path '/a\b' is written as '/a\\b', which the key-file reading turns back
    // into '/a\b' before the shell split.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return escaped;
}

bool hasControlCharacter(const QString& text) {
    // Control characters include newline and tab; a newline in the path would end the Exec line
    // early.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

int failed(TAutomationStartup& startup, const QString& reason) {
    // The reason is kept in the result as well as printed, so the caller can show it too.
    startup.ErrorText = reason;
    std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
    return 1;
}

} // namespace

TAutomationSwitch FindAutomationSwitch(const QStringList& parameters) {
    bool reg = false, unreg = false, automation = false;
    for (const QString& parameter : parameters) {
        // A lone "/" or "-" and words without a leading sign are skipped, and the rest is
        // lowercased, so "-RegServer" and "/REGSERVER" match alike.
        if (parameter.size() < 2 || (parameter[0] != QLatin1Char('/') && parameter[0] != QLatin1Char('-')))
            continue;
        const QString word = parameter.mid(1).toLower();
        // The flags gather over all parameters, so their order on the command line does not
        // matter; the fixed order of the checks below picks the winner.
        reg = reg || word == QLatin1String("regserver");
        unreg = unreg || word == QLatin1String("unregserver");
        automation = automation || word == QLatin1String("automation") || word == QLatin1String("embedding");
    }
    if (reg)
        return TAutomationSwitch::RegServer;
    if (unreg)
        return TAutomationSwitch::UnregServer;
    return automation ? TAutomationSwitch::Automation : TAutomationSwitch::None;
}

QString AutomationServiceFilePath() {
    // Only this user folder is ever written; the other data folders are only read by
    // AutomationServiceFileExists.
    return serviceFileIn(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QByteArray AutomationServiceFileText(const QString& programPath) {
    // An empty result is how RegisterAutomationServer learns that the path was rejected.
    if (!QDir::isAbsolutePath(programPath) || hasControlCharacter(programPath))
        return QByteArray();
    // Example: /opt/lv maker/lvmaker gives Exec='/opt/lv maker/lvmaker' -embedding, so the space
    // survives the split.
    const QString text = QLatin1String("[D-BUS Service]\nName=") + QLatin1String(TSlideShowOLE::ServiceName) +
                         QLatin1String("\nExec=") + keyFileEscaped(shellQuoted(programPath)) +
                         QLatin1String(" -embedding\n");
    return text.toUtf8();
}

bool AutomationServiceFileExists() {
    // A file in any folder counts, the user's or a system one, so a file already present in
    // another folder is left alone.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : folders)
        if (QFileInfo::exists(serviceFileIn(folder)))
            return true;
    return false;
}

bool RegisterAutomationServer(const QString& programPath, QString* errorText) {
    const QByteArray text = AutomationServiceFileText(programPath);
    const QString path = AutomationServiceFilePath();
    QString reason;
    // The checks run in order and the first that fails sets the reason; saveFileReplacing fills in
    // its own reason when it fails.
    if (text.isEmpty())
        reason = QStringLiteral("The program's path cannot be written into a service file.");
    else if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        reason = QStringLiteral("The folder %1 cannot be made.").arg(QFileInfo(path).absolutePath());
    else if (saveFileReplacing(path, text, &reason))
        return true;
    if (errorText)
        *errorText = QStringLiteral("Cannot register the automation server in %1: %2").arg(path, reason);
    return false;
}

bool UnregisterAutomationServer(QString* errorText) {
    const QString path = AutomationServiceFilePath();
    QFile file(path);
    // A dangling symbolic link is not reported by exists() but still takes the name, so it is
    // removed as well; when nothing is there the call succeeds, so repeating unregserver is
    // harmless.
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return true;
    if (file.remove())
        return true;
    if (errorText)
        *errorText =
            QStringLiteral("Cannot unregister the automation server in %1: %2").arg(path, file.errorString());
    return false;
}

TAutomationStartup HandleAutomationSwitches(const QStringList& parameters, const QString& programPath) {
    TAutomationStartup startup;
    QString reason;
    switch (FindAutomationSwitch(parameters)) {
    case TAutomationSwitch::RegServer:
        // failed() stores the reason, prints it and gives exit code 1.
        startup.ExitCode = RegisterAutomationServer(programPath, &reason) ? 0 : failed(startup, reason);
        return startup;
    case TAutomationSwitch::UnregServer:
        startup.ExitCode = UnregisterAutomationServer(&reason) ? 0 : failed(startup, reason);
        return startup;
    case TAutomationSwitch::Automation:
        startup.AutomationStart = true;
        break;
    case TAutomationSwitch::None:
        break;
    }
    // A designer that cannot register itself still works; controllers just cannot start it.
    if (!AutomationServiceFileExists())
        RegisterAutomationServer(programPath);
    return startup;
}
