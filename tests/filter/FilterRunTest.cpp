// The whole filter run without the dialog: the host stand-in with the real
// plug-in and the real program over a noisy document, replaying recorded
// classic settings.

#include "support/TestData.h"
#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include "datastorage/ProfileTestSupport.h"

#include "support/TestFiles.h"
#include "support/Photos.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <utility>

namespace fs = std::filesystem;

namespace {

using TestSupport::slurp;

std::string root() { return TestSupport::testRoot(); }

// The descriptor text with the value of one recorded key (its type
// included, e.g. "6B414C41 6C6F6E67") replaced.
std::string withValue(std::string text, const std::string& keyAndType, int value)
{
    const std::string key = keyAndType + " ";
    const size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << keyAndType;
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('\n', at);
    return text.replace(at + key.size(), end - at - key.size(), std::to_string(value));
}

// The classic settings with LmAmount replaced.
std::string descriptorWithAmount(int amount)
{
    return withValue(slurp(CLASSIC_DESCRIPTOR), "6B414C41 6C6F6E67", amount);
}

// The classic settings with some values replaced: each entry is a key with
// its type and the new value.
std::string descriptorWith(const std::vector<std::pair<std::string, int>>& values)
{
    std::string text = slurp(CLASSIC_DESCRIPTOR);
    for (const auto& [keyAndType, value] : values)
        text = withValue(text, keyAndType, value);
    return text;
}

struct HostResult {
    int status = -1;
    std::string out;  // the host stand-in's output
    std::string log;  // the program's log of the run
};

HostResult runHost(const std::string& in, const std::string& out, const std::string& descriptorText,
            const std::string& extra = "")
{
    static int n = 0;
    ++n;
    const std::string descriptor = root() + "/replay" + std::to_string(n) + ".descriptor";
    std::ofstream(descriptor) << descriptorText;
    const std::string hostOut = root() + "/host" + std::to_string(n) + ".out";
    const fs::path logs = fs::path(std::getenv("XDG_DATA_HOME")) / "VORLA" / "Logs";
    std::vector<fs::path> before;
    if (fs::exists(logs))
        for (const auto& e : fs::directory_iterator(logs))
            before.push_back(e.path());
    std::string cmd = std::string(HOST_EXE) + " --plugin '" PLUGIN_BUNDLE "' --in '" + in + "' --out '" + out +
                      "' " + (descriptorText.empty() ? std::string() : "--no-dialog --descriptor '" + descriptor + "' ") +
                      extra + " > '" + hostOut + "' 2>&1 < /dev/null";
    const int status = std::system(cmd.c_str());
    HostResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(hostOut);
    for (const auto& e : fs::directory_iterator(logs)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Vorla_", 0) == 0 && std::find(before.begin(), before.end(), e.path()) == before.end())
            r.log += slurp(e.path());
    }
    return r;
}

// The marker lines of the log, in order.
std::vector<std::string> markers(const std::string& log)
{
    static const char* const known[] = {"EP S", "UI1", "UI2", "UI3", "UI4", "UI8", "RSP.1", "RSP.2", "RSP.3",
                                        "UI.9", "UI.10", "UI.15", "UI.15-auto", "UI.15-set", "UI.16",
                                        "UI.17 - ok = true", "UI.17 - ok = false", "UI.18 - ok = true",
                                        "UI.18 - ok = false", "UI9", "UI10", "EP+", "UI.11-err", "UI12, Exception: Unknown"};
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    bool inStart = false;
    while (std::getline(lines, line)) {
        const size_t sep = line.rfind("] ");
        const std::string text = sep == std::string::npos ? line : line.substr(sep + 2);
        if (text == "selector = 3")
            inStart = true;
        if (!inStart)
            continue;
        for (const char* k : known)
            if (text == k)
                found.push_back(text);
        if (text == "EP+")
            break;
    }
    return found;
}

const std::vector<std::string> kCleanRun = {"EP S", "UI1", "UI2", "UI3", "UI4", "UI8", "RSP.1", "RSP.2", "RSP.3",
                                            "UI.9", "UI.10", "UI.15", "UI.15-set", "UI.16", "UI.17 - ok = true",
                                            "UI.18 - ok = true", "UI9", "UI10", "EP+"};

host::HostImage read(const std::string& path)
{
    host::HostImage image;
    std::string error;
    EXPECT_TRUE(host::readImage(path, image, &error)) << error;
    return image;
}

void write(const std::string& path, const host::HostImage& image)
{
    std::string error;
    ASSERT_TRUE(host::writeImage(path, image, &error)) << error;
}

// An 8-bit RGB image as a document, and back.
host::HostImage documentOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    host::HostImage d;
    d.width = rgb.width();
    d.height = rgb.height();
    d.model = host::ColorModel::RGB;
    std::string error;
    EXPECT_TRUE(d.allocate(&error)) << error;
    for (int y = 0; y < d.height; ++y)
        std::copy_n(rgb.constScanLine(y), d.rowBytes(), d.pixel(0, y));
    return d;
}

