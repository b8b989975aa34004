// The sound pass of a generated video (VideoSound.h): every occurrence of the timeline rendered
// through the sound library, the slides' envelopes laid over it and both tracks mixed into one
// WAV file; and the whole of it for a show, as lvtool and the tests run it. The counting pass's
// bookkeeping is in VideoSoundTimeline.cpp.

#include "distribution/VideoSound.h"

#include "base/AsmTrunc.h"
#include "compose/RenderSlide.h"
#include "compose/TransitionRun.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/SlideSound.h"
#include "platform/App_Common.h"
#include "platform/SoundLibrary.h"
#include "platform/WorkFolder.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kVolumeMax = 255;
constexpr int kFadeUpStart = 4; // a fade-up starts just above silence, never at 0 (0 ends a sound)
constexpr std::int64_t kSilencePiece = 2048;
constexpr std::int64_t kEnvelopePiece = 8192;
constexpr std::int64_t kMixPiece = 16384;
constexpr int kWavHeaderSize = 44;

std::int64_t nearest(long double x) {
    return roundHalfEven(x);
}

std::int32_t clamp32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// A slide's volume as the envelope uses it: the designer can store 256, which means full volume.
int settingVolume(const TSlideSound& s) {
    return std::min<int>(s.Volume, kVolumeMax);
}

bool isMidiFile(const QString& file) {
    return file.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive) ||
           file.endsWith(QLatin1String(".midi"), Qt::CaseInsensitive);
}

const TSlideSound& trackOf(const TSlide& slide, int track) {
    return track == 0 ? slide.TrackA : slide.TrackB;
}

// ---- The sound pass ----

struct Segment {
    int Volume;
    std::int64_t Length; // 16-bit values
};

// How long the occurrence played: from its start point to where it stopped in its file. (Its
// position alone would let a sound that starts late in its file run on past its stop point by
// that start point.)
std::int64_t playedMs(const TSoundRec& o) {
    return std::max<std::int64_t>(std::int64_t{o.Position} - o.StartPoint, 0);
}

// The volume envelope of occurrence o, as segments from the start of its rendering: the levels
// of the slides it plays under, with their fades, until its budget of values is spent, its
// volume falls to 0 or a slide starts another sound on its track.
std::vector<Segment> envelopeOf(const TSoundRec& o, const TSlideList& slides,
                                const std::vector<TVideoSlideTiming>& timing, double valuesPerMs) {
    std::vector<Segment> out;
    const int last = std::min<int>(slides.Count(), int(timing.size())) - 1;
    int k = o.FirstSlide;
    if (k < 0 || k > last)
        return out;
    const TSlideSound* s = &trackOf(*slides.Slide(k), o.Track);
    const std::int64_t budgetAll = nearest(valuesPerMs * playedMs(o));
    std::int64_t budget = budgetAll;
    int level = s->FadeOption == foNone     ? settingVolume(*s)
                : s->FadeOption == foFadeUp ? kFadeUpStart
                                            : kVolumeMax;
    long double accumulated = 0;
    const auto add = [&](int volume, std::int64_t length) {
        out.push_back({volume, std::max<std::int64_t>(length, 0)});
    };
    for (;;) {
        const int v = settingVolume(*s);
        const TVideoSlideTiming& time = timing[std::size_t(k)];
        const long double spanMs = k == o.FirstSlide
                                       ? (long double)time.HoldMs
                                       : (long double)time.TransitionMs + (long double)time.HoldMs;
        const long double span = valuesPerMs * spanMs;
        // A fade of no time is an immediate change; so is one below zero (a damaged show file,
        // or a slide made in code): stepped over, a fade of minus 24 days would take hours.
        if (s->FadeOption == foNone || level == v || s->FadeTime <= 0) {
            const std::int64_t length = std::min(nearest(span), budget);
            add(v, length);
            budget -= std::max<std::int64_t>(length, 0);
        } else {
            const std::int64_t fade = nearest((long double)valuesPerMs * s->FadeTime);
            const int distance = v - level;
            long double d = (long double)fade / std::abs(distance);
            if (d == 0)
                d = 1;
            std::int64_t n = std::max<std::int64_t>(nearest(fade / d), 1);
            std::int64_t delta = distance / n;
            while (n > 1 && n * delta > fade) {
                d += 1;
                n = std::max<std::int64_t>(nearest(fade / d), 1);
                delta = distance / n;
            }
            if (delta == 0 && level < v) {
                delta = distance;
                n = 1;
            }
            const bool up = distance > 0;
            for (std::int64_t i = 0; i < n; ++i) {
                add(level, nearest(d));
                budget = nearest((long double)budget - d);
                level += int(delta);
                if (up && level > kVolumeMax) {
                    level = kVolumeMax;
                    delta = 0;
                } else if (!up && level < 0) {
                    level = 0;
                    delta = 0;
                }
                if (level < 1)
                    break;
            }
        }
        accumulated += span;
        const std::int64_t used = budgetAll - budget;
        if ((long double)used < accumulated) {
            // This catches up with the slides' time, never past the budget: a sound that stopped
            // in the middle of a slide (its stop point, a looping sound ended there) stops there.
            const std::int64_t length =
                std::min(nearest(accumulated - used), std::max<std::int64_t>(budget, 0));
            add(level, length);
            budget -= length;
        }
        level = v;
        ++k;
        if (k > last || v == 0 || budget < 1)
            break;
        s = &trackOf(*slides.Slide(k), o.Track);
        if (s->Play_Sound)
            break;
    }
    return out;
}

