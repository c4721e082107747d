// The menu's items and commands, minimising into the notification area and the way back through the
// password prompt, driven through the handlers the menu button and the tray icon call.
#include "mainwin_station.h"
#include "support/framed_picture.h"

#include "core/password_hash.h"
#include "detector/alg_thread.h"
#include "quelm_version.h"
#include "support/file_bytes.h"
#include "ui/alg_options_form.h"
#include "ui/password_form.h"
#include "ui/rled.h"
#include "ui/spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using quelm::test::RunTimersDueWithin;
using quelm::test::Station;
using quelm::test::WaitFor;

struct Item {
    QString name;
    QString caption;
    int tag;
    bool enabled;
    bool startsColumn;
};

// Collects the menu's entries in order, skipping separators. A separator whose "Break" property is
// true marks only the next real entry as starting a column, because breakBefore is cleared after
// every entry and set again by each separator. An entry that opens a submenu is named after the
// submenu's objectName, not its action's. For example, [POMenu, Camera1, Camera2, separator with
// Break, ALMenu] gives ALMenu startsColumn = true and the three before it false.
std::vector<Item> Items(QMenu* menu) {
    std::vector<Item> items;
    bool breakBefore = false;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            breakBefore = a->property("Break").toBool();
            continue;
        }
        const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
        items.push_back({name, a->text(), a->data().toInt(), a->isEnabled(), breakBefore});
        breakBefore = false;
    }
    return items;
}

TEST(MenuCommands, MenuHoldsEveryItemInOrderWithItsTagAndPopsUpAtTheButton) {
    Station st(nullptr);
    st.Create();
    TQuelmForm& f = *st.form;
    // Only name, caption, enabled and the column break are compared for the top level. The tag
    // column of expectedTop is not checked in the loop below; tags are checked on the camera
    // submenus.
    const std::vector<Item> top = Items(f.InfoPopupMenu);
    const std::vector<Item> expectedTop = {
        {"POMenu", "Program Options", 0, true, false}, {"Camera1", "Camera #1", 0, true, false},
        {"Camera2", "Camera #2", 0, true, false},      {"ALMenu", "Alerts List", 0, true, true},
        {"LLMenu", "Log List", 0, true, false},        {"MenuHelp", "Help", 0, true, true},
        {"MenuAbout", "About", 0, true, false},
    };
    ASSERT_EQ(top.size(), expectedTop.size());
    for (size_t i = 0; i < top.size(); ++i) {
        SCOPED_TRACE(expectedTop[i].name.toStdString());
        EXPECT_EQ(top[i].name, expectedTop[i].name);
        EXPECT_EQ(top[i].caption, expectedTop[i].caption);
        EXPECT_EQ(top[i].enabled, expectedTop[i].enabled);
        EXPECT_EQ(top[i].startsColumn, expectedTop[i].startsColumn);
    }
    // Each camera submenu holds the same three commands, each tagged with its camera's number (1
    // or 2). The captions are compared exactly, so the differing capitalisation of "Camera
    // settings" between the two cameras is part of what is expected.
    for (int n = 1; n <= 2; ++n) {
        const std::vector<Item> sub = Items(n == 1 ? f.Camera1 : f.Camera2);
        ASSERT_EQ(sub.size(), 3u);
        EXPECT_EQ(sub[0].name, QStringLiteral("CSCamera%1").arg(n));
        EXPECT_EQ(sub[0].caption, n == 1 ? "Camera settings" : "Camera Settings");
        EXPECT_EQ(sub[1].name, QStringLiteral("COCamera%1").arg(n));
        EXPECT_EQ(sub[1].caption, "Camera Options");
        EXPECT_EQ(sub[2].name, QStringLiteral("AOCamera%1").arg(n));
        EXPECT_EQ(sub[2].caption, "Algorithm Options");
        for (const Item& i : sub)
            EXPECT_EQ(i.tag, n) << i.name.toStdString();
        for (const Item& i : sub)
            EXPECT_TRUE(i.enabled) << i.name.toStdString();
    }

    // The pop-up point: window left + WarningPanel left + X - 160, window top + MenuButton top + Y + 32.
    st.Show();
    // With the frame at (300, 200), a WarningPanel at x = 10 and a MenuButton at y = 4,
    // InfMenuPoint(7, 9) would be (300 + 10 + 7 - 160, 200 + 4 + 9 + 32) = (157, 245).
    f.move(300, 200);
    RunTimersDueWithin(0); // the move's events have run
    const QRect frame = f.frameGeometry();
    EXPECT_EQ(f.InfMenuPoint(7, 9),
              QPoint(frame.left() + f.WarningPanel->x() + 7 - 160, frame.top() + f.MenuButton->y() + 9 + 32));
    // The click must pop the menu up. It is hidden again so that the second wait can only succeed
    // through InfMenuShow. The position check then compares against the same computed point.
    test::Click(f.MenuButton);
    ASSERT_TRUE(WaitFor([&] { return f.InfoPopupMenu->isVisible(); }));
    f.InfoPopupMenu->hide();
    f.InfMenuShow(7, 9);
    ASSERT_TRUE(WaitFor([&] { return f.InfoPopupMenu->isVisible(); }));
    EXPECT_EQ(f.InfoPopupMenu->pos(), f.InfMenuPoint(7, 9));

    // The picture: the menu with camera 1's submenu open beside it.
    const QRect item = f.InfoPopupMenu->actionGeometry(f.Camera1->menuAction());
    f.Camera1->popup(f.InfoPopupMenu->mapToGlobal(item.topRight()));
    ASSERT_TRUE(WaitFor([&] { return f.Camera1->isVisible(); }));
    const QImage menu = f.InfoPopupMenu->grab().toImage();
    const QImage sub = f.Camera1->grab().toImage();
    // The canvas is large enough to hold the menu at the origin and the submenu at its offset,
    // with grey wherever neither covers. For example, a 180 x 200 menu and a 150 x 80 submenu at
    // (178, 20) give a 328 x 200 picture.
    const QPoint subAt = f.Camera1->pos() - f.InfoPopupMenu->pos();
    QImage shot(std::max(menu.width(), subAt.x() + sub.width()),
                std::max(menu.height(), subAt.y() + sub.height()), QImage::Format_RGB32);
    shot.fill(QColor(64, 64, 64));
    {
        QPainter p(&shot);
        p.drawImage(0, 0, menu);
        p.drawImage(subAt, sub);
    }
    EXPECT_GT(menu.width(), 100);
    // Up to 10 pixels of overlap with the menu are tolerated.
    EXPECT_GE(subAt.x(), menu.width() - 10); // beside the menu, not over it
    EXPECT_TRUE(shot.save(test::ScreenshotPath("menu.png"), "PNG"));
    f.Camera1->hide();
    f.InfoPopupMenu->hide();
}

