#include "widgets/ThemeIcon.h"

#include <QApplication>
#include <QStandardPaths>

namespace {

// Where icon themes are looked for and which theme comes first. A desktop session gives Qt its
// own theme and folders; without one (a bare X server, the offscreen platform) Qt looks nowhere,
// so the system's icon folders and the base theme every system has ("hicolor") are named here.
void useIconThemes() {
    if (QIcon::fallbackThemeName() == QLatin1String(FallbackIconTheme))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(folder))
            paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackThemeName(QLatin1String(FallbackIconTheme));
}

} // namespace

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap lastResort) {
    useIconThemes();
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(lastResort);
}
