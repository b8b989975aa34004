#include "distribution/TransFormUnit.h"

#include "base/MessageService.h"
#include "base/Random.h"
#include "compose/RenderSlide.h"
#include "compose/TransitionRun.h"
#include "discvideo/VideoEncoder.h"
#include "distribution/VideoSlideFrames.h"
#include "distribution/VideoSound.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/Resample.h"
#include "platform/RunningJobs.h"
#include "platform/SoundLibrary.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"
#include "player/ImageLoadThread.h"
#include "transitions/FrameMemory.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace {

int nearest(double x) {
    return static_cast<int>(std::nearbyint(x));
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The Video Center's output modes: which disc format and standard each is made from.
struct VideoModeRow {
    int presetFormat; // 0 Video CD, 1 Super Video CD, 2 DVD, -1 a free MPEG stream
    TVideoStandard standard;
};
constexpr VideoModeRow kVideoModes[9] = {
    {0, TVideoStandard::Ntsc}, {0, TVideoStandard::Pal},  {-1, TVideoStandard::Pal},
    {1, TVideoStandard::Ntsc}, {1, TVideoStandard::Pal},  {2, TVideoStandard::Ntsc},
    {2, TVideoStandard::Pal},  {-1, TVideoStandard::Pal}, {-1, TVideoStandard::Pal},
};

bool isNtscMode(int mode) {
    return mode == 0 || mode == 3 || mode == 5;
}

// A frame record: a picture and how many video frames show it.
struct FrameRecord {
    QImage picture;
    int repeats = 1;
};

// The frame records between the renderer and the encoder, in their order. The renderer adds
// records at the back (waiting while the window is full), the converting workers take any record
// that waits and letterbox and convert it, and the encoder takes the front record once it is
// converted. So the colour conversion of the next records runs on other cores while the encoder
// works, and no more than `capacity` records are ever held. Closing wakes everyone.
class ConversionWindow {
public:
    struct Item {
        FrameRecord record;
        QImage picture; // letterboxed, kept for the encoder's caller when it asks for it
        QImage preview; // the letterboxed picture at the preview's size, when one was asked for
        TVideoFrame frame;
        QString error;
        bool taken = false;
        bool converted = false;
    };

    explicit ConversionWindow(std::size_t capacity) : capacity_(capacity) {}

    // The renderer: false once the window is closed.
    bool push(FrameRecord record) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
        if (closed_)
            return false;
        auto item = std::make_unique<Item>();
        item->record = std::move(record);
        items_.push_back(std::move(item));
        work_.notify_one();
        return true;
    }
    // The renderer: no more records will come.
    void endOfInput() {
        std::lock_guard lock(mutex_);
        inputEnded_ = true;
        work_.notify_all();
        ready_.notify_all();
    }
    // A worker: the oldest record nobody converts yet; null when there will be none. The item
    // stays the worker's until it hands it back with converted().
    Item* take() {
        std::unique_lock lock(mutex_);
        Item* item = nullptr;
        work_.wait(lock, [&] {
            if (closed_)
                return true;
            for (const auto& i : items_) {
                if (!i->taken) {
                    item = i.get();
                    return true;
                }
            }
            return inputEnded_;
        });
        if (closed_ || !item)
            return nullptr;
        item->taken = true;
        return item;
    }
    void converted(Item* item) {
        std::lock_guard lock(mutex_);
        item->converted = true;
        ready_.notify_one();
    }
    // The encoder: the front record once converted; false when all were taken or the window closed.
    bool pop(Item& out) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] {
            return closed_ || (!items_.empty() && items_.front()->converted) ||
                   (inputEnded_ && items_.empty());
        });
        if (closed_ || items_.empty())
            return false;
        out = std::move(*items_.front());
        items_.pop_front();
        space_.notify_one();
        return true;
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        space_.notify_all();
        work_.notify_all();
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    // Each waits for one thing: the renderer for room, the workers for work, the encoder for
    // the front record, so that each change wakes only the thread it concerns.
    std::condition_variable space_, work_, ready_;
    // Guarded by mutex_; an item's own fields belong to the worker that took it until converted.
    std::deque<std::unique_ptr<Item>> items_;
    std::size_t capacity_;
    bool inputEnded_ = false; // guarded by mutex_
    bool closed_ = false;     // guarded by mutex_
};

