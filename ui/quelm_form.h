#pragma once
// TQuelmForm: the main window and controller of the station. It owns both camera channels (capture
// component, capture configuration, detector, alerter, LED bar, notebook, watch button, restore timer),
// starts the program, switches each camera's watch on and off, shows grabbed frames, rebuilds a camera's
// capture graph after an alert and saves the per-camera state when the program closes.
#include "alert/snapshot.h"
#include "core/lang_strings.h"
#include "core/password_hash.h"
#include "core/program_settings.h"
#include "detector/camera_health.h"
#include "platform/parallel_port.h"
#include "ui/message_box.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class QToolButton;

namespace quelm {

class AlgThread;
class LogLink;
struct MailJob;
class SoundPlayer;
class TAlerter;
class TCameraOptionsForm;
class TGraphConfig;
class TLogForm;
class TPhone;
class TQuelmOptionsForm;
class TRLed;
class TStretchedImage;
class TVideoCapture;
class TWarningForm;
class TWarningFilesForm;

// The first-run note of a start without a settings file: the cameras taken from the video devices
// (the first for camera 1, the second for camera 2), how to choose others, and where the settings are.
QString FirstStartNoteText(const QStringList& videoDevices, const QString& settingsFile);

// A timer with the integer tag the restore timers use to tell the start-up restore from later ones.
class TTaggedTimer : public QTimer {
    Q_OBJECT
public:
    using QTimer::QTimer;
    int Tag = 0;
};

class TQuelmForm : public QWidget {
    Q_OBJECT
public:
    // Builds the components; FormCreate runs at the end.
    explicit TQuelmForm(QWidget* parent = nullptr);
    ~TQuelmForm() override;

    // --- components, named as their object names
    QFrame* CamPanel1 = nullptr;
    QFrame* CamPanel2 = nullptr;
    QFrame* WarningPanel = nullptr;
    QFrame* CtrlPanel1 = nullptr;
    QToolButton* MenuButton = nullptr;
    QToolButton* AlgButton1 = nullptr;
    QToolButton* AlgButton2 = nullptr;
    TRLed* WarningRLed1 = nullptr;
    TRLed* WarningRLed2 = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    QStackedWidget* Notebook2 = nullptr;
    TStretchedImage* CamImage1 = nullptr;
    TStretchedImage* CamImage2 = nullptr;
    TVideoCapture* VideoCapture1 = nullptr;
    TVideoCapture* VideoCapture2 = nullptr;
    TAlerter* Alerter1 = nullptr; // destroyed by the close sequence
    TAlerter* Alerter2 = nullptr;
    TTaggedTimer* RestoreTimer1 = nullptr;
    TTaggedTimer* RestoreTimer2 = nullptr;
    QTimer* LPTScanTimer = nullptr;
    QSystemTrayIcon* QuelmTrayIcon = nullptr;
    QMenu* InfoPopupMenu = nullptr;
    TPhone* AlertPhone = nullptr; // the SMS sender

    // --- fields
    std::uint8_t st_Data = 0;
    std::uint8_t st_Control = 0;
    std::uint8_t st_Status = 0;
    AlgThread* Alg1 = nullptr; // owned through FAlgs
    AlgThread* Alg2 = nullptr;
    TGraphConfig* config1 = nullptr; // owned through FConfigs; null after the close sequence
    TGraphConfig* config2 = nullptr;

    // The user's wish per camera (index N - 1): true means the watch is to stay off.
    std::array<bool, 2> WatchOffRequested{true, true};

    // The log window, created after the main window; the form writes its entries there.
    void SetLogForm(TLogForm* logForm) { FLogForm = logForm; }
    TLogForm* LogForm() const { return FLogForm; }
    // The alert window, created after the main window; shown and hidden by the alert reactions.
    void SetWarningForm(TWarningForm* warningForm) { FWarningForm = warningForm; }
    TWarningForm* WarningForm() const { return FWarningForm; }
    // The records browser, created after the main window. ALButtonClick ("Alerts List") translates it,
    // loads the records folder into it afresh and shows it if hidden, hides it if shown.
    void SetWarningFilesForm(TWarningFilesForm* form) { FWarningFilesForm = form; }
    TWarningFilesForm* WarningFilesForm() const { return FWarningFilesForm; }
    void ALButtonClick();
    // The alarm sound's player, owned by the window.
    SoundPlayer* AlertSound() const { return FAlertSound; }

    // The full name of the snapshot of the most recent alert start of either camera.
    QString LastSnapshotPath;
    // The clock an alert start reads for its record names; empty means the local clock. Tests fix it.
    std::function<QDateTime()> OnReadClock;

