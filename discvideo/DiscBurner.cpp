// The data-disc layer over libburn and libisofs.

#include "discvideo/DiscBurner.h"

#include "discvideo/BurnLibraries.h"
#include "discvideo/ImageFileWriter.h"
#include "discvideo/ReadAheadStream.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace burn;

namespace lvburn {
namespace {

using TClock = std::chrono::steady_clock;

constexpr auto kDrivePoll = std::chrono::milliseconds(20);

QString secondsText(std::chrono::milliseconds duration) {
    return QString::number(double(duration.count()) / 1000.0, 'g', 3);
}

bool isFileAddress(const QString& address) {
    return address.startsWith(QLatin1String("stdio:"));
}

QString filePathOf(const QString& address) {
    return address.mid(6);
}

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

class TLibDiscBurner final : public TDiscBurner {
public:
    TLibDiscBurner(QString address, const TBurnDeadlines& deadlines)
        : address_(std::move(address)), deadlines_(deadlines) {}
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
        if (waitIdle(TWait::Stop)) {
            freeJob();
            Release(false);
        } else {
            abandonDrive();
        }
        started_ = false;
    }

    std::vector<TDiscDriveInfo> ScanDrives(TBurnFailure& failure) override {
        std::vector<TDiscDriveInfo> drives;
        if (!started_ && !Start(failure))
            return drives;
        Release(false);
        drainMessages();
        if (!address_.isEmpty()) {
            if (grabAddress(address_, failure))
                drives.push_back(infoOf(infos_[0], address_));
            return drives;
        }
        TLibraries::TScan& scan = TLibraries::instance().scan();
        const std::lock_guard lock(scan.Mutex);
        switch (waitForScan(scan, TClock::now() + deadlines_.Scan)) {
        case TScanEnd::Failed:
            failure = burnFailure(QStringLiteral("The drive scan failed"));
            return drives;
        case TScanEnd::Running:
            failure = scanTimeout();
            return drives;
        case TScanEnd::Done:
            break;
        }
        for (unsigned int i = 0; i < scan.Count; ++i) {
            char address[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_d_get_adr(scan.Infos[i].drive, address) > 0)
                drives.push_back(infoOf(scan.Infos[i], QString::fromLocal8Bit(address)));
        }
        forgetScan(scan);
        return drives;
    }

    bool Grab(const QString& address, TBurnFailure& failure) override {
        if (!started_ && !Start(failure))
            return false;
        Release(false);
        drainMessages();
        return grabAddress(address, failure);
    }

    void Release(bool eject) override {
        if (!infos_)
            return;
        if (!waitIdle(TWait::Stop)) {
            // The library's thread still has the drive: it is left to it, never freed under it.
            abandonDrive();
            return;
        }
        freeWrite();
        burn_drive_release(infos_[0].drive, eject && !isFileAddress(grabbed_) ? 1 : 0);
        // Forgotten as well: libburn scans for drives only while it knows of none.
        burn_drive_info_forget(&infos_[0], 0);
        burn_drive_info_free(infos_);
        infos_ = nullptr;
    }

    bool Grabbed() const override { return infos_ != nullptr; }

    bool TestUnitReady(TBurnFailure& failure) override {
        if (!ensureGrabbed(failure))
            return false;
        const burn_disc_status status = burn_disc_get_status(drive());
        if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) {
            failure = burnFailure(QStringLiteral("No disc is loaded in the drive"), TBurnCode::InvalidState);
            return false;
        }
        return true;
    }

