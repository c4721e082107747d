// Building and dismantling the pipeline behind a capture component: source elements for the selected
// devices, then the branches (source format, DV decoding, video tee, audio tee, audio preview, recording
// checks, video preview with the frame grabber), and their removal again.
#include "capture/capture_graph.h"
#include "capture/capture_messages.h"
#include "capture/video_capture.h"
#include "core/thread_handover.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QFile>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quelm {
namespace {

// Process-wide counter starting at 1. MakeGraph stamps each new pipeline with the next value, and
// BusSync sends it with every forwarded message, so messages from a replaced pipeline can be told
// apart.
std::atomic<std::uint64_t> NextGeneration{1};

// Returns an empty handle when the factory is not installed; callers check for that.
gst::Element Make(const char* factory, const char* name = nullptr) {
    return gst::Element::Sink(gst_element_factory_make(factory, name));
}

} // namespace

// Walks down nested bins, taking the first source element at each level, and returns the element
// itself when it is not a bin. It stops at a bin that has no source. The result is borrowed and is
// kept alive by its bin.
GstElement* InnermostSource(GstElement* element) {
    while (element && GST_IS_BIN(element)) {
        GstIterator* it = gst_bin_iterate_sources(GST_BIN(element));
        GValue item = G_VALUE_INIT;
        GstElement* found = nullptr;
        if (gst_iterator_next(it, &item) == GST_ITERATOR_OK)
            found = GST_ELEMENT(g_value_get_object(&item));
        g_value_unset(&item);
        gst_iterator_free(it);
        if (!found)
            break;
        element = found;
    }
    return element;
}

// Does nothing when there is no pipeline, so RunEpoch moves only when a pipeline was really
// stopped.
void StopPipeline(TCaptureGraph& graph) {
    if (graph.Pipeline) {
        // The epoch moves once the streaming threads are joined: a message they posted while stopping
        // carries the old one and is never taken for the next run's.
        gst_element_set_state(graph.Pipeline.get(), GST_STATE_NULL);
        ++graph.RunEpoch;
    }
}

TFrameConverter::~TFrameConverter() {
    Reset();
}

// Frees the cached converter, so the next Convert builds a new one.
void TFrameConverter::Reset() {
    if (FConverter)
        gst_video_converter_free(FConverter);
    FConverter = nullptr;
}

// Returns a null image when the image cannot be allocated, the output format is rejected, or no
// converter can be made. The converter is cached and rebuilt only when the input or output
// description changes, so a steady stream pays for setup once.
QImage TFrameConverter::Convert(const GstVideoFrame& frame, GstVideoFormat video, QImage::Format format,
                                int width, int height, bool fast) {
    QImage image(width, height, format);
    if (image.isNull())
        return {};
    GstVideoInfo out;
    if (!gst_video_info_set_format(&out, video, static_cast<guint>(width), static_cast<guint>(height)))
        return {};
    // The converter changes format and size only: rate and interlacing as the source's.
    GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&frame.info);
    GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&frame.info);
    GST_VIDEO_INFO_INTERLACE_MODE(&out) = GST_VIDEO_INFO_INTERLACE_MODE(&frame.info);
    // Stride and size come from the QImage, so the converter writes straight into its rows,
    // padding included; for a 320 x 240 BGRx output that is 1280 bytes a row and 307200 in all.
    out.stride[0] = static_cast<gint>(image.bytesPerLine());
    out.size = static_cast<gsize>(image.sizeInBytes());
    if (!FConverter || !gst_video_info_is_equal(&FIn, &frame.info) || !gst_video_info_is_equal(&FOut, &out)) {
        Reset();
        FIn = frame.info;
        FOut = out;
        // The defaults are those of videoconvert, so a grabbed frame has the colours it had before; the
        // preview scales bilinearly, which is enough for a picture on screen.
        GstStructure* config =
            fast ? gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD,
                                     GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_LINEAR,
                                     nullptr)
                 : nullptr;
        // A copy, because gst_video_converter_new takes a non-const description.
        GstVideoInfo in = frame.info;
        FConverter = gst_video_converter_new(&in, &out, config);
    }
    if (!FConverter)
        return {};
    // The buffer wraps the image's memory without copying it and has no free callback; the image
    // owns the memory and outlives the buffer, which is released when this function returns.
    gst::Buffer wrapped = gst::Buffer::Adopt(gst_buffer_new_wrapped_full(
        GstMemoryFlags(0), image.bits(), out.size, 0, out.size, nullptr, nullptr));
    GstVideoFrame target;
    if (!wrapped || !gst_video_frame_map(&target, &out, wrapped.get(), GST_MAP_WRITE))
        return {};
    gst_video_converter_frame(FConverter, &frame, &target);
    gst_video_frame_unmap(&target);
    return image;
}

namespace {

// True when the element's class has at least one property that can be written after construction,
// other than name and parent; that decides whether a settings dialog is offered.
bool HasWritableProperties(GstElement* element) {
    if (!element)
        return false;
    guint n = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &n);
    bool any = false;
    for (guint i = 0; i < n && !any; ++i) {
        const GParamSpec* p = specs[i];
        any = (p->flags & G_PARAM_WRITABLE) && !(p->flags & G_PARAM_CONSTRUCT_ONLY) &&
              std::strcmp(p->name, "name") != 0 && std::strcmp(p->name, "parent") != 0;
    }
    // Only the array is freed; the property specs belong to the class.
    g_free(specs);
    return any;
}

// The QImage format that wraps a mapped frame of this video format, Invalid when none does.
QImage::Format WrapFormat(GstVideoFormat format) {
    switch (format) {
    case GST_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32;
    case GST_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32;
    case GST_VIDEO_FORMAT_BGR:
        return QImage::Format_BGR888;
    case GST_VIDEO_FORMAT_RGB:
        return QImage::Format_RGB888;
    case GST_VIDEO_FORMAT_RGB16:
        return QImage::Format_RGB16;
    case GST_VIDEO_FORMAT_RGB15:
        return QImage::Format_RGB555;
    default:
        return QImage::Format_Invalid;
    }
}

