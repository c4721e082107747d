// The main window's start-up care of what an interrupted run left: its half-written temporaries are
// removed, and the clip of an alert that was still recording is repaired (re-multiplexed, so that it has
// its index) and moved under the name of the record it belongs to, with a log entry.
#include "alert/record_leftovers.h"
#include "capture/clip_repair.h"
#include "core/program_folder.h"
#include "core/safe_file.h"
#include "core/thread_handover.h"
#include "ui/quelm_form.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>

namespace quelm {

void TQuelmForm::RecoverRecords() {
    // Without a records folder the records are written in the working folder.
    const QString records = FSettings.savefolder.isEmpty() ? QDir::currentPath() : FSettings.savefolder;
    const Leftovers found = FindLeftovers(
        records, ProgramFolder(), {QLatin1String(kSettingsFileName), QStringLiteral("log.log")}, FStartedAt);
    for (const QString& file : found.temporaries)
        if (!QFile::remove(file))
            std::fprintf(stderr, "quelm: cannot remove the left-over temporary file %s\n", qPrintable(file));
    if (found.recordings.empty())
        return;
    FRecovery = std::async(std::launch::async, [this, clips = found.recordings] {
        std::vector<RecoveryNote> notes;
        for (const InterruptedClip& c : clips) {
            const QString temp = c.recording.chopped(10) + QStringLiteral(".repair"); // ".recording"
            const QString why = RemuxClip(c.recording, temp);
            // The repaired bytes reach the disk before the rename names them as the record.
            if (why.isEmpty() && SyncFile(temp) && QFile::rename(temp, c.clip)) {
                SyncFolderOf(c.clip);
                QFile::remove(c.recording);
                notes.push_back(
                    {QStringLiteral("The clip %1 of an interrupted alert was repaired and kept.").arg(c.clip),
                     1});
                continue;
            }
            QFile::remove(temp);
            // What cannot be repaired is kept as it was recorded: a player may still read part of it.
            if (QFile::rename(c.recording, c.clip))
                notes.push_back(
                    {QStringLiteral("The clip %1 of an interrupted alert could not be repaired "
                                    "(%2); it is kept as it was recorded.")
                         .arg(c.clip, why.isEmpty() ? QStringLiteral("it could not be written") : why),
                     2});
            else
                notes.push_back(
                    {QStringLiteral("Cannot keep the clip %1 of an interrupted alert: it stays as %2.")
                         .arg(c.clip, c.recording),
                     2});
        }
        PostTo(this, [this] { HarvestRecovery(false); });
        return notes;
    });
}

void TQuelmForm::HarvestRecovery(bool wait) {
    if (!FRecovery.valid())
        return;
    if (!wait && FRecovery.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    for (const RecoveryNote& note : FRecovery.get())
        AddLog(note.text, note.kind);
}

} // namespace quelm
