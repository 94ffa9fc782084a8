// Drives one run like a host: About alone, or Parameters (unless replaying
// without a dialog), Prepare, Start, Continue while the plug-in asks for
// pixels, then Finish.

#include "host/HostRun.h"

#include "host/HostHandles.h"
#include "host/HostSession.h"
#include "host/HostSuites.h"
#include "host/ImageFile.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>

namespace host {
namespace {

// Upper bound for the loop in run: a plug-in that leaves a rectangle non-empty after each Continue
// would otherwise keep the host going forever.
constexpr long kMaxContinueCalls = 10000000;

const char* selectorName(int16 selector)
{
    // Indexed by the selector number itself, so the order of the names matters; the range test
    // keeps other numbers from reading outside the table.
    static const char* const names[] = {"About", "Parameters", "Prepare", "Start", "Continue", "Finish"};
    return selector >= 0 && selector <= 5 ? names[selector] : "Unknown";
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
    // examined counts as no directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A .plugin bundle stands for the module its Info.plist names in
// Contents/MacOS (CFBundleExecutable), or else the first .so there. Empty
// when the bundle holds none.
std::string resolveModule(const std::string& path)
{
    // A path that is no directory goes back unchanged, even if nothing exists there; dlopen then
    // reports the reason.
    if (!isDirectory(path)) return path;
    const std::string folder = path + "/Contents/MacOS";
    std::ifstream plist(path + "/Contents/Info.plist");
    // A missing plist simply yields empty text, so the key is not found and the scan for a .so
    // takes over.
    const std::string text((std::istreambuf_iterator<char>(plist)), std::istreambuf_iterator<char>());
    const size_t key = text.find("<key>CFBundleExecutable</key>");
    if (key != std::string::npos) {
        // This is a text search, not an XML parse: the first string element after the key is taken
        // as its value. If no opening tag is found, npos is carried into close and one test covers
        // both cases.
        const size_t open = text.find("<string>", key);
        const size_t close = open == std::string::npos ? open : text.find("</string>", open);
        if (close != std::string::npos) {
            // 8 is the length of the opening string tag, so the name starts right behind it.
            const std::string name = text.substr(open + 8, close - open - 8);
            // A name with a slash could lead out of Contents/MacOS. Such a name, an empty one or
            // one without a file falls through to the scan.
            if (!name.empty() && name.find('/') == std::string::npos && exists(folder + "/" + name))
                return folder + "/" + name;
        }
    }
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        // readdir promises no order, so with several .so files the one taken depends on the file
        // system.
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            // The length test comes first because size() - 3 would wrap for shorter names; it also
            // skips a file called just ".so".
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) {
                found = folder + "/" + name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The format must hold exactly one %s. Flushing at once keeps the message even if the plug-in
// crashes later.
void say(const char* format, const std::string& text)
{
    std::printf(format, text.c_str());
    std::fflush(stdout);
}

// The selection: one 8-bit plane the size of the document.
bool loadMask(Session& s, std::string* error)
{
    // Only plane 0 of the file is used below, so a colour image serves as a mask through its first
    // plane.
    HostImage file;
    if (!readImage(s.options.mask, file, error)) return false;
    if (file.width != s.source.width || file.height != s.source.height) {
        *error = s.options.mask + ": the mask must have the document's size";
        return false;
    }
    HostImage& m = s.mask;
    m.width = file.width;
    m.height = file.height;
    m.model = ColorModel::Gray;
    m.depth = 8;
    m.alpha = false;
    if (!m.allocate(error)) return false;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            uint32_t v = file.sample(x, y, 0);
            // 16-bit samples have 32768 as full scale. Adding half the divisor rounds to nearest:
            // 16384 gives 128 and 32768 gives 255.
            if (file.depth == 16) v = (std::min(v, 32768u) * 255u + 16384u) / 32768u;
            // A CMYK file's first plane is inverted, so a sample of 0 becomes 255 in the mask.
            if (file.model == ColorModel::CMYK) v = 255 - v;
            m.setSample(x, y, 0, v);
        }
    }
    // Set last, so a mask that failed to load is not announced; initRecord derives the record's
    // haveMask and filterCase from it.
    s.haveMask = true;
    return true;
}

// Calls the plug-in's entry point for one session. The session is held by reference and must
// outlive the runner, and initRecord must have filled its record first.
class Runner {
public:
    Runner(Session& s, PIEntryProc entry) : s_(s), entry_(entry) {}

