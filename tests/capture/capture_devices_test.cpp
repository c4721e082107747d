// Device lists, lookups, modes and the saved configuration of the capture component.
#include "capture_fixture.h"

#include <QDialog>

namespace quelm::test {
namespace {

// A repeat of an exact friendly name gets its device path in brackets, or its occurrence number
// when the path is empty. In the third case, the second Cam has no path and becomes Cam (2). Names
// are listed trimmed, but repeats are counted on the untrimmed name. So "  Cam  " and the first
// "Cam" both list as Cam, and the second exact "Cam" becomes Cam (2). Blank and whitespace-only
// names are dropped.
TEST(CaptureDeviceNames, RepeatsCarryTheirDevicePathOrNumberAndBlankNamesAreSkipped) {
    struct Case {
        QStringList friendly;
        QStringList paths; // empty: the devices have no path
        QStringList listed;
    };
    const Case cases[] = {
        {{"USB Camera", "USB Camera", "USB Camera"}, {}, {"USB Camera", "USB Camera (2)", "USB Camera (3)"}},
        {{"USB Camera", "USB Camera", "Other"},
         {"/dev/video0", "/dev/video2", "/dev/video4"},
         {"USB Camera", "USB Camera (/dev/video2)", "Other"}},
        {{"Cam", "Cam", "Cam"}, {"/dev/video0", "", "/dev/video4"}, {"Cam", "Cam (2)", "Cam (/dev/video4)"}},
        {{"", "   ", "\t", "Cam"}, {}, {"Cam"}},
        {{"  Cam  ", "Cam", "Other", "Cam"}, {}, {"Cam", "Cam", "Other", "Cam (2)"}},
    };
    for (const Case& c : cases) {
        TCapDeviceList list;
        for (int i = 0; i < c.friendly.size(); ++i)
            AddDeviceEntry(list, c.friendly[i], TMoniker(), c.paths.value(i));
        EXPECT_EQ(DeviceNames(list), c.listed) << c.friendly.join("|").toStdString();
    }
    TCapDeviceList list;
    AddDeviceEntry(list, "  Cam  ", TMoniker());
    EXPECT_EQ(list[0].DeviceName, "  Cam  ") << "the friendly name is kept as read";
}

TEST(CaptureDeviceLists, VirtualDevicesFollowTheRealOnesUnderTheirNames) {
    // The entries are name=description separated by semicolons. The entry named by a single space
    // is dropped as blank, leaving three virtual cameras after the real ones.
    VirtualDevices devices(QString("Desk=%1;Desk=%1; =%1;Door=%1").arg(LiveCamera),
                           QString("Mic=%1").arg(LiveMicrophone));
    RefreshDeviceLists();
    const QStringList names = DeviceNames(VCapDeviceList);
    ASSERT_GE(names.size(), 3);
    // The twin is told apart by its device path, which for a virtual device is its place in the list.
    EXPECT_EQ(names.mid(names.size() - 3), (QStringList{"Desk", "Desk (virtual:2)", "Door"}));
    EXPECT_EQ(DeviceNames(ACapDeviceList).last(), "Mic");
    // The two Desk twins must have different monikers, or a selection could not tell them apart.
    EXPECT_FALSE(VCapDeviceList.back().Moniker == VCapDeviceList[VCapDeviceList.size() - 2].Moniker);
}

// A list that was read while no camera was there still follows a camera plugged in later: the arrival
// carries its list name.
TEST(CaptureDeviceLists, ACameraPluggedIntoAnEmptyListArrivesUnderItsListName) {
    // No virtual cameras, so the list read here holds only real devices, if there are any.
    VirtualDevices devices("");
    EnumerateDevices(TDeviceCategory::VideoInput, VCapDeviceList);
    QCoreApplication::processEvents(); // the changes earlier tests left queued
    std::vector<TDeviceChange> arrivals;
    // Only Desk arrivals are kept, so changes from real devices or other names do not count.
    const int id = SubscribeDeviceChanges([&](const TDeviceChange& change) {
        if (change.Added && change.Name == "Desk")
            arrivals.push_back(change);
    });
    // Changing the variable is how a virtual camera gets plugged in; the next enumeration sees it.
    qputenv("QUELM_VIRTUAL_CAMERAS", QString("Desk=%1").arg(LiveCamera).toUtf8());
    TCapDeviceList other; // another reader's list: the plug is announced on the monitor's bus
    EnumerateDevices(TDeviceCategory::VideoInput, other);
    // The arrival is expected on the bus even though VCapDeviceList itself was not enumerated
    // again.
    EXPECT_TRUE(WaitUntil([&] { return !arrivals.empty(); }));
    UnsubscribeDeviceChanges(id);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].ListName, "Desk");
    // The arrival also updates VCapDeviceList, which this test never enumerates again.
    EXPECT_TRUE(DeviceNames(VCapDeviceList).contains("Desk"));
}

