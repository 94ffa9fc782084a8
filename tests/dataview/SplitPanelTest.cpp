// The split panel over a real image window under Xvfb, with the program's
// application object and its settings store (each case runs with an empty
// home); the icon families of the view bars; screenshots of the open menus
// and of the progress strip over the picture.

#include "gpu/GpuTestSupport.h"

#include "dataview/EvalProgressBar.h"
#include "dataview/ImageWindow.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/SplitPanel.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/ProgressData.h"
#include "gpu/FastViewport.h"
#include "gpu/OGL.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorla;
using Vorla::DataView::ImageWindow;
using Vorla::GPU::DPoint;
using Vorla::GUI::SplitPanel;

namespace {

// Qt's application classes keep a reference to argc and the argv pointer for as long as the object
// lives, so both sit in static storage and not in application().
int g_argc = 1;
char g_arg0[] = "dataview_split_panel";
char* g_argv[] = {g_arg0, nullptr};

// The program's application object in English, made once per process.
VorlaApplication* application()
{
    // Qt allows one application object per process, and each test's SetUp comes through here, so
    // the later calls get the object the first one made.
    if (auto* app = VorlaApplication::instance())
        return app;
    // The locale has to be fixed before the application object is constructed. LC_ALL and
    // LC_MESSAGES take precedence over LANG, so they are cleared as well; otherwise the tool tips
    // and the dialog title compared below could come out translated.
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // The default format has to be in place before the first GL surface is created, which setting
    // it ahead of the application object guarantees.
    GPU::SetDefaultSurfaceFormat();
    return new VorlaApplication(g_argc, g_argv, "Calmora");
}

// Pins the base style to Fusion, so the tests do not depend on the style the platform would pick.
// QProxyStyle takes ownership of the style it is given.
class ClassicTestStyle : public QProxyStyle {
public:
    ClassicTestStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
};

// The root keys the panel stores its state under. SetUp removes them, since tests in one process
// share the store and a saved mode or colour would otherwise leak into the next test.
const char* const kKeys[] = {"splitModeNum", "splitSwapped", "splitColored", "splitCustomColor"};

// Runs f on the next modal dialog or pop-up that shows, from a timer.
class WhenShown : public QObject {
public:
    // Opening the menu or the colour dialog keeps the triggering call inside a nested event loop,
    // so the test cannot act after it; a timer still fires in that loop. Create the object before
    // the click and keep it in scope until the click returns. f returns true once it has handled
    // the widget; false keeps the polling going.
    explicit WhenShown(std::function<bool(QWidget*)> f) : m_f(std::move(f))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A modal dialog wins over a pop-up; the pop-up is looked up when no dialog is active.
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                w = QApplication::activePopupWidget();
            // Visibility is tested before f runs, so f is not called on a widget that is active
            // but not yet shown.
            if (w && w->isVisible() && m_f(w))
                m_timer.stop();
        });
        m_timer.start(20);
    }

private:
    std::function<bool(QWidget*)> m_f;
    QTimer m_timer;
};