    // Waits until every snapshot handed to the background has reached the disk; failures are logged.
    void WaitForSnapshots() { HarvestSnapshots(true); }
    // Waits until the clips an interrupted run left are repaired and kept (started at the first show);
    // their log entries are written.
    void WaitForRecovery() { HarvestRecovery(true); }
    // Whether the snapshot of the most recent alert start is complete under LastSnapshotPath (false when
    // it failed or there was no picture); waits for its pending commit first. A mail attaches the
    // snapshot only when this is true and goes without attachment otherwise.
    bool LastSnapshotWritten() {
        HarvestSnapshots(true);
        return FSnapshotWritten.valid() && FSnapshotWritten.get();
    }

    // The alert e-mail: time limits, in milliseconds, of the mail threads started from now on (the TCP
    // connection; each reply). Tests shorten them.
    int MailConnectTimeoutMs = 30000;
    int MailReplyTimeoutMs = 60000;

    const quelm::ProgramSettings& Settings() const { return FSettings; }
    quelm::ProgramSettings& Settings() { return FSettings; }

    // Ends the program after a failed start; the default posts QCoreApplication::exit(code) so that it
    // also works before the event loop runs. Tests replace it.
    std::function<void(int exitCode)> OnTerminateProgram;
    // Called once the close sequence has finished, right before the window closes.
    std::function<void()> OnCloseSequenceDone;
    // Called with every entry the window writes to the log, after the log has it.
    std::function<void(const QString& text, std::uint8_t kind)> OnLogEntry;
    // Called with every notice SendHealthNotices sends (camera, text); tests watch it.
    std::function<void(int N, const QString& text)> OnHealthNotice;

    // The picture health of camera N (its thresholds may be changed before the cameras start).
    CameraHealth& HealthOf(int N) { return FHealth[static_cast<std::size_t>(N - 1)]; }
    // Whether camera N is lost or could not start and is being retried.
    bool CameraLost(int N) const { return FCameraLost[static_cast<std::size_t>(N - 1)]; }
    // The wait before the next retry of a lost camera N, in milliseconds (1 s doubling up to 60 s).
    int RetryWaitMs(int N) const { return FRetryMs[static_cast<std::size_t>(N - 1)]; }

    // --- event handlers and operations
    void FormCreate();
    void FormShow();
    void FormResize();
    void VideoCapture1BitmapGrabbed(const QImage& CapturedImage);
    void VideoCapture2BitmapGrabbed(const QImage& CapturedImage);
    void StartStopAlg1();
    void StartStopAlg2();
    void AlgButton1MouseDown();
    void AlgButton2MouseDown();
    void RestoreTimer1Timer();
    void RestoreTimer2Timer();
    void VideoCapture1DeviceLost(TVideoCapture* Sender);
    void VideoCaptureChangeDevice(TVideoCapture* Sender);
    // The close sequence; runs once, with non-blocking waits, and then lets the window close.
    void FormCloseQuery();
    void CustomSaveGraph(int N, TGraphConfig* Config);
    void SetStatusIcon(int n);
    QMessageBox::StandardButton ShowMessageBox(const QString& Title, const QString& Text,
                                               TMsgDlgType DialogType, QMessageBox::StandardButtons Buttons);

    // The alert reactions; filled in with the alert handling.
    void Alerter1StartAlert(TAlerter* Sender);
    void Alerter2StartAlert(TAlerter* Sender);
    void Alerter1StopAlert(TAlerter* Sender);
    void Alerter2StopAlert(TAlerter* Sender);
    // The external detectors: the port read at start-up and the poll on each tick of LPTScanTimer.
    void LPTScanTimerTimer();
    void ReadLptPorts();
    // The menu and tray commands; filled in with the menu.
    void MenuButtonClick();
    void QuelmTrayIconDblClick();
    void MinimizeClick();

    // --- menu and tray (quelm_form_menu.cpp)
    // The items of InfoPopupMenu; a camera item's data is its camera number (the item's Tag).
    QAction* POMenu = nullptr;
    QMenu* Camera1 = nullptr;
    QAction* CSCamera1 = nullptr;
    QAction* COCamera1 = nullptr;
    QAction* AOCamera1 = nullptr;
    QMenu* Camera2 = nullptr;
    QAction* CSCamera2 = nullptr;
    QAction* COCamera2 = nullptr;
    QAction* AOCamera2 = nullptr;
    QAction* ALMenu = nullptr;
    QAction* LLMenu = nullptr;
    QAction* MenuHelp = nullptr;
    QAction* MenuAbout = nullptr;
    // The tray icon's own menu: the way back, asking for the password like a double click.
    QMenu* TrayPopupMenu = nullptr;
    QAction* TrayRestore = nullptr;

