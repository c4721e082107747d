// The shipped language files against the program: every section and key names something that exists,
// every caption and hint of every translated window and every language string is translated, and the
// translations fit their controls.
#include "core/lang_file.h"
#include "core/lang_strings.h"
#include "support/temp_dir.h"
#include "ui/alg_options_form.h"
#include "ui/camera_options_form.h"
#include "ui/form_translation.h"
#include "ui/graph_config_form.h"
#include "ui/log_form.h"
#include "ui/password_form.h"
#include "ui/quelm_form.h"
#include "ui/quelm_options_form.h"
#include "ui/warning_files_form.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace quelm;

// The windows that take a translation. A new window joins the check with one line here, and its
// captions and hints then belong in every shipped file.
struct TranslatedWindow {
    const char* section;
    // Builds the window, English, in the program folder given.
    std::function<std::unique_ptr<QWidget>(const QString& programFolder)> make;
    // Components whose text is not to be translated (a name, a number the user sees as it is).
    QStringList keepsItsText = {};
};

const std::vector<TranslatedWindow>& TranslatedWindows() {
    static const std::vector<TranslatedWindow> windows = {
        {"QuelmForm", [](const QString&) { return std::make_unique<TQuelmForm>(); }},
        {"LogForm",
         [](const QString& folder) {
             return std::make_unique<TLogForm>(folder + "/log.log", [](const QString&) {});
         }},
        {"AlgOptionsForm", [](const QString&) { return std::make_unique<TAlgOptionsForm>(); }},
        {"PasswordForm", [](const QString&) { return std::make_unique<TPasswordForm>(); }},
        {"WarningFilesForm",
         [](const QString&) { return std::make_unique<TWarningFilesForm>(); },
         {"Label1"}},
        // "More >>" / "<< Less" are language strings.
        {"FGraphConfig",
         [](const QString&) { return std::make_unique<TFGraphConfig>(TCaptureDeviceNames{}); },
         {"GradBtn3"}},
        {"CameraOptionsForm", [](const QString&) { return std::make_unique<TCameraOptionsForm>(); }},
        {"QuelmOptionsForm", [](const QString&) { return std::make_unique<TQuelmOptionsForm>(); }},
    };
    return windows;
}

const QString kHintSuffix = QStringLiteral(".Hint");

bool HasLetter(const QString& text) {
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// Edit fields, lists and spin boxes hold the user's data; their design text is not a caption.
bool HoldsUserData(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o) ||
           qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QComboBox*>(o) ||
           qobject_cast<const QAbstractSpinBox*>(o);
}

bool Internal(const QObject* o) {
    return o->objectName().startsWith(QLatin1String("qt_"));
}

// What a translation of the window has to cover: the names of components with a caption and of
// components with a hint; unnamed components with either are reported, since no file can reach them.
struct Translatable {
    QStringList captions;
    QStringList hints;
    QStringList unreachable;
};

Translatable TranslatableOf(QWidget* window, const QStringList& keepsItsText) {
    Translatable t;
    for (QObject* o : FormComponents(window)) {
        if (Internal(o) || keepsItsText.contains(o->objectName()))
            continue;
        const bool caption = HasComponentText(o) && !HoldsUserData(o) && HasLetter(ComponentText(o));
        // Only what a user can point at shows a hint: widgets and menu items.
        const bool hint =
            (qobject_cast<QWidget*>(o) || qobject_cast<QAction*>(o)) && HasLetter(ComponentHint(o));
        if ((caption || hint) && o->objectName().isEmpty()) {
            t.unreachable << (caption ? ComponentText(o) : ComponentHint(o));
            continue;
        }
        if (caption)
            t.captions << o->objectName();
        if (hint)
            t.hints << o->objectName();
    }
    return t;
}

bool ContainsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// A control laid out by hand whose text needs more room than it has.
// Whether a caption needs more room than its fixed-size control gives, in a direction where the English
// caption fits (a control the design makes smaller than the style's hint, such as a 17-pixel button, is
// held to the English need there).
bool Clipped(const QWidget* w, QSize englishHint) {
    if (!w->parentWidget() || w->parentWidget()->layout())
        return false;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)) {
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && label->wordWrap())
            return false;
        const QSize hint = w->sizeHint();
        return (hint.width() > w->width() && hint.width() > englishHint.width()) ||
               (hint.height() > w->height() && hint.height() > englishHint.height());
    }
    return false;
}

