// Alerts end to end, on the offscreen platform with cameras fed frame by frame: the start reactions
// (status icon, alert window, log, JPEG snapshot, clip, sound), the stop reactions (log, watch off, clip
// closed, window hidden, restore), their timing, and what happens when the records cannot be written.
#include "alerts_feed.h"
#include "capture/capture_fixture.h"
#include "mainwin_station.h"
#include "support/file_bytes.h"
#include "support/small_disk.h"

#include "alert/alerter.h"
#include "alert/record_leftovers.h"
#include "detector/alg_thread.h"
#include "platform/sound_player.h"
#include "ui/stretched_image.h"
#include "ui/warning_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace quelm;
using quelm::test::CameraFeed;
using quelm::test::Click;
using quelm::test::DetectorCycles;
using quelm::test::kRestoreToWatchMs;
using quelm::test::RunTimersDueWithin;
using quelm::test::Spin;
using quelm::test::Station;
using quelm::test::WaitFor;

using quelm::test::kStartRec;
using quelm::test::kStopRec;
using quelm::test::kWatchOff;
using quelm::test::kWatchOn;

struct Entry {
    QString text;
    int kind;
    qint64 at; // the feed's clock
};

// A station whose cameras are fed by the test, with an alert window and a records folder.
class AlertStation {
public:
    explicit AlertStation(bool secondCamera = false)
        : st(nullptr) {
        records = st.UseFedCameras(quelm::test::FedCameras(), secondCamera);
    }

    void Start() {
        st.Create();
        TQuelmForm& f = *st.form;
        warning = std::make_unique<TWarningForm>();
        f.SetWarningForm(warning.get());
        warning->installEventFilter(&showCounter);
        feed = std::make_unique<CameraFeed>(std::array<TVideoCapture*, 2>{f.VideoCapture1, f.VideoCapture2});
        const auto recorded = f.OnLogEntry;
        f.OnLogEntry = [this, recorded](const QString& text, std::uint8_t kind) {
            recorded(text, kind);
            log.push_back({text, kind, feed->Clock()});
        };
        st.Show();
    }

