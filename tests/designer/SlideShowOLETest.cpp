// The automation server as controllers see it: a private session bus started by the test, the
// server in its own process (slideshowole_test_server, over a main window that records what it is
// asked), and controllers that are connections of the test's own, calling through the bus.

#include "designer/SlideShowOLE.h"
#include "designer/AutomationSwitches.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kWaitMs = 20000; // a bound for waits on events, never a sleep

const QString kService = QLatin1String(TSlideShowOLE::ServiceName);
const QString kPath = QLatin1String(TSlideShowOLE::ObjectPath);
const QString kInterface = QLatin1String(TSlideShowOLE::InterfaceName);
const QString kWindowPath = QStringLiteral("/Window");
const QString kWindowInterface = QStringLiteral("Lumenvale.Test.Window");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

bool waitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    return lvtest::waitFor(done, timeoutMs);
}

// Counts the bus signals it is connected to.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList Entries;
public slots:
    void runShowDone() { Entries << QStringLiteral("RunShowDone"); }
    void designerClosing() { Entries << QStringLiteral("DesignerClosing"); }
    void called(const QString& call) { Entries << call; }
};

class AutomationServer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(dataFolder());
        QDir().mkpath(folder.filePath(QStringLiteral("no-data")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), folder.filePath(QStringLiteral("no-data")));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    // The server writes its service file where it starts, when none is there: the bus must not
    // find it (a call after the server ended would start another one), except where a test
    // registers the server on purpose.
    QProcessEnvironment serverEnvironment() const {
        QProcessEnvironment server = environment;
        server.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("server-data")));
        return server;
    }

    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(kWaitMs);
        }
        for (const QString& name : connections)
            QDBusConnection::disconnectFromBus(name);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished(kWaitMs);
        }
    }

    QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }
    static QString serverProgram() { return QStringLiteral(LUMENVALE_BIN_DIR "/slideshowole_test_server"); }

    // A session bus of the test's own, with the test's service folders, and an observer on it that
    // sees the window's record as it grows.
    bool startBus() {
        daemon.setProcessEnvironment(environment);
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!daemon.waitForStarted(kWaitMs) || !waitFor([&] { return daemon.canReadLine(); }))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        observer = connection(QStringLiteral("observer"));
        observer.connect(QString(), kWindowPath, kWindowInterface, QStringLiteral("Called"), &windowLog,
                         SLOT(called(QString)));
        return observer.isConnected() && roundTrip(observer);
    }

    // The server process; ready once it is on the bus.
    bool startServer(const QStringList& arguments = {}) {
        server.setProcessEnvironment(serverEnvironment());
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(serverProgram(), arguments);
        return server.waitForStarted(kWaitMs) && waitFor([&] { return server.canReadLine(); }) &&
               server.readLine().trimmed() == "ready";
    }

    // A controller: a connection of its own, with the server's signals logged.
    QDBusConnection controller(const QString& name) {
        QDBusConnection bus = connection(name);
        bus.connect(kService, kPath, kInterface, QStringLiteral("RunShowDone"), &controllerLog,
                    SLOT(runShowDone()));
        bus.connect(kService, kPath, kInterface, QStringLiteral("DesignerClosing"), &controllerLog,
                    SLOT(designerClosing()));
        roundTrip(bus);
        return bus;
    }

    QDBusConnection connection(const QString& name) {
        connections << name;
        return QDBusConnection::connectToBus(address, name);
    }

    // The controller leaves the bus; true once the bus has seen it go.
    bool leave(const QString& name) {
        const QString unique = QDBusConnection(name).baseService();
        QDBusServiceWatcher watcher(unique, observer, QDBusServiceWatcher::WatchForUnregistration);
        bool gone = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, [&] { gone = true; });
        roundTrip(observer);
        QDBusConnection::disconnectFromBus(name);
        return waitFor([&] { return gone; });
    }

    // A message to the bus daemon and its answer: everything sent on bus before has been handled.
    static bool roundTrip(const QDBusConnection& bus) {
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        return bus.call(ping, QDBus::Block, kWaitMs).type() == QDBusMessage::ReplyMessage;
    }

    static QDBusMessage method(const QString& name, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
        call.setArguments(arguments);
        return call;
    }
    static QDBusMessage call(const QDBusConnection& bus, const QString& name,
                             const QVariantList& arguments = {}) {
        return bus.call(method(name, arguments), QDBus::Block, kWaitMs);
    }
    static QDBusPendingCall callLater(const QDBusConnection& bus, const QString& name,
                                      const QVariantList& arguments = {}) {
        return bus.asyncCall(method(name, arguments), kWaitMs * 3);
    }
    // Waits for the answer to a call made with callLater.
    static QDBusMessage answer(QDBusPendingCall& pending) {
        QDBusPendingCallWatcher watcher(pending);
        waitFor([&] { return watcher.isFinished(); });
        return pending.reply();
    }

    QDBusMessage window(const QString& name, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kWindowPath, kWindowInterface, name);
        call.setArguments(arguments);
        call.setAutoStartService(false);
        return observer.call(call, QDBus::Block, kWaitMs);
    }
    // The window's record, as the window has it now.
    QStringList windowCalls() {
        const QDBusMessage reply = window(QStringLiteral("Calls"));
        return reply.arguments().isEmpty() ? QStringList{QStringLiteral("(no answer)")}
                                           : reply.arguments().constFirst().toStringList();
    }
    // Waits until the window has recorded count calls in all.
    bool windowReached(int count) {
        return waitFor([&] { return windowLog.Entries.size() >= count; });
    }
    void release(bool ran) { window(QStringLiteral("Release"), {ran}); }

    bool serverEnds() {
        return waitFor([&] { return server.state() == QProcess::NotRunning; }) &&
               server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0;
    }

    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess daemon;
    QProcess server;
    QString address;
    QStringList connections;
    QDBusConnection observer{QStringLiteral("not connected")};
    SignalLog windowLog;
    SignalLog controllerLog;
};

