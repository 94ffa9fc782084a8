#include "kernel/AlertPresenter.h"

#include "kernel/UiServices.h"
#include "kernel/VorlaApplication.h"
#include "platform/Alert.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Vorla {

namespace {

bool offscreenPlatform(const char* name)
{
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "minimal") == 0);
}

// Lives on the GUI thread for the rest of the process: alerts from other
// threads are queued to it, so they never touch an application object that
// the GUI thread may be destroying.
QObject* g_receiver = nullptr;

void showBox(const QString& title, const QString& text)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || offscreenPlatform(QGuiApplication::platformName().toLatin1().constData()))
        return;
    QWidget* parent = nullptr;
    if (VorlaApplication* vorla = VorlaApplication::instance())
        parent = vorla->find_dialog_parent();
    const UiServices& ui = uiServices();
    if (ui.messageBox) {
        ui.messageBox(int(QMessageBox::Critical), title, text, int(QMessageBox::Ok), parent);
    } else {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
}

void present(const Platform::Alert& alert)
{
    const QString title = QString::fromStdString(alert.title), text = QString::fromStdString(alert.text);
    if (QThread::currentThread() == g_receiver->thread()) {
        showBox(title, text);
        return;
    }
    QMetaObject::invokeMethod(
        g_receiver, [title, text] { showBox(title, text); }, Qt::QueuedConnection);
}

} // namespace

bool displayAvailable()
{
    if (offscreenPlatform(std::getenv("QT_QPA_PLATFORM")))
        return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

bool installAlertPresenter()
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (g_receiver)
        return true;
    if (!displayAvailable())
        return false;
    g_receiver = new QObject; // kept for the life of the process
    Platform::setAlertPresenter(&present);
    return true;
}

} // namespace Vorla
