/*
 * Checks the program's set of actions: texts, shortcuts and menus, how the run state enables and
 * restores the actions, and how menu items and buttons forward to them. Each test builds its own
 * application first, then an owner window and the set, so nothing carries over between tests. The
 * tests drive the actions directly and emit the menus' aboutToShow signal by hand, because no menu
 * is really opened. Run state 0 is idle, 1 running and 2 busy.
 */
#include "AppTestSupport.h"

#include "app/CalmoraActionSet.h"
#include "gui/VorlaMessageBox.h"
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

using namespace AppTest;

namespace {

// Stands in for the main window and counts close events, so the quit test can see that the
// window's own close handling ran.
class OwnerWindow : public QWidget {
public:
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closeEvents;
        e->accept();
    }
};

// Enabled flags of the seven actions the run state switches, and of run.
QString enabledStates(const TCalmoraActionSet& s)
{
    // The order is fixed, since the tests compare the joined line as a whole, for example "apply:1
    // cancel:1 help:1 web:0 ...".
    const QList<QPair<const char*, QAction*>> actions = {
        {"apply", s.applyAction()}, {"cancel", s.cancelAction()},   {"help", s.helpAction()},
        {"web", s.webSiteAction()}, {"about", s.aboutAction()},     {"options", s.optionsAction()},
        {"home", s.homePageAction()}, {"run", s.runAction()}};
    QStringList out;
    for (const auto& a : actions)
        out << QString("%1:%2").arg(a.first).arg(a.second->isEnabled() ? 1 : 0);
    return out.join(' ');
}

// The wrapper saves the enabled and visible flags in remember and puts them back once in restore.
// Both are saved in negated form: 1 means disabled or hidden, 0 means enabled or visible, and 2
// means nothing is saved.
TEST(ActionWrapper, RemembersAndRestoresOnce)
{
    VorlaApplication app(g_argc, g_argv, "Calmora");
    TActionWrapper a;
    EXPECT_EQ(a.savedHidden(), 2);
    EXPECT_EQ(a.savedDisabled(), 2);

    // Opposite values for the two flags, so that a mix-up between them would show.
    a.setEnabled(false);
    a.setVisible(true);
    a.remember();
    EXPECT_EQ(a.savedDisabled(), 1);
    EXPECT_EQ(a.savedHidden(), 0);
    // Both flags are turned round, so the checks below pass only if restore really sets them.
    a.setEnabled(true);
    a.setVisible(false);
    a.restore();
    EXPECT_FALSE(a.isEnabled());
    EXPECT_TRUE(a.isVisible());
    // Back to 2: restoring uses up the saved state, and a second restore has nothing to apply.
    EXPECT_EQ(a.savedDisabled(), 2);
    EXPECT_EQ(a.savedHidden(), 2);

    // Nothing remembered: restore leaves the action alone.
    a.setEnabled(true);
    a.restore();
    EXPECT_TRUE(a.isEnabled());

    // forceEnabled drops the remembered enabled state, not the visibility.
    a.setVisible(false);
    // Saves enabled (0) and hidden (1).
    a.remember();
    a.forceEnabled(false);
    EXPECT_EQ(a.savedDisabled(), 2);
    EXPECT_EQ(a.savedHidden(), 1);
    // Changed after saving. The restore hides the action again, but leaves it disabled, because
    // the saved enabled state was dropped by forceEnabled.
    a.setVisible(true);
    a.restore();
    EXPECT_FALSE(a.isEnabled());
    EXPECT_FALSE(a.isVisible());
}