// A file failure as a sentence naming the file and giving the system's reason.
QString fileError(const QFileDevice& file, const QString& path) {
    return QStringLiteral("Cannot write the file \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), file.errorString());
}

// Writes all size bytes to a file opened unbuffered, going on after a short write: a full disc
// writes what fits without an error, and only the next write fails with the system's reason
// ("No space left on device"), which the file then reports.
bool writeFully(QFileDevice& file, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

class SoundPass {
public:
    SoundPass(lvsound::SoundLibrary& library, TVideoSoundTimeline& timeline, const TSlideList& slides,
              const TVideoSoundProgress& progress, const QStringList& keep)
        : library_(library), timeline_(timeline), slides_(slides), progress_(progress), keep_(keep),
          rate_(library.mixRate()), valuesPerMs_(rate_ / 500.0), bytesPerMs_(rate_ / 250.0) {}

    TVideoSoundOutcome run(const QString& wavPath);

private:
    bool stopRequested() const { return progress_.StopRequested && progress_.StopRequested(); }
    void label(const QString& text) const {
        if (progress_.Label)
            progress_.Label(text);
    }
    void bar(std::int64_t position, std::int64_t maximum) const {
        if (progress_.Bar)
            progress_.Bar(position, maximum);
    }
    bool fail(const QString& text) {
        error_ = text;
        return false;
    }

    // False, with the reason, when sound data of that many bytes is more than a WAV file holds.
    bool fitsWav(std::int64_t bytes) {
        if (bytes <= std::int64_t{std::numeric_limits<std::uint32_t>::max()} - kWavHeaderSize)
            return true;
        return fail(QStringLiteral("The sound track is too long for a WAV file (%1 bytes).").arg(bytes));
    }
    std::int64_t longestTrackBytes() const;
    bool buildTrack(int track, QFile& file);
    bool insertSilence(QFile& file, std::int64_t ms, std::int64_t frames);
    bool renderOccurrence(TSoundRec& o, QFile& track);
    bool renderStream(const TSoundRec& o, QFile& stream);
    std::int64_t applyEnvelope(const std::vector<Segment>& segments, QFile& stream);
    bool mix(QFile& a, QFile& b, const QString& wavPath);

    lvsound::SoundLibrary& library_;
    TVideoSoundTimeline& timeline_;
    const TSlideList& slides_;
    const TVideoSoundProgress& progress_;
    QStringList keep_; // the files the sound is made from, which the WAV never replaces
    const int rate_;
    const double valuesPerMs_;
    const double bytesPerMs_;
    QString workFolder_;
    QString error_;
    bool stopped_ = false;
    int counted_ = 0;
    QStringList warnings_;
};

bool SoundPass::insertSilence(QFile& file, std::int64_t ms, std::int64_t frames) {
    label(QStringLiteral("Inserting %1 milliseconds of silence...").arg(ms));
    static const std::array<char, kSilencePiece> zeros{};
    const std::int64_t total = 4 * frames;
    // A slide's time comes from the show file and may be hours: Stop is asked after every
    // megabyte of silence.
    constexpr int kPiecesBetweenPolls = (1 << 20) / kSilencePiece;
    int pieces = 0;
    for (std::int64_t done = 0; done < total;) {
        if (++pieces % kPiecesBetweenPolls == 0 && stopRequested()) {
            stopped_ = true;
            return false;
        }
        const std::int64_t piece = std::min(kSilencePiece, total - done);
        if (!writeFully(file, zeros.data(), piece))
            return fail(fileError(file, file.fileName()));
        done += piece;
        bar(done, total);
    }
    return true;
}

bool SoundPass::buildTrack(int track, QFile& file) {
    const int all = int(timeline_.Occurrences().size());
    for (TSoundRec& o : timeline_.Occurrences()) {
        if (o.Track != track)
            continue;
        if (stopRequested()) {
            stopped_ = true;
            return false;
        }
        const std::int64_t at = file.pos();
        const std::int64_t p = nearest(at / (long double)bytesPerMs_);
        const std::int64_t gap = std::int64_t{o.Start} - p;
        const std::int64_t frames = nearest((long double)gap * rate_ / 1000);
        if (frames < 1) {
            // The sound starts before the previous one ended: it overwrites that one's end.
            if (!file.seek(std::max<std::int64_t>(at - 4 * -frames, 0)))
                return fail(fileError(file, file.fileName()));
        } else if (!insertSilence(file, gap, frames)) {
            return false;
        }
        if (!file.resize(file.pos()))
            return fail(fileError(file, file.fileName()));
        ++counted_;
        label(
            QStringLiteral("Adding file to sound track:\r%1 (%2 of %3)").arg(o.File).arg(counted_).arg(all));
        bar(0, 1);
        if (!renderOccurrence(o, file))
            return false;
    }
    return true;
}

bool SoundPass::renderStream(const TSoundRec& o, QFile& stream) {
    QString error;
    const int handle = library_.openStream(o.File, o.Loop, &error);
    if (handle == 0) {
        warnings_ << QStringLiteral("Slide %1: the sound %2 gives silence: %3")
                         .arg(o.FirstSlide + 1)
                         .arg(o.File, error);
        return true;
    }
    const std::int64_t limit = std::int64_t(std::ceil(4.0L * valuesPerMs_ * playedMs(o)));
    bool writeFailed = false;
    std::int64_t written = 0;
    library_.setMixTap([&](const std::int16_t* samples, int frames) {
        const qint64 bytes = qint64(frames) * 4;
        if (!writeFailed && !writeFully(stream, reinterpret_cast<const char*>(samples), bytes))
            writeFailed = true;
        written += bytes;
    });
    library_.setStreamTimeMs(handle, o.StartPoint);
    const int channel = library_.playStream(handle, false);
    bool notMixing = false;
    // Mixing a block takes microseconds: asking for a stop after every few blocks is often enough.
    for (int blocks = 0; channel > 0 && library_.isPlaying(channel) && written < limit && !writeFailed;
         ++blocks) {
        if (blocks % 8 == 0) {
            if (stopRequested()) {
                stopped_ = true;
                break;
            }
            bar(written, limit);
        }
        if (!library_.update()) {
            notMixing = true;
            break;
        }
    }
    library_.setMixTap({});
    library_.closeStream(handle);
    if (writeFailed)
        return fail(fileError(stream, stream.fileName()));
    if (notMixing)
        return fail(QStringLiteral("The sound library is not in its non-real-time mode."));
    return !stopped_;
}

std::int64_t SoundPass::applyEnvelope(const std::vector<Segment>& segments, QFile& stream) {
    std::int64_t count = 0;
    for (const Segment& s : segments) {
        if (s.Volume == 0)
            break;
        count += s.Length;
    }
    const std::int64_t rendered = stream.size() / 2;
    std::vector<std::int16_t> piece(kEnvelopePiece / 2);
    std::size_t seg = 0;
    std::int64_t segEnd = segments.empty() ? 0 : segments[0].Length;
    const std::int64_t limit = std::min(count, rendered);
    for (std::int64_t at = 0; at < limit;) {
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(piece.size()), limit - at);
        stream.seek(at * 2);
        if (stream.read(reinterpret_cast<char*>(piece.data()), n * 2) != n * 2)
            break;
        for (std::int64_t i = 0; i < n; ++i) {
            while (at + i >= segEnd && seg + 1 < segments.size())
                segEnd += segments[++seg].Length;
            const int w = segments[seg].Volume;
            if (w < kVolumeMax) {
                const double scaled = std::nearbyint(piece[std::size_t(i)] * (w / 255.0));
                piece[std::size_t(i)] = std::int16_t(scaled);
            }
        }
        stream.seek(at * 2);
        if (!writeFully(stream, reinterpret_cast<const char*>(piece.data()), n * 2))
            break;
        at += n;
    }
    return count;
}

bool SoundPass::renderOccurrence(TSoundRec& o, QFile& track) {
    const std::vector<Segment> segments = envelopeOf(o, slides_, timeline_.Timing(), valuesPerMs_);
    QFile stream(workFolder_ + QStringLiteral("_stream_.tmp"));
    if (!stream.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(fileError(stream, stream.fileName()));
    if (!renderStream(o, stream)) {
        stream.remove();
        return false;
    }
    const std::int64_t count = applyEnvelope(segments, stream);
    if (stream.error() != QFileDevice::NoError) {
        stream.remove();
        return fail(fileError(stream, stream.fileName()));
    }
    // Whole sample frames only: an odd count of values would put every later sound of the track
    // on the wrong channel.
    const std::int64_t copy = std::min(2 * count, std::int64_t(stream.size())) / 4 * 4;
    stream.seek(0);
    std::vector<char> buffer(static_cast<std::size_t>(kMixPiece));
    for (std::int64_t done = 0; done < copy;) {
        const std::int64_t n = std::min<std::int64_t>(kMixPiece, copy - done);
        if (stream.read(buffer.data(), n) != n) {
            stream.remove();
            return fail(fileError(stream, stream.fileName()));
        }
        if (!writeFully(track, buffer.data(), n)) {
            stream.remove();
            return fail(fileError(track, track.fileName()));
        }
        done += n;
    }
    stream.remove();
    o.End = clamp32(nearest(count / (long double)valuesPerMs_));
    return true;
}

void putLe32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xFF);
}

