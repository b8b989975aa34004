#pragma once

// Lets a program run once at a time per user under one name: the first instance holds the lock
// file "<name>.instance.lock" in the user's private temporary folder, and a second one started
// meanwhile finds it held. A lock left by an instance that died is taken over. The lock is let go
// when the object is destroyed.
//
// The name is not a work folder's lock ("<folder>.lock", platform/WorkFolder.h): a free-standing
// program and a screen saver of one name each run their show while the other plays.

#include <QString>

#include <memory>

class QLockFile;

class TSingleInstance {
public:
    // Tries to take the lock for name (a bare name: the program's base name).
    explicit TSingleInstance(const QString& name);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // False when another instance of the same name holds the lock. True also when no lock could
    // be made at all (no private folder, a name that cannot be a file name): the program then
    // runs rather than never.
    bool IsFirst() const { return first_; }

    QString LockFileName() const { return fileName_; }

private:
    std::unique_ptr<QLockFile> lock_;
    QString fileName_;
    bool first_ = true;
};
