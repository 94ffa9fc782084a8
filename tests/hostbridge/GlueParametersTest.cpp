// Scripting parameters in the child: the transport of the parameter tree
// against a plug-in side that answers as the real one does, the emulated
// descriptor procs over the process-wide trees, and the slave loop's step
// after Start.

#include "RPC/GlueAPI.h"
#include "RPC/GlueHandles.h"
#include "RPC/GlueParameters.h"
#include "RPC/RpcText.h"
#include "hostbridge/FilterEntry.h"
#include "hostbridge/SlaveLoop.h"

#include "SlaveBrokerFixture.h"

#include <boost/property_tree/info_parser.hpp>

#include <csignal>

namespace pt = boost::property_tree;
using namespace Vorla::Glue;

namespace {

// The plug-in's parameter requests: the text to hand out for reading, the
// texts received for writing; the first other request ends the script
// (answered by M2S_Void) and is kept.
struct ParameterHost {
    // Left empty, it announces length 0, yet a one-byte block still follows, because the child
    // sends its clear-to-send in that case too.
    std::string readText;
    uint32_t claimedLength = 0; // non-zero: the length announced instead of the text's
    // Counts the read requests, which lets tests tell a tree that was reused from one that was
    // fetched again.
    int reads = 0;
    std::vector<uint32_t> writtenLengths;
    std::vector<std::string> written;
    // The handle returned for each tree written. Tests look for this value in the answer the child
    // later gives to the host.
    uint64_t descriptor = 0xD35C0000ull;
    int32_t otherCode = 0;
    std::vector<unsigned char> otherMessage;