void putLe16(char* at, std::uint16_t v) {
    at[0] = char(v & 0xFF);
    at[1] = char(v >> 8);
}

QByteArray wavHeader(int rate, std::uint32_t riffSize, std::uint32_t dataSize) {
    QByteArray h(kWavHeaderSize, '\0');
    char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    putLe32(p + 4, riffSize);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putLe32(p + 16, 16);
    putLe16(p + 20, 1);
    putLe16(p + 22, 2);
    putLe32(p + 24, std::uint32_t(rate));
    putLe32(p + 28, std::uint32_t(rate) * 4);
    putLe16(p + 32, 4);
    putLe16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    putLe32(p + 40, dataSize);
    return h;
}

bool SoundPass::mix(QFile& a, QFile& b, const QString& wavPath) {
    QString reason;
    const auto wavError = [&] {
        return fail(QStringLiteral("Cannot write the file \"%1\": %2")
                        .arg(QDir::toNativeSeparators(wavPath), reason));
    };
    TWriteGate gate;
    QStringList keep = keep_;
    for (int i = 0; i < slides_.Count(); ++i)
        keep << slides_.Slide(i)->TrackA.FileName << slides_.Slide(i)->TrackB.FileName;
    gate.Keep(keep, QStringLiteral("a file of the show"));
    gate.Write(wavPath);
    const std::unique_ptr<TGateFile> file = gate.Open(wavPath, reason);
    if (!file)
        return wavError();
    TGateFile& wav = *file;
    const QByteArray emptyHeader = wavHeader(rate_, 0, 0);
    if (!wav.WriteAll(emptyHeader.constData(), kWavHeaderSize, reason))
        return wavError();
    if (a.size() == 0 && b.size() == 0) {
        // A video without any sound still gets a short silent track.
        const QByteArray zeros(kMixPiece, '\0');
        if (!writeFully(a, zeros.constData(), kMixPiece))
            return fail(fileError(a, a.fileName()));
    }
    const std::int64_t sizeA = a.size();
    const std::int64_t sizeB = b.size();
    if (!fitsWav(std::max(sizeA, sizeB)))
        return false;
    if (!a.seek(0) || !b.seek(0))
        return fail(fileError(a, a.fileName()));
    const std::int64_t maximum = std::max(sizeA, sizeB);
    bar(0, maximum);
    label(QStringLiteral("Mixing sound tracks..."));
    std::vector<std::int16_t> bufferA(kMixPiece / 2);
    std::vector<std::int16_t> bufferB(kMixPiece / 2);
    std::int64_t done = 0;
    while (a.pos() < sizeA - 1 || b.pos() < sizeB - 1) {
        std::fill(bufferA.begin(), bufferA.end(), 0);
        std::fill(bufferB.begin(), bufferB.end(), 0);
        const qint64 readA =
            a.pos() < sizeA - 1 ? a.read(reinterpret_cast<char*>(bufferA.data()), kMixPiece) : 0;
        const qint64 readB =
            b.pos() < sizeB - 1 ? b.read(reinterpret_cast<char*>(bufferB.data()), kMixPiece) : 0;
        if (readA < 0 || readB < 0)
            return fail(fileError(readA < 0 ? a : b, (readA < 0 ? a : b).fileName()));
        if (readA == 0 && readB == 0)
            break;
        lvsound::SoundLibrary::mixBuffers(bufferA.data(), bufferB.data(), int(kMixPiece / 4), kVolumeMax);
        const qint64 n = std::max(readA, readB);
        if (!wav.WriteAll(reinterpret_cast<const char*>(bufferA.data()), n, reason))
            return wavError();
        done += kMixPiece;
        bar(std::min(done, maximum), maximum);
        if (stopRequested()) {
            stopped_ = true;
            return false;
        }
    }
    bar(maximum, maximum);
    const std::int64_t size = wav.pos();
    const QByteArray header = wavHeader(rate_, std::uint32_t(size - 8), std::uint32_t(size - kWavHeaderSize));
    if (!wav.seek(0))
        return fail(fileError(wav, wavPath));
    if (!wav.WriteAll(header.constData(), kWavHeaderSize, reason) || !wav.Commit(reason))
        return wavError();
    return true;
}

