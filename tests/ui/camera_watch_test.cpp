// The station keeps every camera watched or says why: a lost camera is logged once with its reason and
// brought back, a watch that comes on compares fresh frames only, the picture health alarm, settings
// that cannot work are named at start-up, and alerts leave no descriptor or mapping behind.
#include "alerts_feed.h"
#include "capture/capture_devices.h"
#include "capture/capture_fixture.h"
#include "mainwin_station.h"

#include "detector/alg_thread.h"
#include "ui/rled.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace quelm;
using quelm::test::CameraFeed;
using quelm::test::Click;
using quelm::test::DetectorCycles;
using quelm::test::Spin;
using quelm::test::Station;
using quelm::test::TimeoutCount;
using quelm::test::WaitFor;

using quelm::test::kDeviceLost;
using quelm::test::kStartRec;
using quelm::test::kStopRec;
// The entry logged when camera 1 returns; tests count its exact occurrences with st.Count, just as
// they count the shared entry constants.
const QString kBack = QStringLiteral("Camera 1 (cam1) is back.");

// A station whose camera 1 is fed by the test.
class FedStation {
public:
    // The fed cameras and the threshold are written to the settings before Create, so the form
    // built later starts with them. The tests pass 5, 15, 100 and 150; 150 is the value that
    // start-up names as never able to alert.
    explicit FedStation(int threshold)
        : st(nullptr) {
        records = st.UseFedCameras(quelm::test::FedCameras(), false);
        st.Set("MoveDAlg1", "threshold1", QString::number(threshold));
    }
    void Create() {
        st.Create();
        // Only camera 1 gets a test feed, because the second slot is nullptr. The feed exists only
        // after Create, so feed stays null until then.
        feed = std::make_unique<CameraFeed>(std::array<TVideoCapture*, 2>{st.form->VideoCapture1, nullptr});
    }
    void Start() {
        // Creating lazily lets a test call Create, change the form, and then call Start without
        // building it twice.
        if (!st.form)
            Create();
        st.Show();
    }
    bool WatchComesOn() {
        return WaitFor([&] { return st.form->WatchOn(1); });
    }
    // Waits until n more frames entered camera 1's pipeline.
    bool FramesFed(int n) {
        // The target counts from the frames already pushed, so earlier frames don't count: with
        // Pushed(1) at 40 and n at 15, it waits for 55.
        const int target = feed->Pushed(1) + n;
        return WaitFor([&] { return feed->Pushed(1) >= target; });
    }
    // Camera 1's retry timer: its timeouts are the attempts to get a lost camera back.
    QTimer* RetryTimer() const {
        // Only a direct child of the form named RetryTimer1 matches; the result is null if there
        // is none.
        return st.form->findChild<QTimer*>(QStringLiteral("RetryTimer1"), Qt::FindDirectChildrenOnly);
    }
    // Counts entries, not matches: contains gives 0 or 1, so an entry holding part twice adds one.
    int Entries(const QString& part) const {
        int n = 0;
        for (const auto& l : st.log)
            n += l.text.contains(part);
        return n;
    }
    // The position of the first entry containing part, or -1.
    int IndexOf(const QString& part) const {
        for (std::size_t i = 0; i < st.log.size(); ++i)
            if (st.log[i].text.contains(part))
                return static_cast<int>(i);
        return -1;
    }
    // One line per entry, as its kind and its text, for the failure messages of the assertions.
    QString Log() const {
        QStringList lines;
        for (const auto& l : st.log)
            lines << QString::number(l.kind) + QStringLiteral(" ") + l.text;
        return lines.join(QLatin1Char('\n'));
    }

    Station st;
    QString records;
    std::unique_ptr<CameraFeed> feed;
};

