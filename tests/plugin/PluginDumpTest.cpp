// Image dumps of Start: the real module in copies of the entry tree whose
// Info.plist carries "DumpImage", run by the host stand-in over documents it
// wrote itself; and writeImageDump on a record of our own.

#include "RPC/ChannelTestSupport.h"
#include "RPC/SelectorMsgs.h"
#include "host/HostImage.h"
#include "host/ImageFile.h"
#include "plugin/ImageDump.h"
#include "platform/TiffReadBack.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using TestSupport::slurp;
using TestSupport::testRoot;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// XDG_DATA_HOME must be set before this is called, because a std::string cannot be made from
// getenv's null.
std::string dumpFolder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/ImageDumps"; }

// Names in the dump folder without the dot entries; a folder that does not exist gives an empty
// list. Sorting puts "-in" before "-out" for the same time, and the tests index the result on that
// basis.
std::vector<std::string> dumpFiles()
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dumpFolder().c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A copy of the entry tree whose plug-in Info.plist has DumpImage = value
// (no key for nullptr).
std::string treeWithDumpSwitch(const char* value)
{
    // Gives each call its own tree, so the plist edited here does not affect the trees of earlier
    // calls.
    static int n = 0;
    std::string root = testRoot() + "/tree" + std::to_string(n++);
    // Cuts the plug-in path in front of "/Calmora.app/", which leaves the folder holding the
    // application, so that the whole bundle can be copied and the plug-in keeps its place inside
    // it.
    std::string tree = std::string(ENTRY_PLUGIN).substr(0, std::string(ENTRY_PLUGIN).find("/Calmora.app/"));
    std::string cmd = "mkdir -p '" + root + "' && cp -r '" + tree + "/Calmora.app' '" + root + "/'";
    // An empty path tells the caller that the copy failed.
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::string plugin = root + "/Calmora.app/Contents/PlugIns/CalmoraThunk.plugin";
    std::string plist = slurp(plugin + "/Contents/Info.plist");
    if (value) {
        // The last closing tag belongs to the root dict, as nested ones end before it; inserting
        // there makes the key a top-level one.
        size_t end = plist.rfind("</dict>");
        plist.insert(end, std::string("<key>DumpImage</key><string>") + value + "</string>\n");
    }
    std::ofstream(plugin + "/Contents/Info.plist", std::ios::trunc) << plist;
    return plugin;
}

// The result of one host process. A status of -1 means that it did not exit by itself, for example
// because a signal ended it.
struct HostRun {
    int status = -1;
    std::string out, err;
};

HostRun runHost(const std::string& plugin, const std::string& input, const std::string& args)
{
    static int n = 0;
    // Numbered output files keep the texts of earlier runs apart.
    std::string base = testRoot() + "/run" + std::to_string(n++);
    std::string cmd = std::string(HOST_EXE) + " --plugin '" + plugin + "' --in '" + input + "' --selectors run " +
                      args + " > '" + base + ".out' 2> '" + base + ".err' < /dev/null";
    // system waits for the command, so both output files are complete when they are read below.
    int status = std::system(cmd.c_str());
    HostRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

// A document in the host's encoding, written as the stand-in writes its files
// (so that it reads back with exactly these samples).
host::HostImage makeDocument(host::ColorModel model, int depth, int width = 45, int height = 31)
{
    host::HostImage image;
    image.width = width;
    image.height = height;
    image.model = model;
    image.depth = depth;
    std::string error;
    EXPECT_TRUE(image.allocate(&error)) << error;
    // Neighbouring pixels and planes get different values, so swapped rows, columns or planes show
    // up in a comparison. With a maxValue of 255, the sample at x 2, y 3, plane 1 is 74 + 303 + 59
    // = 436, modulo 256, which is 180.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < image.planes(); ++p)
                image.setSample(x, y, p, uint32_t(x * 37 + y * 101 + p * 59) % (image.maxValue() + 1));
    return image;
}

std::string writeDocument(const host::HostImage& image, const std::string& name)
{
    std::string path = testRoot() + "/" + name + ".tiff";
    std::string error;
    EXPECT_TRUE(host::writeTiff(path, image, &error)) << error;
    return path;
}

// Output of the latest run made by startSnapshot, which itself returns only the record. The next
// call replaces it.
HostRun lastRun;

// The record the child receives with Start.
FilterRecordMsg startSnapshot(const std::string& plugin, const std::string& input, const std::string& args)
{
    static int n = 0;
    std::string dir = testRoot() + "/childdump" + std::to_string(n++);
    mkdir(dir.c_str(), 0700);
    // The variable reaches the child through the environment of the host process, so it is set
    // before the run and removed after it to keep later runs from dumping.
    setenv("FAKE_CHILD_DUMP", dir.c_str(), 1);
    lastRun = runHost(plugin, input, args);
    unsetenv("FAKE_CHILD_DUMP");
    // Starts as zeros, so the record stays zero if no Start message was dumped, and a short
    // message leaves the rest zero.
    FilterRecordMsg start{};
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            int seq, code;
            // Files are named by sequence number and message code; code 8 picks the one sent for
            // Start. The copy is limited to the smaller of file and record.
            if (std::sscanf(e->d_name, "%d-%d.bin", &seq, &code) == 2 && code == 8) {
                std::string bytes = slurp(dir + "/" + e->d_name);
                std::memcpy(&start, bytes.data(), std::min(bytes.size(), sizeof start));
            }
        }
        closedir(d);
    }
    return start;
}

