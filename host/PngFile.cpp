// PNG documents: read through Qt's image reader, written by a small encoder
// of our own (fast zlib level on several threads, so that writing does not
// dominate a run): 8 and 16 bit gray and RGB, alpha as transparency; gray
// with alpha, which Qt only reads as RGBA, is read as gray (so is gray with a
// transparent value, which goes out as gray with alpha). Palette images
// come in as RGB (with alpha when they have transparency) and go out so. The iCCP chunk is read and written here, from
// the file's bytes, so that any embedded profile travels unchanged (Qt keeps
// only profiles it can parse itself).

#include "host/ImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace host {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxIccBytes = 64u << 20;

uint32_t readBE32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

void appendBE32(QByteArray& out, uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

bool fail(std::string* error, const std::string& path, const std::string& why)
{
    *error = path + ": " + why;
    return false;
}

// The profile of the first iCCP chunk, or empty. A chunk that claims more
// bytes than the file holds, or whose data does not inflate, is ignored.
std::string findIccProfile(const QByteArray& file)
{
    const char* p = file.constData();
    const size_t size = size_t(file.size());
    size_t pos = 8;
    while (pos + 12 <= size) {
        const uint32_t length = readBE32(p + pos);
        if (length > size - pos - 12) break;
        const char* type = p + pos + 4;
        const char* data = p + pos + 8;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "iCCP", 4) == 0) {
            // name (1-79 bytes), NUL, compression method 0, zlib stream
            const void* nul = std::memchr(data, 0, length);
            if (!nul) return {};
            const size_t header = size_t(static_cast<const char*>(nul) - data) + 2;
            if (header > length || data[header - 1] != 0) return {};
            z_stream zs{};
            if (inflateInit(&zs) != Z_OK) return {};
            std::string out;
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + header));
            zs.avail_in = uInt(length - header);
            char chunk[16384];
            int rc = Z_OK;
            while (rc == Z_OK) {
                zs.next_out = reinterpret_cast<Bytef*>(chunk);
                zs.avail_out = sizeof chunk;
                rc = inflate(&zs, Z_NO_FLUSH);
                out.append(chunk, sizeof chunk - zs.avail_out);
                if (out.size() > kMaxIccBytes) rc = Z_DATA_ERROR;
            }
            inflateEnd(&zs);
            return rc == Z_STREAM_END ? out : std::string();
        }
        pos += 12 + length;
    }
    return {};
}

// The transparent colour of a gray (colour type 0) or RGB (2) file: its tRNS
// chunk, each sample in the file's own depth. Only pixels of exactly that
// colour are transparent, so it is also the colour of every transparent
// pixel, which the decoder gives out as black.
struct TransparentKey {
    bool present = false;
    uint16_t sample[3] = {0, 0, 0};
};

TransparentKey findTransparentKey(const QByteArray& file)
{
    TransparentKey key;
    const char* p = file.constData();
    const size_t size = size_t(file.size());
    if (size < 33 || std::memcmp(p + 12, "IHDR", 4) != 0) return key;
    const int colourType = static_cast<unsigned char>(p[25]);
    const size_t samples = colourType == 0 ? 1 : colourType == 2 ? 3 : 0;
    if (samples == 0) return key;
    size_t pos = 8;
    while (pos + 12 <= size) {
        const uint32_t length = readBE32(p + pos);
        if (length > size - pos - 12) break;
        const char* type = p + pos + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "tRNS", 4) == 0) {
            if (length < 2 * samples) return key;
            const auto* data = reinterpret_cast<const unsigned char*>(p + pos + 8);
            for (size_t i = 0; i < samples; ++i) key.sample[i] = uint16_t((data[2 * i] << 8) | data[2 * i + 1]);
            key.present = true;
            return key;
        }
        pos += 12 + length;
    }
    return key;
}

// A sample of the file's `depth` as the host holds it: 16-bit files on the
// host's 16-bit scale, lower depths widened to 8 bits.
uint32_t keySample(uint16_t v, int depth)
{
    if (depth == 16) return fileToHost16(v);
    const uint32_t top = (1u << depth) - 1u;
    return (uint32_t(v & top) * 255u + top / 2) / top;
}

