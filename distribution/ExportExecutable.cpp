// The export dialog's free-standing program and screen saver: the player program beside the
// designer ("lmvlsa" or "lmvlss"), byte for byte, with the gathered show appended as a zip
// archive and the trailer that lets the player find it (platform/AttachedShow.h).

#include "distribution/ExportForm.h"

#include "base/MessageService.h"
#include "distribution/GatherThread.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/AttachedArchive.h"
#include "platform/AttachedShow.h"
#include "platform/FileOps.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"
#include "widgets/DialogService.h"
#include "widgets/ProgressPanel.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/WorkFolder.h"
#include "widgets/ScreenCursor.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

const QString kShowEntry = QStringLiteral("LMVLFSS.BLD");

// The player each kind copies.
QString playerName(int kind) {
    return kind == TExportForm::akScreenSaver ? QStringLiteral("lmvlss") : QStringLiteral("lmvlsa");
}

// The first of files whose name the generated program's player would refuse as an entry of its
// archive (a control character, a backslash); empty when there is none.
QString unplayableName(const QStringList& files) {
    for (const QString& file : files)
        if (!IsSafeEntryName(TZipMaster::EntryName(file)))
            return file;
    return QString();
}

// The path with its extension (the last one) replaced.
QString withSuffix(const QString& path, const QString& suffix) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(info.path()).filePath(base + suffix);
}