// An image over a mapped frame: it keeps the buffer mapped and referenced until the image is freed.
QImage WrapFrame(GstBuffer* buffer, const GstVideoInfo& info, QImage::Format format) {
    // The frame lives on the heap because the image's cleanup function unmaps and deletes it when
    // the last copy of the image goes.
    auto* frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, &info, buffer, GST_MAP_READ)) {
        delete frame;
        return {};
    }
    // Only plane 0 is wrapped, so this suits the packed formats WrapFormat accepts.
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    if (stride % 4 != 0) { // QImage rows start on 32-bit boundaries
        gst_video_frame_unmap(frame);
        delete frame;
        return {};
    }
    // The image is built over read-only data, so writing to it makes a copy instead of touching
    // the mapped buffer.
    return QImage(
        static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_INFO_WIDTH(&info),
        GST_VIDEO_INFO_HEIGHT(&info), stride, format,
        [](void* p) {
            auto* mapped = static_cast<GstVideoFrame*>(p);
            gst_video_frame_unmap(mapped);
            delete mapped;
        },
        frame);
}

// A requested frame in the grabber's format, at the source's size; `converter` belongs to the calling thread.
QImage GrabbedFrame(TSampleGrabberCB* cb, GstBuffer* buffer, const GstVideoInfo& info,
                    TFrameConverter& converter) {
    // Three paths: with an unknown grab format the camera's own format is wrapped, or converted
    // when it differs; with a matching format the frame is wrapped without copying; otherwise the
    // converter copies it at full size.
    const GstVideoFormat source = GST_VIDEO_INFO_FORMAT(&info);
    if (cb->FGrabVideoFormat == GST_VIDEO_FORMAT_UNKNOWN) {
        const QImage::Format wrap = WrapFormat(source);
        if (wrap == QImage::Format_Invalid)
            return {};
        const QImage view = WrapFrame(buffer, info, wrap);
        // For example, with the 24-bit device setting a BGR frame is returned as the wrapped view,
        // while a BGRx frame is wrapped as RGB32 and converted to BGR888.
        return wrap == cb->FGrabFormat ? view : view.convertToFormat(cb->FGrabFormat);
    }
    if (source == cb->FGrabVideoFormat)
        return WrapFrame(buffer, info, cb->FGrabFormat);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return {};
    QImage image = converter.Convert(frame, cb->FGrabVideoFormat, cb->FGrabFormat,
                                     GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), false);
    gst_video_frame_unmap(&frame);
    return image;
}

// Streaming thread: the frame as the preview shows it, 32-bit at the widget's size.
QImage PreviewFrame(TSampleGrabberCB* cb, GstBuffer* buffer, const GstVideoInfo& info) {
    // The widget's size is published through atomics; zero or less means nothing can be painted
    // and no frame is converted.
    const int width = cb->FViewWidth.load();
    const int height = cb->FViewHeight.load();
    if (width <= 0 || height <= 0)
        return {};
    // A frame that is already BGRx at the widget's size is shown without any copy.
    if (GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGRx && GST_VIDEO_INFO_WIDTH(&info) == width &&
        GST_VIDEO_INFO_HEIGHT(&info) == height)
        return WrapFrame(buffer, info, QImage::Format_RGB32);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return {};
    QImage image =
        cb->FPaintConverter.Convert(frame, GST_VIDEO_FORMAT_BGRx, QImage::Format_RGB32, width, height, true);
    gst_video_frame_unmap(&frame);
    return image;
}

// Streaming thread: every sample of the preview branch, in the camera's own format.
GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
    auto* cb = static_cast<TSampleGrabberCB*>(data);
    gst::Sample sample = gst::Sample::Adopt(gst_app_sink_pull_sample(sink));
    // A missing sample is not an error for the pipeline; the branch keeps running.
    if (!sample)
        return GST_FLOW_OK;
    TVideoCapture* owner = cb->FOwner;
    ++cb->FSamples;
    if (cb->FIsGrabber) {
        // exchange clears the request, so one request yields at most one grab. After a grab
        // FLatest is cleared; otherwise it keeps this sample under FLock.
        const bool grab = cb->FEnable.exchange(false) && cb->Grab(sample.get(), cb->FGrabConverter);
        std::lock_guard lock(cb->FLock);
        cb->FLatest = grab ? gst::Sample() : sample;
    }
    // The preview converts a frame only while it is on screen and has shown the one before.
    bool painted = false;
    GstVideoInfo info;
    // A frame is converted only while the preview is shown and the last hand-over has been taken,
    // so a busy GUI skips frames instead of queueing them.
    if (cb->FShown.load() && !cb->FPending.load() &&
        gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) {
        QImage image = PreviewFrame(cb, gst_sample_get_buffer(sample.get()), info);
        if (!image.isNull()) {
            std::lock_guard lock(cb->FPaintLock);
            cb->FPaintImage = std::move(image);
            painted = true;
        }
    }
    // One hand-over pending at most: it paints the latest frame and announces every sample since the last.
    // Without a picture to show or a listener it comes twice a second, to notice a listener set meanwhile.
    const std::int64_t now = g_get_monotonic_time();
    // For example, with nothing painted and no listener, a hand-over 300 ms after the last one is
    // not due, while one 600 ms after it is.
    const bool due = painted || cb->FAnnounce.load() || now - cb->FLastHandOver.load() >= G_USEC_PER_SEC / 2;
    // Only the call that turns FPending from false to true posts, so at most one hand-over waits
    // in the owner's queue.
    if (owner && due && !cb->FPending.exchange(true)) {
        cb->FLastHandOver = now;
        PostTo(owner, [owner] { owner->HandleFrameRenderedQueued(); });
    }
    return GST_FLOW_OK;
}

GstBusSyncReply BusSync(GstBus*, GstMessage* message, gpointer data);

// Allocated for each pipeline's bus handler and deleted by the handler's destroy notify.
struct BusTarget {
    TVideoCapture* Owner;
    TCaptureGraph* Graph;
};