mode_t modeOf(const std::string& path)
{
    // lstat reports on the entry itself, so a link in place of a file would show its own mode. If
    // the call fails, the zeroed struct gives mode 0.
    struct stat st{};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(PluginDump, InputAndOutputDumpsHoldTheHostSamples)
{
    struct Case {
        const char* name;
        host::ColorModel model;
        int depth;
        uint16_t photometric;
    } cases[] = {
        {"gray8", host::ColorModel::Gray, 8, 1}, {"rgb8", host::ColorModel::RGB, 8, 2},
        {"cmyk8", host::ColorModel::CMYK, 8, 5}, {"gray16", host::ColorModel::Gray, 16, 1},
        {"rgb16", host::ColorModel::RGB, 16, 2}, {"cmyk16", host::ColorModel::CMYK, 16, 5},
    };
    // One tree serves all six cases. The dumps are unlinked at the end of each round, which is
    // what lets the next one expect exactly two files.
    const std::string plugin = treeWithDumpSwitch("YES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::HostImage doc = makeDocument(c.model, c.depth);
        HostRun r = runHost(plugin, writeDocument(doc, c.name), "");
        EXPECT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "DumpImage input=1 to " + dumpFolder() + "/ImageDump-")) << r.err;
        EXPECT_TRUE(contains(r.err, "params: width=45 height=31 depth=" + std::to_string(c.depth)));
        std::vector<std::string> files = dumpFiles();
        ASSERT_EQ(files.size(), 2u);
        unsigned long tIn = 0, tOut = 0;
        ASSERT_EQ(std::sscanf(files[0].c_str(), "ImageDump-%lu-in.tiff", &tIn), 1) << files[0];
        ASSERT_EQ(std::sscanf(files[1].c_str(), "ImageDump-%lu-out.tiff", &tOut), 1) << files[1];
        EXPECT_EQ(tIn, tOut) << "the output dump carries its input dump's time";
        EXPECT_EQ(modeOf(dumpFolder()), 0700u);
        for (const std::string& name : files) {
            std::string path = dumpFolder() + "/" + name;
            EXPECT_EQ(modeOf(path), 0600u) << name;
            tiffcheck::TiffContent t = tiffcheck::readTiff(path);
            ASSERT_TRUE(t.ok) << name;
            EXPECT_EQ(t.compression, 5);
            EXPECT_EQ(t.width, 45u);
            EXPECT_EQ(t.height, 31u);
            EXPECT_EQ(t.bits, c.depth);
            EXPECT_EQ(t.samples, doc.planes());
            EXPECT_EQ(t.photometric, c.photometric);
            // Compared byte by byte in both directions of length: the four-iterator form of equal
            // also fails when the sizes differ.
            EXPECT_TRUE(std::equal(t.pixels.begin(), t.pixels.end(), doc.data.begin(), doc.data.end())) << name << ": samples as the host holds them";
            ::unlink(path.c_str());
        }
    }
}

