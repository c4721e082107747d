/*
 * A window that lists recorded alert snapshots as thumbnails on the left and plays the clip
 * belonging to the selected snapshot on the right, with Play, Pause, Stop and Delete buttons and a
 * position slider underneath. TThumbView fills a list model from a record folder. It asks a
 * ThumbnailCache for the pictures of rows in and near the visible area and repaints when one
 * arrives, and its click and double-click callbacks drive the form. A click opens the clip and
 * shows its length; a double click or Play also starts playback and a 70 ms timer that moves the
 * slider and detects the end. FProgramMovesSlider separates the program's slider moves from the
 * user's seeks.
 */
#include "ui/warning_files_form.h"

#include "core/lang_strings.h"
#include "platform/media_player.h"
#include "records/record_list.h"
#include "records/thumbnails.h"

#include <QAbstractListModel>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quelm {

namespace {

// The fixed width of the thumbnail column at the left of the window.
constexpr int kThumbViewWidth = 185;
// The height of the button and slider strip under the video.
constexpr int kControlBarHeight = 65;
constexpr int kRowsAhead = 6;   // thumbnails loaded below the last row in sight
constexpr int kRowsBehind = 2;  // and above the first
constexpr int kCacheRows = 400; // thumbnails kept (about 30 MB at most)

} // namespace

// The file paths of the listed images; the pictures come from the cache when it has them.
class ThumbListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : FFiles.size();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= FFiles.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return QFileInfo(FFiles[index.row()]).fileName();
        if (role == Qt::UserRole)
            return FFiles[index.row()];
        return {};
    }
    void Reset(QStringList files) {
        // A full reset makes attached views drop their old indexes and selection before the new
        // list is shown.
        beginResetModel();
        FFiles = std::move(files);
        endResetModel();
    }
    void RemoveRow(int row) {
        // The begin and end calls around removeAt keep the view's rows and selection in step with
        // the list.
        beginRemoveRows({}, row, row);
        FFiles.removeAt(row);
        endRemoveRows();
    }
    const QStringList& Files() const { return FFiles; }

private:
    QStringList FFiles;
};

