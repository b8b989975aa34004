#pragma once

// Burning a compilation of shows onto a data disc, without a window: the staging folder gets the
// portable player, the play list and autorun.inf, every show is gathered into its own folder of
// it as a portable show, and the folder is burned as a data disc (BurnJob.h). The compilation
// dialog and its burn dialog run these steps with their controls showing what they tell;
// `lvtool compilation burn` runs the whole job. Nothing here makes or touches a widget.
//
// Contract as for TDataBurnJob: one thread (the GUI thread), the report's callbacks on it (the
// gathering's progress is handed to it), Stop from a callback, from Working or from a
// termination signal's handling.

#include "distribution/BurnJob.h"
#include "model/Compilation.h"
#include "platform/WriteGate.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TGatherThread;
class TWorkFolder;

// Fills staging (which exists) for a compilation disc: with the player, the player's copy from
// playerFile, "playlist.lst" when a show is marked, and autorun.inf opening the play list (or
// the player alone). A copy failure is told by the copy's own box; a play list or autorun.inf
// that cannot be written by "Unable to create the autorun.inf file: ...". False when anything is
// missing: a disc that lacks a file it names is not burned.
bool StageCompilationFiles(const QString& staging, const TCompilation& compilation, bool includePlayer,
                           const QString& playerFile);

// The files a compilation's disc is made from besides its staging folder, for its burn's write gate
// (TCDWrite::Kept): the compilation file, every show with its files (each show loaded quietly to
// learn them), the player at playerFile (when not empty). A disc image may replace none of them.
QList<TKeptFiles> CompilationDiscFiles(const QString& compilationFile, const TCompilation& compilation,
                                       const QString& playerFile);

// Takes the staging folder of a compilation disc for one burn: the private temporary folder +
// "LMVL_C" (or "LMVL_C-<pid>" while another burn holds that one; what a killed burn left is
// removed first, see TWorkFolder), made empty. Its path with a trailing separator; empty when
// there is no private temporary folder or the folder cannot be made. The folder goes with
// staging.
QString TakeCompilationStaging(TWorkFolder& staging);

// Gathers shows into a staging folder, one after the other, each into its folder (the names of
// CompilationDiscNames): the folder's files are deleted, the show is loaded, its files gathered
// (pictures rendered, sounds copied, fonts written, short names) and it is saved there as
// "<name>.bld". A show that does not load is gathered and saved as an empty show. A gathering
// that fails (the staging folder fills up, or a picture, texture, clip or sound of the show
// cannot be read) or a show that cannot be saved is told in a box and leaves the gathering
// incomplete (Complete): such a disc would lack a show its play list names, or a file of one.
//
// The work runs on a thread of its own, started by the constructor. What it does is told through
// report on the GUI thread: Activity names the show ("Collecting show: trip.sho"), Status and
// Progress are the show's gathering; OnTerminate runs there at the end. Terminate asks the
// running gathering and the thread to stop between files. The object must outlive the thread:
// the destructor waits for it.
class TCDGatherThread {
public:
    TCDGatherThread(const QString& stagingFolder, const QStringList& shows, std::function<void()> onTerminate,
                    TBurnJobReport report = {});
    ~TCDGatherThread();
    TCDGatherThread(const TCDGatherThread&) = delete;
    TCDGatherThread& operator=(const TCDGatherThread&) = delete;

    void Terminate();
    bool Terminated() const { return terminated_; }
    // True once the thread has ended (OnTerminate may still be on its way).
    bool Finished() const { return finished_; }
    // Once finished: every show was gathered and saved (false also when terminated).
    bool Complete() const { return finished_ && !terminated_ && !incomplete_; }

private:
    void Execute();
    void gatherShow(const QString& path, const QString& name);
    void onGui(std::function<void()> call);

    const QString staging_;
    const QStringList shows_;
    std::function<void()> onTerminate_;
    const std::shared_ptr<const TBurnJobReport> report_; // its members called on the GUI thread only
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> incomplete_{false};
    std::mutex mutex_;
    std::shared_ptr<TGatherThread> gathering_; // guarded by mutex_
    std::thread worker_;
};

// What a compilation disc is made of: what lvtool reads from its arguments.
struct TCompilationBurnOptions {
    QString CompilationFile; // the ".ssc" file, one of the files the disc is made from
    TCompilation Compilation;
    bool IncludePlayer = true;
    QString PlayerFile; // the portable player copied onto the disc
    // Where the disc is staged: empty for the private staging folder (TakeCompilationStaging),
    // removed at the end; else this folder, which must be empty or missing, and stays.
    QString Staging;
    // The burn: drive, label, test and mode (its Folder and Kept are the job's).
    TDataBurnOptions Burn;
};

class TCompilationBurnJob {
public:
    explicit TCompilationBurnJob(TCompilationBurnOptions options, TBurnJobReport report = {});
    ~TCompilationBurnJob();
    TCompilationBurnJob(const TCompilationBurnJob&) = delete;
    TCompilationBurnJob& operator=(const TCompilationBurnJob&) = delete;

    // The whole run: the staging folder taken (or checked: a folder, and empty), the image file
    // checked by the write gate against every file the disc is made from, the player, play list
    // and autorun.inf staged, the shows gathered, and the folder burned once. A disc lacking a
    // file it names is not burned. A stopped run keeps nothing it staged. True when the disc was
    // burned; otherwise Error says why in one sentence, unless a step's box has told it already
    // (a copy, the gathering, the burn) or the job was stopped.
    bool Burn();

    void Stop();
    bool Stopped() const { return stopped_; }
    const QString& Error() const { return error_; }

private:
    bool gather(const QString& staging);

    TCompilationBurnOptions options_;
    TBurnJobReport report_;
    bool stopped_ = false;
    QString error_;
    std::function<void()> stopStep_; // stops the step under way
};