// A drifting scene with a low threshold of 15 would alert if the detector compared a frame from
// before the watch went off with one after. Twenty off/on rounds with zero recording starts show
// it compares fresh frames only.
TEST(CameraWatch, TogglingTheWatchOverASceneThatMovedMeanwhileRaisesNoAlert) {
    FedStation s(15);
    s.Start();
    s.feed->SetDrift(1, true);
    ASSERT_TRUE(s.WatchComesOn());
    TRLed* led = s.st.form->WarningRLed1;
    DetectorCycles cycles(s.st.form->Alg1);
    for (int i = 0; i < 20; ++i) {
        Click(s.st.form->AlgButton1);
        ASSERT_FALSE(s.st.form->WatchOn(1));
        // The pause gives a step that was already queued time to land while the watch is off.
        Spin(150); // a step still on its way lands meanwhile
        EXPECT_EQ(led->Position(), 0) << "the bar shows no level while the watch is off";
        ASSERT_TRUE(s.FramesFed(15)) << "the scene moves on while nobody watches";
        Click(s.st.form->AlgButton1);
        ASSERT_TRUE(s.st.form->WatchOn(1));
        // Seven detector cycles after each watch-on give the comparison a chance to run on the new
        // frames.
        ASSERT_TRUE(cycles.WaitMore(7)) << "the detector compares the frames after the watch came on";
    }
    EXPECT_EQ(s.st.Count(kStartRec), 0) << s.Log().toStdString();
}

// A threshold of 5 makes the moving feed start an alert quickly. The frames are then paused before
// the motion stops, so the camera is lost while the alert runs.
TEST(CameraWatch, CameraWhoseFramesStopDuringAnAlertIsLostOnceAndComesBack) {
    FedStation s(5);
    s.Start();
    ASSERT_TRUE(s.WatchComesOn());
    s.feed->SetMoving(1, true);
    ASSERT_TRUE(WaitFor([&] { return s.st.Count(kStartRec) == 1; }));
    s.feed->SetPaused(1, true);
    s.feed->SetMoving(1, false);
    ASSERT_TRUE(WaitFor([&] { return s.st.Count(kDeviceLost) == 1; })) << s.Log().toStdString();
    // Losing the camera clears the warning bar and the detector's result.
    EXPECT_EQ(s.st.form->WarningRLed1->Position(), 0);
    EXPECT_EQ(s.st.form->Alg1->alg_result, 0.0);
    EXPECT_TRUE(WaitFor([&] { return s.st.Count(kStopRec) == 1; })) << "the alert ends by its countdown";
    EXPECT_TRUE(s.st.form->CameraLost(1));
    {
        // TimeoutCount counts retry-timer timeouts from its construction; the block ends its life
        // before the frames return.
        TimeoutCount retries(s.RetryTimer());
        ASSERT_TRUE(retries.WaitMore(3)); // the frames stay away: nothing more is logged about it
    }
    s.feed->SetPaused(1, false);
    ASSERT_TRUE(WaitFor([&] { return s.st.Count(kBack) == 1; })) << s.Log().toStdString();
    EXPECT_TRUE(WaitFor([&] { return s.st.form->WatchOn(1); })) << "the watch resumes";
    EXPECT_EQ(s.st.Count(kDeviceLost), 1) << s.Log().toStdString();
    EXPECT_EQ(s.Entries("was lost: no frame for"), 1) << s.Log().toStdString();
    // The expected order is the loss entry, then its reason, then the alert's end by countdown,
    // then the return.
    const int lost = s.IndexOf(kDeviceLost);
    EXPECT_LT(lost, s.IndexOf("was lost"));
    EXPECT_LT(s.IndexOf("was lost"), s.IndexOf(kStopRec));
    EXPECT_LT(s.IndexOf(kStopRec), s.IndexOf(kBack));
}

