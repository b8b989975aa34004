// Linked into every program of a ThreadSanitizer build (LUMENVALE_TSAN) and nowhere else.
//
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it execs, and ThreadSanitizer's interceptors in that child write to the parent
// thread's own records. From then on the runtime misses that thread's mutex hand-offs and reports
// races that are none (a mutex-guarded queue whose threads start after one QProcess run is
// reported). Without those two flags the child is an ordinary fork that the runtime handles; the
// parent only stops waiting for the exec, which QProcess learns through its own pipe anyway.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list more;
    va_start(more, arg);
    auto* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    auto* childTid = va_arg(more, pid_t*);
    va_end(more);
    using TClone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) != 0 && (flags & CLONE_VFORK) != 0)
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
