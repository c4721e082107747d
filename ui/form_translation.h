#pragma once
// Translating a window from a language file: section N (the window's object name) gives captions and
// texts, section N ".Hint" gives hints, each key naming a component the window owns.
#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace quelm {

class LangFile;

// Applies the language's file to the window: the key "Caption" (written exactly so) sets the window's
// title, even to an empty one; any other key with a non-empty value sets the text of the component it
// names (matched without regard to case), and a key of the ".Hint" section its hint. Unknown keys, empty
// values and a missing file change nothing.
void TranslateForm(QWidget* window, const QString& language);
void TranslateForm(QWidget* window, const LangFile& file);

// The components a window owns: its descendants, without entering another window (a dialog or any other
// top-level widget parented to it); its menus belong to it.
QList<QObject*> FormComponents(QWidget* window);
// The owned component of that name, matched without regard to case; null when there is none.
QObject* FindFormComponent(QWidget* window, const QString& name);

// Whether a component has a text a translation can set: the caption of a menu item, label, button, check
// box, group box or tab page, or the content of an edit field (any object with a writable "text",
// "title", "plainText" or "currentText" property).
bool HasComponentText(const QObject* component);
QString ComponentText(const QObject* component);
void SetComponentText(QObject* component, const QString& text);
// Whether the component has a hint (a widget, a menu item, the tray icon).
bool HasComponentHint(const QObject* component);
QString ComponentHint(const QObject* component);
void SetComponentHint(QObject* component, const QString& hint);

} // namespace quelm
