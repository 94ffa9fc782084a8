/*
 * Writes an alert to standard error and the system log first, then passes it to whichever hooks
 * are installed. Both hooks sit behind one mutex.
 */
#include "platform/Alert.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace Vorla::Platform {

namespace {

// Function-local statics are built on first use, so other static initialisers can already raise
// alerts.
std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

AlertHook& captureHook()
{
    static AlertHook h;
    return h;
}

AlertHook& presenterHook()
{
    static AlertHook h;
    return h;
}

} // namespace

void showAlert(const std::string& title, const std::string& text, const std::string& button)
{
    Alert alert{title, text, button};
    std::fprintf(stderr, "*** ALERT: %s\n%s\n[%s]\n", title.c_str(), text.c_str(), button.c_str());
    std::fflush(stderr);
    syslog(LOG_USER | LOG_ERR, "%s: %s", title.c_str(), text.c_str());

    // The hooks are copied under the lock but called after its release, so a hook may replace
    // hooks or raise another alert without deadlock.
    AlertHook capture, presenter;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        capture = captureHook();
        presenter = presenterHook();
    }
    if (capture)
        capture(alert);
    if (presenter)
        presenter(alert);
}

AlertHook setAlertCaptureHook(AlertHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    // After the swap the parameter holds the replaced hook.
    std::swap(captureHook(), hook);
    return hook;
}

AlertHook setAlertPresenter(AlertHook presenter)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    std::swap(presenterHook(), presenter);
    return presenter;
}

} // namespace Vorla::Platform
