// Re-laying out a finished zip archive: behind a self-extractor stub, or split over parts.
//
// The records touched (all little-endian):
//   local header        "PK\3\4", 30 bytes + name + extra, then the entry's data;
//   central directory   "PK\1\2", 46 bytes + name + extra + comment; the part holding the
//                       local header at 34 (16 bits), its offset at 42 (32 bits, or in the
//                       ZIP64 extra field when 0xFFFFFFFF);
//   ZIP64 end record    "PK\6\6", the central directory's offset at 48 (64 bits);
//   ZIP64 locator       "PK\6\7", 20 bytes, the ZIP64 end record's offset at 8 (64 bits);
//   end record          "PK\5\6", 22 bytes + comment: this part at 4, the part where the
//                       directory starts at 6, entries in this part at 8, all entries at 10,
//                       the directory's size at 12 and offset at 16.
// A split archive's first part begins with "PK\7\8"; every offset counts from the start of the
// part it lies in.

#include "archive/ZipLayout.h"

#include "platform/FileOps.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint32_t kSplitSig = 0x08074b50;
constexpr std::int64_t kChunk = 1 << 20;

std::uint64_t get(const QByteArray& b, qsizetype at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

void put(QByteArray& b, qsizetype at, int width, std::uint64_t v) {
    for (int i = 0; i < width; ++i, v >>= 8)
        b[at + i] = static_cast<char>(v & 0xFF);
}

QByteArray readAt(QFile& file, std::int64_t offset, std::int64_t size) {
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

struct TCentralEntry {
    qsizetype Record = 0;   // where the record starts in the directory bytes
    std::int64_t Local = 0; // the local header's offset in the archive
    qsizetype OffsetAt = 0; // where that offset is written in the directory bytes
    int OffsetWidth = 4;    // 4, or 8 in the ZIP64 extra field
    qsizetype Length = 0;   // the record's length
};

// The end of a single-file archive, checked against the file.
struct TZipDirectory {
    std::int64_t DirOffset = 0;
    std::int64_t DirSize = 0;
    QByteArray Dir;
    std::vector<TCentralEntry> Entries;
    bool Zip64 = false;
    std::int64_t Zip64EndOffset = 0;
    QByteArray Zip64End; // the ZIP64 end record
    std::int64_t LocatorOffset = 0;
    QByteArray Locator;
    std::int64_t EndOffset = 0;
    QByteArray End; // the end record with its comment
};

bool findEnd(QFile& file, TZipDirectory& d, QString& error) {
    const std::int64_t size = file.size();
    const std::int64_t tailSize = std::min<std::int64_t>(size, 22 + 0xFFFF);
    const QByteArray tail = readAt(file, size - tailSize, tailSize);
    for (qsizetype at = tail.size() - 22; at >= 0 && !tail.isEmpty(); --at) {
        if (get(tail, at, 4) == kEndSig && at + 22 + qsizetype(get(tail, at + 20, 2)) == tail.size()) {
            d.EndOffset = size - tailSize + at;
            d.End = tail.mid(at);
            return true;
        }
    }
    error = QStringLiteral("It is not a zip archive: its end record is missing.");
    return false;
}

bool readZip64(QFile& file, TZipDirectory& d, QString& error) {
    d.LocatorOffset = d.EndOffset - 20;
    d.Locator = readAt(file, d.LocatorOffset, 20);
    if (d.Locator.isEmpty() || get(d.Locator, 0, 4) != kZip64LocatorSig)
        return true;
    d.Zip64 = true;
    d.Zip64EndOffset = static_cast<std::int64_t>(get(d.Locator, 8, 8));
    const QByteArray head = readAt(file, d.Zip64EndOffset, 12);
    if (head.isEmpty() || get(head, 0, 4) != kZip64EndSig || get(head, 4, 8) < 44 ||
        d.Zip64EndOffset + 12 + static_cast<std::int64_t>(get(head, 4, 8)) > d.LocatorOffset) {
        error = QStringLiteral("Its ZIP64 end record is damaged.");
        return false;
    }
    d.Zip64End = readAt(file, d.Zip64EndOffset, 12 + static_cast<std::int64_t>(get(head, 4, 8)));
    d.DirSize = static_cast<std::int64_t>(get(d.Zip64End, 40, 8));
    d.DirOffset = static_cast<std::int64_t>(get(d.Zip64End, 48, 8));
    return true;
}

// The local header offset of a central record whose 32-bit field is 0xFFFFFFFF lies in its
// ZIP64 extra field, after the two sizes when those are 0xFFFFFFFF too.
bool zip64OffsetField(const QByteArray& dir, qsizetype record, TCentralEntry& e) {
    const qsizetype names = get(dir, record + 28, 2);
    qsizetype at = record + 46 + names;
    const qsizetype end = at + qsizetype(get(dir, record + 30, 2));
    while (at + 4 <= end) {
        const auto id = get(dir, at, 2);
        const qsizetype len = get(dir, at + 2, 2);
        if (at + 4 + len > end)
            return false;
        if (id == 0x0001) {
            qsizetype field = at + 4;
            if (get(dir, record + 24, 4) == 0xFFFFFFFF)
                field += 8;
            if (get(dir, record + 20, 4) == 0xFFFFFFFF)
                field += 8;
            if (field + 8 > at + 4 + len)
                return false;
            e.OffsetAt = field;
            e.OffsetWidth = 8;
            e.Local = static_cast<std::int64_t>(get(dir, field, 8));
            return true;
        }
        at += 4 + len;
    }
    return false;
}

bool readEntries(TZipDirectory& d, QString& error) {
    const QByteArray& dir = d.Dir;
    for (qsizetype at = 0; at < dir.size();) {
        if (at + 46 > dir.size() || get(dir, at, 4) != kCentralSig) {
            error = QStringLiteral("Its central directory is damaged.");
            return false;
        }
        TCentralEntry e;
        e.Record = at;
        e.Length = 46 + qsizetype(get(dir, at + 28, 2)) + qsizetype(get(dir, at + 30, 2)) +
                   qsizetype(get(dir, at + 32, 2));
        if (at + e.Length > dir.size()) {
            error = QStringLiteral("Its central directory is damaged.");
            return false;
        }
        e.OffsetAt = at + 42;
        e.Local = static_cast<std::int64_t>(get(dir, at + 42, 4));
        if (e.Local == 0xFFFFFFFF && !zip64OffsetField(dir, at, e)) {
            error = QStringLiteral("An entry's ZIP64 field is damaged.");
            return false;
        }
        if (get(dir, at + 34, 2) != 0 || e.Local < 0 || e.Local + 30 > d.DirOffset) {
            error = QStringLiteral("An entry lies outside the archive.");
            return false;
        }
        d.Entries.push_back(e);
        at += e.Length;
    }
    return true;
}

bool readDirectory(QFile& file, TZipDirectory& d, QString& error) {
    if (!findEnd(file, d, error) || !readZip64(file, d, error))
        return false;
    if (get(d.End, 4, 2) != 0 || get(d.End, 6, 2) != 0) {
        error = QStringLiteral("It is already split into parts.");
        return false;
    }
    if (!d.Zip64) {
        d.DirSize = static_cast<std::int64_t>(get(d.End, 12, 4));
        d.DirOffset = static_cast<std::int64_t>(get(d.End, 16, 4));
    }
    const std::int64_t dirLimit = d.Zip64 ? d.Zip64EndOffset : d.EndOffset;
    if (d.DirOffset < 0 || d.DirSize < 0 || d.DirOffset + d.DirSize > dirLimit) {
        error = QStringLiteral("Its central directory lies outside the file.");
        return false;
    }
    d.Dir = readAt(file, d.DirOffset, d.DirSize);
    if (d.Dir.size() != d.DirSize) {
        error = QStringLiteral("Its central directory cannot be read.");
        return false;
    }
    return readEntries(d, error);
}

bool openArchive(QFile& file, TZipDirectory& d, QString& error) {
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The archive %1 cannot be read: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    if (!readDirectory(file, d, error)) {
        error = QStringLiteral("The archive %1 cannot be used. %2").arg(file.fileName(), error);
        return false;
    }
    return true;
}

// Copies [from, from + size) of source through write.
template <typename Write>
bool copyRange(QFile& source, std::int64_t from, std::int64_t size, Write&& write, QString& error) {
    if (!source.seek(from)) {
        error = source.errorString();
        return false;
    }
    QByteArray buffer;
    while (size > 0) {
        buffer = source.read(std::min(size, kChunk));
        if (buffer.isEmpty()) {
            error = QStringLiteral("The archive %1 cannot be read: %2")
                        .arg(source.fileName(), source.errorString());
            return false;
        }
        if (!write(buffer))
            return false;
        size -= buffer.size();
    }
    return true;
}

// True, with the reason in error, when the caller asked to stop writing target.
bool stopped(const std::function<bool()>& cancelled, const QString& target, QString& error) {
    if (!cancelled || !cancelled())
        return false;
    error = QStringLiteral("Writing %1 was stopped.").arg(target);
    return true;
}

// Adds shift to a field, refusing a 32-bit field that would overflow.
bool shiftField(QByteArray& b, qsizetype at, int width, std::int64_t shift, QString& error) {
    const std::uint64_t value = get(b, at, width) + static_cast<std::uint64_t>(shift);
    if (width == 4 && value >= 0xFFFFFFFF) {
        error = QStringLiteral("The archive is too large for a self-extracting program.");
        return false;
    }
    put(b, at, width, value);
    return true;
}

} // namespace

bool WriteSelfExtractor(const QString& stub, const QString& archive, const QString& target, QString& error,
                        const std::function<bool()>& cancelled, TWriteGate* gate) {
    QFile stubFile(stub);
    if (!stubFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The self-extractor %1 cannot be read: %2").arg(stub, stubFile.errorString());
        return false;
    }
    const QByteArray stubBytes = stubFile.readAll();
    QFile source(archive);
    TZipDirectory d;
    if (!openArchive(source, d, error))
        return false;
    const std::int64_t shift = stubBytes.size();

    QByteArray dir = d.Dir;
    for (const TCentralEntry& e : d.Entries)
        if (!shiftField(dir, e.OffsetAt, e.OffsetWidth, shift, error))
            return false;
    QByteArray zip64End = d.Zip64End, locator = d.Locator, end = d.End;
    if (d.Zip64) {
        put(zip64End, 48, 8, get(zip64End, 48, 8) + shift);
        put(locator, 8, 8, get(locator, 8, 8) + shift);
    }
    if (get(end, 16, 4) != 0xFFFFFFFF && !shiftField(end, 16, 4, shift, error))
        return false;

    TWriteGate own;
    if (!gate) {
        own.Keep({stub, archive}, QStringLiteral("one of the files it is made from"));
        own.Write(target);
        if (const QString refusal = own.Check(); !refusal.isEmpty()) {
            error = refusal;
            return false;
        }
    }
    const std::unique_ptr<TGateFile> file = (gate ? gate : &own)->Open(target, error);
    if (!file)
        return false;
    TGateFile& out = *file;
    const auto write = [&](const QByteArray& bytes) {
        if (stopped(cancelled, target, error))
            return false;
        return out.WriteAll(bytes.constData(), bytes.size(), error);
    };
    const std::int64_t dirEnd = d.DirOffset + d.DirSize;
    bool ok = write(stubBytes) && copyRange(source, 0, d.DirOffset, write, error) && write(dir);
    if (ok && d.Zip64)
        ok = copyRange(source, dirEnd, d.Zip64EndOffset - dirEnd, write, error) && write(zip64End) &&
             copyRange(source, d.Zip64EndOffset + zip64End.size(),
                       d.LocatorOffset - d.Zip64EndOffset - zip64End.size(), write, error) &&
             write(locator) && write(end);
    else if (ok)
        ok = copyRange(source, dirEnd, d.EndOffset - dirEnd, write, error) && write(end);
    if (!ok)
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                       QFileDevice::ExeOther);
    return out.Commit(error);
}

