// The program options dialog against a main window in a temporary program folder: the fill, Cancel, the
// one-pass apply and what takes effect at once, the checks that keep the file as it was, the port list,
// the password rules and the themes.
#include "alert/alerter.h"
#include "core/password_hash.h"
#include "mainwin_station.h"
#include "support/file_bytes.h"
#include "support/framed_picture.h"
#include "ui/quelm_options_form.h"
#include "ui/theme_manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using test::Framed;
using test::ReadAll;
using test::Station;

// Replaces the system's port list for one test.
class FakePorts {
public:
    // Installs a lister that returns the given copy of the ports and keeps the previous lister.
    // The destructor puts the previous one back, so each test's fake ends with its scope.
    explicit FakePorts(QList<SerialPortEntry> ports)
        : old_(SetSerialPortLister([ports] { return ports; })) {}
    ~FakePorts() { SetSerialPortLister(old_); }

private:
    // The lister that was installed before this object, restored on destruction.
    SerialPortLister old_;
};

// Opens "Program Options" and runs `user` on the shown dialog; the dialog must have closed afterwards
// (user presses Apply or Cancel). Returns whether it was still open when `user` returned.
bool RunDialog(TQuelmForm& form, const std::function<void(TQuelmOptionsForm&)>& user) {
    // The zero-timer fires while POButtonClick is running the dialog; the check after RunDialog
    // relies on that call not returning before the dialog closes. A failed ASSERT inside only
    // leaves the timer's lambda. A dialog the user code leaves open is cancelled so that
    // POButtonClick can return, and true is reported.
    bool stillOpen = false;
    QTimer::singleShot(0, &form, [&] {
        TQuelmOptionsForm* d = form.OptionsForm();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->isVisible());
        user(*d);
        stillOpen = d->isVisible();
        if (stillOpen)
            d->CancelBtn->click();
    });
    form.POButtonClick();
    return stillOpen;
}

QString Ini(Station& st) {
    return st.File("quelm_parrin.ini");
}

// Fill normalises what it shows. The save folder gains a trailing slash, the hexadecimal port 0x19
// shows as 25, and an unknown language name selects item 0. The dialog's edits, including turning
// the password on and hiding real-time video, must all vanish on Cancel: the settings file keeps
// its exact bytes and the running settings, the alert length of 30 and the visible notebook stay
// as they were.
TEST(OptionsDialog, FillShowsTheRunningSettingsAndCancelChangesNeitherFileNorMemory) {
    Station st;
    st.Set("quelm", "savefolder", "/srv/records");
    st.Set("quelm", "minvidlength", "30");
    st.Set("quelm", "EmailPort", "0x19");
    st.Set("quelm", "PhoneLang", "2");
    st.Set("quelm", "EmailSecurity", "1");
    st.Set("quelm", "LangFile", "NoSuchLanguage");
    st.Create();
    const QByteArray before = ReadAll(Ini(st));
    const ProgramSettings memory = st.form->Settings();
    EXPECT_FALSE(RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        EXPECT_EQ(d.windowTitle(), "Quelm Options");
        EXPECT_EQ(d.OptionsPageControl->currentWidget(), d.GeneralTabSheet);
        EXPECT_EQ(d.SaveFolder->text(), "/srv/records/");
        EXPECT_EQ(d.EdMinVidLength->text(), "30");
        EXPECT_EQ(d.edEmailPort->text(), "25");
        EXPECT_EQ(d.cbSMSLang->currentText(), "EN");
        EXPECT_EQ(d.cbEmailSecurity->currentIndex(), 1);
        EXPECT_TRUE(d.ManualRadioButton->isChecked());
        // An unknown language selects the first item, which is always the default one.
        EXPECT_EQ(d.cbLangFiles->itemText(0), "Default (English)");
        EXPECT_EQ(d.cbLangFiles->currentIndex(), 0);
        EXPECT_EQ(d.SkinComboBox->currentText(), "Light");
        EXPECT_FALSE(d.PasswordEdit->isEnabled());
        d.cbProgPassword->click();
        EXPECT_TRUE(d.PasswordEdit->isEnabled());
        d.PasswordEdit->setText("secret");
        d.SaveFolder->setText("/elsewhere");
        d.AutoRadioButton->setChecked(true);
        d.cbShowRTVideo->setChecked(false);
        d.EdMinVidLength->setText("99");
        d.CancelBtn->click();
    }));
    EXPECT_EQ(ReadAll(Ini(st)), before);
    const ProgramSettings& now = st.form->Settings();
    EXPECT_EQ(now.savefolder, memory.savefolder);
    EXPECT_EQ(now.rtvideo, memory.rtvideo);
    EXPECT_EQ(now.UsePass, memory.UsePass);
    EXPECT_EQ(st.form->Alerter1->AlertLength(), 30);
    EXPECT_TRUE(st.form->Notebook1->isVisibleTo(st.form.get()));
}