    bool call(int16 selector, FilterRecord* record, intptr_t* data)
    {
        // Starting at 0 means a plug-in that does not write a result counts as successful.
        int16 result = 0;
        entry_(selector, record, data, &result);
        // Done before the result is looked at, so output left pending reaches the target even from
        // a call that failed, and before the next fill of the buffers.
        commitOut(s_);
        std::printf("selector %s (%d) -> %d\n", selectorName(selector), selector, int(result));
        // The error text is a Pascal string: its first byte holds the length and the characters
        // follow, hence the precision and the + 1. About is left out because it was given a
        // different record.
        if (result != 0 && selector != kFilterSelectorAbout && s_.record.errorString && s_.record.errorString[0])
            std::printf("error string: %.*s\n", int(s_.record.errorString[0]), s_.record.errorString + 1);
        std::fflush(stdout);
        return result == 0;
    }

    bool about()
    {
        // About gets a small zeroed record with three fields taken from the filter record, and a
        // data word of its own so the session's stays untouched.
        AboutRecord about{};
        about.platformData = s_.record.platformData;
        about.sSPBasic = s_.record.sSPBasic;
        about.plugInRef = s_.record.plugInRef;
        intptr_t data = 0;
        return call(kFilterSelectorAbout, reinterpret_cast<FilterRecord*>(&about), &data);
    }

    bool parameters() { return call(kFilterSelectorParameters, &s_.record, &s_.dataWord); }

    bool run()
    {
        if (!call(kFilterSelectorPrepare, &s_.record, &s_.dataWord)) return false;
        if (!call(kFilterSelectorStart, &s_.record, &s_.dataWord)) return false;
        // The plug-in ends the loop by emptying its rectangles. If Start leaves none, Finish
        // follows directly without a Continue.
        for (long n = 0; anyRequest(s_); ++n) {
            if (n >= kMaxContinueCalls) {
                std::printf("host: stopping after %ld Continue calls\n", n);
                return false;
            }
            std::string error;
            // Buffers must be filled before Continue, which works on them. A request that cannot
            // be met ends the run without Continue or Finish.
            if (!fillRequested(s_, &error)) {
                say("host: Continue not called: %s\n", error);
                return false;
            }
            if (!call(kFilterSelectorContinue, &s_.record, &s_.dataWord)) return false;
        }
        return call(kFilterSelectorFinish, &s_.record, &s_.dataWord);
    }

private:
    Session& s_;
    PIEntryProc entry_;
};

}  // namespace

int runHost(const Options& options)
{
    Session s;
    s.options = options;
    setCurrentSession(&s);
    // Declared after the session and therefore destroyed before it, on each return path, so
    // callbacks cannot find a session that is already gone.
    struct Reset {
        ~Reset() { setCurrentSession(nullptr); }
    } reset;

    std::string error;
    // A result that could not be written is known before the filter runs.
    if (!options.output.empty() && !checkOutputPath(options.output, &error)) {
        say("host: %s\n", error);
        return 2;
    }
    if (!readImage(options.input, s.source, &error)) {
        say("host: %s\n", error);
        return 2;
    }
    // This second check needs the image just read, so it cannot be merged with the path check
    // above.
    if (!options.output.empty() && !checkOutput(options.output, s.source, &error)) {
        say("host: %s\n", error);
        return 2;
    }
    if (!options.mask.empty() && !loadMask(s, &error)) {
        say("host: %s\n", error);
        return 2;
    }
    // The target starts as a copy, so pixels the plug-in does not write keep their original values
    // in the result.
    s.target = s.source;
    s.title = baseName(options.input);

    Descriptor recorded;
    bool haveRecorded = false;
    if (!options.descriptorFile.empty()) {
        // A missing file is an error only without a dialog; otherwise this run may create it.
        if (exists(options.descriptorFile)) {
            if (!loadDescriptorFile(options.descriptorFile, recorded, &error)) {
                say("host: %s\n", error);
                return 2;
            }
            haveRecorded = true;
        } else if (options.noDialog) {
            say("host: %s: no recorded descriptor to replay; record one with a dialog run first\n",
                options.descriptorFile);
            return 2;
        }
    }

    const std::string module = resolveModule(options.plugin);
    if (module.empty()) {
        say("host: cannot load plug-in: %s holds no module in Contents/MacOS\n", options.plugin);
        return 2;
    }
    // RTLD_NOW resolves the module's symbols here, so a missing one fails the load instead of a
    // later call; RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        say("host: cannot load plug-in: %s\n", why ? why : module);
        return 2;
    }
    // Clears any older message, so that the dlerror below speaks of dlsym.
    dlerror();
    auto entry = reinterpret_cast<PIEntryProc>(dlsym(library, kPIEntryPointName));
    if (!entry) {
        const char* why = dlerror();
        say("host: plug-in has no ENTRYPOINT: %s\n", why ? why : module);
        return 2;
    }

