// Burning videos on a disc: the writer and the disc, the videos made for the disc, the DVD menu
// and its authoring, the burns, and the clean-up that always follows.

#include "distribution/VideoDiscJob.h"

#include "base/ProgramTitle.h"
#include "discvideo/DvdAuthor.h"
#include "distribution/CDWrite.h"
#include "distribution/DvdMenu.h"
#include "distribution/VideoIni.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/RunningJobs.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QList<TMenuButtonEdges> VideoDiscMenuButtons(QSize frame, int maxItems, int count) {
    QList<TMenuButtonEdges> buttons;
    for (int k = 0; k < count; ++k) {
        const QRect r = DvdMenu::ButtonRect(k, frame, maxItems);
        buttons.append({r.top(), r.left(), r.left() + r.width(), r.top() + r.height()});
    }
    return buttons;
}

bool VideoListedBefore(const QString& a, const QString& b) {
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

TVideoDiscJob::TVideoDiscJob(TVideoDiscOptions options, TVideoJobReport report)
    : options_(std::move(options)), report_(std::move(report)), making_(options_.Making, makingReport()),
      videos_(options_.Videos) {}

TVideoJobReport TVideoDiscJob::makingReport() {
    TVideoJobReport making = report_;
    // Each video made joins the disc where the list puts it.
    making.VideoDone = [this](int show, const TVideoRecord& record, bool made) {
        if (made) {
            const auto listedBefore = [](const QString& video, const QString& name) {
                return VideoListedBefore(QFileInfo(video).completeBaseName(), name);
            };
            videos_.insert(std::lower_bound(videos_.begin(), videos_.end(),
                                            QFileInfo(record.VideoPath).completeBaseName(), listedBefore),
                           record.VideoPath);
        }
        if (report_.VideoDone)
            report_.VideoDone(show, record, made);
    };
    return making;
}

TVideoDiscJob::~TVideoDiscJob() {
    if (writer_)
        writer_->ShutdownBurner();
}

void TVideoDiscJob::halt() {
    going_ = false;
    report_.stoppable(false);
}

void TVideoDiscJob::Stop() {
    stopped_ = true;
    const bool generating = making_.Generating();
    making_.Stop(); // no further video either
    if (!generating && dvdBuilding_ && dvdauthor1)
        dvdauthor1->Abort(); // also done at its next progress report; this ends a quiet tool at once
}

QList<TKeptFiles> VideoDiscInputs(const QStringList& videos) {
    QStringList files;
    for (const QString& video : videos) {
        const QFileInfo info(video);
        files << video << info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bmp");
    }
    return {{files, QStringLiteral("a video of the disc or its thumbnail")}};
}

bool TVideoDiscJob::Burn() {
    // A termination signal stops the run as Stop does; the disc being written is cancelled below.
    const TRunningJob running([this] { Stop(); });
    const bool dvd = IsDvdVideoMode(mode());
    report_.status(QStringLiteral("Scanning for a burn device...."));
    bool ok = !stopped_ && InitBurner(dvd);
    report_.status(QString());
    // The writer the settings name: an image file it may not write is refused before anything is
    // made for the disc.
    if (ok) {
        writer_->Kept = VideoDiscInputs(videos_);
        if (const QString refusal = writer_->ImageTargetRefusal(QString(), !dvd); !refusal.isEmpty()) {
            report_.message(QStringLiteral("Error"), refusal, mtError);
            ok = false;
        }
    }
    if (ok)
        ok = AskForCD(options_.Test);
    // The DVD's work folders are locked while the burn lasts: what a killed run left in them is
    // cleared away by the next job that takes a work folder, and a second burn at the same time
    // gets folders of its own ("DVD-<pid>") instead of emptying these.
    TWorkFolder authoringWork, outputWork;
    TWriteGate keptGate;
    bool burned = false;
    if (ok) {
        if (!making_.CreateCheckedVideos())
            halt();
        QString path;
        if (going() && !dvd) {
            path = videos_.value(0);
            if (path.isEmpty())
                halt();
        } else if (going()) {
            // Every video must be of the disc's television standard, or players refuse the disc.
            QString refusal;
            const QString temp = GetTempFolder();
            QString authoring, outputParent;
            if (DvdMenu::DvdDiscMode(videos_, mode(), &refusal) < 0) {
                report_.message(QStringLiteral("Error"), refusal, mtError);
                halt();
            } else if (!options_.WorkFolder.isEmpty()) {
                outputParent = QDir(options_.WorkFolder).absolutePath() + QLatin1Char('/');
                authoring = outputParent + QStringLiteral("DVDAuth");
                // A folder that stays: what the build writes there passes the write gate.
                keptGate.WriteInto(outputParent);
                if (const QString refusal = keptGate.Check(); !refusal.isEmpty()) {
                    report_.message(QStringLiteral("Error"), refusal, mtError);
                    halt();
                } else if (!QDir().mkpath(authoring)) {
                    report_.message(QStringLiteral("Error"),
                                    QStringLiteral("The work folder for the DVD could not be made: ") +
                                        authoring,
                                    mtError);
                    halt();
                }
            } else if (temp.isEmpty() || !authoringWork.Take(temp + QStringLiteral("DVDAuth")) ||
                       !outputWork.Take(temp + QStringLiteral("DVD"))) {
                report_.message(QStringLiteral("Error"),
                                QStringLiteral("The work folders for the DVD could not be made in ") +
                                    QDir::tempPath() + QStringLiteral("."),
                                mtError);
                halt();
            } else {
                // The authoring writes into "<its output folder>DVD".
                const QString output = outputWork.Path();
                authoring = authoringWork.Path();
                outputParent = output == temp + QStringLiteral("DVD") ? temp : output + QLatin1Char('/');
            }
            if (going()) {
                dvdBuilding_ = true;
                if (!BuildDVDMenu(authoring, outputParent))
                    halt();
                dvdBuilding_ = false;
                path = outputParent + QStringLiteral("DVD/VIDEO_TS");
            }
        }
        if (going())
            burned = BurnVideoDisc(options_.Test, path);
    }
    // Whatever happened above.
    if (writer_)
        writer_->ShutdownBurner();
    report_.elapsed(QString());
    authoringWork.Remove();
    outputWork.Remove();
    halt();
    return burned;
}

bool TVideoDiscJob::InitBurner(bool dvdWanted) {
    writer_ = MakeWriter ? MakeWriter() : TCDWrite::FromSettings();
    if (!writer_ || !writer_->StartBurner()) {
        report_.message(
            QStringLiteral("Error"),
            QStringLiteral("Unable to initialize CD software\r\"Burn video disc\" option is cancelled."),
            mtError);
        return false;
    }
    // The writer's texts and bar are the job's progress.
    writer_->Report = {[this](const QString& text) { report_.status(text); },
                       [this](int position) { report_.progress(position, 100); }};
    if (!writer_->FindBurnerDevice(dvdWanted)) {
        report_.message(
            QStringLiteral("Error"),
            QStringLiteral("No suitable CD drive is available on this computer\r\"Burn video disc\" "
                           "option is cancelled."),
            mtError);
        return false;
    }
    return true;
}

bool TVideoDiscJob::AskForCD(bool test) {
    if (!writer_)
        return false;
    const QString media = IsDvdVideoMode(mode()) ? QStringLiteral("DVD") : QStringLiteral("CD");
    for (;;) {
        if (report_.ask(TVideoJobQuestion::InsertDisc, QStringLiteral("Insert a ") + media,
                        QStringLiteral("Insert a blank ") + media + QStringLiteral(" and click Ok.") +
                            QStringLiteral("\r") + QStringLiteral("Clicking cancel will cancel burning."),
                        mtInformation, {mbOK, mbCancel}) != mrOk)
            return false;
        if (!writer_->BurnerUnitReady()) {
            report_.message(QStringLiteral("Error"),
                            QStringLiteral("The ") + media + QStringLiteral(" drive is not ready."), mtError);
            continue;
        }
        if (writer_->CheckDiscForBurn(test))
            return true;
    }
}

bool TVideoDiscJob::BurnVideoDisc(bool test, const QString& path) {
    // A disc is not stopped halfway.
    report_.stoppable(false);
    if (!writer_)
        return false;
    TVideoDiscBurn burn;
    burn.Dvd = IsDvdVideoMode(mode());
    burn.Path = path;
    burn.Label = options_.Label;
    burn.BurnMode = options_.BurnMode;
    burn.Super = mode() == 3 || mode() == 4 ? 1 : 0;
    bool ok = false;
    bool again = false;
    do {
        burn.Test = test;
        if (burn.Dvd)
            report_.activity(test ? QStringLiteral("Test Burning DVD") : QStringLiteral("Burning DVD"));
        else
            report_.activity(test ? QStringLiteral("Test Burning Video Disc")
                                  : QStringLiteral("Burning Video Disc"));
        {
            // A termination signal cancels the write as the burner's own cancel does.
            TCDWrite& writer = *writer_;
            writer.Kept = VideoDiscInputs(videos_);
            const TRunningJob running([&writer] { writer.Burner().Cancel(); });
            if (BurnDisc)
                ok = BurnDisc(writer, burn);
            else if (burn.Dvd)
                ok = writer.BurnDVDVideo(burn.Path, burn.Label, burn.Test);
            else
                ok = writer.BurnVideoCD(burn.Path, burn.Label, burn.BurnMode, burn.Test, burn.Super);
        }
        report_.activity(QString());
        if (!ok)
            return false;
        // A disc written is shown as a full bar until the next job starts.
        report_.progress(100, 100);
        again = false;
        if (test) {
            test = false;
            if (report_.ask(TVideoJobQuestion::BurnForReal, QStringLiteral("Burn the disc?"),
                            QStringLiteral("Successful test burn.\rWould you like to burn the disc now?"),
                            mtConfirmation, {mbYes, mbNo}) == mrYes)
                again = AskForCD(false);
        } else if (report_.ask(TVideoJobQuestion::BurnAnother, QStringLiteral("Burn another?"),
                               QStringLiteral("Burn another?"), mtConfirmation, {mbYes, mbNo},
                               mbNo) == mrYes) {
            again = AskForCD(false);
        }
    } while (again);
    return ok;
}

bool TVideoDiscJob::BuildDVDMenu(const QString& authoringFolder, const QString& outputFolder) {
    report_.activity(QStringLiteral("Building DVD files..."));
    const QSize frame = frameSize();
    const QList<TMenuButtonEdges> buttons =
        VideoDiscMenuButtons(frame, DvdMenu::MaxDiscItems(mode(), true), int(videos_.size()));
    // A build uses up the buttons added before it; one that never came to its build (a menu video
    // that failed or was stopped) would leave its buttons to the next. Each DVD starts on a new
    // authoring control.
    dvdauthor1 = std::make_unique<TDvdAuthor>();
    QObject::connect(dvdauthor1.get(), &TDvdAuthor::OnProcessing, dvdauthor1.get(),
                     [this](int iPos) { dvdauthor1Processing(iPos); });
    QObject::connect(dvdauthor1.get(), &TDvdAuthor::OnTotalProcessing, dvdauthor1.get(),
                     [this](int iPos, int Step, int Steps) { dvdauthor1TotalProcessing(iPos, Step, Steps); });
    dvdauthor1->FrameSize = frame;
    for (int k = 0; k < videos_.size(); ++k) {
        const TMenuButtonEdges& b = buttons.at(k);
        if (!dvdauthor1->AddMenuButton(b.Top, b.Left, b.Right, b.Bottom, 1, videos_.at(k)))
            report_.message(kProgramTitle, QStringLiteral("AddMenuButton failed"), mtWarning);
    }
    // The page: white, with each video's thumbnail and title where its button is.
    const QImage page = DvdMenu::MenuPage(frame, videos_);
    const QString pagePath = authoringFolder + QStringLiteral("/dvdmenu.bmp");
    const QString menuPath = authoringFolder + QStringLiteral("/menu.mpg");
    if (!page.save(pagePath, "BMP")) {
        report_.message(QStringLiteral("Error"),
                        QStringLiteral("The menu page could not be written to ") + pagePath, mtError);
        return false;
    }
    dvdauthor1->MenuMPEGFile = menuPath;
    if (!MakeMenuVideo(pagePath, menuPath))
        halt();
    dvdauthor1->OutputDir = outputFolder;
    bool built = false;
    if (going()) {
        report_.activity(QStringLiteral("Building DVD files. Please wait."));
        built = dvdauthor1->Build();
        if (!built && going())
            report_.message(QStringLiteral("Error"), dvdauthor1->ErrorText(), mtError);
    }
    const bool result = built && going();
    report_.activity(QString());
    return result;
}

bool TVideoDiscJob::MakeMenuVideo(const QString& bitmapPath, const QString& videoPath) {
    const std::unique_ptr<TSlideShow> show = DvdMenu::MenuShow(bitmapPath, frameSize());
    report_.activity(QStringLiteral("Generating menu image..."));
    const bool made = making_.RunVideoGenerator(*show, videoPath, true);
    report_.elapsed(QString());
    return made;
}

void TVideoDiscJob::dvdauthor1Processing(int iPos) {
    report_.progress(iPos, 100);
    report_.working();
    if (!going())
        dvdauthor1->Abort();
}

void TVideoDiscJob::dvdauthor1TotalProcessing(int, int Step, int Steps) {
    report_.status(QStringLiteral("Processing step %1 of %2.").arg(Step).arg(Steps));
}