// The unrelated section "other" must survive the write, so Apply replaces only the program's own
// keys.
TEST(OptionsDialog, ApplyWritesEverySettingOnceAndTheStartModeWaitsForTheNextStart) {
    Station st;
    st.Set("other", "kept", "as it was");
    st.Create();
    EXPECT_FALSE(RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        d.SaveFolder->setText("/srv/cam");
        d.AutoRadioButton->setChecked(true);
        d.EdMinVidLength->setText(" 45 ");
        d.cbUseExtDetectors->setChecked(false);
        d.cbShowAlerts->setChecked(false);
        d.cbPlayWAV->setChecked(true);
        d.fnePlayWAV->setText("/usr/share/sounds/alarm.wav");
        d.edSMSNumber->setText("79001234567");
        d.cbSMSLang->setCurrentIndex(1);
        d.edSMSText->setText("Intruder");
        d.cbSendEmail->setChecked(true);
        d.edEmailTo->setText("me@example.org");
        d.edEmailServer->setText("mail.example.org");
        d.edEmailPort->setText("587");
        d.edEmailFrom->setText("cam@example.org");
        d.edEmailUserName->setText("cam");
        d.edEmailPass->setText("pw");
        d.cbEmailSecurity->setCurrentIndex(1);
        d.ApplyBtn->click();
    }));
    const ProgramSettings& s = st.form->Settings();
    // Apply trims " 45 " to 45 and stores the folder without the trailing slash in the file but
    // with it in memory. Only Alerter1 takes the new record length; Alerter2 keeps 15. The start
    // mode is written as "0" while the running settings keep manual = true until the next start.
    EXPECT_EQ(s.savefolder, "/srv/cam/");
    EXPECT_TRUE(s.manual) << "the start mode changes only at the next start";
    EXPECT_EQ(st.form->Alerter1->AlertLength(), 45);
    EXPECT_EQ(st.form->Alerter2->AlertLength(), 15);
    EXPECT_FALSE(s.UseExtDets);
    EXPECT_FALSE(s.showalerts);
    EXPECT_EQ(s.EmailPort, 587);
    EXPECT_EQ(s.EmailSecurity, 1);
    EXPECT_EQ(s.PhoneLang, 1);

    EXPECT_EQ(st.Get("quelm", "savefolder"), "/srv/cam");
    EXPECT_EQ(st.Get("quelm", "manual"), "0");
    EXPECT_EQ(st.Get("quelm", "minvidlength"), "45");
    EXPECT_EQ(st.Get("quelm", "Skin"), "Light");
    EXPECT_EQ(st.Get("quelm", "LangFile"), "Default (English)");
    EXPECT_EQ(st.Get("other", "kept"), "as it was");
    // No temporary file is left beside the settings file.
    EXPECT_EQ(QDir(st.dir.path()).entryList({"quelm_parrin.ini*"}, QDir::Files),
              QStringList{"quelm_parrin.ini"});

    // A second start of the station reads what was applied, the start mode included.
    st.form.reset();
    st.logForm.reset();
    st.Create();
    const ProgramSettings& again = st.form->Settings();
    EXPECT_FALSE(again.manual);
    EXPECT_EQ(again.savefolder, "/srv/cam/");
    EXPECT_EQ(again.PlayWAVFileName, "/usr/share/sounds/alarm.wav");
    EXPECT_EQ(again.PhoneNumber, "79001234567");
    EXPECT_EQ(again.SMSText, "Intruder");
    EXPECT_EQ(again.EmailTo, "me@example.org");
    EXPECT_EQ(again.EmailServer, "mail.example.org");
    EXPECT_EQ(again.EmailFrom, "cam@example.org");
    EXPECT_EQ(again.EmailUserName, "cam");
    EXPECT_EQ(again.EmailPass, "pw");
    EXPECT_EQ(again.EmailSecurity, 1);
    EXPECT_EQ(st.form->Alerter1->AlertLength(), 45);
}

