// Failures: boxes with their caption and code, a source that fails mid-run (device lost, restart), a
// pipeline error (abort), and the presenter that never blocks an unattended run.
#include "capture/capture_graph.h"
#include "capture_fixture.h"

#include <QFileInfo>

namespace quelm::test {
namespace {

// Reaches the element inside the capture filter whose src pad carries the camera's buffers;
// FailOnce probes that pad and posts its error from the pad's parent.
GstElement* Innermost(GstElement* element) {
    return InnermostSource(element);
}

// Makes the camera's source post one error from its streaming thread, as a camera does when it is
// unplugged (a resource read error) or when its stream breaks (a stream error). The probe's state belongs
// to the probe, so a streaming thread still in it when the test ends never reaches a finished stack frame.
class FailOnce {
public:
    // Holds the pad reference from gst_element_get_static_pad until the destructor. The Trigger
    // takes its own reference to the pad's parent and is deleted by the probe's destroy notify, so
    // GStreamer, not this object, decides when it goes.
    FailOnce(GstElement* vcap, bool resourceError)
        : pad(gst_element_get_static_pad(Innermost(vcap), "src")) {
        auto* trigger = new Trigger{GST_ELEMENT(gst_pad_get_parent(pad)), resourceError};
        probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, Probe, trigger,
                                  [](gpointer data) { delete static_cast<Trigger*>(data); });
    }
    // Removing the probe makes GStreamer run the destroy notify that deletes the Trigger; the pad
    // reference is dropped only after that.
    ~FailOnce() {
        gst_pad_remove_probe(pad, probe);
        gst_object_unref(pad);
    }
    // A copy would remove the same probe and release the same pad reference twice.
    FailOnce(const FailOnce&) = delete;
    FailOnce& operator=(const FailOnce&) = delete;

private:
    struct Trigger {
        GstElement* source; // a reference of its own
        bool resource;
        // Starts armed so the first buffer through the probe fires; exchange(false) tests and
        // disarms in one step, so at most one error is posted.
        std::atomic<bool> armed{true};
        ~Trigger() { gst_object_unref(source); }
    };

    // Runs on the streaming thread for every buffer on the pad. Only the first call posts an
    // element error on the source, which the tests expect the component to treat as a loss; every
    // later buffer passes unchanged.
    static GstPadProbeReturn Probe(GstPad*, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<Trigger*>(data);
        if (!self->armed.exchange(false))
            return GST_PAD_PROBE_OK;
        if (self->resource)
            GST_ELEMENT_ERROR(self->source, RESOURCE, READ, ("Could not read from resource."), (nullptr));
        else
            GST_ELEMENT_ERROR(self->source, STREAM, FAILED, ("Internal data stream error."), (nullptr));
        // The buffer that triggered the error is dropped instead of passed downstream.
        return GST_PAD_PROBE_DROP;
    }

    GstPad* pad;
    gulong probe = 0;
};

// Members are built in declaration order, so the virtual camera variables and the message recorder
// exist before vc and outlive it. Recording uses temp1.avi as its temporary file and
// def_capture1.avi as its clip, in a per-test directory, and each counter follows one component
// event.
class CaptureFailures : public testing::Test {
protected:
    CaptureFailures()
        : devices(QString("Test Camera=%1").arg(LiveCamera)) {
        vc.SetWantAudio(false);
        vc.SetUseTempFile(true);
        vc.SetTempCaptureFileName(dir.file("temp1.avi"));
        vc.SetCaptureFileName(dir.file("def_capture1.avi"));
        vc.OnStartPreview = [this](TVideoCapture*) { ++previewStarts; };
        vc.OnDeviceLost = [this](TVideoCapture*) { ++lost; };
        vc.OnAborted = [this](TVideoCapture*) { ++aborted; };
        vc.OnBitmapGrabbed = [this](const TCapturedBitmap&) { ++grabbed; };
    }
    // Leaves the component previewing the ball-pattern camera with no audio device; a failed step
    // ends this helper and prints the recorded boxes.
    void Start() {
        ASSERT_TRUE(vc.Init());
        vc.ChooseDevices("Test Camera", "", true);
        ASSERT_TRUE(vc.Previewing()) << boxes.Texts().join("\n").toStdString();
    }
    // Counts against the total taken before the request, so an earlier delivery cannot satisfy it;
    // false when the request is refused or nothing arrives within the default timeout.
    bool FrameArrives() {
        const int before = grabbed;
        return vc.CaptureFrame() && WaitUntil([&] { return grabbed > before; });
    }