TEST(CaptureDeviceLists, CompressorsAreEncodersTheMultiplexerTakesUnderTheirLongNames) {
    RefreshDeviceLists();
    const QStringList video = DeviceNames(VCompDeviceList);
    const QStringList audio = DeviceNames(ACompDeviceList);
    EXPECT_TRUE(video.contains("JPEG image encoder")) << video.join(", ").toStdString();
    EXPECT_TRUE(audio.contains("A Law audio encoder")) << audio.join(", ").toStdString();
    // None of these three encoders may be offered as a video compressor.
    for (const char* broken :
         {"libav MPEG-1 video encoder", "libav MPEG-2 video encoder", "OpenH264 video encoder"})
        EXPECT_FALSE(video.contains(broken)) << broken;
}

TEST(CaptureDeviceLists, ASelectionKeepsItsNameOverRefreshesUntilTheDeviceLeaves) {
    VirtualDevices devices(QString("Desk=%1").arg(LiveCamera));
    RecordedMessages boxes;
    TVideoCapture vc;
    vc.SetWantAudio(false);
    vc.SetWantCapture(false);
    ASSERT_TRUE(vc.Init());
    EXPECT_TRUE(vc.GetVCapDeviceNames(false).contains("Desk"));
    // An empty audio name picks no audio device, which ACapIndex confirms as -1.
    vc.ChooseDevices("Desk", "", false);
    ASSERT_TRUE(vc.Previewing());
    EXPECT_EQ(vc.VCapName(), "Desk");
    EXPECT_EQ(vc.VCapIndex(), vc.GetVCapDeviceNames(false).indexOf("Desk"));
    EXPECT_EQ(vc.VCapFriendlyName(), "Desk");
    EXPECT_EQ(vc.ACapIndex(), -1);
    // Another component's refresh reads the same device monitor: the device is the same one.
    vc.GetVCapDeviceNames(true);
    EXPECT_EQ(vc.VCapName(), "Desk");
    // Once the device is unplugged its identity is no longer listed.
    qputenv("QUELM_VIRTUAL_CAMERAS", QString("Door=%1").arg(LiveCamera).toUtf8());
    vc.GetVCapDeviceNames(true);
    // Once the device is gone, both the name and the index read as no selection.
    EXPECT_EQ(vc.VCapName(), "");
    EXPECT_EQ(vc.VCapIndex(), -1);
}

// Every enumeration reads the one device monitor: no descriptor, thread or mapping is left behind.
TEST(CaptureDeviceLists, EnumeratingAgainLeavesNoResourceBehind) {
    VirtualDevices devices(QString("Desk=%1").arg(LiveCamera), QString("Mic=%1").arg(LiveMicrophone));
    RefreshDeviceLists();
    // The baseline is taken after one refresh, so whatever the first enumeration opens is already
    // counted.
    const int fds = OpenDescriptors();
    const int maps = MappingCount();
    for (int i = 0; i < 30; ++i)
        RefreshDeviceLists();
    // A small margin of descriptors and mappings is allowed over the 30 further refreshes.
    EXPECT_LE(OpenDescriptors(), fds + 2);
    EXPECT_LE(MappingCount(), maps + 4);
}

