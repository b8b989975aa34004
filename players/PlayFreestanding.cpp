/*
 * Runs the attached show end to end. PlayAttachedShow is the only entry point, and a second call
 * returns Stopped. ExtractAndPlay checks that the program file opens, reads the trailer and takes
 * a work folder. It then opens the archive and unpacks the fonts and sounds (not in preview mode)
 * and then the show file. playShow loads the show and plays it, with a TPlayerArchive handing out
 * the slides' files on demand. cancelled_ is read by the archive's Cancelled callback and between
 * steps, and extracting_ lets only the up-front extractions move the bar.
 */
#include "players/PlayFreestanding.h"

#include "base/MessageService.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/AttachedArchive.h"
#include "platform/AttachedShow.h"
#include "players/PlayerArchive.h"
#include "players/ShowFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used both when the program carries no trailer and when its archive holds no show entry.
const QString kNoShow = QStringLiteral("There's no slide show attached to this program!");

// The sound files and fonts come out before the show starts; pictures come slide by slide. (The
// players have their libraries built in: no library is ever taken from the archive.)
const QStringList kBeforeShow{QStringLiteral("*.ttf"), QStringLiteral("*.mp3"), QStringLiteral("*.wav")};

// The first entry whose name holds ".bld", letter case ignored.
QString showEntry(const QStringList& names) {
    // The match is a substring test, so a name such as "a.bld.bak" also qualifies. The first one
    // in archive order wins.
    for (const QString& name : names)
        if (name.toLower().contains(QLatin1String(".bld")))
            return name;
    // Empty makes ExtractAndPlay end with NoShow.
    return QString();
}

} // namespace

TPlayFreeStandingForm::TPlayFreeStandingForm(const QString& programFile, QWidget* parent)
    : QWidget(parent), programFile_(programFile) {
    // CustomizeWindowHint turns off the default decorations, so only a title and a minimize button
    // are shown and there is no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(414, 135);
    setWindowTitle(QFileInfo(programFile).completeBaseName());
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFixedWidth(353);
    ProgressBar1 = new QProgressBar(this);
    // This range lasts only until TotalSizeToProcess switches the bar to 0..1001.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(ProgressBar1);
}

TPlayFreeStandingForm::~TPlayFreeStandingForm() {
    removeWorkFolder();
}

int TPlayFreeStandingForm::ProgressPosition() const {
    return ProgressBar1->value();
}

int TPlayFreeStandingForm::ProgressMaximum() const {
    return ProgressBar1->maximum();
}

QString TPlayFreeStandingForm::WorkFolderFor(const QString& programFile, bool screenSaverMode,
                                             bool previewMode) {
    // completeBaseName drops only the last suffix: "Trip.v2.exe" gives "Trip.v2".
    QString name = QFileInfo(programFile).completeBaseName();
    if (screenSaverMode)
        name += previewMode ? QStringLiteral("~p") : QStringLiteral("~s");
    const QString temp = GetTempFolder();
    if (temp.isEmpty() || !IsSafeName(name))
        return QString();
    // Joined without a separator, so this relies on GetTempFolder ending in one. Example: "Trip_2"
    // in saver mode, not preview, gives temp + "Trip_2~s".
    return temp + name;
}

void TPlayFreeStandingForm::repaintNow() {
    // In screen-saver mode the window is never shown, so there is nothing to paint.
    if (ScreenSaverMode || !isVisible())
        return;
    Label1->repaint();
    ProgressBar1->repaint();
}

