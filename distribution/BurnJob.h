#pragma once

// Burning a folder as a data disc (ISO 9660 with Joliet and Rock Ridge): the work of the
// compilation's burn dialog and of `lvtool burn` without a window. The job drives a disc writer
// (CDWrite.h), its own on the options' drive or the caller's (the dialog's, whose writer choice
// moves it from drive to drive), and makes no widget and touches none. What it does is told
// through a TBurnJobReport: the writer's status texts and bar, and the messages and questions,
// which the caller shows or answers. The writer's own boxes (a failed step, a disc that is not
// blank) are told through the same report while the job drives it.
//
// Every burn passes the write gate first: a disc image file may not replace a file the disc is
// made from (Kept), a file of the program, or a file inside the folder burned, and must be a
// regular file (TCDWrite::ImageTargetRefusal).
//
// Contract: made, run and stopped on one thread (the GUI thread); the report's callbacks run on
// that thread, inside the job's calls. Stop is called from a callback, from what the caller
// serves in Working, or from a termination signal's handling: the write is cancelled (the image
// file a stopped burn began is not left behind) and no further step is taken.

#include "base/MessageService.h"
#include "distribution/JobMessages.h"
#include "platform/WriteGate.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TCDWrite;

// The questions a burn job asks; the caller may answer them without reading their texts.
enum class TBurnJobQuestion {
    InsertDisc,  // "Please load a blank CD and click Ok when ready." (OK or Cancel)
    EraseDisc,   // the disc has data on it: erase and overwrite it? (Yes or No)
    TryAgain,    // after a burn that failed, whether to try again (Yes or No)
    BurnForReal, // after a test burn, whether to burn the disc now (Yes or No)
    BurnAnother, // after a burn, whether to burn another disc (Yes or No)
};

// What a burn job tells while it works. Every member may be empty.
struct TBurnJobReport {
    // ---- Progress ----
    // What is under way: "Collecting show: trip.sho" while a compilation's shows are gathered;
    // empty clears it.
    std::function<void(const QString& text)> Activity;
    // Whether the shows of a compilation are being gathered (true), or that is over (false); a
    // window shows the gathering's own panel meanwhile, and Status and Progress are the
    // gathering's while it lasts.
    std::function<void(bool gathering)> Gathering;
    // The step's status line ("Writing track... 25%", "Device Found"); lines break at "\r";
    // empty clears it.
    std::function<void(const QString& text)> Status;
    // The progress bar: position of maximum (a burn's bar goes to 100).
    std::function<void(std::int64_t position, std::int64_t maximum)> Progress;
    // Called while the job waits for a gathering: a command polls for signals here.
    std::function<void()> Working;

    // ---- Messages and questions ----
    // Errors and warnings (one OK button). Empty: the message service shows them.
    std::function<void(const TMessageRequest& notice)> Message;
    // Questions; the answer is a button's. Empty: the message service asks them.
    std::function<TModalResult(TBurnJobQuestion question, const TMessageRequest& box)> Ask;

    // ---- For the jobs: each member is called when set ----
    void activity(const QString& text) const;
    void gathering(bool on) const;
    void status(const QString& text) const;
    void progress(std::int64_t position, std::int64_t maximum) const;
    void working() const;
    // Through Message, else the message service.
    void message(const QString& caption, const QString& text, TMsgDlgType type = mtError) const;
    // Through Ask, else the message service.
    TModalResult ask(TBurnJobQuestion question, const QString& caption, const QString& text, TMsgDlgType type,
                     const QList<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton = mbOK) const;
};

// Boxes shown while it lives go through report: notices to its Message, questions (the writer
// asks only whether to erase a disc) to its Ask; where the report has no such member, to the
// message service that was in use before. One thread; scopes nest.
class TBurnReportMessages {
public:
    explicit TBurnReportMessages(const TBurnJobReport& report);
    TBurnReportMessages(const TBurnReportMessages&) = delete;
    TBurnReportMessages& operator=(const TBurnReportMessages&) = delete;

private:
    const TJobMessages::TQuestion ask_; // the report's Ask with the question's tag; before messages_
    const TJobMessages messages_;
};

// What is burned and how: what the burn dialog reads from its controls, lvtool from its
// arguments.
struct TDataBurnOptions {
    QString Folder; // the folder burned (a trailing separator or not)
    QString Drive;  // the drive address ("stdio:IMAGE" a disc image file); empty: the settings'
    QString Label;  // the volume label
    bool Test = false;
    int Mode = 2; // 0 track at once, 1 session at once, 2 disc at once
    // The files the disc is made from besides Folder, which a disc image may never replace.
    QList<TKeptFiles> Kept;
    // The drive the burn writes to: Drive, else the one the settings name.
    QString Address() const;
};

class TDataBurnJob {
public:
    // A job over a writer of its own on the options' drive, made when first needed.
    explicit TDataBurnJob(TDataBurnOptions options, TBurnJobReport report = {});
    // A job over the caller's writer (kept by the caller, on the drive it is on; the options'
    // Drive is not used). The job's Kept become the writer's.
    TDataBurnJob(TCDWrite& writer, TDataBurnOptions options, TBurnJobReport report = {});
    ~TDataBurnJob();
    TDataBurnJob(const TDataBurnJob&) = delete;
    TDataBurnJob& operator=(const TDataBurnJob&) = delete;

    const TDataBurnOptions& Options() const { return options_; }
    // Whether the next burn is a test burn (a test burn answered with "burn now" makes it false).
    bool TestBurn() const { return options_.Test; }

    // The whole run of `lvtool burn`: the library started, a writer found ("No suitable writer: "
    // and the scan's last text), the disc checked (no question for a disc to be loaded), one
    // burn (the write gate's check first), the library shut down. True when the burn ran to its
    // end.
    bool Burn();

    // ---- Its steps ----
    // The write gate's check of the image file the burn writes: empty, or why not.
    QString TargetRefusal() const;
    // Starts the library; false told ("Unable to initialize CD software").
    bool StartWriter();
    // Looks for a writer (the status texts tell the scan); false when none was found, which the
    // caller tells in its own words.
    bool FindWriter();
    // Checks the disc in the drive for the burn (a disc with data on it is offered for erasing).
    bool CheckDisc();
    // Asks for a blank disc until one is accepted (true) or the answer is Cancel (false); a disc
    // image file takes no disc to load and is only checked.
    bool AskForBlankDisc();
    // One burn of the folder, refused first by the write gate (told in an "Error" box); a
    // stopped burn leaves no image file where there was none. True when the disc was written.
    bool BurnOnce();
    // Burns the folder, then asks what next, as the burn dialog does: after a failure whether to
    // try again, after a test burn whether to burn now, after a burn whether to burn another;
    // each further burn asks for a disc first. The last burn's result.
    bool BurnCopies();

    // Stops the job: the write under way is cancelled and no further step is taken.
    void Stop();
    bool Stopped() const { return stopped_; }

    TCDWrite& Writer();

private:
    TDataBurnOptions options_;
    TBurnJobReport report_;
    std::unique_ptr<TCDWrite> own_;
    TCDWrite* writer_ = nullptr;
    bool stopped_ = false;
};
