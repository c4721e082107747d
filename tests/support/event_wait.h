#pragma once
// Bounded waits that keep the event loop running, and the process's descriptor and mapping counts for
// checks that a repeated operation leaks none. Qt only: shared by the tests and the benchmarks.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <functional>

namespace quelm::test {

// The bound of a wait for an event that must come: only a hang reaches it, however loaded the machine.
inline constexpr int kEventTimeoutMs = 30000;

// Runs the event loop until pred holds or timeoutMs pass; returns pred's last value.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = kEventTimeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for ms milliseconds.
inline void Spin(int ms) {
    WaitFor([] { return false; }, ms);
}

// Runs the event loop until a timer of ms milliseconds started now has fired. Timers of one thread fire
// in the order they fall due, so every timer of the program due within ms from now (the next step of a
// chain that has been started) has fired by then, however loaded the machine: the ground of a check that
// something did not happen.
inline void RunTimersDueWithin(int ms) {
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&fired] { fired = true; });
    // The program's timers are coarse: Qt may fire one up to 5 % of its interval after it falls due.
    timer.start(ms + ms / 20);
    WaitFor([&fired] { return fired; }, ms + kEventTimeoutMs);
}

// Counts the timeouts of one of the program's timers. Connected after the program's handler, the count
// rises once that handler has run: "n more polls" is a wait bounded by the program's own pace.
class TimeoutCount {
public:
    explicit TimeoutCount(QTimer* timer)
        : connection_(QObject::connect(timer, &QTimer::timeout, timer, [this] { ++count_; })) {}
    ~TimeoutCount() { QObject::disconnect(connection_); }
    TimeoutCount(const TimeoutCount&) = delete;
    TimeoutCount& operator=(const TimeoutCount&) = delete;

    int Count() const { return count_; }
    // Waits until the timer has fired `more` further times.
    bool WaitMore(int more) {
        const int target = count_ + more;
        return WaitFor([&] { return count_ >= target; });
    }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

inline int OpenDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

inline int MappingCount() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(maps.readAll().count('\n'));
}

} // namespace quelm::test
