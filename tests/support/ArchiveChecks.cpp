/*
 * Runs Info-ZIP's zipinfo as a child process and parses its text into entry names or per-entry
 * facts, and makes random-pixel JPEGs for archives to hold. runProgram is the shared step: it
 * merges standard output and error, waits up to a minute each for the start and the finish, and
 * leaves the exit code at -1 on a timeout or crash. entryNames and entryFacts both call it and
 * then parse what it returns.
 */
#include "ArchiveChecks.h"

#include "platform/JpegCodec.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <random>

namespace archive_checks {

TProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    TProgramRun run;
    // On a timeout the process is killed and waited for, so the QProcess is not destroyed while
    // still running. Whatever output arrived is still returned, with ExitCode left at -1.
    if (!process.waitForStarted(60000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.Output = QString::fromLocal8Bit(process.readAll());
        return run;
    }
    run.Output = QString::fromLocal8Bit(process.readAll());
    // A crashed process reports -1 here, since its exitCode carries no meaning.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QStringList entryNames(const QString& archive) {
    const TProgramRun run = runProgram(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive});
    if (run.ExitCode != 0)
        return {QStringLiteral("zipinfo failed: ") + run.Output};
    return run.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<TEntryFacts> entryFacts(const QString& archive) {
    const TProgramRun run = runProgram(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive});
    QList<TEntryFacts> facts;
    static const QRegularExpression header(QStringLiteral("^Central directory entry #\\d+:"));
    static const QRegularExpression value(
        QStringLiteral("^\\s+(compression method|file security status):\\s+(.*)$"));
    const QStringList lines = run.Output.split(QLatin1Char('\n'));
    // A header line starts a new record, and value lines fill the last one. Value lines seen
    // before any header are ignored.
    for (int i = 0; i < lines.size(); ++i) {
        if (header.match(lines[i]).hasMatch()) {
            facts.append(TEntryFacts{});
            // The entry's name stands alone on the first non-blank line after its dashes.
            for (int j = i + 1; j < lines.size(); ++j)
                if (!lines[j].trimmed().isEmpty() && !lines[j].startsWith(QLatin1Char('-'))) {
                    facts.last().Name = lines[j].trimmed();
                    break;
                }
        } else if (const auto m = value.match(lines[i]); m.hasMatch() && !facts.isEmpty()) {
            (m.captured(1).startsWith(QLatin1String("compression")) ? facts.last().Method
                                                                    : facts.last().Security) =
                m.captured(2).trimmed();
        }
    }
    return facts;
}

QByteArray noiseJpeg(int width, int height, int seed) {
    // Seeding from seed makes the same seed give the same picture, and different seeds give
    // different ones.
    std::mt19937 random(static_cast<unsigned>(seed));
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    return encodeJpeg(picture, 90);
}

} // namespace archive_checks
