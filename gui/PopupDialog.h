#pragma once

#include <QPoint>
#include <QWidget>

namespace Vorla::GUI {

// A frameless tool window that behaves like a light dialog: it accepts when
// it loses activation, rejects on Escape and accepts on Return, Enter and
// Ctrl+'.'. The property "IgnoreAll" (any valid value) keeps it open whatever
// window becomes active; "IgnoreWidget" (a QWidget*) names a widget whose
// window may take the activation, or over which the pointer may rest, while
// the dialog stays open and takes the activation back.
class PopupDialog : public QWidget {
    Q_OBJECT
public:
    explicit PopupDialog(QWidget* parent = nullptr, bool movable = false);

    // Moves the dialog there (global coordinates), shows, raises and
    // activates it.
    void showAt(const QPoint& globalTopLeft);
    // Losing activation then closes the dialog after 16 ms, so that the click
    // which took the activation away can see it is closing the dialog.
    void setDeferredClose();
    // False while a deferred close is pending.
    bool isCloseIdle() const { return closeTimerId == 0; }
    int resultCode() const { return result; }

public slots:
    // Hides the dialog (without a close event) and reports r: finished(r),
    // then rejected() for 0 or accepted() for 1.
    virtual void done(int r);
    virtual void accept();
    virtual void reject();

signals:
    void finished(int r);
    void accepted();
    void rejected();
    void leave();

public slots:
    void Activate();
    void SetIgnoreKeyboard();
    void SetEnabledKeyboard();
    void TryDeactivate();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PopupDialog* popupAncestor() const;
    void closeAfterDeactivation();

    int result = 0;
    bool closing = false;
    bool ignoreKeyboard = false;
    bool deferredClose = false;
    int closeTimerId = 0;
    QPoint pressPosition;
    bool movable = false;
};

} // namespace Vorla::GUI
