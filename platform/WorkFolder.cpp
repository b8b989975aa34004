#include "platform/WorkFolder.h"

#include "platform/WriteGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <atomic>

namespace {

// Removes what lies at path: a folder with everything in it, or a file or link itself.
void removeEntry(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace

TWorkFolder::TWorkFolder() = default;

TWorkFolder::~TWorkFolder() {
    Remove();
}

void TWorkFolder::RemoveStale(const QString& folder) {
    const QDir dir(folder);
    const QString suffix = QStringLiteral(".lock");
    for (const QString& name : dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        const QString lockFile = dir.filePath(name);
        if (name.size() <= suffix.size() || QFileInfo(lockFile).isSymLink())
            continue;
        // The lock itself tells a live job from a dead one: its holder's lock is refused, and a
        // lock whose process is gone is taken over.
        QLockFile lock(lockFile);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        removeEntry(dir.filePath(name.chopped(suffix.size())));
        lock.unlock();
    }
}

bool TWorkFolder::Take(const QString& base) {
    Remove();
    RemoveStale(QFileInfo(base).absolutePath());
    for (const QString& candidate :
         {base, base + QStringLiteral("-%1").arg(QCoreApplication::applicationPid())}) {
        auto lock = std::make_unique<QLockFile>(candidate + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        removeEntry(candidate);
        if (!QDir().mkdir(candidate))
            return false;
        QFile::setPermissions(candidate,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        path_ = candidate;
        lock_ = std::move(lock);
        TWriteGate::Log(QStringLiteral("work ") + ResolveWritePath(candidate).Resolved);
        return true;
    }
    return false;
}

bool TWorkFolder::TakeNew(const QString& prefix) {
    static std::atomic<unsigned> taken{0};
    // A name is only refused while a live process holds it; a few tries pass any of those.
    for (int attempt = 0; attempt < 16; ++attempt)
        if (Take(QStringLiteral("%1-%2-%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++taken)))
            return true;
    return false;
}

void TWorkFolder::Remove() {
    // Only a folder still held: once the lock is gone another job may have taken the name.
    if (lock_)
        removeEntry(path_);
    lock_.reset();
}