QStringList ShippedFiles() {
    return QDir(QStringLiteral(QUELM_SOURCE_DIR "/Lang")).entryList({"*.lng"}, QDir::Files, QDir::Name);
}

class ShippedLanguage : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ResetLangStrings();
        oldHome_ = qgetenv("QUELM_HOME");
        qputenv("QUELM_HOME", dir_.path().toUtf8());
        file_ = LangFile::FromFile(QStringLiteral(QUELM_SOURCE_DIR "/Lang/") + GetParam());
        ASSERT_FALSE(file_.IsEmpty()) << file_.FileName().toStdString();
    }
    void TearDown() override {
        ResetLangStrings();
        if (oldHome_.isNull())
            qunsetenv("QUELM_HOME");
        else
            qputenv("QUELM_HOME", oldHome_);
    }
    test::TempDir dir_;
    QByteArray oldHome_;
    LangFile file_;
};

TEST(ShippedLanguages, RussianAndGermanAreShipped) {
    EXPECT_EQ(ShippedFiles(), QStringList({"Deutsch.lng", "Russian.lng"}));
}

TEST_P(ShippedLanguage, EverySectionNamesAWindowOrTheStrings) {
    for (const QString& section : file_.Sections()) {
        bool known = section == QLatin1String(kLangStringsSection);
        for (const auto& w : TranslatedWindows())
            known = known || section == QLatin1String(w.section) || section == w.section + kHintSuffix;
        EXPECT_TRUE(known) << "section [" << section.toStdString() << "] names no translated window";
        EXPECT_EQ(file_.Sections().count(section), 1) << "section [" << section.toStdString() << "] repeated";
    }
}

TEST_P(ShippedLanguage, EveryLanguageStringIsTranslatedAndNoOtherKeyIsThere) {
    const QString section = QLatin1String(kLangStringsSection);
    const QStringList keys = file_.Keys(section);
    for (const QString& key : keys) {
        LangKey found;
        EXPECT_TRUE(FindLangKey(key, found))
            << "[SpLangStr] " << key.toStdString() << " is no language string";
        EXPECT_EQ(keys.count(key), 1) << key.toStdString() << " repeated";
    }
    for (int i = 0; i < kLangKeyCount; ++i) {
        const char* name = LangKeyName(static_cast<LangKey>(i));
        EXPECT_FALSE(file_.Value(section, QLatin1String(name)).isEmpty()) << "[SpLangStr] lacks " << name;
    }
    LoadLangStrings(file_);
    for (int i = 0; i < kLangKeyCount; ++i) {
        const auto key = static_cast<LangKey>(i);
        // Every string but a few short ones ("Date" in a language that spells it alike) changes.
        if (QString::fromUtf8(LangDefault(key)).size() > 6) {
            EXPECT_NE(Lang(key), QString::fromUtf8(LangDefault(key))) << LangKeyName(key) << " left English";
        }
    }
}

