/*
 * Writes a TIFF in one forward pass: an 8-byte header whose directory offset is still zero, the
 * LZW-coded strips, then the directory with its longer values. Only at the end does writeTiff go
 * back and fill in the header's offset, so a run that fails earlier leaves a header pointing
 * nowhere. lzwEncode drives BitPacker and CodeTable, while grow keeps code width and table size in
 * step with what a reader will assume. Directory needs the final position of the strips before its
 * first long value is added.
 */
#include "platform/TiffWriter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Vorla::Platform {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstCode = 258;
constexpr int kMinBits = 9;
constexpr int kMaxBits = 12;
// 4094. Because the table is cleared here, codes never pass 4093 and the width never has to exceed
// 12 bits.
constexpr int kTableFull = (1 << kMaxBits) - 2; // a clear code is due at this many codes

// Codes packed most significant bit first.
class BitPacker {
public:
    explicit BitPacker(std::vector<unsigned char>& out) : out_(out) {}
    // The code must fit in `width` bits, or it would run into bits already waiting. At most 7 bits
    // wait between calls, so with a 12-bit code the accumulator holds 19 at most. Example: the
    // clear code 256 at 9 bits puts out 0x80 and keeps one zero bit.
    void put(int code, int width)
    {
        acc_ = (acc_ << width) | uint32_t(code);
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<unsigned char>(acc_ >> bits_));
        }
        // Drops the bits already written, so the next shift moves only the unwritten rest.
        acc_ &= (1u << bits_) - 1;
    }
    // Pads the last partial byte with zero bits on the right. For empty input lzwEncode packs 256
    // and 257 at 9 bits each, 18 bits in all, which gives 80 40 40 with the last six bits as
    // padding.
    void flush()
    {
        if (bits_ > 0)
            out_.push_back(static_cast<unsigned char>(acc_ << (8 - bits_)));
        bits_ = 0;
        acc_ = 0;
    }

private:
    std::vector<unsigned char>& out_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// The string table: (prefix code, next byte) -> code, open addressing.
class CodeTable {
public:
    CodeTable() : keys_(kSize), codes_(kSize) {}
    // Only the keys are reset; an old code is never read, because find looks at codes_ only behind
    // a matching key.
    void clear() { std::fill(keys_.begin(), keys_.end(), 0u); }
    int find(uint32_t key) const
    {
        // Linear probing ends only at a match or an empty slot, so the table must never fill up.
        // It holds at most 3836 of 16384 entries before grow clears it.
        for (uint32_t i = slot(key);; i = (i + 1) & (kSize - 1)) {
            if (keys_[i] == 0)
                return -1;
            if (keys_[i] == key + 1)
                return codes_[i];
        }
    }
    // Does not look for a duplicate: the caller adds a key only after find returned -1 for it.
    void add(uint32_t key, int code)
    {
        uint32_t i = slot(key);
        while (keys_[i] != 0)
            i = (i + 1) & (kSize - 1);
        // Stored plus one, because 0 marks an empty slot and key 0 (prefix 0, byte 0) is a real
        // key.
        keys_[i] = key + 1;
        codes_[i] = int16_t(code);
    }

private:
    static constexpr uint32_t kSize = 16384; // four times the most codes a table holds
    // The multiplication wraps at 32 bits and the shift keeps the top 14, so the slot is always
    // within 0..16383. A change of kSize needs a matching shift.
    static uint32_t slot(uint32_t key) { return (key * 2654435761u) >> 18; }
    std::vector<uint32_t> keys_;
    std::vector<int16_t> codes_;
};

// After a code is written and the table has grown to `next`, the width the
// reader expects for the following code (it switches one code early).
void grow(BitPacker& bits, CodeTable& table, int& next, int& width)
{
    // The clear code still goes out at the old width, since the reader changes back to 9 bits only
    // after seeing it. Otherwise the width grows as `next` reaches a power of two: at 512 the
    // following code takes 10 bits.
    if (next == kTableFull) {
        bits.put(kClearCode, width);
        table.clear();
        next = kFirstCode;
        width = kMinBits;
    } else if (next > (1 << width) - 1) {
        ++width;
    }
}

