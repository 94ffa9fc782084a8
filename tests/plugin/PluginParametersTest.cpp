// Scripting parameters as INFO text between the fake child and the host
// stand-in's descriptors.

#include "PluginEntrySupport.h"
#include "RPC/RpcCodes.h"
#include "plugin/ParameterRequests.h"

#include <gtest/gtest.h>

namespace {

// Collects the dumped streams in the order of the number that starts each file name. readdir gives
// no useful order, and sorting names as text would put "10-" before "9-", so the number is parsed
// and sorted on. A folder that can't be opened gives an empty vector, which the callers' size
// checks catch.
std::vector<std::string> streamDumps(const std::string& folder)
{
    std::vector<std::pair<int, std::string>> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            int seq;
            std::string name = e->d_name;
            // The suffix test runs first, so "." and ".." and the message dumps drop out before
            // any parsing, and seq is used only when sscanf has filled it.
            if (name.find("-stream.bin") != std::string::npos && std::sscanf(name.c_str(), "%d-", &seq) == 1)
                found.push_back({seq, slurp(folder + "/" + name)});
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// One block for each value type the tests carry: long, TEXT, bool, doub and enum. The enum block
// alone has an "e" line besides its value, which is what the replay check below relies on.
const char* kWritten = "z\n{\n    n Thrs\n    t long\n    f 0\n    v 42\n}\n"
                       "z\n{\n    n Name\n    t TEXT\n    f 0\n    v \"hello world\"\n}\n"
                       "z\n{\n    n Flag\n    t bool\n    f 0\n    v true\n}\n"
                       "z\n{\n    n Amnt\n    t doub\n    f 0\n    v 0.25\n}\n"
                       "z\n{\n    n Mode\n    t enum\n    f 0\n    e 1298428005\n    v 1097625956\n}\n";

} // namespace

// Two host runs joined by one descriptor file: the first has the child write the parameters during
// Start, the second reads them back during Prepare with no dialog. The second run means nothing
// unless the first has saved.
TEST(PluginParameters, RecordThenReplay)
{
    std::string descriptor = testRoot() + "/recorded.desc";
    setenv("FAKE_CHILD_WRITE", kWritten, 1);
    // Each "sret" ends one selector. The first two end Parameters and Prepare, so writeparams
    // falls into Start; the last two end Start and the selector after it. Adding or dropping one
    // moves the write to another selector.
    setenv("FAKE_CHILD_STEPS", "sret,sret,writeparams,sret,sret", 1);
    HostRun r = runHost("--selectors parameters,run --descriptor " + descriptor);
    ASSERT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out << r.err;
    ASSERT_TRUE(contains(r.out + r.err, "descriptor saved")) << r.out << r.err;

    std::string dir = dumpFolder();
    // Only "run" is selected now, so Prepare comes first and readparams, ahead of every "sret",
    // belongs to it.
    setenv("FAKE_CHILD_STEPS", "readparams,sret,sret,sret", 1);
    r = runHost("--selectors run --no-dialog --descriptor " + descriptor);
    EXPECT_TRUE(contains(r.out, "selector Prepare (2) -> 0")) << r.out << r.err;
    auto texts = streamDumps(dir);
    ASSERT_EQ(texts.size(), 1u);
    const std::string& text = texts[0];
    // The first part is a whole block and so pins the layout and the order of its lines. The other
    // parts pin only single types and values.
    for (const char* part : {"z\n{\n    n Thrs\n    t long\n    f 0\n    v 42\n}", "v \"hello world\"", "t bool",
                             "v true", "t doub", "v 0.25", "t enum", "v 1097625956"})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
    // The indent and the trailing space make this match an "e" line alone: "    t enum" does not
    // contain it.
    EXPECT_FALSE(contains(text, "    e ")) << "enumerations are read without their type";
}

// With descriptors switched off, both directions must still give the child an answer: reading
// yields an empty text and writing yields a zero handle, while the selector itself succeeds.
TEST(PluginParameters, WithoutDescriptorParameters)
{
    std::string dir = dumpFolder();
    setenv("FAKE_CHILD_WRITE", kWritten, 1);
    setenv("FAKE_CHILD_STEPS", "readparams,writeparams,sret", 1);
    HostRun r = runHost("--selectors parameters --no-descriptors");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << r.out << r.err;
    auto texts = streamDumps(dir);
    ASSERT_EQ(texts.size(), 1u);
    // The string is built with an explicit length because a plain "" would compare as zero bytes,
    // not as one NUL byte.
    EXPECT_EQ(texts[0], std::string(1, '\0')) << "length 0 and a one-byte stream";
    auto all = dumps(dir);
    ASSERT_FALSE(all.empty());
    // The last message before the Parameters return's end is the handle answer.
    bool handleZero = false;
    // The flag is overwritten at each match, so the last M2S_Handle decides, and it stays false if
    // there is none. The size is tested before begin() + 8 is formed, which keeps a shorter
    // message from being read past its end.
    for (auto& m : all)
        if (m.first == M2S_Handle)
            handleZero = m.second.size() == 16 && std::all_of(m.second.begin() + 8, m.second.end(), [](char c) { return c == 0; });
    EXPECT_TRUE(handleZero);
}

// Three texts that must not reach the descriptor: one cut off inside its block, one with an
// include line, and one whose block starts with "q" in place of "z". The first two are dropped and
// Start still returns 0; the third makes Start fail, so its steps stop at writeparams.
TEST(PluginParameters, RefusedTextsLeaveTheDescriptor)
{
    struct Case {
        const char* text;
        const char* steps;
        const char* selectorResult;
    } cases[] = {
        {"z\n{\n    n Thrs\n", "sret,sret,writeparams,sret,sret", "selector Start (3) -> 0"},
        {"#include \"/etc/hostname\"\nz\n{\n    n Thrs\n    t long\n    v 1\n}\n", "sret,sret,writeparams,sret,sret",
         "selector Start (3) -> 0"},
        {"q\n{\n    n Thrs\n    t long\n    v 1\n}\n", "sret,sret,writeparams", "selector Start (3) -> -30100"},
    };
    for (const Case& c : cases) {
        std::string descriptor = testRoot() + "/refused.desc";
        // Each case starts without the file, so a "Thrs" found afterwards can only come from this
        // case's run.
        std::remove(descriptor.c_str());
        setenv("FAKE_CHILD_WRITE", c.text, 1);
        setenv("FAKE_CHILD_STEPS", c.steps, 1);
        HostRun r = runHost("--selectors parameters,run --descriptor " + descriptor);
        EXPECT_TRUE(contains(r.out, c.selectorResult)) << c.text << "\n" << r.out << r.err;
        EXPECT_FALSE(contains(slurp(descriptor), "Thrs")) << "the descriptor stays as it was: " << c.text;
    }
    // Looked up once after the loop, so it shows that an assertion was logged without tying it to
    // one of the cases.
    EXPECT_TRUE(contains(channelLog(), "ASSERTION FAILED: plugin/ParameterRequests:"));
}

// What counts is a "#" that opens a line, also after spaces or a tab. A "#" further along, as in
// "a#b", is ordinary text.
TEST(PluginParameters, IncludeLinesAreRefused)
{
    EXPECT_TRUE(Vorla::Thunk::infoTextIsPlain("z\n{\n    n a#b\n}\n"));
    EXPECT_FALSE(Vorla::Thunk::infoTextIsPlain("  #include \"x\"\n"));
    EXPECT_FALSE(Vorla::Thunk::infoTextIsPlain("z\n\t#include <y>\n"));
}

// Tests both sides of the length limit: 254 characters must go through putStringProc and 255
// through putTextProc. The proof is the host's trace on stderr, not the saved file, which both
// rounds share.
TEST(PluginParameters, LongTextGoesThroughTheTextProc)
{
    // A Pascal string holds at most 254 characters here; longer text needs a handle.
    for (size_t n : {254u, 255u}) {
        std::string text = "z\n{\n    n Name\n    t TEXT\n    f 0\n    v \"" + std::string(n, 'a') + "\"\n}\n";
        // setenv copies the string, so the variable stays valid after text is destroyed at the end
        // of the round.
        setenv("FAKE_CHILD_WRITE", text.c_str(), 1);
        setenv("FAKE_CHILD_STEPS", "sret,sret,writeparams,sret,sret", 1);
        HostRun r = runHost("--selectors parameters,run --descriptor " + testRoot() + "/text.desc");
        EXPECT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out << r.err;
        const char* proc = n == 254 ? "host: putStringProc 254 bytes" : "host: putTextProc 255 bytes";
        EXPECT_TRUE(contains(r.err, proc)) << n << "\n" << r.err;
    }
}
