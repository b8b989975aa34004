// Fuzzes the reader of a generated program's attached show: the trailer and body checks, then
// the archive (its directory checks and the unpacking of its entries). An input with a show
// attached is read as the player reads it, from a program file; any other input is taken as the
// archive alone, from memory, so that mutations that break the trailer's CRC still reach the
// archive reader. The entries are unpacked in the player's order: sounds and fonts, then the show
// file, then the rest one by one (a slide's files). Nothing may crash, hang or allocate beyond
// what the input could hold; the progress must add up to no more than it announced; whatever is
// unpacked must lie directly in the folder it was unpacked into, under a name the archive lists,
// and nothing may appear beside that folder.

#include "platform/AttachedArchive.h"
#include "platform/AttachedShow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// The sandbox holds the program file and the unpacking folder; it is made once per process.
const QString& sandbox() {
    static const QString folder = [] {
        QString path = QDir::tempPath() + QStringLiteral("/attached-fuzz-%1").arg(::getpid());
        QDir(path).removeRecursively();
        QDir().mkpath(path + QStringLiteral("/work"));
        return path;
    }();
    return folder;
}

// The patterns of each extraction, as the attached-show runner and the player's picture thread
// ask for them.
QList<QStringList> extractions(const QStringList& names) {
    QList<QStringList> steps{{QStringLiteral("*.ttf"), QStringLiteral("*.mp3"), QStringLiteral("*.wav")}};
    for (const QString& name : names)
        if (name.toLower().contains(QLatin1String(".bld"))) {
            steps.append({name});
            break;
        }
    for (const QString& name : names)
        steps.append({name});
    return steps;
}

void unpackAndCheck(std::unique_ptr<TAttachedArchive> archive, const QString& error) {
    if (!archive) {
        if (error.isEmpty())
            std::abort();
        return;
    }
    const QString work = sandbox() + QStringLiteral("/work");
    const QStringList names = archive->Names();
    for (const QString& name : names)
        if (!IsSafeEntryName(name))
            std::abort();
    std::int64_t announced = 0;
    std::int64_t unpacked = 0;
    archive->OnProgress = [&](TUnzipProgress kind, std::int64_t size, const QString& name) {
        if (size < 0)
            std::abort();
        switch (kind) {
        case TUnzipProgress::TotalSizeToProcess:
            announced = size;
            unpacked = 0;
            break;
        case TUnzipProgress::NewFile:
            if (!names.contains(name))
                std::abort();
            break;
        case TUnzipProgress::ProgressUpdate:
            unpacked += size;
            if (unpacked > announced)
                std::abort();
            break;
        }
    };
    archive->Cancelled = [] { return false; };
    bool complete = true;
    for (const QStringList& patterns : extractions(names)) {
        const TUnzipResult result = archive->Extract(patterns, work);
        if (result.Code != 0 && result.Message.isEmpty())
            std::abort();
        complete = complete && result.Code == 0;
    }
    for (const QFileInfo& file :
         QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!file.isFile() || file.isSymLink() || !names.contains(file.fileName()))
            std::abort();
        if (complete && file.size() != archive->EntrySize(file.fileName()))
            std::abort();
    }
    const QStringList beside =
        QDir(sandbox()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!beside.contains(QStringLiteral("work")) || beside.size() > 2 ||
        (beside.size() == 2 && !beside.contains(QStringLiteral("program"))))
        std::abort();
    QDir(work).removeRecursively();
    QDir().mkpath(work);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray trailer =
        bytes.size() >= kAttachedTrailerBytes ? bytes.right(kAttachedTrailerBytes) : bytes;
    const auto bodyAt = [&bytes](std::int64_t offset) {
        return offset >= 0 && offset <= bytes.size() ? bytes.mid(offset, kAttachedBodyBytes) : QByteArray();
    };
    const std::optional<TAttachedShowLayout> layout = ParseAttachedShow(bytes.size(), trailer, bodyAt);
    QString error;
    if (layout) {
        if (layout->ArchiveOffset + layout->ArchiveSize + kAttachedTrailerBytes != bytes.size())
            std::abort();
        const QString program = sandbox() + QStringLiteral("/program");
        QFile file(program);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
        file.close();
        const std::optional<TAttachedShowLayout> read = ReadAttachedShow(program);
        if (!read || read->ArchiveOffset != layout->ArchiveOffset || read->ArchiveSize != layout->ArchiveSize)
            std::abort();
        unpackAndCheck(TAttachedArchive::Open(program, read->ArchiveOffset, read->ArchiveSize, error), error);
    } else {
        unpackAndCheck(TAttachedArchive::OpenBytes(bytes, error), error);
    }
    return 0;
}
