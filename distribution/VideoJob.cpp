// Making videos of shows: the output modes, and the job that loads each show and runs the video
// generator on it.

#include "distribution/VideoJob.h"

#include "distribution/TransFormUnit.h"
#include "distribution/VideoIni.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/RunningJobs.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <iterator>

namespace {

// Sorted by their texts, as the list shows them; the texts keep their double blanks.
const TVideoOutputMode kModes[] = {
    {"Current Monitor Aspect Ratio", 2, "Video MONITOR"},
    {"Full Screen MPEG-1", 7, "Video FullScr"},
    {"Full Screen MPEG-2", 8, "Video FullScr MPEG2"},
    {"NTSC DVD  (US/Japan)", 5, "Video DVD NTSC"},
    {"NTSC SuperVCD  (US/Japan)", 3, "Video SVCD NTSC"},
    {"NTSC VCD  (US/Japan)", 0, "Video VCD NTSC"},
    {"PAL DVD  (Europe)", 6, "Video DVD PAL"},
    {"PAL SuperVCD  (Europe)", 4, "Video SVCD PAL"},
    {"PAL VCD  (Europe)", 1, "Video VCD PAL"},
};

} // namespace

const TVideoOutputMode* VideoOutputModes(int& count) {
    count = int(std::size(kModes));
    return kModes;
}

QSize VideoModeFrameSize(int mode, QSize screen) {
    switch (mode) {
    case 0:
        return {352, 240};
    case 1:
        return {352, 288};
    case 2:
        // Rounded half to even.
        return {352, screen.width() > 0 ? int(std::nearbyint(352.0 * screen.height() / screen.width())) : 0};
    case 3:
        return {480, 480};
    case 4:
        return {480, 576};
    case 5:
        return {720, 480};
    case 6:
        return {720, 576};
    default:
        return screen;
    }
}

bool IsDvdVideoMode(int mode) {
    return mode == 5 || mode == 6;
}

QString VideoFileExtension(int format) {
    switch (format) {
    case vffAvi:
        return QStringLiteral(".avi");
    case vffMpeg:
        return QStringLiteral(".mpg");
    default:
        return QStringLiteral(".wmv");
    }
}

// ---- The report ----

void TVideoJobReport::activity(const QString& text) const {
    if (Activity)
        Activity(text);
}

void TVideoJobReport::status(const QString& text) const {
    if (Status)
        Status(text);
}

void TVideoJobReport::progress(std::int64_t position, std::int64_t maximum) const {
    if (Progress)
        Progress(position, maximum);
}

void TVideoJobReport::elapsed(const QString& text) const {
    if (Elapsed)
        Elapsed(text);
}

void TVideoJobReport::working() const {
    if (Working)
        Working();
}

void TVideoJobReport::stoppable(bool on) const {
    if (Stoppable)
        Stoppable(on);
}

void TVideoJobReport::message(const QString& caption, const QString& text, TMsgDlgType type) const {
    if (!Message) {
        MessageDlg(caption, text, type, {mbOK});
        return;
    }
    Message(MessageRequest(caption, text, type));
}

TModalResult TVideoJobReport::ask(TVideoJobQuestion question, const QString& caption, const QString& text,
                                  TMsgDlgType type, const QList<TMsgDlgBtn>& buttons,
                                  TMsgDlgBtn defaultButton) const {
    if (!Ask)
        return MessageDlg(caption, text, type, buttons, defaultButton);
    return Ask(question, MessageRequest(caption, text, type, buttons, defaultButton));
}

// ---- The job ----

TVideoJob::TVideoJob(TVideoJobOptions options, TVideoJobReport report)
    : options_(std::move(options)), report_(std::move(report)) {}

TVideoJob::~TVideoJob() = default;

QString TVideoJob::VideoPath(const QString& showPath) const {
    return options_.Folder + QLatin1Char('/') + QFileInfo(showPath).completeBaseName() +
           VideoFileExtension(options_.Format);
}

void TVideoJob::Stop() {
    stopped_ = true;
    if (generator_)
        generator_->Abort();
}

