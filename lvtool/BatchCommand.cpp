// lvtool batch: runs many command lines in one process, for the tests' tables of cases.
//
//   lvtool batch < COMMANDS   COMMANDS is a JSON array of command lines, each an array of strings
//                             (["show", "set", "a.sho", "slides.0.BorderWidth=21"]). Each runs as
//                             `lvtool` would run it, one after the other, with its standard output
//                             and error caught apart. Prints one JSON array: for each command line
//                             {"exit": CODE, "out": BASE64, "err": BASE64}.
//
// Exit 0 when every command line ran (whatever their exit codes); 2 when COMMANDS is not such an
// array. Starting lvtool costs more than most commands (the loader maps nearly 200 shared
// libraries), so a table of cases run through one batch takes a fraction of the time.

#include "LvTool.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// One command line's exit code and what it wrote.
struct Caught {
    int exitCode = -1;
    QByteArray out, err;
};

void flushEverything() {
    lvOut().flush();
    lvErr().flush();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

QByteArray readBack(int fd) {
    QByteArray bytes;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(got));
    return bytes;
}

// Runs one command line with file descriptors 1 and 2 pointing at memory files of their own, so
// that every writer (our streams, stdio, Qt's messages, the libraries) is caught.
std::optional<Caught> runCaught(const QStringList& args) {
    const int out = ::memfd_create("lvtool-out", MFD_CLOEXEC);
    const int err = ::memfd_create("lvtool-err", MFD_CLOEXEC);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    if (out < 0 || err < 0 || savedOut < 0 || savedErr < 0) {
        for (int fd : {out, err, savedOut, savedErr})
            if (fd >= 0)
                ::close(fd);
        return std::nullopt;
    }
    flushEverything();
    ::dup2(out, 1);
    ::dup2(err, 2);
    Caught caught;
    caught.exitCode = RunLvToolCommand(args);
    flushEverything();
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    caught.out = readBack(out);
    caught.err = readBack(err);
    for (int fd : {out, err, savedOut, savedErr})
        ::close(fd);
    return caught;
}

std::optional<QList<QStringList>> readCommandLines() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
    if (!document.isArray())
        return std::nullopt;
    QList<QStringList> lines;
    for (const QJsonValue& line : document.array()) {
        if (!line.isArray())
            return std::nullopt;
        QStringList args;
        for (const QJsonValue& arg : line.toArray()) {
            if (!arg.isString())
                return std::nullopt;
            args << arg.toString();
        }
        lines << args;
    }
    return lines;
}

int batchCommand(const QStringList& args) {
    const std::optional<QList<QStringList>> lines = args.isEmpty() ? readCommandLines() : std::nullopt;
    if (!lines) {
        lvErr()
            << "usage: lvtool batch < COMMANDS (a JSON array of command lines, each an array of strings)\n";
        return 2;
    }
    QJsonArray results;
    for (const QStringList& line : *lines) {
        const std::optional<Caught> caught = runCaught(line);
        if (!caught) {
            lvErr() << "lvtool batch: cannot catch the output of a command\n";
            return 1;
        }
        results.append(QJsonObject{{QStringLiteral("exit"), caught->exitCode},
                                   {QStringLiteral("out"), QString::fromLatin1(caught->out.toBase64())},
                                   {QStringLiteral("err"), QString::fromLatin1(caught->err.toBase64())}});
    }
    lvOut() << QJsonDocument(results).toJson(QJsonDocument::Compact) << "\n";
    return 0;
}

const LvToolCommand batchCommandEntry("batch",
                                      "batch < COMMANDS (JSON: [[\"show\", \"dump\", \"a.sho\"], ...])",
                                      batchCommand);

} // namespace
