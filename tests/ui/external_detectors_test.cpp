// The external detectors in the station: the poll timer's life with the watch, the port read at
// start-up and its failures in the log, and contacts on the stand-in port file raising camera 1's alert
// end to end (log, snapshot, clip) with cameras fed by the test.
#include "alerts_feed.h"
#include "capture/capture_fixture.h"
#include "mainwin_station.h"

#include "alert/alerter.h"
#include "ui/stretched_image.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using quelm::test::CameraFeed;
using quelm::test::Click;
using quelm::test::DetectorCycles;
using quelm::test::kPortIdle;
using quelm::test::RunTimersDueWithin;
using quelm::test::Spin;
using quelm::test::Station;
using quelm::test::TimeoutCount;
using quelm::test::WaitFor;

using quelm::test::kStartRec;
using quelm::test::kStopRec;
const QString kNotWatched = QStringLiteral("The contacts on the parallel port are not watched: ");
const QString kWatchedAgain = QStringLiteral("The contacts on the parallel port are watched again.");

constexpr std::uint8_t kAllOpen = 0x7F;
constexpr std::uint8_t kInput1Closed = 0x77; // the Error line (bit 3) pulled low

// The entries of one kind whose text starts with prefix.
std::vector<quelm::test::LogLine> Entries(const Station& st, int kind, const QString& prefix) {
    std::vector<quelm::test::LogLine> out;
    for (const auto& l : st.log)
        if (l.kind == kind && l.text.startsWith(prefix))
            out.push_back(l);
    return out;
}

TEST(ExternalDetectorsWatch, ThePollRunsFromTheFirstWatchOnToTheLastWatchOffOnlyWithUseExtDets) {
    for (bool use : {true, false}) {
        SCOPED_TRACE(use ? "UseExtDets on" : "UseExtDets off");
        Station st;
        st.Set("quelm", "UseExtDets", use ? "1" : "0");
        st.Create();
        TQuelmForm& f = *st.form;
        EXPECT_EQ(f.LPTScanTimer->interval(), 800);
        EXPECT_FALSE(f.LPTScanTimer->isActive());
        f.WatchOffRequested = {false, false};
        f.StartStopAlg1();
        ASSERT_TRUE(f.WatchOn(1));
        EXPECT_EQ(f.LPTScanTimer->isActive(), use);
        Spin(300); // the pace moves on, so that a restart would show
        const int left = f.LPTScanTimer->remainingTime();
        f.StartStopAlg2();
        if (use) {
            EXPECT_LE(f.LPTScanTimer->remainingTime(), left) << "a second watch-on restarted the poll's pace";
        }
        f.StartStopAlg1(); // camera 2 is still watched
        EXPECT_EQ(f.LPTScanTimer->isActive(), use);
        if (!use) {
            // Contacts are ignored: nothing polls the port.
            st.SetPortStatus(kInput1Closed);
            RunTimersDueWithin(1200); // a poll's period and a half
            EXPECT_FALSE(f.Alerter1->Alerted());
        }
        f.StartStopAlg2();
        EXPECT_FALSE(f.LPTScanTimer->isActive());
    }
}

