/*
 * Turns the command line into an Options value in one pass from left to right. Each switch changes
 * its own field over the defaults, and those with a value take the next argument. Rules that span
 * several switches are checked after the pass, so their order on the command line does not matter.
 * The first failure ends parsing with a reason, and fields already set by then stay set.
 */
#include "host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace host {
namespace {

// Accepts a whole decimal number within lo to hi. errno is cleared first because strtol sets it on
// overflow but does not reset it. The end pointer must reach the terminator, so "12x" fails, and
// the empty string is refused beforehand because it would otherwise pass as 0.
bool parseLong(const std::string& s, long lo, long hi, long& v)
{
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && v >= lo && v <= hi;
}

// Empty parts between commas are kept, but a trailing comma adds none: "a,,b" gives three parts,
// "a," gives one and an empty string gives none.
std::vector<std::string> splitComma(const std::string& s)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

}  // namespace

const char* usageText()
{
    return "usage: calmora_host --plugin <module or .plugin bundle> --in <image> [--out <image>]\n"
           "       [--selectors <about,parameters,run>] [--no-dialog] [--descriptor <file>]\n"
           "       [--sig <four characters>] [--no-advancestate] [--no-ports] [--no-docinfo] [--no-bigdoc]\n"
           "       [--no-ps10] [--no-handles] [--no-resources] [--no-properties | --obsolete-property]\n"
           "       [--no-colorservices] [--no-descriptors] [--abort-after <n>] [--mask <image>]\n"
           "       [--float-coord <h>,<v>] [--mode <imageMode>] [--no-spbasic] [--fail-acquire] [--fail-suites]\n"
           "       [--fail-advance <n>] [--short-reads]\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string* error)
{
    bool noProperties = false;
    bool obsoleteOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the value, so the loop does not see it as a switch. The next argument is
        // taken as it stands, even when it begins with dashes.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "--plugin") { if (!value(o.plugin)) return false; }
        else if (arg == "--in") { if (!value(o.input)) return false; }
        else if (arg == "--out") { if (!value(o.output)) return false; }
        else if (arg == "--mask") { if (!value(o.mask)) return false; }
        else if (arg == "--descriptor") { if (!value(o.descriptorFile)) return false; }
        else if (arg == "--selectors") {
            if (!value(v)) return false;
            // Replaces the default list; the order and any repeats are kept as given.
            o.selectors = splitComma(v);
            if (o.selectors.empty()) {
                *error = "--selectors needs at least one of about, parameters, run";
                return false;
            }
            for (const std::string& s : o.selectors) {
                if (s != "about" && s != "parameters" && s != "run") {
                    *error = "unknown selector '" + s + "' (about, parameters, run)";
                    return false;
                }
            }
        }
        else if (arg == "--no-dialog") o.noDialog = true;
        else if (arg == "--sig") {
            if (!value(v)) return false;
            if (v.size() != 4) {
                *error = "--sig needs exactly four characters";
                return false;
            }
            // The first character goes into the highest byte, so "8BIM" gives 0x3842494D. The
            // casts through uint8_t keep characters above 127 from being sign-extended over the
            // other bytes.
            o.hostSig = (uint32_t(uint8_t(v[0])) << 24) | (uint32_t(uint8_t(v[1])) << 16) |
                        (uint32_t(uint8_t(v[2])) << 8) | uint32_t(uint8_t(v[3]));
        }
        else if (arg == "--no-advancestate") o.advanceState = false;
        else if (arg == "--no-ports") o.ports = false;
        else if (arg == "--no-docinfo") o.docInfo = false;
        else if (arg == "--no-bigdoc") o.bigDoc = false;
        else if (arg == "--no-ps10") o.ps10 = false;
        else if (arg == "--no-handles") o.handles = false;
        else if (arg == "--no-resources") o.resources = false;
        else if (arg == "--no-properties") noProperties = true;
        else if (arg == "--obsolete-property") obsoleteOnly = true;
        else if (arg == "--no-colorservices") o.colorServices = false;
        else if (arg == "--no-descriptors") o.descriptors = false;
        else if (arg == "--no-spbasic") o.spBasic = false;
        else if (arg == "--fail-acquire") o.failAcquire = true;
        else if (arg == "--short-reads") o.shortReads = true;
        else if (arg == "--fail-suites") o.failSuiteCalls = true;
        else if (arg == "--fail-advance") {
            // Starts at 1 because advanceState raises its counter before comparing it. A missing
            // value ends in this same message.
            if (!value(v) || !parseLong(v, 1, 1L << 40, n)) {
                *error = "--fail-advance needs a call number of 1 or more";
                return false;
            }
            o.failAdvanceAt = n;
        }
        else if (arg == "--abort-after") {
            if (!value(v) || !parseLong(v, 0, 1L << 40, n)) {
                *error = "--abort-after needs a count of 0 or more";
                return false;
            }
            o.abortAfter = n;
        }
        else if (arg == "--float-coord") {
            if (!value(v)) return false;
            const std::vector<std::string> hv = splitComma(v);
            long h = 0, vv = 0;
            // Both numbers are parsed before any field is set, so a bad pair leaves the options
            // untouched.
            if (hv.size() != 2 || !parseLong(hv[0], -30000000, 30000000, h) ||
                !parseLong(hv[1], -30000000, 30000000, vv)) {
                *error = "--float-coord needs <h>,<v>";
                return false;
            }
            // The flag tells a given 0,0 from an absent option.
            o.floatCoordSet = true;
            o.floatH = int(h);
            o.floatV = int(vv);
        }
        else if (arg == "--mode") {
            // The lower bound keeps -1 free to mean the image's own mode, and the upper one is the
            // largest int16.
            if (!value(v) || !parseLong(v, 0, 32767, n)) {
                *error = "--mode needs an image mode number";
                return false;
            }
            o.mode = int(n);
        }
        else {
            *error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (noProperties && obsoleteOnly) {
        *error = "--no-properties and --obsolete-property exclude each other";
        return false;
    }
    // --obsolete-property withdraws only the newer property procs, while --no-properties withdraws
    // the obsolete callback as well.
    if (noProperties || obsoleteOnly) o.propertyProcs = false;
    if (noProperties) o.getPropertyObsolete = false;
    // An empty string given as the value counts as missing too.
    if (o.plugin.empty() || o.input.empty()) {
        *error = "--plugin and --in are required";
        return false;
    }
    return true;
}

}  // namespace host
