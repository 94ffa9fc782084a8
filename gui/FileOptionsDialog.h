#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QRect>

class QLayout;
class QToolButton;

namespace Vorla::GUI {

// The title-bar features of a FileOptionsDialog, combined as an int.
enum FileOptionsDialogFlags : int {
    DialogMovable = 0x01,      // dragging outside the edges moves the dialog
    DialogResizable = 0x02,    // the edges and corners resize it
    DialogIcon = 0x04,         // the application icon in the title band
    DialogTitle = 0x08,        // the window title in the title band
    DialogCloseButton = 0x10,  // a close button
    DialogTitleBar = 0x20,     // only makes reserveTitleBar reserve the band
    DialogMaximizeButton = 0x40,
};

// A frameless dialog that draws its own window: a rounded panel with a title
// band holding the application icon, the title and skin buttons, moved and
// resized with the mouse. The options and presets dialogs derive from it.
class FileOptionsDialog : public QDialog {
    Q_OBJECT
public:
    FileOptionsDialog(QWidget* parent, int titleButtons, Qt::WindowFlags flags = {});

    // Makes room for the title band: 27 pixels more top margin on the layout
    // when the flags ask for any part of the band.
    static void reserveTitleBar(QLayout* layout, int flags);

    int titleButtonFlags() const { return titleButtons; }
    int currentResizeMode() const { return resizeMode; }
    bool isResizing() const { return resizing; }
    bool isMaximizedByButton() const { return maximized; }
    QToolButton* closeTitleButton() const { return closeButton; }
    QToolButton* maximizeTitleButton() const { return maximizeButton; }
    const QIcon& applicationIcon() const { return icon; }
    // The title as the band shows it, elided to the room before the buttons.
    QString shownTitle() const;

protected slots:
    void maximizeWindow();
    void closeWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool hitTestEdges(const QPoint& pos);
    // The icon's place in the title band; without an icon only its right
    // edge and width count.
    QRect iconRect() const;
    static QFont titleFont();
    void resizeStep(const QPoint& globalPos);

    QPoint pressPos;
    QToolButton* maximizeButton = nullptr;
    QToolButton* closeButton = nullptr;
    QIcon icon;
    bool maximized = false;
    QRect savedGeometry{0, 0, -1, -1};
    QPoint savedPosition;
    int resizeMode = 0;
    bool resizing = false;
    QPoint lastGlobalPos;
    int titleButtons = 0;
};

} // namespace Vorla::GUI