TEST(ActionSet, TextsShortcutsRolesAndMenus)
{
    // Comes before the application is constructed, so that it already starts in English.
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    // Stops the test here, as the comparisons below all rely on English texts.
    ASSERT_EQ(app.currentLanguage(), "en");
    // Declared before the set and therefore destroyed after it, so the owner pointer stays valid
    // for the set's whole life.
    OwnerWindow owner;
    TCalmoraActionSet set(&owner);

    EXPECT_EQ(set.applyAction()->text(), "Apply");
    EXPECT_EQ(set.helpAction()->text(), "VORLA Calmora &help...");
    EXPECT_EQ(set.webSiteAction()->text(), "VORLA web-site");
    EXPECT_EQ(set.aboutAction()->text(), "About VORLA Calmora...");
    EXPECT_EQ(set.optionsAction()->text(), "Preferences...");
    EXPECT_EQ(set.cancelAction()->text(), "Cancel");
    EXPECT_EQ(set.runAction()->text(), "&Run");
    EXPECT_EQ(set.homePageAction()->text(), "VORLA Calmora home page...");
    EXPECT_EQ(set.quitAction()->text(), "Quit VORLA Calmora");
    // A separate action with the same text as optionsAction. This one sits in the help menu and
    // forwards to the other.
    EXPECT_EQ(set.optionsMenuAction()->text(), "Preferences...");
    // The text before the run menu is first opened; later it follows the action that the item
    // stands for.
    EXPECT_EQ(set.proxyRunAction()->text(), "&Run");
    EXPECT_EQ(set.runMenu()->title(), "&Run");
    EXPECT_EQ(set.helpMenu()->title(), "&Help");

    EXPECT_EQ(set.applyAction()->shortcuts(), QKeySequence::keyBindings(QKeySequence::Save));
    // The portable form spells the keys the same way on every platform, so the comparison does not
    // depend on the system.
    EXPECT_EQ(set.applyAction()->shortcut().toString(QKeySequence::PortableText), "Ctrl+S");
    EXPECT_EQ(set.helpAction()->shortcut().toString(QKeySequence::PortableText), "F1");
    EXPECT_EQ(set.runAction()->shortcut().toString(QKeySequence::PortableText), "Ctrl+R");
    // The casts give the list a single element type, which a braced list in a range-based for
    // needs; some accessors return the wrapper type and others a plain QAction.
    for (QAction* a : {static_cast<QAction*>(set.webSiteAction()), static_cast<QAction*>(set.aboutAction()),
                       static_cast<QAction*>(set.optionsAction()), static_cast<QAction*>(set.cancelAction()),
                       static_cast<QAction*>(set.homePageAction()), set.quitAction(), set.optionsMenuAction()})
        EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();

    // On macOS Qt uses these roles to move the items into the application menu.
    EXPECT_EQ(set.aboutAction()->menuRole(), QAction::AboutRole);
    EXPECT_EQ(set.quitAction()->menuRole(), QAction::QuitRole);
    EXPECT_EQ(set.optionsMenuAction()->menuRole(), QAction::PreferencesRole);
    for (QAction* a : {static_cast<QAction*>(set.applyAction()), static_cast<QAction*>(set.helpAction()),
                       static_cast<QAction*>(set.webSiteAction()), static_cast<QAction*>(set.aboutAction()),
                       static_cast<QAction*>(set.optionsAction()), static_cast<QAction*>(set.cancelAction()),
                       static_cast<QAction*>(set.runAction()), static_cast<QAction*>(set.homePageAction()),
                       set.optionsMenuAction()})
        EXPECT_FALSE(a->isIconVisibleInMenu()) << a->text().toStdString();

    // The menu bar: run, then help; it never has a parent and is not shown.
    EXPECT_EQ(set.menuBar()->parent(), nullptr);
    EXPECT_FALSE(set.menuBar()->isVisible());
    const QList<QAction*> bar = set.menuBar()->actions();
    // An assertion, because the indexing below would run past a shorter list.
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->menu(), set.runMenu());
    EXPECT_EQ(bar[1]->menu(), set.helpMenu());
    EXPECT_EQ(set.runMenu()->actions(), QList<QAction*>{set.proxyRunAction()});
    const QList<QAction*> help = set.helpMenu()->actions();
    ASSERT_EQ(help.size(), 7);
    EXPECT_EQ(help[0], set.helpAction());
    EXPECT_EQ(help[1], set.webSiteAction());
    EXPECT_EQ(help[2], set.homePageAction());
    EXPECT_TRUE(help[3]->isSeparator());
    EXPECT_EQ(help[4], set.aboutAction());
    EXPECT_EQ(help[5], set.quitAction());
    EXPECT_EQ(help[6], set.optionsMenuAction());
}

