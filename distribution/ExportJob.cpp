// Exporting a show: the folder and archive exports, their checks, and the report that tells
// what they do. The program and screen-saver exports are in ExportExecutable.cpp.

#include "distribution/ExportJob.h"

#include "archive/ZipLayout.h"
#include "archive/ZipMaster.h"
#include "base/FilePaths.h"
#include "distribution/GatherThread.h"
#include "distribution/JobMessages.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"
#include "player/Sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace {

// The files beside the program that the exports use, by the names the program knows them by.
const QString kPlayerFile = QStringLiteral("lmvlpp");
const QString kSfxStubFile = QStringLiteral("zipsfx.bin");

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The files a slide brings into an archive, as the style sheet shows the slide: its picture and
// texture to pictures, the sounds it plays to sounds (the two may be one list).
void addSlideFiles(const TSlide& slide, const TStyleSheet& sheet, QStringList& pictures,
                   QStringList& sounds) {
    TSlide shown;
    shown.ApplyStyleSheet(slide, sheet, false);
    if (!ExtractFileName(shown.FileName).isEmpty())
        pictures << shown.FileName;
    for (const TSlideSound* track : {&shown.TrackA, &shown.TrackB})
        if (track->Play_Sound && !track->FileName.isEmpty())
            sounds << track->FileName;
    if (shown.Background.Use_Texture && !shown.Background.Texture.isEmpty())
        pictures << shown.Background.Texture;
}

// Every file of the show: the style sheet's texture, then each slide's pictures and sounds.
void showFiles(const TSlideShow& show, QStringList& pictures, QStringList& sounds) {
    if (show.StyleSheet.Background.Use_Texture && !show.StyleSheet.Background.Texture.isEmpty())
        pictures << show.StyleSheet.Background.Texture;
    for (int i = 0; i < show.Slides().Count(); ++i)
        addSlideFiles(*show.Slides().Slide(i), show.StyleSheet, pictures, sounds);
}

// Why a file of the show cannot go into an export; empty when it can. The file is opened as the
// export will open it (a named pipe or a folder is refused without blocking); a picture must
// hold something, as an empty file is no picture and its slide would lose it.
QString unusableReason(const QString& file, bool picture) {
    std::int64_t size = 0;
    QString reason;
    const int fd = openRegularDescriptor(file, size, reason);
    if (fd < 0)
        return reason;
    ::close(fd);
    return picture && size == 0 ? QStringLiteral("it is empty") : QString();
}

// The picture file of each slide, by index.
QStringList pictureFiles(const TSlideShow& show) {
    QStringList files;
    for (int i = 0; i < show.Slides().Count(); ++i)
        files << show.Slides().Slide(i)->FileName;
    return files;
}

bool anySlidePlaysSound(const TSlideShow& show) {
    for (int i = 0; i < show.Slides().Count(); ++i) {
        TSlide shown;
        shown.ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
        if (shown.TrackA.Play_Sound || shown.TrackB.Play_Sound)
            return true;
    }
    return false;
}

// Adds path unless the list holds it already (by path, or the same file under the same name).
void addOnce(QStringList& list, const QString& path) {
    const QString name = TZipMaster::EntryName(path);
    for (const QString& known : list)
        if (known == path || (TZipMaster::EntryName(known) == name && SameFile(known, path)))
            return;
    list << path;
}

QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + extension);
}

} // namespace

// ---- The report ----

void TExportJobReport::status(const QString& text) const {
    if (Status)
        Status(text);
}

void TExportJobReport::activity(const QString& text) const {
    if (Activity)
        Activity(text);
}

void TExportJobReport::progress(std::int64_t position, std::int64_t maximum) const {
    if (Progress)
        Progress(position, maximum);
}

void TExportJobReport::progressShown(bool shown) const {
    if (ProgressShown)
        ProgressShown(shown);
}

void TExportJobReport::busy(bool on) const {
    if (Busy)
        Busy(on);
}

