#pragma once
// The external detectors: dry contacts on the status lines of the first parallel port. Each status bit is
// an input numbered bit index minus 2 (inputs 1 to 5 are Error, Select, Paper-out, Acknowledge and Busy);
// an input reading 0 is closed. Busy reads inverted at the register. A poll compares the status register
// with the accepted baseline; a closing input reports an alert and leaves the baseline where it was, so
// that every following poll reports again while the contact stays closed.
#include "detector/detector_ports.h"

#include <cstdint>
#include <vector>

namespace quelm {

// Register addresses of the first parallel port.
inline constexpr std::uint16_t kLptDataPort = 0x378;
inline constexpr std::uint16_t kLptStatusPort = 0x379;
inline constexpr std::uint16_t kLptControlPort = 0x37A;

// The offset a poll gives DecodeChangedBits: bit index 0 is input -2.
inline constexpr int kLptInputOffset = -3;
// The input on the Busy line, which reads inverted at the register.
inline constexpr int kLptBusyInput = 5;

// Raw reads of the port's registers by address; whatever byte comes back is used.
class PortInput {
public:
    virtual ~PortInput() = default;
    virtual std::uint8_t Inp32(std::uint16_t address) = 0;
};

// One changed input of a poll: its number and its value in the new reading (1 set, 0 clear).
struct ChangedInput {
    int Input = 0;
    int Value = 0;
    bool operator==(const ChangedInput&) const = default;
};

// Every bit that differs between Old and New, in ascending bit order, as (bit index + 1 + Offset, value
// of the bit in New).
std::vector<ChangedInput> DecodeChangedBits(std::uint8_t Old, std::uint8_t New, int Offset);

// The three registers as read at start-up.
struct LptRegisters {
    std::uint8_t Data = 0;
    std::uint8_t Control = 0;
    std::uint8_t Status = 0;
};

// Reads data, control and status, in this order.
LptRegisters ReadLptPorts(PortInput& port);

// One poll: reads the status register and compares it with Status, the accepted baseline. The first
// changed input whose value (Busy inverted) is 0 reports DoAlert(true) to the alerter and ends the poll
// with the baseline unchanged; when none does, the reading becomes the baseline. True when it reported.
bool ScanExternalDetectors(PortInput& port, std::uint8_t& Status, AlertSink& alerter);

} // namespace quelm
