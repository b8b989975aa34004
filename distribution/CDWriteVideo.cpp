// Video discs: a Video CD or Super Video CD from one MPEG file (vcdimager makes the image,
// cdrdao writes it), a DVD-Video from an authored VIDEO_TS folder (genisoimage makes the UDF
// image, the writer writes it as one track).

#include "distribution/CDWrite.h"

#include "base/MessageService.h"
#include "discvideo/BurnSteps.h"
#include "discvideo/ExternalTool.h"
#include "platform/App_Common.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"
#include "widgets/ScreenCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

TBurnFailure toolFailure(const TExternalTool& tool) {
    return TBurnFailure{TBurnCode::NotPerformed, 0, tool.ErrorText()};
}

// A work folder in the user's private temporary folder, removed with everything in it when the
// burn ends; what a killed burn leaves is cleared away by the next job that takes a work folder.
std::unique_ptr<TWorkFolder> makeWorkFolder(TBurnFailure& failure) {
    const QString temp = GetTempFolder();
    if (temp.isEmpty()) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0,
                               QStringLiteral("There is no private folder for temporary work")};
        return nullptr;
    }
    auto work = std::make_unique<TWorkFolder>();
    if (!work->TakeNew(temp + QStringLiteral("videodisc"))) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0,
                               QStringLiteral("A work folder could not be made in %1").arg(temp)};
        return nullptr;
    }
    return work;
}

bool isFileDrive(const QString& address) {
    return address.startsWith(QLatin1String("stdio:"));
}

// The first name in names equal to wanted without regard to case; empty when none is.
QString findNoCase(const QStringList& names, const QString& wanted) {
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return QString();
}

QStringList sortedNoCase(const QStringList& names, const QRegularExpression& pattern) {
    QStringList matching = names.filter(pattern);
    std::sort(matching.begin(), matching.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return matching;
}

// Takes from the head of list the names of the title set prefix ("VTS_01"). Names of sets that
// sort before it have no IFO of their own and are dropped; without that, one stray name at the
// head would keep every later set's files off the disc.
QStringList takeTitleSet(QStringList& list, const QString& prefix) {
    QStringList taken;
    while (!list.isEmpty() && list.first().left(6).compare(prefix, Qt::CaseInsensitive) < 0)
        list.removeFirst();
    while (!list.isEmpty() && list.first().left(6).compare(prefix, Qt::CaseInsensitive) == 0)
        taken.append(list.takeFirst());
    return taken;
}

// Copies source into a file of gate for target, telling the percentage done, and stages it
// there; progress returns false to stop the copy. A failure names the file and gives the
// system's reason.
bool copyInto(const QString& source, TWriteGate& gate, const QString& target,
              const std::function<bool(qint64, qint64)>& progress, TBurnFailure& failure) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0,
                               QStringLiteral("%1: %2").arg(source, in.errorString())};
        return false;
    }
    QString reason;
    std::unique_ptr<TGateFile> out = gate.Open(target, reason);
    if (!out) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0, QStringLiteral("%1: %2").arg(target, reason)};
        return false;
    }
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (!out->WriteAll(block.constData(), block.size(), reason)) {
            failure =
                TBurnFailure{TBurnCode::SystemCallFailed, 0, QStringLiteral("%1: %2").arg(target, reason)};
            return false;
        }
        done += block.size();
        if (!progress(total, done)) {
            failure = TBurnFailure{TBurnCode::NotPerformed, 0, QStringLiteral("The write was cancelled")};
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0,
                               QStringLiteral("%1: %2").arg(source, in.errorString())};
        return false;
    }
    if (!gate.Stage(std::move(out), reason)) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0, QStringLiteral("%1: %2").arg(target, reason)};
        return false;
    }
    return true;
}

} // namespace

// ---- Video CD and Super Video CD ----

TCDWrite::TVideoCdImage TCDWrite::VideoCdImageFiles(const QString& drivePath) {
    const QFileInfo info(drivePath);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    return {base + QStringLiteral(".bin"), base + QStringLiteral(".cue")};
}

