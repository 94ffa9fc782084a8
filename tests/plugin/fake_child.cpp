// A scripted stand-in for the program: the child's end of the channel,
// answering as the environment says.
//   FAKE_CHILD_REPORT     file to receive argv[0..3] and the open descriptors
//   FAKE_CHILD_HANDSHAKE  ok (default) | code=N | len=N | pid=N | exit=N | silent
//   FAKE_CHILD_STEPS      comma-separated steps, one answer each:
//       ret[=data/result]  S2M_Return with an AboutReturnMsg
//       code=N             answer N without payload
//       echo               answer 261 with the received payload
//       send=N             stream N bytes (pattern) to the plug-in
//       recv=N             receive a stream of N bytes, answer 264 {ok, ClearToSend count}
//       badblock           an S2M_DataStream block numbered 3
//       delay=MS           sleep first (takes no message)
//       ignoreterm         ignore SIGTERM from now on (takes no message)
//       exit=N | kill | segv   end now
//       stop               stop itself (SIGSTOP; takes no message)
//       auto               About (40 bytes): AboutReturnMsg with the words;
//                          work selectors (600 bytes): sret; else echo
//       sret[:key=value...] S2M_Return with a SelectorReturnMsg made from the
//                          received FilterRecordMsg; keys: result, data, err,
//                          inrect (t/l/b/r), pad (inputPadding), size (the
//                          record's own length word), len (bytes sent)
//       req:CODE:LEN[:OFFt=V...]  a request of LEN bytes (the first word LEN);
//                          t is b, s, i or q (8 to 64 bits); V a number or
//                          $h, the handle of the last M2S_Handle answer,
//                          $d / $r / $z the last descriptor / reference /
//                          ZString answered, $p the snapshot's plug-in
//                          reference; t = f writes the double V, t = z the text V (no NUL), or
//                          N times 'x' for V = *N
//       rstream:N          receive a stream of N bytes (dumped as <n>-stream.bin)
//       wstream:TEXT       send TEXT as a stream; wstreamz:TEXT with its NUL
//       loadh:N            S2M_LoadHandleMemory of $h, then a stream of N bytes
//                          (dumped as <n>-stream.bin)
//       storeh:N:BYTE      S2M_StoreHandleMemory of $h, then N bytes of BYTE
//       getrect:X0:Y0:X1:Y1:FIRST:LAST:RNUM:BYTES  S2M_GetRectData, then a stream
//                          of BYTES bytes (dumped as <n>-stream.bin)
//       setrect:X0:Y0:X1:Y1:FIRST:LAST:BYTES:VALUE  S2M_SetRectData with rectangle
//                          1, then BYTES bytes of VALUE after the ClearToSend
//       readparams         S2M_ReadParameters; the text is dumped as a stream
//       writeparams        S2M_WriteParameters with the text of FAKE_CHILD_WRITE
//   FAKE_CHILD_DUMP       folder: every message received after the handshake
//                          is written to <n>-<code>.bin
//     After the last step every message is answered by auto; with FAKE_CHILD_LOOP=1 the
//     steps start again instead, and streams carry zeros unchecked (benchmarks).

#include "RPC/ChannelTestSupport.h"
#include "RPC/RpcLog.h"
#include "RPC/SelectorMsgs.h"
#include "RPC/ServiceMsgs.h"
#include "RPC/SimpleMsg.h"

#include <dirent.h>
#include <sstream>
#include <thread>

using namespace channeltest;

namespace {

unsigned char pattern(uint64_t i) { return static_cast<unsigned char>((i * 13 + 5) & 0xFF); }

std::string env(const char* name, const char* fallback = "")
{
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

void report(int argc, char** argv)
{
    std::string path = env("FAKE_CHILD_REPORT");
    if (path.empty())
        return;
    std::ostringstream out;
    for (int i = 0; i < argc; ++i)
        out << "arg" << i << "=" << argv[i] << "\n";
    DIR* d = opendir("/proc/self/fd");
    int own = d ? dirfd(d) : -1;
    out << "fds=";
    while (d) {
        dirent* e = readdir(d);
        if (!e)
            break;
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
            continue;
        out << e->d_name << " ";
    }
    if (d)
        closedir(d);
    out << "\n";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fputs(out.str().c_str(), f);
        std::fclose(f);
    }
}

// The child's waiting: an M2S code in the pad; ends the process on M2S_Stop,
// on master_error, or when the host has gone.
class ChildPort : public RpcStreamPort {
public:
    RpcMsgPad* streamPad() override { return end.pad(); }