    // Waits for the n-th log entry with this text; its instant on the feed's clock, or -1.
    qint64 WaitForEntry(const QString& text, int n, int timeoutMs = quelm::test::kEventTimeoutMs) {
        qint64 at = -1;
        WaitFor(
            [&] {
                int seen = 0;
                for (const Entry& e : log)
                    if (e.text == text && ++seen == n) {
                        at = e.at;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return at;
    }

    // The watch and alert entries in order, as "text/kind".
    QStringList Story() const {
        QStringList out;
        for (const Entry& e : log)
            if (e.text == kWatchOn || e.text == kWatchOff || e.text == kStartRec || e.text == kStopRec)
                out << e.text + QStringLiteral("/") + QString::number(e.kind);
        return out;
    }

    std::vector<Entry> Errors() const {
        std::vector<Entry> out;
        std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                     [](const Entry& e) { return e.kind == 2; });
        return out;
    }

    QStringList RecordFiles() const {
        return QDir(records).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Counts the alert window's show events.
    class ShowCounter : public QObject {
    public:
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            shows += event->type() == QEvent::Show;
            return false;
        }
    } showCounter;

    // Declared before the station, so that they outlive the close sequence its end runs.
    std::vector<Entry> log;
    quelm::test::RecordedMessages captureBoxes;
    std::unique_ptr<TWarningForm> warning;
    std::unique_ptr<CameraFeed> feed;
    Station st;
    QString records;
};

// ---- the JPEG file

constexpr std::array<int, 64> kLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

struct JpegFacts {
    bool complete = false;
    std::vector<int> frameMarkers;
    int width = 0, height = 0;
    std::vector<int> luminance; // table 0 in natural order
};

JpegFacts ReadJpeg(const QString& path) {
    QFile f(path);
    JpegFacts j;
    if (!f.open(QIODevice::ReadOnly))
        return j;
    const QByteArray b = f.readAll();
    const auto at = [&](qsizetype i) { return static_cast<int>(static_cast<unsigned char>(b[i])); };
    if (b.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return j;
    j.complete = at(b.size() - 2) == 0xFF && at(b.size() - 1) == 0xD9;
    static constexpr int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    for (qsizetype i = 2; i + 4 <= b.size() && at(i) == 0xFF;) {
        const int marker = at(i + 1), length = at(i + 2) << 8 | at(i + 3);
        const qsizetype body = i + 4;
        if (marker == 0xDA)
            break;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            j.frameMarkers.push_back(marker);
            j.height = at(body + 1) << 8 | at(body + 2);
            j.width = at(body + 3) << 8 | at(body + 4);
        }
        if (marker == 0xDB && (at(body) & 15) == 0 && (at(body) >> 4) == 0) {
            j.luminance.assign(64, 0);
            for (int k = 0; k < 64; ++k)
                j.luminance[zigzag[k]] = at(body + 1 + k);
        }
        i = body + length - 2;
    }
    return j;
}

std::vector<int> LuminanceAtQuality(int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::vector<int> out;
    for (int v : kLuminance)
        out.push_back(std::clamp((v * scale + 50) / 100, 1, 255));
    return out;
}

// Two seconds of silence as a PCM WAV file.
void WriteWav(const QString& path) {
    const int rate = 8000, samples = rate * 2;
    QByteArray b;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](quint16 v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>(v >> 8));
    };
    b.append("RIFF");
    u32(36 + samples * 2);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b.append("data");
    u32(samples * 2);
    b.append(QByteArray(samples * 2, '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// An alarm sound for the alerts: two seconds of silence.
void SetAlarmSound(AlertStation& a) {
    const QString wav = a.st.File("alarm.wav");
    WriteWav(wav);
    a.st.Set("quelm", "PlayWAV", "1");
    a.st.Set("quelm", "PlayWAVFileName", wav);
}

TEST(AlertsEndToEnd, MotionRaisesAnAlertWithSnapshotClipAndSoundAndTheRestoreWatchesAgain) {
    AlertStation a;
    REQUIRE_CAMERAS();
    const QString wav = a.st.File("alarm.wav");
    WriteWav(wav);
    a.st.Set("quelm", "minvidlength", "2");
    a.st.Set("quelm", "PlayWAV", "1");
    a.st.Set("quelm", "PlayWAVFileName", wav);
    a.Start();
    TQuelmForm& f = *a.st.form;
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    DetectorCycles cycles(f.Alg1);

    // A still scene raises nothing.
    ASSERT_TRUE(a.st.WaitForPicture());
    ASSERT_TRUE(cycles.WaitMore(8));
    EXPECT_EQ(a.st.Count(kStartRec), 0);

    // The time from the first moving frame to the alert is the alert benchmark's figure.
    a.feed->SetMoving(1, true);
    const qint64 startAt = a.WaitForEntry(kStartRec, 1);
    ASSERT_GE(startAt, 0) << "no alert from the motion";
    const int pushedAtStart = a.feed->Pushed(1);
    EXPECT_TRUE(f.AlerterOf(1)->Alerted());
    EXPECT_EQ(f.StatusIcon(), 3);
    EXPECT_TRUE(a.warning->isVisible());
    EXPECT_TRUE(f.AlertSound()->IsPlaying());
    const QString jpg = f.LastSnapshotPath;
    EXPECT_TRUE(QFileInfo(jpg).fileName().startsWith("Warning_cam1_")) << jpg.toStdString();
    EXPECT_EQ(QFileInfo(jpg).absolutePath(), QFileInfo(a.records).absoluteFilePath());
    QString avi = jpg;
    avi.replace(".jpg", ".avi");
    EXPECT_TRUE(f.VideoCapture1->Capturing());
    EXPECT_EQ(f.VideoCapture1->CaptureFileName(), avi);

    // Motion goes on for a while (15 detector cycles, 1.5 s on an idle machine) and every report prolongs
    // the alert; then the scene is still again.
    ASSERT_TRUE(cycles.WaitMore(15));
    a.feed->SetMoving(1, false);
    EXPECT_EQ(a.st.Count(kStopRec), 0);
    const qint64 stopAt = a.WaitForEntry(kStopRec, 1);
    ASSERT_GE(stopAt, 0);
    const int pushedDuringAlert = a.feed->Pushed(1) - pushedAtStart;
    const qint64 lastMotion = a.feed->LastMovingFrameAt(1);
    EXPECT_GE(stopAt - lastMotion, 2000 - 50) << "ends AlertLength after the last changed frames were seen";
    EXPECT_FALSE(f.WatchOn(1));
    EXPECT_FALSE(f.VideoCapture1->Capturing());
    EXPECT_EQ(f.VideoCapture1->CaptureFileName(), "def_capture1.avi");
    EXPECT_FALSE(a.warning->isVisible());
    EXPECT_TRUE(f.RestoreTimer1->isActive());
    EXPECT_EQ(f.RestoreTimer1->interval(), 1500);

    const qint64 againAt = a.WaitForEntry(kWatchOn, 2);
    ASSERT_GE(againAt, 0) << "the restore did not watch again";
    EXPECT_GE(againAt - stopAt, 3600 - 50) << "the restore's wait and the graph's settle wait";
    EXPECT_TRUE(f.WatchOn(1));
    EXPECT_EQ(a.Story(), QStringList({kWatchOn + "/1", kStartRec + "/1", kStopRec + "/1", kWatchOff + "/1",
                                      kWatchOn + "/1"}));

    // The snapshot: a complete baseline JPEG of quality 80 at the picture's size, nothing left beside it.
    f.WaitForSnapshots();
    EXPECT_TRUE(f.LastSnapshotWritten());
    const JpegFacts j = ReadJpeg(jpg);
    EXPECT_TRUE(j.complete);
    EXPECT_EQ(j.frameMarkers, std::vector<int>{0xC0});
    EXPECT_EQ(j.width, quelm::test::kFeedWidth);
    EXPECT_EQ(j.height, quelm::test::kFeedHeight);
    EXPECT_EQ(j.luminance, LuminanceAtQuality(80));
    EXPECT_EQ(a.RecordFiles(), QStringList({QFileInfo(avi).fileName(), QFileInfo(jpg).fileName()}));

    // The clip: a valid AVI at the camera's size that holds the frames fed during the alert (a few taken
    // on either side of the log entries) and lasts no longer than the alert.
    const quelm::test::ClipFacts clip = quelm::test::ReadClip(avi);
    ASSERT_TRUE(clip.ok) << clip.error.toStdString();
    EXPECT_EQ(clip.width, quelm::test::kFeedWidth);
    EXPECT_EQ(clip.height, quelm::test::kFeedHeight);
    EXPECT_GE(clip.videoFrames, pushedDuringAlert - 3);
    EXPECT_LE(clip.durationSeconds, (stopAt - startAt) / 1000.0 + 1.0);
    EXPECT_TRUE(a.Errors().empty()) << a.Errors().front().text.toStdString();
    EXPECT_TRUE(a.captureBoxes.messages.empty()) << a.captureBoxes.Texts().join("\n").toStdString();
}

TEST(AlertsEndToEnd, APressOnTheWatchButtonDuringAnAlertLeavesTheWatchOffAfterTheRestore) {
    AlertStation a;
    REQUIRE_CAMERAS();
    a.Start();
    TQuelmForm& f = *a.st.form;
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    ASSERT_TRUE(a.st.WaitForPicture());
    f.Alerter1->DoAlert(true);
    ASSERT_EQ(a.st.Count(kStartRec), 1);
    Click(f.AlgButton1);
    EXPECT_FALSE(f.WatchOn(1));
    EXPECT_TRUE(f.AlerterOf(1)->Alerted()) << "the alert runs out by itself";
    ASSERT_GE(a.WaitForEntry(kStopRec, 1), 0);
    EXPECT_FALSE(f.VideoCapture1->Capturing());
    EXPECT_TRUE(f.RestoreTimer1->isActive());
    ASSERT_TRUE(WaitFor([&] { return !f.RestoreTimer1->isActive(); }));
    RunTimersDueWithin(kRestoreToWatchMs); // the restore's watch toggle, had it armed one
    EXPECT_FALSE(f.WatchOn(1));
    EXPECT_EQ(a.st.Count(kWatchOn), 1);
    EXPECT_EQ(a.Story(), QStringList({kWatchOn + "/1", kStartRec + "/1", kWatchOff + "/1", kStopRec + "/1"}));
    EXPECT_EQ(a.RecordFiles().size(), 2) << a.RecordFiles().join(" ").toStdString();
}

TEST(AlertsEndToEnd, BothCamerasAlertingInOneSecondGiveTwoStemsAndEitherEndHidesTheWindow) {
    AlertStation a(true);
    REQUIRE_CAMERAS();
    a.Start();
    TQuelmForm& f = *a.st.form;
    f.OnReadClock = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 5, 3)); };
    f.Alerter2->SetAlertLength(3);
    ASSERT_GE(a.WaitForEntry(kWatchOn, 2), 0);
    ASSERT_TRUE(a.st.WaitForPicture(1) && a.st.WaitForPicture(2));
    f.Alerter1->DoAlert(true);
    f.Alerter2->DoAlert(true);
    EXPECT_EQ(QFileInfo(f.LastSnapshotPath).fileName(), "Warning_cam2_2026.12.10_090503.jpg");
    EXPECT_TRUE(a.warning->isVisible());
    ASSERT_GE(a.WaitForEntry(kStopRec, 1), 0);
    EXPECT_FALSE(a.warning->isVisible()) << "camera 1's end hides the window camera 2's alert showed";
    EXPECT_TRUE(f.AlerterOf(2)->Alerted());
    ASSERT_GE(a.WaitForEntry(kStopRec, 2), 0);
    f.WaitForSnapshots();
    EXPECT_EQ(a.RecordFiles(),
              QStringList({"Warning_cam1_2026.12.10_090503.avi", "Warning_cam1_2026.12.10_090503.jpg",
                           "Warning_cam2_2026.12.10_090503.avi", "Warning_cam2_2026.12.10_090503.jpg"}));
    EXPECT_EQ(a.showCounter.shows, 1); // camera 2 found it already shown
}

