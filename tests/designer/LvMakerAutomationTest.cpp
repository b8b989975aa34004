// lvmaker as an automation server, the way a controlling program meets it: the program in its own
// process on a private session bus started by the test, called through the bus. Its message boxes
// are lines on its stderr (LUMENVALE_MESSAGES=stderr), questions answered as if closed.

#include "DesignerTestWindow.h"
#include "designer/SlideShowOLE.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <signal.h>
#include <sys/types.h>

namespace {

constexpr int kWaitMs = 30000; // a bound for waits on events, never a sleep

// Service, path and interface come from TSlideShowOLE's own constants, so the test and the server
// use the same names.
const QString kService = QLatin1String(TSlideShowOLE::ServiceName);
const QString kPath = QLatin1String(TSlideShowOLE::ObjectPath);
const QString kInterface = QLatin1String(TSlideShowOLE::InterfaceName);
// LUMENVALE_BIN_DIR is a macro joined to the literal, naming the built program.
const QString kLvmaker = QStringLiteral(LUMENVALE_BIN_DIR "/lvmaker");

// Polls done until it holds or the time runs out; false on timeout, so callers wrap it in EXPECT
// or ASSERT.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    return lvtest::waitFor(done, timeoutMs);
}

// Records the server's signals in arrival order; tests compare Entries as a whole list.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList Entries;
public slots:
    void runShowDone() { Entries << QStringLiteral("RunShowDone"); }
    void designerClosing() { Entries << QStringLiteral("DesignerClosing"); }
};