    VirtualDevices devices;
    RecordedMessages boxes;
    TempDir dir;
    TVideoCapture vc;
    int previewStarts = 0, lost = 0, aborted = 0, grabbed = 0;
};

TEST_F(CaptureFailures, ALostCameraIsReportedAndThePreviewStartsAgain) {
    Start();
    ASSERT_TRUE(FrameArrives());
    // Taken after the first frame, so only a restart caused by the loss raises the count.
    const int startsBefore = previewStarts;
    // The probe fires on the next buffer, posting a resource read error as an unplugged camera
    // would.
    FailOnce fail(vc.VCapFilter(), true);
    ASSERT_TRUE(WaitUntil([&] { return lost == 1; }));
    EXPECT_EQ(aborted, 0);
    EXPECT_GT(previewStarts, startsBefore) << "the preview was started again";
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(FrameArrives()) << "frames flow after the restart";
    EXPECT_TRUE(FrameArrives());
    // Two later frames passed the disarmed probe, yet the count stays at one.
    EXPECT_EQ(lost, 1) << "one failure is one loss";
}

TEST_F(CaptureFailures, ACameraLostWhileRecordingStillLeavesACompleteClip) {
    Start();
    const QString clip = dir.file("Warning_cam1.avi");
    vc.SetCaptureFileName(clip);
    int stops = 0;
    vc.OnStopCapture = [&](TVideoCapture*) { ++stops; };
    ASSERT_TRUE(vc.StartCapture(false));
    // Twenty frames are written first, so the clip has enough content for the frame check below.
    ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 20; }));
    FailOnce fail(vc.VCapFilter(), true);
    // Both the loss and the end of the recording it forced are awaited.
    ASSERT_TRUE(WaitUntil([&] { return lost == 1 && stops == 1; }));
    EXPECT_FALSE(vc.Capturing());
    EXPECT_TRUE(WaitUntil([&] { return vc.Previewing(); }));
    // ReadClip succeeds only when the file decodes to its end, so this checks that the clip was
    // finished despite the loss.
    const ClipFacts facts = ReadClip(clip);
    ASSERT_TRUE(facts.ok) << facts.error.toStdString();
    EXPECT_GE(facts.videoFrames, 15);
    // No temporary file is left behind after the lost recording.
    EXPECT_FALSE(QFileInfo::exists(dir.file("temp1.avi")));
}

TEST_F(CaptureFailures, AStreamErrorWhileRecordingIsALossThatLeavesACompleteClip) {
    Start();
    const QString clip = dir.file("Warning_cam1.avi");
    vc.SetCaptureFileName(clip);
    ASSERT_TRUE(vc.StartCapture(false));
    ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 20; }));
    FailOnce fail(vc.VCapFilter(), false);
    ASSERT_TRUE(WaitUntil([&] { return lost == 1; }));
    EXPECT_EQ(aborted, 0);
    // LostReason carries the text of the posted stream error.
    EXPECT_TRUE(vc.LostReason().contains("Internal data stream error")) << vc.LostReason().toStdString();
    EXPECT_FALSE(vc.Capturing());
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(FrameArrives()) << "the pipeline was started afresh";
    const ClipFacts facts = ReadClip(clip);
    ASSERT_TRUE(facts.ok) << facts.error.toStdString();
    EXPECT_GE(facts.videoFrames, 15);
}

