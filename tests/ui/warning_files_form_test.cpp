/*
 * Tests the alerts browser window against real files: each test writes JPEG snapshots into a fresh
 * temporary folder, pairs some of them with copies of prebuilt AVI clips, points the thumbnail
 * view at the folder and drives the form's handlers, keys and clicks. Checks read back the player
 * mode, the play timer, the progress slider and the video panel's caption and picture. Clips come
 * from one shared store, so GStreamer encodes them only once per run. Playback waits go through
 * WaitFor or timer-driven helpers, so the tests depend on the event loop running the form's play
 * timer.
 */
#include "capture/capture_fixture.h"
#include "core/lang_strings.h"
#include "mainwin_station.h"
#include "platform/media_player.h"
#include "records/thumbnails.h"
#include "records_clips.h"
#include "support/framed_picture.h"
#include "support/temp_dir.h"
#include "ui/warning_files_form.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace quelm {
namespace {

using test::WaitFor;
using Mode = MediaPlayer::Mode;

// Clips made once for all tests and copied into each test's records folder.
class ClipStore {
public:
    static ClipStore& Get() {
        // A function-local static, built on the first Get, so the clips are encoded once and
        // shared by every test; each test still copies them, so deleting a record never touches
        // the store's files.
        static ClipStore store;
        return store;
    }
    // Written with 4 seconds at 10 frames per second, so 40 frames; the slider's maximum is later
    // expected near 4000 ms.
    QString four; // 4 s, still bars
    QString three;
    bool ok = false;

private:
    ClipStore() {
        four = dir.file("four.avi");
        three = dir.file("three.avi");
        // Members are built before this body runs, so dir already exists here; ok stays false if
        // either pipeline fails, and each test's SetUp asserts it instead of failing in some later
        // step.
        ok = test::WriteClip(four, 4, "smpte") && test::WriteClip(three, 3, "ball");
    }
    test::TempDir dir;
};

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the form is built, so any player it creates sees the value: a GStreamer
        // fakesink that drops the audio while sync=true keeps it timed to the clock.
        qputenv("QUELM_AUDIO_SINK", "fakesink sync=true");
        ASSERT_TRUE(ClipStore::Get().ok) << "the test clips could not be written";
        form = std::make_unique<TWarningFilesForm>();
    }
    void TearDown() override {
        // The form, and its player, is destroyed before the variable is removed and before the
        // fixture's folder goes.
        form.reset();
        qunsetenv("QUELM_AUDIO_SINK");
    }

    // A record: the snapshot and, with clip set, a copy of that clip under the same name.
    QString Record(const QString& stem, const QString& clip = {}) {
        // The snapshot is what the thumbnail view lists; the clip, if any, shares its stem with an
        // .avi suffix, which is how the tests give a record its clip.
        const QString snapshot = dir.file(stem + ".jpg");
        EXPECT_TRUE(test::WriteSnapshot(snapshot));
        if (!clip.isEmpty()) {
            EXPECT_TRUE(QFile::copy(clip, dir.file(stem + ".avi")));
        }
        return snapshot;
    }
    void Load() { form->JvThumbView1->SetDirectory(dir.path()); }
    // SetSelected only moves the selection; calling WarnFileClick afterwards makes the form react
    // as it does to a user's choice.
    void Select(int index) {
        form->JvThumbView1->SetSelected(index);
        form->WarnFileClick();
    }
    int Slider() const { return form->ProgressTrackBar->value(); }
    Mode PlayerMode() const { return form->MediaPlayer1->GetMode(); }
    // Waits until the slider has moved past ms (the timer follows the playback).
    bool SliderPasses(int ms) {
        // The result is returned so callers can assert on it; the slider only advances while the
        // play timer ticks.
        return WaitFor([&] { return Slider() > ms; });
    }
    // Runs the event loop until the play timer would have ticked n times, had it run.
    void TicksPass(int n) { test::RunTimersDueWithin(n * form->PlayTimer->interval()); }

    test::TempDir dir;
    std::unique_ptr<TWarningFilesForm> form;
};

