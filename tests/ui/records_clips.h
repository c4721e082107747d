#pragma once
// Real records for the browser's tests: clips written by a GStreamer pipeline (test pattern, Motion JPEG
// in AVI, as the alert clips are), snapshots as JPEG files, and a decoded frame of a clip.
#include <QImage>
#include <QString>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace quelm::test {

// Writes a clip of seconds at 10 frames per second; false when the pipeline failed.
inline bool WriteClip(const QString& path, int seconds, const char* pattern = "smpte") {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    const QByteArray description =
        QStringLiteral(
            "videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,width=320,height=240,framerate=10/1 "
            "! jpegenc ! avimux ! filesink location=\"%3\"")
            .arg(seconds * 10)
            .arg(QString::fromLatin1(pattern), path)
            .toUtf8();
    GstElement* pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

inline bool WriteSnapshot(const QString& path, QColor colour = QColor(40, 90, 160)) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG");
}

// The clip's first frame, decoded apart from the player.
inline QImage DecodedFrame(const QString& clip) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    const QByteArray description =
        QStringLiteral("filesrc location=\"%1\" ! avidemux ! jpegdec ! videoconvert ! "
                       "video/x-raw,format=BGRx ! appsink name=out")
            .arg(clip)
            .toUtf8();
    GstElement* pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        return {};
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    QImage frame;
    if (GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 20 * GST_SECOND)) {
        GstCaps* caps = gst_sample_get_caps(sample);
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        int w = 0, h = 0;
        gst_structure_get_int(s, "width", &w);
        gst_structure_get_int(s, "height", &h);
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            frame = QImage(map.data, w, h, w * 4, QImage::Format_RGB32).copy();
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
    }
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return frame;
}

// Mean difference per channel of two pictures brought to the same small size.
inline double PictureDistance(const QImage& a, const QImage& b) {
    const QImage x = a.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < 48; ++j)
        for (int i = 0; i < 64; ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (64.0 * 48.0 * 3.0);
}

} // namespace quelm::test
