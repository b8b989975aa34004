/*
 * Resolves a shortcut file to the local file or folder it names, without running or opening
 * anything. A symbolic link resolves through its canonical path. Any other regular file is read as
 * a desktop entry: size-limited, NUL-free UTF-8 text, of which only the unlocalised keys of the
 * "[Desktop Entry]" group are kept. The entry's "Type" then picks the resolver: "Link" turns its
 * URL into a local path, and "Application" splits "Exec" with splitDesktopExec and finds the
 * program. The caller's data is written only when the result is Resolved.
 */
#include "platform/ShellLink.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>

#include <map>

namespace {

// Desktop entries are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxEntrySize = 64 * 1024;

using Entry = std::map<QString, QString>;

// Undoes the escapes of a desktop entry's string value: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // The pre-increment consumes the escaped character, so the loop resumes after the pair.
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // Unknown escapes keep both characters, so "\;" stays "\;".
            out.append(QLatin1Char('\\')).append(next);
            break;
        }
    }
    return out;
}

// The keys of the "[Desktop Entry]" group (unlocalised ones only); nothing when the file is not
// a desktop entry: too large, not UTF-8 text, or without that group.
std::optional<Entry> readDesktopEntry(const QString& path) {
    QByteArray bytes;
    QString reason;
    // A NUL byte marks binary content, which no text entry holds.
    if (!readRegularFile(path, kMaxEntrySize, bytes, reason) || bytes.contains('\0'))
        return std::nullopt;
    // Stateless decoding over the whole buffer, so hasError reports any invalid UTF-8 sequence.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;

    Entry entry;
    bool inGroup = false;
    bool sawGroup = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends collection; a repeated "[Desktop Entry]" header resumes
            // it, while sawGroup stays set once seen.
            inGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals <= 0 skips lines without '=' and lines starting with '=' (an empty key).
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Localised keys such as "Name[fr]" are skipped, and the first occurrence of a key wins
        // over later duplicates.
        if (!key.contains(QLatin1Char('[')) && entry.find(key) == entry.end())
            entry.emplace(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

QString valueOf(const Entry& entry, const char* key) {
    const auto found = entry.find(QLatin1String(key));
    return found == entry.end() ? QString() : found->second;
}

// A link entry's URL as a local path: a file URL or an absolute path; empty for anything else.
QString localPathOf(const QString& url) {
    if (url.startsWith(QLatin1Char('/')))
        return url;
    // Only URLs with the file scheme give a path; for example an https URL gives empty, which
    // later makes the link Unresolved.
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

// Words joined into one command line; a word with blanks or quotes is quoted.
QString joinArguments(const QStringList& words) {
    QStringList parts;
    for (QString word : words) {
        if (word.isEmpty() || word.contains(QLatin1Char(' ')) || word.contains(QLatin1Char('\t')) ||
            word.contains(QLatin1Char('"'))) {
            // For example the word say "hi" becomes "say \"hi\"", and an empty word becomes "" so
            // it still counts as one word.
            word.replace(QLatin1Char('"'), QLatin1String("\\\""));
            word = QLatin1Char('"') + word + QLatin1Char('"');
        }
        parts.append(word);
    }
    return parts.join(QLatin1Char(' '));
}

bool existsAsTarget(const QString& path) {
    // The empty check matters because findExecutable and localPathOf both return an empty string
    // on failure.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void fillCommon(const Entry& entry, TShellLinkData& data) {
    data.WorkingDir = valueOf(entry, "Path");
    data.Description = valueOf(entry, "Comment");
    data.IconLocation = valueOf(entry, "Icon");
    data.IconNumber = 0;
    data.ShowCmd = 1;
    data.HotKey = 0;
}

TShellLinkResult readLinkEntry(const Entry& entry, TShellLinkData& data) {
    const QString target = localPathOf(valueOf(entry, "URL"));
    if (!existsAsTarget(target))
        return TShellLinkResult::Unresolved;
    fillCommon(entry, data);
    data.Target = target;
    // A link carries no arguments; clearing drops any left in data from an earlier read.
    data.Arguments.clear();
    return TShellLinkResult::Resolved;
}

TShellLinkResult readApplicationEntry(const Entry& entry, TShellLinkData& data) {
    const auto words = splitDesktopExec(valueOf(entry, "Exec"));
    if (!words || words->isEmpty())
        return TShellLinkResult::Unresolved;
    QString program = words->front();
    // A bare name is looked up on PATH. A name with a slash, such as "./run", is kept but fails
    // the isAbsolute check below.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    if (!existsAsTarget(program) || !QFileInfo(program).isAbsolute())
        return TShellLinkResult::Unresolved;
    fillCommon(entry, data);
    data.Target = program;
    data.Arguments = joinArguments(words->mid(1));
    return TShellLinkResult::Resolved;
}

} // namespace

std::optional<QStringList> splitDesktopExec(const QString& exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    bool hadQuotes = false; // "" is an empty word; a lone field code is none
    const auto endWord = [&] {
        // A word is kept only if it has text or had quotes, so "app %f" gives just ["app"] while
        // "app \"\"" gives ["app", ""].
        if (inWord && (!word.isEmpty() || hadQuotes))
            words.append(word);
        word.clear();
        inWord = false;
        hadQuotes = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word.append(exec[++i]);
            } else {
                word.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            endWord();
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
            hadQuotes = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == QLatin1Char('%'))
                word.append(code); // other field codes stand for files the launcher would add
        } else {
            word.append(c);
        }
    }
    // An unterminated quote means the command line is broken, so no words are returned.
    if (quoted)
        return std::nullopt;
    endWord();
    return words;
}

TShellLinkResult readShellLink(const QString& file, TShellLinkData& data) {
    const QFileInfo info(file);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath(); // empty for a dangling link or a loop
        if (!existsAsTarget(target))
            return TShellLinkResult::Unresolved;
        // data is reset so that no field of an earlier read survives; a symbolic link supplies
        // only the target.
        data = TShellLinkData{};
        data.Target = target;
        return TShellLinkResult::Resolved;
    }
    // Directories, devices and other non-regular files are not shortcuts.
    if (!info.isFile())
        return TShellLinkResult::Unreadable;
    const auto entry = readDesktopEntry(file);
    if (!entry)
        return TShellLinkResult::Unreadable;
    const QString type = valueOf(*entry, "Type");
    if (type == QLatin1String("Link"))
        return readLinkEntry(*entry, data);
    if (type == QLatin1String("Application"))
        return readApplicationEntry(*entry, data);
    // Other types, such as "Directory", are shortcuts this code cannot resolve.
    return TShellLinkResult::Unresolved;
}
