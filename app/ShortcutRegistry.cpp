#include "app/ShortcutRegistry.h"

#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

QList<ShortcutEntry>& registry()
{
    static QList<ShortcutEntry> entries;
    return entries;
}

// Characters that sit on the Shift level of common layouts. Their key event
// carries the Shift modifier as well; the desktop platforms also offer the
// key without it when matching shortcuts, others (and synthesised events) do
// not. Such a key therefore answers with Shift too. Only these: a Shift
// variant of an unshifted key ('=' beside '+') would make both keys of one
// physical key match at once, and Qt drops an ambiguous shortcut.
bool isShiftedSymbol(int key)
{
    switch (key) {
    case Qt::Key_AsciiTilde: case Qt::Key_Exclam: case Qt::Key_At: case Qt::Key_NumberSign:
    case Qt::Key_Dollar: case Qt::Key_Percent: case Qt::Key_AsciiCircum: case Qt::Key_Ampersand:
    case Qt::Key_Asterisk: case Qt::Key_ParenLeft: case Qt::Key_ParenRight: case Qt::Key_Underscore:
    case Qt::Key_Plus: case Qt::Key_BraceLeft: case Qt::Key_BraceRight: case Qt::Key_Bar:
    case Qt::Key_Colon: case Qt::Key_QuoteDbl: case Qt::Key_Less: case Qt::Key_Greater:
    case Qt::Key_Question:
        return true;
    default:
        return false;
    }
}

// The sequences an action gets for the keys: the keys themselves, then the
// Shift forms of shifted symbols.
QList<QKeySequence> actionKeys(const QList<QKeySequence>& keys)
{
    QList<QKeySequence> out = keys;
    for (const QKeySequence& k : keys) {
        if (k.count() != 1)
            continue;
        const int key = k[0] & ~int(Qt::KeyboardModifierMask);
        const int modifiers = k[0] & int(Qt::KeyboardModifierMask);
        if ((modifiers & Qt::SHIFT) || !isShiftedSymbol(key))
            continue;
        const QKeySequence shifted(key | modifiers | Qt::SHIFT);
        if (!out.contains(shifted))
            out << shifted;
    }
    return out;
}

void giveKeys(QAction* action, const QList<QKeySequence>& keys)
{
    const QList<QKeySequence> wanted = actionKeys(keys);
    if (action->shortcuts() != wanted)
        action->setShortcuts(wanted);
}

} // namespace

bool ShortcutEntry::isStale() const
{
    return (hasAction && !action) || (hasTarget && !target) || (hasReceiver && !receiver);
}

void registerShortcut(const char* name, QAction* action, QObject* target)
{
    ShortcutEntry e;
    e.action = action;
    e.hasAction = action != nullptr;
    e.target = target;
    e.hasTarget = target != nullptr;
    e.name = name;
    if (action)
        e.keys = action->shortcuts();
    e.defaultKeys = e.keys;
    registry().append(e);
}

void registerShortcut(const char* name, QObject* target, const QList<QKeySequence>& keys, QObject* receiver,
                      const char* slot)
{
    ShortcutEntry e;
    e.target = target;
    e.hasTarget = target != nullptr;
    e.name = name;
    e.keys = keys;
    e.defaultKeys = keys;
    if (receiver && slot) {
        e.receiver = receiver;
        e.hasReceiver = true;
        e.slot = slot;
    }
    registry().append(e);
}

const QList<ShortcutEntry>& shortcutEntries()
{
    return registry();
}

void clearShortcuts()
{
    registry().clear();
}

void applyShortcuts(QWidget* window)
{
    if (!window)
        return;
    for (ShortcutEntry& e : registry()) {
        if (e.isStale())
            continue;
        QAction* targetAction = qobject_cast<QAction*>(e.target.data());
        QAbstractButton* targetButton = qobject_cast<QToolButton*>(e.target.data());

        if (e.action) {
            // The action carries the keys: the target must not answer them
            // a second time.
            if (targetButton)
                targetButton->setShortcut(QKeySequence());
            else if (targetAction && targetAction != e.action)
                targetAction->setShortcuts({});
            giveKeys(e.action, e.keys);
            if (!e.keys.isEmpty())
                window->addAction(e.action);
            continue;
        }

        if (targetAction && !targetAction->shortcuts().isEmpty()) {
            giveKeys(targetAction, e.keys);
            window->addAction(targetAction);
            continue;
        }
        if (targetAction && !e.hasReceiver) {
            e.receiver = targetAction;
            e.hasReceiver = true;
            e.slot = SLOT(trigger());
        }
        if (targetButton) {
            targetButton->setShortcut(QKeySequence());
            if (!e.hasReceiver) {
                e.receiver = targetButton;
                e.hasReceiver = true;
                e.slot = SLOT(click());
            }
        }
        if (e.hasTarget && !targetAction && !targetButton)
            continue;   // a target of another kind has nothing to receive keys
        if (e.keys.isEmpty() || !e.receiver || !e.slot)
            continue;
        auto* created = new QAction(window);
        created->setObjectName(QString::fromLatin1(e.name));
        e.action = created;
        e.hasAction = true;
        QObject::connect(created, SIGNAL(triggered()), e.receiver, e.slot);
        window->addAction(created);
        giveKeys(created, e.keys);
    }
}

void updateShortcutToolTips()
{
    for (ShortcutEntry& e : registry()) {
        if (e.isStale() || !e.target || e.keys.isEmpty())
            continue;
        const QString key = e.keys.first().toString(QKeySequence::PortableText);
        if (auto* button = qobject_cast<QToolButton*>(e.target.data())) {
            // Read both first: a button whose default action changes takes
            // over the action's tips.
            QString tip = button->toolTip();
            const QString statusTip = button->statusTip();
            const int cut = tip.lastIndexOf(QLatin1String(" ("));
            if (cut > 0)
                tip.truncate(cut);
            tip = QStringLiteral("%1 (%2)").arg(tip, key);
            button->setToolTip(tip);
            if (e.action) {
                e.action->setToolTip(tip);
                e.action->setStatusTip(statusTip);
            }
        } else if (auto* action = qobject_cast<QAction*>(e.target.data())) {
            action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), key));
        }
    }
}