    // Runs on the plug-in side's thread and returns at the first request that is neither a read
    // nor a write, or after a claimed length. The members it fills should be read after that
    // thread has been joined.
    void serve()
    {
        RpcMasterBroker& m = RpcMasterBroker::instance();
        for (;;) {
            int32_t code = m.message_code();
            if (code == S2M_ReadParameters) {
                ++reads;
                // An eight-byte record: its own size, then the text's length, which is the
                // announced one if that was set.
                int32_t reply[2] = {8, int32_t(claimedLength ? claimedLength : readText.size())};
                if (claimedLength) { // the child refuses it and sends nothing more
                    answerAndLeave(M2S_Int32, reply, 8);
                    return;
                }
                m.send_message(M2S_Int32, reply, 8);
                EXPECT_EQ(m.message_code(), S2M_ClearToSend);
                if (readText.empty())
                    m.send_data_block("", 1); // answers the clear-to-send only
                else
                    m.send_data_block(readText.data(), uint32_t(readText.size()));
            } else if (code == S2M_WriteParameters) {
                // The request is copied out of the pad at once, since its length is still needed
                // after further messages have been exchanged.
                uint32_t request[2];
                std::memcpy(request, m.pad()->data(), 8);
                writtenLengths.push_back(request[1]);
                m.send_message(M2S_ClearToSend, nullptr, 0);
                // For an empty text the child announces 0 but sends one byte. The larger of the
                // two sizes is then 1, so the stored text is a single zero byte, and the child's
                // odd case remains visible to the tests.
                std::string text(std::max<uint32_t>(request[1], m.data_size()), '\0');
                if (request[1] > 0)
                    m.receive_data_block(text.data(), request[1]);
                else
                    std::memcpy(text.data(), m.pad()->data(), m.data_size());
                written.push_back(text);
                // A sixteen-byte record with its size in the first eight bytes and the handle in
                // the second.
                uint64_t reply[2] = {16, descriptor};
                m.send_message(M2S_Handle, reply, 16);
            } else {
                otherCode = code;
                // Kept before answering, so that a test can examine the message that ended the
                // script, such as the S2M_Return record.
                otherMessage.assign(m.pad()->data(), m.pad()->data() + m.data_size());
                answerAndLeave(M2S_Void, nullptr, 0);
                return;
            }
        }
    }
};

const char* const threeEntries = "z\n{\n    v 42\n    n Amnt\n    t long\n    f 0\n}\n"
                                 "z\n{\n    v \"a text\"\n    n \"Txt \"\n    t TEXT\n    f 0\n}\n"
                                 "z\n{\n    v 2.5\n    n \"Rad \"\n    t doub\n    f 3\n}\n";

class ParameterTransport : public SlaveBroker {
protected:
    // The parameter trees belong to the process, not to the fixture. Without the release a tree
    // left by one test would be found by the next, and an open would skip its transfer.
    void SetUp() override
    {
        SlaveBroker::SetUp();
        releaseParameterTrees();
    }
    void serve() { runPlugin([this] { host.serve(); }); }
    // Ends the script: the first request the host does not serve.
    void finish()
    {
        // The progress request is not one serve() handles, so it is kept as `otherCode`, answered,
        // and ends the loop. A test that finds S2M_Progress there knows that no other unserved
        // request came before it.
        glueProgress(0, 0);
        plugin.join();
    }
    ParameterHost host;
};

TEST_F(ParameterTransport, ReadingReplacesTheTreeOrClearsIt)
{
    // Property tree's INFO format has an #include directive that reads a local file. This file
    // exists so that a followed directive would leave a "leaked" entry in the tree.
    const std::string secret = root() + "/secret.info";
    // The temporary stream is closed at the end of the statement, so the contents are on disk
    // before a case refers to them.
    std::ofstream(secret) << "leaked 1\n";
    const std::string parsed = "read_parameters_from_host : serialized as " +
                               std::to_string(std::strlen(threeEntries)) + " bytes, 3 parameters parsed";
    // The two #include cases differ in placement, one on the first line and one behind blanks and
    // a tab on the second, so the check has to skip leading white space on each line. A null
    // `trace` means that no log line is looked for.
    struct Case {
        std::string text;
        bool ok;
        size_t children;
        const char* trace;
    } cases[] = {
        {"", true, 0, nullptr},
        {threeEntries, true, 3, parsed.c_str()},
        {"z\n{\n    v 1\n", false, 0, "read_parameters_from_host : ptree_error caught, "},
        {"#include \"" + secret + "\"\nz 1\n", false, 0, "a line starting with '#' is not accepted"},
        {"z 1\n   \t#include \"" + secret + "\"\n", false, 0, "a line starting with '#' is not accepted"},
    };
    for (const Case& c : cases) {
        // A new host clears the counters and texts of the previous case. It is replaced before
        // serve() starts the thread that uses it.
        host = ParameterHost{};
        host.readText = c.text;
        serve();
        pt::ptree tree;
        // The tree starts with both a child and a value of its own. Both must be gone afterwards,
        // including when the text is refused, so that a failed read leaves an empty tree and not
        // the old parameters.
        tree.put("old", 1);
        tree.data() = "stale";
        EXPECT_EQ(read_parameters_from_host(tree), c.ok) << c.text;
        finish();
        EXPECT_EQ(tree.size(), c.children) << c.text;
        EXPECT_EQ(tree.data(), "");
        EXPECT_FALSE(tree.get_child_optional("leaked")) << "nothing of a local file comes in";
        if (c.trace) {
            EXPECT_NE(channelLog().find(c.trace), std::string::npos) << c.trace;
        }
        // A refused text is refused after its transfer has been completed, so the channel is free
        // for the next request.
        EXPECT_EQ(host.otherCode, S2M_Progress) << "one request and its clear-to-send, nothing more";
        TearDown();
        SetUp();
    }
}

TEST_F(ParameterTransport, ALengthBeyondTheStreamLimitIsRefusedBeforeAllocating)
{
    // One byte more than 1 GiB, without a text of that size behind it: the host announces the
    // number and then leaves.
    host.claimedLength = 0x40000001u;
    serve();
    pt::ptree tree;
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared and the
    // refusal traced to the length check.
    try {
        read_parameters_from_host(tree);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    }
    // The script ended when it announced the false length. Calling finish() here would send a
    // request that nobody answers.
    plugin.join();
}

TEST_F(ParameterTransport, WritingSendsTheTreeAsInfoTextAndKeepsTheNewDescriptor)
{
    FilterRecordMsg m{};
    m.size = sizeof m;
    // The record is set up with descriptor parameters present, as the test later reads the handle
    // the child keeps in them.
    m.descriptorParameters = 1;
    m.descriptor = 0x1111;
    initFilterRecord(m);
    serve();
    pt::ptree empty, tree;
    tree.put("z.v", 7);
    tree.put("z.n", "Amnt");
    // `add` appends a second "v" under the same "z", where `put` would replace the first. The
    // entry so tests repeated keys, and a value with a space that needs quoting.
    tree.add("z.v", "two words");
    EXPECT_TRUE(write_parameters_to_host(empty));
    EXPECT_TRUE(write_parameters_to_host(tree));
    finish();

    ASSERT_EQ(host.written.size(), 2u);
    EXPECT_EQ(host.writtenLengths[0], 0u);
    EXPECT_EQ(host.written[0], std::string(1, '\0')) << "an empty text goes as one zero byte";
    // The announced length must equal the bytes received, because the host reads as many as were
    // announced.
    EXPECT_EQ(host.writtenLengths[1], host.written[1].size());
    EXPECT_NE(host.written[1].find("\n    v 7\n"), std::string::npos) << host.written[1];
    std::istringstream in(host.written[1]);
    pt::ptree back;
    pt::read_info(in, back);
    // Tree equality covers the order of children too, so the repeated "v" must come back after
    // "n".
    EXPECT_EQ(back, tree);

    // The filter's record holds a pseudo handle that names the written tree, while the host's real
    // descriptor travels back in the selector's answer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(filterRecord()->descriptorParameters->descriptor), SPD_WrittenList);
    SelectorReturnMsg answer{};
    fillFilterRecordChanges(answer);
    EXPECT_EQ(answer.descriptorToken, host.descriptor);
}

TEST_F(ParameterTransport, ReadDescriptorProcsWalkTheTreeReadOncePerRun)
{
    namespace R = Vorla::Glue::ReadDescriptorProcs;
    // Two entries are added to the three: a text of 300 characters, too long for a Str255, and a
    // flag without an "f" line, whose flags must then read as 0.
    host.readText = std::string(threeEntries) + "z\n{\n    v \"" + std::string(300, 'x') +
                    "\"\n    n Long\n    t TEXT\n    f 0\n}\n" + "z\n{\n    v true\n    n Flag\n    t bool\n}\n";
    serve();
    ::ReadDescriptorProcs* procs = emulatedReadDescriptorProcs();
    EXPECT_EQ(procs->readDescriptorProcsVersion, 0);
    EXPECT_EQ(procs->numReadDescriptorProcs, 18);
    auto list = reinterpret_cast<PIDescriptorHandle>(SPD_ReadedList);
    PIReadDescriptor token = procs->openReadDescriptorProc(list, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(token), SPD_Token);

    std::vector<std::string> keys;
    DescriptorKeyID key;
    DescType type;
    // Starts at -1 so that a flags value that was not filled in shows up in the list of keys.
    int32 flags = -1;
    // getKeyProc moves to the next entry and describes it. The value procs used further down read
    // the entry it moved to last.
    while (procs->getKeyProc(token, &key, &type, &flags))
        keys.push_back(code_to_string(key) + "/" + code_to_string(type) + "/" + std::to_string(flags));
    EXPECT_EQ(keys, (std::vector<std::string>{"Amnt/long/0", "Txt /TEXT/0", "Rad /doub/3", "Long/TEXT/0",
                                              "Flag/bool/0"}));
    EXPECT_FALSE(procs->getKeyProc(token, nullptr, nullptr, nullptr)) << "stays at the end";

    // A second open reads the tree it has: no transfer.
    token = glueOpenReadDescriptor(list, nullptr);
    // Null destinations are accepted, and the call still moves on by one entry.
    ASSERT_TRUE(R::glueGetKey(token, nullptr, nullptr, nullptr));
    int32 i = 0;
    EXPECT_EQ(R::glueGetInteger(token, &i), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(R::glueGetInteger(token, nullptr), 0);
    // The stored 42 is above the range 0 to 10 and comes back as 10; below, the range 50 to 100
    // turns it into 50. Both calls report success, so a caller is not told of the pinning.
    EXPECT_EQ(glueGetPinnedInteger(token, 0, 10, &i), 0);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(glueGetPinnedInteger(token, 50, 100, &i), 0);
    EXPECT_EQ(i, 50);

    ASSERT_TRUE(R::glueGetKey(token, nullptr, nullptr, nullptr));
    Handle text = nullptr;
    EXPECT_EQ(glueGetText(token, &text), 0);
    // The handle is a fixed number standing for the current text, so its bytes have to be reached
    // through the handle procs.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(text), SPD_CurText);
    // The current text through the handle procs: size, bytes, pad, cut.
    EXPECT_EQ(glueGetPIHandleSize(text), 6);
    EXPECT_EQ(std::string(glueLockPIHandle(text, false), 6), "a text");
    // Growing from 6 to 8 bytes keeps "a text" and fills the two new bytes with zeros.
    EXPECT_EQ(glueSetPIHandleSize(text, 8), 0);
    EXPECT_EQ(std::string(glueLockPIHandle(text, false), 8), std::string("a text\0\0", 8));
    EXPECT_EQ(glueSetPIHandleSize(text, 1), 0);
    EXPECT_EQ(glueGetPIHandleSize(text), 1);
    glueUnlockPIHandle(text);
    // The pseudo handles never reach the plug-in.
    for (uintptr_t h : {SPD_CurText, SPD_ReadedList, SPD_WrittenList})
        glueDisposePIHandle(reinterpret_cast<Handle>(h));

    ASSERT_TRUE(R::glueGetKey(token, nullptr, nullptr, nullptr));
    // Either bound may be null and is then not applied. With 2.5 stored, a low of 3.0 alone gives
    // 3.0 and a high of 1.0 alone gives 1.0.
    double d = 0, low = 3.0, high = 1.0;
    EXPECT_EQ(glueGetPinnedFloat(token, nullptr, nullptr, &d), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(glueGetPinnedFloat(token, &low, nullptr, &d), 0);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(glueGetPinnedFloat(token, nullptr, &high, &d), 0);
    EXPECT_EQ(d, 1.0);
    // A value that does not convert leaves as an exception and not as an error code.
    EXPECT_THROW(R::glueGetInteger(token, &i), pt::ptree_error) << "2.5 is no integer";

    ASSERT_TRUE(R::glueGetKey(token, nullptr, nullptr, nullptr));
    Str255 s;
    // Filled with a value other than the expected text, so that a byte left unwritten cannot
    // match.
    std::memset(s, 0xEE, sizeof s);
    EXPECT_EQ(R::glueGetString(token, &s), 0);
    // A Pascal string counts its characters in the first byte, which holds at most 255, so the 300
    // characters are cut to fit.
    EXPECT_EQ(s[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s) + 1, 255), std::string(255, 'x'));

    ASSERT_TRUE(R::glueGetKey(token, nullptr, nullptr, nullptr));
    Boolean flag = 0;
    EXPECT_EQ(R::glueGetBoolean(token, &flag), 0);
    EXPECT_EQ(flag, 1) << "the plug-in's \"true\"";
    EXPECT_EQ(procs->closeReadDescriptorProc(token), 0);
    finish();
    EXPECT_EQ(host.reads, 1);
    EXPECT_EQ(host.otherCode, S2M_Progress) << "nothing but the one read went to the plug-in";
}

// An empty tree does not count as already read. With no parameters on the host's side, two opens
// therefore cost two requests, unlike the single one in the test above.
TEST_F(ParameterTransport, AnEmptyReadTreeIsAskedForAgain)
{
    serve();
    auto list = reinterpret_cast<PIDescriptorHandle>(SPD_ReadedList);
    PIReadDescriptor token = glueOpenReadDescriptor(list, nullptr);
    EXPECT_FALSE(Vorla::Glue::ReadDescriptorProcs::glueGetKey(token, nullptr, nullptr, nullptr));
    glueOpenReadDescriptor(list, nullptr);
    finish();
    EXPECT_EQ(host.reads, 2);
}

// No script is started, as appending to the tree and closing it need nothing from the plug-in.
TEST_F(ParameterTransport, WriteDescriptorProcsAppendEntriesInOrder)
{
    namespace W = Vorla::Glue::WriteDescriptorProcs;
    ::WriteDescriptorProcs* procs = emulatedWriteDescriptorProcs();
    EXPECT_EQ(procs->numWriteDescriptorProcs, 16);
    EXPECT_EQ(writtenParameters(), nullptr);
    PIWriteDescriptor token = procs->openWriteDescriptorProc();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(token), SPD_Token);

    EXPECT_EQ(W::gluePutInteger(token, 0x416D6E74, -5), 0);
    double radius = 1.25;
    // The literal is split because a hex escape takes in as many hex digits as follow, and "abc"
    // would otherwise become part of it. The 3 is the Pascal length byte.
    unsigned char pascal[] = "\x03" "abc";
    EXPECT_EQ(W::gluePutFloat(token, 0x52616420, &radius), 0);
    // A non-zero value is stored as 1, as the expected text below shows.
    EXPECT_EQ(W::gluePutBoolean(token, 0x466C6167, 7), 0);
    // This proc accepts a null token. Its value is stored as a signed 32-bit number: 0x84000001 is
    // 2214592513, less 4294967296 gives the -2080374783 expected below. The type goes into an
    // extra "e" entry in decimal.
    EXPECT_EQ(W::gluePutEnumerated(nullptr, 0x4D6F6465, 0x6D6F6465, 0x84000001u), 0);
    EXPECT_EQ(W::gluePutString(token, 0x4E616D65, pascal), 0);
    PIDescriptorHandle result = nullptr;
    EXPECT_EQ(procs->closeWriteDescriptorProc(token, &result), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(result), SPD_WrittenList);

    std::ostringstream out;
    // The writer's settings fix the indentation at four spaces, so the comparison with the literal
    // text is exact.
    pt::write_info(out, *writtenParameters(), pt::info_writer_make_settings(' ', 4));
    EXPECT_EQ(out.str(), "z\n{\n    v -5\n    n Amnt\n    t long\n    f 0\n}\n"
                         "z\n{\n    v 1.25\n    n \"Rad \"\n    t doub\n    f 0\n}\n"
                         "z\n{\n    v 1\n    n Flag\n    t bool\n    f 0\n}\n"
                         "z\n{\n    v -2080374783\n    e 1836016741\n    n Mode\n    t enum\n    f 0\n}\n"
                         "z\n{\n    v abc\n    n Name\n    t TEXT\n    f 0\n}\n");
    releaseParameterTrees();
    EXPECT_EQ(writtenParameters(), nullptr);
}

TEST_F(ParameterTransport, PutTextTakesTheHandlesBytes)
{
    // Read a text to get SPD_CurText, then write it back under another key.
    host.readText = "z\n{\n    v \"hello world\"\n    n \"Txt \"\n    t TEXT\n}\n";
    serve();
    PIReadDescriptor r = glueOpenReadDescriptor(reinterpret_cast<PIDescriptorHandle>(SPD_ReadedList), nullptr);
    // A text becomes current only by moving to its entry, so the key must be fetched before
    // glueGetText.
    Vorla::Glue::ReadDescriptorProcs::glueGetKey(r, nullptr, nullptr, nullptr);
    Handle text = nullptr;
    glueGetText(r, &text);
    // The script ends before the text is written back: its bytes are already in the child, and
    // gluePutText needs no transfer.
    finish();
    PIWriteDescriptor w = Vorla::Glue::WriteDescriptorProcs::glueOpenWriteDescriptor();
    EXPECT_EQ(gluePutText(w, 0x54787432, text), 0);
    // SetUp released earlier trees, so the first child is the entry just appended.
    const pt::ptree& z = writtenParameters()->front().second;
    EXPECT_EQ(z.get<std::string>("v"), "hello world");
    EXPECT_EQ(z.get<std::string>("t"), "TEXT");
    EXPECT_EQ(z.get<std::string>("n"), "Txt2");
}

TEST_F(ParameterTransport, MisuseAndStubsEndTheProcess)
{
    // The tokens are valid but nothing has been opened in this test. Rows that use them on working
    // procs reach the check for a missing tree, and a null read token fails the token check before
    // it.
    auto token = reinterpret_cast<PIReadDescriptor>(SPD_Token);
    auto wtoken = reinterpret_cast<PIWriteDescriptor>(SPD_Token);
    struct Case {
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {[&] { emulatedReadDescriptorProcs()->getUnitFloatProc(token, nullptr, nullptr); },
         "glueGetUnitFloat: false\n"},
        {[&] { emulatedReadDescriptorProcs()->getPinnedUnitFloatProc(token, nullptr, nullptr, nullptr, nullptr); },
         "glueGetUnitFloat: false\n"},
        {[&] { emulatedReadDescriptorProcs()->getCountProc(token, nullptr); }, "glueGetCount: false\n"},
        {[&] { emulatedWriteDescriptorProcs()->putScopedObjectProc(wtoken, 0, 0, nullptr); },
         "gluePutScopedObject: false\n"},
        {[&] { Vorla::Glue::ReadDescriptorProcs::glueGetKey(token, nullptr, nullptr, nullptr); },
         "glueGetKey: r_parameters\n"},
        {[&] { Vorla::Glue::ReadDescriptorProcs::glueGetKey(nullptr, nullptr, nullptr, nullptr); },
         "glueGetKey: d == PIReadDescriptor( SPD_Token )\n"},
        {[&] { Vorla::Glue::WriteDescriptorProcs::gluePutInteger(wtoken, 0, 1); }, "gluePutInteger: w_parameters\n"},
        {[&] { Vorla::Glue::WriteDescriptorProcs::gluePutEnumerated(nullptr, 0, 0, 0); },
         "glue_add_prm: w_parameters\n"},
        {[&] { glueGetPIHandleSize(reinterpret_cast<Handle>(SPD_CurText)); }, "glueGetPIHandleSize: cur_text\n"},
        {[&] { Vorla::Glue::ReadDescriptorProcs::glueGetInteger(token, nullptr); }, "glueGetInteger: r_parameters\n"},
    };
    // EXPECT_EXIT gives each call a process of its own, so an abort does not disturb the rows
    // after it and the log can be read here.
    for (const Case& c : cases) {
        EXPECT_EXIT(c.call(), ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_NE(channelLog().find(c.line), std::string::npos) << c.line;
    }
}

// The loop's step after Start: a tree the filter wrote goes to the host, then
// every tree is gone; the answer carries the host's new descriptor.
TEST_F(ParameterTransport, StartSendsWrittenParametersAndReleasesTheTrees)
{
    // The plug-in side is written out here because it must speak first, sending M2S_Init and
    // M2S_Start, before it can serve the child's requests.
    plugin = std::thread([this] {
        RpcMasterBroker& m = master();
        uint32_t init[2] = {8, 0};
        m.send_message(M2S_Init, init, 8);
        FilterRecordMsg start{};
        start.size = sizeof start;
        start.descriptorParameters = 1;
        start.descriptor = 0x2222;
        start.imageMode = 1;
        m.send_message(M2S_Start, &start, sizeof start);
        // Serves the write of the tree; the S2M_Return that follows is not a parameter request, so
        // it ends the loop and is kept for the checks below.
        host.serve();
    });
    // A filter entry that succeeds, registered as the program's main does.
    registerFilterEntry([](int16, FilterRecord*, intptr_t*, int16* result) { *result = 0; });
    ASSERT_TRUE(connectToMaster());
    ASSERT_EQ(RpcSlaveBroker::message_code(), M2S_Start);
    // What a filter entry would do during Start.
    PIWriteDescriptor token = Vorla::Glue::WriteDescriptorProcs::glueOpenWriteDescriptor();
    Vorla::Glue::WriteDescriptorProcs::gluePutInteger(token, 0x416D6E74, 9);
    glueProcessSelector(3);
    // Joined directly and not through finish(), because the child's S2M_Return has already ended
    // the script.
    plugin.join();
    ASSERT_EQ(host.written.size(), 1u);
    EXPECT_NE(host.written[0].find("v 9"), std::string::npos);
    EXPECT_EQ(writtenParameters(), nullptr);
    ASSERT_EQ(host.otherCode, S2M_Return);
    // The size is asserted before the bytes are copied into the struct, which a shorter message
    // would leave partly unread.
    ASSERT_EQ(host.otherMessage.size(), sizeof(SelectorReturnMsg));
    SelectorReturnMsg answer;
    std::memcpy(&answer, host.otherMessage.data(), sizeof answer);
    // The answer must carry the handle from the write's reply and not the 0x2222 that came with
    // M2S_Start.
    EXPECT_EQ(answer.descriptorToken, host.descriptor);
}

} // namespace
