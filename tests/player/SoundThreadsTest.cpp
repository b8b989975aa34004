#include "player/SoundThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(SoundFade, StepArithmetic) {
    const struct {
        int fadeMs, from, to;
        TFadePlan plan;
    } cases[] = {
        {3000, 0, 255, {11, 272, 23}},  {2000, 255, 0, {-7, 285, -36}},
        {600, 255, 0, {-2, 300, -128}}, // 255 / -2 = -127.5: half to even
        {30000, 0, 2, {2, 15000, 1}},   // never more steps than volume levels
        {100, 4, 255, {0, 0, 0}},       // less time than levels: at once
        {0, 0, 255, {0, 0, 0}},         {-50, 0, 255, {0, 0, 0}},
        {1000, 100, 100, {0, 0, 0}}, // nothing to fade: no division by zero
    };
    for (const auto& c : cases) {
        const TFadePlan p = planFade(c.fadeMs, c.from, c.to);
        EXPECT_EQ(p.StepCount, c.plan.StepCount) << c.fadeMs << " ms " << c.from << "->" << c.to;
        EXPECT_EQ(p.StepDelay, c.plan.StepDelay) << c.fadeMs << " ms " << c.from << "->" << c.to;
        EXPECT_EQ(p.Increment, c.plan.Increment) << c.fadeMs << " ms " << c.from << "->" << c.to;
    }
}

// Runs a fade against a volume store of our own and returns the volumes it set and the sleeps
// it asked for.
struct FadeRun {
    std::vector<int> volumes;
    std::vector<int> sleeps;
};

FadeRun runFadeOn(int fadeMs, int from, int to, const std::function<void(int&, int)>& meddle = {}) {
    FadeRun run;
    int volume = from;
    std::stop_source never;
    runFade(
        never.get_token(), planFade(fadeMs, from, to), to, [&] { return volume; },
        [&](int v) {
            volume = v;
            run.volumes.push_back(v);
            if (meddle)
                meddle(volume, int(run.volumes.size()));
        },
        [&](int ms) {
            run.sleeps.push_back(ms);
            return true;
        });
    return run;
}

TEST(SoundFade, SetsEachStepThenTheTarget) {
    const struct {
        int fadeMs, from, to;
        std::vector<int> volumes;
    } cases[] = {
        {3000, 0, 255, {23, 46, 69, 92, 115, 138, 161, 184, 207, 230, 253, 255}},
        {2000, 255, 0, {219, 183, 147, 111, 75, 39, 3, 0}},
        {100, 4, 255, {255}},
        {1000, 100, 100, {100}},
    };
    for (const auto& c : cases) {
        const FadeRun run = runFadeOn(c.fadeMs, c.from, c.to);
        EXPECT_EQ(run.volumes, c.volumes) << c.fadeMs << " ms " << c.from << "->" << c.to;
        // One pause between settings, none after the last.
        EXPECT_EQ(run.sleeps.size(), c.volumes.size() - 1);
    }
    EXPECT_EQ(runFadeOn(3000, 0, 255).sleeps.front(), 272);
}

TEST(SoundFade, ContinuesFromAVolumeChangedByOthers) {
    // After the second step someone sets 200: the fade carries on from there.
    const FadeRun run = runFadeOn(3000, 0, 255, [](int& volume, int step) {
        if (step == 2)
            volume = 200;
    });
    EXPECT_EQ(run.volumes, (std::vector<int>{23, 46, 223, 246, 255}));
}

TEST(SoundFade, StopsWithoutAnotherSetting) {
    std::stop_source stop;
    std::vector<int> volumes;
    int volume = 0;
    runFade(
        stop.get_token(), planFade(3000, 0, 255), 255, [&] { return volume; },
        [&](int v) {
            volume = v;
            volumes.push_back(v);
        },
        [&](int) {
            stop.request_stop();
            return false;
        });
    EXPECT_EQ(volumes, std::vector<int>{23});

    std::stop_source stopped;
    stopped.request_stop();
    volumes.clear();
    runFade(
        stopped.get_token(), planFade(0, 0, 255), 255, [] { return 0; }, [&](int v) { volumes.push_back(v); },
        [](int) { return true; });
    EXPECT_TRUE(volumes.empty()) << "a cancelled fade sets nothing, not even its target";
}

TEST(SoundWatch, PollsEvery50MsThenSleepsTheRemainder) {
    // The position advances 50 ms for every sleep; target 120 from 0: 50, 50, then 20.
    int position = 0;
    std::vector<int> sleeps;
    std::stop_source never;
    const bool reached = runWatch(
        never.get_token(), 120, [&] { return position; },
        [&](int ms) {
            sleeps.push_back(ms);
            position += 50;
            return true;
        });
    EXPECT_TRUE(reached);
    EXPECT_EQ(sleeps, (std::vector<int>{50, 50, 20}));

    sleeps.clear();
    EXPECT_TRUE(runWatch(
        never.get_token(), 100, [] { return 300; },
        [&](int ms) {
            sleeps.push_back(ms);
            return true;
        }));
    EXPECT_TRUE(sleeps.empty()) << "a passed position completes at once";

    std::stop_source stop;
    EXPECT_FALSE(runWatch(
        stop.get_token(), 1000, [] { return 0; },
        [&](int) {
            stop.request_stop();
            return false;
        }));
}

TEST(SoundWatch, ASleepEndsAtOnceWhenStopped) {
    // A 60-second sleep in a thread that is stopped right away: the join returns promptly (a
    // broken wait would hold this test for a minute).
    std::atomic<bool> result{true};
    std::jthread sleeper([&](std::stop_token stop) { result = sleepUnlessStopped(stop, 60000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sleeper.request_stop();
    sleeper.join();
    EXPECT_FALSE(result);
}

} // namespace
