#include "platform/Help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpPagePath(const QString& programFolder, int context) {
    const QString page = QDir(programFolder).filePath(QStringLiteral("help/%1.html").arg(context));
    return QFileInfo(page).isFile() ? page : QString();
}

bool OpenHelpPage(const QString& page) {
    return !page.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}