class LvMakerAutomation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // data serves as XDG_DATA_HOME (service file, recovered shows), no-data as XDG_DATA_DIRS
        // so no system-wide data is found, config holds the program's ini, runtime is
        // XDG_RUNTIME_DIR.
        for (const char* sub : {"data", "no-data", "config/Greyfennel", "runtime"})
            QDir().mkpath(folder.filePath(QLatin1String(sub)));
        // Owner-only access, the mode Qt checks a runtime directory for.
        QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No tip of the day when the window is shown: nobody could close it.
        lvtest::writeFile(folder.filePath(QStringLiteral("config/Greyfennel/Lumenvale.ini")),
                          "[PROCESS]\nSHOW_TIP=0\n");
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), folder.filePath(QStringLiteral("no-data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
        // The offscreen platform with a screen of fixed size read from a file, so no display is
        // needed.
        environment.insert(
            QStringLiteral("QT_QPA_PLATFORM"),
            QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
        // A dummy audio driver, so playing a show needs no sound device.
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        environment.insert(QStringLiteral("LUMENVALE_MESSAGES"), QStringLiteral("stderr"));
        // Removed so nothing reaches the user's own session bus; startBus puts the private bus's
        // address back.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Appends stderr as it arrives; told() and endWith() also drain the pipe themselves.
        QObject::connect(&lvmaker, &QProcess::readyReadStandardError,
                         [this] { errors += QString::fromLocal8Bit(lvmaker.readAllStandardError()); });
    }

    void TearDown() override {
        // Killed and waited for, so the program never outlives the fixture.
        if (lvmaker.state() != QProcess::NotRunning) {
            lvmaker.kill();
            lvmaker.waitForFinished(kWaitMs);
        }
        // Named connections are closed before the bus daemon is killed.
        for (const QString& name : connections)
            QDBusConnection::disconnectFromBus(name);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished(kWaitMs);
        }
    }

    QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }
    // The service file a -RegServer run writes, under XDG_DATA_HOME's dbus-1/services, the folder
    // the bus searches for services it can start.
    QString serviceFile() const {
        return dataFolder() + QStringLiteral("/dbus-1/services/") + kService + QStringLiteral(".service");
    }

    bool startBus() {
        daemon.setProcessEnvironment(environment);
        // --nofork keeps the daemon as this QProcess, so kill() reaches it; --print-address writes
        // the bus address as its first line.
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        // Fails when the daemon doesn't start or no whole line arrives in time.
        if (!daemon.waitForStarted(kWaitMs) || !waitFor([&] { return daemon.canReadLine(); }))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // Every process started after this, lvmaker included, uses the private bus.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        // The observer connection serves the service watchers in startDesigner.
        observer = connection(QStringLiteral("observer"));
        return observer.isConnected();
    }

    // lvmaker started for a controller; ready once its service is on the bus.
    bool startDesigner(const QStringList& arguments = {QStringLiteral("-embedding")}) {
        // Watching begins before the start, so a registration right after it cannot be missed.
        QDBusServiceWatcher watcher(kService, observer, QDBusServiceWatcher::WatchForRegistration);
        bool registered = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });
        lvmaker.setProcessEnvironment(environment);
        lvmaker.start(kLvmaker, arguments);
        // The wait also ends when lvmaker exits early; the result is true only when the service
        // registered.
        return lvmaker.waitForStarted(kWaitMs) &&
               waitFor([&] { return registered || lvmaker.state() == QProcess::NotRunning; }) && registered;
    }

    QDBusConnection connection(const QString& name) {
        // Recorded so TearDown disconnects it.
        connections << name;
        return QDBusConnection::connectToBus(address, name);
    }
    // A controller: a connection of its own, named, with the server's signals logged. No
    // QDBusConnection object is kept, so that leave() really closes it.
    void controller(const QString& name) {
        // A local object only; the name is all that is kept.
        QDBusConnection bus = connection(name);
        bus.connect(kService, kPath, kInterface, QStringLiteral("RunShowDone"), &signals_,
                    SLOT(runShowDone()));
        bus.connect(kService, kPath, kInterface, QStringLiteral("DesignerClosing"), &signals_,
                    SLOT(designerClosing()));
    }
    static void leave(const QString& name) { QDBusConnection::disconnectFromBus(name); }

    static QDBusMessage method(const QString& name, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
        call.setArguments(arguments);
        // No auto-start: with the server gone, the call fails instead of the bus launching lvmaker
        // from a service file.
        call.setAutoStartService(false);
        return call;
    }
    static QDBusPendingCall callLater(const QString& client, const QString& name,
                                      const QVariantList& arguments) {
        // QDBusConnection(client) refers to the already open connection of that name; the reply is
        // awaited for at most kWaitMs.
        return QDBusConnection(client).asyncCall(method(name, arguments), kWaitMs);
    }
    static QDBusMessage call(const QString& client, const QString& name, const QVariantList& arguments = {}) {
        QDBusPendingCall pending = callLater(client, name, arguments);
        QDBusPendingCallWatcher watcher(pending);
        // Both bounds are kWaitMs, the wait here and the call's own timeout.
        waitFor([&] { return watcher.isFinished(); });
        return pending.reply();
    }

    // Whether the designer has written text on its stderr by now: a box it shows while a call is
    // answered may reach the pipe after the reply.
    bool told(const QString& text) {
        return waitFor([&] {
            // Drains the pipe on every poll as well as in the readyRead handler.
            errors += QString::fromLocal8Bit(lvmaker.readAllStandardError());
            return errors.contains(text);
        });
    }

    // Ended, and by a normal exit rather than a crash.
    bool designerEnds() {
        return waitFor([&] { return lvmaker.state() == QProcess::NotRunning; }) &&
               lvmaker.exitStatus() == QProcess::NormalExit;
    }

    QString writePicture(const QString& name) {
        // A 64x48 picture in one solid colour.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(30, 120, 200));
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Three slides of ms each.
    QString writeShow(const QString& name, bool loop, int ms = 30) {
        TSlideShow show;
        lvtest::appendBlankSlides(show, 3, ms);
        // The loop flag is written into the file; the RunShow tests use a looping show to see it
        // played only once.
        show.Loop = loop;
        const QString path = folder.filePath(name);
        EXPECT_TRUE(WriteShowFile(show, path, false, TShowScreen{}).Ok());
        return path;
    }

    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess daemon;
    QProcess lvmaker;
    QString address;
    // Empty-named and not connected until startBus replaces it.
    QDBusConnection observer{QString()};
    QStringList connections;
    SignalLog signals_;
    QString errors; // lvmaker's stderr so far
};

