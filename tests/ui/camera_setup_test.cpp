// Camera set-up from the main window: the camera options dialog on the running cameras (modes, device
// dialogs, refills on device changes, Apply on the camera it was opened for) and "Camera settings" end
// to end with virtual cameras.
#include "mainwin_station.h"
#include "support/framed_picture.h"

#include "capture/capture_devices.h"
#include "capture/video_capture.h"
#include "capture/virtual_devices.h"
#include "core/lang_strings.h"
#include "support/temp_dir.h"
#include "ui/camera_options_form.h"
#include "ui/graph_config_form.h"
#include "ui/stretched_image.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using quelm::test::Station;
using quelm::test::WaitFor;

// Camera 2 offers two modes of equal size and depth (two 16-bit formats).
constexpr char kTwinModeCameras[] =
    "cam1=videotestsrc is-live=true pattern=ball;"
    "cam2=videotestsrc is-live=true pattern=snow ! video/x-raw,format={UYVY,YVYU},width=352,height=288,"
    "framerate=30/1";

// Runs user(dialog) once a dialog of type D is modal; gives up with a reject after a long bound, so a
// missing dialog fails the test instead of hanging it.
template <typename D>
void WhenModal(std::function<void(D&)> user) {
    // The timer has no parent and is scheduled before the modal call, because COButtonClick or
    // ConfigureCamera blocks in the dialog's event loop, and that loop is what delivers the ticks.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, user, tries = 0]() mutable {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // At 10 ms a tick, 3000 tries come to about 30 seconds. Past that the timer stops without
        // calling user, so the test's own expectations on what user should have done fail.
        if (dialog || ++tries > 3000) {
            poll->stop();
            // deleteLater rather than delete, because this code runs inside the timer's own
            // timeout slot.
            poll->deleteLater();
            if (dialog)
                user(*dialog);
        }
    });
    poll->start();
}

// Collects the box's item texts in index order, for comparing whole lists at once.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Formats every mode of the capture in index order, in the same text the options dialog lists.
QStringList ModeNames(TVideoCapture& vc) {
    QStringList names;
    for (int i = 0; i < vc.VCapModeCount(); ++i)
        names << VCapModeToString(vc.GetVCapModeByIndex(i));
    return names;
}

// Counts the component's rebuilds (each ends in a device change) and passes them on to the window.
void CountRebuilds(TVideoCapture& vc, int& count) {
    // The previous handler is captured by value and called after counting, so the window still
    // reacts to the device change. count is held by reference and must outlive the capture
    // component's use of the handler.
    vc.OnChangeDevice = [&count, previous = vc.OnChangeDevice](TVideoCapture* sender) {
        ++count;
        previous(sender);
    };
}

// Starts both cameras from their saved configurations and waits until both preview.
void StartBoth(Station& st) {
    st.SetCameraConfig(1, "cam1");
    st.SetCameraConfig(2, "cam2");
    st.Start();
    TQuelmForm& f = *st.form;
    // The start-up restores have run and both cameras preview.
    ASSERT_TRUE(WaitFor(
        [&] {
            // Tag above zero with the timer stopped is read as "the restore ran". The wait allows
            // 10 s for both previews to come up.
            return f.RestoreTimer1->Tag > 0 && !f.RestoreTimer1->isActive() && f.RestoreTimer2->Tag > 0 &&
                   !f.RestoreTimer2->isActive() && f.VideoCapture1->Previewing() &&
                   f.VideoCapture2->Previewing();
        },
        10000));
}

