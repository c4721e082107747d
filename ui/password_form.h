#pragma once
// TPasswordForm: the prompt for the program password, created for one question and freed after it.
// AskPassword shows it modally and checks the entry against the stored hash.
#include <QDeadlineTimer>
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quelm {

class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    // acceptFrom: the entry is taken only once this deadline has passed; until then the button is
    // disabled and counts the seconds down.
    explicit TPasswordForm(QWidget* parent = nullptr, QDeadlineTimer acceptFrom = QDeadlineTimer(0));

    QLabel* EnterPasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QPushButton* EnterBtn = nullptr;

    void EnterBtnClick();
    // The Enter key in the edit field acts as a click on the button.
    void PasswordEditKeyDown();

    // The button's caption while it waits, before the remaining seconds.
    QString EnterCaption;

private:
    void UpdateWait();

    QDeadlineTimer FAcceptFrom;
    QTimer* FWaitTimer = nullptr;
};

// The three outcomes of a question for the password.
enum class PasswordOutcome { Accepted = 0, Cancelled = 1, Wrong = 2 };

// Shows a fresh prompt modally (the event loop keeps running) and checks the entry against stored.
// prepare, when given, is called with the prompt before it is shown (language, tests). When the entry
// is right but stored is not in the current form, upgraded (when given) receives the entry's new hash.
using PasswordPromptHook = std::function<void(TPasswordForm&)>;
PasswordOutcome AskPassword(QWidget* parent, const QString& stored, QDeadlineTimer acceptFrom,
                            const PasswordPromptHook& prepare = {}, QString* upgraded = nullptr);

} // namespace quelm
