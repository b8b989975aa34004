#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// The settings all four programs share (what the Windows programs kept in the registry): one INI
// file per scope, organisation "Greyfennel", application "Lumenvale", so that the screen saver
// writes what the player reads. A setting is addressed by a root, a section and a value name.
// Under the user's root a section is a top-level group ("Settings", "PROCESS"); under the local
// machine's root sections live below "Software/Greyfennel/Lumenvale". Values are stored as text:
// integers in decimal, Booleans as "0" and "1".
//
// A TSettings object is cheap; callers make one or are given one. Each call opens the file
// afresh, so several objects (and programs) see each other's writes.
enum class TRegRoot {
    CurrentUser,  // the user scope
    LocalMachine, // the system scope
};

class TSettings {
public:
    // The shared settings files of the user and the system.
    TSettings();
    // Explicit files (tests, or a program told where its settings are).
    TSettings(QString userFile, QString systemFile);

    QString FileName(TRegRoot root) const;

    // The settings object on the root's settings key (a group below it is the section). The
    // caller owns it.
    std::unique_ptr<QSettings> OpenSettingsKey(TRegRoot root) const;

    // Readers fall back to their default when the file cannot be read, the value is missing or
    // it is not a number. A stored Boolean is any integer; not 0 is true.
    bool RegReadBool(const QString& section, const QString& name, bool defaultValue,
                     TRegRoot root = TRegRoot::CurrentUser) const;
    QString RegReadString(const QString& section, const QString& name, const QString& defaultValue,
                          TRegRoot root = TRegRoot::CurrentUser) const;
    int RegReadInteger(const QString& section, const QString& name, int defaultValue,
                       TRegRoot root = TRegRoot::CurrentUser) const;
    // A binary value (stored as bytes, not text); nothing when missing or stored as text.
    std::optional<QByteArray> RegReadBinary(const QString& section, const QString& name,
                                            TRegRoot root = TRegRoot::CurrentUser) const;

    // Writers return false when the file cannot be written (no exception crosses the event loop).
    bool RegWriteBool(const QString& section, const QString& name, bool value,
                      TRegRoot root = TRegRoot::CurrentUser);
    bool RegWriteString(const QString& section, const QString& name, const QString& value,
                        TRegRoot root = TRegRoot::CurrentUser);
    bool RegWriteInteger(const QString& section, const QString& name, int value,
                         TRegRoot root = TRegRoot::CurrentUser);
    bool RegWriteBinary(const QString& section, const QString& name, const QByteArray& value,
                        TRegRoot root = TRegRoot::CurrentUser);

private:
    // The stored text, or nothing when the value or the file is missing or unreadable.
    std::optional<QString> readText(const QString& section, const QString& name, TRegRoot root) const;
    bool writeText(const QString& section, const QString& name, const QString& value, TRegRoot root);
    bool writeValue(const QString& section, const QString& name, const QVariant& value, TRegRoot root);

    QString userFile_;
    QString systemFile_;
};
