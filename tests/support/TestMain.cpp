// Entry point of every test program: a QApplication on the offscreen platform, a null sound
// device, and private HOME, XDG and temporary folders for this process, so that no test reads
// or writes the user's own settings and tests running in parallel never share a file.

#include "TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace lvtest {

TScriptedMessageService& messages() {
    static TScriptedMessageService service;
    return service;
}

QString writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QString folderRefusingNewFiles(const QString& made) {
    QDir().mkpath(made);
    QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const auto takesFiles = [](const QString& in) {
        QFile probe(in + QStringLiteral("/lumenvale-probe"));
        const bool taken = probe.open(QIODevice::WriteOnly);
        if (taken)
            probe.remove();
        return taken;
    };
    for (const QString& folder : {made, QStringLiteral("/sys")})
        if (!takesFiles(folder))
            return folder;
    return {};
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // makes the blocking wait below return at the deadline
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace lvtest

namespace {

void setDefault(const char* name, const char* value) {
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

void usePrivateFolders(const QString& root) {
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_RUNTIME_DIR", "runtime"},
                   {"TMPDIR", "tmp"}};
    for (const auto& f : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(f.folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(f.variable, QFile::encodeName(path));
    }
}

// Each test starts with no boxes shown and no answers scripted, whatever the tests before it
// left behind, so a test's outcome never depends on which tests ran before it in the process.
class FreshMessages : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { lvtest::messages().Reset(); }
};

} // namespace

int main(int argc, char** argv) {
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("SDL_AUDIODRIVER", "dummy");

    QTemporaryDir privateRoot;
    if (!privateRoot.isValid())
        return 2;
    usePrivateFolders(privateRoot.path());

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // No test may wait for a click: questions come from the script or fail the test.
    lvtest::messages().OnUnexpected = [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); };
    const TMessageServiceScope scriptedMessages(lvtest::messages());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMessages); // owned by the listeners
    return RUN_ALL_TESTS();
}
