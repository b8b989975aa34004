#pragma once

// What the video generator's files share (TransFormUnit.h): the frame geometry of a run, the
// sound state of its counting and sound passes, and the rounding and clock they all use.
//
// Private to the video generator: TransFormUnit.cpp (construction, progress, preview, errors),
// TransFormPasses.cpp (set-up, the counting and sound passes) and TransFormEncoding.cpp (the
// encoding pass with its renderer and converting workers).

#include "distribution/TransFormUnit.h"
#include "distribution/VideoSound.h"
#include "platform/SoundLibrary.h"

#include <QRect>
#include <QSize>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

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

namespace lvtransform {

inline int nearest(double x) {
    return static_cast<int>(std::nearbyint(x));
}

inline std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace lvtransform
