/*
 * Copies the settings and the q x q control-zone block into an AlgOptions, runs the editor on it,
 * and takes the edited values back only on Apply.
 */
#include "detector/alg_options.h"

#include "detector/alg_thread.h"

#include <algorithm>

namespace quelm {

bool AlgThread::OptionsDialog(const OptionsEditor& editor) {
    AlgOptions options;
    options.threshold1 = threshold1;
    options.qzones = qzones;
    options.FullFrame = FullFrame;
    const int q = std::clamp<int>(qzones, 1, MaxZones);
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < q; ++j)
            options.ControlZone[i][j] = ControlZone[i][j];
    if (!editor || !editor(options))
        return false;
    threshold1 = options.threshold1;
    qzones = static_cast<std::uint8_t>(std::clamp<int>(options.qzones, 1, MaxZones));
    FullFrame = options.FullFrame;
    // Cleared first, so marks outside a smaller new block do not survive.
    ControlZone = ControlZoneGrid{};
    for (int i = 0; i < qzones; ++i)
        for (int j = 0; j < qzones; ++j)
            ControlZone[i][j] = options.ControlZone[i][j];
    return true;
}

} // namespace quelm