TEST_F(LvMakerAutomation, RegserverWritesTheServiceFileAndUnregserverRemovesIt) {
    lvmaker.setProcessEnvironment(environment);
    // Both spellings are tried, -RegServer here and /unregserver below, each ending the program
    // with exit code 0.
    lvmaker.start(kLvmaker, {QStringLiteral("-RegServer")});
    ASSERT_TRUE(lvmaker.waitForFinished(kWaitMs)) << "ends by itself, without a window";
    EXPECT_EQ(lvmaker.exitCode(), 0) << errors.toStdString();
    const QByteArray text = lvtest::readFile(serviceFile());
    // The service file names the service, the program and -embedding, so the bus starts it as an
    // automation server.
    EXPECT_TRUE(text.contains("Name=Lvmaker.SlideShowOLE")) << text.toStdString();
    EXPECT_TRUE(text.contains(kLvmaker.toUtf8())) << text.toStdString();
    EXPECT_TRUE(text.contains("-embedding")) << text.toStdString();

    lvmaker.start(kLvmaker, {QStringLiteral("/unregserver")});
    ASSERT_TRUE(lvmaker.waitForFinished(kWaitMs));
    EXPECT_EQ(lvmaker.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(serviceFile()));
}

TEST_F(LvMakerAutomation, AControllerAddsSlidesShowsTheDesignerAndIsOfferedTheSave) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    const QString client = QStringLiteral("client");
    controller(client);
    // The integer argument serves as the controller's handle; only the reply type is checked.
    EXPECT_EQ(call(client, QStringLiteral("IdentifyController"), {7}).type(), QDBusMessage::ReplyMessage);
    for (const char* name : {"a.jpg", "b.png", "c.bmp"}) {
        const QDBusMessage reply =
            call(client, QStringLiteral("AddSlide"), {writePicture(QLatin1String(name))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name << " " << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(call(client, QStringLiteral("ShowDesignForm")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(client, QStringLiteral("CloseServer")).type(), QDBusMessage::ReplyMessage);
    // The save question is the proof that the slides are in the show and the show changed.
    EXPECT_TRUE(told(QStringLiteral("Confirm: Do you want to save your slideshow changes?")))
        << errors.toStdString();
    // CloseServer is answered and asks the save question, but the program keeps running while a
    // controller stays.
    EXPECT_EQ(lvmaker.state(), QProcess::Running) << "CloseServer closes nothing";

    leave(client);
    // Leaving as the last controller is what ends the program, with exit code 0.
    EXPECT_TRUE(designerEnds()) << "the last controller has left";
    EXPECT_EQ(lvmaker.exitCode(), 0);
    EXPECT_FALSE(signals_.Entries.contains(QStringLiteral("DesignerClosing"))) << "no closing steps";
    // Exactly one save question, the one CloseServer asked.
    EXPECT_EQ(errors.count(QStringLiteral("Do you want to save")), 1) << "nor their save question";
}

// A new user's profile shows the tip of the day as the window appears. The tip waits for the
// user outside the call: ShowDesignForm is answered, and so are the calls after it.
TEST_F(LvMakerAutomation, ShowDesignFormOnANewProfileIsAnsweredWhileTheTipWaits) {
    // Without the ini the profile counts as new, so the tip of the day shows with the window.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("config/Greyfennel/Lumenvale.ini"))));
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    const QString client = QStringLiteral("client");
    controller(client);
    EXPECT_EQ(call(client, QStringLiteral("IdentifyController"), {5}).type(), QDBusMessage::ReplyMessage);
    // Answered although the tip is still open.
    const QDBusMessage shown = call(client, QStringLiteral("ShowDesignForm"));
    EXPECT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    const QDBusMessage added =
        call(client, QStringLiteral("AddSlide"), {writePicture(QStringLiteral("a.png"))});
    EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    EXPECT_EQ(call(client, QStringLiteral("CloseServer")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(told(QStringLiteral("Confirm: Do you want to save your slideshow changes?")))
        << errors.toStdString();

    leave(client);
    EXPECT_TRUE(designerEnds()) << "the tip still open does not keep it";
}

TEST_F(LvMakerAutomation, AnUnacceptableFileIsRefusedWithTheDesignersMessage) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    const QString client = QStringLiteral("client");
    controller(client);
    // A .mov file holding plain text.
    const QString movie = lvtest::writeFile(folder.filePath(QStringLiteral("clip.mov")), "not a movie");
    // The call itself succeeds; the refusal is a box, read here as a line on stderr.
    EXPECT_EQ(call(client, QStringLiteral("AddSlide"), {movie}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(told(QStringLiteral("Unacceptable File"))) << errors.toStdString();
    EXPECT_EQ(call(client, QStringLiteral("CloseServer")).type(), QDBusMessage::ReplyMessage);
    // No save question, since nothing was added to the show.
    EXPECT_FALSE(errors.contains(QStringLiteral("Do you want to save"))) << "nothing was added";
}

TEST_F(LvMakerAutomation, RunShowPlaysALoopingShowOnceAndThenTellsTheController) {
    const QString show = writeShow(QStringLiteral("loop.sho"), true);
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    const QString client = QStringLiteral("client");
    controller(client);
    EXPECT_EQ(call(client, QStringLiteral("IdentifyController"), {3}).type(), QDBusMessage::ReplyMessage);
    // RunShow replies, then RunShowDone arrives once the looping show has played through once.
    const QDBusMessage reply = call(client, QStringLiteral("RunShow"), {show});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(waitFor([&] { return signals_.Entries.contains(QStringLiteral("RunShowDone")); }));
    // Exactly one RunShowDone and no DesignerClosing.
    EXPECT_EQ(signals_.Entries, QStringList{QStringLiteral("RunShowDone")});
    EXPECT_EQ(lvmaker.state(), QProcess::Running);

    leave(client);
    EXPECT_TRUE(designerEnds());
}

// One-off callers, as `gdbus call` is, each come and go: the designer serves one after another.
TEST_F(LvMakerAutomation, OneOffCallersAreServedOneAfterAnother) {
    const QString show = writeShow(QStringLiteral("loop.sho"), true);
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    controller(QStringLiteral("first"));
    const QDBusMessage added =
        call(QStringLiteral("first"), QStringLiteral("AddSlide"), {writePicture(QStringLiteral("a.jpg"))});
    EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    // The first caller leaves; the program keeps running and serves the second.
    leave(QStringLiteral("first"));

    controller(QStringLiteral("second"));
    const QDBusMessage ran = call(QStringLiteral("second"), QStringLiteral("RunShow"), {show});
    EXPECT_EQ(ran.type(), QDBusMessage::ReplyMessage) << ran.errorMessage().toStdString();
    leave(QStringLiteral("second"));
    EXPECT_EQ(lvmaker.state(), QProcess::Running) << "no controller ever held the designer";
}

TEST_F(LvMakerAutomation, BadArgumentsGetAnErrorReplyOrTheDesignersMessageNeverACrash) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    const QString client = QStringLiteral("client");
    controller(client);
    EXPECT_EQ(call(client, QStringLiteral("IdentifyController"), {1}).type(), QDBusMessage::ReplyMessage);
    // A folder whose name looks like a picture file.
    QDir().mkpath(folder.filePath(QStringLiteral("folder.jpg")));
    // errorReply marks an argument of the wrong type, control characters or a relative path,
    // refused with an error reply; the others are answered normally, the refusal being the
    // designer's own box.
    const struct {
        const char* what;
        QString method;
        QVariant argument;
        bool errorReply;
    } cases[] = {
        {"a number for a name", QStringLiteral("AddSlide"), QVariant(5), true},
        {"a name for a handle", QStringLiteral("IdentifyController"), QVariant(QStringLiteral("x")), true},
        {"control characters", QStringLiteral("AddSlide"), folder.filePath(QStringLiteral("a\x01.jpg")),
         true},
        {"a relative path", QStringLiteral("AddSlide"), QVariant(QStringLiteral("pictures/a.jpg")), true},
        {"a missing file", QStringLiteral("AddSlide"), folder.filePath(QStringLiteral("missing.jpg")), false},
        {"a folder", QStringLiteral("AddSlide"), folder.filePath(QStringLiteral("folder.jpg")), false},
        {"not a picture", QStringLiteral("AddSlide"),
         lvtest::writeFile(folder.filePath(QStringLiteral("text.jpg")), "hello"), false},
        {"a missing show", QStringLiteral("RunShow"), folder.filePath(QStringLiteral("missing.sho")), false},
        {"not a show", QStringLiteral("RunShow"),
         lvtest::writeFile(folder.filePath(QStringLiteral("text.sho")), "x"), false},
        {"a show name with control characters", QStringLiteral("RunShow"),
         folder.filePath(QStringLiteral("a\nb.sho")), true},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = call(client, c.method, {c.argument});
        EXPECT_EQ(reply.type(), c.errorReply ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage)
            << c.what << ": " << reply.errorName().toStdString();
        // ASSERT, so a crash ends the loop instead of piling failures on later cases.
        ASSERT_EQ(lvmaker.state(), QProcess::Running) << c.what;
    }
    // No show ran to its end, since every RunShow argument was refused.
    EXPECT_TRUE(signals_.Entries.isEmpty()) << "no run ended";
    EXPECT_EQ(call(client, QStringLiteral("CloseServer")).type(), QDBusMessage::ReplyMessage);
    leave(client);
    EXPECT_TRUE(designerEnds());
    EXPECT_EQ(lvmaker.exitCode(), 0);
}

TEST_F(LvMakerAutomation, ACallerThatVanishesDuringRunShowDoesNotLeaveTheDesignerStuck) {
    const QString show = writeShow(QStringLiteral("loop.sho"), true);
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    controller(QStringLiteral("leaving"));
    controller(QStringLiteral("staying"));
    // The call reaches the bus before its caller goes (a round trip to the bus daemon behind it);
    // a call of the one that stays comes after it.
    QDBusConnection(QStringLiteral("leaving")).send(method(QStringLiteral("RunShow"), {show}));
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    // Blocking, so leave() comes only after the daemon has answered and RunShow is ahead of it.
    QDBusConnection(QStringLiteral("leaving")).call(ping, QDBus::Block, kWaitMs);
    // Queued on the staying connection before the leaving one closes.
    QDBusPendingCall later = callLater(QStringLiteral("staying"), QStringLiteral("IdentifyController"), {9});
    // The caller of RunShow vanishes while the show may still be running.
    leave(QStringLiteral("leaving"));
    {
        QDBusPendingCallWatcher watcher(later);
        EXPECT_TRUE(waitFor([&] { return watcher.isFinished(); }));
    }
    EXPECT_EQ(later.reply().type(), QDBusMessage::ReplyMessage) << "the designer answers the next caller";
    // The pending call is dropped before leaving, so no call object of this connection is still
    // held.
    later = QDBusPendingCall::fromCompletedCall(QDBusMessage());
    leave(QStringLiteral("staying"));
    EXPECT_TRUE(designerEnds()) << "and ends when the last one has left";
}

// ---- Ended from outside ----

// lvmaker ended by a termination signal in each state a user or a session may catch it in. It is
// gone within 2 seconds of the signal, and unsaved changes are first kept as a recovered show in
// the program's data folder.
class LvMakerEndedFromOutside : public LvMakerAutomation {
protected:
    QString recoveryFolder() const {
        // Where recovered shows are written, under the private data folder.
        return dataFolder() + QStringLiteral("/Greyfennel/Lumenvale/Recovered");
    }
    QStringList recovered() const {
        // Only .sho files; leftover temporary files are counted separately in the test.
        return QDir(recoveryFolder()).entryList({QStringLiteral("*.sho")}, QDir::Files);
    }

    // Two round trips to the designer's object after a call: the second is answered only once the
    // designer has started the call (and is inside the event loop it opened) or finished it.
    bool designerRunsTheCall(const QString& client) {
        for (int i = 0; i < 2; ++i) {
            const QDBusMessage introspect = QDBusMessage::createMethodCall(
                kService, kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                QStringLiteral("Introspect"));
            // Introspect, answered for the object by the standard introspection interface; any
            // other reply type counts as failure.
            if (QDBusConnection(client).call(introspect, QDBus::Block, kWaitMs).type() !=
                QDBusMessage::ReplyMessage)
                return false;
        }
        return true;
    }

    // Sends signalNumber; the milliseconds until the designer has ended, -1 when it did not end.
    qint64 endWith(int signalNumber) {
        // Started before the signal is sent, so the time counts the program's whole handling of
        // it.
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(lvmaker.processId()), signalNumber);
        // A 10-second bound, well over the 2000 ms limit, so a slow end is measured rather than
        // hidden by the wait.
        if (!waitFor([&] { return lvmaker.state() == QProcess::NotRunning; }, 10000))
            return -1;
        const qint64 elapsed = clock.elapsed();
        // A last drain after exit, so the line naming the recovered file is in errors.
        errors += QString::fromLocal8Bit(lvmaker.readAllStandardError());
        return elapsed;
    }
};

TEST_F(LvMakerEndedFromOutside, EndsWithinTwoSecondsInEveryStateAndKeepsTheUnsavedWork) {
    enum class TState { SaveQuestion, Hidden, ShowPlaying, ModalDialog, NothingUnsaved };
    // Three signals across the cases: SIGTERM, SIGINT and SIGHUP.
    const struct {
        const char* what;
        TState state;
        int signalNumber;
    } cases[] = {
        {"the save question open", TState::SaveQuestion, SIGTERM},
        {"hidden, started for automation", TState::Hidden, SIGINT},
        {"a show playing", TState::ShowPlaying, SIGHUP},
        {"a modal dialog open (the tip of the day)", TState::ModalDialog, SIGTERM},
        {"nothing unsaved", TState::NothingUnsaved, SIGTERM},
    };
    ASSERT_TRUE(startBus());
    // A 60-second show that doesn't loop, still playing when the signal comes.
    const QString longShow = writeShow(QStringLiteral("long.sho"), false, 60000);
    const QString picture = writePicture(QStringLiteral("a.png"));
    // Restored for each case, since the cases with real boxes remove LUMENVALE_MESSAGES.
    const QProcessEnvironment quiet = environment;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so the count below is this case's recovered shows.
        QDir(recoveryFolder()).removeRecursively();
        errors.clear();
        environment = quiet;
        QStringList arguments{QStringLiteral("-embedding")};
        if (c.state == TState::SaveQuestion || c.state == TState::ModalDialog) {
            // An ordinary start with real boxes, which wait for a click.
            arguments = QStringList{QStringLiteral("/s")};
            environment.remove(QStringLiteral("LUMENVALE_MESSAGES"));
        }
        // SHOW_TIP=1 makes the tip of the day the modal dialog open at start.
        if (c.state == TState::ModalDialog)
            lvtest::writeFile(folder.filePath(QStringLiteral("config/Greyfennel/Lumenvale.ini")),
                              "[PROCESS]\nSHOW_TIP=1\n");
        ASSERT_TRUE(startDesigner(arguments)) << errors.toStdString();
        // Reset to 0 once started, so the next cases start without a tip.
        lvtest::writeFile(folder.filePath(QStringLiteral("config/Greyfennel/Lumenvale.ini")),
                          "[PROCESS]\nSHOW_TIP=0\n");
        const QString client = QStringLiteral("client");
        controller(client);
        // One slide added, the unsaved change, in every case but NothingUnsaved.
        if (c.state != TState::NothingUnsaved) {
            const QDBusMessage added = call(client, QStringLiteral("AddSlide"), {picture});
            ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        }
        // An already completed empty call stands in when no call is made.
        QDBusPendingCall pending = QDBusPendingCall::fromCompletedCall(QDBusMessage());
        if (c.state == TState::SaveQuestion)
            pending = callLater(client, QStringLiteral("CloseServer"), {});
        if (c.state == TState::ShowPlaying)
            pending = callLater(client, QStringLiteral("RunShow"), {longShow});
        if (c.state == TState::SaveQuestion || c.state == TState::ShowPlaying) {
            // The signal is sent only once the designer is inside the waiting call.
            ASSERT_TRUE(designerRunsTheCall(client));
            EXPECT_FALSE(pending.isFinished()) << "the question or the show waits";
        }

        const qint64 ms = endWith(c.signalNumber);
        // -1 means still running after 10 seconds.
        ASSERT_GE(ms, 0) << "still running: " << errors.toStdString();
        EXPECT_LT(ms, 2000);
        EXPECT_EQ(lvmaker.exitStatus(), QProcess::NormalExit);
        // SIGTERM exits 0; any other signal exits 128 plus its number, as 130 for SIGINT (2) and
        // 129 for SIGHUP (1).
        EXPECT_EQ(lvmaker.exitCode(), c.signalNumber == SIGTERM ? 0 : 128 + c.signalNumber);
        const QStringList files = recovered();
        if (c.state == TState::NothingUnsaved) {
            EXPECT_TRUE(files.isEmpty()) << files.join(QLatin1Char(' ')).toStdString();
        } else {
            ASSERT_EQ(files.size(), 1) << errors.toStdString();
            const QString file = QDir(recoveryFolder()).filePath(files.constFirst());
            // Stderr names the recovered file's path.
            EXPECT_TRUE(errors.contains(file)) << "says where the work went: " << errors.toStdString();
            TSlideShow kept;
            ASSERT_TRUE(kept.LoadFromFile(file));
            // The recovered show holds exactly the one slide added, with the picture's path.
            ASSERT_EQ(kept.Slides().Count(), 1);
            EXPECT_EQ(kept.Slides().Slide(0)->FileName, picture);
        }
        // Hidden files are counted too, and must equal the .sho count.
        EXPECT_EQ(QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden).size(), files.size())
            << "no temporary file is left";
        // The pending call is dropped before its connection leaves.
        pending = QDBusPendingCall::fromCompletedCall(QDBusMessage());
        leave(client);
    }
}

TEST_F(LvMakerEndedFromOutside, TheNextStartOffersTheRecoveredWork) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startDesigner());
    const QString client = QStringLiteral("client");
    controller(client);
    ASSERT_EQ(call(client, QStringLiteral("AddSlide"), {writePicture(QStringLiteral("a.png"))}).type(),
              QDBusMessage::ReplyMessage);
    // Ending the first run with SIGTERM leaves one recovered show.
    ASSERT_GE(endWith(SIGTERM), 0);
    leave(client);
    const QStringList files = recovered();
    ASSERT_EQ(files.size(), 1);
    const QString file = QDir(recoveryFolder()).filePath(files.constFirst());

    // The question is a line on stderr here, answered as if its box were closed.
    errors.clear();
    // An ordinary start; LUMENVALE_MESSAGES is still stderr here, so the recovery question arrives
    // as a line.
    ASSERT_TRUE(startDesigner({QStringLiteral("/s")}));
    EXPECT_TRUE(waitFor([&] { return errors.contains(QStringLiteral("Recovered Slideshow: ")); }))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(file)) << "names the file: " << errors.toStdString();
    const qint64 ms = endWith(SIGTERM);
    ASSERT_GE(ms, 0);
    EXPECT_LT(ms, 2000);
    // The same single file afterwards: the question left unanswered kept it, and the second run
    // saved nothing new.
    EXPECT_EQ(recovered(), files) << "a question left unanswered keeps the file, and nothing new was kept";
}

} // namespace

#include "LvMakerAutomationTest.moc"