namespace {

// One thumbnail cell: the picture centred in a 160 x 120 box, the file name under it.
class ThumbDelegate : public QStyledItemDelegate {
public:
    ThumbDelegate(ThumbnailCache* cache, QObject* parent)
        : QStyledItemDelegate(parent)
        , FCache(cache) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Each cell is the thumbnail box plus 8 pixels each way, with one line of text added below
        // it.
        return {TThumbView::kThumbWidth + 8, TThumbView::kThumbHeight + 8 + option.fontMetrics.height()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(cell, selected ? option.palette.highlight() : option.palette.base());
        // The box is centred across the cell and sits 4 pixels below its top.
        const QRect box(cell.left() + (cell.width() - TThumbView::kThumbWidth) / 2, cell.top() + 4,
                        TThumbView::kThumbWidth, TThumbView::kThumbHeight);
        const QString file = index.data(Qt::UserRole).toString();
        // The cache answer gives three cases: a picture, which is centred in the box; none yet,
        // which gives an empty placeholder; or a null image, which gives the placeholder with a
        // question mark.
        const QImage* thumb = FCache->Find(file);
        if (thumb && !thumb->isNull()) {
            // The thumbnail is centred inside the box, so a 90-pixel-high picture in a 120-pixel
            // box starts 15 pixels down.
            const QRect at(box.left() + (box.width() - thumb->width()) / 2,
                           box.top() + (box.height() - thumb->height()) / 2, thumb->width(), thumb->height());
            p->drawImage(at, *thumb);
        } else {
            p->fillRect(box, option.palette.alternateBase());
            if (thumb) { // tried and not readable
                p->setPen(option.palette.color(QPalette::Text));
                p->drawText(box, Qt::AlignCenter, QStringLiteral("?"));
            }
        }
        // The name sits 3 pixels under the box and is elided in the middle, so both its start and
        // its extension stay readable.
        const QRect text(cell.left() + 2, box.bottom() + 3, cell.width() - 4, option.fontMetrics.height());
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(text, Qt::AlignCenter,
                    option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    }

private:
    ThumbnailCache* FCache;
};

} // namespace

TThumbView::TThumbView(QWidget* parent)
    : QListView(parent) {
    FModel = new ThumbListModel(this);
    FCache = new ThumbnailCache(QSize(kThumbWidth, kThumbHeight), kCacheRows, this);
    // Any arriving thumbnail repaints the whole visible area; the delegate then finds it in the
    // cache.
    FCache->OnLoaded = [this](const QString&) { viewport()->update(); };
    setModel(FModel);
    setItemDelegate(new ThumbDelegate(FCache, this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // One row height for all rows, which LoadVisible also relies on when it estimates rows from
    // sizeHintForRow(0).
    setUniformItemSizes(true);
    setSpacing(1); // 2 pixels between neighbouring cells
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With per-pixel scrolling, one arrow step moves 40 pixels.
    verticalScrollBar()->setSingleStep(40);
    connect(this, &QListView::clicked, this, [this] {
        if (OnClick)
            OnClick();
    });
    connect(this, &QListView::doubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick();
    });
}

TThumbView::~TThumbView() {
    // The cache is a child and is destroyed after this body runs; clearing the callback first
    // keeps it from reaching this view's viewport during the rest of destruction.
    FCache->OnLoaded = nullptr;
}

void TThumbView::SetDirectory(const QString& folder) {
    FDirectory = folder;
    FCache->Clear(); // a file of the same name may have changed
    // Records are written relative to the working folder when no records folder is set.
    FModel->Reset(ScanRecordFolder(folder.isEmpty() ? QStringLiteral(".") : folder));
    if (FModel->rowCount() > 0)
        SetSelected(0);
    scrollToTop();
    // Thumbnails are requested through the queue, so LoadVisible sees the view after it has laid
    // out the new rows.
    RequestVisible();
}

int TThumbView::Count() const {
    return FModel->rowCount();
}

QString TThumbView::FileAt(int index) const {
    // An index outside the list gives an empty string rather than failing.
    return index >= 0 && index < FModel->rowCount() ? FModel->Files()[index] : QString();
}

int TThumbView::Selected() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    // With single selection there is at most one row; -1 means none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TThumbView::SetSelected(int index) {
    if (index < 0 || index >= Count()) {
        clearSelection();
        return;
    }
    const QModelIndex at = FModel->index(index);
    // This moves the current index and selects it without emitting clicked, so OnClick does not
    // fire here.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
}

void TThumbView::RemoveAt(int index) {
    if (index < 0 || index >= Count())
        return;
    // The cache entry is removed while FileAt can still find the row's path.
    FCache->Remove(FileAt(index));
    FModel->RemoveRow(index);
    RequestVisible();
}

void TThumbView::keyPressEvent(QKeyEvent* event) {
    // Enter plays the selected record as a double click does and is not passed on to the list.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Selected() >= 0) {
        if (OnDblClick)
            OnDblClick();
        return;
    }
    const int before = Selected();
    QListView::keyPressEvent(event);
    // Moving through the list with the keys selects a record as a click does.
    if (Selected() != before && Selected() >= 0 && OnClick)
        OnClick();
}

void TThumbView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    RequestVisible();
}

void TThumbView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    RequestVisible();
}

void TThumbView::RequestVisible() {
    // Many scroll and resize events within one turn of the event loop lead to one LoadVisible
    // call. The flag is cleared before that call runs, so requests made afterwards queue again.
    if (FRequestQueued)
        return;
    FRequestQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRequestQueued = false;
            LoadVisible();
        },
        Qt::QueuedConnection);
}

void TThumbView::LoadVisible() {
    const int count = Count();
    if (count == 0)
        return;
    const QRect area = viewport()->rect();
    // Each probe point lies 4 pixels in and 1 pixel inside the top or bottom edge, so it lands in
    // the first or last row in sight.
    QModelIndex first = indexAt(area.topLeft() + QPoint(4, 1));
    QModelIndex last = indexAt(QPoint(area.left() + 4, area.bottom() - 1));
    const int top = first.isValid() ? first.row() : 0;
    // When no row lies at the bottom, for instance when the list is shorter than the view, the
    // bottom is estimated from the row height: a 600-pixel viewport with 150-pixel rows gives top
    // + 5, which is then clamped to the last row.
    int bottom = last.isValid() ? last.row() : top + area.height() / std::max(1, sizeHintForRow(0)) + 1;
    bottom = std::min(count - 1, bottom);
    QStringList wanted;
    // Rows in sight and kRowsAhead below are listed first, then up to kRowsBehind above, nearest
    // first: with top 10, bottom 14 and 100 rows, the order is 10 to 20, then 9 and 8.
    for (int row = top; row <= std::min(count - 1, bottom + kRowsAhead); ++row)
        wanted.push_back(FileAt(row));
    for (int row = top - 1; row >= std::max(0, top - kRowsBehind); --row)
        wanted.push_back(FileAt(row));
    FCache->Request(wanted);
}

