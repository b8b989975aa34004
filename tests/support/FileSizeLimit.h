#pragma once

// A full disc without a disc: while a TFileSizeLimit lives, no regular file of this process can
// grow beyond the limit, and the signal a longer write would raise is ignored, so the write
// fails with a plain error ("File too large") as on a full disc, also for root. The limit is the
// process's: other threads' writes meet it too.

#include <csignal>
#include <sys/resource.h>

namespace lvtest {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace lvtest
