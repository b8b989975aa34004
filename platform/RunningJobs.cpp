#include "platform/RunningJobs.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QtGlobal>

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

// Set on the thread that runs the stop functions while it runs them, for the debug build's checks.
thread_local bool stopping = false;

// Holds the list locked and marks this thread as stopping; in a debug build, a wait for events on
// this thread meanwhile ends the program.
class TStopping {
public:
    TStopping() : lock_(jobsMutex) {
        stopping = true;
#ifndef QT_NO_DEBUG
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            waiting_ = QObject::connect(
                dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                [] {
                    qFatal("TRunningJob: a stop function waits for events while the jobs' list is "
                           "locked; it may only ask for the stop");
                },
                Qt::DirectConnection);
#endif
    }
    ~TStopping() {
        QObject::disconnect(waiting_);
        stopping = false;
    }
    TStopping(const TStopping&) = delete;
    TStopping& operator=(const TStopping&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    QMetaObject::Connection waiting_;
};

} // namespace

TRunningJob::TRunningJob(std::function<void()> stop) : stop_(std::move(stop)) {
    Q_ASSERT_X(!stopping, "TRunningJob", "a job was started inside a stop function, with the list locked");
    const std::lock_guard lock(jobsMutex);
    jobs().push_back(this);
}

TRunningJob::~TRunningJob() {
    Q_ASSERT_X(!stopping, "TRunningJob", "a job ended inside a stop function, with the list locked");
    const std::lock_guard lock(jobsMutex);
    std::erase(jobs(), this);
}

void TRunningJob::StopAll() {
    const TStopping stoppingNow;
    for (TRunningJob* job : jobs())
        if (job->stop_)
            job->stop_();
}