TEST_F(Browser, LayoutAndFirstRecordSelectedOnLoad) {
    Record("Warning_cam2_2026.12.01_100000");
    // Only this record has a clip; the checks below show it is the one at index 0 after loading,
    // while the clipless one sits at index 1.
    Record("warning_cam1_2026.12.01_100000", ClipStore::Get().four);
    Load();
    EXPECT_EQ(form->windowTitle(), "Alerts List");
    EXPECT_EQ(form->size(), QSize(825, 597));
    EXPECT_EQ(form->minimumSize(), QSize(640, 400));
    EXPECT_EQ(form->JvThumbView1->geometry(), QRect(0, 0, 185, 597));
    EXPECT_EQ(form->VideoPanel->geometry(), QRect(185, 0, 640, 532));
    EXPECT_EQ(form->PlayBtn->geometry(), QRect(8, 8, 73, 25));
    EXPECT_EQ(form->DeleteBtn->geometry(), QRect(248, 8, 73, 25));
    EXPECT_EQ(form->ProgressTrackBar->geometry(), QRect(8, 34, 622, 31));
    EXPECT_EQ(form->PlayTimer->interval(), 70);
    EXPECT_FALSE(form->ProgressTrackBar->isEnabled());
    ASSERT_EQ(form->JvThumbView1->Count(), 2);
    EXPECT_EQ(form->JvThumbView1->Selected(), 0);
    EXPECT_TRUE(form->JvThumbView1->SelectedFile().endsWith("warning_cam1_2026.12.01_100000.jpg"));
    // Thumbnails of the rows in sight arrive without anyone asking for them by name.
    form->show();
    // Showing the form is what brings the thumbnail cache to hold both rows; 160 x 120 is the size
    // a cached thumbnail is expected to have.
    ASSERT_TRUE(WaitFor([&] { return form->JvThumbView1->Cache()->Count() == 2; }));
    EXPECT_EQ(form->JvThumbView1->Cache()->Find(form->JvThumbView1->FileAt(1))->size(), QSize(160, 120));

    // The keys move through the records as clicks do; Enter plays as a double-click does.
    TThumbView* view = form->JvThumbView1;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->Selected(), 1);
    // Moving to the clipless record puts the missing-file caption on the panel instead of loading
    // a clip.
    EXPECT_EQ(form->VideoPanel->Caption(), "File does not exists.");
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->Selected(), 0);
    EXPECT_EQ(form->Label1->text(), "00:00:04");
    EXPECT_EQ(PlayerMode(), Mode::Open);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(PlayerMode(), Mode::Playing);
    // A click on the other thumbnail selects it and stops the clip; a double-click on a record plays it.
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(view->Selected(), 1);
    // Selecting another record while one plays leaves the player with nothing open, unlike a
    // selection after a pause.
    EXPECT_EQ(PlayerMode(), Mode::NotReady);
    const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first);
    // The single click first selects the record; the double-click then plays it.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(view->Selected(), 0);
    EXPECT_EQ(PlayerMode(), Mode::Playing);
}

