// The free-standing program and screen-saver exports: the player program beside the designer
// ("lmvlsa" or "lmvlss"), byte for byte, with the gathered show appended as a zip archive and
// the trailer that lets the player find it (platform/AttachedShow.h).

#include "distribution/ExportJob.h"

#include "archive/ZipMaster.h"
#include "distribution/GatherThread.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/AttachedArchive.h"
#include "platform/AttachedShow.h"
#include "platform/RegularFile.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kShowEntry = QStringLiteral("LMVLFSS.BLD");

// The player each kind copies.
QString playerName(int kind) {
    return kind == TExportJob::akScreenSaver ? QStringLiteral("lmvlss") : QStringLiteral("lmvlsa");
}

// The first of files whose name the generated program's player would refuse as an entry of its
// archive (a control character, a backslash); empty when there is none.
QString unplayableName(const QStringList& files) {
    for (const QString& file : files)
        if (!IsSafeEntryName(TZipMaster::EntryName(file)))
            return file;
    return QString();
}

} // namespace

QString TExportJob::MakeExeFileName(const QString& fileName) {
    const QString trimmed = fileName.trimmed();
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    QString name = trimmed.mid(slash + 1);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return trimmed.left(slash + 1) + name;
}

bool TExportJob::WriteProgramAutorun() {
    const TRun run(*this);
    const QString name = options_.Target;
    report_.status(QStringLiteral("Creating autorun.inf ..."));
    const QString program = QFileInfo(name).fileName();
    const bool written = WriteAutorunInf(QFileInfo(name).absolutePath(), program, program);
    if (!written)
        report_.error(QStringLiteral("Error"),
                      QStringLiteral("The file autorun.inf could not be written in %1.")
                          .arg(QFileInfo(name).absolutePath()));
    report_.status(QString());
    return written;
}

bool TExportJob::BuildExecutableShow() {
    const TRun run(*this);
    const int kind = options_.Kind == TExportKind::ScreenSaver ? akScreenSaver : akExecutable;
    const auto done = [this](bool built) {
        report_.progressShown(false);
        return built;
    };
    const QString output = QFileInfo(options_.Target).absoluteFilePath();
    const QString player = ProgramFile(playerName(kind));
    if (player.isEmpty()) {
        report_.error(QStringLiteral("Error!"),
                      QStringLiteral("The slide show player (%1) is not installed in %2.")
                          .arg(playerName(kind), programFolder_));
        return done(false);
    }
    // The program is never written over the player it copies, nor over a file of the show or of
    // the program, nor anything but a regular file.
    TWriteGate gate;
    gate.Keep({player, QCoreApplication::applicationFilePath()},
              QStringLiteral("the player the program is made from"));
    declareInputs(gate);
    gate.Write(output);
    if (!gateAllows(gate, false) || !targetFolderUsable(QFileInfo(output).absolutePath(), false) ||
        !mediaPresent(show_))
        return done(false);
    // Checked before anything is gathered: the program would carry the file and refuse to play.
    QString noFontFolder;
    if (const QString file = unplayableName(zipEntries(show_, false, kind, false, noFontFolder).mid(1));
        !file.isEmpty()) {
        report_.error(
            QStringLiteral("Error!"),
            QStringLiteral("The file \"%1\" cannot go into a program: the program would refuse to unpack "
                           "a file whose name holds a line break, another control character or a "
                           "backslash. Rename the file and export again.")
                .arg(PrintableEntryName(file)));
        return done(false);
    }

    report_.busy(true);
    const QString remembered = QDir::currentPath();
    const QString outputName = QFileInfo(output).fileName();
    const QString temp = GetTempFolder();
    const QString base = QFileInfo(output).completeBaseName();
    TWorkFolder work;
    if (temp.isEmpty() || !IsSafeName(base) || !work.Take(temp + base)) {
        report_.error(QStringLiteral("Error!"),
                      QStringLiteral("Lumenvale cannot create the file ") + outputName +
                          QStringLiteral(". The name may have an invalid ") + QStringLiteral("syntax."));
        report_.busy(false);
        return done(false);
    }
    const QString folder = work.Path() + QLatin1Char('/');
    gate.Work(work.Path());

    TImageList thumbnails;
    TSlideShow copy(nullptr, &thumbnails);
    copy.AssignShow(show_, true);
    report_.progressShown(true);
    QStringList pictures;
    for (int i = 0; i < copy.Slides().Count(); ++i)
        pictures << copy.Slides().Slide(i)->FileName;
    const bool render = options_.Render;
    // The show's files are archived where they lie, under the names the gathered show gives them:
    // copying them into the work folder first would only double what is read and written.
    gathering_ = gather(copy, folder, render, true, false, nullptr);
    gathering_->WaitFor();
    const TGatherResult gathered = gathering_->Result();
    const QHash<QString, QString> readFrom = gathering_->Uncopied();
    gathering_.reset();
    bool built = false;
    if (gathered.Status != TGatherStatus::Done) {
        if (!gathered.Error.isEmpty() && !cancelled_)
            report_.error(QStringLiteral("Error"), gathered.Error);
    } else if (!cancelled_ && (!render || allPicturesRendered(pictures, copy))) {
        // The portable save names the file ".bld"; the archive's first entry is "LMVLFSS.BLD".
        copy.FileName = folder + kShowEntry;
        if (copy.SaveToFile(true, false)) {
            const QString saved = copy.FileName;
            copy.FileName = folder + kShowEntry;
            if (saved == copy.FileName || QFile::rename(saved, copy.FileName))
                built = CreateExecutable(copy, output, kind, readFrom, &gate);
        }
    }
    QDir::setCurrent(remembered);
    report_.busy(false);
    return done(built);
}

bool TExportJob::CreateExecutable(TSlideShow& copy, const QString& fileName, int kind,
                                  const QHash<QString, QString>& readFrom, TWriteGate* gate) {
    const TRun run(*this);
    // The archive goes straight behind the player: the program is written in one pass.
    const QString player = ProgramFile(playerName(kind));
    QString reason;
    if (!isReadableRegularFile(player, reason)) {
        report_.error(QStringLiteral("Error!"),
                      QStringLiteral("Unable to create the output file for this reason: ") +
                          QStringLiteral("%1 cannot be read: %2").arg(player, reason) + QStringLiteral("\r") +
                          QStringLiteral("The file may be in use."));
        return false;
    }
    // The archive is read as the program will read it before the program takes its name, so that
    // the export never builds a program whose player refuses its show (an entry too large, a font
    // file of a name it refuses). The refusal is told here; the archive's own box stays silent.
    bool refused = false;
    const bool shown = zipErrorShown_;
    const auto check = [&](const QString& file, std::int64_t offset, std::int64_t size) {
        QString refusal;
        if (TAttachedArchive::Open(file, offset, size, refusal))
            return QString();
        report_.progressShown(false);
        report_.error(QStringLiteral("Error!"),
                      QStringLiteral("The slide show cannot be made into a program: ") + refusal);
        refused = true;
        zipErrorShown_ = true;
        return refusal.isEmpty() ? QStringLiteral("The program's player refuses its show.") : refusal;
    };
    const bool built =
        AssembleZip(copy, fileName, kind, false, false, 0, options_.Fonts, player, check, readFrom, gate);
    if (refused)
        zipErrorShown_ = shown;
    report_.progressShown(false);
    return built;
}