GstBusSyncReply BusSync(GstBus*, GstMessage* message, gpointer data) {
    auto* target = static_cast<BusTarget*>(data);
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    // Besides errors and end of stream, the source-ended element message posted by WatchSourceEnd
    // is forwarded.
    const bool sourceEnded = type == GST_MESSAGE_ELEMENT && gst_message_has_name(message, SourceEndedMessage);
    if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS || sourceEnded) {
        // Ref keeps the message alive for the posted lambda after the unref below.
        gst::Message copy = gst::Message::Ref(message);
        TVideoCapture* owner = target->Owner;
        // Generation and epoch are read now, on the posting thread, so the GUI thread can drop a
        // message from an older pipeline or an earlier run.
        const std::uint64_t generation = target->Graph->Generation;
        const std::uint64_t epoch = target->Graph->RunEpoch.load();
        PostTo(owner, [owner, copy, generation, epoch] {
            owner->HandleBusMessageQueued(copy.get(), generation, epoch);
        });
    }
    // A sync handler that drops a message owns it: without this unref every state change of a pipeline
    // would keep its message, and with it the pipeline, alive for ever.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool Link(GstElement* a, GstElement* b) {
    return gst_element_link(a, b);
}

// Streaming thread: the camera's stream ends. The pipeline's own end-of-stream message waits for every
// sink, so the source's end is announced by itself.
GstPadProbeReturn WatchSourceEnd(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    // Every event passes on unchanged; only end-of-stream also posts a message from the source
    // element.
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        // The pad's parent is the source element itself; Adopt releases the reference it came
        // with.
        gst::Element source = gst::Element::Adopt(gst_pad_get_parent_element(pad));
        if (source)
            gst_element_post_message(source.get(),
                                     gst_message_new_element(GST_OBJECT(source.get()),
                                                             gst_structure_new_empty(SourceEndedMessage)));
    }
    return GST_PAD_PROBE_OK;
}

// queue ! audioconvert ! audioresample ! the audio renderer (QUELM_AUDIO_SINK, a description, replaces the
// default renderer; tests use a fake sink). Empty when an element is missing.
std::vector<gst::Element> AudioPreviewChain() {
    gst::Element sink;
    const QByteArray custom = qgetenv("QUELM_AUDIO_SINK");
    if (!custom.isEmpty()) {
        // A description whose unlinked pads become ghost pads of the new bin, so it links like a
        // single element; a parse failure leaves the sink empty and so the whole chain empty.
        GError* error = nullptr;
        sink = gst::Element::Sink(gst_parse_bin_from_description(custom.constData(), TRUE, &error));
        g_clear_error(&error);
    } else {
        sink = Make("autoaudiosink");
    }
    std::vector<gst::Element> chain{Make("queue"), Make("audioconvert"), Make("audioresample"), sink};
    for (const auto& e : chain)
        if (!e)
            return {};
    return chain;
}

// Adds every element, then links from, then each element to the next. On the first failed link it
// returns false and leaves the elements already added in the bin.
bool AddChain(GstBin* bin, GstElement* from, const std::vector<gst::Element>& chain) {
    if (chain.empty())
        return false;
    for (const auto& e : chain)
        gst_bin_add(bin, e.get());
    GstElement* previous = from;
    for (const auto& e : chain) {
        if (!Link(previous, e.get()))
            return false;
        previous = e.get();
    }
    return true;
}

// dvdemux exposes its pads while running: video to the decoder, audio to the audio tee or a fake sink.
void OnDVPadAdded(GstElement* demux, GstPad* pad, gpointer data) {
    // Called by dvdemux on its streaming thread for each new pad, and directly by BuildGraph for
    // pads a reused demultiplexer already has.
    auto* graph = static_cast<TCaptureGraph*>(data);
    gst::GStr name{gst_pad_get_name(pad)};
    GstElement* target = nullptr;
    gst::Element spare;
    // The video pad feeds the decoder; any other pad goes to the audio tee only when a tee exists
    // and this demultiplexer is the kept splitter.
    if (std::strcmp(name.c_str(), "video") == 0) {
        target = graph->DVDec.get();
    } else if (graph->InfTee && graph->DVSplitter.get() == demux) {
        // The stream has audio: its tee and preview join the running pipeline now.
        GstObject* parent = gst_object_get_parent(GST_OBJECT(demux));
        GstBin* bin = GST_BIN(parent);
        // The tee is added only once, however many audio pads appear.
        if (!gst_object_has_as_parent(GST_OBJECT(graph->InfTee.get()), parent)) {
            gst_bin_add(bin, graph->InfTee.get());
            if (AddChain(bin, graph->InfTee.get(), graph->DVAudioChain))
                for (auto it = graph->DVAudioChain.rbegin(); it != graph->DVAudioChain.rend(); ++it)
                    gst_element_sync_state_with_parent(it->get());
            gst_element_sync_state_with_parent(graph->InfTee.get());
        }
        gst_object_unref(parent);
        target = graph->InfTee.get();
    }
    // A pad with no branch of its own still gets a consumer: a fake sink, added and started in the
    // running pipeline.
    if (!target) {
        spare = Make("fakesink");
        GstObject* parent = gst_object_get_parent(GST_OBJECT(demux));
        gst_bin_add(GST_BIN(parent), spare.get());
        gst_element_sync_state_with_parent(spare.get());
        gst_object_unref(parent);
        target = spare.get();
    }
    gst::Pad sinkPad = gst::Pad::Adopt(gst_element_get_static_pad(target, "sink"));
    // Links only a sink pad that is still free, so a second call for the same pad changes nothing.
    if (sinkPad && !gst_pad_is_linked(sinkPad.get()))
        gst_pad_link(pad, sinkPad.get());
}

} // namespace

// Returns false without touching FBuffer when the caps cannot be read or no image could be made.
bool TSampleGrabberCB::Grab(GstSample* sample, TFrameConverter& converter) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return false;
    QImage image = GrabbedFrame(this, gst_sample_get_buffer(sample), info, converter);
    if (image.isNull())
        return false;
    {
        // The image and its byte length change together under FLock.
        std::lock_guard lock(FLock);
        FBuffer = std::move(image);
        FBuffLen = static_cast<std::uint32_t>(FBuffer.sizeInBytes());
    }
    TVideoCapture* owner = FOwner;
    // Only the call that turns FBitmapPending from false to true posts, so one bitmap notice is
    // pending at most.
    if (owner && !FBitmapPending.exchange(true))
        PostTo(owner, [owner] { owner->HandleBitmapReadyQueued(); });
    return true;
}

