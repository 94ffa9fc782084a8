#pragma once
// The filter settings as scripting parameters: a parameter tree of one "z"
// entry per setting, each holding "v" (value), "n" (key), "t" (type) and
// "f" (flags, always 0), keys and types as four-character code texts.
// Recorded actions replay the settings from such a tree.
#include "filter/FltOption.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>

using ScriptTree = boost::property_tree::ptree;

// The keys, in the order the settings are written. Each is the big-endian
// packing of its four characters.
enum ScriptParameterKey : uint32_t {
    ScriptKey_currMode = 0x6B4D4E6F,            // "kMNo"
    ScriptKey_curAImode = 0x6B4D4149,           // "kMAI"
    ScriptKey_postAI = 0x6B504149,              // "kPAI"
    ScriptKey_ap_post_sharpen = 0x6B505348,     // "kPSH"
    ScriptKey_ap_post_refineEdges = 0x6B504544, // "kPED"
    ScriptKey_chkUseOldAlg = 0x6B415374,        // "kASt"
    ScriptKey_chkAutoMode = 0x6B414D6F,         // "kAMo"
    ScriptKey_LmAmount = 0x6B414C41,            // "kALA"
    ScriptKey_LmNoise = 0x6B414C4E,             // "kALN"
    ScriptKey_LmSmooth = 0x6B414C53,            // "kALS"
    ScriptKey_CrNoise = 0x6B41434E,             // "kACN"
    ScriptKey_CrSmooth = 0x6B414353,            // "kACS"
    ScriptKey_BlurLerp = 0x6B41424C,            // "kABL"
    ScriptKey_unsharpAmount = 0x6B415541,       // "kAUA"
    ScriptKey_refineEdges = 0x6B415566,         // "kAUf" (lower-case f)
    ScriptKey_htBoxRestore = 0x6B414255,        // "kABU"
    ScriptKey_htBlurRadius = 0x6B414253,        // "kABS"
    ScriptKey_halfSizeBox = 0x6B414842,         // "kAHB"
};

// Entry types.
constexpr uint32_t ScriptType_long = 0x6C6F6E67; // "long"
constexpr uint32_t ScriptType_bool = 0x626F6F6C; // "bool"

// The algorithm switch travels as a code rather than a number.
constexpr int32_t ScriptAlgorithm_v7 = 0x61535637;  // "aSV7" = 1632851511
constexpr int32_t ScriptAlgorithm_v10 = 0x61535641; // "aSVA" = 1632851521

// The four characters of code, highest byte first, when every byte is
// printable ASCII (0x20-0x7F); else "0x" and eight upper-case hex digits.
std::string scriptKeyText(uint32_t code);
// A text of exactly four characters is taken as characters (so "0x41" is a
// key of four characters); else "0x" followed by a hexadecimal number;
// anything else, or a missing number, gives 0.
uint32_t parseScriptKey(const std::string& text);

// Sets every field to its default, then applies the tree's entries in order
// with the ranges of the settings. An entry that cannot be read costs only
// itself (logged critical "ptree_error caught, ..."); its field keeps the
// default. Padding bytes are left as they are.
void fillFromScriptParameters(FltOption& settings, const ScriptTree& tree);
// Appends the 18 entries in key order.
void putScriptParameters(const FltOption& settings, ScriptTree& tree);
void putScriptInteger(ScriptTree& tree, uint32_t key, int value);
void putScriptBoolean(ScriptTree& tree, uint32_t key, bool value);
// Completes valueTree with "n", "t" and "f" and appends it as "z".
void putScriptValue(ScriptTree& tree, uint32_t key, uint32_t type, ScriptTree valueTree);

// The filter entry's two steps around Start. Reading leaves the block alone
// when the host has no parameters; otherwise it fills the settings and sets
// the dialog bytes from the host's play mode. Writing logs and swallows
// failures of the transport.
void readScriptParameters(ParameterBlock& block);
void writeScriptParameters(ParameterBlock& block);
