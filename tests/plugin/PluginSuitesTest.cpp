// Action suite requests from the fake child, served by the real module with
// the host stand-in's suites.

#include "PluginEntrySupport.h"
#include "RPC/RpcCodes.h"
#include "RPC/SuiteMsgs.h"
#include "platform/PISuites.h"

#include <gtest/gtest.h>

namespace {

// The suite names are held as std::string so that they can be joined with + into steps and
// expected output.
const std::string kDescriptor = kPSActionDescriptorSuite;
const std::string kControl = kPSActionControlSuite;
const std::string kReference = kPSActionReferenceSuite;
const std::string kUIHooks = kPSUIHooksSuite;
const std::string kZString = kASZStringSuite;

// Packs four characters with the first in the highest byte and returns the number as decimal text,
// the form the steps take: "Lvl " is 0x4C766C20 and becomes "1282829344". The uint8_t casts keep a
// character above 127 from being sign-extended into the other bytes. The argument must have at
// least four characters.
std::string fourCC(const char* c)
{
    return std::to_string((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                          (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

// Builds an acquire or release request of 268 bytes: the flag at offset 4, the name in the 256
// bytes from offset 5, and the version at 264, the next multiple of four after 261. The name must
// not contain a comma, which would split the step.
std::string suite(const std::string& name, int version, bool acquire = true)
{
    return "req:289:268:4b=" + std::string(acquire ? "1" : "0") + ":5z=" + name + ":264i=" + std::to_string(version);
}

// Ends in a comma so that further steps can be appended directly. The child gets one answer for
// each of the five suites, which is why tests using this find their own first answer at index 5.
std::string acquireAll()
{
    return suite(kDescriptor, 2) + "," + suite(kReference, 2) + "," + suite(kControl, 2) + "," + suite(kUIHooks, 1) +
           "," + suite(kZString, 1) + ",";
}

// The messages the child received after its Parameters record: codes, and
// streams (code -1) in their place.
std::vector<std::pair<int, std::string>> received(const std::string& folder)
{
    // Unlike a list with the streams at the end, this one keeps each stream where it arrived, so a
    // test can check that it follows its announcing reply. The sequence number is needed only for
    // sorting and is dropped on return.
    std::vector<std::pair<int, std::pair<int, std::string>>> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            int seq, code;
            std::string name = e->d_name;
            // A message file has two numbers in its name and gives 2 here. A stream file has a
            // word where the second number would be, so it stops at 1 and falls to the branch
            // below.
            if (std::sscanf(e->d_name, "%d-%d.bin", &seq, &code) == 2)
                found.push_back({seq, {code, slurp(folder + "/" + name)}});
            else if (name.find("-stream.bin") != std::string::npos && std::sscanf(e->d_name, "%d-", &seq) == 1)
                found.push_back({seq, {-1, slurp(folder + "/" + name)}});
        }
        closedir(d);
    }
    // Compares the sequence numbers alone, so codes and contents play no part in the order.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, std::string>> out;
    // Index 0 is the Parameters record. Data-stream blocks are skipped because the joined stream
    // already stands in the list as code -1.
    for (size_t i = 1; i < found.size(); ++i)
        if (found[i].second.first != M2S_DataStream)
            out.push_back(found[i].second);
    return out;
}

// Zeroes the struct and copies no more than the bytes received, so a reply shorter than T reads as
// zeros at its end. T must be trivially copyable.
template <class T>
T as(const std::string& bytes)
{
    T t{};
    std::memcpy(&t, bytes.data(), std::min(bytes.size(), sizeof t));
    return t;
}

// A fresh folder for the fake child's dumps of the next run.
std::string freshDump()
{
    // The counter lives as long as the process, so tests never share a folder. A run started
    // without a new call here dumps into the previous folder; read that folder with received()
    // before starting such a run.
    static int n = 0;
    std::string d = testRoot() + "/suites" + std::to_string(n++);
    mkdir(d.c_str(), 0700);
    setenv("FAKE_CHILD_DUMP", d.c_str(), 1);
    return d;
}

// The channel log of the last run: every run opens the next numbered one.
std::string lastChannelLog()
{
    // XDG_DATA_HOME must be set by now, as a std::string can't be built from the null pointer
    // getenv returns for a missing variable.
    std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs";
    // Searches downwards, so the first log with any text is the one with the highest number. The
    // bound of 50 has to stay above the number of logs the tests leave in this folder. With no log
    // the result is empty.
    for (int n = 50; n > 0; --n) {
        std::string text = slurp(folder + "/VorlaRPC_" + std::to_string(n) + ".log");
        if (!text.empty())
            return text;
    }
    return {};
}

int32_t word(const std::string& bytes) { return as<SuiteWordMsg>(bytes).value; }

// Turns the channel log on, which lastChannelLog() depends on. Only the Parameters selector runs,
// so a single "sret" at the end completes a script, and a script that is meant to fail needs none.
HostRun runSteps(const std::string& steps, const std::string& hostArgs = "")
{
    setenv("VORLA_RPC_LOG", "1", 1);
    setenv("FAKE_CHILD_STEPS", steps.c_str(), 1);
    return runHost("--selectors parameters " + hostArgs);
}

} // namespace

// The plug-in counts the child's acquires and passes only the first acquire and the last release
// on to the host. Two acquires and two releases must therefore appear at the host as one of each,
// and a Make between the two releases must still work.
TEST(PluginSuites, AcquireCountsAndRelease)
{
    std::string dir = freshDump();
    HostRun r = runSteps(suite(kDescriptor, 2) + "," + suite(kDescriptor, 2) + "," +  // host once
                         suite(kDescriptor, 2, false) + "," + "req:290:0," +            // still held
                         suite(kDescriptor, 2, false) + "," +                           // host releases
                         suite(kControl, 2, false) + "," +                              // never acquired
                         suite("no such suite", 1) + "," + "sret");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto got = received(dir);
    ASSERT_EQ(got.size(), 7u);
    // Index 3 is left out because it is the Make reply, which has another layout, and index 6
    // because acquiring the unknown suite must fail.
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_EQ(word(got[size_t(i)].second), 0) << i;
    EXPECT_EQ(got[3].first, M2S_ActionDescriptorProcs_MakeReply);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[3].second).result, 0);
    EXPECT_EQ(word(got[6].second), 0x53214664) << "the host's 'S!Fd'";
    EXPECT_TRUE(contains(r.out, "suite " + kDescriptor + " version 2: acquired 1, released 1\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "suite " + kControl)) << "a release without an acquire calls nothing";
    // The refused acquire does reach the host, so it is counted there, but no release follows
    // since nothing was obtained.
    EXPECT_TRUE(contains(r.out, "suite no such suite version 1: acquired 1, released 0\n"));
    EXPECT_TRUE(contains(lastChannelLog(), "S2M_AcquireOrReleaseSuite: Acquire result = S!Fd\n"));

    // After the second release the suite is gone from the table.
    dir = freshDump();
    // The release brings the count from 1 to 0, so the Make that follows finds no suite and ends
    // the selector; no "sret" is needed.
    r = runSteps(suite(kDescriptor, 2) + "," + suite(kDescriptor, 2, false) + ",req:290:0");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
}

// A suite request needs a successful acquire before it. Without one, the selector fails and the
// log names the suite and the version looked for.
TEST(PluginSuites, RequestBeforeAcquireFails)
{
    HostRun r = runSteps("req:293:48:8q=1:16i=1:20i=2");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
    EXPECT_TRUE(contains(lastChannelLog(), "***Fatal error*** GetSuite: 'df135115-c769-11d0-8079-00c04fd7ec47' "
                                       "version:2 - not acquired\n"))
        << lastChannelLog();

    // The trailing "sret" would let the selector return 0 if the Make were served, so the error
    // shows that the failed acquire was not remembered.
    r = runSteps(suite(kDescriptor, 2) + ",req:290:0,sret", "--fail-acquire");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << "a failed acquire leaves no suite";
}

// Sends the suite requests in one script and checks each answer by position. The numbers beside
// the steps are indexes into got; a request added in the middle shifts all later ones, along with
// the codes list and the checks below.
TEST(PluginSuites, EveryRequestReachesTheHostSuite)
{
    const std::string key = fourCC("Lvl "), dkey = fourCC("Rad "), ukey = fourCC("Amnt"), ekey = fourCC("Mode"),
                      skey = fourCC("Name"), bkey = fourCC("Prvw"), unit = fourCC("#Pxl"), etype = fourCC("MdTp"),
                      evalue = fourCC("Fast"), cls = fourCC("Dcmn"), event = fourCC("Blur");
    std::string dir = freshDump();
    std::string d = ":8q=$d";
    // The order matters: "$d", "$r", "$z" and "$p" stand for objects from earlier replies, so each
    // has to be created before it is used and released after its last use. "code=300" is the
    // child's acknowledgement, without which the string stream is not sent.
    HostRun r = runSteps(acquireAll() +
                         "req:290:0,"                                                            // 0 Make
                         "req:293:48" + d + ":16i=" + key + ":20i=-7,"                           // 1 PutInteger
                         "req:294:48" + d + ":16i=" + dkey + ":24f=2.5,"                         // 2 PutDouble
                         "req:295:48" + d + ":16i=" + ukey + ":24f=3:32i=" + unit + ","          // 3 PutUnitDouble
                         "req:296:48" + d + ":32i=" + ekey + ":36i=" + evalue + ":40i=" + etype + "," // 4
                         "req:303:48" + d + ":32i=" + skey + ":36i=5,wstream:hello,"             // 5 CTS, 6 reply
                         "req:319:48" + d + ":16i=" + bkey + ":20b=1,"                           // 7 PutBoolean
                         "req:292:24" + d + ":16i=" + bkey + ","                                 // 8 HasKey
                         "req:292:24" + d + ":16i=1,"                                            // 9 HasKey (no)
                         "req:297:24" + d + ":16i=" + key + ","                                  // 10 GetInteger
                         "req:298:24" + d + ":16i=" + dkey + ","                                 // 11 GetDouble
                         "req:299:24" + d + ":16i=" + skey + ","                                 // 12 length
                         "req:300:48" + d + ":16i=" + skey + ":20i=64,code=300,rstream:6,"       // 13, 14 stream
                         "req:301:24" + d + ":16i=" + ekey + ","                                 // 15 GetEnumerated
                         "req:302:24" + d + ":16i=" + skey + ","                                 // 16 GetZString
                         "req:305:16:8q=$z,"                                                     // 17 Release
                         "req:306:0,"                                                            // 18 ref Make
                         "req:308:48:8q=$r:16i=" + cls + ":20i=3,"                               // 19 PutIndex
                         "req:309:48:8q=$r:16i=" + cls + ":20i=" + key + ","                     // 20 PutProperty
                         "req:310:48:8q=$r:16i=" + cls + ":20i=" + evalue + ":36i=" + etype + "," // 21
                         "req:312:16:8q=$r,"                                                     // 22 Get
                         "req:297:24" + d + ":16i=1,"                                            // 23 (Get's result)
                         "req:304:16:8q=$p,"                                                     // 24 GetPluginName
                         "req:305:16:8q=$z,"                                                     // 25 Release
                         "req:313:8:4i=6,wstreamz:hello,"                                        // 26 Void, 27
                         "req:307:16:8q=$r,"                                                     // 28 ref Free
                         "req:291:16" + d + ","                                                  // 29 Free
                         "req:311:48:8q=0:32i=" + event + ":36i=2,"                              // 30 Play
                         "sret");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto all = received(dir);
    // Asserted first because begin() + 5 would be out of range with fewer answers. The five
    // dropped are those of acquireAll().
    ASSERT_GE(all.size(), 5u);
    std::vector<std::pair<int, std::string>> got(all.begin() + 5, all.end());
    ASSERT_EQ(got.size(), 31u) << r.out;

    // One request can take two places: PutString gets M2S_ClearToSend and then its reply,
    // GetString its reply and then the stream (-1), and StringIDToTypeID M2S_Void and then its
    // reply. That is how the answers come to 31.
    const std::vector<int> codes = {24, 27, 28, 29, 30, M2S_ClearToSend, 49, 52, 26, 26, 31, 32, 33, 34, -1, 35,
                                    36, 38, 39, 41, 42, 43, 45, 31, 37, 38, M2S_Void, 46, 40, 25, 44};
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(got[i].first, codes[i]) << "answer " << i;
    // The positions whose reply is just a result word. The others carry an object, a value or a
    // stream and are checked one by one below.
    for (size_t i : {1, 2, 3, 4, 6, 7, 17, 19, 20, 21, 25, 28, 29})
        EXPECT_EQ(word(got[i].second), 0) << "answer " << i;
    EXPECT_NE(as<SuiteObjectReplyMsg>(got[0].second).object, 0u);
    // HasKey returns its yes or no in the object field: 1 for the key put before, 0 for key 1,
    // which was never put.
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[8].second).object, 1u);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[9].second).object, 0u);
    EXPECT_EQ(as<SuiteValueReplyMsg>(got[10].second).value20, -7);
    EXPECT_EQ(as<SuiteValueReplyMsg>(got[10].second).result, 0);
    EXPECT_EQ(as<SuiteValueReplyMsg>(got[11].second).number, 2.5);
    // GetStringLength leaves the terminating NUL out and gives 5, while the GetString reply below
    // announces 6 bytes because the NUL is sent too.
    EXPECT_EQ(as<SuiteValueReplyMsg>(got[12].second).value20, 5);
    EXPECT_EQ(as<SuiteStringReplyMsg>(got[13].second).result, 0);
    EXPECT_EQ(as<SuiteStringReplyMsg>(got[13].second).length, 6);
    // The explicit length 6 takes in the literal's own NUL; without it the expected string would
    // be one byte short.
    EXPECT_EQ(got[14].second, std::string("hello", 6)) << "the text with its NUL";
    // evalue is decimal text, so stoul turns it back into a number. Both sides are compared
    // unsigned because value20 is a signed field.
    EXPECT_EQ(uint32_t(as<SuiteValueReplyMsg>(got[15].second).value20), uint32_t(std::stoul(evalue)));
    EXPECT_EQ(as<SuiteValueReplyMsg>(got[15].second).type36, uint32_t(std::stoul(etype)));
    EXPECT_NE(as<SuiteObjectReplyMsg>(got[16].second).object, 0u) << "ZString";
    EXPECT_NE(as<SuiteObjectReplyMsg>(got[18].second).object, 0u) << "reference";
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[22].second).result, 0);
    // "$d" changes meaning along the script: after the reference Get it is the descriptor that Get
    // returned, not the one filled at the start.
    EXPECT_EQ(as<SuiteValueReplyMsg>(got[23].second).result, -50) << "Get's descriptor has no key 1";
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[24].second).result, 0);
    EXPECT_NE(as<SuiteObjectReplyMsg>(got[24].second).object, 0u);
    EXPECT_NE(as<SuiteObjectReplyMsg>(got[27].second).object & 0x80000000u, 0u) << "the stand-in's id of \"hello\"";
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[27].second).result, 0);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[30].second).result, 0);
    EXPECT_NE(as<SuiteObjectReplyMsg>(got[30].second).object, 0u);

    // Three forms were put into the reference, by PutIndex, PutProperty and PutEnumerated, and the
    // host must see them all.
    EXPECT_TRUE(contains(r.out, "suite event: Get forms 3\n")) << r.out;
    // Play was sent with descriptor 0, hence no keys, and the 2 is the option value at offset 36
    // of the request.
    EXPECT_TRUE(contains(r.out, "suite event: Play Blur keys 0 options 2\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "unknown objects")) << r.out;
    std::string log = lastChannelLog();
    // The log shows keys and values in decimal and in hexadecimal; -7 appears as the 32-bit
    // pattern FFFFFFF9.
    EXPECT_TRUE(contains(log, "PutInteger key:" + key + " (4C766C20) value:-7 (FFFFFFF9)\n")) << log;
    EXPECT_TRUE(contains(log, "PutBoolean key:" + bkey + " (50727677) value:1\n"));
    EXPECT_TRUE(contains(log, "received string: hello (length: 5)\n"));
}

// Separates two kinds of failure. An error from the host comes back as a result and the child can
// go on, while a child that breaks the message order or sends a bad length ends the selector with
// -30100.
TEST(PluginSuites, FailuresOfTheHostAndOfTheChild)
{
    // A failing GetString: M2S_Void answers the acknowledgement, no stream.
    std::string dir = freshDump();
    // Key 1 was never put, so GetString fails, but the child still acknowledges with code 300.
    // Something has to answer that acknowledgement, and the Make after it shows that the two sides
    // are still in step.
    HostRun r = runSteps(suite(kDescriptor, 2) + ",req:290:0,req:300:48:8q=$d:16i=1:20i=16,code=300,req:290:0,sret");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto got = received(dir);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2].first, M2S_ActionDescriptorProcs_GetStringReply);
    EXPECT_EQ(as<SuiteStringReplyMsg>(got[2].second).result, -50);
    EXPECT_EQ(as<SuiteStringReplyMsg>(got[2].second).length, 0);
    EXPECT_EQ(got[3].first, M2S_Void);
    EXPECT_EQ(got[4].first, M2S_ActionDescriptorProcs_MakeReply) << "the next request is served";

    // A different code after the GetString answer.
    r = runSteps(suite(kDescriptor, 2) + ",req:290:0,req:300:48:8q=$d:16i=1:20i=16,req:290:0");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
    EXPECT_TRUE(contains(lastChannelLog(), "getString: message_code() == S2M_ActionDescriptorProcs_GetString\n"));

    // StringIDToTypeID with length 0.
    r = runSteps(suite(kControl, 2) + ",req:313:8:4i=0");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
    EXPECT_TRUE(contains(lastChannelLog(), "ASSERTION FAILED: plugin/ActionSuites:")) << lastChannelLog();
    EXPECT_TRUE(contains(lastChannelLog(), "stringIDToTypeID: length > 0\n"));

    // Play failing: the host's 'Msge' text is traced when the descriptor suite is held.
    const std::string play = "req:311:48:8q=0:32i=" + fourCC("Blur") + ":36i=0,sret";
    dir = freshDump();
    r = runSteps(suite(kDescriptor, 2) + "," + suite(kControl, 2) + "," + play, "--fail-suites");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    got = received(dir);
    // Two acquires and Play, so Play's reply is at index 2. In the run below, with one acquire, it
    // is at index 1.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[2].second).result, -25920);
    EXPECT_TRUE(contains(lastChannelLog(), "S2M_ActionControlProcs_Play - Error: the host stand-in was told to fail\n"));

    // The same failure without the descriptor suite: the child gets the same result, but the
    // host's message text can't be read, so nothing is traced.
    dir = freshDump();
    r = runSteps(suite(kControl, 2) + "," + play, "--fail-suites");
    got = received(dir);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(got[1].second).result, -25920);
    EXPECT_FALSE(contains(lastChannelLog(), "S2M_ActionControlProcs_Play - Error")) << "no descriptor suite";
}

