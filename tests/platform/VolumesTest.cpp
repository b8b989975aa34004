/*
 * Checks the system volume lookup: the temporary folder lies on a valid, non-optical volume whose
 * file system type matches Qt's, and a path not yet written is answered through its folder's
 * device.
 */
#include "platform/Volumes.h"

#include <QDir>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace {

TEST(Volumes, TheTemporaryFolderIsOnAReadyVolume) {
    const TVolumeFacts facts = SystemVolumes().VolumeOf(QDir::tempPath());
    EXPECT_TRUE(facts.Valid);
    EXPECT_EQ(facts.FileSystemType, QString::fromLatin1(QStorageInfo(QDir::tempPath()).fileSystemType()));
    EXPECT_FALSE(facts.OpticalDisc);
    // Only a volume that is not removable is expected to report a zero serial.
    if (!facts.Removable) {
        EXPECT_EQ(facts.Serial, 0u);
    }
}

TEST(Volumes, APathNotYetWrittenIsAskedThroughItsFolder) {
    const QString future = QDir::tempPath() + QStringLiteral("/not/yet/there/show.bld");
    const TVolumeFacts facts = SystemVolumes().VolumeOf(future);
    EXPECT_TRUE(facts.Valid);
    EXPECT_EQ(facts.Device, SystemVolumes().VolumeOf(QDir::tempPath()).Device);
    // A relative name is also answered with valid facts.
    EXPECT_TRUE(SystemVolumes().VolumeOf(QStringLiteral("relative/name")).Valid);
}

} // namespace
