/*
 * Routes every capture message box and modal dialog through a replaceable hook held in a
 * function-local static. When no hook is set, a default logs to standard error and shows a Qt box
 * unless modal boxes are disabled. SetCaptureMessagePresenter and SetCaptureDialogRunner swap in a
 * new hook and return the previous one, so a caller can put it back. Error texts get their "%x"
 * replaced by the code in hex before they are shown, and RaiseCaptureError then throws the same
 * text.
 */
#include "capture/capture_messages.h"
#include "capture/video_capture.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <cstdio>

namespace quelm {
namespace {

TCaptureMessagePresenter& Presenter() {
    static TCaptureMessagePresenter presenter;
    return presenter;
}

TCaptureDialogRunner& DialogRunner() {
    static TCaptureDialogRunner runner;
    return runner;
}

TMessageAnswer DefaultPresenter(const TCaptureMessage& message) {
    // The text is logged before any box is considered, so it reaches standard error even when no
    // box is shown.
    std::fprintf(stderr, "%s: %s\n", qPrintable(message.Caption), qPrintable(message.Text));
    std::fflush(stderr);
    const bool question = message.Buttons == TMessageButtons::YesCancel;
    // Without a box, a question is answered Cancel and a plain error Ok, so an unattended run
    // never confirms anything.
    if (ModalBoxesDisabled() || !qApp)
        return question ? TMessageAnswer::Cancel : TMessageAnswer::Ok;
    QWidget* owner = QApplication::activeWindow();
    if (question) {
        const auto answer =
            QMessageBox::question(owner, message.Caption, message.Text,
                                  QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        // Cancel is the default button; any result other than Yes, such as closing the box, counts
        // as Cancel.
        return answer == QMessageBox::Yes ? TMessageAnswer::Yes : TMessageAnswer::Cancel;
    }
    QMessageBox::critical(owner, message.Caption, message.Text, QMessageBox::Ok);
    return TMessageAnswer::Ok;
}

} // namespace

bool ModalBoxesDisabled() {
    if (qEnvironmentVariableIsSet("QUELM_NO_MODAL_BOXES"))
        return true;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A prefix test also matches a platform value that carries options after the name.
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return true;
    // The platform actually in use can only be asked once an application object exists.
    if (qApp) {
        const QString name = QGuiApplication::platformName();
        return name == "offscreen" || name == "minimal";
    }
    return false;
}

TCaptureMessagePresenter SetCaptureMessagePresenter(TCaptureMessagePresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}

TMessageAnswer PresentCaptureMessage(const TCaptureMessage& message) {
    if (Presenter())
        return Presenter()(message);
    return DefaultPresenter(message);
}

TMessageAnswer PresentCaptureMessageByDefault(const TCaptureMessage& message) {
    return DefaultPresenter(message);
}

QString FormatCaptureMessage(const QString& message, std::uint32_t code) {
    QString text = message;
    // Every "%x" becomes the code in upper-case hex without leading zeros: code 0x1f gives "1F",
    // and CaptureGeneralFailure gives "80004005".
    text.replace("%x", QString::number(code, 16).toUpper());
    return text;
}

void ShowCaptureError(const QString& message, std::uint32_t code) {
    PresentCaptureMessage({CaptureCaption, FormatCaptureMessage(message, code), TMessageButtons::Ok});
}

void RaiseCaptureError(const QString& message, std::uint32_t code) {
    ShowCaptureError(message, code);
    throw EVideoCaptureError(FormatCaptureMessage(message, code).toStdString());
}

TCaptureDialogRunner SetCaptureDialogRunner(TCaptureDialogRunner runner) {
    return std::exchange(DialogRunner(), std::move(runner));
}

int RunCaptureDialog(QDialog& dialog) {
    // An installed runner decides alone; the disabled-box check applies only to the default path.
    if (DialogRunner())
        return DialogRunner()(dialog);
    if (ModalBoxesDisabled())
        return QDialog::Rejected;
    return dialog.exec();
}

} // namespace quelm
