#pragma once

#include "app/ActionWrapper.h"

#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;
class QToolButton;

// The filter window's commands as actions: translated menu texts, standard
// shortcuts, and enabled states that follow the window's run state. They
// fill the application menu bar and serve as the default actions of the
// window's tool bar buttons.
//
// The menu bar is the application-wide one of a desktop with a global menu;
// elsewhere it is built with its menus, roles and connections but never
// shown, and Quit and Preferences are reached through the window's own
// close and options buttons.
class TCalmoraActionSet : public QObject {
    Q_OBJECT
public:
    // Run states.
    enum { Idle = 0, Running = 1, Busy = 2 };

    explicit TCalmoraActionSet(QObject* owner);
    ~TCalmoraActionSet() override;

    TActionWrapper* applyAction() const { return m_applyAction; }
    TActionWrapper* helpAction() const { return m_helpAction; }
    TActionWrapper* webSiteAction() const { return m_webSiteAction; }
    TActionWrapper* aboutAction() const { return m_aboutAction; }
    TActionWrapper* optionsAction() const { return m_optionsAction; }
    TActionWrapper* cancelAction() const { return m_cancelAction; }
    TActionWrapper* runAction() const { return m_runAction; }
    TActionWrapper* homePageAction() const { return m_homePageAction; }

    QMenuBar* menuBar() const { return m_menuBar; }
    QMenu* runMenu() const { return m_runMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* proxyRunAction() const { return m_proxyRunAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* optionsMenuAction() const { return m_optionsMenuAction; }
    QAction* proxyTarget() const { return m_proxyTarget; }

    int runState() const { return m_runState; }
    // 0 idle, 1 the full image is being filtered, 2 busy otherwise (loading).
    void setRunState(int state);

public slots:
    void showHelp();
    void showAbout();
    void visitSite();
    void openProductWebPage();
    void OnLanguageChanged(const QString& language);
    void OnQuitTriggered();
    void OnShowOptionsTriggered();
    void OnMenuAboutToShow();
    void OnProxyRunTriggered(bool checked);

private:
    void retranslate();

    QPointer<QObject> m_owner;
    TActionWrapper* m_applyAction = nullptr;
    TActionWrapper* m_helpAction = nullptr;
    TActionWrapper* m_webSiteAction = nullptr;
    TActionWrapper* m_aboutAction = nullptr;
    TActionWrapper* m_optionsAction = nullptr;
    TActionWrapper* m_cancelAction = nullptr;
    TActionWrapper* m_runAction = nullptr;
    TActionWrapper* m_homePageAction = nullptr;
    QAction* m_proxyTarget = nullptr;
    QAction* m_proxyRunAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_optionsMenuAction = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_runMenu = nullptr;
    int m_runState = Idle;
};

// Makes the action the button's default action while the button keeps its
// own icon, tooltip and status tip (the action takes them over). With a
// receiver, the action's triggered() is connected to the slot (Qt's
// SLOT() string form).
void attachActionToButton(QAction* action, QToolButton* button);
void attachActionToButton(QAction* action, QToolButton* button, QObject* receiver, const char* slot);
