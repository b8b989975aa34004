// Making a show's web page: the checks, the pictures, the applet's files, the sound and the page.

#include "distribution/WebPageJob.h"

#include "base/FilePaths.h"
#include "distribution/JobMessages.h"
#include "distribution/SlideJpegRenderer.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/JpegCodec.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

// How long the run waits for the next picture before it serves the events again.
constexpr std::chrono::milliseconds kPictureWait{20};

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The files a slide shows, as the style sheet shows it: its picture and its texture.
QStringList shownFiles(const TSlide& slide, const TStyleSheet& sheet) {
    TSlide shown;
    shown.ApplyStyleSheet(slide, sheet, false);
    QStringList files;
    if (shown.GetDisplayable() && !shown.FileName.isEmpty())
        files << shown.FileName;
    if (shown.Background.Use_Texture && !shown.Background.Texture.isEmpty())
        files << shown.Background.Texture;
    return files;
}

} // namespace

TAppletHeights AppletHeights() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    TAppletHeights heights;
    heights.Minimum = dpi;
    heights.Maximum = dpi * 7 / 2; // Trunc(dpi x 3.5)
    heights.Start = (heights.Maximum - dpi) / 2;
    return heights;
}

QSize AppletSizeFor(int height, QSize designSize) {
    // Trunc(height x design width / design height), exactly.
    const qint64 width =
        designSize.height() > 0 ? qint64(height) * designSize.width() / designSize.height() : height;
    return {static_cast<int>(width), height};
}

TWebPageJob::TWebPageJob(TSlideShow& show, TWebPageOptions options, TWebPageJobReport report)
    : show_(show), options_(std::move(options)), report_(std::move(report)),
      programFolder_(options_.ProgramFolder.isEmpty() ? AppFolder() : options_.ProgramFolder),
      mustRender_(options_.MustRender), lastFolder_(options_.LastFolder),
      recycleConfirmed_(options_.RecycleConfirmed) {}

TWebPageJob::~TWebPageJob() = default;

QString TWebPageJob::ProgramFile(const QString& name) const {
    const QDir folder(programFolder_);
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

TWebPageResult TWebPageJob::CreatePage() {
    const TJobMessages messages(report_.Message, report_.Ask);
    const QString fileName = QFileInfo(options_.Target).absoluteFilePath();
    const QString folder = withSeparator(QFileInfo(fileName).absolutePath());
    const int count = show_.Slides().Count();
    QStringList pictureNames;
    for (int i = 0; i < count; ++i)
        pictureNames << AnfyPictureName(i);
    if (!mustRender_ && folder != lastFolder_)
        mustRender_ = true;
    // Pictures of an earlier run that are gone since are made again.
    if (!mustRender_ && std::any_of(pictureNames.begin(), pictureNames.end(),
                                    [&](const QString& name) { return !QFileInfo(folder + name).isFile(); }))
        mustRender_ = true;

    // Everything the run writes is staged in the folder and takes its name once all of it is
    // there: a run that fails or is stopped leaves the folder's pictures and page as they were.
    TWriteGate gate;
    declare(gate, fileName, mustRender_ ? pictureNames : QStringList());
    // A missing folder is made first (nothing in it can be a file of the show); the gate takes it
    // away again when the job fails.
    const bool missing = options_.MakeFolder && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
    QString reason;
    if (missing && !gate.MakeFolder(folder, reason)) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The folder %1 cannot be made: %2").arg(folder, reason));
        return TWebPageResult::Failed;
    }
    if (!targetUsable(fileName, gate) || (mustRender_ && !picturesPresent()))
        return TWebPageResult::Failed;
    if (mustRender_ && !show_.EmptyTargetFolder(fileName))
        return TWebPageResult::AskAgain;

    pageWritten_ = false;
    if (report_.Busy)
        report_.Busy(true);
    if (report_.Running)
        report_.Running(true);
    const auto finish = [&](TWebPageResult result) {
        if (report_.ProgressShown)
            report_.ProgressShown(false, count);
        if (result == TWebPageResult::Built) {
            lastFolder_ = folder;
            mustRender_ = false;
        }
        if (report_.Running)
            report_.Running(false);
        if (report_.Busy)
            report_.Busy(false);
        return result;
    };

    if (mustRender_)
        recycleConfirmed_ = false;
    else
        RecycleOldFiles(folder);

    if (mustRender_) {
        const TWebPageResult rendered = renderPictures(folder, gate);
        if (rendered != TWebPageResult::Built)
            return finish(rendered);
    }

    if (!copyAppletFiles(folder, gate) || !copySound(folder, gate))
        return finish(TWebPageResult::Failed);

    TAnfyPageSettings page = options_.Page;
    page.SlideCount = count;
    QString error;
    if (!gate.StageBytes(fileName, AnfyPageText(page), error) || !gate.CommitAll(error)) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The page %1 cannot be written: %2").arg(fileName, error));
        return finish(TWebPageResult::Failed);
    }
    pageWritten_ = true;
    MessageDlg(QStringLiteral("HTML Generated"),
               QStringLiteral("File ") + fileName.trimmed() + QStringLiteral(" has been built.") +
                   QStringLiteral("\r") + QStringLiteral("Click the \"Try Your Page\" button to ") +
                   QStringLiteral("view it with your default browser."),
               mtInformation, {mbOK});
    return finish(TWebPageResult::Built);
}

