// Host-service requests from the fake child, served by the real module on
// the host stand-in.

#include "PluginEntrySupport.h"
#include "RPC/RpcCodes.h"
#include "RPC/ServiceMsgs.h"

#include <gtest/gtest.h>

namespace {

// The answers the child received after its Parameters record, data-stream
// blocks left out; streams it received come as code -1.
std::vector<std::pair<int, std::string>> answers(const std::string& folder)
{
    // Messages come first, in the order dumps() gives them, and streams are appended after them
    // all. A stream's place among the answers is therefore lost, and several streams would stand
    // in directory order.
    std::vector<std::pair<int, std::string>> all;
    std::vector<std::pair<int, std::string>> raw = dumps(folder);
    // Starts at 1 to leave out the Parameters record, so index 0 is the answer to the first
    // request.
    for (size_t i = 1; i < raw.size(); ++i)
        if (raw[i].first != M2S_DataStream)
            all.push_back(raw[i]);
    // dumps() skips the "-stream" files: read them separately
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            int seq;
            // The result of sscanf counts only the number, so a message dump would also give 1.
            // The separate search for "stream" is what tells the two kinds of file apart.
            if (std::sscanf(e->d_name, "%d-stream.bin", &seq) == 1 && std::string(e->d_name).find("stream") != std::string::npos)
                all.push_back({-1, slurp(folder + "/" + e->d_name)});
        }
        closedir(d);
    }
    return all;
}

// Reads a message body as a plain struct. Copying at most the bytes present into a zeroed value
// means a short message gives zeros in its missing fields, and memcpy avoids relying on the
// string's alignment. T must be trivially copyable.
template <class T>
T as(const std::string& bytes)
{
    T t{};
    std::memcpy(&t, bytes.data(), std::min(bytes.size(), sizeof t));
    return t;
}

} // namespace

// Follows one handle through its life: made, sized, filled, read back, resized and disposed. After
// that the same value must be treated like one that was never handed out, and a negative size must
// give a null handle.
TEST(PluginServices, HandlesRoundTrip)
{
    std::string dir = dumpFolder();
    // A "req" step gives the message code, the body size and then fields as offset, type and
    // value: "263:8:4i=16" is code 263 with 8 bytes and the int 16 at offset 4. "$h" stands for
    // the handle received earlier, so the step that creates it must come first.
    setenv("FAKE_CHILD_STEPS",
           "req:263:8:4i=16,"          // NewPIHandle 16
           "req:266:16:8q=$h,"         // size 16
           "storeh:16:171,"            // ClearToSend, stream, Void
           "loadh:16,"                 // the bytes come back
           "req:267:24:8q=$h:16i=32,"  // SetPIHandleSize 32 -> 0
           "req:266:16:8q=$h,"         // 32
           "req:264:16:8q=$h,"         // dispose
           "req:266:16:8q=$h,"         // no longer handed out: 0
           "req:266:16:8q=12345,"      // never handed out: 0
           "req:263:8:4i=-5,"          // refused size: null
           "sret",
           1);
    HostRun r = runHost("--selectors parameters");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto got = answers(dir);
    std::vector<int> codes;
    for (auto& a : got)
        codes.push_back(a.first);
    // The -1 is the stream from "loadh". It arrived between the M2S_Void and the next M2S_Int32,
    // but answers() puts streams last.
    std::vector<int> expected = {M2S_Handle, M2S_Int32, M2S_ClearToSend, M2S_Void, M2S_Int32, M2S_Int32,
                                 M2S_Void,   M2S_Int32, M2S_Int32,       M2S_Handle, -1};
    ASSERT_EQ(codes, expected);
    EXPECT_NE(as<HandleMsg>(got[0].second).handle, 0u);
    EXPECT_EQ(as<ValueMsg>(got[1].second).value, 16);
    EXPECT_EQ(as<ValueMsg>(got[4].second).value, 0) << "SetPIHandleSize result";
    EXPECT_EQ(as<ValueMsg>(got[5].second).value, 32);
    EXPECT_EQ(as<ValueMsg>(got[7].second).value, 0);
    EXPECT_EQ(as<ValueMsg>(got[8].second).value, 0);
    EXPECT_EQ(as<HandleMsg>(got[9].second).handle, 0u);
    EXPECT_EQ(got[10].second, std::string(16, char(171))) << "stored bytes loaded back";
    std::string log = channelLog();
    // 0x3039 is the 12345 sent above, printed in hexadecimal.
    EXPECT_TRUE(contains(log, "getPIHandleSize: handle 0x3039 was not handed out by the host; not used\n")) << log;
    EXPECT_TRUE(contains(log, "newPIHandle( -5 ): size refused\n"));
}