QStringList names(std::initializer_list<QString> list) {
    return QStringList(list);
}

TEST_F(AutomationServer, CallsReachTheMainWindowInTheirOrder) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    const QDBusConnection bus = controller(QStringLiteral("controller"));
    for (const QVariantList& request :
         {QVariantList{QStringLiteral("IdentifyController"), 4711},
          QVariantList{QStringLiteral("AddSlide"), QStringLiteral("/pictures/one.jpg")},
          QVariantList{QStringLiteral("AddSlide"), QStringLiteral("/pictures/two.png")},
          QVariantList{QStringLiteral("AddSlide"), QStringLiteral("/pictures/three.bmp")},
          QVariantList{QStringLiteral("ShowDesignForm")}, QVariantList{QStringLiteral("CloseServer")}}) {
        const QDBusMessage reply = call(bus, request.first().toString(), request.mid(1));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << request.first().toString().toStdString() << ": " << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.arguments().isEmpty());
    }
    EXPECT_EQ(windowCalls(),
              names({"SetControllerWindow 4711", "AddSlideFromFile /pictures/one.jpg",
                     "AddSlideFromFile /pictures/two.png", "AddSlideFromFile /pictures/three.bmp",
                     "ShowDesignForm", "QuerySaveChanges"}));
}

TEST_F(AutomationServer, RunShowAnswersWhenTheRunEndsAndNotifiesAnIdentifiedController) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    const QDBusConnection bus = controller(QStringLiteral("controller"));
    const QString show = lvtest::writeFile(folder.filePath(QStringLiteral("show.sho")));
    const struct {
        qint32 controller;
        bool ran; // the show loaded and played
        bool notified;
    } cases[] = {{7, true, true}, {0, true, false}, {7, false, false}};
    int windowCallCount = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "controller " << c.controller << (c.ran ? ", ran" : ", did not run"));
        call(bus, QStringLiteral("IdentifyController"), {c.controller});
        controllerLog.Entries.clear();
        QDBusPendingCall run = callLater(bus, QStringLiteral("RunShow"), {show});
        windowCallCount += 2;
        ASSERT_TRUE(windowReached(windowCallCount));
        EXPECT_EQ(windowCalls().last(), QStringLiteral("RunShowFile ") + show);
        // While the show plays the caller waits and nothing is notified.
        roundTrip(bus);
        EXPECT_FALSE(run.isFinished());
        EXPECT_TRUE(controllerLog.Entries.isEmpty());

        release(c.ran);
        const QDBusMessage reply = answer(run);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QCoreApplication::processEvents(); // a signal sent before the answer is delivered by now
        EXPECT_EQ(controllerLog.Entries, c.notified ? names({"RunShowDone"}) : QStringList());
    }
}

