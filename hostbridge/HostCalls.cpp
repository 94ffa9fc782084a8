/*
 * Serialises the calls into the host's procs and gives a filter run its title, application object
 * and alert. Each proc wrapper takes hostCallMutex, makes one call through the record stored by
 * setCurrentFilterRecord and lets go again, so a non-null record has to be set first. The mutex is
 * not recursive: code that holds it must not call another wrapper, which is why the title look-up
 * locks for the property call alone and leaves the handle wrappers to lock for themselves.
 */
#include "hostbridge/HostCalls.h"

#include "RPC/GlueParameters.h"
#include "kernel/VorlaApplication.h"
#include "platform/Alert.h"

#include <QApplication>

#include <atomic>
#include <exception>

std::mutex hostCallMutex; // constant-initialised: usable before any constructor runs

namespace {

// Atomic because the filter window's loader may read it on another thread than the entry that sets
// it.
std::atomic<FilterRecord*> currentRecord{nullptr};

constexpr PIType SignatureBIM = 0x3842494D; // '8BIM'
constexpr PIType KeyTitle = 0x7469746C;     // 'titl'

} // namespace

void setCurrentFilterRecord(FilterRecord* record) { currentRecord.store(record); }
FilterRecord* currentFilterRecord() { return currentRecord.load(); }

const QLoggingCategory& lib_adobeplugin()
{
    static const QLoggingCategory category("lib.adobeplugin");
    return category;
}

int hostAdvanceState()
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    return currentFilterRecord()->advanceState();
}

Handle hostNewHandle(int32 size)
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    return currentFilterRecord()->handleProcs->newProc(size);
}

void hostDisposeHandle(Handle handle)
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    currentFilterRecord()->handleProcs->disposeProc(handle);
}

int32 hostGetHandleSize(Handle handle)
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    return currentFilterRecord()->handleProcs->getSizeProc(handle);
}

bool hostReadParameters(boost::property_tree::ptree& tree)
{
    // Held for the whole read, so read_parameters_from_host has to reach the host's procs directly
    // and not through the wrappers here.
    std::lock_guard<std::mutex> lock(hostCallMutex);
    return read_parameters_from_host(tree);
}

bool hostWriteParameters(const boost::property_tree::ptree& tree)
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    return write_parameters_to_host(tree);
}

Ptr hostLockHandle(Handle handle, Boolean moveHigh)
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    return currentFilterRecord()->handleProcs->lockProc(handle, moveHigh);
}

void hostUnlockHandle(Handle handle)
{
    std::lock_guard<std::mutex> lock(hostCallMutex);
    currentFilterRecord()->handleProcs->unlockProc(handle);
}

QString hostDocumentTitle()
{
    QString title;
    Handle handle = nullptr;
    FilterRecord* record = currentFilterRecord();
    // A host without the property procs gives an empty title, not an error.
    if (!record || !record->propertyProcs || !record->propertyProcs->getPropertyProc)
        return title;
    OSErr err;
    {
        // Under the mutex like every host call, so that a plane transfer on
        // another thread cannot interleave with it on the channel.
        std::lock_guard<std::mutex> lock(hostCallMutex);
        err = record->propertyProcs->getPropertyProc(SignatureBIM, KeyTitle, 0, nullptr, &handle);
    }
    if (err != 0 || !handle)
        return title;
    // From here the handle is this function's to measure, lock, copy, unlock and dispose. fromUtf8
    // makes its own copy of the bytes, so the title outlives the handle.
    int32 size = hostGetHandleSize(handle);
    if (size > 0) {
        Ptr bytes = hostLockHandle(handle, false);
        if (bytes)
            title = QString::fromUtf8(bytes, size);
        hostUnlockHandle(handle);
    }
    hostDisposeHandle(handle);
    return title;
}

void showRpcError(const char* message)
{
    Vorla::Platform::showAlert("RPC Error", message ? message : "", "Ok");
}

void createPluginApplication()
{
    try {
        new VorlaApplication(); // owned by Qt as the application instance
        if (!QCoreApplication::instance()) {
            showRpcError("Application constructor failed");
            // Caught just below, so this failure shows two alerts and does not leave the function.
            throw std::runtime_error("Application constructor failed");
        }
        // Without this, closing the filter's last window would make Qt quit the event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    } catch (...) {
        qCCritical(lib_adobeplugin) << "Exception during Application initialization";
        showRpcError("Exception during Application initialization");
    }
}

void destroyPluginApplication()
{
    // Logs one step and tells whether that went through; the delete below runs only if HU.Q2 did.
    // When creation left no instance the pointer is null and the delete does nothing.
    auto mark = [](const char* text) {
        try {
            qCDebug(lib_adobeplugin, "%s\n", text);
        } catch (const std::exception& e) {
            qCDebug(lib_adobeplugin, "HU.Q4a\n");
            qCCritical(lib_adobeplugin) << "Exception during Application cleanup:" << e.what();
            showRpcError("Exception during Application cleanup");
            return false;
        } catch (...) {
            qCDebug(lib_adobeplugin, "HU.Q4b\n");
            qCCritical(lib_adobeplugin) << "Unknown Exception during Application cleanup";
            showRpcError("Exception during Application cleanup");
            return false;
        }
        return true;
    };
    qCDebug(lib_adobeplugin, "HU.Q1\n");
    if (mark("HU.Q2"))
        delete QCoreApplication::instance();
    mark("HU.Q3");
    qCDebug(lib_adobeplugin, "HU.QE\n");
}