// The host runs without the optional services, yet each request must get an answer of the right
// kind so that the child is not left waiting. Failure is told by a value inside the answer, and
// the selector still returns 0.
TEST(PluginServices, NeutralAnswersWithoutServices)
{
    std::string dir = dumpFolder();
    setenv("FAKE_CHILD_STEPS",
           "req:263:8:4i=16,"                                        // null
           "req:267:24:8q=1:16i=4,"                                  // -50
           "req:276:24:8q=1:16i=1,"                                  // -50
           "req:273:8:4i=1,"                                         // 0
           "req:262:0,"                                              // TestAbort 0
           "req:261:16:8i=1:12i=2,"                                  // Progress: Void
           "req:278:40:8i=1:12i=2,"                                  // SetProperty -50
           "req:272:296:10s=1:12s=0:14s=4:18s=7:20s=8:22s=9,"         // ColorServices -50
           "sret",
           1);
    HostRun r = runHost("--selectors parameters --no-handles --no-resources --no-properties --no-colorservices");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "progressProc calls: 0")) << "progress is never passed on";
    auto got = answers(dir);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(as<HandleMsg>(got[0].second).handle, 0u);
    EXPECT_EQ(as<ValueMsg>(got[1].second).value, -50);
    EXPECT_EQ(as<ValueMsg>(got[2].second).value, -50);
    EXPECT_EQ(as<ValueMsg>(got[3].second).value, 0);
    EXPECT_EQ(got[4].first, M2S_Boolean);
    EXPECT_EQ(as<ValueMsg>(got[4].second).value, 0);
    EXPECT_EQ(got[5].first, M2S_Void);
    EXPECT_EQ(as<ValueMsg>(got[6].second).value, -50);
    // On failure the request's own fields come back unchanged: the space 4 sent at offset 14 and
    // the component 7 sent at offset 18.
    ColorServicesMsg cs = as<ColorServicesMsg>(got[7].second);
    EXPECT_EQ(got[7].first, M2S_ColorServicesReply);
    EXPECT_EQ(cs.result, -50);
    EXPECT_EQ(cs.resultSpace, 4) << "as it came";
    EXPECT_EQ(cs.components[0], 7);
}

// Covers the paths where the host does supply the service: a property read through the older
// callback, an abort that sets in after one call, and a colour conversion.
TEST(PluginServices, PropertiesAbortAndColour)
{
    std::string dir = dumpFolder();
    setenv("FAKE_CHILD_STEPS",
           "req:277:40:8i=943868237:12i=1953068140,"           // '8BIM' 'titl': complex
           "req:262:0,req:262:0,"                               // abort after one call
           "req:272:296:10s=1:12s=0:14s=4,"                     // RGB black -> gray (as ink)
           "sret",
           1);
    HostRun r = runHost("--selectors parameters --abort-after 1 --obsolete-property");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto got = answers(dir);
    ASSERT_EQ(got.size(), 4u);
    PropertyMsg p = as<PropertyMsg>(got[0].second);
    EXPECT_EQ(p.result, 0) << "through getPropertyObsolete";
    EXPECT_NE(p.complex, 0u);
    EXPECT_EQ(as<ValueMsg>(got[1].second).value, 0);
    // With "--abort-after 1" the first query still gives 0 and the second gives 1, so both
    // requests are needed to see the change.
    EXPECT_EQ(as<ValueMsg>(got[2].second).value, 1);
    ColorServicesMsg cs = as<ColorServicesMsg>(got[3].second);
    EXPECT_EQ(cs.result, 0);
    EXPECT_EQ(cs.resultSpace, 4);
    EXPECT_EQ(cs.gamutValid, 1);
    // The source components are not set in the request and stay 0, which is black in RGB. Counted
    // as ink, black is near the top of the range, so a lower bound is checked and not an exact
    // result.
    EXPECT_GT(cs.components[0], 200);
}

// Loading from an unknown handle ends the selector with an error, whereas asking for its size just
// answers 0. No "sret" follows because the child's call is over at that point. 4096 is the 0x1000
// in the message.
TEST(PluginServices, UnknownHandleFailsLoad)
{
    setenv("FAKE_CHILD_STEPS", "req:268:16:8q=4096", 1);
    HostRun r = runHost("--selectors parameters");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
    EXPECT_TRUE(contains(r.err, "S2M_LoadHandleMemory: handle 0x1000 was not handed out by the host")) << r.err;
}
