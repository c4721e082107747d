#pragma once
// The mail thread: one per alert start with e-mail on. It is handed its own copy of the mail settings
// and of the snapshot's path, waits until the snapshot has reached the disk, sends one mail (the
// snapshot attached, or the plain form when there is none) and ends; nobody waits for it. A failure
// becomes one error entry of the log, through a link that stays safe after the log's owner is gone.
#include "notify/smtp_client.h"
#include "records/log_link.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <future>
#include <memory>

namespace quelm {

struct ProgramSettings;

struct MailJob {
    QString Server;
    quint16 Port = 25;
    QString From;
    QString To;
    QString UserName;
    QString Password;
    MailSecurity Security = MailSecurity::None;
    // The alert's snapshot, and whether it reached the disk; an invalid future means nothing is pending.
    QString SnapshotPath;
    std::shared_future<bool> SnapshotWritten;
    int ConnectTimeoutMs = kMailConnectTimeoutMs;
    int ReplyTimeoutMs = kMailReplyTimeoutMs;
    QList<QSslCertificate> ExtraCaCertificates;
    std::shared_ptr<LogLink> Log;
};

// The job for the settings as they are now (the port's low 16 bits).
MailJob MailJobFromSettings(const ProgramSettings& settings, const QString& snapshotPath);

// The thread's work, on the calling thread: blocks until the dialogue has ended. Never throws.
void RunMailThread(const MailJob& job);

// Starts a detached thread that runs the job. Returns false (after logging why) when no thread starts.
bool StartMailThread(MailJob job);

} // namespace quelm