    // Pops InfoPopupMenu up for a mouse-up at (X, Y) inside MenuButton, at InfMenuPoint(X, Y).
    void InfMenuShow(int X, int Y);
    QPoint InfMenuPoint(int X, int Y) const;
    void AOButtonClick(QAction* Item);
    void MenuHelpClick();
    void AboutClick();
    static QString AboutText();
    // The help document: "QUELM_PARRIN_Help.chm" beside the executable when present, else the shipped
    // manual; empty when neither exists.
    static QString HelpFileName();
    // The tray icon's Tag: 1 while the password prompt of a restore is open, else 0.
    int TrayIconTag() const;
    // Whether the desktop has a notification area; tests replace it.
    std::function<bool()> OnTrayAvailable;
    // Called with every password prompt before it is shown (tests type into it).
    std::function<void(class TPasswordForm&)> OnPasswordPrompt;
    // The growing wait after wrong passwords.
    PasswordAttempts PasswordTries;

    // The detector options of camera N: asks the camera for a fresh frame, runs the control-zone editor
    // over it (waiting at most EditorFrameWaitMs for the frame, the window running meanwhile) and on
    // Apply saves the detector's settings into "MoveDAlg" N and moves the LED bar's colour break to the
    // new threshold. True when the user applied. The detector measures with its old values until then.
    bool EditDetectorOptions(int N);
    static constexpr int EditorFrameWaitMs = 5000;

    // The language of "LangFile" applied to the window's captions and hints: at start-up and after the
    // program options are applied. Message texts change only at the next start.
    void ApplyLanguage();
    // "Program Options": fills the options dialog from the running program, shows it modally and, when
    // the user applies, writes every setting to the settings file in one pass and applies them.
    void POButtonClick();
    // The options dialog, created by the first POButtonClick; null before.
    TQuelmOptionsForm* OptionsForm() const { return FOptionsForm; }

    // "Log List": the log window in the current language, shown when hidden and hidden when shown.
    void LOButtonClick();

    // Opens a document with the desktop's application for it; tests replace it. Returns the previous one.
    using DocumentOpener = std::function<void(const QString& fileName)>;
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);
    // Opens a document through the opener, or the desktop's application for it.
    static void OpenDocument(const QString& fileName);

    // The settings file, the log file and the temporary capture file of camera N in the program folder.
    static QString SettingsFileName();
    static QString LogFileName();
    static QString TempCaptureFile(int N);

    // The component of camera N by its built name ("VideoCapture", "Alerter", "WarningRLed",
    // "RestoreTimer" followed by the number).
    TVideoCapture* VideoCaptureOf(int N) const;
    TAlerter* AlerterOf(int N) const;
    TRLed* WarningRLedOf(int N) const;
    TTaggedTimer* RestoreTimerOf(int N) const;
    AlgThread* AlgOf(int N) const;
    TGraphConfig* ConfigOf(int N) const;
    QStackedWidget* NotebookOf(int N) const;
    TStretchedImage* CamImageOf(int N) const;
    QToolButton* AlgButtonOf(int N) const;

    // --- camera set-up (the camera submenus' "Camera settings" and "Camera Options")
    // The camera options dialog, created with the window and kept until it goes.
    TCameraOptionsForm* CameraOptionsForm = nullptr;
    // "Camera settings" of camera N: the camera's current state into its configuration, the capture
    // settings dialog on it, and when applied the temporary file in the program folder and, with a video
    // device chosen, the camera rebuilt from it. True when the user applied.
    bool ConfigureCamera(int N);
    // "Camera Options" of camera N: the camera options dialog in the current language, shown modally.
    void COButtonClick(int N);
    // Fills the camera options dialog from camera N's component.
    void FillCameraOptions(int N);

