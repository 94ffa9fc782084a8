/*
 * Plays the host's side of descriptor reading and writing: two tables of procs work on typed
 * key/value entries that are stored as text, in handles and in files. Opening a read parses a
 * handle's text into a Reader, getKey steps through its entries and the get procs fetch the
 * current one. A write collects entries in a Writer, and closing it formats them into a new handle
 * that a later read can open. formatDescriptor and parseDescriptor are the two halves of the text
 * form and must change together; the file functions add only input, output and error text around
 * them.
 */
#include "host/HostDescriptors.h"

#include "host/HostHandles.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace host {
namespace {

// The parser compares the first line with this exactly, so changing it makes descriptors already
// saved unreadable.
constexpr const char* kHeader = "calmora-host-descriptor 1";
// Bounds one text value at 16 MiB; loadDescriptorFile derives its limit for a whole file from it.
constexpr size_t kMaxTextBytes = 16u << 20;

// ----- text form -----

// A bounded reader over the descriptor text: every read checks what remains.
class TextReader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit TextReader(const std::string& s) : s_(s) {}
    bool atEnd() const { return pos_ >= s_.size(); }
    bool line(std::string& out)
    {
        if (atEnd()) return false;
        const size_t nl = s_.find('\n', pos_);
        // A last line without a line feed still counts as a line and ends at the end of the text.
        const size_t end = nl == std::string::npos ? s_.size() : nl;
        out = s_.substr(pos_, end - pos_);
        pos_ = nl == std::string::npos ? s_.size() : nl + 1;
        return true;
    }
    bool bytes(size_t n, std::string& out)
    {
        if (n > s_.size() - pos_) return false;
        out = s_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool expectNewline()
    {
        if (atEnd() || s_[pos_] != '\n') return false;
        ++pos_;
        return true;
    }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

// Pads to eight digits, so 0x1A becomes "0000001A"; the parser relies on that width to find where
// a text's length starts.
std::string hex8(uint32 v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08" PRIX32, v);
    return b;
}

bool parseHex8(const std::string& s, uint32& v)
{
    // Checked before strtoul, which would also take signs, leading blanks and a 0x prefix. Eight
    // digits cannot overflow 32 bits.
    if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    v = uint32(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

bool parseInt(const std::string& s, long long lo, long long hi, long long& v)
{
    // An empty string has to be refused here: strtoll would stop at its end, just as after a good
    // number.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    // errno catches values beyond long long, *end catches trailing characters, and lo and hi are
    // both allowed values. v is written even when the result is false.
    return errno == 0 && end && *end == '\0' && v >= lo && v <= hi;
}

bool parseDouble(const std::string& s, double& v)
{
    if (s.empty()) return false;
    char* end = nullptr;
    // There is no range test, so the "inf" and "nan" that %.17g prints are read back as well.
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// ----- read descriptor procs -----

struct Reader {
    // The parsed entries belong to the reader, so later changes to the handle it was opened from
    // do not show.
    Descriptor descriptor;
    size_t next = 0;   // index of the entry after the current one
};
// Holds the readers now open. Tokens are looked up here by address before they are dereferenced,
// so a null, unknown or already closed one ends in an error return.
std::set<Reader*> readers;

Reader* reader(PIReadDescriptor token)
{
    auto* r = reinterpret_cast<Reader*>(token);
    return readers.count(r) ? r : nullptr;
}

// Finds the entry the last getKey returned, or null before the first getKey or when the entry has
// another type. After one getKey, next is 1 and entries[0] is current. Getters do not advance, so
// a value can be read twice.
const DescriptorEntry* current(PIReadDescriptor token, DescType type)
{
    Reader* r = reader(token);
    if (!r || r->next == 0) return nullptr;
    const DescriptorEntry& e = r->descriptor.entries[r->next - 1];
    return e.type == type ? &e : nullptr;
}

// The key array is ignored: getKey reports the entries in stored order, whatever keys the caller
// expects.
PIReadDescriptor openRead(PIDescriptorHandle descriptor, DescriptorKeyIDArray)
{
    if (!isHandle(descriptor)) return nullptr;
    auto r = std::make_unique<Reader>();
    std::string error;
    if (!parseDescriptor(handleBytes(descriptor), r->descriptor, &error)) {
        std::fprintf(stderr, "host: unreadable descriptor: %s\n", error.c_str());
        return nullptr;
    }
    // Inserted while the unique_ptr still owns the reader, so it is freed if the insertion throws.
    // From release() on, closeRead has to delete it.
    readers.insert(r.get());
    return reinterpret_cast<PIReadDescriptor>(r.release());
}

OSErr closeRead(PIReadDescriptor token)
{
    Reader* r = reader(token);
    if (!r) return kPIParamErr;
    // Removed from the set before the delete, so that the token no longer passes reader().
    readers.erase(r);
    delete r;
    return kPINoErr;
}

Boolean getKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32* flags)
{
    Reader* r = reader(token);
    // At the end next stays put, so the last entry remains current after a false return.
    if (!r || r->next >= r->descriptor.entries.size()) return false;
    const DescriptorEntry& e = r->descriptor.entries[r->next++];
    // Key, type and flags are each optional; the step to the next entry happens even if all are
    // null.
    if (key) *key = e.key;
    if (type) *type = e.type;
    if (flags) *flags = 0;
    return true;
}

OSErr getInteger(PIReadDescriptor token, int32* value)
{
    const DescriptorEntry* e = current(token, kDescTypeInteger);
    if (!e || !value) return kPIParamErr;
    *value = e->integer;
    return kPINoErr;
}

OSErr getFloat(PIReadDescriptor token, double* value)
{
    const DescriptorEntry* e = current(token, kDescTypeFloat);
    if (!e || !value) return kPIParamErr;
    *value = e->number;
    return kPINoErr;
}

OSErr getUnitFloat(PIReadDescriptor token, DescriptorUnitID* unit, double* value)
{
    const DescriptorEntry* e = current(token, kDescTypeUnitFloat);
    if (!e || !value) return kPIParamErr;
    // The unit may be left out by passing null, but the value may not.
    if (unit) *unit = e->code;
    *value = e->number;
    return kPINoErr;
}

OSErr getBoolean(PIReadDescriptor token, Boolean* value)
{
    const DescriptorEntry* e = current(token, kDescTypeBoolean);
    if (!e || !value) return kPIParamErr;
    *value = e->integer ? 1 : 0;
    return kPINoErr;
}

OSErr getText(PIReadDescriptor token, Handle* value)
{
    const DescriptorEntry* e = current(token, kDescTypeText);
    if (!e || !value) return kPIParamErr;
    *value = newHandle(e->text);
    // Each call makes a new handle and keeps no record of it here, so releasing it falls to the
    // caller.
    return *value ? kPINoErr : kPIMemFullErr;
}

OSErr getEnumerated(PIReadDescriptor token, DescriptorEnumID* value)
{
    const DescriptorEntry* e = current(token, kDescTypeEnum);
    if (!e || !value) return kPIParamErr;
    *value = e->value;
    return kPINoErr;
}

OSErr getClass(PIReadDescriptor token, DescType* value)
{
    const DescriptorEntry* e = current(token, kDescTypeClass);
    if (!e || !value) return kPIParamErr;
    *value = e->code;
    return kPINoErr;
}

OSErr getString(PIReadDescriptor token, Str255* value)
{
    const DescriptorEntry* e = current(token, kDescTypeText);
    if (!e || !value) return kPIParamErr;
    // The length must fit the single leading byte of a Pascal string: a text of 300 bytes is cut
    // to 255 and still returns kPINoErr.
    const size_t n = std::min<size_t>(e->text.size(), 255);
    (*value)[0] = uint8(n);
    std::memcpy(&(*value)[1], e->text.data(), n);
    return kPINoErr;
}

OSErr getPinnedInteger(PIReadDescriptor token, int32 min, int32 max, int32* value)
{
    const OSErr err = getInteger(token, value);
    // Pinning is silent: with limits 0 and 100, a stored 130 gives 100 and -5 gives 0, both with
    // kPINoErr. On an error *value is left alone.
    if (err == kPINoErr) *value = std::max(min, std::min(max, *value));
    return err;
}

OSErr getPinnedFloat(PIReadDescriptor token, const double* min, const double* max, double* value)
{
    const OSErr err = getFloat(token, value);
    if (err != kPINoErr) return err;
    // A null bound leaves that side open.
    if (min && *value < *min) *value = *min;
    if (max && *value > *max) *value = *max;
    return kPINoErr;
}

OSErr getPinnedUnitFloat(PIReadDescriptor token, const double* min, const double* max, DescriptorUnitID* unit,
                         double* value)
{
    const OSErr err = getUnitFloat(token, unit, value);
    if (err != kPINoErr) return err;
    // The bounds are compared with the stored number as it is; no conversion between units takes
    // place, so the caller must check the unit it gets back.
    if (min && *value < *min) *value = *min;
    if (max && *value > *max) *value = *max;
    return kPINoErr;
}

// Kinds of values the stand-in does not keep: aliases, references, objects, counts.
OSErr getUnsupportedHandle(PIReadDescriptor, Handle*) { return kPIParamErr; }
OSErr getUnsupportedReference(PIReadDescriptor, PIDescriptorSimpleReference*) { return kPIParamErr; }
OSErr getUnsupportedObject(PIReadDescriptor, DescType*, PIDescriptorHandle*) { return kPIParamErr; }
OSErr getUnsupportedCount(PIReadDescriptor, uint32*) { return kPIParamErr; }

// The initialisers are positional, so their order has to match the members of ReadDescriptorProcs.
ReadDescriptorProcs readProcs = {
    kCurrentReadDescriptorProcsVersion, kCurrentReadDescriptorProcsCount,
    openRead, closeRead, getKey, getInteger, getFloat, getUnitFloat, getBoolean, getText,
    getUnsupportedHandle, getEnumerated, getClass, getUnsupportedReference, getUnsupportedObject,
    getUnsupportedCount, getString, getPinnedInteger, getPinnedFloat, getPinnedUnitFloat,
};

// ----- write descriptor procs -----

struct Writer {
    Descriptor descriptor;
};
// Plays the part for write tokens that readers plays for read tokens.
std::set<Writer*> writers;

Writer* writer(PIWriteDescriptor token)
{
    auto* w = reinterpret_cast<Writer*>(token);
    return writers.count(w) ? w : nullptr;
}

// The put procs that store a value end here, so this is where their token is checked. Entries keep
// the order of the calls, and a key put twice is stored twice.
OSErr add(PIWriteDescriptor token, DescriptorEntry e)
{
    Writer* w = writer(token);
    if (!w) return kPIParamErr;
    w->descriptor.entries.push_back(std::move(e));
    return kPINoErr;
}

// Sets just the key and the type; the calling put proc fills the payload field that
// formatDescriptor prints for that type.
DescriptorEntry entry(DescriptorKeyID key, DescType type)
{
    DescriptorEntry e;
    e.key = key;
    e.type = type;
    return e;
}

PIWriteDescriptor openWrite()
{
    auto* w = new Writer;
    // From here the set's entry is what makes the token valid; the writer lives until closeWrite,
    // so a write that is never closed keeps its memory.
    writers.insert(w);
    return reinterpret_cast<PIWriteDescriptor>(w);
}

OSErr closeWrite(PIWriteDescriptor token, PIDescriptorHandle* result)
{
    Writer* w = writer(token);
    if (!w) return kPIParamErr;
    writers.erase(w);
    // Takes ownership before result is checked, so the writer is freed on each path below. A token
    // is used up even if the close returns an error.
    std::unique_ptr<Writer> owned(w);
    if (!result) return kPIParamErr;
    *result = newHandle(formatDescriptor(w->descriptor, false));
    return *result ? kPINoErr : kPIMemFullErr;
}

OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value)
{
    DescriptorEntry e = entry(key, kDescTypeInteger);
    e.integer = value;
    return add(token, e);
}

OSErr putFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value)
{
    // Floating values come by pointer, so null is refused before it is read.
    if (!value) return kPIParamErr;
    DescriptorEntry e = entry(key, kDescTypeFloat);
    e.number = *value;
    return add(token, e);
}

OSErr putUnitFloat(PIWriteDescriptor token, DescriptorKeyID key, DescriptorUnitID unit, const double* value)
{
    if (!value) return kPIParamErr;
    DescriptorEntry e = entry(key, kDescTypeUnitFloat);
    e.code = unit;
    e.number = *value;
    return add(token, e);
}

OSErr putBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value)
{
    DescriptorEntry e = entry(key, kDescTypeBoolean);
    e.integer = value ? 1 : 0;
    return add(token, e);
}

// A text handle may end with a terminating NUL; the value is the text before it.
OSErr putText(PIWriteDescriptor token, DescriptorKeyID key, Handle text)
{
    if (!isHandle(text)) return kPIParamErr;
    DescriptorEntry e = entry(key, kDescTypeText);
    e.text = handleBytes(text);
    // Just one NUL is dropped: "ab\0" is stored as 2 bytes, and NULs further inside stay part of
    // the text.
    if (!e.text.empty() && e.text.back() == '\0') e.text.pop_back();
    std::fprintf(stderr, "host: putTextProc %zu bytes\n", e.text.size());
    return add(token, e);
}

OSErr putEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescType type, DescriptorEnumID value)
{
    DescriptorEntry e = entry(key, kDescTypeEnum);
    // An enumeration needs two codes: its type goes to code and the chosen value to value, the
    // order in which the text form prints them.
    e.code = type;
    e.value = value;
    return add(token, e);
}