bool TVideoJob::CreateCheckedVideos() {
    // A termination signal stops the run as Stop does, also between two videos.
    const TRunningJob running([this] { Stop(); });
    report_.progress(0, 100);
    for (int i = 0; i < options_.Shows.size(); ++i) {
        if (stopped_)
            return false;
        TVideoRecord record;
        // Stopped or failed: the generator has removed what it made. A video and thumbnail at
        // the path are an earlier run's, whole, and stay.
        const bool made = GenerateAVideo(i, record) && !stopped_;
        if (report_.VideoDone)
            report_.VideoDone(i, record, made);
        if (!made)
            return false;
    }
    return true;
}

bool TVideoJob::GenerateAVideo(int index, TVideoRecord& record) {
    const QString showPath = options_.Shows.value(index);
    const QString videoPath = VideoPath(showPath);
    record = TVideoRecord{false, videoPath, showPath, false};
    TImageList thumbnails;
    TSlideShow show(nullptr, &thumbnails);
    if (!show.LoadFromFile(showPath)) {
        report_.stoppable(false);
        return false;
    }
    report_.activity(QStringLiteral("Generating video from ") + QFileInfo(videoPath).completeBaseName());
    return RunVideoGenerator(show, videoPath, false);
}

bool TVideoJob::RunVideoGenerator(TSlideShow& show, const QString& outputPath, bool menu) {
    const QFileInfo info(outputPath);
    const QString path =
        info.path() + QLatin1Char('/') + info.completeBaseName() + VideoFileExtension(options_.Format);
    // The mode's folder, when missing, is made through a write gate: it goes again when no video
    // went into it.
    TWriteGate folderGate;
    QString folderError;
    if (!QFileInfo::exists(info.path()) && !folderGate.MakeFolder(info.path(), folderError)) {
        error_ = folderError;
        report_.message(QStringLiteral("Error"), folderError, mtError);
        return false;
    }
    return MakeVideo(show, path, menu);
}

bool TVideoJob::MakeVideo(TSlideShow& show, const QString& outputPath, bool menu) {
    error_.clear();
    warnings_.clear();
    framesEncoded_ = 0;
    frameSize_ = QSize();
    report_.progress(0, 100);
    if (report_.Making)
        report_.Making(true);

    const int codec = options_.Format == vffMpeg ? 0 : options_.Codec;
    std::unique_ptr<TTransitionForm> generator =
        TTransitionForm::CreateForVideo(nullptr, options_.CloseGOP, codec, nullptr, nullptr, nullptr,
                                        options_.Mode, nullptr, outputPath, show);
    generator->ScreenSize = options_.ScreenSize;
    generator->Seed = options_.Seed;
    generator->Threads = options_.Threads;
    // The job tells the failure itself, once the generator has cleaned up.
    generator->ShowErrors = false;
    generator->OnProgress = [this](const TVideoProgress& p) {
        report_.status(p.Label);
        report_.progress(p.Position, p.Maximum);
        report_.elapsed(VideoElapsedText(p.ElapsedSeconds));
        report_.working();
    };
    generator->OnPreviewStart = report_.PreviewStart;
    generator->OnPreviewFrame = report_.Preview;
    if (report_.Generator)
        report_.Generator(*generator);
    generator_ = generator.get();
    bool ok = false;
    if (!stopped_) {
        try {
            ok = generator->MakeVideo(menu);
        } catch (const std::exception& e) {
            error_ = QStringLiteral("The video could not be made: %1").arg(QString::fromLocal8Bit(e.what()));
        }
    }
    // What the generator failed on is told; a stop is not, nor what escaped it.
    const QString failure = generator->ErrorText();
    if (error_.isEmpty())
        error_ = failure;
    warnings_ = generator->Warnings();
    framesEncoded_ = generator->FramesEncoded();
    frameSize_ = generator->FrameSize();
    generator_ = nullptr;
    generator.reset();
    if (!ok) {
        if (!failure.isEmpty())
            report_.message(QStringLiteral("Error"), failure, mtError);
        report_.stoppable(false);
    }
    if (report_.Making)
        report_.Making(false);
    // A video made leaves the bar full until the next job starts; a failed or stopped one empty.
    report_.progress(ok ? 100 : 0, 100);
    report_.activity(QString());
    return ok;
}
