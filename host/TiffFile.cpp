// TIFF documents: 8 and 16 bit; gray, RGB and CMYK (separated, ink values);
// one extra sample as transparency; contiguous or planar strips; an embedded
// ICC profile.

#include "host/ImageFile.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {
namespace {

// libtiff reports through process-wide handlers; the last error text becomes
// the reason of a failed read or write.
std::string& lastTiffError()
{
    // Each thread has its own text, although the handlers are shared by the process, so calls on
    // two threads do not mix their messages. A later error on the same thread replaces the earlier
    // one.
    static thread_local std::string text;
    return text;
}

// Formats into a fixed buffer; vsnprintf cuts longer messages at 511 characters and still ends
// them with a zero. A null module simply drops the prefix.
void tiffErrorHandler(const char* module, const char* fmt, va_list ap)
{
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    lastTiffError() = (module ? std::string(module) + ": " : std::string()) + buffer;
}

void installHandlers()
{
    // Runs at the start of every read and write, since other code in the process may have set its
    // own handlers. The null warning handler silences warnings, so they never end up as the reason
    // of a failure.
    TIFFSetErrorHandler(tiffErrorHandler);
    TIFFSetWarningHandler(nullptr);
}

// Closes the handle on every return path, including the early failures. unique_ptr does not call
// it for a null pointer, so a failed open closes nothing.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Returns false so that callers can report and leave in one statement. `why` may refer to *error
// itself, as after a failed allocate: the joined text is complete before the assignment overwrites
// it.
bool fail(std::string* error, const std::string& path, const std::string& why)
{
    *error = path + ": " + why;
    return false;
}

// One file sample (already in the file's depth) into the host's encoding.
uint32_t toHost(uint32_t v, int depth, bool inverted)
{
    // Inversion happens in the file's range, before the 16-bit conversion. At 8 bits, full ink 255
    // becomes 0 and no ink 0 becomes 255.
    if (depth == 8) return inverted ? 255u - v : v;
    return inverted ? fileToHost16(uint16_t(65535u - v)) : fileToHost16(uint16_t(v));
}

// Mirrors toHost in reverse order: the value is first brought back to the file's range and only
// then inverted, because 65535 is the maximum of the file's encoding.
uint32_t toFile(uint32_t h, int depth, bool inverted)
{
    if (depth == 8) return inverted ? 255u - h : h;
    const uint32_t v = hostToFile16(uint16_t(h));
    return inverted ? 65535u - v : v;
}

}  // namespace

// Checks the layout first, then allocates and fills the image. The image is changed along the way,
// so after a false return its contents must not be used.
bool readTiff(const std::string& path, HostImage& image, std::string* error)
{
    installHandlers();
    // Emptied first, so that an error left by an earlier call is not reported as the reason for
    // this one.
    lastTiffError().clear();
    TiffPtr tif(TIFFOpen(path.c_str(), "r"));
    if (!tif) return fail(error, path, lastTiffError().empty() ? "cannot open as TIFF" : lastTiffError());

    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // The defaulted getters supply the TIFF default when a tag is absent. For bits per sample that
    // is 1, so a file without the tag is refused by the depth check below.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        return fail(error, path, "no photometric interpretation");
    if (TIFFIsTiled(tif.get())) return fail(error, path, "tiled TIFF files are not supported");
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (bits != 8 && bits != 16) return fail(error, path, "unsupported bits per sample " + std::to_string(bits));
    if (format != SAMPLEFORMAT_UINT) return fail(error, path, "only unsigned integer samples are supported");

    bool inverted = false;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK: image.model = ColorModel::Gray; break;
    // Here 0 means white, so samples are flipped on reading and the host sees the same gray sense
    // as with min-is-black.
    case PHOTOMETRIC_MINISWHITE: image.model = ColorModel::Gray; inverted = true; break;
    case PHOTOMETRIC_RGB: image.model = ColorModel::RGB; break;
    case PHOTOMETRIC_SEPARATED: {
        uint16_t inkset = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inkset);
        if (inkset != INKSET_CMYK) return fail(error, path, "separated image without CMYK inks");
        image.model = ColorModel::CMYK;
        inverted = true;   // the host keeps CMYK with full value = no ink
        break;
    }
    default: return fail(error, path, "unsupported photometric interpretation " + std::to_string(photometric));
    }
    const int colorPlanes = image.model == ColorModel::Gray ? 1 : image.model == ColorModel::RGB ? 3 : 4;
    if (samples < colorPlanes) return fail(error, path, "too few samples per pixel");

    // The first extra sample is the transparency; further ones are dropped.
    image.alpha = samples > colorPlanes;
    // An oversized side becomes 0 instead of being narrowed to int, so no wrapped or negative size
    // reaches allocate. The same holds for the height.
    image.width = int(width > uint32_t(kMaxImageSide) ? 0 : width);
    // Only the fact of compression is kept, not the scheme: writeTiff uses LZW for such a document
    // whatever the source used.
    image.compressed = compression != COMPRESSION_NONE;
    image.height = int(height > uint32_t(kMaxImageSide) ? 0 : height);
    image.depth = bits;
    if (!image.allocate(error)) return fail(error, path, *error);

    float xres = 72.f, yres = 72.f;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // The host value is per inch: 100 per centimetre becomes 254. A missing or non-positive
    // resolution leaves the image's present value alone.
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres) && xres > 0)
        image.xResolution = unit == RESUNIT_CENTIMETER ? xres * 2.54 : xres;
    if (TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres) && yres > 0)
        image.yResolution = unit == RESUNIT_CENTIMETER ? yres * 2.54 : yres;

    // The profile bytes belong to libtiff and last only as long as the handle, so they are copied.
    // Without a profile, one left in a reused image is cleared.
    uint32_t iccSize = 0;
    void* iccData = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccSize, &iccData) && iccData && iccSize > 0)
        image.icc.assign(static_cast<const char*>(iccData), iccSize);
    else
        image.icc.clear();

    const int planes = image.planes();
    const int bps = bits / 8;
    // For separate planes this is the size of one plane's row, otherwise of all samples. A
    // contiguous row of 100 pixels with 4 samples of 16 bits needs 800 bytes; a smaller size is
    // refused, because fileSample does not check its index.
    const tmsize_t scanline = TIFFScanlineSize(tif.get());
    const size_t fileSamplesPerRow = planar == PLANARCONFIG_CONTIG ? size_t(width) * samples : size_t(width);
    if (scanline < tmsize_t(fileSamplesPerRow * bps)) return fail(error, path, "inconsistent scanline size");
    std::vector<uint8_t> row(static_cast<size_t>(scanline));

    auto fileSample = [&](size_t index) -> uint32_t {
        if (bps == 1) return row[index];
        uint16_t v;
        // Copied bytewise because the row buffer is only a byte array; reading it through a
        // uint16_t pointer would break the aliasing rules.
        std::memcpy(&v, row.data() + index * 2, 2);   // libtiff hands samples in native order
        return v;
    };
    // Contiguous rows deliver all planes in one pass. Separate planes are read one after another,
    // each from top to bottom, which suits compressed strips that cannot be entered at an
    // arbitrary row.
    const int passes = planar == PLANARCONFIG_CONTIG ? 1 : planes;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), row.data(), y, uint16_t(pass)) < 0)
                return fail(error, path, lastTiffError().empty() ? "read error" : lastTiffError());
            for (uint32_t x = 0; x < width; ++x) {
                if (planar == PLANARCONFIG_CONTIG) {
                    // The step between pixels is the file's sample count, not the host's plane
                    // count. With 5 samples, pixel 2 starts at index 10 and the surplus samples
                    // are skipped. Transparency is never inverted.
                    for (int p = 0; p < planes; ++p)
                        image.setSample(int(x), int(y), p,
                                        toHost(fileSample(size_t(x) * samples + p), bits, inverted && p < colorPlanes));
                } else {
                    image.setSample(int(x), int(y), pass,
                                    toHost(fileSample(x), bits, inverted && pass < colorPlanes));
                }
            }
        }
    }
    return true;
}

