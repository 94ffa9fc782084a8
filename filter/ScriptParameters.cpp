/*
 * Turns the filter settings into a property tree for the host and back again. Both directions work
 * from one table that gives each key its type, byte offset and range, so a row added there is both
 * read and written. Reading goes from the host's tree through key lookup and range step into the
 * record; writing loads each field and appends it as a "z" entry. Ranges limit values on reading
 * only.
 */
#include "filter/ScriptParameters.h"

#include "hostbridge/HostCalls.h"
#include "platform/PIDescriptors.h"

#include <boost/property_tree/exceptions.hpp>

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// How a value read from a tree is brought into its field's range.
enum class Range {
    Clamp,       // lo-hi at both ends
    BlurRadius,  // above 50 -> 50, below 6 -> 5
    QualityBox,  // above 20 -> 20, below 2 -> 1
    Algorithm,   // a code: only "aSVA" clears the old-algorithm flag
};

// One setting: its key, entry type, place in the record and range. The
// reader, the writer and the clamp all work from this table.
struct ScriptSetting {
    uint32_t key;
    uint32_t type;
    size_t offset;
    // True for a one-byte field, false for a four-byte integer. It must match the record, since
    // store writes exactly that many bytes at the offset.
    bool isByte;
    Range range;
    // Upper end for Range::Clamp only; the other ranges have their limits written out in
    // applyRange.
    int32_t hi;
};

// Added to a nested field's own offset, these give its distance from the start of FltOption, which
// is what load and store expect.
constexpr size_t filterOffset = offsetof(FltOption, s_denoiseFilter);
constexpr size_t sharpOffset = offsetof(FltOption, s_denoiseSharp);

// Row order is the order of the written entries. The type decides how "v" is parsed and is
// independent of isByte: chkUseOldAlg is one byte in the record but travels as a long code.
const ScriptSetting scriptSettings[] = {
    {ScriptKey_currMode, ScriptType_long, offsetof(FltOption, currMode), false, Range::Clamp, 100},
    {ScriptKey_curAImode, ScriptType_long, offsetof(FltOption, curAImode), false, Range::Clamp, 2},
    {ScriptKey_postAI, ScriptType_bool, offsetof(FltOption, postAI), true, Range::Clamp, 1},
    {ScriptKey_ap_post_sharpen, ScriptType_long, offsetof(FltOption, ap_post_sharpen), false, Range::Clamp, 100},
    {ScriptKey_ap_post_refineEdges, ScriptType_long, offsetof(FltOption, ap_post_refineEdges), false, Range::Clamp,
     100},
    {ScriptKey_chkUseOldAlg, ScriptType_long, offsetof(FltOption, chkUseOldAlg), true, Range::Algorithm, 1},
    {ScriptKey_chkAutoMode, ScriptType_bool, offsetof(FltOption, chkAutoMode), true, Range::Clamp, 1},
    {ScriptKey_LmAmount, ScriptType_long, offsetof(FltOption, LmAmount), false, Range::Clamp, 100},
    {ScriptKey_LmNoise, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, LmNoise), false, Range::Clamp, 100},
    {ScriptKey_LmSmooth, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, LmSmooth), false, Range::Clamp,
     100},
    {ScriptKey_CrNoise, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, CrNoise), false, Range::Clamp, 100},
    {ScriptKey_CrSmooth, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, CrSmooth), false, Range::Clamp,
     100},
    {ScriptKey_BlurLerp, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, BlurLerp), false, Range::Clamp,
     100},
    {ScriptKey_unsharpAmount, ScriptType_long, sharpOffset + offsetof(s_denoiseSharp, unsharpAmount), false,
     Range::Clamp, 100},
    {ScriptKey_refineEdges, ScriptType_long, sharpOffset + offsetof(s_denoiseSharp, refineEdges), false,
     Range::Clamp, 100},
    {ScriptKey_htBoxRestore, ScriptType_bool, filterOffset + offsetof(s_denoiseFilter, htBoxRestore), true,
     Range::Clamp, 1},
    {ScriptKey_htBlurRadius, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, htBlurRadius), false,
     Range::BlurRadius, 50},
    {ScriptKey_halfSizeBox, ScriptType_long, filterOffset + offsetof(s_denoiseFilter, halfSizeBox), false,
     Range::QualityBox, 20},
};

const ScriptSetting* findSetting(uint32_t key)
{
    // parseScriptKey returns 0 for text it cannot read, so 0 must not match a row.
    if (key == 0)
        return nullptr;
    for (const ScriptSetting& s : scriptSettings)
        if (s.key == key)
            return &s;
    return nullptr;
}

// With hi 100, Clamp turns 150 into 100 and -3 into 0. BlurRadius turns 3 into 5 and keeps 6;
// QualityBox turns 0 into 1 and keeps 2.
int32_t applyRange(const ScriptSetting& s, int32_t v)
{
    switch (s.range) {
    case Range::Clamp:
        return std::min(std::max(v, 0), s.hi);
    case Range::BlurRadius:
        return v > 50 ? 50 : (v < 6 ? 5 : v);
    case Range::QualityBox:
        return v > 20 ? 20 : (v < 2 ? 1 : v);
    case Range::Algorithm:
        // Any number but the "aSVA" code sets the flag, so a plain 0 in the tree also gives 1.
        return v == ScriptAlgorithm_v10 ? 0 : 1;
    }
    return v;
}

