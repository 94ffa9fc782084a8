// The filter entry in this process: a fake host record serves the parameter
// handle and an in-memory document, the plug-in's scripting side answers on
// the channel fixture's thread, and the real engine runs the filter.

#include "hostbridge/HostCalls.h" // before Qt: the suite tables have members named "slots"

#include "hostbridge/FakeHostDocument.h"
#include "filter/HostHandles.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/ProfileTestSupport.h"
#include "filter/EngineSetting.h"
#include "filter/FilterCore.h"
#include "filter/FilterEntry.h"
#include "filter/FltOption.h"
#include "filter/HostTransfer.h"
#include "filter/NoiseEstimate.h"
#include "filter/PlaneSamples.h"
#include "filter/ScriptHostFixture.h"
#include "gui/VorlaProgressWindow.h"
#include "hostbridge/HostPlanes.h"
#include "kernel/Logger.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"
#include "platform/Alert.h"
#include "RPC/GlueAPI.h"
#include "RPC/GlueParameters.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// The six selector values a test hands to slave_ENTRYPOINT. Numbers just outside the range, such
// as -1 and 6, are treated as unknown: they log a critical line and answer -30100.
constexpr int16 kAbout = 0, kParameters = 1, kPrepare = 2, kStart = 3, kContinue = 4, kFinish = 5;

// ----- the log: warning and critical lines of the default category -----

// The capture of the EntryHost that lives now (categories other than the
// default one are not kept).
TestSupport::LogCapture* currentLog = nullptr;
// It is called without a lock, so tests assign it before the run starts its threads. It receives
// the text without the "critical: " prefix that lines() adds, and ~EntryHost empties it so that no
// callback leaks into the next test.
std::function<void(const std::string&)> onLine; // called on the logging thread

bool warningOrCritical(const TestSupport::LoggedMessage& m)
{
    return m.type == QtWarningMsg || m.type == QtCriticalMsg;
}

// Removes a single trailing newline, so "EP+\n" compares equal to "EP+". Without this the
// whole-line comparisons in logged() and loggedInOrder() would fail on messages that carry one.
std::string textOf(const TestSupport::LoggedMessage& m)
{
    std::string text = m.text.toStdString();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void clearLines()
{
    if (currentLog)
        currentLog->clear();
}

// The warning and critical lines, critical ones starting with "critical: ".
std::vector<std::string> lines()
{
    // Debug and info messages are dropped here, so the exact comparisons in the tests are about
    // warnings and critical lines alone. With no EntryHost alive the result is empty.
    std::vector<std::string> out;
    if (currentLog)
        for (const TestSupport::LoggedMessage& m : currentLog->messages())
            if (warningOrCritical(m))
                out.push_back(m.type == QtCriticalMsg ? "critical: " + textOf(m) : textOf(m));
    return out;
}

// Matches a whole line, not a part of one. A critical message is found only with its prefix, and
// "UI9" and "UI.9" are two different markers.
bool logged(const std::string& text)
{
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), text) != all.end();
}

// True when `expected` occurs in the log in this order (other lines between).
bool loggedInOrder(const std::vector<std::string>& expected)
{
    const std::vector<std::string> all = lines();
    auto at = all.begin();
    for (const std::string& e : expected) {
        // The search resumes behind the previous match, so an entry listed twice must also be
        // logged twice. For the log A, B, C the list {A, C} passes and {C, A} fails, because
        // nothing is left after C.
        at = std::find(at, all.end(), e);
        if (at == all.end())
            return false;
        ++at;
    }
    return true;
}

std::string joined()
{
    std::string text;
    for (const std::string& l : lines())
        text += l + " | ";
    return text;
}

// ----- memory running out on the calculation thread -----

// Armed for one thread: that thread's next allocation of a page or more
// throws std::bad_alloc, once.
std::atomic<bool> allocationArmed{false};
// Must be stored before allocationArmed is set. Both are sequentially consistent atomics, so a
// thread that sees the flag raised also sees the right id.
std::atomic<std::thread::id> allocationThread{};

} // namespace

