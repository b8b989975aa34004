#pragma once

// Checking archives with Info-ZIP's own programs, run as separate processes, the pictures the
// export tests put into them, and a stand-in for a full disc.

#include "support/FileSizeLimit.h"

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

// A full disc without a disc of its own (the shared test helper).
using TFileSizeLimit = lvtest::TFileSizeLimit;

} // namespace archive_checks