QString SplitPartName(const QString& target, int index, int parts) {
    if (index >= parts - 1)
        return target;
    const QFileInfo info(target);
    const QString suffix = QStringLiteral(".z%1").arg(index + 1, 2, 10, QLatin1Char('0'));
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + suffix);
}

namespace {

// The parts of a split archive, each a file of the write gate in the target's folder, under a
// temporary name until all are written and staged under their names. A part is full when it
// holds its capacity.
class TPartWriter {
public:
    TPartWriter(TWriteGate& gate, const QString& target, std::int64_t partSize, std::int64_t firstPartSize,
                std::function<bool()> cancelled)
        : gate_(gate), target_(target), partSize_(partSize), capacity_(firstPartSize),
          cancelled_(std::move(cancelled)) {}

    int Part() const { return static_cast<int>(parts_.size()) - 1; }
    std::int64_t Offset() const { return used_; }
    QString Error;

    // Makes room for size bytes that must stay in one part (a header): a new part begins when
    // they do not fit into this one. Part() and Offset() then say where they will lie.
    bool Reserve(std::int64_t size) {
        if (size > partSize_) {
            Error = QStringLiteral("A header of the archive does not fit into one part.");
            return false;
        }
        return capacity_ - used_ >= size || next();
    }

    bool WriteWhole(const QByteArray& bytes) {
        return Reserve(bytes.size()) && put(bytes.constData(), bytes.size());
    }