// Replaces the allocator of the whole test program, which is why it stands outside the unnamed
// namespace. While nothing is armed it is plain malloc.
void* operator new(std::size_t size)
{
    // The exchange comes last, so only an allocation that meets the other three conditions uses up
    // the failure. Small requests, such as the strings of a log line, and other threads pass
    // through. The exchange also disarms before the throw, so handling the exception can allocate
    // again.
    if (size >= 4096 && allocationArmed.load() && std::this_thread::get_id() == allocationThread.load() &&
        allocationArmed.exchange(false))
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory; asking for one byte gives
    // a zero-sized request its own pointer, as operator new must.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete have to hand it
// to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The reference points into the handle's own bytes: a write through it is what the next entry call
// reads. It needs a handle that has already been created at full size.
ParameterBlock& block(Handle h) { return *reinterpret_cast<ParameterBlock*>(Handles::bytes(h).data()); }

bool sameRect(const PIRect& a, const PIRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
bool sameRect(const VRect& a, const VRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// ----- fixtures -----

// An RGB document of the given size with handles; the log is captured.
struct EntryHost {
    std::unique_ptr<TestSupport::LogCapture> log;
    // Declared before the document because record.handleProcs points at handles.procs. Members are
    // destroyed in reverse order, so the document goes while the procs still exist.
    Handles handles;
    std::unique_ptr<FakeHost> document;
    std::vector<Platform::Alert> alerts;
    std::mutex alertMutex;

    explicit EntryHost(int width = 64, int height = 48)
    {
        // The last argument overwrites a value already in the environment, so the rules do not
        // depend on the shell that starts the tests.
        setenv("VORLA_LOG_RULES", "default=warning", 1);
        // The application object would install the program's log handler
        // at its first start; it is installed here, and ours after it.
        Logger::init();
        log = std::make_unique<TestSupport::LogCapture>("default");
        // The test for an empty onLine matters: calling an empty std::function throws, and most
        // tests set no callback.
        log->onMessage([](const TestSupport::LoggedMessage& m) {
            if (warningOrCritical(m) && onLine)
                onLine(textOf(m));
        });
        currentLog = log.get();
        newDocument(3, width, height, 3);
        // The hook keeps a pointer to this object, so the destructor has to remove it. It takes
        // the lock because the alert may be raised on a thread other than the test's.
        Platform::setAlertCaptureHook([this](const Platform::Alert& a) {
            std::lock_guard<std::mutex> lock(alertMutex);
            alerts.push_back(a);
        });
    }
    ~EntryHost()
    {
        // The order counts. The alert hook goes first because it writes to members about to be
        // destroyed, then currentLog is cleared before the capture it points to is freed, and
        // onLine is emptied once no capture can call it.
        Platform::setAlertCaptureHook({});
        currentLog = nullptr;
        log.reset();
        onLine = nullptr;
    }
    FilterRecord& record() { return document->record; }

    // A document of another mode or size in place of the current one.
    void newDocument(int16 mode, int width, int height, int planes)
    {
        // Frees the old document before the new one is built; a plain assignment would have both
        // alive for a moment. The new record starts afresh, so a parameter handle, descriptor or
        // profile set on the old one is gone and must be set again.
        document.reset();
        document = std::make_unique<FakeHost>(mode, width, height, planes);
        fillPattern(*document, 255);
        document->record.handleProcs = &handles.procs;
    }

    bool alerted(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(alertMutex);
        for (const Platform::Alert& a : alerts)
            if (a.text == text)
                return true;
        return false;
    }
};

// A Start with the recorded settings replayed without the dialog.
class EntryRun : public SlaveBroker {
protected:
    void SetUp() override
    {
        SlaveBroker::SetUp();
        releaseParameterTrees();
        host = std::make_unique<EntryHost>();
        useDocument(64, 48);
    }
    // Attaches the descriptor to the new record and copies the planes for later comparison. It
    // also resets playInfo to the silent replay, so a test that wants the window sets playInfo
    // after this call.
    void useDocument(int width, int height)
    {
        host->newDocument(3, width, height, 3);
        descriptor.playInfo = kPlayInfoDontDisplay;
        host->record().descriptorParameters = &descriptor;
        original = host->document->planes;
    }
    void TearDown() override
    {
        // A plug-in thread may still be serving its script, and destroying a joinable std::thread
        // ends the program. The record is made current for the glueProgress call that ends the
        // script, and cleared again before the host that owns it is destroyed.
        if (plugin.joinable()) {
            setCurrentFilterRecord(&host->record());
            glueProgress(0, 0); // ends the plug-in's script
            plugin.join();
        }
        setCurrentFilterRecord(nullptr);
        host.reset();
        SlaveBroker::TearDown();
    }

    int16 start(const FltOption& settings) { return startWith(scriptText(settings)); }
    // The host hands back `recorded` (empty: no recorded step).
    int16 startWith(const std::string& recorded)
    {
        // The text is set before the plug-in's thread starts, so that thread finds it in place
        // when it serves the script.
        script.readText = recorded;
        runPlugin([this] { script.serve(); });
        // 55 is not a result the entry gives in these tests, so finding it afterwards shows that
        // the result word was left alone.
        int16 result = 55;
        slave_ENTRYPOINT(kStart, &host->record(), nullptr, &result);
        // Comes after the entry has returned and before the tests compare the planes with the
        // original.
        host->document->commit();
        return result;
    }

    static FltOption classic()
    {
        FltOption settings;
        settings.currMode = 1;
        return settings;
    }

    std::string title() const
    {
        return QStringLiteral("%1 %2 v.%3")
            .arg(Product::companyName(), Product::fullName(), Product::version())
            .toStdString();
    }

    std::unique_ptr<EntryHost> host;
    ScriptHost script;
    PIDescriptorParameters descriptor{};
    std::vector<std::vector<uint8_t>> original;
};

// Logged when the record has no parameter handle yet. A call that finds one logs "EP 1" alone
// before its selector line, and so does About, which makes none.
const std::vector<std::string> kHandleCreated = {"EP 1", "EP 2", "EP 3", "EP 4"};

std::vector<std::string> withHandleCreated(std::vector<std::string> rest)
{
    std::vector<std::string> all = kHandleCreated;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

} // namespace

TEST(FilterEntry, SelectorsWithoutAWindowAnswerAtOnce)
{
    struct Case {
        int16 selector;
        std::vector<std::string> lines; // after the handle's creation
        int16 result;                   // 55 when the word is left alone
        bool rectsCleared;
    };
    // Only Continue clears the rectangles, and only Prepare writes a result of 0. Continue and
    // Finish leave the result word untouched, while the two unknown selectors overwrite it with an
    // error.
    const Case cases[] = {
        {6, {"selector = 6", "critical: EP: selector = 6", "EP+"}, -30100, false},
        {-1, {"selector = -1", "critical: EP: selector = -1", "EP+"}, -30100, false},
        {kPrepare, {"selector = 2", "EP PR", "EP+"}, 0, false},
        {kContinue, {"selector = 4", "EP C", "EP+"}, 55, true},
        {kFinish, {"selector = 5", "EP F", "EP+"}, 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // A fresh host for each case, so the record starts without a handle and the four creation
        // lines are expected every time.
        EntryHost host;
        FilterRecord& r = host.record();
        r.bigDocumentData = &host.document->big;
        const PIRect in{1, 2, 3, 4}, out{5, 6, 7, 8}, mask{9, 10, 11, 12};
        // Right edges from 40000 up do not fit a signed 16-bit coordinate, so the 32-bit
        // rectangles cannot pass by being copied from the short ones.
        const VRect in32{1, 2, 3, 40000}, out32{5, 6, 7, 40001}, mask32{9, 10, 11, 40002};
        r.inRect = in, r.outRect = out, r.maskRect = mask;
        host.document->big.inRect32 = in32, host.document->big.outRect32 = out32;
        host.document->big.maskRect32 = mask32;
        clearLines();
        int16 result = 55;
        slave_ENTRYPOINT(c.selector, &r, nullptr, &result);

        EXPECT_EQ(lines(), withHandleCreated(c.lines)) << joined();
        EXPECT_EQ(result, c.result);
        ASSERT_NE(r.parameters, nullptr);
        EXPECT_EQ(host.handles.created, 1);
        // The block holds 84 bytes of settings, then showDialog at offset 84 and dialogThisRun at
        // 85, with a total size of 88.
        EXPECT_EQ(Handles::bytes(r.parameters).size(), 88u);
        EXPECT_EQ(block(r.parameters).showDialog, 1);
        const PIRect zero{};
        const VRect zero32{};
        EXPECT_TRUE(sameRect(r.inRect, c.rectsCleared ? zero : in));
        EXPECT_TRUE(sameRect(r.outRect, c.rectsCleared ? zero : out));
        EXPECT_TRUE(sameRect(r.maskRect, c.rectsCleared ? zero : mask));
        EXPECT_TRUE(sameRect(host.document->big.inRect32, c.rectsCleared ? zero32 : in32));
        EXPECT_TRUE(sameRect(host.document->big.outRect32, c.rectsCleared ? zero32 : out32));
        EXPECT_TRUE(sameRect(host.document->big.maskRect32, c.rectsCleared ? zero32 : mask32));
        if (c.selector == kPrepare) {
            // 0x1400000 is 20,971,520, or 20 times 1,048,576.
            EXPECT_EQ(r.maxSpace, 0x1400000);
            EXPECT_EQ(r.bufferSpace, 0);
        }
        EXPECT_EQ(currentFilterRecord(), nullptr);
    }
}

TEST(FilterEntry, TheFirstParametersCallMakesAZeroBlock)
{
    EntryHost host;
    FilterRecord& r = host.record();
    int16 result = 55;
    slave_ENTRYPOINT(kParameters, &r, nullptr, &result);
    EXPECT_EQ(lines(), withHandleCreated({"selector = 1", "EP PM", "EP+"})) << joined();
    EXPECT_EQ(result, 0);
    ASSERT_NE(r.parameters, nullptr);
    const std::vector<char>& bytes = Handles::bytes(r.parameters);
    ASSERT_EQ(bytes.size(), 88u);
    // The settings are all zero, not the defaults.
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 84, 0), 84);
    EXPECT_EQ(bytes[84], 1); // showDialog
    EXPECT_EQ(bytes[85], 0); // dialogThisRun
    EXPECT_EQ(host.handles.locks, host.handles.unlocks);

    // Later calls keep the handle and the settings, and ask for the window again.
    block(r.parameters).settings.LmAmount = 42;
    // Set to 0 first, so the 1 expected below can only come from the second Parameters call.
    block(r.parameters).showDialog = 0;
    clearLines();
    slave_ENTRYPOINT(kParameters, &r, nullptr, &result);
    EXPECT_EQ(lines(), (std::vector<std::string>{"EP 1", "selector = 1", "EP PM", "EP+"})) << joined();
    EXPECT_EQ(host.handles.created, 1);
    EXPECT_EQ(block(r.parameters).showDialog, 1);
    EXPECT_EQ(block(r.parameters).settings.LmAmount, 42);
}

TEST(FilterEntry, AHandleThatFailsIsLoggedAndTheCallStillAnswered)
{
    struct Case {
        bool create, lock;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, true,
         {"EP 1", "EP 2", "critical: PUI: myNewPIHandle() failed", "selector = 1", "EP PM",
          "critical: EP PM: myLockPIHandle() failed", "EP+"}},
        {true, false,
         {"EP 1", "EP 2", "critical: PUI: myLockPIHandle() failed", "selector = 1", "EP PM",
          "critical: EP PM: myLockPIHandle() failed", "EP+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.create);
        EntryHost host;
        // Replacing the proc after the host is built still works, because the record holds a
        // pointer to this table and not a copy.
        if (!c.create)
            host.handles.procs.newProc = [](int32) -> Handle { return nullptr; };
        if (!c.lock)
            host.handles.procs.lockProc = [](Handle, Boolean) -> Ptr { return nullptr; };
        int16 result = 55;
        slave_ENTRYPOINT(kParameters, &host.record(), nullptr, &result);
        EXPECT_EQ(lines(), c.lines) << joined();
        EXPECT_EQ(result, 0);
    }
}

TEST(FilterEntry, AboutMakesNoHandle)
{
    EntryHost host;
    FilterRecord& r = host.record();
    r.inRect = PIRect{1, 2, 3, 4};
    int16 result = 55;
    slave_ENTRYPOINT(kAbout, &r, nullptr, &result);
    EXPECT_TRUE(loggedInOrder({"EP 1", "selector = 0", "EP A", "EP+"})) << joined();
    EXPECT_FALSE(logged("EP 2"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(r.parameters, nullptr);
    EXPECT_EQ(host.handles.created, 0);
    EXPECT_TRUE(sameRect(r.inRect, PIRect{1, 2, 3, 4}));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Asked for by a replayed step, or by a Parameters call before an
// unrecorded Start: this library makes no window (the program hands the
// maker in), so the run ends cancelled with an alert and writes nothing.
TEST_F(EntryRun, TheWindowClosedWithoutApplyingWritesNothing)
{
    FltOption recorded = classic();
    recorded.LmAmount = 42;
    // Overrides the silent replay chosen by SetUp, so the recorded step itself asks for the
    // window.
    descriptor.playInfo = kPlayInfoDisplay;
    EXPECT_EQ(start(recorded), -128);
    EXPECT_TRUE(loggedInOrder({"EP S", "UI8", "RSP.1", "RSP.3", "UI9", "UI10", "EP+"})) << joined();
    EXPECT_FALSE(logged("UI.9"));
    EXPECT_FALSE(logged("WSP.1"));
    EXPECT_TRUE(script.written.empty());
    EXPECT_EQ(host->document->calls, 0);
    ParameterBlock& stored = block(host->record().parameters);
    EXPECT_EQ(stored.showDialog, 0);
    EXPECT_EQ(stored.dialogThisRun, 1);
    EXPECT_EQ(stored.settings.LmAmount, 42); // the replayed settings, not the window's
    EXPECT_TRUE(host->alerted("The filter window needs a display."));
    EXPECT_EQ(host->handles.locks, host->handles.unlocks);
    EXPECT_TRUE(sameRect(host->record().inRect, PIRect{}));
}

TEST_F(EntryRun, AStartWithoutARecordedStepAfterParametersShowsTheWindow)
{
    int16 result = 55;
    // This call creates the block with showDialog set to 1. The descriptor still says not to
    // display, so the window in the following Start comes from that flag and the empty recording.
    slave_ENTRYPOINT(kParameters, &host->record(), nullptr, &result);
    EXPECT_EQ(startWith(""), -128);
    EXPECT_TRUE(loggedInOrder({"EP S", "UI8", "RSP.1", "UI9", "UI10", "EP+"})) << joined();
    EXPECT_FALSE(logged("RSP.2"));
    EXPECT_FALSE(logged("UI.9"));
    EXPECT_FALSE(logged("WSP.1"));
    EXPECT_EQ(block(host->record().parameters).showDialog, 0);
    EXPECT_EQ(host->document->calls, 0);
}

TEST_F(EntryRun, AnEngineThatCannotStartEndsTheRun)
{
    // No library exists at this path, so the engine fails to load before anything is read from the
    // document, hence the zero host calls below.
    useEngine(std::string(CALMORA_BUILD_DIR) + "/no-such-engine/libonnxruntime.so");
    EXPECT_EQ(start(classic()), -128);
    EXPECT_TRUE(loggedInOrder({"EP S", "UI8", "RSP.1", "RSP.3", "UI.9", "UI12, Exception: Unknown", "EP+"}))
        << joined();
    EXPECT_FALSE(logged("UI.10"));
    EXPECT_FALSE(logged("UI9"));
    EXPECT_TRUE(host->alerted("NN::init() failed"));
    EXPECT_EQ(host->document->calls, 0);
    // The handler path leaves the block locked and showDialog as it was.
    EXPECT_EQ(host->handles.locks, host->handles.unlocks + 1);
    EXPECT_TRUE(sameRect(host->record().inRect, PIRect{}));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(EntryRun, ClosingTheProgressWindowCancelsTheRun)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    // Large enough that filtering takes far longer than the timer.
    useDocument(1600, 1200);
    // Once the thread is started, the user closes the window.
    onLine = [](const std::string& text) {
        // The close is put on a timer because this callback runs inside the log call. It fires
        // from the event loop of the thread that logged the line, once the run is under way.
        if (text == "UI.16")
            QTimer::singleShot(100, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<VorlaProgressWindow*>(w) && w->isVisible())
                        w->close();
            });
    };
    EXPECT_EQ(start(classic()), -128);
    EXPECT_TRUE(loggedInOrder({"UI.16", "UI.17 - ok = false", "UI.18 - ok = false", "UI9", "UI10", "EP+"}))
        << joined();
    EXPECT_FALSE(logged("thread::run(): exit"));
    EXPECT_TRUE(host->document->outRects.empty());
    EXPECT_EQ(host->document->planes, original);
    EXPECT_TRUE(host->alerts.empty());
    EXPECT_EQ(block(host->record().parameters).showDialog, 0);
}

TEST_F(EntryRun, AFailingCalculationWritesNothingBack)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    // Memory runs out on the calculation thread once it filters.
    onLine = [](const std::string& text) {
        // The line is logged by the calculation thread, so get_id() here names the thread that
        // must fail. The id is stored before the flag for the reason given at its declaration.
        if (text == "thread::run(0): filter") {
            allocationThread = std::this_thread::get_id();
            allocationArmed = true;
        }
    };
    EXPECT_EQ(start(classic()), -128);
    // A flag still raised would mean that the failure was never triggered and the run ended for
    // some other reason.
    EXPECT_FALSE(allocationArmed.load()) << "the calculation allocated nothing";
    EXPECT_TRUE(logged("critical: thread::run(): exception: std::bad_alloc")) << joined();
    EXPECT_TRUE(loggedInOrder({"UI.16", "UI.17 - ok = false", "UI.18 - ok = false", "UI9", "UI10", "EP+"}))
        << joined();
    EXPECT_TRUE(host->document->outRects.empty());
    EXPECT_EQ(host->document->planes, original);
    ASSERT_TRUE(host->alerted("Error processing image"));
    for (const Platform::Alert& a : host->alerts) {
        if (a.text == "Error processing image") {
            EXPECT_EQ(a.title, title());
        }
    }
}

TEST_F(EntryRun, AClassicRunWritesTheFilteredImageBack)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    EXPECT_EQ(start(classic()), 0);
    EXPECT_TRUE(loggedInOrder({"UI.16", "UI.17 - ok = true", "UI.18 - ok = true", "UI9", "UI10", "EP+"}))
        << joined();
    EXPECT_FALSE(host->document->outRects.empty());
    EXPECT_NE(host->document->planes, original);
    EXPECT_TRUE(host->alerts.empty());
}

// Automatic levels: the run filters with the estimate of the loaded image
// (as applyNoiseEstimate takes it: limited to 0-100, which its own test
// covers), and the generation's mix, median blend and edge refinement; the
// same as filtering with those settings directly.
class AutoLevelsRun : public EntryRun {
protected:
    void check(uint8_t old)
    {
        REQUIRE_ENGINE();
        useEngine(enginePath());
        const ISize size(200, 150);
        // Has to come before the noise is written, since it replaces the document and its planes.
        useDocument(size.width, size.height);
        constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);
        PixelPlane source(kRgb, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
        // Strong noise, independent in the three planes.
        uint32_t state = 12345;
        for (int p = 0; p < 3; ++p) {
            std::vector<uint8_t>& plane = host->document->planes[size_t(p)];
            for (size_t i = 0; i < plane.size(); ++i) {
                // The top six bits give 0 to 63, so the noise runs from -32 to 31. The pattern is
                // first squeezed to 64 to 191, which keeps the sum within 32 to 222 and leaves the
                // clamp nothing to cut. The state carries on from plane to plane, so the noise
                // differs between them.
                state = state * 1664525u + 1013904223u;
                plane[i] = uint8_t(std::clamp(int(plane[i] / 2 + 64) + int(state >> 26) - 32, 0, 255));
            }
            // Channels 2, 3 and 4 receive the same bytes as host planes 0, 1 and 2, so the direct
            // filtering and the run start from identical images.
            setData(*source.channelForWrite(ChannelId(2 + p)), size.rect(), plane.data(), unsigned(size.width));
        }
        original = host->document->planes;

        s_denoiseFilter estimate;
        ASSERT_TRUE(CalmoraFilter::estimateNoiseLevels(CalmoraFilter::centredAnalysisRect(size, 512), source,
                                                       nullptr, estimate, nullptr));
        ASSERT_GT(estimate.LmSmooth, 30) << "the test wants an estimate other than the recorded levels";
        FltOption settings = classic();
        settings.chkAutoMode = 1;
        settings.chkUseOldAlg = old;
        // Copied once the generation is set, because applyNoiseEstimate fills in values that
        // depend on it.
        FltOption expected = settings;
        CalmoraFilter::applyNoiseEstimate(expected, estimate);
        PixelPlane filtered(source);
        CalmoraCache cache;
        ASSERT_TRUE(CalmoraFilter::FilterCore(cache, expected, size.rect(), source, filtered, nullptr));

        EXPECT_EQ(start(settings), 0);
        EXPECT_TRUE(loggedInOrder({"UI.15", "UI.15-auto", "UI.15-set", "UI.16", "UI.18 - ok = true"})) << joined();
        // Compared byte for byte: a different estimate, generation or mix in the run would show up
        // here.
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(host->document->planes[size_t(p)], PlaneSamples::bytes(filtered, 2 + p)) << p;
    }
};

TEST_F(AutoLevelsRun, NewerGeneration) { check(0); }
TEST_F(AutoLevelsRun, OlderGeneration) { check(1); }

// The host's colour profile travels with the loaded image.
TEST(FetchFromHost, AnEmbeddedProfileReachesThePyramid)
{
    // Qt keeps references to argc and argv, so they are locals that outlive the application
    // object. These tests create it themselves because they call fetchFromHost directly and not
    // through the entry.
    int argc = 1;
    char arg0[] = "filter_entry";
    char* argv[] = {arg0, nullptr};
    VorlaApplication app(argc, argv, Product::name());
    EntryHost host;
    host.newDocument(1, 40, 30, 1);
    const QByteArray icc = ProfileTest::grayProfileBytes("Test Gray");
    // Set after newDocument, which would otherwise discard it with the old record. Data and size
    // are separate fields and have to agree.
    host.record().iCCprofileData = host.handles.adopt(std::vector<char>(icc.begin(), icc.end()));
    host.record().iCCprofileSize = icc.size();

    DataPyramid pyramid;
    ASSERT_TRUE(fetchFromHost(pyramid, hostImageRect(), false));
    ASSERT_TRUE(pyramid.profile());
    const QString* description = pyramid.profile()->text(0x64657363); // 'desc'
    ASSERT_TRUE(description);
    EXPECT_EQ(*description, QStringLiteral("Test Gray"));
    const DataChannel& plane = *PixelPlane(pyramid).channel(ChannelId(1));
    std::vector<uint8_t> samples(40 * 30);
    getData(plane, plane.size.rect(), samples.data(), 40);
    EXPECT_EQ(samples, host.document->planes[0]);
}

TEST(FetchFromHost, WithoutAProfileRgbHasNoneAndGrayTheWorkingOne)
{
    int argc = 1;
    char arg0[] = "filter_entry";
    char* argv[] = {arg0, nullptr};
    VorlaApplication app(argc, argv, Product::name());
    EntryHost host(40, 30); // RGB without a profile
    DataPyramid pyramid;
    ASSERT_TRUE(fetchFromHost(pyramid, hostImageRect(), false));
    EXPECT_FALSE(pyramid.profile());

    host.newDocument(1, 40, 30, 1);
    // Loads into the same pyramid again, so this also covers a second fetch replacing the state of
    // the first.
    ASSERT_TRUE(fetchFromHost(pyramid, hostImageRect(), false));
    cManagerCMM_Profile* manager = cManagerCMM_Profile::instance();
    ASSERT_TRUE(pyramid.profile());
    // Compares the pointers, so the pyramid must share the manager's own profile object; an equal
    // copy would fail.
    EXPECT_EQ(pyramid.profile().get(), manager->profile(manager->defaultProfileName(1)).get());
}
