#pragma once
// The motion detector of one camera channel. A worker thread paces it; every step that touches frames,
// the LED bar or the alerter runs on the GUI thread through a synchronous hand-over, so the detector's
// data is only ever touched by the GUI thread.
//
// Lifetime: the owner (on the GUI thread) creates it suspended, wires the three ports, loads the settings
// and calls Resume(). To end it, the owner calls Stop() (or destroys the object, which calls Stop()) on
// the GUI thread, before the ports' objects go away. Stop() keeps running the hand-overs that the worker
// is waiting for while it waits, so it never deadlocks (start, wait and terminate are not the owner's).
#include "detector/alg_options.h"
#include "detector/control_zone_list.h"
#include "detector/detector_ports.h"
#include "detector/zone_sums.h"

#include <QImage>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quelm {

class AlgThread : public QThread {
    Q_OBJECT
public:
    // Created suspended the worker starts with the first Resume(); otherwise it starts at once.
    explicit AlgThread(bool CreateSuspended = true, QObject* parent = nullptr);
    ~AlgThread() override;

    double alg_result = 0;                   // the last level; 0 when no comparison was possible
    std::uint8_t threshold1 = 32;            // alert threshold, level units
    std::uint8_t tempNo = 0;                 // the slot that receives the next delivered frame, 0 or 1
    AlertSink* alg_alerter = nullptr;        // not owned
    PositionSink* alg_RLed = nullptr;        // not owned
    FrameSource* alg_VideoCapture = nullptr; // not owned
    QImage Image[2];                         // the frame slots
    ControlZoneGrid ControlZone{};           // [column - 1][row - 1]; only the q x q block carries meaning
    std::uint8_t qzones = 15;                // q, zones per row and per column; used clamped to 1..20
    bool FullFrame = false;                  // true: every zone counts; false: only the control zone

    // The owner's frame delivery: stores the frame in slot tempNo (an implicitly shared QImage: no pixels
    // are copied, and a later write to the caller's image leaves the slot as it was). After a Resume()
    // frames are dropped until the first frame request made after it, so none from before reaches a
    // comparison.
    void SetFrame(const QImage& frame);

    // The three steps of a cycle; the worker hands them to the GUI thread, the owner may call them there.
    // GetFrame selects the other slot and asks the frame source for one frame.
    void GetFrame();
    // The level of the most-changed zone, in percent of 255, into alg_result. 32-bit RGB frames count
    // their three colour bytes per pixel, as the 24-bit frames of the same pictures. 0 when the slots cannot
    // be compared: one empty, different or unknown pixel formats, or a frame no wider or taller than q.
    void CompareFrames();
    // Moves the LED bar to Round(alg_result) and reports alg_result > threshold1 to the alerter.
    void ShowResult();

    // The per-zone sum [column][row] of the last comparison (1-based, as the zones are numbered).
    std::int64_t FrameZone(int column, int row) const;

    // Settings keys "threshold1", "qZones", "FullFrame" and "ControlZone" of the given section. Absent
    // keys read as 32, 12, true and an empty list; "qZones" is clamped to 1..20. A list piece that is not
    // a decimal integer throws ControlZoneError naming the file, section and key, after the keys and
    // entries before it were read; the detector stays usable.
    void LoadFromIni(const QString& FileName, const QString& Section);
    // Writes the four keys in that order; the list holds the q x q block. Throws IniError on a failed write.
    void SaveToIni(const QString& FileName, const QString& Section) const;

    // Runs the editor on threshold1, qzones, FullFrame and the q x q block of ControlZone. On Apply (true)
    // the detector takes the edited values: the whole ControlZone is cleared and the new q' x q' block
    // copied in, q' clamped to 1..MaxZones. On Cancel (false) nothing changes. GUI thread only; the
    // detector keeps measuring with its old values while the editor is open.
    bool OptionsDialog(const OptionsEditor& editor);

    // Suspension takes effect at the next step boundary of the cycle; Resume continues from there with
    // both frame slots emptied (GUI thread). A result shown while suspended puts the bar at 0 and
    // reports no alert.
    void Resume();
    void Suspend();
    bool Suspended() const;

    // Asks the loop to end at its next step boundary (also while suspended); returns at once.
    void RequestStop();
    // Requests the end and waits for the worker, running the hand-overs it waits for meanwhile. GUI
    // thread only. The frame slots are freed afterwards.
    void Stop();

    // Frees both frame slots; runs on the GUI thread when the loop has ended.
    void FreeImages();

protected:
    void run() override;

private:
    // The worker starts with Resume() and ends with Stop(), which waits without the deadlock a plain
    // wait() risks while the worker waits for the GUI thread.
    using QThread::start;
    using QThread::terminate;
    using QThread::wait;

    template <typename Step>
    void HandOver(Step step);
    // Sleeps for ms milliseconds, then waits while suspended. False when the loop is to end.
    bool Pause(int ms);
    bool StopRequested() const;
    // The loop's third step: ShowResult, or the bar at 0 and no alarm while suspended.
    void ShowStep();

    std::int64_t FrameZones[MaxZones][MaxZones]{};
    bool staleFrames_ = false; // GUI thread: frames arriving now were asked for before the last Resume

    // Standard rather than Qt primitives: a QWaitCondition unlocks and relocks its QMutex inside the Qt
    // library, out of ThreadSanitizer's sight, while the std ones are seen whole.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool suspended_ = true;
    bool stop_ = false;
    bool started_ = false;
};

} // namespace quelm