TEST_F(Browser, PlayPauseResumeStopAndPlayAgainFromTheStart) {
    Record("a", ClipStore::Get().four);
    Load();
    form->show();
    form->WarnFileClick();
    EXPECT_EQ(form->Label1->text(), "00:00:04");
    EXPECT_EQ(PlayerMode(), Mode::Open);
    EXPECT_FALSE(form->PlayTimer->isActive()); // only loaded
    form->PlayBtnClick();
    EXPECT_TRUE(form->ProgressTrackBar->isEnabled());
    // 40 frames at 10 per second give about 4000 ms; 150 ms of slack allows for how the container
    // reports its length.
    EXPECT_NEAR(form->ProgressTrackBar->maximum(), 4000, 150);
    ASSERT_TRUE(SliderPasses(500));

    // The picture in the panel is the clip's, not a black panel.
    const QImage decoded = test::DecodedFrame(ClipStore::Get().four);
    ASSERT_FALSE(decoded.isNull());
    const QImage shown = form->VideoPanel->grab().toImage();
    // Mean per-channel difference on a 0 to 255 scale: under 20 means close to the decoded first
    // frame, while over 60 against black shows the panel is not empty.
    EXPECT_LT(test::PictureDistance(shown, decoded), 20.0);
    QImage black(64, 48, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_GT(test::PictureDistance(shown, black), 60.0);

    form->PauseBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::Paused);
    EXPECT_FALSE(form->PlayTimer->isActive());
    const int paused = Slider();
    // Four ticks of 70 ms pass with the timer stopped, so a slider that still moved would mean it
    // follows something other than the timer.
    TicksPass(4);
    EXPECT_EQ(Slider(), paused);
    form->PauseBtnClick(); // the second press resumes
    EXPECT_EQ(PlayerMode(), Mode::Playing);
    EXPECT_TRUE(form->PlayTimer->isActive());
    ASSERT_TRUE(SliderPasses(paused + 200));

    form->StopBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::Stopped);
    EXPECT_FALSE(form->ProgressTrackBar->isEnabled());
    EXPECT_EQ(Slider(), 0);
    EXPECT_FALSE(form->PlayTimer->isActive());
    // Stop resets the slider to 0 but leaves the player's position; the next Play must still begin
    // again below 500 ms.
    EXPECT_GT(form->MediaPlayer1->Position(), 500); // stopped where it was, not rewound
    form->PlayBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::Playing);
    EXPECT_LT(form->MediaPlayer1->Position(), 500); // from the beginning again
}

TEST_F(Browser, PlaysAClipRecordedByTheCaptureComponent) {
    test::VirtualDevices devices("Test Camera=videotestsrc is-live=true pattern=smpte",
                                 QString("Test Microphone=%1").arg(test::LiveMicrophone));
    test::RecordedMessages boxes;
    const QString clip = dir.file("Warning_cam1_2026.12.01_101010.avi");
    {
        TVideoCapture vc;
        test::Configure(vc, true);
        vc.SetUseTempFile(true);
        vc.SetTempCaptureFileName(dir.file("temp1.avi"));
        vc.SetCaptureFileName(clip);
        ASSERT_TRUE(vc.Init());
        vc.ChooseDevices("Test Camera", "Test Microphone", true);
        vc.ChooseCompressors("JPEG image encoder", "", false);
        ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
        ASSERT_TRUE(vc.StartCapture(false));
        // The camera source is live, so the count grows with real time; the wait ends once enough
        // frames have gone into the clip.
        ASSERT_TRUE(test::WaitUntil([&] { return vc.NotDropped() >= 60; })); // two seconds of frames
        ASSERT_TRUE(vc.StopCapture());
    }
    ASSERT_TRUE(test::WriteSnapshot(dir.file("Warning_cam1_2026.12.01_101010.jpg")));
    Load();
    form->show();
    form->PlayBtnClick();
    ASSERT_FALSE(form->Label1->text().isEmpty()) << form->VideoPanel->Caption().toStdString();
    // At least 1500 ms, slightly under the two seconds captured, so a clip missing its last frames
    // still passes.
    EXPECT_GE(form->MediaPlayer1->Length(), 1500);
    ASSERT_TRUE(SliderPasses(500));
    const QImage decoded = test::DecodedFrame(clip);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LT(test::PictureDistance(form->VideoPanel->grab().toImage(), decoded), 20.0);
    // Played to its end: the timer finds it.
    ASSERT_TRUE(WaitFor([&] { return !form->PlayTimer->isActive(); }));
    // Once the timer stops itself at the clip's end, the slider stands at its maximum.
    EXPECT_EQ(Slider(), form->ProgressTrackBar->maximum());
}

