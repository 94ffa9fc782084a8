/*
 * Builds the window's commands as actions, places them in a menu bar and switches them as the run
 * state changes. setRunState() saves enabled states before disabling and gives them back on Idle.
 * The run menu's single proxy entry picks the run or cancel action when the menu opens and checks
 * that choice again when clicked. The apply, run, cancel and options actions get no handler in the
 * constructor; callers connect them, for instance through attachActionToButton().
 */
#include "app/CalmoraActionSet.h"

#include "app/WebLinks.h"
#include "filter/AboutBox.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

TCalmoraActionSet::TCalmoraActionSet(QObject* owner) : QObject(owner), m_owner(owner)
{
    m_applyAction = new TActionWrapper(this);
    m_helpAction = new TActionWrapper(this);
    m_webSiteAction = new TActionWrapper(this);
    m_aboutAction = new TActionWrapper(this);
    m_optionsAction = new TActionWrapper(this);
    m_cancelAction = new TActionWrapper(this);
    m_runAction = new TActionWrapper(this);
    m_homePageAction = new TActionWrapper(this);

    m_applyAction->setShortcut(QKeySequence::Save);
    m_helpAction->setShortcut(QKeySequence::HelpContents);
    m_runAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_aboutAction->setMenuRole(QAction::AboutRole);
    // attachActionToButton() can hand an action its button's icon, so icons are switched off here
    // to keep them out of the menus.
    for (QAction* a : {static_cast<QAction*>(m_applyAction), static_cast<QAction*>(m_helpAction),
                       static_cast<QAction*>(m_webSiteAction), static_cast<QAction*>(m_aboutAction),
                       static_cast<QAction*>(m_optionsAction), static_cast<QAction*>(m_cancelAction),
                       static_cast<QAction*>(m_runAction), static_cast<QAction*>(m_homePageAction)})
        a->setIconVisibleInMenu(false);

    connect(m_helpAction, &QAction::triggered, this, &TCalmoraActionSet::showHelp);
    connect(m_webSiteAction, &QAction::triggered, this, &TCalmoraActionSet::visitSite);
    connect(m_aboutAction, &QAction::triggered, this, &TCalmoraActionSet::showAbout);
    connect(m_homePageAction, &QAction::triggered, this, &TCalmoraActionSet::openProductWebPage);

    // Without a parent nothing else deletes the bar, so the destructor does; the menus, and the
    // entries they create from plain text, go with it.
    m_menuBar = new QMenuBar(nullptr);

    m_runMenu = m_menuBar->addMenu(QString());
    m_proxyRunAction = m_runMenu->addAction(QString());
    connect(m_proxyRunAction, &QAction::triggered, this, &TCalmoraActionSet::OnProxyRunTriggered);

    m_helpMenu = m_menuBar->addMenu(QString());
    m_helpMenu->addAction(m_helpAction);
    m_helpMenu->addAction(m_webSiteAction);
    m_helpMenu->addAction(m_homePageAction);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(m_aboutAction);
    m_quitAction = m_helpMenu->addAction(QString());
    m_quitAction->setMenuRole(QAction::QuitRole);
    connect(m_quitAction, &QAction::triggered, this, &TCalmoraActionSet::OnQuitTriggered);
    // A separate entry from m_optionsAction: the role lets macOS move it to the application menu,
    // and setRunState() does not touch it, so its slot consults m_optionsAction.
    m_optionsMenuAction = m_helpMenu->addAction(QString());
    m_optionsMenuAction->setMenuRole(QAction::PreferencesRole);
    m_optionsMenuAction->setIconVisibleInMenu(false);
    connect(m_optionsMenuAction, &QAction::triggered, this, &TCalmoraActionSet::OnShowOptionsTriggered);

    connect(m_runMenu, &QMenu::aboutToShow, this, &TCalmoraActionSet::OnMenuAboutToShow);
    connect(m_helpMenu, &QMenu::aboutToShow, this, &TCalmoraActionSet::OnMenuAboutToShow);
    if (VorlaApplication* app = VorlaApplication::instance())
        connect(app, &VorlaApplication::languageChanged, this, &TCalmoraActionSet::OnLanguageChanged);

    // Comes last because retranslate() uses the menus and actions created above.
    retranslate();
}

TCalmoraActionSet::~TCalmoraActionSet()
{
    delete m_menuBar;
}

void TCalmoraActionSet::retranslate()
{
    using namespace Vorla;
    m_helpMenu->setTitle(MacMenu::help());
    m_runMenu->setTitle(MacMenu::run());
    m_applyAction->setText(MacMenu::apply());
    m_cancelAction->setText(MacMenu::cancel());
    m_runAction->setText(MacMenu::run());
    m_proxyRunAction->setText(MacMenu::run());
    m_helpAction->setText(MacMenu::productHelp());
    m_webSiteAction->setText(MacMenu::webSite());
    m_aboutAction->setText(MacMenu::about());
    m_optionsAction->setText(MacMenu::preferences());
    m_quitAction->setText(MacMenu::quit());
    m_optionsMenuAction->setText(MacMenu::preferences());
    m_homePageAction->setText(MacMenu::homePage());
}

