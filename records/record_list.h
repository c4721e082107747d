#pragma once
// The records of the records folder as the browser lists them: the image files of one folder sorted by
// name without regard to case, the clip that belongs to each snapshot, and the clip length as shown.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace quelm {

// True for the file name extensions the browser lists (.gif .pcx .ani .png .jpg .jpeg .bmp .ico .emf .wmf).
bool IsRecordImage(const QString& fileName);

// Full paths of the listed image files of folder, sorted by file name without regard to case. A missing
// or unreadable folder gives an empty list.
QStringList ScanRecordFolder(const QString& folder);

// The clip of a snapshot: its path with the last three characters replaced by "avi".
QString RecordClipPath(const QString& snapshotPath);

// A length in milliseconds as "hh:mm:ss" (hours not wrapped at a day).
QString FormatClipLength(std::int64_t ms);

} // namespace quelm