// Choosing "Log List" toggles the log window: the first trigger shows it and the second hides it.
TEST(MenuCommands, LogListShowsTheLogWindowAndHidesItWhenChosenAgain) {
    Station st(nullptr);
    st.Create();
    TQuelmForm& f = *st.form;
    ASSERT_FALSE(st.logForm->isVisible());
    f.LLMenu->trigger();
    EXPECT_TRUE(st.logForm->isVisible());
    f.LLMenu->trigger();
    EXPECT_FALSE(st.logForm->isVisible());
}

// AOCamera2 opens a modal editor, so trigger() does not return until it closes. The 10 ms timer
// fires inside the editor's event loop and finds it as the active modal widget. It then sets the
// threshold, presses Apply, and rejects the editor if Apply left it open, which lets trigger()
// return.
TEST(MenuCommands, AlgorithmOptionsThroughTheMenuMovesTheBarsBreak) {
    Station st(nullptr);
    st.Create(); // no camera is running, so the editor opens at once
    TQuelmForm& f = *st.form;
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<TAlgOptionsForm*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        poll.stop();
        opened = true;
        editor->spedTH->setValue(40);
        QTest::mouseClick(editor->ApplyBtn, Qt::LeftButton);
        if (editor->isVisible())
            editor->reject();
    });
    poll.start(10);
    QTimer::singleShot(60000, &poll, [&] { poll.stop(); }); // a missing editor fails, it does not hang
    f.AOCamera2->trigger();
    EXPECT_TRUE(opened);
    // The applied threshold reaches the running algorithm of camera 2 and its warning LED's break
    // position. It is also written under MoveDAlg2 in the settings.
    EXPECT_EQ(f.Alg2->threshold1, 40);
    EXPECT_EQ(f.WarningRLed2->BreakPos(), 60);
    EXPECT_EQ(st.Get("MoveDAlg2", "threshold1"), "40");
    EXPECT_EQ(st.Get("MoveDAlg1", "threshold1"), ""); // the item's Tag chose the camera
}

