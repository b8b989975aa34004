#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

// The theme that icons fall back on where the desktop's own icon theme lacks a name: the free
// Tango theme, which setup installs.
inline constexpr const char* FallbackIconTheme = "Tango";

// The icon of a standard icon name (the freedesktop.org naming: "document-open", "edit-delete")
// from the desktop's icon theme, else from the fallback theme, else the style's lastResort icon.
// GUI thread only: it sets the fallback theme of the application's icon lookup.
QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap lastResort);
