/*
 * A scripted TDiscBurner with no library behind it: the test shares a TState with it, plants
 * drives, the inserted disc, the write modes and failure switches there, and afterwards reads
 * Calls and BurnCount. Grab, Release and Shutdown keep the grabbed address that Grabbed() reports.
 * StartWrite, StartWriteImage and StartErase set a countdown that Poll runs down to idle;
 * EndOperation then applies either the matching failure switch or the operation's effect on the
 * state. Poll, EndOperation, WriteModes, Speeds and the other query methods leave no entry in
 * Calls.
 */
#pragma once

// A burner layer without a library: drives, discs and their answers are planted by the test, and
// every call is recorded by name ("Grab /dev/sr1", "StartWrite SAO test", "Erase", ...), so a
// test can check which writer was chosen and how the disc was written.

#include "discvideo/DiscBurner.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <vector>

class TFakeDiscBurner : public TDiscBurner {
public:
    // The test and the burner hold the same state through shared_ptr, so switches the test sets
    // after construction affect the next call, and the call log is still readable once the burner
    // is gone.
    struct TState {
        bool StartFails = false;
        std::vector<TDiscDriveInfo> Drives;
        QStringList UnopenableDrives; // Grab fails for these addresses
        TDiscInformation Disc;        // the inserted disc
        bool ReadDiscFails = false;
        // WriteModes returns this mask unchanged; clearing a bit makes that mode unavailable to
        // the code under test.
        unsigned Modes = wmTrackAtOnce | wmSessionAtOnce | wmDiscAtOnce;
        bool WriteFails = false;
        bool EraseFails = false;
        bool CloseFails = false;
        int BurnCount = 0; // real (not test) writes that ended well
        QStringList Calls;
    };

    explicit TFakeDiscBurner(std::shared_ptr<TState> state) : state_(std::move(state)) {}

    // The cd flag sets both CD-R and CD-RW writing and dvd sets DVD-R writing; every drive reads
    // CD-R and CD-RW, and test mode defaults to on.
    static TDiscDriveInfo Writer(const QString& address, bool cd, bool dvd, bool test = true) {
        TDiscDriveInfo drive;
        drive.Address = address;
        drive.Vendor = QStringLiteral("ACME");
        drive.Product = QStringLiteral("Writer ") + address;
        drive.Revision = QStringLiteral("1.0");
        drive.WritesCdR = drive.WritesCdRw = cd;
        drive.WritesDvdR = dvd;
        drive.WritesTestMode = test;
        drive.ReadsCdR = drive.ReadsCdRw = true;
        return drive;
    }

