/*
 * Opens a named file for reading only when it is a regular file, so reading it cannot block on a
 * pipe or run forever on a device, and reports why a file was refused as a short clause.
 * openRegularDescriptor does the open-and-check work and gives the file's size at open time.
 * openRegularFile wraps that descriptor in a QFile, and isReadableRegularFile opens and closes it
 * again at once. readRegularFile and readOpenedFile then read no more than that size, into a
 * QByteArray or into a TLargeBuffer.
 */
#include "platform/RegularFile.h"

#include "platform/LargeBuffer.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A mode of 0, as left in a zero-filled stat, matches no test and gives the last, general clause.
QString whatItIs(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO (a named pipe)");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    return QStringLiteral("it is not a regular file");
}

} // namespace

int openRegularDescriptor(const QString& path, std::int64_t& size, QString& reason) {
    if (path.isEmpty()) {
        reason = QStringLiteral("no file name was given");
        return -1;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of programs this process starts; O_NOCTTY stops a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        const int code = errno;
        // A socket cannot be opened at all (ENXIO); say what the name is rather than why.
        if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            reason = whatItIs(st.st_mode);
        else
            reason = QString::fromLocal8Bit(std::strerror(code));
        return -1;
    }
    // fstat checks the object actually opened, not whatever the name points to by now; when fstat
    // itself fails, st stays zeroed and the reason is "it is not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = whatItIs(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Regular files never block; clear the flag so later reads behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // This size is the bound that every later read keeps to.
    size = st.st_size;
    return fd;
}

bool openRegularFile(const QString& path, QFile& file, std::int64_t& size, QString& reason) {
    file.close();
    const int fd = openRegularDescriptor(path, size, reason);
    if (fd < 0)
        return false;
    // With AutoCloseHandle, the QFile closes fd when it closes; when this open fails, fd is closed
    // here instead.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool isReadableRegularFile(const QString& path, QString& reason) {
    std::int64_t size = 0;
    const int fd = openRegularDescriptor(path, size, reason);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool readRegularFile(const QString& path, std::int64_t maxBytes, QByteArray& bytes, QString& reason) {
    bytes.clear();
    QFile file;
    std::int64_t size = 0;
    if (!openRegularFile(path, file, size, reason))
        return false;
    // The size is checked before anything is read, so an oversized file takes no memory.
    if (size > maxBytes) {
        reason = QStringLiteral("it is larger than %1 bytes (%2 bytes)").arg(maxBytes).arg(size);
        return false;
    }
    // If size is 100 and the file grew to 150, exactly 100 bytes are read and the call succeeds;
    // if it shrank to 60, 60 bytes come back with no error and the reason is "it ended early".
    bytes = file.read(size);
    if (bytes.size() != size) {
        bytes.clear();
        reason = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("it ended early");
        return false;
    }
    return true;
}

bool readOpenedFile(QFile& file, std::int64_t size, TLargeBuffer& bytes, QString& reason) {
    bytes = TLargeBuffer();
    // An empty file gives a null buffer and success.
    if (size <= 0)
        return true;
    bytes = TLargeBuffer(static_cast<std::size_t>(size));
    if (bytes.isNull()) {
        reason = QStringLiteral("there is not enough memory to read its %1 bytes").arg(size);
        return false;
    }
    std::int64_t done = 0;
    while (done < size) {
        const qint64 n = file.read(bytes.data() + done, size - done);
        if (n < 0) {
            bytes = TLargeBuffer();
            reason = file.errorString();
            return false;
        }
        if (n == 0)
            break; // the file shrank after it was opened
        done += n;
    }
    // After a shrink, done is below size, and the buffer is cut to the bytes actually read.
    bytes.truncate(static_cast<std::size_t>(done));
    return true;
}
