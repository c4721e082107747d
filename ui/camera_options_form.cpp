/*
 * Shows a camera's capture settings (its video and audio modes and the capture dialogs it offers)
 * and applies them. On each show the form's tag becomes the stored camera number and is passed to
 * OnShowing. FillFrom lists one TVideoCapture's modes with its current ones selected, and the
 * dialogs it supports. Apply and a double click reach the capture through the CaptureOf lookup
 * with the stored number, and leave every capture alone when the lookup finds none.
 */
#include "ui/camera_options_form.h"

#include "capture/video_capture.h"
#include "ui/placed_widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace quelm {

namespace {

constexpr int kFontPx = 11; // the dialog's face

} // namespace

TCameraOptionsForm::TCameraOptionsForm(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CameraOptionsForm"));
    setFixedSize(ClientWidth, ClientHeight);
    SetPixelFace(this, kFontPx);
    BuildComponents();
    SetCaptions();
}

TCameraOptionsForm::~TCameraOptionsForm() = default;

void TCameraOptionsForm::BuildComponents() {
    ModesGroupBox = PlaceWidget<QGroupBox>(this, "ModesGroupBox", 8, 4, 262, 76);
    VModesLabel = PlaceWidget<QLabel>(ModesGroupBox, "VModesLabel", 8, 22, 50, 16);
    cbVModes = PlaceWidget<QComboBox>(ModesGroupBox, "cbVModes", 60, 19, 194, 22);
    AModesLabel = PlaceWidget<QLabel>(ModesGroupBox, "AModesLabel", 8, 48, 50, 16);
    cbAModes = PlaceWidget<QComboBox>(ModesGroupBox, "cbAModes", 60, 45, 194, 22);
    DialogsLabel = PlaceWidget<QLabel>(this, "DialogsLabel", 8, 86, 262, 16);
    lbDialogs = PlaceWidget<QListWidget>(this, "lbDialogs", 8, 104, 262, 70);
    ApplyBtn = PlaceButton(this, "ApplyBtn", 108, 181, 77, 28);
    CancelBtn = PlaceButton(this, "CancelBtn", 193, 181, 77, 28);

    connect(ApplyBtn, &QPushButton::clicked, this, &TCameraOptionsForm::ApplyBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbDialogs, &QListWidget::itemDoubleClicked, this, [this] { lbDialogsDblClick(); });
}

void TCameraOptionsForm::SetCaptions() {
    setWindowTitle(QStringLiteral("Camera Options"));
    ModesGroupBox->setTitle(QStringLiteral("Modes"));
    VModesLabel->setText(QStringLiteral("Video"));
    AModesLabel->setText(QStringLiteral("Audio"));
    DialogsLabel->setText(QStringLiteral("Dialogs"));
    ApplyBtn->setText(QStringLiteral("Apply"));
    CancelBtn->setText(QStringLiteral("Cancel"));
}

void TCameraOptionsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The number is stored before OnShowing runs, so Capture() called from inside that callback,
    // or at any later point, already resolves this camera.
    FCameraNumber = QString::number(FTag);
    if (OnShowing)
        OnShowing(FTag);
}

TVideoCapture* TCameraOptionsForm::Capture() const {
    bool ok = false;
    // Null when the stored number does not parse as an integer or no CaptureOf lookup is set.
    const int n = FCameraNumber.toInt(&ok);
    return ok && CaptureOf ? CaptureOf(n) : nullptr;
}

void TCameraOptionsForm::FillFrom(TVideoCapture& capture) {
    cbVModes->clear();
    const TVCapMode vmode = capture.VCapMode();
    int selected = -1;
    for (int i = 0; i < capture.VCapModeCount(); ++i) {
        const TVCapMode mode = capture.GetVCapModeByIndex(i);
        cbVModes->addItem(VCapModeToString(mode));
        // Each match overwrites selected, so the last matching mode wins; with no match, selected
        // stays -1 and the box shows no choice.
        if (SameVCapMode(mode, vmode))
            selected = i;
    }
    cbVModes->setCurrentIndex(selected);

    cbAModes->clear();
    const TACapMode amode = capture.ACapMode();
    selected = -1;
    for (int i = 0; i < capture.ACapModeCount(); ++i) {
        const TACapMode mode = capture.GetACapModeByIndex(i);
        cbAModes->addItem(ACapModeToString(mode));
        if (SameACapMode(mode, amode))
            selected = i;
    }
    cbAModes->setCurrentIndex(selected);

    lbDialogs->clear();
    const TCaptureDialogs dialogs = capture.Dialogs();
    // Only the dialogs the capture offers become items, and each keeps its enum value in UserRole,
    // so list rows need not line up with the enum.
    for (int d = 0; d < CaptureDialogCount; ++d) {
        const auto dialog = static_cast<TCaptureDialog>(d);
        if (!dialogs.Contains(dialog))
            continue;
        auto* item = new QListWidgetItem(QString::fromLatin1(CaptureDialogNames[d]), lbDialogs);
        item->setData(Qt::UserRole, d);
    }
}

void TCameraOptionsForm::ApplyBtnClick() {
    if (TVideoCapture* capture = Capture()) {
        // FillFrom added the combo rows in the capture's own index order, so a row index is the
        // mode index.
        capture->SetVCapMode(cbVModes->currentIndex());
        capture->SetACapMode(cbAModes->currentIndex());
        capture->StartPreview();
    }
    // The dialog closes as accepted even when no capture was found.
    accept();
}

void TCameraOptionsForm::lbDialogsDblClick() {
    QListWidgetItem* item = lbDialogs->currentItem();
    // A double click acts only on a current item that is still selected.
    if (lbDialogs->count() == 0 || !item || !item->isSelected())
        return;
    if (TVideoCapture* capture = Capture())
        capture->ShowDialog(static_cast<TCaptureDialog>(item->data(Qt::UserRole).toInt()));
    // Brings this dialog back to the front and gives it focus after the capture's dialog.
    raise();
    activateWindow();
}

} // namespace quelm
