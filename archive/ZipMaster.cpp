// The exports' archive component over libzip; the sources and the output that feed libzip are in
// ZipSources.cpp.

#include "archive/ZipMaster.h"

#include "archive/ZipDeflate.h"
#include "archive/ZipLayout.h"
#include "archive/ZipSources.h"
#include "platform/WriteGate.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Error codes of the component; libzip's own codes are passed on as they are.
constexpr int kErrEntries = 1001;   // a name refused or repeated, a file missing
constexpr int kErrConvert = 1002;   // the self-extractor could not be written
constexpr int kErrSpan = 1003;      // the split archive could not be written
constexpr int kErrCancelled = 1004; // Cancelled asked to stop

// Deflating ahead of the writer: how many bytes of files the workers may hold deflated at once,
// and the largest file they take (a larger one would hold that much memory by itself).
constexpr std::int64_t kAheadWindowBytes = std::int64_t{192} << 20;
constexpr std::int64_t kAheadFileBytes = std::int64_t{64} << 20;

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

TZipMaster::TZipMaster()
    : StoredSuffixes{QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),
                     QStringLiteral("zip"), QStringLiteral("zoo"), QStringLiteral("arc"),
                     QStringLiteral("lzh"), QStringLiteral("arj"), QStringLiteral("taz"),
                     QStringLiteral("tgz"), QStringLiteral("lha")} {}

QString TZipMaster::EntryName(const QString& path) {
    return QFileInfo(path).fileName();
}