TEST(CameraWatch, AnUnpluggedCameraIsLostAndTakenBackAtOnceWhenItIsPluggedIn) {
    FedStation s(100);
    s.Start();
    ASSERT_TRUE(s.WatchComesOn());
    const QByteArray cameras = qgetenv("QUELM_VIRTUAL_CAMERAS");
    // Leaving only cam2 in the list and refreshing makes cam1 look removed.
    qputenv("QUELM_VIRTUAL_CAMERAS", "cam2=" + quelm::test::FedCameraDescription(2).toUtf8());
    RefreshDeviceLists();
    ASSERT_TRUE(WaitFor([&] { return s.st.Count(kDeviceLost) == 1; })) << s.Log().toStdString();
    EXPECT_EQ(s.Entries("was lost: the device was removed"), 1) << s.Log().toStdString();
    {
        TimeoutCount retries(s.RetryTimer());
        ASSERT_TRUE(retries.WaitMore(2)); // retries meanwhile find nothing
    }
    // After two empty retries the wait to the next attempt is expected to have grown to at least
    // 4000 ms.
    EXPECT_GE(s.st.form->RetryWaitMs(1), 4000) << "the waits grow";
    EXPECT_EQ(s.st.Count(kDeviceLost), 1);
    qputenv("QUELM_VIRTUAL_CAMERAS", cameras);
    RefreshDeviceLists();
    ASSERT_TRUE(WaitFor([&] { return s.st.Count(kBack) == 1; })) << s.Log().toStdString();
    EXPECT_TRUE(s.st.form->WatchOn(1));
}

TEST(CameraWatch, ACameraMissingAtStartUpIsNamedAndTakenWhenItAppears) {
    FedStation s(100);
    // cam1 is absent before Start, so start-up cannot open it and names both the cause and the
    // setting involved.
    qputenv("QUELM_VIRTUAL_CAMERAS", "cam2=" + quelm::test::FedCameraDescription(2).toUtf8());
    s.Start();
    ASSERT_TRUE(WaitFor([&] { return s.Entries("cannot start") == 1; })) << s.Log().toStdString();
    EXPECT_EQ(s.Entries("the device \"cam1\" is not found"), 1) << s.Log().toStdString();
    EXPECT_EQ(s.Entries("Setting [cam1] config="), 1) << s.Log().toStdString();
    qputenv("QUELM_VIRTUAL_CAMERAS", quelm::test::FedCameras());
    RefreshDeviceLists();
    ASSERT_TRUE(WaitFor([&] { return s.st.Count(kBack) == 1; })) << s.Log().toStdString();
    EXPECT_TRUE(WaitFor([&] { return s.st.form->WatchOn(1); }));
}

TEST(CameraWatch, SettingsThatCannotWorkAreNamedOnceAtStartUp) {
    FedStation s(150);
    // This config is expected to produce the start-up warning that camera 2 stays dark.
    s.st.Set("cam2", "config", "WantAudio=0,VCapSource=\"cam2");
    s.Start();
    ASSERT_TRUE(s.WatchComesOn());
    std::vector<QString> warnings;
    for (const auto& l : s.st.log)
        if (l.text.startsWith(QLatin1String("Setting ")))
            warnings.push_back(l.text + QStringLiteral(" /") + QString::number(l.kind));
    // Exactly two warnings are expected, with cam2's config before the threshold.
    ASSERT_EQ(warnings.size(), 2u) << s.Log().toStdString();
    EXPECT_TRUE(warnings[0].contains("[cam2] config=WantAudio=0,VCapSource=\"cam2"))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("camera 2 stays dark")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains("[MoveDAlg1] threshold1=150")) << warnings[1].toStdString();
    EXPECT_TRUE(warnings[1].contains("can never alert")) << warnings[1].toStdString();
    for (const QString& w : warnings)
        EXPECT_TRUE(w.endsWith(" /2")) << w.toStdString();
}

