// Burning a folder as a data disc: the report, and the job that drives the disc writer.

#include "distribution/BurnJob.h"

#include "base/ProgramTitle.h"
#include "distribution/CDWrite.h"
#include "platform/Settings.h"

#include <QFile>
#include <QFileInfo>

// ---- The report ----

void TBurnJobReport::activity(const QString& text) const {
    // Each forwarder calls its callback only when it is set, so a job can report through a
    // TBurnJobReport with any members left empty.
    if (Activity)
        Activity(text);
}

void TBurnJobReport::gathering(bool on) const {
    if (Gathering)
        Gathering(on);
}

void TBurnJobReport::status(const QString& text) const {
    if (Status)
        Status(text);
}

void TBurnJobReport::progress(std::int64_t position, std::int64_t maximum) const {
    if (Progress)
        Progress(position, maximum);
}

void TBurnJobReport::working() const {
    if (Working)
        Working();
}

// Without a Message callback the notice goes to the message service as a box with a single OK
// button, and the caption, text and type are passed on unchanged.
void TBurnJobReport::message(const QString& caption, const QString& text, TMsgDlgType type) const {
    if (!Message) {
        MessageDlg(caption, text, type, {mbOK});
        return;
    }
    Message(MessageRequest(caption, text, type));
}

// Without an Ask callback the question's tag is dropped and the message service asks it with the
// given buttons and default; the answer is whichever button was pressed.
TModalResult TBurnJobReport::ask(TBurnJobQuestion question, const QString& caption, const QString& text,
                                 TMsgDlgType type, const QList<TMsgDlgBtn>& buttons,
                                 TMsgDlgBtn defaultButton) const {
    if (!Ask)
        return MessageDlg(caption, text, type, buttons, defaultButton);
    return Ask(question, MessageRequest(caption, text, type, buttons, defaultButton));
}

// The lambda keeps a reference to report, so each scope must end before report does; every scope
// in this file is a local over the job's report_. ask_ is built before messages_ because messages_
// takes it, and the writer's only question is erasing a disc, hence the fixed EraseDisc tag.
TBurnReportMessages::TBurnReportMessages(const TBurnJobReport& report)
    : ask_(report.Ask ? TJobMessages::TQuestion([&report](const TMessageRequest& box) {
          return report.Ask(TBurnJobQuestion::EraseDisc, box);
      })
                      : TJobMessages::TQuestion()),
      messages_(report.Message, ask_) {}

// ---- The job ----

QString TDataBurnOptions::Address() const {
    // An empty Drive means the address stored in the settings, read from a fresh TSettings at each
    // call.
    return Drive.isEmpty() ? TCDWrite::StoredDriveAddress(TSettings()) : Drive;
}

TDataBurnJob::TDataBurnJob(TDataBurnOptions options, TBurnJobReport report)
    : options_(std::move(options)), report_(std::move(report)) {}

TDataBurnJob::TDataBurnJob(TCDWrite& writer, TDataBurnOptions options, TBurnJobReport report)
    : options_(std::move(options)), report_(std::move(report)), writer_(&writer) {
    // The caller's writer takes the job's Kept files so its own write-gate check sees them, and
    // its 0..100 bar is reported against a maximum of 100.
    writer.Kept = options_.Kept;
    // The writer's texts and bar are the job's progress.
    writer.Report = {[this](const QString& text) { report_.status(text); },
                     [this](int position) { report_.progress(position, 100); }};
}

// The writer outlives a job made over the caller's writer, so its callbacks, which capture this
// job, are cleared here.
TDataBurnJob::~TDataBurnJob() {
    if (writer_)
        writer_->Report = {};
}

// The writer is made on first use and then kept, so each later step drives the same writer and its
// chosen drive.
TCDWrite& TDataBurnJob::Writer() {
    if (!writer_) {
        // Made for its drive address, so that the write gate sees the image file it writes.
        own_ = options_.Drive.isEmpty() ? TCDWrite::FromSettings()
                                        : std::make_unique<TCDWrite>(MakeLibDiscBurner, options_.Drive);
        own_->Kept = options_.Kept;
        own_->Report = {[this](const QString& text) { report_.status(text); },
                        [this](int position) { report_.progress(position, 100); }};
        writer_ = own_.get();
    }
    return *writer_;
}