// Inserts an iCCP chunk after IHDR and drops any colour-space chunk Qt wrote.
QByteArray withIccProfile(const QByteArray& png, const std::string& icc)
{
    uLongf packedSize = compressBound(uLong(icc.size()));
    QByteArray packed(int(packedSize), 0);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(icc.data()), uLong(icc.size()), 9) != Z_OK)
        return png;
    packed.resize(int(packedSize));

    QByteArray chunk("iCCP");
    chunk.append("ICC profile", 11);
    chunk.append('\0');
    chunk.append('\0');   // compression method: deflate
    chunk.append(packed);

    QByteArray out = png.left(8);
    int pos = 8;
    while (pos + 12 <= png.size()) {
        const uint32_t length = readBE32(png.constData() + pos);
        const QByteArray type = png.mid(pos + 4, 4);
        const int total = int(12 + length);
        if (type != "iCCP" && type != "sRGB" && type != "gAMA" && type != "cHRM")
            out.append(png.mid(pos, total));
        if (type == "IHDR") {
            appendBE32(out, uint32_t(chunk.size() - 4));
            out.append(chunk);
            appendBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()))));
        }
        pos += total;
    }
    return out;
}

}  // namespace

bool readPng(const std::string& path, HostImage& image, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return fail(error, path, "cannot open");
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kPngSignature, 8) != 0)
        return fail(error, path, "not a PNG file");

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);
    // The decoder allocates what the header claims: the size is checked
    // first, for the widest form Qt may decode into (8 bytes a pixel).
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.width() > kMaxImageSide || declared.height() > kMaxImageSide)
            return fail(error, path, "image size " + std::to_string(declared.width()) + " x " +
                                         std::to_string(declared.height()) + " is out of range");
        if (!fitsInMemory(uint64_t(declared.width()) * uint64_t(declared.height()) * 8u, error))
            return fail(error, path, *error);
    }
    QImage img = reader.read();
    if (img.isNull()) return fail(error, path, reader.errorString().toStdString());

    const bool hasAlpha = img.hasAlphaChannel();
    const bool deep = img.depth() >= 64 || img.format() == QImage::Format_Grayscale16;
    // The header's colour type (IHDR is the first chunk): 0 is gray, 4 gray
    // with alpha; Qt may decode low-depth gray into an indexed form. Gray
    // with a transparent value (a tRNS chunk) is gray with alpha here.
    const bool header = bytes.size() > 25 && std::memcmp(bytes.constData() + 12, "IHDR", 4) == 0;
    const bool grayFile = header && bytes[25] == 0 && !hasAlpha;
    const bool grayAlphaFile = header && (bytes[25] == 4 || bytes[25] == 0) && hasAlpha;
    bool gray = grayFile || img.format() == QImage::Format_Grayscale8 || img.format() == QImage::Format_Grayscale16;
    if (!gray && !hasAlpha && (img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono ||
                               img.format() == QImage::Format_MonoLSB) && img.isGrayscale())
        gray = true;   // low-depth gray PNGs arrive as palette images

    if (grayAlphaFile) gray = true;
    image.model = gray ? ColorModel::Gray : ColorModel::RGB;
    image.depth = deep ? 16 : 8;
    image.alpha = hasAlpha && (!gray || grayAlphaFile);
    image.width = img.width();
    image.compressed = true;
    image.height = img.height();
    if (img.dotsPerMeterX() > 0) image.xResolution = img.dotsPerMeterX() * 0.0254;
    if (img.dotsPerMeterY() > 0) image.yResolution = img.dotsPerMeterY() * 0.0254;
    if (!image.allocate(error)) return fail(error, path, *error);
    image.icc = findIccProfile(bytes);

    // Transparent pixels of a file with a transparent colour take that colour
    // back (the decoder made them black).
    const TransparentKey key = hasAlpha ? findTransparentKey(bytes) : TransparentKey();
    const int fileDepth = header ? static_cast<unsigned char>(bytes[24]) : 8;
    auto restoreKey = [&](int x, int y) {
        if (!key.present || image.sample(x, y, image.planes() - 1) != 0) return;
        for (int p = 0; p + 1 < image.planes(); ++p) image.setSample(x, y, p, keySample(key.sample[p], fileDepth));
    };

    if (grayAlphaFile) {
        // Gray and alpha from the RGBA form Qt decodes into (red is the gray).
        img = img.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
        for (int y = 0; y < image.height; ++y) {
            const uchar* line = img.constScanLine(y);
            for (int x = 0; x < image.width; ++x) {
                if (deep) {
                    const auto* px = reinterpret_cast<const uint16_t*>(line) + 4 * x;
                    image.setSample(x, y, 0, fileToHost16(px[0]));
                    image.setSample(x, y, 1, fileToHost16(px[3]));
                } else {
                    image.setSample(x, y, 0, line[4 * x]);
                    image.setSample(x, y, 1, line[4 * x + 3]);
                }
                restoreKey(x, y);
            }
        }
        return true;
    }
    if (gray) {
        img = img.convertToFormat(deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        for (int y = 0; y < image.height; ++y) {
            const uchar* line = img.constScanLine(y);
            for (int x = 0; x < image.width; ++x) {
                if (deep) {
                    uint16_t v;
                    std::memcpy(&v, line + 2 * x, 2);
                    image.setSample(x, y, 0, fileToHost16(v));
                } else {
                    image.setSample(x, y, 0, line[x]);
                }
            }
        }
        return true;
    }
    // Colour: the samples are taken from the rows in the form Qt decodes
    // into (a conversion to the same format is the image itself, no copy),
    // row by row into the document's interleaved rows.
    const int planes = image.planes();
    if (deep) {
        img = img.convertToFormat(hasAlpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
        for (int y = 0; y < image.height; ++y) {
            const auto* line = reinterpret_cast<const uint16_t*>(img.constScanLine(y));
            uint8_t* row = image.pixel(0, y);
            for (int x = 0; x < image.width; ++x)
                for (int p = 0; p < planes; ++p) {
                    const uint16_t v = fileToHost16(line[4 * x + p]);
                    std::memcpy(row + (size_t(x) * planes + p) * 2, &v, 2);
                }
        }
    } else {
        // 0xAARRGGBB words, not premultiplied.
        img = img.convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < image.height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            uint8_t* row = image.pixel(0, y);
            for (int x = 0; x < image.width; ++x, row += planes) {
                const QRgb c = line[x];
                row[0] = uint8_t(qRed(c));
                row[1] = uint8_t(qGreen(c));
                row[2] = uint8_t(qBlue(c));
                if (planes == 4)
                    row[3] = uint8_t(qAlpha(c));
            }
        }
    }
    if (key.present)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                restoreKey(x, y);
    return true;
}