TVideoPanel::TVideoPanel(QWidget* parent)
    : QWidget(parent) {
    // Each paint starts by filling the panel black, so no background needs to be drawn beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoPanel::SetCaption(const QString& caption) {
    FCaption = caption;
    update();
}

void TVideoPanel::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

void TVideoPanel::SetDisplayRect(const QRect& rect) {
    FDisplayRect = rect;
    update();
}

void TVideoPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!FPicture.isNull())
        p.drawImage(FDisplayRect.isValid() ? FDisplayRect : rect(), FPicture);
    if (!FCaption.isEmpty()) {
        p.setPen(Qt::white);
        // The caption is drawn over any picture, word-wrapped within an 8-pixel margin.
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, FCaption);
    }
}

namespace {

// Buttons are 73 x 25 and sit 8 pixels down; the x positions 8, 88, 168 and 248 leave 7 pixels
// between them.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 8, 73, 25);
    return b;
}

} // namespace

TWarningFilesForm::TWarningFilesForm(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("WarningFilesForm"));
    setWindowTitle(QStringLiteral("Alerts List"));
    resize(825, 597);
    setMinimumSize(640, 400);

    JvThumbView1 = new TThumbView(this);
    JvThumbView1->setObjectName(QStringLiteral("JvThumbView1"));
    JvThumbView1->OnClick = [this] { WarnFileClick(); };
    JvThumbView1->OnDblClick = [this] { WarnFileDblClick(); };

    VideoPanel = new TVideoPanel(this);
    VideoPanel->setObjectName(QStringLiteral("VideoPanel"));

    MediaPlayer1 = new MediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    // Each decoded frame replaces the panel's picture and schedules a repaint.
    MediaPlayer1->OnFrame = [this](const QImage& frame) { VideoPanel->SetPicture(frame); };
    MediaPlayer1->OnError = [this](const QString& message) { PlayerFailed(message); };

    ControlPanel = new QWidget(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    PlayBtn = Button(ControlPanel, "PlayBtn", "Play", 8);
    PauseBtn = Button(ControlPanel, "PauseBtn", "Pause", 88);
    StopBtn = Button(ControlPanel, "StopBtn", "Stop", 168);
    DeleteBtn = Button(ControlPanel, "DeleteBtn", "Delete", 248);
    connect(PlayBtn, &QPushButton::clicked, this, [this] { PlayBtnClick(); });
    connect(PauseBtn, &QPushButton::clicked, this, [this] { PauseBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });

    LengthLabel = new QLabel(QStringLiteral("Length: "), ControlPanel);
    LengthLabel->setObjectName(QStringLiteral("LengthLabel"));
    Label1 = new QLabel(ControlPanel);
    Label1->setObjectName(QStringLiteral("Label1"));

    ProgressTrackBar = new QSlider(Qt::Horizontal, ControlPanel);
    ProgressTrackBar->setObjectName(QStringLiteral("ProgressTrackBar"));
    ProgressTrackBar->setTickPosition(QSlider::NoTicks);
    // An empty range and a disabled slider until a double click sets the clip length as the
    // maximum.
    ProgressTrackBar->setRange(0, 0);
    ProgressTrackBar->setEnabled(false);
    // Values are in milliseconds, so an arrow key moves 1 second and a page step 5 seconds.
    ProgressTrackBar->setSingleStep(1000);
    ProgressTrackBar->setPageStep(5000);
    connect(ProgressTrackBar, &QSlider::valueChanged, this, [this] {
        // Only changes the user makes lead to a seek; the program's own moves are filtered out.
        if (!FProgramMovesSlider)
            ProgressJvxSliderChanged();
    });

    PlayTimer = new QTimer(this);
    PlayTimer->setObjectName(QStringLiteral("PlayTimer"));
    // Every 70 ms the slider follows the player, and the end of the clip is detected.
    PlayTimer->setInterval(70);
    connect(PlayTimer, &QTimer::timeout, this, [this] { PlayTimerTimer(); });

    LayOut();
}

