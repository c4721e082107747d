#include "platform/serial_port.h"

#include <QSerialPort>

namespace quelm {

SerialPort::SerialPort(QObject* parent)
    : QObject(parent)
    , FPort(new QSerialPort(this)) {
    FPort->setObjectName(QStringLiteral("SerialDevice"));
    connect(FPort, &QSerialPort::readyRead, this, [this] {
        if (OnReceived)
            OnReceived(this);
    });
    connect(FPort, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { PortError(static_cast<int>(error)); });
}

SerialPort::~SerialPort() {
    OnReceived = nullptr;
    OnFailed = nullptr;
    Close();
}

bool SerialPort::Open(const QString& device) {
    Close();
    ++FOpenCount;
    FDevice = device;
    FLastError.clear();
    if (device.isEmpty()) {
        FLastError = QStringLiteral("no serial device is set");
        return false;
    }
    FPort->setPortName(device);
    FPort->setBaudRate(QSerialPort::Baud9600);
    FPort->setDataBits(QSerialPort::Data8);
    FPort->setParity(QSerialPort::NoParity);
    FPort->setStopBits(QSerialPort::OneStop);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    const QSignalBlocker quiet(FPort); // failures of the open are reported by the result, not as events
    if (!FPort->open(QIODevice::ReadWrite)) {
        FLastError = QStringLiteral("%1: %2").arg(device, FPort->errorString());
        FPort->clearError();
        return false;
    }
    // A pseudo-terminal or an adapter without modem lines cannot set them; the line then stays as it is.
    FPort->setDataTerminalReady(false);
    FPort->setRequestToSend(false);
    FPort->clearError();
    return true;
}

void SerialPort::Close() {
    if (FPort->isOpen())
        FPort->close();
    FPort->clearError();
}

bool SerialPort::IsOpen() const {
    return FPort->isOpen();
}

bool SerialPort::Write(const QByteArray& bytes) {
    if (!FPort->isOpen()) {
        FLastError = QStringLiteral("%1: the port is not open").arg(FDevice);
        return false;
    }
    if (FPort->write(bytes) != bytes.size()) {
        FLastError = QStringLiteral("%1: %2").arg(FDevice, FPort->errorString());
        return false;
    }
    // Hands the bytes to the driver now, without blocking, so that a pause timed from here starts when
    // they leave; what the driver cannot take yet follows from the event loop.
    FPort->flush();
    return true;
}

QByteArray SerialPort::ReadAll() {
    return FPort->readAll();
}

void SerialPort::PortError(int error) {
    switch (static_cast<QSerialPort::SerialPortError>(error)) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
    case QSerialPort::UnknownError:
        break;
    default: // no error, a time-out of a blocking call, an operation the device does not have
        return;
    }
    FLastError = QStringLiteral("%1: %2").arg(FDevice, FPort->errorString());
    // Closed later: the port's own signal handler is still running.
    QMetaObject::invokeMethod(
        this,
        [this, reason = FLastError, opened = FOpenCount] {
            if (opened != FOpenCount || !FPort->isOpen())
                return; // closed or opened again meanwhile
            Close();
            if (OnFailed)
                OnFailed(this, reason);
        },
        Qt::QueuedConnection);
}

} // namespace quelm