// Opens camera 1's options right after start, with no camera configuration set, so no graph has
// been built and both the dialogs list and the modes list are empty. The form already exists as a
// child of the main window.
TEST(CameraOptions, ListsAreEmptyUntilTheGraphWasBuilt) {
    Station st(kTwinModeCameras);
    REQUIRE_CAMERAS();
    st.Start();
    TQuelmForm& f = *st.form;
    ASSERT_NE(f.CameraOptionsForm, nullptr);
    EXPECT_EQ(f.CameraOptionsForm->parent(), &f);
    bool seen = false;
    WhenModal<TCameraOptionsForm>([&](TCameraOptionsForm& d) {
        seen = true;
        EXPECT_EQ(d.windowTitle(), "Camera Options");
        // The same fixed size is checked again on the screenshot.
        EXPECT_EQ(d.size(), QSize(278, 217));
        EXPECT_EQ(d.CameraNumber(), "1");
        EXPECT_EQ(d.lbDialogs->count(), 0);
        EXPECT_EQ(d.cbVModes->count(), 0);
        d.CancelBtn->click();
    });
    // Returns only after the dialog is closed, so seen is already set here if the dialog showed.
    f.COButtonClick(1);
    EXPECT_TRUE(seen);
}

// Camera 2's current mode is index 0, yet the dialog selects index 1: when several modes match the
// current one by size and depth, the last match wins.
TEST(CameraOptions, TheLaterOfTwoEqualModesIsSelectedAndTheDialogsCarryTheirValues) {
    Station st(kTwinModeCameras);
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    TVideoCapture& vc2 = *f.VideoCapture2;
    ASSERT_EQ(ModeNames(vc2), QStringList({"352x288x16b (UYVY)", "352x288x16b (YVYU)"}))
        << ModeNames(vc2).join(", ").toStdString();
    EXPECT_EQ(vc2.VCapModeIdx(), 0);
    WhenModal<TCameraOptionsForm>([&](TCameraOptionsForm& d) {
        EXPECT_EQ(d.CameraNumber(), "2");
        EXPECT_EQ(Items(d.cbVModes), ModeNames(vc2));
        EXPECT_EQ(d.cbVModes->currentIndex(), 1) << "both modes equal the current one by size and depth";
        ASSERT_GT(d.lbDialogs->count(), 0);
        for (int i = 0; i < d.lbDialogs->count(); ++i) {
            // Each list item keeps its TCaptureDialog value as an int under Qt::UserRole. Its text
            // must be the CaptureDialogNames entry at that value.
            const auto value = static_cast<TCaptureDialog>(d.lbDialogs->item(i)->data(Qt::UserRole).toInt());
            EXPECT_TRUE(vc2.Dialogs().Contains(value));
            EXPECT_EQ(d.lbDialogs->item(i)->text(), CaptureDialogNames[static_cast<int>(value)]);
        }
        d.CancelBtn->click();
    });
    f.COButtonClick(2);
    // The capture still sits at mode 0 after Cancel, even though the dialog showed index 1
    // selected.
    EXPECT_EQ(vc2.VCapModeIdx(), 0) << "Cancel applies nothing";
    EXPECT_TRUE(vc2.Previewing());
}

TEST(CameraOptions, AnotherCamerasRestoreRefillsTheListsWhileApplyActsOnTheOpenedCamera) {
    Station st(kTwinModeCameras);
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    TVideoCapture& vc1 = *f.VideoCapture1;
    TVideoCapture& vc2 = *f.VideoCapture2;
    // Moves camera 1 off its default mode and restarts its preview, so the dialog opens with a
    // selection (3) distinct from camera 2's (1).
    ASSERT_TRUE(vc1.SetVCapMode(3));
    ASSERT_TRUE(vc1.StartPreview());
    const QStringList cam1Modes = ModeNames(vc1);
    int vc2ModeChanges = 0;
    // Any mode change on camera 2 would show that Apply went to the wrong camera.
    vc2.OnChangeVCapMode = [&](TVideoCapture*) { ++vc2ModeChanges; };

    WhenModal<TCameraOptionsForm>([&](TCameraOptionsForm& d) {
        EXPECT_EQ(Items(d.cbVModes), cam1Modes);
        EXPECT_EQ(d.cbVModes->currentIndex(), 3);
        // Camera 2 is rebuilt meanwhile (an alert ended): its modes fill the lists.
        vc2.RestoreGraph(f.config2);
        EXPECT_EQ(Items(d.cbVModes), ModeNames(vc2));
        EXPECT_EQ(d.cbVModes->currentIndex(), 1);
        // Apply carries the selected position, 1, and not camera 2's mode itself, over to camera
        // 1.
        d.ApplyBtn->click();
    });
    f.COButtonClick(1);
    // The form stays tied to camera 1 through the refill.
    EXPECT_EQ(f.CameraOptionsForm->CameraNumber(), "1");
    EXPECT_EQ(vc1.VCapModeIdx(), 1) << "camera 1 took the selected position";
    EXPECT_TRUE(WaitFor([&] { return vc1.Previewing(); }));
    EXPECT_EQ(vc2ModeChanges, 0);
    EXPECT_TRUE(vc2.Previewing());
}