    bool send_message(int32_t code, const void* payload, uint32_t length) override
    {
        if (code == S2M_ClearToSend)
            ++clearToSendSent;
        end.store(code, payload, length);
        end.wakePeer();
        waitMessage();
        return true;
    }

    void waitMessage()
    {
        for (;;) {
            RpcMsgPad* pad = end.pad();
            if (pad->get_master_error() == -1)
                std::exit(40);
            if (kill(pad->get_master_pid(), 0) != 0)
                std::exit(41);
            if (!end.waitOwn(10))
                continue;
            int32_t code = pad->get_message_code();
            if (code == M2S_Stop)
                std::exit(0);
            if (isM2SCode(code)) {
                if (code >= M2S_Parameters && code <= M2S_Finish && pad->get_data_size() == sizeof(FilterRecordMsg))
                    std::memcpy(&pluginRef, pad->data() + offsetof(FilterRecordMsg, plugInRef), 8);
                dump(code, pad);
                return;
            }
        }
    }

    void dump(int32_t code, RpcMsgPad* pad)
    {
        static const std::string folder = env("FAKE_CHILD_DUMP");
        if (folder.empty())
            return;
        std::string path = folder + "/" + std::to_string(dumped++) + "-" + std::to_string(code) + ".bin";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(pad->data(), 1, pad->get_data_size(), f);
            std::fclose(f);
        }
    }

    void dumpBytes(const std::vector<unsigned char>& bytes)
    {
        static const std::string folder = env("FAKE_CHILD_DUMP");
        if (folder.empty())
            return;
        std::string path = folder + "/" + std::to_string(dumped++) + "-stream.bin";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }

    // Sends a request and remembers a handle that comes back.
    void request(int32_t code, const std::vector<unsigned char>& payload)
    {
        send_message(code, payload.data(), uint32_t(payload.size()));
        RpcMsgPad* pad = end.pad();
        const int32_t answer = pad->get_message_code();
        if (pad->get_data_size() >= 16) {
            uint64_t* slot = answer == 14 ? &lastHandle
                             : (answer == 24 || answer == 44 || answer == 45) ? &lastDescriptor
                             : answer == 39 ? &lastReference
                             : (answer == 36 || answer == 37) ? &lastZString
                                                               : nullptr;
            if (slot)
                std::memcpy(slot, pad->data() + 8, 8);
        }
    }

    RpcChannelEnd end{RpcChannelEnd::Role::Slave};
    int clearToSendSent = 0;
    int dumped = 0;
    uint64_t lastHandle = 0;
    uint64_t lastDescriptor = 0, lastReference = 0, lastZString = 0, pluginRef = 0;
};

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

// req:CODE:LEN[:OFFt=V...]
void scriptedRequest(ChildPort& port, const std::string& step)
{
    auto parts = split(step, ':');
    int32_t code = std::atoi(parts.at(1).c_str());
    uint32_t len = uint32_t(std::atoi(parts.at(2).c_str()));
    std::vector<unsigned char> payload(len, 0);
    if (len >= 4)
        std::memcpy(payload.data(), &len, 4);
    for (size_t i = 3; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        size_t off = size_t(std::atoi(parts[i].c_str()));
        char type = parts[i][eq - 1];
        std::string v = parts[i].substr(eq + 1);
        if (type == 'z') {
            std::string text = v.rfind("*", 0) == 0 ? std::string(size_t(std::atoi(v.c_str() + 1)), 'x') : v;
            if (off + text.size() <= payload.size())
                std::memcpy(payload.data() + off, text.data(), text.size());
            continue;
        }
        if (type == 'f') {
            double number = std::atof(v.c_str());
            if (off + 8 <= payload.size())
                std::memcpy(payload.data() + off, &number, 8);
            continue;
        }
        int64_t value = v == "$h"   ? int64_t(port.lastHandle)
                        : v == "$d" ? int64_t(port.lastDescriptor)
                        : v == "$r" ? int64_t(port.lastReference)
                        : v == "$z" ? int64_t(port.lastZString)
                        : v == "$p" ? int64_t(port.pluginRef)
                                    : std::atoll(v.c_str());
        size_t width = type == 'b' ? 1 : type == 's' ? 2 : type == 'i' ? 4 : 8;
        if (off + width <= payload.size())
            std::memcpy(payload.data() + off, &value, width);
    }
    port.request(code, payload);
}