TEST_F(CaptureFailures, AStreamErrorDuringAPlainPreviewIsALossAndThePreviewStartsAgain) {
    Start();
    ASSERT_TRUE(FrameArrives());
    FailOnce fail(vc.VCapFilter(), false);
    ASSERT_TRUE(WaitUntil([&] { return lost == 1; }));
    EXPECT_EQ(aborted, 0);
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(FrameArrives());
}

TEST_F(CaptureFailures, AFailingFileWriterEndsTheClipButNotThePreview) {
    Start();
    ASSERT_TRUE(vc.StartCapture(false));
    ASSERT_TRUE(WaitUntil([&] { return vc.NotDropped() >= 3; }));
    // The test looks up the capture graph's element named MyFileWriter and posts a no-space error
    // on it directly from the test thread.
    GstElement* writer = gst_bin_get_by_name(GST_BIN(vc.CaptureGraph()), "MyFileWriter");
    ASSERT_NE(writer, nullptr);
    GST_ELEMENT_ERROR(writer, RESOURCE, NO_SPACE_LEFT, ("No space left on the resource."), (nullptr));
    // gst_bin_get_by_name returned a new reference, released here.
    gst_object_unref(writer);
    // This failure counts as an abort, not a loss: only the recording ends, and the preview keeps
    // running.
    ASSERT_TRUE(WaitUntil([&] { return aborted == 1; })) << "the broken branch is not waited for";
    EXPECT_FALSE(vc.Capturing());
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(FrameArrives());
    EXPECT_TRUE(FrameArrives());
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(lost, 0);
}

TEST_F(CaptureFailures, AnUnwritableRecordingFileRefusesTheRecording) {
    vc.SetUseTempFile(false);
    // With the temporary file off, the clip path lies in a folder that does not exist, so running
    // the graph fails and the box shows the general failure code 80004005.
    vc.SetCaptureFileName(dir.file("no-such-folder/clip.avi"));
    Start();
    EXPECT_FALSE(vc.StartCapture(false));
    EXPECT_TRUE(boxes.Texts().contains("Error 80004005: Cannot run graph!"))
        << boxes.Texts().join("\n").toStdString();
    EXPECT_FALSE(vc.Capturing());
}

TEST_F(CaptureFailures, AnUnknownCameraNameShowsTheBoxWithCodeZeroAndLeavesNoGraph) {
    ASSERT_TRUE(vc.Init());
    int changes = 0;
    vc.OnChangeDevice = [&](TVideoCapture*) { ++changes; };
    TGraphConfig config;
    // The restored configuration names a camera that no virtual device provides, and it turns
    // audio off.
    config.RestoreGraph("VCapSource=\"Unplugged Camera\",WantAudio=0");
    vc.RestoreGraph(&config);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].Caption, "DirectShow - Capture");
    EXPECT_EQ(boxes.messages[0].Text,
              "Error 0.\r\nCan't create video capture filter - propably you havn't video capture device!");
    EXPECT_EQ(vc.CaptureGraph(), nullptr);
    EXPECT_FALSE(vc.Previewing());
    EXPECT_EQ(changes, 1) << "the restore still reports the change";
}