TEST(MenuCommands, AboutShowsNameVersionAndContactInOneInformationBox) {
    Station st(nullptr);
    st.Create();
    // About must show exactly one information box and write nothing to the log. The text is
    // checked line by line: product name, then "version" with the build's version, then an empty
    // line, then a non-empty line.
    st.form->MenuAbout->trigger();
    ASSERT_EQ(st.boxes.size(), 1u);
    EXPECT_EQ(st.boxes[0].title, "About");
    EXPECT_EQ(st.boxes[0].type, TMsgDlgType::mtInformation);
    const QStringList lines = st.boxes[0].text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("Quelm Parrin"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("version %1").arg(QUELM_VERSION)));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_FALSE(lines[3].isEmpty());
    EXPECT_TRUE(st.log.empty());

    // A box is built again from the recorded text purely to save its picture; it is shown and laid
    // out before the grab.
    auto box =
        MakeMessageBox(nullptr, "About", st.boxes[0].text, TMsgDlgType::mtInformation, QMessageBox::Ok);
    box->show();
    RunTimersDueWithin(0); // the show's layout has run
    EXPECT_TRUE(box->grab().save(test::ScreenshotPath("about.png"), "PNG"));
}

TEST(MenuCommands, HelpOpensTheHelpFileBesideTheProgramBeforeTheManual) {
    Station st(nullptr);
    st.Create();
    QStringList opened;
    // The opener records each file it is asked to open instead of launching anything. The previous
    // opener it returns is put back at the end of the test.
    auto old = TQuelmForm::SetDocumentOpener([&](const QString& file) { opened << file; });
    const QString chm = QDir(QCoreApplication::applicationDirPath()).filePath("QUELM_PARRIN_Help.chm");
    ASSERT_FALSE(QFile::exists(chm));
    // The help file name is read before the .chm exists. Whatever it resolves to then is the only
    // file the first trigger may open; when it resolves to nothing, nothing opens.
    const QString before = TQuelmForm::HelpFileName();
    st.form->MenuHelp->trigger();
    EXPECT_EQ(opened, before.isEmpty() ? QStringList() : QStringList{before}); // no file: nothing opens
    {
        // An empty .chm beside the executable is enough: the next trigger must open that file,
        // compared after QDir::cleanPath.
        QFile f(chm);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    opened.clear();
    st.form->MenuHelp->trigger();
    // The file is removed straight after the trigger, before the checks, so it cannot influence
    // later tests.
    QFile::remove(chm);
    EXPECT_EQ(opened, QStringList{QDir::cleanPath(chm)});
    EXPECT_TRUE(st.boxes.empty());
    TQuelmForm::SetDocumentOpener(old);
}

TEST(MenuCommands, ShippedManualCoversItsTopicsAndEveryPictureItShowsExists) {
    // The manual is read from the source tree. Each listed topic must have an element with that
    // id, and every picture it references must exist and load as an image.
    const QDir manual(QStringLiteral(QUELM_SOURCE_DIR "/docs/manual"));
    QFile f(manual.filePath("index.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (const char* id :
         {"setup", "cameras", "zones", "alerts", "notifications", "records", "languages", "password"})
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(id)))) << id;
    // Only tags written exactly as <img src="..."> are matched; the first capture group is the
    // path relative to the manual folder.
    const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const QString src = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(manual.filePath(src))) << src.toStdString();
        EXPECT_FALSE(QImage(manual.filePath(src)).isNull()) << src.toStdString();
        ++pictures;
    }
    // At least four pictures must be referenced, so an index.html with its images stripped fails
    // here.
    EXPECT_GE(pictures, 4);
}

// ---------------------------------------------------------------------------------------------------
// The notification area

