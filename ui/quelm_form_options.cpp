// The main window's "Program Options" command: the options dialog and the apply of its settings.
#include "alert/alerter.h"
#include "core/ini_file.h"
#include "notify/phone.h"
#include "ui/quelm_form.h"
#include "ui/quelm_options_form.h"
#include "ui/theme_manager.h"

#include <QStackedWidget>

namespace quelm {

// Creates the dialog on first use only, owned by this form, and routes its Apply through
// ApplyOptions. Every click calls Fill again, so edits left by an earlier Cancel are replaced by
// the current settings.
void TQuelmForm::POButtonClick() {
    if (!FOptionsForm) {
        FOptionsForm = new TQuelmOptionsForm(this);
        FOptionsForm->OnApply = [this](const LoadedSettings& settings) { return ApplyOptions(settings); };
    }
    FOptionsForm->Fill(FSettings, Alerter1->AlertLength(), CurrentTheme());
    FOptionsForm->exec();
}

QString TQuelmForm::ApplyOptions(const LoadedSettings& settings) {
    try {
        // The file is written before anything in memory changes. A failed write returns its
        // message, which keeps the dialog open, and leaves FSettings as it was.
        IniFile ini(SettingsFileName());
        SaveSettings(ini, settings);
    } catch (const IniError& e) {
        return QStringLiteral("The settings could not be saved: %1").arg(QString::fromLocal8Bit(e.what()));
    }

    // The start mode takes effect at the next start only.
    const bool manual = FSettings.manual;
    FSettings = settings.Settings;
    FSettings.manual = manual;
    FSettings.savefolder = RecordsFolderInMemory(settings.Settings.savefolder);

    if (FSettings.rtvideo) {
        Notebook1->setVisible(true);
        Notebook2->setVisible(true);
        // The window grows to 440 only when it is collapsed to the control panel's height. Any
        // other height the user chose is kept.
        if (height() == CtrlPanel1->height())
            SetClientSize(width(), 440);
    } else {
        Notebook1->setVisible(false);
        Notebook2->setVisible(false);
        SetClientSize(width(), CtrlPanel1->height());
    }
    Alerter1->SetAlertLength(settings.MinVidLength);

    // These run last, after the file is written and FSettings is replaced. The empty text returned
    // lets the dialog close.
    ApplyLanguage();
    ApplyTheme(settings.Skin);
    ApplyPhoneSettings();
    return QString();
}

} // namespace quelm
