#pragma once

#include "platform/facade/platformimage.h"

#include <QByteArray>

#include <cstdint>

// The signature of a photo: its size and a 64-bit difference hash over an
// 8 x 8 grid of grey values, as 32 characters "%08x%08x%16llx" (the hash
// right-aligned with spaces). Two signatures belong to the same image when the
// sizes agree and the hashes differ in fewer than 3 bits.
namespace ImageSignature
{

// The difference hash of an 8- or 16-bit image; 0 for one narrower or lower
// than 9 pixels.
uint64_t hash(const PlatformImage &image);

QByteArray text(const PlatformImage &image);

bool matches(const QByteArray &signature, const QByteArray &other);

} // namespace ImageSignature