TEST_F(Browser, SliderSeeksOnlyWhenTheUserMovesItAndTheEndIsFound) {
    Record("a", ClipStore::Get().four);
    Load();
    form->PlayBtnClick();
    ASSERT_TRUE(SliderPasses(100));
    form->PauseBtnClick();
    // The program's own moves do not seek.
    form->SetSliderPosition(3000);
    TicksPass(2);
    EXPECT_LT(form->MediaPlayer1->Position(), 2500);
    EXPECT_EQ(PlayerMode(), Mode::Paused);
    // A user's move seeks and plays.
    form->ProgressTrackBar->setValue(3100);
    EXPECT_EQ(PlayerMode(), Mode::Playing);
    EXPECT_TRUE(form->PlayTimer->isActive());
    ASSERT_TRUE(WaitFor([&] { return form->MediaPlayer1->Position() >= 3000; }));
    // Six ticks without progress at the end: the slider at its maximum, disabled, the timer off.
    ASSERT_TRUE(WaitFor([&] { return !form->PlayTimer->isActive(); }));
    EXPECT_EQ(Slider(), form->ProgressTrackBar->maximum());
    EXPECT_FALSE(form->ProgressTrackBar->isEnabled());
    EXPECT_GE(form->MediaPlayer1->Position(), 3500); // the clip was not rewound at its end
}

TEST_F(Browser, ASecondRecordWhileTheFirstPlaysIsOnlyLoaded) {
    Record("a", ClipStore::Get().four);
    Record("b", ClipStore::Get().three);
    Load();
    form->PlayBtnClick();
    ASSERT_TRUE(SliderPasses(200));
    // The new record is only opened: no timer, a disabled slider at 0 and a length label of three
    // seconds.
    Select(1);
    EXPECT_EQ(PlayerMode(), Mode::Open);
    EXPECT_TRUE(form->MediaPlayer1->FileName().endsWith("b.avi"));
    EXPECT_EQ(form->Label1->text(), "00:00:03");
    EXPECT_FALSE(form->PlayTimer->isActive());
    EXPECT_FALSE(form->ProgressTrackBar->isEnabled());
    EXPECT_EQ(Slider(), 0);
    TicksPass(4);
    // Four ticks later the position is still 0, so nothing started playing behind the Open mode.
    EXPECT_EQ(form->MediaPlayer1->Position(), 0);
    form->WarnFileDblClick();
    EXPECT_EQ(PlayerMode(), Mode::Playing);
    EXPECT_TRUE(form->MediaPlayer1->FileName().endsWith("b.avi"));
}

TEST_F(Browser, AShorterClipAfterAPausedLongerOneStartsAtItsBeginning) {
    Record("a", ClipStore::Get().four);
    Record("b", ClipStore::Get().three);
    Load();
    form->PlayBtnClick();
    // 3200 ms is beyond the second clip's length of about 3000 ms, so the kept slider place cannot
    // be a valid start in it.
    ASSERT_TRUE(SliderPasses(3200));
    form->PauseBtnClick();
    Select(1); // a paused clip is replaced without a stop; the slider keeps its place
    form->PlayBtnClick();
    // Play sets the slider's range from the new clip's length, which can cut the old place back to
    // the new maximum.
    EXPECT_EQ(form->ProgressTrackBar->maximum(), static_cast<int>(form->MediaPlayer1->Length()));
    {
        test::TimeoutCount ticks(form->PlayTimer);
        ASSERT_TRUE(ticks.WaitMore(2)); // the slider follows the playback meanwhile
    }
    // A seek to the clamped slider value would land near 3000 ms; staying below 1500 shows
    // playback began at the start instead.
    EXPECT_LT(form->MediaPlayer1->Position(), 1500); // not moved to where the shorter range cut the slider
}

TEST_F(Browser, DeletingThePausedRecordClosesThePlayerFirst) {
    const QString a = Record("a", ClipStore::Get().four);
    const QString b = Record("b", ClipStore::Get().three);
    Load();
    form->PlayBtnClick();
    ASSERT_TRUE(SliderPasses(200));
    form->PauseBtnClick();
    // The player is closed before the files are removed, so the paused clip's file is free to
    // delete.
    form->DeleteBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::NotReady);
    EXPECT_TRUE(form->MediaPlayer1->FileName().isEmpty());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(dir.file("a.avi")));
    ASSERT_EQ(form->JvThumbView1->Count(), 1);
    EXPECT_EQ(form->JvThumbView1->FileAt(0), b);
    EXPECT_TRUE(form->Label1->text().isEmpty());
    EXPECT_FALSE(form->PlayTimer->isActive());
    EXPECT_EQ(Slider(), 0);
    // Files already gone: the entry goes all the same, without complaint.
    QFile::remove(b);
    QFile::remove(dir.file("b.avi"));
    // The second record is now the only one, at index 0; its files are deleted first so the delete
    // finds nothing on disk.
    form->JvThumbView1->SetSelected(0);
    form->DeleteBtnClick();
    EXPECT_EQ(form->JvThumbView1->Count(), 0);
    // Nothing selected, nothing listed: the buttons do nothing.
    form->DeleteBtnClick();
    form->PlayBtnClick();
    form->PauseBtnClick();
    form->StopBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::NotReady);
}

