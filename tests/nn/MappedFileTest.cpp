/*
 * Maps small files written under the test root and checks the bytes, lengths and error codes that
 * come back. Files are written first and closed, then mapped whole, from an unaligned offset, or
 * past their end. Failures arrive as std::system_error, which a helper turns into a plain errno
 * value to compare. The last test goes one level up, to loadFile, where a failure gives an empty
 * result and a log line instead of an exception.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "support/NnLogCapture.h"
#include "nn/MappedFile.h"
#include "support/TestFiles.h"

using namespace Vorla::NN;

namespace {

using TestSupport::inTestRoot;

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = inTestRoot(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Gives 0 when the mapping succeeds, so one comparison covers good and bad ranges.
int errorOfMapping(const std::string& path, uint64_t offset, size_t length)
{
    try {
        MappedFile f(path, offset, length);
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

} // namespace

TEST(MappedFile, MapsRangesAtAnyOffset)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    std::string bytes(static_cast<size_t>(page) * 2 + 100, '\0');
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(k * 7);
    const std::string path = writeFile("ranges.bin", bytes);

    MappedFile whole(path);
    ASSERT_EQ(whole.length(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data()), whole.length()), bytes);
    EXPECT_GE(whole.descriptor(), 0);

    const uint64_t offset = static_cast<uint64_t>(page) + 13;
    MappedFile part(path, offset, 50);
    EXPECT_EQ(part.length(), 50u);
    // The mapping starts on the page boundary, 13 bytes before the range, so it spans 13 + 50 = 63
    // bytes.
    EXPECT_EQ(part.mappedLength(), 63u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(part.data()), 50), bytes.substr(offset, 50));

    // Length 0 asks for the rest of the file from the offset.
    MappedFile tail(path, offset, 0);
    EXPECT_EQ(tail.length(), bytes.size() - offset);

    part.map(path, 0, 10); // remaps the same object
    EXPECT_EQ(part.length(), 10u);
    // Byte 9 of the pattern is 9 * 7 = 63.
    EXPECT_EQ(part.data()[9], static_cast<uint8_t>(63));
    part.release();
    EXPECT_EQ(part.data(), nullptr);
    EXPECT_EQ(part.descriptor(), -1);
}

TEST(MappedFile, FailuresCarryTheErrorCode)
{
    const std::string path = writeFile("ten.bin", "0123456789");
    EXPECT_EQ(errorOfMapping("", 0, 0), EINVAL);
    EXPECT_EQ(errorOfMapping(inTestRoot("missing.bin"), 0, 0), ENOENT);
    EXPECT_EQ(errorOfMapping(path, 5, 6), EINVAL);
    EXPECT_EQ(errorOfMapping(path, 11, 0), EINVAL);
    // 1 + SIZE_MAX wraps to 0, so a check on the plain sum would let this range through.
    EXPECT_EQ(errorOfMapping(path, 1, SIZE_MAX), EINVAL);
    EXPECT_EQ(errorOfMapping(writeFile("empty.bin", ""), 0, 0), EINVAL);
    EXPECT_EQ(errorOfMapping(path, 5, 5), 0);

    // A failed remap leaves the old mapping in place.
    MappedFile f(path);
    EXPECT_THROW(f.map(inTestRoot("missing.bin")), std::system_error);
    EXPECT_EQ(f.length(), 10u);
}

TEST(MappedFile, FailedMappingsLeakNoDescriptor)
{
    const std::string empty = writeFile("empty2.bin", "");
    // dup returns the lowest free descriptor, so a leaked one would push the second reading
    // higher.
    const int before = ::dup(0);
    ::close(before);
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(errorOfMapping(empty, 0, 0), EINVAL);
    const int after = ::dup(0);
    ::close(after);
    EXPECT_EQ(after, before);
}

TEST(LoadFile, ReturnsBytesOrLogsTheFailure)
{
    TestSupport::NnLogCapture log;
    const std::string path = writeFile("model.ox", std::string("abc\0def", 7));
    auto bytes = loadFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::vector<uint8_t>{'a', 'b', 'c', 0, 'd', 'e', 'f'}));
    EXPECT_TRUE(log.lines().empty());

    const std::string missing = inTestRoot("nowhere.ox");
    EXPECT_FALSE(loadFile(missing));
    EXPECT_TRUE(log.contains(4, "Failed to load \"" + missing + "\": " +
                                    std::generic_category().message(ENOENT) + "\n"));

    const std::string empty = writeFile("empty.ox", "");
    EXPECT_FALSE(loadFile(empty));
    EXPECT_TRUE(log.contains(4, "Failed to load \"" + empty + "\": " +
                                    std::generic_category().message(EINVAL) + "\n"));
}
