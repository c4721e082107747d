#include "platform/parallel_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quelm {

namespace {

QString Cause(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The index of a register in the held bytes: data, status, control; -1 for any other address.
int RegisterOf(std::uint16_t address) {
    switch (address) {
    case kLptDataPort:
        return 0;
    case kLptStatusPort:
        return 1;
    case kLptControlPort:
        return 2;
    default:
        return -1;
    }
}

} // namespace

std::unique_ptr<ParallelPort> ParallelPort::FirstPort() {
    const QString file = qEnvironmentVariable("QUELM_VIRTUAL_PARPORT");
    if (!file.isEmpty())
        return std::make_unique<ParallelPort>(file, Kind::File);
    return std::make_unique<ParallelPort>(QLatin1String(kFirstPortDevice), Kind::Device);
}

ParallelPort::ParallelPort(QString path, Kind kind)
    : FPath(std::move(path))
    , FKind(kind) {}

ParallelPort::~ParallelPort() {
    CloseDevice();
}

std::uint8_t ParallelPort::Inp32(std::uint16_t address) {
    const int reg = RegisterOf(address);
    if (reg < 0)
        return 0xFF;
    std::uint8_t value = 0;
    const bool ok = FKind == Kind::File ? ReadFile(reg, value) : ReadDevice(reg, value);
    if (!ok)
        return FHeld[reg];
    FProblem.clear();
    FHeld[reg] = value;
    return value;
}

bool ParallelPort::ReadFile(int reg, std::uint8_t& value) {
    const QByteArray name = FPath.toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FProblem = QStringLiteral("cannot open %1 (%2)").arg(FPath, Cause(errno));
        return false;
    }
    unsigned char bytes[3];
    ssize_t got;
    do
        got = ::pread(fd, bytes, sizeof bytes, 0);
    while (got < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (got < 0) {
        FProblem = QStringLiteral("cannot read %1 (%2)").arg(FPath, Cause(error));
        return false;
    }
    if (got < static_cast<ssize_t>(sizeof bytes)) {
        FProblem = QStringLiteral("%1 holds %2 of the 3 register bytes").arg(FPath).arg(got);
        return false;
    }
    value = bytes[reg];
    return true;
}

bool ParallelPort::OpenDevice() {
    const QByteArray name = FPath.toLocal8Bit();
    FFd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (FFd < 0) {
        FProblem = QStringLiteral("cannot open %1 (%2)").arg(FPath, Cause(errno));
        return false;
    }
    // Exclusive, so that the claim fails at once when the printer driver or another program has the
    // port, instead of blocking the caller until it is free.
    if (::ioctl(FFd, PPEXCL) != 0 || ::ioctl(FFd, PPCLAIM) != 0) {
        // ppdev refuses the exclusive registration with ENXIO while another driver is on the port.
        const int error = errno;
        const QString why = error == ENXIO || error == EBUSY
                                ? QStringLiteral("another driver, such as the printer driver lp, holds it")
                                : Cause(error);
        FProblem = QStringLiteral("cannot claim %1 (%2)").arg(FPath, why);
        CloseDevice();
        return false;
    }
    FClaimed = true;
    return true;
}

void ParallelPort::CloseDevice() {
    if (FFd < 0)
        return;
    if (FClaimed)
        ::ioctl(FFd, PPRELEASE);
    FClaimed = false;
    ::close(FFd);
    FFd = -1;
}

bool ParallelPort::ReadDevice(int reg, std::uint8_t& value) {
    if (FFd < 0 && !OpenDevice())
        return false;
    static constexpr unsigned long kRequests[3] = {PPRDATA, PPRSTATUS, PPRCONTROL};
    unsigned char byte = 0;
    if (::ioctl(FFd, kRequests[reg], &byte) != 0) {
        // An adapter that went away: the next read opens the device afresh.
        FProblem = QStringLiteral("cannot read %1 (%2)").arg(FPath, Cause(errno));
        CloseDevice();
        return false;
    }
    value = byte;
    return true;
}

} // namespace quelm
