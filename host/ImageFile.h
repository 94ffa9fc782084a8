#pragma once
// Reading and writing the stand-in's documents: TIFF through libtiff, PNG
// through Qt's image reader and writer. Every function returns false with a
// one-line reason in *error.

#include "host/HostImage.h"

#include <string>

namespace host {

bool readTiff(const std::string& path, HostImage& image, std::string* error);
bool writeTiff(const std::string& path, const HostImage& image, std::string* error);

bool readPng(const std::string& path, HostImage& image, std::string* error);
bool writePng(const std::string& path, const HostImage& image, std::string* error);

// Chooses the reader by the file's first bytes.
bool readImage(const std::string& path, HostImage& image, std::string* error);
// Chooses the writer by the name's extension (.tif, .tiff or .png).
bool writeImage(const std::string& path, const HostImage& image, std::string* error);

}  // namespace host
