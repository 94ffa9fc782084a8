// The action suites as the child offers them, against a scripted plug-in
// side: every request byte for byte, the replies' fields in the caller's
// destinations, the string streams, the two rounds of SuspendHistory and
// the procs that end the process.

#include "RPC/GlueActions.h"
#include "RPC/GlueAPI.h"
#include "RPC/GlueSuites.h"

#include "SlaveBrokerFixture.h"

#include <csignal>

namespace {

// A record built by offset: its length at +0, then the fields.
struct Bytes {
    // Comparing this whole vector checks a record's length word and padding as well as its fields,
    // because bytes no test sets stay zero.
    std::vector<unsigned char> b;
    // A size of 0 gives a message without a body, so no length word is written. Other sizes must
    // be at least 4 to hold that word.
    explicit Bytes(size_t n = 0) : b(n, 0)
    {
        if (n) {
            uint32_t size = uint32_t(n);
            std::memcpy(b.data(), &size, 4);
        }
    }
    // The width written is that of T, so the argument's type picks the field's size: `at(4, 3)`
    // fills four bytes, `at(8, uint8_t(1))` one. The offset is not checked, so offset plus width
    // must stay within the size given to the constructor. Returning the object lets a record be
    // built in one expression.
    template <class T>
    Bytes& at(size_t offset, T value)
    {
        std::memcpy(b.data() + offset, &value, sizeof value);
        return *this;
    }
    // Stream contents carry no length word, so the text's bytes are taken as they are, including a
    // zero byte counted in the string's size.
    static Bytes raw(const std::string& text) { return Bytes{std::vector<unsigned char>(text.begin(), text.end())}; }
    explicit Bytes(std::vector<unsigned char> v) : b(std::move(v)) {}
};

// Serves both directions: a reply the script is to send, and a message received from the child.
struct Message {
    int32_t code;
    Bytes bytes;
};

// Handles occupy eight bytes in the records, so pointers are widened to a fixed 64-bit integer
// before being stored or compared.
uint64_t u64(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// A test calls script(), makes its calls into the suites, then calls finish() and only after that
// looks at `seen`, which the plug-in side fills while the calls run.
class ActionSuites : public SlaveBroker {
protected:
    // The plug-in answers the child's requests with `replies` in order (a
    // M2S_DataStream reply goes as a stream); the child's S2M_Progress ends
    // the script. Every message of the child is kept.
    void script(std::vector<Message> replies)
    {
        seen.clear();
        // `replies` is captured by copy because the script goes on after script() has returned.
        // The fixture is captured by pointer and has to outlive the script, which finish() ensures
        // by joining.
        runPlugin([this, replies] {
            RpcMasterBroker& m = master();
            for (const Message& r : replies) {
                // The child's message is copied out of the pad before the reply is sent, so
                // `seen[k]` is what the child sent to obtain `replies[k]`.
                seen.push_back({m.message_code(), Bytes{std::vector<unsigned char>(
                                                      m.pad()->data(), m.pad()->data() + m.data_size())}});
                if (r.code == M2S_DataStream)
                    m.send_data_block(r.bytes.b.data(), uint32_t(r.bytes.b.size()));
                else
                    m.send_message(r.code, r.bytes.b.data(), uint32_t(r.bytes.b.size()));
            }
            // The message after the last reply is kept by code alone. `seen` therefore has one
            // entry more than the script has replies, and an unexpected extra request shows up
            // here in place of S2M_Progress.
            seen.push_back({m.message_code(), Bytes{}});
            answerAndLeave(M2S_Void, nullptr, 0);
        });
    }
    void finish()
    {
        // The script is blocked waiting for one more message after its last reply. Without this
        // call the join below would not return.
        glueProgress(0, 0);
        plugin.join();
    }
    // A script serves one exchange, so a test that loops over cases needs a new broker pair before
    // it calls script() again.
    void restart()
    {
        TearDown();
        SetUp();
    }
    std::vector<Message> seen;
};

PSActionDescriptorProcs& D() { return *emulatedActionDescriptorProcs(); }
PSActionControlProcs& C() { return *emulatedActionControlProcs(); }
PSActionReferenceProcs& R() { return *emulatedActionReferenceProcs(); }

// Both halves are non-zero and the bytes differ, so a handle cut to 32 bits or with its halves
// swapped fails the byte comparison.
const auto desc = reinterpret_cast<PIActionDescriptor>(0x1122334455667788ull);
const auto ref = reinterpret_cast<PIActionReference>(0x0A0B0C0D0E0F1011ull);
// Distinct values, so that two fields exchanged within a record cannot go unnoticed.
constexpr uint32_t key = 0x4B657931, cls = 0x436C7331, typ = 0x54797031;
// Sixteen bits wide, hence the casts to int32_t where it is passed to at(): without them two bytes
// would be written, and a negative error would read back as a positive number.
constexpr int16_t hostErr = -25;

// An 8-byte reply with the host's error at +4.
Bytes word(int32_t v) { return Bytes(8).at(4, v); }
// A 24-byte reply: an object at +8, the error at +16.
Bytes objectReply(uint64_t object, int32_t error) { return Bytes(24).at(8, object).at(16, error); }

// The replies in the table all carry an error, and the outputs are still expected to be filled in.
// This fixes the rule that a proc copies the reply's fields whether or not the host reports
// success.
TEST_F(ActionSuites, ForwardedProcsSendTheirRecordsAndCopyTheReplies)
{
    // The destinations live outside the table because the `call` and `copied` lambdas of a row
    // share them by reference.
    PIActionDescriptor outDescriptor = nullptr;
    PIActionReference outReference = nullptr;
    Boolean has = 0;
    int32 i = 0;
    double d = 0;
    uint32 length = 0;
    DescriptorEnumTypeID enumType = 0;
    DescriptorEnumID enumValue = 0;
    ASZString z = nullptr;
    // The request for procs that send just a descriptor and a key: 24 bytes, the handle at +8 and
    // the key at +16.
    const Bytes descKey = Bytes(24).at(8, u64(desc)).at(16, key);
    // Rows are worth checking field by field, as similar procs use different layouts. The
    // descriptor's PutEnumerated has the key at +32, the value at +36 and the type at +40, while
    // the reference's has the class at +16, the value at +20 and the type at +36. PutBoolean is
    // called with 9 and must send 1.
    struct Case {
        const char* name;
        std::function<SPErr()> call;
        int32_t request;
        Bytes sent;
        Message reply;
        // Tells whether the output arrived; rows for procs without an output simply return true.
        std::function<bool()> copied;
    } cases[] = {
        {"Play", [&] { return C().Play(&outDescriptor, 0x45766E74, desc, 3); }, S2M_ActionControlProcs_Play,
         Bytes(48).at(8, u64(desc)).at(32, 0x45766E74u).at(36, 3),
         {M2S_ActionControlProcs_PlayReply, objectReply(0x99, hostErr)}, [&] { return u64(outDescriptor) == 0x99; }},
        {"Get", [&] { return C().Get(&outDescriptor, ref); }, S2M_ActionControlProcs_Get, Bytes(16).at(8, u64(ref)),
         {M2S_ActionControlProcs_GetReply, objectReply(0x98, hostErr)}, [&] { return u64(outDescriptor) == 0x98; }},
        {"descriptor Make", [&] { return D().Make(&outDescriptor); }, S2M_ActionDescriptorProcs_Make, Bytes(),
         {M2S_ActionDescriptorProcs_MakeReply, objectReply(0x97, hostErr)},
         [&] { return u64(outDescriptor) == 0x97; }},
        {"descriptor Free", [&] { return D().Free(desc); }, S2M_ActionDescriptorProcs_Free,
         Bytes(16).at(8, u64(desc)), {M2S_ActionDescriptorProcs_FreeReply, word(hostErr)}, [] { return true; }},
        {"HasKey", [&] { return D().HasKey(desc, key, &has); }, S2M_ActionDescriptorProcs_HasKey, descKey,
         {M2S_ActionDescriptorProcs_HasKeyReply, Bytes(24).at(8, uint8_t(1)).at(16, int32_t(hostErr))},
         [&] { return has == 1; }},
        {"PutInteger", [&] { return D().PutInteger(desc, key, -7); }, S2M_ActionDescriptorProcs_PutInteger,
         Bytes(48).at(8, u64(desc)).at(16, key).at(20, -7), {M2S_ActionDescriptorProcs_PutIntegerReply, word(hostErr)},
         [] { return true; }},
        {"PutFloat", [&] { return D().PutFloat(desc, key, 2.75); }, S2M_ActionDescriptorProcs_PutDouble,
         Bytes(48).at(8, u64(desc)).at(16, key).at(24, 2.75),
         {M2S_ActionDescriptorProcs_PutDoubleReply, word(hostErr)}, [] { return true; }},
        {"PutUnitFloat", [&] { return D().PutUnitFloat(desc, key, 0x2350786C, 1.5); },
         S2M_ActionDescriptorProcs_PutUnitDouble,
         Bytes(48).at(8, u64(desc)).at(16, key).at(24, 1.5).at(32, 0x2350786Cu),
         {M2S_ActionDescriptorProcs_PutUnitDoubleReply, word(hostErr)}, [] { return true; }},
        {"PutBoolean", [&] { return D().PutBoolean(desc, key, 9); }, S2M_ActionDescriptorProcs_PutBoolean,
         Bytes(48).at(8, u64(desc)).at(16, key).at(20, 1),
         {M2S_ActionDescriptorProcs_PutBooleanReply, word(hostErr)}, [] { return true; }},
        {"descriptor PutEnumerated", [&] { return D().PutEnumerated(desc, key, typ, 0x456E6D31); },
         S2M_ActionDescriptorProcs_PutEnumerated,
         Bytes(48).at(8, u64(desc)).at(32, key).at(36, 0x456E6D31).at(40, typ),
         {M2S_ActionDescriptorProcs_PutEnumeratedReply, word(hostErr)}, [] { return true; }},
        {"GetInteger", [&] { return D().GetInteger(desc, key, &i); }, S2M_ActionDescriptorProcs_GetInteger, descKey,
         {M2S_ActionDescriptorProcs_GetIntegerReply, Bytes(48).at(20, -123).at(40, int32_t(hostErr))},
         [&] { return i == -123; }},
        {"GetFloat", [&] { return D().GetFloat(desc, key, &d); }, S2M_ActionDescriptorProcs_GetDouble, descKey,
         {M2S_ActionDescriptorProcs_GetDoubleReply, Bytes(48).at(24, -0.5).at(40, int32_t(hostErr))},
         [&] { return d == -0.5; }},
        {"GetStringLength", [&] { return D().GetStringLength(desc, key, &length); },
         S2M_ActionDescriptorProcs_PutGetStringLength, descKey,
         {M2S_ActionDescriptorProcs_GetStringLengthReply, Bytes(48).at(20, 17).at(40, int32_t(hostErr))},
         [&] { return length == 17; }},
        {"descriptor GetEnumerated", [&] { return D().GetEnumerated(desc, key, &enumType, &enumValue); },
         S2M_ActionDescriptorProcs_GetEnumerated, descKey,
         {M2S_ActionDescriptorProcs_GetEnumeratedReply,
          Bytes(48).at(20, 0x56616C31).at(36, typ).at(40, int32_t(hostErr))},
         [&] { return enumType == typ && enumValue == 0x56616C31; }},
        {"GetZString", [&] { return D().GetZString(desc, key, &z); }, S2M_ActionDescriptorProcs_GetZString, descKey,
         {M2S_ActionDescriptorProcs_GetZStringReply, objectReply(0x5A, hostErr)}, [&] { return u64(z) == 0x5A; }},
        {"reference Make", [&] { return R().Make(&outReference); }, S2M_ActionReferenceProcs_Make, Bytes(),
         {M2S_ActionReferenceProcs_MakeReply, objectReply(0x96, hostErr)},
         [&] { return u64(outReference) == 0x96; }},
        {"reference Free", [&] { return R().Free(ref); }, S2M_ActionReferenceProcs_Free, Bytes(16).at(8, u64(ref)),
         {M2S_ActionReferenceProcs_FreeReply, word(hostErr)}, [] { return true; }},
        {"PutIndex", [&] { return R().PutIndex(ref, cls, 4); }, S2M_ActionReferenceProcs_PutIndex,
         Bytes(48).at(8, u64(ref)).at(16, cls).at(20, 4), {M2S_ActionReferenceProcs_PutIndexReply, word(hostErr)},
         [] { return true; }},
        {"reference PutEnumerated", [&] { return R().PutEnumerated(ref, cls, typ, 0x456E6D32); },
         S2M_ActionReferenceProcs_PutEnumerated, Bytes(48).at(8, u64(ref)).at(16, cls).at(20, 0x456E6D32).at(36, typ),
         {M2S_ActionReferenceProcs_PutEnumeratedReply, word(hostErr)}, [] { return true; }},
        {"PutProperty", [&] { return R().PutProperty(ref, cls, key); }, S2M_ActionReferenceProcs_PutProperty,
         Bytes(48).at(8, u64(ref)).at(16, cls).at(20, key),
         {M2S_ActionReferenceProcs_PutPropertyReply, word(hostErr)}, [] { return true; }},
    };
    for (const Case& c : cases) {
        script({c.reply});
        EXPECT_EQ(c.call(), hostErr) << c.name << ": the host's error comes back unchanged";
        finish();
        // One request and the closing S2M_Progress. The assertion stops the test here because the
        // lines below index into `seen`.
        ASSERT_EQ(seen.size(), 2u) << c.name;
        EXPECT_EQ(seen[0].code, c.request) << c.name;
        EXPECT_EQ(seen[0].bytes.b, c.sent.b) << c.name;
        EXPECT_TRUE(c.copied()) << c.name;
        restart();
    }
}

// Null and empty text both take the short form, a single request whose length field at +36 stays
// zero. Other text takes a second round for its bytes.
TEST_F(ActionSuites, PutStringSendsTheBytesOnlyWhenThereAreAny)
{
    char abc[] = "abc", empty[] = "";
    for (char* text : {static_cast<char*>(nullptr), empty}) {
        script({{M2S_ActionDescriptorProcs_PutStringReply, word(0)}});
        EXPECT_EQ(D().PutString(desc, key, text), 0);
        finish();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].bytes.b, Bytes(48).at(8, u64(desc)).at(32, key).b);
        EXPECT_EQ(seen[1].code, S2M_Progress) << "no stream";
        restart();
    }
    // The order is request, M2S_ClearToSend, the child's stream, then the reply that carries the
    // host's result.
    script({{M2S_ClearToSend, Bytes()}, {M2S_ActionDescriptorProcs_PutStringReply, word(hostErr)}});
    EXPECT_EQ(D().PutString(desc, key, abc), hostErr);
    finish();
    ASSERT_EQ(seen.size(), 3u);
    // The 3 at +36 is the length of "abc" without its terminator, and matches the number of bytes
    // streamed afterwards.
    EXPECT_EQ(seen[0].bytes.b, Bytes(48).at(8, u64(desc)).at(32, key).at(36, 3).b);
    EXPECT_EQ(seen[1].code, S2M_DataStream);
    EXPECT_EQ(seen[1].bytes.b, Bytes::raw("abc").b) << "without the zero byte";
}