TEST(CameraOptions, ApplyRestartsThePreviewInTheChosenMode) {
    Station st(kTwinModeCameras);
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    WhenModal<TCameraOptionsForm>([&](TCameraOptionsForm& d) {
        // Position 3 in camera 1's list is the 320x240 YUY2 mode checked below.
        d.cbVModes->setCurrentIndex(3);
        d.ApplyBtn->click();
    });
    f.COButtonClick(1);
    EXPECT_EQ(VCapModeToString(f.VideoCapture1->VCapMode()), "320x240x16b (YUY2)");
    EXPECT_TRUE(f.VideoCapture1->Previewing());
}

TEST(CameraOptions, Screenshot) {
    // Uses the station's default cameras, not the twin-mode set.
    Station st;
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    QImage shot;
    WhenModal<TCameraOptionsForm>([&](TCameraOptionsForm& d) {
        // Highlights the first device dialog when there is one, so the picture shows a selected
        // row.
        if (d.lbDialogs->count() > 0)
            d.lbDialogs->setCurrentRow(0);
        shot = d.grab().toImage();
        d.CancelBtn->click();
    });
    f.COButtonClick(1);
    // The grab is as large as the dialog's fixed size.
    ASSERT_EQ(shot.size(), QSize(278, 217));
    EXPECT_TRUE(shot.save(test::ScreenshotPath("camera-options.png"), "PNG"));
}

// ---------------------------------------------------------------------------------------------------
// "Camera settings"

TEST(CameraSettings, ChoosingAnotherCameraShowsItsPictureAndTheCloseSavesIt) {
    Station st;
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    int rebuilds = 0;
    // Counts only camera 1's rebuilds. One Apply with a new source must cause exactly one.
    CountRebuilds(*f.VideoCapture1, rebuilds);
    WhenModal<TFGraphConfig>([](TFGraphConfig& d) {
        EXPECT_EQ(d.cbVSources->currentText(), "cam1");
        // Picks the other source by its listed text rather than by position.
        d.cbVSources->setCurrentIndex(d.cbVSources->findText("cam2"));
        d.ApplyBtn->click();
    });
    // True means the dialog was closed with Apply.
    EXPECT_TRUE(f.ConfigureCamera(1));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(f.VideoCapture1->VCapFriendlyName(), "cam2");
    EXPECT_TRUE(WaitFor([&] { return f.VideoCapture1->Previewing(); }));
    // The temporary capture file is placed in the station folder as temp1.avi.
    EXPECT_EQ(f.config1->TempCaptureFileName, st.File("temp1.avi"));

    // The watch shows camera 2's picture (snow: hardly two neighbours alike) in camera 1's place.
    quelm::test::Click(f.AlgButton1);
    // Turns the watch on for camera 1, so its image widget receives frames.
    ASSERT_TRUE(f.WatchOn(1));
    ASSERT_TRUE(WaitFor([&] { return !f.CamImage1->Picture().isNull(); }));
    const QImage picture = f.CamImage1->Picture().convertToFormat(QImage::Format_RGB32);
    // Counts distinct colours along the middle row. Over 50 tells the noisy snow pattern apart
    // from the ball on a plain background.
    QSet<QRgb> colours;
    for (int x = 0; x < picture.width(); ++x)
        colours.insert(picture.pixel(x, picture.height() / 2));
    EXPECT_GT(colours.size(), 50) << "snow, not the ball on its plain background";

    // Closing runs a sequence that is not finished when close() returns. The saved configuration
    // is read only after it reports done.
    f.close();
    ASSERT_TRUE(WaitFor([&] { return f.CloseSequenceDone(); }));
    TGraphConfig saved;
    // Reads camera 1's stored configuration back from the station's settings.
    saved.RestoreGraph(st.Get("cam1", "config"));
    EXPECT_EQ(saved.VCapSource, "cam2");
}

