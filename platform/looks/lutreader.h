#pragma once

#include <QString>

struct Lut3D;

// Readers of the four 3D LUT file formats. The LUT's path names the file.
namespace LutReader
{

constexpr int kOk = 0;
// Unsupported extension or a table size outside 2..Lut3D::kMaxSize.
constexpr int kUnsupported = 22;
// The file cannot be opened, ends too early, holds a malformed line or yields
// an empty table (the bit pattern 0xBEBBB1B7).
constexpr int kInvalidData = -1094995529;

// Reads the file at lut.path with the reader of `extension` ("cube", "dat", "3dl"
// or "m3d", lower case). Returns one of the codes above; on failure `error` (when
// given) says why in words, naming the line where that helps.
int readLutFile(Lut3D &lut, const QString &extension, QString *error = nullptr);

} // namespace LutReader