// The server refuses names no window should see; everything else about a file is the window's to
// judge with its own messages (a missing file, a folder, a file that is no picture).
TEST_F(AutomationServer, FileNamesFromTheBusAreCheckedBeforeTheWindowSeesThem) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    const QDBusConnection bus = controller(QStringLiteral("controller"));
    call(bus, QStringLiteral("IdentifyController"), {1});
    const QString text = lvtest::writeFile(folder.filePath(QStringLiteral("notes.txt")), "not a picture");
    enum Outcome { Refused, ToWindow, Ignored };
    const struct {
        const char* what;
        QString name;
        Outcome addSlide, runShow;
    } cases[] = {
        {"empty", QString(), ToWindow, Ignored},
        {"relative", QStringLiteral("holiday.jpg"), Refused, Refused},
        {"dot-relative", QStringLiteral("../pictures/a.jpg"), Refused, Refused},
        {"a line break", QStringLiteral("/pictures/a\nb.jpg"), Refused, Refused},
        {"an escape sequence", QStringLiteral("/pictures/\x1b[2Ja.jpg"), Refused, Refused},
        {"a delete character", QStringLiteral("/pictures/a\x7f.jpg"), Refused, Refused},
        {"a C1 control", QStringLiteral("/pictures/a") + QChar(0x85) + QStringLiteral(".jpg"), Refused,
         Refused},
        {"too long", QStringLiteral("/") + QString(5000, QLatin1Char('a')) + QStringLiteral(".jpg"), Refused,
         Refused},
        {"missing", folder.filePath(QStringLiteral("missing.jpg")), ToWindow, Ignored},
        {"a folder", folder.path(), ToWindow, Ignored},
        {"not a picture", text, ToWindow, ToWindow},
        {"non-ASCII", folder.filePath(QStringLiteral("Fotos/Grüße 日本.jpg")), ToWindow, Ignored},
    };
    QStringList expected = names({"SetControllerWindow 1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage added = call(bus, QStringLiteral("AddSlide"), {c.name});
        if (c.addSlide == Refused) {
            EXPECT_EQ(added.errorName(), kInvalidArgs);
            EXPECT_FALSE(added.errorMessage().isEmpty());
        } else {
            EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
            expected << QStringLiteral("AddSlideFromFile ") + c.name;
        }

        controllerLog.Entries.clear();
        QDBusPendingCall run = callLater(bus, QStringLiteral("RunShow"), {c.name});
        if (c.runShow == ToWindow) {
            expected << QStringLiteral("RunShowFile ") + c.name;
            ASSERT_TRUE(windowReached(expected.size()));
            release(false); // the window's loader refuses it
        }
        const QDBusMessage ran = answer(run);
        if (c.runShow == Refused)
            EXPECT_EQ(ran.errorName(), kInvalidArgs);
        else
            EXPECT_EQ(ran.type(), QDBusMessage::ReplyMessage) << ran.errorMessage().toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(controllerLog.Entries.isEmpty());
        EXPECT_EQ(windowCalls(), expected);
    }
}

