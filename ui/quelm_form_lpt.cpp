// The main window's side of the external detectors: the port read at start-up, the poll on each tick of
// LPTScanTimer, and the log entries that say when the contacts cannot be watched.
#include "alert/alerter.h"
#include "alert/external_detectors.h"
#include "capture/video_capture.h"
#include "platform/parallel_port.h"
#include "ui/quelm_form.h"

#include <QSystemTrayIcon>

namespace quelm {

namespace {

QString NotWatched(const ParallelPort& port) {
    return QStringLiteral("The contacts on the parallel port are not watched: %1.").arg(port.Problem());
}

} // namespace

void TQuelmForm::ReadLptPorts() {
    if (!FLptPort)
        FLptPort = ParallelPort::FirstPort();
    TakeLptRegisters();
    if (FLptRegistersRead || !FSettings.UseExtDets)
        return;
    // The log window is created after the main window: the entry is written once the event loop runs.
    FLptProblemLogged = true;
    QMetaObject::invokeMethod(
        this, [this, text = NotWatched(*FLptPort)] { AddLog(text, 2); }, Qt::QueuedConnection);
}

void TQuelmForm::TakeLptRegisters() {
    const LptRegisters r = quelm::ReadLptPorts(*FLptPort);
    st_Data = r.Data;
    st_Control = r.Control;
    st_Status = r.Status;
    FLptRegistersRead = FLptPort->Problem().isEmpty();
}

void TQuelmForm::LPTScanTimerTimer() {
    if (!FLptPort || !Alerter1 || FCloseState != CloseState::NotStarted)
        return;
    // While camera 1 is not watched nothing refreshes its picture, which an alert raised here snapshots:
    // one frame per poll keeps it recent.
    if (!WatchOn(1) && !Alerter1->Alerted() && FSettings.rtvideo && !QuelmTrayIcon->isVisible())
        VideoCapture1->CaptureFrame();
    if (FLptRegistersRead)
        ScanExternalDetectors(*FLptPort, st_Status, *Alerter1);
    else
        TakeLptRegisters(); // a port unreadable at start-up: its first reading is the baseline, not a change
    ReportLptPort();
}

void TQuelmForm::ReportLptPort() {
    if (FLptPort->Problem().isEmpty()) {
        if (FLptProblemLogged)
            AddLog(QStringLiteral("The contacts on the parallel port are watched again."), 0);
        FLptProblemLogged = false;
        return;
    }
    if (FLptProblemLogged)
        return; // one entry for a failure, not one per poll
    FLptProblemLogged = true;
    AddLog(NotWatched(*FLptPort), 2);
}

} // namespace quelm