// Always writes contiguous rows, and gray always as min-is-black, so a min-is-white source comes
// back with the other photometric tag but the same picture.
bool writeTiff(const std::string& path, const HostImage& image, std::string* error)
{
    installHandlers();
    lastTiffError().clear();
    TiffPtr tif(TIFFOpen(path.c_str(), "w"));
    if (!tif) return fail(error, path, lastTiffError().empty() ? "cannot create" : lastTiffError());

    const int colorPlanes = image.colorPlanes();
    const int planes = image.planes();
    const bool inverted = image.model == ColorModel::CMYK;
    // TIFFSetField is variadic and reads each argument by the tag's type, so the casts are needed:
    // an argument of the wrong width would be misread.
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(image.depth));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(planes));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // Uncompressed unless the document came from a compressed file: writing
    // stays a small share of a run.
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, uint16_t(image.compressed ? COMPRESSION_LZW : COMPRESSION_NONE));
    // Must follow the size, depth, sample and compression tags, since libtiff derives the strip
    // height from them.
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
    switch (image.model) {
    case ColorModel::Gray: TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK)); break;
    case ColorModel::RGB: TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)); break;
    case ColorModel::CMYK:
        TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
        TIFFSetField(tif.get(), TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
        break;
    }
    if (image.alpha) {
        // Unassociated alpha declares that the colour samples are not premultiplied; they are
        // written without any scaling by transparency.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    // Matches the per-inch values that readTiff stores, so a centimetre file is written back in
    // inches.
    TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, float(image.xResolution));
    TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, float(image.yResolution));
    if (!image.icc.empty())
        TIFFSetField(tif.get(), TIFFTAG_ICCPROFILE, uint32_t(image.icc.size()), image.icc.data());

    std::vector<uint8_t> row(size_t(image.width) * planes * image.bytesPerSample());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int p = 0; p < planes; ++p) {
                // Only the ink planes are inverted, undoing what readTiff did; the transparency
                // plane keeps its sense.
                const uint32_t v = toFile(image.sample(x, y, p), image.depth, inverted && p < colorPlanes);
                const size_t index = size_t(x) * planes + p;
                if (image.depth == 8) {
                    row[index] = uint8_t(v);
                } else {
                    const uint16_t w = uint16_t(v);
                    std::memcpy(row.data() + index * 2, &w, 2);
                }
            }
        }
        if (TIFFWriteScanline(tif.get(), row.data(), uint32_t(y), 0) < 0)
            return fail(error, path, lastTiffError().empty() ? "write error" : lastTiffError());
    }
    // Flushes explicitly because TIFFClose returns nothing: a failure to write the last buffered
    // data or the directory could not be reported from the deleter.
    if (!TIFFFlush(tif.get())) return fail(error, path, lastTiffError().empty() ? "write error" : lastTiffError());
    return true;
}

}  // namespace host
