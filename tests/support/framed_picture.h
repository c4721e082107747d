#pragma once
// Pictures of windows for the documentation: the offscreen platform draws no window frame, so a plain
// title bar that carries the window's title is drawn above the window's picture.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace quelm::test {

// Where a test keeps a picture: QUELM_TEST_SCREENSHOT_DIR when set (docs/ is refreshed that way), else
// the working folder, which the test program removes.
inline QString ScreenshotPath(const QString& name) {
    const QByteArray keep = qgetenv("QUELM_TEST_SCREENSHOT_DIR");
    return (keep.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(keep)) + QLatin1Char('/') + name;
}

inline QImage Framed(QWidget* window, const QImage& content) {
    constexpr int kTitleHeight = 26;
    QImage out(content.width() + 2, content.height() + kTitleHeight + 1, QImage::Format_RGB32);
    out.fill(QColor(60, 63, 65));
    QPainter p(&out);
    p.drawImage(1, kTitleHeight, content);
    QFont font = QApplication::font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(230, 230, 230));
    p.drawText(QRect(8, 0, out.width() - 16, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
               window->windowTitle());
    return out;
}

} // namespace quelm::test
