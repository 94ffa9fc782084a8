/*
 * Diverts one left-button release to a callback through an event filter on the application object.
 * The filter stays installed once set, and the armed flag decides whether it acts or passes events
 * on.
 */
#include "kernel/NSVorlaApplication.h"

#include <QCoreApplication>
#include <QMouseEvent>

NSVorlaApplication* NSVorlaApplication::sharedApplication()
{
    static NSVorlaApplication* shared = new NSVorlaApplication;
    return shared;
}

void NSVorlaApplication::catchMouseRelease(MouseReleaseCallback cb, void* data)
{
    callback = cb;
    userData = data;
    catchArmed = 1;
    QCoreApplication* app = QCoreApplication::instance();
    // filteredApp becomes null when its application is destroyed, so a new one gets the filter,
    // while arming twice does not install it again.
    if (app && filteredApp != app) {
        app->installEventFilter(this);
        filteredApp = app;
    }
}

void NSVorlaApplication::disarm()
{
    catchArmed = 0;
    callback = nullptr;
    userData = nullptr;
}

int NSVorlaApplication::run()
{
    disarm();
    return QCoreApplication::instance() ? QCoreApplication::exec() : 0;
}

bool NSVorlaApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (catchArmed && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const MouseReleaseCallback cb = callback;
        void* data = userData;
        // Disarming before the call lets the callback arm the next catch.
        disarm();
        if (cb)
            cb(data, this, event);
        return true;   // the caught release goes to the callback alone
    }
    return QObject::eventFilter(watched, event);
}
