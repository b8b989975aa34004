#include "player/TrackStarts.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// A slide that waits for a key counts this long.
constexpr std::int64_t kKeySlideMs = 5000;

// One track on the walk: the candidate file, its position and where it ends (0: it has ended).
struct Walk {
    int slide = -1; // the candidate's slide; -1: none
    QString fileName;
    std::int64_t pos = 0;
    std::int64_t len = 0;
};

// The last slide from N down to 1 that starts the track (Play_Sound), else 0.
int startingSlide(const TSlideShow& show, int N, bool trackA) {
    for (int i = N; i >= 1; --i) {
        const TSlide* slide = show.Slides().Slide(i);
        if ((trackA ? slide->TrackA : slide->TrackB).Play_Sound)
            return i;
    }
    return 0;
}

void startHere(Walk& walk, int index, const TSlideSound& setting, std::int64_t transitionMs,
               const TrackLength& lengthOf) {
    walk.slide = index;
    walk.fileName = setting.FileName;
    walk.len = std::max(0, lengthOf(index, setting.TrackNumber, setting.FileName));
    walk.pos = std::int64_t{setting.StartPoint} - transitionMs;
}

// A fade down to silence ends the track FadeTime after the slide began.
void fadeOut(Walk& walk, const TSlideSound& setting) {
    if (setting.FadeOption == foFadeDown && setting.Volume == 0 && walk.len - setting.FadeTime > walk.pos)
        walk.len = walk.pos + setting.FadeTime;
}

// Advances both positions by the slide's rule.
void advance(const TSlide& C, Walk& a, Walk& b) {
    const std::int64_t time = C.Additional_Time;
    switch (C.Duration) {
    case sdTimeElapsed:
        a.pos += time;
        b.pos += time;
        return;
    case sdForeSoundEnded:
        b.pos += (a.len - a.pos) + time;
        a.pos = 0;
        a.len = 0;
        return;
    case sdBackSoundEnded:
        a.pos += (b.len - b.pos) + time;
        b.pos = 0;
        b.len = 0;
        return;
    case sdForeSoundSync: {
        const std::int64_t increase = std::max<std::int64_t>(0, time - a.pos);
        a.pos += increase;
        b.pos += increase;
        return;
    }
    case sdBackSoundSync: {
        const std::int64_t increase = std::max<std::int64_t>(0, time - b.pos);
        a.pos += increase;
        b.pos += increase;
        return;
    }
    default:
        a.pos += kKeySlideMs;
        b.pos += kKeySlideMs;
        return;
    }
}

// A track that has played out before N, or is silent, does not start.
void dropEnded(Walk& walk, int volume) {
    if (walk.len < walk.pos || volume == 0)
        walk.len = 0;
    if (walk.len == 0)
        walk.slide = -1;
}

TrackStart result(const Walk& walk, int volume, int stopPoint) {
    TrackStart start;
    start.Play = walk.slide >= 0 && walk.pos >= 0;
    if (start.Play) {
        start.SlideIndex = walk.slide;
        start.FileName = walk.fileName;
        start.PositionMs = static_cast<int>(std::min<std::int64_t>(walk.pos, INT32_MAX));
        start.Volume = volume;
        start.StopPoint = stopPoint;
    }
    return start;
}

} // namespace

TrackStarts planTrackStarts(const TSlideShow& show, int N, const TrackLength& lengthOf) {
    TrackStarts starts;
    if (N <= 0 || N >= show.Slides().Count())
        return starts;
    const int first = std::max(0, std::min(startingSlide(show, N, true), startingSlide(show, N, false)));
    Walk a, b;
    int volA = 0, volB = 0, stopA = 0, stopB = 0;
    for (int i = first; i < N; ++i) {
        TSlide C;
        C.ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
        const std::int64_t T = C.Transition.TransitionNumber == FirstFlickerFreeRow()
                                   ? 0
                                   : std::int64_t{C.Transition.Milliseconds};
        if (C.TrackA.Play_Sound)
            startHere(a, i, C.TrackA, T, lengthOf);
        if (C.TrackB.Play_Sound)
            startHere(b, i, C.TrackB, T, lengthOf);
        fadeOut(a, C.TrackA);
        fadeOut(b, C.TrackB);
        advance(C, a, b);
        volA = C.TrackA.Volume;
        volB = C.TrackB.Volume;
        dropEnded(a, volA);
        dropEnded(b, volB);
        stopA = C.TrackA.StopPoint;
        stopB = C.TrackB.StopPoint;
    }
    starts.A = result(a, volA, stopA);
    starts.B = result(b, volB, stopB);
    return starts;
}
