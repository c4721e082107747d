#pragma once
// TCameraOptionsForm: the "Camera Options" dialog. One instance for both cameras, alive from start-up to
// shutdown: it picks one of the video and audio modes the running capture component lists and opens the
// devices' own dialogs. It remembers the camera it was opened for until it is opened again.
#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quelm {

class TVideoCapture;

class TCameraOptionsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 278;
    static constexpr int ClientHeight = 217;

    explicit TCameraOptionsForm(QWidget* parent = nullptr);
    ~TCameraOptionsForm() override;

    // --- components, named as their object names
    QGroupBox* ModesGroupBox = nullptr;
    QLabel* VModesLabel = nullptr;
    QComboBox* cbVModes = nullptr;
    QLabel* AModesLabel = nullptr;
    QComboBox* cbAModes = nullptr;
    QLabel* DialogsLabel = nullptr;
    QListWidget* lbDialogs = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The camera number the opener gives before showing the dialog.
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    // The camera the dialog was last shown for, as text ("1" or "2"); empty before the first showing.
    QString CameraNumber() const { return FCameraNumber; }

    // The capture component of camera N ("VideoCapture" followed by N); null when there is none.
    std::function<TVideoCapture*(int N)> CaptureOf;
    // Run when the dialog is shown, with its own camera number: the owner's handler of the components'
    // device changes, which fills the dialog.
    std::function<void(int N)> OnShowing;

    // The lists from the component: its video and audio modes (the last one equal to the current mode
    // selected) and the device dialogs its graph offers, each item carrying its TCaptureDialog value.
    void FillFrom(TVideoCapture& capture);

    // Apply: both selected modes (-1 for none) on the camera the dialog was opened for, then its preview
    // restarts and the dialog closes.
    void ApplyBtnClick();
    // Double click on the dialogs list: the selected device dialog, then this dialog to the front again.
    void lbDialogsDblClick();

    void SetCaptions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildComponents();
    TVideoCapture* Capture() const;

    int FTag = 0;
    QString FCameraNumber;
};

} // namespace quelm
