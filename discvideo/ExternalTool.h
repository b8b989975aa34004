#pragma once

// One outside program run as a job: the disc and DVD tools (vcdimager, cdrdao, dvdauthor, spumux,
// genisoimage) go through it. The program is looked up on PATH and started with an argument
// list, never through a shell; standard input and output may be files. Its output (standard
// error and, unless redirected, standard output) is read line by line as it comes, for progress,
// and kept so that a failure can be told in the program's own words.
//
// Contract: GUI thread (or any thread with an event loop). Run blocks its caller while turning
// the event loop, so windows paint and a Stop button can call Abort, which kills the program;
// Run then returns false. A program that is missing, cannot start, crashes or ends with a
// non-zero status is a failure with ErrorText naming the program.
//
// A wait that ends before the program does (a termination signal leaves every event loop of a
// program that ends at once) stops the program, with SIGTERM and after a short grace SIGKILL,
// and the run fails: its output is incomplete. A running program is one of the process's jobs
// (platform/RunningJobs.h): a termination signal to this process is passed on to it the same
// way, SIGTERM and after the grace SIGKILL, and the run fails. The program also ends when the
// process that started it does, however that ends (even killed outright), so no tool outlives
// its caller.

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

class TExternalTool : public QObject {
    Q_OBJECT
public:
    explicit TExternalTool(QString program, QObject* parent = nullptr);
    ~TExternalTool() override;

    QStringList Arguments;
    QString WorkingDirectory; // the caller's when empty
    QString InputFile;        // standard input from this file when set
    QString OutputFile;       // standard output into this file when set
    // Variables set for the program on top of the caller's environment.
    QProcessEnvironment Environment;
    // Whether clicks and keys reach the windows while the program runs (a Stop button); with
    // false, windows still paint but input waits until Run returns.
    bool AcceptUserInput = true;
    // Each line of output as it arrives (without its line end; carriage returns end lines too).
    std::function<void(const QString& line)> OnLine;

    // Runs the program to its end. True when it ended by itself with status 0.
    bool Run();
    // Kills the running program; Run returns false. Nothing when none runs.
    void Abort();
    bool Aborted() const { return aborted_; }

    // "<program> was not found. ...", "<program> failed: <its last error lines>", ... Empty after
    // a success.
    QString ErrorText() const { return error_; }
    // Everything the program wrote (standard error and the standard output not redirected).
    QStringList OutputLines() const { return lines_; }
    const QString& Program() const { return program_; }

    // The program's full path on PATH; empty when it is not there.
    static QString Find(const QString& program);

private:
    void readOutput();
    void stopCutShort(QProcess& process);
    void terminate();
    void takeText(const QByteArray& bytes);

    QString program_;
    QPointer<QProcess> process_;
    QByteArray pending_;
    QStringList lines_;
    QString error_;
    bool aborted_ = false;
};
