// Translating windows from language files: which keys set what, what is ignored, and when the main
// window and the log window take the chosen language.
#include "core/lang_file.h"
#include "core/lang_strings.h"
#include "mainwin_station.h"
#include "support/file_bytes.h"
#include "ui/form_translation.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using test::Station;
using test::WriteAll;

// A window with one component of each kind a translation reaches, and a dialog of its own that holds a
// component of the same name as one of the window's.
struct SampleForm {
    QWidget form;
    QLabel* label = new QLabel("Save records folder:", &form);
    QPushButton* button = new QPushButton("Apply", &form);
    QCheckBox* check = new QCheckBox("Play WAV file", &form);
    QGroupBox* group = new QGroupBox("Start algorithm:", &form);
    QLineEdit* edit = new QLineEdit("Warning!!!", group);
    QTabWidget* tabs = new QTabWidget(&form);
    QWidget* page = new QWidget;
    QMenu* menu = new QMenu("Camera #1", &form);
    QAction* item = menu->addAction("Camera Options");
    QDialog* dialog = new QDialog(&form);
    QLabel* dialogLabel = new QLabel("inner", dialog);

    SampleForm() {
        form.setObjectName("SampleForm");
        form.setWindowTitle("Sample");
        label->setObjectName("SaveFolderLabel");
        button->setObjectName("ApplyBtn");
        check->setObjectName("cbPlayWAV");
        group->setObjectName("StartGroup");
        edit->setObjectName("edSMSText");
        tabs->setObjectName("OptionsPageControl");
        page->setObjectName("GeneralTabSheet");
        tabs->addTab(page, "General");
        menu->setObjectName("Camera1");
        item->setObjectName("COCamera1");
        dialog->setObjectName("OtherForm");
        dialogLabel->setObjectName("ApplyLabel");
    }
};

class Translation : public ::testing::Test {
protected:
    void SetUp() override { ResetLangStrings(); }
    void TearDown() override { ResetLangStrings(); }
    LangFile Write(const QByteArray& text) {
        WriteAll(dir_.file("t.lng"), text);
        return LangFile::FromFile(dir_.file("t.lng"));
    }
    test::TempDir dir_;
};

TEST_F(Translation, EachKindOfComponentTakesItsTextAndHint) {
    SampleForm s;
    TranslateForm(&s.form, Write("[sampleform]\n"
                                 "Caption=Пример\n"
                                 "savefolderlabel=Папка для записей:\n"
                                 "ApplyBtn=Применить\n"
                                 "cbPlayWAV=Звуковой файл\n"
                                 "StartGroup=Запуск:\n"
                                 "edSMSText=Тревога!\n"
                                 "GeneralTabSheet=Общие\n"
                                 "Camera1=Камера №1\n"
                                 "COCamera1=Параметры камеры\n"
                                 "[SampleForm.Hint]\n"
                                 "ApplyBtn=Сохранить настройки\n"
                                 "COCAMERA1=Открыть параметры\n"
                                 "Camera1=Подменю\n"));
    EXPECT_EQ(s.form.windowTitle(), "Пример");
    EXPECT_EQ(s.label->text(), "Папка для записей:");
    EXPECT_EQ(s.button->text(), "Применить");
    EXPECT_EQ(s.check->text(), "Звуковой файл");
    EXPECT_EQ(s.group->title(), "Запуск:");
    EXPECT_EQ(s.edit->text(), "Тревога!"); // an edit field's content
    EXPECT_EQ(s.tabs->tabText(0), "Общие");
    EXPECT_EQ(s.menu->title(), "Камера №1");
    EXPECT_EQ(s.item->text(), "Параметры камеры");
    EXPECT_EQ(s.button->toolTip(), "Сохранить настройки");
    EXPECT_EQ(s.item->toolTip(), "Открыть параметры");
    EXPECT_EQ(s.menu->menuAction()->toolTip(), "Подменю");
}

TEST_F(Translation, UnknownEmptyAndMisspelledKeysChangeNothing) {
    SampleForm s;
    TranslateForm(&s.form, Write("[SampleForm]\n"
                                 "caption=lower-case caption is a component name\n"
                                 "ApplyBtn=\n"
                                 "NoSuchComponent=x\n"
                                 "ApplyLabel=a component of another window\n"
                                 "[SampleForm.Hint]\n"
                                 "cbPlayWAV=\n"
                                 "Caption=no hint for the window itself\n"
                                 "[NoSuchForm]\n"
                                 "Caption=x\n"));
    EXPECT_EQ(s.form.windowTitle(), "Sample");
    EXPECT_EQ(s.button->text(), "Apply");
    EXPECT_EQ(s.dialogLabel->text(), "inner");
    EXPECT_EQ(s.check->toolTip(), "");
    EXPECT_EQ(s.form.toolTip(), "");

    // An empty "Caption" empties the title; later keys still apply.
    TranslateForm(&s.form, Write("[SampleForm]\nCaption=\nApplyBtn=OK\n"));
    EXPECT_EQ(s.form.windowTitle(), "");
    EXPECT_EQ(s.button->text(), "OK");

    // The dialog is a window of its own and takes its own section.
    TranslateForm(s.dialog, Write("[OtherForm]\nApplyLabel=innen\n"));
    EXPECT_EQ(s.dialogLabel->text(), "innen");
}

