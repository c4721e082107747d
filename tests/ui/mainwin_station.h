#pragma once
// A main window in a temporary program folder, with virtual cameras, a recorded log and message boxes
// answered without a user; waits are bounded.
#include "capture/graph_config.h"
#include "capture/video_capture.h"
#include "core/ini_file.h"
#include "detector/alg_thread.h"
#include "support/event_wait.h"
#include "support/temp_dir.h"
#include "ui/log_form.h"
#include "ui/message_box.h"
#include "ui/quelm_form.h"
#include "ui/stretched_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

namespace quelm::test {

struct LogLine {
    QString text;
    int kind = 0;
    qint64 atMs = 0; // milliseconds after the window was shown
};

struct Box {
    QString title;
    QString text;
    TMsgDlgType type;
};

// A press and release of the left button in the middle of a button.
inline void Click(QToolButton* b) {
    const QPointF at(b->width() / 2.0, b->height() / 2.0);
    const QPointF global = b->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &release);
}

// Skips a test of the running station where the capture component lists no virtual camera.
#define REQUIRE_CAMERAS()                                                                                    \
    if (!quelm::test::Station::CamerasAvailable())                                                           \
    GTEST_SKIP() << "the capture component lists no virtual camera here"

// The log's texts the station tests wait for, as the program writes them.
inline const QString kWatchOn = QStringLiteral("Watch enabled.");
inline const QString kWatchOff = QStringLiteral("Watch disabled.");
inline const QString kStartRec = QStringLiteral("Warning! Start record.");
inline const QString kStopRec = QStringLiteral("Stop record.");
inline const QString kDeviceLost = QStringLiteral("Error! Video device lost!");

// A saved configuration naming a virtual camera, video only, everything else as an empty text gives it.
inline QString CameraConfigText(const QString& device) {
    return QStringLiteral("WantAudio=0,WantAudioPreview=0,WantDVAudio=0,VCapSource=") + device;
}

inline constexpr char kTwoCameras[] = "cam1=videotestsrc is-live=true pattern=ball;"
                                      "cam2=videotestsrc is-live=true pattern=snow";

// From a restore's graph rebuild to its watch toggle: the settle wait and the gap between the two frame
// requests, with room for a coarse timer's slack.
inline constexpr int kRestoreToWatchMs = 2000 + 100 + 200;

// The port's registers with every contact open: data, status (status lines high, Busy low), control.
inline constexpr char kPortIdle[] = "\x00\x7F\x0C";

// Counts the cycles a detector completes (each ends by showing its level on the bar, on the GUI thread)
// and passes every level on to the bar: "n more cycles" shows the detector has looked at the frames that
// came meanwhile, however slow the machine.
class DetectorCycles : public PositionSink {
public:
    explicit DetectorCycles(AlgThread* alg)
        : alg_(alg)
        , bar_(alg->alg_RLed) {
        alg_->alg_RLed = this;
    }
    ~DetectorCycles() override {
        if (alg_) // the close sequence may have ended the detector already
            alg_->alg_RLed = bar_;
    }
    DetectorCycles(const DetectorCycles&) = delete;
    DetectorCycles& operator=(const DetectorCycles&) = delete;

    void SetPosition(int position) override {
        ++count_;
        if (bar_)
            bar_->SetPosition(position);
    }
    int Count() const { return count_; }
    // Waits until the detector has completed `more` further cycles.
    bool WaitMore(int more) {
        const int target = count_ + more;
        return WaitFor([&] { return count_ >= target; });
    }

private:
    QPointer<AlgThread> alg_;
    PositionSink* bar_;
    int count_ = 0;
};

class Station {
public:
    explicit Station(const char* cameras = kTwoCameras)
        : oldHome_(qgetenv("QUELM_HOME"))
        , oldCameras_(qgetenv("QUELM_VIRTUAL_CAMERAS"))
        , oldParport_(qgetenv("QUELM_VIRTUAL_PARPORT")) {
        qputenv("QUELM_HOME", dir.path().toUtf8());
        // The parallel port is a file of the test with every contact open, whatever the machine has.
        SetPortBytes(QByteArray(kPortIdle, 3));
        qputenv("QUELM_VIRTUAL_PARPORT", PortFile().toUtf8());
        qputenv("QUELM_AUDIO_SINK", "fakesink sync=true");
        if (cameras)
            qputenv("QUELM_VIRTUAL_CAMERAS", cameras);
        else
            qunsetenv("QUELM_VIRTUAL_CAMERAS");
        oldPresenter_ = SetMessageBoxPresenter([this](const QString& title, const QString& text,
                                                      TMsgDlgType type, QMessageBox::StandardButtons) {
            boxes.push_back({title, text, type});
            return QMessageBox::Ok;
        });
    }