void InstallBusForwarder(TVideoCapture* owner, TCaptureGraph* graph) {
    gst::Bus bus = gst::Bus::Adopt(gst_element_get_bus(graph->Pipeline.get()));
    // BusSync then runs on whichever thread posts to the bus. The BusTarget is deleted by the
    // destroy notify when the handler is replaced or the bus goes.
    gst_bus_set_sync_handler(bus.get(), BusSync, new BusTarget{owner, graph},
                             [](gpointer p) { delete static_cast<BusTarget*>(p); });
}

// These accessors return null while no graph exists.
GstPipeline* TVideoCapture::CaptureGraph() const {
    return FGraph && FGraph->Pipeline ? GST_PIPELINE(FGraph->Pipeline.get()) : nullptr;
}
GstElement* TVideoCapture::VCapFilter() const {
    return FGraph ? FGraph->VCap.get() : nullptr;
}
GstElement* TVideoCapture::ACapFilter() const {
    return FGraph ? FGraph->ACap.get() : nullptr;
}
GstElement* TVideoCapture::VCompFilter() const {
    return FGraph ? FGraph->VComp.get() : nullptr;
}
GstElement* TVideoCapture::ACompFilter() const {
    return FGraph ? FGraph->AComp.get() : nullptr;
}

// Keeps an existing pipeline, so calling it again changes nothing. A new pipeline is named after
// the object name when there is one, and it gets a new generation.
bool TVideoCapture::MakeGraph() {
    gst::EnsureInit();
    if (!FGraph)
        FGraph = std::make_unique<TCaptureGraph>();
    if (FGraph->Pipeline)
        return true;
    const QByteArray name = objectName().toUtf8();
    FGraph->Pipeline = gst::Element::Sink(gst_pipeline_new(name.isEmpty() ? nullptr : name.constData()));
    if (!FGraph->Pipeline)
        return false;
    FGraph->Generation = NextGeneration++;
    InstallBusForwarder(this, FGraph.get());
    return true;
}

// The pipeline is stopped, joining its streaming threads, before the bus handler is removed, so
// its BusTarget is gone before the graph it points to is freed.
void TVideoCapture::FreeCaptureFilters() {
    if (FGraph) {
        if (FGraph->Pipeline) {
            StopPipeline(*FGraph);
            gst::Bus bus = gst::Bus::Adopt(gst_element_get_bus(FGraph->Pipeline.get()));
            gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        }
        FGraph.reset();
    }
    // Unhooking the callback owner stops later samples from posting to this object.
    FGrabberCB->FOwner = nullptr;
    FGrabberCB->FIsGrabber = false;
    FGrabberCB->DropFrames();
    FDialogs = {};
}

void TVideoCapture::ReleaseAll() {
    FreeCaptureFilters();
    FGraphBuilt = false;
    FCapturing = false;
    FPreviewing = false;
    FMasterStream = -1;
}