bool TZipMaster::IsSafeEntryName(const QString& name) {
    // A backslash is a separator where the archive may be unpacked; a colon names a drive there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

bool TZipMaster::IsStored(const QString& path) const {
    return StoredSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

bool TZipMaster::fail(int code, const QString& message) {
    ErrCode = code;
    Message = message;
    if (OnMessage)
        OnMessage(code, message);
    return false;
}

bool TZipMaster::checkEntries() {
    QHash<QString, QString> byName; // case-folded entry name -> the file that has it
    for (const QString& path : FSpecArgs) {
        const QString name = EntryName(path);
        if (!IsSafeEntryName(name))
            return fail(kErrEntries,
                        QStringLiteral("The file name \"%1\" cannot be stored in an archive: it would "
                                       "be unpacked outside the archive's folder.")
                            .arg(name));
        const QString key = name.toCaseFolded();
        if (const auto it = byName.constFind(key); it != byName.constEnd())
            return fail(kErrEntries,
                        QStringLiteral("The files \"%1\" and \"%2\" have the same name. An archive holds its "
                                       "files without folders, so one would replace the other when it is "
                                       "unpacked. Rename one of them and export again.")
                            .arg(*it, path));
        byName.insert(key, path);
        const QString source = ReadFrom.value(path, path);
        if (!QFileInfo(source).isFile())
            return fail(kErrEntries, QStringLiteral("The file \"%1\" could not be found.").arg(source));
    }
    return true;
}

bool TZipMaster::Add() {
    ErrCode = 0;
    Message.clear();
    if (!checkEntries())
        return false;
    // The job's gate when it has one; else the archive is a job of its own, which keeps the
    // files it is made from.
    TWriteGate own;
    TWriteGate& gate = Gate ? *Gate : own;
    if (!Gate) {
        QStringList inputs = FSpecArgs;
        for (const QString& read : ReadFrom)
            inputs << read;
        inputs << AttachToPlayer << SelfExtractorStub;
        own.Keep(inputs, QStringLiteral("one of the files it is made from"));
        own.Write(ZipFileName);
    }
    if (const QString refusal = Gate ? gate.Refusal(ZipFileName) : gate.Check(); !refusal.isEmpty())
        return fail(kErrEntries, refusal);

    // The reason a file or the archive failed, in words that name the file; libzip's own text
    // is the fallback.
    QString failure;
    // Deflates entries ahead of libzip; it outlives the archive's sources, which use it.
    std::unique_ptr<TZipDeflater> deflater;
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t* target = lvzip::NewArchiveOutput(
        {.Path = ZipFileName,
         .Intermediate = Intermediate && AttachToPlayer.isEmpty() && SelfExtractorStub.isEmpty(),
         .Player = AttachToPlayer,
         .Stub = AttachToPlayer.isEmpty() ? SelfExtractorStub : QString(),
         .Check = CheckArchive},
        gate, failure, &openError);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &openError) : nullptr;
    if (!archive) {
        if (target)
            zip_source_free(target);
        const QString text = failure.isEmpty() ? zipErrorText(&openError) : failure;
        const int code = zip_error_code_zip(&openError);
        zip_error_fini(&openError);
        return fail(code ? code : kErrEntries,
                    QStringLiteral("%1 cannot be written: %2").arg(ZipFileName, text));
    }
    zip_error_fini(&openError);
    const auto abandon = [&](const QString& what) {
        const int errorCode = zip_error_code_zip(zip_get_error(archive));
        const QString text = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        if (errorCode == ZIP_ER_CANCELLED)
            return fail(kErrCancelled, QStringLiteral("Building %1 was stopped.").arg(ZipFileName));
        if (!failure.isEmpty())
            return fail(errorCode ? errorCode : kErrEntries, failure);
        return fail(errorCode ? errorCode : kErrEntries, QStringLiteral("%1: %2").arg(what, text));
    };

    // Files to deflate go to the workers, unless one alone would hold too much memory: libzip
    // deflates those itself as it writes them, as it reads the stored ones.
    const int threads = Threads > 0 ? Threads : std::max(1, QThread::idealThreadCount());
    const int level = AddCompLevel >= 1 && AddCompLevel <= 9 ? AddCompLevel : 9;
    std::vector<TDeflateJob> jobs;
    std::int64_t total = 0;
    for (const QString& entryPath : FSpecArgs) {
        const QString path = ReadFrom.value(entryPath, entryPath); // the file read
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            zip_discard(archive);
            return fail(kErrEntries, QStringLiteral("The file \"%1\" could not be read: %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool stored = IsStored(entryPath);
        const lvzip::TEntryFile file{path, st.st_size, st.st_mtime};
        const bool ahead = threads > 1 && !stored && st.st_size <= kAheadFileBytes;
        zip_source_t* source = ahead ? lvzip::NewDeflatedSource(archive, *this, failure, file, deflater,
                                                                static_cast<int>(jobs.size()), level)
                                     : lvzip::NewFileSource(archive, *this, failure, file);
        if (!source)
            return abandon(path);
        if (ahead)
            jobs.push_back({path, st.st_size});
        const QByteArray name = EntryName(entryPath).toUtf8();
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return abandon(path);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        // Programs (the player) keep their execute bits when unpacked on Linux.
        const zip_uint32_t mode = (st.st_mode & 0111) ? 0100755 : 0100644;
        if (zip_set_file_compression(archive, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : static_cast<zip_uint32_t>(AddCompLevel)) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
            return abandon(path);
        total += st.st_size;
    }

    if (OnDirUpdate)
        OnDirUpdate();
    if (OnProgress)
        OnProgress(TZipProgress::TotalSizeToProcess, total, {});
    const lvzip::TArchiveWatch watch(archive, *this, total);
    // The workers start as the archive does; libzip takes their entries in its order.
    if (!jobs.empty())
        deflater = std::make_unique<TZipDeflater>(std::move(jobs), level, threads, kAheadWindowBytes);
    if (zip_close(archive) != 0)
        return abandon(QStringLiteral("%1 cannot be written").arg(ZipFileName));
    if (OnProgress)
        OnProgress(TZipProgress::EndOfBatch, total, {});
    return true;
}

bool TZipMaster::ConvertSFX(const QString& stub, const QString& target) {
    ErrCode = 0;
    Message.clear();
    QString error;
    if (!WriteSelfExtractor(stub, ZipFileName, target, error, Cancelled, Gate))
        return fail(Cancelled && Cancelled() ? kErrCancelled : kErrConvert, error);
    return true;
}

bool TZipMaster::WriteSpan(const QString& target, std::int64_t partSize, std::int64_t keepFree) {
    ErrCode = 0;
    Message.clear();
    // A part must still hold the largest header an entry can have.
    constexpr std::int64_t kSmallestPart = 65536;
    if (partSize - keepFree < kSmallestPart)
        return fail(kErrSpan,
                    QStringLiteral("Leaving %1 bytes free leaves too little room for the archive on "
                                   "the first diskette.")
                        .arg(keepFree));
    QString error;
    if (!WriteSplitArchive(ZipFileName, target, partSize, partSize - keepFree, error, Cancelled, Gate))
        return fail(Cancelled && Cancelled() ? kErrCancelled : kErrSpan, error);
    return true;
}
