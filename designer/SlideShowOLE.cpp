#include "designer/SlideShowOLE.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// Asking the bus whether a caller is still there, and flushing a signal, must not hang the
// designer on a bus that stopped answering.
constexpr int kBusCallTimeoutMs = 5000;

QDBusMessage busDaemonCall(const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"), QLatin1String(interface),
                                          QLatin1String(method));
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Clears a flag however the scope is left.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

TSlideShowOLE::TSlideShowOLE(TAutomationTarget& Target, TStart Start, const QDBusConnection& Bus,
                             QObject* parent)
    : QObject(parent), target_(Target), start_(Start), bus_(Bus), watcher_(new QDBusServiceWatcher(this)) {
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TSlideShowOLE::CallerLeft);
}

TSlideShowOLE::~TSlideShowOLE() {
    // Calls still waiting get an answer instead of their callers' timeouts.
    for (const TCall& call : calls_)
        Answer(call.Message,
               call.Message.createErrorReply(QDBusError::Failed, QStringLiteral("The designer is closing.")));
    if (registered_) {
        bus_.unregisterService(QLatin1String(ServiceName));
        bus_.unregisterObject(QLatin1String(ObjectPath));
    }
}

bool TSlideShowOLE::Start(QString* errorText) {
    auto fail = [errorText](const QString& reason) {
        if (errorText)
            *errorText = reason;
        return false;
    };
    if (!bus_.isConnected())
        return fail(QStringLiteral("There is no session bus: %1").arg(bus_.lastError().message()));
    if (!bus_.registerObject(QLatin1String(ObjectPath), this,
                             QDBusConnection::ExportScriptableSlots |
                                 QDBusConnection::ExportScriptableSignals))
        return fail(
            QStringLiteral("The object %1 is taken on the session bus.").arg(QLatin1String(ObjectPath)));
    if (!bus_.registerService(QLatin1String(ServiceName))) {
        bus_.unregisterObject(QLatin1String(ObjectPath));
        return fail(
            QStringLiteral("Another program serves %1 on the session bus.").arg(QLatin1String(ServiceName)));
    }
    registered_ = true;
    return true;
}

void TSlideShowOLE::NotifyDesignerClosing() {
    if (target_.ControllerWindow() == 0 || !registered_)
        return;
    emit DesignerClosing();
    // The program usually ends right after this; a round trip to the bus daemon behind the signal
    // makes sure the signal has left the process (messages on one connection keep their order).
    bus_.call(busDaemonCall("org.freedesktop.DBus.Peer", "Ping"), QDBus::Block, kBusCallTimeoutMs);
}

QString TSlideShowOLE::FileNameRefusal(const QString& FileName) {
    if (FileName.isEmpty())
        return QString();
    if (hasControlCharacter(FileName))
        return QStringLiteral("The file name contains control characters.");
    if (QFile::encodeName(FileName).size() > MaxFileNameBytes)
        return QStringLiteral("The file name is longer than %1 bytes.").arg(MaxFileNameBytes);
    if (!QDir::isAbsolutePath(FileName))
        return QStringLiteral("The file name %1 is not an absolute path.").arg(FileName);
    return QString();
}

void TSlideShowOLE::AddSlide(const QString& FileName) {
    Accept(TMethod::AddSlide, FileName);
}

void TSlideShowOLE::RunShow(const QString& FileName) {
    Accept(TMethod::RunShow, FileName);
}

void TSlideShowOLE::ShowDesignForm() {
    Accept(TMethod::ShowDesignForm);
}

void TSlideShowOLE::CloseServer() {
    Accept(TMethod::CloseServer);
}

void TSlideShowOLE::IdentifyController(qint32 Handle) {
    Accept(TMethod::IdentifyController, QString(), Handle);
}

void TSlideShowOLE::Accept(TMethod method, const QString& fileName, qint32 handle) {
    TCall call;
    call.Method = method;
    call.FileName = fileName;
    call.Handle = handle;
    if (calledFromDBus()) {
        setDelayedReply(true);
        call.Message = message();
        NoteCaller(call.Message.service());
    }
    calls_.push_back(std::move(call));
    ScheduleNext();
}

// Calls run from the event loop, never inside the bus layer's delivery: a call that arrives
// inside a running call's nested loop is only queued there.
void TSlideShowOLE::ScheduleNext() {
    if (running_ || runScheduled_ || calls_.empty())
        return;
    runScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            runScheduled_ = false;
            RunNext();
        },
        Qt::QueuedConnection);
}