TEST(CaptureDeviceLists, InitIsFalseWithoutAnyCamera) {
    VirtualDevices devices("");
    TVideoCapture vc;
    const bool ok = vc.Init();
    // Init has filled VCapDeviceList by now, so a real camera can be detected and the test
    // skipped.
    if (!VCapDeviceList.empty())
        GTEST_SKIP() << "this machine has a camera";
    EXPECT_FALSE(ok);
    // Init returns false but still builds the pipeline.
    EXPECT_NE(vc.CaptureGraph(), nullptr) << "the pipeline exists nevertheless";
}

TEST(CaptureModes, TextsOfVideoAndAudioModes) {
    // Each initialiser lists type, subtype, width, height, bit depth, then three rate fields.
    const TVCapMode yuy2{MEDIATYPE_Video, MEDIASUBTYPE_YUY2, 640, 480, 16, 30, 30, 30};
    const TVCapMode mjpg{MEDIATYPE_Video, MEDIASUBTYPE_MJPG, 1280, 720, 24, 0, 0, 0};
    const TVCapMode rgb{MEDIATYPE_Video, MEDIASUBTYPE_RGB24, 320, 240, 24, 0, 0, 0};
    // Only some subtypes are named in brackets, YUY2 and RGB24 here; MJPG is not. A default mode
    // prints as zeros.
    EXPECT_EQ(VCapModeToString(yuy2), "640x480x16b (YUY2)");
    EXPECT_EQ(VCapModeToString(mjpg), "1280x720x24b");
    EXPECT_EQ(VCapModeToString(rgb), "320x240x24b (RGB24)");
    EXPECT_EQ(VCapModeToString(TVCapMode{}), "0x0x0b");
    const TACapMode cd{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, 44100, 16, 2, 176400};
    const TACapMode mp3{MEDIATYPE_Audio, MEDIASUBTYPE_MPEG_LAYER3, 44100, 0, 2, 16000};
    // PCM prints rate, sample size and channels. Other subtypes print the byte rate in kbit/s:
    // 16000 bytes/s × 8 / 1000 = 128.
    EXPECT_EQ(ACapModeToString(cd), "44100Hzx16bx2");
    EXPECT_EQ(ACapModeToString(mp3), "128kBits/s, 44100Hz, 2");
    EXPECT_EQ(ACapModeToString(TACapMode{}), "0kBits/s, 0Hz, 0");
}

TEST(CaptureModes, EqualityComparesWhatTheComponentCaresAbout) {
    const TVCapMode a{MEDIATYPE_Video, MEDIASUBTYPE_YUY2, 640, 480, 24, 30, 1, 30};
    TVCapMode b{MEDIATYPE_Video, MEDIASUBTYPE_RGB24, 640, 480, 24, 15, 15, 15};
    // Video modes compare size and depth only; the changed height makes them differ.
    EXPECT_TRUE(SameVCapMode(a, b)) << "subtype and rates do not count";
    b.Height = 481;
    EXPECT_FALSE(SameVCapMode(a, b));

    const TACapMode pcm{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, 44100, 16, 2, 176400};
    TACapMode other = pcm;
    other.AvgSampleRate = 1;
    EXPECT_TRUE(SameACapMode(pcm, other)) << "PCM compares rate and sample size, not the byte rate";
    other.SampleSize = 8;
    EXPECT_FALSE(SameACapMode(pcm, other));
    const TACapMode mp3{MEDIATYPE_Audio, MEDIASUBTYPE_MPEG_LAYER3, 44100, 0, 2, 16000};
    TACapMode mp3b = mp3;
    mp3b.SampleSize = 16;
    EXPECT_TRUE(SameACapMode(mp3, mp3b)) << "other subtypes compare the byte rate, not the sample size";
    mp3b.AvgSampleRate = 8000;
    EXPECT_FALSE(SameACapMode(mp3, mp3b));
    EXPECT_FALSE(SameACapMode(pcm, mp3));
}

