/*
 * Maps a numeric help context to a page file in the program's help folder and hands an existing
 * page to the desktop to open. HelpContexts is the fixed table of the contexts in use.
 */
#include "platform/Help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpPagePath(const QString& programFolder, int context) {
    const QString page = QDir(programFolder).filePath(QStringLiteral("help/%1.html").arg(context));
    // Empty when the page is missing or is a directory, so OpenHelpPage then returns false without
    // asking the desktop. For context 2014 the path is <programFolder>/help/2014.html.
    return QFileInfo(page).isFile() ? page : QString();
}

bool OpenHelpPage(const QString& page) {
    return !page.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

std::span<const THelpContext> HelpContexts() {
    static constexpr THelpContext contexts[] = {
        {1, "the designer's main window"},
        {2, "Style Sheet"},
        {3, "JPEG Quality"},
        {4, "Style Sheet: Global Captions"},
        {5, "Style Sheet: Random Transitions"},
        {2003, "Slide Caption"},
        {2007, "Distribute Sound Time"},
        {2009, "the slide show player"},
        {2012, "Arrange the Slide"},
        {2013, "Sound Synchronization"},
        {2014, "Zoom"},
        {3001, "Export a Slide Show"},
        {3002, "Audit Results and the web page export"},
        {3004, "Video Center"},
        {4001, "Burn a CD"},
        {4002, "Image Cropping"},
        {4003, "Select Sound Start"},
        {4004, "Slide Show CD Compilation"},
    };
    return contexts;
}