TEST_F(ActionSuites, GetStringAsksTwiceAndReceivesOnlyWithoutHostError)
{
    // The caller's maximum, 16, travels at +20 of the first request.
    const Bytes request = Bytes(48).at(8, u64(desc)).at(16, key).at(20, 16);
    char buffer[16];
    // A fill pattern makes a stray write visible, both after an error and behind the received
    // text.
    std::memset(buffer, '#', sizeof buffer);
    // This reply has the error at +8 as a 64-bit value and the length at +16, here left at zero.
    // The second round still takes place and is answered with M2S_Void instead of a stream.
    script({{M2S_ActionDescriptorProcs_GetStringReply, Bytes(24).at(8, int64_t(hostErr))}, {M2S_Void, Bytes()}});
    EXPECT_EQ(D().GetString(desc, key, buffer, 16), hostErr);
    finish();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].bytes.b, request.b);
    EXPECT_EQ(seen[1].code, S2M_ActionDescriptorProcs_GetString);
    // The second request repeats the code without a body; the first one has already named the
    // descriptor and key.
    EXPECT_EQ(seen[1].bytes.b.size(), 0u);
    EXPECT_EQ(std::string(buffer, 16), std::string(16, '#')) << "untouched";
    restart();

    // The announced length of 6 counts the five letters of "hello" and the zero byte, so the
    // host's terminator is part of the stream.
    script({{M2S_ActionDescriptorProcs_GetStringReply, Bytes(24).at(16, 6)},
            {M2S_DataStream, Bytes{std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o', 0}}}});
    EXPECT_EQ(D().GetString(desc, key, buffer, 16), 0);
    finish();
    EXPECT_STREQ(buffer, "hello");
    // Index 6 is the first byte behind the six received, so the copy stops at the announced length
    // and does not clear the rest of the buffer.
    EXPECT_EQ(buffer[6], '#');
}

TEST_F(ActionSuites, GetStringRefusesALengthAboveTheCallersMaximum)
{
    char buffer[4] = {'#', '#', '#', '#'};
    // A length of 5 against a maximum of 4 is the smallest that has to be refused.
    script({{M2S_ActionDescriptorProcs_GetStringReply, Bytes(24).at(16, 5)}});
    // EXPECT_EXIT runs the call in another process, while the scripted side answers from this one.
    // That is why the log, `seen` and finish() can still be used after the abort.
    EXPECT_EXIT(D().GetString(desc, key, buffer, 4), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(channelLog().find("glueGetString: length <= maxLength\n"), std::string::npos);
    finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].code, S2M_Progress) << "the bytes were never asked for";
}

TEST_F(ActionSuites, StringIDToTypeIDStreamsTheStringWithItsZero)
{
    char id[] = "layerName";
    DescriptorTypeID type = 0;
    // Permission to stream is M2S_Void here, where PutString waits for M2S_ClearToSend.
    script({{M2S_Void, Bytes()}, {M2S_ActionControlProcs_StringIDToTypeIDReply, objectReply(0x4C79724E, hostErr)}});
    EXPECT_EQ(C().StringIDToTypeID(id, &type), hostErr);
    finish();
    EXPECT_EQ(type, 0x4C79724Eu);
    ASSERT_EQ(seen.size(), 3u);
    // The length is 10, the nine letters of "layerName" plus the terminator, unlike PutString,
    // which leaves the terminator out.
    EXPECT_EQ(seen[0].bytes.b, Bytes(8).at(4, 10).b);
    EXPECT_EQ(seen[1].code, S2M_DataStream);
    EXPECT_EQ(seen[1].bytes.b, Bytes::raw(std::string("layerName", 10)).b);
    EXPECT_NE(channelLog().find("> glueStringIDToTypeID stringID:'layerName'"), std::string::npos);
}

// The callback is a plain function pointer and cannot capture, so it reports through globals. The
// -1 below tells a callback that did not run from one that read the marker's 7.
int callbackRuns = 0;
int32_t callbackData = -1;
SPErr historyCallback(void* data)
{
    ++callbackRuns;
    callbackData = *static_cast<int*>(data);
    // Differs from hostErr so the test can tell the callback's result, which goes to the host,
    // from the result SuspendHistory returns.
    return -4242;
}

TEST_F(ActionSuites, SuspendHistoryRunsTheFiltersProcBetweenTheRounds)
{
    int marker = 7;
    // The first reply tells the child to run the callback; the second arrives after the child has
    // sent back the callback's result, and ends the call.
    script({{M2S_ActionControlProcs_SuspendHistoryCallback, Bytes()},
            {M2S_ActionControlProcs_SuspendHistoryReply, word(hostErr)}});
    // An invented handle: it is sent as a number and must not be dereferenced in the child.
    auto name = reinterpret_cast<ASZString>(0x2A2B);
    EXPECT_EQ(C().SuspendHistory(ref, &historyCallback, &marker, name), hostErr);
    finish();
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_EQ(callbackData, 7);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].code, S2M_ActionControlProcs_SuspendHistory);
    EXPECT_EQ(seen[0].bytes.b, Bytes(24).at(8, u64(ref)).at(16, uint64_t(0x2A2B)).b);
    EXPECT_EQ(seen[1].code, S2M_ActionControlProcs_SuspendHistoryCallbackReturn);
    // The callback's -4242 is reported to the host at +4, while the caller above received hostErr
    // from the final reply.
    EXPECT_EQ(seen[1].bytes.b, Bytes(8).at(4, -4242).b);
    const std::string log = channelLog();
    EXPECT_NE(log.find("glueSuspendHistory: step (1) message: 48"), std::string::npos);
    EXPECT_NE(log.find("glueSuspendHistory: step (2) message: 47"), std::string::npos);
}

