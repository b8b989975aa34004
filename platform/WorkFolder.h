#pragma once

#include <QString>

#include <memory>

class QLockFile;

// A work folder taken for the length of one job: base itself, or base + "-<pid>" when another
// process holds base (a lock file beside the folder tells). A folder left by a job that was
// killed is removed first (links are removed, never followed); the new folder is the owner's
// alone. The folder and its lock go with the object.
class TWorkFolder {
public:
    TWorkFolder();
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    // False when neither name could be locked or the folder could not be made.
    bool Take(const QString& base);
    // Removes the folder and everything in it, and lets the lock go.
    void Remove();
    // The folder taken last (empty until one is); it keeps its name after Remove.
    const QString& Path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
