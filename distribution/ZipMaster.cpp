// The exports' archive component over libzip.

#include "distribution/ZipMaster.h"

#include "distribution/ZipLayout.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Error codes of the component; libzip's own codes are passed on as they are.
constexpr int kErrEntries = 1001; // a name refused or repeated, a file missing
constexpr int kErrConvert = 1002; // the self-extractor could not be written
constexpr int kErrSpan = 1003;    // the split archive could not be written

// Reads one file for libzip, telling the component when the file starts to be read. The file is
// read with plain system calls in large blocks, as a sequential read.
struct TFileSource {
    TZipMaster* Owner = nullptr;
    QString Path;
    std::int64_t Size = 0;
    time_t MTime = 0;
    int Fd = -1;
    zip_error_t Error;
};

zip_int64_t fileSourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<TFileSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->Fd = ::open(QFile::encodeName(s->Path).constData(), O_RDONLY | O_CLOEXEC);
        if (s->Fd < 0) {
            zip_error_set(&s->Error, ZIP_ER_OPEN, errno);
            return -1;
        }
        ::posix_fadvise(s->Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        if (s->Owner->OnProgress)
            s->Owner->OnProgress(TZipProgress::NewFile, s->Size, s->Path);
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        zip_uint64_t done = 0;
        while (done < len) {
            const ssize_t n = ::read(s->Fd, out + done, len - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                zip_error_set(&s->Error, ZIP_ER_READ, errno);
                return -1;
            }
            if (n == 0)
                break;
            done += static_cast<zip_uint64_t>(n);
        }
        return static_cast<zip_int64_t>(done);
    }
    case ZIP_SOURCE_CLOSE:
        if (s->Fd >= 0)
            ::close(s->Fd);
        s->Fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->Size);
        st->mtime = s->MTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
        if (s->Fd >= 0)
            ::close(s->Fd);
        zip_error_fini(&s->Error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->Error, ZIP_ER_INVAL, 0);
        return -1;
    }
}

struct TProgressState {
    TZipMaster* Owner;
    std::int64_t Total;
};

void progressCallback(zip_t*, double fraction, void* state) {
    auto* p = static_cast<TProgressState*>(state);
    if (p->Owner->OnProgress)
        p->Owner->OnProgress(TZipProgress::ProgressUpdate, static_cast<std::int64_t>(fraction * p->Total),
                             {});
}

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
        if (!QFileInfo(path).isFile())
            return fail(kErrEntries, QStringLiteral("The file \"%1\" could not be found.").arg(path));
    }
    return true;
}

bool TZipMaster::Add() {
    ErrCode = 0;
    Message.clear();
    if (!checkEntries())
        return false;
    if (const QString refusal = replaceRefusal(ZipFileName); !refusal.isEmpty())
        return fail(kErrEntries, QStringLiteral("%1 cannot be written. %2").arg(ZipFileName, refusal));

    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(ZipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(code, QStringLiteral("%1 cannot be written: %2").arg(ZipFileName, text));
    }
    const auto abandon = [&](const QString& what) {
        const int errorCode = zip_error_code_zip(zip_get_error(archive));
        const QString text = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        return fail(errorCode ? errorCode : kErrEntries, QStringLiteral("%1: %2").arg(what, text));
    };

    std::int64_t total = 0;
    for (const QString& path : FSpecArgs) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            zip_discard(archive);
            return fail(kErrEntries, QStringLiteral("The file \"%1\" could not be read: %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        auto* state = new TFileSource{this, path, st.st_size, st.st_mtime, -1, {}};
        zip_error_init(&state->Error);
        zip_source_t* source = zip_source_function(archive, fileSourceCallback, state);
        if (!source) {
            zip_error_fini(&state->Error);
            delete state;
            return abandon(path);
        }
        const QByteArray name = EntryName(path).toUtf8();
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return abandon(path);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        const bool stored = IsStored(path);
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
    auto progress = std::make_unique<TProgressState>(TProgressState{this, total});
    zip_register_progress_callback_with_state(archive, 0.01, progressCallback, nullptr, progress.get());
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
    if (!WriteSelfExtractor(stub, ZipFileName, target, error))
        return fail(kErrConvert, error);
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
    if (!WriteSplitArchive(ZipFileName, target, partSize, partSize - keepFree, error))
        return fail(kErrSpan, error);
    return true;
}
