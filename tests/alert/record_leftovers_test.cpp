/*
 * Checks how FindLeftovers sorts the files an interrupted run left in the records folder and the
 * program folder. Each case stamps a file as older or newer than the run's start, and the test
 * builds the expected lists of temporaries and interrupted recordings from those cases. The result
 * is compared with those lists, and the recording's clip path is checked to map back to the
 * recording through RecordingClipPath.
 */
#include "alert/record_leftovers.h"

#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace quelm;

// Writes one byte, then sets the modification time. FindLeftovers judges a file's age by this
// time, compared with the run's start.
void Touch(const QString& path, const QDateTime& changed) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
    file.flush(); // a later flush would change the time again
    // ASSERT_* here returns only from Touch, so a failure does not stop the calling test's loop.
    ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

// Only what the program itself leaves counts, only when it is older than this run, and an interrupted
// recording is kept for repair unless its record already holds the finished clip.
TEST(RecordLeftovers, SortsWhatAnInterruptedRunLeft) {
    test::TempDir records, program;
    // Files stamped 60 s before start count as old; files stamped 5 s after count as made by this
    // run and are left alone.
    const QDateTime start = QDateTime::currentDateTime();
    const QDateTime earlier = start.addSecs(-60), later = start.addSecs(5);
    struct Case {
        bool inRecords;
        const char* name;
        bool old;
        const char* expected; // "temporary", "recording" or "" (left alone)
    };
    // The cases show the rules. Names must match the program's own patterns, such as a .tmp stage
    // with an eight-character hex tag. Log and ini copies need a six-character suffix. A
    // .recording is kept only while no finished clip of the same name exists.
    const Case cases[] = {
        {true, ".Warning_cam1_2026.12.10_090503.jpg.0123abcd.tmp", true, "temporary"},
        {true, ".Warning_cam1_2026.12.10_090504.jpg.0123abcd.tmp", false, ""}, // this run's stage
        {true, ".Warning_cam1_2026.12.10_090503.jpg.xyz.tmp", true, ""},
        {true, "Warning_cam2_2026.12.10_090503.avi.part", true, "temporary"},
        {true, ".Warning_cam2_2026.12.10_090503.avi.repair", true, "temporary"},
        {true, ".Warning_cam1_2026.12.10_090505.avi.recording", true, "recording"},
        {true, ".Warning_cam1_2026.12.10_090506.avi.recording", true, "temporary"}, // its record exists
        {true, "Warning_cam1_2026.12.10_090506.avi", true, ""},
        {true, ".Warning_cam1_2026.12.10_090507.avi.recording", false, ""}, // recording now
        {true, "holiday.avi.part", true, ""},
        {false, "log.log.Ab12Cd", true, "temporary"},
        {false, "quelm_parrin.ini.q1W2e3", true, "temporary"},
        {false, "log.log.Ab12Cd.txt", true, ""},
        {false, "log.log.bak", true, ""},
        {false, "log.log.Zz99Yy", false, ""}, // this run's log write
    };
    QStringList temporaries;
    std::vector<InterruptedClip> recordings;
    for (const Case& c : cases) {
        // The same case list fills both folders; inRecords picks which one.
        const QString path = (c.inRecords ? records : program).file(QString::fromLatin1(c.name));
        Touch(path, c.old ? earlier : later);
        const QString expected = QString::fromLatin1(c.expected);
        if (expected == "temporary")
            temporaries << path;
        // The interrupted recording's expected clip is its name without the leading dot and the
        // .recording suffix.
        if (expected == "recording")
            recordings.push_back({path, records.file("Warning_cam1_2026.12.10_090505.avi")});
    }
    // The names list tells which base names in the program folder count; their suffixed copies are
    // temporaries.
    const Leftovers found =
        FindLeftovers(records.path(), program.path(), {"quelm_parrin.ini", "log.log"}, start);
    // Both lists are sorted because the test does not check the order FindLeftovers returns.
    QStringList foundTemporaries = found.temporaries;
    foundTemporaries.sort();
    temporaries.sort();
    EXPECT_EQ(foundTemporaries.join('\n').toStdString(), temporaries.join('\n').toStdString());
    ASSERT_EQ(found.recordings.size(), recordings.size());
    EXPECT_EQ(found.recordings[0].recording, recordings[0].recording);
    EXPECT_EQ(found.recordings[0].clip, recordings[0].clip);
    // RecordingClipPath turns the clip path back into the recording path, so the two functions
    // must agree.
    EXPECT_EQ(RecordingClipPath(recordings[0].clip), recordings[0].recording);
}

} // namespace
