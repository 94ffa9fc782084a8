// PNG documents through Qt's image reader and writer: 8 and 16 bit gray and
// RGB, alpha as transparency. The iCCP chunk is read and written here, from
// the file's bytes, so that any embedded profile travels unchanged (Qt keeps
// only profiles it can parse itself).

#include "host/ImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <zlib.h>

#include <cstring>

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
    QImage img = reader.read();
    if (img.isNull()) return fail(error, path, reader.errorString().toStdString());

    const bool hasAlpha = img.hasAlphaChannel();
    const bool deep = img.depth() >= 64 || img.format() == QImage::Format_Grayscale16;
    bool gray = img.format() == QImage::Format_Grayscale8 || img.format() == QImage::Format_Grayscale16;
    if (!gray && !hasAlpha && (img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono ||
                               img.format() == QImage::Format_MonoLSB) && img.isGrayscale())
        gray = true;   // low-depth gray PNGs arrive as palette images

    image.model = gray ? ColorModel::Gray : ColorModel::RGB;
    image.depth = deep ? 16 : 8;
    image.alpha = hasAlpha && !gray;
    image.width = img.width();
    image.height = img.height();
    if (img.dotsPerMeterX() > 0) image.xResolution = img.dotsPerMeterX() * 0.0254;
    if (img.dotsPerMeterY() > 0) image.yResolution = img.dotsPerMeterY() * 0.0254;
    if (!image.allocate(error)) return fail(error, path, *error);
    image.icc = findIccProfile(bytes);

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
    if (deep) {
        img = img.convertToFormat(hasAlpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
        for (int y = 0; y < image.height; ++y) {
            const auto* line = reinterpret_cast<const uint16_t*>(img.constScanLine(y));
            for (int x = 0; x < image.width; ++x)
                for (int p = 0; p < image.planes(); ++p) image.setSample(x, y, p, fileToHost16(line[4 * x + p]));
        }
    } else {
        img = img.convertToFormat(hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        for (int y = 0; y < image.height; ++y) {
            const uchar* line = img.constScanLine(y);
            for (int x = 0; x < image.width; ++x)
                for (int p = 0; p < image.planes(); ++p) image.setSample(x, y, p, line[4 * x + p]);
        }
    }
    return true;
}

bool writePng(const std::string& path, const HostImage& image, std::string* error)
{
    if (image.model == ColorModel::CMYK) return fail(error, path, "PNG cannot hold CMYK; write a TIFF file");
    if (image.alpha && image.model == ColorModel::Gray)
        return fail(error, path, "gray with transparency is written as TIFF only");

    const bool deep = image.depth == 16;
    QImage img;
    if (image.model == ColorModel::Gray) {
        img = QImage(image.width, image.height, deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        for (int y = 0; y < image.height; ++y) {
            uchar* line = img.scanLine(y);
            for (int x = 0; x < image.width; ++x) {
                if (deep) {
                    const uint16_t v = hostToFile16(uint16_t(image.sample(x, y, 0)));
                    std::memcpy(line + 2 * x, &v, 2);
                } else {
                    line[x] = uchar(image.sample(x, y, 0));
                }
            }
        }
    } else if (deep) {
        img = QImage(image.width, image.height, image.alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
        for (int y = 0; y < image.height; ++y) {
            auto* line = reinterpret_cast<uint16_t*>(img.scanLine(y));
            for (int x = 0; x < image.width; ++x) {
                for (int p = 0; p < 4; ++p)
                    line[4 * x + p] = p < image.planes() ? hostToFile16(uint16_t(image.sample(x, y, p))) : 65535;
            }
        }
    } else {
        img = QImage(image.width, image.height, image.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        for (int y = 0; y < image.height; ++y) {
            uchar* line = img.scanLine(y);
            const int step = image.alpha ? 4 : 3;
            for (int x = 0; x < image.width; ++x)
                for (int p = 0; p < image.planes(); ++p) line[step * x + p] = uchar(image.sample(x, y, p));
        }
    }
    if (img.isNull()) return fail(error, path, "out of memory");
    img.setDotsPerMeterX(int(image.xResolution / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(image.yResolution / 0.0254 + 0.5));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(img)) return fail(error, path, writer.errorString().toStdString());
    QByteArray bytes = buffer.data();
    if (!image.icc.empty()) bytes = withIccProfile(bytes, image.icc);

    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return fail(error, path, "cannot write");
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

bool writeImage(const std::string& path, const HostImage& image, std::string* error)
{
    const QString lower = QString::fromStdString(path).toLower();
    if (lower.endsWith(".png")) return writePng(path, image, error);
    if (lower.endsWith(".tif") || lower.endsWith(".tiff")) return writeTiff(path, image, error);
    return fail(error, path, "unknown output type; use .tif, .tiff or .png");
}

}  // namespace host
