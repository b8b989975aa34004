// Compilation files and play lists.

#include "model/Compilation.h"

#include "base/FilePaths.h"
#include "base/TextCodec1252.h"
#include "model/LMVL_Common.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QSet>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// The file's lines as text: split at LF with a CR before it dropped; the empty piece after the
// last line end is no line. Lines with a NUL byte or too long to be a path are left out.
QStringList textLines(const QByteArray& bytes) {
    const QString text = DecodeShowText(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList kept;
    kept.reserve(lines.size());
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.size() > kMaxLineLength || line.contains(QChar(0)))
            continue;
        kept.append(line);
    }
    return kept;
}

// "D:", a drive of the system the list was written on.
bool isDriveName(const QString& part) {
    return part.size() == 2 && part.at(1) == QLatin1Char(':') && part.at(0).unicode() < 128 &&
           part.at(0).isLetter();
}

// The length in UTF-16 units of the line's first character (a character beyond the first plane
// takes two), so that the mark is taken off whole.
qsizetype firstCharacterLength(const QString& line) {
    return line.size() >= 2 && line.at(0).isHighSurrogate() && line.at(1).isLowSurrogate() ? 2 : 1;
}

// The first count characters of text, a character beyond the first plane counting once and never
// cut in half.
QString firstCharacters(const QString& text, qsizetype count) {
    qsizetype end = 0;
    for (qsizetype taken = 0; end < text.size() && taken < count; ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
                   ? 2
                   : 1;
    return text.left(end);
}

QByteArray encodeLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return EncodeShowText(text);
}

bool readBounded(const QString& fileName, QByteArray& bytes, QString* error) {
    QString reason;
    if (readRegularFile(fileName, kMaxFileBytes, bytes, reason))
        return true;
    if (error)
        *error = QStringLiteral("%1 could not be read: %2").arg(fileName, reason);
    return false;
}

} // namespace

QByteArray CompilationText(const TCompilation& compilation) {
    QStringList lines{compilation.Loop ? QStringLiteral("*Y") : QStringLiteral("*N")};
    for (const TCompilationItem& item : compilation.Items)
        lines.append((item.Marked ? QLatin1Char('1') : QLatin1Char('0')) + item.Path);
    return encodeLines(lines);
}

TCompilation ReadCompilationText(const QByteArray& bytes) {
    TCompilation compilation;
    for (const QString& line : textLines(bytes)) {
        if (line.startsWith(QLatin1Char('*'))) {
            compilation.Loop = line.size() > 1 && line.at(1) == QLatin1Char('Y');
            continue;
        }
        TCompilationItem item;
        item.Marked = line.startsWith(QLatin1Char('1'));
        item.Path = line.mid(firstCharacterLength(line));
        compilation.Items.append(item);
    }
    return compilation;
}

bool ReadCompilationFile(const QString& fileName, TCompilation& compilation, QString* error) {
    QByteArray bytes;
    if (!readBounded(fileName, bytes, error))
        return false;
    compilation = ReadCompilationText(bytes);
    return true;
}

bool WriteCompilationFile(const QString& fileName, const TCompilation& compilation, QString* error) {
    QStringList shows;
    for (const TCompilationItem& item : compilation.Items)
        shows << item.Path;
    return saveFileReplacing(fileName, CompilationText(compilation), error, shows,
                             QStringLiteral("a show of the compilation"));
}

QStringList CompilationDiscNames(const QStringList& paths) {
    QStringList names;
    QSet<QString> taken; // case-folded
    for (const QString& path : paths) {
        // The file name without its extension, cut to 26 characters (as ShortenFileName cuts it,
        // counting characters beyond the first plane once).
        const QString fileName = StoredFileName(path);
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        QString base = firstCharacters(dot >= 0 ? fileName.left(dot) : fileName, 26);
        if (!IsSafeName(base) || base.contains(QLatin1Char('\\')) || isDriveName(base))
            base = QStringLiteral("show");
        QString name = base;
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        taken.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

QByteArray PlayListText(const TCompilation& compilation, const QStringList& discNames) {
    QStringList lines{compilation.Loop ? QStringLiteral("*Y") : QStringLiteral("*N")};
    for (qsizetype i = 0; i < compilation.Items.size() && i < discNames.size(); ++i) {
        const QString& name = discNames.at(i);
        const QString mark = compilation.Items.at(i).Marked ? QStringLiteral("Y") : QStringLiteral("N");
        lines.append(mark + QLatin1Char('\\') + name + QLatin1Char('\\') + name + QLatin1String(".bld"));
    }
    return encodeLines(lines);
}

TPlayList ReadPlayListText(const QByteArray& bytes) {
    TPlayList list;
    for (const QString& line : textLines(bytes)) {
        if (line.startsWith(QLatin1Char('*'))) {
            list.Loop = line.size() > 1 && line.at(1) == QLatin1Char('Y');
            list.HasLoopLine = true;
            continue;
        }
        if (line.isEmpty())
            continue;
        TPlayListEntry entry;
        entry.Marked = line.at(0) == QLatin1Char('Y');
        entry.Path = firstCharacters(line.mid(firstCharacterLength(line)), kMaxPlayListPath);
        list.Entries.append(entry);
    }
    return list;
}

bool ReadPlayListFile(const QString& fileName, TPlayList& list, QString* error) {
    QByteArray bytes;
    if (!readBounded(fileName, bytes, error))
        return false;
    list = ReadPlayListText(bytes);
    return true;
}

namespace {

// The components of a play-list path below the disc's root: "\" and "/" both separate, "."
// components drop out. False when the path names nothing (no component), another drive or a
// place above the root.
bool playListParts(const QString& path, QStringList& parts) {
    QString relative = path;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    // A path of nothing but separators and "." names the root itself, no show.
    if (parts.isEmpty())
        return false;
    // "D:\trip\trip.bld" names another drive, not a place on this disc.
    if (isDriveName(parts.first()))
        return false;
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part.contains(QChar(0)))
            return false;
    }
    return true;
}

// The entry of folder named name, else the first whose name matches it without regard to
// letter case; empty when there is none.
QString entryOf(const QDir& folder, const QString& name) {
    const QFileInfo exact(folder.filePath(name));
    if (exact.exists() || exact.isSymLink())
        return name;
    for (const QString& entry :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

} // namespace

QString PlayListShowPath(const QString& root, const QString& path) {
    QStringList parts;
    if (!playListParts(path, parts))
        return QString();
    QString joined = root;
    for (const QString& part : parts)
        joined = JoinFolderAndName(joined, part);
    return joined;
}

QString ResolvePlayListFile(const QString& root, const QString& path) {
    QStringList parts;
    if (!playListParts(path, parts))
        return QString();
    QString found = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString name = entryOf(QDir(found), parts[i]);
        if (name.isEmpty())
            return QString();
        found = JoinFolderAndName(found, name);
        const QFileInfo info(found);
        if (i + 1 == parts.size() ? !info.isFile() : !info.isDir() || info.isSymLink())
            return QString();
    }
    return found;
}
