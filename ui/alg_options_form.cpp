#include "ui/alg_options_form.h"
#include "ui/form_translation.h"

#include "detector/alg_thread.h"
#include "ui/spin_edit.h"
#include "ui/stretched_image.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdint>

namespace quelm {

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0; // the grid and outline pen, (192, 192, 192)
constexpr QRgb kDark = 0xFF000000;   // the picture when the camera gave none
constexpr int kPollMs = 10;          // how often the wait for the editor's frame looks at the slots
constexpr int kFontPx = 11;          // the dialog's face
constexpr int kSmallestFontPx = 7;   // a caption's font is not made smaller than this

QLabel* Label(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, y, w, h);
    button->setAutoDefault(false);
    return button;
}

TSpinEdit* SpinEdit(QWidget* parent, const char* name, int x, int y, int minimum, int maximum) {
    auto* spin = new TSpinEdit(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setGeometry(x, y, 57, 24);
    spin->setRange(minimum, maximum);
    return spin;
}

// The room a caption needs inside its control besides its text.
int CaptionPadding(const QWidget* w) {
    if (qobject_cast<const QCheckBox*>(w))
        return 24; // the indicator and the gap after it
    if (qobject_cast<const QPushButton*>(w))
        return 8;
    if (qobject_cast<const QGroupBox*>(w))
        return 16;
    return 0;
}

QString Caption(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return {};
}

// Makes w's font smaller until its caption fits the control's fixed width and height.
void FitCaption(QWidget* w) {
    w->setFont(QFont()); // back to the dialog's font, then smaller only as needed
    QFont font = w->font();
    const QString text = Caption(w);
    const int room = w->width() - CaptionPadding(w);
    const int height = qobject_cast<QGroupBox*>(w) ? w->height() : w->height() + 2;
    for (;;) {
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= room && metrics.height() <= height)
            break;
        const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        if (px <= kSmallestFontPx)
            break;
        font.setPixelSize(px - 1);
    }
    if (font != w->font())
        w->setFont(font);
}