TEST_F(ActionSuites, TablesComeByNameAndPadWithMinusOne)
{
    // Four replies serve the five suite calls below. Asking for version 1 of the reference suite
    // returns its error without a request, which the count of five in `seen`, S2M_Progress
    // included, confirms.
    script({{M2S_AcquireOrReleaseSuiteReply, word(0)},
            {M2S_AcquireOrReleaseSuiteReply, word(0)},
            {M2S_AcquireOrReleaseSuiteReply, word(-9)},
            {M2S_AcquireOrReleaseSuiteReply, word(-2)}});
    const void* suite = nullptr;
    EXPECT_EQ(glueSPAcquireSuite(kPSActionDescriptorSuite, 2, &suite), 0);
    EXPECT_EQ(suite, emulatedActionDescriptorProcs());
    EXPECT_EQ(glueSPAcquireSuite(kPSActionControlSuite, 2, &suite), 0);
    EXPECT_EQ(suite, emulatedActionControlProcs());
    EXPECT_EQ(glueSPAcquireSuite(kPSActionReferenceSuite, 2, &suite), -9);
    EXPECT_EQ(suite, emulatedActionReferenceProcs()) << "set before the request, kept after the host's error";
    EXPECT_EQ(glueSPAcquireSuite(kPSActionReferenceSuite, 1, &suite), 0x53214664);
    EXPECT_EQ(glueSPReleaseSuite("no such suite", 3), -2) << "released for any name";
    // The log's length is noted so that the loops can show that calling a reserved slot writes
    // nothing to it.
    const size_t before = channelLog().size();
    for (PISuiteSlot slot : D().reserved)
        EXPECT_EQ(slot(), -1);
    for (PISuiteSlot slot : C().reserved)
        EXPECT_EQ(slot(), -1);
    EXPECT_EQ(channelLog().size(), before) << "no trace";
    finish();
    ASSERT_EQ(seen.size(), 5u);
    // In the request the flag is the single byte at +4 and the suite's name follows directly from
    // +5, zero-terminated.
    EXPECT_EQ(seen[3].bytes.b[4], 0) << "the release flag";
    EXPECT_STREQ(reinterpret_cast<const char*>(&seen[3].bytes.b[5]), "no such suite");
}

