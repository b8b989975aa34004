#pragma once

// One call of an export job from outside (private to the job's files).

#include "distribution/ExportJob.h"
#include "distribution/JobMessages.h"

// While it lives the job runs: its boxes go to the report.
class TExportJob::TRun {
public:
    explicit TRun(TExportJob& job) : job_(job), messages_(job.report_.Message, job.report_.Ask) {
        ++job_.running_;
    }
    ~TRun() { --job_.running_; }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

private:
    TExportJob& job_;
    TJobMessages messages_;
};