    ~Station() {
        if (form && form->ShowDone() && !form->CloseSequenceDone()) {
            form->close();
            WaitFor([this] { return form->CloseSequenceDone(); });
        }
        form.reset();
        logForm.reset();
        SetMessageBoxPresenter(oldPresenter_);
        Restore("QUELM_HOME", oldHome_);
        Restore("QUELM_VIRTUAL_CAMERAS", oldCameras_);
        Restore("QUELM_VIRTUAL_PARPORT", oldParport_);
        qunsetenv("QUELM_AUDIO_SINK");
    }

    QString File(const QString& name) const { return dir.file(name); }

    void Set(const QString& section, const QString& key, const QString& value) {
        IniFile ini(File("quelm_parrin.ini"));
        ini.WriteString(section, key, value);
    }
    void SetCameraConfig(int n, const QString& device) {
        Set(QStringLiteral("cam%1").arg(n), QStringLiteral("config"), CameraConfigText(device));
    }
    // The parallel port's stand-in file: data, status and control registers.
    QString PortFile() const { return File(QStringLiteral("parport")); }
    void SetPortBytes(const QByteArray& bytes) {
        QFile f(PortFile());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    // Writes the status register in place, as a contact board would change it.
    void SetPortStatus(std::uint8_t status) {
        QFile f(PortFile());
        if (f.open(QIODevice::ReadWrite) && f.seek(1))
            f.write(QByteArray(1, static_cast<char>(status)));
    }

    // Cameras the test feeds (a QUELM_VIRTUAL_CAMERAS text naming cam1 and cam2), a records folder
    // "records", one-second alerts, start mode manual or automatic, and camera 1 (and camera 2 when
    // asked) configured. Returns the records folder.
    QString UseFedCameras(const QByteArray& cameras, bool secondCamera, bool manual = false) {
        qputenv("QUELM_VIRTUAL_CAMERAS", cameras);
        const QString records = File(QStringLiteral("records"));
        QDir().mkpath(records);
        Set(QStringLiteral("quelm"), QStringLiteral("manual"),
            manual ? QStringLiteral("1") : QStringLiteral("0"));
        Set(QStringLiteral("quelm"), QStringLiteral("savefolder"), records);
        Set(QStringLiteral("quelm"), QStringLiteral("minvidlength"), QStringLiteral("1"));
        SetCameraConfig(1, QStringLiteral("cam1"));
        if (secondCamera)
            SetCameraConfig(2, QStringLiteral("cam2"));
        return records;
    }

    QString Get(const QString& section, const QString& key) const {
        return IniFile(File("quelm_parrin.ini")).ReadString(section, key, QString());
    }

    // Creation (the window's start-up), then the log window, as the program does it.
    void Create() {
        form = std::make_unique<TQuelmForm>();
        logForm = std::make_unique<TLogForm>(File("log.log"), [](const QString&) {});
        form->SetLogForm(logForm.get());
        form->OnLogEntry = [this](const QString& text, std::uint8_t kind) {
            log.push_back({text, kind, shown_.isValid() ? shown_.elapsed() : -1});
        };
        form->OnTerminateProgram = [this](int code) {
            terminated = true;
            exitCode = code;
        };
    }

    void Show() {
        shown_.start();
        form->show();
    }

    void Start() {
        Create();
        Show();
    }

    qint64 SinceShow() const { return shown_.elapsed(); }

    int Count(const QString& text) const {
        int n = 0;
        for (const auto& l : log)
            n += l.text == text;
        return n;
    }

    // Waits for the n-th entry with this text; its instant (ms after show), or -1 when it did not come.
    qint64 WaitForEntry(const QString& text, int n, int timeoutMs = kEventTimeoutMs) const {
        qint64 at = -1;
        WaitFor(
            [&] {
                int seen = 0;
                for (const auto& l : log)
                    if (l.text == text && ++seen == n) {
                        at = l.atMs;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return at;
    }

    // Waits until camera n's frames flow and, where the window copies them to the screen, one is shown: an
    // alert raised from then on has a picture for its snapshot and frames for its clip.
    bool WaitForPicture(int n = 1) const {
        const bool shown = Get(QStringLiteral("quelm"), QStringLiteral("rtvideo")) != QStringLiteral("0");
        return WaitFor([&] {
            return form->VideoCaptureOf(n)->FramesFlowing() &&
                   (!shown || !form->CamImageOf(n)->Picture().isNull());
        });
    }

    // Whether the virtual cameras are listed, so that a camera's picture can be expected.
    static bool CamerasAvailable() {
        TVideoCapture probe;
        return probe.Init();
    }

    TempDir dir;
    std::unique_ptr<TQuelmForm> form;
    std::unique_ptr<TLogForm> logForm;
    std::vector<LogLine> log;
    std::vector<Box> boxes;
    bool terminated = false;
    int exitCode = 0;

private:
    static void Restore(const char* name, const QByteArray& old) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }

    QByteArray oldHome_;
    QByteArray oldCameras_;
    QByteArray oldParport_;
    MessageBoxPresenter oldPresenter_;
    QElapsedTimer shown_;
};

} // namespace quelm::test