TEST(OptionsDialog, AWrongRecordLengthOrPortLeavesTheFileAsItWasAndTheDialogOpen) {
    // Each case makes exactly one field invalid. Record lengths of "abc", 0, 3601 and empty are
    // rejected, as are ports "x25", 0, 65536 and -1. The final run shows that 3600 and 65535 are
    // accepted. The save folder is changed as well, to prove nothing is applied when any check
    // fails.
    const struct {
        const char* length;
        const char* port;
        const char* field;
    } cases[] = {
        {"abc", "25", "EdMinVidLength"}, {"0", "25", "EdMinVidLength"}, {"3601", "25", "EdMinVidLength"},
        {"", "25", "EdMinVidLength"},    {"15", "x25", "edEmailPort"},  {"15", "0", "edEmailPort"},
        {"15", "65536", "edEmailPort"},  {"15", "-1", "edEmailPort"},
    };
    Station st;
    st.Set("quelm", "savefolder", "/srv/records");
    st.Create();
    const QByteArray before = ReadAll(Ini(st));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.length) + " / " + c.port);
        // A rejected Apply keeps the dialog open, shows a non-empty error and moves focus to the
        // field at fault. RunDialog then cancels it, and the file bytes, the folder and the alert
        // length of 15 are unchanged.
        EXPECT_TRUE(RunDialog(*st.form, [&](TQuelmOptionsForm& d) {
            d.SaveFolder->setText("/changed");
            d.EdMinVidLength->setText(c.length);
            d.edEmailPort->setText(c.port);
            d.ApplyBtn->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.ErrorLabel->isVisibleTo(&d));
            EXPECT_FALSE(d.ErrorLabel->text().isEmpty());
            EXPECT_EQ(d.focusWidget() ? d.focusWidget()->objectName() : QString(), c.field);
        }));
        EXPECT_EQ(ReadAll(Ini(st)), before);
        EXPECT_EQ(st.form->Settings().savefolder, "/srv/records/");
        EXPECT_EQ(st.form->Alerter1->AlertLength(), 15);
    }
    // Corrected, the same dialog applies.
    EXPECT_FALSE(RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        d.EdMinVidLength->setText("abc");
        d.ApplyBtn->click();
        d.EdMinVidLength->setText("3600");
        d.edEmailPort->setText("65535");
        d.ApplyBtn->click();
    }));
    EXPECT_EQ(st.Get("quelm", "minvidlength"), "3600");
    EXPECT_EQ(st.Get("quelm", "EmailPort"), "65535");
}

