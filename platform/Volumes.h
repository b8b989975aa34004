#pragma once

#include <QString>

#include <cstdint>

// Facts about the volume (mounted file system) that holds a path: what the file helpers need to
// refuse a disc as a save target and to warn about pictures on removable media.
//
// VolumeOf may be called from any thread; it reads the mount table and /sys each time.
struct TVolumeFacts {
    bool Valid = false;     // the volume was found and is ready
    QString Label;          // the file system's label; empty when it has none
    QString FileSystemType; // "ext4", "vfat", "iso9660", ...
    QString Device;         // "/dev/sdb1"
    bool Removable = false; // on a device the kernel reports as removable
    bool OpticalDisc = false;
    std::uint32_t Serial = 0; // the file system's serial (FAT) or the first 32 bits of its UUID
};

// Replaceable, so that tests can present a disc or a stick without having one.
class TVolumeInfoSource {
public:
    virtual ~TVolumeInfoSource() = default;
    virtual TVolumeFacts VolumeOf(const QString& path) const = 0;
};

// The real volumes, through QStorageInfo and the kernel's block-device attributes.
class TSystemVolumes : public TVolumeInfoSource {
public:
    TVolumeFacts VolumeOf(const QString& path) const override;
};

const TVolumeInfoSource& SystemVolumes();