// A station shown on a desktop whose notification area the test decides on.
struct TrayStation {
    // The tray-availability hook is replaced, so the test decides whether a notification area
    // exists. The password wait unit is cut to 100 ms to keep the delays after wrong tries short.
    // The constructor returns only after the form reports ShowDone and the zero timers the show
    // posted have run.
    explicit TrayStation(bool trayAvailable) {
        st.Create();
        st.form->OnTrayAvailable = [trayAvailable] { return trayAvailable; };
        st.form->PasswordTries.Unit = std::chrono::milliseconds(100);
        st.Show();
        EXPECT_TRUE(WaitFor([&] { return st.form->ShowDone(); }));
        RunTimersDueWithin(0); // what the show posted has run
    }
    // Minimises the window; where there is a notification area the window hides once the state change
    // has been handled (a zero timer, which has fired before one started after it).
    void Minimise() {
        st.form->showMinimized();
        EXPECT_TRUE(WaitFor([&] { return st.form->isMinimized(); }));
        RunTimersDueWithin(0);
    }
    // Protect writes the flag and the hash both to the settings file and to the running form's
    // settings. The prompt therefore takes effect at once, and the later file checks start from
    // the same value.
    void Protect(const QString& hash) {
        st.Set("quelm", "UsePass", "1");
        st.Set("quelm", "Pass", hash);
        st.form->Settings().UsePass = true;
        st.form->Settings().Pass = hash;
    }
    // InTray and Restored each require the window and the tray icon to be in opposite states, so a
    // state with both visible or both hidden satisfies neither.
    bool InTray() const { return !st.form->isVisible() && st.form->QuelmTrayIcon->isVisible(); }
    bool Restored() const { return st.form->isVisible() && !st.form->QuelmTrayIcon->isVisible(); }

    Station st;
};

// What the user does at the next password prompt; it runs once the prompt is open and modal.
void AtNextPrompt(TQuelmForm& f, int& prompts, std::function<void(TPasswordForm&)> user) {
    // Each call replaces the form's prompt hook. The zero-timer is parented to the prompt, so it
    // runs inside the prompt's own modal loop once it is open, and it is dropped if the prompt
    // goes first. The hook keeps a reference to prompts, so that counter must outlive the hook's
    // use.
    f.OnPasswordPrompt = [&prompts, user](TPasswordForm& prompt) {
        ++prompts;
        QTimer::singleShot(0, &prompt, [&prompt, user] { user(prompt); });
    };
}

void Type(TPasswordForm& prompt, const QString& text) {
    // The Enter button stays disabled during the wait that follows wrong tries. Typing waits up to
    // 60 s for it before entering the text and pressing Return.
    ASSERT_TRUE(WaitFor([&] { return prompt.EnterBtn->isEnabled(); }, 60000));
    prompt.PasswordEdit->setText(text);
    QTest::keyClick(prompt.PasswordEdit, Qt::Key_Return);
}

// With no notification area, minimising keeps the window visible and minimised, and the tray icon
// stays hidden.
TEST(TrayCommands, WithoutANotificationAreaMinimisingLeavesAMinimisedReachableWindow) {
    TrayStation t(false);
    t.Minimise();
    EXPECT_TRUE(t.st.form->isVisible());
    EXPECT_TRUE(t.st.form->isMinimized());
    EXPECT_FALSE(t.st.form->QuelmTrayIcon->isVisible());
}

TEST(TrayCommands, WithoutPasswordTheTrayMenusRestoreBringsTheWindowBack) {
    TrayStation t(true);
    t.Minimise();
    ASSERT_TRUE(t.InTray());
    const QList<QAction*> trayItems = t.st.form->QuelmTrayIcon->contextMenu()->actions();
    // Without a password, the tray icon's menu holds only "Restore". Choosing it must bring the
    // window back without ever opening a prompt: the hook would count one, so prompts staying 0
    // shows none opened.
    ASSERT_EQ(trayItems.size(), 1); // nothing beside the way back that asks for the password
    EXPECT_EQ(trayItems[0]->text(), "Restore");
    int prompts = 0;
    AtNextPrompt(*t.st.form, prompts, [](TPasswordForm& p) { p.reject(); });
    trayItems[0]->trigger();
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(t.Restored());
    EXPECT_FALSE(t.st.form->isMinimized());
    EXPECT_TRUE(t.st.log.empty());
}