// The slot of alg holding a frame delivered after the request, preferring the slot the detector fills
// now; -1 when none.
int FreshSlot(const AlgThread& alg, const EditorFrameRequest& request) {
    const int first = alg.tempNo % 2;
    for (const int slot : {first, 1 - first}) {
        const QImage& image = alg.Image[slot];
        if (image.width() > 0 && image.height() > 0 && image.cacheKey() != request.slotKeys[slot])
            return slot;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The frame for the editor

EditorFrameRequest EditorFrameRequest::Before(const AlgThread& alg) {
    EditorFrameRequest request;
    request.slotKeys = {alg.Image[0].cacheKey(), alg.Image[1].cacheKey()};
    return request;
}

QImage WaitForEditorFrame(const AlgThread& alg, const EditorFrameRequest& request) {
    int slot = FreshSlot(alg, request);
    if (slot < 0 && request.requested && request.timeoutMs > 0) {
        // A delivery copies a new frame into a slot (a new picture for the slot); look for one.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMs);
        const QDeadlineTimer deadline(request.timeoutMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            slot = FreshSlot(alg, request);
            if (slot >= 0 || deadline.hasExpired())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
    return slot >= 0 ? alg.Image[slot].copy() : QImage();
}

// ---------------------------------------------------------------------------------------------------
// Construction

TAlgOptionsForm::TAlgOptionsForm(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AlgOptionsForm"));
    setFixedSize(ClientWidth, ClientHeight);
    // The controls have fixed pixel boxes; one pixel-sized face for all of them fits their captions.
    QFont face = font();
    face.setPixelSize(kFontPx);
    setFont(face);
    BuildComponents();
    SetCaptions();
}

TAlgOptionsForm::~TAlgOptionsForm() = default;

void TAlgOptionsForm::BuildComponents() {
    qZonesLabel = Label(this, "qZonesLabel", 8, 16, 87, 16);
    spedQZones = SpinEdit(this, "spedQZones", 104, 8, 1, MaxZones);
    AlertThLabel = Label(this, "AlertThLabel", 176, 16, 136, 16);
    spedTH = SpinEdit(this, "spedTH", 320, 12, 1, 100);

    ControlZoneGroupBox = new QGroupBox(this);
    ControlZoneGroupBox->setObjectName(QStringLiteral("ControlZoneGroupBox"));
    ControlZoneGroupBox->setGeometry(8, 40, 369, 297);

    cbFullFrame = new QCheckBox(ControlZoneGroupBox);
    cbFullFrame->setObjectName(QStringLiteral("cbFullFrame"));
    cbFullFrame->setGeometry(16, 24, 126, 22);
    ClearCZBtn = Button(ControlZoneGroupBox, "ClearCZBtn", 208, 24, 145, 17);

    ControlZoneImage = new TStretchedImage(ControlZoneGroupBox);
    ControlZoneImage->setObjectName(QStringLiteral("ControlZoneImage"));
    ControlZoneImage->setGeometry(26, 48, ControlPictureWidth, ControlPictureHeight);
    ControlZoneImage->installEventFilter(this);

    // One line across the middle of the dark picture; clicks pass through it to the picture.
    NoPictureLabel = new QLabel(ControlZoneImage);
    NoPictureLabel->setObjectName(QStringLiteral("NoPictureLabel"));
    NoPictureLabel->setGeometry(0, ControlPictureHeight / 2 - 10, ControlPictureWidth, 20);
    NoPictureLabel->setAlignment(Qt::AlignCenter);
    NoPictureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette notePalette = NoPictureLabel->palette();
    notePalette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    notePalette.setColor(QPalette::Window, QColor(kDark));
    NoPictureLabel->setPalette(notePalette);
    NoPictureLabel->setAutoFillBackground(true); // the grid does not run through the text
    NoPictureLabel->hide();

    ApplyBtn = Button(this, "ApplyBtn", 112, 344, 83, 25);
    CancelBtn = Button(this, "CancelBtn", 200, 344, 83, 25);

    connect(spedQZones, &QSpinBox::textChanged, this, [this] { spedQZonesChange(); });
    connect(ClearCZBtn, &QPushButton::clicked, this, [this] { ClearCZBtnClick(); });
    connect(ApplyBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TAlgOptionsForm::SetCaptions() {
    // English defaults; a language file replaces them by component name (section "AlgOptionsForm").
    setWindowTitle(QStringLiteral("Algorithm Options"));
    qZonesLabel->setText(QStringLiteral("qZones (1..20):"));
    AlertThLabel->setText(QStringLiteral("Alert Threshold (1:100):"));
    ControlZoneGroupBox->setTitle(QStringLiteral("Control zone"));
    cbFullFrame->setText(QStringLiteral("Full frame control"));
    ClearCZBtn->setText(QStringLiteral("Clear Control Zone"));
    ApplyBtn->setText(QStringLiteral("Apply"));
    CancelBtn->setText(QStringLiteral("Cancel"));
    NoPictureLabel->setText(QStringLiteral("The camera gave no picture."));
}

void TAlgOptionsForm::FitCaptions() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{qZonesLabel, AlertThLabel, ControlZoneGroupBox, cbFullFrame,
                                         ClearCZBtn, ApplyBtn, CancelBtn, NoPictureLabel})
        FitCaption(w);
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing

void TAlgOptionsForm::SetOptions(const AlgOptions& options) {
    spedTH->setValue(options.threshold1);
    spedQZones->setMaximum(MaxZones);
    spedQZones->setValue(options.qzones);
    cbFullFrame->setChecked(options.FullFrame);
    ControlZoneTable = MarksFromZone(options.ControlZone, options.qzones);
}

void TAlgOptionsForm::SetSnapshot(const QImage& frame) {
    // Drawn in 32-bit pixels whatever the frame's format; inverting them inverts every colour byte.
    ImageCopy = frame.convertToFormat(QImage::Format_RGB32);
    NoPictureLabel->hide();
    if (isVisible())
        DrawPicture();
}

void TAlgOptionsForm::SetNoPicture(QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(ControlPictureWidth, ControlPictureHeight);
    ImageCopy = QImage(size, QImage::Format_RGB32);
    ImageCopy.fill(kDark);
    NoPictureLabel->show();
    if (isVisible())
        DrawPicture();
}

AlgOptions TAlgOptionsForm::Options() const {
    AlgOptions options;
    options.threshold1 = static_cast<std::uint8_t>(spedTH->ClampedValue());
    options.qzones = static_cast<std::uint8_t>(spedQZones->ClampedValue());
    options.FullFrame = cbFullFrame->isChecked();
    options.ControlZone = ZoneFromMarks(ControlZoneTable, options.qzones);
    return options;
}

bool TAlgOptionsForm::Edit(QWidget* parent, const AlgThread& alg, AlgOptions& options,
                           const EditorFrameRequest& request, const QString& language) {
    // Owned here and freed on return; the pointer notices a parent that took it along meanwhile.
    QPointer<TAlgOptionsForm> form = new TAlgOptionsForm(parent);
    TranslateForm(form, language);
    form->SetOptions(options);
    const QImage frame = WaitForEditorFrame(alg, request);
    if (!form)
        return false;
    if (frame.isNull())
        form->SetNoPicture(request.modeSize);
    else
        form->SetSnapshot(frame);
    const int result = form->exec();
    if (!form)
        return false;
    const bool applied = result == QDialog::Accepted;
    if (applied)
        options = form->Options();
    delete form.data();
    return applied;
}

void TAlgOptionsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitCaptions();
    // The note as wide as its text, in the middle of the picture.
    const int noteWidth =
        std::min(ControlPictureWidth,
                 QFontMetrics(NoPictureLabel->font()).horizontalAdvance(NoPictureLabel->text()) + 12);
    NoPictureLabel->setGeometry((ControlPictureWidth - noteWidth) / 2, NoPictureLabel->y(), noteWidth,
                                NoPictureLabel->height());
    // Centred on the desktop the dialog opens on.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

// ---------------------------------------------------------------------------------------------------
// The picture

void TAlgOptionsForm::FormShow() {
    DrawPicture();
}

void TAlgOptionsForm::spedQZonesChange() {
    if (isVisible())
        DrawPicture();
}

int TAlgOptionsForm::CurrentZoneCount() const {
    const std::optional<int> q = spedQZones->TextValue();
    return q && EditableZoneCount(*q) ? *q : 0;
}

void TAlgOptionsForm::DrawPicture() {
    const int q = CurrentZoneCount();
    if (q == 0 || ImageCopy.isNull())
        return;
    FPicture = ImageCopy.copy(); // a fresh copy removes all earlier drawing
    const int w = ImageCopy.width();
    const int h = ImageCopy.height();
    for (int i = 1; i <= q; ++i)
        for (int j = 1; j <= q; ++j)
            if (ControlZoneTable[i - 1][j - 1] != 0) {
                const CellArea cell = DrawnCellArea(i, j, q, w, h);
                CopyCell(cell.left, cell.top, cell.width, cell.height, true);
            }
    // Lines two pixels wide centred on their positions, from 1 to the far edge - 1; no outer frame.
    for (const int x : GridLinePositions(q, w))
        FillSilver(x - 1, 1, 2, h - 2);
    for (const int y : GridLinePositions(q, h))
        FillSilver(1, y - 1, w - 2, 2);
    ShowPicture();
}

void TAlgOptionsForm::ControlZoneImageMouseDown(int X, int Y) {
    if (cbFullFrame->isChecked())
        return;
    const int q = CurrentZoneCount();
    if (q == 0 || ImageCopy.isNull())
        return;
    const std::optional<CellIndex> cell =
        ToggledCell(X, Y, q, ControlZoneImage->width(), ControlZoneImage->height());
    if (!cell)
        return;
    std::uint8_t& mark = ControlZoneTable[cell->column - 1][cell->row - 1];
    mark = static_cast<std::uint8_t>((mark + 1) % 2);
    if (FPicture.isNull())
        FPicture = ImageCopy.copy();
    const ToggledCellArea r =
        ToggledCellRect(cell->column, cell->row, q, ImageCopy.width(), ImageCopy.height(),
                        ControlZoneImage->width(), ControlZoneImage->height());
    CopyCell(r.left, r.top, r.width, r.height, mark != 0);
    // The cell's outline: 2-pixel edges centred on left, right, top and bottom.
    FillSilver(r.left - 1, r.top - 1, r.right - r.left + 2, 2);
    FillSilver(r.left - 1, r.bottom - 1, r.right - r.left + 2, 2);
    FillSilver(r.left - 1, r.top - 1, 2, r.bottom - r.top + 2);
    FillSilver(r.right - 1, r.top - 1, 2, r.bottom - r.top + 2);
    ShowPicture();
}

void TAlgOptionsForm::ClearCZBtnClick() {
    ControlZoneTable = ControlZoneMarks{};
    DrawPicture();
}

void TAlgOptionsForm::CopyCell(int left, int top, int width, int height, bool inverted) {
    const QRect area = QRect(left, top, width, height).intersected(FPicture.rect());
    if (area.isEmpty())
        return;
    const QRgb flip = inverted ? 0x00FFFFFF : 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(ImageCopy.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(FPicture.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            to[x] = from[x] ^ flip;
    }
}

void TAlgOptionsForm::FillSilver(int left, int top, int width, int height) {
    const QRect area = QRect(left, top, width, height).intersected(FPicture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FPicture.scanLine(y));
        std::fill(row + area.left(), row + area.right() + 1, kSilver);
    }
}

void TAlgOptionsForm::ShowPicture() {
    ControlZoneImage->SetPicture(FPicture);
}

bool TAlgOptionsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ControlZoneImage &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // Any button; a double click is a second press, as the second click of a pair toggles again.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        ControlZoneImageMouseDown(at.x(), at.y());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quelm
