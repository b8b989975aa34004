/*
 * Wraps a window of another program, named by its X id, so our windows can be placed inside it.
 * Open uses the X connection from Qt's native interface to check that the id names an existing
 * window before asking Qt to wrap it. Exists asks the X server again on every call, since the
 * other program may destroy its window at any moment. Without an X11 native interface, as on
 * offscreen or Wayland platforms, both report failure.
 */
#include "platform/ForeignWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t* x11Connection() {
    // qGuiApp is null before a QGuiApplication exists, and the X11 interface is null on other
    // platforms; either way there is no connection.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's size, asked of the X server; nothing when the window does not exist (any more).
bool queryGeometry(xcb_connection_t* connection, std::uint64_t id, QSize* size) {
    // X window ids are 29 bits wide; a larger number names no window.
    if (id == 0 || id > 0x1FFFFFFFu)
        return false;
    xcb_generic_error_t* error = nullptr;
    // Request and reply form one round trip; for a destroyed or unknown window the reply is null
    // and the error is filled in.
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(id)), &error);
    // xcb allocates both the error and the reply for the caller to free; free on null does
    // nothing.
    std::free(error);
    if (!reply)
        return false;
    if (size)
        *size = QSize(reply->width, reply->height);
    std::free(reply);
    return true;
}

} // namespace

TForeignWindow::TForeignWindow(std::uint64_t id, QWindow* window) : id_(id), window_(window) {}

TForeignWindow::~TForeignWindow() {
    delete window_;
}

std::unique_ptr<TForeignWindow> TForeignWindow::Open(std::uint64_t id, QString* errorText) {
    auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return std::unique_ptr<TForeignWindow>();
    };
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return fail(QStringLiteral("this display (%1) has no windows of other programs to draw into")
                        .arg(QGuiApplication::platformName()));
    // Checking first gives a clear reason for a missing id, instead of letting Qt wrap a window
    // that is not there.
    if (!queryGeometry(connection, id, nullptr))
        return fail(QStringLiteral("there is no window %1").arg(id));
    QWindow* window = QWindow::fromWinId(static_cast<WId>(id));
    if (!window)
        return fail(QStringLiteral("window %1 cannot take a window of ours").arg(id));
    return std::unique_ptr<TForeignWindow>(new TForeignWindow(id, window));
}

bool TForeignWindow::Exists(QSize* size) const {
    xcb_connection_t* connection = x11Connection();
    return connection && queryGeometry(connection, id_, size);
}
