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

void TQuelmForm::FirstStartCameraConfigs() {
    // Video only, in the device's current format, so that a new user sees a picture at once; Camera
    // Setup changes it, and the close sequence saves it like any other configuration.
    const QStringList devices = VideoCapture1->GetVCapDeviceNames(false);
    for (int N = 1; N <= 2 && N <= devices.size(); ++N) {
        TGraphConfig* config = ConfigOf(N);
        config->RestoreGraph(QString()); // what an empty saved text gives: preview, grabber and recording
        config->WantAudio = false;
        config->WantAudioPreview = false;
        config->WantDVAudio = false;
        config->VCapSource = devices[N - 1];
        config->TempCaptureFileName = TempCaptureFile(N);
        RestoreTimerOf(N)->start();
    }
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
    CameraOptionsForm->SetCaptions(); // English first, so that a language chosen since then replaces all
    TranslateForm(CameraOptionsForm, FSettings.LangFile);
    CameraOptionsForm->SetTag(N);
    CameraOptionsForm->exec();
}

} // namespace quelm
