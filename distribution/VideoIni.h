#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The catalogue of generated videos: "videos.ini" in the documents folder's "My Slide Shows",
// one section per output mode and file format ("Video DVD PAL MPEG"), keys "1", "2", ... whose
// values are comma text of three items: "Y" or "N" (ticked for burning), the video's path and the
// show's path.
//
// The file is read and written by a small INI file of our own rather than QSettings: QSettings
// escapes blanks in section names and reads comma lists as string lists, so neither the names
// nor the values would come out as this format has them.

// Comma text: items separated by commas (blanks around them ignored); an item holding a control
// character, a blank, a comma or a double quote is enclosed in double quotes with inner quotes
// doubled, other items stand bare.
QString CommaText(const QStringList& items);
QStringList SplitCommaText(const QString& text);

// The file system's last-write time of a file as a packed date-time (local time, two-second
// steps, later times give larger numbers); -1 when there is no such file (a folder is none).
std::int64_t PackedFileDate(const QString& path);

// An INI file held in memory: sections of "key=value" lines. Lines are kept as their bytes, so
// whatever else the file holds (other sections, comments, lines we cannot read) is written back
// unchanged. Section names compare without regard to case. Text is decoded per line: UTF-8
// when the bytes are valid UTF-8 with a byte above 0x7F, else Windows-1252; written the same way.
class TVideoIniFile {
public:
    explicit TVideoIniFile(QString fileName);

    const QString& FileName() const { return fileName_; }

    // Reads the file again; a missing or unreadable file is an empty one.
    void Reload();
    // The section's "key=value" lines in file order, blanks around them removed; blank lines,
    // comments (";") and lines without "=" are left out.
    QStringList ReadSectionValues(const QString& section) const;
    // Removes the section with all its lines.
    void EraseSection(const QString& section);
    // Sets key in section (appending the key, and the section at the end of the file, when new).
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Writes the file through a temporary file in its folder; false (the file left as it was) on
    // failure.
    bool UpdateFile();

private:
    // The index of the section's header line, -1 when absent.
    int findSection(const QString& section) const;
    // One past the section's last line (the next header or the end).
    int sectionEnd(int header) const;

    QString fileName_;
    std::vector<QByteArray> lines_; // without their "\n"
    QByteArray read_;               // the bytes last read or written
};

// One catalogue entry.
struct TVideoRecord {
    bool Selected = false; // ticked for burning
    QString VideoPath;
    QString ShowPath;
    bool OutOfDate = false; // the show is newer than its video; computed by Load, never stored
};

// The catalogue's entries of one section. The list owns its records and rewrites its section
// on every change.
class TVideoList {
public:
    // The catalogue in documentsFolder + "/My Slide Shows/videos.ini" (the folder is made).
    explicit TVideoList(const QString& documentsFolder);
    // The catalogue of the user's documents folder.
    TVideoList();
    // Clear (which saves the current section).
    ~TVideoList();

    TVideoList(const TVideoList&) = delete;
    TVideoList& operator=(const TVideoList&) = delete;

    // Clear, then reads the section of modeFolder and fileFormat (0 AVI, 1 MPEG, any other WMV),
    // dropping entries whose video file is gone and marking videos older than their show.
    void Load(const QString& modeFolder, int fileFormat);
    // Rewrites the current section from the list (no section at all when the list is empty).
    void Save();
    // Saves when a section is current, then empties the list and leaves the section: nothing
    // more is saved until the next Load.
    void Clear();
    // Appends record, saves and returns its index.
    int Add(std::unique_ptr<TVideoRecord> record);
    // Deletes the video file and its thumbnail (the same name with ".bmp"), removes the record
    // and saves. A record that is not in the list is left alone.
    void DeleteVideo(TVideoRecord* record);

    int Count() const { return int(records_.size()); }
    TVideoRecord* Item(int index) const { return records_[std::size_t(index)].get(); }
    const QString& Section() const { return section_; }
    const QString& FileName() const { return file_.FileName(); }

    // The section name of a mode folder and file format: "Video DVD PAL" + " AVI", " MPEG" or " WMV".
    static QString SectionName(const QString& modeFolder, int fileFormat);

private:
    TVideoIniFile file_;
    QString section_;
    std::vector<std::unique_ptr<TVideoRecord>> records_;
};