void TExportJobReport::message(const QString& caption, const QString& text, TMsgDlgType type) const {
    // The job's own scope hands it to Message when that is set.
    MessageDlg(caption, text, type, {mbOK});
}

// ---- One call of the job from outside ----

// While it lives the job runs: its boxes go to the report.
class TExportJob::TRun {
public:
    explicit TRun(TExportJob& job) : job_(job), messages_(job.report_.Message, job.report_.Ask) {
        ++job_.running_;
    }
    ~TRun() { --job_.running_; }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

private:
    TExportJob& job_;
    TJobMessages messages_;
};

// ---- The job ----

TExportJob::TExportJob(TSlideShow& show, TExportOptions options, TExportJobReport report)
    : show_(show), options_(std::move(options)), report_(std::move(report)),
      programFolder_(options_.ProgramFolder.isEmpty() ? AppFolder() : options_.ProgramFolder) {}

TExportJob::~TExportJob() = default;

bool TExportJob::Run() {
    switch (options_.Kind) {
    case TExportKind::Folder:
        return GatherToFolder();
    case TExportKind::Zip:
    case TExportKind::SelfExtracting:
    case TExportKind::Span:
        return BuildZipArchive();
    case TExportKind::Program:
    case TExportKind::ScreenSaver:
        return BuildExecutableShow();
    }
    return false;
}

QString TExportJob::ProgramFile(const QString& name) const {
    const QDir folder(programFolder_);
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

void TExportJob::ClearWorkFolder(const QString& folder) {
    FindAndDeleteFiles(withSeparator(folder) + QStringLiteral("*.*"), nullptr, true, false, true);
    // Names beginning with "." are left by the search; the work folder goes all the same.
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
}

void TExportJob::Cancel() {
    cancelled_ = true;
    if (gathering_)
        gathering_->Terminate();
}

// The archive is built on this thread: now and then the events other than the user's own are
// served, so that a request to stop (a termination signal's notifier) reaches Cancel.
bool TExportJob::archiveCancelled() {
    constexpr std::chrono::milliseconds kPollInterval{50};
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ >= kPollInterval) {
        lastPoll_ = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (report_.Working)
            report_.Working();
    }
    return cancelled_;
}

std::shared_ptr<TGatherThread> TExportJob::gather(TSlideShow& copy, const QString& folder, bool render,
                                                  bool skipSounds, bool copyFiles, TWriteGate* gate) {
    TGatherSinks sinks;
    sinks.Status = [this](const QString& text) { report_.activity(text); };
    sinks.Progress = [this](int position, int maximum) { report_.progress(position, maximum); };
    // The folder export copies (and keeps the folder's other files); the others gather into their
    // work folder and archive what they did not render where it lies.
    return GatherShowFiles(copy, folder, render, skipSounds, options_.Fonts, std::move(sinks), false, false,
                           {}, copyFiles, copyFiles, false, gate);
}

void TExportJob::ZipMaster1Message(int errCode, const QString& message) {
    // An export stopped on request ends without a box: the program is on its way out.
    if (errCode != 0 && !zipErrorShown_ && !cancelled_) {
        report_.message(
            QStringLiteral("Error"),
            QStringLiteral("Your slide show could not be created because of this file creation error: ") +
                QStringLiteral("\r") + message,
            mtError);
        zipErrorShown_ = true;
    }
}

void TExportJob::ZipMaster1Progress(TZipProgress kind, std::int64_t size, const QString& fileName) {
    switch (kind) {
    case TZipProgress::NewFile:
        report_.activity(QStringLiteral("Archiving ") + ExtractFileName(fileName));
        break;
    case TZipProgress::ProgressUpdate:
        if (zipTotal_ > 0)
            report_.progress(std::min<std::int64_t>(100, size * 100 / zipTotal_), 100);
        break;
    case TZipProgress::TotalSizeToProcess:
        zipTotal_ = size;
        report_.progress(1, 100);
        break;
    default:
        break;
    }
}

void TExportJob::ZipMaster1DirUpdate() {
    report_.progress(0, 100);
}

