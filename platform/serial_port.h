#pragma once
// A serial port opened by its device path (/dev/ttyS0, /dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal)
// at the modem's line settings: 9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control, DTR and
// RTS held inactive. Writes are queued and leave in order while the event loop runs; received characters
// are announced on the thread that owns the port.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSerialPort;

namespace quelm {

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Opens the device; false with LastError() set when it cannot be opened or set up.
    bool Open(const QString& device);
    void Close();
    bool IsOpen() const;
    const QString& Device() const { return FDevice; }

    // Passes the bytes to the driver as far as it takes them at once and queues the rest; false with
    // LastError() set when the port refuses them.
    bool Write(const QByteArray& bytes);
    // The characters received and not read yet.
    QByteArray ReadAll();

    // The system's reason for the last failure ("No such file or directory", "Permission denied").
    const QString& LastError() const { return FLastError; }

    // Characters have arrived.
    std::function<void(SerialPort* sender)> OnReceived;
    // The open port failed (device removed, I/O error); the port is closed when this is called.
    std::function<void(SerialPort* sender, const QString& reason)> OnFailed;

private:
    void PortError(int error);

    QSerialPort* FPort = nullptr; // owned as a child
    QString FDevice;
    QString FLastError;
    unsigned FOpenCount = 0; // tells a late failure of an earlier opening from one of the current
};

} // namespace quelm