    // Bytes that may run on into the next part.
    bool WriteRun(const QByteArray& bytes) {
        const char* data = bytes.constData();
        std::int64_t left = bytes.size();
        while (left > 0) {
            if (parts_.empty() || used_ == capacity_)
                if (!next())
                    return false;
            const std::int64_t n = std::min(left, capacity_ - used_);
            if (!put(data, n))
                return false;
            data += n;
            left -= n;
        }
        return true;
    }

    bool Start() { return next() && put("PK\7\x08", 4); }

    // Stages every part under its name, now that their number is known; they take their names
    // together when the gate commits.
    bool Stage() {
        const int count = static_cast<int>(parts_.size());
        for (int i = 0; i < count; ++i) {
            const QString name = SplitPartName(target_, i, count);
            if (!gate_.Stage(std::move(parts_[static_cast<std::size_t>(i)]), name, Error)) {
                Error = QStringLiteral("%1 cannot be written. %2").arg(name, Error);
                return false;
            }
        }
        parts_.clear();
        return true;
    }

private:
    bool next() {
        if (!parts_.empty())
            capacity_ = partSize_;
        if (parts_.size() >= 0xFFFF) {
            Error = QStringLiteral("The archive would need more than 65535 parts.");
            return false;
        }
        // Each part is written under the name it would have if more followed; Stage names the
        // last one target.
        const QString provisional = SplitPartName(target_, static_cast<int>(parts_.size()), 0x10000);
        QString reason;
        std::unique_ptr<TGateFile> part = gate_.Open(provisional, reason);
        if (!part) {
            Error = QStringLiteral("A part of %1 cannot be made: %2").arg(target_, reason);
            return false;
        }
        parts_.push_back(std::move(part));
        used_ = 0;
        return true;
    }

