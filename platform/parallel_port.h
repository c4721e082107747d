#pragma once
// The first parallel port, read through Linux ppdev (/dev/parport0), or through a file that stands in
// for it (QUELM_VIRTUAL_PARPORT: its first three bytes are the data, status and control registers, read
// afresh at each read). A port that cannot be read gives the last bytes it gave, 0xFF before any, so a
// missing or failing port reads as constant bytes and raises nothing; Problem() says why.
#include "alert/external_detectors.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace quelm {

class ParallelPort : public PortInput {
public:
    enum class Kind { Device, File };

    // The device of the first parallel port.
    static constexpr char kFirstPortDevice[] = "/dev/parport0";

    // The file QUELM_VIRTUAL_PARPORT names, when it is set, else the first port's device.
    static std::unique_ptr<ParallelPort> FirstPort();

    // Opens nothing yet: the device is opened and claimed at the first read, and again after a failure.
    ParallelPort(QString path, Kind kind);
    ~ParallelPort() override;
    ParallelPort(const ParallelPort&) = delete;
    ParallelPort& operator=(const ParallelPort&) = delete;

    // The register at 0x378 (data), 0x379 (status) or 0x37A (control); 0xFF for any other address.
    std::uint8_t Inp32(std::uint16_t address) override;

    // Why the last read did not come from the port ("cannot open /dev/parport0 (No such file or
    // directory)"); empty when it did.
    const QString& Problem() const { return FProblem; }
    const QString& Path() const { return FPath; }
    Kind PortKind() const { return FKind; }

private:
    bool ReadDevice(int reg, std::uint8_t& value);
    bool ReadFile(int reg, std::uint8_t& value);
    bool OpenDevice();
    void CloseDevice();

    QString FPath;
    Kind FKind;
    int FFd = -1;
    bool FClaimed = false;
    QString FProblem;
    std::array<std::uint8_t, 3> FHeld{0xFF, 0xFF, 0xFF}; // data, status, control as last read
};

} // namespace quelm
