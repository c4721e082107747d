// Every way a camera stops delivering frames is a lost device: end of stream, a stream error, a format
// that no longer negotiates, frames that stop arriving, the device unplugged. Each is reported once with
// its reason, and the camera gives pictures again once its source is back.
#include "capture/capture_graph.h"
#include "capture_fixture.h"

namespace quelm::test {
namespace {

// Drops every buffer of the camera's source while armed: the pipeline runs on, but no frame arrives.
struct Silence {
    std::atomic<bool> on{true};
    GstPad* pad = nullptr;
    gulong id = 0;
    explicit Silence(GstElement* vcap) {
        GstElement* source = InnermostSource(vcap);
        pad = gst_element_get_static_pad(source, "src");
        id = gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                return static_cast<Silence*>(data)->on.load() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
            },
            this, nullptr);
    }
    ~Silence() {
        gst_pad_remove_probe(pad, id);
        gst_object_unref(pad);
    }
};

struct LossCase {
    const char* name;
    const char* description;                                          // the camera "Cam"
    const char* reason;                                               // part of the reported reason
    std::function<void(TVideoCapture&, std::shared_ptr<void>&)> stop; // makes it stop
    std::function<void(TVideoCapture&, std::shared_ptr<void>&)> back; // the source returns
};

// A failure names its case.
void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name << " (" << c.description << ")";
}

class CaptureLoss : public testing::TestWithParam<LossCase> {};

TEST_P(CaptureLoss, IsReportedOnceWithItsReasonAndThePictureComesBack) {
    const LossCase& c = GetParam();
    VirtualDevices devices(QString("Cam=%1").arg(c.description));
    RecordedMessages boxes;
    TVideoCapture vc;
    vc.SetWantAudio(false);
    vc.SetWantCapture(false);
    int lost = 0, grabbed = 0;
    vc.OnDeviceLost = [&](TVideoCapture*) { ++lost; };
    vc.OnBitmapGrabbed = [&](const TCapturedBitmap&) { ++grabbed; };
    auto frameArrives = [&] {
        const int before = grabbed;
        return WaitUntil([&] { return vc.CaptureFrame() && grabbed > before; }, 30000);
    };
    ASSERT_TRUE(vc.Init());
    vc.ChooseDevices("Cam", "", true);
    ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    ASSERT_TRUE(frameArrives());
    std::shared_ptr<void> state;
    if (c.stop)
        c.stop(vc, state);
    ASSERT_TRUE(WaitUntil([&] { return lost >= 1; }, 30000)) << "no loss reported";
    EXPECT_TRUE(vc.LostReason().contains(QLatin1String(c.reason))) << vc.LostReason().toStdString();
    // The component tries the preview once more; a source still gone is then left alone. Either the
    // retry brings frames or it fails and the preview stops, however long the retry takes.
    ASSERT_TRUE(WaitUntil([&] { return vc.FramesFlowing() || !vc.Previewing(); }, 30000));
    const int lossesWhileGone = lost;
    EXPECT_LE(lossesWhileGone, 2) << "a camera that stays gone is not restarted in a loop";
    if (c.back)
        c.back(vc, state);
    if (!vc.Previewing())
        vc.ChooseDevices("Cam", "", true);
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(frameArrives()) << "the picture is back";
    EXPECT_TRUE(WaitUntil([&] { return vc.FramesFlowing(); }, 20000));
}

const LossCase kLossCases[] = {
    {"EndOfStream", LiveCamera, "the stream ended",
     [](TVideoCapture& vc, std::shared_ptr<void>&) {
         // The source ends its stream as a file or a camera that closes it would.
         gst_element_send_event(InnermostSource(vc.VCapFilter()), gst_event_new_eos());
     },
     nullptr},
    {"StreamError", LiveCamera, "Internal data stream error",
     [](TVideoCapture& vc, std::shared_ptr<void>&) {
         GstElement* source = InnermostSource(vc.VCapFilter());
         GST_ELEMENT_ERROR(source, STREAM, FAILED, ("Internal data stream error."), (nullptr));
     },
     nullptr},
    {"FormatDoesNotNegotiate",
     "videotestsrc is-live=true pattern=ball ! capsfilter name=cf caps=video/x-raw,width=640,height=480", "",
     [](TVideoCapture& vc, std::shared_ptr<void>&) {
         GstElement* cf = gst_bin_get_by_name(GST_BIN(vc.VCapFilter()), "cf");
         ASSERT_NE(cf, nullptr);
         GstCaps* odd = gst_caps_from_string("video/x-raw,format=GRAY8,width=33,height=17");
         g_object_set(cf, "caps", odd, nullptr);
         gst_caps_unref(odd);
         gst_object_unref(cf);
     },
     [](TVideoCapture& vc, std::shared_ptr<void>&) {
         vc.ChooseDevices("Cam", "", true); // a fresh graph from the device's own description
     }},
    {"FramesStop", LiveCamera, "no frame for",
     [](TVideoCapture& vc, std::shared_ptr<void>& state) {
         state = std::make_shared<Silence>(vc.VCapFilter());
     },
     [](TVideoCapture&, std::shared_ptr<void>& state) { static_cast<Silence*>(state.get())->on = false; }},
    {"DeviceRemoved", LiveCamera, "the device was removed",
     [](TVideoCapture&, std::shared_ptr<void>&) {
         qputenv("QUELM_VIRTUAL_CAMERAS", "Other=videotestsrc is-live=true");
         RefreshDeviceLists();
     },
     [](TVideoCapture&, std::shared_ptr<void>&) {
         qputenv("QUELM_VIRTUAL_CAMERAS", QString("Cam=%1").arg(LiveCamera).toUtf8());
         RefreshDeviceLists();
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, CaptureLoss, testing::ValuesIn(kLossCases),
                         [](const testing::TestParamInfo<LossCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace quelm::test