TEST(OptionsDialog, ASettingsFileThatCannotBeWrittenKeepsTheDialogOpenAndTheMemoryAsItWas) {
    Station st;
    st.Create();
    // A folder in the settings file's place: it can be neither read nor replaced.
    ASSERT_TRUE(QDir(st.dir.path()).mkdir("quelm_parrin.ini"));
    EXPECT_TRUE(RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        d.SaveFolder->setText("/changed");
        d.EdMinVidLength->setText("40");
        d.cbShowRTVideo->setChecked(false);
        d.ApplyBtn->click();
        EXPECT_TRUE(d.ErrorLabel->isVisibleTo(&d));
        EXPECT_TRUE(d.ErrorLabel->text().contains("quelm_parrin.ini")) << d.ErrorLabel->text().toStdString();
    }));
    EXPECT_EQ(st.form->Settings().savefolder, "");
    EXPECT_TRUE(st.form->Settings().rtvideo);
    EXPECT_EQ(st.form->Alerter1->AlertLength(), 15);
    EXPECT_TRUE(st.form->Notebook1->isVisibleTo(st.form.get()));
}

// With real-time video off at start, the window is only the control strip, kCtrlPanelHeight high.
// Turning it on grows the window to 440 and shows both notebooks; turning it off again shrinks it
// and writes "0".
TEST(OptionsDialog, RealTimeVideoOnRestoresTheFullWindowAndOffShrinksItToTheStrip) {
    Station st;
    st.Set("quelm", "rtvideo", "0");
    st.Create();
    TQuelmForm& f = *st.form;
    ASSERT_EQ(f.height(), kCtrlPanelHeight);
    RunDialog(f, [](TQuelmOptionsForm& d) {
        d.cbShowRTVideo->setChecked(true);
        d.ApplyBtn->click();
    });
    EXPECT_EQ(f.height(), 440);
    EXPECT_TRUE(f.Notebook1->isVisibleTo(&f));
    EXPECT_TRUE(f.Notebook2->isVisibleTo(&f));
    EXPECT_TRUE(f.Settings().rtvideo);
    RunDialog(f, [](TQuelmOptionsForm& d) {
        d.cbShowRTVideo->setChecked(false);
        d.ApplyBtn->click();
    });
    EXPECT_EQ(f.height(), kCtrlPanelHeight);
    EXPECT_FALSE(f.Notebook1->isVisibleTo(&f));
    EXPECT_FALSE(f.Notebook2->isVisibleTo(&f));
    EXPECT_EQ(st.Get("quelm", "rtvideo"), "0");
}