// How long the longer track file will be: each occurrence ends at most its played time after its
// start (a later one on its track cuts it there), so the timeline tells before anything is made.
std::int64_t SoundPass::longestTrackBytes() const {
    std::int64_t bytes = kMixPiece; // the silent track of a video without sound
    for (const TSoundRec& o : timeline_.Occurrences()) {
        const long double endMs = (long double)o.Start + playedMs(o);
        bytes = std::max(bytes, 4 * nearest(endMs * rate_ / 1000));
    }
    return bytes;
}

TVideoSoundOutcome SoundPass::run(const QString& wavPath) {
    TVideoSoundOutcome outcome;
    if (rate_ <= 0) {
        outcome.Error = QStringLiteral("The sound library is not started.");
        return outcome;
    }
    // A show hours long would otherwise write gigabytes of work files before the mix finds them
    // too long.
    if (!fitsWav(longestTrackBytes())) {
        outcome.Error = error_;
        return outcome;
    }
    const QString temp = GetTempFolder();
    if (temp.isEmpty()) {
        outcome.Error = QStringLiteral("The private temporary folder cannot be used.");
        return outcome;
    }
    // A folder of its own, so that two generators never share their work files; what a killed
    // run leaves is cleared away by the next job that takes a work folder.
    TWorkFolder work;
    if (!work.TakeNew(temp + QStringLiteral("videosound"))) {
        outcome.Error = QStringLiteral("Cannot make a work folder in \"%1\".").arg(temp);
        return outcome;
    }
    workFolder_ = work.Path() + QLatin1Char('/');
    QFile fore(workFolder_ + QStringLiteral("_foretemp_.tmp"));
    QFile back(workFolder_ + QStringLiteral("_backtemp_.tmp"));
    // Unbuffered, so that a full disc is told at the write that meets it, with its reason.
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered;
    bool ok = fore.open(mode) || fail(fileError(fore, fore.fileName()));
    ok = ok && (back.open(mode) || fail(fileError(back, back.fileName())));
    ok = ok && buildTrack(0, fore) && buildTrack(1, back) && mix(fore, back, wavPath);
    fore.close();
    back.close();
    outcome.Warnings = warnings_;
    if (stopped_)
        outcome.Result = TVideoSoundResult::Stopped;
    else if (!ok)
        outcome.Error = error_;
    else
        outcome.Result = TVideoSoundResult::Written;
    return outcome;
}

} // namespace

