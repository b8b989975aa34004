// The start of libburn and libisofs, and their queued problems as failures.

#include "discvideo/BurnLibraries.h"

#include <QStringList>

#include <algorithm>
#include <utility>

using namespace burn;

namespace lvburn {

bool TLibraries::start(QString& error) {
    const std::lock_guard lock(mutex_);
    if (started_)
        return true;
    if (!burn_initialize()) {
        error = QStringLiteral("The burning library did not start");
        return false;
    }
    const int isoResult = iso_init();
    if (isoResult < 0) {
        error = QString::fromLocal8Bit(iso_error_to_msg(isoResult));
        burn_finish();
        return false;
    }
    // Names and ids reach the library as UTF-8 (what Qt gives for file names), whatever
    // the locale says.
    iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
    // Problems are queued for us to read, never printed on stderr; so are the reports of a write
    // thread's end, which are debugging messages (collectMessages takes them all).
    burn_msgs_set_severities(const_cast<char*>("DEBUG"), const_cast<char*>("NEVER"),
                             const_cast<char*>("libburn: "));
    iso_set_msgs_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                            const_cast<char*>("libisofs: "));
    // Signals stay the program's: libburn installs no handlers unless asked to.
    started_ = true;
    return true;
}

TLibraries::~TLibraries() {
    if (!started_)
        return;
    iso_finish();
    burn_finish();
}

void TLibraries::collectMessages() {
    // The severities libburn names, from the least; problems are SORRY and worse.
    static const QStringList problems{QStringLiteral("SORRY"), QStringLiteral("MISHAP"),
                                      QStringLiteral("FAILURE"), QStringLiteral("FATAL"),
                                      QStringLiteral("ABORT")};
    const std::lock_guard lock(messagesMutex_);
    int code = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    while (burn_msgs_obtain(const_cast<char*>("ALL"), &code, text, &osErrno, severity) > 0) {
        if (code == kLibburnWriteThreadEnded)
            writesRunning_ = std::max(0, writesRunning_ - 1);
        else if (problems.contains(QLatin1String(severity)))
            problems_.push_back(TProblem{code, osErrno, QString::fromLocal8Bit(text)});
    }
    // A burn that never asks what went wrong keeps the latest problems only.
    constexpr std::size_t kKept = 64;
    if (problems_.size() > kKept)
        problems_.erase(problems_.begin(), problems_.end() - kKept);
}

std::vector<TLibraries::TProblem> TLibraries::takeProblems() {
    collectMessages();
    const std::lock_guard lock(messagesMutex_);
    return std::exchange(problems_, {});
}

bool TLibraries::hasProblem(int code) {
    collectMessages();
    const std::lock_guard lock(messagesMutex_);
    return std::any_of(problems_.begin(), problems_.end(),
                       [code](const TProblem& problem) { return problem.Code == code; });
}

bool TLibraries::writesEnded() {
    collectMessages();
    const std::lock_guard lock(messagesMutex_);
    return writesRunning_ == 0;
}

void TLibraries::writeStarting() {
    const std::lock_guard lock(messagesMutex_);
    ++writesRunning_;
}

void TLibraries::writeRefused() {
    const std::lock_guard lock(messagesMutex_);
    writesRunning_ = std::max(0, writesRunning_ - 1);
}

TBurnFailure burnFailure(const QString& fallback, TBurnCode code, int* libraryCode) {
    TBurnFailure failure;
    failure.Code = code;
    failure.Text = fallback;
    int lastCode = 0;
    // The last problem tells, unless an earlier one came with the system's reason (a failed
    // write ends in a plain "Burn run failed" after the write(2) error that caused it).
    for (const TLibraries::TProblem& problem : TLibraries::instance().takeProblems()) {
        if (problem.SystemError == 0 && failure.SystemError != 0)
            continue;
        failure.Text = problem.Text;
        failure.SystemError = problem.SystemError;
        lastCode = problem.Code;
    }
    if (libraryCode)
        *libraryCode = lastCode;
    if (failure.SystemError != 0 && failure.Code == TBurnCode::NotPerformed)
        failure.Code = TBurnCode::SystemCallFailed;
    return failure;
}

TBurnFailure isoFailure(int result, const QString& path) {
    TBurnFailure failure;
    failure.Text = QString::fromLocal8Bit(iso_error_to_msg(result));
    if (!path.isEmpty())
        failure.Text += QStringLiteral(": ") + path;
    // libisofs's error numbers are unsigned constants with the top bit set; results are ints.
    const auto is = [result](unsigned code) { return result == static_cast<int>(code); };
    if (is(ISO_OUT_OF_MEM))
        failure.Code = TBurnCode::OutOfMemory;
    else if (is(ISO_RR_NAME_TOO_LONG) || is(ISO_RR_PATH_TOO_LONG))
        failure.Code = TBurnCode::PathTooLong;
    else if (is(ISO_FILE_DOESNT_EXIST) || is(ISO_FILE_ACCESS_DENIED) || is(ISO_FILE_ERROR))
        failure.Code = TBurnCode::SystemCallFailed;
    else
        failure.Code = TBurnCode::NotPerformed;
    int errorCode = 0;
    int imageId = 0;
    char text[4096] = {};
    char severity[80] = {};
    while (iso_obtain_msgs(const_cast<char*>("SORRY"), &errorCode, &imageId, text, severity) > 0)
        failure.Text = QString::fromLocal8Bit(text);
    return failure;
}

void drainMessages() {
    TLibraries::instance().takeProblems();
    int errorCode = 0;
    int imageId = 0;
    char text[4096] = {};
    char severity[80] = {};
    while (iso_obtain_msgs(const_cast<char*>("ALL"), &errorCode, &imageId, text, severity) > 0) {
    }
}

} // namespace lvburn