TEST_F(Browser, MissingAndUnplayableClipsAreShownAndTheNextOnePlays) {
    Record("a");
    Record("b");
    QFile bad(dir.file("b.avi"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 4096 bytes of filler under a clip's name make a file that exists but cannot be decoded,
    // unlike the first record's absent clip.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    Record("c", ClipStore::Get().three);
    Load();
    form->WarnFileClick();
    EXPECT_EQ(form->VideoPanel->Caption(), "File does not exists.");
    // The English default of the language string is the literal above, so the panel's caption
    // comes from the language strings.
    EXPECT_EQ(form->VideoPanel->Caption(), Lang(LangKey::FileDoesNotExists));
    EXPECT_TRUE(form->Label1->text().isEmpty());
    form->PlayBtnClick();
    // Neither Play nor a double-click starts anything for a record whose clip is missing.
    form->WarnFileDblClick();
    EXPECT_EQ(PlayerMode(), Mode::NotReady);
    EXPECT_FALSE(form->PlayTimer->isActive());
    EXPECT_FALSE(form->ProgressTrackBar->isEnabled());

    Select(1);
    // An undecodable clip gets its own caption naming the file, distinct from the missing-file
    // one.
    EXPECT_TRUE(form->VideoPanel->Caption().startsWith("Cannot play"))
        << form->VideoPanel->Caption().toStdString();
    EXPECT_TRUE(form->VideoPanel->Caption().contains("b.avi"));
    EXPECT_TRUE(form->Label1->text().isEmpty());
    form->PlayBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::NotReady);

    Select(2);
    // A playable record clears the error caption left by the previous one.
    EXPECT_TRUE(form->VideoPanel->Caption().isEmpty());
    form->PlayBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::Playing);
    EXPECT_TRUE(SliderPasses(200));
}

TEST_F(Browser, ARecordWithoutItsClipAfterAPausedOneLeavesNothingToResume) {
    Record("a", ClipStore::Get().four);
    Record("b");
    Load();
    form->PlayBtnClick();
    ASSERT_TRUE(SliderPasses(200));
    form->PauseBtnClick();
    Select(1);
    EXPECT_EQ(form->VideoPanel->Caption(), Lang(LangKey::FileDoesNotExists));
    EXPECT_EQ(PlayerMode(), Mode::NotReady);
    EXPECT_FALSE(form->ProgressTrackBar->isEnabled());
    form->PauseBtnClick(); // would resume the other record's clip under this record's caption
    form->PlayBtnClick();
    // After a record without a clip, neither the pause button nor Play may bring back the clip of
    // the record selected before.
    EXPECT_EQ(PlayerMode(), Mode::NotReady);
    EXPECT_FALSE(form->PlayTimer->isActive());
}

TEST_F(Browser, HidingPausesAPlayingClip) {
    Record("a", ClipStore::Get().four);
    Load();
    form->show();
    form->PlayBtnClick();
    ASSERT_TRUE(SliderPasses(100));
    // Hiding the window alone must pause the clip and stop the timer; showing it again does not
    // resume, only the pause button does.
    form->hide();
    EXPECT_EQ(PlayerMode(), Mode::Paused);
    EXPECT_FALSE(form->PlayTimer->isActive());
    form->show();
    form->PauseBtnClick();
    EXPECT_EQ(PlayerMode(), Mode::Playing);
}

