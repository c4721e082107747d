#include "notify/phone.h"

#include "platform/serial_port.h"

namespace quelm {

TPhone::TPhone(QObject* aOwner)
    : QObject(aOwner) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer); // the pauses are never shorter than 500 ms
    connect(&FTimer, &QTimer::timeout, this, [this] { PauseEnded(); });
}

TPhone::~TPhone() {
    OnSMSSent = nullptr;
    OnSMSFailed = nullptr;
    FEcho = nullptr;
    FTimer.stop();
    delete FCOM; // closes the port before the queue and the timer go
}

void TPhone::SetPort(const QString& value) {
    if (value == FPort)
        return;
    FPort = value;
    FInitialized = false; // the next message opens the new device and selects PDU mode there
}

void TPhone::SetAnswerTimeout(int value) {
    if (value >= 1)
        FAnswerTimeout = value;
}

bool TPhone::PortOpen() const {
    return FCOM && FCOM->IsOpen();
}

bool TPhone::InitPhone() {
    if (FPhase != Phase::Idle)
        return PortOpen();
    if (FEcho)
        FEcho->clear();
    if (!FCOM) {
        FCOM = new SerialPort(this);
        FCOM->setObjectName(QStringLiteral("COM"));
        FCOM->OnReceived = [this](SerialPort*) { Received(); };
        FCOM->OnFailed = [this](SerialPort*, const QString& reason) { PortFailed(reason); };
    }
    FInitialized = false;
    FInitAnswerPending = false;
    FAnswers.Clear();
    if (FCOM->IsOpen() && FCOM->Device() != FPort)
        FCOM->Close();
    if (!FCOM->IsOpen() && !FCOM->Open(FPort)) {
        FLastError = FCOM->LastError();
        return false;
    }
    if (!FCOM->Write(QByteArrayLiteral("AT+CMGF=0\r"))) {
        FLastError = FCOM->LastError();
        FCOM->Close();
        return false;
    }
    FInitialized = true;
    FInitAnswerPending = true;
    FPhase = Phase::InitPause;
    FTimer.start(kCommandPauseMs);
    return true;
}

bool TPhone::SendSMS(const QString& number, const QString& messagetext) {
    const std::optional<SmsPdu> pdu = BuildSmsPdu(number, messagetext, FSMSLang);
    if (!pdu) {
        Announce(QStringLiteral("the number %1 is not 11 digits").arg(number));
        return false;
    }
    if (Pending() >= kMaxPending) {
        Announce(QStringLiteral("%1 messages are already waiting for the modem").arg(Pending()));
        return false;
    }
    FQueue.push_back({pdu->pdu, pdu->tpduLength});
    if (FPhase != Phase::Idle)
        return true;
    StartNext();
    // StartNext stops idle only with the queue empty: this message failed at once, or it is on its way.
    return FPhase != Phase::Idle;
}

void TPhone::StartNext() {
    while (FPhase == Phase::Idle && !FQueue.empty()) {
        if (!PortOpen() || !FInitialized) {
            if (!InitPhone())
                Fail(FLastError, false);
            continue; // on success the pause of the initialisation runs first
        }
        const Message& m = FQueue.front();
        if (!FCOM->Write(QByteArrayLiteral("AT+CMGS=") + QByteArray::number(m.tpduLength) + '\r')) {
            FLastError = FCOM->LastError();
            FCOM->Close();
            Fail(FLastError, false);
            continue;
        }
        FPhase = Phase::CommandPause;
        FTimer.start(kCommandPauseMs);
    }
}

void TPhone::PauseEnded() {
    switch (FPhase) {
    case Phase::Idle:
        return;
    case Phase::InitPause:
        FPhase = Phase::Idle;
        StartNext();
        return;
    case Phase::CommandPause:
        // The modem's ">" prompt is not awaited: its pause has passed.
        if (!FCOM->Write(FQueue.front().pdu + "\x1A\r")) {
            FLastError = FCOM->LastError();
            FCOM->Close();
            Fail(FLastError);
            return;
        }
        FPhase = Phase::AwaitAnswer;
        FTimer.start(FAnswerTimeout);
        return;
    case Phase::AwaitAnswer:
        Fail(FAnswerTimeout % 1000 == 0
                 ? QStringLiteral("no answer from the modem within %1 s").arg(FAnswerTimeout / 1000)
                 : QStringLiteral("no answer from the modem within %1 ms").arg(FAnswerTimeout));
        return;
    }
}

void TPhone::Received() {
    const QByteArray data = FCOM->ReadAll();
    if (data.isEmpty())
        return;
    if (FEcho)
        FEcho->append(QString::fromLatin1(data));
    FAnswers.Take(data, [this](const QByteArray& answer) { FinalAnswer(answer); });
}

void TPhone::FinalAnswer(const QByteArray& line) {
    const bool error = line != "OK";
    if (FInitAnswerPending) {
        // The answer to "AT+CMGF=0": without PDU mode the message under way cannot be sent.
        FInitAnswerPending = false;
        if (error) {
            FInitialized = false;
            if (FPhase != Phase::Idle)
                Fail(QStringLiteral("AT+CMGF=0: %1").arg(QString::fromLatin1(line)));
        }
        return;
    }
    if (FPhase == Phase::CommandPause && error)
        Fail(QString::fromLatin1(line)); // the command was refused before its PDU
    else if (FPhase == Phase::AwaitAnswer)
        error ? Fail(QString::fromLatin1(line)) : Succeed();
    // Any other answer belongs to nothing sent and is left alone.
}

void TPhone::PortFailed(const QString& reason) {
    FInitialized = false;
    FInitAnswerPending = false;
    FLastError = reason;
    if (FPhase != Phase::Idle)
        Fail(reason);
}

void TPhone::Succeed() {
    FTimer.stop();
    FQueue.pop_front();
    FPhase = Phase::Idle;
    if (OnSMSSent)
        OnSMSSent(this);
    StartNext();
}

void TPhone::Fail(const QString& reason, bool next) {
    // The modem's state is unknown after a failure: the next message selects PDU mode again.
    FTimer.stop();
    FPhase = Phase::Idle;
    FInitialized = false;
    FInitAnswerPending = false;
    FLastError = reason;
    if (FQueue.empty())
        return; // an initialisation of its own, with no message waiting for it
    FQueue.pop_front();
    Announce(reason);
    if (next)
        StartNext();
}

void TPhone::Announce(const QString& reason) {
    FLastError = reason;
    if (OnSMSFailed)
        OnSMSFailed(this, reason);
}

} // namespace quelm