// path as a shell reads it back: as it is when it holds nothing the shell would take apart, else
// in single quotes.
QString shellQuoted(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@%=-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString TExportForm::MakeExeFileName(const QString& fileName) {
    const QString trimmed = fileName.trimmed();
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    QString name = trimmed.mid(slash + 1);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return trimmed.left(slash + 1) + name;
}

bool TExportForm::ExportExecutableFile(int kind) {
    const bool saver = kind == akScreenSaver;
    TFileDialogRequest request;
    if (saver) {
        request.FileName = withSuffix(show_.FileName, QStringLiteral(".scr"));
        request.Filter = QStringLiteral("Screen Savers (*.scr)");
        request.DefaultSuffix = QStringLiteral("scr");
        request.Title = QStringLiteral("Create a Screen Saver");
    } else {
        // A program here is named without an extension, as the programs beside it are.
        request.FileName = MakeExeFileName(withSuffix(show_.FileName, QString()));
        request.Filter = QStringLiteral("Programs (*)");
        request.Title = QStringLiteral("Create a Free-Standing Slide Show");
    }
    request.Folder = QFileInfo(request.FileName).absolutePath();
    QString name;
    for (;;) {
        QString chosen = request.FileName;
        if (!DialogService().SaveFileName(this, request, chosen))
            return false;
        repaint();
        name = saver ? chosen : MakeExeFileName(chosen);
        request.FileName = chosen;
        if (RefuseCDTarget(QFileInfo(name).absolutePath() + QLatin1Char('/')))
            continue;
        // The dialog asked about the name it was given; the program is written under another one.
        if (name != chosen && QFileInfo::exists(name) &&
            MessageDlg(QStringLiteral("Confirm"),
                       QStringLiteral("%1 already exists.\rDo you want to replace it?").arg(name),
                       mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes)
            continue;
        break;
    }
    if (!BuildExecutableShow(name, kind, cbxTrueTypeFonts->isChecked()))
        return false;
    if (!saver && cbxAutoRun->isChecked()) {
        StatusBar1->showMessage(QStringLiteral("Creating autorun.inf ..."));
        const QString program = QFileInfo(name).fileName();
        if (!WriteAutorunInf(QFileInfo(name).absolutePath(), program, program))
            ErrorBox(QStringLiteral("Error"),
                     QStringLiteral("The file autorun.inf could not be written in %1.")
                         .arg(QFileInfo(name).absolutePath()));
        StatusBar1->clearMessage();
    }
    // A screen saver is started with a switch, as a desktop starts one.
    const QString command = shellQuoted(name);
    const QString text =
        saver ? QStringLiteral("Your screen saver has been built in ") + name + QStringLiteral(".") +
                    QStringLiteral("\r") +
                    QStringLiteral("Start it as a screen saver with:\r%1 /s").arg(command) +
                    QStringLiteral("\r") + QStringLiteral("Set it up with:\r%1 /c").arg(command)
              : QStringLiteral("Your free-standing executable slide show has been built in ") + name +
                    QStringLiteral(".");
    MessageDlg(QStringLiteral("Done"), text, mtInformation, {mbOK});
    return true;
}

bool TExportForm::BuildExecutableShow(const QString& fileName, int kind, bool fonts) {
    exporting_ = true;
    const auto done = [this](bool built) {
        exporting_ = false;
        pnlProgress->hide();
        return built;
    };
    const QString output = QFileInfo(fileName).absoluteFilePath();
    const QString player = ProgramFile(playerName(kind));
    if (player.isEmpty()) {
        ErrorBox(QStringLiteral("Error!"),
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
        ErrorBox(
            QStringLiteral("Error!"),
            QStringLiteral("The file \"%1\" cannot go into a program: the program would refuse to unpack "
                           "a file whose name holds a line break, another control character or a "
                           "backslash. Rename the file and export again.")
                .arg(PrintableEntryName(file)));
        return done(false);
    }

    const TBusyCursor busy;
    const QString remembered = QDir::currentPath();
    const QString outputName = QFileInfo(output).fileName();
    const QString temp = GetTempFolder();
    const QString base = QFileInfo(output).completeBaseName();
    TWorkFolder work;
    if (temp.isEmpty() || !IsSafeName(base) || !work.Take(temp + base)) {
        ErrorBox(QStringLiteral("Error!"), QStringLiteral("Lumenvale cannot create the file ") + outputName +
                                               QStringLiteral(". The name may have an invalid ") +
                                               QStringLiteral("syntax."));
        return done(false);
    }
    const QString folder = work.Path() + QLatin1Char('/');
    gate.Work(work.Path());

    TImageList thumbnails;
    TSlideShow copy(nullptr, &thumbnails);
    copy.AssignShow(show_, true);
    ShowProgressPanel();
    QStringList pictures;
    for (int i = 0; i < copy.Slides().Count(); ++i)
        pictures << copy.Slides().Slide(i)->FileName;
    const bool render = cbxRender->isChecked();
    // The show's files are archived where they lie, under the names the gathered show gives them:
    // copying them into the work folder first would only double what is read and written.
    gathering_ = GatherShowFiles(copy, folder, render, true, fonts, pbProgress, lblProgress, false, false, {},
                                 false, false);
    gathering_->WaitFor();
    const TGatherResult gathered = gathering_->Result();
    const QHash<QString, QString> readFrom = gathering_->Uncopied();
    gathering_.reset();
    bool built = false;
    if (gathered.Status != TGatherStatus::Done) {
        if (!gathered.Error.isEmpty() && !cancelled_)
            ErrorBox(QStringLiteral("Error"), gathered.Error);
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
    return done(built);
}

bool TExportForm::CreateExecutable(TSlideShow& copy, const QString& fileName, int kind,
                                   const QHash<QString, QString>& readFrom, TWriteGate* gate) {
    // The archive goes straight behind the player: the program is written in one pass.
    const QString player = ProgramFile(playerName(kind));
    QString reason;
    if (!isReadableRegularFile(player, reason)) {
        ErrorBox(QStringLiteral("Error!"),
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
        pnlProgress->hide();
        ErrorBox(QStringLiteral("Error!"),
                 QStringLiteral("The slide show cannot be made into a program: ") + refusal);
        refused = true;
        zipErrorShown_ = true;
        return refusal.isEmpty() ? QStringLiteral("The program's player refuses its show.") : refusal;
    };
    const bool built = AssembleZip(copy, fileName, kind, false, false, 0, cbxTrueTypeFonts->isChecked(),
                                   player, check, readFrom, gate);
    if (refused)
        zipErrorShown_ = shown;
    pnlProgress->hide();
    return built;
}
