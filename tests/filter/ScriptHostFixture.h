#pragma once
// The plug-in's side of the scripting parameters, answering the child's
// requests from the channel fixture's thread.

#include "filter/ScriptParameters.h"
#include "hostbridge/SlaveBrokerFixture.h"

#include <boost/property_tree/info_parser.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands out `readText` for reading and keeps what is written; the first
// other request ends the script.
struct ScriptHost {
    std::string readText;
    std::vector<std::string> written;

    void serve()
    {
        RpcMasterBroker& m = RpcMasterBroker::instance();
        for (;;) {
            const int32_t code = m.message_code();
            if (code == S2M_ReadParameters) {
                int32_t reply[2] = {8, int32_t(readText.size())};
                m.send_message(M2S_Int32, reply, 8);
                EXPECT_EQ(m.message_code(), S2M_ClearToSend);
                if (readText.empty())
                    m.send_data_block("", 1);
                else
                    m.send_data_block(readText.data(), uint32_t(readText.size()));
            } else if (code == S2M_WriteParameters) {
                uint32_t request[2];
                std::memcpy(request, m.pad()->data(), 8);
                m.send_message(M2S_ClearToSend, nullptr, 0);
                std::string text(request[1], '\0');
                if (request[1] > 0)
                    m.receive_data_block(text.data(), request[1]);
                written.push_back(text);
                uint64_t reply[2] = {16, 0xD35C0000ull};
                m.send_message(M2S_Handle, reply, 16);
            } else {
                answerAndLeave(M2S_Void, nullptr, 0);
                return;
            }
        }
    }
};

// The recorded text of settings, as the host hands it back.
inline std::string scriptText(const FltOption& settings)
{
    ScriptTree tree;
    putScriptParameters(settings, tree);
    std::ostringstream out;
    boost::property_tree::write_info(out, tree);
    return out.str();
}

} // namespace