    bool ReadDisc(TDiscInformation& info, TBurnFailure& failure) override {
        info = TDiscInformation();
        if (!ensureGrabbed(failure))
            return false;
        switch (burn_disc_get_status(drive())) {
        case BURN_DISC_BLANK:
            info.Status = TDiscStatus::Blank;
            break;
        case BURN_DISC_APPENDABLE:
            info.Status = TDiscStatus::Appendable;
            break;
        case BURN_DISC_FULL:
            info.Status = TDiscStatus::Full;
            break;
        case BURN_DISC_UNSUITABLE:
            info.Status = TDiscStatus::Unsuitable;
            break;
        default:
            info.Status = TDiscStatus::Missing;
            failure = burnFailure(QStringLiteral("No disc is loaded in the drive"), TBurnCode::InvalidState);
            return false;
        }
        info.Erasable = burn_disc_erasable(drive()) != 0;
        int profile = 0;
        char name[80] = {};
        if (burn_disc_get_profile(drive(), &profile, name) > 0) {
            info.ProfileNumber = profile;
            info.ProfileName = QString::fromLatin1(name);
        }
        int sessions = 0;
        if (burn_disc* disc = burn_drive_get_disc(drive())) {
            burn_disc_get_sessions(disc, &sessions);
            burn_disc_free(disc);
        }
        info.Sessions = sessions;
        if (info.Status == TDiscStatus::Blank || info.Status == TDiscStatus::Appendable) {
            burn_write_opts* options = burn_write_opts_new(drive());
            int lba = 0;
            int nwa = 0;
            if (options && burn_disc_track_lba_nwa(drive(), options, 0, &lba, &nwa) > 0)
                info.NextWritable = nwa;
            if (options)
                info.FreeBytes = burn_disc_available_space(drive(), options);
            burn_write_opts_free(options);
        }
        return true;
    }

    unsigned WriteModes() override {
        if (!infos_)
            return 0;
        unsigned modes = 0;
        if (infos_[0].tao_block_types & BURN_BLOCK_MODE1)
            modes |= wmTrackAtOnce;
        // libburn writes a session or a whole disc in one go the same way.
        if (infos_[0].sao_block_types & BURN_BLOCK_SAO)
            modes |= wmSessionAtOnce | wmDiscAtOnce;
        return modes;
    }

    bool UnderrunProtection() override { return infos_ && burn_drive_get_drive_role(drive()) == 1; }

    void Speeds(int& currentWrite, int& maximumWrite) override {
        currentWrite = 0;
        maximumWrite = 0;
        if (!infos_)
            return;
        maximumWrite = burn_drive_get_write_speed(drive());
        currentWrite = maximumWrite;
    }

    void SetMaximumSpeeds() override {
        if (infos_)
            burn_drive_set_speed(drive(), 0, 0);
    }

    void Eject() override { Release(true); }

    bool CreateTree(const QString& folder, TBurnFailure& failure) override {
        DestroyTree();
        drainMessages();
        const QFileInfo info(folder);
        if (!info.isDir()) {
            failure = TBurnFailure{TBurnCode::InvalidParameter, ENOENT,
                                   QStringLiteral("The folder %1 does not exist").arg(folder)};
            return false;
        }
        const int result = iso_image_new("", &job_.Image);
        if (result < 0) {
            failure = isoFailure(result);
            return false;
        }
        IsoDir* root = iso_image_get_root(job_.Image);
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
        if (addFolder(job_.Image, root, info.absoluteFilePath(), true, 1, depth_, buffer, failure) < 0) {
            DestroyTree();
            return false;
        }
        return true;
    }

    int TreeDepth() const override { return depth_; }

