/*
 * Keeps the video catalogue on disk: a line-preserving INI file in memory, comma text for entry
 * values, and packed file dates that show whether a video is older than its show. TVideoIniFile
 * holds the file as raw byte lines, so sections and lines it never touches are written back as
 * they were; a section is found by a case-insensitive header match and runs to the next header.
 * TVideoList loads one section into records it owns, and each Save reloads the file, erases that
 * section and writes it anew, keeping other sections that changed meanwhile. Clear saves and then
 * forgets the section, so the destructor's Clear after an earlier Clear saves nothing.
 */
#include "distribution/VideoIni.h"

#include "base/TextCodec1252.h"
#include "platform/App_Common.h"
#include "platform/WriteGate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Every code unit up to the space counts as blank, control characters included, so CommaText
// quotes items holding them and SplitCommaText skips them between items.
bool isBlank(QChar c) {
    return c.unicode() <= u' ';
}

// Windows-1252 when every character fits, else UTF-8, as show files store text.
QByteArray encodeLine(const QString& text) {
    return EncodeShowText(text);
}
QString decodeLine(const QByteArray& bytes) {
    return DecodeShowText(bytes);
}

// A line without its carriage return and the blanks around it.
QByteArray trimmedLine(const QByteArray& line) {
    return line.trimmed();
}

// The section a header line names; empty when the line is no header.
QString headerName(const QByteArray& line) {
    const QByteArray t = trimmedLine(line);
    if (!t.startsWith('['))
        return {};
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return {};
    // Only the text between the '[' and the first ']' is the name; anything after the ']' is
    // ignored, so "[A] ; x" names section A.
    return decodeLine(t.mid(1, close - 1)).trimmed();
}

bool isHeader(const QByteArray& line) {
    const QByteArray t = trimmedLine(line);
    return t.startsWith('[') && t.contains(']');
}

QString withoutExtension(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the file name's last extension is cut, never a folder's: "a.b/c.mpg" gives "a.b/c",
    // while "a.b/c" stays whole because its name has no dot.
    return dot < 0 ? path : path.left(path.size() - (name.size() - dot));
}

} // namespace

QString CommaText(const QStringList& items) {
    // A lone empty item is written as "" because a bare empty text splits back into no items at
    // all.
    if (items.size() == 1 && items[0].isEmpty())
        return QStringLiteral("\"\"");
    QStringList out;
    for (const QString& item : items) {
        const bool quote = std::any_of(item.begin(), item.end(), [](QChar c) {
            return isBlank(c) || c == QLatin1Char('"') || c == QLatin1Char(',');
        });
        if (!quote) {
            out << item;
            continue;
        }
        QString quoted = item;
        quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        out << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return out.join(QLatin1Char(','));
}

QStringList SplitCommaText(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            // Quoted: "" stands for one quote; the item ends at a single quote (or the text's end).
            for (++i; i < n; ++i) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    item += text[i];
                }
            }
        } else {
            // An unquoted item ends at a blank as well as a comma, so "a b" splits into the two
            // items "a" and "b".
            const qsizetype start = i;
            while (i < n && !isBlank(text[i]) && text[i] != QLatin1Char(','))
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            // A comma at the very end stands for one more empty item, so "a," gives "a" and an
            // empty item; "a, " gives only "a", because the blank follows the comma.
            if (i + 1 == n)
                items << QString();
            ++i;
            skipBlanks();
        }
    }
    return items;
}

std::int64_t PackedFileDate(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return -1;
    const QDateTime t = info.lastModified().toLocalTime();
    const QDate d = t.date();
    const QTime c = t.time();
    // The packed form counts years from 1980 in seven bits; times outside are held to its range.
    const int year = std::clamp(d.year(), 1980, 2107);
    // Bits 0-4 hold seconds/2, 5-10 minutes, 11-15 hours, 16-20 the day, 21-24 the month and 25 up
    // the years since 1980, so a later time gives a larger number; 1980-01-01 00:00:00 packs to
    // 2162688.
    return (std::int64_t(year - 1980) << 25) | (std::int64_t(d.month()) << 21) |
           (std::int64_t(d.day()) << 16) | (std::int64_t(c.hour()) << 11) | (std::int64_t(c.minute()) << 5) |
           std::int64_t(c.second() / 2);
}

// ---- TVideoIniFile ----

TVideoIniFile::TVideoIniFile(QString fileName) : fileName_(std::move(fileName)) {
    Reload();
}

void TVideoIniFile::Reload() {
    lines_.clear();
    read_.clear();
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    read_ = file.readAll();
    if (read_.isEmpty())
        return;
    // Splitting on '\n' keeps any '\r' in the line; trimmedLine ignores it when reading, and
    // UpdateFile writes it back unchanged.
    const QList<QByteArray> parts = read_.split('\n');
    lines_.assign(parts.begin(), parts.end());
    // "a\nb\n" splits into "a", "b" and an empty piece; dropping that piece makes an untouched
    // file rebuild to the same bytes, so UpdateFile finds nothing to write.
    if (read_.endsWith('\n'))
        lines_.pop_back(); // the empty piece after the last line end
}

