#pragma once
// TAlgOptionsForm: the "Algorithm Options" dialog of one camera's detector. It sets the grid size
// (qZones), the alert threshold and full-frame mode, and lets the user draw the control zone by clicking
// grid cells over a still picture of the camera. Created for each opening and destroyed when it closes;
// nothing reaches the detector before Apply.
#include "detector/alg_options.h"
#include "detector/control_zone_cells.h"

#include <QDialog>
#include <QImage>
#include <QSize>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace quelm {

class AlgThread;
class TSpinEdit;
class TStretchedImage;

// The frame asked of the camera for the editor, and how long the editor waits for it.
struct EditorFrameRequest {
    bool requested = false;           // the capture component's answer: a frame will come
    std::array<qint64, 2> slotKeys{}; // the detector's frame slots when the frame was asked for
    QSize modeSize;                   // the camera's picture size, for the dark picture; may be empty
    int timeoutMs = 5000;

    // The request as it stands right before the camera is asked: the slots as they are now.
    static EditorFrameRequest Before(const AlgThread& alg);
};

// Runs the event loop (timers, frame deliveries, the detectors' steps go on) until one of the detector's
// slots holds a frame delivered after the request, for at most timeoutMs, and not at all when no frame
// was to come. The frame, or a null image when none came.
QImage WaitForEditorFrame(const AlgThread& alg, const EditorFrameRequest& request);

class TAlgOptionsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 385;
    static constexpr int ClientHeight = 375;

    explicit TAlgOptionsForm(QWidget* parent = nullptr);
    ~TAlgOptionsForm() override;

    // --- components, named as their object names
    QLabel* qZonesLabel = nullptr;
    TSpinEdit* spedQZones = nullptr;
    QLabel* AlertThLabel = nullptr;
    TSpinEdit* spedTH = nullptr;
    QGroupBox* ControlZoneGroupBox = nullptr;
    QCheckBox* cbFullFrame = nullptr;
    QPushButton* ClearCZBtn = nullptr;
    TStretchedImage* ControlZoneImage = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* NoPictureLabel = nullptr; // over the picture when the camera gave none

    // --- fields
    QImage ImageCopy;                    // the snapshot, at the frame's own size
    ControlZoneMarks ControlZoneTable{}; // cell marks [column - 1][row - 1]

    // Opening: the fields from the detector's options (threshold, qZones, full frame, the q x q block of
    // the control zone into a cleared table).
    void SetOptions(const AlgOptions& options);
    // Opening: the snapshot, a copy of the frame.
    void SetSnapshot(const QImage& frame);
    // Opening without a frame: a dark picture of the given size (320 x 240 when empty) and the note.
    void SetNoPicture(QSize size);
    // What Apply hands over: the fields as leaving them would make them, and the block [1..q', 1..q'] of
    // the table, q' being the final qZones.
    AlgOptions Options() const;

    // The captions' English defaults. The language file's section "AlgOptionsForm" translates the
    // components by these names; captions set after construction are fitted to their boxes when shown.
    void SetCaptions();
    // Gives every caption that does not fit its fixed box a smaller font, so no text is cut.
    void FitCaptions();

    // --- event handlers
    void FormShow();
    void spedQZonesChange();
    void ControlZoneImageMouseDown(int X, int Y);
    void ClearCZBtnClick();

    // The picture as drawn, at the snapshot's size (the control shows it stretched to 320 x 240).
    const QImage& Picture() const { return FPicture; }
    // q from the qZones field, or 0 while the field holds no value in 1..20 (then nothing is redrawn and
    // clicks toggle nothing).
    int CurrentZoneCount() const;

    // The whole round trip of the detector's options dialog: creates the form, fills it, waits for the
    // requested frame, shows the dialog modally and on Apply (true) puts the edited values into options.
    // The captions come from the language file `language` (English when empty).
    static bool Edit(QWidget* parent, const AlgThread& alg, AlgOptions& options,
                     const EditorFrameRequest& request, const QString& language = QString());

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildComponents();
    void DrawPicture();
    void CopyCell(int left, int top, int width, int height, bool inverted);
    void FillSilver(int left, int top, int width, int height);
    void ShowPicture();

    QImage FPicture;
};

} // namespace quelm
