// A stand-in for lvmaker in the automation tests: the automation server over a main window that
// only records what it is asked, with the program's own switch handling. The window is also on
// the bus (object /Window, interface Lumenvale.Test.Window), so that the tests can read its record,
// end a run or an open question, and close it.
//
// Prints "ready" on stdout once the server is on the bus; exit code 1 when it cannot get there.

#include "designer/AutomationSwitches.h"
#include "designer/SlideShowOLE.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QPointer>

#include <cstdio>

namespace {

class FakeWindow : public QObject, public TAutomationTarget {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Lumenvale.Test.Window")

public:
    TSlideShowOLE* Server = nullptr;

    void AddSlideFromFile(const QString& FileName) override {
        Record(QStringLiteral("AddSlideFromFile ") + FileName);
        if (holdAdds_)
            Hold(); // as a question box would
    }
    bool RunShowFile(const QString& FileName) override {
        Record(QStringLiteral("RunShowFile ") + FileName);
        return Hold();
    }
    void ShowDesignForm() override {
        Record(QStringLiteral("ShowDesignForm"));
        if (holdShows_)
            Hold(); // as the tip of the day does when the window appears
    }
    void QuerySaveChangesWithoutCancel() override { Record(QStringLiteral("QuerySaveChanges")); }
    qint32 ControllerWindow() const override { return controller_; }
    void SetControllerWindow(qint32 Handle) override {
        controller_ = Handle;
        Record(QStringLiteral("SetControllerWindow %1").arg(Handle));
    }

public slots:
    QStringList Calls() const { return calls_; }
    bool Holding() const { return !holds_.isEmpty(); }
    void HoldAdds(bool hold) { holdAdds_ = hold; }
    void HoldShows(bool hold) { holdShows_ = hold; }
    // Ends the innermost held call (a run ends, a question is answered); a run returns ran.
    void Release(bool ran) {
        if (holds_.isEmpty())
            return;
        result_ = ran;
        holds_.last()->quit();
    }
    // The main window closes: its closing steps notify the controller, then the program ends.
    void CloseDesigner() {
        Server->NotifyDesignerClosing();
        QCoreApplication::quit();
    }

signals:
    void Called(const QString& call);

private:
    void Record(const QString& call) {
        calls_ << call;
        emit Called(call);
    }
    bool Hold() {
        QEventLoop loop;
        holds_ << &loop;
        loop.exec();
        holds_.removeLast();
        return result_;
    }

    QStringList calls_;
    QList<QPointer<QEventLoop>> holds_;
    qint32 controller_ = 0;
    bool holdAdds_ = false;
    bool holdShows_ = false;
    bool result_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TAutomationStartup startup =
        HandleAutomationSwitches(app.arguments().mid(1), QCoreApplication::applicationFilePath());
    if (startup.ExitCode)
        return *startup.ExitCode;

    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeWindow window;
    TSlideShowOLE server(
        window, startup.AutomationStart ? TSlideShowOLE::TStart::Automation : TSlideShowOLE::TStart::Ordinary,
        bus);
    window.Server = &server;
    bus.registerObject(QStringLiteral("/Window"), &window,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = app.exec();
    // The window's last record signals leave the process before it ends: a round trip to the bus
    // daemon comes back only after everything sent before it.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return code;
}

#include "SlideShowOLETestServer.moc"
