// The main window's camera set-up commands: the capture settings dialog and the camera options dialog.
#include "capture/graph_config.h"
#include "capture/video_capture.h"
#include "ui/camera_options_form.h"
#include "ui/form_translation.h"
#include "ui/graph_config_form.h"
#include "ui/quelm_form.h"

namespace quelm {

void TQuelmForm::CreateCameraOptionsForm() {
    CameraOptionsForm = new TCameraOptionsForm(this);
    CameraOptionsForm->CaptureOf = [this](int N) { return VideoCaptureOf(N); };
    CameraOptionsForm->OnShowing = [this](int N) { FillCameraOptions(N); };
}

void TQuelmForm::FillCameraOptions(int N) {
    TVideoCapture* vc = VideoCaptureOf(N);
    if (CameraOptionsForm && vc)
        CameraOptionsForm->FillFrom(*vc);
}

bool TQuelmForm::ConfigureCamera(int N) {
    TGraphConfig* config = ConfigOf(N);
    TVideoCapture* vc = VideoCaptureOf(N);
    if (!config || !vc)
        return false;
    CustomSaveGraph(N, config);
    if (!TFGraphConfig::Execute(this, *config, CaptureDeviceNames(*vc), FSettings.LangFile))
        return false;
    config->TempCaptureFileName = TempCaptureFile(N);
    if (!config->VCapSource.isEmpty())
        vc->RestoreGraph(config);
    return true;
}

void TQuelmForm::COButtonClick(int N) {
    if (!CameraOptionsForm || !VideoCaptureOf(N))
        return;
    TranslateForm(CameraOptionsForm, FSettings.LangFile);
    CameraOptionsForm->SetTag(N);
    CameraOptionsForm->exec();
}

} // namespace quelm
