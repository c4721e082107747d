/*
 * Switches the whole application between a light palette, a dark palette and the desktop's own
 * style and palette. Light and dark both run on the Fusion style with a stylesheet that draws tool
 * tips from the palette. ApplyTheme resolves the name through ThemeFor, and on its first call it
 * records the style the application started with. It then sets style, palette and stylesheet
 * together and stores the chosen name, which CurrentTheme reports. Both pieces of state are
 * function-local statics, so they are created on first use and last for the rest of the program.
 */
#include "ui/theme_manager.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace quelm {

namespace {

QString& Current() {
    // Holds the light theme until ApplyTheme first stores another.
    static QString current = QString::fromLatin1(kLightTheme);
    return current;
}

// The desktop's own style, remembered before the first switch replaces it.
QString& DesktopStyle() {
    // Stays empty until the first ApplyTheme call fills it.
    static QString style;
    return style;
}

QPalette LightPalette() {
    QPalette p;
    const QColor window(0xEF, 0xEF, 0xEF), text(0x1E, 0x1E, 0x1E), base(Qt::white);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xF6, 0xF6, 0xF6));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xE6, 0xE6, 0xE6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Link, QColor(0x20, 0x60, 0xB0));
    // setColor without a group sets a role in every group, so this loop must follow those calls,
    // or the disabled grey would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x9A, 0x9A, 0x9A));
    return p;
}

QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2D, 0x2F, 0x33), text(0xE6, 0xE6, 0xE6), base(0x1F, 0x21, 0x24);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x29, 0x2B, 0x2F));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3A, 0x3D, 0x42));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x60, 0x60));
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x8E, 0xD9));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3D, 0x42));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x8A, 0x8A));
    p.setColor(QPalette::Link, QColor(0x6A, 0xB0, 0xF0));
    // The shading roles are set here so that frames and borders drawn from them match the dark
    // window; the tool-tip border in kStyleSheet reads palette(mid).
    p.setColor(QPalette::Light, QColor(0x4A, 0x4D, 0x52));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x43, 0x48));
    p.setColor(QPalette::Mid, QColor(0x26, 0x28, 0x2B));
    p.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1B));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7A, 0x7A, 0x7A));
    // Disabled input fields take the window colour, so they stand apart from enabled ones drawn on
    // the darker base.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

// The tool tips follow the palette; Fusion otherwise draws them with the system's colours.
constexpr char kStyleSheet[] =
    "QToolTip { color: palette(tooltip-text); background-color: palette(tooltip-base);"
    " border: 1px solid palette(mid); }";

} // namespace

QStringList ThemeNames() {
    return {QString::fromLatin1(kLightTheme), QString::fromLatin1(kDarkTheme),
            QString::fromLatin1(kDesktopTheme)};
}

QString ThemeFor(const QString& name) {
    // Surrounding blanks and case are ignored: " dark " gives "Dark", while an empty or unknown
    // name falls through to the light theme.
    for (const QString& theme : ThemeNames())
        if (theme.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return theme;
    return QString::fromLatin1(kLightTheme);
}

void ApplyTheme(const QString& name) {
    const QString theme = ThemeFor(name);
    // The starting style is captured only once and before any setStyle, so the desktop theme can
    // always return to it, even after several Fusion themes.
    if (DesktopStyle().isEmpty())
        DesktopStyle() = QApplication::style()->name();
    if (theme == QLatin1String(kDesktopTheme)) {
        // A new style object is created from the remembered name.
        QApplication::setStyle(QStyleFactory::create(DesktopStyle()));
        // The restored style's own standard palette replaces whichever theme palette was set
        // before.
        QApplication::setPalette(QApplication::style()->standardPalette());
        // The tool-tip stylesheet is removed, so tool tips use the desktop style's own look.
        qApp->setStyleSheet(QString());
    } else {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Every theme here except the dark one is the light one, since ThemeFor returns only the
        // three known names.
        QApplication::setPalette(theme == QLatin1String(kDarkTheme) ? DarkPalette() : LightPalette());
        qApp->setStyleSheet(QString::fromLatin1(kStyleSheet));
    }
    // The name is stored only after style, palette and stylesheet have all been applied.
    Current() = theme;
}

QString CurrentTheme() {
    return Current();
}

} // namespace quelm
