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
// Chooses the writer by the name's extension (.tif, .tiff or .png). The image
// is written to a new file in path's folder that replaces path only when it
// is complete: on failure an existing file at path is left as it was.
bool writeImage(const std::string& path, const HostImage& image, std::string* error);
// Whether writeImage could write path: a known extension, an existing folder
// the user may write into, and no directory or device in the way.
bool checkOutputPath(const std::string& path, std::string* error);
// checkOutputPath, and whether the file type holds image's colour model.
bool checkOutput(const std::string& path, const HostImage& image, std::string* error);

}  // namespace host
