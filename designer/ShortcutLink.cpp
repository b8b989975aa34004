/*
 * Converts the hot key and show command between the values a shortcut file keeps and the forms the
 * designer edits; ReadLink fills the properties from ShortcutFile through readShellLink and stores
 * the show value unmapped, so GetShowCmd maps it on each read.
 */
#include "designer/ShortcutLink.h"

#include "platform/ShellLink.h"

TShortcutLink::TShortcutLink(QObject* parent) : QObject(parent) {}

QString TShortcutLink::GetHotKey() const {
    return QString(QChar(hotKey_));
}

void TShortcutLink::SetHotKey(const QString& value) {
    // Empty input gives a blank; otherwise only the first character counts, upper-cased, so "abc"
    // stores 'A', and a control character such as a tab becomes a blank.
    const char16_t key = value.isEmpty() ? u' ' : value.front().toUpper().unicode();
    hotKey_ = key < u' ' ? u' ' : key;
}

TShowCmd TShortcutLink::GetShowCmd() const {
    switch (showCmd_) {
    case ShowMaximizedValue:
        return scShowMaximized;
    case ShowMinNoActiveValue:
        return scShowMinimized;
    default:
        return scShowNormal;
    }
}

void TShortcutLink::SetShowCmd(TShowCmd value) {
    switch (value) {
    case scShowMaximized:
        showCmd_ = ShowMaximizedValue;
        break;
    case scShowMinimized:
        showCmd_ = ShowMinNoActiveValue;
        break;
    case scShowNormal:
        showCmd_ = ShowRestoreValue;
        break;
    }
}

void TShortcutLink::ReadLink() {
    TShellLinkData link;
    const TShellLinkResult result = readShellLink(ShortcutFile, link);
    if (result == TShellLinkResult::Unreadable)
        throw EShortcutError(QStringLiteral("Unable to open link file"));
    if (result == TShellLinkResult::Unresolved)
        return;
    WorkingDir = link.WorkingDir;
    Target = link.Target;
    IconLocation = link.IconLocation;
    IconNumber = static_cast<qint16>(link.IconNumber);
    Description = link.Description;
    showCmd_ = link.ShowCmd;
    // Only the low byte becomes the key character; zero passes an empty string, which SetHotKey
    // turns into a blank.
    const int lowByte = link.HotKey & 0xFF;
    SetHotKey(lowByte == 0 ? QString() : QString(QChar(lowByte)));
    Arguments = link.Arguments;
}