void TSlideShowOLE::RunNext() {
    if (running_ || calls_.empty())
        return;
    const TCall call = std::move(calls_.front());
    calls_.pop_front();
    QDBusMessage reply;
    {
        const TFlagScope running(running_);
        try {
            reply = Perform(call);
        } catch (const std::exception& e) {
            reply = call.Message.createErrorReply(QDBusError::Failed, QString::fromLocal8Bit(e.what()));
        }
    }
    Answer(call.Message, reply);
    ScheduleNext();
    EndWhenDone();
}

QDBusMessage TSlideShowOLE::Perform(const TCall& call) {
    switch (call.Method) {
    case TMethod::AddSlide:
        return PerformAddSlide(call);
    case TMethod::RunShow:
        return PerformRunShow(call);
    case TMethod::ShowDesignForm:
        // The window may open windows of its own as it appears (the tip of the day waits for the
        // user): the caller has its answer first, and the window appears from the event loop,
        // outside any call, so that later calls are not held up behind it either.
        designFormShown_ = true;
        QMetaObject::invokeMethod(
            this, [this] { target_.ShowDesignForm(); }, Qt::QueuedConnection);
        break;
    case TMethod::CloseServer:
        designFormShown_ = false;
        target_.QuerySaveChangesWithoutCancel();
        break;
    case TMethod::IdentifyController:
        // A controller holds the designer until it leaves the bus (one that has already left
        // still counts as having held it).
        hadController_ = true;
        if (callers_.contains(call.Message.service()))
            controllers_.insert(call.Message.service());
        target_.SetControllerWindow(call.Handle);
        break;
    }
    return call.Message.createReply();
}

QDBusMessage TSlideShowOLE::PerformAddSlide(const TCall& call) {
    const QString refusal = FileNameRefusal(call.FileName);
    if (!refusal.isEmpty())
        return call.Message.createErrorReply(QDBusError::InvalidArgs, refusal);
    target_.AddSlideFromFile(call.FileName);
    return call.Message.createReply();
}

// An empty name, a missing file and a file that does not load run nothing and notify nothing.
QDBusMessage TSlideShowOLE::PerformRunShow(const TCall& call) {
    const QString refusal = FileNameRefusal(call.FileName);
    if (!refusal.isEmpty())
        return call.Message.createErrorReply(QDBusError::InvalidArgs, refusal);
    if (call.FileName.isEmpty() || !QFileInfo(call.FileName).isFile())
        return call.Message.createReply();
    if (target_.RunShowFile(call.FileName) && target_.ControllerWindow() != 0)
        emit RunShowDone();
    return call.Message.createReply();
}

// A caller that has left gets no answer; nor does a call made directly or sent without wanting one.
void TSlideShowOLE::Answer(const QDBusMessage& call, const QDBusMessage& reply) {
    if (call.type() != QDBusMessage::MethodCallMessage || !call.isReplyRequired())
        return;
    if (!callers_.contains(call.service()))
        return;
    bus_.send(reply);
}

// A caller counts from its first call until its connection leaves the bus. One that has already
// left by the time its call is seen (it did not wait for an answer) still counts as having called.
void TSlideShowOLE::NoteCaller(const QString& name) {
    if (name.isEmpty() || callers_.contains(name))
        return;
    // Watch first, then ask: a caller that leaves after the question is seen by the watcher.
    watcher_->addWatchedService(name);
    if (CallerPresent(name))
        callers_.insert(name);
    else
        watcher_->removeWatchedService(name);
}

bool TSlideShowOLE::CallerPresent(const QString& name) {
    QDBusMessage question = busDaemonCall("org.freedesktop.DBus", "NameHasOwner");
    question << name;
    const QDBusMessage reply = bus_.call(question, QDBus::Block, kBusCallTimeoutMs);
    // No answer from the bus: count the caller as present, the watcher will see it leave.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return true;
    return reply.arguments().constFirst().toBool();
}

void TSlideShowOLE::CallerLeft(const QString& name) {
    watcher_->removeWatchedService(name);
    callers_.remove(name);
    controllers_.remove(name);
    EndWhenDone();
}

// An automation start ends when its last controller (a caller that identified itself, as a
// controller does first) has left the bus. Callers that never identify themselves, such as a
// one-off `gdbus call`, hold nothing: the designer goes on serving the next one. The end waits
// for the running call and the queued ones, so that a show playing or a question on screen is
// never cut off.
void TSlideShowOLE::EndWhenDone() {
    if (start_ != TStart::Automation || ended_ || !hadController_ || !controllers_.isEmpty() || running_ ||
        !calls_.empty() || designFormShown_)
        return;
    ended_ = true;
    // exit, not quit: a GUI application's quit first asks every window to close, and the main
    // window's closing steps (its save question among them) must not run here.
    QCoreApplication::exit(0);
}
