#pragma once
// What an interrupted run leaves behind (a kill, a crash, a power cut): half-written temporary files of
// its own, removed at the next start, and the clip of an alert that was still recording, which is kept
// and moved to its record's name. An alert's clip is recorded under a hidden name beside its record, so
// that it belongs to its snapshot even after an interruption and its end is a rename on one file system.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace quelm {

// The hidden name a clip is recorded under until its alert ends: "." + its file name + ".recording", in
// its folder.
QString RecordingClipPath(const QString& clipPath);

struct InterruptedClip {
    QString recording; // the hidden file the recording wrote
    QString clip;      // the record's name it belongs under
};

struct Leftovers {
    QStringList temporaries;                 // to remove: nothing in them can be used
    std::vector<InterruptedClip> recordings; // to repair and keep
};

// Looks in the records folder for hidden snapshot stages (".<record>.jpg.<8 hex>.tmp"), clip copies
// ("<record>.avi.part"), clip repairs (".<record>.avi.repair") and interrupted recordings
// (".<record>.avi.recording"), and in the program folder for the temporaries of the settings and log
// writers ("<name>.XXXXXX" beside each of `programFiles`). Only files last changed before `before` count,
// so that nothing this run is writing is touched. A recording whose record already exists (its rename
// completed) is a temporary.
Leftovers FindLeftovers(const QString& recordsFolder, const QString& programFolder,
                        const QStringList& programFiles, const QDateTime& before);

} // namespace quelm
