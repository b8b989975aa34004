#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <deque>
#include <memory>
#include <vector>

class QWidget;

namespace lvfx {

// A key or mouse press (or release) that arrived during a run and waits for its end.
struct WaitingInput {
    QEvent::Type type;      // KeyPress, KeyRelease, MouseButtonPress, MouseButtonRelease, MouseButtonDblClick
    int key;                // Qt::Key for key events, else 0
    Qt::MouseButton button; // the button for mouse events, else Qt::NoButton
    QObject* receiver;      // where it was going
};

// Input and messages during an on-screen transition.
//
// While it exists, an application-wide event filter records and swallows key and mouse presses
// and releases (and the shortcut lookups of key presses, so that no shortcut fires in the middle
// of a run), and holds the player's and sound tracks' messages (lvmsg::isDeferredDuringTransition).
// The abort check reads the recorded input; what it does not take is posted again, with every
// held message, in the order it arrived, when this object is destroyed. Events whose receiver was
// destroyed meanwhile are dropped. Held events are re-posted as QEvent::clone(): an event class
// carrying data must implement clone().
//
// GUI thread only; one at a time (a second one while the first lives does nothing).
class RunInput : public QObject {
public:
    RunInput();
    ~RunInput() override;

    // Lets queued window-system and posted events arrive (timers and sockets wait), so that input
    // reaches the filter and the frames painted so far reach the display server.
    void pump();

    // Takes the first waiting press of `key` and its release.
    bool takeKeyPress(int key);
    // Takes the first waiting left-button press on `widget` (or a widget inside it) and its release.
    bool takeLeftPressOn(const QWidget* widget);

    // The recorded input still waiting, oldest first (for abort queries that only peek).
    std::vector<WaitingInput> waitingInput() const;

    // Mouse events recorded on `from` (the overlay, about to go) are delivered to `to` instead,
    // their positions moved by `offset` (from's position inside to).
    void retarget(const QObject* from, QWidget* to, QPoint offset);

    bool isActive() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    bool isRecordedInput(QEvent::Type type) const;
    void takeMatchingRelease(std::size_t after, QEvent::Type releaseType, int key, Qt::MouseButton button);
    bool pressIsOn(const Held& held, const QWidget* widget) const;

    std::deque<Held> held_;
    bool active_ = false;
};

} // namespace lvfx
