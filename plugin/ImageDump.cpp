/*
 * Writes the image around a filter run to TIFF files when the bundle's switch is on.
 * dumpImageIfEnabled checks the switch, gets a path, then has writeImageDump point the host's
 * record at the whole filter rectangle, call advanceState and write the buffer that comes back.
 * The input dump must come before the output dump of the same run, because only the input dump
 * renews the shared dumpTime that pairs the two file names. Problems are printed to standard error
 * and end the dump, not the filter.
 */
#include "plugin/ImageDump.h"

#include "RPC/RpcLog.h"
#include "platform/TiffWriter.h"
#include "plugin/ThunkChild.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vorla::Thunk {

namespace {

// Only changes within this many leading bytes of the record are undone after a dump, so a field
// that writeImageDump sets must lie inside them.
constexpr size_t kSavedRecordBytes = 648;
static_assert(sizeof(FilterRecord) >= kSavedRecordBytes);

// Seconds since the epoch: set when the module is loaded and at every input
// dump, so the output dump of a Start carries its input dump's time.
unsigned long dumpTime = static_cast<unsigned long>(std::time(nullptr));

struct ModeInfo {
    int16_t mode;
    int bits;
    Platform::TiffColorSpace space;
};
constexpr ModeInfo kModes[] = {
    {1, 8, Platform::TiffColorSpace::Gray},   {3, 8, Platform::TiffColorSpace::RGB},
    {4, 8, Platform::TiffColorSpace::CMYK},   {10, 16, Platform::TiffColorSpace::Gray},
    {11, 16, Platform::TiffColorSpace::RGB},  {13, 16, Platform::TiffColorSpace::CMYK},
};

// Gives null for a mode that the table does not list, such as 2; the caller then writes no file.
const ModeInfo* modeInfo(int16_t mode)
{
    for (const ModeInfo& m : kModes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

// Puts the saved start of the record back however the dump ends.
class RecordRestorer {
public:
    // Takes its copy at construction, so it must be created before the first change to the record.
    // The record has to outlive this object.
    explicit RecordRestorer(FilterRecord* record) : record_(record)
    {
        std::memcpy(saved_, record_, kSavedRecordBytes);
    }
    ~RecordRestorer() { std::memcpy(static_cast<void*>(record_), saved_, kSavedRecordBytes); }
    // A copy would write the saved bytes back a second time, at a moment of its own.
    RecordRestorer(const RecordRestorer&) = delete;
    RecordRestorer& operator=(const RecordRestorer&) = delete;

private:
    FilterRecord* record_;
    unsigned char saved_[kSavedRecordBytes];
};

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Creates the missing folders of `path`, private to the user.
void makeMissingFolders(const std::string& path)
{
    // Makes each prefix in turn: "/home/u" gives "/home" at i = 5 and the whole path at i = 7.
    // Starting at 1 skips the empty prefix before a leading slash. Results are ignored, since most
    // folders usually exist; a real failure shows when the caller creates its own folder below.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0700);
}

} // namespace

bool imageDumpEnabled()
{
    auto bundle = ownBundle();
    if (!bundle)
        return false;
    auto value = bundle->string("DumpImage");
    return value && equalsIgnoringCase(*value, "yes");
}

std::string imageDumpFolder()
{
    std::string logs = logsFolder(); // .../VORLA/Logs
    // Cuts the last component, so ".../VORLA/Logs" becomes ".../VORLA" and the dumps land beside
    // the logs.
    std::string vorla = logs.substr(0, logs.rfind('/'));
    makeMissingFolders(vorla);
    std::string folder = vorla + "/ImageDumps";
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);
        return folder;
    }
    struct stat st{};
    // errno must be tested first, as lstat may overwrite it. lstat does not follow links, so a
    // symbolic link fails the directory test even when it points to a folder; a folder of another
    // user is refused too.
    if (errno != EEXIST || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        std::fprintf(stderr, "DumpImage: folder %s cannot be used\n", folder.c_str());
        return {};
    }
    if ((st.st_mode & 0077) != 0)
        ::chmod(folder.c_str(), 0700); // the user's image data: no one else's to read
    return folder;
}

