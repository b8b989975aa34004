#pragma once

// A window of another program, named by its id, that one of ours is placed into (the screen
// saver's preview draws inside the window the desktop's settings give it).
//
// Only the X window system has such windows: on other platforms (Qt's offscreen platform, a
// Wayland session) Open refuses every id. GUI thread only. The object does not own the other
// program's window; that program may destroy it at any moment, which Exists then tells.

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class QWindow;

class TForeignWindow {
public:
    ~TForeignWindow();
    TForeignWindow(const TForeignWindow&) = delete;
    TForeignWindow& operator=(const TForeignWindow&) = delete;

    // The window with the given id, or null with the reason in errorText (no such window, or a
    // platform without windows of other programs).
    static std::unique_ptr<TForeignWindow> Open(std::uint64_t id, QString* errorText);

    // The window as a parent for our own windows.
    QWindow* Window() const { return window_; }
    // True while the window exists; its size then goes to size when given.
    bool Exists(QSize* size = nullptr) const;

private:
    TForeignWindow(std::uint64_t id, QWindow* window);

    std::uint64_t id_;
    QWindow* window_; // Qt's stand-in for the window; deleted with this object
};