TEST(ActionSet, TextsFollowTheLanguage)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    OwnerWindow owner;
    TCalmoraActionSet set(&owner);
    // Kept to show that a language change replaces the texts but not the keys.
    const QKeySequence save = set.applyAction()->shortcut();

    app.switchLanguage("de");   // the test catalogue marks every text
    EXPECT_EQ(set.applyAction()->text(), "[de] Apply");
    // The mark stands behind the product name, so the name is put in front of the translated part.
    // The home page text below is marked at its start, so there the name belongs to the translated
    // text.
    EXPECT_EQ(set.helpAction()->text(), "VORLA Calmora [de] &help...");
    EXPECT_EQ(set.webSiteAction()->text(), "[de] VORLA web-site");
    EXPECT_EQ(set.aboutAction()->text(), "[de] About VORLA Calmora...");
    EXPECT_EQ(set.optionsAction()->text(), "[de] Preferences...");
    EXPECT_EQ(set.cancelAction()->text(), "[de] Cancel");
    EXPECT_EQ(set.runAction()->text(), "[de] &Run");
    EXPECT_EQ(set.homePageAction()->text(), "[de] VORLA Calmora home page...");
    EXPECT_EQ(set.quitAction()->text(), "[de] Quit VORLA Calmora");
    EXPECT_EQ(set.optionsMenuAction()->text(), "[de] Preferences...");
    EXPECT_EQ(set.proxyRunAction()->text(), "[de] &Run");
    EXPECT_EQ(set.runMenu()->title(), "[de] &Run");
    EXPECT_EQ(set.helpMenu()->title(), "[de] &Help");
    EXPECT_EQ(set.applyAction()->shortcut(), save);

    // Switching back must give the plain texts again, with no mark left over.
    app.switchLanguage("en");
    EXPECT_EQ(set.applyAction()->text(), "Apply");
    EXPECT_EQ(set.helpMenu()->title(), "&Help");
}

// Follows the actions through the run states. Leaving idle remembers the enabled flags and
// disables the actions, and returning to idle restores them. Cancel is handled separately, as it
// stays usable while running but not while busy.
TEST(ActionSet, RunStateSwitchesAndRestoresTheActions)
{
    VorlaApplication app(g_argc, g_argv, "Calmora");
    OwnerWindow owner;
    TCalmoraActionSet set(&owner);
    // Must still be disabled after the run, which tells restoring the flags from simply enabling
    // everything.
    set.webSiteAction()->setEnabled(false);   // already disabled before the run
    const QString idle = "apply:1 cancel:1 help:1 web:0 about:1 options:1 home:1 run:1";
    ASSERT_EQ(enabledStates(set), idle);

    // Idle to running and back.
    set.setRunState(1);
    EXPECT_EQ(set.runState(), 1);
    EXPECT_EQ(enabledStates(set), "apply:0 cancel:1 help:0 web:0 about:0 options:0 home:0 run:1");
    // If the repeated call remembered the flags again, it would save the disabled ones, and the
    // return to idle would leave the actions switched off.
    set.setRunState(1);   // equal: nothing
    EXPECT_EQ(enabledStates(set), "apply:0 cancel:1 help:0 web:0 about:0 options:0 home:0 run:1");
    set.setRunState(0);
    EXPECT_EQ(set.runState(), 0);
    EXPECT_EQ(enabledStates(set), idle);
    // Idle while already idle has nothing saved to restore and must not change a flag.
    set.setRunState(0);
    EXPECT_EQ(enabledStates(set), idle);

    // Idle to busy: cancel is off too.
    set.setRunState(2);
    EXPECT_EQ(set.runState(), 2);
    EXPECT_EQ(enabledStates(set), "apply:0 cancel:0 help:0 web:0 about:0 options:0 home:0 run:1");
    set.setRunState(0);
    EXPECT_EQ(enabledStates(set), idle);

    // Running, busy, running: busy only gives cancel back its earlier
    // state; the state stays running.
    set.cancelAction()->setEnabled(false);
    set.setRunState(1);
    EXPECT_TRUE(set.cancelAction()->isEnabled());
    // A change between the two non-idle states does not go through idle: cancel gets its saved
    // flag back, here disabled, and the other actions are not restored.
    set.setRunState(2);
    EXPECT_EQ(set.runState(), 1);
    EXPECT_FALSE(set.cancelAction()->isEnabled());
    // The saved flag has been used up, so a later restore cannot apply it a second time.
    EXPECT_EQ(set.cancelAction()->savedDisabled(), 2);
    // The state never left 1, so this counts as a repeated call, and cancel is not enabled again.
    set.setRunState(1);
    EXPECT_EQ(set.runState(), 1);
    EXPECT_FALSE(set.cancelAction()->isEnabled());
    set.setRunState(0);
    // Puts cancel back to its usual state for the next sequence.
    set.cancelAction()->setEnabled(true);

    // Busy, running, busy: running only remembers and disables cancel; the
    // state stays busy.
    set.setRunState(2);
    // Enabled by hand so that the following request has an enabled flag to save, seen below as 0.
    set.cancelAction()->setEnabled(true);
    set.setRunState(1);
    EXPECT_EQ(set.runState(), 2);
    EXPECT_FALSE(set.cancelAction()->isEnabled());
    EXPECT_EQ(set.cancelAction()->savedDisabled(), 0);
    // Equal to the current state again, so cancel stays disabled and its saved flag is kept.
    set.setRunState(2);
    EXPECT_EQ(set.runState(), 2);
    EXPECT_FALSE(set.cancelAction()->isEnabled());
    // Idle applies the flag saved as 0, so cancel ends up enabled.
    set.setRunState(0);
    EXPECT_TRUE(set.cancelAction()->isEnabled());
    EXPECT_EQ(set.runState(), 0);
}