std::string imageDumpPath(bool input)
{
    std::string folder = imageDumpFolder();
    if (folder.empty())
        return {};
    // With a time of 1700000000 the pair is ImageDump-1700000000-in.tiff and
    // ImageDump-1700000000-out.tiff.
    if (input)
        dumpTime = static_cast<unsigned long>(std::time(nullptr));
    char path[200];
    int n = std::snprintf(path, sizeof path, "%s/ImageDump-%lu-%s.tiff", folder.c_str(), dumpTime,
                          input ? "in" : "out");
    // snprintf returns the length it wanted to write, so 200 or more means the name was cut. At
    // most 199 characters fit beside the closing zero.
    if (n < 0 || size_t(n) >= sizeof path) {
        std::fprintf(stderr, "DumpImage: the file name in %s is too long\n", folder.c_str());
        return {};
    }
    return path;
}

void writeImageDump(bool input, FilterRecord* fr, const std::string& path)
{
    std::fprintf(stderr, "DumpImage input=%d to %s \n", input ? 1 : 0, path.c_str());
    if (!fr)
        return;
    // Declared before the first change, so that each return below, and an exception too, puts the
    // record back.
    RecordRestorer restore(fr);

    // Only the side being dumped gets a rectangle; the other side and the mask are emptied, so the
    // host is asked for one buffer.
    if (input) {
        fr->inRect = fr->filterRect;
        fr->outRect = PIRect{};
    } else {
        fr->outRect = fr->filterRect;
        fr->inRect = PIRect{};
    }
    fr->maskRect = PIRect{};
    fr->inLoPlane = fr->outLoPlane = 0;
    // The plane range is inclusive: 3 planes ask for 0 to 2, all in one interleaved buffer.
    fr->inHiPlane = fr->outHiPlane = int16_t(fr->planes - 1);

    if (!fr->advanceState) {
        std::fprintf(stderr, "DumpImage: the host offers no advanceState\n");
        return;
    }
    const OSErr err = fr->advanceState();
    if (err != 0) {
        std::fprintf(stderr, "advanceState error: %d\n", int(err));
        return;
    }
    const ModeInfo* mode = modeInfo(fr->imageMode);
    if (!mode) {
        std::fprintf(stderr, "Unknown color space\n");
        return;
    }

    Platform::TiffImage image;
    image.width = fr->filterRect.right - fr->filterRect.left;
    image.height = fr->filterRect.bottom - fr->filterRect.top;
    image.bitsPerSample = mode->bits;
    image.channels = fr->planes;
    image.space = mode->space;
    // The data pointer and row size are read after advanceState, which is the call that fills them
    // for the rectangle just set.
    void* data = input ? fr->inData : fr->outData;
    const int32_t rowBytes = input ? fr->inRowBytes : fr->outRowBytes;
    image.data = static_cast<const unsigned char*>(data);
    // A negative row size would turn into a huge number as size_t, so it is passed on as 0.
    image.rowBytes = rowBytes > 0 ? size_t(rowBytes) : 0;
    std::fprintf(stderr, "params: width=%d height=%d depth=%d scan=%d space=%d channels=%d data=%p\n", image.width,
                 image.height, image.bitsPerSample, int(rowBytes), int(image.space), image.channels, data);

    // Never through a link, never over an existing file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Two input dumps within the same second share a name; the second finds the file there and is
    // not written.
    if (fd < 0) {
        std::fprintf(stderr, "DumpImage: cannot create %s: %s; not written\n", path.c_str(), std::strerror(errno));
        return;
    }
    std::string error;
    const bool written = Platform::writeTiff(fd, image, &error);
    ::close(fd);
    std::fprintf(stderr, "Dump: [ %p %p ]\n", static_cast<const void*>(&image), data);
    if (!written) {
        // The exclusive create above succeeded, so the partial file removed here is the one this
        // call made.
        std::fprintf(stderr, "DumpImage: %s; no file\n", error.c_str());
        ::unlink(path.c_str());
    }
}

void dumpImageIfEnabled(bool input, FilterRecord* record)
{
    // Exceptions stop here, so a failed dump cannot break off the filter run that asked for it.
    try {
        if (!imageDumpEnabled())
            return;
        std::string path = imageDumpPath(input);
        if (!path.empty())
            writeImageDump(input, record, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "DumpImage: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "DumpImage: failed\n");
    }
}

} // namespace Vorla::Thunk
