// Single-frame grabbing: one delivery per request, cancellation, and frames that are upright 24-bit BGR
// with padded rows at the source's size.
#include "capture/capture_graph.h"
#include "capture_fixture.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

namespace quelm::test {
namespace {

// Reaches the element inside the capture filter that produces buffers; for the fed camera this is
// the appsrc that Push feeds.
GstElement* Innermost(GstElement* element) {
    return InnermostSource(element);
}

// A camera driven frame by frame: each pushed frame is red in its top half and blue in its bottom half.
class FedCamera : public testing::Test {
protected:
    static constexpr int W = 643; // 643 x 3 bytes: rows padded to 1932
    static constexpr int H = 241;

    // The camera is an appsrc with fixed BGR caps and time format, so frames arrive only when Push
    // sends them, each with the timestamps Push sets.
    FedCamera()
        : devices(QString("Fed Camera=appsrc name=feed format=time caps=\"video/x-raw,format=BGR,width=%1,"
                          "height=%2,framerate=30/1\"")
                      .arg(W)
                      .arg(H)) {
        vc.SetWantAudio(false);
        vc.SetWantCapture(false);
        // last keeps a deep copy, independent of the delivered image's pixels.
        vc.OnBitmapGrabbed = [this](const TCapturedBitmap& image) {
            ++deliveries;
            last = image.copy();
        };
        // Every pushed frame is announced after its grab was handed over: a count that shows a frame
        // went through without a delivery.
        vc.OnFrameRendered = [this](TVideoCapture*) { ++rendered; };
    }

    // Waits until the n-th pushed frame went through the grabber.
    bool PassedThrough(int n) {
        return WaitUntil([&] { return rendered >= n; });
    }

    void Start() {
        ASSERT_TRUE(vc.Init());
        vc.ChooseDevices("Fed Camera", "", true);
        ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    }

    void Push() {
        GstElement* src = Innermost(vc.VCapFilter());
        ASSERT_TRUE(GST_IS_APP_SRC(src));
        // Rows are rounded up to a multiple of 4 bytes: (643 * 3 + 3) & ~3 = 1932, three bytes
        // past the 1929 bytes of pixel data.
        const int stride = (W * 3 + 3) & ~3;
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(stride) * H, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                guint8* p = map.data + y * stride + x * 3;
                // H / 2 is 120, so rows 0 to 119 are red and rows 120 to 240 are blue.
                const bool top = y < H / 2;
                p[0] = top ? 0 : 255; // blue
                p[1] = 0;
                p[2] = top ? 255 : 0; // red
            }
        gst_buffer_unmap(buffer, &map);
        // Timestamps rise by a thirtieth of a second per frame, matching the 30/1 caps.
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        pts += GST_SECOND / 30;
        // The appsrc takes the buffer over on push.
        ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(src), buffer), GST_FLOW_OK);
    }

    VirtualDevices devices;
    RecordedMessages boxes;
    TVideoCapture vc;
    int deliveries = 0;
    int rendered = 0;
    QImage last;
    GstClockTime pts = 0;
};

TEST_F(FedCamera, AFrameIsUprightBgrWithPaddedRowsAtTheSourceSize) {
    Start();
    ASSERT_TRUE(vc.CaptureFrame());
    Push();
    ASSERT_TRUE(WaitUntil([&] { return deliveries == 1; }));
    EXPECT_EQ(last.format(), QImage::Format_BGR888);
    EXPECT_EQ(last.size(), QSize(W, H));
    // The delivered image keeps the padded stride, not 643 * 3.
    EXPECT_EQ(last.bytesPerLine(), 1932);
    EXPECT_EQ(last.pixelColor(0, 0), QColor(255, 0, 0)) << "row 0 is the top row";
    EXPECT_EQ(last.pixelColor(W - 1, H - 1), QColor(0, 0, 255));
    const uchar* top = last.constScanLine(0);
    EXPECT_EQ(top[0], 0); // blue, green, red in memory
    EXPECT_EQ(top[2], 255);
}

TEST_F(FedCamera, TwoRequestsBeforeTheNextFrameGiveOneDelivery) {
    Start();
    ASSERT_TRUE(vc.CaptureFrame());
    // The second request arrives while the first is still pending.
    ASSERT_TRUE(vc.CaptureFrame());
    Push();
    ASSERT_TRUE(WaitUntil([&] { return deliveries >= 1; }));
    Push();
    Push();
    // The rendered count proves the two later frames went through, so the single delivery is not a
    // timing accident.
    ASSERT_TRUE(PassedThrough(3));
    EXPECT_EQ(deliveries, 1) << "only a requested frame is delivered";
}

