// The ISO 9660 tree of a folder and the image stream made of it, over libisofs.

#include "discvideo/DiscFileTree.h"

#include "discvideo/ReadAheadStream.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include <sys/stat.h>

using namespace burn;

namespace lvburn {
namespace {

// The entries of folder as the image takes them: sorted by name, byte for byte, so that the
// same folder always makes the same image.
QFileInfoList sortedEntries(const QString& folder, bool skipHidden) {
    QDir dir(folder);
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (!skipHidden)
        filters |= QDir::Hidden;
    QFileInfoList entries = dir.entryInfoList(filters, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().toUtf8() < b.fileName().toUtf8();
    });
    return entries;
}

// Adds every entry below folder to dir, depth first. The top level leaves out names beginning
// with "." (the folder's own bookkeeping); below it everything goes on the disc.
int addFolder(IsoImage* image, IsoDir* dir, const QString& folder, bool topLevel, int level, int& depth,
              const std::shared_ptr<TReadAheadBuffer>& buffer, TBurnFailure& failure) {
    depth = std::max(depth, level);
    for (const QFileInfo& entry : sortedEntries(folder, topLevel)) {
        const QByteArray name = QFile::encodeName(entry.fileName());
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        IsoNode* node = nullptr;
        int result = iso_tree_add_new_node(image, dir, name.constData(), path.constData(), &node);
        if (result >= 0 && iso_node_get_type(node) == LIBISO_FILE)
            result = useReadAheadStream(image, dir, node, name, path, buffer);
        if (result < 0) {
            failure = isoFailure(result, entry.absoluteFilePath());
            return result;
        }
        if (entry.isDir() && !entry.isSymLink()) {
            const int inner = addFolder(image, reinterpret_cast<IsoDir*>(node), entry.absoluteFilePath(),
                                        false, level + 1, depth, buffer, failure);
            if (inner < 0)
                return inner;
        }
    }
    return 0;
}

} // namespace

bool TDiscFileTree::Create(const QString& folder, TBurnFailure& failure) {
    const QFileInfo info(folder);
    if (!info.isDir()) {
        failure = TBurnFailure{TBurnCode::InvalidParameter, ENOENT,
                               QStringLiteral("The folder %1 does not exist").arg(folder)};
        return false;
    }
    const int result = iso_image_new("", &image_);
    if (result < 0) {
        failure = isoFailure(result);
        return false;
    }
    IsoDir* root = iso_image_get_root(image_);
    // The root takes the folder's modes and times, as every other entry takes its file's
    // (the library gives it the moment the tree was made, which would make two images of one
    // folder differ).
    struct stat rootStat {};
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &rootStat) == 0) {
        IsoNode* const rootNode = reinterpret_cast<IsoNode*>(root);
        iso_node_set_permissions(rootNode, rootStat.st_mode & 07777);
        iso_node_set_mtime(rootNode, rootStat.st_mtime);
        iso_node_set_atime(rootNode, rootStat.st_atime);
        iso_node_set_ctime(rootNode, rootStat.st_ctime);
    }
    depth_ = 0;
    const auto buffer = std::make_shared<TReadAheadBuffer>();
    if (addFolder(image_, root, info.absoluteFilePath(), true, 1, depth_, buffer, failure) < 0) {
        Free();
        return false;
    }
    return true;
}

bool TDiscFileTree::BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                               const QString& applicationId, TBurnFailure& failure) {
    if (!image_) {
        failure = TBurnFailure{TBurnCode::InvalidState, 0,
                               QStringLiteral("There is no file tree to build an image of")};
        return false;
    }
    if (source_) {
        burn_source_free(LibraryStream());
        source_ = nullptr;
    }
    // ISO 9660 holds 32 characters of volume id, Joliet 16; the library cuts longer labels.
    iso_image_set_volume_id(image_, volumeId.left(32).toUtf8().constData());
    iso_image_set_publisher_id(image_, publisherId.toUtf8().constData());
    iso_image_set_application_id(image_, applicationId.toUtf8().constData());
    IsoWriteOpts* options = nullptr;
    int result = iso_write_opts_new(&options, 0);
    if (result < 0) {
        failure = isoFailure(result);
        return false;
    }
    // Level 3 lets files over 4 GB through in several extents; Joliet carries the names
    // readers on other systems show, Rock Ridge the letter case and the execute bits.
    iso_write_opts_set_iso_level(options, 3);
    iso_write_opts_set_rockridge(options, 1);
    iso_write_opts_set_joliet(options, 1);
    iso_write_opts_set_ms_block(options, static_cast<uint32_t>(std::max(0, startBlock)));
    iso_write_opts_set_fifo_size(options, 4096); // 8 MB between the files and the drive
    result = iso_image_create_burn_source(image_, options, &source_);
    iso_write_opts_free(options);
    if (result < 0) {
        source_ = nullptr;
        failure = isoFailure(result);
        return false;
    }
    imageBytes_ = LibraryStream()->get_size(LibraryStream());
    return true;
}

bool TDiscFileTree::UseImageFile(const QString& imageFile, TBurnFailure& failure) {
    const QFileInfo info(imageFile);
    if (!info.isFile() || info.size() <= 0) {
        failure = TBurnFailure{TBurnCode::InvalidParameter, ENOENT,
                               QStringLiteral("The image file %1 does not exist").arg(imageFile)};
        return false;
    }
    QByteArray path = QFile::encodeName(info.absoluteFilePath());
    burn::burn_source* source = burn_file_source_new(path.constData(), nullptr);
    if (!source) {
        failure = burnFailure(QStringLiteral("The image file %1 could not be opened").arg(imageFile),
                              TBurnCode::SystemCallFailed);
        return false;
    }
    source_ = reinterpret_cast<::burn_source*>(source);
    imageBytes_ = info.size();
    return true;
}

void TDiscFileTree::Free() {
    if (source_)
        burn_source_free(LibraryStream());
    if (image_)
        iso_image_unref(image_);
    Forget();
}

void TDiscFileTree::Forget() {
    image_ = nullptr;
    source_ = nullptr;
}

} // namespace lvburn