bool TExportJob::targetFolderUsable(const QString& folder, bool folderExport) {
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        report_.error(QStringLiteral("Error"), QStringLiteral("%1 is a file, not a folder.").arg(folder));
        return false;
    }
    if (!info.isDir()) {
        report_.error(QStringLiteral("Error"), QStringLiteral("The folder %1 does not exist.").arg(folder));
        return false;
    }
    if (folderExport && (IsProhibitedFolder(withSeparator(folder)) || RefuseCDTarget(withSeparator(folder))))
        return false;
    if (!info.isWritable()) {
        report_.error(
            QStringLiteral("Error"),
            QStringLiteral("The folder %1 is read-only: nothing can be written there.").arg(folder));
        return false;
    }
    return true;
}

bool TExportJob::playerPresent() {
    if (!ProgramFile(kPlayerFile).isEmpty())
        return true;
    report_.error(
        QStringLiteral("Error"),
        QStringLiteral("The portable slide show player (%1) is not installed in %2, so it cannot be added "
                       "to the export. Export without the player, or install it there.")
            .arg(kPlayerFile, programFolder_));
    return false;
}

bool TExportJob::mediaPresent(const TSlideShow& show) {
    QStringList pictures, sounds;
    showFiles(show, pictures, sounds);
    QStringList missing, unusable, seen;
    const auto check = [&](const QString& file, bool picture) {
        if (seen.contains(file))
            return;
        seen << file;
        if (!QFileInfo::exists(file))
            missing << file;
        else if (const QString reason = unusableReason(file, picture); !reason.isEmpty())
            unusable << file + QStringLiteral(": ") + reason;
    };
    for (const QString& file : pictures)
        check(file, true);
    for (const QString& file : sounds)
        check(file, false);
    if (missing.isEmpty() && unusable.isEmpty())
        return true;
    QStringList paragraphs;
    if (!missing.isEmpty())
        paragraphs << QStringLiteral(
                          "The show cannot be exported because these files of it cannot be found:\r") +
                          missing.join(QLatin1Char('\r'));
    if (!unusable.isEmpty())
        paragraphs << QStringLiteral(
                          "The show cannot be exported because these files of it cannot be read:\r") +
                          unusable.join(QLatin1Char('\r'));
    report_.error(QStringLiteral("Error"), paragraphs.join(QStringLiteral("\r\r")));
    return false;
}

void TExportJob::declareInputs(TWriteGate& gate) const {
    gate.Keep(FilesOfShow(show_), QStringLiteral("a file of the show"));
    gate.KeepProgramFiles(programFolder_);
}

// The write gate's check of everything the export declared it writes: none may be the show's own
// file or one of its media, a file of the program, nor anything but a regular file.
bool TExportJob::gateAllows(TWriteGate& gate, bool throughZipMessage) {
    const QString refusal = gate.Check();
    if (refusal.isEmpty())
        return true;
    if (throughZipMessage)
        ZipMaster1Message(1, refusal);
    else
        report_.error(QStringLiteral("Error"), refusal);
    return false;
}

