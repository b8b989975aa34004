// libisofs streams that read a file ahead in large pieces.

#include "discvideo/ReadAheadStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lvburn {

namespace {

struct TReadAheadFile {
    std::string Path;
    off_t Size = 0; // as the tree was made; the library lays the image out with it
    unsigned FileSystemId = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::shared_ptr<TReadAheadBuffer> Shared;
    // While open:
    int Descriptor = -1;
    bool HoldsShared = false;
    std::vector<char> Own; // when the shared buffer was taken
    char* Buffer = nullptr;
    std::size_t Capacity = 0;
    std::size_t Begin = 0, End = 0; // the part of Buffer not handed out yet
    bool AtEnd = false;
};

TReadAheadFile& readAheadFile(IsoStream* stream) {
    return *static_cast<TReadAheadFile*>(reinterpret_cast<TIsoStreamRecord*>(stream)->Data);
}

// The library's own error numbers for a failed open or read, as its file stream gives them.
int isoFileError(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return static_cast<int>(ISO_FILE_ACCESS_DENIED);
    case ENOENT:
        return static_cast<int>(ISO_FILE_DOESNT_EXIST);
    case ENOMEM:
    case EFAULT:
        return static_cast<int>(ISO_OUT_OF_MEM);
    case EIO:
        return static_cast<int>(ISO_FILE_READ_ERROR);
    default:
        return static_cast<int>(ISO_FILE_ERROR);
    }
}

// 1 when open, 2 or 3 when the file grew or shrank since the tree was made (the library then
// cuts the content or fills it up with zeros, and warns), else an error number.
int readAheadOpen(IsoStream* stream) {
    TReadAheadFile& file = readAheadFile(stream);
    if (file.Descriptor >= 0)
        return static_cast<int>(ISO_FILE_ALREADY_OPENED);
    file.Descriptor = ::open(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.Descriptor < 0)
        return isoFileError(errno);
    struct stat info {};
    if (::fstat(file.Descriptor, &info) != 0) {
        const int error = errno;
        ::close(file.Descriptor);
        file.Descriptor = -1;
        return isoFileError(error);
    }
    file.HoldsShared = !file.Shared->Taken.exchange(true);
    if (file.HoldsShared) {
        file.Buffer = file.Shared->Bytes.data();
        file.Capacity = file.Shared->Bytes.size();
    } else {
        file.Own.resize(std::min(static_cast<std::size_t>(std::max<off_t>(file.Size, 4096)), kFileReadAhead));
        file.Buffer = file.Own.data();
        file.Capacity = file.Own.size();
    }
    file.Begin = file.End = 0;
    file.AtEnd = false;
    if (info.st_size == file.Size)
        return 1;
    return info.st_size > file.Size ? 2 : 3;
}

int readAheadClose(IsoStream* stream) {
    TReadAheadFile& file = readAheadFile(stream);
    if (file.Descriptor < 0)
        return static_cast<int>(ISO_FILE_NOT_OPENED);
    ::close(file.Descriptor);
    file.Descriptor = -1;
    if (file.HoldsShared)
        file.Shared->Taken.store(false);
    file.HoldsShared = false;
    std::vector<char>().swap(file.Own);
    file.Buffer = nullptr;
    return 1;
}

off_t readAheadSize(IsoStream* stream) {
    return readAheadFile(stream).Size;
}

// Fills buffer with count bytes; fewer only at the end of the file.
int readAheadRead(IsoStream* stream, void* buffer, std::size_t count) {
    TReadAheadFile& file = readAheadFile(stream);
    if (file.Descriptor < 0)
        return static_cast<int>(ISO_FILE_NOT_OPENED);
    auto* out = static_cast<char*>(buffer);
    std::size_t given = 0;
    while (given < count) {
        if (file.Begin == file.End) {
            if (file.AtEnd)
                break;
            const ssize_t got = ::read(file.Descriptor, file.Buffer, file.Capacity);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return isoFileError(errno);
            file.AtEnd = got == 0;
            file.Begin = 0;
            file.End = static_cast<std::size_t>(got);
            continue;
        }
        const std::size_t piece = std::min(count - given, file.End - file.Begin);
        std::memcpy(out + given, file.Buffer + file.Begin, piece);
        file.Begin += piece;
        given += piece;
    }
    return static_cast<int>(given);
}