TEST_P(ShippedLanguage, EveryWindowSectionCoversItsWindowAndNamesOnlyItsComponents) {
    for (const auto& w : TranslatedWindows()) {
        SCOPED_TRACE(w.section);
        std::unique_ptr<QWidget> window = w.make(dir_.path());
        ASSERT_EQ(window->objectName(), QLatin1String(w.section));
        const Translatable t = TranslatableOf(window.get(), w.keepsItsText);
        EXPECT_TRUE(t.unreachable.isEmpty())
            << "texts without a component name: " << t.unreachable.join(" | ").toStdString();

        const QString section = QLatin1String(w.section);
        const QStringList keys = file_.Keys(section);
        EXPECT_TRUE(keys.contains(QStringLiteral("Caption"))) << "no Caption";
        for (const QString& key : keys) {
            EXPECT_EQ(keys.count(key), 1) << key.toStdString() << " repeated";
            EXPECT_FALSE(file_.Value(section, key).isEmpty()) << key.toStdString() << " is empty";
            if (key == QLatin1String("Caption"))
                continue;
            QObject* component = FindFormComponent(window.get(), key);
            EXPECT_TRUE(component && HasComponentText(component))
                << "[" << w.section << "] " << key.toStdString() << " names no component with a text";
        }
        for (const QString& name : t.captions)
            EXPECT_TRUE(ContainsName(keys, name)) << "[" << w.section << "] lacks " << name.toStdString();

        const QString hintSection = section + kHintSuffix;
        const QStringList hintKeys = file_.Keys(hintSection);
        for (const QString& key : hintKeys) {
            EXPECT_EQ(hintKeys.count(key), 1) << key.toStdString() << " repeated";
            EXPECT_FALSE(file_.Value(hintSection, key).isEmpty()) << key.toStdString() << " is empty";
            QObject* component = FindFormComponent(window.get(), key);
            EXPECT_TRUE(component && HasComponentHint(component))
                << "[" << hintSection.toStdString() << "] " << key.toStdString() << " names no component";
        }
        for (const QString& name : t.hints)
            EXPECT_TRUE(ContainsName(hintKeys, name))
                << "[" << hintSection.toStdString() << "] lacks " << name.toStdString();
    }
}

TEST_P(ShippedLanguage, TranslatedCaptionsFitTheirControls) {
    for (const auto& w : TranslatedWindows()) {
        SCOPED_TRACE(w.section);
        std::unique_ptr<QWidget> window = w.make(dir_.path());
        QHash<QObject*, QSize> englishHints;
        for (QObject* o : FormComponents(window.get()))
            if (auto* widget = qobject_cast<QWidget*>(o))
                englishHints.insert(o, widget->sizeHint());
        TranslateForm(window.get(), file_);
        for (QObject* o : FormComponents(window.get()))
            if (auto* widget = qobject_cast<QWidget*>(o); widget && Clipped(widget, englishHints.value(o)))
                ADD_FAILURE() << o->objectName().toStdString() << ": \"" << ComponentText(o).toStdString()
                              << "\" needs " << widget->sizeHint().width() << " x "
                              << widget->sizeHint().height() << ", has " << widget->width() << " x "
                              << widget->height();
    }
}

TEST_P(ShippedLanguage, LogEntriesFitTheMessageColumnWhereTheEnglishOnesDo) {
    TLogForm log(dir_.path() + "/log.log", [](const QString&) {});
    log.show();
    for (int i = 0; i < 20; ++i) // enough rows for the scroll bar, which narrows the column
        log.AddToLog(QStringLiteral("entry"), LogInfo);
    log.Log().Flush();
    QCoreApplication::processEvents();
    QTableView* grid = log.LogStringGrid;
    const int column = grid->visualRect(grid->model()->index(0, LogGrid::TextCol)).width();
    const QFontMetrics metrics(grid->font());
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    auto needs = [&](const QString& text) { return metrics.horizontalAdvance(text) + margins; };
    const LangKey entries[] = {LangKey::StopRec,    LangKey::StartRec,   LangKey::SMSFailed,
                               LangKey::InitFailed, LangKey::Terminated, LangKey::LogOn,
                               LangKey::LogOff,     LangKey::WatchOn,    LangKey::WatchOff,
                               LangKey::CleanLog,   LangKey::DeviceLost, LangKey::WrongPassAttempt};
    const QString section = QLatin1String(kLangStringsSection);
    for (LangKey key : entries) {
        const QString english = QString::fromUtf8(LangDefault(key));
        const QString text = file_.Value(section, QLatin1String(LangKeyName(key)));
        if (needs(english) <= column) {
            EXPECT_LE(needs(text), column) << LangKeyName(key) << ": \"" << text.toStdString() << "\" needs "
                                           << needs(text) << " of " << column << " pixels";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, ::testing::Values("Russian.lng", "Deutsch.lng"),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param).section('.', 0, 0).toStdString();
                         });

} // namespace
