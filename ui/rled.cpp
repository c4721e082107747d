/*
 * Draws an LED-style bar graph and keeps the state that drives it. Each setter checks its value
 * against a range, stores it and repaints. CurrentLook packs the widget's size and fields into an
 * rled::Look, and the rled helpers turn that into the lit count and the coloured segment
 * rectangles. Painting renders the whole bar into an off-screen RGB32 image filled with the back
 * colour, then copies that image to the widget in one draw. Positions also arrive through the
 * PositionSink interface via SetPosition.
 */
#include "ui/rled.h"

#include <QPainter>
#include <limits>

namespace quelm {

namespace {
// Rebuilding from red, green and blue alone drops any alpha, so the setters' equality checks
// compare only the visible colour.
QColor Rgb24(QColor c) {
    return QColor(c.red(), c.green(), c.blue()); // colours are plain 24-bit RGB
}
} // namespace

TRLed::TRLed(QWidget* parent)
    : QWidget(parent)
    , FColorLow(0, 255, 0)
    , FColorHi(255, 0, 0)
    , FBackColor(0, 0, 0) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted from the off-screen picture
    // The default size is that of a vertical bar; SetOrientation swaps the two sides.
    resize(25, 152);
}

void TRLed::SetPosition(int position) {
    // A position above the full value is dropped, and the previous position stays in place.
    if (position > FMaxValue)
        return;
    // The detector reports every cycle: the bar repaints only when its lit segments change.
    const int before = rled::LitCount(BarCount(), FPosition, FMaxValue);
    FPosition = position;
    if (rled::LitCount(BarCount(), FPosition, FMaxValue) != before)
        repaint();
}

void TRLed::SetMaxValue(int value) {
    // A full value below 1 would leave the lit-segment arithmetic without meaning.
    if (value < 1 || value == FMaxValue)
        return;
    FMaxValue = value;
    repaint();
}

void TRLed::SetBreakPos(int value) {
    // The stored value is 8 bits wide, and 0 to 154 fits it.
    if (value < 0 || value >= 155)
        return;
    FBreakPos = static_cast<std::uint8_t>(value);
    repaint();
}

void TRLed::SetBarSize(int value) {
    // Values above 65535 would not fit the 16-bit field.
    if (value < 1 || value > std::numeric_limits<std::uint16_t>::max())
        return;
    if (FOrientation == TRLedOrientation::Vertical) {
        // The bar must leave more than 4 pixels beside one segment: a 152-pixel-high bar accepts
        // sizes up to 147.
        if (value == FBarSize || value >= height() - 4)
            return;
    } else if (value >= width() - 4) {
        return;
    }
    FBarSize = static_cast<std::uint16_t>(value);
    repaint();
}

void TRLed::SetOrientation(TRLedOrientation value) {
    if (value == FOrientation)
        return;
    FOrientation = value;
    // The left and top stay fixed, so a 25 x 152 bar becomes 152 x 25.
    setGeometry(x(), y(), height(), width());
    repaint();
}

void TRLed::SetColorLow(QColor value) {
    // Converted before the comparison, so a colour that differs only in alpha counts as unchanged
    // and causes no repaint.
    value = Rgb24(value);
    if (value == FColorLow)
        return;
    FColorLow = value;
    repaint();
}

void TRLed::SetColorHi(QColor value) {
    FColorHi = Rgb24(value);
    repaint();
}

void TRLed::SetBackColor(QColor value) {
    FBackColor = Rgb24(value);
    repaint();
}

bool TRLed::InPos(int i) const {
    return rled::InPos(i, BarCount(), FPosition, FMaxValue);
}

rled::Look TRLed::CurrentLook() const {
    return rled::Look{size(), FOrientation, FBarSize, FMaxValue, FPosition, FBreakPos, FColorLow, FColorHi};
}

QImage TRLed::Picture() const {
    QImage picture(size(), QImage::Format_RGB32);
    // A zero width or height gives a null image, which is returned without painting.
    if (picture.isNull())
        return picture;
    picture.fill(FBackColor);
    QPainter painter(&picture);
    // Segments are painted over the background fill in the order rled::Segments yields them.
    for (const rled::Segment& segment : rled::Segments(CurrentLook()))
        painter.fillRect(segment.rect, segment.color);
    return picture;
}

void TRLed::paintEvent(QPaintEvent*) {
    const QImage picture = Picture();
    QPainter painter(this);
    painter.drawImage(0, 0, picture); // one copy, so the bar does not flicker
}

} // namespace quelm
