// The "Algorithm Options" dialog on the offscreen platform: its controls, the drawn picture checked pixel
// by pixel, cell toggling by mouse presses on the picture, and the bounded wait for the editor's frame.
#include "detector/alg_thread.h"
#include "support/framed_picture.h"
#include "support/temp_dir.h"
#include "ui/alg_options_form.h"
#include "ui/spin_edit.h"
#include "ui/stretched_image.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace quelm;

constexpr QRgb kSilver = qRgb(192, 192, 192);

// A snapshot whose every pixel has its own colour, so a wrong copy or shift shows.
QImage KnownSnapshot(int w, int h) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x + y) % 64 + 100));
    return image;
}

QRgb Inverted(QRgb c) {
    return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

AlgOptions Options(int threshold, int q, bool fullFrame = false) {
    AlgOptions o;
    o.threshold1 = static_cast<std::uint8_t>(threshold);
    o.qzones = static_cast<std::uint8_t>(q);
    o.FullFrame = fullFrame;
    return o;
}

// An open dialog over a snapshot.
struct Editor {
    explicit Editor(const AlgOptions& options, const QImage& snapshot = KnownSnapshot(320, 240)) {
        form.SetOptions(options);
        form.SetSnapshot(snapshot);
        form.show();
    }
    void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(form.ControlZoneImage, button, Qt::NoModifier, QPoint(x, y));
    }
    void TypeQ(const QString& text) {
        QLineEdit* edit = form.spedQZones->findChild<QLineEdit*>();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    int Marked() const {
        int n = 0;
        for (const auto& column : form.ControlZoneTable)
            for (const std::uint8_t v : column)
                n += v != 0;
        return n;
    }
    bool Mark(int column, int row) const { return form.ControlZoneTable[column - 1][row - 1] != 0; }

    TAlgOptionsForm form;
};

TEST(AlgOptionsForm, ControlsHaveTheirNamesPlacesAndTexts) {
    TAlgOptionsForm form;
    EXPECT_EQ(form.objectName(), "AlgOptionsForm");
    EXPECT_EQ(form.windowTitle(), "Algorithm Options");
    EXPECT_EQ(form.size(), QSize(385, 375));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // a fixed border

    const struct {
        const char* name;
        QWidget* parent;
        QRect geometry;
        const char* text;
    } controls[] = {
        {"qZonesLabel", &form, {8, 16, 87, 16}, "qZones (1..20):"},
        {"spedQZones", &form, {104, 8, 57, 24}, nullptr},
        {"AlertThLabel", &form, {176, 16, 136, 16}, "Alert Threshold (1:100):"},
        {"spedTH", &form, {320, 12, 57, 24}, nullptr},
        {"ControlZoneGroupBox", &form, {8, 40, 369, 297}, "Control zone"},
        {"cbFullFrame", form.ControlZoneGroupBox, {16, 24, 126, 22}, "Full frame control"},
        {"ClearCZBtn", form.ControlZoneGroupBox, {208, 24, 145, 17}, "Clear Control Zone"},
        {"ControlZoneImage", form.ControlZoneGroupBox, {26, 48, 320, 240}, nullptr},
        {"ApplyBtn", &form, {112, 344, 83, 25}, "Apply"},
        {"CancelBtn", &form, {200, 344, 83, 25}, "Cancel"},
    };
    for (const auto& c : controls) {
        auto* w = form.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->parentWidget(), c.parent) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        if (!c.text)
            continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        EXPECT_EQ(text, QLatin1String(c.text)) << c.name;
    }
    EXPECT_EQ(form.spedQZones->minimum(), 1);
    EXPECT_EQ(form.spedQZones->maximum(), 20);
    EXPECT_EQ(form.spedTH->minimum(), 1);
    EXPECT_EQ(form.spedTH->maximum(), 100);
}

TEST(AlgOptionsForm, EveryCaptionFitsItsBoxAfterShowingEvenALongTranslation) {
    Editor e(Options(32, 15));
    // A translation set before showing would be fitted the same way.
    e.form.AlertThLabel->setText(QStringLiteral("Seuil d'alerte très long (1:100):"));
    e.form.hide();
    e.form.show();
    const std::pair<QWidget*, int> boxes[] = {
        {e.form.qZonesLabel, 0},         {e.form.AlertThLabel, 0}, {e.form.cbFullFrame, 20},
        {e.form.ClearCZBtn, 4},          {e.form.ApplyBtn, 4},     {e.form.CancelBtn, 4},
        {e.form.ControlZoneGroupBox, 8},
    };
    for (const auto& [w, padding] : boxes) {
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else
            text = static_cast<QGroupBox*>(w)->title();
        const QFontMetrics m(w->font());
        EXPECT_LE(m.horizontalAdvance(text) + padding, w->width()) << w->objectName().toStdString();
        EXPECT_GE(QFontInfo(w->font()).pixelSize(), 7) << w->objectName().toStdString();
    }
}

