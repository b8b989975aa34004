#pragma once

// Opening a named file for reading, regular files only. Every reader of a file the user or a
// show names (pictures, textures, sounds, fonts, shows) opens it through here: a FIFO would
// block the open forever, and a device such as /dev/zero never ends, so the file is opened
// without blocking, checked with fstat, and refused unless it is a regular file. Reads are then
// bounded by the size fstat reported.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

class TLargeBuffer;

// The reasons are clauses for the caller's own message, which names the file: "it is a FIFO (a
// named pipe)", "it is a device", "it is a folder", "it is a socket", the system's text for a
// failed open ("No such file or directory"), "it is larger than N bytes".

// Opens path for reading and returns its descriptor, which the caller closes; for readers that
// hand an opened file to a library. -1 with reason set for anything but a regular file. size is
// the file's size at the moment it was opened.
int openRegularDescriptor(const QString& path, std::int64_t& size, QString& reason);

// Opens path for reading into file (closed first). True for a regular file, with size set to
// its size; otherwise false with reason set.
bool openRegularFile(const QString& path, QFile& file, std::int64_t& size, QString& reason);

// Checks, without reading, that path names a regular file that can be opened for reading; for
// readers that hand the name on to a library. On false, reason says why.
bool isReadableRegularFile(const QString& path, QString& reason);

// Reads a whole regular file of at most maxBytes. False with reason set for anything that is
// not a regular file, a file larger than maxBytes, and a read that fails; a file that grows
// while it is read is read to the size it had when opened.
bool readRegularFile(const QString& path, std::int64_t maxBytes, QByteArray& bytes, QString& reason);

// Reads a file opened by openRegularFile from its start, at the size openRegularFile gave: one
// block of that size (see LargeBuffer.h), filled by as many reads as the system needs. A file
// that grew since it was opened is read to that size; one that shrank gives the bytes it still
// has (bytes.size() is then smaller). False with reason set when a read fails or there is no
// memory for the block.
bool readOpenedFile(QFile& file, std::int64_t size, TLargeBuffer& bytes, QString& reason);