TEST(PluginDump, OnlyWhenTheSwitchSaysYes)
{
    host::HostImage doc = makeDocument(host::ColorModel::RGB, 8, 8, 8);
    const std::string input = writeDocument(doc, "small");
    // The cast gives the null entry the same type as the literals; a plain nullptr would leave the
    // list without a common element type.
    for (const char* value : {"no", "yes please", "", static_cast<const char*>(nullptr)}) {
        HostRun r = runHost(treeWithDumpSwitch(value), input, "");
        EXPECT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out << r.err;
        // With the switch off, the host is not asked for pixels at all, so the run costs no extra
        // advanceState call.
        EXPECT_TRUE(contains(r.out, "advanceState calls: 0\n")) << (value ? value : "no key") << r.out;
        EXPECT_FALSE(contains(r.err, "DumpImage"));
        EXPECT_TRUE(dumpFiles().empty());
    }
    // The comparison ignores case, while "yes please" above shows that the whole value has to
    // match.
    HostRun r = runHost(treeWithDumpSwitch("yEs"), input, "");
    EXPECT_EQ(dumpFiles().size(), 2u) << r.err;
}

TEST(PluginDump, FailuresLeaveTheRunAndTheRecord)
{
    host::HostImage doc = makeDocument(host::ColorModel::RGB, 8, 8, 8);
    const std::string input = writeDocument(doc, "small");
    const std::string plugin = treeWithDumpSwitch("yes");

    // Lab: no file; the record the child sees at Start is the one a run
    // without dumps shows.
    FilterRecordMsg withDump = startSnapshot(plugin, input, "--mode 9");
    // lastRun still belongs to the run with dumps here; the second snapshot below overwrites it.
    EXPECT_TRUE(contains(lastRun.err, "Unknown color space\n")) << lastRun.err;
    EXPECT_TRUE(contains(lastRun.out, "selector Start (3) -> 0")) << lastRun.out;
    EXPECT_TRUE(dumpFiles().empty());
    FilterRecordMsg without = startSnapshot(treeWithDumpSwitch(nullptr), input, "--mode 9");
    // A dump asks the host for pixels through these same rectangle and plane fields, so a field
    // left changed would reach the child and differ from the run without dumps.
    EXPECT_EQ(0, std::memcmp(&withDump.inRect, &without.inRect, sizeof withDump.inRect));
    EXPECT_EQ(0, std::memcmp(&withDump.outRect, &without.outRect, sizeof withDump.outRect));
    EXPECT_EQ(0, std::memcmp(&withDump.maskRect, &without.maskRect, sizeof withDump.maskRect));
    EXPECT_EQ(withDump.inLoPlane, without.inLoPlane);
    EXPECT_EQ(withDump.inHiPlane, without.inHiPlane);
    EXPECT_EQ(withDump.outLoPlane, without.outLoPlane);
    EXPECT_EQ(withDump.outHiPlane, without.outHiPlane);
    EXPECT_EQ(withDump.imageMode, 9);

    HostRun r;
    // A failing advanceState.
    r = runHost(plugin, input, "--fail-advance 1");
    EXPECT_TRUE(contains(r.err, "advanceState error: -108\n")) << r.err;
    EXPECT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out;
    std::vector<std::string> files = dumpFiles();
    // The failed call costs the input dump only; the run goes on and the output dump is still
    // written.
    ASSERT_EQ(files.size(), 1u) << "only the output dump";
    EXPECT_TRUE(contains(files[0], "-out.tiff"));
    ::unlink((dumpFolder() + "/" + files[0]).c_str());

    // A cancelled Start: only the input dump.
    setenv("FAKE_CHILD_STEPS", "sret,sret:result=-128,sret:result=-128", 1); // Prepare, Start, its Finish
    // The steps stay in the environment just for this run.
    r = runHost(plugin, input, "");
    unsetenv("FAKE_CHILD_STEPS");
    EXPECT_TRUE(contains(r.out, "selector Start (3) -> -128")) << r.out << r.err;
    // The file of the failed-advance run was unlinked above, so the one found here comes from the
    // cancelled run.
    files = dumpFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(contains(files[0], "-in.tiff"));
}