TEST(AlertsEndToEnd, ClosingDuringAnAlertRunsTheStopReactionsBeforeTheConfigurationIsSaved) {
    AlertStation a;
    REQUIRE_CAMERAS();
    a.Start();
    TQuelmForm& f = *a.st.form;
    f.Alerter1->SetAlertLength(60);
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    ASSERT_TRUE(a.st.WaitForPicture());
    f.Alerter1->DoAlert(true);
    const QString avi = f.VideoCapture1->CaptureFileName();
    ASSERT_TRUE(f.VideoCapture1->Capturing());
    ASSERT_TRUE(WaitFor([&] { return f.VideoCapture1->NotDropped() >= 20; })); // 0.5 s of clip and more
    f.close();
    ASSERT_TRUE(WaitFor([&] { return f.CloseSequenceDone(); }));
    const QStringList story = a.Story();
    ASSERT_FALSE(a.log.empty());
    EXPECT_EQ(a.log.back().text, "Quelm logged off.");
    EXPECT_EQ(story.mid(1), QStringList({kStartRec + "/1", kStopRec + "/1", kWatchOff + "/1"}));
    // The configuration was saved after the stop reactions gave the component its idle clip name back.
    TGraphConfig saved;
    saved.RestoreGraph(a.st.Get("cam1", "config"));
    EXPECT_EQ(saved.CaptureFileName, "def_capture1.avi");
    const quelm::test::ClipFacts clip = quelm::test::ReadClip(avi);
    EXPECT_TRUE(clip.ok) << clip.error.toStdString();
    EXPECT_GE(clip.durationSeconds, 0.5);
}

