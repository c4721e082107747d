#pragma once
// TFGraphConfig: the "Camera Setup" dialog. It edits one camera's TGraphConfig: the video and audio
// sources, the compressors and the branches to build. Created for each call and freed after it; the
// configuration changes only when the user applies.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quelm {

class TGraphConfig;
class TSpinEdit;
class TVideoCapture;

// The four device lists the dialog offers, as the capture component keeps them.
struct TCaptureDeviceNames {
    QStringList VCap;
    QStringList ACap;
    QStringList VComp;
    QStringList AComp;
};

// The component's lists, each enumerated only if it is still empty.
TCaptureDeviceNames CaptureDeviceNames(TVideoCapture& capture);

class TFGraphConfig : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 275;
    static constexpr int CollapsedHeight = 280;
    static constexpr int ExpandedHeight = 410;

    TFGraphConfig(const TCaptureDeviceNames& devices, QWidget* parent = nullptr);
    ~TFGraphConfig() override;

    // Shows the dialog modally on config in the language given (an empty name: English). True when the
    // user applied, config then holding the new values; false leaves config unchanged.
    static bool Execute(QWidget* parent, TGraphConfig& config, const TCaptureDeviceNames& devices,
                        const QString& language = {});

    // --- components, named as their object names
    QGroupBox* AudioGroupBox = nullptr;
    QCheckBox* cbWantAudio = nullptr;
    QCheckBox* cbWantDVAudio = nullptr;
    QCheckBox* cbWantAudioPreview = nullptr;
    QGroupBox* CaptureSourcesGroupBox = nullptr;
    QLabel* VSourcesLabel = nullptr;
    QComboBox* cbVSources = nullptr;
    QLabel* ASourcesLabel = nullptr;
    QComboBox* cbASources = nullptr;
    QGroupBox* CompressorsGroupBox = nullptr;
    QCheckBox* cbVComp = nullptr;
    QComboBox* cbVComps = nullptr;
    QCheckBox* cbAComp = nullptr;
    QComboBox* cbAComps = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* GradBtn3 = nullptr;
    QLabel* PixelFormatLabel = nullptr;
    QComboBox* cbPixelFormat = nullptr;
    QLabel* DVResolutionLabel = nullptr;
    QComboBox* cbDVResolution = nullptr;
    QCheckBox* cbDoPreallocCaptureFile = nullptr;
    QLabel* PreallocSizeLabel = nullptr;
    TSpinEdit* sePreallocSize = nullptr;
    // Carried through the dialog without being shown: outside the client area or invisible.
    QCheckBox* cbWantPreview = nullptr;
    QCheckBox* cbWantCapture = nullptr;
    QCheckBox* cbWantBitmaps = nullptr;
    QCheckBox* cbUseTempFile = nullptr;
    QLineEdit* feCaptureFile = nullptr;
    QLineEdit* feTempFile = nullptr;

    // The controls from the configuration, then the enabling rules in their order.
    void LoadConfig(const TGraphConfig& config);
    // Clears config and fills it from the controls, as Apply does.
    void StoreConfig(TGraphConfig& config) const;

    // The enabling rules, each run when its check box is clicked.
    void WantPreviewClick();
    void WantCaptureClick();
    void WantAudioClick();
    void UseTempFileClick();
    void VCompClick();
    void ACompClick();
    void DoPreallocCaptureFileClick();
    // "More >>" / "<< Less": between the collapsed and the expanded height.
    void GradBtn3Click();
    bool Expanded() const;

    // The captions' English defaults; the language file's section "FGraphConfig" translates them.
    void SetCaptions();

private:
    void BuildComponents();
};

} // namespace quelm