// Gives each test a cleared store, a shown image window and an empty host widget, but no panel:
// the test calls makePanel() itself after preparing the settings it wants to see loaded.
class SplitPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = application();
        // QApplication takes ownership of the style. Setting it for each test also undoes a style
        // that an earlier test applied through Style::applyStyle.
        QApplication::setStyle(new ClassicTestStyle);
        SettingsGroupRW root = app->settings();
        for (const char* key : kKeys)
            root.remove(QString::fromLatin1(key));
        // The gray background is read from the viewport settings and not from the panel's own
        // keys, so it needs its own removal.
        root.remove(QStringLiteral("WorkSpace/Viewport/BgrColor"));
        window = std::make_unique<ImageWindow>();
        window->resize(400, 300);
        // Puts the window below the host widget, which sits at the screen's top left corner.
        window->move(0, 60);
        window->show();
        host = std::make_unique<QWidget>();
        // The layout installs itself on the host. Init puts the panel's buttons into it, so it has
        // to exist before makePanel() runs.
        new QHBoxLayout(host.get());
        host->move(0, 0);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The panel goes first because Init gave it pointers to both the host and the window.
        panel.reset();
        host.reset();
        if (window) {
            // The cache is cleared through the GPU widget, so this has to happen while the window
            // still exists.
            GPU::GPUWidget* gpu = window->GetGPUWidget();
            GpuTest::clearMonotoneCache(gpu);
        }
        window.reset();
        // Objects passed to deleteLater would otherwise wait for an event loop that may not run
        // again before the next test. Flushing them here finishes them off before the pyramids are
        // freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Viewports are connected to the pyramids through raw pointers, so the data has to outlive
        // the window.
        pyramids.clear();
    }

    void makePanel(bool load = true)
    {
        panel = std::make_unique<SplitPanel>();
        panel->Init(host.get(), window.get(), QString());
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // With load set to false the panel stays as Init left it, so a test can call LoadSettings
        // itself or check what saving does without a load.
        if (load)
            panel->LoadSettings();
    }

    // Clicks the custom button and picks the colour in its dialog.
    void chooseCustomColour(const QColor& colour)
    {
        // Set up before the click, because click() does not return until the dialog has closed.
        // That also keeps the captured colour reference valid for the callback.
        WhenShown choose([&](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            if (!dialog)
                return false;
            // The colour has to be current before accept(), which ends the dialog with the current
            // colour as its result.
            dialog->setCurrentColor(colour);
            dialog->accept();
            return true;
        });
        panel->BackgroundButton(SplitPanel::BackgroundCustom)->click();
    }

    // Returned as 0xAARRGGBB, so an opaque colour starts with FF in the expectations.
    QRgb masterBackground() const { return window->GetMasterViewport()->GetBackgroundColor().rgba(); }

    VorlaApplication* app = nullptr;
    std::unique_ptr<ImageWindow> window;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<SplitPanel> panel;
    std::vector<std::unique_ptr<DataStorage::DataPyramid>> pyramids;
};

} // namespace

// Pins what the panel shows when none of its keys is stored, then the structure of the bar and its
// menus. Mode numbers run from 1 to 5 and background numbers from 1 to 4.
TEST_F(SplitPanelTest, FreshStoreGivesTheDefaults)
{
    makePanel();
    EXPECT_EQ(panel->CheckedMode(), 1);
    EXPECT_EQ(window->GetSplitType(), 1);
    EXPECT_FALSE(window->IsSplitSwapped());
    EXPECT_EQ(panel->CheckedBackground(), 2);
    EXPECT_EQ(panel->GrayColor().rgba(), 0xFF888888u);
    // The default custom colour is red 28, green 12, blue 88, fully opaque.
    EXPECT_EQ(panel->CustomColor().rgba(), 0xFF1C0C58u);
    EXPECT_EQ(masterBackground(), 0xFF888888u);

    // The bar: mode menu, swap and background menu, in this order.
    QLayout* bar = host->layout();
    // Fatal, because the itemAt() calls below return null when the count is short.
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->itemAt(0)->widget(), panel->ModeMenuButton());
    EXPECT_EQ(bar->itemAt(1)->widget(), panel->SwapButton());
    EXPECT_EQ(bar->itemAt(2)->widget(), panel->BackgroundMenuButton());
    EXPECT_EQ(bar->itemAt(0)->alignment(), Qt::AlignCenter);
    for (QToolButton* b : {panel->ModeMenuButton(), panel->SwapButton(), panel->BackgroundMenuButton()}) {
        EXPECT_TRUE(b->autoRaise());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(b->parentWidget(), host.get());
    }
    EXPECT_EQ(panel->ModeMenuButton()->property("vorlaShape").toString(), "None");
    EXPECT_EQ(panel->SwapButton()->property("vorlaIcon").toString(), "splitmodes/split_swap");
    // Copies of a QIcon share one cache key, so equal keys show that the menu button carries the
    // very icon of the checked entry and not just a similar picture.
    EXPECT_EQ(panel->ModeMenuButton()->icon().cacheKey(), panel->ModeButton(1)->icon().cacheKey());
    EXPECT_EQ(panel->BackgroundMenuButton()->icon().cacheKey(), panel->BackgroundButton(2)->icon().cacheKey());
    EXPECT_EQ(panel->ModeMenuButton()->toolTip(), "To set a tab mode or anything split mode");
    EXPECT_EQ(panel->SwapButton()->toolTip(), "To swap views in split mode");
    EXPECT_EQ(panel->BackgroundMenuButton()->toolTip(), "To set a color of view background");

    // Each menu holds one widget action whose row has margin 2 and spacing 2.
    for (QMenu* menu : {panel->ModeMenu(), panel->BackgroundMenu()}) {
        EXPECT_EQ(menu->property("vorlaShape").toString(), "ToolType");
        // Fatal, since first() on an empty list is undefined.
        ASSERT_EQ(menu->actions().size(), 1);
        auto* action = qobject_cast<QWidgetAction*>(menu->actions().first());
        ASSERT_NE(action, nullptr);
        QLayout* row = action->defaultWidget()->layout();
        EXPECT_EQ(row->contentsMargins(), QMargins(2, 2, 2, 2));
        EXPECT_EQ(row->spacing(), 2);
    }
    // Indexed by mode number minus one: mode 1 is split_tabs and mode 5 is split_hor2.
    const char* const modeIcons[] = {"split_tabs", "split_vert1", "split_vert2", "split_hor1", "split_hor2"};
    for (int m = 1; m <= 5; ++m) {
        EXPECT_EQ(panel->ModeButton(m)->property("vorlaIcon").toString(),
                  QStringLiteral("splitmodes/") + modeIcons[m - 1]);
        EXPECT_TRUE(panel->ModeButton(m)->isCheckable());
    }
    // The custom entry shows its colour through the palette. Without autoFillBackground Qt would
    // not fill the button with it before painting.
    EXPECT_EQ(panel->BackgroundButton(4)->palette().color(QPalette::Button).rgba(), 0xFF1C0C58u);
    EXPECT_TRUE(panel->BackgroundButton(4)->autoFillBackground());
}

