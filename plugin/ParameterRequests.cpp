/*
 * Carries the plug-in's descriptor parameters between host and child as Boost INFO text. For a
 * read, the host's descriptor is walked key by key into a tree whose text goes out as a length
 * followed by a data block. For a write, the text arrives the same way, is parsed and put into a
 * new host descriptor, which replaces the old one only when every step before it has succeeded.
 * Both directions use the filter record held in thunkState and the shared broker, so the order of
 * messages must match what the child expects.
 */
#include "plugin/ParameterRequests.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcText.h"
#include "RPC/ServiceMsgs.h"
#include "plugin/HandleRegistry.h"
#include "plugin/ProcessSelector.h"
#include "plugin/ThunkState.h"

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstring>
#include <sstream>
#include <vector>

namespace pt = boost::property_tree;

namespace Vorla::Thunk {

namespace {

RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }

// Null during an about call, so callers must test it. A read then yields empty text, and a write
// changes nothing and answers with handle 0.
FilterRecord* hostRecord()
{
    ThunkState& st = thunkState();
    return st.aboutCall ? nullptr : st.record;
}

// The number is the pointer itself, widened to 64 bits for the message and the handle registry.
uint64_t asValue(const void* handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

// Uses the handle up: once its text is copied, it is disposed through the host when disposeProc
// exists, so the caller must not touch h again.
std::string textOfHandle(const FilterRecord& fr, Handle h)
{
    std::string text;
    HandleProcs* procs = fr.handleProcs;
    if (!h || !procs || !procs->getSizeProc || !procs->lockProc || !procs->unlockProc)
        return text;
    int32_t size = procs->getSizeProc(h);
    if (size > 0) {
        if (Ptr p = procs->lockProc(h, false)) {
            text.assign(p, size_t(size));
            // One closing zero is dropped, so the four bytes "abc" plus zero become "abc"; text
            // without one stays whole.
            if (!text.empty() && text.back() == '\0')
                text.pop_back();
            procs->unlockProc(h);
        }
    }
    if (procs->disposeProc)
        procs->disposeProc(h);
    return text;
}

// Gives one "z" node per key, holding its name code n, type code t, flags f and value v. A missing
// record, descriptor or needed callback gives empty text, which readParameters sends as length 0.
std::string read_params_as_string()
{
    log_trace("read_params_as_string() :\n");
    FilterRecord* fr = hostRecord();
    PIDescriptorParameters* dp = fr ? fr->descriptorParameters : nullptr;
    if (!dp || !dp->descriptor) {
        log_trace("read_params_as_string() : descriptor is NULL\n");
        return std::string();
    }
    ReadDescriptorProcs* procs = dp->readDescriptorProcs;
    if (!procs || !procs->openReadDescriptorProc) {
        log_trace("read_params_as_string() : openReadDescriporProc is NULL\n");
        return std::string();
    }
    // Tested before the descriptor is opened, so that no early return leaves an open token behind.
    if (!procs->getKeyProc) {
        log_trace("read_params_as_string() : getKeyProc is NULL\n");
        return std::string();
    }
    PIReadDescriptor token = procs->openReadDescriptorProc(dp->descriptor, nullptr);
    if (!token) {
        log_trace("read_params_as_string() : openReadDescriporProc FAILED\n");
        return std::string();
    }
    pt::ptree root;
    DescriptorKeyID key = 0;
    DescType type = 0;
    int32_t flags = 0;
    // Reading ends when the host returns false or hands out key 0.
    while (procs->getKeyProc(token, &key, &type, &flags) && key != 0) {
        pt::ptree node;
        node.put("n", code_to_string(key));
        node.put("t", code_to_string(type));
        node.put("f", flags);
        switch (type) {
        case kDescTypeText: {
            Handle h = nullptr;
            std::string text;
            if (procs->getTextProc && procs->getTextProc(token, &h) == 0)
                text = textOfHandle(*fr, h);
            node.put("v", text);
            break;
        }
        case kDescTypeBoolean: {
            // Like the other number cases below, this starts from zero, so a missing getter still
            // gives the node a value.
            Boolean v = false;
            if (procs->getBooleanProc)
                procs->getBooleanProc(token, &v);
            node.put("v", bool(v));
            break;
        }
        case kDescTypeFloat: {
            double v = 0;
            if (procs->getFloatProc)
                procs->getFloatProc(token, &v);
            node.put("v", v);
            break;
        }
        case kDescTypeEnum: {
            DescriptorEnumID v = 0;
            if (procs->getEnumeratedProc)
                procs->getEnumeratedProc(token, &v);
            node.put("v", int32_t(v));
            break;
        }
        case kDescTypeInteger: {
            int32_t v = 0;
            if (procs->getIntegerProc)
                procs->getIntegerProc(token, &v);
            node.put("v", v);
            break;
        }
        default:
            log_trace("read_params_as_string() : unexpected type %08X\n", type);
            // This continues the while loop, not just the switch, so a key of an unlisted type is
            // left out of the text.
            continue;
        }
        // add_child keeps equal names side by side, so the "z" nodes stay in the order in which
        // the host gave the keys; put_child would replace the previous one.
        root.add_child("z", node);
    }
    if (procs->closeReadDescriptorProc)
        procs->closeReadDescriptorProc(token);
    std::ostringstream out;
    pt::write_info(out, root, pt::info_writer_make_settings(' ', 4));
    std::string text = out.str();
    log_trace("read_params_as_string() : params\n%s\n--- end of params ---\n", text.c_str());
    return text;
}

void readParameters()
{
    std::string text = read_params_as_string();
    ValueMsg answer;
    // The length goes first: text of 120 characters sends 120 and then 120 bytes. Empty text sends
    // 0, yet a block of one zero byte still follows.
    answer.value = int32_t(text.size());
    broker().send_msg(M2S_Int32, &answer); // the child's ClearToSend answers it
    if (text.empty()) {
        const char nul = 0;
        broker().send_data_block(&nul, 1);
    } else {
        broker().send_data_block(text.data(), uint32_t(text.size()));
    }
}

// Writes the tree's keys; false after a tree error (traced).
bool writeKeys(const pt::ptree& root, const FilterRecord& fr, WriteDescriptorProcs& procs, PIWriteDescriptor token)
{
    // A missing or unconvertible entry makes get throw a ptree_error, which ends the loop. Keys
    // put before it do not reach the record, because the caller drops the whole token on false.
    try {
        for (const auto& child : root) {
            RPC_CHECK(child.first == "z", "plugin/ParameterRequests", "write_params_from_string", "i->first == \"z\"");
            const pt::ptree& node = child.second;
            DescriptorKeyID key = code_from_string(node.get<std::string>("n"));
            DescType type = code_from_string(node.get<std::string>("t"));
            switch (type) {
            case kDescTypeText: {
                std::string v = node.get<std::string>("v");
                // The short form has a length byte, the text and a closing zero: 254 characters
                // fill all 256 bytes of s. Longer text goes through a host handle instead, so 300
                // characters take 301 bytes with the zero.
                if (v.size() > 254) {
                    HandleProcs* hp = fr.handleProcs;
                    if (hp && hp->newProc && hp->lockProc && hp->unlockProc && procs.putTextProc) {
                        Handle h = hp->newProc(int32_t(v.size() + 1));
                        if (Ptr p = h ? hp->lockProc(h, false) : nullptr) {
                            std::memcpy(p, v.c_str(), v.size() + 1);
                            hp->unlockProc(h);
                            procs.putTextProc(token, key, h);
                        }
                    }
                } else if (procs.putStringProc) {
                    unsigned char s[256];
                    s[0] = static_cast<unsigned char>(v.size());
                    std::memcpy(s + 1, v.data(), v.size());
                    s[v.size() + 1] = 0;
                    procs.putStringProc(token, key, s);
                }
                break;
            }
            case kDescTypeBoolean:
                if (procs.putBooleanProc)
                    procs.putBooleanProc(token, key, node.get<bool>("v"));
                break;
            case kDescTypeFloat: {
                double v = node.get<double>("v");
                if (procs.putFloatProc)
                    procs.putFloatProc(token, key, &v);
                break;
            }
            case kDescTypeEnum: {
                int32_t e = node.get<int32_t>("e");
                int32_t v = node.get<int32_t>("v");
                if (procs.putEnumeratedProc)
                    procs.putEnumeratedProc(token, key, DescType(e), DescriptorEnumID(v));
                break;
            }
            case kDescTypeInteger:
                if (procs.putIntegerProc)
                    procs.putIntegerProc(token, key, node.get<int32_t>("v"));
                break;
            default:
                // An unlisted type is skipped without failing, so the keys after it are still
                // written.
                log_trace("write_params_from_string() : unexpected type %08X\n", type);
                break;
            }
        }
    } catch (const pt::ptree_error& e) {
        log_trace("bpt parsing: ptree_error exception caught, %s\n", e.what());
        return false;
    }
    return true;
}

// Closes a write token whose descriptor is not wanted, and disposes it.
void dropWrite(const FilterRecord& fr, WriteDescriptorProcs& procs, PIWriteDescriptor token)
{
    // Closing the token is what yields the descriptor, so it must be closed first to have
    // something to dispose. The handle stays null when there is no close callback.
    PIDescriptorHandle unwanted = nullptr;
    if (procs.closeWriteDescriptorProc)
        procs.closeWriteDescriptorProc(token, &unwanted);
    if (unwanted && fr.handleProcs && fr.handleProcs->disposeProc)
        fr.handleProcs->disposeProc(unwanted);
}

// Once the token is open, each way out has to close it, through dropWrite on failure or the normal
// close at the end. The record's descriptor is not touched until all keys are in, so a failed
// write leaves the old parameters in place.
void write_params_from_string(const std::string& text)
{
    log_trace("write_params_from_string() : params\n%s\n--- end of params ---\n", text.c_str());
    FilterRecord* fr = hostRecord();
    PIDescriptorParameters* dp = fr ? fr->descriptorParameters : nullptr;
    if (!dp) {
        log_trace("descriptorParameters is NULL\n");
        return;
    }
    WriteDescriptorProcs* procs = dp->writeDescriptorProcs;
    if (!procs) {
        log_trace("writeDescriptorProcs is NULL\n");
        return;
    }
    PIWriteDescriptor token = procs->openWriteDescriptorProc ? procs->openWriteDescriptorProc() : nullptr;
    if (!token) {
        log_trace("openWriteDescriptor FAILED\n");
        return;
    }
    pt::ptree root;
    try {
        // Boost's INFO parser follows #include lines and would open the files they name, so the
        // text is checked before it is parsed. Throwing ptree_error sends a refusal down the same
        // path as a syntax error.
        if (!infoTextIsPlain(text))
            throw pt::ptree_error("include lines are not accepted");
        std::istringstream in(text);
        pt::read_info(in, root);
    } catch (const pt::ptree_error& e) {
        log_trace("read_info: ptree_error exception caught, %s\n", e.what());
        dropWrite(*fr, *procs, token);
        return;
    }
    bool ok;
    try {
        // writeKeys turns tree errors into false; the catch below is for other exceptions, which
        // must close the token before they travel on.
        ok = writeKeys(root, *fr, *procs, token);
    } catch (...) {
        dropWrite(*fr, *procs, token); // the host's descriptor stays as it was
        throw;
    }
    if (!ok) {
        dropWrite(*fr, *procs, token);
        return;
    }
    PIDescriptorHandle fresh = nullptr;
    if (procs->closeWriteDescriptorProc)
        procs->closeWriteDescriptorProc(token, &fresh);
    if (dp->descriptor && fr->handleProcs && fr->handleProcs->disposeProc) {
        // The registry drops the old value before the host frees the handle, so it does not go on
        // listing one that is no longer valid.
        forgetHandle(asValue(dp->descriptor));
        fr->handleProcs->disposeProc(dp->descriptor);
    }
    dp->descriptor = fresh;
    dp->recordInfo = 0;
    rememberHandle(asValue(fresh));
}

// Takes the length, clears the child to send, receives the text, applies it and answers with a
// handle.
void writeParameters()
{
    ValueMsg req;
    broker().load_message(&req);
    // The length is checked before the buffer is allocated and before the child is cleared to
    // send, so a negative or oversized number ends the request here.
    if (req.value < 0 || uint32_t(req.value) > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize");
    broker().send_message(M2S_ClearToSend, nullptr, 0);
    // The extra zero byte ends the text for the string constructor below, which stops at the first
    // zero; a length of 0 becomes an empty string.
    std::vector<char> buffer(size_t(req.value) + 1, 0);
    if (req.value > 0)
        broker().receive_data_block(buffer.data(), uint32_t(req.value));
    write_params_from_string(std::string(buffer.data()));
    FilterRecord* fr = hostRecord();
    HandleMsg answer;
    // Read after the write, so the child learns what the record holds now: the new descriptor
    // after success, the old one after a failed parse.
    answer.handle = fr && fr->descriptorParameters ? asValue(fr->descriptorParameters->descriptor) : 0;
    broker().send_msg(M2S_Handle, &answer);
}

} // namespace

bool infoTextIsPlain(const std::string& text) { return infoTextHasNoDirectives(text); }

// The handlers take no arguments; each fetches its message from the broker and sends its own
// answer.
void registerParameterRequests()
{
    registerRequestHandler(S2M_ReadParameters, &readParameters);
    registerRequestHandler(S2M_WriteParameters, &writeParameters);
}

} // namespace Vorla::Thunk
