#pragma once

#include "plugins/rawengine/rawfile.h"

#include <memory>
#include <string>
#include <vector>

// The one unpacked RAW file the process keeps between develops. The RAW
// editor develops the same photo again on every step, and reading and
// unpacking the file is most of a develop's cost; the unpacked sensor data
// (without any developed image) waits here for the next open of the same,
// unchanged file. One file at most, so memory stays bounded: keeping another
// file, or unpacking one, lets the kept one go.
namespace RawKeeper
{

// What an open file read once and would otherwise read again.
struct Kept {
    std::unique_ptr<LibRaw> raw;
    std::string path;
    std::string stamp; // size, change time and inode at the open
    int finalWidth = 0;
    int finalHeight = 0;
    // Read before any develop: a develop rewrites LibRaw's orientation.
    std::vector<RawFile::ExifEntry> exif;
};

// Size, modification time and inode of the file, empty when it cannot be read.
std::string stampOf(const std::string &path);

// The kept file when it is `path` with `stamp`; the keeper lets go of it.
Kept take(const std::string &path, const std::string &stamp);
// Keeps `kept`, letting go of any other.
void keep(Kept kept);
// Lets go of the kept file, if any.
void forget();
// Lets go of the kept file when it is `path`.
void forget(const std::string &path);
// Whether a file is kept (for tests).
bool holds(const std::string &path);

} // namespace RawKeeper
