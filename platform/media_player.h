#pragma once
// Video clip playback for the records browser. The clip's pictures are handed to the GUI thread as
// images (OnFrame), to be drawn by a widget as the camera preview is, so no window handle is needed.
// Positions and lengths are in milliseconds. Nothing of the media framework shows through this header.
#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace quelm {

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class Mode { NotReady, Open, Playing, Paused, Stopped };

    // The audio output is the environment's QUELM_AUDIO_SINK when set (tests use "fakesink sync=true"),
    // else the desktop's default output.
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Opens a clip, replacing the one open before, and shows its first picture. Waits at most
    // openTimeoutMs for the clip to be ready. False with LastError() set when it cannot be opened.
    bool Open(const QString& fileName, int openTimeoutMs = 10000);
    // Plays from the current position.
    void Play();
    // Pauses a playing clip, resumes a paused one; otherwise does nothing.
    void Pause();
    // Stops without rewinding: the position stays where it was.
    void Stop();
    // Moves to ms (clamped to the clip).
    void Seek(std::int64_t ms);
    // Closes the clip; the player holds no file afterwards.
    void Close();

    Mode GetMode() const { return FMode; }
    const QString& FileName() const { return FFileName; }
    std::int64_t Length() const { return FLength; }
    // The playback position; 0 when no clip is open.
    std::int64_t Position() const;
    const QString& LastError() const { return FLastError; }
    // The last picture handed over (null when none).
    const QImage& Frame() const { return FFrame; }

    // On the GUI thread with each new picture of the clip.
    std::function<void(const QImage& frame)> OnFrame;
    // On the GUI thread when the clip fails while open or playing; the clip is closed.
    std::function<void(const QString& message)> OnError;

private:
    struct Pipeline;
    void FrameQueued();
    void ErrorQueued(unsigned generation, const QString& message);
    bool Fail(const QString& message);

    std::unique_ptr<Pipeline> FPipeline;
    QString FFileName;
    QString FLastError;
    QImage FFrame;
    std::int64_t FLength = 0;
    Mode FMode = Mode::NotReady;
};

} // namespace quelm