TAttachedRunResult TPlayFreeStandingForm::PlayAttachedShow() {
    if (used_)
        return TAttachedRunResult::Stopped;
    used_ = true;
    if (!ScreenSaverMode) {
        Label1->setText(QStringLiteral("Initializing..."));
        show();
        // Lets the label paint before extraction blocks the GUI thread, without handling clicks or
        // keys.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QString folder = QDir::currentPath();
    const TAttachedRunResult result = ExtractAndPlay();
    removeWorkFolder();
    // The folder the program started in comes back, whatever the show changed.
    QDir::setCurrent(folder);
    return result;
}

// Takes the work folder for this run: the program's own, or one of its own when another run of
// the program holds that. A folder left by a run that was killed is emptied first.
bool TPlayFreeStandingForm::makeWorkFolder() {
    const QString base = WorkFolderFor(programFile_, ScreenSaverMode, PreviewMode);
    // An empty base fails here without touching the disk.
    return !base.isEmpty() && workFolder_.Take(base);
}

// Removes the work folder and everything in it (links are removed, never followed).
void TPlayFreeStandingForm::removeWorkFolder() {
    workFolder_.Remove();
}

TAttachedRunResult TPlayFreeStandingForm::AbortAttachedShow(const QString& text, TAttachedRunResult result) {
    // A saver run fails silently, with only the result telling why.
    if (!ScreenSaverMode)
        MessageDlg(QStringLiteral("Whoops!"), text, mtError, {mbOK});
    return result;
}

TAttachedRunResult TPlayFreeStandingForm::ExtractAndPlay() {
    QFile program(programFile_);
    // This box is shown even in screen-saver mode.
    if (!program.open(QIODevice::ReadOnly)) {
        MessageDlg(QStringLiteral("Error"), QStringLiteral("Unable to open the program file for input."),
                   mtError, {mbOK});
        return TAttachedRunResult::NoProgram;
    }
    program.close();
    // The trailer is checked before anything is written.
    const std::optional<TAttachedShowLayout> layout = ReadAttachedShow(programFile_);
    if (!layout)
        return AbortAttachedShow(kNoShow, TAttachedRunResult::NoShow);
    if (!makeWorkFolder())
        return AbortAttachedShow(
            QStringLiteral("No folder for the slide show's files can be made in the temporary folder."),
            TAttachedRunResult::NoShow);

    QString error;
    std::unique_ptr<TAttachedArchive> archive =
        TAttachedArchive::Open(programFile_, layout->ArchiveOffset, layout->ArchiveSize, error);
    if (!archive)
        return AbortAttachedShow(error, TAttachedRunResult::NoShow);
    const QString showName = showEntry(archive->Names());
    if (showName.isEmpty())
        return AbortAttachedShow(kNoShow, TAttachedRunResult::NoShow);
    // Both callbacks capture this. The archive is local to this method, so they never outlive the
    // form, and Cancel makes a running extraction fail.
    archive->Cancelled = [this] { return cancelled_; };
    archive->OnProgress = [this](TUnzipProgress kind, std::int64_t size, const QString& name) {
        ZipMaster1Progress(kind, size, name);
    };

    // In preview mode the before-show step is skipped, and the default value must carry Code 0 for
    // the show file to be extracted below.
    TUnzipResult extracted;
    extracting_ = true;
    if (!PreviewMode) {
        extracted = archive->Extract(kBeforeShow, workFolder_.Path());
        // Lists everything then in the folder, sorted by name, as the record of what came out
        // before the show.
        for (const QString& name : QDir(workFolder_.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            extractedBeforeShow_ << name;
    }
    if (extracted.Code == 0)
        extracted = archive->Extract({showName}, workFolder_.Path());
    extracting_ = false;
    Label1->clear();
    // The bar is shown full before the window is minimized for the show.
    ProgressBar1->setValue(ProgressBar1->maximum());
    repaintNow();
    if (!ScreenSaverMode)
        showMinimized();
    // A cancellation during extraction skips playing. PlayAttachedShow still removes the folder.
    if (cancelled_)
        return TAttachedRunResult::Stopped;

    TAttachedRunResult result = TAttachedRunResult::Played;
    if (extracted.Code == 0) {
        result = playShow(*archive, showName);
    } else {
        result = TAttachedRunResult::ExtractError;
        if (!ScreenSaverMode)
            MessageDlg(
                QStringLiteral("Sorry"),
                QStringLiteral("The following error occurred while attempting to extract your slide show "
                               "files:\r") +
                    extracted.Message + QStringLiteral(" error code = %1").arg(extracted.Code),
                mtError, {mbOK});
    }

    // The bar is reset for the cleanup phase shown when the window returns to normal.
    ProgressBar1->setRange(0, static_cast<int>(archive->Names().size()) + 2);
    ProgressBar1->setValue(0);
    Label1->setText(QStringLiteral("Cleaning up..."));
    if (!ScreenSaverMode)
        showNormal();
    repaintNow();
    return result;
}

TAttachedRunResult TPlayFreeStandingForm::playShow(TAttachedArchive& archive, const QString& showName) {
    TShowFonts fonts;
    // Installed from the work folder before the show loads, and removed again after playing.
    InstallShowFonts(workFolder_.Path(), fonts);
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    // The show file is opened under the entry's own name.
    if (cancelled_)
        return TAttachedRunResult::Stopped;
    // The show opens under its entry name inside the work folder, so its paths point there.
    if (!show.LoadFromFile(QDir(workFolder_.Path()).filePath(showName)))
        return TAttachedRunResult::ShowNotLoaded;
    if (cancelled_)
        return TAttachedRunResult::Stopped;
    if (PreviewMode) {
        // When no PlayPreview is set, nothing is drawn, yet the result is still Played.
        if (PlayPreview)
            PlayPreview(show);
    } else {
        // Lets the player pull each slide's files out of the archive; both objects are locals, so
        // the archive outlives it.
        TPlayerArchive playerArchive(archive, workFolder_.Path());
        show.Play(0, false, false, ScreenSaverMode, 0, &playerArchive, &Services);
    }
    RemoveShowFonts(fonts);
    return TAttachedRunResult::Played;
}

void TPlayFreeStandingForm::ZipMaster1Progress(TUnzipProgress kind, std::int64_t size,
                                               const QString& fileName) {
    // During the show the player's threads extract slide by slide: only the extractions before
    // it move the bar (and only the GUI thread touches it).
    if (!extracting_ || QThread::currentThread() != thread())
        return;
    switch (kind) {
    case TUnzipProgress::NewFile:
        Label1->setText(QStringLiteral("Extracting ") + fileName);
        break;
    case TUnzipProgress::ProgressUpdate:
        DoneBytes += size;
        if (TotalBytes != 0) {
            // Example: 500,000 of 2,000,000 bytes gives 250, so the bar shows 251 of 1001. The +1
            // keeps it off zero, and the clamp at 1000 caps it at 1001.
            const double share = static_cast<double>(DoneBytes) * 1000.0 / static_cast<double>(TotalBytes);
            ProgressBar1->setValue(static_cast<int>(std::nearbyint(std::min(share, 1000.0))) + 1);
        }
        break;
    case TUnzipProgress::TotalSizeToProcess:
        // Each Extract call announces its own total, so the bar starts over for the show file
        // after the fonts and sounds.
        TotalBytes = size;
        DoneBytes = 0;
        ProgressBar1->setRange(0, 1001);
        ProgressBar1->setValue(1);
        break;
    }
    repaintNow();
    // A termination signal reaches the program between blocks; no user input is handled here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