TEST(OptionsDialog, ThePortListIsTheSystemsAndTheChoiceIsStoredAsDeviceAndComNumber) {
    const QList<SerialPortEntry> ports = {{"ttyACM0", "/dev/ttyACM0", "Modem"},
                                          {"ttyS2", "/dev/ttyS2", ""},
                                          {"ttyUSB0", "/dev/ttyUSB0", "Huawei Mobile"}};
    // An empty port list shows nothing and stores an empty device with COM number "0". A stored
    // device present in the list is selected. A device no longer present falls back to the first
    // item, which is then stored. Choosing ttyS2 stores /dev/ttyS2 with COM number 3. An entry
    // with a description shows as "name (description)", otherwise as the bare name.
    const struct {
        QList<SerialPortEntry> ports;
        const char* stored;  // "PhoneDevice" before
        const char* chosen;  // item to choose, or nullptr to keep the fill's selection
        const char* shown;   // the selected item's text after the fill
        const char* device;  // "PhoneDevice" after
        const char* comPort; // "PhoneComPort" after
    } cases[] = {
        {{}, "/dev/ttyUSB0", nullptr, "", "", "0"},
        {ports, "/dev/ttyUSB0", nullptr, "ttyUSB0 (Huawei Mobile)", "/dev/ttyUSB0", "0"},
        {ports, "/dev/ttyUSB7", nullptr, "ttyACM0 (Modem)", "/dev/ttyACM0", "0"},
        {ports, "", "ttyS2", "ttyACM0 (Modem)", "/dev/ttyS2", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        FakePorts fake(c.ports);
        Station st;
        st.Set("quelm", "PhoneDevice", c.stored);
        st.Create();
        RunDialog(*st.form, [&](TQuelmOptionsForm& d) {
            EXPECT_EQ(d.cbPhoneComPort->count(), c.ports.size());
            EXPECT_EQ(d.cbPhoneComPort->currentText(), c.shown);
            if (c.chosen)
                d.cbPhoneComPort->setCurrentIndex(d.cbPhoneComPort->findText(c.chosen));
            d.ApplyBtn->click();
        });
        EXPECT_EQ(st.Get("quelm", "PhoneDevice"), c.device);
        EXPECT_EQ(st.Get("quelm", "PhoneComPort"), c.comPort);
        EXPECT_EQ(PhonePortDevice(st.form->Settings()), c.device);
    }
    // For /dev/ttySn, ComPortNumber gives n + 1 up to n = 254; /dev/ttyS255 and any other device
    // give 0.
    EXPECT_EQ(ComPortNumber("/dev/ttyS0"), 1);
    EXPECT_EQ(ComPortNumber("/dev/ttyS254"), 255);
    EXPECT_EQ(ComPortNumber("/dev/ttyS255"), 0);
    EXPECT_EQ(ComPortNumber("/dev/ttyUSB0"), 0);
}

TEST(OptionsDialog, PasswordBoxRules) {
    const QString oldHash = ProgramPasswordHash("old");
    // A checked box with an empty entry keeps both the flag and the hash, even when the flag was
    // off before. Unchecking turns the flag off but keeps the old hash. In every case the file and
    // memory hold the same hash, the typed text is cleared by Apply, and the stored hash never
    // contains the password itself.
    const struct {
        bool usePassBefore;
        bool checked;
        const char* typed;
        bool usePassAfter;
        const char* passwordAfter; // the password the stored hash is of
    } cases[] = {
        {true, true, "", true, "old"},    // checked, empty: both kept
        {false, true, "", false, "old"},  // checked, empty: both kept
        {true, true, "new", true, "new"}, // a new password
        {true, false, "", false, "old"},  // off; the hash stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Station st;
        st.Set("quelm", "UsePass", c.usePassBefore ? "1" : "0");
        st.Set("quelm", "Pass", oldHash);
        st.Create();
        RunDialog(*st.form, [&](TQuelmOptionsForm& d) {
            d.cbProgPassword->setChecked(c.checked);
            EXPECT_EQ(d.PasswordEdit->isEnabled(), c.checked);
            d.PasswordEdit->setText(c.typed);
            d.ApplyBtn->click();
            EXPECT_TRUE(d.PasswordEdit->text().isEmpty()) << "the typed password is not kept";
        });
        EXPECT_EQ(st.form->Settings().UsePass, c.usePassAfter);
        EXPECT_EQ(st.Get("quelm", "UsePass"), c.usePassAfter ? "1" : "0");
        EXPECT_EQ(st.Get("quelm", "Pass"), st.form->Settings().Pass);
        if (QLatin1String(c.passwordAfter) == QLatin1String("old")) {
            EXPECT_EQ(st.form->Settings().Pass, oldHash);
        }
        EXPECT_TRUE(PasswordMatches(QString::fromLatin1(c.passwordAfter), st.form->Settings().Pass));
        EXPECT_FALSE(st.form->Settings().Pass.contains(QLatin1String(c.passwordAfter)));
    }
}

TEST(OptionsDialog, TheLanguageListAndTheLanguageAppliedAtOnce) {
    Station st;
    // The German file is copied into the temporary folder's Lang directory, so the dialog's list
    // holds it after the default entry.
    ASSERT_TRUE(QDir(st.dir.path()).mkpath("Lang"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUELM_SOURCE_DIR "/Lang/Deutsch.lng"), st.File("Lang/Deutsch.lng")));
    st.Create();
    RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        EXPECT_EQ(d.cbLangFiles->itemText(0), "Default (English)");
        EXPECT_NE(d.cbLangFiles->findText("Deutsch"), -1);
        d.cbLangFiles->setCurrentIndex(d.cbLangFiles->findText("Deutsch"));
        d.ApplyBtn->click();
    });
    EXPECT_EQ(st.Get("quelm", "LangFile"), "Deutsch");
    EXPECT_EQ(st.form->Settings().LangFile, "Deutsch");
    // The next opening shows the dialog in the new language, and back in English after that.
    RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        EXPECT_NE(d.ApplyBtn->text(), "Apply");
        d.cbLangFiles->setCurrentIndex(0);
        d.ApplyBtn->click();
    });
    RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        EXPECT_EQ(d.ApplyBtn->text(), "Apply");
        d.CancelBtn->click();
    });
}

