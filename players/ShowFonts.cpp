/*
 * Installs a show's fonts into the application's font database and keeps each id under its
 * lower-cased file name, so a later folder with the same file name adds nothing; RemoveShowFonts,
 * also run by the destructor, gives back every accepted id.
 */
#include "players/ShowFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

TShowFonts::~TShowFonts() {
    RemoveShowFonts(*this);
}

void InstallShowFonts(const QString& folder, TShowFonts& fonts) {
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.ttf")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const QString key = file.fileName().toLower();
        // Symbolic links are skipped, so only plain files in the folder are installed.
        if (fonts.ids_.contains(key) || file.isSymLink())
            continue;
        fonts.ids_.insert(key, QFontDatabase::addApplicationFont(file.absoluteFilePath()));
        fonts.paths_ << file.absoluteFilePath();
    }
}

void RemoveShowFonts(TShowFonts& fonts) {
    // An id of -1 stands for a refused file, which was never added and so is not removed.
    for (const int id : std::as_const(fonts.ids_))
        if (id >= 0)
            QFontDatabase::removeApplicationFont(id);
    fonts.ids_.clear();
    fonts.paths_.clear();
}
