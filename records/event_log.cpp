#include "records/event_log.h"

#include "core/safe_file.h"
#include "core/thread_handover.h"

#include <QMetaObject>
#include <QThread>
#include <cstdio>

namespace quelm {

EventLog::EventLog(QObject* parent)
    : QObject(parent) {
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { WriteSaveFile(); });
}

EventLog::~EventLog() {
    OnChange = nullptr;
    OnSaveFailed = nullptr; // the owner may be half gone; stderr still says it
    Flush();                // entries handed over from other threads join the grid (and start the save timer)
    if (!saveFile_.isEmpty() && saveTimer_.isActive()) {
        HarvestWrite(true);
        const QString reason = ReplaceFileContent(saveFile_, grid_.ToFileBytes());
        if (!reason.isEmpty())
            std::fprintf(stderr, "quelm: Cannot write the log file \"%s\": %s\n", qPrintable(saveFile_),
                         qPrintable(reason));
    }
    HarvestWrite(true);
}

bool EventLog::OnOwnThread() const {
    return QThread::currentThread() == thread();
}

void EventLog::AddToLog(const QString& s, std::uint8_t LRtype) {
    Pending entry;
    entry.date = QDate::currentDate();
    entry.time = QTime::currentTime();
    entry.text = s;
    entry.kind = LRtype;
    if (OnOwnThread()) {
        Flush(); // entries queued before this one go first
        AddNow(entry);
        Changed();
        return;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        first = pending_.empty();
        pending_.push_back(std::move(entry));
    }
    if (first) // one drain per batch; entries added meanwhile ride along with it
        PostTo(this, [this] { Flush(); });
}

void EventLog::Flush() {
    std::vector<Pending> batch;
    {
        std::lock_guard<std::mutex> guard(lock_);
        batch.swap(pending_);
    }
    if (batch.empty())
        return;
    for (const Pending& entry : batch)
        AddNow(entry);
    Changed();
}

void EventLog::AddNow(const Pending& entry) {
    grid_.Append(entry.kind, LogDateText(entry.date), LogTimeText(entry.time), entry.text);
}

void EventLog::Changed() {
    if (!saveFile_.isEmpty() && !saveTimer_.isActive())
        saveTimer_.start(kAutoSaveDelayMs);
    if (OnChange)
        OnChange();
}

void EventLog::SetSaveFile(const QString& fileName) {
    saveFile_ = fileName;
    if (saveFile_.isEmpty())
        saveTimer_.stop();
}

void EventLog::WriteSaveFile() {
    if (saveFile_.isEmpty())
        return;
    if (writing_.valid() && writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        saveTimer_.start(kAutoSaveDelayMs / 4); // one write at a time: this one follows the running one
        return;
    }
    HarvestWrite(false);
    Flush();
    // The bytes are taken here, on the owning thread; only the disk work goes to the worker.
    writing_ = std::async(std::launch::async, [this, file = saveFile_, bytes = grid_.ToFileBytes()] {
        QString reason = ReplaceFileContent(file, bytes);
        PostTo(this, [this] { HarvestWrite(false); });
        return reason;
    });
}

void EventLog::HarvestWrite(bool wait) {
    if (!writing_.valid())
        return;
    if (!wait && writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const QString reason = writing_.get();
    if (reason.isEmpty()) {
        lastFailure_.clear();
        return;
    }
    if (reason == lastFailure_)
        return; // said once; the next change tries again
    lastFailure_ = reason;
    const QString message = QStringLiteral("Cannot write the log file \"%1\": %2").arg(saveFile_, reason);
    std::fprintf(stderr, "quelm: %s\n", qPrintable(message));
    if (OnSaveFailed)
        OnSaveFailed(message);
}

void EventLog::WaitForSave() {
    Flush();
    HarvestWrite(true);
    if (saveTimer_.isActive()) {
        saveTimer_.stop();
        WriteSaveFile();
        HarvestWrite(true);
    }
}

void EventLog::Clear(const QString& cleanText) {
    Flush(); // entries that arrived before the clear go with it
    const QDate date = QDate::currentDate();
    const QTime time = QTime::currentTime();
    grid_.ResetTo(LogWarning, LogDateText(date), LogTimeText(time), cleanText);
    Changed();
}

bool EventLog::Load(const QString& fileName) {
    if (!LoadGrid(grid_, fileName))
        return false;
    Changed();
    Flush();
    return true;
}

void EventLog::Save(const QString& fileName) {
    Flush();
    HarvestWrite(true);
    if (fileName == saveFile_)
        saveTimer_.stop(); // this write carries every change
    SaveGrid(grid_, fileName);
}

} // namespace quelm
