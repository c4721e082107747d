/*
 * Builds and runs the two-camera main window. Each channel gets a stacked picture/video page, a
 * capture component, an alerter, a restore timer and a retry timer, found later through paired
 * fields or by object name. The constructor loads settings and detectors; the first show only
 * initialises both captures and restores saved graphs, and each restore timer rebuilds a graph
 * and, unless manual mode holds it back, turns the watch on after a settle and two frame requests.
 * Frames go from the capture callback into the detector, the health check and the picture. Closing
 * runs through FCloseState: camera 1, then camera 2, is stopped and saved, workers are harvested,
 * the log is written, and only then is the close accepted.
 */
#include "ui/quelm_form.h"

#include "alert/alerter.h"
#include "capture/capture_devices.h"
#include "capture/capture_messages.h"
#include "capture/graph_config.h"
#include "capture/video_capture.h"
#include "core/ini_file.h"
#include "core/lang_file.h"
#include "core/program_folder.h"
#include "core/safe_file.h"
#include "core/thread_handover.h"
#include "detector/alg_thread.h"
#include "notify/phone.h"
#include "platform/sound_player.h"
#include "records/log_link.h"
#include "ui/form_translation.h"
#include "ui/log_form.h"
#include "ui/rled.h"
#include "ui/status_icons.h"
#include "ui/stretched_image.h"
#include "ui/theme_manager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <utility>

namespace quelm {

namespace {

constexpr int kRestoreStartupMs = 200;  // restore timer at show
constexpr int kRestoreSettleMs = 2000;  // after the graph is rebuilt, before the first frame request
constexpr int kRestoreFrameGapMs = 100; // between the two frame requests
constexpr int kCloseAfterStopMs = 1000; // after a recording was stopped at close
constexpr char kImagePage[] = "ImagePage";
constexpr char kVideoPage[] = "VideoPage";
// Notes in the current directory: the first-run note is renamed to the feedback note when it is
// opened.
constexpr char kFirstRunNote[] = "feedback_first.txt";
constexpr char kFeedbackNote[] = "feedback.txt";

// A function-local static, so one opener is shared by every window; while it is empty the
// desktop's default handler opens documents.
TQuelmForm::DocumentOpener& Opener() {
    static TQuelmForm::DocumentOpener opener;
    return opener;
}

// A speed button: 26 x 26, flat, toggling, with a hint.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& hint, const QString& text,
                             int x, int y) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(text);
    b->setGeometry(x, y, 26, 26);
    b->setAutoRaise(true);
    // Clicking a speed button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { color: rgb(255, 255, 0); background: rgb(32, 32, 32); "
                                    "border: 1px solid rgb(90, 90, 90); font-weight: bold; } "
                                    "QToolButton:checked { background: rgb(0, 110, 0); }"));
    return b;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and layout

TQuelmForm::TQuelmForm(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("QuelmForm"));
    setWindowTitle(QStringLiteral("Quelm Parrin"));
    // The outer minimum of 640 x 82 holds the 54-pixel control strip under a title bar.
    setMinimumSize(640, kCtrlPanelHeight);
    // Queued, so the exit runs from the event loop after the current handler returns; FormShow
    // calls this with 1 when the cameras cannot be initialised.
    OnTerminateProgram = [](int exitCode) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
            Qt::QueuedConnection);
    };
    // A mail thread's entry is handed to the GUI thread; once the window is gone, it is dropped.
    FMailLog = std::make_shared<LogLink>([this](const QString& text, std::uint8_t kind) {
        PostTo(this, [this, text, kind] { AddLog(text, kind); });
    });
    // The components must exist first: FormCreate sizes, fills and translates them.
    BuildComponents();
    // Decided before anything here writes the settings file, so a first start means the file was
    // absent when the window was constructed.
    FFirstStart = !QFile::exists(SettingsFileName());
    CreateCameraOptionsForm();
    FormCreate();
}

TQuelmForm::~TQuelmForm() {
    FMailLog->Cut(); // mail threads still running no longer reach this window
    UnsubscribeDeviceChanges(FDeviceSubscription);
    HarvestSnapshots(true); // no worker outlives the window it reports to
    // A pending recovery task is waited for so it cannot report into the destroyed window.
    if (FRecovery.valid())
        FRecovery.wait();
    // Detectors stop before the components they report to go away.
    for (auto& alg : FAlgs)
        if (alg)
            alg->Stop();
    // The children outlive this body: their events must not reach the half-destroyed window.
    for (int n = 1; n <= 2; ++n) {
        // Null once ShutdownCamera has deleted this alerter during the close sequence.
        if (TAlerter* alerter = AlerterOf(n)) {
            alerter->OnStartAlert = nullptr;
            alerter->OnStopAlert = nullptr;
        }
        if (TVideoCapture* vc = VideoCaptureOf(n)) {
            vc->OnBitmapGrabbed = nullptr;
            vc->OnChangeDevice = nullptr;
            vc->OnDeviceLost = nullptr;
        }
    }
}