namespace {

bool pngCanHold(const std::string& path, const HostImage& image, std::string* error)
{
    if (image.model == ColorModel::CMYK) return fail(error, path, "PNG cannot hold CMYK; write a TIFF file");
    return true;
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBE32(out, uint32_t(data.size()));
    QByteArray body(type, 4);
    body.append(data);
    out.append(body);
    appendBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// One IDAT chunk's data and its CRC (over the type and the data).
struct Strip {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    uint32_t crc = 0;
};

uint32_t chunkCrc(const char* type, const unsigned char* data, size_t size)
{
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(size - at, size_t(1) << 30);
        crc = crc32(crc, data + at, uInt(n));
        at += n;
    }
    return uint32_t(crc);
}

void appendChunk(QByteArray& out, const char* type, const unsigned char* data, size_t size, uint32_t crc)
{
    appendBE32(out, uint32_t(size));
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), int(size));
    appendBE32(out, crc);
}

// The IDAT chunks of raw (rows of rowBytes): a zlib header, then strips of
// rows deflated at once on several threads at a fast level, each ending on
// a byte boundary (a sync flush) and the last finishing the stream, each in
// a chunk of its own with its CRC made on its thread, then the Adler-32 of
// the whole, combined from the strips'. Empty on failure.
std::vector<Strip> deflateStrips(const unsigned char* raw, size_t rawSize, size_t rowBytes)
{
    constexpr size_t kStripBytes = size_t(4) << 20;
    const size_t rows = rowBytes ? rawSize / rowBytes : 0;
    const size_t rowsPerStrip = std::max<size_t>(1, kStripBytes / std::max<size_t>(rowBytes, 1));
    const size_t strips = std::max<size_t>(1, (rows + rowsPerStrip - 1) / rowsPerStrip);
    std::vector<Strip> packed(strips + 2);
    std::vector<uLong> adlers(strips);
    std::vector<size_t> lengths(strips);
    std::atomic<size_t> next(0);
    std::atomic<bool> failed(false);
    auto work = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= strips)
                return;
            const size_t from = std::min(rawSize, i * rowsPerStrip * rowBytes);
            const size_t to = i + 1 == strips ? rawSize : std::min(rawSize, (i + 1) * rowsPerStrip * rowBytes);
            z_stream zs{};
            if (deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                failed = true;
                return;
            }
            Strip& out = packed[i + 1];
            const size_t bound = deflateBound(&zs, uLong(to - from)) + 16;
            out.data.reset(new (std::nothrow) unsigned char[bound]);
            if (!out.data) {
                deflateEnd(&zs);
                failed = true;
                return;
            }
            zs.next_in = const_cast<Bytef*>(raw + from);
            zs.avail_in = uInt(to - from);
            zs.next_out = out.data.get();
            zs.avail_out = uInt(bound);
            const int rc = deflate(&zs, i + 1 == strips ? Z_FINISH : Z_SYNC_FLUSH);
            if ((i + 1 == strips ? rc != Z_STREAM_END : rc != Z_OK) || zs.avail_in != 0)
                failed = true;
            out.size = bound - zs.avail_out;
            deflateEnd(&zs);
            out.crc = chunkCrc("IDAT", out.data.get(), out.size);
            adlers[i] = adler32(adler32(0, nullptr, 0), raw + from, uInt(to - from));
            lengths[i] = to - from;
        }
    };
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < strips; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failed)
        return {};

    uLong adler = adler32(0, nullptr, 0);
    for (size_t i = 0; i < strips; ++i)
        adler = adler32_combine(adler, adlers[i], z_off_t(lengths[i]));
    Strip& head = packed.front();
    head.data.reset(new unsigned char[2]{0x78, 0x01});  // deflate, 32 KB window, fast
    head.size = 2;
    head.crc = chunkCrc("IDAT", head.data.get(), head.size);
    Strip& tail = packed.back();
    tail.data.reset(new unsigned char[4]);
    for (int k = 0; k < 4; ++k)
        tail.data[size_t(k)] = uint8_t(adler >> (24 - 8 * k));
    tail.size = 4;
    tail.crc = chunkCrc("IDAT", tail.data.get(), tail.size);
    return packed;
}