// The item in the run menu stands for run or cancel. Its target, text and enabled flag are set
// when the menu is about to show, and triggering it passes the trigger on to the target.
TEST(ActionSet, RunMenuItemStandsForRunOrCancel)
{
    startInEnglish();
    VorlaApplication app(g_argc, g_argv, "Calmora");
    OwnerWindow owner;
    TCalmoraActionSet set(&owner);
    // The spies count triggers over the whole test, so the numbers below are running totals.
    QSignalSpy run(set.runAction(), &QAction::triggered);
    QSignalSpy cancel(set.cancelAction(), &QAction::triggered);

    // Before the menu was ever opened the item stands for nothing.
    set.proxyRunAction()->trigger();
    EXPECT_EQ(run.count() + cancel.count(), 0);

    // Running: "Cancel", enabled, and choosing it cancels.
    set.setRunState(1);
    // Emitted by hand in place of opening the menu; without it the item would keep its earlier
    // target.
    emit set.runMenu()->aboutToShow();
    EXPECT_EQ(set.proxyTarget(), set.cancelAction());
    EXPECT_EQ(set.proxyRunAction()->text(), "Cancel");
    EXPECT_TRUE(set.proxyRunAction()->isEnabled());
    set.proxyRunAction()->trigger();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(run.count(), 0);

    // Idle with run disabled: "&Run", disabled.
    set.setRunState(0);
    // The item is visible in either case, so its enabled flag has to mirror that of its target.
    set.runAction()->setEnabled(false);
    emit set.runMenu()->aboutToShow();
    EXPECT_EQ(set.proxyTarget(), set.runAction());
    EXPECT_EQ(set.proxyRunAction()->text(), "&Run");
    EXPECT_FALSE(set.proxyRunAction()->isEnabled());

    // A hidden run action counts as unavailable too.
    set.runAction()->setEnabled(true);
    set.runAction()->setVisible(false);
    emit set.runMenu()->aboutToShow();
    EXPECT_FALSE(set.proxyRunAction()->isEnabled());
    set.runAction()->setVisible(true);
    // Repeated after each change, because the item does not follow the run action between two
    // openings of the menu.
    emit set.runMenu()->aboutToShow();
    EXPECT_TRUE(set.proxyRunAction()->isEnabled());
    set.proxyRunAction()->trigger();
    EXPECT_EQ(run.count(), 1);

    // Prepared while idle, chosen after the run started: nothing.
    set.setRunState(1);
    set.proxyRunAction()->trigger();
    EXPECT_EQ(run.count(), 1);
    EXPECT_EQ(cancel.count(), 1);

    // The help menu leaves the run item alone.
    emit set.helpMenu()->aboutToShow();
    EXPECT_EQ(set.proxyTarget(), set.runAction());
}