TEST_F(Translation, TheLogWindowKeepsAButtonWhoseValueIsEmpty) {
    TLogForm log(dir_.file("log.log"), [](const QString&) {});
    TranslateForm(&log, Write("[LogForm]\nCaption=\nSaveBtn=\nClearBtn=Очистить\n"));
    EXPECT_EQ(log.windowTitle(), "");
    EXPECT_EQ(log.SaveBtn->text(), "Save");
    EXPECT_EQ(log.ClearBtn->text(), "Очистить");
}

// A station whose program folder holds the shipped language files.
void ShipLanguages(Station& st) {
    ASSERT_TRUE(QDir(st.dir.path()).mkpath("Lang"));
    for (const char* name : {"Russian.lng", "Deutsch.lng"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUELM_SOURCE_DIR "/Lang/") + name, st.File("Lang/") + name));
}

TEST_F(Translation, NoChosenLanguageLeavesTheWindowsEnglish) {
    Station st(nullptr);
    ShipLanguages(st);
    st.Create();
    EXPECT_EQ(st.form->windowTitle(), "Quelm Parrin");
    EXPECT_EQ(st.form->AlgButton1->toolTip(), "Start/Stop Cam #1");
    EXPECT_EQ(st.logForm->Log().Grid().Cell(LogGrid::TextCol, 0), "Quelm logged on.");
    st.form->LOButtonClick();
    EXPECT_EQ(st.logForm->windowTitle(), "Log");
    EXPECT_EQ(st.logForm->SaveBtn->text(), "Save");
}

TEST_F(Translation, ChosenLanguageReachesTheMainWindowTheStartEntryAndTheLogWindowWhenToggled) {
    Station st;
    ShipLanguages(st);
    st.Set("quelm", "LangFile", "Russian");
    st.Create();
    TQuelmForm& f = *st.form;
    EXPECT_EQ(f.MenuButton->toolTip(), "Меню");
    EXPECT_EQ(f.AlgButton2->toolTip(), "Наблюдение камеры №2: пуск/стоп");
    EXPECT_EQ(f.windowTitle(), "Quelm Parrin");
    EXPECT_EQ(st.logForm->Log().Grid().Cell(LogGrid::TextCol, 0), "Quelm запущен.");

    // The log window takes the language each time the menu item toggles it, not before.
    EXPECT_EQ(st.logForm->SaveBtn->text(), "Save");
    f.LOButtonClick();
    EXPECT_TRUE(st.logForm->isVisible());
    EXPECT_EQ(st.logForm->windowTitle(), "Журнал событий");
    EXPECT_EQ(st.logForm->SaveBtn->text(), "Сохранить");
    f.LOButtonClick();
    EXPECT_FALSE(st.logForm->isVisible());

    // Another language chosen in the options: the main window changes at once, the log window the
    // next time it is toggled, the message texts only at the next start.
    f.Settings().LangFile = "Deutsch";
    f.ApplyLanguage();
    EXPECT_EQ(f.MenuButton->toolTip(), "Menü");
    EXPECT_EQ(f.AlgButton1->toolTip(), "Überwachung Kamera 1 ein/aus");
    EXPECT_EQ(st.logForm->SaveBtn->text(), "Сохранить");
    f.LOButtonClick();
    EXPECT_EQ(st.logForm->SaveBtn->text(), "Speichern");

    if (Station::CamerasAvailable()) {
        st.Show();
        // The show's camera start runs from the event loop.
        ASSERT_TRUE(test::WaitFor([&] { return f.ShowDone(); }));
        test::RunTimersDueWithin(0);
        f.AlgButton1MouseDown();
        f.StartStopAlg1();
        ASSERT_FALSE(st.log.empty());
        EXPECT_EQ(st.log.back().text, "Наблюдение включено.");
    }
    EXPECT_EQ(Lang(LangKey::WatchOn), "Наблюдение включено.");

    // Back to English: what was translated stays until the next start.
    f.Settings().LangFile = "Default (English)";
    f.ApplyLanguage();
    EXPECT_EQ(f.MenuButton->toolTip(), "Menü");
}

} // namespace
