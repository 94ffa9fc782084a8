#pragma once
// Message codes of the channel. Master-to-child codes lie strictly between
// M2S_First and M2S_Last, child-to-master codes strictly between S2M_First
// and S2M_Last.

#include <cstdint>

enum RpcMessageCode : int32_t {
    M2S_First = 1,
    M2S_Idle = 2,
    M2S_Init = 3,
    M2S_Stop = 4,
    M2S_DataStream = 16,
    M2S_ClearToSend = 17,
    M2S_Last = 130,

    S2M_First = 256,
    S2M_Inited = 257,
    S2M_Return = 259,
    S2M_ClearToSend = 269,
    S2M_DataStream = 271,
    S2M_Last = 320,
};

inline bool isM2SCode(int32_t code) { return M2S_First < code && code < M2S_Last; }
inline bool isS2MCode(int32_t code) { return S2M_First < code && code < S2M_Last; }
