#include "core/safe_file.h"

#include <QSaveFile>

namespace quelm {

QString ReplaceFileContent(const QString& fileName, const QByteArray& bytes) {
    // Unbuffered, so that a short write (a full disk) shows in write()'s count instead of being lost in a
    // buffer flush that commit() does not check.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.error() == QFileDevice::NoError
                                   ? QStringLiteral("only part of it could be written (is the disk full?)")
                                   : file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace quelm
