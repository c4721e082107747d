#pragma once
// TWarningFilesForm: the alert records browser. A column of snapshot thumbnails on the left; the clip of
// the selected snapshot plays in the video panel; a control bar with Play, Pause, Stop, Delete, the
// clip length and the position slider. Created hidden; the main window's "Alerts List" shows and hides
// it after loading the records folder.
#include <QImage>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QSlider;

namespace quelm {

class MediaPlayer;
class ThumbnailCache;
class ThumbListModel;

// The thumbnail column: the records folder's images, one per row, loaded only for the rows in sight.
class TThumbView : public QListView {
    Q_OBJECT
public:
    explicit TThumbView(QWidget* parent = nullptr);
    ~TThumbView() override;

    // Full reload of folder: the list is rebuilt, the selection reset and the first entry selected.
    void SetDirectory(const QString& folder);
    const QString& Directory() const { return FDirectory; }
    int Count() const;
    QString FileAt(int index) const;
    // The selected entry's index, -1 when none.
    int Selected() const;
    QString SelectedFile() const { return FileAt(Selected()); }
    void SetSelected(int index);
    void RemoveAt(int index);
    ThumbnailCache* Cache() const { return FCache; }

    // The thumbnails in sight and a few ahead are asked for (coalesced, on the next event loop turn).
    void RequestVisible();

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 120;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void LoadVisible();

    ThumbListModel* FModel = nullptr;
    ThumbnailCache* FCache = nullptr;
    QString FDirectory;
    bool FRequestQueued = false;
};

// The black area the clip is drawn into; its caption tells about a missing or broken clip.
class TVideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget* parent = nullptr);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& picture);
    // Where the picture is drawn, in the panel's coordinates.
    void SetDisplayRect(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    QImage FPicture;
    QRect FDisplayRect;
};

class TWarningFilesForm : public QWidget {
    Q_OBJECT
public:
    explicit TWarningFilesForm(QWidget* parent = nullptr);
    ~TWarningFilesForm() override;

    TThumbView* JvThumbView1 = nullptr;
    TVideoPanel* VideoPanel = nullptr;
    MediaPlayer* MediaPlayer1 = nullptr;
    QWidget* ControlPanel = nullptr;
    QPushButton* PlayBtn = nullptr;
    QPushButton* PauseBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QLabel* LengthLabel = nullptr;
    QLabel* Label1 = nullptr;
    QSlider* ProgressTrackBar = nullptr;
    QTimer* PlayTimer = nullptr;
    int PlayTimerTag = 0; // ticks in a row without progress

    // The event handlers.
    void FormShow();
    void FormResize();
    void WarnFileClick();
    void WarnFileDblClick();
    void PlayBtnClick();
    void PauseBtnClick();
    void StopBtnClick();
    void DeleteBtnClick();
    void PlayTimerTimer();
    void ProgressJvxSliderChanged();

    // Moves the slider as the program does (no seek follows).
    void SetSliderPosition(int ms);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    void PlayerFailed(const QString& message);

    bool FProgramMovesSlider = false;
    bool FCentred = false;
};

} // namespace quelm