    // The status icon last set (1, 2 or 3).
    int StatusIcon() const { return FStatusIcon; }
    bool WatchOn(int N) const;
    bool ShowDone() const { return FShowDone; }
    bool CloseSequenceStarted() const { return FCloseState != CloseState::NotStarted; }
    bool CloseSequenceDone() const { return FCloseState == CloseState::Done; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class CloseState { NotStarted, Running, Done };

    void BuildComponents();
    void BuildMenu();
    void SetTrayIconTag(int tag);
    void RestoreFromTray();
    void UpgradePasswordHash(const QString& hash);
    QDeadlineTimer FPasswordAcceptFrom{0};
    void CreateCameraOptionsForm();
    // A start without a settings file: camera 1 on the first video device, camera 2 on the second.
    void FirstStartCameraConfigs();
    void BuildChannel(int N, QFrame* camPanel);
    void CreateDetector(int N);
    void LoadSettings();
    void FirstRunNote();
    // A start without a settings file leaves a first-run note in the working folder, unless one is
    // there: which cameras were taken and how to choose others.
    void WriteFirstStartNote();
    void RestoreCameraConfig(int N, const class IniFile& ini);
    void StartStopAlg(int N);
    void AlgButtonMouseDown(int N);
    void RestoreTimerTimer(int N);
    void BitmapGrabbed(int N, const QImage& CapturedImage);
    void ShutdownCamera(int N, std::function<void()> next);
    void FinishShutdownCamera(int N, std::function<void()> next);
    void ShowNotebookPage(int N, const char* page);
    void AlignPanels();
    void SetClientSize(int w, int h);
    // The alert reactions of camera N.
    void StartAlert(int N);
    void StopAlert(int N);
    bool SaveSnapshot(int N, const QString& path);
    bool StartClip(int N, const QString& path);
    void PlayAlertSound();
    void SendAlertNotices(int N);
    void SendAlertMail(int N);
    void SendAlertSms(int N);
    // Starts a notice mail with the window's time limits, its log reaching this window's log.
    void StartNoticeMail(MailJob job);
    // Queues an SMS to the configured number with text; a number of another length sends nothing.
    void SendNoticeSms(const QString& text);
    // The SMS sender's serial device and alphabet from the settings, when SMS are sent.
    void ApplyPhoneSettings();
    // The notices of a health alarm of camera N: the same receivers as an alert's notices (mail and
    // SMS when configured), with text as the message.
    void SendHealthNotices(int N, const QString& text);
    // Camera loss and retries.
    void CameraDown(int N, const QString& reason, bool lost);
    void CameraBack(int N);
    void RetryCamera(int N);
    bool RestoreCamera(int N, bool quiet, QString* reason);
    void DeviceArrived(const struct TDeviceChange& change);
    void CheckHealth(int N, const QImage& frame);
    QString CameraName(int N) const;
    void CheckStartupSettings();
    void CheckClip(const QString& path);
    static QString DefaultClipName(int N);
    void ResetClipNames(int N); // the names a camera records under between alerts
    // Start-up: removes the temporaries an interrupted run left and repairs its clips on a worker.
    void RecoverRecords();
    void HarvestRecovery(bool wait);
    void HarvestSnapshots(bool wait);
    // Reads the port's three registers; the status becomes the baseline when the port could be read.
    void TakeLptRegisters();
    // Logs a parallel-port failure once and its end once.
    void ReportLptPort();

    // Stores the options dialog's settings and applies those that take effect at once; the error text,
    // empty on success.
    QString ApplyOptions(const LoadedSettings& settings);

    void AddLog(const QString& text, std::uint8_t kind);
    void AddLog(LangKey key, std::uint8_t kind) { AddLog(Lang(key), kind); }
    void SaveLog();

    quelm::ProgramSettings FSettings;
    TLogForm* FLogForm = nullptr;
    TWarningForm* FWarningForm = nullptr;
    TWarningFilesForm* FWarningFilesForm = nullptr;
    TQuelmOptionsForm* FOptionsForm = nullptr; // a child window of this one
    SoundPlayer* FAlertSound = nullptr;
    // Snapshots being made durable on worker threads, oldest first.
    std::vector<std::future<SnapshotResult>> FSnapshotCommits;
    // Whether the last alert's snapshot reached the disk; ready and false when none is on its way.
    std::shared_future<bool> FSnapshotWritten;
    // The mail threads' way into the log, cut when the window goes; the threads may outlive it.
    std::shared_ptr<LogLink> FMailLog;
    // When this run began: files older than that are the leftovers of an earlier run.
    QDateTime FStartedAt = QDateTime::currentDateTime();
    struct RecoveryNote {
        QString text;
        std::uint8_t kind;
    };
    std::future<std::vector<RecoveryNote>> FRecovery; // the repair of interrupted clips
    std::array<std::unique_ptr<AlgThread>, 2> FAlgs;
    std::array<std::unique_ptr<TGraphConfig>, 2> FConfigs;
    // The first parallel port, opened by ReadLptPorts; whether its registers have been read from it (not
    // the constant bytes of a port that cannot be read); whether its present failure has been logged.
    std::unique_ptr<ParallelPort> FLptPort;
    bool FLptRegistersRead = false;
    bool FLptProblemLogged = false;
    std::array<CameraHealth, 2> FHealth;
    QElapsedTimer FHealthClock;
    std::array<bool, 2> FCameraLost{false, false};
    std::array<int, 2> FRetryMs{0, 0};
    std::array<QTimer*, 2> FRetryTimers{nullptr, nullptr};
    int FDeviceSubscription = 0;
    int FStatusIcon = 0;
    bool FShowDone = false;
    bool FFirstStart = false; // no settings file existed when the window was created
    CloseState FCloseState = CloseState::NotStarted;
};

// The client area the window is given at creation and the width of the middle strip.
inline constexpr int kClientWidth = 700;
inline constexpr int kClientHeight = 240;
inline constexpr int kWarningPanelWidth = 54;
inline constexpr int kCtrlPanelHeight = 54;

} // namespace quelm
