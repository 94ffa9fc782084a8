// Small helper for ./run.sh: makes test documents and compares them.
//   calmora_imagetool clean OUT [WIDTH HEIGHT [DEPTH]]
//   calmora_imagetool noise IN OUT [SIGMA_IN_8BIT_STEPS [SEED]]
//   calmora_imagetool psnr A B
#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Returns the exit status 2, so main can print the reason and leave in one statement.
int fail(const std::string& text)
{
    std::fprintf(stderr, "calmora_imagetool: %s\n", text.c_str());
    return 2;
}

// Accepts only text that is a decimal number to its end: "12x" stops at the x and an empty string
// consumes nothing, so both fail. The value is stored in out even when the result is false.
bool number(const char* text, long lo, long hi, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    std::string error;
    if (command == "clean" && argc >= 3) {
        // These defaults apply unless both sides are given; the depth is read only after them.
        long w = 640, h = 480, depth = 8;
        if (argc >= 5 && (!number(argv[3], 1, 30000, w) || !number(argv[4], 1, 30000, h)))
            return fail("bad size");
        // The range alone would let 9 to 15 through, hence the second test.
        if (argc >= 6 && (!number(argv[5], 8, 16, depth) || (depth != 8 && depth != 16)))
            return fail("depth must be 8 or 16");
        host::HostImage image = host::cleanPicture(int(w), int(h), int(depth));
        return host::writeImage(argv[2], image, &error) ? 0 : fail(error);
    }
    if (command == "noise" && argc >= 4) {
        long sigma = 20, seed = 1;
        if (argc >= 5 && !number(argv[4], 0, 255, sigma))
            return fail("bad sigma");
        if (argc >= 6 && !number(argv[5], 0, 0x7FFFFFFF, seed))
            return fail("bad seed");
        host::HostImage image;
        if (!host::readImage(argv[2], image, &error))
            return fail(error);
        // Sigma arrives in 8-bit steps and is passed on as a fraction of full scale: the default
        // 20 becomes about 0.078.
        host::addGaussianNoise(image, double(sigma) / 255.0, uint32_t(seed));
        return host::writeImage(argv[3], image, &error) ? 0 : fail(error);
    }
    if (command == "psnr" && argc == 4) {
        host::HostImage a, b;
        if (!host::readImage(argv[2], a, &error) || !host::readImage(argv[3], b, &error))
            return fail(error);
        const double db = host::psnr(a, b);
        // A negative result marks documents that cannot be compared, so it must be caught before
        // printing.
        if (db < 0)
            return fail("the documents differ in size, colour model or depth");
        // Standard output carries nothing but the number, as messages go to stderr, so a script
        // can capture it directly.
        std::printf("%.2f\n", db);
        return 0;
    }
    std::fprintf(stderr, "usage: calmora_imagetool clean OUT [WIDTH HEIGHT [DEPTH]] | noise IN OUT [SIGMA [SEED]] | "
                         "psnr A B\n");
    return 2;
}