OSErr putClass(PIWriteDescriptor token, DescriptorKeyID key, DescType value)
{
    DescriptorEntry e = entry(key, kDescTypeClass);
    e.code = value;
    return add(token, e);
}

OSErr putString(PIWriteDescriptor token, DescriptorKeyID key, const unsigned char* pascalString)
{
    if (!pascalString) return kPIParamErr;
    DescriptorEntry e = entry(key, kDescTypeText);
    // The first byte is the length, so 3 'a' 'b' 'c' stores "abc". The entry has the same type as
    // one from putText, so getText and getString can read either.
    e.text.assign(reinterpret_cast<const char*>(pascalString + 1), pascalString[0]);
    std::fprintf(stderr, "host: putStringProc %zu bytes\n", e.text.size());
    return add(token, e);
}

// These refuse the same kinds of values as the read side, so a caller gets an error and no entry
// is added.
OSErr putUnsupportedHandle(PIWriteDescriptor, DescriptorKeyID, Handle) { return kPIParamErr; }
OSErr putUnsupportedReference(PIWriteDescriptor, DescriptorKeyID, const PIDescriptorSimpleReference*)
{
    return kPIParamErr;
}
OSErr putUnsupportedObject(PIWriteDescriptor, DescriptorKeyID, DescType, PIDescriptorHandle) { return kPIParamErr; }
OSErr putUnsupportedCount(PIWriteDescriptor, DescriptorKeyID, uint32) { return kPIParamErr; }