TEST(AlgOptionsForm, OpeningFillsTheFieldsAndOnlyTheBlockOfTheGrid) {
    AlgOptions o = Options(45, 3, true);
    o.ControlZone[0][0] = 1;
    o.ControlZone[2][2] = 1;
    o.ControlZone[3][3] = 1; // outside q = 3: not taken
    TAlgOptionsForm form;
    form.ControlZoneTable[20][20] = 1; // a new form's table starts cleared
    form.SetOptions(o);
    EXPECT_EQ(form.spedTH->value(), 45);
    EXPECT_EQ(form.spedQZones->value(), 3);
    EXPECT_TRUE(form.cbFullFrame->isChecked());
    EXPECT_EQ(form.ControlZoneTable[0][0], 1);
    EXPECT_EQ(form.ControlZoneTable[2][2], 1);
    EXPECT_EQ(form.ControlZoneTable[3][3], 0);
    EXPECT_EQ(form.ControlZoneTable[20][20], 0);
}

TEST(AlgOptionsForm, TheDrawnPictureInvertsMarkedCellsAndLaysASilverGridWithoutAFrame) {
    // 40 x 30 in 4 x 4: cells 10 x 7.5 pixels; lines at x 10, 20, 30 and y Round(7.5) = 8, 15,
    // Round(22.5) = 22, each covering the pixel before its position and the position itself.
    const QImage snapshot = KnownSnapshot(40, 30);
    AlgOptions o = Options(32, 4);
    o.ControlZone[1][1] = 1; // [2, 2]: x 11..20, y Round(7.5) + 1 = 9 .. 16
    o.ControlZone[3][0] = 1; // [4, 1]: x 31..40 (the last column is 39), y 1..8
    Editor e(o, snapshot);
    const QImage picture = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(40, 30));
    auto inCell = [](int x, int y) {
        return (x >= 11 && x <= 20 && y >= 9 && y <= 16) || (x >= 31 && x <= 40 && y >= 1 && y <= 8);
    };
    auto onLine = [](int x, int y) {
        const bool vertical =
            (x == 9 || x == 10 || x == 19 || x == 20 || x == 29 || x == 30) && y >= 1 && y <= 28;
        const bool horizontal =
            (y == 7 || y == 8 || y == 14 || y == 15 || y == 21 || y == 22) && x >= 1 && x <= 38;
        return vertical || horizontal;
    };
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb was = snapshot.pixel(x, y);
            const QRgb expect = onLine(x, y) ? kSilver : inCell(x, y) ? Inverted(was) : was;
            if (picture.pixel(x, y) != expect && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    // The picture is shown stretched over the 320 x 240 control.
    EXPECT_EQ(e.form.ControlZoneImage->Picture().size(), QSize(40, 30));
    EXPECT_EQ(e.form.ControlZoneImage->size(), QSize(320, 240));
}

TEST(AlgOptionsForm, APressTogglesTheCellUnderItAndRedrawsItOnTheSnapshot) {
    // q = 15 over 320 x 240: a press at (100, 50) is cell [5, 4], on the snapshot x 86..106, y 49..64.
    Editor e(Options(32, 15));
    const QImage before = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    e.Press(100, 50);
    EXPECT_TRUE(e.Mark(5, 4));
    EXPECT_EQ(e.Marked(), 1);
    const QImage marked = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    for (const QPoint p : {QPoint(88, 51), QPoint(104, 62), QPoint(96, 56)})
        EXPECT_EQ(marked.pixel(p), Inverted(before.pixel(p))) << p.x() << "," << p.y();
    EXPECT_EQ(marked.pixel(80, 56), before.pixel(80, 56)); // the cell to the left
    EXPECT_EQ(marked.pixel(96, 40), before.pixel(96, 40)); // the cell above
    EXPECT_EQ(marked.pixel(86, 56), kSilver);              // the outline's left edge
    EXPECT_EQ(marked.pixel(96, 64), kSilver);              // its bottom edge
    EXPECT_EQ(e.form.Options().ControlZone[4][3], 1);

    e.Press(100, 50, Qt::RightButton); // any button
    EXPECT_FALSE(e.Mark(5, 4));
    const QImage restored = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(restored.pixel(96, 56), before.pixel(96, 56));
    EXPECT_EQ(e.form.Options().ControlZone, ControlZoneGrid{});
}