TEST(Themes, NamesSelectAThemeAndTheDialogSwitchesItForEveryWindow) {
    // ThemeFor ignores surrounding spaces and letter case. It maps unknown names, the empty name
    // and "MacOS2" to Light.
    EXPECT_EQ(ThemeFor("MacOS2"), "Light");
    EXPECT_EQ(ThemeFor(""), "Light");
    EXPECT_EQ(ThemeFor("no such theme"), "Light");
    EXPECT_EQ(ThemeFor(" dark "), "Dark");
    EXPECT_EQ(ThemeFor("DESKTOP"), "Desktop");
    EXPECT_EQ(ThemeNames(), QStringList({"Light", "Dark", "Desktop"}));

    Station st;
    st.Set("quelm", "Skin", "MacOS2");
    st.Create();
    EXPECT_EQ(CurrentTheme(), "Light");
    // Applying Dark changes the application palette to a darker window colour, and the main window
    // follows the application palette.
    const QColor lightWindow = QApplication::palette().color(QPalette::Window);
    RunDialog(*st.form, [](TQuelmOptionsForm& d) {
        EXPECT_EQ(d.SkinComboBox->currentText(), "Light");
        d.SkinComboBox->setCurrentText("Dark");
        d.ApplyBtn->click();
    });
    EXPECT_EQ(CurrentTheme(), "Dark");
    EXPECT_EQ(st.Get("quelm", "Skin"), "Dark");
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), lightWindow.lightness());
    EXPECT_EQ(st.form->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));

    // A second start reads it back.
    st.form.reset();
    st.logForm.reset();
    // Light is applied before the new start, so seeing Dark afterwards proves Create read it from
    // the file. The final ApplyTheme leaves Light for the tests that follow.
    ApplyTheme("Light");
    st.Create();
    EXPECT_EQ(CurrentTheme(), "Dark");
    ApplyTheme("Desktop");
    EXPECT_EQ(CurrentTheme(), "Desktop");
    ApplyTheme("Light");
}

} // namespace

namespace {

// The text controls of the dialog whose text needs more room than they have.
QStringList ClippedTexts(QWidget* dialog) {
    // Only named labels and buttons visible within the dialog are measured. A word-wrapped label
    // is given the height it needs at its current width; others need their minimum size hint. For
    // example, a 120 x 16 label whose hint is 140 x 16 is reported as "name needs 140 x 16, has
    // 120 x 16".
    QStringList clipped;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog) || w->objectName().isEmpty())
            continue;
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!label && !button)
            continue;
        const QSize need = w->minimumSizeHint();
        const int needHeight = label && label->wordWrap() ? label->heightForWidth(w->width()) : need.height();
        if (w->width() < need.width() || w->height() < needHeight)
            clipped << QStringLiteral("%1 needs %2 x %3, has %4 x %5")
                           .arg(w->objectName())
                           .arg(need.width())
                           .arg(needHeight)
                           .arg(w->width())
                           .arg(w->height());
    }
    return clipped;
}

void SaveDoc(const QImage& image, const QString& name) {
    // The picture goes to the screenshot folder; a failed save fails the test and names the path.
    const QString path = test::ScreenshotPath(name);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

} // namespace