TEST(CaptureModes, FrameRateKeepsOneToFiftyAndOtherwiseStoresTwentyFive) {
    TVideoCapture vc;
    for (const auto& [in, out] : std::vector<std::pair<double, double>>{
             {0.5, 25.0}, {0, 25.0}, {60, 25.0}, {1.0, 1.0}, {50.0, 50.0}, {29.97, 29.97}, {-3, 25.0}}) {
        vc.SetFrameRate(in);
        EXPECT_DOUBLE_EQ(vc.FrameRate(), out) << in;
    }
}

// Members are constructed in declaration order, so the virtual devices and message recorder exist
// before vc and are destroyed after it.
class CaptureDeviceModes : public testing::Test {
protected:
    CaptureDeviceModes()
        : devices(QString("Desk=%1").arg(LiveCamera), QString("Mic=%1").arg(LiveMicrophone)) {
        // No recording, so the graph only previews.
        vc.SetWantCapture(false);
        vc.OnChangeVCapMode = [this](TVideoCapture*) { ++vchanges; };
        vc.OnChangeACapMode = [this](TVideoCapture*) { ++achanges; };
        // Grabbed frames record their size, which confirms the mode that actually runs.
        vc.OnBitmapGrabbed = [this](const TCapturedBitmap& image) { lastSize = image.size(); };
    }
    VirtualDevices devices;
    RecordedMessages boxes;
    TVideoCapture vc;
    int vchanges = 0, achanges = 0;
    QSize lastSize;
};

TEST_F(CaptureDeviceModes, ModesComeFromTheDeviceAndApplyOnTheNextStart) {
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Desk", "Mic", false);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    // The virtual Desk camera offers five modes. Index 5 is past the end and gives a
    // default-constructed mode.
    ASSERT_EQ(vc.VCapModeCount(), 5);
    EXPECT_EQ(VCapModeToString(vc.GetVCapModeByIndex(0)), "640x480x16b (YUY2)");
    EXPECT_EQ(VCapModeToString(vc.GetVCapModeByIndex(1)), "640x480x24b (RGB24)");
    EXPECT_EQ(VCapModeToString(vc.GetVCapModeByIndex(2)), "640x480x12b");
    EXPECT_DOUBLE_EQ(vc.GetVCapModeByIndex(0).FrameRate, 30.0);
    EXPECT_EQ(vc.GetVCapModeByIndex(5), TVCapMode{});
    EXPECT_EQ(vc.VCapModeIdx(), 0);
    EXPECT_EQ(vc.ACapModeCount(), 3);
    EXPECT_EQ(ACapModeToString(vc.ACapMode()), "44100Hzx16bx2");

    // Same size and depth as the current mode: nothing to do, no event, the graph keeps running.
    EXPECT_TRUE(vc.SetVCapMode(TVCapMode{{}, MEDIASUBTYPE_RGB24, 640, 480, 16}));
    EXPECT_EQ(vchanges, 0);
    EXPECT_TRUE(vc.Previewing());

    // A real change fires OnChangeVCapMode once and leaves the graph stopped, so StartPreview is
    // needed before grabbing.
    EXPECT_TRUE(vc.SetVCapMode(3));
    EXPECT_EQ(vchanges, 1);
    EXPECT_FALSE(vc.Previewing()) << "the graph is left torn down";
    EXPECT_EQ(VCapModeToString(vc.VCapMode()), "320x240x16b (YUY2)");
    ASSERT_TRUE(vc.StartPreview());
    ASSERT_TRUE(vc.CaptureFrame());
    ASSERT_TRUE(WaitUntil([&] { return lastSize.isValid(); }));
    // The grabbed frame shows the 320x240 mode is the one that runs.
    EXPECT_EQ(lastSize, QSize(320, 240));

    // Index 17 is out of range, and 800x600 matches none of the device's modes.
    EXPECT_FALSE(vc.SetVCapMode(17));
    EXPECT_FALSE(vc.Previewing()) << "an invalid index still tears the graph down";
    EXPECT_FALSE(vc.SetVCapMode(TVCapMode{{}, {}, 800, 600, 24}));

    ASSERT_TRUE(vc.StartPreview());
    // Unlike a video mode, an audio mode change restarts the preview itself.
    EXPECT_TRUE(vc.SetACapMode(2));
    EXPECT_EQ(achanges, 1);
    EXPECT_TRUE(vc.Previewing()) << "the preview starts again after an audio mode";
    // Index 2 is the 8 kHz mono mode.
    EXPECT_EQ(ACapModeToString(vc.ACapMode()), "8000Hzx16bx1");
}