// Positional like readProcs. The last two slots take putClass and the object refusal a second
// time.
WriteDescriptorProcs writeProcs = {
    kCurrentWriteDescriptorProcsVersion, kCurrentWriteDescriptorProcsCount,
    openWrite, closeWrite, putInteger, putFloat, putUnitFloat, putBoolean, putText, putUnsupportedHandle,
    putEnumerated, putClass, putUnsupportedReference, putUnsupportedObject, putUnsupportedCount, putString,
    putClass, putUnsupportedObject,
};

}  // namespace

// Writes the header, an optional recordInfo line, then one record per entry: key and type as eight
// hex digits each, then the payload. closeWrite leaves recordInfo out, while saved files carry it.
std::string formatDescriptor(const Descriptor& d, bool withRecordInfo)
{
    std::string out = std::string(kHeader) + "\n";
    if (withRecordInfo) out += "recordInfo " + std::to_string(d.recordInfo) + "\n";
    char number[64];
    for (const DescriptorEntry& e : d.entries) {
        out += hex8(e.key) + " " + hex8(e.type) + " ";
        switch (e.type) {
        case kDescTypeInteger:
        case kDescTypeBoolean: out += std::to_string(e.integer); break;
        case kDescTypeFloat:
            // Seventeen significant digits are enough for a double to read back as exactly the
            // same value.
            std::snprintf(number, sizeof number, "%.17g", e.number);
            out += number;
            break;
        case kDescTypeUnitFloat:
            std::snprintf(number, sizeof number, "%.17g", e.number);
            out += hex8(e.code) + " " + number;
            break;
        case kDescTypeEnum: out += hex8(e.code) + " " + hex8(e.value); break;
        case kDescTypeClass: out += hex8(e.code); break;
        // The bytes go out unescaped, line feeds included, so the count in front is what tells the
        // parser where the text ends.
        case kDescTypeText: out += std::to_string(e.text.size()) + " " + e.text; break;
        default: break;
        }
        out += "\n";
    }
    return out;
}