TEST(CameraSettings, AGoneDeviceIsStoredEmptyAndTheCameraIsNotRebuilt) {
    Station st;
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    // A source name that matches no listed device leaves the combo with no selection (-1).
    f.config1->VCapSource = "unplugged camera";
    int rebuilds = 0;
    CountRebuilds(*f.VideoCapture1, rebuilds);
    WhenModal<TFGraphConfig>([](TFGraphConfig& d) {
        EXPECT_EQ(d.cbVSources->currentIndex(), -1);
        d.ApplyBtn->click();
    });
    EXPECT_TRUE(f.ConfigureCamera(1));
    // Apply with nothing selected stores an empty source. The running camera is left alone, with
    // no rebuild.
    EXPECT_EQ(f.config1->VCapSource, "");
    EXPECT_EQ(rebuilds, 0);
    EXPECT_TRUE(f.VideoCapture1->Previewing()) << "the camera stays as it was";
    EXPECT_EQ(f.VideoCapture1->VCapFriendlyName(), "cam1");
}

TEST(CameraSettings, ACameraPluggedInWhileTheDialogIsOpenIsListedWhenItIsOpenedAgain) {
    Station st;
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    QStringList firstList;
    WhenModal<TFGraphConfig>([&](TFGraphConfig& d) {
        // Taken when the dialog opens, before the new devices arrive.
        firstList = Items(d.cbVSources);
        // A third camera arrives, and twin of camera 1 with the same name: the device monitor reports
        // both while the dialog is open.
        qputenv("QUELM_VIRTUAL_CAMERAS",
                QByteArray(quelm::test::kTwoCameras) +
                    ";door=videotestsrc is-live=true;cam1=videotestsrc is-live=true");
        // Makes the virtual device layer report the changed set to the device monitor.
        gst::SyncVirtualDevices();
        // The device monitor's report reaches the program's list.
        EXPECT_TRUE(WaitFor([] {
            QStringList names;
            for (const TCapDeviceInfo& entry : VCapDeviceList)
                names << entry.DeviceNameInList;
            // The second device named cam1 is listed under its name plus its device path, which
            // keeps the names in the list unique.
            return names.contains("door") && names.contains("cam1 (virtual:4)");
        }));
        d.CancelBtn->click();
    });
    // Cancel makes ConfigureCamera return false.
    EXPECT_FALSE(f.ConfigureCamera(1));
    // The list is filled once per opening. Devices that arrive while the dialog is open are not
    // added to it.
    EXPECT_FALSE(firstList.contains("door"));
    ASSERT_TRUE(firstList.contains("cam1"));

    QStringList secondList;
    WhenModal<TFGraphConfig>([&](TFGraphConfig& d) {
        secondList = Items(d.cbVSources);
        EXPECT_EQ(d.cbVSources->currentText(), "cam1") << "the configured camera is still the one selected";
        d.CancelBtn->click();
    });
    EXPECT_FALSE(f.ConfigureCamera(1));
    EXPECT_TRUE(secondList.contains("door")) << secondList.join(", ").toStdString();
    // The twin is listed once, by its name and its device path; the first keeps its bare name.
    EXPECT_EQ(secondList.count("cam1"), 1);
    // Only the twin gets the suffix. The first cam1 keeps its bare name and stays selected.
    EXPECT_TRUE(secondList.contains("cam1 (virtual:4)")) << secondList.join(", ").toStdString();
    EXPECT_TRUE(f.VideoCapture1->Previewing());
}