TEST(ActionSet, QuitOptionsAndAbout)
{
    VorlaApplication app(g_argc, g_argv, "Calmora");
    OwnerWindow owner;
    TCalmoraActionSet set(&owner);

    // Quit closes the owner through its own close handling.
    set.quitAction()->trigger();
    EXPECT_EQ(owner.closeEvents, 0);   // posted, not sent
    // Delivers the posted close event, which would otherwise stay in the queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.closeEvents, 1);

    // The menu's Preferences item triggers options only while it is enabled.
    QSignalSpy options(set.optionsAction(), &QAction::triggered);
    set.optionsAction()->setEnabled(false);
    // The menu item itself is enabled; it is the disabled target that stops the trigger.
    set.optionsMenuAction()->trigger();
    EXPECT_EQ(options.count(), 0);
    set.optionsAction()->setEnabled(true);
    set.optionsMenuAction()->trigger();
    EXPECT_EQ(options.count(), 1);

    // About shows the program's about box over the owner (it closes itself
    // under the test runner).
    struct BoxWatch : QObject {
        QList<QWidget*> parents;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* box = qobject_cast<VorlaMessageBox*>(o))
                    parents << box->parentWidget();
            // Returning false lets every event go on to its receiver; the filter just looks on.
            return false;
        }
    } watch;
    // Installed on the application, so it sees the events of widgets the test holds no pointer to.
    app.installEventFilter(&watch);
    set.aboutAction()->trigger();
    app.removeEventFilter(&watch);
    // Exactly one box must have been shown; this also guards the access to the first element.
    ASSERT_EQ(watch.parents.size(), 1);
    EXPECT_EQ(watch.parents[0], &owner);
}

// Qt's setDefaultAction makes a tool button take over the action's icon and tips. To keep the
// button's own look, these have to be copied to the action before the button gets it.
TEST(ActionSet, AttachActionToButtonKeepsTheButtonsLook)
{
    VorlaApplication app(g_argc, g_argv, "Calmora");
    OwnerWindow owner;
    TCalmoraActionSet set(&owner);
    QToolButton button(&owner);
    // A filled pixmap, since an icon made from an empty one would be null and have no distinct
    // cache key.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    button.setIcon(icon);
    button.setToolTip("Run tip");
    button.setStatusTip("Run_HINT");

    QSignalSpy clicked(set.runAction(), &QAction::triggered);
    // The receiver's slot is connected in addition to the action's own signal. Cancel's trigger
    // serves as the receiver here because a spy can count it.
    attachActionToButton(set.runAction(), &button, set.cancelAction(), SLOT(trigger()));
    EXPECT_EQ(button.defaultAction(), set.runAction());
    EXPECT_EQ(set.runAction()->toolTip(), "Run tip");
    EXPECT_EQ(set.runAction()->statusTip(), "Run_HINT");
    // Equal cache keys mean the action holds the same icon, without comparing pixels.
    EXPECT_EQ(set.runAction()->icon().cacheKey(), icon.cacheKey());
    EXPECT_EQ(button.toolTip(), "Run tip");
    EXPECT_EQ(button.statusTip(), "Run_HINT");

    // The receiver's slot runs when the button is clicked.
    QSignalSpy cancelled(set.cancelAction(), &QAction::triggered);
    // One click triggers run, the default action, and through the connection cancel as well, once
    // each.
    button.click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(cancelled.count(), 1);

    // Without a receiver nothing else is connected.
    QToolButton info(&owner);
    info.setToolTip("About the program");
    // The receiver and slot may be left out; the tips are still carried over.
    attachActionToButton(set.aboutAction(), &info);
    EXPECT_EQ(info.defaultAction(), set.aboutAction());
    EXPECT_EQ(set.aboutAction()->toolTip(), "About the program");
    // With either the action or the button null the call does nothing, and the earlier pairing
    // stays in place.
    attachActionToButton(nullptr, &info);
    attachActionToButton(set.aboutAction(), nullptr);
    EXPECT_EQ(info.defaultAction(), set.aboutAction());
}

} // namespace
