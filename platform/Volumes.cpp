/*
 * Works out the volume facts for a path on Linux. VolumeOf climbs to the nearest existing folder
 * and asks QStorageInfo for its label, type and device. It then looks at the device: optical by
 * file system type or an sr device name, removable by the kernel's flag under /sys/class/block.
 * For removable volumes only, it takes the serial from the matching link in /dev/disk/by-uuid.
 * SystemVolumes hands out one function-local instance.
 */
#include "platform/Volumes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// QStorageInfo needs an existing path: a file about to be written is asked about through the
// nearest folder that exists.
QString existingAncestor(const QString& path) {
    // For /media/stick/new/pic.png with no folder "new", the loop stops at /media/stick. The
    // parent comparison ends the climb at the top of the tree.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 bytes and trims them, so a flag file holding "1" and a newline compares
    // equal to "1".
    return file.read(64).trimmed();
}

// The kernel's "removable" flag of the disk that holds the device (a partition reports its
// parent disk's).
bool isRemovableDevice(const QString& device) {
    // Devices outside /dev, such as those of network or memory file systems, are never counted as
    // removable.
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Links such as those under /dev/disk resolve to the real node first, so name is the kernel's
    // name for it, like sdb1.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (block.isEmpty())
        return false;
    // A partition's sysfs folder lies inside its disk's folder, so its parent folder is the disk.
    const QString disk =
        QFileInfo(block + QStringLiteral("/partition")).exists() ? QFileInfo(block).absolutePath() : block;
    return readSmallFile(disk + QStringLiteral("/removable")) == "1";
}

// A FAT volume's UUID is its 32-bit serial ("1A2B-3C4D"); longer UUIDs give their first 32 bits.
std::uint32_t serialOfDevice(const QString& device) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return 0;
    QDirIterator it(QStringLiteral("/dev/disk/by-uuid"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        // The entries are links; the one whose resolved target is the device carries the UUID as
        // its file name.
        if (it.fileInfo().canonicalFilePath() != target)
            continue;
        QString hex = it.fileName();
        hex.remove(QLatin1Char('-'));
        bool ok = false;
        // The dashes are dropped and the first 8 hex digits read; if those digits are not hex, the
        // result is 0.
        const std::uint32_t serial = hex.left(8).toUInt(&ok, 16);
        return ok ? serial : 0;
    }
    return 0;
}

} // namespace

TVolumeFacts TSystemVolumes::VolumeOf(const QString& path) const {
    TVolumeFacts facts;
    const QStorageInfo storage(existingAncestor(path));
    if (!storage.isValid())
        return facts;
    // An invalid storage returns facts with every field at its default; otherwise Valid comes from
    // isReady.
    facts.Valid = storage.isReady();
    facts.Label = storage.name();
    facts.FileSystemType = QString::fromLatin1(storage.fileSystemType());
    facts.Device = QString::fromLocal8Bit(storage.device());
    facts.OpticalDisc = facts.FileSystemType == QLatin1String("iso9660") ||
                        facts.FileSystemType == QLatin1String("udf") ||
                        QFileInfo(facts.Device).fileName().startsWith(QLatin1String("sr"));
    facts.Removable = facts.OpticalDisc || isRemovableDevice(facts.Device);
    // The serial is looked up only for removable volumes and stays 0 for the rest.
    if (facts.Removable)
        facts.Serial = serialOfDevice(facts.Device);
    return facts;
}

const TVolumeInfoSource& SystemVolumes() {
    static const TSystemVolumes volumes;
    return volumes;
}