bool TExportJob::GatherToFolder() {
    const TRun run(*this);
    const QString fileName = options_.Target;
    const QString folder = QFileInfo(fileName).absolutePath();
    const bool driver = options_.Player;
    const bool autorun = driver && options_.AutoRun;
    const QString player = QDir(folder).filePath(kPlayerFile);
    // Everything the export writes, staged in the folder and given its name together at the
    // end: a failure or a stop leaves the folder as it was.
    TWriteGate gate;
    declareInputs(gate);
    gate.WriteInto(folder);
    // The save gives the portable show's extension whatever name was chosen.
    gate.Write(fileName);
    gate.Write(withExtension(fileName, QStringLiteral(".bld")));
    if (driver)
        gate.Write(player, ProgramFile(kPlayerFile));
    if (autorun)
        gate.Write(QDir(folder).filePath(QStringLiteral("autorun.inf")));
    // A missing folder is made first (nothing in it can be a file of the show); the gate takes it
    // away again when the job fails.
    const bool missing = options_.MakeFolder && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
    QString reason;
    if (missing && !gate.MakeFolder(folder, reason)) {
        report_.error(QStringLiteral("Error"),
                      QStringLiteral("The folder %1 cannot be made: %2").arg(folder, reason));
        return false;
    }
    if (!gateAllows(gate, false) || !targetFolderUsable(folder, true) || (driver && !playerPresent()) ||
        !mediaPresent(show_))
        return false;

    report_.busy(true);
    TImageList thumbnails;
    TSlideShow copy(nullptr, &thumbnails);
    copy.AssignShow(show_, true);
    report_.status(QStringLiteral("Copying files..."));
    report_.progressShown(true);
    const auto finish = [this](bool built) {
        report_.status(QString());
        report_.progressShown(false);
        report_.busy(false);
        return built;
    };

    if (cancelled_ || !copy.EmptyTargetFolder(withSeparator(folder)))
        return finish(false);
    // Copies, not re-renderings; the folder's other files stay.
    gathering_ = gather(copy, folder, false, false, true, &gate);
    gathering_->WaitFor();
    const TGatherResult result = gathering_->Result();
    gathering_.reset();
    if (result.Status != TGatherStatus::Done) {
        if (!result.Error.isEmpty())
            report_.error(QStringLiteral("Error"), result.Error);
        return finish(false);
    }
    copy.FileName = fileName;
    report_.status(QString());
    report_.activity(QStringLiteral("Writing slide show control file..."));
    if (cancelled_ || !copy.SaveToFile(true, false, &gate))
        return finish(false);
    const QString saved = copy.FileName;

    if (driver) {
        report_.activity(QStringLiteral("Adding Portable Player..."));
        if (cancelled_)
            return finish(false);
        if (!copyFileReplacing(ProgramFile(kPlayerFile), player, &reason, nullptr, &gate)) {
            report_.error(QStringLiteral("Error"),
                          QStringLiteral("Failed to copy the portable slide show player (%1) because ")
                                  .arg(kPlayerFile) +
                              reason);
            return finish(false);
        }
        if (autorun) {
            report_.status(QStringLiteral("Creating autorun.inf ..."));
            const QString open =
                kPlayerFile + QStringLiteral(" \"\\") + QFileInfo(saved).fileName() + QLatin1Char('"');
            if (!WriteAutorunInf(folder, open, kPlayerFile, &gate)) {
                report_.error(QStringLiteral("Error"),
                              QStringLiteral("The file autorun.inf could not be written in %1.").arg(folder));
                return finish(false);
            }
            report_.status(QString());
        }
        // The sound library is part of the player, so no run-time files of it are copied.
    }
    if (cancelled_)
        return finish(false);
    if (!gate.CommitAll(reason)) {
        report_.error(QStringLiteral("Error"), reason);
        return finish(false);
    }
    if (report_.Built)
        report_.Built();
    report_.message(QStringLiteral("Lumenvale"),
                    QStringLiteral("File ") + saved + QStringLiteral(" has been built."), mtCustom);
    return finish(true);
}