TEST(CameraWatch, FrozenAndCoveredPicturesRaiseTheHealthEntryOnceAndClearIt) {
    FedStation s(100);
    // Create comes before Start so that the thresholds and the notice callback are set before the
    // watch comes on.
    s.Create();
    CameraHealth& health = s.st.form->HealthOf(1);
    health.Thresholds.FrozenMs = 3000;
    health.Thresholds.CoveredMs = 3000;
    // Short 3000 ms and 500 ms limits keep each raise and each clear within the waits.
    health.Thresholds.ClearMs = 500;
    std::vector<QString> notices;
    s.st.form->OnHealthNotice = [&](int n, const QString& text) {
        EXPECT_EQ(n, 1);
        notices.push_back(text);
    };
    s.Start();
    ASSERT_TRUE(s.WatchComesOn());
    // The fed still scene repeats the same bytes: a frozen picture.
    ASSERT_TRUE(WaitFor([&] { return s.Entries("frozen") == 1; })) << s.Log().toStdString();
    // Drift makes the frames differ again, which clears the frozen state.
    s.feed->SetDrift(1, true);
    ASSERT_TRUE(WaitFor([&] { return s.Entries("normal again") == 1; })) << s.Log().toStdString();
    s.feed->SetDark(1, true);
    ASSERT_TRUE(WaitFor([&] { return s.Entries("dark or uniform") == 1; })) << s.Log().toStdString();
    s.feed->SetDark(1, false);
    ASSERT_TRUE(WaitFor([&] { return s.Entries("normal again") == 2; })) << s.Log().toStdString();
    // Ten more cycles on a healthy picture must add no repeated frozen or dark entry.
    DetectorCycles cycles(s.st.form->Alg1);
    ASSERT_TRUE(cycles.WaitMore(10)); // the drifting picture keeps being checked
    EXPECT_EQ(s.Entries("frozen"), 1);
    EXPECT_EQ(s.Entries("dark or uniform"), 1);
    // Notices come for the two raises only; the "normal again" clears produce no notice.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(notices[0].contains("frozen"));
    EXPECT_TRUE(notices[1].contains("dark or uniform"));
    for (const auto& l : s.st.log)
        if (l.text.contains("frozen") || l.text.contains("dark or uniform")) {
            EXPECT_EQ(l.kind, 2);
        }
}

// Thirty alert cycles must not grow the open descriptors or memory mappings beyond a small margin.
TEST(CameraWatch, AlertCyclesLeaveDescriptorsAndMappingsFlat) {
    FedStation s(100);
    s.Start();
    ASSERT_TRUE(s.WatchComesOn());
    TQuelmForm& f = *s.st.form;
    int fds = 0, maps = 0;
    for (int cycle = 1; cycle <= 30; ++cycle) {
        // The reactions of an alert's start and end, then the restore it arms, without the waits.
        f.Alerter1StartAlert(nullptr);
        ASSERT_TRUE(WaitFor([&] { return f.VideoCapture1->Capturing(); }));
        // Three kept frames show that the recording really ran before the alert is stopped.
        ASSERT_TRUE(WaitFor([&] { return f.VideoCapture1->NotDropped() >= 3; }));
        f.Alerter1StopAlert(nullptr);
        // The restore timer is stopped and its handler is called at once, which skips its wait.
        f.RestoreTimer1->stop();
        f.RestoreTimer1Timer();
        ASSERT_TRUE(WaitFor([&] { return f.VideoCapture1->FramesFlowing(); }));
        // Pending snapshot writes are awaited so that their files are not counted as open.
        f.WaitForSnapshots();
        if (cycle == 1) {
            // The baseline is taken after the first cycle, so one-time allocations from the first
            // alert do not count.
            fds = quelm::test::OpenDescriptors();
            maps = quelm::test::MappingCount();
        }
    }
    // The margins of 4 descriptors and 24 mappings absorb what the capture and GStreamer machinery
    // may still hold.
    EXPECT_LE(quelm::test::OpenDescriptors(), fds + 4);
    EXPECT_LE(quelm::test::MappingCount(), maps + 24);
    EXPECT_EQ(s.st.Count(kDeviceLost), 0) << s.Log().toStdString();
}

} // namespace