    s.pluginName = baseName(module);
    if (const size_t dot = s.pluginName.rfind('.'); dot != std::string::npos) s.pluginName.erase(dot);
    // The title and plug-in name must be set by now, since initRecord copies both into the suite
    // settings. The descriptor fields below come after it.
    initRecord(s);
    PIDescriptorParameters& dp = s.descriptorParameters;
    dp.playInfo = options.noDialog ? kPlayInfoSilent : kPlayInfoDisplay;
    dp.recordInfo = haveRecorded ? recorded.recordInfo : kRecordInfoDialogOptional;
    // A null descriptor tells the plug-in that there are no recorded settings.
    dp.descriptor = haveRecorded ? newHandle(formatDescriptor(recorded, false)) : nullptr;

    Runner runner(s, entry);
    bool ok = true;
    for (const std::string& selector : options.selectors) {
        // Selectors run in the order given and the first failure ends the list. Without a dialog,
        // Parameters counts as done although the plug-in is not called.
        if (selector == "about") ok = runner.about();
        else if (selector == "parameters") ok = options.noDialog || runner.parameters();
        else if (selector == "run") ok = runner.run();
        if (!ok) break;
    }
    commitOut(s);

    std::printf("advanceState calls: %ld\nabortProc calls: %ld\nprogressProc calls: %ld\n", s.advanceStateCalls,
                s.abortCalls, s.progressCalls);
    // Must precede resetSuites, which clears what the report is made from.
    std::fputs(suiteReport().c_str(), stdout);
    // A failed selector gives 1; trouble saving the descriptor or the image afterwards gives 2.
    int status = ok ? 0 : 1;
    // The handle is tested first because the plug-in may have replaced or disposed it during the
    // run.
    if (ok && !options.descriptorFile.empty() && options.descriptors && isHandle(dp.descriptor)) {
        Descriptor written;
        if (!parseDescriptor(handleBytes(dp.descriptor), written, &error)) {
            say("host: the plug-in's descriptor is unreadable: %s\n", error);
            status = 2;
        } else {
            // recordInfo is read back from the parameter block because the plug-in may have
            // changed it there.
            written.recordInfo = dp.recordInfo;
            if (!saveDescriptorFile(options.descriptorFile, written, &error)) {
                say("host: %s\n", error);
                status = 2;
            } else {
                say("descriptor saved: %s\n", options.descriptorFile);
            }
        }
    }
    if (ok && !options.output.empty()) {
        if (!writeImage(options.output, s.target, &error)) {
            say("host: %s\n", error);
            status = 2;
        } else {
            say("wrote %s\n", options.output);
        }
    }
    // A host frees what is left of the run: its own handles, and whatever the
    // plug-in allocated and did not dispose.
    releaseServices(s);
    disposeHandle(s.record.iCCprofileData);
    disposeHandle(dp.descriptor);
    disposeHandle(s.record.parameters);
    // The host's own handles are gone by now, so this count covers what the plug-in left behind.
    const int left = disposeAllHandles();
    if (left > 0) std::printf("handles left by the plug-in: %d\n", left);
    resetSuites();
    std::fflush(stdout);
    return status;
}

}  // namespace host