QImage imageOf(const host::HostImage& d)
{
    QImage image(d.width, d.height, QImage::Format_RGB888);
    for (int y = 0; y < d.height; ++y)
        std::copy_n(d.pixel(0, y), d.rowBytes(), image.scanLine(y));
    return image;
}

// The document saved as JPEG of quality and decoded again.
host::HostImage throughJpeg(const host::HostImage& d, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(imageOf(d).save(&buffer, "JPG", quality));
    return documentOf(QImage::fromData(bytes, "JPG"));
}

// A Gaussian blur of each colour plane of an 8-bit RGB document (edges
// mirrored, radius 4 sigma), rounded to 8 bits.
host::HostImage blurred(const host::HostImage& d, double sigma)
{
    const int r = int(4.0 * sigma + 0.5);
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& v : k)
        v /= sum;
    auto mirror = [](int i, int n) {
        while (i < 0 || i >= n)
            i = i < 0 ? -i - 1 : 2 * n - i - 1;
        return i;
    };
    const int w = d.width, h = d.height;
    std::vector<double> rows(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int i = -r; i <= r; ++i)
                    v += k[size_t(i + r)] * d.pixel(mirror(x + i, w), y)[c];
                rows[(size_t(y) * w + x) * 3 + size_t(c)] = v;
            }
    host::HostImage out = d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int i = -r; i <= r; ++i)
                    v += k[size_t(i + r)] * rows[(size_t(mirror(y + i, h)) * w + x) * 3 + size_t(c)];
                out.pixel(x, y)[c] = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
    return out;
}

// The PSNR of the best Gaussian blur of noisy, sigma 0.3 to 3 pixels.
double bestBlur(const host::HostImage& noisy, const host::HostImage& clean)
{
    double best = 0;
    for (int tenths = 3; tenths <= 30; tenths += 1)
        best = std::max(best, host::psnr(blurred(noisy, tenths / 10.0), clean));
    return best;
}

class FilterRun : public ::testing::Test {
protected:
    void SetUp() override { setenv("VORLA_LOG_RULES", "default=warning", 1); }
};

} // namespace

TEST_F(FilterRun, ClassicSettingsDenoiseAnRgbDocumentAt8And16Bit)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const std::string d = std::to_string(depth);
        host::HostImage clean = host::cleanPicture(320, 240, depth);
        host::HostImage noisy = clean;
        host::addGaussianNoise(noisy, 20.0 / 255.0, 42);
        write(root() + "/clean" + d + ".png", clean);
        write(root() + "/noisy" + d + ".png", noisy);
        const std::string out = root() + "/out" + d + ".png";
        HostResult run = runHost(root() + "/noisy" + d + ".png", out, slurp(CLASSIC_DESCRIPTOR));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("selector Start (3) -> 0"), std::string::npos) << run.out;
        EXPECT_EQ(markers(run.log), kCleanRun) << run.log;
        ASSERT_TRUE(fs::exists(out));
        // The host's file round trip is exact for the stand-in's own files,
        // so the clean picture compares with the output in the host's units.
        const double before = host::psnr(read(root() + "/noisy" + d + ".png"), read(root() + "/clean" + d + ".png"));
        const double after = host::psnr(read(out), read(root() + "/clean" + d + ".png"));
        EXPECT_GE(after, before + 3.0) << before << " -> " << after;
    }
}

