#pragma once
// A way into the event log that a worker thread may keep for as long as it runs, even past the life of
// the log's owner: the owner cuts the link before it goes, and entries that come later are dropped.
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

namespace quelm {

class LogLink {
public:
    using Sink = std::function<void(const QString& text, std::uint8_t kind)>;

    // The sink is called under the link's lock, on the calling thread, so it must be safe to call from
    // any thread (the event log's AddToLog is, and so is posting to a QObject).
    explicit LogLink(Sink sink)
        : sink_(std::move(sink)) {}

    // Any thread. Hands the entry to the sink, or drops it once the link is cut.
    void AddToLog(const QString& text, std::uint8_t kind) {
        std::lock_guard<std::mutex> guard(lock_);
        if (sink_)
            sink_(text, kind);
    }

    // The owner's side: when this returns, no call reaches the sink any more.
    void Cut() {
        std::lock_guard<std::mutex> guard(lock_);
        sink_ = nullptr;
    }

private:
    std::mutex lock_;
    Sink sink_;
};

} // namespace quelm