// pictureNames: the pictures the run writes. The run's inputs are the show's files and the
// program's; it writes into the page's folder the page, the pictures, the applet's files and
// the sound (a sound that lies there already is its own copy and stays as it is).
void TWebPageJob::declare(TWriteGate& gate, const QString& fileName, const QStringList& pictureNames) const {
    const QString folder = QFileInfo(fileName).absolutePath();
    gate.Keep(FilesOfShow(show_), QStringLiteral("a file of the show"));
    gate.KeepProgramFiles(programFolder_);
    gate.WriteInto(folder);
    gate.Write(fileName);
    for (const QString& name : pictureNames)
        gate.Write(QDir(folder).filePath(name));
    for (const QString& name : AnfyAppletFiles(options_.Page.Applet))
        gate.Write(QDir(folder).filePath(name), ProgramFile(name));
    if (const QString sound = options_.Sound; !sound.isEmpty())
        gate.Write(QDir(folder).filePath(ExtractFileName(sound)), sound);
}

// The folder must be one that can be written; everything the run writes must pass the write
// gate.
bool TWebPageJob::targetUsable(const QString& fileName, TWriteGate& gate) {
    if (const QString refusal = gate.Check(); !refusal.isEmpty()) {
        ErrorBox(QStringLiteral("Error"), refusal);
        return false;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("%1 is a file, not a folder.").arg(folder));
        return false;
    }
    if (!info.isDir()) {
        ErrorBox(QStringLiteral("Error"), QStringLiteral("The folder %1 does not exist.").arg(folder));
        return false;
    }
    if (!info.isWritable()) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The folder %1 is read-only: nothing can be written there.").arg(folder));
        return false;
    }
    return true;
}

// Every picture and texture the slides show must be there and readable: a page whose pictures
// lack what the show shows is refused before anything is written.
bool TWebPageJob::picturesPresent() {
    QStringList files;
    if (show_.StyleSheet.Background.Use_Texture && !show_.StyleSheet.Background.Texture.isEmpty())
        files << show_.StyleSheet.Background.Texture;
    for (int i = 0; i < show_.Slides().Count(); ++i)
        files << shownFiles(*show_.Slides().Slide(i), show_.StyleSheet);
    files.removeDuplicates();
    QStringList unusable;
    for (const QString& file : files) {
        std::int64_t size = 0;
        QString reason;
        const int fd = openRegularDescriptor(file, size, reason);
        if (fd >= 0) {
            ::close(fd);
            if (size == 0)
                reason = QStringLiteral("it is empty");
        }
        if (!reason.isEmpty())
            unusable << file + QStringLiteral(": ") + reason;
    }
    if (unusable.isEmpty())
        return true;
    ErrorBox(
        QStringLiteral("Error"),
        QStringLiteral("The web page cannot be made because these pictures of the show cannot be read:\r") +
            unusable.join(QLatin1Char('\r')));
    return false;
}

// The pictures of the earlier run stay; the files it copied and the old page go to the trash,
// after the user agreed once. The show's own files stay wherever they lie: the run still reads
// them (the sound is copied from there).
void TWebPageJob::RecycleOldFiles(const QString& folder) {
    if (!recycleConfirmed_) {
        const TModalResult answer =
            MessageDlg(QStringLiteral("Delete Files?"),
                       QStringLiteral("May I move files from the destination directory to the Trash?"),
                       mtConfirmation, {mbYes, mbNo});
        recycleConfirmed_ = answer == mrYes;
        if (!recycleConfirmed_)
            return;
    }
    TProtectedPaths keep;
    for (const QString& own : FilesOfShow(show_))
        keep.Add(own);
    QStringList old;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName().startsWith(QLatin1Char('.')) ||
            entry.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
            keep.Protects(entry.filePath()))
            continue;
        old << entry.filePath();
    }
    const QStringList kept = RecycleFiles(old);
    if (!kept.isEmpty())
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("These files could not be moved to the trash and stay where they are:\r") +
                     kept.join(QLatin1Char('\r')));
}

