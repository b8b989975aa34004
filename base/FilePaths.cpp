/*
 * Splits and joins path strings on '/' alone, and the last separator decides each piece. A path
 * without one gives lastIndexOf -1, which the +1 turns into index 0.
 */
#include "base/FilePaths.h"

QString ExtractFilePath(const QString& path) {
    // "/a/b/c.jpg" has its last slash at 4, so left(5) keeps "/a/b/"; a bare name gives left(0),
    // which is empty.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString JoinFolderAndName(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString NumberedFileName(const QString& path, int n) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder, so the number goes at the end: "/a.b/c" and
    // 2 give "/a.b/c(2)".
    if (dot <= slash)
        dot = path.size();
    return path.left(dot) + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + path.mid(dot);
}

bool IsPathWithin(const QString& inner, const QString& folder) {
    // The added separator keeps "/a/bc" from counting as within "/a/b"; folder itself, given
    // without its slash, is not within it.
    return inner.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