TEST_F(AutomationServer, ArgumentsOfTheWrongTypeGetAnErrorReply) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    const QDBusConnection bus = controller(QStringLiteral("controller"));
    const struct {
        const char* method;
        QVariantList arguments;
    } cases[] = {
        {"AddSlide", {42}},
        {"AddSlide", {}},
        {"AddSlide", {QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}},
        {"AddSlide", {QStringList{QStringLiteral("/a.jpg")}}},
        {"RunShow", {true}},
        {"RunShow", {QByteArray("/show.sho")}},
        {"ShowDesignForm", {1}},
        {"CloseServer", {QStringLiteral("now")}},
        {"IdentifyController", {QStringLiteral("7")}},
        {"IdentifyController", {7u}},
        {"IdentifyController", {qint64(7)}},
        {"IdentifyController", {}},
        {"DeleteEverything", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " with " << c.arguments.size() << " arguments");
        const QDBusMessage reply = call(bus, QLatin1String(c.method), c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_TRUE(reply.errorName().startsWith(QLatin1String("org.freedesktop.DBus.Error.")))
            << reply.errorName().toStdString();
    }
    EXPECT_TRUE(windowCalls().isEmpty());
    // The server goes on serving.
    EXPECT_EQ(call(bus, QStringLiteral("IdentifyController"), {3}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(windowCalls(), names({"SetControllerWindow 3"}));
}

// A question box (an add that asks) and a playing show both run nested event loops; calls that
// arrive meanwhile wait and then run in their order, each answered when it is done.
TEST_F(AutomationServer, OneCallRunsAtATime) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    const QDBusConnection first = controller(QStringLiteral("first"));
    const QDBusConnection second = controller(QStringLiteral("second"));
    const QString show = lvtest::writeFile(folder.filePath(QStringLiteral("show.sho")));
    window(QStringLiteral("HoldAdds"), {true});

    QDBusPendingCall add =
        callLater(first, QStringLiteral("AddSlide"), {QStringLiteral("/pictures/ask.jpg")});
    ASSERT_TRUE(windowReached(1));
    // Each call has reached the bus before the next one is sent, so they arrive in this order.
    QDBusPendingCall run = callLater(second, QStringLiteral("RunShow"), {show});
    roundTrip(second);
    QDBusPendingCall showForm = callLater(first, QStringLiteral("ShowDesignForm"));
    roundTrip(first);
    QDBusPendingCall identify = callLater(second, QStringLiteral("IdentifyController"), {9});
    roundTrip(second);
    EXPECT_EQ(windowCalls(), names({"AddSlideFromFile /pictures/ask.jpg"}));
    EXPECT_FALSE(add.isFinished());

    release(true); // the question is answered
    EXPECT_EQ(answer(add).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(windowReached(2));
    roundTrip(first);
    roundTrip(second);
    EXPECT_EQ(windowCalls(), names({"AddSlideFromFile /pictures/ask.jpg", "RunShowFile " + show}));
    EXPECT_FALSE(run.isFinished());
    EXPECT_FALSE(showForm.isFinished());
    EXPECT_FALSE(identify.isFinished());

    release(true); // the show ends
    EXPECT_EQ(answer(run).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(answer(showForm).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(answer(identify).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(windowCalls(), names({"AddSlideFromFile /pictures/ask.jpg", "RunShowFile " + show,
                                    "ShowDesignForm", "SetControllerWindow 9"}));
}

// The window may open a window of its own as it appears (the tip of the day), which waits for the
// user: the controller has its answer before that, and its next calls are served meanwhile.
TEST_F(AutomationServer, ShowDesignFormAnswersBeforeTheWindowAppears) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer({QStringLiteral("-embedding")}));
    const QDBusConnection bus = controller(QStringLiteral("controller"));
    window(QStringLiteral("HoldShows"), {true});

    QDBusPendingCall shown = callLater(bus, QStringLiteral("ShowDesignForm"));
    ASSERT_TRUE(windowReached(1));
    EXPECT_EQ(answer(shown).type(), QDBusMessage::ReplyMessage)
        << "answered while the window's own window waits";
    EXPECT_EQ(call(bus, QStringLiteral("IdentifyController"), {4}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(windowCalls(), names({"ShowDesignForm", "SetControllerWindow 4"}));
    window(QStringLiteral("HoldShows"), {false});
    release(true);
    EXPECT_EQ(call(bus, QStringLiteral("CloseServer")).type(), QDBusMessage::ReplyMessage);
}

TEST_F(AutomationServer, ACallerThatLeavesDuringARunDoesNotHoldUpTheDesigner) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    const QString show = lvtest::writeFile(folder.filePath(QStringLiteral("show.sho")));
    {
        const QDBusConnection gone = controller(QStringLiteral("gone"));
        callLater(gone, QStringLiteral("IdentifyController"), {5});
        callLater(gone, QStringLiteral("RunShow"), {show});
    }
    ASSERT_TRUE(windowReached(2));
    ASSERT_TRUE(leave(QStringLiteral("gone")));
    release(true);

    const QDBusConnection next = controller(QStringLiteral("next"));
    const QDBusMessage reply = call(next, QStringLiteral("AddSlide"), {QStringLiteral("/pictures/next.jpg")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(windowCalls(),
              names({"SetControllerWindow 5", "RunShowFile " + show, "AddSlideFromFile /pictures/next.jpg"}));
    EXPECT_EQ(server.state(), QProcess::Running);
}

TEST_F(AutomationServer, AnAutomationStartEndsWhenItsLastControllerLeaves) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer({QStringLiteral("-Embedding")}));
    call(controller(QStringLiteral("a")), QStringLiteral("AddSlide"), {QStringLiteral("/pictures/a.jpg")});
    call(controller(QStringLiteral("b")), QStringLiteral("IdentifyController"), {3});

    ASSERT_TRUE(leave(QStringLiteral("a")));
    EXPECT_EQ(windowCalls().size(), 2) << "b still holds the designer";
    ASSERT_TRUE(leave(QStringLiteral("b")));
    EXPECT_TRUE(serverEnds());
    // No closing steps: no save question, no notification.
    EXPECT_EQ(windowLog.Entries, names({"AddSlideFromFile /pictures/a.jpg", "SetControllerWindow 3"}));
    EXPECT_TRUE(controllerLog.Entries.isEmpty());
}

// A controller that sends its calls without waiting for their answers may be gone before the
// server sees them: the calls still run, and it still counts as the controller that ends an
// automation start.
TEST_F(AutomationServer, AControllerGoneBeforeItsCallsRunStillEndsAnAutomationStart) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer({QStringLiteral("-embedding")}));
    {
        QDBusConnection hasty = connection(QStringLiteral("hasty"));
        hasty.send(method(QStringLiteral("IdentifyController"), {1}));
        hasty.send(method(QStringLiteral("AddSlide"), {QStringLiteral("/pictures/a.jpg")}));
        roundTrip(hasty); // the calls are on their way to the server
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("hasty"));
    EXPECT_TRUE(serverEnds());
    EXPECT_EQ(windowLog.Entries, names({"SetControllerWindow 1", "AddSlideFromFile /pictures/a.jpg"}));
}

// Callers that never identify themselves (a one-off `gdbus call`) hold nothing: an automation
// start goes on serving the next one.
TEST_F(AutomationServer, OneOffCallersDoNotEndAnAutomationStart) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer({QStringLiteral("-embedding")}));
    call(controller(QStringLiteral("a")), QStringLiteral("AddSlide"), {QStringLiteral("/pictures/a.jpg")});
    ASSERT_TRUE(leave(QStringLiteral("a")));
    call(controller(QStringLiteral("b")), QStringLiteral("AddSlide"), {QStringLiteral("/pictures/b.jpg")});
    ASSERT_TRUE(leave(QStringLiteral("b")));
    EXPECT_EQ(windowCalls(), names({"AddSlideFromFile /pictures/a.jpg", "AddSlideFromFile /pictures/b.jpg"}));
    EXPECT_EQ(server.state(), QProcess::Running);
}