TEST(AlertsEndToEnd, WithShowAlertsOffTheWindowNeverShowsButTheEndStillHidesIt) {
    AlertStation a;
    REQUIRE_CAMERAS();
    a.st.Set("quelm", "showalerts", "0");
    a.Start();
    TQuelmForm& f = *a.st.form;
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    ASSERT_TRUE(a.st.WaitForPicture());
    f.Alerter1->DoAlert(true);
    EXPECT_EQ(a.st.Count(kStartRec), 1);
    EXPECT_FALSE(a.warning->isVisible());
    EXPECT_EQ(a.showCounter.shows, 0);
    a.warning->Show(); // shown by other means: the end of the alert hides it all the same
    ASSERT_GE(a.WaitForEntry(kStopRec, 1), 0);
    EXPECT_FALSE(a.warning->isVisible());
}

// Records that cannot be written: an error entry of kind 2 for each, naming the path and the cause; every
// start reaction still runs (the sound here, the notices after it), and the alert stays on until it runs
// out.
TEST(AlertsFailures, RecordsThatCannotBeWrittenAreLoggedAsErrorsAndTheAlertGoesOn) {
    struct Case {
        const char* name;
        const char* folder; // the records folder inside the test's folder
        bool makeFile;      // a file stands where the folder should be
        const char* cause;
    };
    const Case cases[] = {
        {"missing folder", "gone/records", false, "does not exist"},
        {"a file in the way", "taken", true, "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertStation a;
        REQUIRE_CAMERAS();
        const QString folder = a.st.File(QString::fromLatin1(c.folder));
        if (c.makeFile) {
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        a.st.Set("quelm", "savefolder", folder);
        SetAlarmSound(a);
        a.Start();
        TQuelmForm& f = *a.st.form;
        ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
        ASSERT_TRUE(a.st.WaitForPicture());
        f.Alerter1->DoAlert(true);
        const auto errors = a.Errors();
        ASSERT_EQ(errors.size(), 2u);
        QString avi = f.LastSnapshotPath;
        avi.replace(".jpg", ".avi");
        EXPECT_TRUE(errors[0].text.contains(f.LastSnapshotPath)) << errors[0].text.toStdString();
        EXPECT_TRUE(errors[1].text.contains(avi)) << errors[1].text.toStdString();
        for (const auto& e : errors)
            EXPECT_TRUE(e.text.contains(QString::fromLatin1(c.cause))) << e.text.toStdString();
        EXPECT_FALSE(f.VideoCapture1->Capturing());
        EXPECT_TRUE(f.AlertSound()->IsPlaying()) << "the sound step did not run after the failed records";
        EXPECT_FALSE(f.LastSnapshotWritten()) << "a mail would attach a snapshot that is not there";
        EXPECT_TRUE(f.AlerterOf(1)->Alerted());
        EXPECT_EQ(f.StatusIcon(), 3);
        ASSERT_GE(a.WaitForEntry(kStopRec, 1), 0);
        EXPECT_TRUE(f.RestoreTimer1->isActive());
        EXPECT_FALSE(QFileInfo::exists(f.LastSnapshotPath));
    }
}

TEST(AlertsFailures, WithoutAShownPictureNoSnapshotIsWrittenAndTheClipStillRecords) {
    AlertStation a;
    REQUIRE_CAMERAS();
    a.st.Set("quelm", "rtvideo", "0"); // frames are never copied to the screen
    a.Start();
    TQuelmForm& f = *a.st.form;
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    ASSERT_TRUE(a.st.WaitForPicture());
    f.Alerter1->DoAlert(true);
    EXPECT_TRUE(f.VideoCapture1->Capturing());
    const auto why = std::find_if(a.log.begin(), a.log.end(),
                                  [&](const Entry& e) { return e.text.contains(f.LastSnapshotPath); });
    ASSERT_NE(why, a.log.end());
    EXPECT_TRUE(why->text.contains("no picture")) << why->text.toStdString();
    EXPECT_EQ(why->kind, 1);
    ASSERT_GE(a.WaitForEntry(kStopRec, 1), 0);
    f.WaitForSnapshots();
    QString avi = QFileInfo(f.LastSnapshotPath).fileName();
    avi.replace(".jpg", ".avi");
    EXPECT_EQ(a.RecordFiles(), QStringList({avi}));
    EXPECT_TRUE(a.Errors().empty());
}

// A program folder and a records folder on disks that fill up: the failed snapshot and the clip cut by
// the write error are logged with their reasons, the sound still plays, what the clip holds is kept under
// its name, and log.log keeps its last good content until there is room again.
TEST(AlertsFailures, FullDisksLogTheFailedSnapshotAndTheCutClipKeepTheLogAndTheSoundStillPlays) {
    struct Case {
        const char* name;
        qint64 room; // bytes left free on the disk when the alert starts
        bool snapshotFits;
    };
    const Case cases[] = {
        {"full", 0, false},
        {"room for the snapshot only", 160 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallDisk disk(4096);
        if (!disk.ok())
            GTEST_SKIP() << disk.why().toStdString();
        std::unique_ptr<test::SmallDisk> programDisk;
        AlertStation a;
        REQUIRE_CAMERAS();
        // The program folder's disk goes after the station has closed and before its folder is removed.
        struct CloseBeforeUnmount {
            AlertStation& a;
            std::unique_ptr<test::SmallDisk>& disk;
            ~CloseBeforeUnmount() {
                TQuelmForm* f = a.st.form.get();
                if (f && f->ShowDone() && !f->CloseSequenceDone()) {
                    f->close();
                    WaitFor([f] { return f->CloseSequenceDone(); });
                }
                disk.reset();
            }
        } closeFirst{a, programDisk};
        const QByteArray settings = test::ReadAll(a.st.File("quelm_parrin.ini"));
        programDisk = std::make_unique<test::SmallDisk>(512, a.st.dir.path());
        ASSERT_TRUE(programDisk->ok()) << programDisk->why().toStdString();
        test::WriteAll(a.st.File("quelm_parrin.ini"), settings);
        a.records = disk.path();
        a.st.Set("quelm", "savefolder", disk.path());
        SetAlarmSound(a);
        a.Start();
        TQuelmForm& f = *a.st.form;
        ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
        ASSERT_TRUE(a.st.WaitForPicture());
        EventLog& log = a.st.logForm->Log();
        log.WaitForSave();
        const QByteArray goodLog = test::ReadAll(a.st.File("log.log"));
        programDisk->Fill();
        disk.Fill(c.room);
        f.Alerter1->DoAlert(true);
        EXPECT_TRUE(f.AlertSound()->IsPlaying()) << "the sound step did not run";
        EXPECT_EQ(f.LastSnapshotWritten(), c.snapshotFits);
        ASSERT_GE(a.WaitForEntry(kStopRec, 1), 0);
        QString avi = f.LastSnapshotPath;
        avi.replace(".jpg", ".avi");
        QStringList errors;
        for (const auto& e : a.Errors())
            errors << e.text;
        const auto logged = [&](const QString& path, const QString& what) {
            return std::any_of(errors.begin(), errors.end(),
                               [&](const QString& e) { return e.contains(path) && e.contains(what); });
        };
        EXPECT_EQ(logged(f.LastSnapshotPath, "snapshot"), !c.snapshotFits) << errors.join("\n").toStdString();
        EXPECT_TRUE(logged(avi, "cut short")) << errors.join("\n").toStdString();
        EXPECT_TRUE(QFileInfo::exists(avi)) << "the clip's bytes are kept";

        log.WaitForSave();
        EXPECT_EQ(test::ReadAll(a.st.File("log.log")), goodLog);
        const LogGrid& grid = log.Grid();
        const QString lastText = grid.Cell(LogGrid::TextCol, grid.RowCount() - 1);
        bool logFailureSaid = false;
        for (int row = 0; row < grid.RowCount(); ++row)
            logFailureSaid |= grid.Cell(LogGrid::TextCol, row).startsWith("Cannot write the log file") &&
                              grid.Kind(row) == LogError;
        EXPECT_TRUE(logFailureSaid);
        programDisk->Free();
        log.AddToLog("room again", LogInfo);
        log.WaitForSave();
        LogGrid saved;
        ASSERT_TRUE(LoadGrid(saved, a.st.File("log.log")));
        EXPECT_EQ(saved.RowCount(), grid.RowCount());
        EXPECT_NE(lastText, "room again");
        disk.Free();
        QStringList expected{QFileInfo(avi).fileName()};
        if (c.snapshotFits)
            expected << QFileInfo(f.LastSnapshotPath).fileName();
        EXPECT_EQ(a.RecordFiles(), expected) << "no temporary is left";
    }
}

// A clip whose writing stopped without its end: no index, no counts in its header.
void WriteInterruptedClip(const QString& recording) {
    GError* error = nullptr;
    const QByteArray description = "videotestsrc is-live=true ! "
                                   "video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc ! avimux ! "
                                   "filesink location=\"" +
                                   QFile::encodeName(recording) + "\"";
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    ASSERT_TRUE(pipeline) << (error ? error->message : "");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(recording).size() > 20000; }));
    gst_element_set_state(pipeline, GST_STATE_NULL); // no end of stream: what a kill leaves
    gst_object_unref(pipeline);
}

