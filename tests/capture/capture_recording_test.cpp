// Recording clips while the preview runs: every clip must be a complete, indexed AVI with the frames
// that were recorded, whatever the compressor and with or without audio, several clips in one run.
#include "capture_fixture.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace quelm::test {
namespace {

struct RecordingCase {
    const char* name;
    const char* compressor; // list name of the video compressor, "" for raw video
    bool audio;
};

void PrintTo(const RecordingCase& c, std::ostream* os) {
    *os << c.name << " (compressor \"" << c.compressor << "\", " << (c.audio ? "with" : "without")
        << " audio)";
}

class CaptureRecording : public testing::TestWithParam<RecordingCase> {};

TEST_P(CaptureRecording, EveryClipIsCompleteAndEndsUnderItsFinalName) {
    const RecordingCase& param = GetParam();
    VirtualDevices devices(QString("Test Camera=%1").arg(LiveCamera),
                           param.audio ? QString("Test Microphone=%1").arg(LiveMicrophone) : QString());
    RecordedMessages boxes;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TVideoCapture vc;
    Configure(vc, param.audio);
    vc.SetUseTempFile(true);
    vc.SetTempCaptureFileName(dir.file("temp1.avi"));
    vc.SetCaptureFileName(dir.file("def_capture1.avi"));
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Test Camera", param.audio ? "Test Microphone" : "", true);
    vc.ChooseCompressors(param.compressor, "", false);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    EXPECT_EQ(vc.VCompName(), QString(param.compressor));

    int stopEvents = 0;
    vc.OnStopCapture = [&](TVideoCapture* sender) {
        EXPECT_EQ(sender, &vc);
        ++stopEvents;
    };
    for (int clip = 0; clip < 3; ++clip) {
        const QString name = dir.file(QString("Warning_cam1_%1.avi").arg(clip));
        // The final name counts at the stop, not at the start.
        vc.SetCaptureFileName(dir.file("early.avi"));
        ASSERT_TRUE(vc.StartCapture(false));
        EXPECT_TRUE(vc.Capturing());
        EXPECT_FALSE(vc.Previewing());
        EXPECT_TRUE(vc.StartCapture(false)) << "a second start while recording changes nothing";
        // Clips of different lengths: about a second, then longer.
        ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 30 + 12 * clip; }));
        vc.SetCaptureFileName(name);
        ASSERT_TRUE(vc.StopCapture());
        EXPECT_FALSE(vc.Capturing());
        EXPECT_TRUE(vc.Previewing()) << "the preview runs on after the clip";
        EXPECT_FALSE(QFileInfo::exists(dir.file("temp1.avi")));
        EXPECT_FALSE(QFileInfo::exists(dir.file("early.avi")));

        const double recorded = (vc.CapStopTime() - vc.CapStartTime()) / 1000.0;
        const ClipFacts facts = ReadClip(name);
        ASSERT_TRUE(facts.ok) << "clip " << clip << ": " << facts.error.toStdString();
        EXPECT_EQ(facts.width, 640);
        EXPECT_EQ(facts.height, 480);
        EXPECT_EQ(facts.hasAudio, param.audio);
        // Every frame that entered the recording is in the clip; about 30 per second of recording (loose:
        // a loaded machine delivers a live source's frames in bursts).
        EXPECT_NEAR(facts.videoFrames, vc.NotDropped(), 1) << "clip " << clip;
        EXPECT_NEAR(facts.videoFrames, recorded * 30, 10 + recorded * 15) << "clip " << clip;
        EXPECT_NEAR(facts.durationSeconds, facts.videoFrames / 30.0, 0.15) << "clip " << clip;
        EXPECT_GE(vc.NotDropped(), 1);
        EXPECT_EQ(vc.FramesDropped(), 0);
    }
    EXPECT_EQ(stopEvents, 3);
    EXPECT_TRUE(boxes.messages.empty()) << boxes.Texts().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Branches, CaptureRecording,
                         testing::Values(RecordingCase{"Raw", "", false},
                                         RecordingCase{"Jpeg", "JPEG image encoder", false},
                                         RecordingCase{"RawWithAudio", "", true},
                                         RecordingCase{"JpegWithAudio", "JPEG image encoder", true}),
                         [](const testing::TestParamInfo<RecordingCase>& info) { return info.param.name; });

} // namespace
} // namespace quelm::test

namespace quelm::test {
namespace {

TEST(CaptureRecordingFile, PreallocatedAndDeletedAtBuildAndTeardown) {
    VirtualDevices devices(QString("Test Camera=%1").arg(LiveCamera));
    RecordedMessages boxes;
    TempDir dir;
    const QString temp = dir.file("temp1.avi");
    {
        QFile stale(temp);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left over from a crash");
    }
    TVideoCapture vc;
    vc.SetWantAudio(false);
    vc.SetUseTempFile(true);
    vc.SetTempCaptureFileName(temp);
    vc.SetCaptureFileName(dir.file("clip.avi"));
    vc.SetDoPreallocFile(true);
    vc.SetPreallocFileSize(2);
    int progress = 0;
    vc.OnCaptureProgress = [&](TVideoCapture*) { ++progress; };
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Test Camera", "", true);
    ASSERT_TRUE(vc.Previewing());
    EXPECT_EQ(QFileInfo(temp).size(), 2 * 1048576) << "the stale file was replaced by the preallocated one";
    ASSERT_TRUE(vc.StartCapture(false));
    EXPECT_TRUE(WaitUntil([&] { return progress >= 4; })) << "progress events come with the ticks";
    ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 3; }));
    ASSERT_TRUE(vc.StopCapture());
    const ClipFacts facts = ReadClip(dir.file("clip.avi"));
    EXPECT_TRUE(facts.ok) << facts.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(boxes.messages.empty()) << boxes.Texts().join("\n").toStdString();
}

