/*
 * Plays a media file with playbin and hands decoded pictures and errors to the GUI thread. Open
 * builds the pipeline once and reuses it, then prerolls each clip in PAUSED within a time limit.
 * The streaming threads write into the shared Pipeline under its mutex and post FrameQueued or
 * ErrorQueued. Those run on the GUI thread, update the player's state and call OnFrame or OnError.
 * Close bumps the generation so that errors still queued from a closed clip are ignored. Play,
 * Pause, Stop, Seek and Position act only after a successful Open.
 */
#include "platform/media_player.h"

#include "capture/gst_handle.h"
#include "core/thread_handover.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quelm {

// Shared with the streaming threads: they write the newest picture and the first error here and post
// a note to the GUI thread; the GUI thread takes them from here.
struct MediaPlayer::Pipeline {
    // Used by the streaming threads to post back to the player. It stays valid because the
    // destructor stops the pipeline first.
    MediaPlayer* owner = nullptr;
    gst::Element playbin;
    GstElement* videoSink = nullptr; // owned by playbin
    gst::Bus bus;
    std::mutex lock;
    QImage latest; // guarded by lock
    QString error; // guarded by lock; the first error of the current clip
    // Set when a frame note is posted and cleared by FrameQueued, so at most one note is waiting.
    std::atomic<bool> framePending{false};
    // Counts Close calls. An error posted with an older value belongs to a closed clip.
    std::atomic<unsigned> generation{0};

    static GstFlowReturn TakeSample(GstAppSink* sink, bool preroll, gpointer data);
};

GstFlowReturn MediaPlayer::Pipeline::TakeSample(GstAppSink* sink, bool preroll, gpointer data) {
    auto* p = static_cast<Pipeline*>(data);
    GstSample* sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstVideoFrame frame;
    QImage copy;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                          GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
        // The copy must be deep, because the view points into the mapped buffer, which is unmapped
        // and released just below.
        copy = view.copy();
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    // Returning OK on a failed map drops only this picture and keeps the stream running.
    if (copy.isNull())
        return GST_FLOW_OK;
    {
        std::lock_guard lock(p->lock);
        p->latest = std::move(copy);
    }
    // One note at a time: a slow GUI thread gets the newest picture, not a pile of old ones.
    if (!p->framePending.exchange(true)) {
        MediaPlayer* owner = p->owner;
        PostTo(owner, [owner] { owner->FrameQueued(); });
    }
    return GST_FLOW_OK;
}

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent) {
    gst::EnsureInit();
}

MediaPlayer::~MediaPlayer() {
    if (!FPipeline)
        return;
    gst_element_set_state(FPipeline->playbin.get(), GST_STATE_NULL); // joins the streaming threads
    // The handler's data is the Pipeline, which is destroyed right after this body, so the handler
    // is removed once the threads have stopped.
    gst_bus_set_sync_handler(FPipeline->bus.get(), nullptr, nullptr, nullptr);
}

// Returns false so that Open can end with return Fail(...).
bool MediaPlayer::Fail(const QString& message) {
    if (FPipeline)
        gst_element_set_state(FPipeline->playbin.get(), GST_STATE_NULL);
    FMode = Mode::NotReady;
    FFileName.clear();
    FLength = 0;
    FLastError = message;
    return false;
}

