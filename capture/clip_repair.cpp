/*
 * Rebuilds an AVI by running filesrc, avidemux, avimux and filesink in a private pipeline. The
 * demultiplexer's streams appear only at run time, so OnDemuxPad links each one through its own
 * queue into the multiplexer. RemuxClip then blocks on the pipeline's bus until end of stream, an
 * error or the timeout, stops the pipeline and deletes the output after a failure. References are
 * held by the gst handles, which drop them on scope exit.
 */
#include "capture/clip_repair.h"

#include "capture/gst_handle.h"

#include <QFile>
#include <gst/gst.h>

namespace quelm {

namespace {

// Each stream the demultiplexer finds goes through a queue into a matching pad of the multiplexer.
void OnDemuxPad(GstElement*, GstPad* pad, gpointer data) {
    auto* mux = static_cast<GstElement*>(data);
    // The multiplexer's parent is the pipeline, and the new queue must join that same bin; the
    // reference taken here is dropped once the queue is added.
    GstObject* parent = gst_object_get_parent(GST_OBJECT(mux));
    if (!parent)
        return;
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (!queue) {
        gst_object_unref(parent);
        return; // without a queue the stream is left out; the demultiplexer reports the unlinked pad
    }
    gst_bin_add(GST_BIN(parent), queue);
    gst_object_unref(parent);
    gst::Pad queueSink = gst::Pad::Adopt(gst_element_get_static_pad(queue, "sink"));
    gst::Pad queueSrc = gst::Pad::Adopt(gst_element_get_static_pad(queue, "src"));
    gst::Caps caps = gst::Caps::Adopt(gst_pad_get_current_caps(pad));
    // A pad with no negotiated caps yet is matched by the caps it could produce.
    if (!caps)
        caps = gst::Caps::Adopt(gst_pad_query_caps(pad, nullptr));
    gst::Pad muxPad = gst::Pad::Adopt(gst_element_get_compatible_pad(mux, queueSrc.get(), caps.get()));
    if (!muxPad)
        return; // a stream the multiplexer cannot take is left out; the demultiplexer reports it
    // The queue is linked downstream and brought to the pipeline's running state before the
    // demultiplexer pad is linked, so the first buffers pushed meet a running queue.
    gst_pad_link(queueSrc.get(), muxPad.get());
    gst_element_sync_state_with_parent(queue);
    gst_pad_link(pad, queueSink.get());
}

} // namespace

QString RemuxClip(const QString& from, const QString& to, int timeoutSeconds) {
    gst::EnsureInit();
    gst::Element pipeline = gst::Element::Sink(gst_pipeline_new("ClipRepair"));
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* demux = gst_element_factory_make("avidemux", nullptr);
    GstElement* mux = gst_element_factory_make("avimux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    // Elements not yet in a bin are floating, so ref_sink followed by unref destroys them; the
    // pipeline handle frees itself.
    if (!pipeline || !src || !demux || !mux || !sink) {
        for (GstElement* e : {src, demux, mux, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return QStringLiteral("the GStreamer elements filesrc, avidemux, avimux and filesink are needed");
    }
    g_object_set(src, "location", QFile::encodeName(from).constData(), nullptr);
    g_object_set(sink, "location", QFile::encodeName(to).constData(), nullptr);
    // From here the pipeline owns the elements. The demultiplexer's source pads do not exist yet,
    // so only the static links are made.
    gst_bin_add_many(GST_BIN(pipeline.get()), src, demux, mux, sink, nullptr);
    gst_element_link(src, demux);
    gst_element_link(mux, sink);
    g_signal_connect(demux, "pad-added", G_CALLBACK(OnDemuxPad), mux);

    QString error;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        error = QStringLiteral("the clip cannot be read");
    gst::Bus bus = gst::Bus::Adopt(gst_element_get_bus(pipeline.get()));
    while (error.isEmpty()) {
        gst::Message message = gst::Message::Adopt(
            gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(timeoutSeconds) * GST_SECOND,
                                       static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message) {
            error = QStringLiteral("the repair took longer than %1 s").arg(timeoutSeconds);
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            gst::ErrorHolder e;
            gst_message_parse_error(message.get(), &e.error, nullptr);
            error = e.error ? QString::fromUtf8(e.error->message) : QStringLiteral("the clip cannot be read");
        } else {
            break; // end of stream: the index is written
        }
    }
    // Going to NULL stops the streaming and closes the output before a failed result is removed.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (!error.isEmpty())
        QFile::remove(to);
    return error;
}

} // namespace quelm
