#pragma once
// A diagnostic aid: when the plug-in bundle's Info.plist has "DumpImage" =
// "yes" (any letter case), Start writes the image the host hands over and the
// image it holds afterwards as LZW TIFF files into the user's own dump folder
// ($XDG_DATA_HOME/VORLA/ImageDumps, beside the logs). The host's filter record
// is put back as it was.

#include "platform/PIFilter.h"

#include <string>

namespace Vorla::Thunk {

// The switch, read anew at every call.
bool imageDumpEnabled();

// The folder for dumps (created 0700 when missing); empty when it cannot be
// used.
std::string imageDumpFolder();

// The file for the next dump; an input dump sets the dump time to now first.
// Empty when the folder cannot be used or the name would not fit.
std::string imageDumpPath(bool input);

// Asks the host for the whole filter rectangle through advanceState and
// writes it to `path`; the first 648 bytes of the record are restored on
// every way out. Failures are written to standard error and end the dump.
void writeImageDump(bool input, FilterRecord* record, const std::string& path);

// Both steps when the switch is on; never throws.
void dumpImageIfEnabled(bool input, FilterRecord* record);

} // namespace Vorla::Thunk