bool MediaPlayer::Open(const QString& fileName, int openTimeoutMs) {
    // Close resets the generation, the shared picture and the error, so leftovers of the previous
    // clip cannot fail this one.
    Close();
    const QFileInfo file(fileName);
    if (!file.isFile())
        return Fail(QStringLiteral("The file %1 does not exist.").arg(fileName));
    if (!FPipeline) {
        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
        if (!playbin || !videoSink) {
            if (playbin)
                gst_object_unref(gst_object_ref_sink(playbin));
            if (videoSink)
                gst_object_unref(gst_object_ref_sink(videoSink));
            return Fail(QStringLiteral("Cannot play %1: the media elements \"playbin\" and \"appsink\" are "
                                       "not installed.")
                            .arg(fileName));
        }
        auto p = std::make_unique<Pipeline>();
        p->owner = this;
        p->playbin = gst::Element::Sink(playbin);
        p->videoSink = videoSink;
        p->bus = gst::Bus::Adopt(gst_element_get_bus(playbin));
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
        // Allowing at most two queued buffers bounds memory, and sync paces the pictures to the
        // pipeline clock.
        g_object_set(videoSink, "caps", caps, "max-buffers", 2u, "sync", TRUE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        // These lambdas capture nothing, so they convert to the C function pointers the callbacks
        // need.
        callbacks.new_preroll = [](GstAppSink* sink, gpointer data) {
            return Pipeline::TakeSample(sink, true, data);
        };
        callbacks.new_sample = [](GstAppSink* sink, gpointer data) {
            return Pipeline::TakeSample(sink, false, data);
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, p.get(), nullptr);
        g_object_set(playbin, "video-sink", videoSink, nullptr); // takes the floating reference
        const QString audio = qEnvironmentVariable("QUELM_AUDIO_SINK");
        if (!audio.isEmpty()) {
            gst::ErrorHolder error;
            // The description is parsed as a bin, with ghost pads for its unlinked pads. A sink
            // that comes with an error is released, not used.
            GstElement* sink = gst_parse_bin_from_description(audio.toUtf8().constData(), TRUE, &error.error);
            if (sink && !error.error)
                g_object_set(playbin, "audio-sink", sink, nullptr);
            else if (sink)
                gst_object_unref(gst_object_ref_sink(sink));
        }
        // Runs on the streaming threads: errors are kept for Open and handed to the GUI thread.
        gst_bus_set_sync_handler(
            p->bus.get(),
            [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
                auto* pipe = static_cast<Pipeline*>(data);
                if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                    gst::ErrorHolder error;
                    gst_message_parse_error(message, &error.error, nullptr);
                    const QString text =
                        QString::fromUtf8(error.error ? error.error->message : "unknown error");
                    bool first = false;
                    {
                        std::lock_guard lock(pipe->lock);
                        // Only the first error of a clip is kept and posted, so the error Open or
                        // OnError reports is the one that started the failure.
                        if (pipe->error.isEmpty()) {
                            pipe->error = text;
                            first = true;
                        }
                    }
                    if (first) {
                        MediaPlayer* owner = pipe->owner;
                        // Read here on the streaming thread, the generation ties the note to the
                        // clip that raised it.
                        const unsigned generation = pipe->generation.load();
                        PostTo(owner, [owner, generation, text] { owner->ErrorQueued(generation, text); });
                    }
                }
                gst_message_unref(message);
                // Dropping every message keeps the bus from queueing messages that nobody reads.
                return GST_BUS_DROP;
            },
            p.get(), nullptr);
        FPipeline = std::move(p);
    }
    GstElement* playbin = FPipeline->playbin.get();
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), nullptr);
    GstStateChangeReturn ret = gst_element_set_state(playbin, GST_STATE_PAUSED);
    // Waits for preroll up to openTimeoutMs; for example, 5000 ms becomes 5,000,000,000 ns. If the
    // state is still ASYNC afterwards, the clip did not open in time.
    if (ret == GST_STATE_CHANGE_ASYNC)
        ret = gst_element_get_state(playbin, nullptr, nullptr,
                                    static_cast<GstClockTime>(openTimeoutMs) * GST_MSECOND);
    QString error;
    {
        std::lock_guard lock(FPipeline->lock);
        // An error raised by the sync handler during the wait fails the open, even when the state
        // change itself reports success.
        error = FPipeline->error;
    }
    if (ret == GST_STATE_CHANGE_FAILURE || !error.isEmpty())
        return Fail(
            QStringLiteral("Cannot play %1: %2")
                .arg(fileName, error.isEmpty() ? QStringLiteral("the clip cannot be opened.") : error));
    if (ret == GST_STATE_CHANGE_ASYNC)
        return Fail(QStringLiteral("Cannot play %1: the clip did not open in time.").arg(fileName));
    gint64 duration = 0;
    // The duration comes in nanoseconds and is stored in milliseconds. An unknown or non-positive
    // length is stored as 0.
    FLength = gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0
                  ? duration / GST_MSECOND
                  : 0;
    FFileName = fileName;
    FMode = Mode::Open;
    FLastError.clear();
    return true;
}

