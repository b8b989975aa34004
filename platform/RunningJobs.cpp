#include "platform/RunningJobs.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The process's list of jobs under way; the mutex guards it.
std::mutex jobsMutex;
std::vector<TRunningJob*>& jobs() {
    static std::vector<TRunningJob*> list;
    return list;
}

} // namespace

TRunningJob::TRunningJob(std::function<void()> stop) : stop_(std::move(stop)) {
    const std::lock_guard lock(jobsMutex);
    jobs().push_back(this);
}

TRunningJob::~TRunningJob() {
    const std::lock_guard lock(jobsMutex);
    std::erase(jobs(), this);
}

void TRunningJob::StopAll() {
    const std::lock_guard lock(jobsMutex);
    for (TRunningJob* job : jobs())
        if (job->stop_)
            job->stop_();
}