TEST_F(CaptureFailures, BuildRefusalsAndTheirBoxes) {
    // One row per build refusal: box is the text expected among the recorded boxes, and previews
    // is whether the preview must still run.
    struct Case {
        const char* name;
        std::function<void(TVideoCapture&)> setup;
        const char* box; // nullptr: no box
        bool previews;
    };
    const Case cases[] = {
        {"no recording file", [](TVideoCapture& v) { v.SetUseTempFile(false), v.SetCaptureFileName(""); },
         "Capture filename required!", false},
        {"audio wanted, none chosen", [](TVideoCapture& v) { v.SetWantAudio(true), v.SetWantDVAudio(true); },
         "Can't find ACapture:IAMStreamConfig!", false},
        {"forced rate the camera lacks",
         [](TVideoCapture& v) {
             // This case expects both the box and a running preview: the forced rate is refused,
             // but the graph is still built.
             v.SetUseFrameRate(true);
             v.SetFrameRate(12.5);
         },
         "Cannot set frame rate for capture!", true},
        {"nothing to record", [](TVideoCapture& v) { v.SetWantCapture(false), v.SetCaptureFileName(""); },
         nullptr, true},
    };
    ASSERT_TRUE(vc.Init());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh component per case keeps one case's settings from reaching the next; only the
        // fixture's vc was initialised above.
        TVideoCapture v;
        v.SetWantAudio(false);
        v.SetUseTempFile(true);
        v.SetTempCaptureFileName(dir.file("temp2.avi"));
        c.setup(v);
        // Cleared per case so the expectations see only this case's boxes.
        boxes.messages.clear();
        v.ChooseDevices("Test Camera", "", true);
        EXPECT_EQ(v.Previewing(), c.previews);
        if (c.box)
            EXPECT_TRUE(boxes.Texts().contains(c.box)) << boxes.Texts().join("\n").toStdString();
        else
            EXPECT_TRUE(boxes.messages.empty()) << boxes.Texts().join("\n").toStdString();
        // Every box, whichever case raised it, uses the same caption.
        for (const auto& m : boxes.messages)
            EXPECT_EQ(m.Caption, "DirectShow - Capture");
    }
}

TEST_F(CaptureFailures, ACancelledConfirmationLeavesThePreviewRunning) {
    Start();
    // Questions with Yes and Cancel buttons now get Cancel from the recorder.
    boxes.answer = TMessageAnswer::Cancel;
    EXPECT_FALSE(vc.StartCapture(true));
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].Text, "Starting capture!");
    EXPECT_EQ(boxes.messages[0].Buttons, TMessageButtons::YesCancel);
    EXPECT_FALSE(vc.Capturing());
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(FrameArrives());
    // Answering Yes to the same question lets the recording start.
    boxes.answer = TMessageAnswer::Yes;
    EXPECT_TRUE(vc.StartCapture(true));
    EXPECT_TRUE(vc.StopCapture());
}

TEST_F(CaptureFailures, ATimeLimitOfZeroStopsAtTheFirstTick) {
    Start();
    vc.SetUseTimeLimit(true);
    // A zero limit ends the recording by itself, and the clip is left at the capture file name.
    vc.SetTimeLimit(0);
    ASSERT_TRUE(vc.StartCapture(false));
    EXPECT_TRUE(WaitUntil([&] { return !vc.Capturing(); }));
    EXPECT_TRUE(vc.Previewing());
    EXPECT_TRUE(QFileInfo::exists(dir.file("def_capture1.avi")));
}

TEST_F(CaptureFailures, WithoutCaptureWantedARecordingIsRefusedSilently) {
    vc.SetWantCapture(false);
    Start();
    EXPECT_FALSE(vc.StartCapture(false));
    EXPECT_FALSE(vc.StopCapture());
    EXPECT_TRUE(boxes.messages.empty());
}

TEST(CaptureMessages, TheDefaultPresenterWritesToStandardErrorAndNeverBlocksHere) {
    // With no recorder, the default presenter is in effect; on the offscreen platform it must not
    // open modal boxes.
    ASSERT_TRUE(ModalBoxesDisabled()) << "tests run on the offscreen platform";
    testing::internal::CaptureStderr();
    const TMessageAnswer answer =
        PresentCaptureMessage({CaptureCaption, "Starting capture!", TMessageButtons::YesCancel});
    // %x is filled with CaptureGeneralFailure in hexadecimal, which appears below as 80004005.
    ShowCaptureError("Error %x: Cannot run preview graph!", CaptureGeneralFailure);
    const std::string err = testing::internal::GetCapturedStderr();
    // With no one to answer, the question gets Cancel.
    EXPECT_EQ(answer, TMessageAnswer::Cancel);
    EXPECT_NE(err.find("DirectShow - Capture: Starting capture!"), std::string::npos);
    EXPECT_NE(err.find("Error 80004005: Cannot run preview graph!"), std::string::npos);
}

} // namespace
} // namespace quelm::test
