// A child program for the round trips through the real plug-in and the host
// stand-in: the real program's main, with a filter entry that uses the
// emulated host during Start as GLUE_PROBE asks ("write", "read", "handle",
// "actions") and writes what it saw, one line each, to GLUE_PROBE_OUT.

#include "hostbridge/FilterEntry.h"
#include "hostbridge/GlueMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lets one program stand in for four different filters. main registers probeEntry and hands over
// to GlueMain, which calls the entry with the emulated record; on selector 3 the entry picks one
// probe by GLUE_PROBE. Three probes print their results through this function, which opens the
// file in append mode on first use and keeps it open. The write probe prints nothing: what it
// stored is seen by a later run with the read probe.
FILE* out()
{
    static FILE* f = std::fopen(std::getenv("GLUE_PROBE_OUT"), "a");
    return f;
}

// Spells a code with its high byte first, so 0x54687273 prints as "Thrs".
std::string code(uint32_t c)
{
    return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

// Amnt serves twice: as the key of the float and as the value stored under Mode.
constexpr uint32_t Thrs = 0x54687273, Name = 0x4E616D65, Mode = 0x4D6F6465, Amnt = 0x416D6E74, Flag = 0x466C6167;

void writeParameters(FilterRecord* r)
{
    WriteDescriptorProcs* w = r->descriptorParameters->writeDescriptorProcs;
    PIWriteDescriptor t = w->openWriteDescriptorProc();
    w->putIntegerProc(t, Thrs, 42);
    // The first byte is the length, 0x0B for 11 characters. The escape ends there because h is no
    // hex digit; a text starting with a to f would be swallowed by it.
    const unsigned char hello[] = "\x0Bhello world";
    w->putStringProc(t, Name, hello);
    w->putEnumeratedProc(t, Mode, 0x6D6F6465, Amnt);
    w->putBooleanProc(t, Flag, 1);
    double quarter = 0.25;
    w->putFloatProc(t, Amnt, &quarter);
    PIDescriptorHandle h = nullptr;
    w->closeWriteDescriptorProc(t, &h);
}

void readParameters(FilterRecord* r)
{
    ReadDescriptorProcs* p = r->descriptorParameters->readDescriptorProcs;
    PIReadDescriptor t = p->openReadDescriptorProc(r->descriptorParameters->descriptor, nullptr);
    DescriptorKeyID key;
    DescType type;
    int32 flags;
    // The type reported with each key decides which getter is called. A type outside the five
    // handled here still prints its line, with an empty value.
    while (p->getKeyProc(t, &key, &type, &flags)) {
        std::string v;
        // Enumerated values come through the integer getter, so Mode prints as the number
        // 1097690740 and not as "Amnt".
        if (type == kDescTypeInteger || type == kDescTypeEnum) {
            int32 i = 0;
            p->getIntegerProc(t, &i);
            v = std::to_string(i);
        } else if (type == kDescTypeFloat) {
            double d = 0;
            p->getFloatProc(t, &d);
            v = std::to_string(d);
        } else if (type == kDescTypeBoolean) {
            Boolean b = 0;
            p->getBooleanProc(t, &b);
            v = std::to_string(int(b));
        } else if (type == kDescTypeText) {
            Str255 s;
            p->getStringProc(t, &s);
            // s[0] holds the length and the text starts at s[1], with no reliance on a terminating
            // zero.
            v.assign(reinterpret_cast<char*>(s) + 1, s[0]);
        }
        std::fprintf(out(), "%s %s %s\n", code(key).c_str(), code(type).c_str(), v.c_str());
    }
    p->closeReadDescriptorProc(t);
}

void handles(FilterRecord* r)
{
    HandleProcs* hp = r->handleProcs;
    Handle h = hp->newProc(5);
    std::memcpy(hp->lockProc(h, false), "abcde", 5);
    hp->unlockProc(h);
    hp->setSizeProc(h, 7);
    Ptr p = hp->lockProc(h, false); // the host's bytes again
    // The five copied bytes have no terminator, hence %.5s. The bytes at 5 and 6 are those the
    // growth from 5 to 7 added.
    std::fprintf(out(), "handle %d %.5s %d %d\n", int(hp->getSizeProc(h)), p, int(p[5]), int(p[6]));
    hp->unlockProc(h);
    hp->disposeProc(h);
}

SPErr suspended(void* data)
{
    ++*static_cast<int*>(data);
    return 0;
}

void actions(FilterRecord* r)
{
    const void* suite = nullptr;
    r->sSPBasic->AcquireSuite(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion, &suite);
    auto* d = static_cast<const PSActionDescriptorProcs*>(suite);
    PIActionDescriptor desc = nullptr;
    SPErr made = d->Make(&desc);
    d->PutInteger(desc, Thrs, 7);
    char abc[] = "abc";
    d->PutString(desc, Name, abc);
    int32 i = 0;
    d->GetInteger(desc, Thrs, &i);
    uint32 length = 0;
    d->GetStringLength(desc, Name, &length);
    char text[16] = {};
    SPErr got = d->GetString(desc, Name, text, sizeof text);
    // Both start as the opposite of the expected answer, so a HasKey that writes nothing shows up
    // in the output.
    Boolean has = 0, hasNot = 1;
    d->HasKey(desc, Thrs, &has);
    d->HasKey(desc, Mode, &hasNot);
    int32 absent = 0;
    // Mode was never put into this descriptor, so an error is expected; only whether there was one
    // is printed, not its code.
    SPErr missing = d->GetInteger(desc, Mode, &absent);
    d->Free(desc);
    std::fprintf(out(), "descriptor %d %d %u %d %s %d %d %d\n", int(made), int(i), unsigned(length), int(got), text,
                 int(has), int(hasNot), missing != 0);
    // Released before the suite pointer is reused for the control suite.
    r->sSPBasic->ReleaseSuite(kPSActionDescriptorSuite, kPSActionDescriptorSuiteVersion);

    r->sSPBasic->AcquireSuite(kPSActionControlSuite, kPSActionControlSuiteVersion, &suite);
    auto* c = static_cast<const PSActionControlProcs*>(suite);
    DescriptorTypeID type = 0;
    char four[] = "Thrs";
    c->StringIDToTypeID(four, &type);
    int calls = 0;
    // The address of calls reaches suspended() as its data, so the count shows whether the
    // callback ran, and how often.
    SPErr history = c->SuspendHistory(nullptr, &suspended, &calls, nullptr);
    std::fprintf(out(), "control %s %d %d\n", code(type).c_str(), int(history), calls);
}

// Sets the result to 0 before anything else, so selectors without a probe succeed as well.
void probeEntry(int16 selector, FilterRecord* record, intptr_t*, int16* result)
{
    *result = 0;
    const char* probe = std::getenv("GLUE_PROBE");
    if (selector != 3 || !probe)
        return;
    const std::string what = probe;
    if (what == "write")
        writeParameters(record);
    else if (what == "read")
        readParameters(record);
    else if (what == "handle")
        handles(record);
    else if (what == "actions")
        actions(record);
    std::fflush(out());
}

} // namespace

int main(int argc, char** argv)
{
    // Must come first: GlueMain's return value is already the exit code of the program.
    registerFilterEntry(&probeEntry);
    return GlueMain(argc, argv);
}
