/*
 * Turns clicks on a small button bar into split mode, swap and background colour calls on an image
 * window, and keeps the choices in the settings store. Init builds two popup menus of exclusive
 * buttons first and then the bar, whose two menu buttons mirror the icon of the checked choice.
 * Clicks on the choice buttons and the swap button arrive in one slot, which tells them apart by
 * sender, while changes made on the window come back through its signals and only move the check
 * marks. LoadSettings and SaveSettings do nothing until Init has built the menus, and loading is
 * what pushes the stored choices into the window.
 */
#include "dataview/SplitPanel.h"

#include "dataview/ImageWindow.h"
#include "kernel/VorlaApplication.h"
#include "styles/StyleIcons.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QColorDialog>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidgetAction>

#include <limits>

namespace Vorla {
namespace GUI {

namespace {

const char* const kModeIcons[SplitPanel::kModeCount] = {
    "splitmodes/split_tabs", "splitmodes/split_vert1", "splitmodes/split_vert2", "splitmodes/split_hor1",
    "splitmodes/split_hor2"};
const char* const kBackgroundIcons[SplitPanel::kBackgroundCount] = {
    "splitmodes/split_back_white", "splitmodes/split_back_gray", "splitmodes/split_back_black",
    "splitmodes/split_back_custom"};

// Split type and direction of modes 2..5 (mode 1, tabs, keeps the window's
// direction).
struct ModeSplit {
    int type;
    int direction;
};
// Indexed by mode minus 1, so mode 4 reads entry 3, {2, 1}: divided with direction 1. The
// direction of entry 0 is not used, since both places that apply tabs pass the window's current
// direction instead.
const ModeSplit kModeSplits[SplitPanel::kModeCount] = {{1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}};

// An ARGB value as the store keeps it: unsigned, or signed as some writers
// leave it; anything else gives the default.
uint32_t argbSetting(const QVariant& v, uint32_t fallback)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // Accepts the union of the signed and unsigned 32-bit ranges. 0xFF888888 may be stored as
    // 4287137928 or as -7829368; the cast below works modulo 2^32, so both give the same bits.
    if (!ok || n < qlonglong(std::numeric_limits<int32_t>::min()) ||
        n > qlonglong(std::numeric_limits<uint32_t>::max()))
        return fallback;
    return uint32_t(n);
}

QColor colorFromArgb(uint32_t argb)
{
    QColor c;
    // setRgba keeps the alpha byte, whereas constructing a QColor from the number would make the
    // colour opaque.
    c.setRgba(argb);
    return c;
}

template <size_t N> int indexIn(QToolButton* const (&buttons)[N], const QObject* o)
{
    for (size_t i = 0; i < N; ++i)
        if (buttons[i] == o)
            return int(i);
    // -1 means no match. Callers that count from 1 add 1 and so get 0 for "none".
    return -1;
}

} // namespace

SplitPanel::SplitPanel(QObject* parent) : QObject(parent) {}

SplitPanel::~SplitPanel() = default;

QToolButton* SplitPanel::ModeButton(int mode) const
{
    return mode >= 1 && mode <= kModeCount ? m_modeButtons[mode - 1] : nullptr;
}

QToolButton* SplitPanel::BackgroundButton(int background) const
{
    return background >= 1 && background <= kBackgroundCount ? m_backButtons[background - 1] : nullptr;
}

int SplitPanel::CheckedMode() const
{
    for (int i = 0; i < kModeCount; ++i)
        if (m_modeButtons[i] && m_modeButtons[i]->isChecked())
            return i + 1;
    return 0;
}

int SplitPanel::CheckedBackground() const
{
    for (int i = 0; i < kBackgroundCount; ++i)
        if (m_backButtons[i] && m_backButtons[i]->isChecked())
            return i + 1;
    return 0;
}

QPoint SplitPanel::menuPosition(const QToolButton* button)
{
    // For a button 24 pixels wide the local x is 23 + 2 = 25, so the menu opens level with the
    // button's top edge and just past its right side, without covering it.
    return button->mapToGlobal(QPoint(button->width() - 1, 0)) + QPoint(2, 0);
}

// ---------------------------------------------------------------------------
// Building

void SplitPanel::Init(QWidget* host, DataView::ImageWindow* window, const QString& group)
{
    // m_modeMenu doubles as the "already built" mark: a second call changes nothing, not even the
    // window or the settings group.
    if (!host || m_modeMenu)
        return;
    m_window = window;
    m_group = group;
    QLayout* bar = host->layout();
    if (!bar)
        bar = new QHBoxLayout(host);

    // Must come before the bar buttons, which take their first icons from the checked buttons of
    // the two groups.
    BuildMenus(host);

    m_modeMenuButton = CreateMenuButton(bar, m_modeGroup->checkedButton()->icon());
    m_swapButton = CreateToolButton(bar, nullptr, QStringLiteral("splitmodes/split_swap"));
    m_backMenuButton = CreateMenuButton(bar, m_backGroup->checkedButton()->icon());
    for (QToolButton* b : {m_modeMenuButton, m_backMenuButton}) {
        connect(b, SIGNAL(clicked()), this, SLOT(menuExec()));
        // The filter lets a right press open the menu too and renews the icon after a style
        // change.
        b->installEventFilter(this);
    }

    // Needs the three bar buttons to exist; called earlier, it would return without setting a
    // tooltip.
    Retranslate();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Only the program's application object announces language changes.
        if (app->metaObject()->indexOfSignal("languageChanged(QString)") >= 0)
            connect(app, SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    }
}

void SplitPanel::BuildMenus(QWidget* host)
{
    // Stays the default when there is no application object or when the stored value is not a
    // 32-bit number.
    uint32_t gray = kDefaultGray;
    if (VorlaApplication* app = VorlaApplication::instance())
        gray = argbSetting(app->settings(QStringLiteral("WorkSpace/Viewport")).value(QStringLiteral("BgrColor"), gray),
                           kDefaultGray);
    m_gray = colorFromArgb(gray);

    // The menu and group pointers are taken by reference, so one routine fills the members of
    // either menu. The button array must have room for count entries.
    auto buildMenu = [&](QMenu*& menu, QButtonGroup*& group, QToolButton** buttons, const char* const* icons,
                         int count) {
        menu = new QMenu(host);
        Style::setButtonShape(menu, QStringLiteral("ToolType"));
        group = new QButtonGroup(menu);
        // Exclusive, so checking one button unchecks the previous one and at most one choice is
        // checked.
        group->setExclusive(true);
        auto* container = new QWidget(menu);
        auto* row = new QHBoxLayout(container);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        for (int i = 0; i < count; ++i)
            buttons[i] = CreateToolButton(row, group, QString::fromLatin1(icons[i]));
        // A menu takes actions, not widgets; the widget action wraps the row of buttons so that it
        // can be shown as a single entry.
        auto* action = new QWidgetAction(host);
        action->setDefaultWidget(container);
        menu->addAction(action);
    };

    buildMenu(m_modeMenu, m_modeGroup, m_modeButtons, kModeIcons, kModeCount);
    const int type = m_window ? m_window->GetSplitType() : 0;
    const int direction = m_window ? m_window->GetSplitDirection() : 0;
    // setChecked does not emit clicked, so marking the current mode does not call setSplitMode and
    // the window is left alone. Without a window, type 0 selects tabs.
    modeButtonFor(type, direction)->setChecked(true);
    if (m_window) {
        connect(m_window, SIGNAL(SplitModeChanged(int)), this, SLOT(splitModeChanged(int)));
        connect(m_window, SIGNAL(SplitDirectionChanged(int)), this, SLOT(splitDirectionChanged(int)));
    }

    buildMenu(m_backMenu, m_backGroup, m_backButtons, kBackgroundIcons, kBackgroundCount);
    // Only a starting mark that gives the menu button an icon; the window's background is not set
    // until LoadSettings or a click.
    BackgroundButton(BackgroundGray)->setChecked(true);
    QToolButton* custom = BackgroundButton(BackgroundCustom);
    QPalette palette = custom->palette();
    palette.setBrush(QPalette::Window, QBrush(m_custom));
    palette.setBrush(QPalette::Button, QBrush(m_custom));
    custom->setPalette(palette);
    custom->setAutoFillBackground(true);
}

// An auto-raised button without focus, added to the layout (centred in a
// box layout) with the layout's widget as parent.
static QToolButton* addBarButton(QLayout* layout)
{
    // The layout must already be set on a widget, or the button would have no parent here.
    auto* b = new QToolButton(layout->parentWidget());
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->addWidget(b, 0, Qt::AlignCenter);
    else
        layout->addWidget(b);
    return b;
}

QToolButton* SplitPanel::CreateToolButton(QLayout* layout, QButtonGroup* group, const QString& iconName)
{
    QToolButton* b = addBarButton(layout);
    // Without a group the button stays uncheckable, as the swap button does: it acts on each click
    // and has no state of its own.
    if (group) {
        b->setCheckable(true);
        group->addButton(b);
    }
    if (!iconName.isEmpty())
        Style::setButtonIcon(b, iconName, QStringLiteral("None"));
    // Choice and swap buttons share this slot, which finds the pressed one through sender().
    connect(b, SIGNAL(clicked()), this, SLOT(setSplitMode()));
    return b;
}

QToolButton* SplitPanel::CreateMenuButton(QLayout* layout, const QIcon& icon)
{
    QToolButton* b = addBarButton(layout);
    b->setIcon(icon);
    // Shape "None", and the icon at its own size.
    Style::setButtonShape(b, QStringLiteral("None"));
    return b;
}

// ---------------------------------------------------------------------------
// Choices

QToolButton* SplitPanel::modeButtonFor(int type, int direction) const
{
    const bool horizontal = direction == 1;
    if (type == 2)
        return ModeButton(horizontal ? ModeDividedHorizontal : ModeDividedVertical);
    if (type == 3)
        return ModeButton(horizontal ? ModeSideBySideHorizontal : ModeSideBySideVertical);
    // Any type other than 2 and 3 counts as tabs, including the 0 used when there is no window.
    return ModeButton(ModeTabs);
}

QColor SplitPanel::backgroundColor(int background) const
{
    switch (background) {
    case BackgroundWhite:
        return QColor(Qt::white);
    case BackgroundGray:
        return m_gray;
    case BackgroundBlack:
        return QColor(Qt::black);
    // The custom colour also answers for any number outside the enum.
    default:
        return m_custom;
    }
}

void SplitPanel::setSplitMode()
{
    auto* b = qobject_cast<QToolButton*>(sender());
    // sender() is null when the slot is called directly. A checkable button that is not checked
    // after the click has not been chosen, while the uncheckable swap button must get past this
    // test.
    if (!b || (b->isCheckable() && !b->isChecked()) || !m_window)
        return;
    const int mode = indexIn(m_modeButtons, b);
    if (mode >= 0) {
        const ModeSplit& s = kModeSplits[mode];
        // Tabs show no dividing direction, so the window keeps the one it has and a later split
        // can take it up again.
        m_window->SetSplitMode(s.type, mode == 0 ? m_window->GetSplitDirection() : s.direction);
        m_modeMenuButton->setIcon(b->icon());
        m_modeMenu->hide();
        return;
    }
    if (b == m_swapButton) {
        // The swap is ignored while the window reports split type 0.
        if (m_window->GetSplitType() != 0)
            m_window->SetSplitSwapped(!m_window->IsSplitSwapped());
        return;
    }
    // indexIn is zero-based and Background starts at 1: the grey button gives 1 + 1 = 2, and an
    // unknown sender gives -1 + 1 = 0.
    const int background = indexIn(m_backButtons, b) + 1;
    if (background <= 0)
        return;
    if (background == BackgroundCustom) {
        // The dialog runs its own event loop, during which the window may be destroyed. m_window
        // is a QPointer and then reads null, so it is tested again afterwards.
        const QColor chosen = QColorDialog::getColor(
            m_custom, m_window, QCoreApplication::translate("ColorDialog", "Select Color"));
        if (!chosen.isValid()) {
            // Cancelled: the button of the background still shown.
            GPU::FastViewport* master = m_window ? m_window->GetMasterViewport() : nullptr;
            // The click has already checked the custom button, so the old choice is recovered by
            // comparing the window's colour with white, grey and black. If none matches, custom
            // stays checked. The menu stays open in either case.
            const QRgb shown = master ? master->GetBackgroundColor().rgba() : 0;
            for (int k : {BackgroundWhite, BackgroundGray, BackgroundBlack})
                if (backgroundColor(k).rgba() == shown)
                    BackgroundButton(k)->setChecked(true);
            return;
        }
        // The custom button is checked by now, so this call also paints the window.
        SetCustomColor(chosen);
    } else {
        m_window->SetBackgroundColor(backgroundColor(background));
    }
    UpdateBackgroundMenuButton(b);
    m_backMenu->hide();
}

void SplitPanel::syncModeButtons(int type, int direction)
{
    QToolButton* b = modeButtonFor(type, direction);
    if (!b)
        return;
    // Checking the button by code emits no clicked signal, so a change reported by the window is
    // not sent back to it.
    if (!b->isChecked())
        b->setChecked(true);
    m_modeMenuButton->setIcon(b->icon());
}

void SplitPanel::splitModeChanged(int)
{
    // The signal's argument is ignored; type and direction are both read from the window, so the
    // button matches its full state.
    if (m_window && m_modeMenuButton)
        syncModeButtons(m_window->GetSplitType(), m_window->GetSplitDirection());
}

void SplitPanel::splitDirectionChanged(int dir)
{
    // The direction comes from the signal and only the type is read from the window. In tabs the
    // direction makes no difference to the button.
    if (m_window && m_modeMenuButton)
        syncModeButtons(m_window->GetSplitType(), dir);
}

void SplitPanel::UpdateBackgroundMenuButton(QToolButton* button)
{
    if (!button || !m_backMenuButton)
        return;
    m_backMenuButton->setIcon(button->icon());
    // The palette goes along with the icon because the custom choice shows its colour through the
    // button's background, not through its icon.
    m_backMenuButton->setPalette(button->palette());
    m_backMenuButton->setAutoFillBackground(true);
}

void SplitPanel::SetCustomColor(const QColor& colour)
{
    // Must be stored first: both the button's palette and the window's background below are taken
    // from m_custom.
    m_custom = colour;
    UpdateCustomButton();
    if (BackgroundButton(BackgroundCustom)->isChecked() && m_window)
        m_window->SetBackgroundColor(m_custom);
}

void SplitPanel::UpdateCustomButton()
{
    QToolButton* custom = BackgroundButton(BackgroundCustom);
    QPalette palette = custom->palette();
    // Each colour group is set, so the swatch looks the same when the window is inactive or the
    // button disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(g, QPalette::Window, QBrush(m_custom));
        palette.setBrush(g, QPalette::Button, QBrush(m_custom));
    }
    custom->setPalette(palette);
    custom->setAutoFillBackground(true);
    // The menu button mirrors the checked choice, so it is repainted only while custom is that
    // choice.
    if (custom->isChecked())
        UpdateBackgroundMenuButton(custom);
}

