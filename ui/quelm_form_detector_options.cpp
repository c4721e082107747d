// The main window's detector options command: the control-zone editor of one camera.
#include "capture/video_capture.h"
#include "detector/alg_thread.h"
#include "ui/alg_options_form.h"
#include "ui/quelm_form.h"
#include "ui/rled.h"

#include <QScopeGuard>
#include <exception>

namespace quelm {

namespace {

// Set while an editor is being opened or is open. While it waits for its frame nothing is modal yet, so
// the command could be given again; a second editor is not opened over the first.
bool editorActive = false;

} // namespace

bool TQuelmForm::EditDetectorOptions(int N) {
    AlgThread* alg = AlgOf(N);
    TVideoCapture* vc = VideoCaptureOf(N);
    TRLed* led = WarningRLedOf(N);
    if (!alg || !vc || !led || editorActive)
        return false;
    editorActive = true;
    const auto done = qScopeGuard([] { editorActive = false; });
    // A fresh frame for the editor: it lands in one of the detector's slots like every delivery.
    EditorFrameRequest request = EditorFrameRequest::Before(*alg);
    request.requested = vc->CaptureFrame();
    const TVCapMode mode = vc->VCapMode();
    request.modeSize = QSize(mode.Width, mode.Height);
    request.timeoutMs = EditorFrameWaitMs;
    const bool applied = alg->OptionsDialog([this, alg, &request](AlgOptions& options) {
        return TAlgOptionsForm::Edit(this, *alg, options, request, FSettings.LangFile);
    });
    if (!applied)
        return false;
    // The bar follows the threshold the detector now uses, whether or not the file could be written.
    led->SetBreakPos(led->MaxValue() - alg->threshold1);
    try {
        alg->SaveToIni(SettingsFileName(), QStringLiteral("MoveDAlg%1").arg(N));
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        AddLog(text, 2);
        ShowMessageBox(QStringLiteral("Error"), text, TMsgDlgType::mtError, QMessageBox::Ok);
    }
    return true;
}

} // namespace quelm