void TQuelmForm::BuildComponents() {
    CamPanel1 = MakePanel(this, "CamPanel1");
    CamPanel2 = MakePanel(this, "CamPanel2");
    WarningPanel = MakePanel(this, "WarningPanel");
    CtrlPanel1 = MakePanel(WarningPanel, "CtrlPanel1");
    CtrlPanel1->setAutoFillBackground(true);
    // One black palette serves both the control strip and the warning panel.
    QPalette black = CtrlPanel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    CtrlPanel1->setPalette(black);
    WarningPanel->setAutoFillBackground(true);
    WarningPanel->setPalette(black);

    MenuButton =
        MakeSpeedButton(CtrlPanel1, "MenuButton", QStringLiteral("Menu"), QStringLiteral("\u2261"), 15, 1);
    AlgButton1 = MakeSpeedButton(CtrlPanel1, "AlgButton1", QStringLiteral("Start/Stop Cam #1"),
                                 QStringLiteral("1"), 1, 27);
    AlgButton2 = MakeSpeedButton(CtrlPanel1, "AlgButton2", QStringLiteral("Start/Stop Cam #2"),
                                 QStringLiteral("2"), 27, 27);
    AlgButton1->setCheckable(true);
    AlgButton2->setCheckable(true);
    // The press inverts the wish before the click of the same press toggles the watch.
    AlgButton1->installEventFilter(this);
    AlgButton2->installEventFilter(this);
    // The click arrives after the event filter has already flipped WatchOffRequested for the same
    // press.
    connect(AlgButton1, &QToolButton::clicked, this, [this] { StartStopAlg1(); });
    connect(AlgButton2, &QToolButton::clicked, this, [this] { StartStopAlg2(); });
    connect(MenuButton, &QToolButton::clicked, this, [this] { MenuButtonClick(); });

    for (int n = 1; n <= 2; ++n) {
        auto* led = new TRLed(WarningPanel);
        led->setObjectName(QStringLiteral("WarningRLed%1").arg(n));
        led->SetColorLow(QColor(0, 255, 0));
        led->SetColorHi(QColor(255, 0, 0));
        led->SetBackColor(Qt::black);
        led->SetMaxValue(100);
        // The width set here stays; AlignPanels only positions the bars and stretches their
        // height.
        led->resize(26, led->height());
        led->SetBarSize(5);
        (n == 1 ? WarningRLed1 : WarningRLed2) = led;
    }

    BuildChannel(1, CamPanel1);
    BuildChannel(2, CamPanel2);

    LPTScanTimer = new QTimer(this);
    LPTScanTimer->setObjectName(QStringLiteral("LPTScanTimer"));
    LPTScanTimer->setInterval(800);
    LPTScanTimer->setTimerType(Qt::PreciseTimer); // a closing contact is seen within 800 ms
    connect(LPTScanTimer, &QTimer::timeout, this, [this] { LPTScanTimerTimer(); });

    InfoPopupMenu = new QMenu(this);
    InfoPopupMenu->setObjectName(QStringLiteral("InfoPopupMenu"));

    FAlertSound = new SoundPlayer(this);
    FAlertSound->setObjectName(QStringLiteral("AlertSound"));
    FAlertSound->OnError = [this](SoundPlayer*, const QString& message) {
        AddLog(QStringLiteral("Cannot play the sound %1: %2.").arg(FSettings.PlayWAVFileName, message), 2);
    };

    AlertPhone = new TPhone(this);
    AlertPhone->setObjectName(QStringLiteral("AlertPhone"));
    AlertPhone->OnSMSFailed = [this](TPhone*, const QString& reason) {
        AddLog(QStringLiteral("%1 (%2)").arg(Lang(LangKey::SMSFailed), reason), 2);
    };

    QuelmTrayIcon = new QSystemTrayIcon(this);
    QuelmTrayIcon->setObjectName(QStringLiteral("QuelmTrayIcon"));
    QuelmTrayIcon->setToolTip(QStringLiteral("Quelm"));
    // Only a double-click reacts; single clicks on the tray icon do nothing.
    connect(QuelmTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            QuelmTrayIconDblClick();
    });
    BuildMenu();
}

