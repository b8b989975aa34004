// Linked into every program of a ThreadSanitizer build (LUMENVALE_TSAN) and nowhere else.
//
// Qt orders the work it hands between threads with locks, futexes and atomics inside its own
// libraries, which are not built with ThreadSanitizer: the runtime never sees that what a thread
// did before handing work over happens before what the receiving thread does with it, and would
// report every hand-over as a race. Hiding the receiving side's frames (QObject::event, the slot
// objects) or Qt's copies and frees would hide the real races of our threads as well. Instead this
// file tells the runtime what Qt guarantees, at the points where our code (or another Qt library)
// calls into libQt6Core and libQt6Gui, and nothing more: a worker that touches data after handing
// it over is still a race, and is reported (cmake/tests/TsanProof.cmake shows it).
//
// - QCoreApplication::postEvent: the caller made the event before the call. The posting releases
//   on the event's address; its delivery (QInternal's EventNotifyCallback, run by
//   QCoreApplication::notify on the receiving thread before the event reaches its object)
//   acquires on it.
// - QMetaObject::invokeMethod with a function (queued, blocking queued, or direct): Qt makes the
//   event inside the call, after anything a caller could release. The function is wrapped; the
//   wrapper runs it only once the posting call has returned (a flag the posting thread sets, which
//   the runtime sees), so that making and queuing the event happen before the run. A blocking call
//   is posted as a queued one and waits for the wrapper's answer itself (Qt's own wait is a futex
//   the runtime cannot see either); its return value comes back the same way.
// - QThreadPool::start with a function (Qt's picture scaling and conversion), QSemaphore and a
//   contended QMutex: a start, release or unlock happens before the run, acquire or lock it lets
//   through.
// - QImage's shared pixels: a copy that goes releases on them, the free of a block acquires on it,
//   and a write through bits() or scanLine() takes the pixels for its copy alone first.
//
// Qt calls its own functions directly from inside the library that defines them, so only calls
// from our code and from the other Qt libraries come through here; what libQt6Core's own threads
// hand each other is left to .ci/tsan.supp. Queued signals are not covered: a worker hands its
// results to another thread with invokeMethod or postEvent.

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

// The definition this file stands in front of, in libQt6Core or libQt6Gui.
template <typename TFunction> TFunction qtDefinition(const char* mangledName) {
    return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, mangledName));
}

bool eventDelivered(void** data) {
    __tsan_acquire(data[1]); // data: receiver, event, result
    return false;            // not handled here: the event goes on to its object
}

[[maybe_unused]] const bool registered =
    QInternal::registerCallback(QInternal::EventNotifyCallback, &eventDelivered);

// One invokeMethod call, shared by the posting thread and the wrapper the receiving thread runs.
struct TCall {
    std::atomic<bool> Posted{false};
    // A blocking call: where the function's return value goes, and its answer.
    bool Blocking = false;
    void* Returned = nullptr;
    std::mutex Mutex;
    std::condition_variable Answered;
    bool Done = false; // guarded by Mutex

    void finish() {
        const std::lock_guard lock(Mutex);
        Done = true;
        Answered.notify_all();
    }
    void waitForAnswer() {
        std::unique_lock lock(Mutex);
        Answered.wait(lock, [this] { return Done; });
    }
};