    bool put(const char* data, std::int64_t size) {
        if (stopped(cancelled_, target_, Error))
            return false;
        QString reason;
        if (!parts_.back()->WriteAll(data, size, reason)) {
            Error = QStringLiteral("%1 cannot be written: %2").arg(target_, reason);
            return false;
        }
        used_ += size;
        return true;
    }

    TWriteGate& gate_;
    QString target_;
    std::int64_t partSize_;
    std::int64_t capacity_;
    std::int64_t used_ = 0;
    std::function<bool()> cancelled_;
    std::vector<std::unique_ptr<TGateFile>> parts_;
};

bool writeParts(QFile& source, const TZipDirectory& d, TPartWriter& out, QString& error) {
    std::vector<TCentralEntry> byOffset = d.Entries;
    std::sort(byOffset.begin(), byOffset.end(),
              [](const auto& a, const auto& b) { return a.Local < b.Local; });
    QByteArray dir = d.Dir;
    if (!out.Start())
        return false;
    for (size_t i = 0; i < byOffset.size(); ++i) {
        const TCentralEntry& e = byOffset[i];
        const std::int64_t extent = (i + 1 < byOffset.size() ? byOffset[i + 1].Local : d.DirOffset) - e.Local;
        const QByteArray fixed = readAt(source, e.Local, 30);
        if (fixed.isEmpty() || get(fixed, 0, 4) != kLocalSig) {
            error = QStringLiteral("An entry's local header is damaged.");
            return false;
        }
        const std::int64_t headerSize =
            30 + std::int64_t(get(fixed, 26, 2)) + std::int64_t(get(fixed, 28, 2));
        if (headerSize > extent) {
            error = QStringLiteral("An entry's local header is damaged.");
            return false;
        }
        const QByteArray header = readAt(source, e.Local, headerSize);
        if (!out.WriteWhole(header))
            return false;
        put(dir, e.Record + 34, 2, static_cast<std::uint64_t>(out.Part()));
        put(dir, e.OffsetAt, 4, static_cast<std::uint64_t>(out.Offset() - headerSize));
        const auto run = [&out](const QByteArray& b) { return out.WriteRun(b); };
        if (!copyRange(source, e.Local + headerSize, extent - headerSize, run, error))
            return false;
    }
    // The central directory, each record whole in one part, then the end record.
    int dirPart = -1;
    std::int64_t dirOffset = 0;
    std::vector<int> recordPart;
    for (const TCentralEntry& e : d.Entries) {
        if (!out.Reserve(e.Length))
            return false;
        if (dirPart < 0) {
            dirPart = out.Part();
            dirOffset = out.Offset();
        }
        recordPart.push_back(out.Part());
        if (!out.WriteWhole(dir.mid(e.Record, e.Length)))
            return false;
    }
    QByteArray end = d.End;
    if (!out.Reserve(end.size()))
        return false;
    if (dirPart < 0) {
        dirPart = out.Part();
        dirOffset = out.Offset();
    }
    const auto onLastPart = std::count(recordPart.begin(), recordPart.end(), out.Part());
    put(end, 4, 2, static_cast<std::uint64_t>(out.Part()));
    put(end, 6, 2, static_cast<std::uint64_t>(dirPart));
    put(end, 8, 2, static_cast<std::uint64_t>(onLastPart));
    put(end, 16, 4, static_cast<std::uint64_t>(dirOffset));
    return out.WriteWhole(end);
}

} // namespace

