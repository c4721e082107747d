/*
 * Tests EventLog. An entry added on the log's own thread shows up in its LogGrid at once. Entries
 * added from other threads are queued and show up only when the event loop runs, in the order they
 * arrived. Save, Clear and the save file all work from that grid. A log given a save file writes
 * entries in batches with no explicit Save, and the tests call WaitForSave before reading the
 * file. On a full disk the tests expect the previous file to stay byte for byte, one OnSaveFailed
 * call and no temporary file left behind.
 */
#include "records/event_log.h"

#include "support/file_bytes.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace quelm;

// An empty grid still reports one blank row (RowCount is 1), so IsEmpty is checked first;
// otherwise a fresh log would seem to hold one empty text.
QStringList Texts(const EventLog& log) {
    QStringList texts;
    const LogGrid& grid = log.Grid();
    if (grid.IsEmpty())
        return texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        texts << grid.Cell(LogGrid::TextCol, row);
    return texts;
}

// Runs the event loop in slices of up to 50 ms until done holds or 10 s pass. It does not report
// which happened, so callers check the result themselves afterwards.
void ProcessUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(EventLog, EntryOnTheOwnThreadIsThereAtOnceWithDateAndTime) {
    EventLog log;
    int changes = 0;
    log.OnChange = [&] { ++changes; };
    const QDate before = QDate::currentDate();
    log.AddToLog("Watch enabled.", LogWarning);
    const QDate after = QDate::currentDate();
    ASSERT_EQ(Texts(log), QStringList{"Watch enabled."});
    EXPECT_EQ(changes, 1);
    const LogGrid& grid = log.Grid();
    // LogWarning is stored in the kind column as the text "1".
    EXPECT_EQ(grid.Cell(LogGrid::KindCol, 0), "1");
    const QString date = grid.Cell(LogGrid::DateCol, 0);
    // The date is read before and after the call, so a test that runs across midnight still
    // matches one of the two.
    EXPECT_TRUE(date == LogDateText(before) || date == LogDateText(after)) << date.toStdString();
    EXPECT_TRUE(
        QTime::fromString(grid.Cell(LogGrid::TimeCol, 0), LogTimeFormat(QLocale::system())).isValid());
}

TEST(EventLog, EntriesFromOtherThreadsLandInArrivalOrder) {
    EventLog log;
    constexpr int kThreads = 4, kEach = 200;
    // Each thread holds the mutex while it takes a number and posts it, so the numbers 0 to 799
    // arrive in order even though four threads send them.
    std::mutex order; // whoever holds it posts the next number, so arrival order is the number order
    int next = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                std::lock_guard<std::mutex> guard(order);
                log.AddToLog(QString::number(next++), LogError);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Right after the joins, nothing from those threads is in the grid yet; their entries wait for
    // the event loop.
    EXPECT_TRUE(Texts(log).isEmpty()); // nothing touched the grid from those threads
    ProcessUntil([&] { return Texts(log).size() == kThreads * kEach; });
    const QStringList texts = Texts(log);
    ASSERT_EQ(texts.size(), kThreads * kEach);
    // Row i must hold the number i, which shows the drain keeps arrival order across all 800
    // entries.
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(texts[i], QString::number(i)) << "row " << i;
}

TEST(EventLog, OwnThreadEntryComesAfterEntriesThatArrivedBefore) {
    EventLog log;
    log.AddToLog("first", LogInfo);
    std::thread([&] { log.AddToLog("from the mail thread", LogError); }).join();
    // Adding on the own thread first takes in the entries already queued, so the other thread's
    // entry lands between "first" and "after it" without any event being processed.
    log.AddToLog("after it", LogWarning); // no event processed in between
    EXPECT_EQ(Texts(log), (QStringList{"first", "from the mail thread", "after it"}));
    QCoreApplication::processEvents(); // the queued drain finds nothing more to add
    EXPECT_EQ(Texts(log).size(), 3);
}