// Starts from nothing every time. Any exception below ends in the catch, which frees the partial
// graph and returns false.
bool TVideoCapture::CreateCaptureFilters() {
    FreeCaptureFilters();
    try {
        std::uint32_t code = 0;
        gst::Element vcap;
        // With no video device selected the error carries code 0; a device whose element cannot be
        // made gives the general failure code.
        GstDevice* vdevice = FVCapDevice ? GST_DEVICE(FVCapDevice.get()) : nullptr;
        if (vdevice) {
            gst::GStr name{gst_device_get_display_name(vdevice)};
            FVCapFriendlyName = QString::fromUtf8(name.c_str());
            vcap = gst::Element::Sink(gst_device_create_element(vdevice, nullptr));
            code = vcap ? 0 : CaptureGeneralFailure;
        }
        if (!vcap)
            RaiseCaptureError("Error %x.\r\nCan't create video capture filter - propably you havn't video "
                              "capture device!",
                              code);
        if (!MakeGraph())
            RaiseCaptureError("Can't init graph. Probably DirectShow is not installed!", 0);
        FGraph->VCap = vcap;
        // The source-end probe goes on the source's static src pad; an element without one gets no
        // probe.
        if (gst::Pad out = gst::Pad::Adopt(gst_element_get_static_pad(vcap.get(), "src")))
            gst_pad_add_probe(out.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, WatchSourceEnd, nullptr,
                              nullptr);
        if (!gst_bin_add(GST_BIN(FGraph->Pipeline.get()), vcap.get()))
            RaiseCaptureError("Error %x: Can't add video capture filter into graph!", CaptureGeneralFailure);

        gst::Caps deviceCaps = gst::Caps::Adopt(gst_device_get_caps(vdevice));
        // Caps are used only when they are neither ANY nor empty; the first capability then
        // becomes the default format.
        if (deviceCaps && !gst_caps_is_any(deviceCaps.get()) && !gst_caps_is_empty(deviceCaps.get())) {
            FGraph->VCaps = VideoCapabilities(deviceCaps.get());
            FGraph->DeviceVCaps = deviceCaps;
        }
        FGraph->HasVStreamConf = !FGraph->VCaps.empty();
        if (FGraph->HasVStreamConf)
            FGraph->VFormat = FGraph->VCaps.front().Caps;
        else
            ShowCaptureError("Error %x: Can't find VCapture:IAMStreamConfig!", CaptureGeneralFailure);

        // A DV source always gets a decoder; the splitter is made only when both audio and DV
        // audio are wanted.
        if (IsDVSource()) {
            FGraph->DVDec = Make("dvdec", "MyDVDecoder");
            if (!FGraph->DVDec)
                RaiseCaptureError("Can't add DV Decoder", 0);
            if (FWantAudio && FWantDVAudio) {
                FGraph->DVSplitter = Make("dvdemux", "MyDVSplitter");
                if (!FGraph->DVSplitter)
                    RaiseCaptureError("Can't add DV Splitter", 0);
            }
        }

        if (FWantCapture && FVCompDevice) {
            FGraph->VComp = gst::Element::Sink(
                gst_element_factory_create(GST_ELEMENT_FACTORY(FVCompDevice.get()), "MyVideoCompressor"));
            // A low-latency encoder keeps the recording branch's queue short.
            if (FGraph->VComp &&
                g_object_class_find_property(G_OBJECT_GET_CLASS(FGraph->VComp.get()), "tune") &&
                std::strcmp(GST_OBJECT_NAME(gst_element_get_factory(FGraph->VComp.get())), "x264enc") == 0)
                gst_util_set_object_arg(G_OBJECT(FGraph->VComp.get()), "tune", "zerolatency");
        }

        if (FWantAudio) {
            GstElement* a = nullptr;
            // The DV splitter takes precedence over any selected audio device.
            if (FGraph->DVSplitter) {
                a = FGraph->DVSplitter.get();
            } else if (FACapDevice) {
                GstDevice* adevice = GST_DEVICE(FACapDevice.get());
                gst::GStr name{gst_device_get_display_name(adevice)};
                FACapFriendlyName = QString::fromUtf8(name.c_str());
                FGraph->ACap = gst::Element::Sink(gst_device_create_element(adevice, nullptr));
                if (!FGraph->ACap) {
                    // A missing audio element is reported, not raised; BuildGraph then refuses to
                    // build because audio is wanted without a source.
                    ShowCaptureError("Can't create audio capture filter!", 0);
                } else {
                    if (!gst_bin_add(GST_BIN(FGraph->Pipeline.get()), FGraph->ACap.get())) {
                        // The handle is cleared before raising, so the cleanup does not treat an
                        // element left outside the bin as part of the graph.
                        FGraph->ACap.reset();
                        RaiseCaptureError("Error %x: Can't add audio capture filter into graph!",
                                          CaptureGeneralFailure);
                    }
                    gst::Caps acaps = gst::Caps::Adopt(gst_device_get_caps(adevice));
                    if (acaps && !gst_caps_is_any(acaps.get()) && !gst_caps_is_empty(acaps.get()))
                        FGraph->ACaps = AudioCapabilities(acaps.get());
                    FGraph->HasAStreamConf = !FGraph->ACaps.empty();
                    if (FGraph->HasAStreamConf)
                        FGraph->AFormat = FGraph->ACaps.front().Caps;
                }
                a = FGraph->ACap.get();
            }
            if (FGraph->ACap || (FWantAudio && FWantDVAudio)) {
                if (FWantCapture && FACompDevice) {
                    FGraph->AComp = gst::Element::Sink(gst_element_factory_create(
                        GST_ELEMENT_FACTORY(FACompDevice.get()), "MyAudioCompressor"));
                    if (FGraph->AComp)
                        a = FGraph->AComp.get();
                }
                // True only for a DV source whose audio comes from the splitter with no compressor
                // in between; then a missing stream format is not reported.
                const bool dvAudio = IsDVSource() && a == FGraph->DVSplitter.get() && a;
                if (!FGraph->HasAStreamConf && !dvAudio)
                    ShowCaptureError("Can't find ACapture:IAMStreamConfig!", 0);
            }
        }
        return true;
    } catch (...) {
        FreeCaptureFilters();
        return false;
    }
}

bool TVideoCapture::PreallocateCaptureFile(std::uint32_t SizeMB) {
    // The byte count is formed in 64 bits: large sizes are refused by the file system, not wrapped.
    const off_t bytes = static_cast<off_t>(SizeMB) * 1048576;
    const QByteArray path = QFile::encodeName(FCaptureFile);
    // No O_TRUNC: the file keeps what it holds, which is why BuildGraph removes the capture file
    // first.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A size of 0 only creates the file.
    const bool ok = bytes == 0 || ::posix_fallocate(fd, 0, bytes) == 0;
    ::close(fd);
    return ok;
}

// Links one appsink to the tee: the grabber when bitmaps are wanted and it works, else a renderer.
// The grabber, when linked, also serves the preview, since OnNewSample paints from every sample.
bool TVideoCapture::RenderPreview(GstElement* source) {
    GstElement* pipeline = FGraph->Pipeline.get();
    // The sink takes the camera's own raw frames straight from the tee: no queue and no converter run
    // for every frame; the callback converts only the frames that are looked at (see OnNewSample).
    auto branch = [&](GstElement* sink) {
        if (!sink)
            return false;
        if (!GST_OBJECT_PARENT(sink))
            gst_bin_add(GST_BIN(pipeline), sink);
        gst::Caps raw = gst::Caps::Adopt(gst_caps_new_empty_simple("video/x-raw"));
        // Any raw video passes, one buffer is kept and older ones are dropped, and there is no
        // clock sync; samples arrive through the callbacks rather than signals.
        g_object_set(sink, "caps", raw.get(), "drop", TRUE, "max-buffers", 1u, "sync", FALSE, "emit-signals",
                     FALSE, "enable-last-sample", FALSE, nullptr);
        return Link(source, sink);
    };
    auto connect = [&](GstElement* sink, bool grabber) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = OnNewSample;
        // Both sinks share one callback object; FIsGrabber tells OnNewSample whether grab requests
        // are served.
        FGrabberCB->FOwner = this;
        FGrabberCB->FIsGrabber = grabber;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, FGrabberCB.get(), nullptr);
    };
    if (FWantBitmaps) {
        gst::Element grabber;
        // A grabber left in the pipeline from an earlier build is reused by name instead of a
        // second one being added.
        if (GstElement* existing = gst_bin_get_by_name(GST_BIN(pipeline), "MyBitmapGrabber"))
            grabber = gst::Element::Adopt(existing);
        else
            grabber = Make("appsink", "MyBitmapGrabber");
        if (grabber) {
            FGraph->Grabber = grabber;
            bool supported = true;
            auto grabAs = [&](GstVideoFormat video, QImage::Format format) {
                FGrabberCB->FGrabVideoFormat = video;
                FGrabberCB->FGrabFormat = format;
            };
            switch (FBitmapPixelFormat) {
            case TPixelFormat::pf24bit:
            case TPixelFormat::pfCustom:
                if (FWantBitmaps32)
                    grabAs(GST_VIDEO_FORMAT_BGRx, QImage::Format_RGB32);
                else
                    grabAs(GST_VIDEO_FORMAT_BGR, QImage::Format_BGR888);
                break;
            case TPixelFormat::pf32bit:
                grabAs(GST_VIDEO_FORMAT_BGRx, QImage::Format_RGB32);
                break;
            case TPixelFormat::pf16bit:
                grabAs(GST_VIDEO_FORMAT_RGB16, QImage::Format_RGB16);
                break;
            case TPixelFormat::pf15bit:
                grabAs(GST_VIDEO_FORMAT_RGB15, QImage::Format_RGB555);
                break;
            // Only the 24-bit image format is given; GrabbedFrame keeps the camera's format when a
            // QImage can hold it.
            case TPixelFormat::pfDevice: // the camera's format when a QImage holds it, given as 24-bit
                grabAs(GST_VIDEO_FORMAT_UNKNOWN, QImage::Format_BGR888);
                break;
            default: // palette formats: no such frames here
                supported = false;
                break;
            }
            if (supported && branch(grabber.get())) {
                // Unlocks a grabber that an earlier failed build locked out of state changes.
                gst_element_set_locked_state(grabber.get(), FALSE);
                connect(grabber.get(), true);
                return true;
            }
            // A grabber that is not in the pipeline is added first, so that locking it keeps it
            // out of the pipeline's state changes.
            if (!GST_OBJECT_PARENT(grabber.get()))
                gst_bin_add(GST_BIN(pipeline), grabber.get());
            // Unlinked, it would never preroll and hold the whole pipeline short of playing: it stays in
            // the graph out of its state changes.
            gst_element_set_state(grabber.get(), GST_STATE_NULL);
            gst_element_set_locked_state(grabber.get(), TRUE);
            ShowCaptureError("Can't install SampleGrabber. Probably wrong color depth used?", 0);
            // The preview goes on from the tee without the grabber.
            RemoveDownstream(source);
        }
    }
    // Reached only when no grabber was linked; the renderer then carries the preview alone.
    FGraph->Renderer = Make("appsink", "MyVideoRenderer");
    if (!branch(FGraph->Renderer.get()))
        return false;
    connect(FGraph->Renderer.get(), false);
    return true;
}

