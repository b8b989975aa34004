#pragma once

// Checking archives with Info-ZIP's own programs, run as separate processes, the pictures the
// export tests put into them, and a stand-in for a full disc.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

namespace archive_checks {

struct TProgramRun {
    int ExitCode = -1; // -1 when the program did not start or end within a minute
    QString Output;    // standard output and error together
};

// Runs program with arguments in folder (the current folder when empty).
TProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& folder = {});

// "zipinfo -1": the entry names in the archive's order.
QStringList entryNames(const QString& archive);

// From "zipinfo -v": each entry's compression method ("none (stored)", "deflated") and
// encryption ("not encrypted"), in the archive's order.
struct TEntryFacts {
    QString Name, Method, Security;
};
QList<TEntryFacts> entryFacts(const QString& archive);

// A JPEG of random pixels (which deflate cannot shrink much), different for each seed.
QByteArray noiseJpeg(int width, int height, int seed);

// Lowers the largest file this process may write while it lives, so that a write fails as on a
// full disc ("File too large"), without a file system of its own (which takes the superuser).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace archive_checks
