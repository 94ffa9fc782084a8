#pragma once
// Shared pieces of the dialog tests: the application object, the program's
// styles at a chosen scale, answering modal dialogs and waiting.

#include "styles/Style.h"
#include "styles/VorlaStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace DialogTest {

inline QApplication* app()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "gui_dialogs";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Makes the named style the application style at the scale. The scale is set
// on the style itself, so that it holds on a small (offscreen) screen too.
inline void useStyle(const char* name, double scale)
{
    app();
    QStyle* style = Vorla::Style::createStyle(name);
    if (auto* vorla = dynamic_cast<Vorla::Style::VorlaStyle*>(style))
        vorla->setScale(scale);
    QApplication::setStyle(style);
}

// Processes events until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the action on the next modal widget once it is shown.
inline void onNextModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Clicks the named button of the next modal widget.
inline void clickOnNextModal(const QString& buttonName)
{
    onNextModal([buttonName](QWidget* modal) {
        if (auto* button = modal->findChild<QAbstractButton*>(buttonName))
            button->click();
        else
            modal->close();
    });
}

inline QString screenshotPath(const QString& name)
{
    const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + "/" + name;
}

} // namespace DialogTest