// Expects v to have been through applyRange already, because a byte field keeps only the low eight
// bits.
void store(FltOption& settings, const ScriptSetting& s, int32_t v)
{
    unsigned char* at = reinterpret_cast<unsigned char*>(&settings) + s.offset;
    if (s.isByte)
        *at = static_cast<unsigned char>(v);
    else
        std::memcpy(at, &v, sizeof v);
}

int32_t load(const FltOption& settings, const ScriptSetting& s)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(&settings) + s.offset;
    if (s.isByte)
        return *at;
    int32_t v;
    // Copying the bytes avoids reading an int32_t through a pointer of another type.
    std::memcpy(&v, at, sizeof v);
    return v;
}

} // namespace

std::string scriptKeyText(uint32_t code)
{
    char text[16];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: for 0x6B4D4E6F the shifts 24, 16, 8 and 0 give "k", "M", "N" and
        // "o".
        const unsigned byte = (code >> (24 - 8 * i)) & 0xFF;
        printable = printable && byte >= 0x20 && byte < 0x80;
        text[i] = static_cast<char>(byte);
    }
    // The length is passed because the four characters have no terminator.
    if (printable)
        return std::string(text, 4);
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

uint32_t parseScriptKey(const std::string& text)
{
    // Tested before the "0x" form, so four-character texts are never read as numbers.
    if (text.size() == 4) {
        uint32_t code = 0;
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
        // characters already packed.
        for (char c : text)
            code = (code << 8) | static_cast<unsigned char>(c);
        return code;
    }
    if (text.compare(0, 2, "0x") == 0) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 2, "%x", &value) == 1)
            return value;
    }
    return 0;
}

void fillFromScriptParameters(FltOption& settings, const ScriptTree& tree)
{
    // Defaults come first, so settings the tree does not mention do not keep values from an
    // earlier run.
    settings.setDefaults();
    for (const auto& child : tree) {
        const ScriptTree& entry = child.second;
        // The try sits inside the loop so that a missing "n" or "v", or a value of the wrong form,
        // ends only this entry. Unknown keys are skipped without a log line, and of two entries
        // with the same key the later one wins.
        try {
            const ScriptSetting* s = findSetting(parseScriptKey(entry.get<std::string>("n")));
            if (!s)
                continue;
            const int32_t v = s->type == ScriptType_bool ? (entry.get<bool>("v") ? 1 : 0) : entry.get<int32_t>("v");
            store(settings, *s, applyRange(*s, v));
        } catch (const boost::property_tree::ptree_error& e) {
            qCritical("ptree_error caught, %s", e.what());
        }
    }
}

void putScriptValue(ScriptTree& tree, uint32_t key, uint32_t type, ScriptTree valueTree)
{
    valueTree.put("n", scriptKeyText(key));
    valueTree.put("t", scriptKeyText(type));
    valueTree.put("f", 0);
    // push_back keeps the equally named "z" entries side by side; put would overwrite the first
    // one each time.
    tree.push_back(ScriptTree::value_type("z", std::move(valueTree)));
}

void putScriptInteger(ScriptTree& tree, uint32_t key, int value)
{
    ScriptTree v;
    v.put("v", value);
    putScriptValue(tree, key, ScriptType_long, std::move(v));
}

void putScriptBoolean(ScriptTree& tree, uint32_t key, bool value)
{
    ScriptTree v;
    v.put("v", value);
    putScriptValue(tree, key, ScriptType_bool, std::move(v));
}

void putScriptParameters(const FltOption& settings, ScriptTree& tree)
{
    for (const ScriptSetting& s : scriptSettings) {
        const int32_t v = load(settings, s);
        // Checked before the type, because this setting is also a long but must be written as its
        // code, not as 0 or 1.
        if (s.range == Range::Algorithm)
            putScriptInteger(tree, s.key, v ? ScriptAlgorithm_v7 : ScriptAlgorithm_v10);
        else if (s.type == ScriptType_bool)
            putScriptBoolean(tree, s.key, v != 0);
        else
            putScriptInteger(tree, s.key, v);
    }
}

void readScriptParameters(ParameterBlock& block)
{
    qWarning("RSP.1\n");
    ScriptTree tree;
    // Returning here keeps the settings and both dialog bytes, since fillFromScriptParameters
    // would reset the settings to defaults.
    if (!hostReadParameters(tree) || tree.empty())
        return;
    qWarning("RSP.2\n");
    fillFromScriptParameters(block.settings, tree);
    qWarning("RSP.3\n");
    const FilterRecord* record = currentFilterRecord();
    if (record && record->descriptorParameters) {
        // A replayed action shows the window only when it asks for it.
        const uint8_t show = record->descriptorParameters->playInfo == kPlayInfoDisplay ? 1 : 0;
        block.showDialog = show;
        block.dialogThisRun = show;
    } else {
        // Without descriptor parameters there is no play mode to follow, so this run uses the
        // block's existing showDialog choice.
        block.dialogThisRun = block.showDialog;
    }
}

void writeScriptParameters(ParameterBlock& block)
{
    qWarning("WSP.1\n");
    ScriptTree tree;
    qWarning("WSP.2\n");
    putScriptParameters(block.settings, tree);
    qWarning("WSP.3\n");
    // The run is done whatever the host makes of its parameters.
    try {
        hostWriteParameters(tree);
    } catch (const boost::property_tree::ptree_error& e) {
        // ptree_error derives from std::exception, so its handler has to stand first to be
        // reached.
        qCritical("ptree_error caught in write_parameters_to_host, %s", e.what());
    } catch (const std::exception& e) {
        qCritical("std::exception caught in write_parameters_to_host, %s", e.what());
    }
    qWarning("WSP.+\n");
}
