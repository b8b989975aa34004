#pragma once

// The file tree of a data disc and the image made of it: the ISO 9660 tree of a folder's entries
// (sorted by name, so that the same folder always gives the same image; names beginning with "."
// at the top level left out), then the image laid out from the block it starts at with its ids,
// as the stream libburn writes. A prepared image file (a DVD-Video image, say) can be that stream
// instead of a tree.
//
// Private to discvideo/: the libburn burner holds one, and its write (DiscWrite.h) reads the
// stream. Threads: the burner's thread. While a write runs, libburn's write thread (or the
// image-file writer's) reads the stream, so the burner frees the tree only once that thread is
// done with it; a tree left to a write that never ended is forgotten instead, never freed under
// it. Nothing is freed on destruction, for the same reason.

#include "discvideo/BurnLibraries.h"

#include <QString>

#include <cstdint>

namespace lvburn {

class TDiscFileTree {
public:
    // Makes the tree of folder's entries, depth first, each regular file read through a
    // read-ahead stream (ReadAheadStream.h). There must be no tree (Free or Forget first). False
    // with failure set, and no tree, when the folder is not there or an entry cannot be added.
    bool Create(const QString& folder, TBurnFailure& failure);
    // Folders below the top level of the last tree made, counted with it (a folder of plain
    // files: 1).
    int Depth() const { return depth_; }

    // Lays out the image of the tree: ISO 9660 with Joliet and Rock Ridge names, from startBlock,
    // with the ids given. An image laid out before is dropped first.
    bool BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                    const QString& applicationId, TBurnFailure& failure);
    // Takes the prepared image file as the stream, in place of a tree. There must be no tree nor
    // stream (Free or Forget first). False with failure set when the file is not there, is empty
    // or cannot be opened.
    bool UseImageFile(const QString& imageFile, TBurnFailure& failure);

    // The size in bytes of the stream made last (kept after Free).
    std::int64_t ImageBytes() const { return imageBytes_; }
    bool HasTree() const { return image_ != nullptr; }
    bool HasStream() const { return source_ != nullptr; }
    // libisofs's image stream or the prepared file's, as either library names the record.
    ::burn_source* Stream() const { return source_; }
    burn::burn_source* LibraryStream() const { return reinterpret_cast<burn::burn_source*>(source_); }

    // Frees the stream and the tree.
    void Free();
    // Lets go of both without freeing them: a library thread still reads them.
    void Forget();

private:
    IsoImage* image_ = nullptr;
    ::burn_source* source_ = nullptr; // libisofs's image stream, or a prepared image file
    std::int64_t imageBytes_ = 0;
    int depth_ = 0;
};

} // namespace lvburn