TEST(TrayCommands, CancelWrongAndRightPasswordAndTheOldHashIsUpgraded) {
    TrayStation t(true);
    TQuelmForm& f = *t.st.form;
    const QString password = QStringLiteral("Wächter-7");
    // A password stored in the legacy hash form starts the scenario. The tray icon's tag is 0
    // while no prompt is open.
    t.Protect(LegacyPasswordHash(password));
    t.Minimise();
    ASSERT_TRUE(t.InTray());
    EXPECT_EQ(f.TrayIconTag(), 0);

    // Cancel by the close box; a double click meanwhile opens no second prompt.
    int prompts = 0;
    // While the prompt is open the tag reads 1, and two more double clicks open no second prompt
    // (prompts stays 1). Closing by the close box counts as a cancel: the window stays in the
    // tray, nothing is logged and no box appears.
    int tagWhileOpen = -1;
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) {
        tagWhileOpen = f.TrayIconTag();
        f.QuelmTrayIconDblClick();
        f.QuelmTrayIconDblClick();
        p.close();
    });
    f.QuelmTrayIconDblClick();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(tagWhileOpen, 1);
    EXPECT_EQ(f.TrayIconTag(), 0);
    EXPECT_TRUE(t.InTray());
    EXPECT_TRUE(t.st.log.empty());
    EXPECT_TRUE(t.st.boxes.empty());

    // A wrong one: the log entry, then the box, with the icon answering again meanwhile.
    size_t logAtBox = 0;
    int tagAtBox = -1;
    // The presenter records the log size and the icon's tag at the moment the error box appears.
    // This proves the wrong try is logged before the box, and that the tag is already back to 0,
    // so the icon answers while the box is up.
    SetMessageBoxPresenter(
        [&](const QString& title, const QString& text, TMsgDlgType type, QMessageBox::StandardButtons) {
            logAtBox = t.st.log.size();
            tagAtBox = f.TrayIconTag();
            t.st.boxes.push_back({title, text, type});
            return QMessageBox::Ok;
        });
    // The typed text differs from the password only in the case of its first letter, so the
    // comparison must be case-sensitive to reject it.
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) { Type(p, QStringLiteral("wächter-7")); });
    f.QuelmTrayIconDblClick();
    ASSERT_EQ(t.st.log.size(), 1u);
    EXPECT_EQ(t.st.log[0].text, "Attempt to enter wrong password!");
    EXPECT_EQ(t.st.log[0].kind, 2);
    ASSERT_EQ(t.st.boxes.size(), 1u);
    EXPECT_EQ(t.st.boxes[0].title, "Error");
    EXPECT_EQ(t.st.boxes[0].text, "Wrong password!");
    EXPECT_EQ(t.st.boxes[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(logAtBox, 1u);
    EXPECT_EQ(tagAtBox, 0);
    EXPECT_TRUE(t.InTray());

    // The right one: back without an entry; the file now holds the salted form, no SHA-1.
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) { Type(p, password); });
    f.QuelmTrayIconDblClick();
    EXPECT_TRUE(t.Restored());
    EXPECT_EQ(t.st.log.size(), 1u);
    EXPECT_EQ(t.st.boxes.size(), 1u);
    EXPECT_EQ(f.PasswordTries.WrongInRow(), 0);
    const QString stored = t.st.Get("quelm", "Pass");
    EXPECT_TRUE(PasswordHashIsCurrent(stored));
    EXPECT_TRUE(PasswordMatches(password, stored));
    EXPECT_EQ(f.Settings().Pass, stored);
    const QByteArray file = test::ReadAll(t.st.File("quelm_parrin.ini"));
    EXPECT_FALSE(file.contains(LegacyPasswordHash(password).toLatin1()));
    EXPECT_FALSE(file.contains(password.toUtf8()));

    // The upgraded value lets the same password in again.
    t.Minimise();
    ASSERT_TRUE(t.InTray());
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) { Type(p, password); });
    f.QuelmTrayIconDblClick();
    EXPECT_TRUE(t.Restored());
    // A hash that is already current is left as it was on a later correct entry. Four prompts in
    // all: cancel, wrong, right, right again.
    EXPECT_EQ(t.st.Get("quelm", "Pass"), stored); // already current: not rewritten
    EXPECT_EQ(prompts, 4);
}