// Covers how the gray is read: the same colour stored in several forms, then text that is no
// number.
TEST_F(SplitPanelTest, GrayComesFromTheViewportSettings)
{
    // One colour in three forms: 0xFF404040 unsigned, the same bits as a negative int (-12566464),
    // and the decimal text 4282400832. A settings file may hand back any of them, so the loader
    // has to accept all three.
    for (const QVariant& stored : {QVariant(0xFF404040u), QVariant(int(0xFF404040u)), QVariant("4282400832")}) {
        app->settings(QStringLiteral("WorkSpace/Viewport")).setValue(QStringLiteral("BgrColor"), stored);
        // The panel is released before the host it was built on. The fresh host has an empty
        // layout, so the buttons of successive panels do not pile up in one bar.
        panel.reset();
        host = std::make_unique<QWidget>();
        new QHBoxLayout(host.get());
        makePanel();
        EXPECT_EQ(panel->GrayColor().rgba(), 0xFF404040u) << stored.toString().toStdString();
        EXPECT_EQ(masterBackground(), 0xFF404040u);
    }
    // An unreadable value gives the default.
    app->settings(QStringLiteral("WorkSpace/Viewport")).setValue(QStringLiteral("BgrColor"), "grey");
    panel.reset();
    host = std::make_unique<QWidget>();
    new QHBoxLayout(host.get());
    makePanel();
    EXPECT_EQ(panel->GrayColor().rgba(), 0xFF888888u);
}

// An out-of-range number is handled differently from an absent key. A stored background of 0 or 5
// gives 1, white, while a store without the key gives 2, gray.
TEST_F(SplitPanelTest, StoredValuesOutsideTheTablesFallBack)
{
    struct Case {
        int mode;
        int colored;
        int checkedMode;
        int checkedBackground;
        QRgb background;
    };
    // The first two rows lie just below and just above the valid ranges: modes 0 and 6 both become
    // 1, and so do backgrounds 0 and 5. The last two rows hold valid numbers, which have to come
    // through unchanged.
    const Case cases[] = {{0, 0, 1, 1, 0xFFFFFFFFu}, {6, 5, 1, 1, 0xFFFFFFFFu}, {4, 3, 4, 3, 0xFF000000u},
                          {3, 1, 3, 1, 0xFFFFFFFFu}};
    // One panel is reloaded for each row, so LoadSettings also has to replace what the previous
    // row left behind.
    makePanel(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SettingsGroupRW root = app->settings();
        root.setValue("splitModeNum", c.mode);
        root.setValue("splitColored", c.colored);
        panel->LoadSettings();
        EXPECT_EQ(panel->CheckedMode(), c.checkedMode);
        EXPECT_EQ(panel->CheckedBackground(), c.checkedBackground);
        EXPECT_EQ(masterBackground(), c.background);
        EXPECT_EQ(panel->BackgroundMenuButton()->icon().cacheKey(),
                  panel->BackgroundButton(c.checkedBackground)->icon().cacheKey());
    }
}