void TCalmoraActionSet::setRunState(int state)
{
    const int old = m_runState;
    if (state == old)
        return;
    // A busy request during a run, or a run request while busy, only
    // switches the cancel command.
    if (state == Busy && old == Running) {
        m_cancelAction->restore();
        return;
    }
    if (state == Running && old == Busy) {
        m_cancelAction->remember();
        m_cancelAction->setEnabled(false);
        return;
    }
    // Leaving Idle saves first and disables second; reversed, restore() would bring back the
    // disabled state. A command already disabled while idle is saved as such and stays disabled
    // afterwards.
    if (old == Idle && (state == Running || state == Busy)) {
        m_runState = state;
        m_applyAction->remember();
        m_applyAction->setEnabled(false);
        for (TActionWrapper* a : {m_cancelAction, m_helpAction, m_webSiteAction, m_aboutAction, m_optionsAction,
                                  m_homePageAction})
            a->remember();
        // Idle to Running enables cancel; Idle to Busy disables it with the rest. m_runAction is
        // not changed in either case.
        m_cancelAction->setEnabled(state == Running);
        for (TActionWrapper* a : {m_helpAction, m_webSiteAction, m_aboutAction, m_optionsAction, m_homePageAction})
            a->setEnabled(false);
        return;
    }
    if (state == Idle) {
        m_runState = Idle;
        for (TActionWrapper* a : {m_applyAction, m_cancelAction, m_helpAction, m_webSiteAction, m_aboutAction,
                                  m_optionsAction, m_homePageAction})
            a->restore();
    }
}

void TCalmoraActionSet::showHelp()
{
    using namespace Vorla::WebLinks;
    const QString language = interfaceLanguage();
    // The page named for the language comes first, for example index_fr.html for fr; index.html is
    // tried only if that call returns false, and the online address only if both do.
    if (openHelpFile(QStringLiteral("index_%1.html").arg(language)) || openHelpFile(QStringLiteral("index.html")))
        return;
    openWebAddress(onlineHelpAddress(language));
}

void TCalmoraActionSet::showAbout()
{
    if (!m_owner)
        return;
    showAboutBox(qobject_cast<QWidget*>(m_owner.data()));
}

void TCalmoraActionSet::visitSite()
{
    Vorla::WebLinks::openWebAddress(Vorla::WebLinks::siteAddress(QStringLiteral("/"), QStringLiteral("utm_source=8bf")));
}

void TCalmoraActionSet::openProductWebPage()
{
    Vorla::WebLinks::openWebAddress(QUrl(Vorla::Product::homePageUrl()));
}

void TCalmoraActionSet::OnLanguageChanged(const QString&)
{
    retranslate();
}

void TCalmoraActionSet::OnQuitTriggered()
{
    // Posting delivers the close event from the event loop after this slot has returned. Qt takes
    // ownership of the event, hence new without delete. m_owner turns null if the owner is
    // destroyed.
    if (m_owner)
        QCoreApplication::postEvent(m_owner, new QCloseEvent);
}

void TCalmoraActionSet::OnShowOptionsTriggered()
{
    if (m_optionsAction->isEnabled())
        m_optionsAction->trigger();
}

void TCalmoraActionSet::OnMenuAboutToShow()
{
    if (sender() != m_runMenu)
        return;
    if (m_runState == Running) {
        m_proxyTarget = m_cancelAction;
        m_proxyRunAction->setEnabled(true);
    } else {
        m_proxyTarget = m_runAction;
        // Busy counts as not running, so the entry stands for run and is enabled only if that
        // action is visible and enabled.
        m_proxyRunAction->setEnabled(m_runAction->isVisible() && m_runAction->isEnabled());
    }
    m_proxyRunAction->setText(m_proxyTarget->text());
}

// If the menu opened while Idle, the target is m_runAction; should a run start before the click,
// the test compares true with false and nothing triggers. The target is null until the run menu
// first opens.
void TCalmoraActionSet::OnProxyRunTriggered(bool)
{
    // A menu opened before the run state changed stands for the wrong
    // command: it then does nothing.
    if (m_proxyTarget && (m_runState == Running) == (m_proxyTarget == m_cancelAction))
        m_proxyTarget->trigger();
}

void attachActionToButton(QAction* action, QToolButton* button)
{
    attachActionToButton(action, button, nullptr, nullptr);
}

void attachActionToButton(QAction* action, QToolButton* button, QObject* receiver, const char* slot)
{
    if (!action || !button)
        return;
    // setDefaultAction() makes the button take the action's icon and tips, so the button's own are
    // read beforehand.
    const QIcon icon = button->icon();
    const QString toolTip = button->toolTip();
    const QString statusTip = button->statusTip();
    button->setDefaultAction(action);
    if (receiver && slot)
        QObject::connect(action, SIGNAL(triggered()), receiver, slot);
    // Set after attaching: the button follows changes of its default action and so gets its own
    // look back.
    action->setIcon(icon);
    action->setToolTip(toolTip);
    action->setStatusTip(statusTip);
}
