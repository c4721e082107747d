/*
 * Finds the image files of a folder and orders them for the records browser, derives the clip path
 * of a snapshot, and formats clip lengths. The folder scan reads the names only, keeps those whose
 * extension IsRecordImage accepts, and sorts them before making full paths.
 */
#include "records/record_list.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace quelm {

bool IsRecordImage(const QString& fileName) {
    static const std::array<QString, 10> kExtensions = {
        QStringLiteral("gif"), QStringLiteral("pcx"),  QStringLiteral("ani"), QStringLiteral("png"),
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"), QStringLiteral("ico"),
        QStringLiteral("emf"), QStringLiteral("wmf")};
    // Only the text after the last dot counts: "a.JPG" is listed, while "jpg" with no dot and "a."
    // are not.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(fileName).mid(dot + 1);
    return std::any_of(kExtensions.begin(), kExtensions.end(),
                       [ext](const QString& e) { return ext.compare(e, Qt::CaseInsensitive) == 0; });
}

QStringList ScanRecordFolder(const QString& folder) {
    // Returns early because QDir with an empty path would list the current directory.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // Names only: one directory read, no per-file stat beyond what the listing gives.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList images;
    images.reserve(names.size());
    for (const QString& name : names)
        if (IsRecordImage(name))
            images.push_back(name);
    std::sort(images.begin(), images.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b; // names differing only in case keep a fixed order
    });
    QStringList paths;
    paths.reserve(images.size());
    for (const QString& name : images)
        paths.push_back(dir.filePath(name));
    return paths;
}

QString RecordClipPath(const QString& snapshotPath) {
    // "shot.jpg" gives "shot.avi"; a path shorter than three characters gives just "avi".
    return snapshotPath.left(std::max<qsizetype>(0, snapshotPath.size() - 3)) + QStringLiteral("avi");
}

QString FormatClipLength(std::int64_t ms) {
    // A negative length shows as 00:00:00. Example: 3723000 ms gives 01:02:03; hours over 99 take
    // more digits.
    if (ms < 0)
        ms = 0;
    return QString::asprintf("%.2d:%.2d:%.2d", static_cast<int>(ms / 3600000),
                             static_cast<int>((ms % 3600000) / 60000), static_cast<int>((ms % 60000) / 1000));
}

} // namespace quelm