TEST_F(CaptureDeviceModes, AModeCannotChangeDuringARecording) {
    TempDir dir;
    vc.SetWantCapture(true);
    vc.SetCaptureFileName(dir.file("clip.avi"));
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Desk", "Mic", false);
    // While capturing, mode changes and dialogs are refused and the recording goes on.
    ASSERT_TRUE(vc.StartCapture(false));
    EXPECT_FALSE(vc.SetVCapMode(3));
    EXPECT_FALSE(vc.SetACapMode(1));
    EXPECT_TRUE(vc.Capturing()) << "the recording runs on";
    EXPECT_FALSE(vc.ShowDialog(TCaptureDialog::cdVCAPTURE)) << "no dialog during a recording";
    EXPECT_TRUE(vc.StopCapture());
}

TEST_F(CaptureDeviceModes, DialogsOfferedAreThoseTheGraphHas) {
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Desk", "Mic", false);
    // Only the four capture and pin pages exist for these virtual sources; each other dialog is
    // absent and ShowDialog refuses it.
    const TCaptureDialogs dialogs = vc.Dialogs();
    EXPECT_TRUE(dialogs.Contains(TCaptureDialog::cdVCAPTURE));
    EXPECT_TRUE(dialogs.Contains(TCaptureDialog::cdVCAPTURE_PIN));
    EXPECT_TRUE(dialogs.Contains(TCaptureDialog::cdACAPTURE));
    EXPECT_TRUE(dialogs.Contains(TCaptureDialog::cdACAPTURE_PIN));
    for (auto d : {TCaptureDialog::cdVFORMAT, TCaptureDialog::cdVSOURCE, TCaptureDialog::cdVDISPLAY,
                   TCaptureDialog::cdVCROSSBAR, TCaptureDialog::cdACROSSBAR, TCaptureDialog::cdTVTUNER,
                   TCaptureDialog::cdVCOMPRESSION}) {
        // CaptureDialogNames is indexed by the enum's value, naming the dialog in a failure.
        EXPECT_FALSE(dialogs.Contains(d)) << CaptureDialogNames[static_cast<std::size_t>(d)];
        EXPECT_FALSE(vc.ShowDialog(d));
    }
    // A property page edits the source's own properties.
    QStringList titles;
    // The runner replaces the real dialog. It records the title and rejects, so nothing is edited.
    // The previous runner is restored afterwards so later tests keep it.
    auto previous = SetCaptureDialogRunner([&](QDialog& dialog) {
        titles << dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(vc.ShowDialog(TCaptureDialog::cdVCAPTURE));
    EXPECT_TRUE(vc.ShowDialog(TCaptureDialog::cdVCAPTURE_PIN));
    SetCaptureDialogRunner(previous);
    EXPECT_EQ(titles, (QStringList{"Video Capture Filter", "Video Capture Pin"}));
    // Showing the pin dialog stops the preview, which then starts again.
    EXPECT_TRUE(vc.Previewing()) << "the preview starts again after the pin dialog";
}

TEST_F(CaptureDeviceModes, SaveAndRestoreCarryDevicesModesAndSettings) {
    TempDir dir;
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Desk", "Mic", false);
    vc.ChooseCompressors("JPEG image encoder", "", false);
    ASSERT_TRUE(vc.SetVCapMode(3));
    vc.SetUseTempFile(true);
    vc.SetTempCaptureFileName(dir.file("temp1.avi"));
    vc.SetCaptureFileName(dir.file("def_capture1.avi"));
    vc.SetWantCapture(true);
    vc.SetWantAudioPreview(false);
    TGraphConfig config;
    // SaveGraph writes the chosen devices, compressors, mode and flags into the config.
    vc.SaveGraph(&config);
    EXPECT_EQ(config.VCapSource, "Desk");
    EXPECT_EQ(config.ACapSource, "Mic");
    EXPECT_EQ(config.VComp, "JPEG image encoder");
    EXPECT_EQ(config.VCapMode.Width, 320);
    EXPECT_EQ(config.VCapMode.MediaSubType, MEDIASUBTYPE_YUY2);
    EXPECT_FALSE(config.WantAudioPreview);

    TGraphConfig stored;
    // The config goes through its own save and restore first, so the restored copy is what gets
    // applied.
    stored.RestoreGraph(config.SaveGraph());
    TVideoCapture other;
    int changes = 0, compressorChanges = 0;
    other.OnChangeDevice = [&](TVideoCapture*) {
        // Devices must be restored before compressors, so a compressor event must not have come
        // yet.
        EXPECT_EQ(compressorChanges, 0) << "devices first, then compressors";
        ++changes;
    };
    other.OnChangeCompressor = [&](TVideoCapture*) { ++compressorChanges; };
    // Restoring starts the preview with the saved devices, compressor and mode.
    other.RestoreGraph(&stored);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(compressorChanges, 1);
    EXPECT_TRUE(other.Previewing()) << boxes.Texts().join("\n").toStdString();
    EXPECT_EQ(other.VCapName(), "Desk");
    EXPECT_EQ(other.VCompName(), "JPEG image encoder");
    EXPECT_EQ(VCapModeToString(other.VCapMode()), "320x240x16b (YUY2)");
    EXPECT_TRUE(other.UseTempFile());
    EXPECT_EQ(other.TempCaptureFileName(), dir.file("temp1.avi"));
    EXPECT_FALSE(other.WantAudioPreview());
    other.RestoreGraph(nullptr); // nothing happens
    EXPECT_TRUE(other.Previewing());
}

TEST(CaptureVirtualDevices, ADescriptionEndingInACapsFilterGivesThatFormat) {
    VirtualDevices devices(
        "Small=videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=15/1");
    RecordedMessages boxes;
    TVideoCapture vc;
    vc.SetWantCapture(false);
    vc.SetWantAudio(false);
    QSize lastSize;
    vc.OnBitmapGrabbed = [&](const TCapturedBitmap& image) { lastSize = image.size(); };
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Small", "", false);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    // Only width and height are compared; the depth and subtype text after them is not checked.
    EXPECT_EQ(VCapModeToString(vc.VCapMode()).left(7), "320x240");
    ASSERT_TRUE(vc.CaptureFrame());
    ASSERT_TRUE(WaitUntil([&] { return lastSize.isValid(); }));
    EXPECT_EQ(lastSize, QSize(320, 240));
}

TEST(CaptureVirtualDevices, ARebuiltGraphFreesThePipelineItReplaced) {
    VirtualDevices devices(QString("Desk=%1").arg(LiveCamera));
    RecordedMessages boxes;
    TVideoCapture vc;
    vc.SetWantCapture(false);
    vc.SetWantAudio(false);
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Desk", "", false);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    bool freed = false;
    // The weak reference sets freed once the current pipeline object is finalised.
    g_object_weak_ref(
        G_OBJECT(vc.CaptureGraph()), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; },
        &freed);
    int rendered = 0;
    vc.OnFrameRendered = [&](TVideoCapture*) { ++rendered; };
    // Waiting for a rendered frame ensures the pipeline is running before it is replaced.
    ASSERT_TRUE(WaitUntil([&] { return rendered > 0; }));
    vc.ChooseDevices("Desk", "", true);
    ASSERT_TRUE(vc.Previewing());
    // The old pipeline must be finalised after the rebuild, or the weak reference never fires.
    EXPECT_TRUE(WaitUntil([&] { return freed; })) << "the old pipeline is still referenced";
}

} // namespace
} // namespace quelm::test