TEST(EventLog, SaveIncludesQueuedEntries) {
    test::TempDir dir;
    EventLog log;
    log.AddToLog("Quelm logged off.", LogInfo);
    std::thread([&] { log.AddToLog("Unable to connect", LogError); }).join();
    log.Save(dir.file("log.log"));
    QFile f(dir.file("log.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Two header lines, then 5 columns × 2 rows of cells, plus the empty piece left after the
    // final line break by split, gives 13.
    ASSERT_EQ(lines.size(), 2 + 5 * 2 + 1);
    // The second line is the row count. The thread's entry counts even though no event was
    // processed, because Save takes in the queued entries.
    EXPECT_EQ(lines[1], "2\r");
    // The text column starts at index 2 + 4 × 2 = 10, so index 11 is the second row's text.
    EXPECT_EQ(lines[11], "Unable to connect\r");
}

TEST(EventLog, ClearLeavesOneWarningEntry) {
    EventLog log;
    log.AddToLog("a", LogInfo);
    log.AddToLog("b", LogError);
    log.Clear("Log clear.");
    // Clear replaces every row with one entry, stored as kind 1 and given a date.
    EXPECT_EQ(Texts(log), QStringList{"Log clear."});
    EXPECT_EQ(log.Grid().Cell(LogGrid::KindCol, 0), "1");
    EXPECT_FALSE(log.Grid().Cell(LogGrid::DateCol, 0).isEmpty());
}

TEST(EventLogFile, FollowsEveryEntryWithoutASave) {
    test::TempDir dir;
    const QString file = dir.file("log.log");
    EventLog log;
    log.SetSaveFile(file);
    // No file before the first entry; each entry, from any thread, reaches it without a Save.
    EXPECT_FALSE(QFile::exists(file));
    log.AddToLog("first", LogInfo);
    std::thread([&] { log.AddToLog("from the detector", LogWarning); }).join();
    // Returns an empty list while the file is missing or cannot be loaded, so ProcessUntil keeps
    // polling until the file holds both entries.
    auto fileTexts = [&] {
        LogGrid grid;
        try {
            if (!LoadGrid(grid, file))
                return QStringList();
        } catch (const LogFileError&) {
            return QStringList();
        }
        QStringList texts;
        for (int row = 0; row < grid.RowCount(); ++row)
            texts << grid.Cell(LogGrid::TextCol, row);
        return texts;
    };
    ProcessUntil([&] { return fileTexts().size() == 2; });
    EXPECT_EQ(fileTexts(), (QStringList{"first", "from the detector"}));
    // A burst is written as one batch, and what is still scheduled goes when the log is destroyed.
    for (int i = 0; i < 100; ++i)
        log.AddToLog(QString::number(i), LogInfo);
    log.WaitForSave();
    // 2 earlier entries plus the 100 from the burst.
    EXPECT_EQ(fileTexts().size(), 102);
    {
        EventLog last;
        last.SetSaveFile(file);
        last.AddToLog("just before the end", LogInfo);
    }
    // A second log on the same file writes its pending entry when it is destroyed, replacing the
    // file with only its own single row.
    EXPECT_EQ(fileTexts(), QStringList{"just before the end"});
    // Hidden files are listed too, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.log"});
}

// On a full disk the old log file stays whole, the failure is said once, and no temporary file is left;
// once there is room again the next change writes everything.
TEST(EventLogFile, FullDiskKeepsTheLastGoodFile) {
    test::SmallDisk disk(256);
    // The test is skipped where a small disk cannot be set up.
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString file = disk.file("log.log");
    EventLog log;
    std::vector<QString> failures;
    log.OnSaveFailed = [&](const QString& message) {
        failures.push_back(message);
        // Logging the failure schedules another write, which fails as well. The check below
        // expects OnSaveFailed to be called only once despite this.
        log.AddToLog(message, LogError); // as the log window does
    };
    log.SetSaveFile(file);
    log.AddToLog("before the disk filled", LogInfo);
    log.WaitForSave();
    const QByteArray good = test::ReadAll(file);
    ASSERT_FALSE(good.isEmpty());

    disk.Fill();
    for (int i = 0; i < 50; ++i)
        log.AddToLog(QString(200, QLatin1Char('a' + i % 26)), LogInfo);
    log.WaitForSave();
    // The failure entry's own write fails too, and is not said again.
    for (QDeadlineTimer spin(3 * EventLog::kAutoSaveDelayMs); !spin.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    log.WaitForSave();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].contains(file)) << failures[0].toStdString();
    EXPECT_EQ(test::ReadAll(file), good);
    // An explicit Save throws instead of calling OnSaveFailed, and it too leaves the old file
    // intact.
    EXPECT_THROW(log.Save(file), LogFileError);
    EXPECT_EQ(test::ReadAll(file), good);
    LogReportTexts texts{"Log", "Date", "Time", "Record"};
    EXPECT_THROW(SaveLogReport(LogReportHtml(log.Grid(), texts, "d", "t"), disk.file("report.html")),
                 LogFileError);
    // The failed report save leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(disk.file("report.html")));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "log.log"}));

    disk.Free();
    log.AddToLog("room again", LogInfo);
    log.WaitForSave();
    LogGrid back;
    // After Free, one new entry is enough to write out every row added while the disk was full.
    ASSERT_TRUE(LoadGrid(back, file));
    EXPECT_EQ(back.RowCount(), log.Grid().RowCount());
    EXPECT_EQ(back.Cell(LogGrid::TextCol, back.RowCount() - 1), "room again");
}

} // namespace