QString TDataBurnJob::TargetRefusal() const {
    // Once a writer exists its own address counts, since the dialog may have moved it to another
    // drive or an image file; before that the options' address is checked.
    const QString address = writer_ ? writer_->DriveAddress() : options_.Address();
    return TCDWrite::ImageTargetRefusal(address, options_.Folder, options_.Kept);
}

bool TDataBurnJob::StartWriter() {
    if (stopped_)
        return false;
    // For the call, the writer's boxes go through the report.
    const TBurnReportMessages told(report_);
    if (Writer().StartBurner())
        return true;
    report_.message(QStringLiteral("Error"), QStringLiteral("Unable to initialize CD software"));
    return false;
}

bool TDataBurnJob::FindWriter() {
    const TBurnReportMessages told(report_);
    return !stopped_ && Writer().FindBurnerDevice(false);
}

bool TDataBurnJob::CheckDisc() {
    const TBurnReportMessages told(report_);
    return !stopped_ && Writer().CheckDiscForBurn(options_.Test);
}

bool TDataBurnJob::AskForBlankDisc() {
    // Writer() is called first so that the check below sees a writer even in a job over its own.
    TCDWrite& writer = Writer();
    // A disc image file takes no disc to load.
    if (writer.WriterChosen() && writer.ChosenWriter().IsFile)
        return CheckDisc();
    // A disc the check refuses leads to the question again; only Cancel or Stop ends the loop with
    // false.
    while (!stopped_) {
        if (report_.ask(TBurnJobQuestion::InsertDisc, kProgramTitle,
                        QStringLiteral("Please load a blank CD and click Ok when ready."), mtWarning,
                        {mbOK, mbCancel}, mbOK) != mrOk)
            return false;
        if (CheckDisc())
            return true;
    }
    return false;
}

bool TDataBurnJob::BurnOnce() {
    if (stopped_)
        return false;
    const TBurnReportMessages told(report_);
    TCDWrite& writer = Writer();
    // A termination signal cancels the write as the burner's own cancel does (TCDWrite), which
    // leaves no image file of its own behind.
    return writer.BurnDataDisc(options_.Folder, options_.Label, options_.Mode, options_.Test);
}

bool TDataBurnJob::BurnCopies() {
    // Trace of a test burn: it succeeds, "burn now" is answered Yes, Test becomes false, a blank
    // disc is accepted, and the next pass burns for real.
    bool again = true;
    bool burned = false;
    while (again && !stopped_) {
        burned = BurnOnce();
        if (stopped_)
            break;
        // A disc written is shown as a full bar until the next burn starts.
        if (burned)
            report_.progress(100, 100);
        TModalResult answer = mrNo;
        if (!burned) {
            answer = report_.ask(TBurnJobQuestion::TryAgain, QStringLiteral("Try again?"),
                                 QStringLiteral("Would you like to try the burn again?"), mtConfirmation,
                                 {mbYes, mbNo}, mbNo);
        } else if (options_.Test) {
            answer = report_.ask(
                TBurnJobQuestion::BurnForReal, QStringLiteral("Done"),
                QStringLiteral("The test burn was successful.\rWould you like to burn the CD now?"),
                mtConfirmation, {mbYes, mbNo}, mbYes);
            if (answer == mrYes)
                options_.Test = false;
        } else {
            answer = report_.ask(TBurnJobQuestion::BurnAnother, QStringLiteral("Repeat?"),
                                 QStringLiteral("Done!\rBurn another?"), mtConfirmation, {mbYes, mbNo}, mbNo);
        }
        // A Yes only counts once a disc is accepted, so a Cancel at the disc question ends the
        // loop.
        again = answer == mrYes && AskForBlankDisc();
    }
    return burned;
}

bool TDataBurnJob::Burn() {
    if (!StartWriter())
        return false;
    if (!FindWriter()) {
        if (!stopped_)
            report_.message(QStringLiteral("Error"),
                            QStringLiteral("No suitable writer: ") + Writer().LastStatus());
        return false;
    }
    // The disc is burned only when its check passes; the library is shut down whatever the result
    // of both.
    const bool burned = CheckDisc() && BurnOnce();
    Writer().ShutdownBurner();
    return burned;
}

void TDataBurnJob::Stop() {
    // Setting the flag first stops every later step, and CancelBurn makes the writer's drive
    // polling cancel the write at its next pass; with no writer yet there is nothing to cancel.
    stopped_ = true;
    if (writer_)
        writer_->CancelBurn();
}