class TTrackedSlot final : public QtPrivate::QSlotObjectBase {
public:
    TTrackedSlot(QtPrivate::QSlotObjectBase* inner, std::shared_ptr<TCall> call)
        : QSlotObjectBase(&impl), inner_(inner), call_(std::move(call)) {}

private:
    static void impl(int which, QSlotObjectBase* base, QObject* receiver, void** args, bool* result) {
        auto* self = static_cast<TTrackedSlot*>(base);
        __tsan_acquire(self); // made by the posting thread before it posted
        switch (which) {
        case Destroy:
            self->call_->finish(); // a blocking caller whose call was dropped returns
            self->inner_->destroyIfLastRef();
            delete self;
            break;
        case Call:
            // Run at once by the posting thread itself (a direct call) or after the posting call
            // has returned, which is at most a few instructions after the event was queued.
            if (std::this_thread::get_id() != self->poster_)
                while (!self->call_->Posted.load(std::memory_order_acquire))
                    std::this_thread::yield();
            if (self->call_->Blocking) {
                void* returned[] = {self->call_->Returned};
                self->inner_->call(receiver, returned);
                self->call_->finish();
            } else {
                self->inner_->call(receiver, args);
            }
            break;
        case Compare:
            if (result)
                *result = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* const inner_;
    const std::shared_ptr<TCall> call_;
    const std::thread::id poster_ = std::this_thread::get_id();
};

} // namespace

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority) {
    static const auto next =
        qtDefinition<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(event);
    next(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret) {
    static const auto next = qtDefinition<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType,
                                                   void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const bool blocking = type == Qt::BlockingQueuedConnection;
    // A blocking call into the caller's own thread is Qt's to refuse.
    if (blocking && (!object || object->thread() == QThread::currentThread()))
        return next(object, slot, type, ret);
    auto call = std::make_shared<TCall>();
    call->Blocking = blocking;
    call->Returned = ret;
    auto* tracked = new TTrackedSlot(slot, call);
    __tsan_release(tracked);
    const bool posted =
        next(object, tracked, blocking ? Qt::QueuedConnection : type, blocking ? nullptr : ret);
    call->Posted.store(true, std::memory_order_release);
    if (blocking && posted)
        call->waitForAnswer();
    return posted;
}

// Qt's picture scaling and conversion split a picture over the global thread pool: the caller makes
// each piece's function (in libQt6Gui), starts it, and waits on a semaphore the pieces release.
// The function is wrapped so that its run, and its end where the pool thread frees it, come after
// its start; QSemaphore below carries the pieces' ends back to the caller.
void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    static const auto next = qtDefinition<void (*)(QThreadPool*, std::function<void()>, int)>(
        "_ZN11QThreadPool5startESt8functionIFvvEEi");
    // The pool thread acquires on the wrapper's own address (its `this`, which needs no read of
    // memory the caller wrote) before anything else. The wrapper holds a std::function, too big to
    // be kept inside the one handed over, so it stays at its address while Qt moves that around.
    struct TPoolRun {
        std::function<void()> Run;
        void operator()() {
            __tsan_acquire(this);
            Run();
        }
    };
    std::function<void()> task = TPoolRun{std::move(functionToRun)};
    __tsan_release(task.target<TPoolRun>());
    next(this, std::move(task), priority);
}

// QSemaphore and QMutex wait in the kernel inside libQt6Core (QMutex only when another thread
// holds it; its uncontended lock and unlock are atomics our own code runs). Releasing a semaphore
// or a contended mutex happens before the acquire it lets through.
void QSemaphore::release(int n) {
    static const auto next = qtDefinition<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    next(this, n);
}

void QSemaphore::acquire(int n) {
    static const auto next = qtDefinition<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    next(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n) {
    static const auto next = qtDefinition<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = next(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    static const auto next = qtDefinition<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = next(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
    static const auto next = qtDefinition<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    next(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    static const auto next = qtDefinition<bool (*)(QBasicMutex*, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = next(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept {
    static const auto next = qtDefinition<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    next(this);
}

// A QImage shares its pixels with its copies and frees them with the last copy, counting the
// copies with atomics inside libQt6Gui. A copy that goes (destroyed or assigned over from our
// code) releases on the pixels before it lets go of them, and every free acquires on the block it
// frees, so the thread that frees a picture's pixels comes after every thread that read or wrote
// them through a copy of its own.
extern "C" void tsanImageDestructor(QImage* image) __asm__("_ZN6QImageD1Ev");
extern "C" void tsanImageDestructor(QImage* image) {
    static const auto next = qtDefinition<void (*)(QImage*)>("_ZN6QImageD1Ev");
    if (!image->isNull())
        __tsan_release(const_cast<uchar*>(image->constBits()));
    next(image);
}

QImage& QImage::operator=(const QImage& other) {
    static const auto next = qtDefinition<QImage& (*)(QImage*, const QImage&)>("_ZN6QImageaSERKS_");
    if (!isNull())
        __tsan_release(const_cast<uchar*>(constBits()));
    return next(this, other);
}

// Writing through bits() or scanLine() first takes the pixels for this copy alone. Qt does that
// inside libQt6Gui, copying a shared picture and letting go of the shared pixels there, where
// nothing releases them; here the copy is made and assigned first (the assignment releases after
// the copy has read them). Once the pixels are this copy's alone, every copy that had them has
// gone and released, and the writer acquires.
namespace {
void ownPixels(QImage& image) {
    if (!image.isNull() && !image.isDetached())
        image = image.copy();
}
} // namespace

uchar* QImage::bits() {
    static const auto next = qtDefinition<uchar* (*)(QImage*)>("_ZN6QImage4bitsEv");
    ownPixels(*this);
    uchar* pixels = next(this);
    if (pixels)
        __tsan_acquire(pixels);
    return pixels;
}

uchar* QImage::scanLine(int i) {
    static const auto next = qtDefinition<uchar* (*)(QImage*, int)>("_ZN6QImage8scanLineEi");
    ownPixels(*this);
    uchar* line = next(this, i);
    if (line)
        __tsan_acquire(const_cast<uchar*>(constBits()));
    return line;
}

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));

namespace {
void blockMade(const volatile void*, std::size_t) {}
void blockFreed(const volatile void* block) {
    __tsan_acquire(const_cast<void*>(block));
}
// The runtime takes both hooks or neither.
[[maybe_unused]] const int freeHook = __sanitizer_install_malloc_and_free_hooks(&blockMade, &blockFreed);
} // namespace