void TQuelmForm::BuildChannel(int N, QFrame* camPanel) {
    auto* notebook = new QStackedWidget(camPanel);
    notebook->setObjectName(QStringLiteral("Notebook%1").arg(N));
    auto* imagePage = new QWidget(notebook);
    imagePage->setObjectName(QLatin1String(kImagePage));
    auto* videoPage = new QWidget(notebook);
    videoPage->setObjectName(QLatin1String(kVideoPage));
    notebook->addWidget(imagePage);
    notebook->addWidget(videoPage);
    // Starts on the video page; StartStopAlg shows the picture page while the watch runs and the
    // video page again when it stops.
    notebook->setCurrentWidget(videoPage);

    auto* image = new TStretchedImage(imagePage);
    image->setObjectName(QStringLiteral("CamImage%1").arg(N));

    auto* vc = new TVideoCapture(videoPage);
    vc->setObjectName(QStringLiteral("VideoCapture%1").arg(N));
    vc->SetTag(N);
    vc->SetColor(QColor(0, 0, 128));
    vc->SetWantBitmaps(true);
    vc->SetWantPreview(true);
    vc->SetWantCapture(true);
    vc->SetWantAudio(true);
    vc->SetWantDVAudio(true);
    vc->SetWantAudioPreview(true);
    vc->SetUseTempFile(true);
    vc->SetBitmapPixelFormat(TPixelFormat::pf24bit);
    vc->SetWantBitmaps32(true); // the detector, the picture and the snapshot all take 32-bit frames
    vc->SetDVResolution(TDVResolution::dvrDontWorry);
    vc->SetUseFrameRate(false);
    vc->SetUseTimeLimit(false);
    vc->SetDoPreallocFile(false);
    vc->SetTimeLimit(0);
    vc->SetPreallocFileSize(1);
    vc->SetTempCaptureFileName(QStringLiteral("temp%1.avi").arg(N));
    vc->OnBitmapGrabbed = [this, N](const TCapturedBitmap& img) { BitmapGrabbed(N, img); };
    vc->OnChangeDevice = [this](TVideoCapture* s) { VideoCaptureChangeDevice(s); };
    // Both channels share the handler named for camera 1; it finds the channel from the tag set
    // above.
    vc->OnDeviceLost = [this](TVideoCapture* s) { VideoCapture1DeviceLost(s); };

    // Parented to the form rather than the page, so AlerterOf finds it as a direct child.
    auto* alerter = new TAlerter(this);
    alerter->setObjectName(QStringLiteral("Alerter%1").arg(N));
    // LoadSettings later replaces only alerter 1's length with MinVidLength; alerter 2 keeps 15.
    alerter->SetAlertLength(15);
    if (N == 1) {
        alerter->OnStartAlert = [this](TAlerter* s) { Alerter1StartAlert(s); };
        alerter->OnStopAlert = [this](TAlerter* s) { Alerter1StopAlert(s); };
    } else {
        alerter->OnStartAlert = [this](TAlerter* s) { Alerter2StartAlert(s); };
        alerter->OnStopAlert = [this](TAlerter* s) { Alerter2StopAlert(s); };
    }

    auto* timer = new TTaggedTimer(this);
    timer->setObjectName(QStringLiteral("RestoreTimer%1").arg(N));
    timer->setInterval(kRestoreStartupMs);
    timer->setTimerType(Qt::PreciseTimer);
    // Tag 0 marks a restore that has not yet run; RestoreTimerTimer sets it to 1 after its first
    // run.
    timer->Tag = 0;
    connect(timer, &QTimer::timeout, this, [this, N] { RestoreTimerTimer(N); });

    auto* retry = new QTimer(this);
    retry->setObjectName(QStringLiteral("RetryTimer%1").arg(N));
    retry->setSingleShot(true);
    connect(retry, &QTimer::timeout, this, [this, N] { RetryCamera(N); });
    // Indexed by N - 1, so channel 1 is slot 0.
    FRetryTimers[static_cast<std::size_t>(N - 1)] = retry;

    if (N == 1) {
        Notebook1 = notebook;
        CamImage1 = image;
        VideoCapture1 = vc;
        Alerter1 = alerter;
        RestoreTimer1 = timer;
    } else {
        Notebook2 = notebook;
        CamImage2 = image;
        VideoCapture2 = vc;
        Alerter2 = alerter;
        RestoreTimer2 = timer;
    }
}