TEST_F(ActionSuites, ProcsWithoutAForwardingFormAndWrongRepliesEndTheProcess)
{
    struct Case {
        std::function<void()> call;
        std::vector<std::string> lines;
    } cases[] = {
        {[] { D().GetType(); },
         {"GlueActions.cpp,", ": glueGetType - NOT IMPLEMENTED!!!", "ASSERTION FAILED: GlueActions.cpp:",
          ", glueGetType: false\n"}},
        {[] { R().GetNameZString(); }, {": glueGetNameZString - NOT IMPLEMENTED!!!", ", glueGetNameZString: false\n"}},
        {[] { C().AddNotify(); }, {"> glueAddNotify, ", " -- NOT IMPLEMENTED!! ", ", glueAddNotify: false\n"}},
    };
    // No script is running during these calls, so each proc has to end the process without waiting
    // for a reply.
    for (const Case& c : cases) {
        EXPECT_EXIT(c.call(), ::testing::KilledBySignal(SIGABRT), "");
        const std::string log = channelLog();
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // M2S_Void is a valid message but not the reply Play waits for. The proc must abort on the
    // code before it reads fields from the wrong record.
    script({{M2S_Void, Bytes()}});
    EXPECT_EXIT(
        {
            PIActionDescriptor result;
            C().Play(&result, 0, desc, 0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(channelLog().find("gluePlay: message_code() == M2S_ActionControlProcs_PlayReply\n"),
              std::string::npos);
    finish();
}

} // namespace
