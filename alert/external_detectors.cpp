/*
 * Turns changes of the parallel port's status register into numbered inputs and alerts.
 * ScanExternalDetectors reads the register and hands it, with the caller's baseline, to
 * DecodeChangedBits. It then inverts Busy and alerts on the first closed input; if none is closed,
 * the reading becomes the baseline.
 */
#include "alert/external_detectors.h"

namespace quelm {

std::vector<ChangedInput> DecodeChangedBits(std::uint8_t Old, std::uint8_t New, int Offset) {
    std::vector<ChangedInput> changed;
    // Example: Old 0x7F and New 0x77 differ only in bit 3, which gives input 3 + 1 - 3 = 1 with
    // value 0.
    const unsigned diff = static_cast<unsigned>(Old ^ New);
    for (int bit = 0; bit < 8; ++bit)
        if (diff & (1u << bit))
            changed.push_back({bit + 1 + Offset, (New >> bit) & 1});
    return changed;
}

LptRegisters ReadLptPorts(PortInput& port) {
    LptRegisters r;
    r.Data = port.Inp32(kLptDataPort);
    r.Control = port.Inp32(kLptControlPort);
    r.Status = port.Inp32(kLptStatusPort);
    return r;
}

bool ScanExternalDetectors(PortInput& port, std::uint8_t& Status, AlertSink& alerter) {
    const std::uint8_t b = port.Inp32(kLptStatusPort);
    if (b == Status)
        return false;
    for (ChangedInput c : DecodeChangedBits(Status, b, kLptInputOffset)) {
        if (c.Input == kLptBusyInput)
            c.Value = 1 - c.Value;
        if (c.Value == 0) {
            alerter.DoAlert(true);
            return true; // not accepted: the next poll sees the closed contact again
        }
    }
    Status = b;
    return false;
}

} // namespace quelm
