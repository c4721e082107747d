#pragma once
// The event log of one run: its grid of entries, and the one way in for every writer. AddToLog may be
// called from any thread; entries from other threads are queued under a lock and added on the thread
// that owns the log (the GUI thread), in the order in which they arrived. With a save file set, the log
// file follows the entries: each change schedules one write of the whole log, batched, within a second.
#include "records/log_grid.h"

#include <QDate>
#include <QObject>
#include <QTime>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace quelm {

class EventLog : public QObject {
    Q_OBJECT
public:
    explicit EventLog(QObject* parent = nullptr);
    // Writes what a scheduled save has not written yet.
    ~EventLog() override;

    // The delay between a change and the write of the log file that carries it.
    static constexpr int kAutoSaveDelayMs = 300;

    // Appends an entry with the current date and time (the clock read once for each). On the owning
    // thread it is in the grid when this returns; from another thread it follows soon after, through the
    // owning thread's event loop, after every entry that arrived before it.
    void AddToLog(const QString& s, std::uint8_t LRtype);

    // Adds the entries other threads queued so far. Owning thread only.
    void Flush();

    // The entries added so far (queued ones not yet: call Flush first for those). Owning thread only.
    const LogGrid& Grid() const { return grid_; }

    // Leaves one entry of kind 1 with the given text. Owning thread only.
    void Clear(const QString& cleanText);

    // Replaces the entries by the file's content (see LoadGrid); queued entries follow the loaded ones.
    bool Load(const QString& fileName);
    // Writes every entry, queued ones included; see SaveGrid. Waits for a write in progress first.
    void Save(const QString& fileName);

    // The file that follows every change (empty: none). The writes run on a worker thread, one at a
    // time, through a temporary file and a rename; a write that fails leaves the old file in place and is
    // reported once through OnSaveFailed (and on stderr) until a write succeeds again.
    void SetSaveFile(const QString& fileName);
    const QString& SaveFile() const { return saveFile_; }
    // Waits until every change so far is in the file (or its write failed). Owning thread only.
    void WaitForSave();
    // Called on the owning thread with the message of a failed write of the save file.
    std::function<void(const QString& message)> OnSaveFailed;

    // Called on the owning thread after the entries changed: rows appended, or the grid replaced.
    std::function<void()> OnChange;

private:
    struct Pending {
        QDate date;
        QTime time;
        QString text;
        std::uint8_t kind;
    };
    bool OnOwnThread() const;
    void AddNow(const Pending& entry);
    void Changed();
    void WriteSaveFile();
    void HarvestWrite(bool wait);

    LogGrid grid_;
    std::mutex lock_; // guards pending_
    std::vector<Pending> pending_;

    QString saveFile_;
    QTimer saveTimer_;
    std::future<QString> writing_; // the write in progress: its failure message, empty when written
    QString lastFailure_;          // the failure reported last; empty after a successful write
};

} // namespace quelm