TWarningFilesForm::~TWarningFilesForm() {
    MediaPlayer1->OnFrame = nullptr;
    // The player is a child destroyed after this body runs; its callbacks would otherwise reach
    // the panel and the form during destruction.
    MediaPlayer1->OnError = nullptr;
}

void TWarningFilesForm::LayOut() {
    const int w = width();
    const int h = height();
    JvThumbView1->setGeometry(0, 0, kThumbViewWidth, h);
    const int right = std::max(0, w - kThumbViewWidth);
    // The video fills everything right of the thumbnails above the control strip, and widths and
    // heights never go negative.
    VideoPanel->setGeometry(kThumbViewWidth, 0, right, std::max(0, h - kControlBarHeight));
    ControlPanel->setGeometry(kThumbViewWidth, std::max(0, h - kControlBarHeight), right, kControlBarHeight);
    // A translated caption longer than "Length: " moves the length to its right.
    const int lengthWidth = std::max(46, LengthLabel->sizeHint().width());
    LengthLabel->setGeometry(336, 12, lengthWidth, 17);
    // Label1 follows the caption with a 4-pixel gap: a 90-pixel caption puts it at x 430.
    const int labelX = std::max(384, 336 + lengthWidth + 4);
    Label1->setGeometry(labelX, 12, std::max(80, Label1->sizeHint().width()), 17);
    // A narrow window shortens the slider rather than cutting it off.
    ProgressTrackBar->setGeometry(8, 34, std::max(100, std::min(622, right - 16)), 31);
}

void TWarningFilesForm::SetSliderPosition(int ms) {
    // The flag is raised around setValue so the valueChanged handler does not treat this move as a
    // seek.
    FProgramMovesSlider = true;
    ProgressTrackBar->setValue(ms);
    FProgramMovesSlider = false;
}

void TWarningFilesForm::showEvent(QShowEvent* event) {
    // The window is centred on its screen only the first time it is shown; later shows keep
    // wherever it was moved.
    if (!FCentred) {
        FCentred = true;
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
    FormShow();
}

void TWarningFilesForm::hideEvent(QHideEvent* event) {
    // A clip playing in a hidden window is paused; Pause resumes it.
    if (MediaPlayer1->GetMode() == MediaPlayer::Mode::Playing)
        PauseBtnClick();
    QWidget::hideEvent(event);
}

void TWarningFilesForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
    FormResize();
}

void TWarningFilesForm::FormShow() {
    LayOut(); // the captions may have been translated since
    Label1->clear();
    SetSliderPosition(0);
    JvThumbView1->viewport()->update();
    // Thumbnails are requested again for whatever is now in sight.
    JvThumbView1->RequestVisible();
}

void TWarningFilesForm::FormResize() {
    // The frame stretches over the panel's whole new size.
    VideoPanel->SetDisplayRect(VideoPanel->rect());
}

void TWarningFilesForm::WarnFileClick() {
    // Closing stops the timer and player together and returns the slider to a disabled 0.
    const auto closeClip = [this] {
        PlayTimer->stop();
        MediaPlayer1->Close();
        ProgressTrackBar->setEnabled(false);
        SetSliderPosition(0);
    };
    // A playing clip is closed before the new selection is looked at; a paused one stays open
    // unless the new record has no clip.
    if (MediaPlayer1->GetMode() == MediaPlayer::Mode::Playing)
        closeClip();
    const QString snapshot = JvThumbView1->SelectedFile();
    if (snapshot.isEmpty())
        return;
    // The clip is found from the snapshot's path, and its absence is shown as a caption in the
    // video panel.
    const QString clip = RecordClipPath(snapshot);
    if (!QFileInfo(clip).isFile()) {
        // A paused clip of another record goes too: nothing can be played for this one.
        if (MediaPlayer1->GetMode() == MediaPlayer::Mode::Paused)
            closeClip();
        VideoPanel->SetCaption(Lang(LangKey::FileDoesNotExists));
        VideoPanel->SetPicture({});
        Label1->clear();
        return;
    }
    VideoPanel->SetCaption(QString());
    VideoPanel->SetPicture({});
    // Earlier captions and frames are cleared first, so an open failure shows only its own
    // message.
    if (!MediaPlayer1->Open(clip)) {
        // The reason is shown where the clip would be; nothing can be played.
        VideoPanel->SetCaption(MediaPlayer1->LastError());
        closeClip();
        Label1->clear();
        return;
    }
    // A non-empty Label1 marks an open clip; WarnFileDblClick relies on this.
    Label1->setText(FormatClipLength(MediaPlayer1->Length()));
    // Label1's width follows its text, so the layout is redone for the new length text.
    LayOut();
}

