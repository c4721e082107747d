#include "records/thumbnails.h"

#include <QFile>
#include <QImageReader>
#include <QMetaObject>

#include <csetjmp>
#include <cstdio>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "core/jpeg_errors.h"
#include "core/thread_handover.h"

namespace quelm {

namespace {

bool LooksLikeJpeg(const QByteArray& data) {
    return data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
           static_cast<unsigned char>(data[1]) == 0xD8;
}

// Decodes at the smallest DCT scale (n/8) that still covers bounds, into out. Returns false
// with message set on a damaged file.
bool DecodeJpeg(const QByteArray& data, QSize bounds, QImage& out, char* message) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err; // errors jump back to the setjmp below
    cinfo.err = UseJpegErrorManager(err);
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Straight into the layout of QImage::Format_RGB32 (0xffRRGGBB in native byte order), so the view
    // draws the thumbnail without converting it on every paint.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.out_color_space = JCS_EXT_BGRX;
#else
    cinfo.out_color_space = JCS_EXT_XRGB;
#endif
    cinfo.scale_denom = 8;
    cinfo.scale_num = 8;
    // The smallest n/8 whose output is still at least the bounds in one direction that limits it.
    for (unsigned n = 1; n <= 8; ++n) {
        const long w = (static_cast<long>(cinfo.image_width) * n + 7) / 8;
        const long h = (static_cast<long>(cinfo.image_height) * n + 7) / 8;
        if (w >= bounds.width() || h >= bounds.height() || n == 8) {
            cinfo.scale_num = n;
            break;
        }
    }
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                 QImage::Format_RGB32);
    if (out.isNull()) {
        std::snprintf(message, JMSG_LENGTH_MAX, "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.scanLine(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

QImage FitInto(const QImage& image, QSize bounds) {
    QImage fit = image.width() <= bounds.width() && image.height() <= bounds.height()
                     ? image
                     : image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return fit.hasAlphaChannel() ? fit.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : fit.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage LoadThumbnail(const QString& fileName, QSize bounds, QString* error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    const QByteArray head = file.peek(4);
    if (LooksLikeJpeg(head)) {
        const QByteArray data = file.readAll();
        QImage decoded;
        char message[JMSG_LENGTH_MAX];
        if (DecodeJpeg(data, bounds, decoded, message))
            return FitInto(decoded, bounds);
        if (error)
            *error = QString::fromLocal8Bit(message);
        return {};
    }
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > bounds.width() || size.height() > bounds.height()))
        reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    return FitInto(image, bounds);
}

ThumbnailCache::ThumbnailCache(QSize bounds, int capacity, QObject* parent)
    : QObject(parent)
    , FBounds(bounds)
    , FCache(capacity) {
    FWorker = std::thread([this] { Run(); });
}

ThumbnailCache::~ThumbnailCache() {
    {
        std::lock_guard lock(FLock);
        FQuit = true;
        FQueue.clear();
    }
    FWake.notify_all();
    FWorker.join(); // the worker's hand-overs still queued are dropped with this object
}

void ThumbnailCache::Request(const QStringList& fileNames) {
    {
        std::lock_guard lock(FLock);
        FQueue.clear();
        for (const QString& name : fileNames)
            if (!FCache.contains(name) && name != FBusyWith)
                FQueue.push_back(name);
    }
    FWake.notify_one();
}

void ThumbnailCache::Clear() {
    std::lock_guard lock(FLock);
    FQueue.clear();
    ++FGeneration;
    FCache.clear();
    // The decode under way belongs to the old generation and is dropped when it arrives, so its file
    // may be asked for again at once.
    FBusyWith.clear();
}

void ThumbnailCache::Remove(const QString& fileName) {
    FCache.remove(fileName);
}

bool ThumbnailCache::Idle() const {
    std::lock_guard lock(FLock);
    return FQueue.empty() && FBusyWith.isEmpty();
}

void ThumbnailCache::Run() {
    // Thumbnails give way to the user interface and the detectors when the processor is busy; a
    // refusal changes nothing else.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || !FQueue.empty(); });
        if (FQuit)
            return;
        const QString name = FQueue.front();
        FQueue.pop_front();
        FBusyWith = name;
        const unsigned generation = FGeneration;
        lock.unlock();
        QImage image = LoadThumbnail(name, FBounds);
        PostTo(this, [this, generation, name, image] { Arrived(generation, name, image); });
        lock.lock();
        FBusyWith.clear();
    }
}

void ThumbnailCache::Arrived(unsigned generation, const QString& fileName, const QImage& image) {
    {
        std::lock_guard lock(FLock);
        if (generation != FGeneration)
            return;
    }
    FCache.insert(fileName, new QImage(image));
    if (OnLoaded)
        OnLoaded(fileName);
}

} // namespace quelm