// Carries on after short writes and interrupted calls. A write of zero bytes counts as failure, so
// the loop cannot spin without progress.
bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Low byte first, to match the "II" mark in the header; put32 builds on the same order.
void put16(std::vector<unsigned char>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<unsigned char>& b, uint32_t v)
{
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}

int colourChannels(TiffColorSpace space)
{
    switch (space) {
    case TiffColorSpace::Gray: return 1;
    case TiffColorSpace::RGB: return 3;
    case TiffColorSpace::CMYK: return 4;
    }
    return 1;
}

// One directory entry; values of up to four bytes stand in the entry,
// longer ones in `extra`, placed at `extraBase`.
struct Directory {
    std::vector<unsigned char> entries;
    std::vector<unsigned char> extra;
    uint32_t extraBase = 0;
    int count = 0;

    // Type 3 values take two bytes, others four. One 16-bit value is padded to fill the four-byte
    // field; three of them, as for the bit depths of RGB, make 6 bytes and go to `extra`, with
    // their file offset in the field instead. extraBase must therefore be final before the first
    // call.
    void add(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values)
    {
        const size_t width = type == 3 ? 2 : 4;
        put16(entries, tag);
        put16(entries, type);
        put32(entries, uint32_t(values.size()));
        std::vector<unsigned char> bytes;
        for (uint32_t v : values)
            width == 2 ? put16(bytes, uint16_t(v)) : put32(bytes, v);
        if (bytes.size() <= 4) {
            bytes.resize(4, 0);
            entries.insert(entries.end(), bytes.begin(), bytes.end());
        } else {
            put32(entries, extraBase + uint32_t(extra.size()));
            extra.insert(extra.end(), bytes.begin(), bytes.end());
            if (extra.size() % 2)
                extra.push_back(0);
        }
        ++count;
    }
};

} // namespace

// Greedy matching: `prefix` is the code of the longest known string so far and is written only
// when the next byte makes an unknown one. Three bytes of 65 give 256, 65, 258, 257: the first
// pair becomes entry 258 and is then matched by the last two bytes.
std::vector<unsigned char> lzwEncode(const unsigned char* bytes, size_t count)
{
    std::vector<unsigned char> out;
    out.reserve(count / 2 + 16);
    BitPacker bits(out);
    CodeTable table;
    int width = kMinBits;
    int next = kFirstCode;
    bits.put(kClearCode, width);
    if (count > 0) {
        int prefix = bytes[0];
        for (size_t i = 1; i < count; ++i) {
            const uint32_t key = (uint32_t(prefix) << 8) | bytes[i];
            const int found = table.find(key);
            if (found >= 0) {
                prefix = found;
                continue;
            }
            bits.put(prefix, width);
            table.add(key, next++);
            grow(bits, table, next, width);
            prefix = bytes[i];
        }
        bits.put(prefix, width);
        ++next; // the reader adds an entry for the last code as well
        grow(bits, table, next, width);
    }
    // Goes out at the width left by the grow call above, which may just have written a clear code
    // and returned to 9 bits.
    bits.put(kEndCode, width);
    bits.flush();
    return out;
}