TEST(ExternalDetectorsPort, TheRegistersAreReadAtStartUpAndAPortThatCannotBeReadIsLoggedOnce) {
    struct Case {
        const char* name;
        bool useExtDets;
        bool portThere;
        int errors;
    };
    const Case cases[] = {
        {"port missing, contacts used", true, false, 1},
        {"port missing, contacts not used", false, false, 0},
        {"port there", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station st;
        if (!c.portThere)
            QFile::remove(st.PortFile());
        st.Set("quelm", "UseExtDets", c.useExtDets ? "1" : "0");
        st.Create();
        TQuelmForm& f = *st.form;
        EXPECT_EQ(f.st_Data, c.portThere ? 0x00 : 0xFF);
        EXPECT_EQ(f.st_Status, c.portThere ? kAllOpen : 0xFF);
        EXPECT_EQ(f.st_Control, c.portThere ? 0x0C : 0xFF);
        RunTimersDueWithin(0); // the entry waits for the event loop, when the log window exists
        const auto errors = Entries(st, 2, kNotWatched);
        ASSERT_EQ(static_cast<int>(errors.size()), c.errors);
        if (c.errors) {
            EXPECT_EQ(errors[0].text,
                      kNotWatched + "cannot open " + st.PortFile() + " (No such file or directory).");
        }
        EXPECT_EQ(st.log.size(), errors.size()) << "nothing else is logged";
    }
}

TEST(ExternalDetectorsPort, APortThatFailsWhileWatchedIsLoggedOnceAndItsReturnOnce) {
    Station st;
    st.Create();
    TQuelmForm& f = *st.form;
    TimeoutCount polls(f.LPTScanTimer);
    f.WatchOffRequested[0] = false;
    f.StartStopAlg1();
    ASSERT_TRUE(f.LPTScanTimer->isActive());
    ASSERT_TRUE(polls.WaitMore(1));
    EXPECT_TRUE(Entries(st, 2, kNotWatched).empty());

    struct Case {
        const char* name;
        QByteArray bytes; // null: the file is removed
        const char* cause;
    };
    const Case cases[] = {
        {"the port goes away", QByteArray(), "cannot open"},
        {"the port gives one byte", QByteArray(1, '\0'), "holds 1 of the 3 register bytes"},
    };
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++failures;
        if (c.bytes.isNull())
            QFile::remove(st.PortFile());
        else
            st.SetPortBytes(c.bytes);
        ASSERT_TRUE(
            WaitFor([&] { return static_cast<int>(Entries(st, 2, kNotWatched).size()) == failures; }));
        const auto errors = Entries(st, 2, kNotWatched);
        EXPECT_TRUE(errors.back().text.contains(QLatin1String(c.cause))) << errors.back().text.toStdString();
        ASSERT_TRUE(polls.WaitMore(2)); // two more polls: no more entries
        EXPECT_EQ(static_cast<int>(Entries(st, 2, kNotWatched).size()), failures);
        st.SetPortBytes(QByteArray(kPortIdle, 3));
        ASSERT_TRUE(WaitFor([&] { return st.Count(kWatchedAgain) == failures; }));
        EXPECT_EQ(Entries(st, 0, kWatchedAgain).size(), static_cast<size_t>(failures));
    }
    EXPECT_FALSE(f.Alerter1->Alerted()) << "a failing port looked like a contact";
    EXPECT_EQ(st.Count(kStartRec), 0);
}

// A port that could not be read at start-up has no baseline: the first reading it gives becomes one, so
// bits that differ from the constant bytes it read before are no contacts closing.
TEST(ExternalDetectorsPort, APortThatComesAfterStartUpGivesItsBaselineAtItsFirstRead) {
    Station st;
    QFile::remove(st.PortFile());
    st.Create();
    TQuelmForm& f = *st.form;
    int reports = 0;
    f.Alerter1->OnStartAlert = [&](TAlerter*) { ++reports; }; // the poll is under test, not the reactions
    f.Alerter1->OnStopAlert = nullptr;
    TimeoutCount polls(f.LPTScanTimer);
    f.WatchOffRequested[0] = false;
    f.StartStopAlg1();
    ASSERT_TRUE(polls.WaitMore(1));
    EXPECT_EQ(f.st_Status, 0xFF);
    // Bits 0 to 2 read low on this port: against the constant 0xFF they would be inputs -2 to 0 closing.
    st.SetPortBytes(QByteArray("\x00\x78\x0C", 3));
    ASSERT_TRUE(WaitFor([&] { return st.Count(kWatchedAgain) == 1; }));
    ASSERT_TRUE(polls.WaitMore(2));
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(f.st_Status, 0x78);
    EXPECT_EQ(f.st_Control, 0x0C);
    st.SetPortStatus(0x70); // input 1 closes
    ASSERT_TRUE(WaitFor([&] { return reports == 1; }));
    EXPECT_EQ(f.st_Status, 0x78);
}

// A station on fed cameras showing a still scene, with a records folder; camera 1's alert lasts 1 s.
struct ContactStation {
    explicit ContactStation(bool manual)
        : st(nullptr) {
        records = st.UseFedCameras(quelm::test::FedCameras(), true, manual);
    }

    void Start() {
        st.Create();
        feed = std::make_unique<CameraFeed>(
            std::array<TVideoCapture*, 2>{st.form->VideoCapture1, st.form->VideoCapture2});
        st.Show();
    }