// Camera 1 sits at the left and camera 2 flush right, with the warning panel between them taking
// the rest, never a negative width; for example width 1000 with 470-pixel camera panels gives a
// warning panel at x 470, 60 wide.
void TQuelmForm::AlignPanels() {
    const int w = width();
    const int h = height();
    const int camWidth = CamPanel1->width();
    CamPanel1->setGeometry(0, 0, camWidth, h);
    CamPanel2->setGeometry(w - CamPanel2->width(), 0, CamPanel2->width(), h);
    WarningPanel->setGeometry(camWidth, 0, qMax(0, w - camWidth - CamPanel2->width()), h);
    CtrlPanel1->setGeometry(0, 0, WarningPanel->width(), kCtrlPanelHeight);
    const int ledTop = kCtrlPanelHeight;
    // The two level bars fill from under the control strip to the bottom, at the warning panel's
    // left and right edges.
    const int ledHeight = qMax(0, h - ledTop);
    WarningRLed1->setGeometry(0, ledTop, WarningRLed1->width(), ledHeight);
    WarningRLed2->setGeometry(WarningPanel->width() - WarningRLed2->width(), ledTop, WarningRLed2->width(),
                              ledHeight);
    for (int n = 1; n <= 2; ++n) {
        QStackedWidget* nb = NotebookOf(n);
        // Each notebook fills its camera panel, and the picture and the capture both fill the
        // notebook.
        nb->setGeometry(nb->parentWidget()->rect());
        CamImageOf(n)->setGeometry(nb->rect());
        VideoCaptureOf(n)->setGeometry(nb->rect());
    }
}

void TQuelmForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TQuelmForm::SetClientSize(int w, int h) {
    resize(w, h);
    if (!isVisible())
        FormResize(); // a hidden window gets its resize event only when shown
}

void TQuelmForm::FormResize() {
    // If the warning panel width were 61 and the window 1000 wide, (1000 - 61) / 2 = 469, and the
    // leftover pixel goes to the warning panel, since AlignPanels gives it whatever the camera
    // panels leave.
    const int camWidth = (width() - kWarningPanelWidth) / 2; // truncates toward zero
    CamPanel1->resize(camWidth, CamPanel1->height());
    // Copies camera 1's width so both camera panels are always equal.
    CamPanel2->resize(CamPanel1->width(), CamPanel2->height());
    AlignPanels();
}

// ---------------------------------------------------------------------------------------------------
// Start-up

void TQuelmForm::FormCreate() {
    // Icon 1 is the one shown while no watch runs; StartStopAlg switches to 2 and back.
    SetStatusIcon(1);
    SetClientSize(kClientWidth, kClientHeight);
    CreateDetector(1);
    CreateDetector(2);
    LoadSettings();
    // Started before any frame can arrive for the health check.
    FHealthClock.start();
    FDeviceSubscription =
        SubscribeDeviceChanges([this](const TDeviceChange& change) { DeviceArrived(change); });
    ReadLptPorts();
    // Without real-time video the pictures are hidden and the window shrinks to the height of the
    // control strip.
    if (!FSettings.rtvideo) {
        Notebook1->setVisible(false);
        Notebook2->setVisible(false);
        SetClientSize(width(), CtrlPanel1->height());
    }
    // A note is written only on a first start; FirstRunNote then opens whatever note is waiting.
    if (FFirstStart)
        WriteFirstStartNote();
    FirstRunNote();
}

void TQuelmForm::CreateDetector(int N) {
    FConfigs[N - 1] = std::make_unique<TGraphConfig>();
    FConfigs[N - 1]->Clear();
    (N == 1 ? config1 : config2) = FConfigs[N - 1].get();

    FAlgs[N - 1] = std::make_unique<AlgThread>(true);
    AlgThread* alg = FAlgs[N - 1].get();
    (N == 1 ? Alg1 : Alg2) = alg;
    // The detector keeps pointers to this channel's alerter, bar and capture, so it is stopped
    // before any of them goes away, in ShutdownCamera and in the destructor.
    alg->alg_alerter = AlerterOf(N);
    alg->alg_RLed = WarningRLedOf(N);
    alg->alg_VideoCapture = VideoCaptureOf(N);
    const QString section = QStringLiteral("MoveDAlg%1").arg(N);
    try {
        alg->LoadFromIni(SettingsFileName(), section);
    } catch (const std::exception& e) {
        // A damaged control-zone list: the detector keeps what was read before the damage.
        std::fprintf(stderr, "quelm: %s\n", e.what());
    }
    TRLed* led = WarningRLedOf(N);
    // On the 0 to 100 bar, a threshold of 30 puts the break at 70.
    led->SetBreakPos(100 - alg->threshold1);
    led->SetPosition(0);
}

void TQuelmForm::LoadSettings() {
    // Qualified to call the free settings loader rather than this member.
    const LoadedSettings loaded = quelm::LoadSettings(IniFile(SettingsFileName()));
    FSettings = loaded.Settings;
    Alerter1->SetAlertLength(loaded.MinVidLength);
    ApplyTheme(loaded.Skin);
    ApplyPhoneSettings();

    // The window's captions first, then the message texts; the log window is created after this, so its
    // start entry is already in the chosen language.
    ApplyLanguage();
    LoadLangStrings(FSettings.LangFile);
}

