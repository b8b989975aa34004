// tsan_slot_race MODE: a worker thread that hands a value to the GUI thread's event loop, for the
// ThreadSanitizer stage to show what it reports (TsanProofTest.cmake runs it).
//
// race      the worker queues a call that reads the value, then goes on writing the value while
//           the call runs on the GUI thread (a worker racing a slot beneath QObject::event)
// queued    the worker writes the value, then queues the call that reads it
// blocking  the worker writes, makes a blocking queued call that reads the value, writes another
//           and returns a result, then reads what the call wrote and returned
// posted    the worker writes the value into an event it posts; the receiver reads it there
//
// Exit status 0 when the value came through; the sanitizer ends the program at its first report.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

int value = 0;  // written by the worker, read on the GUI thread
int answer = 0; // written on the GUI thread, read by the worker after a blocking call
std::atomic<bool> running{true};

// The GUI thread's side of a posted event.
class TReceiver : public QObject {
public:
    static constexpr QEvent::Type kValue = QEvent::User;
    struct TValueEvent : QEvent {
        explicit TValueEvent(int v) : QEvent(kValue), Value(v) {}
        int Value;
    };

    bool event(QEvent* e) override {
        if (e->type() != kValue)
            return QObject::event(e);
        seen = static_cast<TValueEvent*>(e)->Value;
        QCoreApplication::quit();
        return true;
    }
    int seen = 0;
};

// Reads the value on the GUI thread, as a slot does, and ends the event loop.
void readOnGuiThread() {
    answer = value + 1;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TReceiver receiver;
    int expected = 0;
    std::thread worker;
    if (mode == QLatin1String("race")) {
        worker = std::thread([&receiver] {
            QMetaObject::invokeMethod(&receiver, &readOnGuiThread, Qt::QueuedConnection);
            for (int i = 0; running.load(std::memory_order_relaxed); ++i)
                value = i; // still writing while the call reads
        });
        expected = -1;
    } else if (mode == QLatin1String("queued")) {
        worker = std::thread([&receiver] {
            value = 41;
            QMetaObject::invokeMethod(&receiver, &readOnGuiThread, Qt::QueuedConnection);
        });
        expected = 42;
    } else if (mode == QLatin1String("blocking")) {
        worker = std::thread([&receiver] {
            value = 6;
            int returned = 0;
            QMetaObject::invokeMethod(
                &receiver,
                [] {
                    answer = value * 2;
                    return answer + 1;
                },
                Qt::BlockingQueuedConnection, &returned);
            value = returned + answer; // after the call, what it wrote is the worker's to read
            QMetaObject::invokeMethod(&receiver, &readOnGuiThread, Qt::QueuedConnection);
        });
        expected = 26;
    } else if (mode == QLatin1String("posted")) {
        worker = std::thread([&receiver] {
            value = 7;
            QCoreApplication::postEvent(&receiver, new TReceiver::TValueEvent(value * 6));
        });
        expected = 42;
    } else {
        std::fprintf(stderr, "usage: tsan_slot_race race|queued|blocking|posted\n");
        return 2;
    }
    app.exec();
    running.store(false);
    worker.join();
    const int got = mode == QLatin1String("posted") ? receiver.seen : answer;
    if (expected >= 0 && got != expected) {
        std::fprintf(stderr, "tsan_slot_race %s: expected %d, got %d\n", argv[1], expected, got);
        return 1;
    }
    return 0;
}
