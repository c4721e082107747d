/*
 * Builds the camera setup dialog at fixed positions, moves a TGraphConfig into its controls and
 * back, and keeps controls enabled according to their check boxes. Execute creates the dialog with
 * the four device lists, translates it, loads the configuration, runs it modally and stores it
 * only on Apply. LoadConfig must follow the filling of the lists in the constructor, because
 * sources and compressors are selected by their text. The expanded state lives in GradBtn3's "Tag"
 * property, read by Expanded, SetCaptions and GradBtn3Click.
 */
#include "ui/graph_config_form.h"

#include "capture/graph_config.h"
#include "capture/video_capture.h"
#include "core/lang_strings.h"
#include "ui/form_translation.h"
#include "ui/placed_widgets.h"
#include "ui/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <climits>
#include <memory>

namespace quelm {

namespace {

constexpr int kFontPx = 11;    // the dialog's face
// The client area is ClientWidth (275) pixels wide, so widgets at x 362 are never seen, yet they
// still carry their values through LoadConfig and StoreConfig.
constexpr int kOutsideX = 362; // controls placed here lie right of the client area

QComboBox* DropDown(QWidget* parent, const char* name, int x, int y, int w) {
    // Height fixed at 22; not editable, so only listed entries can be chosen.
    auto* box = PlaceWidget<QComboBox>(parent, name, x, y, w, 22);
    box->setEditable(false);
    return box;
}

// The first item equal to text, exactly and with case; none leaves the list without selection.
void SelectExact(QComboBox* box, const QString& text) {
    // findText gives -1 when the text is absent, and index -1 clears the selection; for example, a
    // stored source that is not in the list shows nothing selected.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString SelectedText(const QComboBox* box) {
    // Empty when nothing is selected, and StoreConfig writes that empty text as the source name.
    return box->currentIndex() >= 0 ? box->currentText() : QString();
}

} // namespace

TCaptureDeviceNames CaptureDeviceNames(TVideoCapture& capture) {
    return {capture.GetVCapDeviceNames(false), capture.GetACapDeviceNames(false),
            capture.GetVCompDeviceNames(false), capture.GetACompDeviceNames(false)};
}

TFGraphConfig::TFGraphConfig(const TCaptureDeviceNames& devices, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FGraphConfig"));
    // Starts collapsed, matching GradBtn3's Tag of 0 set in BuildComponents.
    setFixedSize(ClientWidth, CollapsedHeight);
    SetPixelFace(this, kFontPx);
    BuildComponents();
    // Must follow BuildComponents: SetCaptions reads Expanded(), which needs GradBtn3.
    SetCaptions();
    cbVSources->addItems(devices.VCap);
    cbASources->addItems(devices.ACap);
    cbVComps->addItems(devices.VComp);
    cbAComps->addItems(devices.AComp);
    // addItems selects the first item of an empty combo box; -1 undoes that so only LoadConfig
    // decides what is selected.
    for (QComboBox* box : {cbVSources, cbASources, cbVComps, cbAComps})
        box->setCurrentIndex(-1);
}

TFGraphConfig::~TFGraphConfig() = default;

void TFGraphConfig::BuildComponents() {
    CaptureSourcesGroupBox = PlaceWidget<QGroupBox>(this, "CaptureSourcesGroupBox", 8, 4, 259, 74);
    VSourcesLabel = PlaceWidget<QLabel>(CaptureSourcesGroupBox, "VSourcesLabel", 8, 22, 50, 16);
    cbVSources = DropDown(CaptureSourcesGroupBox, "cbVSources", 60, 19, 191);
    ASourcesLabel = PlaceWidget<QLabel>(CaptureSourcesGroupBox, "ASourcesLabel", 8, 48, 50, 16);
    cbASources = DropDown(CaptureSourcesGroupBox, "cbASources", 60, 45, 191);

    AudioGroupBox = PlaceWidget<QGroupBox>(this, "AudioGroupBox", 8, 82, 259, 68);
    cbWantAudio = PlaceWidget<QCheckBox>(AudioGroupBox, "cbWantAudio", 8, 20, 118, 20);
    cbWantDVAudio = PlaceWidget<QCheckBox>(AudioGroupBox, "cbWantDVAudio", 130, 20, 121, 20);
    cbWantAudioPreview = PlaceWidget<QCheckBox>(AudioGroupBox, "cbWantAudioPreview", 8, 42, 243, 20);

    CompressorsGroupBox = PlaceWidget<QGroupBox>(this, "CompressorsGroupBox", 8, 154, 259, 74);
    cbVComp = PlaceWidget<QCheckBox>(CompressorsGroupBox, "cbVComp", 8, 20, 66, 20);
    cbVComps = DropDown(CompressorsGroupBox, "cbVComps", 76, 19, 175);
    cbAComp = PlaceWidget<QCheckBox>(CompressorsGroupBox, "cbAComp", 8, 46, 66, 20);
    cbAComps = DropDown(CompressorsGroupBox, "cbAComps", 76, 45, 175);

    ApplyBtn = PlaceButton(this, "ApplyBtn", 8, 240, 81, 28);
    CancelBtn = PlaceButton(this, "CancelBtn", 97, 240, 81, 28);
    GradBtn3 = PlaceButton(this, "GradBtn3", 186, 240, 81, 28);
    GradBtn3->setProperty("Tag", 0);

    // These controls lie below CollapsedHeight (280) and appear only at ExpandedHeight (410).
    PixelFormatLabel = PlaceWidget<QLabel>(this, "PixelFormatLabel", 8, 292, 120, 16);
    cbPixelFormat = DropDown(this, "cbPixelFormat", 132, 289, 135);
    DVResolutionLabel = PlaceWidget<QLabel>(this, "DVResolutionLabel", 8, 320, 120, 16);
    cbDVResolution = DropDown(this, "cbDVResolution", 132, 317, 135);
    cbDoPreallocCaptureFile = PlaceWidget<QCheckBox>(this, "cbDoPreallocCaptureFile", 8, 346, 259, 20);
    PreallocSizeLabel = PlaceWidget<QLabel>(this, "PreallocSizeLabel", 8, 377, 160, 16);
    sePreallocSize = PlaceWidget<TSpinEdit>(this, "sePreallocSize", 172, 373, 95, 24);
    sePreallocSize->setRange(0, INT_MAX); // megabytes; a negative size has no meaning

    cbWantPreview = PlaceWidget<QCheckBox>(this, "cbWantPreview", kOutsideX, 8, 160, 20);
    cbWantCapture = PlaceWidget<QCheckBox>(this, "cbWantCapture", kOutsideX, 32, 160, 20);
    cbWantBitmaps = PlaceWidget<QCheckBox>(this, "cbWantBitmaps", kOutsideX, 56, 160, 20);
    cbUseTempFile = PlaceWidget<QCheckBox>(this, "cbUseTempFile", kOutsideX, 80, 160, 20);
    feCaptureFile = PlaceWidget<QLineEdit>(this, "feCaptureFile", kOutsideX, 104, 160, 22);
    feTempFile = PlaceWidget<QLineEdit>(this, "feTempFile", kOutsideX, 130, 160, 22);
    // Hidden as well as outside the client area.
    feCaptureFile->setVisible(false);
    feTempFile->setVisible(false);

    // Order matters: LoadConfig and StoreConfig cast the item index straight to TPixelFormat and
    // TDVResolution, so item i stands for the enum value i.
    cbPixelFormat->addItems(
        {"pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit", "pf24bit", "pf32bit", "pfCustom"});
    cbDVResolution->addItems({"dont worry", "Full", "Half", "Quater", "DC"});

    // clicked is emitted on user clicks, not on setChecked, which is why LoadConfig calls the
    // handlers itself.
    connect(cbWantPreview, &QCheckBox::clicked, this, &TFGraphConfig::WantPreviewClick);
    connect(cbWantCapture, &QCheckBox::clicked, this, &TFGraphConfig::WantCaptureClick);
    connect(cbWantAudio, &QCheckBox::clicked, this, &TFGraphConfig::WantAudioClick);
    connect(cbUseTempFile, &QCheckBox::clicked, this, &TFGraphConfig::UseTempFileClick);
    connect(cbVComp, &QCheckBox::clicked, this, &TFGraphConfig::VCompClick);
    connect(cbAComp, &QCheckBox::clicked, this, &TFGraphConfig::ACompClick);
    connect(cbDoPreallocCaptureFile, &QCheckBox::clicked, this, &TFGraphConfig::DoPreallocCaptureFileClick);
    connect(GradBtn3, &QPushButton::clicked, this, &TFGraphConfig::GradBtn3Click);
    // accept and reject end exec with Accepted or Rejected, which Execute tests.
    connect(ApplyBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFGraphConfig::SetCaptions() {
    setWindowTitle(QStringLiteral("Camera Setup"));
    AudioGroupBox->setTitle(QStringLiteral(" Audio "));
    cbWantAudio->setText(QStringLiteral("WantAudio"));
    cbWantDVAudio->setText(QStringLiteral("WantDVAudio"));
    cbWantAudioPreview->setText(QStringLiteral("WantAudioPreview"));
    CaptureSourcesGroupBox->setTitle(QStringLiteral(" Capture Sources "));
    VSourcesLabel->setText(QStringLiteral("Video"));
    ASourcesLabel->setText(QStringLiteral("Audio"));
    CompressorsGroupBox->setTitle(QStringLiteral(" Compressors "));
    cbVComp->setText(QStringLiteral("Video"));
    cbAComp->setText(QStringLiteral("Audio"));
    ApplyBtn->setText(QStringLiteral("Apply"));
    CancelBtn->setText(QStringLiteral("Cancel"));
    // Follows the current state, so running SetCaptions again after expanding keeps the "Less"
    // caption.
    GradBtn3->setText(Lang(Expanded() ? LangKey::Less : LangKey::More));
    PixelFormatLabel->setText(QStringLiteral("BitmapPixelFormat"));
    DVResolutionLabel->setText(QStringLiteral("DV Resolution"));
    cbDoPreallocCaptureFile->setText(QStringLiteral("PreallocCaptureFile"));
    PreallocSizeLabel->setText(QStringLiteral("Prealloc file size (Mb)"));
    cbWantPreview->setText(QStringLiteral("WantPreview"));
    cbWantCapture->setText(QStringLiteral("WantCapture"));
    cbWantBitmaps->setText(QStringLiteral("WantBitmaps"));
    cbUseTempFile->setText(QStringLiteral("UseTempFile"));
}

void TFGraphConfig::LoadConfig(const TGraphConfig& config) {
    cbWantPreview->setChecked(config.WantPreview);
    cbWantCapture->setChecked(config.WantCapture);
    cbWantBitmaps->setChecked(config.WantBitmaps);
    cbWantDVAudio->setChecked(config.WantDVAudio);
    cbDoPreallocCaptureFile->setChecked(config.DoPreallocFile);
    cbUseTempFile->setChecked(config.UseTempFile);
    cbWantAudio->setChecked(config.WantAudio);
    cbWantAudioPreview->setChecked(config.WantAudioPreview);
    feCaptureFile->setText(config.CaptureFileName);
    feTempFile->setText(config.TempCaptureFileName);
    cbDVResolution->setCurrentIndex(static_cast<int>(config.DVResolution));
    cbPixelFormat->setCurrentIndex(static_cast<int>(config.PixelFormat));
    // A stored size above the field's range shows as its largest value.
    sePreallocSize->setValue(static_cast<int>(std::min<std::uint32_t>(config.PreallocFileSize, INT_MAX)));
    SelectExact(cbVSources, config.VCapSource);
    SelectExact(cbASources, config.ACapSource);
    SelectExact(cbVComps, config.VComp);
    SelectExact(cbAComps, config.AComp);
    // Ticked exactly when the stored name was found; an empty VComp selects nothing and leaves
    // cbVComp unticked.
    cbVComp->setChecked(cbVComps->currentIndex() >= 0);
    cbAComp->setChecked(cbAComps->currentIndex() >= 0);

    // Run after every check box is set, and in this order: WantCaptureClick enables both
    // compressor rows, then WantAudioClick, VCompClick and ACompClick narrow that, so reordering
    // changes the final enabled states.
    WantPreviewClick();
    WantCaptureClick();
    WantAudioClick();
    UseTempFileClick();
    VCompClick();
    ACompClick();
    DoPreallocCaptureFileClick();
}

void TFGraphConfig::StoreConfig(TGraphConfig& config) const {
    // Cleared first, so whatever is not written below keeps Clear's values rather than the old
    // ones.
    config.Clear();
    config.WantPreview = cbWantPreview->isChecked();
    config.WantCapture = cbWantCapture->isChecked();
    config.WantBitmaps = cbWantBitmaps->isChecked();
    config.WantDVAudio = cbWantDVAudio->isChecked();
    config.DoPreallocFile = cbDoPreallocCaptureFile->isChecked();
    config.UseTempFile = cbUseTempFile->isChecked();
    config.WantAudio = cbWantAudio->isChecked();
    config.WantAudioPreview = cbWantAudioPreview->isChecked();
    config.PreallocFileSize = static_cast<std::uint32_t>(sePreallocSize->ClampedValue());
    config.CaptureFileName = feCaptureFile->text();
    config.TempCaptureFileName = feTempFile->text();
    // With no selection the value stays as Clear left it.
    if (cbDVResolution->currentIndex() >= 0)
        config.DVResolution = static_cast<TDVResolution>(cbDVResolution->currentIndex());
    if (cbPixelFormat->currentIndex() >= 0)
        config.PixelFormat = static_cast<TPixelFormat>(cbPixelFormat->currentIndex());
    config.VCapSource = SelectedText(cbVSources);
    config.ACapSource = SelectedText(cbASources);
    // An unticked box leaves the compressor as Clear set it, even when a name is selected in the
    // list.
    if (cbVComp->isChecked())
        config.VComp = SelectedText(cbVComps);
    if (cbAComp->isChecked())
        config.AComp = SelectedText(cbAComps);
    // Emptied even when the compressor name is unchanged.
    config.VCompState.clear();
}

bool TFGraphConfig::Execute(QWidget* parent, TGraphConfig& config, const TCaptureDeviceNames& devices,
                            const QString& language) {
    // The unique_ptr frees the dialog on every return path.
    auto form = std::make_unique<TFGraphConfig>(devices, parent);
    if (!language.isEmpty())
        TranslateForm(form.get(), language);
    form->LoadConfig(config);
    if (form->exec() != QDialog::Accepted)
        return false;
    form->StoreConfig(config);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Enabling rules

void TFGraphConfig::WantPreviewClick() {
    const bool on = cbWantPreview->isChecked();
    cbWantBitmaps->setEnabled(on);
    cbWantAudioPreview->setEnabled(on);
}

void TFGraphConfig::WantCaptureClick() {
    const bool on = cbWantCapture->isChecked();
    // With capture off, the capture file, preallocation, temp file and both compressor rows are
    // disabled; WantAudioClick and the compressor handlers then refine the compressor rows.
    for (QWidget* w : std::initializer_list<QWidget*>{feCaptureFile, cbDoPreallocCaptureFile, cbUseTempFile,
                                                      cbVComps, cbVComp, cbAComps, cbAComp})
        w->setEnabled(on);
}

void TFGraphConfig::WantAudioClick() {
    cbASources->setEnabled(cbWantAudio->isChecked());
    // Audio compression needs both capture and audio checked.
    const bool compress = cbWantCapture->isChecked() && cbWantAudio->isChecked();
    cbAComp->setEnabled(compress);
    cbAComps->setEnabled(compress);
}

void TFGraphConfig::UseTempFileClick() {
    feTempFile->setEnabled(cbUseTempFile->isChecked());
}

void TFGraphConfig::VCompClick() {
    // With capture on but cbVComp unticked the list stays disabled.
    cbVComps->setEnabled(cbWantCapture->isChecked() && cbVComp->isChecked());
}

void TFGraphConfig::ACompClick() {
    cbAComps->setEnabled(cbWantCapture->isChecked() && cbWantAudio->isChecked() && cbAComp->isChecked());
}

void TFGraphConfig::DoPreallocCaptureFileClick() {
    sePreallocSize->setEnabled(cbDoPreallocCaptureFile->isChecked());
}

void TFGraphConfig::GradBtn3Click() {
    const bool expand = !Expanded();
    // The width stays fixed; only the height switches between 280 and 410.
    setFixedSize(ClientWidth, expand ? ExpandedHeight : CollapsedHeight);
    GradBtn3->setProperty("Tag", expand ? 1 : 0);
    GradBtn3->setText(Lang(expand ? LangKey::Less : LangKey::More));
}

bool TFGraphConfig::Expanded() const {
    // A missing property reads as 0, which counts as collapsed.
    return GradBtn3->property("Tag").toInt() != 0;
}

} // namespace quelm
