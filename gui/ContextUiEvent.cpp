#include "gui/ContextUiEvent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace Vorla::GUI {

ContextUiEvent::ContextUiEvent(QObject* parent) : QObject(parent) {}

void ContextUiEvent::answer(bool keep)
{
    done = true;
    emit accept(keep);
}

bool ContextUiEvent::eventFilter(QObject* watched, QEvent* event)
{
    auto* panel = qobject_cast<QWidget*>(watched);
    if (!panel)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        // Ctrl+'.' is the Mac cancel chord (Command+'.'): it drops the changes.
        if (key->key() == Qt::Key_Period && mods == Qt::ControlModifier) {
            answer(false);
            return true;
        }
        if (mods == Qt::NoModifier) {
            if (key->key() == Qt::Key_Escape) {
                answer(false);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                answer(true);
                return true;
            }
            return false;
        }
        if (key->key() == Qt::Key_Enter && mods == Qt::KeypadModifier) {
            answer(true);
            return true;
        }
        return false;
    }
    case QEvent::Paint: {
        // The frame goes first; the panel then paints over it.
        QPainter painter(panel);
        QStyleOptionFrame option;
        option.initFrom(panel);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameMenu, &option, &painter, panel);
        return false;
    }
    case QEvent::Hide:
        if (!done) {
            dragging = false;
            answer(true);
        }
        return false;
    case QEvent::WindowDeactivate: {
        if (!panel->isVisible())
            return false;
        // A pop-up of the panel's own (a combo box list) keeps it open.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || popup->nativeParentWidget() != panel)
            answer(true);
        return false;
    }
    case QEvent::StatusTip:
        // Sent, not posted: the copy is not spontaneous. A filter owned by
        // the panel itself would only see the tip again.
        if (auto* target = qobject_cast<QWidget*>(parent()); target && target != panel)
            QCoreApplication::sendEvent(target, event);
        return false;
    default:
        return false;
    }
}

} // namespace Vorla::GUI
