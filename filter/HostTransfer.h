#pragma once
// The host image in and out of the program's planes.

#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/Rect.h"

// Loads the host image (rect, clipped to the document unless empty) into a
// new pyramid of the host's pixel format and colour profile, swapped into
// pyramid. False for an unsupported host mode or when a plane cannot be
// loaded.
bool fetchFromHost(Vorla::DataStorage::DataPyramid& pyramid, const Vorla::IRect& rect, bool withAlpha);
// Writes every channel of plane to the whole host document.
bool putResultToHost(const Vorla::DataStorage::PixelPlane& plane);
// Writes every channel of plane, lowest id first, to rect of the host
// document; false at the first failure. A plane without channels gives true.
bool putChannelsToHost(const Vorla::DataStorage::PixelPlane& plane, const Vorla::IRect& rect);
