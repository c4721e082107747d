/*
 * Turns the settings into a self-contained MailJob and sends one alert mail on a detached thread.
 * StartMailThread moves the job into the thread; RunMailThread waits for the snapshot through
 * ReadSnapshot, builds the message and hands it to SmtpClient. Every failure ends up as one log
 * entry through the job's LogLink rather than as an exception leaving the thread.
 */
#include "notify/mail_sender.h"

#include "core/program_settings.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace quelm {

namespace {

void Log(const MailJob& job, const QString& text) {
    if (job.Log)
        job.Log->AddToLog(text, 2);
}

QString Failure(const MailJob& job, const QString& why) {
    return QStringLiteral("Mail to %1 not sent: %2.").arg(ParseMailAddress(job.To).Address, why);
}

// The snapshot's bytes once its commit has finished; empty (the plain form) when the commit failed, did
// not finish within the reply limit, or the file is missing or unreadable.
bool ReadSnapshot(const MailJob& job, QByteArray& bytes) {
    if (job.SnapshotPath.isEmpty())
        return false;
    if (job.SnapshotWritten.valid()) {
        // The wait is bounded by the reply limit, so an unfinished commit gives the plain form
        // instead of holding the thread.
        if (job.SnapshotWritten.wait_for(std::chrono::milliseconds(job.ReplyTimeoutMs)) !=
            std::future_status::ready)
            return false;
        try {
            // get rethrows an exception stored in the future; caught here, it means no attachment,
            // just like a false result.
            if (!job.SnapshotWritten.get())
                return false;
        } catch (...) {
            return false;
        }
    }
    QFile file(job.SnapshotPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // A read error after partial data returns false; the caller then clears the bytes, so no
    // partial file is attached.
    return file.error() == QFileDevice::NoError;
}

} // namespace

MailJob MailJobFromSettings(const ProgramSettings& settings, const QString& snapshotPath) {
    MailJob job;
    job.Server = settings.EmailServer;
    // Only the low 16 bits are kept: 65561 becomes 25. The snapshot future, timeouts, certificates
    // and log link keep their defaults here.
    job.Port = static_cast<quint16>(settings.EmailPort & 0xFFFF);
    job.From = settings.EmailFrom;
    job.To = settings.EmailTo;
    job.UserName = settings.EmailUserName;
    job.Password = settings.EmailPass;
    job.Security = static_cast<MailSecurity>(settings.EmailSecurity);
    job.SnapshotPath = snapshotPath;
    return job;
}

void RunMailThread(const MailJob& job) {
    try {
        const MailAddress to = ParseMailAddress(job.To);
        if (to.Address.isEmpty()) {
            Log(job, QStringLiteral("Mail not sent: no recipient address is set."));
            return;
        }
        MailContent content;
        content.From = job.From;
        content.To = job.To;
        if (ReadSnapshot(job, content.Attachment)) {
            content.AttachmentName = QFileInfo(job.SnapshotPath).fileName();
            content.Boundary = MakeBoundary();
        } else {
            content.Attachment.clear();
        }

        SmtpClient client;
        client.Host = job.Server;
        client.Port = job.Port;
        client.UserName = job.UserName;
        client.Password = job.Password;
        client.Security = job.Security;
        client.ConnectTimeoutMs = job.ConnectTimeoutMs;
        client.ReplyTimeoutMs = job.ReplyTimeoutMs;
        client.ExtraCaCertificates = job.ExtraCaCertificates;
        try {
            client.Connect();
            // The date is taken once the connection stands, so it reflects the moment of sending
            // rather than the job's start.
            content.Date = QDateTime::currentDateTime();
            client.Send(ParseMailAddress(job.From), to, BuildMailMessage(content));
        } catch (const SmtpError& e) {
            Log(job, Failure(job, e.Text()));
        }
        // Also reached after an SmtpError, so the connection is closed whether or not the mail
        // went out.
        client.Disconnect();
    } catch (const std::exception& e) {
        Log(job, Failure(job, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Log(job, Failure(job, QStringLiteral("an unexpected error")));
    }
}

bool StartMailThread(MailJob job) {
    MailJob report; // what a failure to start needs, kept apart from the job handed to the thread
    report.To = job.To;
    report.Log = job.Log;
    try {
        // After the move the lambda owns the job, which is why the recipient and log link were
        // copied into report beforehand.
        std::thread([job = std::move(job)] { RunMailThread(job); }).detach();
        return true;
    } catch (const std::system_error& e) {
        Log(report,
            Failure(report,
                    QStringLiteral("no thread could be started (%1)").arg(QString::fromLocal8Bit(e.what()))));
        return false;
    }
}

} // namespace quelm