TVideoSoundOutcome WriteVideoSound(lvsound::SoundLibrary& library, TVideoSoundTimeline& timeline,
                                   const TSlideList& slides, const QString& wavPath,
                                   const TVideoSoundProgress& progress, const QStringList& keep) {
    SoundPass pass(library, timeline, slides, progress, keep);
    return pass.run(wavPath);
}

void PrepareSlidesForVideo(TSlideList& slides) {
    for (int i = 0; i < slides.Count(); ++i) {
        TSlide& slide = *slides.Slide(i);
        for (TSlideSound* s : {&slide.TrackA, &slide.TrackB})
            if (s->Play_Sound && isMidiFile(s->FileName))
                s->Play_Sound = false;
        if (slide.Duration == sdEnterPressed) {
            slide.Duration = sdTimeElapsed;
            slide.Additional_Time = slide.Transition.Milliseconds + 5000;
        }
    }
}

TVideoSoundOutcome WriteShowVideoSound(TSlideShow& show, const std::vector<int>& transitionFrames,
                                       double framePeriodMs, int leadInFrames, int sampleRate,
                                       const QString& wavPath, const TVideoSoundProgress& progress) {
    TVideoSoundOutcome outcome;
    // The show's files as they are before the slides are prepared.
    const QStringList showFiles = FilesOfShow(show);
    lvsound::SoundLibrary library;
    if (!library.startNonRealtime(sampleRate)) {
        outcome.Error = QStringLiteral("The sound library does not start at %1 Hz.").arg(sampleRate);
        return outcome;
    }
    TSlideList& slides = show.Slides();
    PrepareSlidesForVideo(slides);
    TVideoSoundTimeline timeline(
        [&library](const QString& file, QString* error) { return SoundFileLengthMs(library, file, error); });
    double videoTime = leadInFrames * framePeriodMs;
    for (int i = 0; i < slides.Count(); ++i) {
        TSlide work(&show);
        work.ApplyStyleSheet(*slides.Slide(i), show.StyleSheet, false);
        const int frames = std::size_t(i) < transitionFrames.size() ? transitionFrames[std::size_t(i)] : 0;
        const double t = frames * framePeriodMs;
        videoTime += t;
        timeline.SlideTransition(work, i, t, videoTime);
        const std::int64_t hold = timeline.HoldMs(work, t);
        videoTime += double(hold);
        timeline.SlideHold(work, hold);
    }
    timeline.Finish();
    outcome = WriteVideoSound(library, timeline, slides, wavPath, progress, showFiles);
    outcome.Warnings = timeline.Warnings() + outcome.Warnings;
    library.close();
    return outcome;
}

