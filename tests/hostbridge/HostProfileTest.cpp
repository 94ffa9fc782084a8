// The host document's profile with the real profile manager. The decision is
// made once per process: each case is a process of its own.

#include "hostbridge/HostCalls.h" // before Qt: the suite tables have members named "slots"

#include "datastorage/ProfileManager.h"
#include "hostbridge/HostProfile.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;

namespace {

// Static storage keeps the count and the strings alive for as long as the application that SetUp
// builds from them.
int g_argc = 1;
char g_arg0[] = "test_hostbridge_profile";
char* g_argv[] = {g_arg0, nullptr};

// ICC numbers are big-endian: 0x02100000 goes out as 02 10 00 00 on any machine.
void put32(QByteArray& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char(v >> (8 * i)));
}
void sig(QByteArray& b, const char* s) { b.append(s, 4); }

// A small display profile of the colour space with a 'desc' text tag.
QByteArray profileBytes(const char* space, const char* description)
{
    QByteArray tag;
    sig(tag, "text");
    put32(tag, 0);
    tag.append(description);
    tag.append('\0');
    // The next tag must start on a four-byte boundary. "Wide RGB" gives 4 + 4 + 8 + 1 = 17 bytes,
    // padded to 20.
    while (tag.size() % 4)
        tag.append('\0');
    QByteArray wtpt;
    sig(wtpt, "XYZ ");
    put32(wtpt, 0);
    for (uint32_t v : {63190u, 65536u, 54061u})
        put32(wtpt, v);
    QByteArray b;
    // Holds the place of the total size, which the last loop fills in.
    put32(b, 0);
    sig(b, "VRLA");
    put32(b, 0x02100000);
    sig(b, "mntr");
    sig(b, space);
    sig(b, "XYZ ");
    // The zero date puts 'acsp' at offset 36, where ICC readers look for it.
    b.append(QByteArray(12, '\0'));
    sig(b, "acsp");
    sig(b, "APPL");
    b.append(QByteArray(128 - b.size(), '\0'));
    put32(b, 2);
    // Header, tag count and two entries of twelve bytes: the first tag's data begins at 156.
    const uint32_t first = 128 + 4 + 24;
    sig(b, "desc");
    put32(b, first);
    put32(b, uint32_t(tag.size()));
    sig(b, "wtpt");
    put32(b, first + uint32_t(tag.size()));
    put32(b, uint32_t(wtpt.size()));
    b.append(tag);
    b.append(wtpt);
    for (int i = 0; i < 4; ++i)
        b[i] = char(uint32_t(b.size()) >> (24 - 8 * i));
    return b;
}

// Globals, because the handle procs are plain functions with no context argument; document() sets
// them.
QByteArray handleBytes;
int32 handleSize = 0;

Ptr lockHandle(Handle, Boolean) { return handleBytes.data(); }
void unlockHandle(Handle) {}
int32 getHandleSize(Handle) { return handleSize; }

class HostProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<VorlaApplication>(g_argc, g_argv, Vorla::Product::name());
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        std::memset(static_cast<void*>(&procs), 0, sizeof procs);
        // The other procs stay null, so these three are what profile reading may call.
        procs.lockProc = lockHandle;
        procs.unlockProc = unlockHandle;
        procs.getSizeProc = getHandleSize;
        record.handleProcs = &procs;
        setCurrentFilterRecord(&record);
    }
    // The record dies with the fixture, so the global pointer to it must go first.
    void TearDown() override { setCurrentFilterRecord(nullptr); }

    // The document's mode and embedded bytes (none when empty); `claimed`
    // is what the record says the profile's size is.
    void document(int16_t mode, const QByteArray& bytes = {}, int32 claimed = -1)
    {
        record.imageMode = mode;
        handleBytes = bytes;
        handleSize = int32(bytes.size());
        // Just a non-null token: the fake procs ignore their handle argument.
        record.iCCprofileData = bytes.isEmpty() ? nullptr : reinterpret_cast<Handle>(&handleBytes);
        record.iCCprofileSize = claimed >= 0 ? claimed : int32(bytes.size());
    }

    static cProfile::ptr_t working(int model)
    {
        cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
        return m->profile(m->defaultProfileName(model));
    }

    static QString description(const cProfile::ptr_t& p)
    {
        // 0x64657363 is 'desc' in ASCII, the tag profileBytes writes; a null profile gives an
        // empty string.
        const QString* t = p ? p->text(0x64657363) : nullptr;
        return t ? *t : QString();
    }

    std::unique_ptr<VorlaApplication> app;
    FilterRecord record;
    HandleProcs procs;
};

} // namespace

TEST_F(HostProfile, RgbWithoutProfileHasNone)
{
    document(3);
    EXPECT_FALSE(hostColorProfile());
    record.imageMode = 1; // nothing was cached: the next call decides again
    EXPECT_EQ(hostColorProfile().get(), working(1).get());
}

TEST_F(HostProfile, GrayWithoutProfileGetsTheWorkingOne)
{
    document(10);
    cProfile::ptr_t p = hostColorProfile();
    ASSERT_TRUE(p);
    EXPECT_EQ(p.get(), working(1).get());
    EXPECT_EQ(hostColorProfile().get(), p.get()) << "cached";
}

TEST_F(HostProfile, SrgbFamilyGivesWay)
{
    // The model fits mode 3, so the description is what tells this profile from the "Wide RGB" one
    // that is kept.
    document(3, profileBytes("RGB ", "sRGB look-alike"));
    // Without this check two null pointers would compare equal and the case would pass.
    ASSERT_TRUE(working(2));
    EXPECT_EQ(hostColorProfile().get(), working(2).get());
}

TEST_F(HostProfile, AnotherRgbProfileIsKept)
{
    document(11, profileBytes("RGB ", "Wide RGB"));
    cProfile::ptr_t p = hostColorProfile();
    ASSERT_TRUE(p);
    EXPECT_EQ(description(p), "Wide RGB");
    record.imageMode = 4;
    EXPECT_EQ(hostColorProfile().get(), p.get()) << "decided once per process";
}

TEST_F(HostProfile, WrongModelGivesTheWorkingProfile)
{
    document(3, profileBytes("CMYK", "Press"));
    ASSERT_TRUE(working(2));
    EXPECT_EQ(hostColorProfile().get(), working(2).get());
}

TEST_F(HostProfile, UnparsableProfileGivesTheWorkingProfile)
{
    // Longer than a header, so the content is wrong and not the length.
    document(1, QByteArray(300, 'x'));
    ASSERT_TRUE(working(1));
    EXPECT_EQ(hostColorProfile().get(), working(1).get());
}

TEST_F(HostProfile, SizeBeyondTheHandleReadsOnlyTheHandle)
{
    // The record claims 1048576 bytes while the handle holds 196; relying on the record would read
    // past the buffer.
    document(3, profileBytes("RGB ", "Wide RGB"), 1 << 20);
    EXPECT_EQ(description(hostColorProfile()), "Wide RGB");
}