int TVideoIniFile::findSection(const QString& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (isHeader(lines_[i]) && headerName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TVideoIniFile::sectionEnd(int header) const {
    int end = header + 1;
    while (std::size_t(end) < lines_.size() && !isHeader(lines_[std::size_t(end)]))
        ++end;
    return end;
}

QStringList TVideoIniFile::ReadSectionValues(const QString& section) const {
    QStringList values;
    const int header = findSection(section);
    if (header < 0)
        return values;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QByteArray line = trimmedLine(lines_[std::size_t(i)]);
        if (line.isEmpty() || line.startsWith(';') || !line.contains('='))
            continue;
        values << decodeLine(line);
    }
    return values;
}

void TVideoIniFile::EraseSection(const QString& section) {
    const int header = findSection(section);
    if (header < 0)
        return;
    // The header and every line up to the next header go, comments and blank lines included.
    lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
}

void TVideoIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QByteArray line = encodeLine(key + QLatin1Char('=') + value);
    int header = findSection(section);
    if (header < 0) {
        // A new section goes at the end, a blank line apart from what stands before it.
        if (!lines_.empty() && !trimmedLine(lines_.back()).isEmpty())
            lines_.emplace_back();
        lines_.push_back('[' + encodeLine(section) + ']');
        lines_.push_back(line);
        return;
    }
    const int end = sectionEnd(header);
    // The new key goes after the section's last non-blank line, so blank lines before the next
    // header stay after it; in a section with no such line it goes right below the header.
    int last = header; // the section's last line that is not blank
    for (int i = header + 1; i < end; ++i) {
        const QByteArray t = trimmedLine(lines_[std::size_t(i)]);
        if (t.isEmpty())
            continue;
        last = i;
        const qsizetype eq = t.indexOf('=');
        // eq > 0 passes over lines that begin with '='; keys match without regard to case, and
        // only the first match is replaced, so later duplicates stay.
        if (eq > 0 && decodeLine(t.left(eq)).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            lines_[std::size_t(i)] = line;
            return;
        }
    }
    lines_.insert(lines_.begin() + last + 1, line);
}

bool TVideoIniFile::UpdateFile() {
    QByteArray bytes;
    for (const QByteArray& line : lines_)
        bytes += line + '\n';
    // Unchanged bytes are not written while the file exists, and a missing file is not created for
    // an empty catalogue.
    if (bytes == read_ && (QFileInfo::exists(fileName_) || bytes.isEmpty()))
        return true;
    if (!saveFileReplacing(fileName_, bytes))
        return false;
    read_ = bytes;
    return true;
}

// ---- TVideoList ----

TVideoList::TVideoList(const QString& documentsFolder)
    : file_([&] {
          const QString folder = documentsFolder + QStringLiteral("/My Slide Shows");
          QDir().mkpath(folder);
          return folder + QStringLiteral("/videos.ini");
      }()) {}

TVideoList::TVideoList() : TVideoList(GetMyDocumentsFolder()) {}

TVideoList::~TVideoList() {
    Clear();
}

QString TVideoList::SectionName(const QString& modeFolder, int fileFormat) {
    return modeFolder + (fileFormat == 0   ? QStringLiteral(" AVI")
                         : fileFormat == 1 ? QStringLiteral(" MPEG")
                                           : QStringLiteral(" WMV"));
}

void TVideoList::Load(const QString& modeFolder, int fileFormat) {
    Clear();
    section_ = SectionName(modeFolder, fileFormat);
    file_.Reload();
    for (const QString& line : file_.ReadSectionValues(section_)) {
        const QStringList items = SplitCommaText(line);
        QString flag = items.value(0);
        // The line is the whole "key=value", so the first item is like "3=Y"; removing through the
        // '=' leaves "Y". With no '=' indexOf gives -1 and nothing is removed.
        flag.remove(0, flag.indexOf(QLatin1Char('=')) + 1);
        auto record = std::make_unique<TVideoRecord>();
        record->Selected = flag == QLatin1String("Y");
        record->VideoPath = items.value(1);
        record->ShowPath = items.value(2);
        const std::int64_t videoDate = PackedFileDate(record->VideoPath);
        if (videoDate == -1)
            continue; // the video is gone: its entry leaves the file at the next save
        // A missing show packs to -1, which no existing video's date is below, so its video is
        // never out of date.
        record->OutOfDate = videoDate < PackedFileDate(record->ShowPath);
        records_.push_back(std::move(record));
    }
}

void TVideoList::Save() {
    if (section_.isEmpty())
        return;
    file_.Reload();
    // Reloading first keeps other sections written since the last load; the section is then
    // rebuilt with keys numbered from 1 in list order, and with no records it is left out
    // entirely.
    file_.EraseSection(section_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const TVideoRecord& r = *records_[i];
        const QString value =
            CommaText({r.Selected ? QStringLiteral("Y") : QStringLiteral("N"), r.VideoPath, r.ShowPath});
        file_.WriteString(section_, QString::number(i + 1), value);
    }
    file_.UpdateFile();
}

void TVideoList::Clear() {
    if (!section_.isEmpty())
        Save();
    records_.clear();
    // The section is saved: an empty list must not be saved over it later (the list's end
    // clears it again).
    section_.clear();
}

int TVideoList::Add(std::unique_ptr<TVideoRecord> record) {
    if (!record)
        return -1;
    records_.push_back(std::move(record));
    Save();
    return Count() - 1;
}

void TVideoList::DeleteVideo(TVideoRecord* record) {
    const auto it =
        std::find_if(records_.begin(), records_.end(), [record](const auto& r) { return r.get() == record; });
    if (it == records_.end())
        return;
    if (!record->VideoPath.isEmpty()) {
        QFile::remove(record->VideoPath);
        // The thumbnail has the video's path with ".bmp" in place of its extension.
        QFile::remove(withoutExtension(record->VideoPath) + QStringLiteral(".bmp"));
    }
    records_.erase(it);
    Save();
}
