#pragma once
// The program's view of the host document and the transfer of its planes:
// one host plane into one program channel and back, through the host's
// advanceState in 64 x 64 tiles that match the channel's tiles, with the
// samples converted between the host's depths (8-bit; 16-bit on 0..32768;
// float) and the program's channel types, and CMYK inverted on the way (the
// host keeps it inverted, the program keeps ink amounts).
//
// Only one transfer may run at a time: the record's rectangle fields are set
// outside hostCallMutex. Documents with the big-document record attached use
// its 32-bit size and rectangles.

#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/Rect.h"

#include <cstdint>

// (0, 0, width, height) of the host document.
Vorla::IRect hostImageRect();

// The program's format of the host's image mode (with the alpha channel when
// asked or when the host has a transparency plane); empty for a mode the
// program does not support.
Vorla::DataStorage::PixelFormat hostPixelFormat(bool withAlpha);

// The host's plane number of a channel id in the direction of a transfer.
int16_t hostPlaneIndex(int channelId, bool input);

// Replaces the channel by the host plane's content inside rect (clipped to
// the document); the channel takes the clipped size. False, with the channel
// unchanged, for an empty rectangle, an unsupported mode or a failing host.
bool loadPlane(Vorla::DataStorage::DataChannel* channel, int channelId, const Vorla::IRect& rect);

// Writes the channel into the host plane at rect (clipped to the document
// and to the channel). True at once for a plane the host does not take.
bool putChannel(const Vorla::DataStorage::DataChannel* channel, int channelId, const Vorla::IRect& rect);

// One row of count samples, host to program and program to host. Float
// samples outside [0, 1] (and NaN, as 0) saturate on the way to integers.
bool convertHostRows(void* dst, const void* src, Vorla::DataStorage::ChannelType programType,
                     Vorla::DataStorage::ChannelType hostType, int count);
bool convertProgramRows(void* dst, const void* src, Vorla::DataStorage::ChannelType hostType,
                        Vorla::DataStorage::ChannelType programType, int count);

// CMYK inversion in place: program samples after a load, host samples
// before the host takes them.
bool invertHostSamples(void* samples, Vorla::DataStorage::ChannelType programType, int count);
bool invertProgramSamples(void* samples, Vorla::DataStorage::ChannelType hostType, int count);