void TQuelmForm::WriteFirstStartNote() {
    const QString first = QDir::current().filePath(QLatin1String(kFirstRunNote));
    // Nothing is written when either note already exists, so an earlier note is never overwritten.
    if (QFile::exists(first) || QFile::exists(QDir::current().filePath(QLatin1String(kFeedbackNote))))
        return;
    const QString text = FirstStartNoteText(VideoCapture1->GetVCapDeviceNames(false), SettingsFileName());
    // An empty error string means the write succeeded.
    const QString error = ReplaceFileContent(first, text.toUtf8());
    if (!error.isEmpty())
        std::fprintf(stderr, "quelm: cannot write the first-run note %s: %s\n", qPrintable(first),
                     qPrintable(error));
}

void TQuelmForm::ApplyPhoneSettings() {
    if (FSettings.SendSMS) {
        // With SMS off, the phone keeps whatever port and language it already had.
        AlertPhone->SetPort(PhonePortDevice(FSettings));
        // A nonzero PhoneLang selects English, zero selects Russian.
        AlertPhone->SetSMSLang(FSettings.PhoneLang != 0 ? TSMSLang::slEN : TSMSLang::slRU);
    }
}

void TQuelmForm::FirstRunNote() {
    const QString first = QDir::current().filePath(QLatin1String(kFirstRunNote));
    if (!QFile::exists(first))
        return;
    const QString note = QDir::current().filePath(QLatin1String(kFeedbackNote));
    if (!QFile::exists(note)) // the rename never replaces an existing note
        QFile::rename(first, note);
    // When the rename was skipped because a feedback note existed, that existing note is opened
    // and the first-run note stays in place.
    if (Opener())
        Opener()(note);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(note));
}

void TQuelmForm::OpenDocument(const QString& fileName) {
    if (Opener())
        Opener()(fileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

TQuelmForm::DocumentOpener TQuelmForm::SetDocumentOpener(DocumentOpener opener) {
    // Returns the previous opener so a caller can put it back later.
    return std::exchange(Opener(), std::move(opener));
}

void TQuelmForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The start-up show runs once, after the window is on screen; showing the window again after it sat
    // in the notification area does not start the cameras a second time.
    if (FShowDone)
        return;
    FShowDone = true;
    // Queued, so FormShow runs after the show event has finished and the window is on screen.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TQuelmForm::FormShow() {
    RecoverRecords();
    // Short-circuits: camera 2 is not initialised when camera 1 fails.
    const bool ok = VideoCapture1->Init() && VideoCapture2->Init();
    if (ok) {
        CheckStartupSettings();
        const IniFile ini(SettingsFileName());
        RestoreCameraConfig(1, ini);
        RestoreCameraConfig(2, ini);
        if (FFirstStart)
            FirstStartCameraConfigs();
        return;
    }
    ShowMessageBox(QStringLiteral("Warning"),
                   Lang(LangKey::InitFailed) + QLatin1Char('\r') + Lang(LangKey::CheckDevice),
                   TMsgDlgType::mtWarning, QMessageBox::Ok);
    AddLog(LangKey::InitFailed, 2);
    AddLog(LangKey::Terminated, 2);
    SaveLog();
    FCloseState = CloseState::Done; // the program ends without the close sequence
    // Exit code 1 marks the failed start.
    if (OnTerminateProgram)
        OnTerminateProgram(1);
}

void TQuelmForm::RestoreCameraConfig(int N, const IniFile& ini) {
    const QString s = ini.ReadString(GraphConfigSection(N), QStringLiteral("config"), QString());
    TGraphConfig* config = ConfigOf(N);
    config->RestoreGraph(s);
    // Saved compressor state is dropped, and the temporary capture file always goes to the program
    // folder.
    config->VCompState.clear();
    config->TempCaptureFileName = TempCaptureFile(N);
    // A restore is scheduled only when a graph was saved and it names a video source.
    if (!s.isEmpty() && !config->VCapSource.isEmpty())
        RestoreTimerOf(N)->start();
}

// ---------------------------------------------------------------------------------------------------
// Frames, watch, restore

void TQuelmForm::VideoCapture1BitmapGrabbed(const QImage& CapturedImage) {
    BitmapGrabbed(1, CapturedImage);
}

void TQuelmForm::VideoCapture2BitmapGrabbed(const QImage& CapturedImage) {
    BitmapGrabbed(2, CapturedImage);
}

void TQuelmForm::BitmapGrabbed(int N, const QImage& CapturedImage) {
    AlgThread* alg = AlgOf(N);
    if (alg)
        alg->SetFrame(CapturedImage);
    // The health check runs only while this channel is watching.
    if (alg && !alg->Suspended())
        CheckHealth(N, CapturedImage);
    // The picture is updated only with real-time video on and while the tray icon is hidden.
    if (FSettings.rtvideo && !QuelmTrayIcon->isVisible()) {
        TStretchedImage* image = CamImageOf(N);
        image->SetPicture(CapturedImage); // shared with the detector's slot, not copied
        image->repaint(); // shown at once, without running other events from inside the delivery
    }
}

void TQuelmForm::ShowNotebookPage(int N, const char* page) {
    QStackedWidget* nb = NotebookOf(N);
    // Made visible to switch pages, then returned to the visibility the real-time video setting
    // asks for.
    nb->setVisible(true);
    if (QWidget* w = nb->findChild<QWidget*>(QLatin1String(page), Qt::FindDirectChildrenOnly))
        nb->setCurrentWidget(w);
    nb->setVisible(FSettings.rtvideo);
}

void TQuelmForm::StartStopAlg1() {
    StartStopAlg(1);
}

void TQuelmForm::StartStopAlg2() {
    StartStopAlg(2);
}

void TQuelmForm::StartStopAlg(int N) {
    AlgThread* alg = AlgOf(N);
    if (!alg)
        return;
    if (alg->Suspended()) {
        // Refused while the user wants it off, and once the program is closing.
        if (WatchOffRequested[N - 1] || FCloseState != CloseState::NotStarted) {
            AlgButtonOf(N)->setChecked(false);
            return;
        }
        ShowNotebookPage(N, kImagePage);
        alg->Resume();
        AlgButtonOf(N)->setChecked(true);
        SetStatusIcon(2);
        if (FSettings.UseExtDets && !LPTScanTimer->isActive())
            LPTScanTimer->start(); // a running poll keeps its pace
        AddLog(LangKey::WatchOn, 1);
    } else {
        ShowNotebookPage(N, kVideoPage);
        alg->Suspend();
        WarningRLedOf(N)->SetPosition(0); // no level is measured while the watch is off
        AlgButtonOf(N)->setChecked(false);
        // 3 - N names the other channel, 2 for 1 and 1 for 2; the icon, the poll and the watch-off
        // entry change only when both watches are off.
        AlgThread* other = AlgOf(3 - N);
        if (other && !other->Suspended())
            return;
        SetStatusIcon(1);
        LPTScanTimer->stop();
        AddLog(LangKey::WatchOff, 1);
    }
}

bool TQuelmForm::WatchOn(int N) const {
    const AlgThread* alg = AlgOf(N);
    return alg && !alg->Suspended();
}

void TQuelmForm::AlgButton1MouseDown() {
    AlgButtonMouseDown(1);
}

void TQuelmForm::AlgButton2MouseDown() {
    AlgButtonMouseDown(2);
}

void TQuelmForm::AlgButtonMouseDown(int N) {
    // Each press or double-click flips the flag, so it follows the count of presses rather than
    // holding a set state.
    WatchOffRequested[N - 1] = !WatchOffRequested[N - 1];
}

bool TQuelmForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (watched == AlgButton1)
            AlgButton1MouseDown();
        else if (watched == AlgButton2)
            AlgButton2MouseDown();
    }
    // The event always goes on to the button; the filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

