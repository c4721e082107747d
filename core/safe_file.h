#pragma once
// Whole-file writes that never leave a file half-written: the bytes go to a temporary file beside the
// target and replace it by a rename, so a crash or a full disk leaves either the old file or the new one.
#include <QByteArray>
#include <QString>

namespace quelm {

// Replaces fileName's content by bytes. Returns an empty string on success, else the reason (the file is
// then as it was before the call and no temporary file is left).
QString ReplaceFileContent(const QString& fileName, const QByteArray& bytes);

// Makes the file's bytes reach the disk; false when it cannot be opened or synced.
bool SyncFile(const QString& path);
// Makes the folder holding path reach the disk, so that a rename there survives a crash.
void SyncFolderOf(const QString& path);

} // namespace quelm
