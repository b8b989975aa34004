#pragma once

// Reading the files into a disc image.
//
// libisofs reads a file's content 2 KB at a time, one read(2) each: a 600 MB disc costs 300 000
// system calls, most of the time a burn into a file takes. Each regular file therefore gets a
// stream of ours that reads ahead in large pieces. It stands in for the library's own file stream
// with the same size and the same identity (file system, device, inode), which decide where the
// library places the file's content and which files share one copy (hard links): the image stays
// the same byte for byte.
//
// Private to discvideo/: the burner puts these streams into the tree it makes. Threads: the
// streams of one tree are read by libisofs's writing thread, one after the other.

#include "discvideo/BurnLibraries.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace lvburn {

// The layout of libisofs's IsoStream record. The header leaves the record out of C++ (one of its
// members is called "class") and asks C++ callers for a copy of the same layout. The tests
// compare it with the record of the installed library.
struct TIsoStreamRecord {
    IsoStreamIface* Class;
    int RefCount;
    void* Data;
};

constexpr std::size_t kFileReadAhead = 1 << 20;

// The buffer the files of one tree are read into. libisofs reads them one after the other, so
// one buffer serves them all (a fresh megabyte for each file costs more than reading it); a file
// opened while another holds it gets one of its own.
struct TReadAheadBuffer {
    std::vector<char> Bytes = std::vector<char>(kFileReadAhead);
    std::atomic<bool> Taken{false};
};

// Puts node, a regular file just added from path, back into dir with a read-ahead stream in place
// of the library's, keeping its name, modes, owner and times; node becomes the new one. Returns
// the library's result, below 0 on failure.
int useReadAheadStream(IsoImage* image, IsoDir* dir, IsoNode*& node, const QByteArray& name,
                       const QByteArray& path, const std::shared_ptr<TReadAheadBuffer>& buffer);

} // namespace lvburn
