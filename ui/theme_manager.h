#pragma once
// The visual themes of the program: a light theme (the default, which "MacOS2" and any unknown name
// select), a dark theme and one that follows the desktop's own style and palette. Switching a theme
// restyles every window of the application at once.
#include <QString>
#include <QStringList>

namespace quelm {

inline constexpr char kLightTheme[] = "Light";
inline constexpr char kDarkTheme[] = "Dark";
inline constexpr char kDesktopTheme[] = "Desktop";

// The names of the themes, in the order the options dialog lists them.
QStringList ThemeNames();
// The theme a stored name selects: the name itself when it is one of ThemeNames() (matched without regard
// to case), else the light theme.
QString ThemeFor(const QString& name);
// Switches the application to the theme the name selects; needs a QApplication.
void ApplyTheme(const QString& name);
// The theme last applied; the light theme before any.
QString CurrentTheme();

} // namespace quelm