    bool BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                    const QString& applicationId, TBurnFailure& failure) override {
        if (!job_.Image) {
            failure = TBurnFailure{TBurnCode::InvalidState, 0,
                                   QStringLiteral("There is no file tree to build an image of")};
            return false;
        }
        if (job_.Source) {
            burn_source_free(librarySource());
            job_.Source = nullptr;
        }
        // ISO 9660 holds 32 characters of volume id, Joliet 16; the library cuts longer labels.
        iso_image_set_volume_id(job_.Image, volumeId.left(32).toUtf8().constData());
        iso_image_set_publisher_id(job_.Image, publisherId.toUtf8().constData());
        iso_image_set_application_id(job_.Image, applicationId.toUtf8().constData());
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
        result = iso_image_create_burn_source(job_.Image, options, &job_.Source);
        iso_write_opts_free(options);
        if (result < 0) {
            job_.Source = nullptr;
            failure = isoFailure(result);
            return false;
        }
        imageBytes_ = librarySource()->get_size(librarySource());
        return true;
    }

    std::int64_t ImageBytes() const override { return imageBytes_; }

    bool StartWrite(TWriteMode mode, bool simulate, TBurnFailure& failure) override {
        if (!ensureGrabbed(failure))
            return false;
        if (!job_.Source) {
            failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("There is no image to write")};
            return false;
        }
        if (!waitIdle(TWait::Stop, &failure)) {
            abandonDrive();
            return false;
        }
        drainMessages();

        burn_write_opts* options = burn_write_opts_new(drive());
        if (!options) {
            failure =
                burnFailure(QStringLiteral("The write options could not be made"), TBurnCode::OutOfMemory);
            return false;
        }
        job_.Options = options;
        burn_write_opts_set_write_type(
            options, mode == TWriteMode::TrackAtOnce ? BURN_WRITE_TAO : BURN_WRITE_SAO, BURN_BLOCK_MODE1);
        burn_write_opts_set_simulate(options, simulate ? 1 : 0);
        burn_write_opts_set_underrun_proof(options, 1);
        burn_write_opts_set_perform_opc(options, 1);
        burn_write_opts_set_multi(options, 0);
        // A random-access file drive would otherwise pad the image to 300 kB.
        burn_write_opts_set_fillup(options, 0);

        job_.Disc = burn_disc_create();
        job_.Session = burn_session_create();
        job_.Track = burn_track_create();
        burn_disc_add_session(job_.Disc, job_.Session, BURN_POS_END);
        burn_track_define_data(job_.Track, 0, 0, 1, BURN_MODE1);
        if (burn_track_set_source(job_.Track, librarySource()) != BURN_SOURCE_OK) {
            failure = burnFailure(QStringLiteral("The image could not be handed to the drive"));
            freeWrite();
            return false;
        }
        burn_session_add_track(job_.Session, job_.Track, BURN_POS_END);

        char reasons[BURN_REASONS_LEN] = {};
        if (burn_precheck_write(options, job_.Disc, reasons, 0) <= 0) {
            failure = burnFailure(QString::fromLocal8Bit(reasons).trimmed(), TBurnCode::InvalidState);
            freeWrite();
            return false;
        }
        startFailure_ = TBurnFailure();
        if (writesPlainFile()) {
            // A plain file (or none yet) is written around libburn, test burns included: a test
            // burn then leaves no file at all where libburn's own would leave an empty one.
            fileWriter_ = TImageFileWriter::Start(filePathOf(grabbed_), job_.Source,
                                                  job_.Image ? TImageFileWriter::TSource::IsoImage
                                                             : TImageFileWriter::TSource::PreparedFile,
                                                  imageBytes_, simulate, failure);
            if (!fileWriter_) {
                freeWrite();
                return false;
            }
        } else if (!startOnDrive(
                       TOperation::Write, [this] { burn_disc_write(job_.Options, job_.Disc); }, failure)) {
            freeWrite();
            return false;
        }
        // The library keeps a reference to the options of its own for the write, which its thread
        // drops as it ends: ours goes now, as libburn's own example does it, never at the same
        // moment as the thread's.
        burn_write_opts_free(job_.Options);
        job_.Options = nullptr;
        running_ = true;
        settled_ = false;
        erasing_ = false;
        return true;
    }

    bool StartErase(TBurnFailure& failure) override {
        if (!ensureGrabbed(failure))
            return false;
        if (!waitIdle(TWait::Stop, &failure)) {
            abandonDrive();
            return false;
        }
        drainMessages();
        if (!burn_disc_erasable(drive())) {
            failure = burnFailure(QStringLiteral("The disc cannot be erased"), TBurnCode::InvalidState);
            return false;
        }
        startFailure_ = TBurnFailure();
        if (!startOnDrive(
                TOperation::Erase, [this] { burn_disc_erase(drive(), 1); }, failure))
            return false;
        running_ = true;
        settled_ = false;
        erasing_ = true;
        return true;
    }

    TBurnProgress Poll() override {
        TBurnProgress progress;
        if (!infos_ || !running_)
            return progress;
        if (fileWriter_)
            return fileProgress();
        burn_progress p{};
        const burn_drive_status status = burn_drive_get_status(drive(), &p);
        progress.Busy = !libraryDone();
        progress.Erasing = erasing_;
        progress.Writing = status == BURN_DRIVE_WRITING || status == BURN_DRIVE_WRITING_SYNC;
        progress.Track = p.track + 1;
        progress.Tracks = p.tracks;
        progress.BufferSize = p.buffer_capacity;
        progress.BufferFree = p.buffer_available;
        if (erasing_) {
            progress.TotalBytes = 0x10000;
            progress.DoneBytes = p.sector;
        } else {
            progress.TotalBytes = imageBytes_;
            const std::int64_t done =
                p.sectors > 0 ? std::int64_t(p.sector) * 2048 : std::int64_t(p.buffered_bytes);
            progress.DoneBytes = std::clamp<std::int64_t>(done, 0, imageBytes_);
        }
        return progress;
    }

    bool EndOperation(TBurnFailure& failure) override {
        if (!infos_ || !running_) {
            failure =
                TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No write or erase was started")};
            return false;
        }
        if (!waitIdle(TWait::End, &failure)) {
            // Still running: the operation stays ours to wait for, its objects stay alive.
            return false;
        }
        bool good = false;
        if (fileWriter_) {
            good = fileWriter_->Finish(failure);
            fileWriter_.reset();
        } else {
            good = burn_drive_wrote_well(drive()) != 0;
            if (!good) {
                int libraryCode = 0;
                failure = burnFailure(erasing_ ? QStringLiteral("The disc could not be erased")
                                               : QStringLiteral("The write did not end well"),
                                      TBurnCode::NotPerformed, &libraryCode);
                // An operation that failed as it started told why then.
                if (libraryCode == 0 && !startFailure_.Text.isEmpty())
                    failure = startFailure_;
            }
        }
        running_ = false;
        freeWrite();
        return good;
    }

    bool CloseSession(TBurnFailure& failure) override { return ensureGrabbed(failure); }

    // ---- Prepared images ----
    // The file becomes the track's source in place of a laid-out tree; the write itself is the
    // data disc's, track at once.
    bool StartWriteImage(const QString& imageFile, bool simulate, TBurnFailure& failure) override {
        DestroyTree();
        drainMessages();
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
        job_.Source = reinterpret_cast<::burn_source*>(source);
        imageBytes_ = info.size();
        if (!StartWrite(TWriteMode::TrackAtOnce, simulate, failure)) {
            DestroyTree();
            return false;
        }
        return true;
    }

    void Cancel() override {
        if (fileWriter_)
            fileWriter_->Cancel();
        else if (infos_ && running_ && !erasing_)
            burn_drive_cancel(drive());
    }

