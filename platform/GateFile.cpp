// A file written through the gate (TGateFile), and the writes of one file that are each a job of
// their own (saveFileReplacing, saveImageReplacing).

#include "platform/WriteGate.h"
#include "platform/WriteGateDetail.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// ---- A file being written ----

TGateFile::TGateFile(TWriteGate& gate, const QString& target, const QString& destination,
                     const QString& temporary)
    : QFile(temporary), gate_(&gate), target_(target), destination_(destination), temporary_(temporary) {}

TGateFile::~TGateFile() {
    if (!done_)
        Discard();
}

bool TGateFile::WriteAll(const char* data, qint64 size, QString& error) {
    // A write that does not fit writes what fits and reports no error; the next one, with
    // nothing fitting, fails with the system's reason.
    while (size > 0) {
        const qint64 written = write(data, size);
        if (written <= 0) {
            error = QFileDevice::error() != QFileDevice::NoError
                        ? errorString()
                        : QStringLiteral("Nothing more could be written.");
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TGateFile::finish(QString& error, bool syncNow) {
    if (!isOpen()) {
        error = QStringLiteral("The file could not be completed.");
        return false;
    }
    const bool flushed = flush();
    // A staged file is handed to the disc now and waited for when the set is committed, so that
    // the files of a set reach the disc side by side.
    const bool synced =
        !durable_ || (syncNow ? ::fdatasync(handle()) == 0
                              : ::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ||
                                    errno == ESPIPE || errno == EINVAL);
    if (!flushed || !synced) {
        error = !flushed ? errorString() : lvwritegate::systemText(errno);
        close();
        return false;
    }
    if (unnamed_ && !nameUnnamed(error)) {
        close();
        return false;
    }
    close();
    if (QFileDevice::error() != QFileDevice::NoError) {
        error = errorString();
        return false;
    }
    return true;
}

bool TGateFile::nameUnnamed(QString& error) {
    using namespace lvwritegate;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle());
    const QString folder = parentOf(destination_);
    int failure = EEXIST;
    for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        const QString temporary = TWriteGate::TemporaryName(folder, nameOf(destination_));
        listInProgress(gate_->id_, TProgressKind::Temporary, temporary);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(temporary).constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = temporary;
            unnamed_ = false;
            gate_->temporaries_.push_back({temporary, destination_, target_});
            return true;
        }
        failure = errno;
        unlistInProgress(gate_->id_, temporary);
    }
    error = systemText(failure);
    return false;
}

bool TGateFile::Commit(QString& error) {
    using namespace lvwritegate;
    if (done_ || !finish(error, true)) {
        Discard();
        return false;
    }
    if (::rename(encoded(temporary_).constData(), encoded(destination_).constData()) != 0) {
        error = systemText(errno);
        Discard();
        return false;
    }
    done_ = true;
    gate_->forget(temporary_);
    if (durable_)
        syncFolder(parentOf(destination_));
    return true;
}

void TGateFile::Discard() {
    if (isOpen())
        close();
    if (!unnamed_) // a file of no name is gone once closed
        ::unlink(lvwritegate::encoded(temporary_).constData());
    done_ = true;
    gate_->forget(temporary_);
}

// ---- Single files ----

QString writeTargetRefusal(const QString& target, const QStringList& keep, const QString& kept) {
    TWriteGate gate;
    gate.Keep(keep, kept);
    return gate.Refusal(target);
}

bool saveFileReplacing(const QString& path, const QByteArray& bytes, QString* errorText,
                       const QStringList& keep, const QString& kept) {
    TWriteGate gate;
    gate.Keep(keep, kept);
    gate.Write(path);
    QString error;
    std::unique_ptr<TGateFile> file = gate.Open(path, error);
    if (file && file->WriteAll(bytes.constData(), bytes.size(), error) && file->Commit(error))
        return true;
    if (errorText)
        *errorText = error;
    return false;
}

bool saveImageReplacing(const QString& path, const QImage& image, const char* format, QString* errorText,
                        const QStringList& keep, const QString& kept) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        if (errorText)
            *errorText = writer.errorString();
        return false;
    }
    return saveFileReplacing(path, bytes, errorText, keep, kept);
}