bool TCDWrite::BurnVideoCD(const QString& mpegPath, const QString& volumeLabel, int burnMode, bool testWrite,
                           int super) {
    // cdrdao writes a whole disc at once, so the burn mode has nothing to choose.
    (void)burnMode;
    QList<TKeptFiles> kept = Kept;
    kept.append({{mpegPath}, QStringLiteral("a video of the disc or its thumbnail")});
    if (const QString refusal = ImageTargetRefusal(driveAddress_, QString(), kept, true);
        !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    const TBusyCursor busy;
    beginBurn();
    // The file is looked at before the writer is touched.
    {
        QFile mpeg(mpegPath);
        if (!QFileInfo(mpegPath).isFile() || !mpeg.open(QIODevice::ReadOnly)) {
            ErrorBox(QStringLiteral("Error"), QStringLiteral("Unable to open file"));
            return false;
        }
        if (mpeg.size() <= 0) {
            ErrorBox(QStringLiteral("Error"), QStringLiteral("Unable to get file size"));
            return false;
        }
    }
    std::unique_ptr<TWorkFolder> work;
    const TBurnSteps steps;
    return steps.Run([&] {
        TBurnFailure failure;
        if (!chosen_)
            failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No drive has been chosen")};
        ShowBurnStatus(QStringLiteral("Testing unit ready...."));
        steps.Require(chosen_ && burner_->TestUnitReady(failure), "Unable to test unit ready", failure);
        ShowBurnStatus(QStringLiteral("Testing for buffer underrun protection...."));
        if (burner_->UnderrunProtection())
            ShowBurnStatus(QStringLiteral("Setting Buffer Underrun Protection)... "));
        ShowBurnStatus(QStringLiteral("Setting CD/DVD speeds...."));
        burner_->SetMaximumSpeeds();
        ShowBurnStatus(QStringLiteral("Getting CD/DVD speeds...."));
        int currentSpeed = 0;
        int maximumSpeed = 0;
        burner_->Speeds(currentSpeed, maximumSpeed);
        ShowBurnStatus(QStringLiteral("Reading track information...."));
        TDiscInformation disc;
        steps.Require(burner_->ReadDisc(disc, failure), "Unable to read track information", failure);
        ShowBurnStatus(QStringLiteral("Getting disc information...."));
        if (!testWrite)
            ShowBurnStatus(QStringLiteral("Sending optimum power calibration...."));
        lastWritePercent_ = 0;
        ShowBurnStatus(testWrite ? QStringLiteral("Writing disc in test mode...")
                                 : QStringLiteral("Writing disc..."));

        work = makeWorkFolder(failure);
        steps.Require(work != nullptr, "Unable to write the video CD", failure);
        // On a file drive the image takes the names it will have there, so that its cue sheet
        // names the track file as it will stand beside it.
        const QString address = writer_.Address;
        const TVideoCdImage names = isFileDrive(address) ? VideoCdImageFiles(address.mid(6))
                                                         : TVideoCdImage{QStringLiteral("videocd.bin"),
                                                                         QStringLiteral("videocd.cue")};
        const QString binName = QFileInfo(names.Track).fileName();
        const QString cueName = QFileInfo(names.Cue).fileName();
        TExternalTool vcdimager(QStringLiteral("vcdimager"));
        vcdimager.AcceptUserInput = false; // input waits, as during the library's writes
        vcdimager.WorkingDirectory = work->Path();
        vcdimager.Arguments = {
            QStringLiteral("--type=") + (super == 1 ? QStringLiteral("svcd") : QStringLiteral("vcd2")),
            QStringLiteral("--cue-file=") + cueName, QStringLiteral("--bin-file=") + binName,
            QStringLiteral("--iso-application-id=") + QString::fromUtf8(kApplicationId)};
        if (!volumeLabel.trimmed().isEmpty())
            vcdimager.Arguments.append(QStringLiteral("--iso-volume-label=") +
                                       volumeLabel.trimmed().toUpper());
        vcdimager.Arguments.append(QFileInfo(mpegPath).absoluteFilePath());
        if (!vcdimager.Run())
            failure = toolFailure(vcdimager);
        steps.Require(vcdimager.ErrorText().isEmpty(), "Unable to write the video CD", failure);
        const QString folder = work->Path() + QLatin1Char('/');
        steps.Require(writeVideoCdImage(folder + cueName, folder + binName, testWrite, failure),
                      "Unable to write the video CD", failure);
        if (!testWrite) {
            ShowBurnStatus(QStringLiteral("Closing the session...."));
            if (!burner_->CloseSession(failure))
                ErrorBox(QStringLiteral("Error"),
                         FailureText(QStringLiteral("Unable to close session"), failure) +
                             QStringLiteral("\rDisc may still be useable."));
        }
        ShowBurnStatus(QStringLiteral("Disc will eject shortly... "));
        EjectDisc();
    });
}

// A file drive takes the image itself, the track file and the cue sheet beside each other, both
// or neither; a real drive is let go by the library for cdrdao, which writes the cue sheet's
// image, and taken again afterwards for the eject.
bool TCDWrite::writeVideoCdImage(const QString& cueFile, const QString& binFile, bool testWrite,
                                 TBurnFailure& failure) {
    const QString address = writer_.Address;
    BurnProgressCallback(14, 1, 1);
    if (isFileDrive(address)) {
        if (testWrite)
            return true;
        const TVideoCdImage image = VideoCdImageFiles(address.mid(6));
        const auto progress = [this](qint64 total, qint64 done) {
            BurnProgressCallback(12, total, done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !cancelRequested_;
        };
        const auto quiet = [](qint64, qint64) { return true; };
        // The two take their names together: a track without its cue sheet is no disc anyone
        // can read.
        TWriteGate gate;
        gate.Keep(Kept);
        gate.Write(image.Track);
        gate.Write(image.Cue);
        if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
            failure = TBurnFailure{TBurnCode::SystemCallFailed, 0, refusal};
            return false;
        }
        if (!copyInto(binFile, gate, image.Track, progress, failure) ||
            !copyInto(cueFile, gate, image.Cue, quiet, failure))
            return false;
        QString reason;
        if (!gate.CommitAll(reason)) {
            failure = TBurnFailure{TBurnCode::SystemCallFailed, 0, reason};
            return false;
        }
        ShowBurnStatus(QStringLiteral("Wrote the track %1 and its cue sheet %2").arg(image.Track, image.Cue));
        return true;
    }
    burner_->Release(false);
    TExternalTool cdrdao(QStringLiteral("cdrdao"));
    cdrdao.AcceptUserInput = false; // input waits, as during the library's writes
    cdrdao.Arguments = {QStringLiteral("write"), QStringLiteral("--device"), address, QStringLiteral("-n")};
    if (testWrite)
        cdrdao.Arguments.append(QStringLiteral("--simulate"));
    cdrdao.Arguments.append(cueFile);
    static const QRegularExpression wrote(QStringLiteral("Wrote (\\d+) of (\\d+) MB"));
    cdrdao.OnLine = [this](const QString& line) {
        const QRegularExpressionMatch match = wrote.match(line);
        if (match.hasMatch())
            BurnProgressCallback(12, match.captured(2).toLongLong(), match.captured(1).toLongLong());
    };
    const bool written = cdrdao.Run();
    if (!written)
        failure = toolFailure(cdrdao);
    TBurnFailure regrab;
    burner_->Grab(address, regrab);
    return written;
}

// ---- DVD-Video ----

QStringList TCDWrite::DvdVideoFiles(const QString& videoTsFolder, QString* missing) {
    if (missing)
        missing->clear();
    // Names beginning with "." are the folder's own bookkeeping, never part of the disc.
    const QStringList names = QDir(videoTsFolder).entryList(QDir::Files | QDir::System, QDir::Name);
    QStringList files;
    for (const char* wanted : {"video_ts.ifo", "video_ts.vob", "video_ts.bup"}) {
        const QString found = findNoCase(names, QLatin1String(wanted));
        if (found.isEmpty()) {
            if (missing && missing->isEmpty())
                *missing = QLatin1String(wanted);
            continue;
        }
        files.append(found);
    }
    const auto pattern = [](const char* extension) {
        return QRegularExpression(QStringLiteral("^vts_.*\\.%1$").arg(QLatin1String(extension)),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    QStringList ifos = sortedNoCase(names, pattern("ifo"));
    QStringList vobs = sortedNoCase(names, pattern("vob"));
    QStringList bups = sortedNoCase(names, pattern("bup"));
    while (!ifos.isEmpty()) {
        const QString ifo = ifos.takeFirst();
        const QString prefix = ifo.left(6);
        files.append(ifo);
        files += takeTitleSet(vobs, prefix);
        files += takeTitleSet(bups, prefix);
    }
    return files;
}

bool TCDWrite::BurnDVDVideo(const QString& videoTsFolder, const QString& volumeLabel, bool testWrite) {
    const QString folder =
        videoTsFolder.endsWith(QLatin1Char('/')) ? videoTsFolder : videoTsFolder + QLatin1Char('/');
    if (const QString refusal = ImageTargetRefusal(folder); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    const TBusyCursor busy;
    beginBurn();
    bool writeStarted = false;
    std::unique_ptr<TWorkFolder> work;
    // The DVD steps tell the failure's number rather than its text; the text stays in the status
    // label and the box only says "Error".
    const TBurnSteps steps(TBurnCodeStyle::Number, [this](const QString& text) { ShowBurnStatus(text); });
    const bool burned = steps.Run([&] {
        TBurnFailure failure;
        ShowBurnStatus(QStringLiteral("Formatting directories..."));
        ShowBurnStatus(QStringLiteral("Formatting files..."));
        QString missing;
        const QStringList files = DvdVideoFiles(folder, &missing);
        if (!missing.isEmpty()) {
            static const QStringList order{"video_ts.ifo", "video_ts.vob", "video_ts.bup"};
            steps.Fail(QStringLiteral("EXITing with failure, StarBurn_UDF_FormatTreeItemAsFile( (nil), %1, "
                                      "\"%2\", \"%3\", (nil) ) failed, status %4 ( 0x%5 )")
                           .arg(4 + order.indexOf(missing))
                           .arg(missing, folder + missing)
                           .arg(ENOENT)
                           .arg(ENOENT, 0, 16));
        }
        work = makeWorkFolder(failure);
        steps.Require(work != nullptr, "StarBurn_UDF_CreateEx() failed", failure);
        steps.Require(stageDvdVideo(folder, files, work->Path(), volumeLabel, failure),
                      "StarBurn_UDF_CreateEx() failed", failure);
        const QString image = work->Path() + QStringLiteral("/dvd.iso");

        ShowBurnStatus(QStringLiteral("%1 MBs of cache will be used during burn process").arg(160));
        ShowBurnStatus(QStringLiteral("Getting BUP (Buffer Underrun Protection) support... "));
        if (!chosen_)
            failure = TBurnFailure{TBurnCode::InvalidState, 0, QStringLiteral("No drive has been chosen")};
        steps.Require(chosen_, "StarBurn_CdvdBurnerGrabber_GetBUP() failed", failure);
        const bool underrun = burner_->UnderrunProtection();
        ShowBurnStatus(QStringLiteral("Ok!"));
        ShowBurnStatus(QStringLiteral("BUP (Buffer Underrun Protection) Enabled: %1, Supported: %2")
                           .arg(yesNo(underrun), yesNo(underrun)));
        if (underrun) {
            ShowBurnStatus(QStringLiteral("Enabling BUP (Buffer Underrun Protection)... "));
            ShowBurnStatus(QStringLiteral("OK!"));
        }
        ShowBurnStatus(QStringLiteral("Setting maximum supported CD/DVD speeds... "));
        burner_->SetMaximumSpeeds();
        ShowBurnStatus(QStringLiteral("Ok!"));
        ShowBurnStatus(QStringLiteral("Getting current CD/DVD speeds... "));
        int currentSpeed = 0;
        int maximumSpeed = 0;
        burner_->Speeds(currentSpeed, maximumSpeed);
        ShowBurnStatus(QStringLiteral("Ok!"));
        ShowBurnStatus(QStringLiteral("Current read speed %1 KBps (%2 maximum)").arg(0).arg(0));
        ShowBurnStatus(
            QStringLiteral("Current write speed %1 KBps (%2 maximum)").arg(currentSpeed).arg(maximumSpeed));
        ShowBurnStatus(QStringLiteral("Getting track information... "));
        TDiscInformation disc;
        steps.Require(burner_->ReadDisc(disc, failure),
                      "StarBurn_CdvdBurnerGrabber_GetTrackInformation() failed", failure);
        ShowBurnStatus(QStringLiteral("Ok!"));
        ShowBurnStatus(trackText(disc));
        ShowBurnStatus(QStringLiteral("Getting disc information... "));
        ShowBurnStatus(QStringLiteral("Ok!"));
        ShowBurnStatus(discText(disc));
        ShowBurnStatus(QStringLiteral("Burning %1 UCHARs of DVD-Video image").arg(QFileInfo(image).size()));
        if (testWrite) {
            ShowBurnStatus(
                QStringLiteral("Skipping send OPC (Optimum Power Calibration) in test mode... OK!"));
            ShowBurnStatus(QStringLiteral("Writing the stuff (simulating) to the CD/DVD disc >>>"));
        } else {
            ShowBurnStatus(QStringLiteral("Sending OPC (Optimum Power Calibration)... "));
            ShowBurnStatus(QStringLiteral("OK!"));
            ShowBurnStatus(QStringLiteral("Writing the stuff to the CD/DVD disc >>>"));
        }
        lastWritePercent_ = 0;
        const char* const writeFailed = "StarBurn_CdvdBurnerGrabber_TrackAtOnceFromTree() failed";
        writeStarted = true;
        steps.Require(burner_->StartWriteImage(image, testWrite, failure), writeFailed, failure);
        steps.Require(waitForWrite(failure), writeFailed, failure);
        if (testWrite) {
            ShowBurnStatus(QStringLiteral("Skipping close session b/s of the user request or test mode... "));
        } else {
            ShowBurnStatus(QStringLiteral("Closing session... "));
            if (!burner_->CloseSession(failure))
                ShowBurnStatus(
                    BurnFailureText(QStringLiteral("StarBurn_CdvdBurnerGrabber_CloseSession() failed"),
                                    failure, TBurnCodeStyle::Number));
        }
        ShowBurnStatus(QStringLiteral("Ok!"));
        ShowBurnStatus(QStringLiteral("Ejecting the disc... "));
        EjectDisc();
    });
    if (writeStarted)
        burner_->DestroyTree();
    return burned;
}

// The disc's tree in the work folder (VIDEO_TS with links to the files in their standard upper
// case names, an empty AUDIO_TS), and genisoimage's DVD-Video image of it, which lays the files
// out in the order players expect.
bool TCDWrite::stageDvdVideo(const QString& folder, const QStringList& files, const QString& work,
                             const QString& volumeLabel, TBurnFailure& failure) {
    const QString tree = work + QStringLiteral("/disc");
    const QString videoTs = tree + QStringLiteral("/VIDEO_TS");
    if (!QDir().mkpath(videoTs) || !QDir().mkpath(tree + QStringLiteral("/AUDIO_TS"))) {
        failure = TBurnFailure{TBurnCode::SystemCallFailed, 0,
                               QStringLiteral("The disc's folders could not be made in %1").arg(work)};
        return false;
    }
    for (const QString& name : files) {
        const QString source = QFileInfo(folder + name).absoluteFilePath();
        if (!QFile::link(source, videoTs + QLatin1Char('/') + name.toUpper())) {
            failure = TBurnFailure{TBurnCode::SystemCallFailed, 0,
                                   QStringLiteral("%1 could not be linked into %2").arg(source, videoTs)};
            return false;
        }
    }
    TExternalTool genisoimage(QStringLiteral("genisoimage"));
    genisoimage.AcceptUserInput = false; // input waits, as during the library's writes
    genisoimage.Arguments = {QStringLiteral("-dvd-video"),
                             QStringLiteral("-follow-links"),
                             QStringLiteral("-quiet"),
                             QStringLiteral("-V"),
                             volumeLabel.left(32),
                             QStringLiteral("-publisher"),
                             QString::fromUtf8(kPublisherId),
                             QStringLiteral("-A"),
                             QString::fromUtf8(kApplicationId),
                             QStringLiteral("-o"),
                             work + QStringLiteral("/dvd.iso"),
                             tree};
    if (!genisoimage.Run()) {
        failure = toolFailure(genisoimage);
        return false;
    }
    return true;
}