// The preview of a picture that goes into the box `box`: the picture at its place in the box
// (a picture as wide as the box is its rows, centred from top to bottom), scaled to `size`.
QImage previewOf(const QImage& picture, QSize box, QSize size) {
    QImage preview(size, QImage::Format_RGB32);
    preview.fill(Qt::black);
    const double sx = double(size.width()) / box.width(), sy = double(size.height()) / box.height();
    const QRectF place((box.width() - picture.width()) / 2 * sx, (box.height() - picture.height()) / 2 * sy,
                       picture.width() * sx, picture.height() * sy);
    QPainter(&preview).drawImage(place, picture);
    return preview;
}

// Takes `widget` out of `layout` or any layout nested in it; false when none holds it.
bool takeOutOfLayout(QLayout* layout, QWidget* widget) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            layout->removeWidget(widget);
            return true;
        }
        if (takeOutOfLayout(item->layout(), widget))
            return true;
    }
    return false;
}

} // namespace

struct TTransitionForm::Geometry {
    QSize frame;   // the file's W x H
    QSize picture; // the show's shape at the frame size
    QSize box;     // MPEG frames are letterboxed into it, then scaled to the frame size
    QSize client;  // slides are rendered at this size
    QRect fit;     // where the show's screen lies in the client area
};

struct TTransitionForm::SoundState {
    lvsound::SoundLibrary library;
    std::unique_ptr<TVideoSoundTimeline> timeline;
};

namespace {

// Frames centred in a black picture of one size. The picture is made once and reused: frames
// of one size cover the same part of it each time, so the border stays black.
class Letterbox {
public:
    explicit Letterbox(QSize size) : size_(size) {}

    // The frame in the box; valid until the next call.
    const QImage& operator()(const QImage& frame) {
        if (box_.isNull() || frame.size() != last_) {
            box_ = QImage(size_, QImage::Format_RGB32);
            box_.fill(Qt::black);
            last_ = frame.size();
        }
        QPainter painter(&box_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint((size_.width() - frame.width()) / 2, (size_.height() - frame.height()) / 2),
                          frame);
        return box_;
    }

private:
    QSize size_;
    QSize last_;
    QImage box_;
};

} // namespace

TTransitionForm::TTransitionForm(QObject* owner, TSlideShow& show)
    : QObject(owner), show_(show), geometry_(std::make_unique<Geometry>()) {}

TTransitionForm::~TTransitionForm() = default;

std::unique_ptr<TTransitionForm>
TTransitionForm::CreateForVideo(QObject* Owner, bool CloseGOP, int CodecValue, QStatusBar* StatusBar,
                                QProgressBar* ProgressBar, QLabel* ProgressLabel, int OutputMode,
                                QLabel* Preview, const QString& OutputPath, TSlideShow& Show) {
    auto form = std::unique_ptr<TTransitionForm>(new TTransitionForm(Owner, Show));
    form->closeGop_ = CloseGOP;
    form->codecValue_ = CodecValue;
    form->statusBar_ = StatusBar;
    form->progressBar_ = ProgressBar;
    form->progressLabel_ = ProgressLabel;
    form->mode_ = OutputMode;
    form->preview_ = Preview;
    form->outputPath_ = OutputPath;
    const QString extension = QFileInfo(OutputPath).suffix().toLower();
    form->mpeg_ = extension == QLatin1String("mpg");
    form->avi_ = extension == QLatin1String("avi");
    form->wmv_ = extension == QLatin1String("wmv");
    form->thumbnailWanted_ = form->mpeg_ && (OutputMode == 5 || OutputMode == 6);
    return form;
}

std::uint32_t TTransitionForm::SlideSeed(std::uint32_t Base, int Index) {
    return lvvideo::SlideFrameChain::SlideSeed(Base, Index);
}

QString TTransitionForm::ThumbnailPath() const {
    const QFileInfo info(outputPath_);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bmp");
}

QSize TTransitionForm::FrameSize() const {
    return geometry_->frame;
}
QSize TTransitionForm::PictureBox() const {
    return geometry_->box;
}
QSize TTransitionForm::ClientSize() const {
    return geometry_->client;
}

void TTransitionForm::Abort() {
    abort_.store(true);
}

