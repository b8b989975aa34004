#pragma once

// Working memory that JPEG decodes on several threads share: the whole-image coefficient
// arrays a progressive file (or another file of several scans) needs, two bytes for every
// coefficient of the picture at its full size whatever size it is decoded at (72 MB for a
// 6000 x 4000 photograph). A decode that needs more than is left waits until others give theirs
// back; one that needs more than the whole budget waits until no other decode holds any, and
// then runs alone. A decode holds its share from the start of its first scan to its end
// (JpegCoefficients.h takes and gives it back).
//
// Any thread. The budget must outlive every decode that uses it.

#include <condition_variable>
#include <cstddef>
#include <mutex>

class TJpegMemoryBudget {
public:
    explicit TJpegMemoryBudget(std::size_t bytes) : limit_(bytes) {}
    TJpegMemoryBudget(const TJpegMemoryBudget&) = delete;
    TJpegMemoryBudget& operator=(const TJpegMemoryBudget&) = delete;

    std::size_t Limit() const { return limit_; }
    // What decodes hold now, and the most they held at once so far.
    std::size_t Held() const;
    std::size_t MostHeld() const;

    // Waits until bytes fit (or nothing else is held), then holds them.
    void Acquire(std::size_t bytes);
    void Release(std::size_t bytes);

private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::size_t held_ = 0;     // guarded by mutex_
    std::size_t mostHeld_ = 0; // guarded by mutex_
};