TEST(CameraSettings, CancelKeepsTheCopyOfTheCurrentStateAndApplyClearsTheModes) {
    Station st;
    REQUIRE_CAMERAS();
    StartBoth(st);
    TQuelmForm& f = *st.form;
    // Mode 3 is 320 wide, which lets the check below see the copied-in state.
    ASSERT_TRUE(f.VideoCapture1->SetVCapMode(3));
    ASSERT_TRUE(f.VideoCapture1->StartPreview());
    WhenModal<TFGraphConfig>([](TFGraphConfig& d) { d.CancelBtn->click(); });
    EXPECT_FALSE(f.ConfigureCamera(1));
    // The camera's live state is copied into config1 when the dialog opens, so even a Cancel
    // leaves that copy behind.
    EXPECT_EQ(f.config1->VCapMode.Width, 320) << "the current state was copied in first";

    WhenModal<TFGraphConfig>([](TFGraphConfig& d) { d.ApplyBtn->click(); });
    EXPECT_TRUE(f.ConfigureCamera(1));
    // Apply clears the mode to an empty TVCapMode, and the rebuilt camera falls back to the
    // device's current format at index 0.
    EXPECT_EQ(f.config1->VCapMode, TVCapMode{});
    EXPECT_TRUE(WaitFor([&] { return f.VideoCapture1->Previewing(); }));
    EXPECT_EQ(f.VideoCapture1->VCapModeIdx(), 0) << "back to the device's current format";
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------------
// Language

TEST(CameraSetupLanguage, BothDialogsTakeTheChosenLanguageAndEnglishComesBack) {
    Station st;
    REQUIRE_CAMERAS();
    ASSERT_TRUE(QDir(st.dir.path()).mkpath("Lang"));
    // Places the Russian language file in the station's Lang folder, where the LangFile setting
    // "Russian" is looked up.
    ASSERT_TRUE(QFile::copy(QUELM_SOURCE_DIR "/Lang/Russian.lng", st.File("Lang/Russian.lng")));
    st.Set("quelm", "LangFile", "Russian");
    // Resets the language strings to English on any exit from the test, including a failed ASSERT,
    // so later tests are not left in Russian.
    const auto english = qScopeGuard([] { ResetLangStrings(); });
    StartBoth(st);
    TQuelmForm& f = *st.form;

    WhenModal<TFGraphConfig>([](TFGraphConfig& d) {
        EXPECT_EQ(d.windowTitle(), "Настройка камеры");
        EXPECT_EQ(d.ApplyBtn->text(), "Применить");
        // Compared through Lang(), so this button's text is checked against the loaded language
        // without fixing its wording here.
        EXPECT_EQ(d.GradBtn3->text(), Lang(LangKey::More));
        d.CancelBtn->click();
    });
    f.ConfigureCamera(1);
    WhenModal<TCameraOptionsForm>([](TCameraOptionsForm& d) {
        EXPECT_EQ(d.windowTitle(), "Параметры камеры");
        EXPECT_EQ(d.DialogsLabel->text(), "Окна настройки устройств");
        d.CancelBtn->click();
    });
    f.COButtonClick(1);

    // Changing only the setting is enough: the next opening of the options dialog shows English.
    // Each opening therefore takes the current language.
    f.Settings().LangFile = "Default (English)";
    WhenModal<TCameraOptionsForm>([](TCameraOptionsForm& d) {
        EXPECT_EQ(d.windowTitle(), "Camera Options");
        EXPECT_EQ(d.DialogsLabel->text(), "Dialogs");
        d.CancelBtn->click();
    });
    f.COButtonClick(2);
}

// ---------------------------------------------------------------------------------------------------
// First start

TEST(FirstStart, WithoutASettingsFileTheCamerasTakeTheVideoDevicesInOrder) {
    // cameras is the virtual camera set. settingsFile says whether a settings file exists before
    // start. source1 and source2 are the sources expected afterwards, where empty means no camera.
    struct Case {
        const char* cameras;
        bool settingsFile;
        const char* source1;
        const char* source2;
    };
    const std::vector<Case> cases = {
        {quelm::test::kTwoCameras, false, "cam1", "cam2"},
        {"only=videotestsrc is-live=true", false, "only", ""},
        {quelm::test::kTwoCameras, true, "", ""}, // a settings file without cameras stays as it is
    };
    std::vector<QString> opened;
    // Records document paths instead of opening them. The previous opener is returned, and the
    // guard puts it back together with the working folder.
    const auto oldOpener = TQuelmForm::SetDocumentOpener([&](const QString& fn) { opened.push_back(fn); });
    const QString oldCwd = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        TQuelmForm::SetDocumentOpener(oldOpener);
        QDir::setCurrent(oldCwd);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras);
        Station st(c.cameras);
        REQUIRE_CAMERAS();
        QDir::setCurrent(st.dir.path()); // the first-run note goes to the working folder
        opened.clear();
        if (c.settingsFile)
            st.Set("quelm", "manual", "1");
        // A byte snapshot of the settings file, so the check after start can prove nothing was
        // written. It is empty when there is no file to read.
        const QByteArray before = c.settingsFile ? [&] {
            QFile file(st.File("quelm_parrin.ini"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }()
                                                 : QByteArray();
        st.Start();
        TQuelmForm& f = *st.form;
        const bool two = QString(c.source2) != "";
        const bool one = QString(c.source1) != "";
        // The wait's result must equal one. With no camera source, both previews must stay off for
        // the whole 10 s bound.
        EXPECT_EQ(
            WaitFor([&] { return f.VideoCapture1->Previewing() && (!two || f.VideoCapture2->Previewing()); },
                    10000),
            one);
        EXPECT_EQ(f.config1->VCapSource, c.source1);
        EXPECT_EQ(f.config2->VCapSource, c.source2);
        if (one) {
            EXPECT_FALSE(f.config1->WantAudio) << "video only";
            EXPECT_TRUE(f.config1->WantPreview);
            // An empty mode means the camera takes whatever format the device currently has.
            EXPECT_EQ(f.config1->VCapMode, TVCapMode{}) << "the device's current format";
            EXPECT_EQ(f.config1->TempCaptureFileName, st.File("temp1.avi"));
            EXPECT_EQ(f.VideoCapture1->VCapFriendlyName(), c.source1);
        }
        if (c.settingsFile) {
            QFile file(st.File("quelm_parrin.ini"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << "nothing written at start";
            EXPECT_FALSE(QFile::exists(st.File("feedback.txt"))) << "no first-run note";
            EXPECT_TRUE(opened.empty());
        } else {
            // The first-run note names the cameras taken and how to choose others, and it is opened.
            QFile note(st.File("feedback.txt"));
            ASSERT_TRUE(note.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(note.readAll());
            // For the single-camera case the note states "Camera #2: none" instead of a source
            // line.
            EXPECT_TRUE(text.contains(QString("Camera #1: %1\n").arg(c.source1))) << text.toStdString();
            EXPECT_TRUE(
                text.contains(two ? QString("Camera #2: %1\n").arg(c.source2) : QString("Camera #2: none")))
                << text.toStdString();
            EXPECT_TRUE(text.contains("\"Camera settings\"")) << text.toStdString();
            EXPECT_TRUE(text.contains(st.File("quelm_parrin.ini"))) << text.toStdString();
            ASSERT_EQ(opened.size(), 1u);
            // Canonical paths are compared, so a relative and an absolute spelling of the note's
            // path still match.
            EXPECT_EQ(QFileInfo(opened[0]).canonicalFilePath(), QFileInfo(note).canonicalFilePath());
        }
        // The close saves the configuration like any other.
        f.close();
        ASSERT_TRUE(WaitFor([&] { return f.CloseSequenceDone(); }));
        TGraphConfig saved;
        saved.RestoreGraph(st.Get("cam1", "config"));
        // The source chosen at first start, including an empty one, is what the close saves.
        EXPECT_EQ(saved.VCapSource, c.source1);
    }
}

} // namespace