// Automatic noise levels ("kAMo" 1), a mix of half the denoised image, and
// that mix sharpened, on the noisy picture.
TEST_F(FilterRun, AutomaticLevelsHalfMixAndSharpening)
{
    const host::HostImage clean = host::cleanPicture(320, 240, 8);
    host::HostImage noisy = clean;
    host::addGaussianNoise(noisy, 20.0 / 255.0, 42);
    write(root() + "/noisy.png", noisy);
    const double before = host::psnr(noisy, clean);
    std::vector<std::string> autoRun = kCleanRun;
    autoRun.insert(std::find(autoRun.begin(), autoRun.end(), "UI.15-set"), "UI.15-auto");
    const std::pair<std::string, int> half = {"6B414C41 6C6F6E67", 50};
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> values;
        std::vector<std::string> markers;
        double gain; // at least, in dB; sharpening raises the noise again
    } cases[] = {
        {"auto", {{"6B414D6F 626F6F6C", 1}}, autoRun, 3.0},
        {"half", {half}, kCleanRun, 2.0}, // half the noise amplitude is gone
        {"sharpened", {half, {"6B415541 6C6F6E67", 60}, {"6B415566 6C6F6E67", 20}}, kCleanRun, -10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = root() + "/" + c.name + ".png";
        HostResult run = runHost(root() + "/noisy.png", out, descriptorWith(c.values));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(markers(run.log), c.markers) << run.log;
        ASSERT_TRUE(fs::exists(out));
        const double after = host::psnr(read(out), clean);
        EXPECT_GE(after, before + c.gain) << before << " -> " << after;
    }
    EXPECT_NE(slurp(root() + "/sharpened.png"), slurp(root() + "/half.png"));
}

