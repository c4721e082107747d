// The main window's watch over its cameras: a camera that is lost or cannot start is logged once and
// tried again with growing waits (at once when a matching device is plugged in) until it is back; the
// picture health alarm (frozen, covered); the start-up check of settings that cannot work.
#include "capture/capture_devices.h"
#include "capture/capture_messages.h"
#include "capture/graph_config.h"
#include "capture/video_capture.h"
#include "core/ini_file.h"
#include "detector/alg_thread.h"
#include "notify/mail_sender.h"
#include "notify/phone.h"
#include "ui/quelm_form.h"

#include <QStringList>
#include <algorithm>

namespace quelm {

namespace {

constexpr int kRetryFirstMs = 1000; // the first retry of a lost camera; each failed one doubles the wait
constexpr int kRetryLastMs = 60000; // up to this
constexpr int kRetryCheckMs = 1000; // a camera that runs again is checked for frames this often

QString ProblemText(HealthProblem problem) {
    return problem == HealthProblem::Frozen ? QStringLiteral("the picture is frozen (no change at all)")
                                            : QStringLiteral("the picture is dark or uniform (covered?)");
}

} // namespace

QString TQuelmForm::CameraName(int N) const {
    const TGraphConfig* config = ConfigOf(N);
    const QString device = config ? config->VCapSource : QString();
    return device.isEmpty() ? QStringLiteral("Camera %1").arg(N)
                            : QStringLiteral("Camera %1 (%2)").arg(N).arg(device);
}

bool TQuelmForm::RestoreCamera(int N, bool quiet, QString* reason) {
    TVideoCapture* vc = VideoCaptureOf(N);
    TGraphConfig* config = ConfigOf(N);
    if (!vc || !config)
        return false;
    // The component's boxes name the failure; a retry keeps them off the screen (they would pile up
    // while nobody is there) and only the log tells.
    QStringList messages;
    TCaptureMessagePresenter previous;
    previous = SetCaptureMessagePresenter([&](const TCaptureMessage& m) {
        messages << m.Text.simplified();
        if (quiet)
            return m.Buttons == TMessageButtons::YesCancel ? TMessageAnswer::Cancel : TMessageAnswer::Ok;
        return previous ? previous(m) : PresentCaptureMessageByDefault(m);
    });
    vc->RestoreGraph(config);
    SetCaptureMessagePresenter(previous);
    const bool running = vc->Previewing() || vc->Capturing();
    if (!running && reason) {
        if (!config->VCapSource.isEmpty() && !FindDeviceByName(VCapDeviceList, config->VCapSource))
            *reason = QStringLiteral("the device \"%1\" is not found").arg(config->VCapSource);
        else if (!messages.isEmpty())
            *reason = messages.last();
        else
            *reason = QStringLiteral("the preview did not start");
    }
    return running;
}

void TQuelmForm::CameraDown(int N, const QString& reason, bool lost) {
    const auto i = static_cast<std::size_t>(N - 1);
    if (!FCameraLost[i]) {
        FCameraLost[i] = true;
        FRetryMs[i] = kRetryFirstMs;
        if (lost)
            AddLog(LangKey::DeviceLost, 2);
        AddLog(QStringLiteral("%1 %2: %3. It is tried again until it is back.")
                   .arg(CameraName(N), lost ? QStringLiteral("was lost") : QStringLiteral("cannot start"),
                        reason.isEmpty() ? QStringLiteral("no reason given") : reason),
               2);
    }
    if (FCloseState == CloseState::NotStarted && !FRetryTimers[i]->isActive())
        FRetryTimers[i]->start(VideoCaptureOf(N)->Previewing() ? kRetryCheckMs : FRetryMs[i]);
}

void TQuelmForm::CameraBack(int N) {
    const auto i = static_cast<std::size_t>(N - 1);
    FRetryTimers[i]->stop();
    if (!FCameraLost[i])
        return;
    FCameraLost[i] = false;
    FRetryMs[i] = 0;
    HealthOf(N).Restart();
    AddLog(QStringLiteral("%1 is back.").arg(CameraName(N)), 1);
}

void TQuelmForm::RetryCamera(int N) {
    const auto i = static_cast<std::size_t>(N - 1);
    if (FCloseState != CloseState::NotStarted || !FCameraLost[i])
        return;
    TVideoCapture* vc = VideoCaptureOf(N);
    if (vc->FramesFlowing()) {
        CameraBack(N);
        return;
    }
    // A camera that runs but has not delivered yet gets its frames or its stall is reported by the
    // component (a loss again, which the next retry rebuilds).
    if (!(vc->Previewing() || vc->Capturing())) {
        QString reason;
        if (!RestoreCamera(N, true, &reason)) {
            FRetryTimers[i]->start(FRetryMs[i]);
            FRetryMs[i] = std::min(FRetryMs[i] * 2, kRetryLastMs);
            return;
        }
    }
    FRetryTimers[i]->start(kRetryCheckMs);
}

void TQuelmForm::DeviceArrived(const TDeviceChange& change) {
    if (!change.Added || change.Category != TDeviceCategory::VideoInput)
        return;
    for (int N = 1; N <= 2; ++N) {
        const auto i = static_cast<std::size_t>(N - 1);
        const TGraphConfig* config = ConfigOf(N);
        // A twin of another camera is known by its list name, which carries its device path.
        const QString arrived = change.ListName.isEmpty() ? change.Name : change.ListName;
        if (FCameraLost[i] && config && config->VCapSource.trimmed() == arrived &&
            !VideoCaptureOf(N)->Previewing()) {
            FRetryMs[i] = kRetryFirstMs;
            FRetryTimers[i]->start(0);
        }
    }
}

void TQuelmForm::CheckHealth(int N, const QImage& frame) {
    std::vector<HealthChange> changes;
    HealthOf(N).Feed(frame, FHealthClock.elapsed(), changes);
    for (const HealthChange& change : changes) {
        if (change.kind == HealthChange::Kind::Raised) {
            const QString text = QStringLiteral("%1: %2.").arg(CameraName(N), ProblemText(change.problem));
            AddLog(text, 2);
            SendHealthNotices(N, text);
        } else {
            AddLog(QStringLiteral("%1: the picture is normal again.").arg(CameraName(N)), 1);
        }
    }
}

void TQuelmForm::SendHealthNotices(int N, const QString& text) {
    // The receivers of an alert's notices (e-mail "SendEmail", SMS "SendSMS"), with text in place of the
    // alert's message and no snapshot.
    if (OnHealthNotice)
        OnHealthNotice(N, text);
    if (FSettings.SendEmail) {
        MailJob job = MailJobFromSettings(FSettings, QString());
        job.Body = text;
        StartNoticeMail(std::move(job));
    }
    SendNoticeSms(text);
}

void TQuelmForm::CheckStartupSettings() {
    const IniFile ini(SettingsFileName());
    for (int N = 1; N <= 2; ++N) {
        const QString section = GraphConfigSection(N);
        const QString value = ini.ReadString(section, QStringLiteral("config"), QString());
        if (value.isEmpty())
            continue;
        TGraphConfig config;
        config.RestoreGraph(value);
        if (config.VCapSource.isEmpty() || !FindDeviceByName(VCapDeviceList, config.VCapSource))
            AddLog(QStringLiteral("Setting [%1] config=%2: %3; camera %4 stays dark until it is found.")
                       .arg(section, value,
                            config.VCapSource.isEmpty()
                                ? QStringLiteral("no camera name can be read from it")
                                : QStringLiteral("no camera named \"%1\" is found").arg(config.VCapSource),
                            QString::number(N)),
                   2);
    }
    for (int N = 1; N <= 2; ++N) {
        const AlgThread* alg = AlgOf(N);
        if (alg && alg->threshold1 > 100)
            AddLog(QStringLiteral("Setting [MoveDAlg%1] threshold1=%2: above 100, the highest level; "
                                  "camera %1 can never alert.")
                       .arg(N)
                       .arg(alg->threshold1),
                   2);
    }
}

} // namespace quelm
