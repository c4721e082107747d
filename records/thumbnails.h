#pragma once
// Thumbnails of the records' snapshots. JPEG files are decoded by libjpeg-turbo with its DCT scaling, so
// a 640 x 480 snapshot is decoded straight at 160 x 120 and never at full size; other image types go
// through QImageReader with a scaled size. ThumbnailCache loads on one worker thread, newest wish
// first, and keeps a bounded number of thumbnails.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace quelm {

// The picture of fileName scaled to fit bounds (never enlarged), aspect kept. A null image with error
// set when the file cannot be read as a picture.
QImage LoadThumbnail(const QString& fileName, QSize bounds, QString* error = nullptr);

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    // Keeps at most capacity thumbnails, each at most bounds.
    explicit ThumbnailCache(QSize bounds, int capacity, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The cached thumbnail of fileName, or nullptr when not loaded (yet). A file that could not be read
    // gives a null image, so it is not tried again until Clear.
    const QImage* Find(const QString& fileName) const { return FCache.object(fileName); }

    // The files wanted now, most wanted first; replaces the earlier wishes not yet started. Files
    // already cached are skipped.
    void Request(const QStringList& fileNames);
    // Forgets every thumbnail and every wish (a file may have changed on disk).
    void Clear();
    // Forgets one file's thumbnail.
    void Remove(const QString& fileName);

    int Count() const { return FCache.size(); }
    bool Idle() const;
    QSize Bounds() const { return FBounds; }

    // On the GUI thread, each time a thumbnail arrived.
    std::function<void(const QString& fileName)> OnLoaded;

private:
    void Run();
    void Arrived(unsigned generation, const QString& fileName, const QImage& image);

    const QSize FBounds;
    QCache<QString, QImage> FCache;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<QString> FQueue; // guarded by FLock
    QString FBusyWith;          // guarded by FLock
    unsigned FGeneration = 0;   // guarded by FLock; a Clear makes loads under way stale
    bool FQuit = false;         // guarded by FLock
    std::thread FWorker;
};

} // namespace quelm
