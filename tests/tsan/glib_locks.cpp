// Under ThreadSanitizer: GLib's mutexes and condition variables, which GStreamer takes for every object
// lock, pad probe, queue and task, are futexes inside GLib, a library not built for ThreadSanitizer. These
// definitions take their place in the test programs (the libraries call them through the dynamic linker)
// and declare to ThreadSanitizer the order each lock gives: what a thread did before an unlock happens
// before whatever the next holder does. Without them every hand-over through a GStreamer lock (a probe
// added on the GUI thread and called on a streaming thread, a pipeline's shutdown) looks like a race.
#include <glib.h>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

namespace {

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void g_mutex_lock(GMutex* mutex) {
    static const auto next = Next<void (*)(GMutex*)>("g_mutex_lock");
    next(mutex);
    __tsan_acquire(mutex);
}

gboolean g_mutex_trylock(GMutex* mutex) {
    static const auto next = Next<gboolean (*)(GMutex*)>("g_mutex_trylock");
    const gboolean locked = next(mutex);
    if (locked)
        __tsan_acquire(mutex);
    return locked;
}

void g_mutex_unlock(GMutex* mutex) {
    static const auto next = Next<void (*)(GMutex*)>("g_mutex_unlock");
    __tsan_release(mutex);
    next(mutex);
}

// A wait unlocks the mutex and locks it again before it returns.
void g_cond_wait(GCond* cond, GMutex* mutex) {
    static const auto next = Next<void (*)(GCond*, GMutex*)>("g_cond_wait");
    __tsan_release(mutex);
    next(cond, mutex);
    __tsan_acquire(mutex);
}

gboolean g_cond_wait_until(GCond* cond, GMutex* mutex, gint64 end_time) {
    static const auto next = Next<gboolean (*)(GCond*, GMutex*, gint64)>("g_cond_wait_until");
    __tsan_release(mutex);
    const gboolean signalled = next(cond, mutex, end_time);
    __tsan_acquire(mutex);
    return signalled;
}

} // extern "C"
