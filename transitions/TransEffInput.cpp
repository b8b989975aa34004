/*
 * Holds back key and mouse input and deferred messages for the length of a transition run. The
 * constructor installs an application-wide filter that stores a clone of each such event in held_,
 * with a guarded receiver, and swallows the original. The abort check takes or peeks at recorded
 * presses, and retarget moves mouse events off an overlay. The destructor removes the filter and
 * posts what remains, in arrival order.
 */
#include "transitions/TransEffInput.h"

#include "base/Messages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace lvfx {
namespace {

// The instance whose filter is installed; a second RunInput sees it and stays inactive.
RunInput* g_active = nullptr;

bool isKey(QEvent::Type t) {
    return t == QEvent::KeyPress || t == QEvent::KeyRelease;
}

bool isMouse(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick;
}

int keyOf(const QEvent& e) {
    return isKey(e.type()) ? static_cast<const QKeyEvent&>(e).key() : 0;
}

Qt::MouseButton buttonOf(const QEvent& e) {
    return isMouse(e.type()) ? static_cast<const QMouseEvent&>(e).button() : Qt::NoButton;
}

} // namespace

RunInput::RunInput() {
    // Without an application there is nothing to filter; active_ stays false, so pump and the
    // destructor do nothing for this object.
    if (g_active || !QCoreApplication::instance())
        return;
    g_active = this;
    active_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

RunInput::~RunInput() {
    if (!active_)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    g_active = nullptr;
    // High priority puts what waited ahead of anything posted later that is still queued, so the
    // order of arrival holds.
    for (Held& h : held_) {
        // QPointer is null once the receiver is destroyed, so that event is not posted; its
        // unique_ptr deletes it along with held_.
        if (h.receiver)
            QCoreApplication::postEvent(h.receiver, h.event.release(), Qt::HighEventPriority);
    }
}

void RunInput::pump() {
    if (active_)
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
}

bool RunInput::isRecordedInput(QEvent::Type type) const {
    return isKey(type) || isMouse(type);
}

bool RunInput::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Claiming the key keeps the shortcut map from firing; the key press itself is recorded.
        event->accept();
        return true;
    }
    if (type == QEvent::Shortcut)
        return true;
    if (isRecordedInput(type) || lvmsg::isDeferredDuringTransition(type)) {
        // The filter does not own event; the clone lives in held_ until taken or posted, and
        // returning true stops the original's delivery.
        held_.push_back(Held{QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return false;
}

void RunInput::takeMatchingRelease(std::size_t after, QEvent::Type releaseType, int key,
                                   Qt::MouseButton button) {
    // Starts where the press stood before it was erased, so only a later release pairs with it: in
    // [press A, press B, release A], erasing index 0 leaves release A at index 1.
    for (std::size_t i = after; i < held_.size(); ++i) {
        const QEvent& e = *held_[i].event;
        if (e.type() == releaseType && keyOf(e) == key && buttonOf(e) == button) {
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool RunInput::takeKeyPress(int key) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const QEvent& e = *held_[i].event;
        if (e.type() == QEvent::KeyPress && keyOf(e) == key) {
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
            takeMatchingRelease(i, QEvent::KeyRelease, key, Qt::NoButton);
            return true;
        }
    }
    return false;
}

bool RunInput::pressIsOn(const Held& held, const QWidget* widget) const {
    QObject* receiver = held.receiver;
    if (!receiver || !widget)
        return false;
    if (auto* w = qobject_cast<QWidget*>(receiver))
        return w == widget || widget->isAncestorOf(w);
    // Pressed in a window before it reached a widget: look where it lies.
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window || widget->window()->windowHandle() != window)
        return false;
    const auto& me = static_cast<const QMouseEvent&>(*held.event);
    // The press position is in window coordinates; mapping it from the top-level widget gives the
    // widget's own coordinates for the rect test.
    const QPoint local = widget->mapFrom(widget->window(), me.position().toPoint());
    return widget->rect().contains(local);
}

bool RunInput::takeLeftPressOn(const QWidget* widget) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const QEvent& e = *held_[i].event;
        if (e.type() == QEvent::MouseButtonPress && buttonOf(e) == Qt::LeftButton &&
            pressIsOn(held_[i], widget)) {
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
            takeMatchingRelease(i, QEvent::MouseButtonRelease, 0, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

std::vector<WaitingInput> RunInput::waitingInput() const {
    std::vector<WaitingInput> list;
    for (const Held& h : held_) {
        const QEvent& e = *h.event;
        if (isRecordedInput(e.type()))
            list.push_back(WaitingInput{e.type(), keyOf(e), buttonOf(e), h.receiver.data()});
    }
    return list;
}

void RunInput::retarget(const QObject* from, QWidget* to, QPoint offset) {
    if (!from || !to)
        return;
    for (Held& h : held_) {
        auto* receiver = qobject_cast<QWidget*>(h.receiver.data());
        if (!receiver || !isMouse(h.event->type()))
            continue;
        const auto* fromWidget = qobject_cast<const QWidget*>(from);
        // Only mouse events bound for from or a widget inside it move; a receiver equal to from
        // means from is a widget, so fromWidget is non-null below.
        if (receiver != from && !(fromWidget && fromWidget->isAncestorOf(receiver)))
            continue;
        const auto& me = static_cast<const QMouseEvent&>(*h.event);
        // Maps from the receiver's coordinates to from's, then shifts by offset into to's: a press
        // at (5, 5) in a from placed at (100, 40) inside to arrives at (105, 45).
        const QPointF local = receiver->mapTo(fromWidget, me.position()) + QPointF(offset);
        // The held copy is replaced by one at the new position; scene and global positions,
        // buttons and modifiers are kept.
        h.event =
            std::make_unique<QMouseEvent>(me.type(), local, me.scenePosition(), me.globalPosition(),
                                          me.button(), me.buttons(), me.modifiers(), me.pointingDevice());
        h.receiver = to;
    }
}

} // namespace lvfx
