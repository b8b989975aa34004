// Outside programs run as jobs: started without a shell, output read as it comes, stoppable.

#include "discvideo/ExternalTool.h"

#include "platform/RunningJobs.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace {

// How many of the last output lines a failure quotes.
constexpr int kQuotedLines = 3;
// Output kept for the failure text; a chatty tool must not fill the memory.
constexpr int kKeptLines = 2000;
// How long a program whose wait was cut short has to end on SIGTERM before it is killed.
constexpr int kStopGraceMs = 1000;

} // namespace

TExternalTool::TExternalTool(QString program, QObject* parent)
    : QObject(parent), program_(std::move(program)) {}

TExternalTool::~TExternalTool() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

QString TExternalTool::Find(const QString& program) {
    return QStandardPaths::findExecutable(program);
}

void TExternalTool::takeText(const QByteArray& bytes) {
    pending_ += bytes;
    // Tools that draw progress in place end their lines with a bare carriage return.
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            if (pending_[i] == '\n' || pending_[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QString line = QString::fromLocal8Bit(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        lines_.append(line);
        if (lines_.size() > kKeptLines)
            lines_.removeFirst();
        if (OnLine)
            OnLine(line);
    }
}

void TExternalTool::readOutput() {
    if (!process_)
        return;
    takeText(process_->readAllStandardError());
    if (OutputFile.isEmpty())
        takeText(process_->readAllStandardOutput());
}

bool TExternalTool::Run() {
    error_.clear();
    lines_.clear();
    pending_.clear();
    aborted_ = false;
    const QString path = Find(program_);
    if (path.isEmpty()) {
        error_ = QStringLiteral("The program %1 was not found. Install it (the Debian package of that "
                                "name) and try again.")
                     .arg(program_);
        return false;
    }
    QProcess process;
    process_ = &process;
    process.setProgram(path);
    process.setArguments(Arguments);
    if (!WorkingDirectory.isEmpty())
        process.setWorkingDirectory(WorkingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Messages in the C locale, so that they read the same everywhere and parse.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(Environment);
    process.setProcessEnvironment(environment);
    if (!InputFile.isEmpty())
        process.setStandardInputFile(InputFile);
    else
        process.setStandardInputFile(QProcess::nullDevice());
    if (!OutputFile.isEmpty())
        process.setStandardOutputFile(OutputFile);
    // The program ends with this process, however it ends: killed outright, nothing would stop it
    // otherwise, and nobody would read what it goes on writing. (A parent gone before the child
    // was set up is caught by the second test.)
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });

    // A termination signal to this process asks the program to end too (from whichever thread
    // the signal is heard on).
    const TRunningJob running([this] { QMetaObject::invokeMethod(this, [this] { terminate(); }); });
    QEventLoop loop;
    connect(&process, &QProcess::readyReadStandardError, this, &TExternalTool::readOutput);
    connect(&process, &QProcess::readyReadStandardOutput, this, &TExternalTool::readOutput);
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted(-1)) {
        process_ = nullptr;
        error_ =
            QStringLiteral("The program %1 could not be started: %2").arg(program_, process.errorString());
        return false;
    }
    // The end of the program arrives as an event, so it cannot slip past before the loop runs.
    if (process.state() != QProcess::NotRunning)
        loop.exec(AcceptUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The loop also returns when something outside quits every loop (a termination signal): the
    // program may still run, and its exit status means nothing yet.
    if (process.state() != QProcess::NotRunning)
        stopCutShort(process);
    readOutput();
    takeText(QByteArrayLiteral("\n"));
    process_ = nullptr;

    if (aborted_) {
        error_ = QStringLiteral("%1 was stopped.").arg(program_);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        error_ = QStringLiteral("%1 ended abnormally.").arg(program_);
        return false;
    }
    if (process.exitCode() != 0) {
        // The tools put their reason last, often on an "ERR" line; quote the error lines when
        // there are any, else the last lines.
        static const QRegularExpression errorLine(QStringLiteral("err|fail|cannot|unable|invalid"),
                                                  QRegularExpression::CaseInsensitiveOption);
        QStringList quoted = lines_.filter(errorLine);
        if (quoted.isEmpty())
            quoted = lines_;
        quoted = quoted.mid(std::max<qsizetype>(0, quoted.size() - kQuotedLines));
        error_ = QStringLiteral("%1 failed (exit status %2)").arg(program_).arg(process.exitCode());
        if (!quoted.isEmpty())
            error_ += QStringLiteral(": ") + quoted.join(QLatin1Char(' '));
        return false;
    }
    return true;
}

void TExternalTool::stopCutShort(QProcess& process) {
    aborted_ = true;
    process.terminate();
    if (!process.waitForFinished(kStopGraceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void TExternalTool::terminate() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    aborted_ = true;
    process_->terminate();
    QTimer::singleShot(kStopGraceMs, process_.data(), [process = process_] {
        if (process)
            process->kill();
    });
}

void TExternalTool::Abort() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    aborted_ = true;
    process_->kill();
}
