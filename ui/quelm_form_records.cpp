// The main window's "Alerts List" command: the records browser.
#include "ui/form_translation.h"
#include "ui/quelm_form.h"
#include "ui/warning_files_form.h"

namespace quelm {

void TQuelmForm::ALButtonClick() {
    if (!FWarningFilesForm)
        return;
    TranslateForm(FWarningFilesForm, FSettings.LangFile);
    FWarningFilesForm->JvThumbView1->SetDirectory(FSettings.savefolder);
    FWarningFilesForm->setVisible(!FWarningFilesForm->isVisible());
}

} // namespace quelm
