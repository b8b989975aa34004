#pragma once

#include <cstdint>
#include <functional>

// The player's timing rules that need no window: how long one step of the slide timer may be,
// and which slide comes after another.

// The slide timer runs in steps of at most this long; a longer slide takes several steps.
inline constexpr int kMaxTimerStepMs = 60000;

// A slide still on screen this long, as one timer step: at least 1 ms, at most a minute.
int SlideTimerInterval(std::int64_t remainingMs);

// The slide after current in a show of count slides: the next one whose schedule lets it play
// now (mayPlay), skipping the others. Past the last slide: 0 when looping (slide 0 is then taken
// whatever its schedule says), else count (the show is over).
int NextPlayableIndex(int current, int count, bool loop, const std::function<bool(int index)>& mayPlay);