TEST_F(AutomationServer, AnOrdinaryStartOutlivesItsCallers) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer());
    call(controller(QStringLiteral("a")), QStringLiteral("AddSlide"), {QStringLiteral("/pictures/a.jpg")});
    ASSERT_TRUE(leave(QStringLiteral("a")));
    EXPECT_EQ(windowCalls(), names({"AddSlideFromFile /pictures/a.jpg"}));
    EXPECT_EQ(server.state(), QProcess::Running);
}

TEST_F(AutomationServer, AnAutomationStartEndsOnlyAfterTheRunItsLastCallerLeft) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer({QStringLiteral("/automation")}));
    const QString show = lvtest::writeFile(folder.filePath(QStringLiteral("show.sho")));
    {
        const QDBusConnection a = controller(QStringLiteral("a"));
        callLater(a, QStringLiteral("IdentifyController"), {4});
        callLater(a, QStringLiteral("RunShow"), {show});
    }
    ASSERT_TRUE(windowReached(2));
    ASSERT_TRUE(leave(QStringLiteral("a")));
    // The show goes on playing to its end.
    const QDBusMessage holding = window(QStringLiteral("Holding"));
    ASSERT_EQ(holding.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(holding.arguments().constFirst().toBool());
    release(true);
    EXPECT_TRUE(serverEnds());
}