    // Closes input 1, waits for camera 1's alert, holds the contact for holdPolls polls (each after the
    // alert's length from the one before has passed), opens it and waits for the end of the alert; checks
    // its end against the port's changes.
    void CloseAndOpenInput1(int holdPolls) {
        TQuelmForm& f = *st.form;
        TimeoutCount polls(f.LPTScanTimer);
        st.SetPortStatus(kInput1Closed);
        const qint64 startAt = st.WaitForEntry(kStartRec, 1);
        ASSERT_GE(startAt, 0) << "no alert from the closed contact";
        EXPECT_TRUE(f.Alerter1->Alerted());
        EXPECT_FALSE(f.Alerter2->Alerted());
        EXPECT_TRUE(QFileInfo(f.LastSnapshotPath).fileName().startsWith("Warning_cam1_"));
        EXPECT_TRUE(f.VideoCapture1->Capturing());
        ASSERT_TRUE(polls.WaitMore(holdPolls));
        EXPECT_EQ(st.Count(kStopRec), 0) << "the alert ended while the contact was still closed";
        const qint64 openedAt = st.SinceShow();
        st.SetPortStatus(kAllOpen);
        const qint64 stopAt = st.WaitForEntry(kStopRec, 1);
        ASSERT_GE(stopAt, 0) << "the alert did not end after the contact opened";
        // AlertLength (1 s) after the last poll that saw the contact closed, at most 800 ms before it opened;
        // how much later is the machine's load.
        EXPECT_GE(stopAt - openedAt, 1000 - 800 - 50);
        alertSeconds = (stopAt - startAt) / 1000.0;
        EXPECT_FALSE(f.VideoCapture1->Capturing());
    }

    // The snapshot decodes at the camera's size and the clip plays for about as long as the alert lasted.
    void CheckRecords() {
        TQuelmForm& f = *st.form;
        f.WaitForSnapshots();
        const QImage snapshot(f.LastSnapshotPath);
        EXPECT_EQ(snapshot.size(), QSize(quelm::test::kFeedWidth, quelm::test::kFeedHeight))
            << f.LastSnapshotPath.toStdString();
        QString avi = f.LastSnapshotPath;
        avi.replace(".jpg", ".avi");
        const quelm::test::ClipFacts clip = quelm::test::ReadClip(avi);
        ASSERT_TRUE(clip.ok) << clip.error.toStdString();
        EXPECT_EQ(clip.width, quelm::test::kFeedWidth);
        EXPECT_GE(clip.durationSeconds, alertSeconds - 0.5);
        EXPECT_LE(clip.durationSeconds, alertSeconds + 1.0);
        for (const auto& l : st.log)
            EXPECT_NE(l.kind, 2) << l.text.toStdString();
        EXPECT_TRUE(captureBoxes.messages.empty()) << captureBoxes.Texts().join("\n").toStdString();
    }

    quelm::test::RecordedMessages captureBoxes;
    std::unique_ptr<CameraFeed> feed;
    Station st;
    QString records;
    double alertSeconds = 0;
};

TEST(ExternalDetectorsEndToEnd, AClosedContactRaisesCameraOnesAlertUntilItOpensPlusAlertLength) {
    ContactStation c(false);
    REQUIRE_CAMERAS();
    c.Start();
    TQuelmForm& f = *c.st.form;
    ASSERT_TRUE(WaitFor([&] { return f.WatchOn(1) && f.WatchOn(2); }));
    {
        TimeoutCount polls(f.LPTScanTimer);
        DetectorCycles cycles1(f.Alg1), cycles2(f.Alg2);
        ASSERT_TRUE(polls.WaitMore(1) && cycles1.WaitMore(5) && cycles2.WaitMore(5));
    }
    EXPECT_EQ(c.st.Count(kStartRec), 0) << "a still scene and open contacts raise nothing";
    c.CloseAndOpenInput1(3);
    c.CheckRecords();
}

TEST(ExternalDetectorsEndToEnd, WithOnlyCameraTwoWatchedAContactStillGivesCameraOnesSnapshotAndClip) {
    ContactStation c(true);
    REQUIRE_CAMERAS();
    c.Start();
    TQuelmForm& f = *c.st.form;
    // Manual mode: both graphs are rebuilt, neither camera is watched until its button is pressed.
    ASSERT_TRUE(WaitFor([&] { return f.RestoreTimer1->Tag > 0 && f.RestoreTimer2->Tag > 0; }));
    Click(f.AlgButton2);
    ASSERT_TRUE(f.WatchOn(2));
    ASSERT_FALSE(f.WatchOn(1));
    ASSERT_TRUE(f.LPTScanTimer->isActive());
    // The poll keeps camera 1's picture recent although its detector asks for no frames.
    ASSERT_TRUE(WaitFor([&] { return !f.CamImage1->Picture().isNull(); }));
    // Two polls outlast the alert's one second: the second shows the first one prolonged it.
    c.CloseAndOpenInput1(2);
    EXPECT_FALSE(f.WatchOn(1)) << "the end of the alert switched camera 1's watch on";
    EXPECT_TRUE(f.WatchOn(2));
    EXPECT_TRUE(f.LPTScanTimer->isActive());
    c.CheckRecords();
}

} // namespace