// ---------------------------------------------------------------------------
// Menus, events and texts

void SplitPanel::menuExec()
{
    // exec blocks until the menu closes; the hide() calls in setSplitMode end it once a choice is
    // made.
    QObject* s = sender();
    if (s == m_modeMenuButton && m_modeMenu)
        m_modeMenu->exec(menuPosition(m_modeMenuButton));
    else if (s == m_backMenuButton && m_backMenu)
        m_backMenu->exec(menuPosition(m_backMenuButton));
}

bool SplitPanel::eventFilter(QObject* watched, QEvent* e)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        // buttons() must be exactly the right button, so a right press while another button is
        // held passes through unhandled.
        if (me->button() != Qt::RightButton || me->buttons() != Qt::RightButton)
            return false;
        if (button == BackgroundButton(BackgroundCustom)) {
            customColorMenuExec(me->globalPos());
            return true;
        }
        if (button == m_modeMenuButton || button == m_backMenuButton) {
            // Sends the right press down the same path as a left click, through clicked to
            // menuExec. Returning true then consumes the press.
            button->click();
            return true;
        }
        return false;
    }
    case QEvent::StyleChange:
        if (button == m_modeMenuButton) {
            QAbstractButton* checked = m_modeGroup->checkedButton();
            if (!checked)
                return false;
            // The icon is copied again from the checked choice, and returning true keeps the event
            // from reaching the button itself.
            m_modeMenuButton->setIcon(checked->icon());
            return true;
        }
        if (button == m_backMenuButton) {
            auto* checked = qobject_cast<QToolButton*>(m_backGroup->checkedButton());
            if (!checked)
                return false;
            UpdateBackgroundMenuButton(checked);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void SplitPanel::Retranslate()
{
    if (!m_modeMenuButton)
        return;
    m_modeMenuButton->setToolTip(
        QCoreApplication::translate("SplitPanel", "To set a tab mode or anything split mode"));
    m_swapButton->setToolTip(QCoreApplication::translate("SplitPanel", "To swap views in split mode"));
    m_backMenuButton->setToolTip(QCoreApplication::translate("SplitPanel", "To set a color of view background"));
}

void SplitPanel::customColorMenuExec(QPoint pt)
{
    QToolButton* custom = BackgroundButton(BackgroundCustom);
    if (!custom)
        return;
    QMenu menu;
    QAction* run = menu.addAction(QStringLiteral("Run color dialog"));
    QAction* set = menu.addAction(QStringLiteral("Set custom color"));
    QAction* reset = menu.addAction(QStringLiteral("Reset to default"));
    // Blocks until the menu closes and gives null when it is dismissed, in which case none of the
    // branches below runs.
    QAction* chosen = menu.exec(pt);
    if (chosen == run) {
        // Same as a user's click: setSplitMode opens the colour dialog and handles a cancel.
        custom->click();
    } else if (chosen == set) {
        // Applies the present custom colour without a dialog. The check comes first because
        // UpdateCustomButton updates the menu button only when custom is checked.
        custom->setChecked(true);
        UpdateCustomButton();
        if (custom->isChecked() && m_window)
            m_window->SetBackgroundColor(m_custom);
        m_backMenu->hide();
    } else if (chosen == reset) {
        // The same colour as kDefaultCustom: 0x1C, 0x0C, 0x58 are 28, 12, 88. The window changes
        // only if custom is the checked background.
        m_custom = QColor(28, 12, 88);
        UpdateCustomButton();
        if (custom->isChecked() && m_window)
            m_window->SetBackgroundColor(m_custom);
    }
}

// ---------------------------------------------------------------------------
// Settings

void SplitPanel::SaveSettings()
{
    VorlaApplication* app = VorlaApplication::instance();
    // Before Init no button exists, and saving would replace the stored choices with zeros.
    if (!m_modeMenu || !app)
        return;
    SettingsGroupRW group = app->settings(m_group);
    group.setValue(QStringLiteral("splitModeNum"), CheckedMode());
    group.setValue(QStringLiteral("splitSwapped"), m_window && m_window->IsSplitSwapped());
    group.setValue(QStringLiteral("splitColored"), CheckedBackground());
    // A colour never loaded would overwrite the stored one with black.
    if (m_custom.isValid())
        group.setValue(QStringLiteral("splitCustomColor"), uint(m_custom.rgba()));
}

void SplitPanel::LoadSettings()
{
    if (!m_modeMenu || !m_window)
        return;
    // These defaults serve both when there is no application object and when a key is absent from
    // the store.
    int mode = ModeTabs;
    bool swapped = false;
    int background = BackgroundGray;
    uint32_t custom = kDefaultCustom;
    if (VorlaApplication* app = VorlaApplication::instance()) {
        const SettingsGroupRO group = app->settings(m_group);
        mode = group.value(QStringLiteral("splitModeNum"), mode).toInt();
        swapped = group.value(QStringLiteral("splitSwapped"), swapped).toBool();
        background = group.value(QStringLiteral("splitColored"), background).toInt();
        custom = argbSetting(group.value(QStringLiteral("splitCustomColor"), custom), kDefaultCustom);
    }
    // Set before any background is applied, so the swatch and the window use the loaded colour.
    m_custom = colorFromArgb(custom);
    UpdateCustomButton();

    // A stored 5 reads entry 4, {3, 1}; 1, 0 or 9 all end in tabs. The mode buttons are not set
    // here but follow the window's signals.
    if (mode >= ModeDividedVertical && mode <= ModeSideBySideHorizontal)
        m_window->SetSplitMode(kModeSplits[mode - 1].type, kModeSplits[mode - 1].direction);
    else
        m_window->SetSplitMode(1, m_window->GetSplitDirection());

    // The window is touched only if its state differs from the stored one.
    if (swapped != m_window->IsSplitSwapped())
        m_window->SetSplitSwapped(!m_window->IsSplitSwapped());

    // An absent key gives grey, but a value out of range gives white, such as the 0 that
    // SaveSettings writes when nothing is checked.
    if (background < BackgroundWhite || background > BackgroundCustom)
        background = BackgroundWhite;
    QToolButton* checked = BackgroundButton(background);
    checked->setChecked(true);
    if (background == BackgroundCustom) {
        // Repeated because custom is checked only now; this time the call also updates the menu
        // button, so the branch can return early.
        UpdateCustomButton();
        m_window->SetBackgroundColor(m_custom);
        return;
    }
    m_window->SetBackgroundColor(backgroundColor(background));
    UpdateBackgroundMenuButton(checked);
}

} // namespace GUI
} // namespace Vorla
