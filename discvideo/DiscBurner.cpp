// The data-disc layer over libburn and libisofs: the burner that ties its drives, its file tree
// and its write together.

#include "discvideo/DiscBurner.h"

#include "discvideo/BurnLibraries.h"
#include "discvideo/DiscDrives.h"
#include "discvideo/DiscFileTree.h"
#include "discvideo/DiscWrite.h"

#include <QFileInfo>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace lvburn {
namespace {

// Every call that frees something or lets the drive go first waits until the library is done
// with the operation under way (TDiscWrite::WaitIdle); one that never ends leaves the drive, the
// tree and the write's objects to the library (abandonDrive).
class TLibDiscBurner final : public TDiscBurner {
public:
    TLibDiscBurner(QString address, const TBurnDeadlines& deadlines)
        : drives_(std::move(address), deadlines.Scan), write_(drives_, tree_, deadlines.Idle) {}
    ~TLibDiscBurner() override { Shutdown(); }

    bool Start(TBurnFailure& failure) override {
        if (started_)
            return true;
        QString error;
        if (!TLibraries::instance().start(error)) {
            failure = TBurnFailure{TBurnCode::NotPerformed, 0, error};
            return false;
        }
        started_ = true;
        return true;
    }

    void Shutdown() override {
        if (!started_)
            return;
        if (write_.WaitIdle(TDiscWrite::TWait::Stop)) {
            freeJob();
            Release(false);
        } else {
            abandonDrive();
        }
        started_ = false;
    }

    std::vector<TDiscDriveInfo> ScanDrives(TBurnFailure& failure) override {
        if (!started_ && !Start(failure))
            return {};
        Release(false);
        drainMessages();
        return drives_.Scan(failure);
    }

    bool Grab(const QString& address, TBurnFailure& failure) override {
        if (!started_ && !Start(failure))
            return false;
        Release(false);
        drainMessages();
        return drives_.Grab(address, failure);
    }

    void Release(bool eject) override {
        if (!drives_.Grabbed())
            return;
        if (!write_.WaitIdle(TDiscWrite::TWait::Stop)) {
            // The library's thread still has the drive: it is left to it, never freed under it.
            abandonDrive();
            return;
        }
        write_.FreeObjects();
        drives_.Release(eject);
    }

    bool Grabbed() const override { return drives_.Grabbed(); }

    bool TestUnitReady(TBurnFailure& failure) override { return drives_.TestUnitReady(failure); }
    bool ReadDisc(TDiscInformation& info, TBurnFailure& failure) override {
        return drives_.ReadDisc(info, failure);
    }
    unsigned WriteModes() override { return drives_.WriteModes(); }
    bool UnderrunProtection() override { return drives_.UnderrunProtection(); }
    void Speeds(int& currentWrite, int& maximumWrite) override { drives_.Speeds(currentWrite, maximumWrite); }
    void SetMaximumSpeeds() override { drives_.SetMaximumSpeeds(); }
    void Eject() override { Release(true); }

    bool CreateTree(const QString& folder, TBurnFailure& failure) override {
        DestroyTree();
        drainMessages();
        return tree_.Create(folder, failure);
    }

    int TreeDepth() const override { return tree_.Depth(); }

    bool BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                    const QString& applicationId, TBurnFailure& failure) override {
        return tree_.BuildImage(startBlock, volumeId, publisherId, applicationId, failure);
    }

    std::int64_t ImageBytes() const override { return tree_.ImageBytes(); }

    bool StartWrite(TWriteMode mode, bool simulate, TBurnFailure& failure) override {
        if (!drives_.EnsureGrabbed(failure))
            return false;
        if (!tree_.HasStream()) {
            failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("There is no image to write")};
            return false;
        }
        if (!write_.WaitIdle(TDiscWrite::TWait::Stop, &failure)) {
            abandonDrive();
            return false;
        }
        drainMessages();
        return write_.StartWrite(mode, simulate, failure);
    }

    void DestroyTree() override {
        if (!write_.WaitIdle(TDiscWrite::TWait::Stop)) {
            abandonDrive();
            return;
        }
        write_.Drop();
        tree_.Free();
    }

    bool StartErase(TBurnFailure& failure) override {
        if (!drives_.EnsureGrabbed(failure))
            return false;
        if (!write_.WaitIdle(TDiscWrite::TWait::Stop, &failure)) {
            abandonDrive();
            return false;
        }
        drainMessages();
        return write_.StartErase(failure);
    }

    TBurnProgress Poll() override { return write_.Poll(); }
    bool EndOperation(TBurnFailure& failure) override { return write_.End(failure); }
    bool CloseSession(TBurnFailure& failure) override { return drives_.EnsureGrabbed(failure); }

    // ---- Prepared images ----
    // The file becomes the track's source in place of a laid-out tree; the write itself is the
    // data disc's, track at once.
    bool StartWriteImage(const QString& imageFile, bool simulate, TBurnFailure& failure) override {
        DestroyTree();
        drainMessages();
        if (!tree_.UseImageFile(imageFile, failure))
            return false;
        if (!StartWrite(TWriteMode::TrackAtOnce, simulate, failure)) {
            DestroyTree();
            return false;
        }
        return true;
    }

    void Cancel() override { write_.Cancel(); }

private:
    // Lets go of a drive whose operation never ended: the drive, the write's objects and the
    // image stay with the library's thread (a leak, never a use after free); a later grab
    // starts afresh.
    void abandonDrive() {
        drives_.Abandon();
        tree_.Forget();
        write_.Forget();
    }

    // The write's objects, then the tree its stream came from.
    void freeJob() {
        write_.Free();
        tree_.Free();
    }

    bool started_ = false;
    TDiscDrives drives_;
    TDiscFileTree tree_;
    TDiscWrite write_; // reads drives_ and tree_, declared before it
};

} // namespace
} // namespace lvburn

std::unique_ptr<TDiscBurner> MakeLibDiscBurner(const QString& driveAddress) {
    return std::make_unique<lvburn::TLibDiscBurner>(driveAddress, TBurnDeadlines());
}

std::unique_ptr<TDiscBurner> MakeLibDiscBurnerWith(const QString& driveAddress,
                                                   const TBurnDeadlines& deadlines) {
    return std::make_unique<lvburn::TLibDiscBurner>(driveAddress, deadlines);
}

bool WriteImageFile(const QString& folder, const QString& file, const QString& volumeId,
                    TBurnFailure& failure) {
    lvburn::TLibDiscBurner burner(QStringLiteral("stdio:") + QFileInfo(file).absoluteFilePath(),
                                  TBurnDeadlines());
    if (!burner.Start(failure) || burner.ScanDrives(failure).empty())
        return false;
    if (!burner.CreateTree(folder, failure) ||
        !burner.BuildImage(0, volumeId, QString(), QString(), failure) ||
        !burner.StartWrite(TWriteMode::SessionAtOnce, false, failure))
        return false;
    while (burner.Poll().Busy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return burner.EndOperation(failure);
}
