#pragma once
// TPhone: sends short text messages through a GSM modem on a serial port in PDU mode. The first message
// opens the port and selects PDU mode ("AT+CMGF=0"); each message then writes "AT+CMGS=" with the PDU's
// length, and after a pause the PDU with Ctrl-Z. The pauses are timers, so the GUI thread never waits:
// SendSMS queues the message and returns. The modem's answers are read: "OK" after the PDU is success;
// "ERROR", "+CMS ERROR: n", "+CME ERROR: n", no answer within AnswerTimeout, or a port that cannot be
// opened or written is a failure, announced through OnSMSFailed with its reason. Messages queued behind
// one another are sent one at a time, in order.
#include "notify/modem_answer.h"
#include "notify/sms_pdu.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace quelm {

class SerialPort;

class TPhone : public QObject {
    Q_OBJECT
public:
    explicit TPhone(QObject* aOwner = nullptr);
    ~TPhone() override;

    // The device path of the modem's serial port. A new path takes effect with the next message: the port
    // open on the old one is closed and the new one opened (a message under way finishes first).
    const QString& Port() const { return FPort; }
    void SetPort(const QString& value);
    TSMSLang SMSLang() const { return FSMSLang; }
    void SetSMSLang(TSMSLang value) { FSMSLang = value; }
    // Optional sink of the modem's characters: every arrival is added as one line. Not owned; the owner
    // keeps it alive while it is assigned.
    QStringList* Echo() const { return FEcho; }
    void SetEcho(QStringList* value) { FEcho = value; }
    // How long the final answer to a PDU may take, in milliseconds (60 s); values below 1 are ignored.
    int AnswerTimeout() const { return FAnswerTimeout; }
    void SetAnswerTimeout(int value);

    // Opens the port (clearing Echo), closing first one left open on another device than Port, and writes
    // "AT+CMGF=0"; the next command waits 500 ms after it.
    // False, with LastError() set, when the port cannot be opened or written. While a message is on its
    // way nothing is written and the result tells whether the port is open.
    bool InitPhone();
    // Queues one message to `number` (11 digits, "+" allowed in front) with the text cut to one message.
    // False when it fails at once (a number that is not 11 digits, a port that cannot be opened, too many
    // messages waiting); OnSMSFailed has then been called. True when it is on its way.
    bool SendSMS(const QString& number, const QString& messagetext);

    // Messages queued or being sent.
    int Pending() const { return static_cast<int>(FQueue.size()); }
    bool PortOpen() const;
    const QString& LastError() const { return FLastError; }

    // A message has been accepted by the modem.
    std::function<void(TPhone* sender)> OnSMSSent;
    // A message failed; the reason is the modem's answer or the system's text ("+CMS ERROR: 500",
    // "/dev/ttyUSB0: No such file or directory").
    std::function<void(TPhone* sender, const QString& reason)> OnSMSFailed;

    static constexpr int kCommandPauseMs = 500;
    static constexpr int kDefaultAnswerTimeoutMs = 60000;
    // Messages that may wait for a modem at once; a silent modem takes a minute for each.
    static constexpr int kMaxPending = 16;

private:
    enum class Phase { Idle, InitPause, CommandPause, AwaitAnswer };
    struct Message {
        QByteArray pdu;
        int tpduLength = 0;
    };

    void StartNext();
    void PauseEnded();
    void Received();
    void FinalAnswer(const QByteArray& line);
    void PortFailed(const QString& reason);
    void Succeed();
    // Ends the message under way with a failure; the next one starts unless `next` is false.
    void Fail(const QString& reason, bool next = true);
    void Announce(const QString& reason);

    SerialPort* FCOM = nullptr;                   // created on first use, owned as a child
    QString FPort = QStringLiteral("/dev/ttyS1"); // COM2, until the settings name the modem
    TSMSLang FSMSLang = TSMSLang::slRU;
    QStringList* FEcho = nullptr;
    int FAnswerTimeout = kDefaultAnswerTimeoutMs;

    std::deque<Message> FQueue; // the front one is being sent while Phase is not Idle
    Phase FPhase = Phase::Idle;
    bool FInitialized = false;       // PDU mode selected on the open port, and no failure since
    bool FInitAnswerPending = false; // the answer to "AT+CMGF=0" has not arrived yet
    QTimer FTimer;
    ModemAnswerReader FAnswers; // received characters after the last line end
    QString FLastError;
};

} // namespace quelm