TEST(TrayCommands, EachWrongPasswordMakesTheNextPromptWaitOneUnitLonger) {
    TrayStation t(true);
    TQuelmForm& f = *t.st.form;
    // The stored hash is built directly in the current form with a fixed 16-byte salt, so no
    // upgrade takes place in this test.
    t.Protect(PasswordHash(QStringLiteral("pw"), QByteArray(16, 's'), 1000));
    t.Minimise();
    ASSERT_TRUE(t.InTray());
    const qint64 unit = f.PasswordTries.Unit.count();

    int prompts = 0;
    std::vector<qint64> waits;
    bool enterTakenEarly = false;
    // Each prompt measures how long its Enter button stays disabled, then enters a wrong password.
    // While it is disabled, an entry is tried through both the button's handler and the Return
    // key. Had either been taken, the prompt would have closed, and enterTakenEarly records that.
    auto wrongAfterWait = [&](TPasswordForm& p) {
        QElapsedTimer waited;
        waited.start();
        if (!p.EnterBtn->isEnabled()) {
            // Neither the button's handler nor the Enter key take an entry before the wait is over.
            p.PasswordEdit->setText("pw");
            p.EnterBtnClick();
            QTest::keyClick(p.PasswordEdit, Qt::Key_Return);
            enterTakenEarly = enterTakenEarly || !p.isVisible();
        }
        EXPECT_TRUE(WaitFor([&] { return p.EnterBtn->isEnabled(); }, 60000));
        waits.push_back(waited.elapsed());
        Type(p, "wrong");
    };
    for (int i = 0; i < 3; ++i) {
        AtNextPrompt(f, prompts, wrongAfterWait);
        f.QuelmTrayIconDblClick();
    }
    EXPECT_FALSE(enterTakenEarly);
    ASSERT_EQ(waits.size(), 3u);
    // With a unit of 100 ms, the three waits must be under 100, at least 70 and at least 170 ms;
    // the 30 ms allows for timer granularity. After three wrong tries the count is 3, three log
    // entries exist and the window is still in the tray.
    EXPECT_LT(waits[0], unit); // no wait before the first entry
    EXPECT_GE(waits[1], unit - 30);
    EXPECT_GE(waits[2], 2 * unit - 30);
    EXPECT_EQ(f.PasswordTries.WrongInRow(), 3);
    EXPECT_EQ(t.st.Count("Attempt to enter wrong password!"), 3);
    EXPECT_TRUE(t.InTray());

    // The picture of the prompt, with an entry shown as at signs.
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) {
        EXPECT_TRUE(WaitFor([&] { return p.EnterBtn->isEnabled(); }, 60000));
        p.PasswordEdit->setText("secret");
        EXPECT_EQ(p.size(), QSize(352, 66));
        EXPECT_EQ(p.windowTitle(), "Password");
        EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(p.grab().save(test::ScreenshotPath("password.png"), "PNG"));
        Type(p, "pw");
    });
    f.QuelmTrayIconDblClick();
    EXPECT_TRUE(t.Restored());
    EXPECT_EQ(f.PasswordTries.WrongInRow(), 0);
}

TEST(TrayCommands, ThePromptSpeaksTheChosenLanguageAndCountsTheWaitDownInIt) {
    TrayStation t(true);
    TQuelmForm& f = *t.st.form;
    ASSERT_TRUE(QDir(t.st.dir.path()).mkpath("Lang"));
    // The German language file is copied into the temporary program folder and chosen in memory
    // only. The unit is raised to 2 s so the countdown is on screen long enough to be seen.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUELM_SOURCE_DIR "/Lang/Deutsch.lng"), t.st.File("Lang/Deutsch.lng")));
    f.Settings().LangFile = QStringLiteral("Deutsch");
    t.Protect(PasswordHash(QStringLiteral("pw"), QByteArray(16, 's'), 1000));
    f.PasswordTries.Unit = std::chrono::milliseconds(2000);
    t.Minimise();
    int prompts = 0;
    // The first prompt must already be translated: title, label and button. The wrong entry leads
    // to the single error box checked after it.
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) {
        EXPECT_EQ(p.windowTitle(), "Passwort");
        EXPECT_EQ(p.EnterPasswordLabel->text(), "Passwort eingeben");
        EXPECT_EQ(p.EnterBtn->text(), "Eingabe");
        Type(p, "falsch");
    });
    f.QuelmTrayIconDblClick();
    ASSERT_EQ(t.st.boxes.size(), 1u);
    // After one wrong try the next prompt waits one unit. During that wait the button is disabled
    // and its text carries the countdown after the translated caption. Rejecting leaves the window
    // in the tray.
    AtNextPrompt(f, prompts, [&](TPasswordForm& p) {
        // The countdown shows in the button while the wait of one unit (2 s) runs.
        EXPECT_TRUE(WaitFor([&] { return p.EnterBtn->text().startsWith("Eingabe ("); }))
            << p.EnterBtn->text().toStdString();
        EXPECT_FALSE(p.EnterBtn->isEnabled());
        p.reject();
    });
    f.QuelmTrayIconDblClick();
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(t.InTray());
}

} // namespace