    bool Start(TBurnFailure& failure) override {
        call(QStringLiteral("Start"));
        if (state_->StartFails) {
            // Only the text of the failure is set; its other fields keep whatever the caller
            // passed in.
            failure.Text = QStringLiteral("no library");
            return false;
        }
        return true;
    }
    void Shutdown() override {
        call(QStringLiteral("Shutdown"));
        grabbed_.clear();
    }
    std::vector<TDiscDriveInfo> ScanDrives(TBurnFailure&) override {
        call(QStringLiteral("Scan"));
        return state_->Drives;
    }
    bool Grab(const QString& address, TBurnFailure& failure) override {
        call(QStringLiteral("Grab ") + address);
        // A refused address fills the failure and leaves any earlier grab in place.
        if (state_->UnopenableDrives.contains(address)) {
            failure = TBurnFailure{TBurnCode::SystemCallFailed, 13, QStringLiteral("Permission denied")};
            return false;
        }
        grabbed_ = address;
        return true;
    }
    void Release(bool eject) override {
        call(eject ? QStringLiteral("Release eject") : QStringLiteral("Release"));
        grabbed_.clear();
    }
    bool Grabbed() const override { return !grabbed_.isEmpty(); }
    bool TestUnitReady(TBurnFailure&) override {
        call(QStringLiteral("TestUnitReady"));
        return true;
    }
    // The planted disc is copied out; after a successful erase its Status is Blank, so later reads
    // see a blank disc.
    bool ReadDisc(TDiscInformation& info, TBurnFailure& failure) override {
        call(QStringLiteral("ReadDisc"));
        if (state_->ReadDiscFails) {
            failure = TBurnFailure{TBurnCode::NotPerformed, 0, QStringLiteral("Medium not present")};
            return false;
        }
        info = state_->Disc;
        return true;
    }
    unsigned WriteModes() override { return state_->Modes; }
    bool UnderrunProtection() override { return true; }
    void Speeds(int& current, int& maximum) override { current = maximum = 1764; }
    void SetMaximumSpeeds() override {}
    void Eject() override { call(QStringLiteral("Eject")); }
    bool CreateTree(const QString& folder, TBurnFailure&) override {
        call(QStringLiteral("CreateTree ") + folder);
        return true;
    }
    int TreeDepth() const override { return 1; }
    bool BuildImage(int startBlock, const QString& volumeId, const QString& publisherId,
                    const QString& applicationId, TBurnFailure&) override {
        call(QStringLiteral("BuildImage %1 %2 %3 %4")
                 .arg(startBlock)
                 .arg(volumeId, publisherId, applicationId));
        return true;
    }
    std::int64_t ImageBytes() const override { return 1024 * 1024; }
    bool StartWrite(TWriteMode mode, bool simulate, TBurnFailure&) override {
        // The log name is chosen by the mode's integer value: 0 is TAO, 1 SAO, 2 DAO, and a
        // simulated write adds " test".
        static const char* const kModes[] = {"TAO", "SAO", "DAO"};
        call(QStringLiteral("StartWrite %1%2")
                 .arg(QLatin1String(kModes[int(mode)]), simulate ? QStringLiteral(" test") : QString()));
        simulate_ = simulate;
        // Three polls stay busy, reporting 0, 100 and 200 of 300 bytes; the fourth reports 300 and
        // idle.
        polls_ = 3;
        erasing_ = false;
        return true;
    }
    void DestroyTree() override { call(QStringLiteral("DestroyTree")); }
    bool StartErase(TBurnFailure&) override {
        call(QStringLiteral("Erase"));
        // An erase is busy for two polls, at 100 and 200 of 300, then reports 300 and idle.
        polls_ = 2;
        erasing_ = true;
        return true;
    }
    // Writing is true only while busy and not erasing; Erasing stays true after the erase ends,
    // until the next write start clears it.
    TBurnProgress Poll() override {
        TBurnProgress progress;
        progress.Busy = polls_ > 0;
        progress.Writing = !erasing_ && progress.Busy;
        progress.Erasing = erasing_;
        progress.TotalBytes = 300;
        progress.DoneBytes = 300 - 100 * polls_;
        if (polls_ > 0)
            --polls_;
        return progress;
    }
    bool EndOperation(TBurnFailure& failure) override {
        // The switch checked depends on which operation was started last, erase or write.
        const bool fails = erasing_ ? state_->EraseFails : state_->WriteFails;
        if (fails) {
            failure =
                TBurnFailure{TBurnCode::SystemCallFailed, 28, QStringLiteral("No space left on device")};
            return false;
        }
        // Only a successful real write counts; a simulated write and an erase leave BurnCount as
        // it was.
        if (!erasing_ && !simulate_)
            ++state_->BurnCount;
        if (erasing_)
            state_->Disc.Status = TDiscStatus::Blank;
        return true;
    }
    bool CloseSession(TBurnFailure& failure) override {
        call(QStringLiteral("CloseSession"));
        if (state_->CloseFails) {
            failure = TBurnFailure{TBurnCode::NotPerformed, 5, QStringLiteral("Input/output error")};
            return false;
        }
        return true;
    }
    bool StartWriteImage(const QString& imageFile, bool simulate, TBurnFailure&) override {
        call(QStringLiteral("StartWriteImage %1%2")
                 .arg(QFileInfo(imageFile).fileName(), simulate ? QStringLiteral(" test") : QString()));
        simulate_ = simulate;
        polls_ = 3;
        erasing_ = false;
        return true;
    }
    void Cancel() override { call(QStringLiteral("Cancel")); }

private:
    void call(const QString& what) { state_->Calls.append(what); }

    std::shared_ptr<TState> state_;
    // An empty address means no drive is grabbed.
    QString grabbed_;
    bool simulate_ = false;
    bool erasing_ = false;
    int polls_ = 0;
};
