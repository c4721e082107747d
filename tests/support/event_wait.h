#pragma once
// Bounded waits that keep the event loop running, and the process's descriptor and mapping counts for
// checks that a repeated operation leaks none. Qt only: shared by the tests and the benchmarks.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>

namespace quelm::test {

// Runs the event loop until pred holds or timeoutMs pass; returns pred's last value.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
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