void TTransitionForm::report(const QString& label, std::int64_t position, std::int64_t maximum) {
    progressText_ = label;
    TVideoProgress p;
    p.Label = label;
    p.Position = position;
    p.Maximum = maximum;
    p.ElapsedSeconds = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nowMs() - startTick_)) / 1000;
    if (progressLabel_)
        progressLabel_->setText(label);
    if (progressBar_) {
        progressBar_->setMaximum(static_cast<int>(std::min<std::int64_t>(maximum, INT32_MAX)));
        progressBar_->setValue(static_cast<int>(std::min<std::int64_t>(position, INT32_MAX)));
    }
    if (statusBar_)
        statusBar_->showMessage(VideoElapsedText(p.ElapsedSeconds));
    if (OnProgress)
        OnProgress(p);
}

QString VideoElapsedText(std::uint64_t seconds) {
    return QStringLiteral("Elapsed Time: %1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QSize PlaceVideoPreview(QLabel& preview, QSize showSize) {
    QWidget* parent = preview.parentWidget();
    if (parent)
        takeOutOfLayout(parent->layout(), &preview);
    const QSize room = (parent ? parent->size() : preview.size()) - QSize(4, 4);
    if (showSize.isEmpty())
        showSize = QSize(1024, 768);
    const double a = double(showSize.height()) / showSize.width();
    int w = room.width(), h = nearest(w * a);
    if (h > room.height()) {
        h = room.height();
        w = nearest(h / a);
    }
    if (w < 1 || h < 1)
        return {};
    const QSize outer = parent ? parent->size() : preview.size() + QSize(4, 4);
    const QPoint origin = parent ? QPoint((outer.width() - w) / 2, (outer.height() - h) / 2) : preview.pos();
    preview.setGeometry(QRect(origin, QSize(w, h)));
    preview.setScaledContents(true);
    QPixmap black(w, h);
    black.fill(Qt::black);
    preview.setPixmap(black);
    if (parent)
        preview.lower();
    preview.show();
    return {w, h};
}

// The preview's size (empty without a preview), the preview widget placed and shown black, or
// the size OnPreviewStart asks for.
QSize TTransitionForm::showPreview() {
    if (preview_)
        return PlaceVideoPreview(*preview_, show_.CurrentSize);
    return OnPreviewStart ? OnPreviewStart(show_.CurrentSize) : QSize();
}

// Shows a delivered frame, already at the preview's size, in the preview.
void TTransitionForm::previewFrame(const QImage& picture) {
    if (picture.isNull())
        return;
    if (preview_)
        preview_->setPixmap(QPixmap::fromImage(picture));
    else if (OnPreviewFrame)
        OnPreviewFrame(picture);
}

void TTransitionForm::fail(const QString& message) {
    if (error_.isEmpty())
        error_ = message;
    if (ShowErrors)
        ErrorBox(QStringLiteral("Error"), message);
}

bool TTransitionForm::MakeVideo(bool MenuVideo) {
    // What the video's pictures, runs and encoders leave is given back when it is made.
    const lvraster::JobMemory jobMemory;
    PrepareSlidesForVideo(show_.Slides());
    abort_.store(false);
    error_.clear();
    warnings_.clear();
    // A termination signal stops the video as Stop does; what it made is removed on the way out.
    const TRunningJob running([this] { Abort(); });
    const bool made = generateVideo(MenuVideo);
    gate_.reset(); // what was not committed goes
    return made;
}

bool TTransitionForm::setUp(bool menu, TVideoFormat& format) {
    if (mode_ < 0 || mode_ > 8) {
        fail(QStringLiteral("There is no video output mode %1.").arg(mode_));
        return false;
    }
    if (!mpeg_ && !avi_ && !wmv_) {
        fail(QStringLiteral("The video file %1 must end in .mpg, .avi or .wmv.").arg(outputPath_));
        return false;
    }
    // The video takes its name when complete, and its thumbnail is put in place or removed with
    // it: neither may be a file of the show or of the program, or anything but a regular file.
    gate_ = std::make_unique<TWriteGate>();
    gate_->Keep(FilesOfShow(show_), QStringLiteral("a file of the show"));
    gate_->Write(outputPath_);
    gate_->Write(ThumbnailPath());
    if (const QString refusal = gate_->Check(); !refusal.isEmpty()) {
        fail(refusal);
        return false;
    }
    period_ = isNtscMode(mode_) ? 1000.0 * 1001.0 / 30000.0 : 40.0;
    const VideoModeRow& row = kVideoModes[mode_];
    format = DiscVideoFormat(row.presetFormat, row.standard);
    const QSize showSize = show_.CurrentSize.isEmpty() ? QSize(1024, 768) : show_.CurrentSize;
    if (row.presetFormat < 0) {
        // The free MPEG modes run at 25 frames a second with a key frame every 20 frames.
        format.Container = mode_ == 8 ? TVideoContainer::Mpeg2 : TVideoContainer::Mpeg1;
        format.Gop = 20;
        if (mode_ == 2) {
            QSize screen = ScreenSize;
            if (screen.isEmpty() && QGuiApplication::primaryScreen())
                screen = QGuiApplication::primaryScreen()->size();
            if (screen.isEmpty())
                screen = QSize(1024, 768);
            SetVideoFrameSize(format, QSize(352, nearest(352.0 * screen.height() / screen.width())));
        }
    }
    if (mode_ == 7 || mode_ == 8 || menu)
        SetVideoFrameSize(format, showSize);
    if (wmv_) {
        ApplyWindowsMediaFormat(format);
        format.Gop = 20;
    } else if (avi_) {
        ApplyAviFormat(format);
        format.Gop = 20;
        format.VideoCodec = codecValue_;
    }
    format.ClosedGop = mpeg_ && closeGop_;

    Geometry& g = *geometry_;
    g.frame = format.FrameSize;
    const int W = g.frame.width(), H = g.frame.height();
    const double a = double(showSize.height()) / showSize.width();
    if (menu) {
        g.picture = g.frame;
    } else {
        int w = W, h = nearest(W * a);
        if (h >= H) {
            h = H;
            w = nearest(H / a);
        }
        g.picture = QSize(w, h);
    }
    const int w = g.picture.width(), h = g.picture.height();
    // The 4:3 box around the picture: as wide as a picture wider than 4:3, else as high.
    if (menu)
        g.box = g.picture;
    else
        g.box = std::int64_t{w} * 3 >= std::int64_t{h} * 4 ? QSize(w, nearest(w * 0.75))
                                                           : QSize(nearest(h / 0.75), h);
    g.client = (mode_ == 2 || menu) ? g.picture : QSize(nearest(w * 0.9), nearest(h * 0.9));
    g.fit = FitToAspect(showSize, QRect(QPoint(0, 0), g.client));
    return true;
}

bool TTransitionForm::generateVideo(bool menu) {
    startTick_ = nowMs();
    TVideoFormat format;
    if (!setUp(menu, format))
        return false;
    baseSeed_ = Seed ? *Seed : static_cast<std::uint32_t>(lvrandom::Random(0x7FFFFFFF));
    const int count = show_.Slides().Count();
    transitionFrames_.assign(static_cast<std::size_t>(count), 0);
    holdFrames_.assign(static_cast<std::size_t>(count), 0);
    totalFrames_ = 0;
    framesEncoded_ = 0;

    // The mixed sound goes into a work folder of this run's own, locked while the run lasts, so
    // that what a killed run leaves is cleared away by the next job that takes a work folder.
    const QString temp = GetTempFolder();
    if (temp.isEmpty()) {
        fail(QStringLiteral("The temporary folder cannot be used."));
        return false;
    }
    TWorkFolder work;
    if (!work.TakeNew(temp + QStringLiteral("video"))) {
        fail(QStringLiteral("Cannot create a sound file in %1.").arg(temp));
        return false;
    }
    const QString wave = work.Path() + QStringLiteral("/_temp_.wav");

    show_.NumberSlides();
    show_.SetPlaying(true);
    struct PlayingOff {
        TSlideShow& show;
        ~PlayingOff() { show.SetPlaying(false); }
    } playingOff{show_};

    sound_ = std::make_unique<SoundState>();
    bool ok = sound_->library.startNonRealtime(format.SampleRate);
    if (!ok)
        fail(QStringLiteral("The sound library does not start at %1 Hz.").arg(format.SampleRate));
    if (ok) {
        sound_->timeline = std::make_unique<TVideoSoundTimeline>([this](const QString& file, QString* error) {
            return SoundFileLengthMs(sound_->library, file, error);
        });
        ok = countingPass(menu);
    }
    // What the counting pass's runs left goes back before the encoding pass needs its own.
    lvraster::giveBackJobMemory();
    if (ok && !Aborted())
        ok = soundPass(wave);
    sound_->library.close();
    sound_.reset();
    if (ok && !Aborted())
        ok = encodingPass(format, wave, menu);
    if (Aborted()) {
        report(QStringLiteral("Generation aborted"), 0, 0);
        return false;
    }
    report(QString(), totalFrames_, totalFrames_);
    return ok;
}

bool TTransitionForm::countingPass(bool menu) {
    const int count = show_.Slides().Count();
    double videoTime = 0;
    if (!menu) {
        const int leadIn = nearest(2000.0 / period_);
        totalFrames_ = leadIn;
        videoTime = leadIn * period_;
    }
    // Each slide in the show's order: its transition's frames, then how long it stays, following
    // the sound tracks.
    const auto account = [&](int i, TSlide& work, int f) {
        transitionFrames_[static_cast<std::size_t>(i)] = f;
        totalFrames_ += f;
        const double t = f * period_;
        videoTime += t;
        sound_->timeline->SlideTransition(work, i, t, videoTime);
        const std::int64_t hold = sound_->timeline->HoldMs(work, t);
        const int holdFrames = nearest(double(hold) / period_);
        holdFrames_[static_cast<std::size_t>(i)] = holdFrames;
        videoTime += double(hold);
        totalFrames_ += holdFrames;
        sound_->timeline->SlideHold(work, hold);
    };
    const auto progress = [&](int i) {
        report(QStringLiteral("Calculating frame count for Slide %1 of %2.").arg(i + 1).arg(count), i, count);
    };
    if (countsWithoutComposing()) {
        // No slide's count depends on what composition makes: each is counted from the slide's
        // settings and area alone, in the show's order, nothing composed and nothing drawn.
        QImage blank(geometry_->client, QImage::Format_RGB32);
        blank.fill(Qt::black);
        const TTEAbortQueryEvent abortQuery = [this](TTransitionEffect&, bool& abort) { abort = Aborted(); };
        for (int i = 0; i < count && !Aborted(); ++i) {
            progress(i);
            if (const QString warning = lvvideo::SlidePictureWarning(show_, i); !warning.isEmpty())
                warnings_ << warning;
            TSlide work(&show_);
            work.ApplyStyleSheet(*show_.Slides().Slide(i), show_.StyleSheet, false);
            int f = 0;
            if (work.GetDisplayable()) {
                placeChangedArea(work);
                TTransition transition;
                transition.Assign(work.Style_Sheet_Options.Contains(ssTransition)
                                      ? show_.StyleSheet.Transition
                                      : work.Transition);
                TTransitionRunContext context(SlideSeed(baseSeed_, i));
                f = CountTransitionFrames(context, transition, blank, &work, abortQuery,
                                          show_.StyleSheet.RandomSet, nearest(1000.0 / period_));
            }
            account(i, work, f);
        }
    } else {
        // The transitions run on several cores, several slides at once; their counts come back
        // here in the show's order.
        lvvideo::PicturePool pool(static_cast<std::size_t>(renderThreads()) * 2);
        lvvideo::SlideFrameChain chain(show_, chainSettings(renderThreads()), abort_, pool);
        for (int i = 0; i < count && !Aborted(); ++i) {
            progress(i);
            lvvideo::SlideFrames* slide = chain.next();
            if (!slide) {
                if (const QString failure = chain.failure(); !failure.isEmpty()) {
                    fail(failure);
                    Abort();
                    return false;
                }
                break;
            }
            if (!slide->Warning.isEmpty())
                warnings_ << slide->Warning;
            chain.finish(slide);
            if (!slide->Error.isEmpty()) {
                fail(slide->Error);
                Abort();
                return false;
            }
            account(i, *slide->Work, slide->Frames);
            chain.release(slide);
        }
        if (!Aborted() && !chain.next())
            waitForEnd_ = chain.waitedForEnd();
        chain.stop();
    }
    sound_->timeline->Finish();
    warnings_ << sound_->timeline->Warnings();
    if (count > 0) {
        // The last picture stays a little longer, so that the video does not end on its cut.
        holdFrames_.back() += 19;
        totalFrames_ += 19;
    }
    report(QString(), count, count);
    return true;
}

// True when no slide's transition count depends on what composition makes of it: no zoom, pan or
// float (FrameCountDependsOnPictures), and no area that composition finds (a change cropped to the
// picture as placed or to a caption as drawn).
bool TTransitionForm::countsWithoutComposing() const {
    for (const TSlideCaption& preset : show_.StyleSheet.PresetCaptions)
        if (preset.Visible && preset.CropToCaption)
            return false;
    for (int i = 0; i < show_.Slides().Count(); ++i) {
        TSlide work(&show_);
        work.ApplyStyleSheet(*show_.Slides().Slide(i), show_.StyleSheet, false);
        if (!work.GetDisplayable())
            continue;
        const TTransition& transition =
            work.Style_Sheet_Options.Contains(ssTransition) ? show_.StyleSheet.Transition : work.Transition;
        if (FrameCountDependsOnPictures(transition, show_.StyleSheet.RandomSet))
            return false;
        if (work.CropToImage && !work.FileName.isEmpty())
            return false;
        for (const auto& caption : work.Captions)
            if (caption->Visible && caption->CropToCaption)
                return false;
    }
    return true;
}

// The area composition gives the transition of `work` (a displayable slide whose area is its
// screen crop): the crop rescaled to the show's place in the client area, moved there.
void TTransitionForm::placeChangedArea(TSlide& work) const {
    const QRect& fit = geometry_->fit;
    work.ScaleToScreen(fit.width(), fit.height());
    work.ChangedArea = work.ScreenCrop;
    TRect& a = work.ChangedArea;
    if (a.Right != 0 && fit.topLeft() != QPoint(0, 0)) {
        a.Left += fit.x();
        a.Right += fit.x();
        a.Top += fit.y();
        a.Bottom += fit.y();
    }
}

int TTransitionForm::cores() const {
    return Threads > 0 ? Threads : QThread::idealThreadCount();
}

int TTransitionForm::renderThreads() const {
    return std::clamp(cores() / 2, 1, 4);
}

lvvideo::SlideFramesSettings TTransitionForm::chainSettings(int threads) const {
    lvvideo::SlideFramesSettings settings;
    settings.Fit = geometry_->fit;
    settings.Client = geometry_->client;
    settings.FramesPerSecond = nearest(1000.0 / period_);
    settings.BaseSeed = baseSeed_;
    settings.Threads = threads;
    return settings;
}

bool TTransitionForm::soundPass(const QString& wavPath) {
    TVideoSoundProgress progress;
    progress.Label = [this](const QString& text) { report(text, 0, 0); };
    progress.StopRequested = [this] { return Aborted(); };
    const TVideoSoundOutcome outcome =
        WriteVideoSound(sound_->library, *sound_->timeline, show_.Slides(), wavPath, progress);
    warnings_ << outcome.Warnings;
    if (outcome.Result == TVideoSoundResult::Stopped) {
        Abort();
        return false;
    }
    if (outcome.Result == TVideoSoundResult::Failed) {
        fail(outcome.Error);
        return false;
    }
    return true;
}

bool TTransitionForm::encodingPass(const TVideoFormat& format, const QString& wavPath, bool menu) {
    const Geometry g = *geometry_;
    report(QStringLiteral("Writing the output file..."), 0, totalFrames_);
    QString error;
    std::unique_ptr<TVideoEncoder> encoder =
        TVideoEncoder::Open(format, outputPath_, wavPath, Threads, error, gate_.get());
    if (!encoder) {
        fail(error);
        return false;
    }

    // The preview shows a delivered frame about ten times a second: the GUI thread asks, the next
    // worker to convert a record scales it to the preview's size, and the GUI thread shows it
    // when that record is encoded. The encoder never waits for the preview.
    const QSize previewSize = showPreview();
    struct HidePreview {
        TTransitionForm& form;
        ~HidePreview() {
            if (form.preview_)
                form.preview_->hide();
            else if (form.OnPreviewFrame)
                form.OnPreviewFrame(QImage());
        }
    } hidePreview{*this};
    std::atomic<bool> previewWanted{!previewSize.isEmpty()};
    std::int64_t lastPreview = nowMs();

    // The slides' transitions run on several cores, and their frames come back in order to a
    // thread of their own, which hands them on as records; workers letterbox and convert the
    // records while the encoder works on this thread, its segments on every core.
    const QSize target = mpeg_ ? g.box : g.frame;
    // Half the cores convert (the encoder's segments take the other half): about what the
    // encoder takes, with a record more in the window than they convert at once, so that the
    // next is there when one is done; a free picture or two is kept for the next frames' copies.
    const int converters = std::max(1, cores() / 2);
    ConversionWindow window(static_cast<std::size_t>(converters) + 1);
    lvvideo::PicturePool pool(2);
    TVideoFramePool framePool(format);
    QString renderError;
    QImage thumbnail; // the renderer's, until it is joined
    const std::vector<int> holds = holdFrames_;
    // The slides' frames are taken in order: one run for the slide being taken and one ahead
    // keep the frames coming (more would only hold more frames in memory).
    lvvideo::SlideFramesSettings settings = chainSettings(std::min(2, renderThreads()));
    settings.KeepFrames = true;
    // A frame ahead of the renderer is enough: the conversion window behind it holds more.
    settings.FramesAhead = 1;
    // Laid into the rows of the box they show in as they are copied, not once more by the
    // converters, which take the box's black rows above and below as read.
    settings.Box = QSize(target.width(), std::min(target.height(), g.client.height()));
    settings.WaitForEnd = waitForEnd_;
    // A thread body fails the video with its reason, whatever it fails on.
    std::mutex failureMutex;
    const auto failVideo = [&](const QString& reason) {
        {
            std::lock_guard lock(failureMutex);
            if (renderError.isEmpty())
                renderError = reason;
        }
        Abort();
        window.close();
    };
    std::thread renderer([&] {
        try {
            lvvideo::SlideFrameChain chain(show_, settings, abort_, pool);
            bool open = true;
            // Pictures go to the converters as the rows of the box they show in, as the frames
            // do: the lead-in and a slide that shows nothing are laid there first.
            const QSize rowsSize = settings.Box;
            const QPoint at((rowsSize.width() - g.client.width()) / 2,
                            (rowsSize.height() - g.client.height()) / 2);
            const auto asRows = [&](const QImage& picture) {
                return rowsSize.width() < g.client.width() || picture.size() != g.client
                           ? picture
                           : pool.boxed(picture, rowsSize, at);
            };
            if (!menu)
                open = window.push({asRows(chain.first()), nearest(2000.0 / period_)});
            while (open && !Aborted()) {
                lvvideo::SlideFrames* slide = chain.next();
                if (!slide) {
                    if (const QString failure = chain.failure(); !failure.isEmpty())
                        failVideo(failure);
                    break;
                }
                QImage frame;
                while (open && chain.nextFrame(slide, frame))
                    open = window.push({std::move(frame), 1});
                if (!open)
                    break;
                if (!slide->Error.isEmpty()) {
                    failVideo(slide->Error);
                    break;
                }
                const TSlide& work = *slide->Work;
                if (thumbnailWanted_ && (!work.FileName.isEmpty() || !work.Captions.empty())) {
                    thumbnail = slide->End.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    thumbnailWanted_ = false;
                }
                open = window.push({asRows(slide->Held), holds[static_cast<std::size_t>(slide->Index)]});
                chain.release(slide);
            }
            chain.stop();
        } catch (const std::exception& e) {
            failVideo(
                QStringLiteral("The video could not be made: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        window.endOfInput();
    });
    std::vector<std::thread> workers;
    struct Join {
        std::thread& renderer;
        std::vector<std::thread>& workers;
        ConversionWindow& window;
        ~Join() {
            window.close();
            if (renderer.joinable())
                renderer.join();
            for (std::thread& w : workers)
                if (w.joinable())
                    w.join();
        }
    } join{renderer, workers, window};
    const bool keepPictures = static_cast<bool>(OnFrameRecord);
    for (int i = 0; i < converters; ++i) {
        workers.emplace_back([&] {
            // The converters, like the segments' encoders, yield to the threads that hand
            // the frames on in order, which would otherwise wait behind them for a core.
            LowerWorkerThreadPriority();
            std::optional<TVideoFrameConverter> converter;
            try {
                converter.emplace(format, 1, &framePool);
            } catch (const std::exception& e) {
                failVideo(
                    QStringLiteral("The video could not be made: %1").arg(QString::fromLocal8Bit(e.what())));
                return;
            }
            Letterbox letterbox(target);
            while (ConversionWindow::Item* item = window.take()) {
                QImage picture = std::move(item->record.picture);
                item->record.picture = QImage();
                try {
                    // Frames come as the rows of the box they show in (its black rows above and
                    // below never made); the lead-in and some held pictures come at their own
                    // size and are laid into the box here.
                    const bool rows = picture.width() == target.width() && picture.height() < target.height();
                    if (rows)
                        converter->ConvertRows(picture, (target.height() - picture.height()) / 2,
                                               target.height(), item->frame, item->error);
                    if (previewWanted.exchange(false))
                        item->preview = previewOf(picture, target, previewSize);
                    if (!rows || keepPictures) {
                        const QImage& boxed = picture.size() == target ? picture : letterbox(picture);
                        if (!rows)
                            converter->Convert(boxed, item->frame, item->error);
                        if (keepPictures)
                            item->picture = boxed.copy();
                    }
                } catch (const std::exception& e) {
                    // The encoder finds the record failed and fails the video with it.
                    item->error = QString::fromLocal8Bit(e.what());
                }
                window.converted(item);
                pool.recycle(std::move(picture));
            }
        });
    }

    ConversionWindow::Item item;
    bool ok = true;
    while (ok && !Aborted() && window.pop(item)) {
        if (!item.error.isEmpty()) {
            error = QStringLiteral("%1: %2").arg(outputPath_, item.error);
            ok = false;
            break;
        }
        if (OnFrameRecord)
            OnFrameRecord(item.picture, item.record.repeats);
        const auto reportWriting = [this] {
            report(QStringLiteral("Writing Frame %1 of %2")
                       .arg(std::min(framesEncoded_, totalFrames_))
                       .arg(totalFrames_),
                   std::min(framesEncoded_, totalFrames_), totalFrames_);
        };
        // A slide's hold comes from the show file and may last days: its frames go to the
        // encoder 250 at a time, with a report between, so that Stop is heard meanwhile.
        constexpr int kFramesPerWrite = 250;
        for (int left = std::max(1, item.record.repeats); ok && left > 0 && !Aborted();) {
            const int n = std::min(left, kFramesPerWrite);
            ok = encoder->WriteFrame(item.frame, n, error);
            left -= n;
            framesEncoded_ += n;
            if (left > 0)
                reportWriting();
        }
        if (!item.preview.isNull()) {
            previewFrame(item.preview);
            lastPreview = nowMs();
        } else if (!previewSize.isEmpty() && nowMs() - lastPreview >= 100) {
            previewWanted.store(true);
            lastPreview = nowMs();
        }
        reportWriting();
    }
    window.close();
    renderer.join();
    for (std::thread& w : workers)
        w.join();
    if (!renderError.isEmpty()) {
        encoder->Abandon();
        fail(renderError);
        return false;
    }
    if (Aborted()) {
        encoder->Abandon();
        return false;
    }
    // The thumbnail belongs to the video: both are staged and take the places of the earlier
    // ones together, so a run that fails or is stopped leaves the earlier video with its own
    // thumbnail. A video without a thumbnail takes away the one it replaces.
    QString reason;
    bool thumbnailStaged = false;
    if (ok && !thumbnail.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        thumbnailStaged = thumbnail.save(&buffer, "BMP") && gate_->StageBytes(ThumbnailPath(), bytes, reason);
        if (!thumbnailStaged) {
            ok = false;
            error = QStringLiteral("Cannot write the thumbnail %1: %2").arg(ThumbnailPath(), reason);
        }
    }
    if (!ok || !encoder->Finish(error)) {
        encoder->Abandon();
        fail(error);
        return false;
    }
    if (!thumbnailStaged)
        gate_->RemoveAtCommit(ThumbnailPath());
    if (!gate_->CommitAll(error)) {
        fail(QStringLiteral("Cannot write the video file %1: %2").arg(outputPath_, error));
        return false;
    }
    return true;
}
