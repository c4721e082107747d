/*
 * Plays sound files through one GStreamer playbin, built at the first PlayFile and reused for
 * every later sound. PlayFile stops the earlier sound, applies a changed audio output, then sets
 * the new file and starts playing. A bus handler on the streaming threads passes only
 * end-of-stream and error messages to the player's thread, tagged with the generation current when
 * they arrived. Ended drops a message whose generation is stale, because Stop and each finished
 * sound advance FGeneration.
 */
#include "platform/sound_player.h"
#include "core/thread_handover.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <gst/gst.h>

namespace quelm {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

constexpr guint kPlayAudioOnly = 0x2; // playbin's "audio" flag: no video or subtitle branches

} // namespace

// Member order matters: bus is released before playbin when the pipeline is destroyed.
struct SoundPlayer::Pipeline {
    ElementPtr playbin;
    BusPtr bus;
};

SoundPlayer::SoundPlayer(QObject* parent)
    : QObject(parent) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    FAudioSink = qEnvironmentVariable("QUELM_AUDIO_SINK");
}

SoundPlayer::~SoundPlayer() {
    if (!FPipeline)
        return;
    ToNull(); // joins the streaming threads, so the bus handler below runs no more
    // Clears the handler so the bus keeps no pointer to this destroyed player.
    gst_bus_set_sync_handler(FPipeline->bus.get(), nullptr, nullptr, nullptr);
}

void SoundPlayer::SetAudioSink(const QString& description) {
    if (description == FAudioSink)
        return;
    FAudioSink = description;
    // The new sink is applied only at the next PlayFile; setting the same description again leaves
    // the pipeline untouched.
    FSinkChanged = true;
}

void SoundPlayer::ToNull() {
    if (FPipeline)
        gst_element_set_state(FPipeline->playbin.get(), GST_STATE_NULL);
    FPlaying = false;
}

void SoundPlayer::Stop() {
    ToNull();
    ++FGeneration;
}

bool SoundPlayer::PlayFile(const QString& fileName) {
    Stop(); // the earlier sound's messages carry the old generation from here on
    const QFileInfo file(fileName);
    if (!file.isFile()) {
        FLastError = QStringLiteral("The sound file %1 does not exist.").arg(fileName);
        return false;
    }
    if (!FPipeline) {
        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        if (!playbin) {
            FLastError = QStringLiteral("Cannot play %1: the media element \"playbin\" is not installed.")
                             .arg(fileName);
            return false;
        }
        auto pipeline = std::make_unique<Pipeline>();
        // ref_sink takes the element's floating reference, so the ElementPtr holds the one full
        // reference that frees the playbin.
        pipeline->playbin.reset(GST_ELEMENT(gst_object_ref_sink(playbin)));
        pipeline->bus.reset(gst_element_get_bus(playbin));
        g_object_set(playbin, "flags", kPlayAudioOnly, nullptr);
        // Runs on the streaming threads: only the end of a sound matters, handed to the GUI thread.
        gst_bus_set_sync_handler(
            pipeline->bus.get(),
            [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
                auto* self = static_cast<SoundPlayer*>(data);
                const GstMessageType type = GST_MESSAGE_TYPE(message);
                if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
                    QString text;
                    if (type == GST_MESSAGE_ERROR) {
                        GError* raw = nullptr;
                        gst_message_parse_error(message, &raw, nullptr);
                        const ErrorPtr error(raw);
                        text = QString::fromUtf8(error ? error->message : "unknown error");
                    }
                    // Read when the message arrives, so a sound stopped or replaced after this
                    // point reaches Ended with an outdated number and is ignored.
                    const unsigned generation = self->FGeneration.load();
                    const bool failed = type == GST_MESSAGE_ERROR;
                    PostTo(self, [self, generation, failed, text] { self->Ended(generation, failed, text); });
                }
                // Dropped in all cases, because nothing else reads this bus and kept messages
                // would pile up.
                return GST_BUS_DROP;
            },
            this, nullptr);
        FPipeline = std::move(pipeline);
        // A fresh playbin needs the output applied even when no description is set; a null sink
        // then leaves playbin to pick its own.
        FSinkChanged = true;
    }
    GstElement* playbin = FPipeline->playbin.get();
    if (FSinkChanged) {
        GstElement* sink = nullptr;
        if (!FAudioSink.isEmpty()) {
            GError* raw = nullptr;
            // TRUE ghosts the bin's unlinked pad, so the parsed bin can serve as playbin's audio
            // sink.
            sink = gst_parse_bin_from_description(FAudioSink.toUtf8().constData(), TRUE, &raw);
            const ErrorPtr error(raw);
            if (!sink || error) {
                if (sink)
                    gst_object_unref(gst_object_ref_sink(sink));
                FLastError =
                    QStringLiteral("Cannot play %1: the audio output \"%2\" is not usable (%3).")
                        .arg(fileName, FAudioSink, QString::fromUtf8(error ? error->message : "no element"));
                // FSinkChanged stays true, so the next PlayFile parses the description again.
                return false;
            }
        }
        g_object_set(playbin, "audio-sink", sink, nullptr); // takes the floating reference
        FSinkChanged = false;
    }
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), nullptr);
    if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // FPlaying stays false, so an end message from this failed start is dropped by Ended.
        ToNull();
        FLastError = QStringLiteral("Cannot play %1: the audio output cannot be opened.").arg(fileName);
        return false;
    }
    FPlaying = true;
    FLastError.clear();
    return true;
}

void SoundPlayer::Ended(unsigned generation, bool failed, const QString& message) {
    // Example: PlayFile(A) raises the generation to 1 and A's end is posted with 1; if PlayFile(B)
    // ran before it arrived, the generation is 2 and A's end is ignored.
    if (generation != FGeneration.load() || !FPlaying)
        return;    // a sound that was stopped or replaced
    ToNull();      // frees the audio output
    ++FGeneration; // a second end message of the same sound is ignored too
    if (failed) {
        FLastError = message;
        if (OnError)
            OnError(this, message);
    } else if (OnFinished) {
        OnFinished(this);
    }
}

} // namespace quelm
