#pragma once

#include <QString>

#include <memory>

class QLockFile;

// A work folder taken for the length of one job: base itself, or base + "-<pid>" when another
// process holds base (the lock file "<folder>.lock" beside the folder tells). A folder left by a
// job that was killed is removed first (links are removed, never followed); the new folder is
// the owner's alone. The folder and its lock go with the object.
//
// Taking a folder also clears away what killed jobs of any name left in the same parent folder
// (RemoveStale), so that leftovers do not wait for a job of their own name.
class TWorkFolder {
public:
    TWorkFolder();
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    // False when neither name could be locked or the folder could not be made.
    bool Take(const QString& base);
    // Takes a folder of a name no other job has: prefix + "-<pid>-<n>", n counting the folders
    // this process has taken so; for jobs of which several may run at once.
    bool TakeNew(const QString& prefix);
    // Removes the folder and everything in it, and lets the lock go.
    void Remove();
    // The folder taken last (empty until one is); it keeps its name after Remove.
    const QString& Path() const { return path_; }

    // Removes the work folders in folder whose jobs are gone: for each lock file "<name>.lock"
    // that no live process holds, the lock is taken, "<name>" is removed (links removed, never
    // followed) and the lock let go. A folder whose lock is held, and anything without a lock
    // file, is left alone.
    static void RemoveStale(const QString& folder);

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
