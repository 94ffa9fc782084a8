#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

class QLayout;
class QToolButton;
class QVBoxLayout;

namespace Vorla::GUI {

// A frameless rounded dialog with a title band, skin buttons and a content
// widget for the caller's layout. It is moved by dragging and rolls up to
// its title band when minimised.
class RoundedShadowdedDialog : public QDialog {
    Q_OBJECT
public:
    enum Buttons : int { MinimizeButton = 1, MaximizeButton = 2, CloseButton = 4 };

    RoundedShadowdedDialog(QWidget* parent, int buttons);

    // Installs the layout on the content widget.
    void setContentLayout(QLayout* layout);
    QWidget* content() const { return contentWidget; }
    bool isMinimizedByButton() const { return minimized; }
    bool isMaximizedByButton() const { return maximized; }

public slots:
    void minimizeWindow();
    void maximizeWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pressPos;
    int buttons = 0;
    QToolButton* closeButton = nullptr;
    QToolButton* minimizeButton = nullptr;
    QToolButton* maximizeButton = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    QWidget* contentWidget = nullptr;
    bool minimized = false;
    int savedHeight = 0;
    bool maximized = false;
    QRect savedGeometry{0, 0, -1, -1};
};

} // namespace Vorla::GUI