int readAheadIsRepeatable(IsoStream*) {
    return 1;
}

void readAheadId(IsoStream* stream, unsigned int* fileSystemId, dev_t* device, ino_t* inode) {
    const TReadAheadFile& file = readAheadFile(stream);
    *fileSystemId = file.FileSystemId;
    *device = file.Device;
    *inode = file.Inode;
}

// The library frees the record itself afterwards.
void readAheadFree(IsoStream* stream) {
    if (readAheadFile(stream).Descriptor >= 0)
        readAheadClose(stream);
    delete &readAheadFile(stream);
}

int readAheadUpdateSize(IsoStream* stream) {
    TReadAheadFile& file = readAheadFile(stream);
    struct stat info {};
    if (::stat(file.Path.c_str(), &info) != 0)
        return isoFileError(errno);
    file.Size = info.st_size;
    return 1;
}

IsoStream* readAheadInput(IsoStream*, int) {
    return nullptr; // reads the file itself, filters nothing
}

// Version 3: no filter, and no comparison of its own (the library compares the identities).
IsoStreamIface gReadAheadClass = {3,
                                  {'u', 's', 'e', 'r'},
                                  readAheadOpen,
                                  readAheadClose,
                                  readAheadSize,
                                  readAheadRead,
                                  readAheadIsRepeatable,
                                  readAheadId,
                                  readAheadFree,
                                  readAheadUpdateSize,
                                  readAheadInput,
                                  nullptr,
                                  nullptr};

} // namespace

int useReadAheadStream(IsoImage* image, IsoDir* dir, IsoNode*& node, const QByteArray& name,
                       const QByteArray& path, const std::shared_ptr<TReadAheadBuffer>& buffer) {
    IsoStream* original = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
    auto file = std::make_unique<TReadAheadFile>();
    file->Path = path.toStdString();
    file->Shared = buffer;
    file->Size = iso_stream_get_size(original);
    iso_stream_get_id(original, &file->FileSystemId, &file->Device, &file->Inode);
    const mode_t permissions = iso_node_get_permissions(node);
    const uid_t owner = iso_node_get_uid(node);
    const gid_t group = iso_node_get_gid(node);
    const time_t accessed = iso_node_get_atime(node);
    const time_t modified = iso_node_get_mtime(node);
    const time_t changed = iso_node_get_ctime(node);
    const int hidden = iso_node_get_hidden(node);

    auto* record = static_cast<TIsoStreamRecord*>(std::calloc(1, sizeof(TIsoStreamRecord)));
    if (!record)
        return static_cast<int>(ISO_OUT_OF_MEM);
    record->Class = &gReadAheadClass;
    record->RefCount = 1;
    record->Data = file.release();
    iso_node_remove(node);
    node = nullptr;
    IsoFile* added = nullptr;
    // The new file takes over the stream's one reference; when it cannot be made, the stream
    // is still ours to drop.
    auto* stream = reinterpret_cast<IsoStream*>(record);
    const int result = iso_image_add_new_file(image, dir, name.constData(), stream, &added);
    if (result < 0) {
        iso_stream_unref(stream);
        return result;
    }
    node = reinterpret_cast<IsoNode*>(added);
    iso_node_set_permissions(node, permissions);
    iso_node_set_uid(node, owner);
    iso_node_set_gid(node, group);
    iso_node_set_atime(node, accessed);
    iso_node_set_mtime(node, modified);
    iso_node_set_ctime(node, changed);
    iso_node_set_hidden(node, hidden);
    return result;
}

} // namespace lvburn
