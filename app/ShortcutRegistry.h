#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>

class QWidget;

// The keyboard-shortcut registry: one ordered, process-wide list of
// window-wide keys for tool bar buttons, the actions behind them and pure
// key commands. The window registers its entries once, applies them, and
// has the keys appended to the buttons' tooltips after every language
// set-up. GUI thread only.
//
// Entries hold guarded pointers: a button, action or receiver that has been
// destroyed is never touched again, and the window clears the list when it
// goes, so that a later window in the same process starts afresh.
struct ShortcutEntry {
    QPointer<QAction> action;          // carries the keys
    QPointer<QObject> target;          // a QToolButton, a QAction, or null for a key command
    const char* name = nullptr;        // descriptive
    QList<QKeySequence> keys;          // in force
    QList<QKeySequence> defaultKeys;   // as registered
    QPointer<QObject> receiver;        // what a created action triggers ...
    const char* slot = nullptr;        // ... in Qt's SLOT() string form

    // Which pointers were given (or set): a guarded pointer that reads null
    // while its flag is set belongs to a destroyed object.
    bool hasAction = false;
    bool hasTarget = false;
    bool hasReceiver = false;

    // Something the entry refers to has been destroyed.
    bool isStale() const;
};

// A button (or action) bound to an action: the keys are the action's
// shortcuts at registration.
void registerShortcut(const char* name, QAction* action, QObject* target);
// A button or action target without an action of its own, or (target null)
// a pure key command calling receiver's slot.
void registerShortcut(const char* name, QObject* target, const QList<QKeySequence>& keys,
                      QObject* receiver = nullptr, const char* slot = nullptr);

const QList<ShortcutEntry>& shortcutEntries();
// Forgets every entry; the window calls it when it is destroyed.
void clearShortcuts();

// Gives each entry's keys to its action (created where needed) and adds the
// action to the window, so that the keys work anywhere in it.
void applyShortcuts(QWidget* window);
// Appends each entry's first key to its target's tooltip: "Undo (Ctrl+Z)".
void updateShortcutToolTips();
