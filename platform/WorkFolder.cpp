#include "platform/WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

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

bool TWorkFolder::Take(const QString& base) {
    Remove();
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
        return true;
    }
    return false;
}

void TWorkFolder::Remove() {
    // Only a folder still held: once the lock is gone another job may have taken the name.
    if (lock_)
        removeEntry(path_);
    lock_.reset();
}
