// The process's files in progress: what every gate has made and not yet committed or removed,
// listed from the first file to the last rename so that a program that ends at once (a
// termination signal) undoes it on its way out.

#include "platform/WriteGate.h"
#include "platform/WriteGateDetail.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace lvwritegate {

namespace {

struct TInProgress {
    unsigned Gate;
    TProgressKind Kind;
    std::string Path;
    std::string Backup; // Placed: the old file, empty when there was none
    bool Aside = false; // Placed: the old file was moved aside (the target had no name meanwhile)
};

std::mutex progressMutex;
std::vector<TInProgress>& inProgress() {
    static std::vector<TInProgress> list;
    return list;
}
std::atomic<unsigned> nextGate{1};

// Undoes one entry (the list's lock held).
void undo(const TInProgress& entry) {
    switch (entry.Kind) {
    case TProgressKind::Temporary:
        ::unlink(entry.Path.c_str());
        break;
    case TProgressKind::Folder:
        ::rmdir(entry.Path.c_str());
        break;
    case TProgressKind::Placed:
        if (entry.Backup.empty())
            ::unlink(entry.Path.c_str());
        else
            ::rename(entry.Backup.c_str(), entry.Path.c_str());
        break;
    }
}

} // namespace

unsigned newGateId() {
    return nextGate++;
}

void listInProgress(unsigned gate, TProgressKind kind, const QString& path, const QString& backup,
                    bool aside) {
    const std::lock_guard lock(progressMutex);
    inProgress().push_back({gate, kind, encoded(path).toStdString(), encoded(backup).toStdString(), aside});
}

void unlistInProgress(unsigned gate, const QString& path) {
    const std::string key = encoded(path).toStdString();
    const std::lock_guard lock(progressMutex);
    std::erase_if(inProgress(), [&](const TInProgress& e) { return e.Gate == gate && e.Path == key; });
}

} // namespace lvwritegate

void TWriteGate::RemoveAllInProgress() {
    using namespace lvwritegate;
    // Only the lock is taken: a program that ends at once may interrupt a gate at any step.
    const std::lock_guard lock(progressMutex);
    // Commits half done first (their targets back), then the files, then the folders they lay in.
    for (TProgressKind kind : {TProgressKind::Placed, TProgressKind::Temporary, TProgressKind::Folder})
        for (auto it = inProgress().rbegin(); it != inProgress().rend(); ++it)
            if (it->Kind == kind)
                undo(*it);
    inProgress().clear();
}
