/*
 * Builds hidden recording names and sorts out what an earlier run left in the records and program
 * folders. FindLeftovers lists each folder through one shared filter that keeps only files last
 * changed before `before`. Records-folder names are matched by pattern as temporaries or
 * interrupted recordings. Program-folder names are matched against writer temporaries of the given
 * files.
 */
#include "alert/record_leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quelm {

QString RecordingClipPath(const QString& clipPath) {
    // With no slash, lastIndexOf gives -1 and the dot goes at the front, so "a.avi" becomes
    // ".a.avi.recording" and "/r/a.avi" becomes "/r/.a.avi.recording".
    const qsizetype slash = clipPath.lastIndexOf(QLatin1Char('/'));
    return clipPath.left(slash + 1) + QLatin1Char('.') + clipPath.mid(slash + 1) +
           QStringLiteral(".recording");
}

Leftovers FindLeftovers(const QString& recordsFolder, const QString& programFolder,
                        const QStringList& programFiles, const QDateTime& before) {
    Leftovers found;
    // Only names of the program's own files are looked at (a folder may hold years of records), and of
    // those only the ones older than this run.
    const auto filesIn = [&](const QString& folder, const QStringList& nameFilters) {
        std::vector<QFileInfo> files;
        // An empty folder name is skipped rather than handed to QDir, which would treat it as the
        // current directory.
        if (folder.isEmpty())
            return files;
        // QDir::Hidden is needed because the stage, repair and recording names begin with a dot.
        for (const QFileInfo& f : QDir(folder).entryInfoList(
                 nameFilters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            if (f.lastModified() < before)
                files.push_back(f);
        return files;
    };

    static const QRegularExpression stage(
        QStringLiteral("^\\.Warning_cam\\d+_.+\\.jpg\\.[0-9a-f]{8}\\.tmp$"));
    static const QRegularExpression part(QStringLiteral("^Warning_cam\\d+_.+\\.avi\\.part$"));
    static const QRegularExpression repair(QStringLiteral("^\\.Warning_cam\\d+_.+\\.avi\\.repair$"));
    static const QRegularExpression recording(QStringLiteral("^\\.(Warning_cam\\d+_.+\\.avi)\\.recording$"));
    for (const QFileInfo& f :
         filesIn(recordsFolder, {QStringLiteral(".Warning_cam*"), QStringLiteral("Warning_cam*.avi.part")})) {
        const QString name = f.fileName();
        if (stage.match(name).hasMatch() || part.match(name).hasMatch() || repair.match(name).hasMatch()) {
            found.temporaries << f.filePath();
        } else if (const auto m = recording.match(name); m.hasMatch()) {
            const QString clip = f.dir().filePath(m.captured(1));
            if (QFileInfo::exists(clip))
                found.temporaries << f.filePath();
            else
                found.recordings.push_back({f.filePath(), clip});
        }
    }

    // The settings and log writers write "<name>.XXXXXX" beside the file and rename it onto the name.
    QStringList writerTemporaries;
    for (const QString& file : programFiles)
        writerTemporaries << file + QStringLiteral(".??????");
    for (const QFileInfo& f : filesIn(programFolder, writerTemporaries))
        for (const QString& file : programFiles) {
            const QString name = f.fileName();
            // Each listed file is checked against every program file, since the listing does not
            // say which filter matched it. The size and prefix checks fix the suffix at six
            // characters: "a.ini.Xy12Z9" for "a.ini" is 5 + 7 = 12 long.
            if (name.size() == file.size() + 7 && name.startsWith(file + QLatin1Char('.'))) {
                static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
                if (suffix.match(name.right(6)).hasMatch())
                    found.temporaries << f.filePath();
            }
        }
    return found;
}

} // namespace quelm
