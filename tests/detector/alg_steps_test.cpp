/*
 * These tests call the detector's steps directly on the test thread, without its loop. They cover
 * the values it is built with and the two-slot frame exchange between GetFrame and SetFrame. They
 * check how a Resume and Suspend pair discards stale frames, and how ShowResult turns alg_result
 * into a bar position and an alert. The ShowResult fixture wires recording fakes, so each case
 * reads the last position and report.
 */
#include "detector/alg_thread.h"
#include "fake_ports.h"
#include "frames.h"

#include <gtest/gtest.h>

namespace {

using namespace quelm;
using namespace quelm::test;

TEST(AlgThread, ConstructionValues) {
    AlgThread alg;
    EXPECT_EQ(alg.tempNo, 0);
    EXPECT_EQ(alg.qzones, 15);
    EXPECT_EQ(alg.threshold1, 32);
    EXPECT_FALSE(alg.FullFrame);
    EXPECT_EQ(alg.alg_result, 0.0);
    EXPECT_TRUE(alg.Image[0].isNull());
    EXPECT_TRUE(alg.Image[1].isNull());
    // FrameZone takes 1-based column and row while ControlZone is indexed from 0, so both grids
    // are checked over the full MaxZones range.
    for (int i = 1; i <= MaxZones; ++i)
        for (int j = 1; j <= MaxZones; ++j) {
            EXPECT_EQ(alg.ControlZone[i - 1][j - 1], 0);
            EXPECT_EQ(alg.FrameZone(i, j), 0);
        }
    // Built without an argument, the detector starts suspended and its thread is not started.
    EXPECT_TRUE(alg.Suspended());
    EXPECT_FALSE(alg.isRunning());
}

TEST(AlgThread, GetFrameTogglesTheSlotAndAsksForAFrame) {
    AlgThread alg;
    FakeFrameSource source;
    alg.GetFrame(); // not wired: only toggles
    EXPECT_EQ(alg.tempNo, 1);
    alg.alg_VideoCapture = &source;
    alg.GetFrame();
    EXPECT_EQ(alg.tempNo, 0);
    alg.GetFrame();
    EXPECT_EQ(alg.tempNo, 1);
    // Only the two calls made after alg_VideoCapture was set reach the source; the first call only
    // toggled tempNo.
    EXPECT_EQ(source.requests, 2);
}

TEST(AlgThread, DeliveredFrameLandsInTheSelectedSlotAsACopy) {
    AlgThread alg;
    alg.GetFrame(); // slot 1
    QImage frame = BlankFrame(16, 16);
    alg.SetFrame(frame);
    // Writing 9 into the delivered image after SetFrame must leave slot 1 at zero, which shows the
    // slot does not share the capture's buffer.
    SetBytes(frame, 0, 48, 0, 16, 9); // the capture's buffer changes after delivery
    EXPECT_TRUE(alg.Image[0].isNull());
    ASSERT_EQ(alg.Image[1].size(), QSize(16, 16));
    EXPECT_EQ(alg.Image[1].constScanLine(0)[0], 0);
}

TEST(AlgThread, AWatchThatComesOnComparesOnlyFramesAskedForAfterIt) {
    AlgThread alg;
    FakeFrameSource source;
    alg.alg_VideoCapture = &source;
    QImage before = BlankFrame(64, 64);
    SetBytes(before, 0, 192, 0, 64, 200);
    alg.GetFrame();
    alg.SetFrame(before);
    alg.GetFrame();
    alg.SetFrame(before);
    // Turning the watch on and off again is expected to empty both slots filled before it.
    alg.Resume();
    alg.Suspend(); // the loop does not run its steps here; only the slot handling is looked at
    EXPECT_TRUE(alg.Image[0].isNull() && alg.Image[1].isNull()) << "the frames from before are gone";
    EXPECT_EQ(alg.alg_result, 0.0);
    alg.Resume();
    alg.SetFrame(before); // delivered late, for a request made while the watch was off
    EXPECT_TRUE(alg.Image[0].isNull() && alg.Image[1].isNull());
    const QImage now = BlankFrame(64, 64);
    alg.GetFrame();
    alg.SetFrame(now);
    alg.CompareFrames();
    EXPECT_EQ(alg.alg_result, 0.0) << "one fresh frame is not a comparison";
    alg.GetFrame();
    alg.SetFrame(now);
    alg.CompareFrames();
    EXPECT_EQ(alg.alg_result, 0.0) << "two fresh frames of a still scene";
    alg.Stop();
}

// A detector wired to a recording bar and alerter.
class ShowResult : public testing::Test {
protected:
    void SetUp() override {
        alg.alg_RLed = &bar;
        alg.alg_alerter = &alerter;
    }
    AlgThread alg;
    FakePositionSink bar;
    FakeAlertSink alerter;
};

TEST_F(ShowResult, RoundsForTheBarAndAlertsStrictlyAboveTheThreshold) {
    const struct {
        double level;
        int position;
        bool alert;
    } cases[] = {
        {0.0, 0, false},  {31.9, 32, false},   {32.0, 32, false}, {32.5, 32, true},
        {33.5, 34, true}, {101.59, 102, true}, {2.5, 2, false},
    };
    // The bar gets alg_result rounded with ties to even (32.5 gives 32, 33.5 gives 34, 2.5 gives
    // 2). The alert needs a level above threshold1, so 32.0 raises none while 32.5 raises one
    // although the bar shows 32.
    alg.threshold1 = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        alg.alg_result = c.level;
        alg.ShowResult();
        ASSERT_FALSE(bar.positions.empty());
        EXPECT_EQ(bar.positions.back(), c.position);
        ASSERT_FALSE(alerter.reports.empty());
        EXPECT_EQ(alerter.reports.back(), c.alert);
    }
}

TEST_F(ShowResult, MeasuredFullChangeRaisesTheAlert) {
    // A whole zone changed by 255 at q 15 in control-zone mode: level about 101.59, bar asked for 102.
    alg.qzones = 15;
    alg.FullFrame = false;
    alg.ControlZone[0][0] = 1;
    alg.Image[0] = BlankFrame(320, 240);
    QImage b = BlankFrame(320, 240);
    // At q 15 on 320 x 240, zone [1,1] is 64 bytes by 16 rows, so this changes the whole marked
    // zone by 255.
    SetBytes(b, 0, 64, 0, 16, 255);
    alg.Image[1] = b;
    alg.CompareFrames();
    alg.ShowResult();
    EXPECT_EQ(bar.positions, std::vector<int>{102});
    EXPECT_EQ(alerter.reports, std::vector<bool>{true});

    // Identical slots give level 0, which moves the bar to 0 and reports no alert.
    alg.Image[1] = alg.Image[0];
    alg.CompareFrames();
    alg.ShowResult();
    EXPECT_EQ(bar.positions.back(), 0);
    EXPECT_FALSE(alerter.reports.back());
}

} // namespace