void TQuelmForm::RestoreTimer1Timer() {
    RestoreTimerTimer(1);
}

void TQuelmForm::RestoreTimer2Timer() {
    RestoreTimerTimer(2);
}

void TQuelmForm::RestoreTimerTimer(int N) {
    TTaggedTimer* timer = RestoreTimerOf(N);
    timer->stop();
    // No camera is restored once the close sequence has started.
    if (FCloseState != CloseState::NotStarted)
        return;
    QString reason;
    // A failed restore is reported, but the watch scheduling below still runs.
    if (!RestoreCamera(N, false, &reason))
        CameraDown(N, reason, false);
    // In manual mode the first run (Tag 0) does not start the watch, later runs do; in automatic
    // mode the first run clears the off wish so StartStopAlg does not refuse. StartStopAlg
    // toggles, so a watch already on when the timers fire is turned off.
    if (!FSettings.manual || timer->Tag > 0) {
        if (timer->Tag == 0)
            WatchOffRequested[N - 1] = false;
        // The graph settles for 2 s, two frames are requested 100 ms apart, then the watch is toggled;
        // the waits run on timers so the window and the other camera keep going meanwhile.
        QTimer::singleShot(kRestoreSettleMs, Qt::PreciseTimer, this, [this, N] {
            if (FCloseState != CloseState::NotStarted)
                return;
            AlgOf(N)->GetFrame();
            QTimer::singleShot(kRestoreFrameGapMs, Qt::PreciseTimer, this, [this, N] {
                if (FCloseState != CloseState::NotStarted)
                    return;
                AlgOf(N)->GetFrame();
                StartStopAlg(N);
            });
        });
    }
    // Set after the check, so only the very first run counts as the first.
    timer->Tag = 1;
}