TEST_F(Browser, AlertsListRescansAndToggles) {
    test::Station station(nullptr);
    station.Create();
    station.form->Settings().savefolder = dir.path() + "/";
    // The station is given the fixture's form by pointer; the fixture keeps ownership, so the
    // pointer is cleared before the test ends.
    station.form->SetWarningFilesForm(form.get());
    Record("a");
    station.form->ALButtonClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->JvThumbView1->Count(), 1);
    // Records written and removed while it is open are found at the next choice, without an error.
    Record("b", ClipStore::Get().three);
    Record("c");
    // Between two presses one record appears with a clip, one without, and the first one's
    // snapshot disappears; the rescan lists two and selects the first.
    QFile::remove(dir.file("a.jpg"));
    station.form->ALButtonClick();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(form->JvThumbView1->Count(), 2);
    EXPECT_EQ(form->JvThumbView1->Selected(), 0);
    EXPECT_TRUE(form->JvThumbView1->FileAt(0).endsWith("b.jpg"));
    // Every press toggles the window, so the third one shows it again, still in English.
    station.form->ALButtonClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PlayBtn->text(), "Play");

    // The language chosen reaches the browser each time the menu item toggles it.
    ASSERT_TRUE(QDir(station.dir.path()).mkpath("Lang"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUELM_SOURCE_DIR "/Lang/Deutsch.lng"), station.File("Lang/Deutsch.lng")));
    // The language file is copied into the station's own Lang folder and chosen by name; the next
    // press that shows the browser applies it.
    station.form->Settings().LangFile = "Deutsch";
    station.form->ALButtonClick();
    EXPECT_EQ(form->windowTitle(), "Alarmliste");
    EXPECT_EQ(form->PlayBtn->text(), "Abspielen");
    EXPECT_EQ(form->LengthLabel->text(), "Länge:");
    // The German caption is longer than the English one, so the duration label must begin at or
    // after the caption's right edge rather than overlap it.
    EXPECT_GE(form->Label1->x(), form->LengthLabel->geometry().right());
    // Clearing the pointer keeps the station from holding the form after TearDown destroys it.
    station.form->SetWarningFilesForm(nullptr);
}

TEST_F(Browser, Screenshot) {
    for (int i = 0; i < 6; ++i) {
        const QString stem =
            QStringLiteral("Warning_cam%1_2026.12.0%2_14%3105").arg(i % 2 + 1).arg(i + 1).arg(i);
        const QString snapshot = dir.file(stem + ".jpg");
        // A frame of the clip as the snapshot, as an alert leaves them.
        QImage frame = test::DecodedFrame(i % 2 ? ClipStore::Get().three : ClipStore::Get().four);
        ASSERT_FALSE(frame.isNull());
        frame = frame.scaled(640, 480);
        {
            QPainter p(&frame);
            // A coloured square at a different place per record keeps the six thumbnails distinct
            // from one another.
            p.fillRect(QRect(20 + i * 60, 300, 120, 120), QColor::fromHsv(i * 50, 200, 230));
        }
        ASSERT_TRUE(frame.save(snapshot, "JPG"));
        if (i != 4) { // one record without its clip
            ASSERT_TRUE(
                QFile::copy(i % 2 ? ClipStore::Get().three : ClipStore::Get().four, dir.file(stem + ".avi")));
        }
    }
    Load();
    form->show();
    form->PlayBtnClick();
    // Waiting past 1500 ms puts the slider partway along the first clip in the screenshot.
    ASSERT_TRUE(SliderPasses(1500));
    ASSERT_TRUE(WaitFor([&] { return form->JvThumbView1->Cache()->Count() == 6; }));
    test::RunTimersDueWithin(0); // what the last thumbnail posted has run
    const QImage shot = form->grab().toImage();
    // The grab must have the window's designed size, 825 x 597, so the picture matches the layout
    // checked in the first test.
    ASSERT_EQ(shot.size(), QSize(825, 597));
    EXPECT_TRUE(shot.save(test::ScreenshotPath("records-browser.png"), "PNG"));
}

} // namespace
} // namespace quelm
