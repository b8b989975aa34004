#pragma once

// Writing data discs: our small layer over libburn (drives, discs, writing) and libisofs (the
// ISO 9660 image with Joliet and Rock Ridge names, made from a folder while it is written).
//
// A drive is either an optical drive that the library's scan finds, or a file named by a
// "stdio:" address (a disc image), which behaves as an always blank, rewritable disc.
//
// Threads: one TDiscBurner is used from one thread (the GUI thread). The library writes and
// erases on threads of its own; StartWrite and StartErase return at once, and the caller polls
// Poll (about every 100 ms) until it reports the drive idle, then asks EndOperation for the
// outcome. Nothing here calls back. Nothing the library's thread may still use is freed, and the
// drive is not let go of, before that thread is done with it: a write or erase under way is
// waited for (and a write asked to stop first, where the burner lets go of it) with a deadline;
// one that never ends is left to the library, never freed under it.
//
// Failures come back as a TBurnFailure holding the library's own message text and the system's
// error number when the library gave one.
//
// The libburn burner (MakeLibDiscBurner) is made of three parts private to discvideo/: its drives
// (DiscDrives.h), the file tree and image it writes (DiscFileTree.h), and the write or erase with
// the wait for its end (DiscWrite.h).

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// Which kind of failure: the numbers of the burning SDK's exceptions, which the callers' error
// texts are indexed by (CDWrite::BurnErrorText). Numbers without a meaning of their own there
// ("Undefined error" at 10 and 14, the second "Feature not yet available" at 19, 21) have no name.
enum class TBurnCode : int {
    Success = 0,
    UndefinedContactSupport = 1,
    InvalidParameter = 2,
    InvalidState = 3,
    OutOfMemory = 4,
    SystemCallFailed = 5,
    ScsiTransportError = 6,
    ScsiDeviceBusy = 7,
    ScsiCdbDeliveryFailed = 8,
    ScsiDeviceUnsupported = 9,
    BufferUnderrun = 11,
    ExceptionNotAllocated = 12,
    AccessDenied = 13,
    PathTooLong = 15,
    NotYetAvailable = 16,
    NotPerformed = 17,
    FileTooBig = 18,
    InvalidRange = 20,
    UnsupportedAudioFormat = 22,
};

// A failure of a library call.
struct TBurnFailure {
    TBurnCode Code = TBurnCode::NotPerformed;
    int SystemError = 0; // errno, 0 when none
    QString Text;        // the library's message, or ours when it gave none
};

// What the scan tells of a drive.
struct TDiscDriveInfo {
    QString Address; // "/dev/sr0", or "stdio:/path/image.iso"
    QString Vendor;
    QString Product;
    QString Revision;
    bool IsFile = false; // a disc image instead of a drive
    bool ReadsCdR = false, ReadsCdRw = false, ReadsDvdRom = false, ReadsDvdR = false, ReadsDvdRam = false;
    bool WritesTestMode = false, WritesCdR = false, WritesCdRw = false, WritesDvdR = false,
         WritesDvdRam = false;
    int BufferBytes = 0; // the drive's cache
};

// The write modes a drive offers for the inserted disc, as bits.
enum TWriteModeBits : unsigned {
    wmTrackAtOnce = 1,
    wmSessionAtOnce = 2,
    wmDiscAtOnce = 4,
};

enum class TDiscStatus {
    Blank,      // nothing written
    Appendable, // data written, more may follow
    Full,       // data written, closed
    Missing,    // no disc in the drive
    Unsuitable, // a disc that cannot be written here
};

struct TDiscInformation {
    TDiscStatus Status = TDiscStatus::Missing;
    bool Erasable = false;
    int ProfileNumber = 0; // the MMC profile (0x09 CD-R, 0x0A CD-RW, 0x11 DVD-R, 0x1B DVD+R ...);
                           // 0xffff for a disc image
    QString ProfileName;   // "CD-R", "DVD+RW", "stdio file" ...
    int NextWritable = 0;  // the first block the next track starts at
    std::int64_t FreeBytes = 0;
    int Sessions = 0;
};

enum class TWriteMode {
    TrackAtOnce,
    SessionAtOnce,
    DiscAtOnce,
};

// Where a running operation is.
struct TBurnProgress {
    bool Busy = false;    // false once the drive is idle again and the library done with it
    bool Writing = false; // data flows to the disc (else preparing, closing or erasing)
    bool Erasing = false;
    std::int64_t TotalBytes = 0; // of the track (0 while not known)
    std::int64_t DoneBytes = 0;
    unsigned BufferSize = 0; // the drive's buffer
    unsigned BufferFree = 0;
    int Track = 0;
    int Tracks = 0;
};

// The library's side. TLibDiscBurner is the real one; tests put a fake in its place.
class TDiscBurner {
public:
    virtual ~TDiscBurner() = default;

    // Starts the libraries. False with failure set when they do not start.
    virtual bool Start(TBurnFailure& failure) = 0;
    // Stops a write under way, releases the grabbed drive and shuts the libraries down. Safe to
    // call twice.
    virtual void Shutdown() = 0;