// The PNG of an image without palette: gray (colour type 0), gray with
// alpha (4), RGB (2) or RGB with alpha (6), 8 or 16 bits. Each row carries
// the Sub filter (cheap, and good on photographs); the data is deflated at
// a fast level on several threads (deflateStrips). Empty on failure.
QByteArray encodePng(const HostImage& image)
{
    const bool deep = image.depth == 16;
    const int planes = image.planes();
    const size_t bytesPerPixel = size_t(planes) * (deep ? 2 : 1);
    const size_t row = 1 + size_t(image.width) * bytesPerPixel;
    const size_t rawSize = row * size_t(image.height);
    std::unique_ptr<unsigned char[]> raw(new (std::nothrow) unsigned char[rawSize ? rawSize : 1]);
    if (!raw)
        return {};
    for (int y = 0; y < image.height; ++y) {
        unsigned char* start = raw.get() + row * size_t(y);
        start[0] = 1;  // filter: Sub
        unsigned char* samples = start + 1;
        const uint8_t* in = image.pixel(0, y);
        const size_t count = size_t(image.width) * size_t(planes);
        if (deep) {
            for (size_t i = 0; i < count; ++i) {
                uint16_t h;
                std::memcpy(&h, in + 2 * i, 2);
                const uint16_t f = hostToFile16(h);
                samples[2 * i] = uchar(f >> 8);
                samples[2 * i + 1] = uchar(f);
            }
        } else {
            std::memcpy(samples, in, count);
        }
        // Sub: each byte minus the byte of the pixel to its left, from the
        // right so that the left ones are still unfiltered.
        for (size_t i = row - 1; i > bytesPerPixel; --i)
            samples[i - 1] = uchar(samples[i - 1] - samples[i - 1 - bytesPerPixel]);
    }
    const std::vector<Strip> idat = deflateStrips(raw.get(), rawSize, row);
    raw.reset();
    if (idat.empty())
        return {};

    const bool gray = image.model == ColorModel::Gray;
    QByteArray header;
    appendBE32(header, uint32_t(image.width));
    appendBE32(header, uint32_t(image.height));
    header.append(char(deep ? 16 : 8));
    header.append(char(gray ? (image.alpha ? 4 : 0) : (image.alpha ? 6 : 2)));
    header.append(3, '\0');  // deflate, adaptive filtering, no interlace
    QByteArray physical;
    appendBE32(physical, uint32_t(image.xResolution / 0.0254 + 0.5));
    appendBE32(physical, uint32_t(image.yResolution / 0.0254 + 0.5));
    physical.append(char(1));  // per metre

    size_t total = 8 + 25 + 21 + 12;
    for (const Strip& s : idat)
        total += 12 + s.size;
    if (total > size_t(0x7FFFFFF0))
        return {};  // beyond what one buffer holds
    QByteArray out(reinterpret_cast<const char*>(kPngSignature), 8);
    out.reserve(int(total));
    appendChunk(out, "IHDR", header);
    appendChunk(out, "pHYs", physical);
    for (const Strip& s : idat)
        appendChunk(out, "IDAT", s.data.get(), s.size, s.crc);
    appendChunk(out, "IEND", QByteArray());
    return out;
}

}  // namespace