// Swapping is tied to the split type: with type 0 a click leaves the window unswapped, and with
// type 2 each click toggles it.
TEST_F(SplitPanelTest, SwapButtonNeedsASplitType)
{
    makePanel();
    window->SetSplitMode(0, 0);
    panel->SwapButton()->click();
    EXPECT_FALSE(window->IsSplitSwapped());
    window->SetSplitMode(2, 0);
    panel->SwapButton()->click();
    EXPECT_TRUE(window->IsSplitSwapped());
    panel->SwapButton()->click();
    EXPECT_FALSE(window->IsSplitSwapped());
}

// Checks both directions: a click on the panel changes the window, and a change made on the window
// moves the panel's check mark and menu icon.
TEST_F(SplitPanelTest, ModeButtonsAndTheWindowStayInStep)
{
    makePanel();
    panel->ModeButton(SplitPanel::ModeDividedHorizontal)->click();
    // A mode number stands for a pair of type and direction. Divided horizontal is mode 4 and
    // gives the window type 2 with direction 1.
    EXPECT_EQ(window->GetSplitType(), 2);
    EXPECT_EQ(window->GetSplitDirection(), 1);
    EXPECT_EQ(panel->ModeMenuButton()->icon().cacheKey(), panel->ModeButton(4)->icon().cacheKey());

    // No button is clicked here: the panel has to follow the window's own change. Type 3 with
    // direction 0 is mode 3, and with direction 1 it is mode 5.
    window->SetSplitMode(3, 0);
    EXPECT_EQ(panel->CheckedMode(), SplitPanel::ModeSideBySideVertical);
    EXPECT_EQ(panel->ModeMenuButton()->icon().cacheKey(), panel->ModeButton(3)->icon().cacheKey());
    window->SetSplitMode(3, 1);
    EXPECT_EQ(panel->CheckedMode(), SplitPanel::ModeSideBySideHorizontal);
    window->SetSplitMode(0, 0);
    // Type 0 is shown as tabs too, although clicking the tabs button gives the window type 1. Two
    // window types therefore share one mode.
    EXPECT_EQ(panel->CheckedMode(), SplitPanel::ModeTabs);

    // Tabs keep the window's direction.
    window->SetSplitMode(2, 1);
    panel->ModeButton(SplitPanel::ModeTabs)->click();
    EXPECT_EQ(window->GetSplitType(), 1);
    EXPECT_EQ(window->GetSplitDirection(), 1);

    // A plain background button gives the window its colour.
    panel->BackgroundButton(SplitPanel::BackgroundBlack)->click();
    EXPECT_EQ(masterBackground(), 0xFF000000u);
    EXPECT_EQ(panel->BackgroundMenuButton()->icon().cacheKey(), panel->BackgroundButton(3)->icon().cacheKey());
}

// Cancels the dialog first and accepts it second, so that the cancelled run can be checked against
// the untouched defaults.
TEST_F(SplitPanelTest, CustomColourDialog)
{
    makePanel();
    ASSERT_EQ(panel->CheckedBackground(), 2);
    QString title;
    {
        WhenShown cancel([&](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            // Returning false for any other widget keeps the timer polling until the colour dialog
            // is up.
            if (!dialog)
                return false;
            title = dialog->windowTitle();
            // EXPECT and not ASSERT inside the callback: ASSERT returns without a value, which a
            // lambda returning bool does not allow.
            EXPECT_EQ(dialog->currentColor().rgba(), 0xFF1C0C58u);
            EXPECT_EQ(dialog->parentWidget(), window.get());
            dialog->reject();
            return true;
        });
        panel->BackgroundButton(SplitPanel::BackgroundCustom)->click();
    }
    EXPECT_EQ(title, "Select Color");
    // The click lands on a checkable button, so a cancelled dialog has to hand the check back to
    // the background chosen before, here gray.
    EXPECT_EQ(panel->CheckedBackground(), SplitPanel::BackgroundGray);
    EXPECT_EQ(panel->CustomColor().rgba(), 0xFF1C0C58u);
    EXPECT_EQ(masterBackground(), 0xFF888888u);

    chooseCustomColour(QColor(10, 200, 30));
    EXPECT_EQ(panel->CheckedBackground(), SplitPanel::BackgroundCustom);
    EXPECT_EQ(panel->CustomColor(), QColor(10, 200, 30));
    EXPECT_EQ(window->GetMasterViewport()->GetBackgroundColor(), QColor(10, 200, 30));
    // The menu button carries the colour in its palette. This looks at the Window role, and the
    // round trip test looks at the Button role.
    EXPECT_EQ(panel->BackgroundMenuButton()->palette().color(QPalette::Window), QColor(10, 200, 30));
}