void TQuelmForm::VideoCapture1DeviceLost(TVideoCapture* Sender) {
    // BuildChannel tags the captures 1 and 2; any other sender is only logged.
    const int N = Sender ? Sender->Tag() : 0;
    if (N != 1 && N != 2) {
        AddLog(LangKey::DeviceLost, 2);
        return;
    }
    // No frame comes any more: the detector's slots are emptied so its level reads 0 and an alert in
    // progress runs out by its own countdown instead of being fed the last two frames for ever.
    if (AlgThread* alg = AlgOf(N)) {
        alg->FreeImages();
        alg->alg_result = 0;
    }
    WarningRLedOf(N)->SetPosition(0);
    HealthOf(N).Restart();
    CameraDown(N, Sender->LostReason(), true);
}

void TQuelmForm::VideoCaptureChangeDevice(TVideoCapture* Sender) {
    if (Sender)
        FillCameraOptions(Sender->Tag());
}

// ---------------------------------------------------------------------------------------------------
// Close

void TQuelmForm::closeEvent(QCloseEvent* event) {
    // Done accepts the close; while the sequence runs the close is ignored and nothing new starts.
    if (FCloseState == CloseState::Done) {
        event->accept();
        return;
    }
    event->ignore();
    if (FCloseState == CloseState::NotStarted)
        FormCloseQuery();
}

void TQuelmForm::FormCloseQuery() {
    if (FCloseState != CloseState::NotStarted)
        return;
    FCloseState = CloseState::Running;
    // Stopped so no restore starts during shutdown; waits already queued check FCloseState
    // themselves.
    RestoreTimer1->stop();
    RestoreTimer2->stop();
    // Camera 2's shutdown starts only when camera 1's has finished, which takes a second longer
    // when camera 1 was recording.
    ShutdownCamera(1, [this] {
        ShutdownCamera(2, [this] {
            HarvestSnapshots(true);
            HarvestRecovery(true);
            AddLog(LangKey::LogOff, 0);
            SaveLog();
            FCloseState = CloseState::Done;
            if (OnCloseSequenceDone)
                OnCloseSequenceDone();
            // Closed from the event loop: the close that started the sequence may still be running.
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
        });
    });
}

void TQuelmForm::ShutdownCamera(int N, std::function<void()> next) {
    if (AlgThread* alg = AlgOf(N))
        alg->Stop(); // ends the worker before the alerter and the bar it reports to are gone
    if (TAlerter* alerter = AlerterOf(N)) {
        (N == 1 ? Alerter1 : Alerter2) = nullptr;
        delete alerter; // an alert that is on ends first, with its stop reactions
    }
    TVideoCapture* vc = VideoCaptureOf(N);
    // A running recording is stopped first, and the graph is saved one second later.
    if (vc->Capturing()) {
        vc->StopCapture();
        QTimer::singleShot(
            kCloseAfterStopMs, Qt::PreciseTimer, this,
            [this, N, next = std::move(next)]() mutable { FinishShutdownCamera(N, std::move(next)); });
        return;
    }
    FinishShutdownCamera(N, std::move(next));
}

void TQuelmForm::FinishShutdownCamera(int N, std::function<void()> next) {
    TGraphConfig* config = ConfigOf(N);
    if (config) {
        // The capture's current flags and file names are copied into the configuration before it
        // is written.
        CustomSaveGraph(N, config);
        try {
            IniFile ini(SettingsFileName());
            WriteGraphConfig(ini, N, *config);
        } catch (const std::exception& e) {
            // The rest of the close goes on; the failure is written where the user finds it.
            std::fprintf(stderr, "quelm: %s\n", e.what());
            AddLog(QString::fromLocal8Bit(e.what()), 2);
        }
        (N == 1 ? config1 : config2) = nullptr;
        // ConfigOf returns null afterwards, so a second shutdown of this channel skips the save.
        FConfigs[N - 1].reset();
    }
    // The sequence always continues, even when saving failed.
    next();
}

void TQuelmForm::CustomSaveGraph(int N, TGraphConfig* Config) {
    TVideoCapture* vc = VideoCaptureOf(N);
    if (!Config || !vc)
        return;
    Config->UseTempFile = vc->UseTempFile();
    Config->WantBitmaps = vc->WantBitmaps();
    Config->DoPreallocFile = vc->DoPreallocFile();
    Config->WantCapture = vc->WantCapture();
    Config->WantPreview = vc->WantPreview();
    Config->WantDVAudio = vc->WantDVAudio();
    Config->WantAudio = vc->WantAudio();
    Config->WantAudioPreview = vc->WantAudioPreview();
    Config->PreallocFileSize = vc->PreallocFileSize();
    Config->TempCaptureFileName = vc->TempCaptureFileName();
    Config->CaptureFileName = vc->CaptureFileName();
    Config->DVResolution = vc->DVResolution();
    Config->PixelFormat = vc->BitmapPixelFormat();
    Config->ACapMode = vc->ACapMode();
    Config->VCapMode = vc->VCapMode();
    // The compressor state is never saved.
    Config->VCompState.clear();
}