bool writePng(const std::string& path, const HostImage& image, std::string* error)
{
    if (!pngCanHold(path, image, error)) return false;

    QByteArray bytes = encodePng(image);
    if (bytes.isEmpty()) return fail(error, path, "out of memory or too large for a PNG file; write a TIFF file");
    if (!image.icc.empty()) bytes = withIccProfile(bytes, image.icc);

    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        return fail(error, path, "cannot write: " + file.errorString().toStdString());
    file.close();
    return true;
}

bool readImage(const std::string& path, HostImage& image, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return fail(error, path, "cannot open");
    const QByteArray head = file.read(8);
    file.close();
    if (head.size() == 8 && std::memcmp(head.constData(), kPngSignature, 8) == 0) return readPng(path, image, error);
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) || head.startsWith(QByteArray("II+\0", 4)) ||
        head.startsWith(QByteArray("MM\0+", 4)))
        return readTiff(path, image, error);
    return fail(error, path, "neither a TIFF nor a PNG file");
}

namespace {

bool isPngName(const std::string& path) { return QString::fromStdString(path).toLower().endsWith(".png"); }

bool isTiffName(const std::string& path)
{
    const QString lower = QString::fromStdString(path).toLower();
    return lower.endsWith(".tif") || lower.endsWith(".tiff");
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write replaces: an existing symbolic link's target, else path.
std::string replacedFile(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

bool syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

bool checkOutputPath(const std::string& path, std::string* error)
{
    const std::string target = replacedFile(path);
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(error, path, "exists and is not a regular file");
    if (!isPngName(path) && !isTiffName(path)) return fail(error, path, "unknown output type; use .tif, .tiff or .png");
    const std::string folder = folderOf(target);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(error, path, "no folder " + folder);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return fail(error, path, "cannot write into the folder " + folder);
    return true;
}

bool checkOutput(const std::string& path, const HostImage& image, std::string* error)
{
    return checkOutputPath(path, error) && (!isPngName(path) || pngCanHold(path, image, error));
}

bool writeImage(const std::string& path, const HostImage& image, std::string* error)
{
    if (!checkOutput(path, image, error)) return false;
    // The image goes to a new file in the same folder, which replaces path
    // only once it is complete and on the disk: a failed write (a full disk)
    // leaves an existing file as it was.
    const std::string target = replacedFile(path);
    const std::string folder = folderOf(target);
    std::string temporary = folder + "/." + target.substr(target.find_last_of('/') + 1) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return fail(error, path, std::string("cannot create a file in ") + folder + ": " + std::strerror(errno));
    // A new file gets the usual permissions, a replaced one keeps its own.
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    close(fd);
    const bool written = isPngName(path) ? writePng(temporary, image, error) : writeTiff(temporary, image, error);
    if (!written) {
        unlink(temporary.c_str());
        // The reason names the file the user asked for.
        const size_t at = error->find(temporary);
        if (at != std::string::npos) error->replace(at, temporary.size(), path);
        return false;
    }
    if (!syncFile(temporary)) {
        const int e = errno;
        unlink(temporary.c_str());
        return fail(error, path, std::string("cannot write: ") + std::strerror(e));
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int e = errno;
        unlink(temporary.c_str());
        return fail(error, path, std::string("cannot replace: ") + std::strerror(e));
    }
    return true;
}

}  // namespace host