TEST(OptionsDialogPictures, BothPagesInEveryThemeAndLanguageFitTheClientArea) {
    // Each of the three themes is combined with three language choices: the empty name, German and
    // Russian. Each time a stand-alone dialog is filled from one settings object with an alert
    // length of 15. The dialog must keep its fixed client size, and no text on either page may be
    // clipped.
    FakePorts fake({{"ttyUSB0", "/dev/ttyUSB0", "Huawei Mobile"}, {"ttyS0", "/dev/ttyS0", ""}});
    Station st;
    ASSERT_TRUE(QDir(st.dir.path()).mkpath("Lang"));
    for (const char* file : {"Deutsch.lng", "Russian.lng"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELM_SOURCE_DIR "/Lang/") + file,
                                st.File(QStringLiteral("Lang/") + file)));
    ProgramSettings s;
    s.savefolder = "/home/watch/records/";
    s.EmailServer = "mail.example.org";
    s.EmailFrom = "station@example.org";
    s.EmailUserName = "station";
    s.EmailTo = "owner@example.org";
    s.PhoneNumber = "79001234567";
    s.SendSMS = true;
    s.PhoneDevice = "/dev/ttyUSB0";
    for (const char* theme : {"Light", "Dark", "Desktop"}) {
        ApplyTheme(theme);
        for (const char* language : {"", "Deutsch", "Russian"}) {
            SCOPED_TRACE(std::string(theme) + " " + language);
            TQuelmOptionsForm d;
            s.LangFile = language;
            d.Fill(s, 15, theme);
            d.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(d.size(), QSize(TQuelmOptionsForm::ClientWidth, TQuelmOptionsForm::ClientHeight));
            for (int page = 0; page < 2; ++page) {
                d.OptionsPageControl->setCurrentIndex(page);
                QCoreApplication::processEvents();
                const QStringList clipped = ClippedTexts(&d);
                EXPECT_TRUE(clipped.isEmpty()) << clipped.join("; ").toStdString();
                // Pictures are saved for both pages in every theme with the empty language name,
                // and for the Russian pages in the Light theme only.
                if (QLatin1String(language) == QLatin1String("Russian") &&
                    QLatin1String(theme) == QLatin1String("Light"))
                    SaveDoc(Framed(&d, d.grab().toImage()),
                            QStringLiteral("options-%1-russian.png").arg(page == 0 ? "general" : "warning"));
                if (*language == '\0')
                    SaveDoc(Framed(&d, d.grab().toImage()), QStringLiteral("options-%1-%2.png")
                                                                .arg(page == 0 ? "general" : "warning",
                                                                     QString::fromLatin1(theme).toLower()));
            }
            // A wrong value's message fits too.
            d.OptionsPageControl->setCurrentIndex(0);
            d.EdMinVidLength->setText("abc");
            d.ApplyBtnClick();
            QCoreApplication::processEvents();
            EXPECT_TRUE(ClippedTexts(&d).isEmpty()) << ClippedTexts(&d).join("; ").toStdString();
            if (*language == '\0' && QLatin1String(theme) == QLatin1String("Light"))
                SaveDoc(Framed(&d, d.grab().toImage()), QStringLiteral("options-wrong-value.png"));
        }
    }
    // Light is restored so the tests that follow start from the same theme.
    ApplyTheme("Light");
}

TEST(OptionsDialogPictures, MainWindowInTheDarkTheme) {
    Station st;
    st.Set("quelm", "Skin", "Dark");
    // The main window is started with Dark stored in the settings, and its picture is taken once
    // it reports ShowDone and the posted zero timers have run.
    st.Start();
    ASSERT_TRUE(test::WaitFor([&] { return st.form->ShowDone(); }));
    test::RunTimersDueWithin(0);
    SaveDoc(Framed(st.form.get(), st.form->grab().toImage()), QStringLiteral("main-window-dark.png"));
    ApplyTheme("Light");
}