// At the stop the temporary clip leaves its name: renamed when the final name is on the same disk (the
// very file, whatever its size), copied on a worker through a ".part" file when it is on another one.
TEST(CaptureRecordingFile, TheClipIsRenamedOnOneDiskAndCopiedAcrossDisks) {
    VirtualDevices devices(QString("Test Camera=%1").arg(LiveCamera));
    RecordedMessages boxes;
    TempDir dir;
    SmallDisk other(64 * 1024);
    if (!other.ok())
        GTEST_SKIP() << other.why().toStdString();
    for (const bool sameDisk : {true, false}) {
        SCOPED_TRACE(sameDisk ? "same disk" : "other disk");
        const QString temp = (sameDisk ? dir.path() : other.path()) + "/.clip.avi.recording";
        const QString clip = dir.file(sameDisk ? "same.avi" : "copied.avi");
        TVideoCapture vc;
        vc.SetWantAudio(false);
        vc.SetUseTempFile(true);
        vc.SetTempCaptureFileName(temp);
        vc.SetCaptureFileName(clip);
        ASSERT_TRUE(vc.Init());
        vc.ChooseDevices("Test Camera", "", true);
        ASSERT_TRUE(vc.Previewing());
        ASSERT_TRUE(vc.StartCapture(false));
        ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 5; }));
        struct stat recorded {};
        ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &recorded), 0);
        ASSERT_TRUE(vc.StopCapture());
        vc.WaitForClipCopies();
        const ClipFacts facts = ReadClip(clip);
        EXPECT_TRUE(facts.ok) << facts.error.toStdString();
        struct stat kept {};
        ASSERT_EQ(::stat(QFile::encodeName(clip).constData(), &kept), 0);
        EXPECT_EQ(kept.st_ino == recorded.st_ino && kept.st_dev == recorded.st_dev, sameDisk);
        EXPECT_EQ(QDir(QFileInfo(temp).path()).entryList(QDir::Files | QDir::Hidden).filter("clip.avi"),
                  QStringList());
        EXPECT_FALSE(QFileInfo::exists(clip + ".part"));
    }
    EXPECT_TRUE(boxes.messages.empty()) << boxes.Texts().join("\n").toStdString();
}

} // namespace
} // namespace quelm::test

namespace quelm::test {
namespace {

// The mean of every colour byte of the clip's first frame, decoded to RGB; -1 when none decodes.
double FirstFrameMean(const QString& path, bool jpeg) {
    const QString description =
        QStringLiteral("filesrc location=\"%1\" ! avidemux ! %2 videoconvert ! video/x-raw,format=RGB ! "
                       "appsink name=out sync=false")
            .arg(path, jpeg ? QStringLiteral("jpegdec !") : QString());
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return -1;
    }
    g_clear_error(&error);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "try-pull-sample", static_cast<GstClockTime>(10 * GST_SECOND), &sample);
    double mean = -1;
    if (sample) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            double sum = 0;
            for (gsize i = 0; i < map.size; ++i)
                sum += map.data[i];
            mean = map.size ? sum / static_cast<double>(map.size) : -1;
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return mean;
}

// A camera sending video-range YUV (as webcams do) films a black scene: the clip's frames decode to
// black, as the snapshot of the same picture does, whether the clip is raw or JPEG frames.
TEST(CaptureRecordingColours, BlackStaysBlackInTheClip) {
    VirtualDevices devices(QStringLiteral("Test Camera=videotestsrc is-live=true pattern=black ! "
                                          "video/x-raw,format=YUY2,width=320,height=240"));
    for (const char* compressor : {"", "JPEG image encoder"}) {
        SCOPED_TRACE(compressor);
        RecordedMessages boxes;
        TempDir dir;
        TVideoCapture vc;
        Configure(vc, false);
        vc.SetCaptureFileName(dir.file("clip.avi"));
        ASSERT_TRUE(vc.Init());
        vc.ChooseDevices("Test Camera", "", true);
        vc.ChooseCompressors(compressor, "", false);
        ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
        ASSERT_TRUE(vc.StartCapture(false));
        ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 3; }));
        ASSERT_TRUE(vc.StopCapture());
        const double mean = FirstFrameMean(dir.file("clip.avi"), *compressor != '\0');
        ASSERT_GE(mean, 0) << "no frame decoded";
        EXPECT_LT(mean, 3.0) << "black decodes to " << mean;
    }
}

} // namespace
} // namespace quelm::test
