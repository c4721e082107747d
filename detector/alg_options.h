#pragma once
// The detector settings that its options dialog edits, and the editor it opens.
#include "detector/control_zone_list.h"

#include <cstdint>
#include <functional>

namespace quelm {

struct AlgOptions {
    std::uint8_t threshold1 = 32; // alert threshold, 1..100 as the editor keeps it
    std::uint8_t qzones = 15;     // zones per row and per column, 1..MaxZones
    bool FullFrame = false;
    ControlZoneGrid ControlZone{}; // [column - 1][row - 1]; the block [1..qzones, 1..qzones] carries meaning
};

// Shows the options and lets the user change them: true with the edited values in options when the user
// applied them, false (options unspecified) when the user cancelled.
using OptionsEditor = std::function<bool(AlgOptions& options)>;

} // namespace quelm