bool WriteSplitArchive(const QString& archive, const QString& target, std::int64_t partSize,
                       std::int64_t firstPartSize, QString& error, const std::function<bool()>& cancelled,
                       TWriteGate* gate) {
    // Without the job's gate the split archive is a job of its own: every part is a target.
    TWriteGate own;
    if (!gate) {
        own.Keep({archive}, QStringLiteral("one of the files it is made from"));
        own.Write(target);
        own.WriteMatching(QFileInfo(target).absolutePath(), SplitPartNames(target));
        if (const QString refusal = own.Check(); !refusal.isEmpty()) {
            error = refusal;
            return false;
        }
    }
    TWriteGate& use = gate ? *gate : own;
    QFile source(archive);
    TZipDirectory d;
    if (!openArchive(source, d, error))
        return false;
    if (source.size() <= firstPartSize)
        return copyFileReplacing(archive, target, &error, nullptr, &use) && (gate || own.CommitAll(error));
    if (d.Zip64) {
        error = QStringLiteral("The archive is too large to be split into parts.");
        return false;
    }
    TPartWriter out(use, target, partSize, firstPartSize, cancelled);
    if (!writeParts(source, d, out, error)) {
        if (error.isEmpty())
            error = out.Error;
        return false;
    }
    if (!out.Stage()) {
        error = out.Error;
        return false;
    }
    return gate || own.CommitAll(error);
}

QRegularExpression SplitPartNames(const QString& target) {
    const QFileInfo info(target);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(base) +
                              QStringLiteral("\\.z[0-9]{2,}$"));
}
