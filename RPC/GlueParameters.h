#pragma once
// Scripting parameters in the child. The host's descriptor never crosses the
// channel: the plug-in turns it into a parameter tree and sends the tree as
// INFO text (four blanks of indent), and turns the tree the child sends back
// into a new host descriptor. Each parameter is a child node (named "z" when
// written here) with the sub-keys v (value), e (enumeration type, enumerated
// values only), n (key), t (type) and f (flags, 0), keys and types as
// four-character code texts.
//
// The emulated read and write descriptor procs work on two process-wide
// trees that live until releaseParameterTrees (after every Start). All of
// this runs on the main thread only.

#include "platform/PIDescriptors.h"
#include "platform/PIFilter.h"

#include <boost/property_tree/ptree.hpp>

#include <istream>
#include <string>

// Replaces `tree` by the parameters the plug-in holds for this run. False
// (the tree cleared) when the text does not parse or holds a directive line.
bool read_parameters_from_host(boost::property_tree::ptree& tree);
// Sends `tree` as the parameters to record; false (nothing sent) when it
// cannot be written as text. The host's new descriptor goes into the next
// answer, and the record's descriptor becomes the written-list handle.
bool write_parameters_to_host(const boost::property_tree::ptree& tree);
// Forgets the read and write trees, the key iteration and the current text.
void releaseParameterTrees();

// Parses INFO text into a fresh tree and swaps it into `tree`; throws the
// property tree's error (also for a line starting with '#': no directive of
// the reader is followed in text from the peer).
void parseParametersInfo(std::istream& in, boost::property_tree::ptree& tree);

// Completes `entry` with n, t and f and appends it to the write tree as "z".
void glue_add_prm(DescriptorKeyID key, DescType type, boost::property_tree::ptree& entry);
void glue_add_text_prm(DescriptorKeyID key, const std::string& text);

// The write tree when a filter opened one (else null).
const boost::property_tree::ptree* writtenParameters();
// The current text behind SPD_CurText (null while there is none).
std::string* currentText();

// The tables the emulated descriptor parameters carry.
::ReadDescriptorProcs* emulatedReadDescriptorProcs();
::WriteDescriptorProcs* emulatedWriteDescriptorProcs();

PIReadDescriptor glueOpenReadDescriptor(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
OSErr glueCloseReadDescriptor(PIReadDescriptor token);
OSErr glueGetText(PIReadDescriptor token, Handle* value);
OSErr glueGetPinnedInteger(PIReadDescriptor token, int32 min, int32 max, int32* value);
OSErr glueGetPinnedFloat(PIReadDescriptor token, const double* min, const double* max, double* value);
// The procs whose names the host interface's read suite shares.
namespace Vorla::Glue::ReadDescriptorProcs {
Boolean glueGetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32* flags);
OSErr glueGetInteger(PIReadDescriptor token, int32* value);
OSErr glueGetFloat(PIReadDescriptor token, double* value);
OSErr glueGetBoolean(PIReadDescriptor token, Boolean* value);
OSErr glueGetEnumerated(PIReadDescriptor token, DescriptorEnumID* value);
OSErr glueGetString(PIReadDescriptor token, Str255* value);
OSErr glueGetUnitFloat(PIReadDescriptor token, DescriptorUnitID* unit, double* value);
} // namespace Vorla::Glue::ReadDescriptorProcs

OSErr glueCloseWriteDescriptor(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
OSErr gluePutText(PIWriteDescriptor token, DescriptorKeyID key, Handle textHandle);
namespace Vorla::Glue::WriteDescriptorProcs {
PIWriteDescriptor glueOpenWriteDescriptor();
OSErr gluePutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value);
OSErr gluePutFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
OSErr gluePutBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
OSErr gluePutEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescType type, DescriptorEnumID value);
OSErr gluePutString(PIWriteDescriptor token, DescriptorKeyID key, const unsigned char* pascalString);
} // namespace Vorla::Glue::WriteDescriptorProcs