TEST(AlgOptionsForm, PressesAreScaledToASnapshotOfAnotherSize) {
    // 640 x 480 at q = 15: cell [5, 4] is x 172..214, y 97..128 on the snapshot.
    const QImage snapshot = KnownSnapshot(640, 480);
    Editor e(Options(32, 15), snapshot);
    e.Press(100, 50);
    ASSERT_TRUE(e.Mark(5, 4));
    const QImage p = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    for (const QPoint at : {QPoint(175, 100), QPoint(211, 125)})
        EXPECT_EQ(p.pixel(at), Inverted(snapshot.pixel(at))) << at.x() << "," << at.y();
    EXPECT_EQ(p.pixel(168, 110), snapshot.pixel(168, 110));
    EXPECT_EQ(p.pixel(218, 110), snapshot.pixel(218, 110));
}

TEST(AlgOptionsForm, APressInTheStripBeyondTheGridMarksACellThatIsNotApplied) {
    // q = 6: cells 53 pixels wide, so x = 319 lies beyond 6 * 53 = 318 and gives column 7.
    Editor e(Options(32, 6));
    const QImage before = e.form.Picture();
    e.Press(319, 10);
    EXPECT_TRUE(e.Mark(7, 1));
    EXPECT_EQ(e.Marked(), 1);
    EXPECT_EQ(e.form.Options().ControlZone, ControlZoneGrid{});
    // Raising q to 7 before Apply brings the cell into the grid.
    e.form.spedQZones->setValue(7);
    EXPECT_EQ(e.form.Options().ControlZone[6][0], 1);
    EXPECT_NE(e.form.Picture(), before);
}

TEST(AlgOptionsForm, FullFrameOnlyStopsTheToggling) {
    AlgOptions o = Options(32, 15);
    o.ControlZone[0][0] = 1;
    Editor e(o);
    QTest::mouseClick(e.form.cbFullFrame, Qt::LeftButton);
    ASSERT_TRUE(e.form.cbFullFrame->isChecked());
    const QImage before = e.form.Picture();
    e.Press(100, 50);
    e.Press(5, 5);
    EXPECT_EQ(e.Marked(), 1);
    EXPECT_TRUE(e.Mark(1, 1));
    EXPECT_EQ(e.form.Picture(), before);
    // The marks are still applied with full-frame mode on.
    AlgOptions applied = e.form.Options();
    EXPECT_TRUE(applied.FullFrame);
    EXPECT_EQ(applied.ControlZone[0][0], 1);
    // Unchecked again, presses work without reopening.
    QTest::mouseClick(e.form.cbFullFrame, Qt::LeftButton);
    ASSERT_FALSE(e.form.cbFullFrame->isChecked());
    e.Press(100, 50);
    EXPECT_TRUE(e.Mark(5, 4));
    EXPECT_FALSE(e.form.Options().FullFrame);
}

TEST(AlgOptionsForm, LoweringAndRaisingQZonesBringsTheOldMarksBack) {
    Editor e(Options(32, 15));
    e.Press(12 * 21 + 5, 12 * 16 + 5); // cell [13, 13]
    ASSERT_TRUE(e.Mark(13, 13));
    const QImage at15 = e.form.Picture();
    e.form.spedQZones->setValue(10);
    EXPECT_TRUE(e.Mark(13, 13)); // kept in the table, neither drawn nor applied
    EXPECT_EQ(e.form.Options().ControlZone, ControlZoneGrid{});
    const QImage at10 = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    const QImage snapshot = e.form.ImageCopy;
    EXPECT_EQ(at10.pixel(266, 200), snapshot.pixel(266, 200));
    e.form.spedQZones->setValue(15);
    const QImage again = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(again.pixel(266, 200), Inverted(snapshot.pixel(266, 200)));
    EXPECT_EQ(e.form.Options().ControlZone[12][12], 1);
    EXPECT_NE(at15, at10);
}

TEST(AlgOptionsForm, ClearRemovesEveryMarkIncludingThoseBeyondQ) {
    Editor e(Options(32, 15));
    e.Press(12 * 21 + 5, 12 * 16 + 5); // [13, 13]
    e.Press(5, 5);                     // [1, 1]
    e.form.spedQZones->setValue(6);
    e.Press(319, 239); // [7, 6]: beyond the grid
    ASSERT_EQ(e.Marked(), 3);
    QTest::mouseClick(e.form.ClearCZBtn, Qt::LeftButton);
    EXPECT_EQ(e.Marked(), 0);
    e.form.spedQZones->setValue(15);
    const QImage p = e.form.Picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(p.pixel(266, 200), e.form.ImageCopy.pixel(266, 200));
    EXPECT_EQ(p.pixel(5, 5), e.form.ImageCopy.pixel(5, 5));
}