// Refuses to build without a pipeline or a video source, and, when audio is wanted, without an
// audio source or DV audio. A graph already built is left as it is.
bool TVideoCapture::BuildGraph() {
    if (!FGraph || !FGraph->Pipeline)
        return false;
    if (FGraphBuilt)
        return true;
    if (!FGraph->VCap)
        return false;
    if (FWantAudio && !FGraph->ACap && !(IsDVSource() && FWantDVAudio))
        return false;
    if (FWantCapture) {
        FCaptureFile = FUseTempFile ? FTempCaptureFileName : FCaptureFileName;
        if (FCaptureFile.isEmpty()) {
            ShowCaptureError("Capture filename required!", 0);
            return false;
        }
        // The old capture file is removed first, so preallocation starts from an empty file.
        QFile::remove(FCaptureFile);
        if (FDoPreallocFile && !PreallocateCaptureFile(FPreallocFileSize)) {
            ShowCaptureError("Can't allocate space for capture file! Disk full?", 0);
            return false;
        }
    }
    GstElement* pipeline = FGraph->Pipeline.get();
    GstBin* bin = GST_BIN(pipeline);
    try {
        // The source's current format.
        FGraph->VFormatFilter = Make("capsfilter", "MyVideoFormat");
        if (FGraph->VFormat)
            g_object_set(FGraph->VFormatFilter.get(), "caps", FGraph->VFormat.get(), nullptr);
        gst_bin_add(bin, FGraph->VFormatFilter.get());
        if (!Link(FGraph->VCap.get(), FGraph->VFormatFilter.get()))
            RaiseCaptureError("Can't render video capture stream!", 0);
        GstElement* v = FGraph->VFormatFilter.get();
        // A camera mode that delivers JPEG frames is decoded once here, for the preview and the recording.
        if (FGraph->VFormat &&
            gst_structure_has_name(gst_caps_get_structure(FGraph->VFormat.get(), 0), "image/jpeg")) {
            gst::Element decoder = Make("jpegdec", "MyJpegDecoder");
            if (!decoder || !gst_bin_add(bin, decoder.get()) || !Link(v, decoder.get()))
                RaiseCaptureError("Can't render video capture stream!", 0);
            v = decoder.get();
        }
        GstElement* a = FGraph->ACap.get();

        // DV path: source to demultiplexer; its video pad feeds dvdec, then videoscale, then a
        // size filter. Pads are linked by OnDVPadAdded as they appear.
        if (IsDVSource()) {
            if (!FGraph->DVDec)
                RaiseCaptureError("Can't render video capture stream!", 0);
            gst::Element demux = FGraph->DVSplitter ? FGraph->DVSplitter : Make("dvdemux");
            gst::Element scale = Make("videoscale");
            gst::Element size = Make("capsfilter", "MyDVSize");
            if (!demux || !scale || !size)
                RaiseCaptureError("Can't render video capture stream!", 0);
            gst_bin_add_many(bin, demux.get(), FGraph->DVDec.get(), scale.get(), size.get(), nullptr);
            // The handler gets the graph pointer; TearDownSteps disconnects it, so repeated builds
            // do not pile up handlers.
            g_signal_connect(demux.get(), "pad-added", G_CALLBACK(OnDVPadAdded), FGraph.get());
            // A demultiplexer kept from an earlier build may still have its pads.
            GstIterator* it = gst_element_iterate_src_pads(demux.get());
            GValue item = G_VALUE_INIT;
            while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                OnDVPadAdded(demux.get(), GST_PAD(g_value_get_object(&item)), FGraph.get());
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(it);
            if (!Link(v, demux.get()) || !Link(FGraph->DVDec.get(), scale.get()) ||
                !Link(scale.get(), size.get()))
                RaiseCaptureError("Can't render video capture stream!", 0);
            // dvrDontWorry keeps the current DVDisplay. Otherwise 999 plus the enum value is
            // stored; a value of 1 gives 1000, the first DVModeSizes entry, and only 1000 to 1003
            // set a size.
            if (FDVResolution != TDVResolution::dvrDontWorry)
                FGraph->DVDisplay = 999 + static_cast<int>(FDVResolution);
            if (FGraph->DVDisplay >= 1000 && FGraph->DVDisplay <= 1003) {
                const auto& m = DVModeSizes[static_cast<std::size_t>(FGraph->DVDisplay - 1000)];
                gst::Caps caps = gst::Caps::Adopt(gst_caps_new_simple(
                    "video/x-raw", "width", G_TYPE_INT, m.Width, "height", G_TYPE_INT, m.Height, nullptr));
                g_object_set(size.get(), "caps", caps.get(), nullptr);
            }
            v = size.get();
            if (FWantAudio && FWantDVAudio)
                a = FGraph->DVSplitter.get();
        }

        FGraph->SmartTee = Make("tee", "MySmartTee");
        if (!FGraph->SmartTee || !gst_bin_add(bin, FGraph->SmartTee.get()))
            RaiseCaptureError("Can't add SmartTee", 0);
        // allow-not-linked keeps the tee streaming while a branch is missing, for example before
        // the first recording branch exists.
        g_object_set(FGraph->SmartTee.get(), "allow-not-linked", TRUE, nullptr);
        if (!Link(v, FGraph->SmartTee.get()))
            RaiseCaptureError("Can't add SmartTee", 0);
        v = FGraph->SmartTee.get();

        // Audio always runs through its tee here, so that each clip can take its own branch from it.
        if (a) {
            GstElement* from = a;
            // Only a device source gets a format filter; audio from the DV splitter goes straight
            // to the tee.
            if (a == FGraph->ACap.get()) {
                FGraph->AFormatFilter = Make("capsfilter", "MyAudioFormat");
                if (FGraph->AFormat)
                    g_object_set(FGraph->AFormatFilter.get(), "caps", FGraph->AFormat.get(), nullptr);
                gst_bin_add(bin, FGraph->AFormatFilter.get());
                if (!Link(a, FGraph->AFormatFilter.get()))
                    RaiseCaptureError("Can't add InfiniteTee", 0);
                from = FGraph->AFormatFilter.get();
            }
            FGraph->InfTee = Make("tee", "MyInfTee");
            if (!FGraph->InfTee)
                RaiseCaptureError("Can't add InfiniteTee", 0);
            g_object_set(FGraph->InfTee.get(), "allow-not-linked", TRUE, nullptr);
            const bool preview = FWantPreview && FWantAudioPreview;
            if (from == FGraph->DVSplitter.get()) {
                // A DV stream's audio pad appears only when the stream carries audio (see OnDVPadAdded).
                FGraph->DVAudioChain = preview ? AudioPreviewChain() : std::vector<gst::Element>{};
                if (preview && FGraph->DVAudioChain.empty())
                    RaiseCaptureError("Can't render audio preview stream!", 0);
            } else {
                if (!gst_bin_add(bin, FGraph->InfTee.get()) || !Link(from, FGraph->InfTee.get()))
                    RaiseCaptureError("Can't add InfiniteTee", 0);
                if (preview && !AddChain(bin, FGraph->InfTee.get(), AudioPreviewChain()))
                    RaiseCaptureError("Can't render audio preview stream!", 0);
            }
            // From here a stands for the audio tee, which is what the compressor check and the
            // master stream check test.
            a = FGraph->InfTee.get();
        }

        // The recording branch is made for each clip (see SetCaptureStreamsActive); its parts are
        // checked here, so that a branch that cannot work is reported when the graph is built.
        FGraph->Recordable = false;
        if (FWantCapture) {
            // Each element is made once and dropped again, only to prove that its factory exists.
            for (const char* factory : {"queue", "videoconvert", "avimux", "filesink"}) {
                gst::Element probe = Make(factory);
                if (!probe)
                    RaiseCaptureError("Can't set capture file!", 0);
            }
            gst::Element mux = Make("avimux");
            // Compares the caps the encoder's source pad can produce with avimux's sink template
            // of that kind.
            auto fits = [&](GstElement* encoder, const char* templ) {
                GstPadTemplate* padTemplate =
                    gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(mux.get()), templ);
                gst::Pad src = gst::Pad::Adopt(gst_element_get_static_pad(encoder, "src"));
                if (!padTemplate || !src)
                    return false;
                gst::Caps out = gst::Caps::Adopt(gst_pad_query_caps(src.get(), nullptr));
                return gst_caps_can_intersect(out.get(), gst_pad_template_get_caps(padTemplate)) != FALSE;
            };
            if (FGraph->VComp && !fits(FGraph->VComp.get(), "video_%u"))
                RaiseCaptureError("Can't render video capture stream!", 0);
            if (a && FGraph->AComp && !fits(FGraph->AComp.get(), "audio_%u"))
                RaiseCaptureError("Can't render audio capture stream!", 0);
            if (a && FMasterStream != -1)
                ShowCaptureError("SetMasterStream failed!", 0); // the multiplexer interleaves by time
            // Set only after every check passed; the catch leaves it false through TearDownSteps.
            FGraph->Recordable = true;
        }

        if (FWantPreview && !RenderPreview(v))
            RaiseCaptureError("Can't render preview stream!", 0);

        if (FUseFrameRate || false) {
            bool applied = false;
            if (FGraph->HasVStreamConf && FGraph->VFormat) {
                gst::Caps forced = gst::Caps::Adopt(gst_caps_copy(FGraph->VFormat.get()));
                const GstStructure* s = gst_caps_get_structure(forced.get(), 0);
                if (gst_structure_has_name(s, "video/x-raw") || gst_structure_has_name(s, "image/jpeg")) {
                    int num = 0, den = 1;
                    // For example, 15.0 becomes 15/1. The forced caps replace the format filter's
                    // caps only when they can still meet the device's caps.
                    gst_util_double_to_fraction(FFrameRate, &num, &den);
                    gst_caps_set_simple(forced.get(), "framerate", GST_TYPE_FRACTION, num, den, nullptr);
                    if (FGraph->DeviceVCaps &&
                        gst_caps_can_intersect(forced.get(), FGraph->DeviceVCaps.get())) {
                        g_object_set(FGraph->VFormatFilter.get(), "caps", forced.get(), nullptr);
                        applied = true;
                    } else {
                        ShowCaptureError("%x: can't set preview frame rate!", CaptureGeneralFailure);
                    }
                }
            }
            if (!applied)
                ShowCaptureError("Cannot set frame rate for capture!", 0);
        }

        FindAvailableDialogs();
        FGraphBuilt = true;
        GST_DEBUG_BIN_TO_DOT_FILE(bin, GST_DEBUG_GRAPH_SHOW_ALL, "quelm-capture-built");
        return true;
    } catch (...) {
        // TearDownSteps removes whatever this failed build left in the pipeline while keeping the
        // sources.
        TearDownSteps();
        return false;
    }
}

