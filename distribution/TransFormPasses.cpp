// The making of a video up to its encoding: MakeVideo, the set-up of the run (the output's
// format and the frame geometry of its mode), the counting pass that times every slide and
// follows the sound tracks, and the sound pass that writes the video's wave file. The encoding
// pass is in TransFormEncoding.cpp.

#include "distribution/TransFormUnit.h"

#include "base/Random.h"
#include "compose/TransitionRun.h"
#include "discvideo/VideoEncoder.h"
#include "distribution/TransFormState.h"
#include "distribution/VideoSlideFrames.h"
#include "distribution/VideoSound.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/RunningJobs.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"
#include "transitions/FrameMemory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace {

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

} // namespace

std::uint32_t TTransitionForm::SlideSeed(std::uint32_t Base, int Index) {
    return lvvideo::SlideFrameChain::SlideSeed(Base, Index);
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
            SetVideoFrameSize(format,
                              QSize(352, lvtransform::nearest(352.0 * screen.height() / screen.width())));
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
        int w = W, h = lvtransform::nearest(W * a);
        if (h >= H) {
            h = H;
            w = lvtransform::nearest(H / a);
        }
        g.picture = QSize(w, h);
    }
    const int w = g.picture.width(), h = g.picture.height();
    // The 4:3 box around the picture: as wide as a picture wider than 4:3, else as high.
    if (menu)
        g.box = g.picture;
    else
        g.box = std::int64_t{w} * 3 >= std::int64_t{h} * 4 ? QSize(w, lvtransform::nearest(w * 0.75))
                                                           : QSize(lvtransform::nearest(h / 0.75), h);
    g.client = (mode_ == 2 || menu) ? g.picture
                                    : QSize(lvtransform::nearest(w * 0.9), lvtransform::nearest(h * 0.9));
    g.fit = FitToAspect(showSize, QRect(QPoint(0, 0), g.client));
    return true;
}

bool TTransitionForm::generateVideo(bool menu) {
    startTick_ = lvtransform::nowMs();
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
        const int leadIn = lvtransform::nearest(2000.0 / period_);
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
        const int holdFrames = lvtransform::nearest(double(hold) / period_);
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
                                          show_.StyleSheet.RandomSet, lvtransform::nearest(1000.0 / period_));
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
    settings.FramesPerSecond = lvtransform::nearest(1000.0 / period_);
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
