// The filter entry's two scripting steps over the real parameter transport,
// with the plug-in's side answering from a thread.
#include "filter/ScriptParameters.h"

#include "RPC/GlueAPI.h"
#include "RPC/GlueParameters.h"
#include "hostbridge/HostCalls.h"

#include "filter/ScriptHostFixture.h"
#include "support/LogCapture.h"

#include <QString>
#include <QtGlobal>

#include <boost/property_tree/info_parser.hpp>

#include <cstring>
#include <sstream>

namespace {

// The log of the test now running; critical lines start with "critical: ".
std::unique_ptr<TestSupport::LogCapture>& capture()
{
    // A function-local static, so the free helpers, the fixture and the plain test at the end
    // share one log.
    static std::unique_ptr<TestSupport::LogCapture> log;
    return log;
}

void startCapture()
{
    // make_unique runs before the assignment destroys the old object, so without this reset two
    // captures would be alive at once.
    capture().reset();
    capture() = std::make_unique<TestSupport::LogCapture>();
}

std::vector<std::string> messages()
{
    std::vector<std::string> lines;
    // With no capture running the result is an empty list. Lines keep the newline that ends the
    // logged text.
    if (capture())
        for (const TestSupport::LoggedMessage& m : capture()->messages())
            lines.push_back((m.type == QtCriticalMsg ? "critical: " : "") + m.text.toStdString());
    return lines;
}

// Runs the steps on the test's thread while ScriptHost answers from the plug-in thread. A test
// sets host.readText before calling serve(), and looks at host.written only after finish() has
// joined the thread.
class ScriptSteps : public SlaveBroker {
protected:
    void SetUp() override
    {
        SlaveBroker::SetUp();
        releaseParameterTrees();
        // Started after the set-up calls above, so nothing they log can shift the line numbers the
        // tests rely on.
        startCapture();
        setCurrentFilterRecord(&record);
    }
    void TearDown() override
    {
        capture().reset();
        // The record is a member of this fixture, so the global pointer must be cleared before the
        // fixture goes away.
        setCurrentFilterRecord(nullptr);
        SlaveBroker::TearDown();
    }
    void serve() { runPlugin([this] { host.serve(); }); }
    void finish()
    {
        // This request is neither a read nor a write, so ScriptHost::serve answers it and returns.
        // Without it the thread would stay in its loop and join would not come back.
        glueProgress(0, 0);
        plugin.join();
    }
    ScriptHost host;
    FilterRecord record{};
    PIDescriptorParameters descriptor{};
};

} // namespace

TEST_F(ScriptSteps, ReadingFillsTheBlockAndTheDialogBytes)
{
    FltOption replayed;
    replayed.LmAmount = 42;
    replayed.s_denoiseFilter.halfSizeBox = 9;
    host.readText = scriptText(replayed);
    struct Case {
        bool descriptorParameters;
        int16_t playInfo;
        uint8_t showBefore, show, thisRun;
    };
    // With a descriptor, playInfo alone decides both bytes, whatever showDialog held before.
    // Without one, showDialog keeps its value and dialogThisRun takes a copy of it.
    const Case cases[] = {
        {true, kPlayInfoDisplay, 0, 1, 1},
        {true, kPlayInfoDontDisplay, 1, 0, 0},
        {true, kPlayInfoSilent, 1, 0, 0},
        {false, 0, 1, 1, 1},
        {false, 0, 0, 0, 0},
    };
    serve();
    for (const Case& c : cases) {
        descriptor.playInfo = c.playInfo;
        record.descriptorParameters = c.descriptorParameters ? &descriptor : nullptr;
        ParameterBlock block;
        block.showDialog = c.showBefore;
        // Neither 0 nor 1, so a byte that was not written would show up in the comparison.
        block.dialogThisRun = 7;
        readScriptParameters(block);
        EXPECT_EQ(block.settings.LmAmount, 42);
        EXPECT_EQ(block.settings.s_denoiseFilter.halfSizeBox, 9);
        EXPECT_EQ(block.showDialog, c.show) << c.playInfo;
        EXPECT_EQ(block.dialogThisRun, c.thisRun) << c.playInfo;
    }
    finish();
    EXPECT_EQ(messages()[0], "RSP.1\n");
    EXPECT_EQ(messages()[1], "RSP.2\n");
    EXPECT_EQ(messages()[2], "RSP.3\n");
}

TEST_F(ScriptSteps, NoParametersLeaveTheBlockAlone)
{
    // The host then announces a length of 0 but still sends a one-byte block.
    host.readText = "";
    serve();
    record.descriptorParameters = &descriptor;
    descriptor.playInfo = kPlayInfoDisplay;
    ParameterBlock block;
    block.settings.LmAmount = 3;
    block.showDialog = 0;
    block.dialogThisRun = 5;
    const ParameterBlock before = block;
    readScriptParameters(block);
    finish();
    // The whole block is compared: showDialog stays 0 even though playInfo asks for the dialog.
    EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"RSP.1\n"}));
}

TEST_F(ScriptSteps, WritingSendsTheEighteenEntries)
{
    serve();
    ParameterBlock block;
    block.settings.chkUseOldAlg = 1;
    writeScriptParameters(block);
    finish();
    ASSERT_EQ(host.written.size(), 1u);
    std::istringstream in(host.written[0]);
    ScriptTree sent;
    boost::property_tree::read_info(in, sent);
    ASSERT_EQ(sent.size(), 18u);
    EXPECT_EQ(std::next(sent.begin(), 5)->second.get<std::string>("v"), "1632851511");
    FltOption back;
    fillFromScriptParameters(back, sent);
    EXPECT_EQ(back.chkUseOldAlg, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"WSP.1\n", "WSP.2\n", "WSP.3\n", "WSP.+\n"}));
}

// Without a channel the transport fails; the step logs it and goes on.
TEST(ScriptStepsWithoutChannel, WritingSwallowsTransportErrors)
{
    startCapture();
    ParameterBlock block;
    writeScriptParameters(block);
    // One line more than a successful write logs: the critical message comes between "WSP.3" and
    // "WSP.+".
    ASSERT_EQ(messages().size(), 5u);
    // rfind with position 0 tests for a prefix, which leaves the exception's own text open.
    EXPECT_EQ(messages()[3].rfind("critical: std::exception caught in write_parameters_to_host, ", 0), 0u)
        << messages()[3];
    EXPECT_EQ(messages()[4], "WSP.+\n");
    // The capture is static and would otherwise live on into later tests.
    capture().reset();
}
