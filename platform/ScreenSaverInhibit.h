#pragma once

// Keeps the desktop's screen saver away while a show plays: the freedesktop.org screen-saver
// service on the D-Bus session bus (org.freedesktop.ScreenSaver, Inhibit and UnInhibit). No key
// presses are faked.
//
// GUI thread only. The calls wait for the service's answer (at most kCallTimeoutMs). A bus
// without the service, or no bus at all, is not an error: the show plays and the desktop's
// screen saver may start as it likes.

#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <optional>

class TScreenSaverInhibitor {
public:
    static constexpr int kCallTimeoutMs = 2000;

    // The desktop's service on the session bus.
    TScreenSaverInhibitor();
    // The service on the given bus (tests start a private one).
    explicit TScreenSaverInhibitor(const QDBusConnection& bus);
    ~TScreenSaverInhibitor(); // releases a held inhibition

    TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
    TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

    // Asks the service to keep the screen saver away; true when it agreed. Does nothing when
    // already inhibited.
    bool Inhibit(const QString& application, const QString& reason);
    // Gives the inhibition back (when one is held).
    void UnInhibit();

    bool IsInhibited() const { return cookie_.has_value(); }

private:
    QDBusConnection bus_;
    std::optional<std::uint32_t> cookie_;
};