bool TExportJob::BuildZipArchive() {
    const TRun run(*this);
    const QString fileName = options_.Target;
    const bool selfExtracting = options_.Kind == TExportKind::SelfExtracting;
    const bool spanned = options_.Kind == TExportKind::Span;
    const std::int32_t leaveFree = options_.LeaveFree;
    const bool driver = options_.Player;
    TWriteGate gate;
    declareInputs(gate);
    gate.Write(fileName);
    if (spanned)
        gate.WriteMatching(QFileInfo(fileName).absolutePath(), SplitPartNames(fileName));
    if (!targetFolderUsable(QFileInfo(fileName).absolutePath(), false) || !gateAllows(gate, true) ||
        (driver && !playerPresent()) || !mediaPresent(show_))
        return false;
    if (selfExtracting && ProgramFile(kSfxStubFile).isEmpty()) {
        report_.error(QStringLiteral("Error"),
                      QStringLiteral("The self-extractor (%1) is not installed in %2.")
                          .arg(kSfxStubFile, programFolder_));
        return false;
    }
    const QString showName = QFileInfo(show_.FileName).fileName();
    const QString temp = GetTempFolder();
    if (temp.isEmpty() || !IsSafeName(showName)) {
        report_.error(QStringLiteral("Error"),
                      QStringLiteral("No private folder for the export's work can be made."));
        return false;
    }

    TImageList thumbnails;
    TSlideShow copy(nullptr, &thumbnails);
    copy.AssignShow(show_, true);
    // An earlier export of this show that was killed may have left its work behind: it goes now.
    const QString work = temp + showName + QLatin1Char('/');
    ClearWorkFolder(work);
    if (!QDir().mkpath(work)) {
        report_.error(QStringLiteral("Error"),
                      QStringLiteral("The work folder %1 cannot be made.").arg(work));
        return false;
    }
    gate.Work(work);
    const auto finish = [&](bool built) {
        ClearWorkFolder(work);
        report_.progressShown(false);
        return built;
    };
    copy.FileName = work + QFileInfo(showName).completeBaseName() + QStringLiteral(".bld");

    QHash<QString, QString> readFrom;
    if (options_.Render && !cancelled_) {
        report_.progressShown(true);
        const QStringList pictures = pictureFiles(copy);
        // Pictures are rendered into the work folder; the other files are archived where they lie.
        gathering_ = gather(copy, work, true, true, false, nullptr);
        gathering_->WaitFor();
        const TGatherResult result = gathering_->Result();
        readFrom = gathering_->Uncopied();
        gathering_.reset();
        report_.progressShown(false);
        if (result.Status != TGatherStatus::Done) {
            if (!result.Error.isEmpty())
                report_.error(QStringLiteral("Error"), result.Error);
            return finish(false);
        }
        if (!allPicturesRendered(pictures, copy))
            return finish(false);
    }
    if (cancelled_ || !copy.SaveToFile(true, false))
        return finish(false);
    const int kind = selfExtracting ? akSelfExtracting : akZip;
    if (!AssembleZip(copy, fileName, kind, spanned, driver, leaveFree, options_.Fonts, {}, {}, readFrom,
                     &gate))
        return finish(false);
    report_.message(QStringLiteral("Archive Created"),
                    QStringLiteral("Your archived slide show has been built in ") + fileName +
                        QStringLiteral("."),
                    mtInformation);
    return finish(true);
}

// pictures: each slide's picture before the gathering re-rendered them. A picture that could
// not be rendered leaves its slides without a picture: the export is refused instead, naming it.
bool TExportJob::allPicturesRendered(const QStringList& pictures, const TSlideShow& copy) {
    QStringList lost;
    for (int i = 0; i < copy.Slides().Count() && i < pictures.size(); ++i)
        if (!pictures[i].isEmpty() && copy.Slides().Slide(i)->FileName.isEmpty() &&
            !lost.contains(pictures[i]))
            lost << pictures[i];
    if (lost.isEmpty())
        return true;
    report_.error(
        QStringLiteral("Error"),
        QStringLiteral("The show cannot be exported because these pictures of it cannot be loaded:\r") +
            lost.join(QLatin1Char('\r')));
    return false;
}

QStringList TExportJob::zipEntries(const TSlideShow& copy, bool player, int kind, bool fonts,
                                   QString& fontFolder) {
    QStringList files;
    for (int i = 0; i < copy.Slides().Count(); ++i)
        addSlideFiles(*copy.Slides().Slide(i), copy.StyleSheet, files, files);
    QStringList entries;
    for (const QString& file : files)
        addOnce(entries, file);
    if (fonts) {
        fontFolder = GetTempFolder() + QStringLiteral("TrueType");
        ClearWorkFolder(fontFolder);
        QDir().mkpath(fontFolder);
        for (const QString& font : ExportCaptionFonts(copy, fontFolder))
            addOnce(entries, font);
    }
    if (player)
        addOnce(entries, ProgramFile(kPlayerFile));
    if ((player || kind == akExecutable || kind == akScreenSaver) && anySlidePlaysSound(copy)) {
        QStringList runtime;
        ListSoundRuntimeFiles(runtime);
        for (const QString& file : runtime)
            addOnce(entries, file);
    }
    // The show file first, then by the names the entries get, without regard to case.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return QString::compare(TZipMaster::EntryName(a), TZipMaster::EntryName(b), Qt::CaseInsensitive) < 0;
    });
    entries.prepend(copy.FileName);
    return entries;
}

