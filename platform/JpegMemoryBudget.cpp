// The memory budget JPEG decodes share.

#include "platform/JpegMemoryBudget.h"

#include <algorithm>

std::size_t TJpegMemoryBudget::Held() const {
    const std::lock_guard lock(mutex_);
    return held_;
}

std::size_t TJpegMemoryBudget::MostHeld() const {
    const std::lock_guard lock(mutex_);
    return mostHeld_;
}

void TJpegMemoryBudget::Acquire(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    // Room is limit_ minus held_, floored at zero because a lone oversized decode can push held_
    // past limit_ (limit 100, held 120: room 0, so waiters keep waiting); when nothing is held,
    // any size proceeds.
    released_.wait(lock, [&] { return held_ == 0 || bytes <= limit_ - std::min(held_, limit_); });
    held_ += bytes;
    mostHeld_ = std::max(mostHeld_, held_);
}

void TJpegMemoryBudget::Release(std::size_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        held_ -= std::min(bytes, held_);
    }
    // All waiters wake, since freed bytes may fit several of them.
    released_.notify_all();
}
