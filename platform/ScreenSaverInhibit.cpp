/*
 * Holds a screen-saver inhibition over D-Bus by sending Inhibit, keeping the cookie that the
 * service returns, and sending UnInhibit with that cookie when the inhibition is released, at the
 * latest when the object is destroyed.
 */
#include "platform/ScreenSaverInhibit.h"

#include <QDBusMessage>

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";

QDBusMessage method(const char* name) {
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                          QLatin1String(kInterface), QLatin1String(name));
}

} // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor() : bus_(QDBusConnection::sessionBus()) {}

TScreenSaverInhibitor::TScreenSaverInhibitor(const QDBusConnection& bus) : bus_(bus) {}

TScreenSaverInhibitor::~TScreenSaverInhibitor() {
    UnInhibit();
}

bool TScreenSaverInhibitor::Inhibit(const QString& application, const QString& reason) {
    // Any held cookie counts as an inhibition, even 0, because the test is on the optional; the
    // service is not asked a second time.
    if (cookie_)
        return true;
    if (!bus_.isConnected())
        return false;
    QDBusMessage call = method("Inhibit");
    call << application << reason;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    // An error reply, a timeout or any reply without exactly one argument leaves no cookie and
    // gives false.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    bool ok = false;
    const uint cookie = reply.arguments().first().toUInt(&ok);
    if (!ok)
        return false;
    cookie_ = cookie;
    return true;
}

void TScreenSaverInhibitor::UnInhibit() {
    if (!cookie_)
        return;
    QDBusMessage call = method("UnInhibit");
    call << static_cast<uint>(*cookie_);
    // The cookie is dropped before the call, so IsInhibited is false from here on even when the
    // bus is gone; the reply is ignored.
    cookie_.reset();
    if (bus_.isConnected())
        bus_.call(call, QDBus::Block, kCallTimeoutMs);
}