// S2M_Return for a work selector, made from the snapshot in the pad.
void selectorReturn(ChildPort& port, const std::string& options)
{
    RpcMsgPad* pad = port.end.pad();
    FilterRecordMsg in{};
    std::memcpy(&in, pad->data(), std::min<size_t>(pad->get_data_size(), sizeof in));
    SelectorReturnMsg out{};
    out.size = sizeof out;
    out.data = in.data;
    out.result = 0;
    out.parameters = in.parameters;
    out.inRect = in.inRect;
    out.inLoPlane = in.inLoPlane;
    out.inHiPlane = in.inHiPlane;
    out.outRect = in.outRect;
    out.outLoPlane = in.outLoPlane;
    out.outHiPlane = in.outHiPlane;
    out.autoMask = in.autoMask;
    out.maskRect = in.maskRect;
    out.wantLayout = in.wantLayout;
    out.dummyPlaneValue = in.dummyPlaneValue;
    out.wantsAbsolute = in.wantsAbsolute;
    out.inputPadding = in.inputPadding;
    out.outputPadding = in.outputPadding;
    out.maskPadding = in.maskPadding;
    out.inputRate = in.inputRate;
    out.maskRate = in.maskRate;
    out.playInfo = in.playInfo;
    out.recordInfo = in.recordInfo;
    uint32_t len = sizeof out;
    std::stringstream opts(options);
    std::string opt;
    while (std::getline(opts, opt, ':')) {
        size_t eq = opt.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = opt.substr(0, eq), value = opt.substr(eq + 1);
        if (key == "result") out.result = int16_t(std::atoi(value.c_str()));
        else if (key == "data") out.data = std::atoll(value.c_str());
        else if (key == "pad") out.inputPadding = int16_t(std::atoi(value.c_str()));
        else if (key == "size") out.size = uint32_t(std::atoi(value.c_str()));
        else if (key == "len") len = uint32_t(std::atoi(value.c_str()));
        else if (key == "err") {
            if (value.rfind("x", 0) == 0 && value.size() > 1 && std::isdigit((unsigned char)value[1]))
                value = std::string(size_t(std::atoi(value.c_str() + 1)), 'x');
            out.errorText[0] = uint8_t(std::min<size_t>(value.size(), 255));
            std::memcpy(out.errorText + 1, value.data(), out.errorText[0]);
        } else if (key == "inrect") {
            std::sscanf(value.c_str(), "%d/%d/%d/%d", &out.inRect.top, &out.inRect.left, &out.inRect.bottom,
                        &out.inRect.right);
        }
    }
    std::vector<unsigned char> bytes(std::max<size_t>(len, sizeof out), 0);
    std::memcpy(bytes.data(), &out, sizeof out);
    port.send_message(S2M_Return, bytes.data(), len);
}