void TVideoCapture::FindAvailableDialogs() {
    // Starts from an empty set, so a graph without elements offers no dialog.
    FDialogs = {};
    if (!FGraph)
        return;
    if (FGraph->ACap && HasWritableProperties(InnermostSource(FGraph->ACap.get())))
        FDialogs.Include(TCaptureDialog::cdACAPTURE);
    if (FGraph->VComp && HasWritableProperties(FGraph->VComp.get()))
        FDialogs.Include(TCaptureDialog::cdVCOMPRESSION);
    if (FGraph->VCap) {
        if (HasWritableProperties(InnermostSource(FGraph->VCap.get())))
            FDialogs.Include(TCaptureDialog::cdVCAPTURE);
        if (FGraph->HasVStreamConf && !FGraph->VCaps.empty())
            FDialogs.Include(TCaptureDialog::cdVCAPTURE_PIN);
        // The audio compression and audio format dialogs are offered only when a video source and
        // an audio capture element both exist.
        if (FGraph->ACap) {
            if (FGraph->AComp && HasWritableProperties(FGraph->AComp.get()))
                FDialogs.Include(TCaptureDialog::cdACOMPRESSION);
            if (FGraph->HasAStreamConf && !FGraph->ACaps.empty())
                FDialogs.Include(TCaptureDialog::cdACAPTURE_PIN);
        }
    }
}