TWebPageResult TWebPageJob::renderPictures(const QString& folder, TWriteGate& gate) {
    // The slides are composed from a copy of the show: the workers read it while the caller
    // serves its events, and nothing else may change it meanwhile.
    TSlideShow copy;
    TSlideShow::GiveBackShowNumber();
    copy.AssignShow(show_, false);
    copy.NumberSlides();
    std::vector<std::unique_ptr<TSlide>> slides;
    for (int i = 0; i < copy.Slides().Count(); ++i) {
        auto shown = std::make_unique<TSlide>();
        shown->ApplyStyleSheet(*copy.Slides().Slide(i), copy.StyleSheet, false);
        if (options_.ReplaceBackground)
            shown->Background.Color = options_.Page.Background;
        slides.push_back(std::move(shown));
    }
    const int count = static_cast<int>(slides.size());
    if (report_.ProgressShown)
        report_.ProgressShown(true, count);
    const auto serve = [this] {
        QCoreApplication::processEvents();
        if (report_.Working)
            report_.Working();
    };
    TSlideJpegRenderer renderer(std::move(slides), options_.Page.AppletSize, kDefaultJpegQuality);
    for (int i = 0; i < count; ++i) {
        if (report_.Activity)
            report_.Activity(QStringLiteral("Processing Slide #") + QString::number(i + 1));
        std::optional<TSlideJpeg> picture;
        while (!stop_ && !(picture = renderer.Take(i, kPictureWait)))
            serve();
        if (stop_)
            return TWebPageResult::Stopped;
        QString error;
        if (!picture->Error.isEmpty()) {
            ErrorBox(QStringLiteral("Error"), picture->Error);
            return TWebPageResult::Failed;
        }
        const QString target = folder + AnfyPictureName(i);
        if (!gate.StageBytes(target, picture->Jpeg, error)) {
            ErrorBox(QStringLiteral("Error"), QStringLiteral("%1 cannot be written: %2").arg(target, error));
            return TWebPageResult::Failed;
        }
        if (report_.Progress)
            report_.Progress(i + 1, count);
        serve();
    }
    return stop_ ? TWebPageResult::Stopped : TWebPageResult::Built;
}

// Stages a copy of source in folder as name, over what is there. A source that cannot be read is
// told and passed over; a copy the folder will not take ends the run, as the page would fail too.
bool TWebPageJob::copyFileInto(const QString& source, const QString& folder, const QString& name,
                               TWriteGate& gate) {
    const QString target = folder + name;
    QString error;
    TCopyFailure failure = TCopyFailure::None;
    if (gate.StageCopy(source, target, error, &failure))
        return true;
    ErrorBox(QStringLiteral("Error"), QStringLiteral("Failed to copy file: ") + source +
                                          QStringLiteral(" to ") + target + QLatin1Char('\r') + error);
    return failure != TCopyFailure::Target;
}

// The applet's files that are installed are copied; those that are not are named together in
// one message, and the page is written all the same (it plays once they lie beside it).
bool TWebPageJob::copyAppletFiles(const QString& folder, TWriteGate& gate) {
    QStringList missing;
    for (const QString& name : AnfyAppletFiles(options_.Page.Applet)) {
        const QString source = ProgramFile(name);
        if (source.isEmpty())
            missing << QDir(programFolder_).filePath(name);
        else if (!copyFileInto(source, folder, name, gate))
            return false;
    }
    if (!missing.isEmpty())
        MessageDlg(QStringLiteral("Warning"),
                   QStringLiteral("These files of the applet are not installed, so they were not copied:\r") +
                       missing.join(QLatin1Char('\r')) +
                       QStringLiteral("\r\rThe page plays once they lie beside it."),
                   mtWarning, {mbOK});
    return true;
}

bool TWebPageJob::copySound(const QString& folder, TWriteGate& gate) {
    const QString sound = options_.Sound;
    return sound.isEmpty() || copyFileInto(sound, folder, ExtractFileName(sound), gate);
}