void autoAnswer(ChildPort& port)
{
    RpcMsgPad* pad = port.end.pad();
    int32_t code = pad->get_message_code();
    uint32_t size = pad->get_data_size();
    if (code == M2S_About && size == sizeof(AboutMsg)) {
        AboutMsg in;
        std::memcpy(&in, pad->data(), sizeof in);
        AboutReturnMsg ret;
        ret.data = in.data;
        ret.result = in.result;
        port.send_message(S2M_Return, &ret, sizeof ret);
    } else if (code >= M2S_Parameters && code <= M2S_Finish && size == sizeof(FilterRecordMsg)) {
        selectorReturn(port, "");
    } else {
        std::vector<unsigned char> copy(pad->data(), pad->data() + size);
        port.send_message(261, copy.data(), uint32_t(copy.size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    report(argc, argv);
    if (argc != 4)
        return 2;
    setLogPaths(argv[2], argv[3]);
    ChildPort port;
    try {
        port.end.openFile(argv[1]);
        if (!port.end.spinMode())
            port.end.openSemaphores();

        // Handshake: at most 5 s for M2S_Init.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Only a wake-up counts: the code can be in the pad before the post.
        for (;;) {
            if (std::chrono::steady_clock::now() > deadline)
                return 30;
            if (port.end.waitOwn(10) && port.end.pad()->get_message_code() == M2S_Init)
                break;
        }
        std::string hs = env("FAKE_CHILD_HANDSHAKE", "ok");
        InitedMsg inited;
        inited.pid = getpid();
        int32_t code = S2M_Inited;
        uint32_t length = sizeof inited;
        if (hs.rfind("exit=", 0) == 0)
            return std::atoi(hs.c_str() + 5);
        if (hs.rfind("code=", 0) == 0)
            code = std::atoi(hs.c_str() + 5);
        if (hs.rfind("len=", 0) == 0)
            length = inited.size = uint32_t(std::atoi(hs.c_str() + 4));
        if (hs.rfind("pid=", 0) == 0)
            inited.pid = std::atoi(hs.c_str() + 4);
        if (hs == "silent") {
            for (;;)
                port.waitMessage(); // never answers; ends on M2S_Stop
        }
        port.send_message(code, &inited, std::min<uint32_t>(length, sizeof inited));

        const std::string script = env("FAKE_CHILD_STEPS");
        const bool loop = env("FAKE_CHILD_LOOP") == "1" && !script.empty();
        std::stringstream steps(script);
        std::string step;
        std::vector<unsigned char> data;
        for (;;) {
            if (!std::getline(steps, step, ',')) {
                if (loop) {
                    steps = std::stringstream(script);
                    std::getline(steps, step, ',');
                } else {
                    step = "auto";
                }
            }
            RpcMsgPad* pad = port.end.pad();
            std::string arg = step.find('=') == std::string::npos ? "" : step.substr(step.find('=') + 1);
            if (step.rfind("delay", 0) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
            } else if (step == "ignoreterm") {
                signal(SIGTERM, SIG_IGN);
            } else if (step.rfind("exit", 0) == 0) {
                return std::atoi(arg.c_str());
            } else if (step == "kill") {
                raise(SIGKILL);
            } else if (step == "stop") {
                raise(SIGSTOP);
            } else if (step == "segv") {
                signal(SIGSEGV, SIG_DFL);
                raise(SIGSEGV);
            } else if (step.rfind("ret", 0) == 0) {
                AboutReturnMsg ret;
                ret.data = 0x1234;
                ret.result = 7;
                if (!arg.empty()) {
                    ret.data = std::atoll(arg.c_str());
                    ret.result = int16_t(std::atoi(arg.substr(arg.find('/') + 1).c_str()));
                }
                port.send_message(S2M_Return, &ret, sizeof ret);
            } else if (step.rfind("code", 0) == 0) {
                port.send_message(std::atoi(arg.c_str()), nullptr, 0);
            } else if (step.rfind("req:", 0) == 0) {
                scriptedRequest(port, step);
            } else if (step.rfind("loadh:", 0) == 0) {
                uint32_t n = uint32_t(std::atoi(step.c_str() + 6));
                scriptedRequest(port, "req:268:16:8q=$h");
                if (n > 0) {
                    std::vector<unsigned char> bytes(n);
                    rpcReceiveStream(port, SlaveStreamRules, bytes.data(), n);
                    port.dumpBytes(bytes);
                }
            } else if (step.rfind("storeh:", 0) == 0) {
                auto parts = split(step, ':');
                uint32_t n = uint32_t(std::atoi(parts.at(1).c_str()));
                scriptedRequest(port, "req:270:16:8q=$h");
                if (port.end.pad()->get_message_code() == M2S_ClearToSend) {
                    std::vector<unsigned char> bytes(n, (unsigned char)std::atoi(parts.at(2).c_str()));
                    rpcSendStream(port, SlaveStreamRules, bytes.data(), n);
                }
            } else if (step.rfind("getrect:", 0) == 0 || step.rfind("setrect:", 0) == 0) {
                auto f = split(step, ':');
                bool get = f[0] == "getrect";
                RectDataMsg rect;
                rect.x0 = std::atoi(f.at(1).c_str());
                rect.y0 = std::atoi(f.at(2).c_str());
                rect.x1 = std::atoi(f.at(3).c_str());
                rect.y1 = std::atoi(f.at(4).c_str());
                rect.firstPlane = int8_t(std::atoi(f.at(5).c_str()));
                rect.lastPlane = int8_t(std::atoi(f.at(6).c_str()));
                rect.rectNumber = uint8_t(get ? std::atoi(f.at(7).c_str()) : 1);
                uint32_t n = uint32_t(std::atoi(f.at(get ? 8 : 7).c_str()));
                std::vector<unsigned char> bytes(sizeof rect);
                std::memcpy(bytes.data(), &rect, sizeof rect);
                port.request(get ? 286 : 287, bytes);
                if (get && port.end.pad()->get_message_code() == M2S_DataStream) {
                    data.resize(n); // kept between steps: benchmarks loop over large reads
                    rpcReceiveStream(port, SlaveStreamRules, data.data(), n);
                    port.dumpBytes(data);
                } else if (!get && port.end.pad()->get_message_code() == M2S_ClearToSend) {
                    std::vector<unsigned char> data(n, (unsigned char)std::atoi(f.at(8).c_str()));
                    rpcSendStream(port, SlaveStreamRules, data.data(), n);
                }
            } else if (step.rfind("rstream:", 0) == 0) {
                std::vector<unsigned char> bytes(size_t(std::atoll(step.c_str() + 8)));
                rpcReceiveStream(port, SlaveStreamRules, bytes.data(), bytes.size());
                port.dumpBytes(bytes);
            } else if (step.rfind("wstream:", 0) == 0 || step.rfind("wstreamz:", 0) == 0) {
                std::string text = step.substr(step.find(':') + 1);
                size_t n = text.size() + (step[7] == 'z' ? 1 : 0);
                rpcSendStream(port, SlaveStreamRules, text.c_str(), n);
            } else if (step == "readparams") {
                port.request(317, {});
                ValueMsg length;
                std::memcpy(&length, port.end.pad()->data(), sizeof length);
                port.send_message(S2M_ClearToSend, nullptr, 0);
                std::vector<unsigned char> text(std::max(1, length.value));
                rpcReceiveStream(port, SlaveStreamRules, text.data(), text.size());
                port.dumpBytes(text);
            } else if (step == "writeparams") {
                std::string text = env("FAKE_CHILD_WRITE");
                ValueMsg length;
                length.value = int32_t(text.size());
                std::vector<unsigned char> bytes(sizeof length);
                std::memcpy(bytes.data(), &length, sizeof length);
                port.request(318, bytes);
                if (port.end.pad()->get_message_code() == M2S_ClearToSend && !text.empty())
                    rpcSendStream(port, SlaveStreamRules, text.data(), text.size());
            } else if (step == "auto") {
                autoAnswer(port);
            } else if (step.rfind("sret", 0) == 0) {
                selectorReturn(port, step.size() > 4 ? step.substr(5) : "");
            } else if (step == "echo") {
                std::vector<unsigned char> copy(pad->data(), pad->data() + pad->get_data_size());
                port.send_message(261, copy.data(), uint32_t(copy.size()));
            } else if (step.rfind("send", 0) == 0) {
                data.resize(std::strtoull(arg.c_str(), nullptr, 10));
                for (uint64_t i = 0; !loop && i < data.size(); ++i)
                    data[i] = pattern(i);
                rpcSendStream(port, SlaveStreamRules, data.data(), data.size());
            } else if (step.rfind("recv", 0) == 0) {
                data.resize(std::strtoull(arg.c_str(), nullptr, 10));
                port.clearToSendSent = 0;
                bool ok = rpcReceiveStream(port, SlaveStreamRules, data.data(), data.size());
                for (uint64_t i = 0; ok && !loop && i < data.size(); ++i)
                    ok = data[i] == pattern(i);
                uint32_t result[2] = {ok ? 1u : 0u, uint32_t(port.clearToSendSent)};
                port.send_message(264, result, sizeof result);
            } else if (step == "badblock") {
                unsigned char block[16] = {};
                pad->set_msg_block(3);
                port.send_message(S2M_DataStream, block, sizeof block);
            } else {
                std::fprintf(stderr, "fake_child: unknown step '%s'\n", step.c_str());
                return 3;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_child: %s\n", e.what());
        return 99;
    }
}
