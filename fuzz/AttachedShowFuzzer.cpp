// Fuzzes the reader of a generated program's attached show: the trailer and body checks, then
// the archive (its directory checks and the unpacking of every entry). The input is taken as a
// whole program and, when no show is found in it, as the archive alone, so that mutations that
// break the trailer's CRC still reach the archive reader. Nothing may crash, hang or allocate
// beyond what the input could hold; whatever is unpacked must lie directly in the folder it was
// unpacked into, under a name the archive lists, and nothing may appear beside that folder.

#include "platform/AttachedArchive.h"
#include "platform/AttachedShow.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// The sandbox holds only the unpacking folder; it is made once per process.
const QString& sandbox() {
    static const QString folder = [] {
        QString path = QDir::tempPath() + QStringLiteral("/attached-fuzz-%1").arg(::getpid());
        QDir(path).removeRecursively();
        QDir().mkpath(path + QStringLiteral("/work"));
        return path;
    }();
    return folder;
}

void unpackAndCheck(const QByteArray& archiveBytes) {
    QString error;
    const std::unique_ptr<TAttachedArchive> archive = TAttachedArchive::OpenBytes(archiveBytes, error);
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
    const TUnzipResult result = archive->Extract({QStringLiteral("*")}, work);
    if (result.Code != 0 && result.Message.isEmpty())
        std::abort();
    for (const QFileInfo& file :
         QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!file.isFile() || file.isSymLink() || !names.contains(file.fileName()))
            std::abort();
        if (result.Code == 0 && file.size() != archive->EntrySize(file.fileName()))
            std::abort();
    }
    if (QDir(sandbox()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) !=
        QStringList{QStringLiteral("work")})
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
    if (layout) {
        if (layout->ArchiveOffset + layout->ArchiveSize + kAttachedTrailerBytes != bytes.size())
            std::abort();
        unpackAndCheck(bytes.mid(layout->ArchiveOffset, layout->ArchiveSize));
    } else {
        unpackAndCheck(bytes);
    }
    return 0;
}
