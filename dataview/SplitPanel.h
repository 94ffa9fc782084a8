#pragma once
// The filter window's small bar that chooses how the image window compares
// the processed picture with the source: a mode menu (tabs, divided or side
// by side, each with a vertical or a horizontal line), a swap button and a
// background menu (white, grey, black or a custom colour). The three tool
// buttons go into a layout the filter window provides; the choices are kept
// in the settings store and applied to the image window on load. GUI thread
// only.

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>

class QBoxLayout;
class QButtonGroup;
class QIcon;
class QLayout;
class QMenu;
class QToolButton;
class QWidget;

namespace Vorla {
namespace DataView {
class ImageWindow;
}

namespace GUI {

class SplitPanel : public QObject {
    Q_OBJECT
public:
    // Modes (settings value "splitModeNum") and backgrounds ("splitColored"),
    // each counted from 1 in button order.
    enum Mode : int32_t { ModeTabs = 1, ModeDividedVertical, ModeSideBySideVertical, ModeDividedHorizontal,
                          ModeSideBySideHorizontal };
    enum Background : int32_t { BackgroundWhite = 1, BackgroundGray, BackgroundBlack, BackgroundCustom };
    static constexpr int kModeCount = 5;
    static constexpr int kBackgroundCount = 4;
    static constexpr uint32_t kDefaultGray = 0xFF888888u;
    static constexpr uint32_t kDefaultCustom = 0xFF1C0C58u;

    explicit SplitPanel(QObject* parent = nullptr);
    ~SplitPanel() override;

    // Builds the menus and the bar in host's layout (a row is made when host
    // has none) and follows the window; group is the settings sub-path of
    // the four keys (empty: the root group).
    void Init(QWidget* host, DataView::ImageWindow* window, const QString& group);
    void SaveSettings();
    void LoadSettings();

    // Read by the filter window's tests and the panel's own.
    QToolButton* ModeMenuButton() const { return m_modeMenuButton; }
    QToolButton* SwapButton() const { return m_swapButton; }
    QToolButton* BackgroundMenuButton() const { return m_backMenuButton; }
    QMenu* ModeMenu() const { return m_modeMenu; }
    QMenu* BackgroundMenu() const { return m_backMenu; }
    // Button of mode 1..5 or background 1..4; null outside.
    QToolButton* ModeButton(int mode) const;
    QToolButton* BackgroundButton(int background) const;
    // The checked mode (1..5) and background (1..4); 0 when none.
    int CheckedMode() const;
    int CheckedBackground() const;
    QColor GrayColor() const { return m_gray; }
    QColor CustomColor() const { return m_custom; }
    // The global position at which a menu button opens its menu.
    static QPoint menuPosition(const QToolButton* button);

public slots:
    void customColorMenuExec(QPoint pt);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void setSplitMode();
    void splitModeChanged(int mode);
    void splitDirectionChanged(int dir);
    void menuExec();
    void Retranslate();

private:
    void BuildMenus(QWidget* host);
    QToolButton* CreateToolButton(QLayout* layout, QButtonGroup* group, const QString& iconName);
    QToolButton* CreateMenuButton(QLayout* layout, const QIcon& icon);
    void UpdateBackgroundMenuButton(QToolButton* button);
    void SetCustomColor(const QColor& colour);
    void UpdateCustomButton();
    void syncModeButtons(int type, int direction);
    QToolButton* modeButtonFor(int type, int direction) const;
    QColor backgroundColor(int background) const;

    QPointer<DataView::ImageWindow> m_window;
    QString m_group;
    QToolButton* m_modeMenuButton = nullptr;
    QToolButton* m_swapButton = nullptr;
    QToolButton* m_backMenuButton = nullptr;
    QMenu* m_modeMenu = nullptr;
    QMenu* m_backMenu = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QButtonGroup* m_backGroup = nullptr;
    QToolButton* m_modeButtons[kModeCount] = {};
    QToolButton* m_backButtons[kBackgroundCount] = {};
    QColor m_gray;
    QColor m_custom;
};

} // namespace GUI
} // namespace Vorla