bool HasIndex(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("idx1");
}

// The start after an interruption: the clip an alert was still recording is repaired and kept under its
// snapshot's name, with a log entry; the half-written temporaries of the snapshot, clip copy, settings
// and log writers are removed; unrelated files stay.
TEST(AlertsRecovery, AnInterruptedClipIsRepairedAndKeptAndTheTemporariesAreRemoved) {
    AlertStation a;
    REQUIRE_CAMERAS();
    const QString stem = QStringLiteral("Warning_cam1_2026.12.10_090503");
    const QString clip = a.records + "/" + stem + ".avi";
    const QString recording = RecordingClipPath(clip);
    EXPECT_EQ(recording, a.records + "/." + stem + ".avi.recording");
    ASSERT_NO_FATAL_FAILURE(WriteInterruptedClip(recording));
    ASSERT_FALSE(HasIndex(recording));
    {
        QFile jpg(a.records + "/" + stem + ".jpg");
        ASSERT_TRUE(jpg.open(QIODevice::WriteOnly));
    }

    // The writers' temporaries: where the file system has no unnamed temporary files, the settings and
    // log writers write "<name>.XXXXXX" beside the file.
    QStringList leftovers{a.st.File("log.log.Xy12Ab"), a.st.File("quelm_parrin.ini.Q1w2E3"),
                          a.records + "/.Warning_cam2_2026.12.10_090600.jpg.0badc0de.tmp",
                          a.records + "/Warning_cam2_2026.12.10_090600.avi.part",
                          a.records + "/.Warning_cam2_2026.12.10_090600.avi.repair"};
    const QStringList keep{a.st.File("notes.txt"), a.records + "/Warning_cam2_notes.avi.part.txt",
                           a.records + "/.hidden-by-the-user"};
    for (const QString& name : leftovers + keep) {
        ASSERT_FALSE(name.isEmpty());
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("x");
    }
    Spin(20); // the station's run begins after the files were left

    a.Start();
    TQuelmForm& f = *a.st.form;
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    f.WaitForRecovery();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
    for (const QString& name : keep)
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(recording));
    const quelm::test::ClipFacts after = quelm::test::ReadClip(clip);
    ASSERT_TRUE(after.ok) << after.error.toStdString();
    EXPECT_GT(after.durationSeconds, 0.2);
    EXPECT_EQ(after.width, 160);
    EXPECT_TRUE(HasIndex(clip));
    const auto entry =
        std::find_if(a.log.begin(), a.log.end(), [&](const Entry& e) { return e.text.contains(clip); });
    ASSERT_NE(entry, a.log.end());
    EXPECT_TRUE(entry->text.contains("interrupted")) << entry->text.toStdString();
    EXPECT_TRUE(a.Errors().empty());
}

// Without a records folder the records are written in the working folder, and that is where the next
// start looks for an interrupted clip and the temporaries.
TEST(AlertsRecovery, WithoutARecordsFolderTheWorkingFolderIsRecovered) {
    AlertStation a;
    REQUIRE_CAMERAS();
    a.st.Set("quelm", "savefolder", "");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(a.records);
    const auto restore = qScopeGuard([&] { QDir::setCurrent(oldCwd); });
    const QString clip = a.records + "/Warning_cam1_2026.12.10_090503.avi";
    const QString part = a.records + "/Warning_cam2_2026.12.10_090600.avi.part";
    ASSERT_NO_FATAL_FAILURE(WriteInterruptedClip(RecordingClipPath(clip)));
    {
        QFile file(part);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Spin(20); // the station's run begins after the files were left

    a.Start();
    ASSERT_GE(a.WaitForEntry(kWatchOn, 1), 0);
    a.st.form->WaitForRecovery();
    EXPECT_FALSE(QFileInfo::exists(RecordingClipPath(clip)));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_TRUE(HasIndex(clip));
}

} // namespace
