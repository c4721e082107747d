// The main window's detector options command end to end: a fresh frame for the editor, the editor over
// it, and on Apply the settings file, the LED bar's colour break and the detector's next measurements.
#include "mainwin_station.h"

#include "detector/alg_thread.h"
#include "ui/alg_options_form.h"
#include "ui/rled.h"
#include "ui/spin_edit.h"
#include "ui/stretched_image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace quelm;
using quelm::test::DetectorCycles;
using quelm::test::Station;
using quelm::test::WaitFor;

// Runs user(form) once the editor is open and modal; the user closes it. Gives up (Cancel) after a long
// bound, so a missing editor fails the test instead of hanging it.
class EditorUser {
public:
    explicit EditorUser(std::function<void(TAlgOptionsForm&)> user)
        : user_(std::move(user)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        started_.start();
        timer_.start();
    }
    bool opened() const { return opened_; }
    qint64 openedAfterMs() const { return openedAfterMs_; }

private:
    void Poll() {
        auto* form = qobject_cast<TAlgOptionsForm*>(QApplication::activeModalWidget());
        if (!form) {
            if (started_.elapsed() > 60000)
                timer_.stop();
            return;
        }
        timer_.stop();
        opened_ = true;
        openedAfterMs_ = started_.elapsed();
        user_(*form);
        if (form->isVisible()) // the user left it open: a failed step
            form->reject();
    }

    std::function<void(TAlgOptionsForm&)> user_;
    QTimer timer_;
    QElapsedTimer started_;
    bool opened_ = false;
    qint64 openedAfterMs_ = -1;
};