TEST_F(FedCamera, ARequestWithoutARunningGraphIsRefusedAndCancelsThePendingOne) {
    Start();
    ASSERT_TRUE(vc.CaptureFrame());
    // Stopping the preview leaves the first request pending; the refused request below cancels it.
    ASSERT_TRUE(vc.StopPreview());
    EXPECT_FALSE(vc.CaptureFrame());
    ASSERT_TRUE(vc.StartPreview());
    Push();
    // One frame passes after the restart, with no request left to answer.
    ASSERT_TRUE(PassedThrough(1));
    EXPECT_EQ(deliveries, 0) << "the cancelled request delivered a frame";
    ASSERT_TRUE(vc.CaptureFrame());
    Push();
    EXPECT_TRUE(WaitUntil([&] { return deliveries == 1; }));
}

TEST_F(FedCamera, WithoutBitmapsNoFrameIsRequested) {
    // With bitmaps not wanted, requests are refused from the start.
    vc.SetWantBitmaps(false);
    Start();
    EXPECT_FALSE(vc.CaptureFrame());
}

TEST_F(FedCamera, APaletteFormatLeavesThePreviewWithoutAnsweredRequests) {
    // An 8-bit palette format cannot be installed in the grabber, which the box below reports.
    vc.SetBitmapPixelFormat(TPixelFormat::pf8bit);
    Start();
    EXPECT_TRUE(boxes.Texts().contains("Can't install SampleGrabber. Probably wrong color depth used?"));
    EXPECT_TRUE(vc.CaptureFrame()) << "the grabber stays in the graph";
    Push();
    // No grabber announces frames here; the preview's hand-over shows the frame went through.
    ASSERT_TRUE(WaitUntil([&] { return vc.FramesFlowing(); }));
    EXPECT_EQ(deliveries, 0);
}

// Uses the live test camera: preview frames are announced, then three grab requests are made
// during a recording, each waiting for its own delivery before the next.
TEST(CaptureFrames, FramesComeDuringARecordingAndEveryPreviewFrameIsAnnounced) {
    VirtualDevices devices(QString("Test Camera=%1").arg(LiveCamera));
    RecordedMessages boxes;
    TempDir dir;
    TVideoCapture vc;
    vc.SetWantAudio(false);
    vc.SetCaptureFileName(dir.file("clip.avi"));
    int rendered = 0;
    int grabbed = 0;
    vc.OnFrameRendered = [&](TVideoCapture* sender) {
        EXPECT_EQ(sender, &vc);
        ++rendered;
    };
    vc.OnBitmapGrabbed = [&](const TCapturedBitmap& image) {
        EXPECT_EQ(image.size(), QSize(640, 480));
        ++grabbed;
    };
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Test Camera", "", true);
    ASSERT_TRUE(vc.Previewing());
    EXPECT_TRUE(WaitUntil([&] { return rendered >= 8; })) << "preview frames are announced";
    ASSERT_TRUE(vc.StartCapture(false));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(vc.CaptureFrame());
        ASSERT_TRUE(WaitUntil([&] { return grabbed == i + 1; }));
    }
    ASSERT_TRUE(vc.StopCapture());
    EXPECT_TRUE(boxes.messages.empty()) << boxes.Texts().join("\n").toStdString();
}

} // namespace
} // namespace quelm::test

namespace quelm::test {
namespace {

// The camera offers only JPEG caps, so previewing, grabbing and recording all need decoded frames;
// the mode and its 15 fps rate come from those caps.
TEST(CaptureFrames, AJpegCameraIsDecodedForPreviewGrabbingAndRecording) {
    VirtualDevices devices(
        "Jpeg Camera=videotestsrc is-live=true ! capsfilter "
        "caps=video/x-raw,format=I420,width=320,height=240,framerate=15/1 ! jpegenc ! capsfilter "
        "caps=image/jpeg,width=320,height=240,framerate=15/1");
    RecordedMessages boxes;
    TempDir dir;
    TVideoCapture vc;
    vc.SetWantAudio(false);
    vc.SetCaptureFileName(dir.file("clip.avi"));
    QSize size;
    vc.OnBitmapGrabbed = [&](const TCapturedBitmap& image) { size = image.size(); };
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Jpeg Camera", "", true);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    EXPECT_EQ(VCapModeToString(vc.VCapMode()), "320x240x24b");
    EXPECT_DOUBLE_EQ(vc.GetVCapModeByIndex(0).FrameRate, 15.0);
    ASSERT_TRUE(vc.CaptureFrame());
    ASSERT_TRUE(WaitUntil([&] { return size.isValid(); }));
    EXPECT_EQ(size, QSize(320, 240));
    ASSERT_TRUE(vc.StartCapture(false));
    // Six frames pass without a drop before the recording stops; the finished clip must decode to
    // at least five.
    ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 6; }));
    ASSERT_TRUE(vc.StopCapture());
    const ClipFacts facts = ReadClip(dir.file("clip.avi"));
    ASSERT_TRUE(facts.ok) << facts.error.toStdString();
    EXPECT_EQ(facts.width, 320);
    EXPECT_GE(facts.videoFrames, 5);
    EXPECT_TRUE(boxes.messages.empty()) << boxes.Texts().join("\n").toStdString();
}

} // namespace
} // namespace quelm::test

