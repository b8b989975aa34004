#pragma once

// The designer's access to disc writers: start the burning library, find a suitable writer, look
// at the inserted disc (offering to erase it), burn a folder as a data disc, eject, shut down.
// The compilation's burn form and the Video Center call these operations in this order:
// StartBurner, FindBurnerDevice, then per disc CheckDiscForBurn until the disc is accepted, one
// burn, and ShutdownBurner at the end.
//
// GUI thread only. A burn blocks its caller; while the library writes, the progress is polled
// every 20 ms and turned into the status texts and the bar's positions, which go to the writer's
// Report (the job driving it, a window showing them in its label and bar), and the window keeps
// painting (user input waits until the burn ends). Failures of a step end in an error box
// ("Error") with the step's text: prefix + ", exception N text, status S, text "library text"".
// The writer makes and touches no widget.

#include "discvideo/DiscBurner.h"
#include "platform/WriteGate.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TSettings;

// The write modes as bits of GetWriteModes; the burn's write-mode argument is 0 track at once,
// 1 session at once, 2 disc at once.
enum TWriteModeSet : unsigned {
    wmsTrackAtOnce = 1,
    wmsSessionAtOnce = 2,
    wmsDiscAtOnce = 4,
};

class TCDWrite {
public:
    // Makes the library layer for a drive address: "stdio:PATH" a disc image file, a device path
    // that drive, empty every optical drive the scan finds.
    using TBurnerFactory = std::function<std::unique_ptr<TDiscBurner>(const QString& driveAddress)>;

    // burner: the library layer this unit drives (the real one, or a test's fake), on the one
    // drive it was made for.
    explicit TCDWrite(std::unique_ptr<TDiscBurner> burner);
    // A writer whose drive can be changed: factory makes the layer for driveAddress now and for
    // each drive SetDriveAddress names later.
    TCDWrite(TBurnerFactory factory, const QString& driveAddress);
    ~TCDWrite();
    TCDWrite(const TCDWrite&) = delete;
    TCDWrite& operator=(const TCDWrite&) = delete;

    // The real library on the drive the settings name (PROCESS\"Burn Drive": "stdio:PATH" for a
    // disc image, a device path, or empty to scan for drives).
    static std::unique_ptr<TCDWrite> FromSettings();
    // The drive the settings name, and storing another one there.
    static QString StoredDriveAddress(const TSettings& settings);
    static void StoreDriveAddress(TSettings& settings, const QString& driveAddress);

    // The drive this writer works on (as SetDriveAddress or the factory's first call had it).
    QString DriveAddress() const { return driveAddress_; }
    // Moves to another drive: the library is shut down (the chosen writer released) and a layer
    // for driveAddress takes its place; StartBurner and FindBurnerDevice follow as at the start.
    // False, with nothing changed, for a writer made with one burner.
    bool SetDriveAddress(const QString& driveAddress);
    // The drive FindBurnerDevice chose (WriterChosen tells whether there is one).
    const TDiscDriveInfo& ChosenWriter() const { return writer_; }

    // ---- What a burn writes ----
    // The files a disc is made from besides the folder it burns (a compilation's file, its shows
    // and their files, the player; the videos of a video disc and their thumbnails), which a disc
    // image file may never replace. The caller tells them before it burns.
    QList<TKeptFiles> Kept;
    // The files a burn on the drive at driveAddress writes: for a file drive ("stdio:PATH") PATH
    // itself, or for a Video CD (videoCd) its track and cue sheet beside it (VideoCdImageFiles);
    // none for a real drive.
    static QStringList ImageFiles(const QString& driveAddress, bool videoCd);
    // The write gate's check of those files, before anything is burned or gathered: empty when
    // a burn of the folder burned (empty: none) may write them, else why not, one sentence: one
    // of the files of kept or of the program, a file inside the burned folder, or anything but a
    // regular file ("… is a named pipe, not a regular file."). Links are followed all the way.
    static QString ImageTargetRefusal(const QString& driveAddress, const QString& burned,
                                      const QList<TKeptFiles>& kept, bool videoCd = false);
    // The same for this writer's drive and Kept.
    QString ImageTargetRefusal(const QString& burned, bool videoCd = false) const {
        return ImageTargetRefusal(driveAddress_, burned, Kept, videoCd);
    }

    bool StartBurner();
    bool Loaded() const { return loaded_; }
    bool FindBurnerDevice(bool dvdWanted);
    bool WriterChosen() const { return chosen_; }
    void ReleaseWriter();
    int ShutdownBurner();
    void EjectDisc();
    unsigned GetWriteModes();
    bool GetTestWriteSupport();
    bool BurnerUnitReady();
    bool CheckDiscForBurn(bool testBurn);
    // folder: the source folder (a trailing separator or not); writeMode 0, 1 or 2 (other values
    // burn session at once). A disc image file that ImageTargetRefusal refuses is told in an
    // "Error" box and nothing is burned. The burn is one of the program's running jobs: a
    // termination signal cancels it as CancelBurn does.
    bool BurnDataDisc(const QString& folder, const QString& volumeLabel, int writeMode, bool testWrite);