TEST(PluginDump, NeverFollowsALinkNorOverwrites)
{
    host::HostImage doc = makeDocument(host::ColorModel::Gray, 8, 8, 8);
    const std::string input = writeDocument(doc, "small");
    const std::string plugin = treeWithDumpSwitch("yes");
    // mkdir does not create parents, so the VORLA folder has to come first.
    mkdir((std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA").c_str(), 0700);
    // Made with 0755 on purpose, so that the 0700 expected at the end can only come from the run.
    mkdir(dumpFolder().c_str(), 0755);
    const std::string target = testRoot() + "/victim";
    std::ofstream(target) << "keep";
    // Dump names carry a time in seconds that the test cannot know beforehand. Links are therefore
    // laid for now - 2 up to now + 29, in and out, which makes 64 names; the dumps must fall
    // within that span to meet one.
    const long now = long(std::time(nullptr));
    for (long t = now - 2; t < now + 30; ++t)
        for (const char* kind : {"in", "out"})
            symlink(target.c_str(), (dumpFolder() + "/ImageDump-" + std::to_string(t) + "-" + kind + ".tiff").c_str());
    HostRun r = runHost(plugin, input, "");
    EXPECT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out << r.err;
    EXPECT_EQ(slurp(target), "keep");
    EXPECT_TRUE(contains(r.err, "not written")) << r.err;
    EXPECT_EQ(modeOf(dumpFolder()), 0700u) << "an existing folder of ours is made private";
}

namespace {

// The advanceState callbacks take no arguments, so they reach the record under test through this
// pointer. It has to be set before writeImageDump is called.
FilterRecord* advancing = nullptr;
std::vector<unsigned char> hostPixels;
// Fails without touching the record, as a host that cannot deliver pixels would.
OSErr failingAdvance() { return -108; }
OSErr scribblingAdvance()
{
    // Acts as the host: hands out a buffer and its row size, 4 pixels of 3 planes or 12 bytes, and
    // also alters a field unrelated to the pixels.
    advancing->inData = hostPixels.data();
    advancing->inRowBytes = 3 * 4;
    advancing->maxSpace = 7; // the host may change anything
    return 0;
}

} // namespace

// The first 648 bytes of the record come back on every way out.
TEST(PluginDump, RecordIsRestored)
{
    struct Case {
        const char* name;
        int16_t mode;
        OSErr (*advance)();
        bool file;
    } cases[] = {
        {"written", 3, scribblingAdvance, true},
        {"Lab", 9, scribblingAdvance, false},
        {"advanceState fails", 3, failingAdvance, false},
        {"no advanceState", 3, nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterRecord record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
        // A byte pattern instead of zeros, so that a field wrongly cleared is noticed too. Byte 10
        // holds 71, for example, and as 7 is odd the values repeat only after 256 bytes.
        for (size_t i = 0; i < 648; ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        // Set after the pattern, which would otherwise overwrite the fields that lie in those
        // bytes.
        record.imageMode = c.mode;
        record.planes = 3;
        record.filterRect = PIRect{0, 0, 2, 4};
        record.advanceState = c.advance;
        // Taken once the fields are set, since this is the state the call has to bring back.
        std::vector<unsigned char> before(bytes, bytes + 648);
        advancing = &record;
        // The rectangle is 2 rows by 4 columns, with 3 planes: 24 bytes, matching the row size the
        // callback reports.
        hostPixels.assign(24, 9);
        std::string path = testRoot() + "/direct" + std::to_string(n++) + ".tiff";
        Vorla::Thunk::writeImageDump(true, &record, path);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes));
        // Only the first case ends with a file; the others must not leave an empty or partial one
        // at the path.
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.file);
    }
}
