#pragma once
// Repair of a clip whose recording was interrupted (a kill, a power cut): its frames are all in the file
// but the index and the header's counts were never written. Re-multiplexing the streams writes a
// complete AVI with its index. Runs its own small pipeline; callable from any thread.
#include <QString>

namespace quelm {

// Reads the AVI `from` and writes its streams, unchanged, as a complete AVI `to` (replaced when it
// exists). Returns an empty string on success, else the reason; `to` is removed after a failure.
QString RemuxClip(const QString& from, const QString& to, int timeoutSeconds = 300);

} // namespace quelm
