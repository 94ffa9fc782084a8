#pragma once

#include <QObject>
#include <QPoint>

namespace Vorla::GUI {

// The event filter of a brush's small settings panel (a frameless pop-up).
// It turns the panel's ends into one answer, accept(true) to keep the
// panel's changes or accept(false) to drop them: Return and Enter keep,
// Escape and Ctrl+'.' drop, hiding without an answer keeps, and losing the
// activation keeps. It also paints the panel's menu frame and passes the
// panel's status tips on to the filter's parent widget.
//
// The owner creates the filter as a child of the panel's parent widget,
// installs it on the panel and clears `done` each time it opens the panel.
class ContextUiEvent : public QObject {
    Q_OBJECT
public:
    explicit ContextUiEvent(QObject* parent = nullptr);

    // An answer has been given for the current showing of the panel.
    bool done = false;
    // Drag-to-move state; moving stays off in this program.
    bool dragging = false;
    QPoint pressPosition;
    bool movable = false;

signals:
    void accept(bool keep);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(bool keep);
};

} // namespace Vorla::GUI