// The descriptor must be seekable and stand at 0: `position` counts from there, and the final
// pwrite uses an absolute offset.
bool writeTiff(int fd, const TiffImage& image, std::string* error)
{
    auto fail = [&](const char* text) {
        if (error)
            *error = text;
        return false;
    };
    const int colour = colourChannels(image.space);
    if (image.width <= 0 || image.height <= 0)
        return fail("empty image");
    if (image.bitsPerSample != 8 && image.bitsPerSample != 16)
        return fail("only 8 or 16 bits per sample");
    if (image.channels < colour || image.channels > 64)
        return fail("the channels do not fit the colour space");
    // Bytes of samples in a row without padding. The checks above make it at least 1, so the
    // division below cannot be by zero.
    const size_t rowLength = size_t(image.width) * size_t(image.channels) * size_t(image.bitsPerSample / 8);
    if (!image.data || image.rowBytes < rowLength)
        return fail("rows shorter than the image");

    // Strips of about 64 KiB.
    const size_t rowsPerStrip = std::max<size_t>(1, std::min<size_t>(size_t(image.height), 65536 / rowLength));
    // Rounded up. A 1000 by 1000 RGB image of 8 bits has rows of 3000 bytes, so 21 rows per strip
    // and 48 strips, the last with 13 rows.
    const size_t strips = (size_t(image.height) + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<uint32_t> offsets, counts;
    unsigned char header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    if (!writeAll(fd, header, sizeof header))
        return fail("cannot write");
    uint64_t position = sizeof header;
    std::vector<unsigned char> strip;
    for (size_t s = 0; s < strips; ++s) {
        const size_t first = s * rowsPerStrip;
        const size_t rows = std::min(rowsPerStrip, size_t(image.height) - first);
        strip.resize(rows * rowLength);
        // Row by row, since rowBytes may exceed rowLength and the padding must not reach the file.
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(strip.data() + y * rowLength, image.data + (first + y) * image.rowBytes, rowLength);
        std::vector<unsigned char> coded = lzwEncode(strip.data(), strip.size());
        if (coded.size() % 2)
            coded.push_back(0); // keeps every offset even
        if (position + coded.size() > 0xFFFFFF00u)
            return fail("image too large for a TIFF file");
        offsets.push_back(uint32_t(position));
        counts.push_back(uint32_t(coded.size()));
        if (!writeAll(fd, coded.data(), coded.size()))
            return fail("cannot write");
        position += coded.size();
    }

    const int extraSamples = image.channels - colour;
    // Needed before the entries exist, because extraBase depends on it. A new dir.add below must
    // be counted here too.
    const int entryCount = 11 + (image.space == TiffColorSpace::CMYK ? 1 : 0) + (extraSamples > 0 ? 1 : 0);
    Directory dir;
    // Behind the strips come the 2-byte entry count, 12 bytes per entry and the 4-byte link to a
    // next directory. With 11 entries the long values start 138 bytes after `position`.
    dir.extraBase = uint32_t(position) + 2 + 12 * uint32_t(entryCount) + 4;
    const uint16_t SHORT = 3, LONG = 4;
    // TIFF wants entries in ascending tag order, and add does not sort, so these calls must stay
    // in order.
    dir.add(256, LONG, {uint32_t(image.width)});
    dir.add(257, LONG, {uint32_t(image.height)});
    dir.add(258, SHORT, std::vector<uint32_t>(size_t(image.channels), uint32_t(image.bitsPerSample)));
    dir.add(259, SHORT, {5}); // LZW
    dir.add(262, SHORT, {image.space == TiffColorSpace::Gray ? 1u : image.space == TiffColorSpace::RGB ? 2u : 5u});
    dir.add(273, LONG, offsets);
    dir.add(277, SHORT, {uint32_t(image.channels)});
    dir.add(278, LONG, {uint32_t(rowsPerStrip)});
    dir.add(279, LONG, counts);
    dir.add(284, SHORT, {1}); // chunky
    if (image.space == TiffColorSpace::CMYK)
        dir.add(332, SHORT, {1}); // CMYK inks
    if (extraSamples > 0)
        dir.add(338, SHORT, std::vector<uint32_t>(size_t(extraSamples), 0u)); // unspecified
    dir.add(339, SHORT, std::vector<uint32_t>(size_t(image.channels), 1u)); // unsigned integers
    // A wrong count would shift every offset already stored for the long values.
    if (dir.count != entryCount)
        return fail("directory miscounted");

    std::vector<unsigned char> tail;
    put16(tail, uint16_t(dir.count));
    tail.insert(tail.end(), dir.entries.begin(), dir.entries.end());
    put32(tail, 0); // no further image
    tail.insert(tail.end(), dir.extra.begin(), dir.extra.end());
    if (!writeAll(fd, tail.data(), tail.size()))
        return fail("cannot write");
    unsigned char directory[4];
    std::vector<unsigned char> at;
    // `position` was not advanced by the tail, so it is still the directory's start.
    put32(at, uint32_t(position));
    std::memcpy(directory, at.data(), 4);
    if (::pwrite(fd, directory, 4, 4) != 4)
        return fail("cannot write");
    return true;
}

} // namespace Vorla::Platform
