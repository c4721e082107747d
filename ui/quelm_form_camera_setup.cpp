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

QString FirstStartNoteText(const QStringList& videoDevices, const QString& settingsFile) {
    QString cameras;
    if (videoDevices.isEmpty()) {
        cameras = QStringLiteral(
            "No camera was found, so the station shows no picture yet. Plug a camera in, then choose it\n"
            "as below.\n");
    } else {
        cameras = QStringLiteral("No settings were found, so the station took the cameras it found:\n\n");
        for (int N = 1; N <= 2; ++N)
            cameras +=
                QStringLiteral("    Camera #%1: %2\n")
                    .arg(N)
                    .arg(N <= videoDevices.size() ? videoDevices[N - 1]
                                                  : QStringLiteral("none (a second camera was not found)"));
        cameras +=
            QStringLiteral("\nEach shows its picture at once, video only, in the device's current format.\n");
    }
    return QStringLiteral(
               "Quelm Parrin: first start\n"
               "=========================\n"
               "\n"
               "This note opens once, at the first start. It is kept as feedback.txt in the folder\n"
               "the program was started from.\n"
               "\n"
               "Cameras\n"
               "-------\n") +
           cameras +
           QStringLiteral(
               "\n"
               "To choose another camera, a microphone, or the compressor of the clips: press the menu\n"
               "button (\u2261) at the left of the control strip, open Camera #1 (or Camera #2), choose\n"
               "\"Camera settings\", make the choice and press Apply. \"Camera Options\" in the same menu\n"
               "sets the picture size and format of a running camera. The choice is saved when the\n"
               "program closes and used at every start.\n"
               "\n"
               "Watching\n"
               "--------\n"
               "\"Algorithm Options\" in a camera's menu draws the control zone and sets the alert\n"
               "threshold; the buttons 1 and 2 of the control strip start and stop each camera's watch.\n"
               "\"Program Options\" sets the records folder, the alert window, the sound, the SMS and the\n"
               "e-mail.\n"
               "\n"
               "The settings are kept in\n"
               "    ") +
           settingsFile + QStringLiteral("\nand the event log in log.log beside it.\n");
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
