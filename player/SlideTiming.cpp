/*
 * Computes the slide timer's step and the next slide's index.
 */
#include "player/SlideTiming.h"

#include <algorithm>

int SlideTimerInterval(std::int64_t remainingMs) {
    return static_cast<int>(std::clamp<std::int64_t>(remainingMs, 1, kMaxTimerStepMs));
}

int NextPlayableIndex(int current, int count, bool loop, const std::function<bool(int)>& mayPlay) {
    int next = current;
    for (;;) {
        ++next;
        // Slides past the end are never offered to mayPlay.
        if (next >= count)
            return loop ? 0 : count;
        if (mayPlay(next))
            return next;
    }
}