// Rebuilds d from the text form and stops at the first bad line with its number in *error. d is
// cleared at the start and may hold the entries read so far after a failure, so use it just on
// true. error must not be null, as failures write to it unchecked.
bool parseDescriptor(const std::string& text, Descriptor& d, std::string* error)
{
    TextReader in(text);
    std::string line;
    d = Descriptor();
    if (!in.line(line) || line != kHeader) {
        *error = "not a descriptor (first line is not \"" + std::string(kHeader) + "\")";
        return false;
    }
    int lineNo = 1;
    auto bad = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (!in.atEnd()) {
        ++lineNo;
        // A TEXT value carries its byte count, so read the fixed part first.
        std::string head;
        {
            // key, type and the first payload word
            std::string rest;
            if (!in.line(rest)) break;
            head = rest;
        }
        std::vector<std::string> w = words(head);
        // Nine letters or more cannot be a hex key, so this word is never mistaken for an entry.
        // The line may stand anywhere between entries, and a later one replaces an earlier one.
        if (w.size() == 2 && w[0] == "recordInfo") {
            long long v;
            if (!parseInt(w[1], -32768, 32767, v)) return bad("bad recordInfo");
            d.recordInfo = int16(v);
            continue;
        }
        // Blank lines end up here too, so they are an error rather than being skipped.
        if (w.size() < 3) return bad("too few fields");
        DescriptorEntry e;
        if (!parseHex8(w[0], e.key) || !parseHex8(w[1], e.type)) return bad("bad key or type");
        long long v;
        switch (e.type) {
        case kDescTypeInteger:
            // Demanding the exact word count makes extra fields an error instead of dropping them
            // unseen.
            if (w.size() != 3 || !parseInt(w[2], INT32_MIN, INT32_MAX, v)) return bad("bad integer");
            e.integer = int32(v);
            break;
        case kDescTypeBoolean:
            if (w.size() != 3 || !parseInt(w[2], 0, 1, v)) return bad("bad boolean");
            e.integer = int32(v);
            break;
        case kDescTypeFloat:
            if (w.size() != 3 || !parseDouble(w[2], e.number)) return bad("bad float");
            break;
        case kDescTypeUnitFloat:
            if (w.size() != 4 || !parseHex8(w[2], e.code) || !parseDouble(w[3], e.number)) return bad("bad unit float");
            break;
        case kDescTypeEnum:
            if (w.size() != 4 || !parseHex8(w[2], e.code) || !parseHex8(w[3], e.value)) return bad("bad enumeration");
            break;
        case kDescTypeClass:
            if (w.size() != 3 || !parseHex8(w[2], e.code)) return bad("bad class");
            break;
        case kDescTypeText: {
            // "<key> <type> <length> <bytes>": the bytes may hold blanks and line feeds.
            const size_t prefix = 8 + 1 + 8 + 1;
            const size_t blank = head.find(' ', prefix);
            if (head.size() < prefix || blank == std::string::npos) return bad("bad text");
            if (!parseInt(head.substr(prefix, blank - prefix), 0, (long long)kMaxTextBytes, v)) return bad("bad text length");
            // Cut from the raw line and not taken from w, because splitting would lose the blanks
            // inside the text.
            std::string value = head.substr(blank + 1);
            // The line ended at a line feed inside the text: take the rest from the stream.
            while (value.size() < size_t(v)) {
                std::string more;
                if (!in.line(more)) return bad("text shorter than its length");
                value += "\n" + more;
                ++lineNo;
            }
            // Whole lines are added, so the value can overshoot: a length of 2 before "abc" is
            // refused here.
            if (value.size() != size_t(v)) return bad("text longer than its length");
            e.text = value;
            break;
        }
        default: return bad("unsupported type " + w[1]);
        }
        d.entries.push_back(e);
    }
    return true;
}

bool loadDescriptorFile(const std::string& path, Descriptor& d, std::string* error)
{
    // Binary mode keeps line ends as stored; translating them would upset the byte counts of
    // texts.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    // Four times the limit of one text, so 64 MiB for the file. An empty file passes this test and
    // fails in the parser for want of a header.
    if (all.str().size() > kMaxTextBytes * 4) {
        *error = path + ": file too large";
        return false;
    }
    if (!parseDescriptor(all.str(), d, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool saveDescriptorFile(const std::string& path, const Descriptor& d, std::string* error)
{
    // Opening empties an existing file at once, so a failed write does not leave the former
    // contents in place.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << formatDescriptor(d, true);
    // Closed before the test, so that an error while flushing the last buffered bytes is noticed
    // as well.
    out.close();
    if (!out) {
        *error = path + ": cannot write";
        return false;
    }
    return true;
}

// Each call returns the same static table, so the caller must not free it, and a change made
// through the pointer is seen by all users.
ReadDescriptorProcs* readDescriptorProcs() { return &readProcs; }
WriteDescriptorProcs* writeDescriptorProcs() { return &writeProcs; }

}  // namespace host