// Once the window is on screen the user may be working in it: a controller that leaves without
// handing the designer back (CloseServer, which offers saving) leaves it open.
TEST_F(AutomationServer, AShownDesignerStaysOpenUntilAControllerHandsItBack) {
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startServer({QStringLiteral("-embedding")}));
    call(controller(QStringLiteral("a")), QStringLiteral("ShowDesignForm"));
    ASSERT_TRUE(leave(QStringLiteral("a")));
    EXPECT_EQ(windowCalls(), names({"ShowDesignForm"}));
    EXPECT_EQ(server.state(), QProcess::Running);

    {
        const QDBusConnection b = controller(QStringLiteral("b"));
        call(b, QStringLiteral("IdentifyController"), {2});
        call(b, QStringLiteral("CloseServer"));
    }
    ASSERT_TRUE(leave(QStringLiteral("b")));
    EXPECT_TRUE(serverEnds());
    EXPECT_EQ(windowLog.Entries, names({"ShowDesignForm", "SetControllerWindow 2", "QuerySaveChanges"}));
}

TEST_F(AutomationServer, TheClosingWindowNotifiesAnIdentifiedController) {
    ASSERT_TRUE(startBus());
    for (const qint32 handle : {12, 0}) {
        SCOPED_TRACE(testing::Message() << "controller " << handle);
        ASSERT_TRUE(startServer());
        const QString name = QStringLiteral("controller%1").arg(handle);
        const QDBusConnection bus = controller(name);
        controllerLog.Entries.clear();
        call(bus, QStringLiteral("IdentifyController"), {handle});
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kWindowPath, kWindowInterface,
                                                            QStringLiteral("CloseDesigner"));
        close.setAutoStartService(false);
        observer.send(close);
        EXPECT_TRUE(serverEnds());
        // The bus passed the server's signals on before it answers this.
        roundTrip(bus);
        QCoreApplication::processEvents();
        EXPECT_EQ(controllerLog.Entries, handle != 0 ? names({"DesignerClosing"}) : QStringList());
    }
}

// regserver writes a service file through which the bus starts the program for a controller,
// also from a folder whose name needs quoting; the activated server ends with its last caller.
TEST_F(AutomationServer, TheBusStartsARegisteredServerForAController) {
    const QString odd = folder.filePath(QStringLiteral("my 'odd' back\\slash programs"));
    QDir().mkpath(odd);
    const QString program = odd + QStringLiteral("/lvmaker server");
    ASSERT_TRUE(QFile::copy(serverProgram(), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess regserver;
    regserver.setProcessEnvironment(environment);
    regserver.start(program, {QStringLiteral("/RegServer")});
    ASSERT_TRUE(regserver.waitForFinished(kWaitMs));
    EXPECT_EQ(regserver.exitCode(), 0);
    const QString serviceFile =
        dataFolder() + QStringLiteral("/dbus-1/services/Lvmaker.SlideShowOLE.service");
    ASSERT_TRUE(QFile::exists(serviceFile));

    ASSERT_TRUE(startBus());
    QDBusServiceWatcher serverGone(kService, observer, QDBusServiceWatcher::WatchForUnregistration);
    bool ended = false;
    QObject::connect(&serverGone, &QDBusServiceWatcher::serviceUnregistered, [&] { ended = true; });
    roundTrip(observer);
    {
        const QDBusConnection bus = controller(QStringLiteral("controller"));
        call(bus, QStringLiteral("IdentifyController"), {1});
        const QDBusMessage reply = call(bus, QStringLiteral("AddSlide"), {QStringLiteral("/pictures/a.jpg")});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(windowCalls(), names({"SetControllerWindow 1", "AddSlideFromFile /pictures/a.jpg"}));
    ASSERT_TRUE(leave(QStringLiteral("controller")));
    EXPECT_TRUE(waitFor([&] { return ended; }));

    QProcess unregserver;
    unregserver.setProcessEnvironment(environment);
    unregserver.start(program, {QStringLiteral("-unregserver")});
    ASSERT_TRUE(unregserver.waitForFinished(kWaitMs));
    EXPECT_EQ(unregserver.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(serviceFile));
}

} // namespace

#include "SlideShowOLETest.moc"
