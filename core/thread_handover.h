#pragma once
// Calls handed to the thread of a QObject through that thread's event loop, from another thread.
//
// Qt orders a queued call after its posting with locks inside the Qt library, which is not built for
// ThreadSanitizer, so under ThreadSanitizer these wrappers declare that order to it: what the posting
// thread did before posting (building the call's captures included) happens before the call runs, as Qt
// guarantees; RunOn also makes the call's effects visible to the thread that waited for it. Without
// ThreadSanitizer they are plain queued calls.
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define QUELM_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUELM_TSAN_HANDOVER 1
#endif
#endif

#ifdef QUELM_TSAN_HANDOVER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

namespace quelm::detail {

// The call Qt stores and runs. Qt moves it into its slot object last of all before posting, so the
// release sits in the move: every write of the posting thread precedes it. The posted calls of one
// thread are ordered by one lock in Qt, so the key of the order is the receiving thread.
template <typename F>
class HandedOver {
public:
    HandedOver(QThread* target, void* done, F fn)
        : target_(target)
        , done_(done)
        , fn_(std::move(fn)) {}
    HandedOver(HandedOver&& other)
        : target_(other.target_)
        , done_(other.done_)
        , fn_(std::move(other.fn_)) {
        __tsan_release(target_);
    }
    // Qt deletes the call on whichever thread lets it go last: for RunOn that may be the waiting one.
    ~HandedOver() {
        if (done_)
            __tsan_acquire(done_);
    }
    HandedOver(const HandedOver&) = delete;
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    void operator()() {
        __tsan_acquire(QThread::currentThread());
        fn_();
        if (done_)
            __tsan_release(done_);
    }

private:
    QThread* target_;
    void* done_; // the waiting thread's key for RunOn; null for PostTo
    F fn_;
};

} // namespace quelm::detail
#endif

namespace quelm {

// For an order that Qt keeps out of ThreadSanitizer's sight otherwise (a QThread's end and its wait()):
// what the thread did before HandOverRelease(key) happens before what follows HandOverAcquire(key).
inline void HandOverRelease([[maybe_unused]] const void* key) {
#ifdef QUELM_TSAN_HANDOVER
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void HandOverAcquire([[maybe_unused]] const void* key) {
#ifdef QUELM_TSAN_HANDOVER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// Runs fn later on receiver's thread (a queued call); dropped with receiver.
template <typename F>
void PostTo(QObject* receiver, F fn) {
#ifdef QUELM_TSAN_HANDOVER
    QMetaObject::invokeMethod(receiver, detail::HandedOver<F>(receiver->thread(), nullptr, std::move(fn)),
                              Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
#endif
}

// Runs fn on receiver's thread and returns once it has run. Never from receiver's own thread.
template <typename F>
void RunOn(QObject* receiver, F fn) {
#ifdef QUELM_TSAN_HANDOVER
    char done = 0;
    QMetaObject::invokeMethod(receiver, detail::HandedOver<F>(receiver->thread(), &done, std::move(fn)),
                              Qt::BlockingQueuedConnection);
    __tsan_acquire(&done);
#else
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::BlockingQueuedConnection);
#endif
}

} // namespace quelm