void TWarningFilesForm::WarnFileDblClick() {
    WarnFileClick();
    // The click opened no clip, so there is nothing to play.
    if (Label1->text().isEmpty())
        return;
    FormResize();
    // A shorter range pulls the position in; that is the program's move, not the user's.
    FProgramMovesSlider = true;
    // The length is capped at the largest int, since the slider holds an int.
    ProgressTrackBar->setMaximum(static_cast<int>(std::min<std::int64_t>(MediaPlayer1->Length(), INT32_MAX)));
    FProgramMovesSlider = false;
    ProgressTrackBar->setEnabled(true);
    MediaPlayer1->Play();
    // End detection starts counting afresh for the new playback.
    PlayTimerTag = 0;
    PlayTimer->start();
}

void TWarningFilesForm::PlayBtnClick() {
    // Play acts as a double click on the selected record.
    if (JvThumbView1->Selected() >= 0)
        WarnFileDblClick();
}

void TWarningFilesForm::PauseBtnClick() {
    const MediaPlayer::Mode mode = MediaPlayer1->GetMode();
    // Pause toggles between playing and paused, and the timer stops or starts alongside so the end
    // check never runs while paused.
    if (mode != MediaPlayer::Mode::Playing && mode != MediaPlayer::Mode::Paused)
        return;
    MediaPlayer1->Pause();
    if (PlayTimer->isActive())
        PlayTimer->stop();
    else
        PlayTimer->start();
}

void TWarningFilesForm::StopBtnClick() {
    const MediaPlayer::Mode mode = MediaPlayer1->GetMode();
    if (mode != MediaPlayer::Mode::Playing && mode != MediaPlayer::Mode::Paused)
        return;
    MediaPlayer1->Stop();
    PlayTimer->stop();
    ProgressTrackBar->setEnabled(false);
    SetSliderPosition(0);
}

void TWarningFilesForm::DeleteBtnClick() {
    const int index = JvThumbView1->Selected();
    if (index < 0)
        return;
    const QString snapshot = JvThumbView1->FileAt(index);
    QFile::remove(snapshot); // a file already gone or locked is no reason to keep the entry
    const QString clip = RecordClipPath(snapshot);
    // Playback stops before files are removed; a clip that is still open is also closed before its
    // file goes.
    StopBtnClick();
    if (MediaPlayer1->FileName() == clip) {
        MediaPlayer1->Close();
        PlayTimer->stop();
        SetSliderPosition(0);
        VideoPanel->SetPicture({});
    }
    QFile::remove(clip);
    // The row goes last, together with its cached thumbnail.
    JvThumbView1->RemoveAt(index);
    Label1->clear();
}

void TWarningFilesForm::PlayTimerTimer() {
    const std::int64_t p = MediaPlayer1->Position();
    // The end is a position unchanged over consecutive ticks. The counter runs 0 to 5, so the
    // sixth unchanged tick (about 420 ms) moves the slider to the end, disables it and stops the
    // timer. Any movement resets the count.
    if (p == ProgressTrackBar->value()) {
        if (PlayTimerTag == 5) {
            SetSliderPosition(ProgressTrackBar->maximum());
            ProgressTrackBar->setEnabled(false);
            PlayTimer->stop();
            return;
        }
        ++PlayTimerTag;
    } else {
        PlayTimerTag = 0;
    }
    // The user's drag wins over the playback position until the slider is let go.
    if (!ProgressTrackBar->isSliderDown())
        SetSliderPosition(static_cast<int>(std::min<std::int64_t>(p, INT32_MAX)));
    // Pending events need no extra turn here: the timer itself runs from the event loop.
}

void TWarningFilesForm::ProgressJvxSliderChanged() {
    // A move by the user seeks there and resumes playback, and end detection restarts.
    MediaPlayer1->Seek(ProgressTrackBar->value());
    PlayTimerTag = 0;
    PlayTimer->start();
    MediaPlayer1->Play();
}

void TWarningFilesForm::PlayerFailed(const QString& message) {
    // A player error resets the playback controls and shows the message where the picture was.
    PlayTimer->stop();
    ProgressTrackBar->setEnabled(false);
    SetSliderPosition(0);
    Label1->clear();
    VideoPanel->SetPicture({});
    VideoPanel->SetCaption(message);
}

} // namespace quelm