bool TExportJob::AssembleZip(TSlideShow& copy, const QString& fileName, int kind, bool span, bool player,
                             std::int32_t leaveFree, bool fonts, const QString& attachTo,
                             const std::function<QString(const QString&, std::int64_t, std::int64_t)>& check,
                             const QHash<QString, QString>& readFrom, TWriteGate* jobGate) {
    const TRun run(*this);
    QString fontFolder;
    const QStringList entries = zipEntries(copy, player, kind, fonts, fontFolder);
    const auto finish = [&](bool built) {
        if (!fontFolder.isEmpty())
            ClearWorkFolder(fontFolder);
        return built;
    };

    report_.progressShown(true);
    TZipMaster zip;
    zip.OnMessage = [this](int code, const QString& text) { ZipMaster1Message(code, text); };
    zip.OnProgress = [this](TZipProgress kind, std::int64_t size, const QString& file) {
        ZipMaster1Progress(kind, size, file);
    };
    zip.OnDirUpdate = [this] { ZipMaster1DirUpdate(); };
    zip.Cancelled = [this] { return archiveCancelled(); };

    // The self-extractor is written in one pass, the stub then the archive. The split archive is
    // made from an archive built in the work folder beside the show copy, never beside the
    // target: a file of that name there is the user's.
    QString archive = fileName;
    if (kind == akZip && span)
        archive = QFileInfo(copy.FileName)
                      .dir()
                      .filePath(QStringLiteral("archive-") + QFileInfo(fileName).completeBaseName() +
                                QStringLiteral(".zip"));
    // The archive's entries are files of the show (or copies standing for them): neither the
    // target nor the work archive may be one of them.
    TWriteGate own;
    TWriteGate& gate = jobGate ? *jobGate : own;
    QStringList read = entries;
    for (const QString& entry : entries)
        read << readFrom.value(entry, entry);
    gate.Keep(read, QStringLiteral("a file of the show"));
    if (!jobGate) {
        gate.KeepProgramFiles(programFolder_);
        gate.Write(fileName);
        if (kind == akZip && span)
            gate.WriteMatching(QFileInfo(fileName).absolutePath(), SplitPartNames(fileName));
    }
    gate.Work(QFileInfo(copy.FileName).absolutePath());
    for (const QString& written : {fileName, archive})
        if (const QString refusal = gate.Refusal(written); !refusal.isEmpty()) {
            ZipMaster1Message(1, refusal);
            return finish(false);
        }
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        ZipMaster1Message(1, refusal);
        return finish(false);
    }

    if (archive != fileName && QFileInfo(archive).isFile()) {
        QFile::setPermissions(archive, QFile::permissions(archive) | QFileDevice::WriteOwner);
        QFile::remove(archive);
    }
    zip.ZipFileName = archive;
    zip.Gate = &gate;
    zip.Intermediate = archive != fileName;
    zip.AttachToPlayer = attachTo;
    zip.SelfExtractorStub = kind == akSelfExtracting ? ProgramFile(kSfxStubFile) : QString();
    zip.CheckArchive = check;
    zip.FSpecArgs = entries;
    zip.ReadFrom = readFrom;
    bool built = !cancelled_ && zip.Add();
    if (built && kind == akZip && span)
        built = zip.WriteSpan(fileName, kDisketteBytes, leaveFree);
    // The parts of a split archive take their names together.
    QString reason;
    if (built && gate.StagedCount() > 0 && !gate.CommitAll(reason)) {
        ZipMaster1Message(1, reason);
        built = false;
    }
    if (archive != fileName)
        QFile::remove(archive);
    return finish(built);
}