// ---------------------------------------------------------------------------------------------------
// Status icon, message box, log

void TQuelmForm::SetStatusIcon(int n) {
    const QIcon icon = quelm::StatusIcon(QStringLiteral("Status%1").arg(n));
    // A missing icon leaves FStatusIcon and both icons unchanged.
    if (icon.isNull())
        return;
    FStatusIcon = n;
    QuelmTrayIcon->setIcon(icon);
    setWindowIcon(icon);
}

QMessageBox::StandardButton TQuelmForm::ShowMessageBox(const QString& Title, const QString& Text,
                                                       TMsgDlgType DialogType,
                                                       QMessageBox::StandardButtons Buttons) {
    return quelm::ShowMessageBox(this, Title, Text, DialogType, Buttons);
}

void TQuelmForm::AddLog(const QString& text, std::uint8_t kind) {
    // The entry goes to the log window and to the hook, each only when present.
    if (FLogForm)
        FLogForm->AddToLog(text, kind);
    if (OnLogEntry)
        OnLogEntry(text, kind);
}

void TQuelmForm::SaveLog() {
    if (!FLogForm)
        return;
    try {
        FLogForm->SaveGrid(LogFileName());
    } catch (const std::exception& e) {
        // The old file stays as it was; the entry goes with the next write that succeeds.
        std::fprintf(stderr, "quelm: %s\n", e.what());
        FLogForm->AddToLog(QString::fromLocal8Bit(e.what()), 2);
    }
}

// ---------------------------------------------------------------------------------------------------
// Language

void TQuelmForm::ApplyLanguage() {
    TranslateForm(this, FSettings.LangFile);
}

void TQuelmForm::LOButtonClick() {
    if (!FLogForm)
        return;
    // Translated again before each toggle, so a changed language shows the next time the log is
    // opened.
    TranslateForm(FLogForm, FSettings.LangFile);
    FLogForm->setVisible(!FLogForm->isVisible());
}

// ---------------------------------------------------------------------------------------------------
// Minimising: the tray's part is in the menu and tray commands

void TQuelmForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising hands over to MinimizeClick, which does the notification-area handling.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        MinimizeClick();
}

// ---------------------------------------------------------------------------------------------------
// Files and lookups

QString TQuelmForm::SettingsFileName() {
    return ProgramFile(QLatin1String(kSettingsFileName));
}

QString TQuelmForm::LogFileName() {
    return ProgramFile(QStringLiteral("log.log"));
}

QString TQuelmForm::TempCaptureFile(int N) {
    return ProgramFile(QStringLiteral("temp%1.avi").arg(N));
}

TVideoCapture* TQuelmForm::VideoCaptureOf(int N) const {
    // Searched through all descendants, since the capture sits inside a notebook page; the alerter
    // and timer lookups take direct children only.
    return findChild<TVideoCapture*>(QStringLiteral("VideoCapture%1").arg(N));
}

TAlerter* TQuelmForm::AlerterOf(int N) const {
    return findChild<TAlerter*>(QStringLiteral("Alerter%1").arg(N), Qt::FindDirectChildrenOnly);
}

TRLed* TQuelmForm::WarningRLedOf(int N) const {
    // Any number other than 1 or 2 gives null, as in the other paired lookups.
    return N == 1 ? WarningRLed1 : N == 2 ? WarningRLed2 : nullptr;
}

TTaggedTimer* TQuelmForm::RestoreTimerOf(int N) const {
    return findChild<TTaggedTimer*>(QStringLiteral("RestoreTimer%1").arg(N), Qt::FindDirectChildrenOnly);
}

AlgThread* TQuelmForm::AlgOf(int N) const {
    return N == 1 ? Alg1 : N == 2 ? Alg2 : nullptr;
}

TGraphConfig* TQuelmForm::ConfigOf(int N) const {
    return N == 1 ? config1 : N == 2 ? config2 : nullptr;
}

QStackedWidget* TQuelmForm::NotebookOf(int N) const {
    return N == 1 ? Notebook1 : N == 2 ? Notebook2 : nullptr;
}

TStretchedImage* TQuelmForm::CamImageOf(int N) const {
    return N == 1 ? CamImage1 : N == 2 ? CamImage2 : nullptr;
}

QToolButton* TQuelmForm::AlgButtonOf(int N) const {
    return N == 1 ? AlgButton1 : N == 2 ? AlgButton2 : nullptr;
}

} // namespace quelm