// Automatic noise levels on a photograph, clean, with more and more noise,
// and with noise then JPEG: at least about as good as the recorded levels
// where those fit (light noise, no noise, JPEG), above the best plain blur
// from noise 10/255 on, and far above the recorded levels at heavy noise.
TEST_F(FilterRun, AutomaticLevelsFitThePhotograph)
{
    const QImage photo = TestPhotos::photo("kites.jpg", QImage::Format_RGB888);
    if (photo.isNull()) {
        SKIP_WITHOUT_DATA() << "no test photograph: apt-get download of scribus-data failed";
    }
    const host::HostImage clean = documentOf(photo);
    std::vector<std::string> autoRun = kCleanRun;
    autoRun.insert(std::find(autoRun.begin(), autoRun.end(), "UI.15-set"), "UI.15-auto");
    const struct Case {
        int sigma; // of 255
        int quality; // JPEG after the noise, 0 for none
        double overDefaults; // automatic at least the recorded levels plus this, in dB
        bool overBlur; // automatic at least 0.5 dB above the best blur
    } cases[] = {{0, 0, -0.5, false}, {5, 0, -0.2, false}, {10, 0, -0.2, true}, {15, 0, -0.2, true},
                 {25, 0, -0.2, true}, {35, 0, 1.0, true},  {50, 0, 4.0, true},  {10, 20, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("sigma " + std::to_string(c.sigma) + ", JPEG " + std::to_string(c.quality));
        const std::string name = "kites-" + std::to_string(c.sigma) + "-" + std::to_string(c.quality);
        host::HostImage noisy = clean;
        if (c.sigma)
            host::addGaussianNoise(noisy, c.sigma / 255.0, uint32_t(7 + c.sigma));
        if (c.quality)
            noisy = throughJpeg(noisy, c.quality);
        write(root() + "/" + name + ".png", noisy);
        double result[2];
        for (int automatic : {0, 1}) {
            const std::string out = root() + "/" + name + (automatic ? "-auto" : "-recorded") + ".png";
            const HostResult run =
                runHost(root() + "/" + name + ".png", out, descriptorWith({{"6B414D6F 626F6F6C", automatic}}));
            ASSERT_EQ(run.status, 0) << run.out;
            EXPECT_EQ(markers(run.log), automatic ? autoRun : kCleanRun) << run.log;
            result[automatic] = host::psnr(read(out), clean);
        }
        const double blur = c.overBlur ? bestBlur(noisy, clean) : 0.0;
        std::printf("sigma %d, JPEG %d: input %.2f dB, recorded levels %.2f dB, automatic %.2f dB, best blur %.2f dB\n",
                    c.sigma, c.quality, host::psnr(noisy, clean), result[0], result[1], blur);
        EXPECT_GE(result[1], result[0] + c.overDefaults);
        if (c.overBlur) {
            EXPECT_GE(result[1], blur + 0.5);
        }
    }
}

TEST_F(FilterRun, NoDenoisedShareGivesTheInputBackExactly)
{
    // The last case embeds a gray profile in the RGB document: the program
    // takes the working RGB profile for it, and the samples stay as they are.
    const QByteArray gray = ProfileTest::grayProfileBytes("Gray for an RGB document");
    const struct {
        int depth;
        std::string icc;
    } cases[] = {{8, {}}, {16, {}}, {8, std::string(gray.constData(), size_t(gray.size()))}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string d = std::to_string(n++);
        host::HostImage noisy = host::cleanPicture(97, 61, c.depth);
        host::addGaussianNoise(noisy, 20.0 / 255.0, 7);
        noisy.icc = c.icc;
        write(root() + "/in" + d + ".png", noisy);
        const std::string out = root() + "/same" + d + ".png";
        HostResult run = runHost(root() + "/in" + d + ".png", out, descriptorWithAmount(0));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(slurp(root() + "/in" + d + ".png"), slurp(out));
        if (!c.icc.empty()) {
            EXPECT_EQ(read(out).icc, c.icc);
        }
    }
}

TEST_F(FilterRun, AVeryWideDocumentIsFiltered)
{
    host::HostImage noisy = host::cleanPicture(30001, 64, 8);
    host::addGaussianNoise(noisy, 20.0 / 255.0, 3);
    write(root() + "/wide.png", noisy);
    const std::string out = root() + "/wide-out.png";
    HostResult run = runHost(root() + "/wide.png", out, slurp(CLASSIC_DESCRIPTOR));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(markers(run.log), kCleanRun) << run.log;
    const host::HostImage clean = host::cleanPicture(30001, 64, 8);
    EXPECT_GE(host::psnr(read(out), clean), host::psnr(noisy, clean) + 3.0);
}

TEST_F(FilterRun, ADialogRunClosesTheWindowWithoutApplying)
{
    write(root() + "/small.png", host::cleanPicture(40, 30, 8));
    const std::string out = root() + "/dialog-out.png";
    HostResult run = runHost(root() + "/small.png", out, "", "--selectors parameters,run");
    EXPECT_NE(run.out.find("selector Start (3) -> -128"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(run.log.find("WSP."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("UI9"), std::string::npos) << run.log;
    // Without a display nobody could answer the window.
    EXPECT_NE((run.out + run.log).find("The filter window needs a display."), std::string::npos) << run.out;
}

// A display that names no X server counts as none: the program draws off
// screen, where nobody could answer the filter window, so it says so and
// the run ends cancelled instead of the X platform ending the program.
TEST_F(FilterRun, ADisplayWithoutAServerEndsTheDialogRunWithAnAlert)
{
    write(root() + "/small.png", host::cleanPicture(40, 30, 8));
    const std::string out = root() + "/nodisplay-out.png";
    setenv("DISPLAY", ":4711", 1);
    HostResult run = runHost(root() + "/small.png", out, "", "--selectors parameters,run");
    unsetenv("DISPLAY");
    EXPECT_NE(run.out.find("selector Start (3) -> -128"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE((run.out + run.log).find("The filter window needs a display."), std::string::npos) << run.out;
    EXPECT_NE(run.log.find("EP+"), std::string::npos) << run.log;
}

// A stop variable left in a user's environment stops nothing: without the
// test runner's private token file the program ignores it, says so once in
// its log and the run completes.
TEST_F(FilterRun, AStrayStopVariableStopsNothing)
{
    write(root() + "/small.png", host::cleanPicture(40, 30, 8));
    const std::string hooks = std::getenv("CALMORA_TEST_HOOKS");
    const std::string ignored = "CALMORA_STOP_AT is set but test hooks are off in this process: ignored";
    setenv("CALMORA_STOP_AT", "[GlueMain] Start", 1);
    for (const char* what : {"no token file named", "a token file others can read"}) {
        SCOPED_TRACE(what);
        const bool named = std::string(what) != "no token file named";
        if (named)
            fs::permissions(hooks, fs::perms::others_read, fs::perm_options::add);
        else
            unsetenv("CALMORA_TEST_HOOKS");
        const std::string out = root() + "/stray-out.png";
        HostResult run = runHost(root() + "/small.png", out, slurp(CLASSIC_DESCRIPTOR));
        setenv("CALMORA_TEST_HOOKS", hooks.c_str(), 1);
        fs::permissions(hooks, fs::perms::others_read, fs::perm_options::remove);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(fs::exists(out));
        const size_t first = run.log.find(ignored);
        EXPECT_NE(first, std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(ignored, first + 1), std::string::npos) << run.log;
        fs::remove(out);
    }
    unsetenv("CALMORA_STOP_AT");
}

TEST_F(FilterRun, AnUnsupportedHostModeIsRefusedWithTheLoadAlert)
{
    write(root() + "/small.png", host::cleanPicture(40, 30, 8));
    const std::string out = root() + "/mode-out.png";
    // Mode 2 (indexed colour) has no pixel format here.
    HostResult run = runHost(root() + "/small.png", out, slurp(CLASSIC_DESCRIPTOR), "--mode 2");
    EXPECT_NE(run.out.find("selector Start (3) -> -128"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(run.log.find("UI.11-err"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Exception: getFromHost"), std::string::npos) << run.log;
    EXPECT_NE((run.out + run.log).find("Error loading image data from host application"), std::string::npos) << run.out;
    EXPECT_EQ(run.log.find("UI9"), std::string::npos) << run.log;
}

// The AI mode ("kMNo" 0) with each of the project's models ("kMAI" 0, 1, 2)
// on a photograph the models never saw in training, one tile of the
// program's size per run. The noisy input: the photograph plus seeded
// Gaussian noise, clipped and rounded to 8 bits; for the compressed-images
// model then saved as JPEG at quality 20 and read back. A case runs once its
// model file is in the tree.
struct AiCase {
    int mode;           // "kMAI"
    const char* model;  // the file it runs
    double sigma;       // of the noise, in 8-bit steps
    int jpegQuality;    // 0: no compression
    double minGain;     // dB over the noisy input
};

void PrintTo(const AiCase& c, std::ostream* os) { *os << c.model; }

class FilterRunAi : public FilterRun, public ::testing::WithParamInterface<AiCase> {};

TEST_P(FilterRunAi, RemovesNoiseFromAHeldOutPhoto)
{
    const AiCase& c = GetParam();
    const std::string model = std::string(CALMORA_SOURCE_DIR "/tools/denoise-models/onnx/") + c.model + ".onnx";
    if (!fs::exists(model))
        GTEST_SKIP() << c.model << " is not in the tree yet";
    ASSERT_TRUE(fs::exists(std::string(CALMORA_BUILD_DIR "/Calmora.app/Contents/Resources/") + c.model + ".ox"))
        << "the build did not encipher " << model << " into the bundle";
    const std::string photos = TestPhotos::heldOutPhotoDir();
    if (photos.empty())
        SKIP_WITHOUT_DATA() << "no held-out photograph: apt-get download of python3-skimage failed";

    const host::HostImage clean = read(photos + "/astronaut.png");
    ASSERT_EQ(clean.colorPlanes(), 3);
    ASSERT_EQ(clean.depth, 8);
    host::HostImage noisy = clean;
    host::addGaussianNoise(noisy, c.sigma / 255.0, 2024);
    const std::string in = root() + "/noisy.png";
    write(in, noisy);
    if (c.jpegQuality) {
        const QString jpeg = QString::fromStdString(root() + "/noisy.jpg");
        ASSERT_TRUE(QImage(QString::fromStdString(in)).save(jpeg, "JPG", c.jpegQuality));
        ASSERT_TRUE(QImage(jpeg).convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(in), "PNG"));
        noisy = read(in);
        ASSERT_EQ(noisy.colorPlanes(), 3);
        ASSERT_FALSE(noisy.alpha);
    }

    std::string descriptor = withValue(slurp(CLASSIC_DESCRIPTOR), "6B4D4E6F 6C6F6E67", 0);
    descriptor = withValue(descriptor, "6B4D4149 6C6F6E67", c.mode);
    const std::string out = root() + "/denoised.png";
    HostResult run = runHost(in, out, descriptor);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(markers(run.log), kCleanRun) << run.log;
    ASSERT_TRUE(fs::exists(out)) << run.out << run.log;
    const double before = host::psnr(noisy, clean);
    const double after = host::psnr(read(out), clean);
    std::printf("%s (kMAI %d): %.2f dB -> %.2f dB, gain %.2f dB\n", c.model, c.mode, before, after, after - before);
    RecordProperty("gain_dB", std::to_string(after - before));
    EXPECT_GE(after - before, c.minGain) << before << " -> " << after;
}

INSTANTIATE_TEST_SUITE_P(Models, FilterRunAi,
                         ::testing::Values(AiCase{0, "LowNoise_v2", 10.0, 0, 7.0},
                                           AiCase{1, "HardNoise_v2", 40.0, 0, 12.0},
                                           AiCase{2, "JpegNoise_v2", 10.0, 20, 1.5}),
                         [](const ::testing::TestParamInfo<AiCase>& info) { return std::string(info.param.model); });
