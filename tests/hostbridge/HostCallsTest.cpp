// The host-call wrappers over a fake record, and the application object of
// one entry call.

#include "hostbridge/HostCalls.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Runs the host-call wrappers against fake procs that note what they observe in these globals.
// FakeHost installs the procs in a record and makes it the current one, after which the wrappers
// find them without being passed anything. The tests check that calls are serialised, that the
// lock is released after an exception, and that a title handle is disposed. The application
// object's test uses no record.
std::atomic<int> inside{0}, overlaps{0}, disposed{0};
bool propertyUnderMutex = false;
std::string titleBytes;

// A nonzero count on entry means another caller is still inside. The pause widens that window, so
// unserialised calls would be noticed.
void enter()
{
    if (inside.fetch_add(1) != 0)
        ++overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    inside.fetch_sub(1);
}

OSErr advance()
{
    enter();
    return 0;
}
int32 getSize(Handle) { enter(); return int32(titleBytes.size()); }
Ptr lock(Handle, Boolean) { return titleBytes.data(); }
void unlock(Handle) {}
void dispose(Handle) { ++disposed; }
OSErr getProperty(PIType, PIType key, int32, intptr_t*, Handle* complex)
{
    propertyUnderMutex = !hostCallMutex.try_lock();
    if (!propertyUnderMutex)
        hostCallMutex.unlock();
    *complex = reinterpret_cast<Handle>(0x10);
    // Succeeds for a single key, so the title test also proves which key is asked for.
    return key == 0x7469746C ? 0 : -1;
}

// The record points at tables inside this object, so it must outlive the calls. propertyProcs
// stays null until a test sets it.
struct FakeHost {
    FilterRecord record{};
    HandleProcs handles{};
    PropertyProcs properties{};
    FakeHost()
    {
        handles.newProc = nullptr;
        handles.getSizeProc = &getSize;
        handles.lockProc = &lock;
        handles.unlockProc = &unlock;
        handles.disposeProc = &dispose;
        properties.getPropertyProc = &getProperty;
        record.handleProcs = &handles;
        record.advanceState = &advance;
        setCurrentFilterRecord(&record);
    }
};

} // namespace

TEST(HostCalls, CallsFromTwoThreadsNeverOverlap)
{
    FakeHost host;
    // The threads use two different wrappers, so both must take the same lock, not one each.
    std::thread a([] { for (int i = 0; i < 300; ++i) hostGetHandleSize(nullptr); });
    std::thread b([] { for (int i = 0; i < 300; ++i) hostAdvanceState(); });
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);

    host.record.advanceState = [] () -> OSErr { throw std::runtime_error("channel gone"); };
    EXPECT_THROW(hostAdvanceState(), std::runtime_error);
    ASSERT_TRUE(hostCallMutex.try_lock()) << "a throwing proc leaves the mutex free";
    hostCallMutex.unlock();
}

TEST(HostCalls, DocumentTitle)
{
    FakeHost host;
    EXPECT_EQ(hostDocumentTitle(), QString()) << "no property procs";
    host.record.propertyProcs = &host.properties;
    titleBytes = "";
    EXPECT_EQ(hostDocumentTitle(), QString());
    // An exact count works because no earlier call in this file disposes a handle.
    EXPECT_EQ(disposed.load(), 1) << "an empty handle is still disposed";
    // The literal is split after \x9F because the following e would be read as another hex digit.
    titleBytes = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC";
    EXPECT_EQ(hostDocumentTitle(), QString::fromUtf8("Grüße 日本"));
    EXPECT_TRUE(propertyUnderMutex);
}

TEST(HostCalls, ApplicationObjectAroundTwoCalls)
{
    destroyPluginApplication(); // none yet: marks only
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // A second pass shows that the object can be created again after it was destroyed.
    for (int i = 0; i < 2; ++i) {
        createPluginApplication();
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
        destroyPluginApplication();
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}
