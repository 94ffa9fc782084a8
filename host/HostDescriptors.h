#pragma once
// The stand-in's scripting descriptors. A descriptor is a host handle whose
// bytes are the descriptor's text form; the same text, with the recordInfo
// line, is what a run saves to its descriptor file for a later replay.

#include "platform/PIFilter.h"

#include <string>
#include <vector>

namespace host {

struct DescriptorEntry {
    DescriptorKeyID key = 0;
    DescType type = 0;
    int32 integer = 0;          // 'long', 'bool'
    double number = 0.0;        // 'doub', 'UntF'
    uint32 code = 0;            // 'enum' type, 'UntF' unit, 'type' class
    uint32 value = 0;           // 'enum' value
    std::string text;           // 'TEXT'

    bool operator==(const DescriptorEntry& o) const
    {
        return key == o.key && type == o.type && integer == o.integer && number == o.number && code == o.code &&
               value == o.value && text == o.text;
    }
};

struct Descriptor {
    std::vector<DescriptorEntry> entries;
    int16 recordInfo = 0;
};

std::string formatDescriptor(const Descriptor& d, bool withRecordInfo);
bool parseDescriptor(const std::string& text, Descriptor& d, std::string* error);

bool loadDescriptorFile(const std::string& path, Descriptor& d, std::string* error);
bool saveDescriptorFile(const std::string& path, const Descriptor& d, std::string* error);

ReadDescriptorProcs* readDescriptorProcs();
WriteDescriptorProcs* writeDescriptorProcs();

}  // namespace host
