#include "platform/SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

void setError(QString* errorText, const QString& text) {
    if (errorText)
        *errorText = text;
}

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("something else");
}

// The file device's reason when it has one; QIODevice says "Unknown error" when it has none.
QString reasonOf(const QSaveFile& file, const QString& fallback) {
    return file.error() != QFileDevice::NoError ? file.errorString() : fallback;
}

} // namespace

QString replaceRefusal(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // nothing there (or a dangling link): the save makes a new file
    if (S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("It is %1, not a regular file.").arg(kindOf(st.st_mode));
}

bool openSaveFile(QSaveFile& file, QString* errorText) {
    const QString refusal = replaceRefusal(file.fileName());
    if (!refusal.isEmpty()) {
        setError(errorText, refusal);
        return false;
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    setError(errorText, file.errorString());
    return false;
}

bool writeAll(QSaveFile& file, const char* data, qint64 size, QString* errorText) {
    // A write that does not fit writes what fits and reports no error; the next one, with
    // nothing fitting, fails with the system's reason.
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0) {
            setError(errorText, reasonOf(file, QStringLiteral("Nothing more could be written.")));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool commitSaveFile(QSaveFile& file, QString* errorText) {
    if (file.commit())
        return true;
    setError(errorText, reasonOf(file, QStringLiteral("The file could not be completed.")));
    return false;
}

bool saveFileReplacing(const QString& path, const QByteArray& bytes, QString* errorText) {
    QSaveFile file(path);
    return openSaveFile(file, errorText) && writeAll(file, bytes.constData(), bytes.size(), errorText) &&
           commitSaveFile(file, errorText);
}

bool saveImageReplacing(const QString& path, const QImage& image, const char* format, QString* errorText) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        setError(errorText, writer.errorString());
        return false;
    }
    return saveFileReplacing(path, bytes, errorText);
}