    // The drives to choose from: the drive address given to the constructor alone when set
    // (a "stdio:" image or a device path), else every optical drive the scan finds. Scanning
    // releases a drive grabbed before.
    virtual std::vector<TDiscDriveInfo> ScanDrives(TBurnFailure& failure) = 0;
    // Takes the drive of that address for the following calls.
    virtual bool Grab(const QString& address, TBurnFailure& failure) = 0;
    // Lets the grabbed drive go, ejecting its disc when asked (a write under way is stopped
    // first). Nothing when none is grabbed.
    virtual void Release(bool eject) = 0;
    virtual bool Grabbed() const = 0;

    // Calls on the grabbed drive; each fails with a failure when there is none.
    virtual bool TestUnitReady(TBurnFailure& failure) = 0;
    virtual bool ReadDisc(TDiscInformation& info, TBurnFailure& failure) = 0;
    // The modes the drive offers for the inserted disc (TWriteModeBits).
    virtual unsigned WriteModes() = 0;
    virtual bool UnderrunProtection() = 0;
    // Current and highest write speed in kB/s (0 when unknown).
    virtual void Speeds(int& currentWrite, int& maximumWrite) = 0;
    // Sets the highest speeds the drive offers.
    virtual void SetMaximumSpeeds() = 0;
    virtual void Eject() = 0;

    // The image of a data disc, made in three steps as the disc is prepared: the tree of a
    // folder's entries (sorted by name, so that the same folder always gives the same image;
    // names beginning with "." at the top level left out), then the image laid out from the
    // block it starts at with its ids, then the write. DestroyTree drops all of it (after the
    // write has ended, or stopping it); CreateTree drops an earlier tree first.
    virtual bool CreateTree(const QString& folder, TBurnFailure& failure) = 0;
    // Folders below the top level, counted with it (a folder of plain files: 1).
    virtual int TreeDepth() const = 0;
    // ISO 9660 with Joliet and Rock Ridge names (Rock Ridge keeps letter case and modes).
    virtual bool BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                            const QString& applicationId, TBurnFailure& failure) = 0;
    // The size of the image laid out last, in bytes.
    virtual std::int64_t ImageBytes() const = 0;
    // Starts writing the image; simulate: a test burn, the laser stays off and nothing is
    // written. False, with nothing written, when the write cannot start.
    virtual bool StartWrite(TWriteMode mode, bool simulate, TBurnFailure& failure) = 0;
    virtual void DestroyTree() = 0;
    // Starts erasing the disc (fast).
    virtual bool StartErase(TBurnFailure& failure) = 0;
    virtual TBurnProgress Poll() = 0;
    // Once Poll reports the drive idle: whether the write or erase ran to its end.
    virtual bool EndOperation(TBurnFailure& failure) = 0;
    // Closes the session written last, so that a reader finds it. libburn closes every session
    // it writes at the end of the write already; a drive that needs more does it here.
    virtual bool CloseSession(TBurnFailure& failure) = 0;
    // Asks a running write to stop.
    virtual void Cancel() = 0;

    // ---- Prepared images ----
    // Starts writing a prepared image file (a DVD-Video image, say) as the disc's one data
    // track, track at once; simulate as in StartWrite. Poll, EndOperation and Cancel follow as
    // for StartWrite; ImageBytes is the file's size. Drops a tree made before. A burner that
    // cannot write files fails.
    virtual bool StartWriteImage(const QString& imageFile, bool simulate, TBurnFailure& failure) {
        (void)imageFile;
        (void)simulate;
        failure = TBurnFailure{TBurnCode::NotYetAvailable, 0,
                               QStringLiteral("This writer cannot write image files")};
        return false;
    }
};

// How long the libburn burner waits for a drive before it gives up with a failure, so that a
// drive that never answers cannot hold its caller (the GUI thread) for good: the scan for drives,
// and an operation that should have ended (the wait before the next one, or for the end of one
// asked to stop, the library's thread of it included); past the idle deadline the operation is
// asked to stop and given as long again. A write in progress is never timed: it ends when the
// polling caller sees it end.
struct TBurnDeadlines {
    std::chrono::milliseconds Scan{std::chrono::seconds(60)};
    std::chrono::milliseconds Idle{std::chrono::seconds(30)};
};

// The libburn and libisofs burner. driveAddress: the setting naming the drive ("stdio:PATH" for
// an image file, a device path for one drive); empty to scan for optical drives.
std::unique_ptr<TDiscBurner> MakeLibDiscBurner(const QString& driveAddress);
// The same with deadlines of the caller's (tests shorten them).
std::unique_ptr<TDiscBurner> MakeLibDiscBurnerWith(const QString& driveAddress,
                                                   const TBurnDeadlines& deadlines);

// Writes the image of folder into file through the library's file drive: the same code path as
// a burn, for tools and benchmarks. Any thread.
bool WriteImageFile(const QString& folder, const QString& file, const QString& volumeId,
                    TBurnFailure& failure);
