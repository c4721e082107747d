// Pictures of the main window and the log window in Russian for the documentation (docs/, through
// QUELM_TEST_SCREENSHOT_DIR), taken on the offscreen platform. The offscreen platform draws no window frame,
// so the title bar is drawn here from the window's title; the main window is shown with a button's hint up.
#include "core/lang_strings.h"
#include "mainwin_station.h"
#include "support/file_bytes.h"
#include "support/framed_picture.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using test::Framed;
using test::RunTimersDueWithin;
using test::Station;
using test::WaitFor;

QWidget* ShownToolTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

void Save(const QImage& image, const char* name) {
    const QString path = test::ScreenshotPath(QLatin1String(name));
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

void ShipRussian(Station& st) {
    ASSERT_TRUE(QDir(st.dir.path()).mkpath("Lang"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUELM_SOURCE_DIR "/Lang/Russian.lng"), st.File("Lang/Russian.lng")));
    st.Set("quelm", "LangFile", "Russian");
}

// A log file of one evening in the current language, in the log's own format: the column count, the row
// count, then the cells column by column. Fixed times keep the picture the same from run to run.
QByteArray EveningLog() {
    struct Row {
        int kind;
        const char* time;
        LangKey key;
    };
    const Row rows[] = {
        {0, "19:58:02", LangKey::LogOn},      {1, "20:01:15", LangKey::WatchOn},
        {1, "20:14:40", LangKey::StartRec},   {1, "20:14:58", LangKey::StopRec},
        {2, "20:31:07", LangKey::DeviceLost}, {1, "20:40:22", LangKey::WatchOff},
        {0, "20:40:31", LangKey::LogOff},
    };
    QStringList lines{"5", QString::number(std::size(rows))};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        lines << QString();
    for (const Row& r : rows)
        lines << QString::number(r.kind);
    for (std::size_t i = 0; i < std::size(rows); ++i)
        lines << "12.12.2026";
    for (const Row& r : rows)
        lines << QLatin1String(r.time);
    for (const Row& r : rows)
        lines << Lang(r.key);
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

TEST(LanguageScreenshots, MainWindowAndLogWindowInRussian) {
    Station st(
        "cam1=videotestsrc is-live=true pattern=smpte75;cam2=videotestsrc is-live=true pattern=pinwheel");
    ShipRussian(st);
    st.SetCameraConfig(1, "cam1");
    st.SetCameraConfig(2, "cam2");
    st.Create();
    TQuelmForm& f = *st.form;
    ASSERT_EQ(Lang(LangKey::LogOn), "Quelm запущен."); // the start-up loaded the language strings
    test::WriteAll(st.File("evening.log"), EveningLog());

    st.Show();
    const bool cameras = Station::CamerasAvailable();
    ASSERT_TRUE(WaitFor([&] { return f.ShowDone(); }));
    if (cameras) {
        ASSERT_TRUE(WaitFor([&] {
            return f.RestoreTimer1->Tag > 0 && f.RestoreTimer2->Tag > 0 && f.VideoCapture1->FramesFlowing() &&
                   f.VideoCapture2->FramesFlowing();
        }));
    }
    RunTimersDueWithin(0); // the frames' hand-overs have painted

    QToolTip::showText(f.AlgButton1->mapToGlobal(QPoint(8, f.AlgButton1->height() + 4)),
                       f.AlgButton1->toolTip(), f.AlgButton1);
    QWidget* tip = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tip = ShownToolTip()) != nullptr; }));
    QImage main = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&main);
        p.drawImage(f.mapFromGlobal(tip->pos()), tip->grab().toImage());
    }
    EXPECT_EQ(tip->property("text").toString(), "Наблюдение камеры №1: пуск/стоп");
    QToolTip::hideText();
    Save(Framed(&f, main), "main-window-russian.png");

    st.logForm->LoadGrid(st.File("evening.log"));
    f.LOButtonClick();
    ASSERT_TRUE(st.logForm->isVisible());
    EXPECT_EQ(st.logForm->SaveBtn->text(), "Сохранить");
    RunTimersDueWithin(0); // the loaded grid's layout has run
    Save(Framed(st.logForm.get(), st.logForm->grab().toImage()), "log-window-russian.png");
    ResetLangStrings();
}

} // namespace