// SuspendHistory calls back into the child while its own request is still open. The plug-in serves
// requests in a nested loop until the child sends code 315, and only then does the SuspendHistory
// reply go out; the last Make shows that the outer loop carries on.
TEST(PluginSuites, SuspendHistoryServesANestedLoop)
{
    std::string dir = freshDump();
    HostRun r = runSteps(acquireAll() +
                         "req:306:0,"                           // reference
                         "req:304:16:8q=$p,"                    // a ZString for the operation name
                         "req:314:24:8q=$r:16q=$z,"             // -> M2S_ActionControlProcs_SuspendHistoryCallback
                         "req:290:0,"                           // served by the nested loop
                         "req:293:48:8q=$d:16i=1:20i=5,"
                         "req:315:8:4i=7,"                      // the callback's result ends it
                         "req:290:0,sret");                     // the outer loop goes on
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto all = received(dir);
    // Five acquires, the reference and the name fill 0 to 6. The callback message is 7, the two
    // answers of the nested loop are 8 and 9, the SuspendHistory reply is 10 and the final Make is
    // 11.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[7].first, M2S_ActionControlProcs_SuspendHistoryCallback);
    EXPECT_EQ(all[7].second.size(), 0u);
    EXPECT_EQ(all[8].first, M2S_ActionDescriptorProcs_MakeReply);
    EXPECT_EQ(all[9].first, M2S_ActionDescriptorProcs_PutIntegerReply);
    EXPECT_EQ(all[10].first, M2S_ActionControlProcs_SuspendHistoryReply);
    // The 7 travels from the child's request 315 to the host as the callback's result and back to
    // the child as SuspendHistory's own.
    EXPECT_EQ(word(all[10].second), 7) << "the host's result, which is the callback's";
    EXPECT_EQ(all[11].first, M2S_ActionDescriptorProcs_MakeReply);
    EXPECT_TRUE(contains(r.out, "suite event: SuspendHistory begin CalmoraThunk\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "suite event: SuspendHistory end 7\n")) << r.out;
    std::string log = lastChannelLog();
    // "(nil)" is how glibc prints a null pointer with %p, so this expected line depends on that C
    // library.
    EXPECT_TRUE(contains(log, "Dummy_SuspendHistory. Parameter: (nil)\n")) << log;
    EXPECT_TRUE(contains(log, "S2M_ActionControlProcs_SuspendHistory: result = 7 ("));

    // The callback's return outside a nested loop is unexpected.
    r = runSteps("req:315:8:4i=0");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
    EXPECT_TRUE(contains(r.err, "Unexpected message ID = 315")) << r.err;
}

// Object values from the child are looked up among those handed out before the host sees them. An
// unknown or freed one gets -50 as its result and the selector goes on, while a length out of
// range ends the selector.
TEST(PluginSuites, ValuesFromTheChildAreChecked)
{
    // A descriptor the plug-in never handed out, and one already freed.
    std::string dir = freshDump();
    // 4096 is never handed out and stands for an invented value, tried as descriptor, reference,
    // plug-in and string. "$d" after request 291 is the other case: a value that was valid and has
    // been freed.
    HostRun r = runSteps(acquireAll() + "req:293:48:8q=4096:16i=1:20i=2,req:290:0,req:291:16:8q=$d,"
                         "req:297:24:8q=$d:16i=1,req:312:16:8q=4096,req:304:16:8q=4096,req:305:16:8q=4096,sret");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto all = received(dir);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(word(all[5].second), -50);
    // Comes between the refusals to show that a value which was handed out is still accepted.
    EXPECT_EQ(word(all[7].second), 0) << "Free of a descriptor handed out";
    EXPECT_EQ(as<SuiteValueReplyMsg>(all[8].second).result, -50);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(all[9].second).object, 0u);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(all[9].second).result, -50);
    EXPECT_EQ(as<SuiteObjectReplyMsg>(all[10].second).result, -50);
    EXPECT_EQ(word(all[11].second), -50);
    EXPECT_FALSE(contains(r.out, "unknown objects")) << "the host never saw the values: " << r.out;
    std::string log = lastChannelLog();
    EXPECT_TRUE(contains(log, "S2M_ActionDescriptorProcs_PutInteger: descriptor 0x1000 was not handed out by the "
                              "host; not used\n"))
        << log;
    EXPECT_TRUE(contains(log, "S2M_ActionDescriptorProcs_GetInteger: descriptor 0x"));

    // A suite name filling all 256 bytes reaches the host cut there.
    r = runSteps("req:289:268:4b=1:5z=*256:264i=1,sret");
    EXPECT_TRUE(contains(r.out, "suite " + std::string(256, 'x') + " version 1: acquired 1")) << r.out;

    // Lengths above 1 GiB fail before anything is allocated.
    for (const char* step : {"req:303:48:8q=$d:32i=1:36i=1073741825", "req:300:48:8q=$d:16i=1:20i=1073741825",
                                    "req:303:48:8q=$d:32i=1:36i=-1"}) {
        // 1 GiB is 1073741824, so 1073741825 is the first length too large, and -1 tests the lower
        // end. Both PutString (303) and GetString (300) are tried, since each takes its length
        // from the child.
        r = runSteps(suite(kDescriptor, 2) + ",req:290:0," + step);
        EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << step << r.out;
        EXPECT_TRUE(contains(lastChannelLog(), "outside 0..1 GiB; refused\n")) << step;
    }
}
