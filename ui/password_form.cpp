/*
 * Builds a small fixed-size password dialog whose Enter button stays disabled, with a seconds
 * countdown, until a deadline passes, and lets AskPassword run it modally and check the typed text
 * against a stored hash. A 200 ms timer drives UpdateWait, which disables the button and appends
 * the rounded-up remaining seconds, or restores the plain caption and stops the timer once the
 * deadline has passed. Return in the edit field and a button click both lead to accept only after
 * the deadline.
 */
#include "ui/password_form.h"

#include "core/password_hash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace quelm {

TPasswordForm::TPasswordForm(QWidget* parent, QDeadlineTimer acceptFrom)
    : QDialog(parent)
    , FAcceptFrom(acceptFrom) {
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(QStringLiteral("Password"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(352, 66);

    EnterPasswordLabel = new QLabel(QStringLiteral("Enter password"), this);
    EnterPasswordLabel->setObjectName(QStringLiteral("EnterPasswordLabel"));
    EnterPasswordLabel->setGeometry(8, 8, 124, 16);

    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setGeometry(136, 4, 209, 24);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // Every character is shown as the at sign.
    PasswordEdit->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; "
                                               "lineedit-password-character: 64; }"));
    // Return goes through the button, so the wait that disables the button also blocks Return.
    connect(PasswordEdit, &QLineEdit::returnPressed, this, [this] { PasswordEditKeyDown(); });

    EnterBtn = new QPushButton(QStringLiteral("Enter"), this);
    EnterBtn->setObjectName(QStringLiteral("EnterBtn"));
    EnterBtn->setGeometry(8, 36, 337, 25);
    EnterBtn->setAutoDefault(false);
    connect(EnterBtn, &QPushButton::clicked, this, [this] { EnterBtnClick(); });
    EnterCaption = EnterBtn->text();

    FWaitTimer = new QTimer(this);
    FWaitTimer->setInterval(200);
    connect(FWaitTimer, &QTimer::timeout, this, [this] { UpdateWait(); });
    // With the default deadline of zero the timer never starts, and the single queued update only
    // enables the button.
    if (!FAcceptFrom.hasExpired())
        FWaitTimer->start();
    // The caption is set after translation too, so the first update waits for the event loop.
    QTimer::singleShot(0, this, [this] { UpdateWait(); });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPasswordForm::UpdateWait() {
    if (FAcceptFrom.hasExpired()) {
        FWaitTimer->stop();
        EnterBtn->setEnabled(true);
        EnterBtn->setText(EnterCaption);
        return;
    }
    // Rounds up, so 1001 ms left shows 2 and 1 ms shows 1; 0 never appears while the button is
    // disabled.
    const qint64 seconds = (FAcceptFrom.remainingTime() + 999) / 1000;
    EnterBtn->setEnabled(false);
    EnterBtn->setText(QStringLiteral("%1 (%2)").arg(EnterCaption).arg(seconds));
}

void TPasswordForm::EnterBtnClick() {
    // The deadline is checked again here, since this method can be called directly as well as by
    // the disabled button.
    if (!FAcceptFrom.hasExpired())
        return;
    accept();
}

void TPasswordForm::PasswordEditKeyDown() {
    if (EnterBtn->isEnabled())
        EnterBtn->click();
}

PasswordOutcome AskPassword(QWidget* parent, const QString& stored, QDeadlineTimer acceptFrom,
                            const PasswordPromptHook& prepare, QString* upgraded) {
    TPasswordForm form(parent, acceptFrom);
    if (prepare)
        prepare(form);
    // Read again after the hook, so a caption it changed is what the countdown shows.
    form.EnterCaption = form.EnterBtn->text();
    if (form.exec() != QDialog::Accepted)
        return PasswordOutcome::Cancelled;
    const QString entry = form.PasswordEdit->text();
    if (!PasswordMatches(entry, stored))
        return PasswordOutcome::Wrong;
    // Left untouched on a current hash, on a wrong entry and on cancel.
    if (upgraded && !PasswordHashIsCurrent(stored))
        *upgraded = PasswordHash(entry);
    return PasswordOutcome::Accepted;
}

} // namespace quelm
