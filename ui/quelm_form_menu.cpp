// The main window's menu and tray commands: the pop-up menu of the menu button, minimising into the
// notification area and the way back, which asks for the program password when protection is on.
#include "core/ini_file.h"
#include "core/password_hash.h"
#include "ui/form_translation.h"
#include "ui/log_form.h"
#include "ui/password_form.h"
#include "ui/quelm_form.h"

#include "quelm_version.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <exception>

namespace quelm {

namespace {

constexpr char kHelpFile[] = "QUELM_PARRIN_Help.chm";
constexpr char kTagProperty[] = "Tag";
// An item that starts a new column of the menu; Qt's menus have no column break, so a separator
// stands in for it.
constexpr char kBreakProperty[] = "Break";

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, int tag = 0) {
    auto* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (tag)
        a->setData(tag);
    return a;
}

} // namespace

void TQuelmForm::BuildMenu() {
    InfoPopupMenu->setStyleSheet(QStringLiteral(
        "QMenu { background: rgb(16, 16, 16); color: rgb(255, 255, 0); border: 1px solid rgb(90, 90, 90); } "
        "QMenu::item { padding: 4px 24px 4px 16px; } "
        "QMenu::item:selected { background: rgb(0, 110, 0); } "
        "QMenu::item:disabled { color: rgb(128, 128, 96); } "
        "QMenu::separator { height: 1px; background: rgb(90, 90, 90); margin: 3px 6px; }"));
    POMenu = AddItem(InfoPopupMenu, "POMenu", QStringLiteral("Program Options"));
    for (int n = 1; n <= 2; ++n) {
        QMenu* camera = InfoPopupMenu->addMenu(QStringLiteral("Camera #%1").arg(n));
        camera->setObjectName(QStringLiteral("Camera%1").arg(n));
        // The submenu's entry is the submenu's own; its caption and hint follow the submenu's.
        camera->menuAction()->setObjectName(QStringLiteral("qt_menuaction"));
        camera->menuAction()->setToolTip(QStringLiteral("Commands of camera %1").arg(n));
        camera->setStyleSheet(InfoPopupMenu->styleSheet());
        QAction* cs =
            AddItem(camera, n == 1 ? "CSCamera1" : "CSCamera2",
                    n == 1 ? QStringLiteral("Camera settings") : QStringLiteral("Camera Settings"), n);
        QAction* co =
            AddItem(camera, n == 1 ? "COCamera1" : "COCamera2", QStringLiteral("Camera Options"), n);
        QAction* ao =
            AddItem(camera, n == 1 ? "AOCamera1" : "AOCamera2", QStringLiteral("Algorithm Options"), n);
        cs->setToolTip(QStringLiteral("The capture device and its format"));
        co->setToolTip(QStringLiteral("The camera's options"));
        ao->setToolTip(QStringLiteral("The control zone and the alert threshold"));
        connect(ao, &QAction::triggered, this, [this, ao] { AOButtonClick(ao); });
        (n == 1 ? Camera1 : Camera2) = camera;
        (n == 1 ? CSCamera1 : CSCamera2) = cs;
        (n == 1 ? COCamera1 : COCamera2) = co;
        (n == 1 ? AOCamera1 : AOCamera2) = ao;
    }
    InfoPopupMenu->addSeparator()->setProperty(kBreakProperty, true);
    ALMenu = AddItem(InfoPopupMenu, "ALMenu", QStringLiteral("Alerts List"));
    LLMenu = AddItem(InfoPopupMenu, "LLMenu", QStringLiteral("Log List"));
    InfoPopupMenu->addSeparator()->setProperty(kBreakProperty, true);
    MenuHelp = AddItem(InfoPopupMenu, "MenuHelp", QStringLiteral("Help"));
    MenuAbout = AddItem(InfoPopupMenu, "MenuAbout", QStringLiteral("About"));
    POMenu->setToolTip(QStringLiteral("The program's settings"));
    ALMenu->setToolTip(QStringLiteral("The saved snapshots and clips"));
    LLMenu->setToolTip(QStringLiteral("Show or hide the event log"));
    MenuHelp->setToolTip(QStringLiteral("The user manual"));
    MenuAbout->setToolTip(QStringLiteral("The program's name and version"));
    InfoPopupMenu->setToolTipsVisible(true);
    ALMenu->setProperty(kBreakProperty, true);
    MenuHelp->setProperty(kBreakProperty, true);

    connect(POMenu, &QAction::triggered, this, [this] { POButtonClick(); });
    connect(CSCamera1, &QAction::triggered, this, [this] { ConfigureCamera(1); });
    connect(CSCamera2, &QAction::triggered, this, [this] { ConfigureCamera(2); });
    connect(COCamera1, &QAction::triggered, this, [this] { COButtonClick(1); });
    connect(COCamera2, &QAction::triggered, this, [this] { COButtonClick(2); });
    connect(ALMenu, &QAction::triggered, this, [this] { ALButtonClick(); });
    connect(LLMenu, &QAction::triggered, this, [this] { LOButtonClick(); });
    connect(MenuHelp, &QAction::triggered, this, [this] { MenuHelpClick(); });
    connect(MenuAbout, &QAction::triggered, this, [this] { AboutClick(); });

    TrayPopupMenu = new QMenu(this);
    TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    TrayRestore = AddItem(TrayPopupMenu, "TrayRestore", QStringLiteral("Restore"));
    TrayRestore->setToolTip(QStringLiteral("Bring the program's window back"));
    connect(TrayRestore, &QAction::triggered, this, [this] { QuelmTrayIconDblClick(); });
    QuelmTrayIcon->setContextMenu(TrayPopupMenu);
    QuelmTrayIcon->setProperty(kTagProperty, 0);

    OnTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

// ---------------------------------------------------------------------------------------------------
// The menu

QPoint TQuelmForm::InfMenuPoint(int X, int Y) const {
    const QRect frame = frameGeometry();
    return {frame.left() + WarningPanel->x() + X - 160, frame.top() + MenuButton->y() + Y + 32};
}

void TQuelmForm::InfMenuShow(int X, int Y) {
    InfoPopupMenu->popup(InfMenuPoint(X, Y));
}

void TQuelmForm::MenuButtonClick() {
    // The mouse-up position inside the button; a click by keyboard counts as one in its middle.
    QPoint at = MenuButton->mapFromGlobal(QCursor::pos());
    if (!MenuButton->rect().contains(at))
        at = MenuButton->rect().center();
    InfMenuShow(at.x(), at.y());
}

void TQuelmForm::AOButtonClick(QAction* Item) {
    if (Item)
        EditDetectorOptions(Item->data().toInt());
}

QString TQuelmForm::HelpFileName() {
    const QDir exe(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        exe.filePath(QLatin1String(kHelpFile)),
        exe.filePath(QStringLiteral("help/index.html")),
        exe.filePath(QStringLiteral("../share/quelm/help/index.html")),
    };
    for (const QString& f : candidates)
        if (QFile::exists(f))
            return QDir::cleanPath(f);
    return {};
}

void TQuelmForm::MenuHelpClick() {
    // A failure to open is not reported: the desktop shows its own message when it has one.
    const QString help = HelpFileName();
    if (!help.isEmpty())
        OpenDocument(help);
}

QString TQuelmForm::AboutText() {
    return QStringLiteral("Quelm Parrin room-watch station\n"
                          "Desktop edition, version %1\n"
                          "\n"
                          "The Quelm project\n"
                          "Questions and reports: the project's issue tracker")
        .arg(QLatin1String(QUELM_VERSION));
}

void TQuelmForm::AboutClick() {
    ShowMessageBox(QStringLiteral("About"), AboutText(), TMsgDlgType::mtInformation, QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------------
// The notification area

int TQuelmForm::TrayIconTag() const {
    return QuelmTrayIcon->property(kTagProperty).toInt();
}

void TQuelmForm::SetTrayIconTag(int tag) {
    QuelmTrayIcon->setProperty(kTagProperty, tag);
}

void TQuelmForm::MinimizeClick() {
    // Without a notification area the window stays a normal minimised one, so it can always be reached.
    if (!OnTrayAvailable || !OnTrayAvailable())
        return;
    QuelmTrayIcon->show();
    // Hidden once the state change has been handled, so that only the tray icon remains.
    QTimer::singleShot(0, this, [this] {
        if (QuelmTrayIcon->isVisible())
            hide();
    });
}

void TQuelmForm::QuelmTrayIconDblClick() {
    if (TrayIconTag() == 1)
        return; // the prompt of an earlier double click is open
    SetTrayIconTag(1);
    if (FSettings.UsePass) {
        QString upgraded;
        const PasswordOutcome outcome = AskPassword(
            this, FSettings.Pass, FPasswordAcceptFrom,
            [this](TPasswordForm& prompt) {
                TranslateForm(&prompt, FSettings.LangFile);
                if (OnPasswordPrompt)
                    OnPasswordPrompt(prompt);
            },
            &upgraded);
        // Cleared before any message, so that the icon answers again while the message is open.
        SetTrayIconTag(0);
        if (outcome == PasswordOutcome::Wrong) {
            PasswordTries.Wrong();
            FPasswordAcceptFrom = QDeadlineTimer(PasswordTries.Wait());
            AddLog(LangKey::WrongPassAttempt, 2);
            ShowMessageBox(QStringLiteral("Error"), Lang(LangKey::WrongPassword), TMsgDlgType::mtError,
                           QMessageBox::Ok);
        }
        if (outcome != PasswordOutcome::Accepted)
            return;
        PasswordTries.Right();
        if (!upgraded.isEmpty())
            UpgradePasswordHash(upgraded);
    }
    SetTrayIconTag(0);
    RestoreFromTray();
}

void TQuelmForm::RestoreFromTray() {
    showNormal();
    raise();
    activateWindow();
    QuelmTrayIcon->hide();
}

void TQuelmForm::UpgradePasswordHash(const QString& hash) {
    try {
        IniFile ini(SettingsFileName());
        ini.WriteString(QLatin1String(kSettingsSection), QStringLiteral("Pass"), hash);
        FSettings.Pass = hash;
    } catch (const std::exception& e) {
        // The older hash stays in use; it still accepts the same password.
        AddLog(QString::fromLocal8Bit(e.what()), 2);
    }
}

} // namespace quelm