void MediaPlayer::Play() {
    // Play works from Open, Paused or Stopped.
    if (FMode == Mode::NotReady || FMode == Mode::Playing)
        return;
    gst_element_set_state(FPipeline->playbin.get(), GST_STATE_PLAYING);
    FMode = Mode::Playing;
}

void MediaPlayer::Pause() {
    if (FMode == Mode::Playing) {
        gst_element_set_state(FPipeline->playbin.get(), GST_STATE_PAUSED);
        FMode = Mode::Paused;
    } else if (FMode == Mode::Paused) {
        gst_element_set_state(FPipeline->playbin.get(), GST_STATE_PLAYING);
        FMode = Mode::Playing;
    }
}

void MediaPlayer::Stop() {
    if (FMode != Mode::Playing && FMode != Mode::Paused)
        return;
    // Stop leaves the pipeline in PAUSED, so Play or Seek still work without reopening.
    gst_element_set_state(FPipeline->playbin.get(), GST_STATE_PAUSED);
    FMode = Mode::Stopped;
}

void MediaPlayer::Seek(std::int64_t ms) {
    if (FMode == Mode::NotReady)
        return;
    // An unknown length (0) sets no upper bound: the clip seeks where asked, never back to its start.
    ms = FLength > 0 ? std::clamp<std::int64_t>(ms, 0, FLength) : std::max<std::int64_t>(ms, 0);
    gst_element_seek_simple(FPipeline->playbin.get(), GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            ms * GST_MSECOND);
}

std::int64_t MediaPlayer::Position() const {
    if (FMode == Mode::NotReady)
        return 0;
    gint64 position = 0;
    if (!gst_element_query_position(FPipeline->playbin.get(), GST_FORMAT_TIME, &position) || position < 0)
        return 0;
    // The position is capped at the known length. For example, 91234 ms becomes 90000 when FLength
    // is 90000. With no known length, the position is returned unchanged.
    return std::min<std::int64_t>(position / GST_MSECOND, FLength > 0 ? FLength : position / GST_MSECOND);
}

void MediaPlayer::Close() {
    if (FPipeline) {
        gst_element_set_state(FPipeline->playbin.get(), GST_STATE_NULL);
        // Raised after the streaming threads stop, so any error they posted before carries an
        // older generation and is dropped by ErrorQueued.
        ++FPipeline->generation;
        std::lock_guard lock(FPipeline->lock);
        FPipeline->latest = QImage();
        FPipeline->error.clear();
    }
    FMode = Mode::NotReady;
    FFileName.clear();
    FLength = 0;
    FFrame = QImage();
}

void MediaPlayer::FrameQueued() {
    if (!FPipeline)
        return;
    // Cleared before taking the picture, so a sample arriving meanwhile posts a fresh note and is
    // not lost.
    FPipeline->framePending = false;
    QImage frame;
    {
        std::lock_guard lock(FPipeline->lock);
        frame = std::move(FPipeline->latest);
        FPipeline->latest = QImage();
    }
    // A picture that arrives while nothing is open is discarded.
    if (frame.isNull() || FMode == Mode::NotReady)
        return;
    FFrame = frame;
    if (OnFrame)
        OnFrame(FFrame);
}

void MediaPlayer::ErrorQueued(unsigned generation, const QString& message) {
    if (!FPipeline || generation != FPipeline->generation.load() || FMode == Mode::NotReady)
        return; // an error of a clip closed since, or reported by Open already
    // A copy is needed because Fail clears FFileName, and the message still needs the name.
    const QString file = FFileName;
    Fail(QStringLiteral("Cannot play %1: %2").arg(file, message));
    if (OnError)
        OnError(FLastError);
}

} // namespace quelm