TEST_F(SplitPanelTest, MenusOpenBesideTheirButtons)
{
    makePanel();
    for (QToolButton* button : {panel->ModeMenuButton(), panel->BackgroundMenuButton()}) {
        QPoint openedAt;
        QMenu* opened = nullptr;
        {
            WhenShown close([&](QWidget* w) {
                opened = qobject_cast<QMenu*>(w);
                if (!opened)
                    return false;
                // The position is read before close(), while the menu is still where the button
                // opened it.
                openedAt = opened->pos();
                opened->close();
                return true;
            });
            button->click();
        }
        EXPECT_EQ(opened, button == panel->ModeMenuButton() ? panel->ModeMenu() : panel->BackgroundMenu());
        // The menu opens level with the button's top, two pixels past its last column. A button 24
        // pixels wide at global (10, 5) would put it at (10 + 23 + 2, 5) = (35, 5).
        EXPECT_EQ(openedAt, button->mapToGlobal(QPoint(button->width() - 1, 0)) + QPoint(2, 0));
    }
    // A right press alone clicks the menu button; with the left also held it
    // does not.
    QMenu* opened = nullptr;
    {
        WhenShown close([&](QWidget* w) {
            opened = qobject_cast<QMenu*>(w);
            if (opened)
                opened->close();
            return opened != nullptr;
        });
        QToolButton* b = panel->ModeMenuButton();
        // The event's button is the right one, but the set of held buttons also contains the left,
        // so this press must not open the menu.
        QMouseEvent both(QEvent::MouseButtonPress, QPointF(3, 3), b->mapToGlobal(QPoint(3, 3)), Qt::RightButton,
                         Qt::RightButton | Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &both);
        // An open menu would have kept sendEvent busy until the callback had set the pointer, so
        // null here means that no menu came up.
        EXPECT_EQ(opened, nullptr);
        QMouseEvent right(QEvent::MouseButtonPress, QPointF(3, 3), b->mapToGlobal(QPoint(3, 3)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(b, &right);
    }
    EXPECT_EQ(opened, panel->ModeMenu());
}

TEST_F(SplitPanelTest, StyleChangeReappliesTheIcons)
{
    makePanel();
    // The icons are blanked first; otherwise the comparison below would pass even if the style
    // change did nothing.
    panel->ModeMenuButton()->setIcon(QIcon());
    panel->BackgroundMenuButton()->setIcon(QIcon());
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(panel->ModeMenuButton(), &change);
    QApplication::sendEvent(panel->BackgroundMenuButton(), &change);
    EXPECT_EQ(panel->ModeMenuButton()->icon().cacheKey(), panel->ModeButton(1)->icon().cacheKey());
    EXPECT_EQ(panel->BackgroundMenuButton()->icon().cacheKey(), panel->BackgroundButton(2)->icon().cacheKey());
}

// Sets values that all differ from the defaults, so that a key which is not saved or not loaded
// shows up in the second half.
TEST_F(SplitPanelTest, SaveThenLoadRoundTrips)
{
    makePanel();
    panel->ModeButton(SplitPanel::ModeSideBySideHorizontal)->click();
    panel->SwapButton()->click();
    chooseCustomColour(QColor(200, 100, 50));
    panel->SaveSettings();
    SettingsGroupRW root = app->settings();
    EXPECT_EQ(root.value("splitModeNum").toInt(), 5);
    EXPECT_TRUE(root.value("splitSwapped").toBool());
    EXPECT_EQ(root.value("splitColored").toInt(), 4);
    // The colour is stored as an unsigned ARGB number; QColor(200, 100, 50) becomes 0xFFC86432.
    EXPECT_EQ(root.value("splitCustomColor").toUInt(), QColor(200, 100, 50).rgba());

    // A new window and panel load the same.
    panel.reset();
    host = std::make_unique<QWidget>();
    new QHBoxLayout(host.get());
    // The new window starts with its own defaults, so the split type, direction and swap checked
    // below can only have come from the store.
    window = std::make_unique<ImageWindow>();
    window->show();
    makePanel();
    EXPECT_EQ(panel->CheckedMode(), 5);
    EXPECT_EQ(window->GetSplitType(), 3);
    EXPECT_EQ(window->GetSplitDirection(), 1);
    EXPECT_TRUE(window->IsSplitSwapped());
    EXPECT_EQ(panel->CheckedBackground(), 4);
    EXPECT_EQ(panel->CustomColor(), QColor(200, 100, 50));
    EXPECT_EQ(window->GetMasterViewport()->GetBackgroundColor(), QColor(200, 100, 50));
    EXPECT_EQ(panel->BackgroundMenuButton()->palette().color(QPalette::Button), QColor(200, 100, 50));
}

TEST_F(SplitPanelTest, SaveNeedsInitAndKeepsAColourNeverLoaded)
{
    // Without Init there is no window to read from or write to. Both calls have to leave the store
    // untouched, which the absent mode key shows.
    SplitPanel idle;
    idle.SaveSettings();
    idle.LoadSettings();
    EXPECT_FALSE(app->settings().contains("splitModeNum"));

    // The colour is stored but not loaded. Saving writes the mode, yet it must not replace the
    // stored colour with the panel's default.
    app->settings().setValue("splitCustomColor", 0xFF102030u);
    makePanel(false);
    panel->SaveSettings();
    EXPECT_EQ(app->settings().value("splitModeNum").toInt(), 1);
    EXPECT_EQ(app->settings().value("splitCustomColor").toUInt(), 0xFF102030u);
}

// ---------------------------------------------------------------------------
// Icons

TEST_F(SplitPanelTest, IconFamiliesLoadUnderEachSelectableStyle)
{
    const char* const families[] = {
        "splitmodes/split_tabs",       "splitmodes/split_vert1",      "splitmodes/split_vert2",
        "splitmodes/split_hor1",       "splitmodes/split_hor2",       "splitmodes/split_swap",
        "splitmodes/split_back_white", "splitmodes/split_back_gray",  "splitmodes/split_back_black",
        "splitmodes/split_back_custom", "skin/palette-button-minus",  "skin/palette-button-plus"};
    // Every file opens, in both folders.
    for (const char* folder : {"ModernGray", "ModernStyle"})
        for (const char* family : families) {
            const QString base = QStringLiteral(":/Styles/%1/%2").arg(folder, family);
            // The mode and background entries are checkable and need a second picture. The swap
            // button and the two palette buttons are not, and for them a checked file must not
            // exist.
            const bool checkable = QString(family).startsWith("splitmodes/") && QString(family) != "splitmodes/split_swap";
            for (const char* state : {"-normal.svg", "-checked.svg"}) {
                if (!checkable && QString(state) == "-checked.svg") {
                    EXPECT_FALSE(QFile::exists(base + state)) << (base + state).toStdString();
                    continue;
                }
                QFile file(base + state);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << (base + state).toStdString();
                // The file has to begin with the svg element itself, with no XML declaration in
                // front of it.
                EXPECT_TRUE(file.readAll().startsWith("<svg")) << (base + state).toStdString();
            }
        }
    // Each selectable style finds them in its folder: the light one in
    // "ModernStyle", the others in "ModernGray".
    const struct {
        const char* style;
        const char* folder;
    } styles[] = {{"ModernDarkShadow", "ModernGray"}, {"ModernMidShadow", "ModernGray"},
                  {"ModernLightShadow", "ModernStyle"}};
    for (const auto& s : styles) {
        // The lookup below depends on the style in force, so the style is applied before any icon
        // is fetched by name.
        Style::applyStyle(Style::createStyle(s.style), 1.0);
        for (const char* family : families) {
            SCOPED_TRACE(std::string(s.style) + " " + family);
            const QIcon icon = Style::iconByName(QString::fromLatin1(family));
            ASSERT_FALSE(icon.isNull());
            const QIcon expected(QStringLiteral(":/Styles/%1/%2-normal.svg").arg(s.folder, family));
            // The two icons are built separately, so their cache keys differ and the pixels are
            // compared instead. Both images are converted to one format because QImage equality
            // also depends on the format.
            EXPECT_EQ(icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
                      expected.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// ---------------------------------------------------------------------------
// Screenshots (X root captures: the menus and the strip are windows of
// their own)

namespace {

QImage rootCapture(const QRect& area)
{
    // Window id 0 stands for the whole screen, so separate top-level windows are in the picture.
    // Where the area reaches past the screen, copy() fills in zero pixels; the menu shots rely on
    // this, because their margin starts at -4.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
}

// Makes a picture whose position can be read from its colours: squares in red, a vertical ramp in
// green and a horizontal one in blue.
std::unique_ptr<DataStorage::DataPyramid> stripes(ISize size)
{
    auto p = std::make_unique<DataStorage::DataPyramid>(0x1Cu, DataStorage::ChannelType_UInt8, size,
                                                        CMM::cProfile::ptr_t());
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Red, size.rect(),
                         [](int x, int y) { return uint8_t(((x / 40 + y / 40) % 2) ? 200 : 70); });
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Green, size.rect(), [](int, int y) { return uint8_t(y / 3); });
    // Dividing by 3 keeps the ramp within a byte: the last column of a 640 pixel image gives 639 /
    // 3 = 213. From a width of 769 pixels on it would wrap to 0.
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(), [](int x, int) { return uint8_t(x / 3); });
    p->emitUpdated();
    return p;
}

} // namespace

TEST_F(SplitPanelTest, MenuScreenshots)
{
    Style::applyStyle(Style::createStyle("ModernDarkShadow"), 1.0);
    makePanel();
    host->resize(160, 40);
    for (QToolButton* button : {panel->ModeMenuButton(), panel->BackgroundMenuButton()}) {
        const bool mode = button == panel->ModeMenuButton();
        // The second shot is taken with black chosen, so it shows a background other than the
        // default as checked.
        if (!mode)
            panel->BackgroundButton(SplitPanel::BackgroundBlack)->click();
        QImage shot;
        {
            WhenShown capture([&](QWidget* w) {
                auto* menu = qobject_cast<QMenu*>(w);
                if (!menu)
                    return false;
                // Runs the event loop so that the menu gets painted. A grab of the screen sees
                // just what has already been drawn.
                QTest::qWait(150);
                const QRect area = host->frameGeometry().united(menu->geometry()).adjusted(-4, -4, 4, 4);
                shot = rootCapture(area);
                // Closing the menu ends its event loop and lets click() return.
                menu->close();
                return true;
            });
            button->click();
        }
        // Three times the size, pixel for pixel: the bar is small.
        const QImage large = shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_FALSE(GpuTest::writeScreenshot(large, mode ? "split_panel_mode_menu" : "split_panel_background_menu")
                         .isEmpty());
    }
}

TEST_F(SplitPanelTest, ProgressStripScreenshots)
{
    for (const char* style : {"VorlaStyle", "ModernDarkShadow"}) {
        Style::applyStyle(Style::createStyle(style), 1.0);
        window->resize(520, 360);
        // The fixture keeps the pyramid, since the viewport only gets a raw pointer to it.
        pyramids.push_back(stripes(ISize{640, 480}));
        window->GetMasterViewport()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        window->Fit2Viewport();
        DataStorage::ProgressData record;
        record.fraction.store(0.4567);
        Document::EvalProgressBar strip(&record, window.get());
        strip.setButtonMode(1);
        // The strip is a local object, so the window has to drop it again, as done at the end of
        // the loop, before it goes out of scope.
        window->SetProgressWidget(&strip, 0);
        ASSERT_TRUE(GpuTest::pumpUntil([&] { return strip.isVisible(); }, 3000));
        window->GetLayout()->RepositionProgress();
        // The bar counts in thousandths: 0.4567 is 456.7, which rounds to 457. The value arrives
        // through events, hence the wait.
        GpuTest::pumpUntil([&] { return strip.progressBar()->value() == 457; }, 3000);
        GpuTest::pumpFrames(window->GetGPUWidget(), 3);
        QTest::qWait(150);
        // The grab works in screen coordinates, so the window's rectangle is mapped to global ones
        // first.
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        EXPECT_FALSE(GpuTest::writeScreenshot(rootCapture(area), QStringLiteral("progress_strip_%1").arg(style))
                         .isEmpty());
        window->SetProgressWidget(nullptr, 0);
        // Cuts the link to this pass's pyramid before the next pass connects its own.
        window->GetMasterViewport()->DisconnectAll();
    }
}