TEST(AlgOptionsForm, WhileQZonesHoldsNoValueInRangeNothingIsRedrawnOrToggled) {
    Editor e(Options(32, 15));
    e.form.spedQZones->setFocus();
    for (const QString& text : {QString(), QStringLiteral("0"), QStringLiteral("25")}) {
        e.TypeQ(text);
        ASSERT_EQ(e.form.spedQZones->findChild<QLineEdit*>()->text(), text);
        EXPECT_EQ(e.form.CurrentZoneCount(), 0);
        const QImage before = e.form.Picture();
        e.Press(100, 50);
        EXPECT_EQ(e.Marked(), 0) << text.toStdString();
        EXPECT_EQ(e.form.Picture(), before);
    }
    // What Apply hands over is the value brought into the range: 25 gives 20, nothing gives 1.
    EXPECT_EQ(e.form.Options().qzones, 20);
    e.TypeQ(QString());
    EXPECT_EQ(e.form.Options().qzones, 1);
    // Typing a valid value redraws with it: 4 lines at q = 5 cross the middle row.
    e.TypeQ(QStringLiteral("5"));
    EXPECT_EQ(e.form.CurrentZoneCount(), 5);
    EXPECT_EQ(e.form.Picture().pixel(64, 120), kSilver);
    e.TypeQ(QStringLiteral("30"));
    e.form.spedQZones->clearFocus(); // leaving the field brings the value into the range
    e.form.spedQZones->interpretText();
    EXPECT_EQ(e.form.spedQZones->findChild<QLineEdit*>()->text(), "20");
    EXPECT_EQ(e.form.spedQZones->value(), 20);
}

TEST(AlgOptionsForm, ApplyHandsOverTheFieldsCancelAndTheCloseBoxNothing) {
    AlgThread alg;
    alg.threshold1 = 32;
    alg.qzones = 15;
    alg.ControlZone[0][0] = 1;
    alg.Image[0] = KnownSnapshot(320, 240);
    const AlgThread& view = alg;
    // Nothing fresh was asked for here: the editor shows a dark picture at once.
    EditorFrameRequest request = EditorFrameRequest::Before(view);

    for (const char* how : {"Cancel", "close box", "Apply"}) {
        QTimer::singleShot(0, [how] {
            auto* f = qobject_cast<TAlgOptionsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            QTest::mouseClick(f->ControlZoneImage, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
            f->spedTH->setValue(40);
            if (QLatin1String(how) == QLatin1String("Cancel"))
                QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
            else if (QLatin1String(how) == QLatin1String("Apply"))
                QTest::mouseClick(f->ApplyBtn, Qt::LeftButton);
            else
                f->close();
        });
        const bool applied =
            alg.OptionsDialog([&](AlgOptions& o) { return TAlgOptionsForm::Edit(nullptr, alg, o, request); });
        EXPECT_EQ(applied, QLatin1String(how) == QLatin1String("Apply")) << how;
        if (!applied) {
            EXPECT_EQ(alg.threshold1, 32) << how;
            ControlZoneGrid old{};
            old[0][0] = 1;
            EXPECT_EQ(alg.ControlZone, old) << how;
        }
    }
    EXPECT_EQ(alg.threshold1, 40);
    EXPECT_EQ(alg.ControlZone[4][3], 1);
    EXPECT_EQ(alg.ControlZone[0][0], 1);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
        return qobject_cast<TAlgOptionsForm*>(w) != nullptr;
    })); // each form is destroyed when it closes
}

