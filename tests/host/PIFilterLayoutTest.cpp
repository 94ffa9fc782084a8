// The interface header's layout is checked by its static_asserts at compile
// time; this test adds what a compiler cannot see: that a record cleared
// byte-wise reads back as "no callbacks, empty rectangles".
#include "platform/PIFilter.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PIFilterLayout, ClearedRecordHasNoCallbacksAndEmptyRects)
{
    FilterRecord record;
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(record.advanceState, nullptr);
    EXPECT_EQ(record.channelPortProcs, nullptr);
    EXPECT_EQ(record.bigDocumentData, nullptr);
    EXPECT_EQ(record.hostVersion10Data, nullptr);
    EXPECT_EQ(record.inRect.bottom - record.inRect.top, 0);

    // The host signature sits where a reader of the raw bytes expects it.
    record.hostSig = kPIHostSig8BIM;
    uint32 raw = 0;
    std::memcpy(&raw, reinterpret_cast<const char*>(&record) + 156, 4);
    EXPECT_EQ(raw, 0x3842494Du);
    EXPECT_EQ(piFourCC('8', 'B', 'I', 'M'), kPIHostSig8BIM);
}