private:
    struct TJob {
        IsoImage* Image = nullptr;
        ::burn_source* Source = nullptr; // libisofs's image stream, or a prepared image file
        burn_disc* Disc = nullptr;
        burn_session* Session = nullptr;
        burn_track* Track = nullptr;
        burn_write_opts* Options = nullptr;
    };

    enum class TScanEnd { Done, Failed, Running };

    burn_drive* drive() const { return infos_[0].drive; }
    burn::burn_source* librarySource() const { return reinterpret_cast<burn::burn_source*>(job_.Source); }

    // Waits for the process's drive scan (started now when none runs) to end, at most until
    // deadline. A scan that runs on keeps its results in the process's scan record, where the
    // library writes them whenever it ends; the next scan takes them.
    static TScanEnd waitForScan(TLibraries::TScan& scan, TClock::time_point deadline) {
        for (;;) {
            const int scanned = burn_drive_scan(&scan.Infos, &scan.Count);
            scan.Running = scanned == 0;
            if (scanned < 0)
                return TScanEnd::Failed;
            if (scanned > 0)
                return TScanEnd::Done;
            if (TClock::now() >= deadline)
                return TScanEnd::Running;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    TBurnFailure scanTimeout() const {
        return TBurnFailure{
            TBurnCode::ScsiDeviceBusy, ETIMEDOUT,
            QStringLiteral("The drive scan did not end within %1 seconds: a drive does not answer")
                .arg(secondsText(deadlines_.Scan))};
    }

    // Drives are grabbed one at a time later; the scan must not keep the others locked.
    static void forgetScan(TLibraries::TScan& scan) {
        for (unsigned int i = 0; i < scan.Count; ++i)
            burn_drive_info_forget(&scan.Infos[i], 0);
        if (scan.Infos)
            burn_drive_info_free(scan.Infos);
        scan.Infos = nullptr;
        scan.Count = 0;
    }

    enum class TOperation { Write, Erase };

    // Starts a write or erase on libburn's thread. libburn refuses silently while another
    // operation still holds the drive (or a drive scan runs): the drive then stays idle and
    // nothing tells the failure, so the refusal is looked for in its queued messages and the
    // start tried again until the idle deadline. An operation that ended at once (a quick
    // failure) is the drive's to tell through EndOperation. A write starts only once every write
    // of libburn's before it in this process has ended (TLibraries::writesEnded).
    bool startOnDrive(TOperation operation, const std::function<void()>& start, TBurnFailure& failure) {
        const TClock::time_point deadline = TClock::now() + deadlines_.Idle;
        TLibraries& libraries = TLibraries::instance();
        for (;;) {
            drainMessages();
            if (operation == TOperation::Write && !libraries.writesEnded()) {
                failure = TBurnFailure{TBurnCode::ScsiDeviceBusy, 0,
                                       QStringLiteral("Another disc write of this program has not ended")};
                if (TClock::now() >= deadline)
                    return false;
                std::this_thread::sleep_for(kDrivePoll);
                continue;
            }
            if (operation == TOperation::Write)
                libraries.writeStarting();
            start();
            // A drive that is no longer idle has a thread for the operation (libburn's own
            // example waits on the same state); an idle one was refused, or failed at once, on
            // this thread, and no thread came.
            if (burn_drive_get_status(drive(), nullptr) != BURN_DRIVE_IDLE)
                return true;
            if (operation == TOperation::Write)
                libraries.writeRefused();
            int libraryCode = 0;
            const TBurnFailure refused =
                burnFailure(QStringLiteral("The drive did not start"), TBurnCode::InvalidState, &libraryCode);
            if (libraryCode != kLibburnDriveBusy) {
                if (libraryCode != 0)
                    startFailure_ = refused;
                return true;
            }
            failure = refused;
            failure.Code = TBurnCode::ScsiDeviceBusy;
            {
                // A scan of ours that ran on past its deadline ends here, if it has meanwhile.
                TLibraries::TScan& scan = TLibraries::instance().scan();
                const std::lock_guard lock(scan.Mutex);
                if (scan.Running && waitForScan(scan, TClock::now()) == TScanEnd::Done)
                    forgetScan(scan);
            }
            if (TClock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kDrivePoll);
        }
    }

    static TDiscDriveInfo infoOf(const burn_drive_info& info, const QString& address) {
        TDiscDriveInfo drive;
        drive.Address = address;
        drive.Vendor = QString::fromLatin1(info.vendor).trimmed();
        drive.Product = QString::fromLatin1(info.product).trimmed();
        drive.Revision = QString::fromLatin1(info.revision).trimmed();
        drive.BufferBytes = info.buffer_size;
        drive.IsFile = isFileAddress(address);
        if (drive.IsFile) {
            // An image file takes whatever a disc would, and can pretend to write.
            drive.ReadsCdR = drive.ReadsCdRw = drive.ReadsDvdRom = drive.ReadsDvdR = drive.ReadsDvdRam = true;
            drive.WritesTestMode = drive.WritesCdR = drive.WritesCdRw = drive.WritesDvdR =
                drive.WritesDvdRam = true;
            return drive;
        }
        drive.ReadsCdR = info.read_cdr;
        drive.ReadsCdRw = info.read_cdrw;
        drive.ReadsDvdRom = info.read_dvdrom;
        drive.ReadsDvdR = info.read_dvdr;
        drive.ReadsDvdRam = info.read_dvdram;
        drive.WritesTestMode = info.write_simulate;
        drive.WritesCdR = info.write_cdr;
        drive.WritesCdRw = info.write_cdrw;
        drive.WritesDvdR = info.write_dvdr;
        drive.WritesDvdRam = info.write_dvdram;
        return drive;
    }

    bool grabAddress(const QString& address, TBurnFailure& failure) {
        // libburn's scan thread fills the library's list of drives, where a drive taken
        // meanwhile would go as well, unguarded: a scan given up on is waited for first.
        TLibraries::TScan& scan = TLibraries::instance().scan();
        const std::lock_guard lock(scan.Mutex);
        if (scan.Running) {
            switch (waitForScan(scan, TClock::now() + deadlines_.Scan)) {
            case TScanEnd::Running:
                failure = scanTimeout();
                return false;
            case TScanEnd::Done:
                forgetScan(scan);
                break;
            case TScanEnd::Failed:
                break;
            }
        }
        QByteArray raw = address.toLocal8Bit();
        if (!isFileAddress(address)) {
            // A link such as /dev/cdrom leads to the device the library knows.
            char converted[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_convert_fs_adr(raw.data(), converted) > 0)
                raw = QByteArray(converted);
        }
        burn_drive_info* infos = nullptr;
        if (burn_drive_scan_and_grab(&infos, raw.data(), 1) <= 0) {
            failure = burnFailure(QStringLiteral("The drive %1 could not be opened").arg(address));
            if (infos)
                burn_drive_info_free(infos);
            return false;
        }
        infos_ = infos;
        grabbed_ = address;
        return true;
    }

    bool ensureGrabbed(TBurnFailure& failure) {
        if (infos_)
            return true;
        if (grabbed_.isEmpty()) {
            failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No drive has been chosen")};
            return false;
        }
        return grabAddress(grabbed_, failure);
    }

    // A write into a file drive naming a plain file (or none yet) goes around libburn. Other
    // file drives (a device, a pipe) and optical drives stay with libburn.
    bool writesPlainFile() const {
        if (!isFileAddress(grabbed_))
            return false;
        struct stat info {};
        if (::stat(QFile::encodeName(filePathOf(grabbed_)).constData(), &info) != 0)
            return errno == ENOENT;
        return S_ISREG(info.st_mode);
    }

    TBurnProgress fileProgress() const {
        TBurnProgress progress;
        const TImageFileWriter::TPhase phase = fileWriter_->Phase();
        progress.Busy = phase != TImageFileWriter::TPhase::Ended;
        progress.Writing = phase == TImageFileWriter::TPhase::Writing;
        progress.Track = 1;
        progress.Tracks = 1;
        progress.TotalBytes = imageBytes_;
        progress.DoneBytes = fileWriter_->DoneBytes();
        fileWriter_->Buffer(progress.BufferSize, progress.BufferFree);
        return progress;
    }

    // Whether libburn is done with the operation started last: the drive is idle and, for a
    // write, its thread has reported its end (TLibraries::writesEnded). Then the write's objects
    // and the drive are ours again.
    bool libraryDone() const {
        if (burn_drive_get_status(drive(), nullptr) != BURN_DRIVE_IDLE)
            return false;
        return erasing_ || TLibraries::instance().writesEnded();
    }

    // How a wait for the running operation treats it: End lets it run to its end (EndOperation,
    // after Poll has reported it idle); Stop asks a write to stop first (the burner lets go of the
    // drive, is shut down or starts something else).
    enum class TWait { End, Stop };

    // Waits until the library is done with the running write or erase (libraryDone), polling
    // the drive. One that is not done by the idle deadline is asked to stop (a write; an erase
    // cannot be) and given as long again; false, with failure set when given, when it still runs:
    // its objects and the drive are then still the library's, and the caller must not free them.
    // A write into a plain file is this burner's own thread: asked to stop first when stopping,
    // then joined.
    bool waitIdle(TWait how, TBurnFailure* failure = nullptr) {
        if (!infos_ || !running_ || settled_)
            return true;
        if (fileWriter_) {
            if (how == TWait::Stop)
                fileWriter_->Cancel();
            TBurnFailure ignored;
            fileWriter_->Finish(ignored);
            settled_ = true;
            return true;
        }
        const auto doneBy = [this](TClock::time_point deadline) {
            while (!libraryDone()) {
                if (TClock::now() >= deadline)
                    return false;
                std::this_thread::sleep_for(kDrivePoll);
            }
            return true;
        };
        if (how == TWait::Stop && !erasing_)
            burn_drive_cancel(drive());
        if (!doneBy(TClock::now() + deadlines_.Idle)) {
            if (!erasing_)
                burn_drive_cancel(drive());
            if (!doneBy(TClock::now() + deadlines_.Idle)) {
                if (failure)
                    *failure = TBurnFailure{
                        TBurnCode::ScsiDeviceBusy, ETIMEDOUT,
                        QStringLiteral(
                            "The drive %1 did not finish within %2 seconds, nor when asked to stop")
                            .arg(grabbed_, secondsText(2 * deadlines_.Idle))};
                return false;
            }
        }
        settled_ = true;
        return true;
    }

    // Lets go of a drive whose operation never ended: the drive, the write's objects and the
    // image stay with the library's thread (a leak, never a use after free); a later grab
    // starts afresh.
    void abandonDrive() {
        infos_ = nullptr;
        job_ = TJob();
        running_ = false;
        settled_ = true;
    }

    // The write's own objects; the image stays for another write.
    void freeWrite() {
        if (job_.Options)
            burn_write_opts_free(job_.Options);
        if (job_.Disc)
            burn_disc_free(job_.Disc);
        if (job_.Session)
            burn_session_free(job_.Session);
        if (job_.Track)
            burn_track_free(job_.Track);
        job_.Options = nullptr;
        job_.Disc = nullptr;
        job_.Session = nullptr;
        job_.Track = nullptr;
    }

    void freeJob() {
        fileWriter_.reset(); // it reads the image source freed below
        freeWrite();
        if (job_.Source)
            burn_source_free(librarySource());
        if (job_.Image)
            iso_image_unref(job_.Image);
        job_ = TJob();
    }

public:
    void DestroyTree() override {
        if (!waitIdle(TWait::Stop)) {
            abandonDrive();
            return;
        }
        running_ = false;
        freeJob();
    }

private:
    const QString address_;
    const TBurnDeadlines deadlines_;
    bool started_ = false;
    burn_drive_info* infos_ = nullptr; // the grabbed drive (one element), or null
    QString grabbed_;                  // its address, kept for grabbing again after an eject
    TJob job_;
    bool running_ = false;
    bool settled_ = true; // the library's thread of the last write or erase has let go
    bool erasing_ = false;
    TBurnFailure startFailure_; // what the library said when an operation ended as it started
    std::unique_ptr<TImageFileWriter> fileWriter_; // the write into a plain file, while it runs
    std::int64_t imageBytes_ = 0;
    int depth_ = 0;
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