TEST(AlgOptionsFrameWait, TakesOnlyAFrameDeliveredAfterTheRequestAndWaitsBounded) {
    AlgThread alg;
    const QImage old = KnownSnapshot(64, 48);
    alg.SetFrame(old); // an earlier delivery is not the fresh frame
    EditorFrameRequest request = EditorFrameRequest::Before(alg);
    request.requested = true;
    request.timeoutMs = 400;

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(WaitForEditorFrame(alg, request).isNull());
    EXPECT_GE(t.elapsed(), 390);

    // A delivery during the wait ends it with that frame, while the event loop keeps running.
    request.timeoutMs = 20000;
    const QImage fresh = KnownSnapshot(32, 24);
    QTimer::singleShot(50, [&] {
        alg.GetFrame();
        alg.SetFrame(fresh);
    });
    t.restart();
    const QImage got = WaitForEditorFrame(alg, request);
    EXPECT_LT(t.elapsed(), request.timeoutMs) << "the delivery, not the bound, ended the wait";
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), fresh.convertToFormat(QImage::Format_RGB32));

    // A frame written into a slot in place counts as delivered as well.
    EditorFrameRequest inPlace = EditorFrameRequest::Before(alg);
    inPlace.requested = true;
    inPlace.timeoutMs = 20000;
    QTimer::singleShot(50, [&] { alg.Image[alg.tempNo].bits()[0] ^= 0xFF; });
    t.restart();
    EXPECT_FALSE(WaitForEditorFrame(alg, inPlace).isNull());
    EXPECT_LT(t.elapsed(), inPlace.timeoutMs);

    // When the camera said no frame would come, nothing is awaited.
    EditorFrameRequest none = EditorFrameRequest::Before(alg);
    none.requested = false;
    none.timeoutMs = 20000;
    t.restart();
    EXPECT_TRUE(WaitForEditorFrame(alg, none).isNull());
    EXPECT_LT(t.elapsed(), none.timeoutMs) << "the bound was waited out";
}

TEST(AlgOptionsFrameWait, WithoutAFrameTheEditorOpensOnADarkPictureWithANote) {
    AlgThread alg;
    for (const QSize mode : {QSize(352, 288), QSize()}) {
        EditorFrameRequest request = EditorFrameRequest::Before(alg);
        request.requested = true;
        request.timeoutMs = 300;
        request.modeSize = mode;
        QImage seen;
        bool noteShown = false;
        QTimer::singleShot(0, [&] {
            // Runs inside the wait; the check below looks once the dialog is up.
            QTimer* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                auto* f = qobject_cast<TAlgOptionsForm*>(QApplication::activeModalWidget());
                if (!f)
                    return;
                poll->stop();
                poll->deleteLater();
                seen = f->Picture();
                noteShown = f->NoPictureLabel->isVisible();
                f->reject();
            });
            poll->start(10);
        });
        QElapsedTimer t;
        t.start();
        AlgOptions o = Options(32, 15);
        EXPECT_FALSE(TAlgOptionsForm::Edit(nullptr, alg, o, request));
        EXPECT_GE(t.elapsed(), 290);
        EXPECT_LT(t.elapsed(), 15000);
        EXPECT_EQ(seen.size(), mode.isEmpty() ? QSize(320, 240) : mode);
        EXPECT_TRUE(noteShown);
        EXPECT_EQ(QColor(seen.pixel(5, 5)), QColor(Qt::black));
        EXPECT_EQ(QColor(seen.pixel(seen.width() / 15, 50)), QColor(kSilver)); // the grid is drawn on it
    }
}

TEST(AlgOptionsForm, Screenshot) {
    // A room-like picture with a drawn zone round the door, kept as the dialog's documentation picture.
    QImage room(320, 240, QImage::Format_RGB32);
    {
        QPainter p(&room);
        QLinearGradient wall(0, 0, 0, 240);
        wall.setColorAt(0, QColor(200, 190, 170));
        wall.setColorAt(1, QColor(150, 140, 120));
        p.fillRect(room.rect(), wall);
        p.fillRect(0, 180, 320, 60, QColor(110, 80, 50));  // floor
        p.fillRect(190, 60, 70, 125, QColor(90, 60, 40));  // door
        p.fillRect(30, 50, 90, 70, QColor(120, 170, 220)); // window
        p.fillRect(72, 50, 6, 70, QColor(235, 235, 235));  // window bar
        p.setBrush(QColor(200, 170, 40));
        p.drawEllipse(QPoint(248, 125), 4, 4); // door handle
    }
    AlgOptions o = Options(32, 12);
    for (int i = 7; i <= 10; ++i)
        for (int j = 3; j <= 9; ++j)
            o.ControlZone[i - 1][j - 1] = 1;
    Editor e(o, room);
    const QImage shot = e.form.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(385, 375));
    EXPECT_TRUE(shot.save(test::ScreenshotPath("alg-options.png"), "PNG"));

    // Without a picture from the camera: the dark picture of the camera's size and the note.
    Editor dark(Options(32, 12));
    dark.form.SetNoPicture(QSize());
    const QImage noPicture = dark.form.grab().toImage();
    EXPECT_TRUE(noPicture.save(test::ScreenshotPath("alg-options-no-picture.png"), "PNG"));
}

} // namespace
