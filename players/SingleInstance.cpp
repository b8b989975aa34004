#include "players/SingleInstance.h"

#include "platform/App_Common.h"

#include <QLockFile>

TSingleInstance::TSingleInstance(const QString& name) {
    const QString folder = GetTempFolder();
    if (folder.isEmpty() || !IsSafeName(name))
        return;
    fileName_ = folder + name + QStringLiteral(".instance.lock");
    lock_ = std::make_unique<QLockFile>(fileName_);
    // Never stale by age: a screen saver runs for hours. A lock whose process is gone is
    // recognised by its process id and taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return;
    first_ = lock_->error() != QLockFile::LockFailedError;
    lock_.reset();
}

TSingleInstance::~TSingleInstance() = default;
