#pragma once
// Widgets placed at fixed pixel boxes, as the small set-up dialogs lay out their controls.
#include <QFont>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace quelm {

// A new W named name in parent at (x, y), w x h.
template <typename W>
W* PlaceWidget(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A push button that does not take Return for itself.
inline QPushButton* PlaceButton(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* button = PlaceWidget<QPushButton>(parent, name, x, y, w, h);
    button->setAutoDefault(false);
    return button;
}

// One pixel-sized face for a window whose controls have fixed boxes, so that their captions fit.
inline void SetPixelFace(QWidget* window, int pixels) {
    QFont face = window->font();
    face.setPixelSize(pixels);
    window->setFont(face);
}

} // namespace quelm
