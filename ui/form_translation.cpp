/*
 * Finds a window's own components by walking its QObject tree, reads and writes their texts and
 * hints through Qt's meta-object properties, and applies a language file to them. A tab page's
 * text is its tab's text; any other component's text is the first writable text-like property it
 * has. A hint is a writable "toolTip" property, or for a submenu its entry's action. TranslateForm
 * drives it all: one pass over the window's section sets the title and texts, a second over the
 * ".Hint" section sets hints, and each key is resolved by a case-insensitive search of
 * FormComponents.
 */
#include "ui/form_translation.h"

#include "core/lang_file.h"

#include <QAction>
#include <QMenu>
#include <QMetaProperty>
#include <QTabWidget>
#include <QWidget>

namespace quelm {

namespace {

// Compared with == in TranslateForm, so only this exact spelling sets the title; any other casing
// is looked up as a component name instead.
const QString kCaptionKey = QStringLiteral("Caption");
const QString kHintSuffix = QStringLiteral(".Hint");

// A page of a tab widget: its caption is the tab's text.
QTabWidget* TabOwner(const QObject* component) {
    // Non-widgets and widgets without a parent cannot be tab pages.
    const auto* page = qobject_cast<const QWidget*>(component);
    if (!page || !page->parentWidget())
        return nullptr;
    // A page sits in the tab widget's internal stack.
    auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
    // indexOf confirms the widget is one of the tab widget's pages and not just some other child
    // found two levels up; -1 gives null.
    return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

// The writable property that holds the component's text, or an invalid one.
QMetaProperty TextProperty(const QObject* component) {
    const QMetaObject* meta = component->metaObject();
    // Tried in this order, so a component with both "text" and "title" is served by "text"; a
    // read-only property is skipped and the next name is tried.
    for (const char* name : {"text", "title", "plainText", "currentText"}) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable())
            return meta->property(index);
    }
    // An invalid QMetaProperty, which HasComponentText and the setters take as "no text".
    return {};
}

// Depth-first, parent before children, so FindFormComponent returns the first match in this order
// when two names differ only by case.
void Collect(QObject* parent, QList<QObject*>& out) {
    for (QObject* child : parent->children()) {
        const auto* widget = qobject_cast<QWidget*>(child);
        // A QMenu is a top-level widget too, yet it belongs to the window that parents it, so it
        // is entered.
        if (widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget))
            continue; // another window, with components of its own
        out << child;
        Collect(child, out);
    }
}

} // namespace

QList<QObject*> FormComponents(QWidget* window) {
    QList<QObject*> components;
    if (window)
        Collect(window, components);
    return components;
}

QObject* FindFormComponent(QWidget* window, const QString& name) {
    // Unnamed objects have an empty name, so an empty key would match the first of them.
    if (name.isEmpty())
        return nullptr;
    // The whole tree is walked again on each call: K keys mean K walks.
    for (QObject* component : FormComponents(window))
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}

bool HasComponentText(const QObject* component) {
    return component && (TabOwner(component) || TextProperty(component).isValid());
}

QString ComponentText(const QObject* component) {
    if (!component)
        return {};
    // Checked before the property lookup, so a tab page's caption is always its tab text.
    if (QTabWidget* tabs = TabOwner(component))
        return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(qobject_cast<const QWidget*>(component))));
    const QMetaProperty property = TextProperty(component);
    return property.isValid() ? property.read(component).toString() : QString();
}

void SetComponentText(QObject* component, const QString& text) {
    if (!component)
        return;
    if (QTabWidget* tabs = TabOwner(component)) {
        tabs->setTabText(tabs->indexOf(qobject_cast<QWidget*>(component)), text);
        return;
    }
    const QMetaProperty property = TextProperty(component);
    if (property.isValid())
        property.write(component, text);
}

// Widgets, menu items and the tray icon have a "toolTip" property; a submenu's hint belongs to its entry
// in the parent menu.
QObject* HintHolder(const QObject* component) {
    if (!component)
        return nullptr;
    if (const auto* menu = qobject_cast<const QMenu*>(component))
        return menu->menuAction();
    const int index = component->metaObject()->indexOfProperty("toolTip");
    return index >= 0 && component->metaObject()->property(index).isWritable()
               ? const_cast<QObject*>(component)
               : nullptr;
}

bool HasComponentHint(const QObject* component) {
    return HintHolder(component) != nullptr;
}

QString ComponentHint(const QObject* component) {
    const QObject* holder = HintHolder(component);
    return holder ? holder->property("toolTip").toString() : QString();
}

void SetComponentHint(QObject* component, const QString& hint) {
    if (QObject* holder = HintHolder(component))
        holder->setProperty("toolTip", hint);
}

void TranslateForm(QWidget* window, const QString& language) {
    const QString path = LangFilePath(language);
    if (!path.isEmpty())
        TranslateForm(window, LangFile::FromFile(path));
}

void TranslateForm(QWidget* window, const LangFile& file) {
    // An empty file changes nothing, not even the title.
    if (!window || file.IsEmpty())
        return;
    const QString section = window->objectName();
    // Without an object name there is no section to read.
    if (section.isEmpty())
        return;
    for (const QString& key : file.Keys(section)) {
        const QString value = file.Value(section, key);
        // Handled before the empty-value check, so an empty "Caption" blanks the title.
        if (key == kCaptionKey) {
            window->setWindowTitle(value);
            continue;
        }
        if (value.isEmpty())
            continue;
        // Keys naming no owned component are skipped.
        if (QObject* component = FindFormComponent(window, key))
            SetComponentText(component, value);
    }
    // For example, the window "FGraphConfig" takes its hints from section "FGraphConfig.Hint".
    const QString hints = section + kHintSuffix;
    for (const QString& key : file.Keys(hints)) {
        const QString value = file.Value(hints, key);
        if (value.isEmpty())
            continue;
        if (QObject* component = FindFormComponent(window, key))
            SetComponentHint(component, value);
    }
}

} // namespace quelm