    // ---- Video discs ----
    // Writes one MPEG file as a Video CD (super other than 1) or Super Video CD (super 1). The
    // file is checked before the writer is touched ("Unable to open file"); vcdimager makes the
    // disc's image (a .bin track and its .cue sheet) in a work folder, and cdrdao writes it (disc
    // at once, the only way it writes: burnMode, 0 track at once or 1 session at once, cannot
    // change that). A file drive ("stdio:PATH") takes the image itself, as the two files of
    // VideoCdImageFiles(PATH), both or neither, and a status line names them. A test write makes
    // the image and writes nothing. Failures end in an error box ("Error") with the step's text
    // (with the system's reason for a file that cannot be written); a session that does not
    // close is told but the burn still counts. The work folder is always removed. The track and
    // cue sheet pass ImageTargetRefusal (with the video kept as "a video of the disc or its
    // thumbnail") before anything is made.
    bool BurnVideoCD(const QString& mpegPath, const QString& volumeLabel, int burnMode, bool testWrite,
                     int super);
    // The files a Video CD goes to on a file drive at drivePath: its track of raw 2352-byte
    // sectors, drivePath with ".bin" for its extension, and beside it the cue sheet naming that
    // track, with ".cue". (Readers find the track by the cue sheet's name, and no reader takes
    // raw sectors for an ISO image, whatever the drive's file is called.)
    struct TVideoCdImage {
        QString Track;
        QString Cue;
    };
    static TVideoCdImage VideoCdImageFiles(const QString& drivePath);
    // Writes an authored DVD-Video folder (VIDEO_TS; a trailing separator is supplied) as a UDF
    // disc with VIDEO_TS and AUDIO_TS. The three VIDEO_TS files must be there (looked up without
    // regard to case) before anything else happens; the title sets follow in their order
    // (DvdVideoFiles). genisoimage makes the image in a work folder, the writer writes it as
    // one track. A failing step leaves its detailed text as the last status text and shows
    // "Error" in an error box. The work folder is always removed. The image passes ImageTargetRefusal
    // (nothing inside the authored folder) before anything is made.
    bool BurnDVDVideo(const QString& videoTsFolder, const QString& volumeLabel, bool testWrite);

    // The files of a VIDEO_TS folder in the order they go on the disc: VIDEO_TS.IFO, .VOB and
    // .BUP, then per title set (by name) its IFO, its VOBs, its BUP. Names as the folder spells
    // them; VOB and BUP files of no title set are left out. missing: the first of the three
    // VIDEO_TS names that is not there (empty when all are).
    static QStringList DvdVideoFiles(const QString& videoTsFolder, QString* missing = nullptr);

    // Asks the burn running now to stop (a termination signal's handler does, on the GUI thread,
    // while the burn polls its drive): the write is cancelled and the burn fails with the usual
    // box; an image file being written is not left behind, and one there before keeps its bytes.
    // Nothing happens outside a burn; the next burn starts afresh.
    void CancelBurn();

    // Where the status texts and the bar's positions go: the job driving the writer, or the
    // window that shows them. Status: the text (lines break at "\r"; empty clears it); Progress:
    // the bar's position, 0..100. Either may be empty.
    struct TReport {
        std::function<void(const QString& text)> Status;
        std::function<void(int position)> Progress;
    };
    TReport Report;

    // Every status text as it is shown (also without a report), for logs and tests.
    std::function<void(const QString&)> OnStatus;
    // Every position of the progress bar, 0..100, as it is shown (also without a bar).
    std::function<void(int position)> OnProgress;

    // "n text" for a failure code (the code and 127).
    static QString BurnErrorText(int code);
    // The text of a step's failure: prefix + ", exception " + BurnErrorText + ", status " +
    // status + ", text " + the library's text in double quotes.
    static QString FailureText(const QString& prefix, const TBurnFailure& failure);

    // The library's progress events, as the status texts tell them. Event numbers: 0-2 tree
    // names, 4-5 image analysis, 6-9 cache, 11 a percentage, 12 write progress, 13 the drive's
    // buffer, 14-17 tracks and sections, 21-22 formatting. Every event sets the status text (an
    // event without a text, or a percentage that did not change, empties it).
    void BurnProgressCallback(int event, std::int64_t special1, std::int64_t special2,
                              const QString& name = QString());

    // The status text told last, for callers that name a failure and for tests.
    QString LastStatus() const { return lastStatus_; }
    TDiscBurner& Burner() { return *burner_; }

    // The ids the image carries.
    static const char* const kPublisherId;
    static const char* const kApplicationId;

private:
    // A burn begins: the bar at 0 (of 100), no cancel requested.
    void beginBurn();
    static QString yesNo(bool value);
    // The status lines a burn shows for the inserted disc: its track, and the disc itself.
    static QString trackText(const TDiscInformation& disc);
    static QString discText(const TDiscInformation& disc);
    void ShowBurnStatus(const QString& text);
    void ShowBurnProgress(int position);
    void setLabelText(const QString& text); // as ShowBurnStatus
    bool probeDevice(const TDiscDriveInfo& drive);
    bool waitForDrive(bool writing);
    // Waits for the write started last and gives its outcome.
    bool waitForWrite(TBurnFailure& failure);
    void discStatusError(const TBurnFailure& failure);
    bool writeVideoCdImage(const QString& cueFile, const QString& binFile, bool testWrite,
                           TBurnFailure& failure);
    bool stageDvdVideo(const QString& folder, const QStringList& files, const QString& work,
                       const QString& volumeLabel, TBurnFailure& failure);

    TBurnerFactory factory_;
    QString driveAddress_;
    std::unique_ptr<TDiscBurner> burner_;
    bool loaded_ = false;
    bool chosen_ = false;
    TDiscDriveInfo writer_;
    bool dvdWanted_ = false;
    bool cancelRequested_ = false; // by CancelBurn, for the burn running now
    std::int64_t lastWritePercent_ = 0;
    std::int64_t lastEvent11Percent_ = 0;
    int treeNodeCount_ = 0;
    QString lastStatus_;
};