void Press(TAlgOptionsForm& f, int x, int y) {
    QTest::mouseClick(f.ControlZoneImage, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

TEST(MainWindowDetectorOptions, ApplyMovesTheBreakSavesTheSectionAndTheNextCyclesUseTheNewZone) {
    Station st("cam1=videotestsrc is-live=true pattern=snow");
    REQUIRE_CAMERAS();
    st.Set("quelm", "manual", "0"); // the watch comes on by itself
    st.SetCameraConfig(1, "cam1");
    st.Set("MoveDAlg1", "threshold1", "90");
    st.Set("MoveDAlg1", "qZones", "2");
    st.Set("MoveDAlg1", "FullFrame", "0");
    st.Set("MoveDAlg1", "ControlZone", "1,0,0,0,"); // the top-left zone: snow changes all of it
    st.Start();
    TQuelmForm& f = *st.form;
    ASSERT_TRUE(WaitFor([&] { return f.WatchOn(1) && f.Alg1->alg_result > 10; }));
    EXPECT_EQ(f.WarningRLed1->BreakPos(), 10);
    DetectorCycles cycles(f.Alg1);

    std::set<double> levelsWhileOpen;
    bool pictureFromCamera = false;
    EditorUser user([&](TAlgOptionsForm& form) {
        pictureFromCamera = !form.NoPictureLabel->isVisible() && !form.ImageCopy.isNull() &&
                            form.ImageCopy.size() == f.Alg1->Image[f.Alg1->tempNo].size();
        // The detector goes on measuring with its old zone while the editor is open.
        const int target = cycles.Count() + 10;
        WaitFor([&] {
            levelsWhileOpen.insert(f.Alg1->alg_result);
            return cycles.Count() >= target;
        });
        form.spedTH->setValue(40);
        QTest::mouseClick(form.ClearCZBtn, Qt::LeftButton);
        Press(form, 300, 10); // the top-right zone of a 2 x 2 grid: [2, 1]
        Press(form, 300, 10); // and off again
        QTest::mouseClick(form.ApplyBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(f.EditDetectorOptions(1));
    EXPECT_TRUE(user.opened());
    EXPECT_TRUE(pictureFromCamera);
    EXPECT_GE(levelsWhileOpen.size(), 2u); // new measurements kept coming
    EXPECT_GT(*levelsWhileOpen.begin(), 10.0);

    EXPECT_EQ(f.Alg1->threshold1, 40);
    EXPECT_EQ(f.WarningRLed1->BreakPos(), 60);
    EXPECT_EQ(st.Get("MoveDAlg1", "threshold1"), "40");
    EXPECT_EQ(st.Get("MoveDAlg1", "qZones"), "2");
    EXPECT_EQ(st.Get("MoveDAlg1", "FullFrame"), "0");
    EXPECT_EQ(st.Get("MoveDAlg1", "ControlZone"), "0,0,0,0,");
    EXPECT_EQ(st.Get("MoveDAlg2", "threshold1"), ""); // the other camera's section is not written

    // With no zone left the next measurements give 0, and keep giving it.
    ASSERT_TRUE(WaitFor([&] { return f.Alg1->alg_result == 0; }));
    ASSERT_TRUE(cycles.WaitMore(5));
    EXPECT_EQ(f.Alg1->alg_result, 0);
    EXPECT_EQ(f.WarningRLed1->Position(), 0);
    EXPECT_TRUE(f.WatchOn(1));
}

TEST(MainWindowDetectorOptions, CancelLeavesDetectorBarAndFileAsTheyWere) {
    Station st(nullptr);
    st.Set("MoveDAlg2", "threshold1", "50");
    st.Set("MoveDAlg2", "qZones", "3");
    st.Set("MoveDAlg2", "FullFrame", "0");
    st.Set("MoveDAlg2", "ControlZone", "1,0,0,0,1,0,0,0,1,");
    st.Create(); // no camera is running: no frame can come, so the editor opens at once
    TQuelmForm& f = *st.form;
    const ControlZoneGrid zone = f.Alg2->ControlZone;
    QFile ini(st.File("quelm_parrin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray fileBefore = ini.readAll();
    ini.close();

    bool note = false;
    QImage picture;
    EditorUser user([&](TAlgOptionsForm& form) {
        note = form.NoPictureLabel->isVisible();
        picture = form.Picture();
        EXPECT_EQ(form.spedTH->value(), 50);
        EXPECT_EQ(form.spedQZones->value(), 3);
        EXPECT_EQ(form.ControlZoneTable[1][1], 1);
        EXPECT_FALSE(f.EditDetectorOptions(1)); // one editor at a time
        Press(form, 10, 10);
        form.spedTH->setValue(77);
        form.spedQZones->setValue(9);
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(f.EditDetectorOptions(2));
    EXPECT_TRUE(user.opened());
    EXPECT_LT(user.openedAfterMs(), TQuelmForm::EditorFrameWaitMs);
    EXPECT_TRUE(note);
    EXPECT_EQ(picture.size(), QSize(320, 240));                  // the camera's size is not known
    EXPECT_EQ(QColor(picture.pixel(150, 5)), QColor(Qt::black)); // zone [2, 1]
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(Qt::white));   // zone [1, 1] is marked: inverted

    EXPECT_EQ(f.Alg2->threshold1, 50);
    EXPECT_EQ(f.Alg2->qzones, 3);
    EXPECT_FALSE(f.Alg2->FullFrame);
    EXPECT_EQ(f.Alg2->ControlZone, zone);
    EXPECT_EQ(f.WarningRLed2->BreakPos(), 50);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), fileBefore);
}

TEST(MainWindowDetectorOptions, WhenNoFrameArrivesTheEditorOpensAfterTheBoundOnTheCamerasSize) {
    Station st("cam1=videotestsrc is-live=true pattern=ball");
    REQUIRE_CAMERAS();
    st.SetCameraConfig(1, "cam1"); // manual mode: the camera previews, the watch stays off
    st.Start();
    TQuelmForm& f = *st.form;
    ASSERT_TRUE(WaitFor([&] { return f.VideoCapture1->Previewing(); }));
    // The camera promises a frame, but none reaches the detector.
    f.VideoCapture1->OnBitmapGrabbed = nullptr;
    const TVCapMode mode = f.VideoCapture1->VCapMode();
    const QSize expected =
        mode.Width > 0 && mode.Height > 0 ? QSize(mode.Width, mode.Height) : QSize(320, 240);

    bool note = false;
    QSize size;
    EditorUser user([&](TAlgOptionsForm& form) {
        note = form.NoPictureLabel->isVisible();
        size = form.Picture().size();
        form.spedTH->setValue(40); // threshold and grid can still be set
        QTest::mouseClick(form.ApplyBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(f.EditDetectorOptions(1));
    ASSERT_TRUE(user.opened());
    EXPECT_GE(user.openedAfterMs(), TQuelmForm::EditorFrameWaitMs - 100);
    EXPECT_LT(user.openedAfterMs(), TQuelmForm::EditorFrameWaitMs + 15000); // a loaded machine is slow
    EXPECT_TRUE(note);
    EXPECT_EQ(size, expected);
    EXPECT_EQ(f.WarningRLed1->BreakPos(), 60);
    EXPECT_EQ(st.Get("MoveDAlg1", "threshold1"), "40");
}

} // namespace
