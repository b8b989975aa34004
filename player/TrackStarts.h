#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class TSlideShow;

// Where the show's two sound tracks stand when slide N comes next without the slides before it
// having played (the show starts at N, the viewer stepped back, or picked N): which slide's file
// each track plays, from which position, at which volume and up to which stop point.
//
// The walk goes from the earliest slide that started one of the tracks up to N - 1, adding each
// slide's time to the positions the way the slides would have played: their own times, the rest
// of a track a slide waits for, a sync position, 5 s for a slide that waits for a key. The
// transition of the slide that starts a track counts against its position, since the track
// started after it.

struct TrackStart {
    bool Play = false;   // the track is to play when slide N comes
    int SlideIndex = -1; // the slide whose file it plays
    QString FileName;
    int PositionMs = 0;
    int Volume = 0;
    int StopPoint = 0;
};

struct TrackStarts {
    TrackStart A; // track A (foreground)
    TrackStart B; // track B (background)
};

// The length in ms of a track file (0 when it cannot be played); track is 0 for A, 1 for B.
// Called once for each slide on the walk that starts a track, in slide order.
using TrackLength = std::function<int(int slideIndex, std::uint8_t track, const QString& fileName)>;

TrackStarts planTrackStarts(const TSlideShow& show, int N, const TrackLength& lengthOf);
