#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>

// The error ReadLink raises; its message names what failed.
class EShortcutError : public std::runtime_error {
public:
    explicit EShortcutError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

private:
    QString message_;
};

enum TShowCmd { scShowMaximized, scShowMinimized, scShowNormal };

// Reads a shortcut file (a desktop entry or a symbolic link) into its target, working folder,
// description, arguments, icon, show command and hot key.
class TShortcutLink : public QObject {
    Q_OBJECT
public:
    // The show command as the platform stores it.
    static constexpr int ShowMaximizedValue = 3;
    static constexpr int ShowMinNoActiveValue = 7;
    static constexpr int ShowRestoreValue = 9;

    explicit TShortcutLink(QObject* parent = nullptr);

    QString ShortcutFile;
    QString Target;
    QString WorkingDir;
    QString Description;
    QString Arguments;
    QString IconLocation;
    qint16 IconNumber = 0;

    // One upper-case character, at least a blank.
    QString GetHotKey() const;
    void SetHotKey(const QString& value);

    TShowCmd GetShowCmd() const;
    void SetShowCmd(TShowCmd value);

    // Reads ShortcutFile. A file that is no shortcut or cannot be read raises EShortcutError
    // "Unable to open link file"; a shortcut whose target is gone raises nothing and reads
    // nothing, so the properties keep their values.
    void ReadLink();

private:
    int showCmd_ = ShowRestoreValue;
    char16_t hotKey_ = u' ';
};
