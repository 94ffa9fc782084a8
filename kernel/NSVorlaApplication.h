#pragma once

#include <QObject>
#include <QPointer>

class QEvent;

// Stands in for the program's subclass of the platform's application class:
// it can catch the next left-button release once, delivering it to a
// callback instead of its receiver. Nothing in the system arms it.
class NSVorlaApplication : public QObject {
    Q_OBJECT
public:
    using MouseReleaseCallback = void (*)(void* userData, NSVorlaApplication* application, QEvent* event);

    // The one shared instance, created on first call.
    static NSVorlaApplication* sharedApplication();

    // Arms the catch: the next left-button release goes to callback alone.
    void catchMouseRelease(MouseReleaseCallback callback, void* userData);
    bool isCatchArmed() const { return catchArmed != 0; }
    // Disarms the catch, then runs the application's event loop (when an
    // application object exists); returns its exit code.
    int run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NSVorlaApplication() = default;
    void disarm();

    int catchArmed = 0;
    MouseReleaseCallback callback = nullptr;
    void* userData = nullptr;
    QPointer<QObject> filteredApp;   // the application the filter sits on
};