std::vector<int> CountTransitionFrames(TSlideShow& show, int framesPerSecond, std::uint32_t seed,
                                       const std::function<bool()>& stopRequested) {
    std::vector<int> frames;
    const QSize size = show.CurrentSize.isEmpty() ? QSize(640, 480) : show.CurrentSize;
    QImage previous(size, QImage::Format_RGB32);
    previous.fill(Qt::black);
    show.NumberSlides();
    for (int i = 0; i < show.Slides().Count() && !(stopRequested && stopRequested()); ++i) {
        TSlide work(&show);
        work.ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
        if (!work.GetDisplayable()) {
            frames.push_back(0);
            continue;
        }
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
        work.RenderSlide(picture, nullptr, rsDrawAll, nullptr);
        frames.push_back(RunTransition(work.Transition, picture, previous, &work, {},
                                       show.StyleSheet.RandomSet, framesPerSecond, {}, seed));
        previous = picture;
    }
    return frames;
}

TVideoSoundOutcome MakeShowVideoSound(TSlideShow& show, double framePeriodMs, int sampleRate,
                                      const QString& wavPath, const TVideoSoundProgress& progress) {
    TVideoSoundOutcome outcome;
    // Refused before anything is counted or made.
    if (const QString refusal = ShowTargetRefusal(show, wavPath); !refusal.isEmpty()) {
        outcome.Error = refusal;
        return outcome;
    }
    constexpr std::uint32_t kSeed = 1; // the same random choices on every run
    const std::vector<int> frames = CountTransitionFrames(show, int(roundHalfEven(1000.0 / framePeriodMs)),
                                                          kSeed, progress.StopRequested);
    if (progress.StopRequested && progress.StopRequested()) {
        outcome.Result = TVideoSoundResult::Stopped;
        return outcome;
    }
    return WriteShowVideoSound(show, frames, framePeriodMs, int(roundHalfEven(2000.0 / framePeriodMs)),
                               sampleRate, wavPath, progress);
}
