/*
 * Serves the filter's descriptor reads and writes from two property trees held in this process.
 * Opening a read descriptor fetches the host's parameters as INFO text into r_parameters;
 * glueGetKey then steps through the entries, and the typed getters read the one it stands on. For
 * writing, an open starts an empty w_parameters and each supported put appends an entry;
 * write_parameters_to_host sends a tree as text and receives the host's descriptor handle. There
 * is one set of state, so one read and one write descriptor can be in use at a time.
 */
#include "RPC/GlueParameters.h"

#include "RPC/GlueAPI.h"
#include "RPC/GlueHandles.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/RpcText.h"
#include "RPC/ServiceMsgs.h"

#include <boost/property_tree/info_parser.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pt = boost::property_tree;
using namespace Vorla::Glue;

namespace {

// Null until the first glueOpenReadDescriptor and after releaseParameterTrees. It is kept across
// closes, so a later open need not ask the host again.
std::unique_ptr<pt::ptree> r_parameters;
// Empty means "before the first entry", which differs from end(): the next glueGetKey goes to
// begin() instead of advancing. It points into r_parameters and must be reset before that tree is
// cleared or freed.
std::optional<pt::ptree::iterator> r_parameters_iterator;
std::unique_ptr<pt::ptree> w_parameters;
std::unique_ptr<std::string> cur_text;

// The first letter sits in the top byte, so 0x6C6F6E67 reads 6C 'l', 6F 'o', 6E 'n', 67 'g'.
// code_to_string turns the value into the text stored under "t".
constexpr DescType TypeInteger = 0x6C6F6E67; // 'long'
constexpr DescType TypeFloat = 0x646F7562;   // 'doub'
constexpr DescType TypeBoolean = 0x626F6F6C; // 'bool'
constexpr DescType TypeEnum = 0x656E756D;    // 'enum'
constexpr DescType TypeText = 0x54455854;    // 'TEXT'

template <class T>
bool is(T handle, uintptr_t pseudo)
{
    return reinterpret_cast<uintptr_t>(handle) == pseudo;
}

template <class T>
T pseudo(uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

// The entry the read iteration stands on; misuse ends the process.
pt::ptree& currentEntry(PIReadDescriptor token, const char* function)
{
    SLAVE_ASSERT(is(token, SPD_Token), function, "d == PIReadDescriptor( SPD_Token )");
    SLAVE_ASSERT(r_parameters, function, "r_parameters");
    // Between an open and the first glueGetKey the iterator is empty. That test has to come first,
    // because an empty optional may not be dereferenced.
    SLAVE_ASSERT(r_parameters_iterator && *r_parameters_iterator != r_parameters->end(), function,
                 "r_parameters_iterator");
    return (*r_parameters_iterator)->second;
}

void checkWriteToken(PIWriteDescriptor token, const char* function)
{
    SLAVE_ASSERT(is(token, SPD_Token), function, "d == PIWriteDescriptor( SPD_Token )");
    SLAVE_ASSERT(w_parameters, function, "w_parameters");
}

// Procs this program does not serve: a filter relying on one fails visibly.
#define GLUE_STUB(function) SLAVE_ASSERT(false, function, "false")
// Fills a table slot for an unserved call, so that the filter calling it stops at an assertion
// with the given name instead of jumping through a null pointer.
#define GLUE_STUB_PROC(proc, name, ...)                                                                 \
    OSErr proc(__VA_ARGS__)                                                                            \
    {                                                                                                  \
        GLUE_STUB(name);                                                                               \
        return 0;                                                                                      \
    }

// Its line names the unit-float getter it stands beside.
GLUE_STUB_PROC(getPinnedUnitFloat, "glueGetUnitFloat", PIReadDescriptor, const double*, const double*,
               DescriptorUnitID*, double*)
GLUE_STUB_PROC(getAlias, "glueGetAlias", PIReadDescriptor, Handle*)
GLUE_STUB_PROC(getClass, "glueGetClass", PIReadDescriptor, DescType*)
GLUE_STUB_PROC(getSimpleReference, "glueGetSimpleReference", PIReadDescriptor,
               PIDescriptorSimpleReference*)
GLUE_STUB_PROC(getObject, "glueGetObject", PIReadDescriptor, DescType*, PIDescriptorHandle*)
GLUE_STUB_PROC(getCount, "glueGetCount", PIReadDescriptor, uint32*)
GLUE_STUB_PROC(putUnitFloat, "gluePutUnitFloat", PIWriteDescriptor, DescriptorKeyID, DescriptorUnitID,
               const double*)
GLUE_STUB_PROC(putAlias, "gluePutAlias", PIWriteDescriptor, DescriptorKeyID, Handle)
GLUE_STUB_PROC(putClass, "gluePutClass", PIWriteDescriptor, DescriptorKeyID, DescType)
GLUE_STUB_PROC(putSimpleReference, "gluePutSimpleReference", PIWriteDescriptor, DescriptorKeyID,
               const PIDescriptorSimpleReference*)
GLUE_STUB_PROC(putObject, "gluePutObject", PIWriteDescriptor, DescriptorKeyID, DescType, PIDescriptorHandle)
GLUE_STUB_PROC(putCount, "gluePutCount", PIWriteDescriptor, DescriptorKeyID, uint32)
GLUE_STUB_PROC(putScopedClass, "gluePutScopedClass", PIWriteDescriptor, DescriptorKeyID, DescType)
GLUE_STUB_PROC(putScopedObject, "gluePutScopedObject", PIWriteDescriptor, DescriptorKeyID, DescType,
               PIDescriptorHandle)

} // namespace

void parseParametersInfo(std::istream& in, pt::ptree& tree)
{
    // The text is gathered whole because the directive test has to see all of it before read_info
    // does.
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    // The reader follows "#include" even in a stream: text from the peer
    // could pull local files into the tree.
    if (!infoTextHasNoDirectives(text))
        throw pt::ptree_error("a line starting with '#' is not accepted");
    std::istringstream plain(text);
    pt::ptree fresh;
    pt::read_info(plain, fresh);
    // Parsing went into fresh, so a parse error leaves the caller's tree as it was; the swap runs
    // only on success.
    tree.swap(fresh);
}

// The request is answered with a length, S2M_ClearToSend asks for the stream, then the text
// arrives. An empty text gives true and an empty tree, a text that does not parse gives false, and
// an excessive length throws.
bool read_parameters_from_host(pt::ptree& tree)
{
    RpcSlaveBroker::send_message(S2M_ReadParameters, nullptr, 0);
    ValueMsg reply;
    RpcSlaveBroker::load_message(&reply);
    // A length from the peer: refused before anything is allocated for it.
    const uint32_t length = uint32_t(reply.value);
    if (length > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    // The extra zero byte ends the text for the std::string built from buffer.data(), which stops
    // at the first zero. With length 0 that gives an empty string.
    std::vector<char> buffer(size_t(length) + 1, 0);
    RpcSlaveBroker::send_message(S2M_ClearToSend, nullptr, 0);
    if (length > 0)
        RpcSlaveBroker::receive_data_block(buffer.data(), length);
    const std::string text(buffer.data());

    tree.clear();
    if (text.empty())
        return true;
    try {
        std::istringstream in(text);
        parseParametersInfo(in, tree);
    } catch (const pt::ptree_error& e) {
        log_trace("read_parameters_from_host : ptree_error caught, %s", e.what());
        tree.clear();
        return false;
    }
    log_trace("read_parameters_from_host : serialized as %d bytes, %d parameters parsed", int(text.size()),
              int(tree.size()));
    return true;
}

// Serializes before the first message, so a tree that cannot be written returns false with nothing
// sent. A text over the limit throws, also before any message.
bool write_parameters_to_host(const pt::ptree& tree)
{
    std::string text;
    try {
        std::ostringstream out;
        pt::write_info(out, tree, pt::info_writer_make_settings(' ', 4));
        text = out.str();
    } catch (const pt::ptree_error& e) {
        log_trace("write_parameters_to_host : ptree_error caught, %s", e.what());
        return false;
    }
    log_trace("write_parameters_to_host : %d parameters serialized into %d bytes", int(tree.size()),
              int(text.size()));
    if (text.size() > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    ValueMsg request;
    request.value = int32_t(text.size());
    RpcSlaveBroker::send_msg(S2M_WriteParameters, &request);
    const char nothing = 0;
    if (text.empty())
        RpcSlaveBroker::send_data_block(&nothing, 1);
    else
        RpcSlaveBroker::send_data_block(text.data(), text.size());
    HandleMsg answer;
    RpcSlaveBroker::load_message(&answer);
    // The host's real handle goes to setHostDescriptor, and the filter's record gets the tag
    // SPD_WrittenList in its place. With no descriptorParameters the answer is read and dropped.
    if (PIDescriptorParameters* d = filterRecord()->descriptorParameters) {
        setHostDescriptor(answer.handle);
        d->descriptor = pseudo<PIDescriptorHandle>(SPD_WrittenList);
    }
    return true;
}

void releaseParameterTrees()
{
    // The iterator goes before the tree it points into. After this call the next
    // glueOpenReadDescriptor reads from the host again, and SPD_CurText has no text.
    r_parameters_iterator.reset();
    r_parameters.reset();
    w_parameters.reset();
    cur_text.reset();
}

const pt::ptree* writtenParameters() { return w_parameters.get(); }

std::string* currentText() { return cur_text.get(); }

// Completes an entry whose "v" the caller has set and appends it. add_child does not replace, so
// two puts under one key give two entries, in call order. gluePutInteger with 5 adds a child "z"
// holding v 5, then n, t and f 0; glueGetKey goes by position and ignores the name "z".
void glue_add_prm(DescriptorKeyID key, DescType type, pt::ptree& entry)
{
    SLAVE_ASSERT(w_parameters, "glue_add_prm", "w_parameters");
    entry.put("n", code_to_string(key));
    entry.put("t", code_to_string(type));
    entry.put("f", 0);
    w_parameters->add_child("z", entry);
}

void glue_add_text_prm(DescriptorKeyID key, const std::string& text)
{
    pt::ptree entry;
    entry.put("v", text);
    glue_add_prm(key, TypeText, entry);
}

// ----- read descriptor -----

PIReadDescriptor glueOpenReadDescriptor(PIDescriptorHandle descriptor, DescriptorKeyIDArray)
{
    SLAVE_ASSERT(is(descriptor, SPD_ReadedList), "glueOpenReadDescriptor",
                 "descriptor == PIDescriptorHandle( SPD_ReadedList )");
    // Read once per Start; again only when the first transfer brought nothing.
    if (!r_parameters || r_parameters->empty()) {
        // Reset first, because the refill clears the tree and would leave the iterator dangling.
        r_parameters_iterator.reset();
        if (!r_parameters)
            r_parameters = std::make_unique<pt::ptree>();
        // The result can be ignored: a failed parse leaves the tree empty, so the first glueGetKey
        // returns false and the next open tries again.
        read_parameters_from_host(*r_parameters);
    }
    r_parameters_iterator.reset();
    return pseudo<PIReadDescriptor>(SPD_Token);
}

OSErr glueCloseReadDescriptor(PIReadDescriptor token)
{
    SLAVE_ASSERT(is(token, SPD_Token), "glueCloseReadDescriptor", "d == PIReadDescriptor( SPD_Token )");
    r_parameters_iterator.reset();
    return 0;
}

// Moves to the next entry and reports it. With two entries the calls return true, true, false, and
// stay false, since the iterator is not advanced past end(). Null output pointers are skipped.
Boolean Vorla::Glue::ReadDescriptorProcs::glueGetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type,
                                                     int32* flags)
{
    SLAVE_ASSERT(is(token, SPD_Token), "glueGetKey", "d == PIReadDescriptor( SPD_Token )");
    SLAVE_ASSERT(r_parameters, "glueGetKey", "r_parameters");
    if (!r_parameters_iterator)
        r_parameters_iterator = r_parameters->begin();
    else if (*r_parameters_iterator != r_parameters->end())
        ++*r_parameters_iterator;
    if (*r_parameters_iterator == r_parameters->end())
        return false;
    const pt::ptree& entry = (*r_parameters_iterator)->second;
    // "n" and "t" are required, and get throws without them; "f" falls back to 0. Reading comes
    // before the outputs, so a missing field leaves the caller's variables alone.
    const std::string keyText = entry.get<std::string>("n");
    const std::string typeText = entry.get<std::string>("t");
    const int32 f = entry.get<int32>("f", 0);
    if (key)
        *key = code_from_string(keyText);
    if (type)
        *type = code_from_string(typeText);
    if (flags)
        *flags = f;
    log_trace("glueGetKey( %p ) -> %s, %s, %d", static_cast<void*>(token), keyText.c_str(), typeText.c_str(),
              int(f));
    return true;
}

// Needs an entry chosen by glueGetKey. With a null value nothing is read; otherwise a missing or
// non-numeric "v" leaves as a ptree exception, not as an OSErr.
OSErr Vorla::Glue::ReadDescriptorProcs::glueGetInteger(PIReadDescriptor token, int32* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetInteger");
    if (value)
        *value = entry.get<int32>("v");
    return 0;
}

OSErr Vorla::Glue::ReadDescriptorProcs::glueGetFloat(PIReadDescriptor token, double* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetFloat");
    if (value)
        *value = entry.get<double>("v");
    return 0;
}

OSErr Vorla::Glue::ReadDescriptorProcs::glueGetBoolean(PIReadDescriptor token, Boolean* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetBoolean");
    // A number is tried first and a word second: "1" gives 1 at once, while "true" fails as int32
    // and is read by the bool branch, also giving 1.
    if (!value)
        return 0;
    // The plug-in writes a host boolean as "true" or "false", this side as 0 or 1.
    if (auto number = entry.get_optional<int32>("v"))
        *value = Boolean(*number);
    else
        *value = entry.get<bool>("v") ? 1 : 0;
    return 0;
}

OSErr Vorla::Glue::ReadDescriptorProcs::glueGetEnumerated(PIReadDescriptor token, DescriptorEnumID* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetEnumerated");
    if (value)
        *value = DescriptorEnumID(entry.get<int32>("v"));
    return 0;
}

// Copies the entry's text into cur_text and returns the tag SPD_CurText, whose size and bytes the
// handle procs then serve locally. The tag is the same for every text, so the filter has to copy
// one before asking for the next.
OSErr glueGetText(PIReadDescriptor token, Handle* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetText");
    std::string text = entry.get<std::string>("v");
    if (!cur_text)
        cur_text = std::make_unique<std::string>();
    *cur_text = std::move(text);
    if (value)
        *value = pseudo<Handle>(SPD_CurText);
    return 0;
}

OSErr Vorla::Glue::ReadDescriptorProcs::glueGetString(PIReadDescriptor token, Str255* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetString");
    const std::string text = entry.get<std::string>("v");
    if (value) {
        // Byte 0 holds the length, which caps the text at 255: a 300-byte text is cut to its first
        // 255, and "abc" becomes 3, 'a', 'b', 'c'. No zero byte is added.
        const size_t n = std::min<size_t>(text.size(), 255);
        (*value)[0] = static_cast<unsigned char>(n);
        std::memcpy(*value + 1, text.data(), n);
    }
    return 0;
}

OSErr Vorla::Glue::ReadDescriptorProcs::glueGetUnitFloat(PIReadDescriptor, DescriptorUnitID*, double*)
{
    GLUE_STUB("glueGetUnitFloat");
    return 0;
}

OSErr glueGetPinnedInteger(PIReadDescriptor token, int32 min, int32 max, int32* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetPinnedInteger");
    if (!value)
        return 0;
    // Min is applied before max: with bounds 0 and 10, 15 gives 10 and -3 gives 0. If min exceeds
    // max, max wins.
    const int32 pinned = std::min(std::max(entry.get<int32>("v"), min), max);
    *value = pinned;
    log_trace("glueGetPinnedInteger( %p, %d, %d ) -> [%d] %d", static_cast<void*>(token), int(min), int(max), 0,
              int(pinned));
    return 0;
}

OSErr glueGetPinnedFloat(PIReadDescriptor token, const double* min, const double* max, double* value)
{
    pt::ptree& entry = currentEntry(token, "glueGetPinnedFloat");
    if (!value)
        return 0;
    double v = entry.get<double>("v");
    // Unlike in the integer form, either bound may be null and then does not limit.
    if (min && v < *min)
        v = *min;
    if (max && v > *max)
        v = *max;
    *value = v;
    log_trace("glueGetPinnedFloat( %p, %f, %f ) -> [%d] %f", static_cast<void*>(token), min ? *min : 0.0,
              max ? *max : 0.0, 0, v);
    return 0;
}

// ----- write descriptor -----

PIWriteDescriptor Vorla::Glue::WriteDescriptorProcs::glueOpenWriteDescriptor()
{
    // Entries from an earlier write descriptor are lost here, and a pointer obtained from
    // writtenParameters becomes invalid.
    w_parameters = std::make_unique<pt::ptree>();
    return pseudo<PIWriteDescriptor>(SPD_Token);
}

// Sends nothing: the entries stay in w_parameters and the caller gets the tag SPD_WrittenList. The
// transfer is the job of write_parameters_to_host.
OSErr glueCloseWriteDescriptor(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor)
{
    checkWriteToken(token, "glueCloseWriteDescriptor");
    if (newDescriptor)
        *newDescriptor = pseudo<PIDescriptorHandle>(SPD_WrittenList);
    return 0;
}

OSErr Vorla::Glue::WriteDescriptorProcs::gluePutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value)
{
    checkWriteToken(token, "gluePutInteger");
    pt::ptree entry;
    entry.put("v", value);
    glue_add_prm(key, TypeInteger, entry);
    return 0;
}

OSErr Vorla::Glue::WriteDescriptorProcs::gluePutFloat(PIWriteDescriptor token, DescriptorKeyID key,
                                                      const double* value)
{
    checkWriteToken(token, "gluePutFloat");
    pt::ptree entry;
    entry.put("v", *value);
    glue_add_prm(key, TypeFloat, entry);
    return 0;
}

OSErr Vorla::Glue::WriteDescriptorProcs::gluePutBoolean(PIWriteDescriptor token, DescriptorKeyID key,
                                                        Boolean value)
{
    checkWriteToken(token, "gluePutBoolean");
    pt::ptree entry;
    // Any nonzero value is stored as 1, the numeric form glueGetBoolean tries first.
    entry.put("v", value ? 1 : 0);
    glue_add_prm(key, TypeBoolean, entry);
    return 0;
}

OSErr gluePutText(PIWriteDescriptor token, DescriptorKeyID key, Handle textHandle)
{
    checkWriteToken(token, "gluePutText");
    // Works for SPD_CurText and host handles alike, since the handle procs tell them apart. The
    // size is asked for separately because a lock returns just an address, and the text is copied
    // before the unlock, which may free the bytes.
    const int32 size = glueGetPIHandleSize(textHandle);
    Ptr bytes = glueLockPIHandle(textHandle, false);
    std::string text(bytes, size_t(std::max<int32>(size, 0)));
    glueUnlockPIHandle(textHandle);
    glue_add_text_prm(key, text);
    return 0;
}

OSErr Vorla::Glue::WriteDescriptorProcs::gluePutEnumerated(PIWriteDescriptor, DescriptorKeyID key, DescType type,
                                                           DescriptorEnumID value)
{
    pt::ptree entry;
    entry.put("v", int32(value));
    // "t" is always 'enum' for these entries, so the enumeration's own type is kept apart under
    // "e".
    entry.put("e", int32(type));
    glue_add_prm(key, TypeEnum, entry);
    return 0;
}

OSErr Vorla::Glue::WriteDescriptorProcs::gluePutString(PIWriteDescriptor token, DescriptorKeyID key,
                                                       const unsigned char* pascalString)
{
    checkWriteToken(token, "gluePutString");
    // Byte 0 is the length, up to 255, and the text starts after it: 3, 'a', 'b', 'c' gives "abc".
    glue_add_text_prm(key, std::string(reinterpret_cast<const char*>(pascalString) + 1, pascalString[0]));
    return 0;
}

::ReadDescriptorProcs* emulatedReadDescriptorProcs()
{
    namespace R = Vorla::Glue::ReadDescriptorProcs;
    // Slots are filled by position. glueGetText and getAlias have the same signature, so swapping
    // them would compile and send text reads to the assertion.
    static ::ReadDescriptorProcs procs{kCurrentReadDescriptorProcsVersion,
                                       kCurrentReadDescriptorProcsCount,
                                       &glueOpenReadDescriptor,
                                       &glueCloseReadDescriptor,
                                       &R::glueGetKey,
                                       &R::glueGetInteger,
                                       &R::glueGetFloat,
                                       &R::glueGetUnitFloat,
                                       &R::glueGetBoolean,
                                       &glueGetText,
                                       &getAlias,
                                       &R::glueGetEnumerated,
                                       &getClass,
                                       &getSimpleReference,
                                       &getObject,
                                       &getCount,
                                       &R::glueGetString,
                                       &glueGetPinnedInteger,
                                       &glueGetPinnedFloat,
                                       &getPinnedUnitFloat};
    return &procs;
}

::WriteDescriptorProcs* emulatedWriteDescriptorProcs()
{
    namespace W = Vorla::Glue::WriteDescriptorProcs;
    // Order matters here as well: gluePutText and putAlias could trade places without the compiler
    // noticing.
    static ::WriteDescriptorProcs procs{kCurrentWriteDescriptorProcsVersion,
                                        kCurrentWriteDescriptorProcsCount,
                                        &W::glueOpenWriteDescriptor,
                                        &glueCloseWriteDescriptor,
                                        &W::gluePutInteger,
                                        &W::gluePutFloat,
                                        &putUnitFloat,
                                        &W::gluePutBoolean,
                                        &gluePutText,
                                        &putAlias,
                                        &W::gluePutEnumerated,
                                        &putClass,
                                        &putSimpleReference,
                                        &putObject,
                                        &putCount,
                                        &W::gluePutString,
                                        &putScopedClass,
                                        &putScopedObject};
    return &procs;
}
