#pragma once
// A small file system of its own for one test, so that a full disk can be reached without filling the
// machine's: a tmpfs mounted on a temporary folder (root only; a test skips with a message elsewhere),
// unmounted and removed when the test ends.
#include "support/temp_dir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace quelm::test {

class SmallDisk {
public:
    // Mounted on a temporary folder of its own, or on the existing folder `at` (hiding what it holds
    // until the disk goes).
    explicit SmallDisk(int sizeKiB, const QString& at = QString())
        : path_(at.isEmpty() ? dir_.path() : at) {
        const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k";
        if (!dir_.ok())
            why_ = QStringLiteral("no temporary folder");
        else if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) != 0)
            why_ = QStringLiteral("cannot mount a tmpfs (%1); the full-disk test needs root")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    // Why the disk could not be made, for the skip message.
    const QString& why() const { return why_; }
    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

    // Fills the disk with a file "filler" up to the last byte, then gives `room` bytes back; Free()
    // removes it again.
    void Fill(qint64 room = 0) {
        QFile filler(file(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.constData(), 1) == 1) {
        }
        if (room > 0)
            filler.resize(std::max<qint64>(0, filler.size() - room));
    }
    void Free() { QFile::remove(file(QStringLiteral("filler"))); }

private:
    TempDir dir_;
    QString path_;
    bool mounted_ = false;
    QString why_;
};

} // namespace quelm::test