namespace quelm::test {
namespace {

// The frame that videoconvert makes of one test-pattern frame of the given caps, as `format`.
QImage ConvertedByVideoconvert(const char* caps, const char* format, QImage::Format qformat) {
    // A separate pipeline makes the reference frame: one smpte buffer in the camera's caps,
    // converted by videoconvert to the requested format and pulled from an appsink.
    const QString description = QString("videotestsrc pattern=smpte num-buffers=1 ! %1 ! videoconvert ! "
                                        "video/x-raw,format=%2 ! appsink name=out sync=false")
                                    .arg(caps, format);
    GError* error = nullptr;
    gst::Element pipeline = gst::Element::Sink(gst_parse_launch(description.toUtf8().constData(), &error));
    g_clear_error(&error);
    // A pipeline that cannot be built yields a null image, which the test rejects.
    if (!pipeline)
        return {};
    gst::Element sink = gst::Element::Adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    gst::Sample sample =
        gst::Sample::Adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND));
    QImage image;
    GstVideoInfo info;
    GstMapInfo map;
    if (sample && gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) &&
        gst_buffer_map(gst_sample_get_buffer(sample.get()), &map, GST_MAP_READ)) {
        // The plane stride comes from the negotiated caps, and copy() makes the image own its
        // pixels before the buffer is unmapped.
        image = QImage(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                       GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), qformat)
                    .copy();
        gst_buffer_unmap(gst_sample_get_buffer(sample.get()), &map);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return image;
}

// Frames are converted only when grabbed; the colours must be those the converter element gives, byte for
// byte, so that the detector's levels stay what they were. 24-bit and 32-bit frames of a YUV camera.
TEST(CaptureFrames, AGrabbedFrameHasTheColoursOfTheConverterElement) {
    // The camera and the reference use the same caps and pattern, so both start from identical
    // YUY2 frames.
    const char* caps = "video/x-raw,format=YUY2,width=320,height=240,framerate=15/1";
    VirtualDevices devices(
        QString("Yuv Camera=videotestsrc is-live=true pattern=smpte ! capsfilter caps=%1").arg(caps));
    const struct {
        bool as32;
        const char* format;
        QImage::Format qformat;
    } cases[] = {{false, "BGR", QImage::Format_BGR888}, {true, "BGRx", QImage::Format_RGB32}};
    for (const auto& c : cases) {
        RecordedMessages boxes;
        TVideoCapture vc;
        vc.SetWantAudio(false);
        vc.SetWantCapture(false);
        vc.SetWantBitmaps32(c.as32);
        QImage grabbed;
        vc.OnBitmapGrabbed = [&](const TCapturedBitmap& image) { grabbed = image; };
        ASSERT_TRUE(vc.Init());
        vc.ChooseDevices("Yuv Camera", "", true);
        ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
        ASSERT_TRUE(vc.CaptureFrame());
        ASSERT_TRUE(WaitUntil([&] { return !grabbed.isNull(); }));
        const QImage expected = ConvertedByVideoconvert(caps, c.format, c.qformat);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(grabbed.format(), c.qformat);
        ASSERT_EQ(grabbed.size(), expected.size());
        int differing = 0;
        // Only pixel bytes are compared, not row padding: 960 bytes per row at 24 bits, 1280 at
        // 32.
        const int bytes = grabbed.width() * (c.as32 ? 4 : 3);
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < bytes; ++x)
                differing +=
                    (c.as32 && x % 4 == 3) ? 0 : grabbed.constScanLine(y)[x] != expected.constScanLine(y)[x];
        EXPECT_EQ(differing, 0) << c.format;
    }
}

} // namespace
} // namespace quelm::test

namespace quelm::test {
namespace {

// The preview converts frames only while it is on screen, at the widget's size.
TEST(CaptureFrames, ThePreviewShowsFramesOnlyWhileOnScreen) {
    VirtualDevices devices(QString("Test Camera=%1").arg(LiveCamera)); // a white ball on black
    RecordedMessages boxes;
    TVideoCapture vc;
    vc.SetWantAudio(false);
    vc.SetWantCapture(false);
    // The blue background shows wherever no frame has been painted.
    vc.SetColor(Qt::blue);
    vc.resize(160, 120);
    int rendered = 0;
    vc.OnFrameRendered = [&](TVideoCapture*) { ++rendered; };
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Test Camera", "", true);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return rendered >= 5; })) << "frames are announced while hidden";
    // Pixel (2, 2) of the widget's own rendering: blue while no frame is painted, black once the
    // pattern's background shows.
    auto corner = [&] { return vc.grab().toImage().pixelColor(2, 2); };
    EXPECT_EQ(corner(), QColor(Qt::blue)) << "no frame was converted for a hidden preview";
    vc.show();
    EXPECT_TRUE(WaitUntil([&] { return corner() == QColor(Qt::black); }))
        << "the shown preview paints frames";
    vc.hide();
}

} // namespace
} // namespace quelm::test