// Walks every element downstream of filter and removes them deepest first. Only direct children of
// the pipeline leave it; request pads, such as a tee's, are released.
void TVideoCapture::RemoveDownstream(GstElement* filter) {
    if (!filter || !FGraph || !FGraph->Pipeline)
        return;
    std::vector<gst::Pad> pads;
    // The pads are collected first, because unlinking and releasing them while iterating would
    // disturb the iterator.
    GstIterator* it = gst_element_iterate_src_pads(filter);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        pads.push_back(gst::Pad::Ref(GST_PAD(g_value_get_object(&item))));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    for (const gst::Pad& pad : pads) {
        gst::Pad peer = gst::Pad::Adopt(gst_pad_get_peer(pad.get()));
        if (peer) {
            gst::Element next = gst::Element::Adopt(gst_pad_get_parent_element(peer.get()));
            // A peer pad without a parent element ends the walk over the remaining pads.
            if (!next)
                break;
            RemoveDownstream(next.get());
            gst_pad_unlink(pad.get(), peer.get());
            GstObject* parent = gst_object_get_parent(GST_OBJECT(next.get()));
            if (parent == GST_OBJECT(FGraph->Pipeline.get())) {
                gst_element_set_state(next.get(), GST_STATE_NULL);
                gst_bin_remove(GST_BIN(FGraph->Pipeline.get()), next.get());
            }
            if (parent)
                gst_object_unref(parent);
        }
        if (GST_PAD_TEMPLATE(GST_PAD_PAD_TEMPLATE(pad.get())) &&
            GST_PAD_TEMPLATE_PRESENCE(GST_PAD_PAD_TEMPLATE(pad.get())) == GST_PAD_REQUEST)
            gst_element_release_request_pad(filter, pad.get());
    }
}

// Does nothing unless a build finished.
void TVideoCapture::TearDownGraph() {
    if (!FGraphBuilt)
        return;
    TearDownSteps();
}

// The order matters: capture and preview stop, the pipeline stops and its threads are joined, and
// only then are the grabber unhooked and the elements removed.
void TVideoCapture::TearDownSteps() {
    if (FCapturing)
        StopCapture();
    if (FPreviewing)
        StopPreview();
    if (FGraph && FGraph->Pipeline) {
        GstElement* pipeline = FGraph->Pipeline.get();
        StopPipeline(*FGraph);
        FinishRecording(false);
        FGrabberCB->FOwner = nullptr;
        FGrabberCB->FIsGrabber = false;
        FGrabberCB->DropFrames();
        RemoveDownstream(FGraph->VCap.get());
        RemoveDownstream(FGraph->ACap.get());
        // Whatever a failed build left unconnected goes too; the sources stay.
        std::vector<gst::Element> leftovers;
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* e = GST_ELEMENT(g_value_get_object(&item));
            if (e != FGraph->VCap.get() && e != FGraph->ACap.get())
                leftovers.push_back(gst::Element::Ref(e));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        for (const auto& e : leftovers) {
            gst_element_set_state(e.get(), GST_STATE_NULL);
            gst_bin_remove(GST_BIN(pipeline), e.get());
        }
        if (FGraph->DVSplitter)
            g_signal_handlers_disconnect_by_func(FGraph->DVSplitter.get(),
                                                 reinterpret_cast<gpointer>(OnDVPadAdded), FGraph.get());
        // The handles are dropped after the sweep, so the elements go once nothing else holds
        // them.
        FGraph->VFormatFilter.reset();
        FGraph->AFormatFilter.reset();
        FGraph->SmartTee.reset();
        FGraph->InfTee.reset();
        FGraph->DVAudioChain.clear();
        FGraph->Grabber.reset();
        FGraph->Renderer.reset();
        FGraph->Recordable = false;
    }
    FGraphBuilt = false;
    // The temporary capture file is deleted only when capture is wanted and a temporary name is
    // set.
    if (FWantCapture && !FTempCaptureFileName.isEmpty())
        QFile::remove(FTempCaptureFileName);
    update();
}

} // namespace quelm
