/*
 * Exercises the conversions between four-byte codes and text, URL decoding, string copying, the
 * loading of a fixed-size message and the exception behind a failed check. The tests build their
 * own data and share no state, so their order does not matter. Table-driven tests loop over rows
 * of input and expected result and print the row on failure, so a new case is just a new row.
 */
#include "RPC/RpcErrors.h"
#include "RPC/RpcText.h"
#include "RPC/SimpleMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST(RpcText, CodeToString)
{
    // One unsuitable byte turns the whole code into hex, padded to eight digits. The space, 0x20,
    // still counts as text.
    struct { uint32_t code; const char* text; } cases[] = {
        {0x3842494D, "8BIM"},
        {0x00000001, "0x00000001"},
        {0x3842491F, "0x3842491F"}, // a control byte
        {0x8042494D, "0x8042494D"}, // a byte of 0x80 or above reads as negative
        {0x384249FF, "0x384249FF"},
        {0x20202020, "    "},
    };
    for (auto& c : cases)
        EXPECT_EQ(code_to_string(c.code), c.text) << std::hex << c.code;
}

TEST(RpcText, CodeFromString)
{
    // The first character lands in the highest byte: '8' is 0x38, 'M' is 0x4D.
    EXPECT_EQ(code_from_string("8BIM"), 0x3842494Du);
    // The literal is split because the compiler would otherwise read a, b and c as further hex
    // digits of the escape.
    EXPECT_EQ(code_from_string("\xFF" "abc"), 0xFF616263u); // bytes taken unsigned
    // Four characters long as well, but the 0x prefix wins over packing the bytes.
    EXPECT_EQ(code_from_string("0x1A"), 26u);
    EXPECT_EQ(code_from_string("0x"), 0u);
    EXPECT_EQ(code_from_string("abc"), 0u);
    EXPECT_EQ(code_from_string(""), 0u);
    EXPECT_EQ(code_from_string("8BIMx"), 0u);
}

TEST(RpcText, UrlDecode)
{
    // A broken escape loses just its percent sign to '?', and the characters behind it are kept.
    // The rows ending in "%4" and "%" cover an escape cut off by the end of the string.
    struct { const char* in; const char* out; } cases[] = {
        {"a+b", "a b"},
        {"100%%", "100%"},
        {"%41%4a%4A", "AJJ"},
        {"%zz", "?zz"},
        {"%4z", "?4z"},
        {"x%4", "x?4"},
        {"x%", "x?"},
        {"/Apps/Calmora.app/", "/Apps/Calmora.app/"},
    };
    for (auto& c : cases)
        EXPECT_EQ(url_decode(c.in), c.out) << c.in;
}

TEST(RpcText, CopyPascalString)
{
    // One byte more than the largest Pascal string (length byte plus 255 characters), so that a
    // write behind it shows.
    unsigned char src[256], dst[257];
    src[0] = 255;
    std::memset(src + 1, 'a', 255);
    std::memset(dst, 0x7E, sizeof dst);
    copyPascalString(dst, src);
    EXPECT_EQ(0, std::memcmp(dst, src, 256));
    EXPECT_EQ(dst[256], 0x7E) << "no terminating zero behind 255 characters";

    src[0] = 3;
    std::memcpy(src + 1, "abc", 3);
    std::memset(dst, 0x7E, sizeof dst);
    copyPascalString(dst, src);
    EXPECT_EQ(0, std::memcmp(dst, "\x03" "abc", 5)); // with its zero
}

TEST(RpcText, AbsentStringIsEmpty)
{
    EXPECT_EQ(CFStringRef2stdstring(std::nullopt), "");
    EXPECT_EQ(CFStringRef2stdstring(std::string("abc")), "abc");
    // The explicit length keeps the embedded zero in the input; the result ends before it.
    EXPECT_EQ(CFStringRef2stdstring(std::string("ab\0cd", 5)), "ab");
}

TEST(RpcSimpleMsg, LoadTable)
{
    // The recorded size is compared with the available bytes first and with the expected 24
    // second. With 64 recorded and 40 available both are wrong, and the buffer error is the one
    // reported.
    struct Case {
        const char* name;
        uint32_t recorded;  // first word of the data
        uint32_t available; // data_size
        const char* error;  // nullptr: loads
    } cases[] = {
        {"equal lengths", 24, 24, nullptr},
        {"shorter than the message", 24, 40, nullptr},
        {"longer than the message", 24, 16, "SimpleMsgBase::load failed -- small buffer"},
        {"other than expected, larger", 32, 40, "SimpleMsgBase::load failed -- invalid size"},
        {"other than expected, smaller", 16, 16, "SimpleMsgBase::load failed -- invalid size"},
        {"both wrong: small buffer first", 64, 40, "SimpleMsgBase::load failed -- small buffer"},
        {"no data at all", 0, 0, "SimpleMsgBase::load failed -- invalid size"},
    };
    for (const Case& c : cases) {
        unsigned char data[64] = {};
        std::memcpy(data, &c.recorded, 4);
        // Each byte holds its own index, so a field read from the wrong offset gets a different
        // value.
        for (int i = 4; i < 64; ++i)
            data[i] = static_cast<unsigned char>(i);
        InitedMsg msg;
        // A marker that a failed load must leave in place.
        msg.pid = -7;
        if (!c.error) {
            SimpleMsgBase::load(&msg, data, c.available);
            EXPECT_EQ(msg.size, 24u) << c.name;
            int32_t pid;
            std::memcpy(&pid, data + 16, 4);
            EXPECT_EQ(msg.pid, pid) << c.name;
        } else {
            try {
                SimpleMsgBase::load(&msg, data, c.available);
                // Does not leave the test, unlike FAIL, so the remaining rows still run.
                ADD_FAILURE() << c.name << ": loaded";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.error) << c.name;
            }
            EXPECT_EQ(msg.pid, -7) << c.name << ": nothing copied";
        }
    }
}

TEST(RpcErrors, CheckThrowsSilentException)
{
    try {
        RPC_CHECK(1 + 1 == 3, "RPC/RpcMasterBroker", "send_message", "M2S_First < id && id < M2S_Last");
        FAIL();
    } catch (const Vorla::Thunk::silent_exception& e) {
        // rfind with position 0 tests for a prefix; the rest of the text is left open.
        EXPECT_EQ(std::string(e.what()).rfind("EXCEPTION: at RPC/RpcMasterBroker, ", 0), 0u) << e.what();
    }
}
